// What the browser form remembers (the playing key, each list's position per
// view, the colour bookmark handed to the model), the form's state read back
// from lines of text, the jump count and the small view operations; headless,
// on the fake clock, over the fake model.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserFormTestSupport.h"
#include "Platform/Classes/Strings.h"

namespace {

std::string Ids(const TDbId& id) {
    return std::to_string(id.ViewId) + "/" + std::to_string(id.GroupId) + "/" + std::to_string(id.FileId);
}

std::vector<std::string> Ids(const TDbIdList& ids) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ids.Count(); ++i) out.push_back(Ids(ids[i]));
    return out;
}

// The fake model, telling which colour list's last entry it was handed.
class TBookmarkModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;
    std::vector<std::pair<int32_t, TDbId>> ColourItems;
    void SetLastPlayedColorItem(uint8_t colour, const TDbId& entry) override {
        ColourItems.emplace_back(colour, entry);
        TFakePlayerModel::SetLastPlayedColorItem(colour, entry);
    }
};

class TPositionsTestForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;

    // ShowCounterpart: the reference it was handed.
    std::vector<TDbId> References;
    // What TakeOverSelection answers; the calls are recorded.
    bool TakesSelection = false;
    int TakeOverCalls = 0;

    void ShowCounterpart(const TDbId& entry, const TDbId& reference, TMusicListView* list,
                         const TGroupChildChoice& choice) override {
        References.push_back(reference);
        TTestBrowserForm::ShowCounterpart(entry, reference, list, choice);
    }
    bool TakeOverSelection(bool select, int32_t index) override {
        ++TakeOverCalls;
        EXPECT_TRUE(select);
        EXPECT_EQ(index, -1);
        return TakesSelection;
    }

    TDbId& CurrentPosition() { return m_CurrentPosition; }
    TDbIdList& GroupEntries() { return m_GroupEntries; }
    int32_t PlayingItemKey() const { return m_PlayingItemKey; }
    int32_t StartRootOverride() const { return m_StartRootOverride; }
    TDbId& ColourBookmark() { return m_ColourBookmark; }
    std::array<TDbId, 6>& RootCategories() { return m_RootCategories; }
    void SetViewModeField(uint8_t mode) { m_ViewMode = mode; }
    void SetActiveField(TMusicListView* list) { m_ActiveListView = list; }
    void SetAnimations(bool value) { m_AnimationsEnabled = value; }
};

class VirtualMusicFormPositionsTest : public BrowserFormTest {
protected:
    // Views 1 and 2 of 3 groups of 5 files; the favourites view with the
    // green list (group 2, file 17) and list 5 (file 17).
    void BuildPositions() {
        Application().SetParams({});
        m_Destroyed = false;
        TTestBrowserOptions options;
        TBookmarkModel** model = &m_Model;
        options.Player = [model](TComponent*) -> TPlayerClass* {
            auto* made = TPlayerClass::Create<TBookmarkModel>(nullptr);
            made->AddCollection(2, 3, 5);
            made->AddView(FavouritesViewId, "Favourites");
            made->AddGroup(FavouritesViewId, 2, "Green");
            made->AddFile(FavouritesViewId, 2, 17, "Seventeen");
            made->AddGroup(FavouritesViewId, 5, "Evening");
            made->AddFile(FavouritesViewId, 5, 17, "Seventeen");
            *model = made;
            return made;
        };
        m_Pos = TForm::Create<TPositionsTestForm>(nullptr, std::move(options));
        m_Pos->Destroyed = &m_Destroyed;
        m_Form = m_Pos;
        m_Pos->ListViewA()->SetBounds(0, 0, 300, 480);
        m_Pos->ListViewB()->SetBounds(300, 0, 300, 480);
        m_Model->ColourItems.clear();
    }
    TMusicListView* ListA() const { return m_Pos->ListViewA()->List(); }
    TMusicListView* ListB() const { return m_Pos->ListViewB()->List(); }
    // The list showing view as loaded.
    void LoadView(TMusicListView* list, int32_t view) {
        list->ContentDbId = TDbId(view, -1, -1);
        m_Pos->LoadAlbums(list, TLoadProgress::Hidden);
    }
    // The group row of list with group's id, its children loaded.
    TMusicListViewItem* OpenGroup(TMusicListView* list, int32_t groupId) {
        const int32_t index = list->IndexOfDbId(TDbId(list->ContentDbId.ViewId, groupId, -1));
        EXPECT_GE(index, 0);
        TMusicListViewItem* group = list->GetItem(index);
        m_Pos->RefreshListView(group);
        group->Expand(EScrollMotion::Jump);
        return group;
    }
    // Marks group's child (or only the group, child -1) as playing in list.
    void MarkPlaying(TMusicListView* list, TMusicListViewItem* group, int32_t child) {
        list->ActiveGroupItem = group;
        list->ActiveFileItem = child >= 0 ? group->GetChild(child) : nullptr;
    }

