// KivTray's main form in-process, on the headless desktop and a bus of the
// test's own root: the state table, the bus notices and the busy check, the
// hint, the exit's wait on the fake clock, the retry of unsynced files and
// the keys passed on to KivPlayer.

#include "TrayApplicationFixture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Power/Power.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/TrayArea.h"
#include "Platform/Windowing/Windowing.h"
#include "Tray/App/EnterIPForm.h"
#include "Tray/App/EnterPasswordForm.h"
#include "Tray/App/TrayPopupMenu.h"
#include "Tray/Sync/SyncServer.h"
#include "TrayBusInbox.h"
#include "Wait.h"

using namespace Platform::Windowing;

TEST_F(TrayApplicationTest, StartsDisconnectedWhenAutoConnectIsOffAndHiddenKeepsTheIconInactive) {
    EXPECT_TRUE(m_Form->NetworkMode());
    EXPECT_EQ(m_Form->State(), TTrayState::Disconnected);
    EXPECT_FALSE(m_Form->TaskIcon()->Active());
    EXPECT_EQ(m_Form->TaskIcon()->TaskIconID(), TKivPlayerTrayApplication::TaskIconId);
    EXPECT_TRUE(m_Form->Caption().empty());
    EXPECT_EQ(m_Form->PopupMenu()->Count(), 8);
    EXPECT_FALSE(Visible(TKivPlayerTrayApplication::UpdateNowMenuItem));
}

TEST_F(TrayApplicationTest, EachStateSetsTheMenuAndTheIcon) {
    using T = TKivPlayerTrayApplication;
    const std::string changeLog = DriveE() + "/System/ColoredChangeLog.kiv";
    const struct {
        TTrayState State;
        bool Disconnect, Connect, Activity;
        TTrayIconImage Image;
    } cases[] = {
        {TTrayState::Connecting, false, false, true, TTrayIconImage::Connecting},
        {TTrayState::Connected, true, false, true, TTrayIconImage::Normal},
        {TTrayState::Disconnected, false, true, false, TTrayIconImage::Disconnected},
        {TTrayState::PcSource, false, false, true, TTrayIconImage::Normal},
        {TTrayState::Exiting, false, false, false, TTrayIconImage::Exiting},
    };
    for (const auto& c : cases) {
        KivTestSupport::WriteFile(changeLog, "log");
        m_Form->PopupMenu()->Items(T::UpdateNowMenuItem).Visible = true;
        m_Form->SetState(c.State);
        const int state = static_cast<int>(c.State);
        EXPECT_EQ(Enabled(T::DisconnectKivLinkMedia), c.Disconnect) << state;
        EXPECT_EQ(Enabled(T::ConnectToKivLinkMedia), c.Connect) << state;
        EXPECT_EQ(Enabled(T::ActivityMI), c.Activity) << state;
        // The sync that entering 2 starts may still show the busy image.
        if (c.Image != TTrayIconImage::Normal) {
            EXPECT_EQ(m_Form->Image(), c.Image) << state;
        }
        const bool hides = state == 1 || state == 3 || state == 5;
        EXPECT_EQ(Visible(T::UpdateNowMenuItem), !hides) << state;
        EXPECT_EQ(KivTestSupport::FileExists(changeLog), c.State != TTrayState::Exiting) << state;
    }
}

TEST_F(TrayApplicationTest, EnteringConnectedMarksTheAttachedBrowsersNoticeAndSyncs) {
    TKivIpcClient& photo = Join("VaZozur");
    Join("DoDivEzivu");
    m_Form->SetState(TTrayState::Connected);
    EXPECT_TRUE(m_Form->SyncServer()->NoticeDue(TSyncSection::Photo));
    EXPECT_FALSE(m_Form->SyncServer()->NoticeDue(TSyncSection::Music));

    // Without KivPhoto the music browser's notice; from 4 nothing is marked.
    photo.Detach();
    m_Form->SetState(TTrayState::PcSource);
    m_Form->SetState(TTrayState::Connected);
    EXPECT_FALSE(m_Form->SyncServer()->NoticeDue(TSyncSection::Music));
    m_Form->SetState(TTrayState::Disconnected);
    m_Form->SetState(TTrayState::Connected);
    EXPECT_TRUE(m_Form->SyncServer()->NoticeDue(TSyncSection::Music));
}

