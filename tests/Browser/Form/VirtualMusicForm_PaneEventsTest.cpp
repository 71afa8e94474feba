// The browser form's answers to the panes: the events bound when the panes
// are made, drops of marked rows on a row (reorder, add, colour lists,
// refusals, a model that raises half-way), in-place renames of favourite
// lists, row clicks, the drag's footer buttons, the queries and the view
// icon's fade; headless, on the fake clock, over the fake model.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/MenuOverlay.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/PlayerClass.h"
#include "PaneEventsTestForm.h"
#include "Platform/Windowing/Windowing.h"

namespace {

using TButton = TMusicListFooter::EButton;

struct TFreeNode {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwnedNode = std::unique_ptr<T, TFreeNode>;

class VirtualMusicFormPaneEventsTest : public BrowserPlayTest {
protected:
    // Views 1 and 2 of three groups of five files (ids 1 to 15); the
    // favourites: Reds (1, the red colour list: files 101-105), Green (2: 111, 112), Trip (5:
    // 201-203) and Road (6: 211, 212).
    TPaneEventsTestForm* BuildPanes() {
        Application().SetParams({});
        m_Destroyed = false;
        TEditsModel** model = &m_EditsModel;
        TTestBrowserOptions options;
        options.Player = [model](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TEditsModel>(nullptr);
            fake->AddCollection(2, 3, 5);
            fake->AddView(FavouritesViewId, "Favourites");
            const auto list = [fake](int32_t group, const char* name, int32_t first, int32_t last) {
                fake->AddGroup(FavouritesViewId, group, name);
                for (int32_t id = first; id <= last; ++id)
                    fake->AddFile(FavouritesViewId, group, id, "Fav " + std::to_string(id), "", 0);
            };
            list(1, "Reds", 101, 105);
            list(2, "Green", 111, 112);
            list(5, "Trip", 201, 203);
            list(6, "Road", 211, 212);
            *model = fake;
            return fake;
        };
        m_Panes = TForm::Create<TPaneEventsTestForm>(nullptr, std::move(options));
        m_Panes->Destroyed = &m_Destroyed;
        m_Form = m_Play = m_Panes;
        m_Model = m_EditsModel;
        m_Panes->Calls.clear();
        m_Model->Calls.clear();
        return m_Panes;
    }
    // Pane A: the favourites with Red, Trip and Road open; pane B: view
    // viewB with its group 1 open.
    void ShowFavourites(int32_t viewB = 1) {
        ShowView(ListA(), FavouritesViewId);
        for (int32_t group : {1, 5, 6}) OpenGroup(ListA(), FavouritesViewId, group);
        ShowView(ListB(), viewB);
        OpenGroup(ListB(), viewB, 1);
    }
    // The row of entry: a group row, or a file row under its open group.
    static TMusicListViewItem* Row(TMusicListView* list, const TDbId& entry) {
        const int32_t index = list->IndexOfDbId(TDbId(entry.ViewId, entry.GroupId, -1));
        if (index < 0)
            return nullptr;
        TMusicListViewItem* group = list->GetItem(index);
        if (entry.IsGroup())
            return group;
        const int32_t child = group->IndexOfChildDbId(entry);
        return child < 0 ? nullptr : group->GetChild(child);
    }
    void Mark(TMusicListView* source, const TDbId& entry) {
        TMusicListViewItem* marked = Row(source, entry);
        ASSERT_NE(marked, nullptr);
        source->MarkItem(marked, EMarkNotify::Notify, EMarkScope::Any);
    }
    // Drops source's marked rows on pane A's row of onto through the list's event.
    void DropMarked(TMusicListView* source, const TDbId& onto, bool below) {
        TMusicListViewItem* target = Row(ListA(), onto);
        ASSERT_NE(target, nullptr);
        ListA()->OnDropOnItem(ListA(), target, below, source);
    }
    void Drop(TMusicListView* source, const TDbId& entry, const TDbId& onto, bool below) {
        Mark(source, entry);
        DropMarked(source, onto, below);
    }

