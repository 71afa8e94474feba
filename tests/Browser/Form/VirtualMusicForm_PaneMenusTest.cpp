// The browser form's answers to a row's right-click menu, the pane headers'
// view selector and the footers' buttons and "New" menu, with the test form
// and model (menu choices run from the main image's posted callbacks).

#include <string>
#include <vector>

#include "Browser/Form/FormQueues.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/MusicListViewPopupMenu.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "PaneMenusTestForm.h"
#include "Platform/Windowing/Windowing.h"
#include "TestBrowserFormEx.h"

namespace {

using TStrings = std::vector<std::string>;

class VirtualMusicFormPaneMenusTest : public BrowserPaneMenusTest {
protected:
    void SetUp() override {
        BrowserPaneMenusTest::SetUp();
        BuildMenus();
        m_List = ListB();
        ShowView(m_List, FavouritesViewId);
        m_List->OnPopupClosed = TMusicListView::TItemEvent::Bind(m_Menus, &TVirtualMusicForm::PopupClosed);
    }

    TMusicListViewItem* Row(int32_t groupId) {
        return m_List->GetItem(m_List->IndexOfDbId(TDbId(FavouritesViewId, groupId, -1)));
    }
    // The row's right-click menu, prepared by the form.
    TMusicListViewRightClickDefaultMenu* OpenMenu(TMusicListView* list, TMusicListViewItem* item) {
        list->SetPopupItem(item);
        m_Menus->PreparePopupMenu(list, item);
        return dynamic_cast<TMusicListViewRightClickDefaultMenu*>(list->PopupMenu());
    }
    // Chooses entry choice of item's menu; the choice runs when the posted
    // callbacks do.
    void Choose(TMusicListView* list, TMusicListViewItem* item, int32_t choice) {
        OpenMenu(list, item)->ChosenIndex = choice;
        list->ClosePopupMenu();
    }
    TStrings RunPosted() {
        m_Menus->Did.clear();
        Platform::Windowing::PumpMessages();
        return m_Menus->Did;
    }