TEST_F(TrayApplicationTest, PcSourcesOpenAndCloseStateFourAndTheBusyCheckWaitsForThemToLeave) {
    TKivIpcClient& web = Join("ZoVav");
    TKivIpcClient& photo = Join("VaZozur");
    m_Form->SetState(TTrayState::Connected);
    // Not one of the five, then too short: both ignored; the progress behind
    // them shows they were handled.
    Tell(web, "OnOpen", Ints({0, 1, 0}));
    Tell(web, "OnOpen", Ints({0, 1}));
    Tell(web, "OnipcFileCopyProgress", Ints({2, 10}));
    ASSERT_TRUE(Pump([&] { return m_Form->CopyState() == 2; }));
    EXPECT_EQ(m_Form->State(), TTrayState::Connected);
    Tell(photo, "OnOpen", Ints({0, 1, 0}));
    ASSERT_TRUE(Pump([&] { return m_Form->State() == TTrayState::PcSource; }));

    // Progress counts only in 2 and 4.
    Tell(photo, "OnipcFileCopyProgress", Ints({1, 30}));
    ASSERT_TRUE(Pump([&] { return m_Form->CopyState() == 1; }));
    EXPECT_EQ(m_Form->Image(), TTrayIconImage::Busy);

    Platform::TScopedFakeClock clock;
    Tell(photo, "OnClose", Ints({1}));
    Tell(photo, "OnipcFileCopyProgress", Ints({5, 0}));
    ASSERT_TRUE(Pump([&] { return m_Form->CopyState() == 5; }));
    clock->Advance(TKivPlayerTrayApplication::BusyCheckMs);
    Platform::ProcessMessages();
    EXPECT_EQ(m_Form->State(), TTrayState::PcSource);  // still attached: checked again
    photo.Detach();
    clock->Advance(TKivPlayerTrayApplication::BusyCheckMs);
    ASSERT_TRUE(Pump([&] { return m_Form->State() == TTrayState::Connected; }));

    m_Form->SetState(TTrayState::Disconnected);
    Tell(web, "OnipcFileCopyProgress", Ints({1, 0}));
    Tell(web, "OnOpen", Ints({0, 1, 0}));
    m_Form->SetState(TTrayState::Connected);
    Tell(web, "OnipcFileCopyProgress", Ints({2, 0}));
    ASSERT_TRUE(Pump([&] { return m_Form->CopyState() == 2; }));
}

TEST_F(TrayApplicationTest, TheHintShowsTheBrowsersProgress) {
    const std::string product = GetProductName();
    EXPECT_EQ(m_Form->HintText(), "");
    TKivIpcClient& photo = Join("VaZozur");
    const std::string copying = Ints({1, 42});
    ASSERT_TRUE(m_Form->Ipc()->SetProperty(photo.GetNameId(), Id("ipcFileCopyProgress"), copying.data(), 8));
    EXPECT_EQ(m_Form->HintText(), "\n\rPhoto <-> " + product + ": 42%");
    const std::string longer = Ints({1, 42, 0});
    ASSERT_TRUE(m_Form->Ipc()->SetProperty(photo.GetNameId(), Id("ipcFileCopyProgress"), longer.data(), 12));
    EXPECT_EQ(m_Form->HintText(), "");

    // With both browsers attached, Q.Tunes speaks: its tag edit when no copy runs.
    TKivIpcClient& music = Join("DoDivEzivu");
    const std::string tagging = Ints({4, 7});
    ASSERT_TRUE(m_Form->Ipc()->SetProperty(music.GetNameId(), Id("ipcTagEditProgress"), tagging.data(), 8));
    EXPECT_EQ(m_Form->HintText(), "\n\rQ.Tunes <-> " + product + ": 7%");
    // KivPhoto's copy is shown beside it, not hidden by it.
    ASSERT_TRUE(m_Form->Ipc()->SetProperty(photo.GetNameId(), Id("ipcFileCopyProgress"), copying.data(), 8));
    EXPECT_EQ(m_Form->HintText(), "\n\rQ.Tunes <-> " + product + ": 7%\n\rPhoto <-> " + product + ": 42%");
}

