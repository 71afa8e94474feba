// The bus backend against a private bus with the fake logind, UPower and
// screen saver on it.

#include <csignal>

#include "PowerTestSupport.h"

using namespace Platform;

namespace {

struct TUPowerCase {
    const char* OnBattery;  // the fake's on-battery value
    const char* Device;     // Type IsPresent Percentage State
    uint8_t ACLineStatus;
    uint8_t BatteryFlag;
    int Class;
};

TEST_F(PowerBusTest, StatusAndPowerClassFollowUPower) {
    // AC-line status 0, 1 and unknown, each with no battery, an unknown one and a present one.
    const TUPowerCase cases[] = {
        {"1", "2 1 20 2", AC_LINE_OFFLINE, BATTERY_FLAG_LOW, 2},
        {"1", "2 0 0 0", AC_LINE_OFFLINE, BATTERY_FLAG_NO_BATTERY, 0},
        {"1", "0 1 0 0", AC_LINE_OFFLINE, BATTERY_FLAG_UNKNOWN, 0},
        {"0", "2 1 80 4", AC_LINE_ONLINE, BATTERY_FLAG_HIGH, 3},
        {"0", "2 1 3 1", AC_LINE_ONLINE, BATTERY_FLAG_CRITICAL | BATTERY_FLAG_CHARGING, 3},
        {"0", "3 1 50 2", AC_LINE_ONLINE, 0, 3},
        {"0", "2 0 0 0", AC_LINE_ONLINE, BATTERY_FLAG_NO_BATTERY, 1},
        {"0", "0 1 0 0", AC_LINE_ONLINE, BATTERY_FLAG_UNKNOWN, 1},
        {"none", "2 1 50 2", AC_LINE_UNKNOWN, 0, 0},
        {"none", "2 0 0 0", AC_LINE_UNKNOWN, BATTERY_FLAG_NO_BATTERY, 0},
        {"none", "0 1 0 0", AC_LINE_UNKNOWN, BATTERY_FLAG_UNKNOWN, 0},
    };
    TPowerService& service = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("on-battery ") + c.OnBattery + ", device " + c.Device);
        ASSERT_EQ(Fake(std::string("on-battery ") + c.OnBattery), "ok");
        ASSERT_EQ(Fake(std::string("device ") + c.Device), "ok");
        TSystemPowerStatus status;
        ASSERT_TRUE(service.GetSystemPowerStatus(status));
        EXPECT_EQ(status.ACLineStatus, c.ACLineStatus);
        EXPECT_EQ(status.BatteryFlag, c.BatteryFlag);
        EXPECT_EQ(PowerClass(status), c.Class);
    }
}

TEST_F(PowerBusTest, OnBatteryChangePostsOneStatusChange) {
    ASSERT_EQ(Fake("on-battery 0"), "ok");
    TPowerService& service = Start();
    TRecordingWindow window;
    service.SetNotifyWindow(window.Handle());
    // Everything the fake announced before it answered has reached us once a
    // call to it has returned; the loop then runs all that follows from it.
    auto settle = [&] {
        TSystemPowerStatus status;
        service.GetSystemPowerStatus(status);
        ProcessMessages();
    };

    ASSERT_EQ(Fake("on-battery 1"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE) > 0; }));
    settle();
    EXPECT_EQ(window.Count(WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE), 1);

    // An announcement that changes nothing readable posts nothing.
    ASSERT_EQ(Fake("on-battery 1"), "ok");
    settle();
    EXPECT_EQ(window.Count(WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE), 1);
}

TEST_F(PowerBusTest, SleepLockAppearsAndEndsWithThePolicy) {
    TPowerService& service = Start();
    EXPECT_FALSE(FakeHolds("sleep:block"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(service.SetSuspendBlock(TSuspendBlock::Block));
        EXPECT_TRUE(FakeHolds("sleep:block:KivTest"));
        ASSERT_TRUE(service.SetSuspendBlock(TSuspendBlock::Block));  // held once, not twice
        EXPECT_EQ(Fake("inhibitors").find("sleep:block"), Fake("inhibitors").rfind("sleep:block"));
        ASSERT_TRUE(service.SetSuspendBlock(TSuspendBlock::Allow));
        // The fake sees the lock's end as end-of-file on its pipe.
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] { return !FakeHolds("sleep:block"); }));
    }
}

