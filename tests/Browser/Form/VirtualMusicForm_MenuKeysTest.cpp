// The browser form's Menu, colour and digit keys: the menu's delay and its
// double press, Red's menu toggle, Yellow's carry and copy, the Green burst,
// the colour keys' root jumps, the menu entries chosen by digit, the digit
// guard after a jump and the colour-list number entry; headless, on the fake
// clock, over the fake model.

#include <sstream>
#include <string>
#include <vector>

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/MenuOverlay.h"
#include "Graphics/StateHandler.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MenuKeysTestForm.h"
#include "Platform/Windowing/Headless.h"

namespace {

using TKeys = std::vector<std::string>;

class VirtualMusicFormMenuKeysTest : public BrowserPlayTest {
protected:
    // The form in TV presentation (the remote's keys are of class 3) in
    // displayMode, with a menu overlay class.
    TMenuKeysTestForm* BuildMenu(uint8_t displayMode = 2, uint8_t presentation = 1) {
        m_Menu = MakePlayForm<TMenuKeysTestForm>([](TFakePlayerModel& fake) { fake.AddCollection(2, 3, 5); });
        m_Menu->MenuOverlayClass = [](TKivObjects* objects) { return new TMenuOverlay(objects); };
        m_Menu->SetPresentation(presentation);
        m_Menu->SetDisplayField(displayMode);
        ShowView(ListA(), 1);
        ListA()->SetFocus();
        m_Menu->SetActiveListView(ListA());
        m_Menu->Keys.clear();
        m_Model->Calls.clear();
        return m_Menu;
    }
    void Advance(int64_t ms) {
        m_Clock->Advance(ms);
        Platform::Windowing::PumpMessages();
    }
    uint32_t States() const { return m_Menu->StateHandler()->States(); }
    bool MenuShown() const { return (States() & stMenu) != 0; }
    TKeys TakeKeys() {
        TKeys keys;
        keys.swap(m_Menu->Keys);
        return keys;
    }
    // A remote digit (origin 0).
    void Digit(int32_t digit, int32_t origin = 0) { m_Menu->IpcDigit(nullptr, origin, digit, 0); }
    std::string NoticeOf(TMusicListViewEx* pane) const {
        return pane->Header()->NoticeLabel()->Visible() ? pane->Header()->Notice() : "";
    }