TEST_F(TrayApplicationTest, BothBrowsersAttachedTheCancelItemsFollowTheirOwnProgress) {
    using T = TKivPlayerTrayApplication;
    TKivIpcClient& photo = Join("VaZozur");
    Join("DoDivEzivu");
    const std::string copying = Ints({1, 42});
    ASSERT_TRUE(m_Form->Ipc()->SetProperty(photo.GetNameId(), Id("ipcFileCopyProgress"), copying.data(), 8));
    m_Form->SetState(TTrayState::PcSource);
    m_Form->ActivityMIClick(nullptr);
    EXPECT_TRUE(m_Form->ActivityMenu()->Items(T::SyncMI).Enabled);
    EXPECT_FALSE(m_Form->ActivityMenu()->Items(T::QTunesMI).Enabled);
    EXPECT_TRUE(m_Form->ActivityMenu()->Items(T::PhotoMI).Enabled);
    m_Form->CancelPhotoCopy(nullptr);
    ASSERT_TRUE(Pump([&] { return InboxOf(0).Has("ipcCancelFileCopy"); }));
    EXPECT_FALSE(InboxOf(1).Has("ipcCancelFileCopy"));

    m_Form->SetState(TTrayState::Disconnected);
    m_Form->ActivityMIClick(nullptr);
    EXPECT_FALSE(m_Form->ActivityMenu()->Items(T::SyncMI).Enabled);
    EXPECT_FALSE(m_Form->ActivityMenu()->Items(T::PhotoMI).Enabled);
}

TEST_F(TrayApplicationTest, ExitClosesKivPlayerAndWaitsAboutTenSecondsForAStayingBrowser) {
    Join("Velmor");
    Join("VaZozur");
    Platform::TScopedFakeClock clock;
    const uint64_t start = clock->Ticks();
    m_Form->PopUpExitClick(nullptr);
    EXPECT_EQ(clock->Ticks() - start, 10000u);
    EXPECT_EQ(m_Terminations, 1);
    EXPECT_EQ(m_Form->State(), TTrayState::Exiting);
    ASSERT_TRUE(Pump([&] { return InboxOf(0).Has("Close") && InboxOf(1).Has("OnClose"); }));

    // Nobody left to wait for: no wait at all.
    m_Clients[1]->Detach();
    const uint64_t again = clock->Ticks();
    m_Form->PopUpExitClick(nullptr);
    EXPECT_EQ(clock->Ticks(), again);
}

TEST_F(TrayApplicationTest, UnsyncedFilesLeftAreRetriedFiveSecondsLater) {
    Platform::TScopedFakeClock clock;
    ASSERT_TRUE(Platform::PostMessage(m_Form->Handle(), TKivPlayerTrayApplication::WM_UNSYNCEDFILES, 0, 0));
    Platform::ProcessMessages();
    clock->Advance(TKivPlayerTrayApplication::RetryMs - 1);
    Platform::ProcessMessages();
    EXPECT_FALSE(m_Form->SyncServer()->NoticeDue(TSyncSection::Photo));
    clock->Advance(1);
    ASSERT_TRUE(Pump([&] { return m_Form->SyncServer()->NoticeDue(TSyncSection::Photo); }));
}

