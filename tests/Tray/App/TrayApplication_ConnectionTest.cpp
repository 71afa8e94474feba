// The form's connection to the music centre beyond the first connect: the
// keep-alive on the fake clock, a disconnect that leaves the device
// connected, and sleep and resume told by a stand-in logind on a private bus
// while the centre simulator answers on the test's share.

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "KivMediaCommunication/KivLinkShare.h"
#include "Platform/Power/Power.h"
#include "Platform/System/Clock.h"
#include "PrivateBus.h"
#include "TrayApplicationFixture.h"

namespace {

class TrayConnectionTest : public TrayApplicationTest {
protected:
    void SetUp() override {
        TrayApplicationTest::SetUp();
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
        registry.WriteInteger("ConnectedProduct", 0);
        registry.WriteString("ProductName", "KivMaster 5");
        ASSERT_TRUE(m_Form->Connection());
    }
    std::string Share() const { return DriveE() + "/zq-share"; }
    // How often the property was written on the share so far.
    uint64_t Writes(const std::string& property) {
        TKivLinkRecord record;
        return TKivLinkShare(Share()).ReadProperty(property, record) ? record.Sequence : 0;
    }
    // Connected as the centre's answer would make it, without a centre.
    void ConnectNow() {
        m_Form->SetState(TTrayState::Connecting);
        m_Form->DeviceConnected();
        ASSERT_EQ(m_Form->State(), TTrayState::Connected);
        ASSERT_TRUE(m_Form->Sac());
    }
};

}  // namespace

TEST_F(TrayConnectionTest, ClientAliveGoesOnceEveryHundredAndTwentySecondsAndNeverBefore) {
    Platform::TScopedFakeClock clock;
    ConnectNow();
    EXPECT_EQ(Writes("ClientAlive"), 0u);
    for (uint64_t sent = 1; sent <= 3; ++sent) {
        clock->Advance(TKivPlayerTrayApplication::KeepAliveMs - 1);
        Platform::ProcessMessages();
        EXPECT_EQ(Writes("ClientAlive"), sent - 1) << "before " << sent;
        clock->Advance(1);
        ASSERT_TRUE(Pump([&] { return Writes("ClientAlive") >= sent; }));
        EXPECT_EQ(Writes("ClientAlive"), sent);
    }
    // Disconnected, it stops.
    m_Form->DisconnectKivLinkMediaClick(nullptr);
    clock->Advance(2 * TKivPlayerTrayApplication::KeepAliveMs);
    Platform::ProcessMessages();
    EXPECT_EQ(Writes("ClientAlive"), 3u);
}

TEST_F(TrayConnectionTest, ConnectingWhileAPcSourceRunsEndsInStateFourAndTellsEveryone) {
    Join("VaZozur");
    m_Form->SetState(TTrayState::Connecting);
    m_Form->DeviceConnected();
    EXPECT_EQ(m_Form->State(), TTrayState::PcSource);
    ASSERT_TRUE(m_Form->Sac());
    ASSERT_TRUE(Pump([&] { return InboxOf(0).Has("KivLinkMediaConnection"); }));
    EXPECT_EQ(Writes("ClientConnected"), 1u);
}

TEST_F(TrayConnectionTest, ADisconnectThatLeavesTheDeviceConnectedKeepsItConnectedWithAFreshChannel) {
    // What the favourites mirror needs: the user's favourites and the share.
    const std::string home = DriveC() + "/home/ann";
    std::filesystem::create_directories(home + "/Favorites");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
        registry.WriteString("AbsoluteSharePath", "E:\\zq-share");
    }
    Join("ZeVovodadez");
    TTrayBusInbox& everyone = InboxOf(0);
    Platform::TScopedFakeClock clock;
    ConnectNow();
    ASSERT_TRUE(Pump([&] { return everyone.Has("KivLinkMediaConnection"); }));
    ASSERT_TRUE(m_Form->FavoritesMonitor());
    const uint64_t hellos = Writes("ClientConnected"), goodbyes = Writes("ClientDisconnected");
    int attempts = 0;
    m_Form->DisconnectDevice = [&](TKivLinkMediaConnectEx&) {
        ++attempts;
        return true;
    };
    everyone.Commands.clear();

    m_Form->DisconnectKivLinkMediaClick(nullptr);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(m_Form->State(), TTrayState::Connected);
    ASSERT_TRUE(m_Form->Sac());
    EXPECT_EQ(Writes("ClientDisconnected"), goodbyes + 1) << "the old channel said goodbye";
    EXPECT_EQ(Writes("ClientConnected"), hellos + 1) << "the fresh one says hello";
    EXPECT_TRUE(m_Form->FavoritesMonitor()) << "the mirror runs while connected";
    EXPECT_TRUE(m_Form->PopupMenu()->Items(TKivPlayerTrayApplication::DisconnectKivLinkMedia).Enabled);
    // The keep-alive goes on, and nobody heard of a disconnection.
    clock->Advance(TKivPlayerTrayApplication::KeepAliveMs);
    ASSERT_TRUE(Pump([&] { return Writes("ClientAlive") == 1; }));
    EXPECT_FALSE(everyone.Has("KivLinkMediaConnection"));

    // The same click with the device gone: disconnected, and everyone hears it.
    m_Form->DisconnectDevice = [&](TKivLinkMediaConnectEx& connection) {
        ++attempts;
        connection.Disconnect();
        return connection.Connected();
    };
    m_Form->DisconnectKivLinkMediaClick(nullptr);
    EXPECT_EQ(m_Form->State(), TTrayState::Disconnected);
    EXPECT_FALSE(m_Form->Sac());
    EXPECT_FALSE(m_Form->FavoritesMonitor());
    ASSERT_TRUE(Pump([&] { return everyone.Has("KivLinkMediaConnection"); }));
}