    TMusicListView* m_List = nullptr;
};

TEST_F(VirtualMusicFormPaneMenusTest, TheMenuOffersRemoveToFavouritesAndRenameToAnUnmarkedList) {
    TMusicListView* listA = ListA();
    ShowView(listA, 1);
    struct TCase {
        const char* Name;
        TMusicListView* List;
        TMusicListViewItem* Item;
        bool MarkOther;
        std::vector<int32_t> Entries;
    };
    const std::vector<TCase> cases = {
        {"a non-favourite, nothing marked", listA, listA->GetItem(0), false, {}},
        {"a non-favourite, another marked", listA, listA->GetItem(0), true, {}},
        {"a favourite list, nothing marked", m_List, Row(5), false, {19, 20}},
        {"a favourite list, another marked", m_List, Row(5), true, {19}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.List->UnmarkAll();
        if (c.MarkOther)
            c.List->GetItem(1)->SetMarked(true);
        TMusicListViewRightClickDefaultMenu* menu = OpenMenu(c.List, c.Item);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->Entries(), c.Entries);
        c.List->FreePopupMenu();
    }
    // A menu of another kind is left as it is.
    m_List->SetPopupItem(Row(5));
    m_List->ShowDragInMenu();
    m_Menus->PreparePopupMenu(m_List, Row(5));
    EXPECT_NE(dynamic_cast<TMusicListViewDragInPopupMenu*>(m_List->PopupMenu()), nullptr);
    m_List->FreePopupMenu();
}

TEST_F(VirtualMusicFormPaneMenusTest, AChoiceRunsPostedOnTheMarkedEntriesAndTheClickedRow) {
    struct TCase {
        const char* Name;
        std::vector<int32_t> Marked;
        std::string Did;
    };
    const std::vector<TCase> cases = {
        {"nothing marked: the clicked row", {}, "RemoveFromFavourites 7/5/-1"},
        {"others marked: they and the clicked row", {2, 3}, "RemoveFromFavourites 7/2/-1 7/3/-1 7/5/-1"},
        {"the clicked row marked: once", {3, 5}, "RemoveFromFavourites 7/3/-1 7/5/-1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Menus->Did.clear();
        for (int32_t group : c.Marked) Row(group)->SetMarked(true);
        Choose(m_List, Row(5), 19);
        // Nothing before the menu's own handlers are over; the marks are taken.
        EXPECT_TRUE(m_Menus->Did.empty());
        EXPECT_EQ(m_List->GetMarkedCount(), 0);
        EXPECT_EQ(m_Menus->PendingMenuChoices(), 1);
        EXPECT_EQ(RunPosted(), TStrings{c.Did});
        EXPECT_EQ(m_Menus->PendingMenuChoices(), 0);
    }
}

TEST_F(VirtualMusicFormPaneMenusTest, EachPendingChoiceKeepsItsOwnDataAndAGoneRowDropsItsChoice) {
    // Two menus closed before either choice ran: each runs on its own entries.
    Row(2)->SetMarked(true);
    Choose(m_List, Row(5), 16);
    Choose(m_List, Row(3), 19);
    EXPECT_EQ(m_Menus->PendingMenuChoices(), 2);
    EXPECT_EQ(RunPosted(), (TStrings{"RemoveEntries 7/2/-1 7/5/-1", "RemoveFromFavourites 7/3/-1"}));

    // The list turns to another view before the choice runs: the clicked
    // row is gone (ASan sees any read of it).
    Choose(m_List, Row(5), 19);
    ShowView(m_List, 1);
    EXPECT_TRUE(RunPosted().empty());
    EXPECT_EQ(m_Menus->PendingMenuChoices(), 0);
}

TEST_F(VirtualMusicFormPaneMenusTest, TheDragInMenuKeepsItsRowAndChoiceForTheDroppedFiles) {
    EXPECT_EQ(m_Menus->DragInChoiceData(), nullptr);
    Row(2)->SetMarked(true);
    m_List->SetPopupItem(Row(5));
    m_List->ShowDragInMenu();
    m_List->PopupMenu()->ChosenIndex = 1;
    m_List->ClosePopupMenu();
    ASSERT_NE(m_Menus->DragInChoiceData(), nullptr);
    EXPECT_EQ(m_Menus->DragInChoiceData()->Target, Row(5));
    EXPECT_EQ(m_Menus->DragInChoiceData()->Choice, 1);
    // No right-click choice is taken: the marks stay.
    EXPECT_EQ(m_Menus->PendingMenuChoices(), 0);
    EXPECT_EQ(m_List->GetMarkedCount(), 1);
    EXPECT_EQ(RunPosted(), TStrings{"CollectDroppedFiles"});
}

TEST_F(VirtualMusicFormPaneMenusTest, ChoicesActOnTheirEntriesAndOthersDoNothing) {
    Row(2)->SetMarked(true);
    struct TCase {
        int32_t Choice;
        TStrings Did;
    };
    // Marked entries 7/2 plus the clicked 7/5; colour choices take the
    // clicked row alone (red 1, green 2, blue 4, yellow 3).
    const std::vector<TCase> cases = {
        {11, {"RemoveFromFavourites 7/2/-1 7/5/-1"}},
        {21, {"RemoveFromFavourites 7/2/-1 7/5/-1"}},
        {16, {"RemoveEntries 7/2/-1 7/5/-1"}},
        {17, {"Unhide 7/2/-1 7/5/-1"}},
        {18, {"Empty 7/5/-1"}},
        {22, {"AddToList 7/5/-1 -> 7/1/0"}},
        {23, {"AddToList 7/5/-1 -> 7/2/0"}},
        {24, {"AddToList 7/5/-1 -> 7/4/0"}},
        {25, {"AddToList 7/5/-1 -> 7/3/0"}},
        {-1, {}},
        {0, {}},
        {30, {}},
        {1000, {}},
    };
    TDbIdList entries;
    entries.Add(TDbId(FavouritesViewId, 2, -1));
    entries.Add(TDbId(FavouritesViewId, 5, -1));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Choice);
        m_Menus->Did.clear();
        m_Menus->ExecuteMenuChoice(m_List, Row(5), &entries, c.Choice);
        EXPECT_EQ(m_Menus->Did, c.Did);
    }
    // 20 starts the clicked list's rename.
    m_Menus->ExecuteMenuChoice(m_List, Row(5), nullptr, 20);
    EXPECT_EQ(m_List->RenameItem(), Row(5));
    m_List->SetRenameItem(nullptr);
}

