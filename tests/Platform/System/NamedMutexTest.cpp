#include "Platform/System/NamedMutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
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
    ASSERT_EQ(peer.Ask("lock 0"), "locked");  // recursive in the peer too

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
    std::thread other([&] {
        EXPECT_EQ(unnamed2.Lock(0), TLockResult::Locked);
        EXPECT_TRUE(unnamed2.Unlock());
    });
    other.join();
}

namespace {

// The scheduling state of a process ('S': asleep in a wait), from /proc.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    uint64_t end = MonotonicTicks() + uint64_t(timeoutMs);
    while (!done()) {
        if (MonotonicTicks() >= end)
            return false;
        usleep(200);
    }
    return true;
}

}  // namespace

// The waiter that an unlock wakes is killed before it takes the mutex, while
// the unlocker takes the mutex back at once (as another process of a bus group
// would) and gives it back later. No other waiter may be left asleep on the
// free mutex. Each round three waiter processes queue up one after the other,
// the first is killed and replaced; KIV_LOST_WAKEUP_KILLS sets the number of
// rounds (2,000 for the full run).
TEST_F(NamedMutexTest, AWaiterKilledAsItIsWokenLeavesNoOtherWaiterAsleep) {
    int kills = 200;
    if (const char* text = std::getenv("KIV_LOST_WAKEUP_KILLS"))
        kills = std::max(1, std::atoi(text));
    const std::string name = "KivIpc.LostWakeUp.Mutex";
    constexpr int Waiters = 3;
    TNamedMutex mutex;
    bool existed;
    ASSERT_EQ(mutex.Open(name, existed), TObjectStatus::Ok);

    // Steering of the waiters: a waiter locks once per new value of its Go,
    // after setting Trying to it, and reports 1 + the TLockResult in Got.
    struct TShared {
        std::atomic<int> Go[Waiters];
        std::atomic<int> Trying[Waiters];
        std::atomic<int> Got[Waiters];
    };
    auto* shared = static_cast<TShared*>(
        mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(static_cast<void*>(shared), MAP_FAILED);
    pid_t waiters[Waiters] = {};
    auto startWaiter = [&](int i) {
        shared->Go[i] = 0;
        shared->Trying[i] = 0;
        shared->Got[i] = 0;
        pid_t pid = fork();
        if (pid == 0) {
            TNamedMutex mine;
            bool existedToo;
            if (mine.Open(name, existedToo) != TObjectStatus::Ok)
                _exit(1);
            for (int seen = 0;;) {
                while (shared->Go[i] == seen) usleep(100);
                seen = shared->Go[i];
                shared->Trying[i] = seen;
                TLockResult result = mine.Lock(-1);
                shared->Got[i] = 1 + int(result);
                mine.Unlock();
            }
        }
        waiters[i] = pid;
        return pid > 0;
    };
    struct TReaper {
        pid_t* Pids;
        ~TReaper() {
            for (int i = 0; i < Waiters; ++i)
                if (Pids[i] > 0) {
                    kill(Pids[i], SIGKILL);
                    waitpid(Pids[i], nullptr, 0);
                }
        }
    } reaper{waiters};
    for (int i = 0; i < Waiters; ++i) ASSERT_TRUE(startWaiter(i));

    for (int round = 1; round <= kills; ++round) {
        TLockResult held = mutex.Lock(-1);
        ASSERT_TRUE(held == TLockResult::Locked || held == TLockResult::Abandoned);
        int victim = round % Waiters;
        for (int k = 0; k < Waiters; ++k) {
            int i = (victim + k) % Waiters;
            shared->Got[i] = 0;
            shared->Go[i] = round;
            // Queued in order: each sleeps in the lock before the next comes.
            WaitUntil([&] { return shared->Trying[i] == round && ProcessState(waiters[i]) == 'S'; }, 10000);
        }
        ASSERT_TRUE(mutex.Unlock());
        TLockResult again = mutex.Lock(0);
        kill(waiters[victim], SIGKILL);
        waitpid(waiters[victim], nullptr, 0);
        waiters[victim] = 0;
        if (again != TLockResult::TimedOut) {
            ASSERT_TRUE(mutex.Unlock());
        }
        bool woken = WaitUntil(
            [&] {
                for (int i = 0; i < Waiters; ++i)
                    if (i != victim && shared->Got[i] == 0)
                        return false;
                return true;
            },
            20000);
        ASSERT_TRUE(woken) << "round " << round << ": a waiter was left asleep on a free mutex";
        for (int i = 0; i < Waiters; ++i) {
            if (i != victim) {
                EXPECT_TRUE(shared->Got[i] == 1 + int(TLockResult::Locked) ||
                            shared->Got[i] == 1 + int(TLockResult::Abandoned));
            }
        }
        ASSERT_TRUE(startWaiter(victim));
    }
    munmap(shared, sizeof(TShared));
}
