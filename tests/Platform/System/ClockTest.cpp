#include "Platform/System/Clock.h"

#include <gtest/gtest.h>

using Platform::Clock;
using Platform::TScopedFakeClock;

TEST(Clock, FakeClockMovesOnlyWhenAdvancedAndTellsListeners) {
    TScopedFakeClock fake(5000);
    EXPECT_TRUE(Clock().IsFake());
    EXPECT_EQ(Clock().Ticks(), 5000u);
    std::vector<uint64_t> seen;
    int token = fake->AddListener([&](uint64_t now) { seen.push_back(now); });
    Clock().Sleep(250);
    fake->Advance(50);
    fake->RemoveListener(token);
    fake->Advance(1);
    EXPECT_EQ(Clock().Ticks(), 5301u);
    EXPECT_EQ(seen, (std::vector<uint64_t>{5250, 5300}));
}

TEST(Clock, RealClockIsRestoredAndMonotonic) {
    { TScopedFakeClock fake(1); }
    EXPECT_FALSE(Clock().IsFake());
    uint64_t a = Clock().Ticks();
    Clock().Sleep(5);
    EXPECT_GE(Clock().Ticks(), a + 5);
}