TEST_F(VirtualMusicFormPaneMenusTest, LeavingAColourListFindsTheEntryThatTheRowStandsFor) {
    // Red holds file 2 (the file that stands for group 2 of views 2 and 3)
    // and file 6 (the first file of group 2); blue holds file 6.
    m_Model->AddFile(FavouritesViewId, 1, 2, "F2");
    m_Model->AddFile(FavouritesViewId, 1, 6, "F6");
    m_Model->AddFile(FavouritesViewId, 4, 6, "F6");
    TMusicListView* listA = ListA();
    struct TCase {
        int32_t ViewId;
        bool File;
        int32_t Choice;
        std::string Did;
    };
    const std::vector<TCase> cases = {
        {2, false, 26, "RemoveFromFavourites 7/1/2"},
        {3, false, 26, "RemoveFromFavourites 7/1/2"},
        {1, false, 26, "RemoveFromFavourites 7/1/6"},
        {1, true, 26, "RemoveFromFavourites 7/1/6"},
        {1, false, 28, "RemoveFromFavourites 7/4/6"},
        {1, false, 27, ""},
        {2, false, 28, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ViewId) + (c.File ? " file " : " group ") + std::to_string(c.Choice));
        ShowView(listA, c.ViewId);
        TMusicListViewItem* item = c.File ? OpenGroup(listA, c.ViewId, 2)->GetChild(0)
                                          : listA->GetItem(listA->IndexOfDbId(TDbId(c.ViewId, 2, -1)));
        m_Menus->Did.clear();
        m_Menus->ExecuteMenuChoice(listA, item, nullptr, c.Choice);
        EXPECT_EQ(m_Menus->Did, c.Did.empty() ? TStrings{} : TStrings{c.Did});
        // The row keeps its own id.
        EXPECT_EQ(item->DbId().ViewId, c.ViewId);
    }
}

TEST_F(VirtualMusicFormPaneMenusTest, LocationChoicesHandTheirListsToTheModelAndCollectTheFiles) {
    m_Model->AddFile(FavouritesViewId, 5, 3, "F3");
    m_Model->AddFile(FavouritesViewId, 5, 4, "F4");
    struct TCase {
        int32_t Choice;
        std::string Triple;
        TStrings Calls;
    };
    const std::vector<TCase> cases = {
        {4, "011", {"OnDevice 5", "LocationType 5 3"}},
        {5, "021", {"LocationType 5 3"}},
        {6, "120", {"Local 5", "LocationType 5 1"}},
        {7, "230", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Choice);
        m_Model->Calls.clear();
        Choose(m_List, Row(5), c.Choice);
        EXPECT_EQ(RunPosted(), TStrings{"Location " + c.Triple + " 7/5/-1"});
        EXPECT_EQ(m_Model->Calls, c.Calls);
    }
    // The files concerned: a list's entries, a group's files, a file itself;
    // only lists change location.
    TDbIdList entries, files;
    entries.Add(TDbId(FavouritesViewId, 5, -1));
    entries.Add(TDbId(1, 1, -1));
    entries.Add(TDbId(2, 3, 12));
    m_Model->Calls.clear();
    m_Menus->SetLocationOfEntries(entries, files, 0, 2, 1);
    EXPECT_EQ(DescribeEntries(files), "7/5/3 7/5/4 1/1/1 1/1/2 1/1/3 1/1/4 1/1/5 2/3/12");
    EXPECT_EQ(m_Model->Calls, TStrings{"LocationType 5 3"});
}

TEST_F(VirtualMusicFormPaneMenusTest, NextViewTriesEachViewOnceAndTheRemoteSkipsViewFour) {
    TMusicListHeader* header = m_Menus->ListViewA()->Header();
    TObject* selector = header->ViewSelector();
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Views;
        uint8_t Current;
        bool FromMouse;
        TStrings Did;
    };
    const std::vector<TCase> cases = {
        {"remote: past view 4", {0, 4, 2}, 0, false, {"ShowView 2/-1/-1 A"}},
        {"mouse: view 4", {0, 4, 2}, 0, true, {"ShowView 8/-1/-1 A"}},
        {"remote: wraps to the first", {0, 4, 2}, 2, false, {"ShowView 1/-1/-1 A"}},
        {"remote: only view 4, one pass", {4}, 4, false, {}},
        {"mouse: only view 4 shows it", {4}, 4, true, {"ShowView 8/-1/-1 A"}},
        {"the current view is not offered", {0, 2}, 3, true, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        header->SetViews(c.Views, std::vector<std::string>(c.Views.size(), "View"));
        header->SetView(c.Current);
        m_Menus->Did.clear();
        if (c.FromMouse)
            m_Menus->NextView(selector, 0, 10, 10);
        else
            m_Menus->NextView(selector, 0, ViewKeyPosition, ViewKeyPosition);
        EXPECT_EQ(m_Menus->Did, c.Did);
    }
    // The view menu's choice turns the pane to the chosen root category.
    header->ChosenView = 3;
    m_Menus->Did.clear();
    m_Menus->ViewSelected(header);
    EXPECT_EQ(m_Menus->Did, TStrings{"PlayingView 3/-1/-1 A"});
    bool allow = false;
    m_Menus->CanShowViewMenu(header, allow);
    EXPECT_TRUE(allow);
}