    TPositionsTestForm* m_Pos = nullptr;
    TBookmarkModel* m_Model = nullptr;
};

TEST_F(VirtualMusicFormPositionsTest, OnlyAColourListThatPlaysAFileGivesTheModelABookmark) {
    BuildPositions();
    LoadView(ListA(), FavouritesViewId);
    TMusicListViewItem* green = OpenGroup(ListA(), 2);
    TMusicListViewItem* evening = OpenGroup(ListA(), 5);
    LoadView(ListB(), 1);
    TMusicListViewItem* plain = OpenGroup(ListB(), 2);
    for (TMusicListView* list : {ListA(), ListB()}) list->ActiveGroupItem = list->ActiveFileItem = nullptr;

    // Before anything played, the form has no colour.
    EXPECT_EQ(m_Pos->GetPlayingColour(), -1);
    EXPECT_EQ(m_Pos->ColourBookmark().GroupId, 0);
    EXPECT_EQ(m_Pos->ColourBookmark().FileId, 0);

    struct TCase {
        const char* Name;
        TMusicListView* Active;
        TMusicListViewItem* Group;
        int32_t Child;
        int32_t Colour;                   // GetPlayingColour
        std::vector<std::string> Handed;  // the model's new entries: colour and bookmark
    };
    const std::vector<TCase> cases = {
        {"no active list", nullptr, nullptr, -1, -1, {}},
        {"a colour list playing, no file yet", ListA(), green, -1, 2, {}},
        {"a favourite list of its own", ListA(), evening, 0, -1, {}},
        {"group 2 of another view", ListB(), plain, 0, 2, {}},
        {"the green list's file 17", ListA(), green, 0, 2, {"2 0/2/17"}},
        // The kept bookmark goes to the model again while the colour plays.
        {"the green list, its file mark gone", ListA(), green, -1, 2, {"2 0/2/17"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (TMusicListView* list : {ListA(), ListB()})
            list->ActiveGroupItem = list->ActiveFileItem = nullptr;
        m_Pos->SetActiveField(c.Active);
        if (c.Active)
            MarkPlaying(c.Active, c.Group, c.Child);
        m_Model->ColourItems.clear();
        EXPECT_EQ(m_Pos->GetPlayingColour(), c.Colour);
        m_Pos->RecordColourBookmark();
        std::vector<std::string> handed;
        for (const auto& [colour, entry] : m_Model->ColourItems)
            handed.push_back(std::to_string(colour) + " " + Ids(entry));
        EXPECT_EQ(handed, c.Handed);
    }
    TDbId kept;
    m_Model->GetLastPlayedColorItem(2, kept);
    EXPECT_EQ(Ids(kept), "0/2/17");
}

TEST_F(VirtualMusicFormPositionsTest, EachListRemembersOnePositionPerViewTheNewestWins) {
    BuildPositions();
    TMusicListView* list = ListA();
    list->ContentDbId = TDbId(1, -1, -1);

    // Without a current file the view itself is remembered.
    m_Pos->CurrentPosition() = TDbId(1, 2, -1);
    m_Pos->RememberViewPosition(list);
    m_Pos->CurrentPosition() = TDbId(1, 2, 7);
    m_Pos->RememberViewPosition(list);
    EXPECT_EQ(Ids(list->FormListA), std::vector<std::string>{"1/-1/-1"});
    EXPECT_EQ(Ids(list->FormListB), std::vector<std::string>{"1/2/7"});

    // Another view gets an entry of its own; flags do not make a view new.
    list->ContentDbId = TDbId(2, -1, -1);
    m_Pos->CurrentPosition() = TDbId();
    m_Pos->RememberViewPosition(list);
    list->ContentDbId.Flags = 4;
    m_Pos->CurrentPosition() = TDbId(2, 3, 12);
    m_Pos->RememberViewPosition(list);
    list->ContentDbId = TDbId(1, -1, -1);
    m_Pos->CurrentPosition() = TDbId(1, 1, 3);
    m_Pos->RememberViewPosition(list);
    EXPECT_EQ(Ids(list->FormListA), (std::vector<std::string>{"1/-1/-1", "2/-1/-1"}));
    EXPECT_EQ(Ids(list->FormListB), (std::vector<std::string>{"1/1/3", "2/3/12"}));
    // The other pane keeps its own memory.
    EXPECT_EQ(ListB()->FormListA.Count(), 0);
    m_Pos->RememberViewPosition(nullptr);
}

TEST_F(VirtualMusicFormPositionsTest, AViewChangeRemembersTheActiveListsPositionAndItsCompletionUsesIt) {
    BuildPositions();
    m_Pos->SetAnimations(false);
    LoadView(ListA(), 2);
    m_Pos->SetActiveListView(ListA());
    m_Pos->CurrentPosition() = TDbId(1, 3, 12);

    // The active list leaves view 2: what played is remembered for it.
    m_Pos->DoChangeListView(TDbId(1, -1, -1), m_Pos->ListViewA(), {.Load = true, .Select = true});
    EXPECT_EQ(Ids(ListA()->FormListA), std::vector<std::string>{"2/-1/-1"});
    EXPECT_EQ(Ids(ListA()->FormListB), std::vector<std::string>{"1/3/12"});
    // A list that is not active remembers nothing.
    LoadView(ListB(), 2);
    m_Pos->DoChangeListView(TDbId(1, -1, -1), m_Pos->ListViewB(), {.Load = true, .Select = true});
    EXPECT_EQ(ListB()->FormListA.Count(), 0);

    // The completion's reference is the remembered position of the view the
    // list shows, else the view; the current entry in its own view.
    struct TCase {
        const char* Name;
        TDbIdList Remembered;
        TDbId Current;
        bool Extra, TakesSelection;
        const char* Reference;  // nullptr: ShowCounterpart is left out
    };
    auto remembered = [](std::vector<TDbId> ids) {
        TDbIdList list;
        for (const TDbId& id : ids) list.Add(id);
        return list;
    };
    const std::vector<TCase> cases = {
        {"nothing remembered", {}, TDbId(2, 3, 12), false, false, "1/-1/-1"},
        {"remembered for the view", remembered({TDbId(2, 1, 2), TDbId(1, 2, 8)}), TDbId(2, 3, 12), false,
         false, "1/2/8"},
        {"the current entry in its own view", remembered({TDbId(1, 2, 8)}), TDbId(1, 3, 13), false, false,
         "1/3/13"},
        {"a program that does not take the selection", remembered({TDbId(1, 2, 8)}), TDbId(2, 3, 12), true,
         false, "1/2/8"},
        {"a program that takes the selection", remembered({TDbId(1, 2, 8)}), TDbId(2, 3, 12), true, true,
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LoadView(ListA(), 1);
        ListA()->FormListB = c.Remembered;
        m_Pos->CurrentPosition() = c.Current;
        m_Pos->TakesSelection = c.TakesSelection;
        m_Pos->TakeOverCalls = 0;
        m_Pos->References.clear();
        m_Pos->CompleteListChange(ListA()->ContentDbId, TPresent::No, m_Pos->ListViewA(),
                                  {.Extra = c.Extra, .Activate = true, .Load = false});
        EXPECT_EQ(m_Pos->TakeOverCalls, c.Extra ? 1 : 0);
        if (c.Reference) {
            ASSERT_EQ(m_Pos->References.size(), 1u);
            EXPECT_EQ(Ids(m_Pos->References[0]), c.Reference);
        } else {
            EXPECT_TRUE(m_Pos->References.empty());
        }
    }
}

TEST_F(VirtualMusicFormPositionsTest, ThePlayingKeyFollowsTheCurrentViewUnlessNoGroupIsMarked) {
    BuildPositions();
    LoadView(ListA(), 1);
    TMusicListViewItem* group = OpenGroup(ListA(), 1);
    struct TCase {
        const char* Name;
        TMusicListView* Active;
        bool GroupMarked;
        int32_t Key;
        TDbId Current;
        int32_t Updated;  // the key after UpdatePlayingItemKey
        bool Forgotten;   // ForgetUnmarkedPosition clears the current entry
    };
    const std::vector<TCase> cases = {
        {"a set key, no playing group on screen", ListA(), false, 31, TDbId(2, 1, 6), 31, true},
        {"no key yet, no playing group", ListA(), false, -1, TDbId(2, 1, 6), 2, true},
        {"a playing group on screen", ListA(), true, 31, TDbId(1, 1, 1), 1, false},
        {"no active list", nullptr, false, 31, TDbId(2, 1, 6), 2, false},
        {"no active list, the root position", nullptr, false, 31, TDbId(), -1, false},
        {"no playing group, the root position", ListA(), false, 31, TDbId(), 31, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Pos->SetActiveField(c.Active);
        ListA()->ActiveGroupItem = c.GroupMarked ? group : nullptr;
        m_Pos->SetPlayingItemKey(c.Key);
        m_Pos->CurrentPosition() = c.Current;
        m_Pos->UpdatePlayingItemKey();
        EXPECT_EQ(m_Pos->PlayingItemKey(), c.Updated);
        m_Pos->StorePlayingItemKey();
        EXPECT_EQ(m_Pos->PlayingItemKey(), c.Current.ViewId);
        m_Pos->ForgetUnmarkedPosition();
        EXPECT_EQ(Ids(m_Pos->CurrentPosition()), Ids(c.Forgotten ? TDbId() : c.Current));
    }
    ListA()->ActiveGroupItem = nullptr;
}

TEST_F(VirtualMusicFormPositionsTest, TheStartRootOverrideIsReadFromTheSixthLineOnlyWhenItIsANumber) {
    BuildPositions();
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        int32_t Override;
    };
    const std::vector<TCase> cases = {
        {"five lines", {"0", "1", "2", "3", "4"}, -1},
        {"a sixth line 3", {"0", "1", "2", "3", "4", "3", "9"}, 3},
        {"blanks around the number", {"", "", "", "", "", " 4 "}, 4},
        {"a negative number", {"", "", "", "", "", "-1"}, -1},
        {"not a number", {"", "", "", "", "", "three"}, -1},
        {"a number with a tail", {"", "", "", "", "", "3x"}, -1},
        {"an empty line", {"", "", "", "", "", ""}, -1},
        {"beyond the integer range", {"", "", "", "", "", "99999999999"}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Pos->SetStartRootOverride(-1);
        auto lines = std::make_unique<TStringList>();
        for (const std::string& line : c.Lines) lines->Add(line);
        EXPECT_NO_THROW(m_Pos->ReadStartRootOverride(*lines));
        EXPECT_EQ(m_Pos->StartRootOverride(), c.Override);
    }
    // A bad line leaves an override that was read before.
    m_Pos->SetStartRootOverride(2);
    auto lines = std::make_unique<TStringList>();
    for (int i = 0; i < 6; ++i) lines->Add("x");
    m_Pos->ReadStartRootOverride(*lines);
    EXPECT_EQ(m_Pos->StartRootOverride(), 2);

    // The state written: the active list's view, nothing without one.
    lines->Clear();
    m_Pos->SetActiveField(nullptr);
    m_Pos->FormatPlayingNumber(*lines);
    EXPECT_EQ(lines->Count(), 0);
    ListA()->ContentDbId = TDbId(RootEntriesViewId, -1, -1);
    m_Pos->SetActiveField(ListA());
    m_Pos->FormatPlayingNumber(*lines);
    ASSERT_EQ(lines->Count(), 1);
    EXPECT_EQ((*lines)[0], "19");
}

TEST_F(VirtualMusicFormPositionsTest, AJumpNumberAddressesThePlayingGroupOrASelectedOtherGroup) {
    BuildPositions();
    LoadView(ListA(), 1);
    TMusicListViewItem* playing = ListA()->GetItem(0);
    TMusicListViewItem* other = ListA()->GetItem(1);
    m_Pos->GetGroupEntries(playing->DbId(), m_Pos->GroupEntries());
    m_Pos->GroupEntries().Delete(0);  // the playing group's entries as the form holds them: 4
    struct TCase {
        const char* Name;
        TMusicListView* Active;
        TMusicListViewItem* Selected;
        bool Force;
        int32_t Count;
    };
    const std::vector<TCase> cases = {
        {"forced", ListA(), other, true, 4},
        {"the playing group selected", ListA(), playing, false, 4},
        {"nothing selected", ListA(), nullptr, false, 4},
        {"no active list", nullptr, other, false, 4},
        {"another group selected", ListA(), other, false, 5},
    };
    ListA()->ActiveGroupItem = playing;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Pos->SetActiveField(c.Active);
        ListA()->SelectedItem = c.Selected;
        EXPECT_EQ(m_Pos->GetJumpEntryCount(c.Force), c.Count);
    }
    ListA()->SelectedItem = nullptr;
    ListA()->ActiveGroupItem = nullptr;
}

TEST_F(VirtualMusicFormPositionsTest, RootCategoriesTriangleAndViewChangesOfThePanes) {
    BuildPositions();
    for (uint8_t mode : {0, 1, 2, 3}) {
        m_Pos->SetViewModeField(mode);
        EXPECT_EQ(m_Pos->CanShowTriangle(), mode <= 1) << int(mode);
    }

    // The root category turns pane A's list and its header, and loads nothing.
    TMusicListHeader* header = m_Pos->ListViewA()->Header();
    header->SetViews({0, 1, 2, 3, 4, 5}, {"a", "b", "c", "d", "e", "f"});
    LoadView(ListA(), 1);
    const int32_t rows = ListA()->GetCount();
    m_Pos->RootCategories()[3] = TDbId(2, -1, -1);
    m_Pos->SelectRootCategory(3);
    EXPECT_EQ(Ids(ListA()->ContentDbId), "2/-1/-1");
    EXPECT_EQ(header->View(), 3);
    EXPECT_EQ(ListA()->GetCount(), rows);
    for (int32_t outside : {-1, 6, 255}) {
        m_Pos->SelectRootCategory(outside);
        EXPECT_EQ(Ids(ListA()->ContentDbId), "2/-1/-1");
        EXPECT_EQ(header->View(), 3);
    }

    // A pane turns to the view it does not show yet, loaded; one that shows
    // it stays as it is.
    m_Pos->SetAnimations(false);
    LoadView(ListB(), 1);
    m_Pos->ShowViewInPane(TDbId(2, 1, 3), TListMotion::Jump, m_Pos->ListViewB());
    EXPECT_EQ(Ids(ListB()->ContentDbId), "2/-1/-1");
    EXPECT_EQ(ListB()->GetCount(), 3);
    EXPECT_EQ(ListB()->GetItem(0)->DbId().ViewId, 2);
    ListB()->SelectedItem = ListB()->GetItem(2);
    m_Pos->ShowViewInPane(TDbId(2, -1, -1), TListMotion::Animate, m_Pos->ListViewB());
    EXPECT_EQ(ListB()->SelectedItem, ListB()->GetItem(2));

    // ChangeListViewTo turns the pane and loads the target.
    m_Pos->SetActiveField(ListA());
    m_Pos->ChangeListViewTo(TDbId(1, -1, -1), false, m_Pos->ListViewB());
    EXPECT_EQ(Ids(ListB()->ContentDbId), "1/-1/-1");
    EXPECT_EQ(ListB()->GetCount(), 3);
    EXPECT_EQ(ListB()->GetItem(0)->DbId().ViewId, 1);
}

}  // namespace
