// The browser form's remote keys: the filter by state and origin, the
// overlays a remote key goes to, the step keys' timing and flags, Wind and
// Rewind on the lists, the presses that do nothing (repeats, releases, held
// keys of the wrong kind) and the Random key; headless, on the fake clock,
// over the fake model. The last test sends keys from a peer process.

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/Form/RandomPlay.h"
#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Browser/Nodes/NodeRecords.h"
#include "Graphics/StateHandler.h"
#include "KeysTestForm.h"
#include "Platform/System/Process.h"
#include "SharedIpc/KivIPC.h"
#include "SharedIpc/KivIpcClient.h"
#include "Wait.h"

namespace {

class VirtualMusicFormKeysTest : public BrowserKeysTest {
protected:
    // The form in PC or TV presentation with the lists shown (display mode 2).
    TKeysTestForm* BuildShown(uint8_t presentation) {
        BuildKeys();
        m_Keys->SetPresentation(presentation);
        m_Keys->SetDisplayField(2);
        m_Keys->Keys.clear();
        return m_Keys;
    }
    // States without the reactions to them (no guide, page or overlay is made).
    void SetStatesQuietly(uint32_t states) {
        m_Keys->StateHandler()->OnChange = nullptr;
        m_Keys->StateHandler()->SetStates({states}, true);
    }
    std::vector<std::string> TakeKeys() {
        std::vector<std::string> keys;
        keys.swap(m_Keys->Keys);
        return keys;
    }
};

using TKeys = std::vector<std::string>;

TEST_F(VirtualMusicFormKeysTest, TheFilterPassesKeysByTheFormsStateAndTheKeysOrigin) {
    BuildShown(0);
    struct TCase {
        const char* Name;
        bool KeysEnabled, Busy;
        uint32_t Command;
        int32_t Origin;
        bool Accepted;
    };
    const TCase cases[] = {
        {"keys off: Play", false, false, cmSelect, 0, false},
        {"keys off: origin 3", false, true, cmSelect, 3, false},
        {"shown: StepUp", true, false, cmUp, 0, true},
        {"hidden: StepUp of origin 0", true, true, cmUp, 0, false},
        {"hidden: Play", true, true, cmSelect, 0, true},
        {"hidden: Stop", true, true, cmBack, 0, true},
        {"hidden: Random", true, true, cmRandom, 0, false},
        {"hidden: StepUp of origin 3", true, true, cmUp, 3, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Keys->SetKeysEnabledField(c.KeysEnabled);
        m_Keys->SetBusyField(c.Busy);
        EXPECT_EQ(m_Keys->IsKeyAccepted(c.Command, c.Origin, 0, 0), c.Accepted);
    }

    // The same through the key events: only what passes reaches its action.
    m_Keys->SetKeysEnabledField(false);
    m_Keys->IpcPlay(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{});
    m_Keys->SetKeysEnabledField(true);
    m_Keys->SetBusyField(true);
    m_Keys->IpcStepUp(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{});
    m_Keys->IpcPlay(nullptr, 0, 0, 0);
    m_Keys->IpcStop(nullptr, 0, 0, 0);
    m_Keys->IpcStepUp(nullptr, 3, 0, 0);
    // Origin 3 steps without holding the panes.
    EXPECT_EQ(TakeKeys(), (TKeys{"ForwardPlay", "StopPlayback", "Next 110010010"}));
    m_Keys->SetBusyField(false);
}

TEST_F(VirtualMusicFormKeysTest, PcKeysActOnTheListsPastTheOverlaysRemoteKeysGoToThem) {
    for (uint32_t state : {stGuide, stMenuOverlay}) {
        SCOPED_TRACE(state == stGuide ? "guide" : "settings page");
        BuildShown(0);
        SetStatesQuietly(state);
        m_Keys->IpcStepUp(nullptr, 0, 0, 0);
        m_Keys->IpcPlay(nullptr, 0, 0, 0);
        m_Keys->IpcWind(nullptr, 0, 0, 1);
        EXPECT_EQ(TakeKeys(), (TKeys{"Next 111011110", "ForwardPlay", "NextGroup 111011 01"}));

        // In TV the remote's keys go to the overlay (none is made here, so
        // they end there); a key of another origin still acts on the lists.
        m_Keys->SetPresentation(1);
        m_Keys->SetDisplayField(2);
        m_Keys->IpcStepUp(nullptr, 0, 0, 0);
        m_Keys->IpcStepDown(nullptr, 5, 0, 0);
        m_Keys->IpcWind(nullptr, -1, 0, 0);
        m_Keys->IpcPlay(nullptr, 0, 0, 0);
        EXPECT_EQ(TakeKeys(), TKeys{});
        m_Keys->IpcStepUp(nullptr, 4, 0, 0);
        ASSERT_EQ(TakeKeys().size(), 1u);
        FreeForm();
    }
}

TEST_F(VirtualMusicFormKeysTest, AStepIsFreshAfterMoreThan500MsInItsOwnDirection) {
    BuildShown(0);
    auto up = [&] { m_Keys->IpcStepUp(nullptr, 0, 0, 0); };
    auto down = [&] { m_Keys->IpcStepDown(nullptr, 0, 0, 0); };
    const std::string upStale = "Next 111011010", upFresh = "Next 111011110";
    const std::string downStale = "Previous 1111010", downFresh = "Previous 1111110";

    struct TCase {
        const char* Name;
        uint64_t Start;  // the fake clock's tick before the first step
    };
    for (const TCase& c :
         {TCase{"plain ticks", 1000000}, TCase{"across the 32-bit wrap", 0x100000000ull - 300}}) {
        SCOPED_TRACE(c.Name);
        m_Clock->Set(c.Start);
        up();
        m_Keys->Keys.clear();
        const uint32_t upStamp = m_Keys->LastStepUpTick();
        m_Clock->Advance(200);
        down();
        EXPECT_EQ(m_Keys->LastStepUpTick(), upStamp) << "a StepDown leaves the StepUp stamp";
        m_Clock->Advance(200);
        up();  // 400 ms after the last StepUp
        m_Clock->Advance(100);
        up();  // exactly 500: not more
        m_Clock->Advance(600);
        up();
        m_Clock->Advance(400);
        down();  // 1300 ms after the last StepDown
        m_Clock->Advance(400);
        down();
        EXPECT_EQ(TakeKeys(), (TKeys{downFresh, upStale, upStale, upFresh, downFresh, downStale}));
        EXPECT_EQ(m_Keys->LastStepDownTick(), static_cast<uint32_t>(m_Clock->Ticks()));
        EXPECT_TRUE(m_Keys->KeyNavigated());
    }

    // Without the panes held (origin 2, or the lists hidden) a step is never
    // fresh and neither folds nor scrolls.
    m_Clock->Advance(1000);
    m_Keys->IpcStepUp(nullptr, 2, 0, 0);
    m_Keys->SetDisplayField(0);
    m_Clock->Advance(1000);
    m_Keys->IpcStepDown(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), (TKeys{"Next 110010010", "Previous 1100010"}));
}

TEST_F(VirtualMusicFormKeysTest, OnScreenTheFirstStepDownSelectsAndTheNextMoves) {
    BuildShown(1);
    ShowView(ListA(), 2);
    ListA()->SetFocus();
    ListA()->SetSelectedItem(nullptr);
    m_Keys->IpcStepDown(nullptr, 0, 0, 0);
    EXPECT_EQ(ListA()->SelectedItem, ListA()->GetItem(0));
    EXPECT_EQ(m_Keys->LastStepDownTick(), static_cast<uint32_t>(m_Clock->Ticks()));
    m_Keys->IpcStepDown(nullptr, 0, 0, 0);
    EXPECT_EQ(ListA()->SelectedItem, ListA()->GetItem(1));
    m_Keys->IpcStepUp(nullptr, 0, 0, 0);
    EXPECT_EQ(ListA()->SelectedItem, ListA()->GetItem(0));
    // Nothing played: the remote only moved the selection.
    EXPECT_EQ(TakeKeys(), TKeys{});
    EXPECT_FALSE(m_Keys->KeyNavigated());
}

TEST_F(VirtualMusicFormKeysTest, WindFirstClosesTheOpenGroupsThenPages) {
    BuildKeys(40, 3);
    m_Keys->SetPresentation(1);
    m_Keys->SetDisplayField(2);
    ShowView(ListA(), 2);
    ListA()->SetFocus();
    m_Keys->SetActiveListView(ListA());
    OpenGroup(ListA(), 2, 2);
    OpenGroup(ListA(), 2, 5);
    ListA()->SetSelectedItem(ListA()->GetItem(1));
    m_Keys->Keys.clear();

    m_Keys->IpcWind(nullptr, 0, 0, 0);
    EXPECT_FALSE(ListA()->GetItem(1)->IsExpanded());
    EXPECT_FALSE(ListA()->GetItem(4)->IsExpanded());
    EXPECT_EQ(ListA()->SelectedItem, ListA()->GetItem(1)) << "closing does not page";
    EXPECT_EQ(ListA()->ItemUpdateCount(), 0);

    const int32_t page = ListA()->Height() / ListA()->GetItemHeight();
    ASSERT_GT(page, 0);
    m_Keys->IpcWind(nullptr, 0, 0, 0);
    EXPECT_EQ(ListA()->IndexOf(ListA()->SelectedItem), 1 + page);
    m_Keys->IpcRewind(nullptr, 0, 0, 0);
    EXPECT_EQ(ListA()->IndexOf(ListA()->SelectedItem), 1);
    // Paging stops at the ends.
    m_Keys->IpcRewind(nullptr, 0, 0, 0);
    EXPECT_EQ(ListA()->SelectedItem, ListA()->GetItem(0));
    EXPECT_EQ(TakeKeys(), TKeys{});

    // Rewind on the first group with none open shows the root entries.
    m_Keys->IpcRewind(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{"ShowView 19"});

    // Off screen (PC) the keys step through the groups; origin 3 never holds.
    m_Keys->SetPresentation(0);
    m_Keys->SetDisplayField(2);
    m_Keys->IpcWind(nullptr, 0, 0, 0);
    m_Keys->IpcRewind(nullptr, 3, 0, 0);
    EXPECT_EQ(TakeKeys(), (TKeys{"NextGroup 111011 01", "PreviousGroup 100000 01"}));
}

TEST_F(VirtualMusicFormKeysTest, RepeatsReleasesAndWrongHeldKeysDoNothing) {
    BuildShown(0);
    ShowView(ListA(), 2);
    m_Keys->SetActiveListView(ListA());
    for (int32_t phase : {1, 2}) {
        SCOPED_TRACE(phase);
        m_Keys->IpcStop(nullptr, 0, 0, phase);
        m_Keys->IpcExit(nullptr, 0, 0, phase);
        m_Keys->IpcRandom(nullptr, 0, 0, phase);
    }
    EXPECT_EQ(TakeKeys(), TKeys{});
    EXPECT_EQ(m_Keys->DisplayMode(), 2);
    EXPECT_FALSE(m_Keys->IsRandomPlayOn());

    // Held: Stop of origin 3 and Random do nothing; Stop of origin 0 and
    // Exit take their long actions.
    m_Keys->IpcStop(nullptr, 3, 0, 3);
    m_Keys->IpcRandom(nullptr, 0, 0, 3);
    EXPECT_EQ(TakeKeys(), TKeys{});
    EXPECT_FALSE(m_Keys->IsRandomPlayOn());
    m_Keys->IpcStop(nullptr, 0, 0, 3);
    m_Keys->IpcExit(nullptr, 0, 0, 3);
    EXPECT_EQ(TakeKeys(), (TKeys{"StopOverlay", "LongExit"}));

    // The presses act: Stop stops, Exit hides the lists (PC).
    m_Keys->IpcStop(nullptr, 0, 0, 0);
    m_Keys->IpcExit(nullptr, 0, 0, 0);
    EXPECT_EQ(TakeKeys(), TKeys{"StopPlayback"});
    EXPECT_EQ(m_Keys->DisplayMode(), 0);

    // Held Select: nothing on a colour list or the root entries.
    struct TCase {
        const char* Name;
        TDbId Content, Selected;
        TKeys Expected;
    };
    const TCase cases[] = {
        {"a colour list", TDbId(FavouritesViewId, -1, -1), TDbId(FavouritesViewId, 2, -1), {}},
        {"a root entry", TDbId(RootEntriesViewId, -1, -1), TDbId(RootEntriesViewId, 1, -1), {}},
        {"a favourite list",
         TDbId(FavouritesViewId, -1, -1),
         TDbId(FavouritesViewId, 12, -1),
         {"SelectLong"}},
        {"an album", TDbId(2, -1, -1), TDbId(2, 1, -1), {"SelectLong"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ListA()->SetSelectedItem(nullptr);
        m_Keys->SetPresentation(1);
        ListA()->ContentDbId = c.Content;
        ListA()->GetItem(0)->SetDbId(c.Selected);
        ListA()->SetSelectedItem(ListA()->GetItem(0));
        m_Keys->IpcPlay(nullptr, 0, 0, 3);
        EXPECT_EQ(TakeKeys(), c.Expected);
    }
}

TEST_F(VirtualMusicFormKeysTest, RandomTogglesRandomPlayAndStartsAFreshCycle) {
    BuildShown(0);
    m_Keys->CurrentPosition() = TDbId(2, 1, 1);
    m_Keys->IpcRandom(nullptr, 0, 1, 0);
    ASSERT_TRUE(m_Keys->IsRandomPlayOn());
    EXPECT_EQ(m_Keys->RandomPlay()->PlayedFiles.Count(), 0) << "the mark made when switching on is cleared";
    EXPECT_EQ(m_Keys->RandomPlay()->CurrentIndex, -1);
    m_Keys->IpcRandom(nullptr, 0, 1, 0);
    EXPECT_FALSE(m_Keys->IsRandomPlayOn());
}

TEST_F(VirtualMusicFormKeysTest, ARandomScopeOfAColourListKeepsRandomPlayInTheGroup) {
    struct TCase {
        const char* Name;
        TDbId Scope;
        bool WholeCollection;
    };
    const TCase cases[] = {
        {"no scope", TDbId(), true},
        {"a colour list", TDbId(FavouritesViewId, 3, -1), false},
        {"a favourite list", TDbId(FavouritesViewId, 12, -1), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildShown(0);
        m_Keys->SetRandomHistory(true);
        m_Keys->RandomScope = c.Scope;
        m_Keys->CurrentPosition() = TDbId(2, 1, 1);
        m_Keys->GetGroupEntries(TDbId(2, 1, -1), m_Keys->GroupEntries());
        m_Keys->IpcRandom(nullptr, 0, 1, 0);
        ASSERT_TRUE(m_Keys->IsRandomPlayOn());
        TDbId entry;
        m_Keys->GetRandomEntry(0, entry);
        // Only a draw over the whole collection fills the list of all files.
        EXPECT_EQ(m_Keys->RandomPlay()->AllFiles.Count() > 0, c.WholeCollection);
        EXPECT_TRUE(entry.IsFile());
        FreeForm();
    }
}

TEST_F(VirtualMusicFormKeysTest, RemoteSelectOpensClosesAndPlaysOnScreenInfoTogglesTheView) {
    BuildShown(1);
    ShowView(ListA(), 2);
    ListA()->SetFocus();
    TMusicListViewItem* group = ListA()->GetItem(1);
    ListA()->SetSelectedItem(group);
    m_Keys->IpcPlay(nullptr, 0, 0, 0);
    EXPECT_TRUE(group->IsExpanded()) << "a closed group opens";
    m_Keys->IpcPlay(nullptr, 0, 0, 0);
    EXPECT_FALSE(group->IsExpanded()) << "an open group closes";

    TMusicListViewItem* open = OpenGroup(ListA(), 2, 3);
    ListA()->SetSelectedItem(open->GetChild(2));
    m_Keys->IpcPlay(nullptr, 0, 0, 0);
    ASSERT_GT(m_Model->Played.Count(), 0);
    EXPECT_EQ(m_Model->Played[m_Model->Played.Count() - 1].FileId, FileId(3, 2));
    // None of it went to the player's own play.
    EXPECT_EQ(TakeKeys(), TKeys{});

    m_Keys->Calls.clear();
    m_Keys->IpcInfo(nullptr, 0, 0, 0);
    EXPECT_TRUE(Called("ToggleViewMode 1"));
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(VirtualMusicFormKeysTest, KeysFromAPeerReachTheFormAndRandomIsAnnounced) {
    BuildShown(0);
    // The node dates keys by the sender's ticks and waits for Random's
    // partner on its own clock: this test runs on the real one.
    Platform::SetClock(nullptr);
    const std::string status = Root() + "/peer0";
    auto peer = Platform::StartProcess(
        {KIV_BROWSER_NODES_PEER, "group=KivLinkPC", "status=" + status, "roles=control"});
    ASSERT_TRUE(peer);
    TKivIpc& ipc = *m_Keys->Ipc();
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::Windowing::PumpMessages();
        return ipc.IsClientAttached(ipc.NameToId("SourceControl"));
    }));
    TKivIpcClient& client = *m_Keys->IpcSource()->GetClient();
    const std::string node = ipc.IdToName(client.GetNameId());
    auto send = [&](const char* command) {
        const TIpcSourceKey key{0, 0, 0, 0};
        std::string text = std::string("notify") + '\0' + node + '\0' + command + '\0';
        text.append(reinterpret_cast<const char*>(&key), sizeof key);
        ASSERT_TRUE(client.Notify(ipc.NameToId("SourceControl"), ipc.NameToId("Do"), text.data(),
                                  static_cast<uint32_t>(text.size())));
    };
    send("StepUp");
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::Windowing::PumpMessages();
        return !m_Keys->Keys.empty();
    }));
    EXPECT_EQ(TakeKeys(), TKeys{"Next 111011110"});
    send("Random");
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::Windowing::PumpMessages();
        return ReadText(status).find("OnRandom") != std::string::npos;
    })) << ReadText(status);
    EXPECT_TRUE(m_Keys->IsRandomPlayOn());
    std::ofstream(status + ".quit").put('q');
    if (!peer->Wait(KivTestSupport::OutcomeBoundMs))
        peer->Signal(SIGKILL);
    peer->Wait(5000);
    Platform::SetClock(&*m_Clock);
}

}  // namespace