    TMenuKeysTestForm* m_Menu = nullptr;
};

TEST_F(VirtualMusicFormMenuKeysTest, MenuAndRedOpenTheMenuAfterASecondAtOnceWhenPressedTwice) {
    // A script of keys ("Menu", "Exit", "Red"), waits ("+ms") and checks
    // ("?1" the menu shown, "?0" not, "D<n>" the display mode).
    struct TCase {
        const char* Name;
        uint8_t Display;
        const char* Script;
    };
    const TCase cases[] = {
        {"Menu opens the menu a second later", 2, "Menu +999 ?0 +1 ?1 D2"},
        {"Menu twice opens it at once", 2, "Menu +400 Menu ?1"},
        {"Exit within the second cancels it without more", 2, "Menu +500 Exit ?0 D2 +2000 ?0 D2"},
        {"Red opens the menu a second later", 2, "Red +999 ?0 +1 ?1"},
        {"Red twice toggles at once", 2, "Red +300 Red ?1 +2000 ?1"},
        {"Red closes the shown menu for good", 2, "Menu Menu ?1 Red ?0 D2 +2000 ?0"},
        {"Red over hidden lists hides them again", 0, "Red +1000 ?1 D2 Red ?0 D0 +2000 ?0 D0"},
        {"Exit over hidden lists hides them again", 0, "Menu Menu ?1 D2 Exit ?0 D0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildMenu(c.Display);
        std::istringstream script(c.Script);
        for (std::string step; script >> step;) {
            SCOPED_TRACE(step);
            if (step == "Menu")
                m_Menu->DoMenu(nullptr, 0, 0, 0);
            else if (step == "Exit")
                m_Menu->IpcExit(nullptr, 0, 0, 0);
            else if (step == "Red")
                m_Menu->IpcRed(nullptr, 0, 0, 0);
            else if (step[0] == '+')
                Advance(std::stoi(step.substr(1)));
            else if (step[0] == '?')
                ASSERT_EQ(MenuShown(), step[1] == '1');
            else if (step[0] == 'D')
                ASSERT_EQ(m_Menu->DisplayMode(), std::stoi(step.substr(1)));
            else
                FAIL() << "unknown step";
            // The overlay is there exactly while the menu is shown.
            ASSERT_EQ(m_Menu->MenuOverlay() != nullptr, MenuShown());
        }
        FreeForm();
    }

    // The overlay remembers whether it opened over hidden lists; a Menu key
    // of class 1 (PC presentation) does nothing.
    BuildMenu(0);
    m_Menu->DoMenu(nullptr, 0, 0, 0);
    m_Menu->DoMenu(nullptr, 0, 0, 0);
    ASSERT_NE(m_Menu->MenuOverlay(), nullptr);
    EXPECT_TRUE(m_Menu->MenuOverlay()->OpenedWithListsHidden);
    FreeForm();
    BuildMenu(2, 0);
    m_Menu->DoMenu(nullptr, 0, 0, 0);
    m_Menu->DoMenu(nullptr, 0, 0, 0);
    EXPECT_FALSE(MenuShown());
    EXPECT_FALSE(m_Menu->IsMenuTimerPending());
}

TEST_F(VirtualMusicFormMenuKeysTest, YellowCarriesAfterHalfASecondTwiceItCopiesPaneAsSelectionToPaneB) {
    BuildMenu();
    // Carrying shows the pending list in pane B.
    m_Model->AddGroup(FavouritesViewId, 5, "Pending");
    ShowView(ListB(), FavouritesViewId);
    m_Menu->SetPendingFavouriteField(TDbId(FavouritesViewId, 5, -1));
    ListA()->SetSelectedItem(ListA()->GetItem(0));
    m_Menu->IpcYellow(nullptr, 0, 0, 0);
    Advance(499);
    EXPECT_EQ(States(), stNone);
    Advance(1);
    EXPECT_EQ(States(), stCarry);
    m_Menu->StateHandler()->ClearStates({stCarry});

    // Twice within 500 ms: group 2 of pane A goes into the pending list
    // selected in pane B, with a notice that goes a second later.
    ListB()->SetSelectedItem(nullptr);
    m_Model->Calls.clear();
    ListA()->SetSelectedItem(ListA()->GetItem(1));
    m_Menu->IpcYellow(nullptr, 0, 0, 0);
    Advance(300);
    m_Menu->IpcYellow(nullptr, 0, 0, 0);
    EXPECT_EQ(m_Model->Calls, TKeys{"DropOnFavorite 7/5/-1"});
    EXPECT_EQ(m_Model->GetGroupFileCount(TDbId(FavouritesViewId, 5, -1)), 5);
    EXPECT_EQ(NoticeOf(m_Menu->ListViewA()), GetString(TTextId::AddedToList));
    Advance(999);
    EXPECT_EQ(NoticeOf(m_Menu->ListViewA()), GetString(TTextId::AddedToList));
    Advance(1);
    EXPECT_EQ(NoticeOf(m_Menu->ListViewA()), "");
    Advance(1000);
    EXPECT_EQ(States(), stNone);

    // On the favourites root (the test program's root category 1 is view
    // 2) Yellow moves at once.
    ShowView(ListA(), 2);
    ListA()->SetSelectedItem(ListA()->GetItem(0));
    m_Menu->IpcYellow(nullptr, 0, 0, 0);
    EXPECT_EQ(States(), stMove);
}

TEST_F(VirtualMusicFormMenuKeysTest, GreenPressesOfOneBurstOpenTheListOptionsOnce) {
    BuildMenu();
    for (int i = 0; i < 3; ++i) m_Menu->IpcGreen(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{});
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(TakeKeys(), TKeys{"ListOptions A 2147483647"});
    // Lists hidden in another view mode: nothing.
    m_Menu->SetDisplayField(0);
    m_Menu->SetViewModeField(2);
    m_Menu->IpcGreen(nullptr, 0, 0, 0);
    Platform::Windowing::PumpMessages();
    EXPECT_EQ(TakeKeys(), TKeys{});
}

TEST_F(VirtualMusicFormMenuKeysTest, ColourKeysOfClassOneJumpToTheProgramsRoots) {
    // The base form has no roots: Blue of class 1 does nothing.
    BuildMenu(2, 0);
    m_Menu->SetCurrentPosition(TDbId(2, 2, 7));
    ShowView(ListB(), 2);
    m_Menu->SetActiveListView(ListB());
    m_Menu->IpcBlue(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{});
    EXPECT_EQ(m_Menu->ActiveListView(), ListB());

    // With the program's roots the view turns in pane A, which becomes the
    // active list.
    m_Menu->RootKinds = {1, 1, 1, 1};
    ShowView(ListA(), 2);
    m_Menu->IpcBlue(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{"ShowView 1"});
    EXPECT_EQ(m_Menu->ActiveListView(), ListA());

    // Pane A shows the root already: the playing file's counterpart there
    // plays in its group.
    ShowView(ListA(), 1);
    OpenGroup(ListA(), 1, 2);
    m_Menu->SetActiveListView(ListB());
    m_Model->Played.Clear();
    m_Menu->IpcGreen(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{});
    ASSERT_EQ(m_Model->Played.Count(), 1);
    EXPECT_TRUE(TDbId::SameIds(m_Model->Played[0], TDbId(1, 2, 7)));
    // Its counterpart missing there: the playing view is reset.
    m_Menu->SetCurrentPosition(TDbId(2, 3, 99));
    m_Menu->SetActiveListView(ListB());
    m_Menu->IpcGreen(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{"ResetPlayingView"});
}

TEST_F(VirtualMusicFormMenuKeysTest, DigitsChooseMenuEntriesWhileTheMenuIsShown) {
    BuildMenu();
    auto openMenu = [&] {
        m_Menu->DoMenu(nullptr, 0, 0, 0);
        m_Menu->DoMenu(nullptr, 0, 0, 0);
        ASSERT_TRUE(MenuShown());
    };
    openMenu();
    // 9: the settings page opens and the menu stays; 9 again closes the page.
    Digit(9);
    EXPECT_EQ(States(), stMenu | stMenuOverlay);
    Digit(9);
    EXPECT_EQ(States(), stMenu);
    // Digits of 10 or more are no menu entry.
    Digit(10);
    EXPECT_EQ(States(), stMenu);
    EXPECT_EQ(TakeKeys(), TKeys{});
    // 5: the menu closes and the root entries show.
    Digit(5);
    EXPECT_EQ(States(), stNone);
    EXPECT_EQ(TakeKeys(), TKeys{"ShowView 19"});
    // A digit within the menu's delay is a menu entry too, and the menu
    // does not come.
    m_Menu->DoMenu(nullptr, 0, 0, 0);
    Digit(2);
    Advance(2000);
    EXPECT_EQ(States(), stNone);
    EXPECT_EQ(TakeKeys(), TKeys{});
}

TEST_F(VirtualMusicFormMenuKeysTest, ButtonElevenRemovesAFavouriteWithItsNoticeAndOffersAFileForDeletion) {
    BuildMenu();
    m_Model->AddGroup(FavouritesViewId, 1, "Red");
    m_Model->AddGroup(FavouritesViewId, 2, "Green");
    m_Model->AddGroup(FavouritesViewId, 5, "Pending");
    for (int32_t i = 1; i <= 3; ++i) {
        m_Model->AddFile(FavouritesViewId, 1, i, "Red " + std::to_string(i));
        m_Model->AddFile(FavouritesViewId, 5, i, "Pending " + std::to_string(i));
    }
    ShowView(ListA(), FavouritesViewId);
    struct TCase {
        const char* Name;
        TDbId Select;
        bool Pending;  // the list is the form's pending favourite
        std::string Notice;
        TKeys Keys;
    };
    const TCase cases[] = {
        {"a colour list with entries is emptied",
         TDbId(FavouritesViewId, 1, -1),
         false,
         GetString(TTextId::ListEmptied),
         {"RemoveSelection"}},
        {"the pending list with entries is emptied",
         TDbId(FavouritesViewId, 5, -1),
         true,
         GetString(TTextId::ListEmptied),
         {"RemoveSelection"}},
        {"another list leaves the favourites",
         TDbId(FavouritesViewId, 5, -1),
         false,
         GetString(TTextId::RemovedFromList),
         {"RemoveSelection"}},
        {"an entry leaves its list",
         TDbId(FavouritesViewId, 5, 2),
         false,
         GetString(TTextId::RemovedFromList),
         {"RemoveSelection"}},
        {"an empty colour list is left alone", TDbId(FavouritesViewId, 2, -1), false, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMusicListViewItem* group =
            ListA()->GetItem(ListA()->IndexOfDbId(TDbId(c.Select.ViewId, c.Select.GroupId, -1)));
        if (c.Select.IsFile())
            group = OpenGroup(ListA(), c.Select.ViewId, c.Select.GroupId)->GetChild(c.Select.FileId - 1);
        ListA()->SetSelectedItem(group);
        m_Menu->SetPendingFavouriteField(c.Pending ? c.Select : TDbId(FavouritesViewId, 9, -1));
        m_Menu->ExecuteMenuButton(11);
        EXPECT_EQ(TakeKeys(), c.Keys);
        EXPECT_EQ(NoticeOf(m_Menu->ListViewA()), c.Notice);
        Advance(1000);
        EXPECT_EQ(NoticeOf(m_Menu->ListViewA()), "");
    }

    // A file of the collection, chosen with digit 8 in the menu: the menu
    // closes first, then the deletion is asked for.
    ShowView(ListA(), 1);
    ListA()->SetSelectedItem(OpenGroup(ListA(), 1, 1)->GetChild(0));
    m_Menu->DoMenu(nullptr, 0, 0, 0);
    m_Menu->DoMenu(nullptr, 0, 0, 0);
    EXPECT_EQ(m_Menu->GetMenuButtonState(11), 2);
    Digit(8);
    EXPECT_EQ(States(), stNone);
    EXPECT_EQ(TakeKeys(), TKeys{"ConfirmDelete"});
}

TEST_F(VirtualMusicFormMenuKeysTest, ADigitRightAfterAJumpIsIgnoredAndOthersTypeAhead) {
    BuildMenu(2, 0);
    m_Menu->SetLastJumpTickField(static_cast<uint32_t>(m_Clock->Ticks()));
    Advance(300);
    Digit(5);
    EXPECT_EQ(TakeKeys(), TKeys{});
    Advance(100);
    Digit(5);
    // Class 1: taken as typed, kept open with the lists shown.
    EXPECT_EQ(TakeKeys(), TKeys{"JumpKey 5 0111 0 0"});
    Digit(10);
    EXPECT_EQ(TakeKeys(), TKeys{});

    // A remote key (origin 2) with no group open counts the rows of the
    // list, with the long time-out; origin 3 (class 1) is taken as typed and
    // forced; with the album-jump setting the favourites root counts rows.
    FreeForm();
    BuildMenu(2, 1);
    Digit(7, 2);
    Digit(6, 3);
    m_Menu->AlbumKeyJump = true;
    ShowView(ListA(), 2);
    OpenGroup(ListA(), 2, 1);
    Digit(4, 0);
    EXPECT_EQ(TakeKeys(), (TKeys{"JumpKey 7 1111 1 0", "JumpKey 6 1111 0 1", "JumpKey 4 0011 1 0"}));
}

TEST_F(VirtualMusicFormMenuKeysTest, ColourNumbersJumpAtOnceWhenNoDigitCanFollowElseWait) {
    BuildMenu();
    m_Model->AddGroup(FavouritesViewId, 1, "Red");
    for (int32_t i = 1; i <= 25; ++i) m_Model->AddFile(FavouritesViewId, 1, i, "Red " + std::to_string(i));
    m_Menu->ColourActionStartsNumber = true;
    struct TCase {
        const char* Name;
        const char* Digits;
        TKeys AtOnce;
        TKeys Later;  // after the 1500 ms wait
    };
    const TCase cases[] = {
        {"3 of 25: no second digit can follow", "3", {"ColourJump 1 3"}, {}},
        {"2 of 25: a second digit may follow", "2", {}, {"ColourJump 1 2"}},
        {"26 of 25 is out of range", "26", {"ColourJump 1 -1"}, {}},
        {"12 of 25 needs two digits", "12", {"ColourJump 1 12"}, {}},
        {"0 is no entry", "0", {"ColourJump 1 -1"}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The colour key clears what was typed before.
        m_Menu->SetJumpTextField("9");
        m_Menu->IpcRed(nullptr, 0, 0, 0);
        ASSERT_TRUE(m_Menu->IsNumberEntryTimerPendingEx(1));
        for (const char* d = c.Digits; *d; ++d) Digit(*d - '0');
        EXPECT_EQ(TakeKeys(), c.AtOnce);
        Advance(1499);
        EXPECT_EQ(TakeKeys(), TKeys{});
        Advance(1);
        EXPECT_EQ(TakeKeys(), c.Later);
        EXPECT_FALSE(m_Menu->IsNumberEntryTimerPending());
    }
    // Without a running entry a digit takes its normal way.
    Digit(3);
    ASSERT_EQ(m_Menu->Keys.size(), 1u);
    EXPECT_EQ(m_Menu->Keys[0].rfind("JumpKey 3", 0), 0u);
}

TEST_F(VirtualMusicFormMenuKeysTest, ToggleListDisplayHidesTheListsAndShowsThemInTheRememberedMode) {
    BuildMenu(3);
    auto toggle = [&] { m_Menu->ToggleListDisplay(nullptr, 0, 0, 0, cmMenu); };
    toggle();
    EXPECT_EQ(m_Menu->DisplayMode(), 0);
    toggle();
    EXPECT_EQ(m_Menu->DisplayMode(), 3);
    // Hidden lists remembered in mode 1 only remember 2; the next key shows them.
    m_Menu->SetDisplayMode(1);
    m_Menu->SetDisplayMode(0);
    toggle();
    EXPECT_EQ(m_Menu->DisplayMode(), 0);
    EXPECT_EQ(m_Menu->PreviousDisplayMode(), 2);
    toggle();
    EXPECT_EQ(m_Menu->DisplayMode(), 2);
    // A repeat of the key does nothing.
    m_Menu->ToggleListDisplay(nullptr, 0, 0, 1, cmMenu);
    EXPECT_EQ(m_Menu->DisplayMode(), 2);
}

TEST_F(VirtualMusicFormMenuKeysTest, TheTimersKeepOnePendingCallbackOfEachKind) {
    BuildMenu();
    m_Menu->ScheduleColourAction(1000, 2);
    m_Menu->ScheduleColourAction(500, 3);
    EXPECT_FALSE(m_Menu->IsColourTimerPendingEx(2));
    EXPECT_TRUE(m_Menu->IsColourTimerPendingEx(3));
    m_Menu->ScheduleNumberEntry(1500, 4);
    m_Menu->ScheduleMenu(1000);
    m_Menu->ScheduleMenu(2000);
    EXPECT_TRUE(m_Menu->IsNumberEntryTimerPendingEx(4));
    m_Menu->CancelColourTimer();
    m_Menu->CancelNumberEntryTimer();
    EXPECT_FALSE(m_Menu->IsColourTimerPending());
    EXPECT_FALSE(m_Menu->IsNumberEntryTimerPending());
    Advance(1000);
    EXPECT_FALSE(MenuShown());
    Advance(1000);
    EXPECT_TRUE(MenuShown());
    EXPECT_FALSE(m_Menu->IsMenuTimerPending());
}

}  // namespace
