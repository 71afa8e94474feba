#include "KivMediaCommunication/KivLinkMediaConnect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ChildProcess.h"
#include "KivLinkTestSupport.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FolderWatch.h"
#include "Wait.h"

namespace {

using KivTestSupport::TChildProcess;
using KivTestSupport::WaitUntil;

class KivLinkMediaConnectTest : public KivLinkTest, public TObject {
protected:
    void SetUp() override {
        KivLinkTest::SetUp();
        MakeShareRoot();
    }
    void Bind(TKivLinkMediaConnect& connect) {
        connect.OnConnect = TKivLinkConnectEvent::Bind(this, &KivLinkMediaConnectTest::Result);
    }
    void Result(TObject*, TKivLinkConnectResult result) { m_Results.push_back(result); }
    // Fake-clock time: the loop's timers run as the clock moves.
    static void Advance(Platform::TScopedFakeClock& clock, uint64_t ms) {
        for (uint64_t done = 0; done < ms; done += 100) {
            clock->Advance(100);
            Platform::ProcessMessages();
        }
    }

    std::vector<TKivLinkConnectResult> m_Results;
};

TEST_F(KivLinkMediaConnectTest, ConnectsToARunningCentreWhichSeesThePcComeAndGo) {
    TChildProcess centre({KIV_CENTRE_SIM, "--share", m_ShareRoot});
    ASSERT_NE(centre.WaitForLine("ready"), "");
    TKivLinkMediaConnect connect;
    Bind(connect);
    ASSERT_TRUE(connect.Connect());
    EXPECT_TRUE(connect.Connect());  // already connecting
    ASSERT_TRUE(PumpUntil([&] { return !m_Results.empty(); }));
    EXPECT_EQ(m_Results, std::vector<TKivLinkConnectResult>{TKivLinkConnectResult::Connected});
    EXPECT_TRUE(connect.Connected());
    EXPECT_NE(centre.WaitForLine("got ClientConnected " + std::to_string(KivLinkPcPresenceName().size()) +
                                 " " + KivLinkPcPresenceName()),
              "");
    EXPECT_TRUE(connect.Disconnect());
    EXPECT_FALSE(connect.Disconnect());
    EXPECT_NE(centre.WaitForLine("got ClientDisconnected"), "");
    EXPECT_EQ(m_Results.size(), 1u);
}

TEST_F(KivLinkMediaConnectTest, WithoutACentreTheResultIsNotFoundUnlessSearching) {
    Platform::TScopedFakeClock clock;
    TKivLinkMediaConnect connect;
    Bind(connect);
    connect.SetSearching(true);
    ASSERT_TRUE(connect.Connect());
    Advance(clock, 3 * KivLinkConnectTimeoutMs);
    EXPECT_TRUE(m_Results.empty());
    connect.SetSearching(false);
    Advance(clock, KivLinkConnectTimeoutMs - 500);
    EXPECT_TRUE(m_Results.empty());
    Advance(clock, 1000);
    EXPECT_EQ(m_Results, std::vector<TKivLinkConnectResult>{TKivLinkConnectResult::NotFound});
    EXPECT_FALSE(connect.Connected());
    EXPECT_FALSE(connect.Disconnect());  // NotFound left it idle
    // The PC's heartbeat said goodbye.
    TKivLinkPresence presence;
    ASSERT_TRUE(TKivLinkShare(m_ShareRoot).ReadPresence(KivLinkPcPresenceName(), presence));
    EXPECT_EQ(presence.State, TKivLinkPresenceState::Disconnected);
    EXPECT_EQ(presence.Role, TKivLinkRole::Pc);
}

TEST_F(KivLinkMediaConnectTest, ALostCentreIsReportedAndFoundAgain) {
    Platform::TScopedFakeClock clock;
    TKivLinkShare share(m_ShareRoot);
    TKivLinkMediaConnect connect;
    Bind(connect);
    ASSERT_TRUE(connect.Connect());
    const TGUID centreId = CreateGUID();
    uint64_t beat = 0;
    auto beatOnce = [&] {
        ASSERT_TRUE(share.WritePresence("centre", centreId, TKivLinkPresenceState::Alive,
                                        TKivLinkRole::Centre, ++beat));
        Advance(clock, KivLinkHeartbeatIntervalMs);
    };
    beatOnce();
    beatOnce();
    ASSERT_EQ(m_Results, std::vector<TKivLinkConnectResult>{TKivLinkConnectResult::Connected});
    Advance(clock, KivLinkHeartbeatBoundMs + 500);
    ASSERT_EQ(m_Results.size(), 2u);
    EXPECT_EQ(m_Results[1], TKivLinkConnectResult::Lost);
    beatOnce();
    ASSERT_EQ(m_Results.size(), 3u);
    EXPECT_EQ(m_Results[2], TKivLinkConnectResult::Connected);
}

TEST_F(KivLinkMediaConnectTest, NoShareFolderMeansNoConnection) {
    std::filesystem::remove_all(m_ShareRoot);
    TKivLinkMediaConnect connect;
    Bind(connect);
    EXPECT_FALSE(connect.Connect());
    EXPECT_FALSE(connect.Connected());
}

}  // namespace