    TPaneEventsTestForm* m_Panes = nullptr;
    TEditsModel* m_EditsModel = nullptr;
};

constexpr int32_t Fav = FavouritesViewId;

TEST_F(VirtualMusicFormPaneEventsTest, ThePanesEventsAreBoundWhereEachPaneHasThem) {
    BuildPanes();
    for (TMusicListViewEx* pane : {m_Panes->ListViewA(), m_Panes->ListViewB()}) {
        const bool a = pane == m_Panes->ListViewA();
        SCOPED_TRACE(a ? "pane A" : "pane B");
        TMusicListView& list = *pane->List();
        EXPECT_TRUE(list.OnItemClick && list.OnDragStart && list.OnDragEnd && list.OnDropOnItem);
        EXPECT_TRUE(list.OnGetEditText && list.OnItemRenamed && list.OnPopupShow && list.OnPopupClosed);
        EXPECT_TRUE(list.OnCanDrag && list.OnCanDrop && list.OnCanPopup && list.OnMarkChange);
        EXPECT_TRUE(list.OnScrollStateChange);
        EXPECT_TRUE(pane->Header()->OnBeforeViewMenu);
        TMusicListFooter& footer = *pane->Footer();
        for (TButton which : {TButton::Hide, TButton::Show, TButton::Delete}) {
            EXPECT_TRUE(footer.Button(which)->OnDragEnter && footer.Button(which)->OnDragLeave &&
                        footer.Button(which)->OnDragDrop);
        }
        // Fades, view selection and the list buttons belong to pane A; the
        // edit end, New and Delete to pane B.
        EXPECT_EQ(bool(list.OnFadeOutStep), a);
        EXPECT_EQ(bool(list.OnFadeInStep), a);
        EXPECT_EQ(bool(pane->Header()->ViewSelector()->OnClick), a);
        EXPECT_EQ(bool(pane->Header()->OnViewSelected), a);
        for (TButton which :
             {TButton::ShowList, TButton::HideList, TButton::ShowEdit, TButton::Hide, TButton::Show})
            EXPECT_EQ(bool(footer.Button(which)->OnClick), a);
        for (TButton which : {TButton::HideEdit, TButton::New, TButton::Delete})
            EXPECT_EQ(bool(footer.Button(which)->OnClick), !a);
        EXPECT_EQ(bool(footer.OnNewMenuItem), !a);
        EXPECT_EQ(bool(footer.OnBeforeNewMenu), !a);
    }
}

TEST_F(VirtualMusicFormPaneEventsTest, DropsReorderAddOrRefuseByTheirTargetAndFirstEntry) {
    struct TCase {
        const char* Name;
        bool FromB;  // the marked row lies in pane B (else in pane A)
        int32_t ViewB;
        TDbId Marked, Onto;
        bool Below;
        std::vector<std::string> Edits;
    };
    const std::vector<TCase> cases = {
        {"a file after another of its list moves",
         false,
         1,
         TDbId(Fav, 5, 203),
         TDbId(Fav, 5, 201),
         true,
         {"Move 7/5/201: 7/5/203"}},
        {"a file of another list is added",
         false,
         1,
         TDbId(Fav, 6, 211),
         TDbId(Fav, 5, 201),
         true,
         {"Add 7/5/201: 7/6/211"}},
        {"a list after another list moves",
         false,
         1,
         TDbId(Fav, 6, -1),
         TDbId(Fav, 5, -1),
         true,
         {"Move 7/5/-1: 7/6/-1"}},
        {"a list before the first list: GroupId 0",
         false,
         1,
         TDbId(Fav, 6, -1),
         TDbId(Fav, 5, -1),
         false,
         {}},
        {"a group from the other pane before the first list",
         true,
         1,
         TDbId(1, 1, -1),
         TDbId(Fav, 5, -1),
         false,
         {}},
        {"a file into a colour list",
         true,
         1,
         TDbId(1, 1, 2),
         TDbId(Fav, 1, 101),
         true,
         {"AddAndRefresh 7/1/101: 1/1/2", "Add 7/1/101: 1/1/2"}},
        {"a file inside its colour list",
         false,
         1,
         TDbId(Fav, 1, 103),
         TDbId(Fav, 1, 101),
         true,
         {"MoveAndRefresh 7/1/101: 7/1/103", "Move 7/1/101: 7/1/103"}},
        {"a single colour list on another", false, 1, TDbId(Fav, 1, -1), TDbId(Fav, 2, -1), true, {}},
        {"a folder group on a colour list", true, 1, TDbId(1, 1, -1), TDbId(Fav, 2, -1), true, {}},
        {"a view-2 group on a colour list",
         true,
         2,
         TDbId(2, 1, -1),
         TDbId(Fav, 2, -1),
         true,
         {"AddAndRefresh 7/2/-1: 2/1/-1", "Add 7/2/-1: 2/1/-1"}},
        {"a file before the first file of a colour list",
         true,
         1,
         TDbId(1, 1, 2),
         TDbId(Fav, 1, 101),
         false,
         {"AddAndRefresh 7/1/0: 1/1/2", "Add 7/1/0: 1/1/2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPanes();
        ShowFavourites(c.ViewB);
        TMusicListView* source = c.FromB ? ListB() : ListA();
        Mark(source, c.Marked);
        const int before = m_Panes->Invalidations;

        DropMarked(source, c.Onto, c.Below);

        EXPECT_EQ(m_Panes->Edits, c.Edits);
        EXPECT_EQ(source->GetMarkedCount(), 0) << "the marks go with the drop";
        EXPECT_EQ(m_Panes->DropDepth(), 0);
        if (c.Edits.empty()) {
            EXPECT_GT(m_Panes->Invalidations, before) << "a refused drop still redraws the list";
            EXPECT_TRUE(m_EditsModel->Drops.empty());
        }
        FreeForm();
    }
}

TEST_F(VirtualMusicFormPaneEventsTest, AModelRaisingMidDropLeavesTheFormAsBeforeAndResyncsTheLists) {
    BuildPanes();
    ShowFavourites();
    m_Model->RaisingOperations.insert(TFakeOperation::MoveFavoriteEntries);
    const int32_t updatesA = ListA()->ItemUpdateCount(), updatesB = ListB()->ItemUpdateCount();
    int32_t depthDuring = -1;
    // What the move leaves open when the model raises under it.
    m_Panes->OnMove = [&] {
        depthDuring = m_Panes->DropDepth();
        ListA()->BeginItemUpdate();
        ListB()->BeginItemUpdate();
        m_Panes->StateHandler()->SetStates({stCarry}, false);
    };

    Drop(ListA(), TDbId(Fav, 5, 203), TDbId(Fav, 5, 201), true);

    EXPECT_EQ(depthDuring, 1);
    EXPECT_EQ(m_Panes->DropDepth(), 0);
    EXPECT_EQ(ListA()->ItemUpdateCount(), updatesA);
    EXPECT_EQ(ListB()->ItemUpdateCount(), updatesB);
    EXPECT_EQ(m_Panes->StateHandler()->States(), stNone);
    EXPECT_TRUE(Called("DatabaseChanged"));
    EXPECT_TRUE(Logged("DropOnItem: the drop failed: TFakePlayerModel.MoveFavoriteEntries: raised"));
    // The form goes on: the next drop works.
    m_Model->RaisingOperations.clear();
    m_Panes->OnMove = nullptr;
    m_Panes->Edits.clear();
    Drop(ListA(), TDbId(Fav, 5, 202), TDbId(Fav, 5, 201), true);
    EXPECT_EQ(m_Panes->Edits, std::vector<std::string>{"Move 7/5/201: 7/5/202"});
}

TEST_F(VirtualMusicFormPaneEventsTest, RenamesTrimAndCutListNamesAndAlwaysLeaveTheKeyboard) {
    std::string cyrillic;
    for (int i = 0; i < 120; ++i) cyrillic += "\xD0\x96";  // U+0416
    const std::string red = GetString(TTextId::ColorListRed);
    struct TCase {
        const char* Name;
        TDbId Entry;
        std::string Text;
        std::vector<std::string> Renamed;
    };
    const std::vector<TCase> cases = {
        {"120 characters keep the first 100",
         TDbId(Fav, 5, -1),
         std::string(120, 'x'),
         {"7/5 " + std::string(100, 'x')}},
        {"non-Latin text is cut on a character",
         TDbId(Fav, 5, -1),
         cyrillic,
         {"7/5 " + cyrillic.substr(0, 200)}},
        {"blanks around the name go", TDbId(Fav, 5, -1), "  Holiday \t", {"7/5 Holiday"}},
        {"blanks alone leave the name", TDbId(Fav, 5, -1), "   ", {}},
        {"an empty text changes nothing", TDbId(Fav, 5, -1), "", {}},
        {"the same name changes nothing", TDbId(Fav, 5, -1), "Trip", {}},
        {"a colour list named its colour keeps the colour's text",
         TDbId(Fav, 1, -1),
         AnsiUpperCase(red),
         {"7/1 " + red}},
        {"a colour list takes another name", TDbId(Fav, 1, -1), "Party", {"7/1 Party"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildPanes();
        ShowFavourites();
        m_Panes->StateHandler()->SetStates({stScreenKeyboard}, false);
        std::string text = c.Text;

        ListA()->OnItemRenamed(ListA(), Row(ListA(), c.Entry), text);
        EXPECT_EQ(m_EditsModel->Renamed, c.Renamed);
        EXPECT_TRUE(m_Panes->StateHandler()->HasStates({stScreenKeyboard})) << "left later, not at once";
        Platform::Windowing::PumpMessages();
        EXPECT_EQ(m_Panes->StateHandler()->States(), stNone);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormPaneEventsTest, TheEditorStartsWithTheNameOfWhatTheRowStandsFor) {
    BuildPanes();
    ShowFavourites();
    std::string text;
    ListA()->OnGetEditText(ListA(), Row(ListA(), TDbId(Fav, 5, -1)), text);
    EXPECT_EQ(text, "Trip");
    // An album entry (kind 3) of a list is named after its album (view 3).
    m_Model->AddView(3, "Albums");
    m_Model->AddGroup(3, 9, "Blue Album");
    TMusicListViewItem* row = Row(ListA(), TDbId(Fav, 5, 201));
    TDbId album(Fav, 5, 9, 3);
    row->SetDbId(album);
    ListA()->OnGetEditText(ListA(), row, text);
    EXPECT_EQ(text, "Blue Album");
}

TEST_F(VirtualMusicFormPaneEventsTest, ClickingARowOpensOrFoldsAGroupAndPlaysAFile) {
    BuildPanes();
    ShowView(ListA(), 1);
    TMusicListViewItem* group = Row(ListA(), TDbId(1, 2, -1));
    ListA()->OnItemClick(group, {}, 0, 0);
    ASSERT_TRUE(group->IsExpanded());
    ASSERT_EQ(group->GetChildCount(), 5);

    m_Panes->PlayModes.clear();
    ListA()->OnItemClick(group->GetChild(2), {}, 0, 0);
    EXPECT_EQ(m_Panes->PlayModes, std::vector<uint8_t>{4});
    EXPECT_EQ(TEditsModel::Ids(m_Panes->CurrentPosition()), "1/2/8");
    EXPECT_EQ(TEditsModel::Ids(m_Panes->LastActiveFile()), "1/2/8");
    EXPECT_EQ(TEditsModel::Ids(m_Panes->LastActiveGroup()), "1/2/-1");

    // A file the model does not accept is not played.
    m_Model->InvalidFileIds.insert(9);
    m_Panes->PlayModes.clear();
    ListA()->OnItemClick(group->GetChild(3), {}, 0, 0);
    EXPECT_TRUE(m_Panes->PlayModes.empty());

    ListA()->OnItemClick(group, {}, 0, 0);
    EXPECT_FALSE(group->IsExpanded());
    EXPECT_EQ(group->GetChildCount(), 0);
}

TEST_F(VirtualMusicFormPaneEventsTest, ARowWithItsOwnClickIsCentredInThePcLookAndNotPlayed) {
    struct TCase {
        const char* Name;
        uint8_t Presentation;
        bool KeepInPlace;
        bool Centred;
    };
    for (const TCase& c : std::vector<TCase>{{"PC, kept in place", 0, true, true},
                                             {"PC, not kept", 0, false, false},
                                             {"TV", 1, true, false}}) {
        SCOPED_TRACE(c.Name);
        BuildPanes();
        ShowView(ListA(), 1);
        TMusicListViewItem* group = OpenGroup(ListA(), 1, 3);
        m_Panes->SetPresentationField(c.Presentation);
        m_Panes->OwnClick = true;
        m_Panes->KeepInPlace = c.KeepInPlace;
        m_Panes->Scrolls.clear();
        m_Panes->PlayModes.clear();

        ListA()->OnItemClick(group->GetChild(4), {}, 0, 0);

        EXPECT_TRUE(m_Panes->PlayModes.empty());
        EXPECT_EQ(!m_Panes->Scrolls.empty(), c.Centred);
        EXPECT_EQ(m_Panes->KeepAsked,
                  c.Presentation == 0 ? std::vector<std::string>{"1 1"} : std::vector<std::string>{});
        FreeForm();
    }
}

TEST_F(VirtualMusicFormPaneEventsTest, APlayedRowIsNotCopiedToTheLastActiveOnesWhenTheProgramSaysSo) {
    BuildPanes();
    ShowView(ListA(), 1);
    TMusicListViewItem* group = OpenGroup(ListA(), 1, 1);
    m_Panes->SuppressCopy = true;
    ListA()->OnItemClick(group->GetChild(1), {}, 0, 0);
    EXPECT_EQ(TEditsModel::Ids(m_Panes->CurrentPosition()), "1/1/2");
    EXPECT_TRUE(m_Panes->LastActiveFile().IsRoot());
    EXPECT_TRUE(m_Panes->LastActiveGroup().IsRoot());
}

TEST_F(VirtualMusicFormPaneEventsTest, ADragOfMarkedRowsSetsTheFooterButtonsAndItsEndRestoresThem) {
    BuildPanes();
    ShowFavourites();
    TMusicListFooter* footerA = m_Panes->ListViewA()->Footer();
    TMusicListFooter* footerB = m_Panes->ListViewB()->Footer();
    m_Panes->RootCategories()[1] = TDbId(Fav, -1, -1);

    // Nothing marked: nothing changes.
    footerB->Button(TButton::Delete)->SetDisabled(false);
    ListB()->OnDragStart(ListB());
    EXPECT_FALSE(footerB->Button(TButton::Delete)->Disabled());

    // Location 0, a row outside the favourites.
    ListB()->MarkItem(Row(ListB(), TDbId(1, 1, 1)), EMarkNotify::Silent, EMarkScope::Any);
    footerB->Button(TButton::Hide)->SetDisabled(true);
    ListB()->OnDragStart(ListB());
    EXPECT_TRUE(footerB->Button(TButton::Delete)->Disabled());
    EXPECT_FALSE(footerB->Button(TButton::Hide)->Disabled());

    // Location 1: pane A's Hide stays usable while list A shows the favourites.
    m_Panes->SetLocationSelectionField(1);
    footerB->Button(TButton::Delete)->SetDisabled(false);
    footerA->Button(TButton::Hide)->SetDisabled(true);
    ListB()->OnDragStart(ListB());
    EXPECT_TRUE(footerB->Button(TButton::Delete)->Disabled());
    EXPECT_FALSE(footerA->Button(TButton::Hide)->Disabled());
    ShowView(ListA(), 1);
    footerB->Button(TButton::Delete)->SetVisible(true);
    ListB()->OnDragStart(ListB());
    EXPECT_TRUE(footerA->Button(TButton::Hide)->Disabled());
}

TEST_F(VirtualMusicFormPaneEventsTest, TheQueriesAnswerForDragsDropsAndMenus) {
    BuildPanes();
    ShowFavourites();
    TMusicListViewItem* file = Row(ListA(), TDbId(Fav, 5, 201));
    bool answer = false;
    ListA()->OnCanDrag(ListA(), file, answer);
    EXPECT_TRUE(answer);
    ListA()->OnCanPopup(ListA(), file, answer = false);
    EXPECT_TRUE(answer);
    TMusicListViewItem* group = Row(ListA(), TDbId(Fav, 6, -1));
    TDbId view(Fav, -1, -1);
    group->SetDbId(view);
    ListA()->OnCanPopup(ListA(), group, answer = true);
    EXPECT_FALSE(answer) << "a view is neither a file nor a group";

    // A drop is refused while a marked row of the dragged list is hidden.
    ListB()->MarkItem(Row(ListB(), TDbId(1, 1, 1)), EMarkNotify::Silent, EMarkScope::Any);
    ListA()->OnCanDrop(ListA(), file, ListB(), answer = false);
    EXPECT_TRUE(answer);
    TMusicListViewItem* hidden = Row(ListB(), TDbId(1, 1, 2));
    hidden->SetDbId(TDbId(8, 1, 2));
    ListB()->MarkItem(hidden, EMarkNotify::Silent, EMarkScope::Any);
    ListA()->OnCanDrop(ListA(), file, ListB(), answer = true);
    EXPECT_FALSE(answer);
}

TEST_F(VirtualMusicFormPaneEventsTest, TheScrollArrowsShowWhileMoreRowsLieBeyondInTheTvLook) {
    BuildPanes();
    m_Panes->MenuOverlayClass = [](TKivObjects* objects) { return new TMenuOverlay(objects); };
    ShowView(ListA(), 1);
    for (int32_t group : {1, 2, 3}) OpenGroup(ListA(), 1, group);
    m_Panes->ListViewA()->SetBounds(0, 0, 300, 300);
    const bool above = ListA()->MoreAbove(), below = ListA()->MoreBelow();
    ASSERT_TRUE(above || below);
    TKivBitmap* headerArrow = m_Panes->ListViewA()->Header()->ScrollDownButton();
    TKivBitmap* footerArrow = m_Panes->ListViewA()->Footer()->ScrollUpButton();
    struct TCase {
        const char* Name;
        uint8_t Presentation;
        bool Menu;
        bool Shown;
    };
    for (const TCase& c : std::vector<TCase>{
             {"TV", 1, false, true}, {"TV under the menu", 1, true, false}, {"PC", 0, false, false}}) {
        SCOPED_TRACE(c.Name);
        m_Panes->SetPresentationField(c.Presentation);
        if (c.Menu)
            m_Panes->StateHandler()->SetStates({stMenu}, false);
        else
            m_Panes->StateHandler()->ClearStates({stMenu});
        headerArrow->SetVisible(!above);
        footerArrow->SetVisible(!below);
        ListA()->OnScrollStateChange(ListA());
        EXPECT_EQ(headerArrow->Visible(), c.Shown && above);
        EXPECT_EQ(footerArrow->Visible(), c.Shown && below);
    }
}

TEST_F(VirtualMusicFormPaneEventsTest, TheViewIconFollowsTheFadeFrameByFrame) {
    BuildPanes();
    TOwnedNode<TKivBitmaps> bitmaps(new TKivBitmaps());
    bitmaps->BeginUpdate();
    for (int32_t i = 1; i <= TMusicListHeader::MaxAnimationFrames; ++i) {
        TOwnedNode<TKivBitmap> frame(new TKivBitmap());
        frame->ChangeImageSize(4, 4, pf24bit);
        frame->FillRect(frame->GetImageRect(), static_cast<uint32_t>(i));
        bitmaps->Add("ViewAnimation" + std::to_string(i) + "N", frame.get());
    }
    bitmaps->EndUpdate();
    TMusicListHeader* header = m_Panes->ListViewA()->Header();
    header->SetBitmaps(bitmaps.get());
    ASSERT_EQ(header->AnimationFrames().size(), 64u);
    const auto shown = [&] { return header->ViewIcon()->GetPixel(0, 0) & 0xFFFFFF; };

    struct TCase {
        int32_t Level, Arg;
        uint32_t Frame;  // the frame's number, 1-based (its colour)
    };
    for (const TCase& c : std::vector<TCase>{{0, 1, 1}, {128, 1, 33}, {255, 1, 64}, {4, 1, 2}}) {
        SCOPED_TRACE(c.Level);
        ListA()->OnFadeOutStep(ListA(), c.Level, c.Arg);
        EXPECT_EQ(shown(), c.Frame);
    }
    ListA()->OnFadeOutStep(ListA(), 0, 0);
    EXPECT_EQ(shown(), 2u) << "without its argument the fade leaves the icon";
    header->SetBitmaps(nullptr);
}

}  // namespace
