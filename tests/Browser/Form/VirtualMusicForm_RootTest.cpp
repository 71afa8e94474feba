// The browser form's root entries per program, the model's data change (and
// its wait while a drag lasts), the pending favourite list, and the small
// operations around the active list; headless, on the fake clock.

#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"
#include "ModesTestForm.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Text/DateTime.h"

namespace {

// A model whose root holds the categories a test names, and which makes and
// renames favourite lists in view 7.
class TRootModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;
    std::vector<std::string> Renamed;
    int32_t NextList = 10;
    void CreateFavorite(const TDbId&, const std::string&, TDbId& newList) override {
        newList = AddGroup(FavouritesViewId, NextList++, "Unnamed playlist");
    }
    bool RenameFavoriteList(const TDbId& list) override {
        Renamed.push_back(list.Name());
        return true;
    }
};

class VirtualMusicFormRootTest : public BrowserModesTest {
protected:
    void TearDown() override {
        SetApplicationName("");
        BrowserModesTest::TearDown();
    }
    // Root entries named as given, views 30, 31, ...; a favourites view 7.
    TPlayerClassRef Model(std::vector<std::string> roots, TRootModel** out = nullptr,
                          std::string favourites = "Favourites") {
        return [roots, out, favourites](TComponent*) -> TPlayerClass* {
            TRootModel* model = TPlayerClass::Create<TRootModel>(nullptr);
            int32_t view = 30;
            for (const std::string& name : roots) model->AddView(view++, name);
            model->AddView(FavouritesViewId, favourites);
            model->AddGroup(FavouritesViewId, 1, "Red");
            if (out)
                *out = model;
            return model;
        };
    }
    std::vector<std::string> LoadedCaptions() {
        TMusicListView* list = m_Modes->ListViewA()->List();
        m_Modes->LoadRootEntries(list);
        std::vector<std::string> captions;
        for (int32_t i = 0; i < list->GetCount(); ++i) captions.push_back(list->GetItem(i)->GetCaption());
        return captions;
    }
    static std::string Text(TTextId id) { return GetString(id); }
    static void WriteShowHistory(const std::function<void(Platform::TRegistry&)>& write) {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer\\Web", true));
        write(registry);
    }
};

TEST_F(VirtualMusicFormRootTest, RootEntriesFollowTheProgramsCategoryOrder) {
    // The model's order is not the programs' order; "Lists and Genres" holds
    // two names and the hidden root entry is never listed.
    const std::vector<std::string> model = {"Folders",   "A-Z",       Text(TTextId::ViewHiddenRoot),
                                            "Albums",    "Artists",   "Lists and Genres",
                                            "Months",    "Countries", "Stations",
                                            "Bookmarks", "History",   "Feeds"};
    struct TCase {
        const char* Program;
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> cases = {
        {"KivNetMusic.exe", {"Lists and Genres", "Artists", "Albums", "A-Z", "Folders"}},
        {"kivphoto.EXE", {"Lists and Genres", "Months", "Folders"}},
        {"KivNetRadio.exe", {"Lists and Genres", "Countries", "Stations", "A-Z"}},
        {"KivWeb.exe", {"Bookmarks", "History", "Feeds"}},
        {"KivOther.exe", {}},
    };
    WriteShowHistory([](Platform::TRegistry& registry) { registry.WriteBool("ShowHistory", true); });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Program);
        SetApplicationName(c.Program);
        BuildModes({.Player = Model(model)});
        EXPECT_EQ(LoadedCaptions(), c.Expected);
        // An unknown program lists nothing, yet the model had entries.
        EXPECT_TRUE(m_Modes->LoadRootEntries(m_Modes->ListViewA()->List()));
        FreeForm();
    }
    EXPECT_EQ(GetProgramKindFlag("KIVNETMUSIC.EXE"), 2);
    EXPECT_EQ(GetProgramKindFlag("KivNetRadio.exe"), 4);
    EXPECT_EQ(GetProgramKindFlag("KivPhoto.exe"), 1);
    EXPECT_EQ(GetProgramKindFlag("KivWeb.exe"), -1);
}