TEST_F(PowerBusTest, HibernateAsksLogindWithoutInteractionAndReportsARefusal) {
    TPowerService& service = Start();
    EXPECT_TRUE(service.Hibernate());
    EXPECT_EQ(Fake("hibernations"), "1 interactive=0");
    EXPECT_TRUE(m_Log.empty());

    ASSERT_EQ(Fake("refuse-hibernate"), "ok");
    EXPECT_FALSE(service.Hibernate());
    EXPECT_EQ(Fake("hibernations"), "2 interactive=0");
    ASSERT_EQ(m_Log.size(), 1u);
    EXPECT_NE(m_Log[0].find("Hibernate refused"), std::string::npos) << m_Log[0];
    EXPECT_NE(m_Log[0].find("AccessDenied"), std::string::npos) << m_Log[0];
}

TEST_F(PowerBusTest, ShutdownPostsQueryEndSessionAndTheDelayLockOutlivesTheHandler) {
    TPowerService& service = Start();
    TRecordingWindow window;
    service.SetNotifyWindow(window.Handle());
    ASSERT_TRUE(FakeHolds("shutdown:delay:KivTest"));
    std::string seenByHandler;
    window.OnMessage = [&](TMessage& message) {
        if (message.Msg == WM_QUERYENDSESSION)
            seenByHandler = Fake("inhibitors");
    };

    ASSERT_EQ(Fake("shutdown 1"), "ok");
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_QUERYENDSESSION) == 1; }));
    EXPECT_NE(seenByHandler.find("shutdown:delay"), std::string::npos) << seenByHandler;
    EXPECT_TRUE(PumpUntil([&] { return !FakeHolds("shutdown:delay"); }));

    // A shut-down called off: the next one is delayed again.
    ASSERT_EQ(Fake("shutdown 0"), "ok");
    EXPECT_TRUE(PumpUntil([&] { return FakeHolds("shutdown:delay:KivTest"); }));
    EXPECT_EQ(window.Count(WM_QUERYENDSESSION), 1);
}

TEST_F(PowerBusTest, ScreenSaverInhibitEndsWithAllowAndWithTheService) {
    TPowerService& service = Start();
    EXPECT_TRUE(service.SetScreenSaverHold(TScreenSaverHold::HoldOff));
    EXPECT_TRUE(service.SetScreenSaverHold(TScreenSaverHold::HoldOff));
    EXPECT_EQ(Fake("screensaver"), "active 1");
    EXPECT_TRUE(service.SetScreenSaverHold(TScreenSaverHold::Allow));
    EXPECT_EQ(Fake("screensaver"), "active 0");

    EXPECT_TRUE(service.SetScreenSaverHold(TScreenSaverHold::HoldOff));
    EXPECT_EQ(Fake("screensaver"), "active 1");
    m_Service.reset();
    EXPECT_EQ(Fake("screensaver"), "active 0");
}

TEST_F(PowerBusTest, KilledPeerLeavesEverythingUnknownWithoutHanging) {
    TPowerService& service = Start();
    TRecordingWindow window;
    service.SetNotifyWindow(window.Handle());
    TSystemPowerStatus status;
    ASSERT_TRUE(service.GetSystemPowerStatus(status));
    m_Fake->Kill();

    ProcessMessages();
    EXPECT_FALSE(service.GetSystemPowerStatus(status));
    EXPECT_FALSE(service.SetSuspendBlock(TSuspendBlock::Block));
    EXPECT_FALSE(service.Hibernate());
    EXPECT_FALSE(service.SetScreenSaverHold(TScreenSaverHold::HoldOff));
    ProcessMessages();
    EXPECT_EQ(window.Count(WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE), 0);
}

TEST_F(PowerBusTest, KilledBusLeavesEverythingUnknownWithoutHanging) {
    TPowerService& service = Start();
    m_Bus->Kill();
    // The service notices the bus's end in the loop and stops watching it.
    ProcessMessages();
    ProcessMessages();
    TSystemPowerStatus status;
    EXPECT_FALSE(service.GetSystemPowerStatus(status));
    EXPECT_FALSE(service.SetSuspendBlock(TSuspendBlock::Block));
    EXPECT_FALSE(service.Hibernate());
    EXPECT_FALSE(service.SetScreenSaverHold(TScreenSaverHold::HoldOff));
}

}  // namespace