TEST_F(VirtualMusicFormPaneMenusTest, FooterButtonsSetTheDisplayModeAndActOnTheMarkedRows) {
    TMusicListFooter* footerA = m_Menus->ListViewA()->Footer();
    using TClick = void (TVirtualMusicForm::*)(TObject*, TShiftState, int32_t, int32_t);
    const std::vector<std::pair<TClick, uint8_t>> modes = {
        {&TVirtualMusicForm::ShowEditClicked, 3},
        {&TVirtualMusicForm::HideListClicked, 0},
        {&TVirtualMusicForm::ShowListClicked, 2},
    };
    for (const auto& [click, mode] : modes) {
        (m_Menus->*click)(footerA, 0, 0, 0);
        EXPECT_EQ(m_Menus->DisplayMode(), mode);
    }

    // Hiding the edit pane: pane B's playing list moves to pane A when A
    // shows another view, else pane A shows the playing entry.
    ShowView(ListA(), 1);
    m_Menus->SetDisplayMode(3);
    m_Menus->SetActiveList(m_List);
    m_Menus->Did.clear();
    m_Menus->HideEditClicked(m_Menus->ListViewB()->Footer(), 0, 0, 0);
    EXPECT_EQ(m_Menus->DisplayMode(), 2);
    EXPECT_EQ(m_Menus->ActiveListView(), ListA());
    EXPECT_EQ(m_Menus->Did, TStrings{"PlayingView 7/-1/-1 A"});
    m_Menus->Did.clear();
    m_Menus->HideEditClicked(m_Menus->ListViewB()->Footer(), 0, 0, 0);
    EXPECT_EQ(m_Menus->Did, TStrings{"EntryInList A"});

    // Delete (pane B) and Hide (pane A) run the delete key on marked rows.
    using TPaneClick = std::pair<TClick, TMusicListView*>;
    for (const auto& [click, list] : {TPaneClick{&TVirtualMusicForm::DeleteClicked, m_List},
                                      TPaneClick{&TVirtualMusicForm::HideClicked, ListA()}}) {
        m_Menus->Did.clear();
        (m_Menus->*click)(footerA, 0, 0, 0);
        EXPECT_TRUE(m_Menus->Did.empty());
        list->GetItem(0)->SetMarked(true);
        (m_Menus->*click)(footerA, 0, 0, 0);
        EXPECT_EQ(m_Menus->Did, TStrings{"DeleteSelection 0"});
        list->UnmarkAll();
    }

    // Show (text 1008) unhides the marked rows while pane A shows the
    // hidden entries, and nothing elsewhere.
    ListA()->GetItem(0)->SetMarked(true);
    m_Menus->Did.clear();
    m_Menus->UnhideClicked(footerA, 0, 0, 0);
    EXPECT_TRUE(m_Menus->Did.empty());
    ListA()->ContentDbId = TDbId(8, -1, -1);
    m_Menus->UnhideClicked(footerA, 0, 0, 0);
    EXPECT_EQ(m_Menus->Did, TStrings{"Unhide 1/1/-1"});
    EXPECT_EQ(ListA()->GetMarkedCount(), 0);
}

