#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "ChildProcess.h"
#include "Wait.h"

using namespace KivTestSupport;

TEST(ChildProcessTest, TalksLineByLineAndReportsTheEndOfItsOutput) {
    TChildProcess cat({"/bin/cat"});
    EXPECT_EQ(cat.Ask("hello"), "hello");
    EXPECT_EQ(cat.Ask("two words"), "two words");
    // cat blocks on its input: proven by the kernel's view, not by a sleep.
    EXPECT_TRUE(WaitUntilBlocked(cat.Pid()));
    cat.CloseInput();
    EXPECT_EQ(cat.ReadLine(), "<eof>");
    EXPECT_TRUE(cat.Wait());
    EXPECT_EQ(cat.ExitCode(), 0);
}

TEST(ChildProcessTest, KillEndsTheChildAndABoundedReadDoesNotHang) {
    TChildProcess cat({"/bin/cat"});
    EXPECT_EQ(cat.ReadLine(50), "<no answer>");
    cat.Kill();
    EXPECT_FALSE(cat.Running());
    EXPECT_TRUE(WIFSIGNALED(cat.Status()));
    EXPECT_THROW(cat.Send("gone"), std::runtime_error);
    EXPECT_THROW(TChildProcess({"/nonexistent/program"}), std::runtime_error);
}

TEST(WaitTest, WaitUntilSeesAnOutcomeOfAnotherThreadAndGivesUpAtItsBound) {
    std::atomic<bool> flag{false};
    std::thread setter([&] { flag = true; });
    EXPECT_TRUE(WaitUntil([&] { return flag.load(); }));
    setter.join();
    EXPECT_FALSE(WaitUntil([] { return false; }, 20));
}