TEST_F(VirtualMusicFormRootTest, TheWebHistoryCategoryShowsOnlyWhenTheSwitchIsATrueBoolean) {
    struct TCase {
        const char* Name;
        std::function<void(Platform::TRegistry&)> Write;
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> cases = {
        {"true",
         [](Platform::TRegistry& r) { r.WriteBool("ShowHistory", true); },
         {"Bookmarks", "History", "Feeds"}},
        {"false", [](Platform::TRegistry& r) { r.WriteBool("ShowHistory", false); }, {"Bookmarks", "Feeds"}},
        {"missing", [](Platform::TRegistry& r) { r.DeleteValue("ShowHistory"); }, {"Bookmarks", "Feeds"}},
        {"a text", [](Platform::TRegistry& r) { r.WriteString("ShowHistory", "1"); }, {"Bookmarks", "Feeds"}},
    };
    SetApplicationName("KivWeb.exe");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteShowHistory(c.Write);
        BuildModes({.Player = Model({"Bookmarks", "History", "Feeds"})});
        EXPECT_EQ(LoadedCaptions(), c.Expected);
        FreeForm();
    }
}

// The registry file is no store of ours: the store refuses it, so every key,
// the web program's among them, is unreadable.
class VirtualMusicFormUnreadableRegistryTest : public VirtualMusicFormRootTest {
protected:
    void PrepareRoot() override {
        KivTestSupport::WriteFile(Root() + "/config/registry.db", std::string(4096, 'x'));
    }
};

TEST_F(VirtualMusicFormUnreadableRegistryTest, AnUnreadableWebKeyShowsNeitherHistoryNorFeeds) {
    {
        Platform::TRegistry registry;
        ASSERT_FALSE(registry.OpenKey("\\Software\\Arvelon\\KivPlayer\\Web", true));
    }
    SetApplicationName("KivWeb.exe");
    BuildModes({.Player = Model({"Bookmarks", "History", "Feeds"})});
    EXPECT_EQ(LoadedCaptions(), std::vector<std::string>{"Bookmarks"});
}

TEST_F(VirtualMusicFormRootTest, AnEmptyRootLeavesTheListEmptyAndAnswersFalse) {
    SetApplicationName("KivPhoto.exe");
    BuildModes(
        {.Player = [](TComponent*) -> TPlayerClass* { return TPlayerClass::Create<TRootModel>(nullptr); }});
    TMusicListView* list = m_Modes->ListViewA()->List();
    EXPECT_FALSE(m_Modes->LoadRootEntries(list));
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(VirtualMusicFormRootTest, TheFirstLoadSelectsFavouritesAndEntersThePlayingCategory) {
    SetApplicationName("KivPhoto.exe");
    TRootModel* model = nullptr;
    BuildModes({.Player = Model({"Months", "Folders"}, &model, "Lists")});
    model->AddGroup(31, 5, "2026");
    model->AddFile(31, 5, 50, "a.jpg");
    m_Modes->CurrentPosition().Clear();
    m_Modes->SetFreshStart(true);
    m_Modes->SetPlayingItemKey(31);
    // A selection shows in the TV look only.
    m_Modes->SetPresentation(1);
    TMusicListView* list = m_Modes->ListViewA()->List();
    ASSERT_TRUE(m_Modes->LoadRootEntries(list));
    ASSERT_NE(list->SelectedItem, nullptr);
    EXPECT_EQ(list->SelectedItem->DbId().GroupId, FavouritesViewId);
    EXPECT_EQ(list->SelectedItem->DbId().ViewId, RootEntriesViewId);
    EXPECT_EQ(m_Modes->CurrentPosition().FileId, 50);
    EXPECT_EQ(model->Played.Count(), 1);
    EXPECT_EQ(m_Modes->ActiveListView(), list);
    EXPECT_TRUE(list->GetItem(list->IndexOfDbId(TDbId(RootEntriesViewId, 31, -1)))->IsActive());
    // Only the first load is a fresh start.
    EXPECT_TRUE(m_Modes->LoadRootEntries(list));
    EXPECT_EQ(model->Played.Count(), 1);
}

TEST_F(VirtualMusicFormRootTest, ADataChangeDuringADragWaitsAndRefreshesTheListsOnce) {
    SetApplicationName("KivPhoto.exe");
    BuildModes({.Player = Model({"Lists"})});
    m_Modes->Dragging = true;
    for (int i = 0; i < 3; ++i) m_Modes->DatabaseChanged(m_Modes->Player());
    EXPECT_EQ(m_Modes->Count("ChangeList A"), 0);
    TKivTimer& timer = *m_Modes->MainImage()->GetTimer();
    EXPECT_EQ(timer.Count(), 1);
    // Still dragging a second later: queued again, nothing refreshed.
    m_Clock->Advance(1000);
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_Modes->Count("ChangeList A"), 0);
    EXPECT_EQ(timer.Count(), 1);
    m_Modes->Dragging = false;
    m_Clock->Advance(1000);
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_Modes->Count("ChangeList A"), 1);
    EXPECT_EQ(timer.Count(), 0);
    m_Clock->Advance(5000);
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(m_Modes->Count("ChangeList A"), 1);
}