TEST_F(TrayApplicationTest, KeysGoOnToKivPlayersWindowAndTheSessionsEndStopsTheLoop) {
    struct TKeyWindow : Platform::TMessageHandler {
        void HandleMessage(Platform::TMessage& message) override {
            if (message.Msg == TKivPlayerTrayApplication::WM_KEYDOWN)
                Keys.push_back(static_cast<int>(message.WParam));
        }
        std::vector<int> Keys;
    } listener;
    TWindowParams params;
    params.ClassName = "TKivLinkApplication";
    std::unique_ptr<TWindow> player = Backend().CreateWindow(listener, params);
    ASSERT_TRUE(player);
    ASSERT_TRUE(Platform::PostMessage(m_Form->Handle(), TKivPlayerTrayApplication::WM_KEYDOWN, 0x26, 0));
    ASSERT_TRUE(Pump([&] { return listener.Keys == std::vector<int>{0x26}; }));

    EXPECT_TRUE(m_Form->DisconnectOnExit());
    EXPECT_EQ(Platform::SendMessage(m_Form->Handle(), Platform::WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_FALSE(m_Form->DisconnectOnExit());
    EXPECT_EQ(m_Terminations, 1);
}

TEST_F(TrayApplicationTest, TheConnectedProductDecidesBetweenConnectedAndAMessage) {
    const struct {
        int32_t Kind;
        const char* Configured;
        TTrayState State;
        const char* Message;  // a part of the message shown, "" none
    } cases[] = {
        {0, "KivMaster 5", TTrayState::Connected, ""},
        {1, "kivmaster 5", TTrayState::Connected, ""},
        {3, "KivMedia 1", TTrayState::Connected, ""},
        {3, "KivMaster 5", TTrayState::Disconnected, "select product \"KivMedia 1\""},
        {0, "KivMedia 1", TTrayState::Disconnected, "select product \"KivMaster 5\""},
        {2, "KivMaster 5", TTrayState::Disconnected, "cannot be used"},
    };
    m_Form->SetProductMode(true);
    ASSERT_TRUE(m_Form->Connection());
    TKivIpcClient& watcher = Join("ZeVovodadez");
    (void)watcher;
    for (const auto& c : cases) {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
        registry.WriteInteger("ConnectedProduct", c.Kind);
        registry.WriteString("ProductName", c.Configured);
        m_Boxes.clear();
        InboxOf(0).Commands.clear();
        m_Form->SetState(TTrayState::Connecting);
        m_Form->DeviceConnected();
        EXPECT_EQ(m_Form->State(), c.State) << c.Kind << " " << c.Configured;
        const bool connected = c.State == TTrayState::Connected;
        EXPECT_EQ(m_Form->Sac() != nullptr, connected) << c.Kind << " " << c.Configured;
        if (connected) {
            EXPECT_TRUE(m_Boxes.empty());
            ASSERT_TRUE(Pump([&] { return InboxOf(0).Has("KivLinkMediaConnection"); }));
            m_Form->DisconnectKivLinkMediaClick(nullptr);
            EXPECT_EQ(m_Form->State(), TTrayState::Disconnected);
            EXPECT_FALSE(m_Form->Sac());
        } else {
            ASSERT_EQ(m_Boxes.size(), 1u) << c.Kind << " " << c.Configured;
            EXPECT_NE(m_Boxes[0].find(c.Message), std::string::npos) << m_Boxes[0];
        }
    }
}

TEST_F(TrayApplicationTest, AnInvalidDriveIsRetriedOnceAfterTenSecondsThenTheDialogShows) {
    m_Form->SetProductMode(true);
    ASSERT_TRUE(m_Form->Connection());
    std::vector<std::string> dialogs;
    m_Form->ShowDriveDialog = [&](const std::string& text, const std::string&) { dialogs.push_back(text); };
    Platform::TScopedFakeClock clock;
    // A drive letter the drive table does not map.
    m_Form->Connection()->Drive = 'Q';
    m_Form->SetState(TTrayState::Connecting);
    m_Form->DeviceConnected();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(m_Form->Sac());
    m_Form->SetState(TTrayState::Disconnected);
    clock->Advance(TKivPlayerTrayApplication::ReconnectMs);
    ASSERT_TRUE(Pump([&] { return m_Form->State() == TTrayState::Connecting; }));
    m_Form->Connection()->Drive = 'Q';
    m_Form->DeviceConnected();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(m_Form->State(), TTrayState::Disconnected);
    EXPECT_FALSE(m_Form->Connection()->GetSearching());
}

TEST_F(TrayApplicationTest, SleepDisconnectsAndResumeReconnectsOnlyWhenTheConnectionWasUp) {
    m_Form->SetProductMode(true);
    ASSERT_TRUE(m_Form->Connection());
    const struct {
        TTrayState Before;
        bool Reconnects;
    } cases[] = {
        {TTrayState::Connected, true}, {TTrayState::PcSource, true}, {TTrayState::Disconnected, false}};
    for (const auto& c : cases) {
        m_Form->Connection()->Disconnect();
        m_Form->SetState(c.Before);
        Platform::SendMessage(m_Form->Handle(), Platform::WM_POWERBROADCAST, Platform::PBT_APMQUERYSUSPEND,
                              0);
        EXPECT_EQ(m_Form->State(), TTrayState::Disconnected);
        Platform::SendMessage(m_Form->Handle(), Platform::WM_POWERBROADCAST, 7, 0);
        // Disconnect answers whether a connection was being made or held.
        EXPECT_EQ(m_Form->Connection()->Disconnect(), c.Reconnects) << static_cast<int>(c.Before);
    }
}

TEST_F(TrayApplicationTest, ThePasswordAndAddressDialogsConnectOrLeaveTheTrayDisconnected) {
    using T = TKivPlayerTrayApplication;
    m_Form->SetProductMode(true);
    ASSERT_TRUE(m_Form->Connection());
    int32_t answer = mrOk;
    m_Form->ShowConnectionDialog = [&](TModalForm& dialog) {
        if (auto* password = dynamic_cast<TEnterPasswordForm*>(&dialog))
            password->PasswordEdit()->Text = "secret";
        if (auto* address = dynamic_cast<TEnterIPForm*>(&dialog)) {
            address->SetAddressChoice(TAddressChoice::ServerName);
            address->ServerNameEdit()->Text = "centre";
            address->ShareNameEdit()->Text = "zq-share";
        }
        return answer;
    };
    const struct {
        uint32_t Message;
        int32_t Answer;
        TTrayState State;
    } cases[] = {
        {T::WM_PASSWORDNEEDED, mrOk, TTrayState::Connecting},
        {T::WM_PASSWORDNEEDED, mrCancel, TTrayState::Disconnected},
        {T::WM_ADDRESSNEEDED, mrOk, TTrayState::Connecting},
        {T::WM_ADDRESSNEEDED, mrCancel, TTrayState::Disconnected},
    };
    for (const auto& c : cases) {
        m_Form->Connection()->Disconnect();
        m_Form->Connection()->SetSearching(true);
        m_Form->Connection()->Password.clear();
        m_Form->Connection()->ServerAddress.clear();
        answer = c.Answer;
        Platform::SendMessage(m_Form->Handle(), c.Message, 0, 0);
        EXPECT_EQ(m_Form->State(), c.State) << c.Message << " " << c.Answer;
        if (c.Answer == mrCancel) {
            EXPECT_FALSE(m_Form->Connection()->GetSearching());
            EXPECT_TRUE(m_Form->Connection()->Password.empty());
        } else if (c.Message == T::WM_PASSWORDNEEDED) {
            EXPECT_EQ(m_Form->Connection()->Password, "secret");
        } else {
            EXPECT_EQ(m_Form->Connection()->ServerAddress, "centre");
            EXPECT_EQ(m_Form->Connection()->ShareName, "zq-share");
        }
    }
}

TEST_F(TrayApplicationTest, TheCentresFileNoticeCopiesAPairedFileToThePcAndDropsTheRest) {
    const std::string device = "E:\\zq-share\\Photo\\p.jpg";
    KivTestSupport::WriteFile(DriveC() + "/p.jpg", "pc");
    std::filesystem::create_directories(DriveE() + "/zq-share/Photo");
    KivTestSupport::WriteFile(DriveE() + "/zq-share/Photo/p.jpg", "pc");
    m_Form->SyncServer()->Manager().AddPair(
        {TDbCommandKind::AddPair, "C:\\p.jpg", device, TSyncSection::Photo, 0});
    m_Form->SyncServer()->StartSync();
    ASSERT_TRUE(Pump([&] { return m_Form->SyncServer()->FindClientPath(device) == "C:\\p.jpg"; }));

    auto notice = [&](const std::string& name, const std::string& text) {
        TKivlinkMediaSacStream stream(text.data(), text.size());
        m_Form->SacChange(nullptr, name, stream);
    };
    // Two lines, and a file the database does not pair: nothing happens.
    notice("PhotoFileChanged", "E:\\ZQ-SHARE\\Photo\\p.jpg\r\nE:\\ZQ-SHARE\\Photo\\q.jpg\r\n");
    notice("PhotoFileChanged", "E:\\ZQ-SHARE\\Photo\\unknown.jpg");
    KivTestSupport::WriteFile(DriveE() + "/zq-share/Photo/p.jpg", "device");
    notice("PhotoFileChanged", "e:\\zq-SHARE\\Photo\\p.jpg");
    ASSERT_TRUE(Pump([&] { return KivTestSupport::ReadFile(DriveC() + "/p.jpg") == "device"; }));
    EXPECT_TRUE(m_Form->SyncServer()->NoticeDue(TSyncSection::Photo));
}
