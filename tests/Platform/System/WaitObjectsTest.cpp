#include "Platform/System/WaitObjects.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "KivTest.h"
#include "PeerProcess.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NamedEvent.h"

using namespace Platform;

class WaitObjectsTest : public KivTest {};

TEST_F(WaitObjectsTest, AnyEndsOnAnEventOrOnTheEndOfAProcess) {
    TNamedEvent attached;
    bool existed;
    ASSERT_EQ(attached.Open("KivIpc.G.Client.5", true, false, existed), TObjectStatus::Ok);

    // The end of a started program ends the wait (the bus's WaitForClient).
    TKobjPeer peer(KOBJ_PEER);
    int pidfd = int(syscall(SYS_pidfd_open, peer.Pid(), 0));
    ASSERT_GE(pidfd, 0);
    TPidfdWaitable process(pidfd);
    EXPECT_EQ(WaitForObjects({&attached, &process}, false, 0), WaitTimeout);
    auto waiting = std::async(std::launch::async, [&] {
        return WaitForObjects({&attached, &process}, false, 20000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.Kill();
    EXPECT_EQ(waiting.get(), WaitObject0 + 1);

    // The event ends it too; with both signalled the lower index answers.
    waiting = std::async(std::launch::async, [&] {
        TNamedEvent other;
        bool existed;
        other.Open("KivIpc.G.Client.5", true, false, existed);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.Signal();
        return WaitObject0;
    });
    TNamedEvent never;
    ASSERT_EQ(never.Open("Never", true, false, existed), TObjectStatus::Ok);
    EXPECT_EQ(WaitForObjects({&never, &attached}, false, 20000), WaitObject0 + 1);
    waiting.get();
    EXPECT_EQ(WaitForObjects({&attached, &process}, false, 0), WaitObject0);
    close(pidfd);
}

TEST_F(WaitObjectsTest, AllWaitsForEveryObjectAndTakesAutoResetSignals) {
    TNamedEvent a, b, manual;
    bool existed;
    ASSERT_EQ(a.Open("", false, false, existed), TObjectStatus::Ok);
    ASSERT_EQ(b.Open("B", false, false, existed), TObjectStatus::Ok);
    ASSERT_EQ(manual.Open("", true, true, existed), TObjectStatus::Ok);
    a.Signal();
    uint64_t start = MonotonicTicks();
    // A set manual event and a set auto event do not make the wait spin while b is unset.
    EXPECT_EQ(WaitForObjects({&a, &b, &manual}, true, 150), WaitTimeout);
    EXPECT_GE(MonotonicTicks() - start, 140u);
    EXPECT_TRUE(a.TryWait(false));  // not taken by a wait that failed

    auto later = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        b.Signal();
    });
    EXPECT_EQ(WaitForObjects({&a, &b, &manual}, true, 20000), WaitObject0);
    later.get();
    EXPECT_FALSE(a.TryWait(false));
    EXPECT_FALSE(b.TryWait(false));
    EXPECT_TRUE(manual.TryWait(false));
}

TEST_F(WaitObjectsTest, BadArgumentsFailAndTimeoutsUseRealTime) {
    EXPECT_EQ(WaitForObjects({}, false, 0), WaitFailed);
    EXPECT_EQ(WaitForObjects({nullptr}, true, 0), WaitFailed);
    TScopedFakeClock fake;
    TNamedEvent e;
    bool existed;
    ASSERT_EQ(e.Open("", true, false, existed), TObjectStatus::Ok);
    uint64_t start = MonotonicTicks();
    EXPECT_EQ(WaitForObjects({&e}, false, 60), WaitTimeout);
    EXPECT_GE(MonotonicTicks() - start, 55u);
    // A closed event cannot give a descriptor: the wait still ends on time.
    TNamedEvent closed;
    EXPECT_EQ(WaitForObjects({&closed}, false, 30), WaitTimeout);
}
