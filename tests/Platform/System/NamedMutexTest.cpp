#include "Platform/System/NamedMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "KivTest.h"
#include "PeerProcess.h"
#include "Platform/System/Clock.h"
#include "Platform/System/RuntimeDir.h"

using namespace Platform;

class NamedMutexTest : public KivTest {};

TEST_F(NamedMutexTest, RecursivePerThreadWithTimeouts) {
    TNamedMutex mutex;
    bool existed = true;
    ASSERT_EQ(mutex.Open("KivIpc.G.Mutex", existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    EXPECT_EQ(mutex.Lock(0), TLockResult::Locked);
    EXPECT_EQ(mutex.Lock(-1), TLockResult::Locked);
    EXPECT_EQ(mutex.Lock(100), TLockResult::Locked);
    EXPECT_EQ(mutex.LockCount(), 3);

    // Another thread, through another handle of the same process, is kept out.
    std::thread other([] {
        TNamedMutex mine;
        bool existed = false;
        ASSERT_EQ(mine.Open("KivIpc.G.Mutex", existed), TObjectStatus::Ok);
        EXPECT_TRUE(existed);
        EXPECT_EQ(mine.Lock(0), TLockResult::TimedOut);
        uint64_t start = MonotonicTicks();
        EXPECT_EQ(mine.Lock(150), TLockResult::TimedOut);
        EXPECT_GE(MonotonicTicks() - start, 140u);
        EXPECT_FALSE(mine.Unlock());
    });
    other.join();

    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
    std::thread after([] {
        TNamedMutex mine;
        bool existed;
        ASSERT_EQ(mine.Open("KivIpc.G.Mutex", existed), TObjectStatus::Ok);
        EXPECT_EQ(mine.Lock(0), TLockResult::Locked);
        EXPECT_TRUE(mine.Unlock());
    });
    after.join();
}

TEST_F(NamedMutexTest, TwoProcessesContendWithTimeouts) {
    TKobjPeer peer(KOBJ_PEER);
    TNamedMutex mutex;
    bool existed;
    ASSERT_EQ(mutex.Open("KivIpc.e.C:/X/KIVPHOTO.EXE", existed), TObjectStatus::Ok);
    ASSERT_EQ(peer.Ask("mutex KivIpc.e.C:/X/KIVPHOTO.EXE"), "existed 1");
    ASSERT_EQ(peer.Ask("lock 0"), "locked");
    ASSERT_EQ(peer.Ask("lock 0"), "locked");   // recursive in the peer too

    EXPECT_EQ(mutex.Lock(0), TLockResult::TimedOut);
    uint64_t start = MonotonicTicks();
    EXPECT_EQ(mutex.Lock(200), TLockResult::TimedOut);
    EXPECT_GE(MonotonicTicks() - start, 190u);

    // A waiting locker gets it as soon as the peer gives back its last level.
    auto waiter = std::async(std::launch::async, [&] { return mutex.Lock(10000); });
    ASSERT_EQ(peer.Ask("unlock"), "ok");
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ASSERT_EQ(peer.Ask("unlock"), "ok");
    EXPECT_EQ(waiter.get(), TLockResult::Locked);
    // The waiter thread ended holding it: the next locker is told.
    EXPECT_EQ(peer.Ask("lock 2000"), "abandoned");
    EXPECT_EQ(peer.Ask("unlock"), "ok");
    EXPECT_EQ(peer.Ask("lock 0"), "locked");
    EXPECT_EQ(mutex.Lock(100), TLockResult::TimedOut);
    EXPECT_EQ(peer.Ask("unlock"), "ok");
    EXPECT_EQ(mutex.Lock(100), TLockResult::Locked);
    EXPECT_EQ(peer.Ask("lock 100"), "timeout");
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(peer.Ask("lock 100"), "locked");
}

TEST_F(NamedMutexTest, KillingTheOwnerPassesTheMutexOnAsAbandoned) {
    TNamedMutex mutex;
    bool existed;
    ASSERT_EQ(mutex.Open("KivIpc.KIVLINKPC.Mutex", existed), TObjectStatus::Ok);

    // Killed while a locker waits: the waiter is let in at once and told.
    TKobjPeer peer(KOBJ_PEER);
    ASSERT_EQ(peer.Ask("mutex KivIpc.KIVLINKPC.Mutex"), "existed 1");
    ASSERT_EQ(peer.Ask("lock -1"), "locked");
    auto waiter = std::async(std::launch::async, [&] {
        TLockResult result = mutex.Lock(20000);
        EXPECT_TRUE(mutex.Unlock());
        return result;
    });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
    uint64_t killed = MonotonicTicks();
    peer.Kill();
    EXPECT_EQ(waiter.get(), TLockResult::Abandoned);
    EXPECT_LT(MonotonicTicks() - killed, 5000u);

    // Killed while nobody waits: the next Lock is told once, later ones are plain.
    TKobjPeer second(KOBJ_PEER);
    ASSERT_EQ(second.Ask("mutex KivIpc.KIVLINKPC.Mutex"), "existed 1");
    ASSERT_EQ(second.Ask("lock 0"), "locked");
    ASSERT_EQ(second.Ask("lock 0"), "locked");
    second.Kill();
    EXPECT_EQ(mutex.Lock(5000), TLockResult::Abandoned);
    EXPECT_EQ(mutex.LockCount(), 1);
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.Lock(0), TLockResult::Locked);
    EXPECT_TRUE(mutex.Unlock());
}

TEST_F(NamedMutexTest, AProcessMutexProvesLivenessAndAStaleOneIsNeverTrusted) {
    const std::string name = "KivIpc.KIVLINKPC.Mutex.7";
    TKobjPeer peer(KOBJ_PEER);
    ASSERT_EQ(peer.Ask("mutex " + name), "existed 0");
    ASSERT_EQ(peer.Ask("lock -1"), "locked");

    // IsProcessAlive: create-or-open and close at once; existed means alive.
    auto alive = [&] {
        TNamedMutex probe;
        bool existed = false;
        EXPECT_EQ(probe.Open(name, existed), TObjectStatus::Ok);
        return existed;
    };
    EXPECT_TRUE(alive());
    EXPECT_TRUE(alive());
    peer.Kill();
    EXPECT_FALSE(alive());
    EXPECT_FALSE(alive());

    // A stale file left by a killed owner (still marked as owned by it, even
    // scribbled over) is reinitialised: a fresh, unowned mutex.
    TKobjPeer second(KOBJ_PEER);
    ASSERT_EQ(second.Ask("mutex " + name), "existed 0");
    ASSERT_EQ(second.Ask("lock -1"), "locked");
    second.Kill();
    std::string path = RuntimeDir() + "/" + NamedObjectFileName(TObjectKind::Mutex, name);
    ASSERT_TRUE(KivTestSupport::FileExists(path));
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(40);
        f.write("garbage!", 8);
    }
    TNamedMutex mine;
    bool existed = true;
    ASSERT_EQ(mine.Open(name, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    EXPECT_EQ(mine.Lock(0), TLockResult::Locked);
    EXPECT_TRUE(mine.Unlock());
    mine.Close();
    EXPECT_FALSE(KivTestSupport::FileExists(path));
}

TEST_F(NamedMutexTest, AThreadEndingWhileOwningAbandonsAndUnnamedMutexesArePrivate) {
    TNamedMutex mutex;
    bool existed;
    ASSERT_EQ(mutex.Open("", existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    std::thread owner([&] { EXPECT_EQ(mutex.Lock(0), TLockResult::Locked); });
    owner.join();
    EXPECT_EQ(mutex.Lock(1000), TLockResult::Abandoned);
    EXPECT_TRUE(mutex.Unlock());
    // The object counted the dead thread's level too; Unlock gave back ours only.
    EXPECT_EQ(mutex.Lock(0), TLockResult::Locked);

    TNamedMutex unnamed2;
    ASSERT_EQ(unnamed2.Open("", existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    std::thread other([&] { EXPECT_EQ(unnamed2.Lock(0), TLockResult::Locked); EXPECT_TRUE(unnamed2.Unlock()); });
    other.join();
}
