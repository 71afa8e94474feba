#include "KivMediaCommunication/KivSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "KivTest.h"

class KivSyncTest : public KivTest {};

TEST_F(KivSyncTest, MutexOpenLockUnlockAndClose) {
    TKivMutex mutex, other;
    bool existed = true;
    mutex.Open("KivIpc.KIVLINKPC.Mutex", existed);
    EXPECT_FALSE(existed);
    other.Open("KivIpc.KIVLINKPC.Mutex", existed);
    EXPECT_TRUE(existed);
    EXPECT_THROW(mutex.Open("X", existed), EKivAlreadyOpen);

    EXPECT_FALSE(mutex.GetLocked());
    EXPECT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.Lock(-1));
    EXPECT_TRUE(mutex.GetLocked());
    EXPECT_FALSE(other.GetLocked());  // held by the thread, counted by the object that took it
    std::thread([&] { EXPECT_FALSE(other.Lock(50)); }).join();
    mutex.UnLock();
    EXPECT_TRUE(mutex.GetLocked());
    mutex.UnLock();
    EXPECT_FALSE(mutex.GetLocked());
    mutex.UnLock();  // nothing held: nothing happens

    // Close gives back every level, so another thread gets in at once.
    EXPECT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.Lock(0));
    mutex.Close();
    std::thread([&] {
        EXPECT_TRUE(other.Lock(0));
        other.UnLock();
    }).join();
    EXPECT_THROW(mutex.Lock(0), EKivNotOpen);
    try {
        mutex.Lock(0);
    } catch (const EKivNotOpen& e) {
        EXPECT_STREQ(e.what(), "TKivMutex.Lock: Not open");
    }
}

TEST_F(KivSyncTest, AbandonmentIsReportedToTheNextLocker) {
    TKivMutex mutex;
    bool existed;
    mutex.Open("Abandoned", existed);
    std::thread([&] { EXPECT_TRUE(mutex.Lock(0)); }).join();
    bool abandoned = false;
    EXPECT_TRUE(mutex.Lock(1000, abandoned));
    EXPECT_TRUE(abandoned);
    EXPECT_TRUE(mutex.GetAbandoned());
    mutex.UnLock();
    EXPECT_TRUE(mutex.Lock(0, abandoned));
    EXPECT_FALSE(abandoned);
    EXPECT_FALSE(mutex.GetAbandoned());
    mutex.UnLock();
}

TEST_F(KivSyncTest, BusEventsReleaseEveryWaiterAndWorkerEventsOne) {
    TKivEvent bus;
    bool existed;
    bus.Open("KivIpc.KIVLINKPC.Client.3", true, false, existed);
    EXPECT_FALSE(existed);
    std::vector<std::future<bool>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(std::async(std::launch::async, [&] { return bus.Wait(20000); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        // The attaching side: open, signal, close.
        TKivEvent attach;
        attach.Open("KivIpc.KIVLINKPC.Client.3", true, false, existed);
        EXPECT_TRUE(existed);
        attach.Signal();
    }
    for (auto& w : waiters) EXPECT_TRUE(w.get());

    TKivEvent wake;
    wake.Open("", false, false, existed);
    EXPECT_FALSE(wake.Wait(0));
    wake.Signal();
    EXPECT_TRUE(wake.Wait(1000));
    EXPECT_FALSE(wake.Wait(0));

    TKivEvent closed;
    EXPECT_THROW(closed.Signal(), EKivNotOpen);
    EXPECT_THROW(closed.Wait(0), EKivNotOpen);
    EXPECT_THROW(bus.Open("Y", true, false, existed), EKivAlreadyOpen);
}

TEST_F(KivSyncTest, WaitForMultipleObjectsAnyAndAll) {
    TKivEvent a, b;
    bool existed;
    a.Open("", false, false, existed);
    b.Open("B", true, false, existed);
    EXPECT_EQ(KivWaitForMultipleObjects({&a, &b}, false, 0), KIV_WAIT_TIMEOUT);
    b.Signal();
    EXPECT_EQ(KivWaitForMultipleObjects({&a, &b}, false, 1000), KIV_WAIT_OBJECT_0 + 1);
    EXPECT_EQ(KivWaitForMultipleObjects({&a, &b}, true, 50), KIV_WAIT_TIMEOUT);
    a.Signal();
    EXPECT_EQ(KivWaitForMultipleObjects({&a, &b}, true, 1000), KIV_WAIT_OBJECT_0);
    TKivEvent closed;
    EXPECT_EQ(KivWaitForMultipleObjects({&a, &closed}, false, 0), KIV_WAIT_FAILED);
    EXPECT_EQ(KivWaitForMultipleObjects({}, false, 0), KIV_WAIT_FAILED);
}

TEST(KivLock, RecursiveAndExclusiveBetweenThreads) {
    TKivLock lock;
    lock.Enter();
    lock.Enter();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Enter();
        entered = true;
        lock.Leave();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    lock.Leave();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    lock.Leave();
    other.join();
    EXPECT_TRUE(entered.load());
}
