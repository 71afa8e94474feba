// logind's sleep notice through the bus backend: going to sleep posts the
// suspend query and the suspend, with the sleep delay lock held until both were
// handled; waking posts the resume and takes the lock again.

#include "PowerTestSupport.h"

using namespace Platform;

namespace {

TEST_F(PowerBusTest, SleepPostsSuspendWithTheDelayHeldAndWakingPostsResume) {
    TPowerService& service = Start();
    TRecordingWindow window;
    service.SetNotifyWindow(window.Handle());
    ASSERT_TRUE(FakeHolds("sleep:delay:KivTest"));
    std::vector<std::string> seenByHandler;
    std::vector<WPARAM> order;
    window.OnMessage = [&](TMessage& message) {
        if (message.Msg != WM_POWERBROADCAST)
            return;
        order.push_back(message.WParam);
        seenByHandler.push_back(Fake("inhibitors"));
    };

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        order.clear();
        seenByHandler.clear();
        ASSERT_EQ(Fake("sleep 1"), "ok");
        ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }));
        EXPECT_EQ(order, (std::vector<WPARAM>{PBT_APMQUERYSUSPEND, PBT_APMSUSPEND}));
        for (const std::string& seen : seenByHandler)
            EXPECT_NE(seen.find("sleep:delay"), std::string::npos)
                << "logind waits for the handlers: " << seen;
        EXPECT_TRUE(PumpUntil([&] { return !FakeHolds("sleep:delay"); }));

        ASSERT_EQ(Fake("sleep 0"), "ok");
        ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
        EXPECT_EQ(order.back(), PBT_APMRESUMESUSPEND);
        EXPECT_TRUE(PumpUntil([&] { return FakeHolds("sleep:delay:KivTest"); }))
            << "ready to delay the next sleep";
    }
    EXPECT_EQ(window.Count(WM_QUERYENDSESSION), 0);
}

TEST_F(PowerBusTest, SleepWithoutANotifyWindowStillLetsTheDelayGo) {
    Start();
    ASSERT_TRUE(FakeHolds("sleep:delay:KivTest"));
    ASSERT_EQ(Fake("sleep 1"), "ok");
    EXPECT_TRUE(PumpUntil([&] { return !FakeHolds("sleep:delay"); }));
}

}  // namespace
