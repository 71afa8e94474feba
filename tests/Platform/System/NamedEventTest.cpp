#include "Platform/System/NamedEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KivTest.h"
#include "PeerProcess.h"
#include "Platform/System/Clock.h"

using namespace Platform;

class NamedEventTest : public KivTest {};

TEST_F(NamedEventTest, ASignalWakesEveryWaiterPresentInEveryProcess) {
    const std::string name = "KivIpc.KIVLINKPC.Client.12";
    TNamedEvent event;
    bool existed = true;
    ASSERT_EQ(event.Open(name, true, false, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);

    std::vector<std::unique_ptr<TKobjPeer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<TKobjPeer>(KOBJ_PEER));
        ASSERT_EQ(peers.back()->Ask("event " + name), "existed 1");
        ASSERT_EQ(peers.back()->Ask("wait 0"), "timeout");
        peers.back()->Send("wait 20000");
    }
    std::vector<std::future<bool>> threads;
    for (int i = 0; i < 2; ++i)
        threads.push_back(std::async(std::launch::async, [&] { return event.Wait(20000); }));
    // Let every waiter go to sleep before the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto& t : threads) ASSERT_EQ(t.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    uint64_t signalled = MonotonicTicks();
    // Signalled through another process's handle: one peer signals.
    TKobjPeer signaller(KOBJ_PEER);
    ASSERT_EQ(signaller.Ask("event " + name), "existed 1");
    ASSERT_EQ(signaller.Ask("signal"), "ok");
    for (auto& p : peers) EXPECT_EQ(p->ReadLine(10000), "signalled");
    for (auto& t : threads) EXPECT_TRUE(t.get());
    EXPECT_LT(MonotonicTicks() - signalled, 5000u);

    // A manual-reset event stays set until Reset.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Reset());
    EXPECT_FALSE(event.Wait(0));
    EXPECT_EQ(peers[0]->Ask("wait 50"), "timeout");
}

TEST_F(NamedEventTest, AutoResetEventsReleaseOneWaiterPerSignal) {
    for (const char* name : {"", "Worker.Named"}) {
        TNamedEvent event;
        bool existed;
        ASSERT_EQ(event.Open(name, false, false, existed), TObjectStatus::Ok) << name;
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 2; ++i)
            waiters.emplace_back([&] {
                if (event.Wait(10000))
                    ++woken;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(event.Signal());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(woken.load(), 1) << name;
        EXPECT_TRUE(event.Signal());
        for (auto& w : waiters) w.join();
        EXPECT_EQ(woken.load(), 2) << name;
        EXPECT_FALSE(event.Wait(0)) << name;  // taken, hence reset

        // Signal before the wait: the next wait passes once, the one after does not.
        event.Signal();
        EXPECT_TRUE(event.Wait(0)) << name;
        EXPECT_FALSE(event.Wait(20)) << name;
    }
}

TEST_F(NamedEventTest, FlagsOfAnExistingEventStayAndInitialStateApplies) {
    TNamedEvent first, second;
    bool existed;
    ASSERT_EQ(first.Open("E", true, true, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    ASSERT_EQ(second.Open("E", false, false, existed), TObjectStatus::Ok);
    EXPECT_TRUE(existed);
    // Still manual reset and set: every wait passes.
    EXPECT_TRUE(second.Wait(0));
    EXPECT_TRUE(second.Wait(0));
    EXPECT_TRUE(first.Wait(0));

    TNamedEvent closed;
    EXPECT_FALSE(closed.Signal());
    EXPECT_FALSE(closed.Wait(0));
}

TEST_F(NamedEventTest, TimedWaitsEndUnderAFakeClock) {
    TScopedFakeClock fake;
    TNamedEvent named, unnamed;
    bool existed;
    ASSERT_EQ(named.Open("Fake", true, false, existed), TObjectStatus::Ok);
    ASSERT_EQ(unnamed.Open("", true, false, existed), TObjectStatus::Ok);
    uint64_t start = MonotonicTicks();
    EXPECT_FALSE(named.Wait(100));
    EXPECT_FALSE(unnamed.Wait(100));
    EXPECT_GE(MonotonicTicks() - start, 190u);
}
