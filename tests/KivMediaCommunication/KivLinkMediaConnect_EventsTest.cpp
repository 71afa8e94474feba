#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KivLinkTestSupport.h"
#include "KivMediaCommunication/KivLinkMediaConnect.h"
#include "Platform/System/Clock.h"

namespace {

// The named events a tray agent wires, recorded by name in the order they come.
class KivLinkMediaConnectEventsTest : public KivLinkTest, public TObject {
protected:
    void SetUp() override {
        KivLinkTest::SetUp();
        MakeShareRoot();
    }
    void Bind(TKivLinkMediaConnect& connect) {
        connect.OnSearching = TNotifyEvent::Bind(this, &KivLinkMediaConnectEventsTest::Searching);
        connect.OnConnected = TNotifyEvent::Bind(this, &KivLinkMediaConnectEventsTest::Connected);
        connect.OnConnectionLost = TNotifyEvent::Bind(this, &KivLinkMediaConnectEventsTest::Lost);
        connect.OnDisconnectedByDevice = TNotifyEvent::Bind(this, &KivLinkMediaConnectEventsTest::ByDevice);
        connect.OnDeviceReappeared = TNotifyEvent::Bind(this, &KivLinkMediaConnectEventsTest::Reappeared);
        connect.OnPasswordNeeded = TNotifyEvent::Bind(this, &KivLinkMediaConnectEventsTest::Password);
        connect.OnAddressNeeded = TNotifyEvent::Bind(this, &KivLinkMediaConnectEventsTest::Address);
    }
    void Searching(TObject*) { m_Events.push_back("searching"); }
    void Connected(TObject*) { m_Events.push_back("connected"); }
    void Lost(TObject*) { m_Events.push_back("lost"); }
    void ByDevice(TObject*) { m_Events.push_back("by-device"); }
    void Reappeared(TObject*) { m_Events.push_back("reappeared"); }
    void Password(TObject*) { m_Events.push_back("password"); }
    void Address(TObject*) { m_Events.push_back("address"); }

    static void Advance(Platform::TScopedFakeClock& clock, uint64_t ms) {
        for (uint64_t done = 0; done < ms; done += 100) {
            clock->Advance(100);
            Platform::ProcessMessages();
        }
    }
    void Beat(TKivLinkPresenceState state = TKivLinkPresenceState::Alive) {
        ASSERT_TRUE(TKivLinkShare(m_ShareRoot)
                        .WritePresence("centre", m_CentreId, state, TKivLinkRole::Centre, ++m_Beat));
    }

    std::vector<std::string> m_Events;
    TGUID m_CentreId = CreateGUID();
    uint64_t m_Beat = 0;
};

using TEvents = std::vector<std::string>;

TEST_F(KivLinkMediaConnectEventsTest, WhatConnectNeedsBeforeItLooks) {
    TKivLinkMediaConnect connect;
    Bind(connect);
    connect.Drive = 'Q';  // not in the drive table
    EXPECT_FALSE(connect.Connect());
    EXPECT_EQ(m_Events, TEvents{"address"});
    std::filesystem::remove_all(m_ShareRoot);
    connect.Drive = 0;
    EXPECT_FALSE(connect.Connect());
    EXPECT_EQ(m_Events, (TEvents{"address", "address"}));

    MakeShareRoot();
    connect.UserName = "kiv";
    EXPECT_FALSE(connect.Connect());
    EXPECT_EQ(m_Events.back(), "password");
    connect.Password = "secret";
    EXPECT_TRUE(connect.Connect());
    EXPECT_EQ(m_Events.back(), "searching");
    EXPECT_TRUE(connect.Disconnect());
}

TEST_F(KivLinkMediaConnectEventsTest, LostByDeviceAndReappearing) {
    Platform::TScopedFakeClock clock;
    TKivLinkMediaConnect connect;
    Bind(connect);
    ASSERT_TRUE(connect.Connect());
    Beat();
    Advance(clock, KivLinkHeartbeatIntervalMs);
    Beat();
    Advance(clock, KivLinkHeartbeatIntervalMs);
    EXPECT_EQ(m_Events, (TEvents{"searching", "connected"}));

    // The centre stops beating: lost, and looking goes on.
    Advance(clock, KivLinkHeartbeatBoundMs + 500);
    EXPECT_EQ(m_Events, (TEvents{"searching", "connected", "lost", "searching"}));
    Beat();
    Advance(clock, KivLinkHeartbeatIntervalMs);
    EXPECT_EQ(m_Events, (TEvents{"searching", "connected", "lost", "searching", "reappeared", "connected"}));

    // The centre says goodbye.
    m_Events.clear();
    Beat(TKivLinkPresenceState::Disconnected);
    Advance(clock, KivLinkHeartbeatIntervalMs);
    EXPECT_EQ(m_Events, (TEvents{"by-device", "searching"}));
    EXPECT_FALSE(connect.Connected());
}

TEST_F(KivLinkMediaConnectEventsTest, RetriesLookOnBeforeTheConnectionCountsAsLost) {
    Platform::TScopedFakeClock clock;
    TKivLinkMediaConnect connect;
    Bind(connect);
    connect.Retries = 2;
    ASSERT_TRUE(connect.Connect());
    Advance(clock, 3 * KivLinkConnectTimeoutMs - 500);
    EXPECT_EQ(m_Events, (TEvents{"searching", "searching", "searching"}));
    Advance(clock, 1500);
    EXPECT_EQ(m_Events, (TEvents{"searching", "searching", "searching", "lost"}));
    EXPECT_FALSE(connect.Disconnect());  // idle after giving up
}

}  // namespace
