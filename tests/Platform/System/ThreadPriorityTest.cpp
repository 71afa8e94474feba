#include "Platform/System/ThreadPriority.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Platform;

// Each thread has its own priority: lowering a worker leaves its creator alone.
TEST(ThreadPriorityTest, LowestIsTheCallingThreadsAlone) {
    const TThreadPriority before = GetCurrentThreadPriority();
    TThreadPriority inWorker = TThreadPriority::Normal;
    std::thread worker([&] { inWorker = SetCurrentThreadPriority(TThreadPriority::Lowest); });
    worker.join();
    EXPECT_EQ(inWorker, TThreadPriority::Lowest);
    EXPECT_EQ(GetCurrentThreadPriority(), before);
}

// Lowering always works; a raise that needs privilege degrades to what is
// allowed instead of failing, and never answers more than was asked.
TEST(ThreadPriorityTest, StepsDownAndDegradesWhenRaised) {
    std::thread worker([] {
        EXPECT_EQ(SetCurrentThreadPriority(TThreadPriority::BelowNormal), TThreadPriority::BelowNormal);
        EXPECT_EQ(GetCurrentThreadPriority(), TThreadPriority::BelowNormal);
        const TThreadPriority raised = SetCurrentThreadPriority(TThreadPriority::Highest);
        EXPECT_LE(int(raised), int(TThreadPriority::Highest));
        EXPECT_EQ(GetCurrentThreadPriority(), raised);
        EXPECT_EQ(SetCurrentThreadPriority(TThreadPriority::Lowest), TThreadPriority::Lowest);
    });
    worker.join();
}