TEST_F(VirtualMusicFormPaneMenusTest, NewMenuIsOfferedOnTheFavouritesWithTheDrive) {
    TMusicListFooter* footerB = m_Menus->ListViewB()->Footer();
    struct TCase {
        const char* Name;
        uint8_t ProductType;
        bool Drive;
        int32_t ViewId;
        TObject* Sender;
        bool Allow;
    };
    const std::vector<TCase> cases = {
        {"favourites, type 2, drive", 2, true, FavouritesViewId, footerB, true},
        {"no drive", 2, false, FavouritesViewId, footerB, false},
        {"type 3", 3, true, FavouritesViewId, footerB, false},
        {"another view", 2, true, 1, footerB, false},
        {"pane A's footer", 2, true, FavouritesViewId, m_Menus->ListViewA()->Footer(), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetProductType(c.ProductType);
        m_Model->SetMediaDriveAvailable(c.Drive);
        m_List->ContentDbId = TDbId(c.ViewId, -1, -1);
        bool allow = !c.Allow;
        m_Menus->CanShowNewMenu(c.Sender, allow);
        EXPECT_EQ(allow, c.Allow);
    }
    m_Model->SetMediaDriveAvailable(false);
}

TEST_F(VirtualMusicFormPaneMenusTest, NewMakesAListAfterTheLastRowWithTheChosenLocation) {
    TMusicListFooter* footer = m_Menus->ListViewB()->Footer();
    const std::string product = ProductFriendlyName();
    const std::string second = ProductFriendlyName(ProductNameArray[2]);
    // Without a sender only the captions are set.
    m_Menus->NewMenuItemChosen();
    EXPECT_EQ(footer->GetMenuCaption(0), product);
    EXPECT_EQ(footer->GetMenuCaption(1), second);
    EXPECT_EQ(footer->GetMenuCaption(2), product + " & " + second);
    EXPECT_TRUE(m_Model->Calls.empty());

    // The list goes after the last row, then takes the chosen location;
    // entries from 3 on are none.
    const std::vector<TStrings> locations = {
        {"LocationType * 1"},
        {"OnDevice *", "LocationType * 2"},
        {"OnDevice *", "LocationType * 3"},
    };
    for (int32_t chosen = 0; chosen <= 3; ++chosen) {
        SCOPED_TRACE(chosen);
        ShowView(m_List, FavouritesViewId);
        TDbIdList lastRow;
        lastRow.Add(m_List->GetLastItem()->DbId());
        const std::string last = DescribeEntries(lastRow);
        const std::string made = std::to_string(m_Location->NextList = 50 + chosen);
        TStrings expected;
        if (chosen < 3) {
            expected.push_back("Create after " + last);
            for (std::string call : locations[size_t(chosen)])
                expected.push_back(call.replace(call.find('*'), 1, made));
        }
        m_Model->Calls.clear();
        footer->ChosenIndex = chosen;
        m_Menus->NewPlaylist(footer, 0);
        EXPECT_EQ(m_Model->Calls, expected);
    }
    // The "New" button of an empty list: the list at the view's start, shown
    // and opened in pane B; no location.
    m_List->Clear();
    m_Location->NextList = 60;
    m_Model->Calls.clear();
    m_Menus->NewPlaylist(footer->NewButton(), 0);
    EXPECT_EQ(m_Model->Calls, TStrings{"Create after 7/0/-1"});
    const int32_t index = m_List->IndexOfDbId(TDbId(FavouritesViewId, 60, -1));
    ASSERT_GE(index, 0);
    EXPECT_TRUE(m_List->GetItem(index)->IsExpanded());
}

// The extended form queues the lists whose location changed for its
// favourites writer (the test program's favourites root is view 2).
TEST_F(BrowserFormTest, TheExtendedFormQueuesTheListsWhoseLocationChanged) {
    TTestBrowserFormEx* form = TForm::Create<TTestBrowserFormEx>(
        nullptr, TTestBrowserExOptions{.Base = {.Player = [](TComponent*) -> TPlayerClass* {
                                           auto* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
                                           model->AddCollection(2, 3, 4);
                                           return model;
                                       }}});
    TDbIdList entries, files;
    entries.Add(TDbId(2, 1, -1));
    entries.Add(TDbId(1, 2, -1));
    form->SetLocationOfEntries(entries, files, 2, 3, 0);
    ASSERT_EQ(form->FavoriteUpdates().Count(), 1);
    TDbId queued;
    form->FavoriteUpdates().GetItem(0, queued);
    EXPECT_TRUE(TDbId::SameIds(queued, TDbId(2, 1, -1)));
    EXPECT_EQ(files.Count(), 8);
    form->FavoriteUpdates().Clear();
    TObject::Free(form);
}

}  // namespace