namespace {

// The form on a private bus with the stand-in logind, and the centre
// simulator on the share: the power service tells the form as it tells
// KivTray.
class TraySleepTest : public TrayConnectionTest {
protected:
    void SetUp() override {
        TrayConnectionTest::SetUp();
        m_Bus = std::make_unique<KivTestSupport::TPrivateBus>(Root());
        ASSERT_TRUE(m_Bus->Available()) << m_Bus->Why();
        m_Logind = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_POWER_PEER, m_Bus->Address()});
        ASSERT_EQ(m_Logind->ReadLine(), "ready");
        m_Centre = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_CENTRE_SIM, "--share", Share()});
        ASSERT_NE(m_Centre->WaitForLine("ready"), "");
        Platform::TPowerOptions options;
        options.SystemBusAddress = m_Bus->Address();
        options.SessionBusAddress = m_Bus->Address();
        options.PowerSupplyFolder = Root() + "/c";
        options.Who = "KivTray";
        options.Log = [](const std::string&) {};
        m_Power = Platform::CreatePowerService(options);
        m_Power->SetNotifyWindow(m_Form->Handle());
        ASSERT_TRUE(Pump([&] { return SleepDelayHeld(); }));
    }
    void TearDown() override {
        if (m_Power)
            m_Power->SetNotifyWindow(0);
        m_Power.reset();
        m_Centre.reset();
        m_Logind.reset();
        m_Bus.reset();
        TrayConnectionTest::TearDown();
    }
    bool SleepDelayHeld() {
        return m_Logind->Ask("inhibitors").find("sleep:delay:KivTray") != std::string::npos;
    }
    // Whether the connection is being made or held (Disconnect answers it;
    // it is idle afterwards either way).
    bool ConnectionUp() { return m_Form->Connection()->Disconnect(); }

    std::unique_ptr<KivTestSupport::TPrivateBus> m_Bus;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Logind;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Centre;
    std::unique_ptr<Platform::TPowerService> m_Power;
};

}  // namespace

TEST_F(TraySleepTest, SleepDisconnectsAndResumeReconnectsOnlyWhenTheConnectionWasUp) {
    m_Form->ConnectToKivLinkMediaClick(nullptr);
    ASSERT_TRUE(Pump([&] { return m_Form->State() == TTrayState::Connected; }));
    ASSERT_NE(m_Centre->WaitForLine("got ClientConnected"), "");

    // Up before the sleep: down while asleep, up again after it.
    ASSERT_EQ(m_Logind->Ask("sleep 1"), "ok");
    ASSERT_TRUE(Pump([&] { return m_Form->State() == TTrayState::Disconnected; }));
    EXPECT_FALSE(m_Form->Sac());
    ASSERT_NE(m_Centre->WaitForLine("got ClientDisconnected"), "");
    ASSERT_TRUE(Pump([&] { return !SleepDelayHeld(); })) << "logind may sleep once the tray let go";
    ASSERT_EQ(m_Logind->Ask("sleep 0"), "ok");
    ASSERT_TRUE(Pump([&] { return m_Form->State() == TTrayState::Connected; }));
    ASSERT_NE(m_Centre->WaitForLine("got ClientConnected"), "");

    // Down before the sleep: still down after it.
    m_Form->DisconnectKivLinkMediaClick(nullptr);
    ASSERT_EQ(m_Form->State(), TTrayState::Disconnected);
    ASSERT_EQ(m_Logind->Ask("sleep 1"), "ok");
    ASSERT_TRUE(Pump([&] { return !SleepDelayHeld(); }));
    ASSERT_EQ(m_Logind->Ask("sleep 0"), "ok");
    // The delay is taken again after the resume notice was handled (both are
    // posted on this thread, in that order).
    ASSERT_TRUE(Pump([&] { return SleepDelayHeld(); }));
    EXPECT_EQ(m_Form->State(), TTrayState::Disconnected);
    EXPECT_FALSE(ConnectionUp());
}
