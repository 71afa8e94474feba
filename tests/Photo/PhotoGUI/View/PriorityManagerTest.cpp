// The priority manager on a thread of the test's own, read back as the
// thread's nice value: the normal level at creation, one lowering and one
// restore for nested brackets, the product type's level, a disabled manager
// that changes nothing, and SetEnabled inside a bracket. Where the process
// may not raise a thread again, nothing is ever lowered.

#include "Photo/PhotoGUI/View/PriorityManager.h"

#include <functional>
#include <thread>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/System/ThreadLevel.h"

namespace {

class PriorityManagerTest : public KivTest {
protected:
    // The body runs on a fresh thread, so the test's own stays as it was.
    static void OnThread(const std::function<void()>& body) {
        std::thread thread(body);
        thread.join();
    }
};

TEST(ThreadLevel, LevelsAreTheSettledNiceValues) {
    struct TCase {
        int32_t Level, Nice;
    } const cases[] = {{2, -10}, {1, -5}, {0, 0}, {-1, 5}, {-2, 10}, {-15, 19}, {-3, 19}};
    for (const auto& c : cases) EXPECT_EQ(Platform::NiceOfThreadLevel(c.Level), c.Nice) << c.Level;
}

TEST_F(PriorityManagerTest, NestedBracketsLowerOnceAndRestoreOnce) {
    for (uint8_t product : {0, 1, 2}) {
        SCOPED_TRACE(int(product));
        SetProductType(product);
        OnThread([product] {
            const bool mayReturn = Platform::MayReturnToLevel(TPriorityManager::AboveNormal);
            const int32_t before = Platform::CurrentThreadNice();
            TPriorityManager manager(TPriorityManager::AboveNormal);
            const int32_t normal = mayReturn ? -5 : before;
            EXPECT_EQ(Platform::CurrentThreadNice(), normal) << "applied at once";
            manager.SetEnabled(true);
            const int32_t lowered = !mayReturn ? normal : product == 1 ? 10 : 19;
            manager.Enter();
            EXPECT_EQ(Platform::CurrentThreadNice(), lowered);
            manager.Enter();  // a slide inside a list change
            manager.Leave();
            EXPECT_EQ(Platform::CurrentThreadNice(), lowered) << "the inner Leave keeps it low";
            EXPECT_EQ(manager.Count(), 1);
            manager.Leave();
            EXPECT_EQ(Platform::CurrentThreadNice(), normal) << "the outermost Leave restores";
            EXPECT_EQ(manager.Count(), 0);
        });
    }
}

TEST_F(PriorityManagerTest, ADisabledManagerChangesNothing) {
    OnThread([] {
        TPriorityManager manager(TPriorityManager::AboveNormal);
        const int32_t normal = Platform::CurrentThreadNice();
        manager.Enter();
        EXPECT_EQ(Platform::CurrentThreadNice(), normal);
        EXPECT_EQ(manager.Count(), 0);
        manager.Leave();
        EXPECT_EQ(manager.Count(), 0);
        EXPECT_EQ(Platform::CurrentThreadNice(), normal);
    });
}

// Kept as it always was: SetEnabled inside a bracket resets the count, the
// bracket's Leave takes it below 0, and the next Enter does not lower.
TEST_F(PriorityManagerTest, SetEnabledInsideABracketDrivesTheCountBelowZero) {
    SetProductType(0);
    OnThread([] {
        TPriorityManager manager(TPriorityManager::AboveNormal);
        const int32_t normal = Platform::CurrentThreadNice();
        manager.SetEnabled(true);
        manager.Enter();
        manager.SetEnabled(false);
        EXPECT_EQ(Platform::CurrentThreadNice(), normal) << "disabling restores";
        manager.SetEnabled(true);
        manager.Leave();
        EXPECT_EQ(manager.Count(), -1);
        manager.Enter();
        EXPECT_EQ(manager.Count(), 0);
        EXPECT_EQ(Platform::CurrentThreadNice(), normal) << "not lowered again before the next change";
    });
}

// The bracket's Leave also runs when the work between raises.
TEST_F(PriorityManagerTest, TheBracketLeavesOnFailure) {
    OnThread([] {
        TPriorityManager& manager = PriorityManager();
        const int32_t normal = Platform::CurrentThreadNice();
        manager.SetEnabled(true);
        try {
            TPriorityBracket bracket;
            EXPECT_EQ(manager.Count(), 1);
            throw 1;
        } catch (int) {
        }
        EXPECT_EQ(manager.Count(), 0);
        EXPECT_EQ(Platform::CurrentThreadNice(), normal);
        manager.SetEnabled(false);
    });
}

}  // namespace