TEST_F(VirtualMusicFormRootTest, APendingFavouriteDeletedInTheModelComesBackWithTheBaseNameAndDate) {
    SetApplicationName("KivPhoto.exe");
    TRootModel* model = nullptr;
    BuildModes({.Player = Model({"Lists"}, &model)});
    m_Modes->RootCategories()[1] = TDbId(FavouritesViewId, -1, -1);
    m_Modes->CreatePendingFavourite();
    const TDbId first = m_Modes->PendingFavourite();
    ASSERT_TRUE(first.IsGroup());
    const std::string expected = Text(TTextId::NewListName) + " " + FormatDateTime("ddddd", Now());
    EXPECT_EQ(model->Renamed, std::vector<std::string>{expected});
    // Still there: a data change leaves it alone.
    m_Modes->DatabaseChanged(model);
    EXPECT_EQ(m_Modes->PendingFavourite().GroupId, first.GroupId);
    TDbIdList doomed;
    doomed.Add(first);
    model->RemoveFavoriteEntries(doomed);
    m_Modes->DatabaseChanged(model);
    EXPECT_NE(m_Modes->PendingFavourite().GroupId, first.GroupId);
    EXPECT_EQ(m_Modes->PendingFavourite().Name(), expected);
    EXPECT_EQ(model->Renamed.size(), 2u);
}

TEST_F(VirtualMusicFormRootTest, SmallOperationsAnswerTheirDefaults) {
    SetApplicationName("KivPhoto.exe");
    BuildModes({.Player = Model({"Lists"})});
    // A view no root category has.
    EXPECT_EQ(m_Modes->GetRootIndexOf(TDbId(99, -1, -1)), 2);
    EXPECT_EQ(m_Modes->GetRootIndexOf(TDbId(2, 1, -1)), 1);

    // Colour 0, or the PC look without an active list: nothing happens.
    m_Modes->ColourListEntryJump(0, 1);
    m_Modes->ColourListEntryJump(2, 1);
    EXPECT_EQ(m_Modes->Count("ShowPlayingView"), 0);
    EXPECT_EQ(m_Modes->ActiveListView(), nullptr);

    // Random play off, or nothing in the group: the root id.
    TDbId entry(1, 1, 1);
    m_Modes->GroupEntries().Add(TDbId(1, 1, 1));
    m_Modes->GetRandomEntry(0, entry);
    EXPECT_TRUE(entry.IsRoot());
    m_Modes->SetRandomPlayState(true);
    m_Modes->GroupEntries().Clear();
    entry = TDbId(1, 1, 1);
    m_Modes->GetRandomEntry(0, entry);
    EXPECT_TRUE(entry.IsRoot());

    EXPECT_EQ(TVirtualMusicForm::ValidColourIndex(5), 0);
    EXPECT_EQ(TVirtualMusicForm::ColourKeyToIndex(0), -1);
    EXPECT_EQ(m_Modes->GetRootViewOfIndex(3), -1);
    EXPECT_EQ(m_Modes->GetStartRootIndex(), 2);
}

TEST_F(VirtualMusicFormRootTest, SelectGroupChildOutsideTheChildrenDoesNothing) {
    SetApplicationName("KivPhoto.exe");
    BuildModes({.Player = Model({"Lists"})});
    TMusicListView* list = m_Modes->ListViewA()->List();
    TMusicListViewItem* group = list->AddItem();
    group->SetDbId(TDbId(1, 1, -1));
    group->AddChild()->SetDbId(TDbId(1, 1, 1));
    const TDbId none;
    for (int32_t index : {1, 5, -2}) {
        SCOPED_TRACE(index);
        m_Modes->SelectGroupChild(none, none, list, {}, index, group);
    }
    EXPECT_EQ(m_Modes->Count("PlayFileItem"), 0);
    EXPECT_EQ(m_Modes->Count("ResetPlayingView"), 0);
    m_Modes->SelectGroupChild(none, none, list, {.Expand = true}, 0, group);
    EXPECT_EQ(m_Modes->Count("PlayFileItem"), 1);
    m_Modes->SelectGroupChild(none, none, list, {}, -1, group);
    EXPECT_EQ(m_Modes->Count("ResetPlayingView"), 1);
    EXPECT_EQ(m_Modes->Count("PlayFileItem"), 1);
}

}  // namespace
