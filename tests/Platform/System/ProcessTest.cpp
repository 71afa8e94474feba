// Starting programs: argument vectors, start failures, waiting and exit codes.

#include "Platform/System/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cctype>

#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/System/WaitObjects.h"
#include "Wait.h"

using namespace Platform;

namespace {

class ProcessStartTest : public KivTest {
protected:
    std::string MakeScript(const std::string& name, const std::string& body, mode_t mode) {
        std::string path = Root() + "/" + name;
        KivTestSupport::WriteFile(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), mode);
        return path;
    }
};

TEST_F(ProcessStartTest, ProgramsThatCannotRunAreReportedAsNotStarted) {
    std::string notExecutable = MakeScript("plain", "exit 0", 0600);
    struct TCase {
        std::string file;
        const char* why;
    } cases[] = {
        {notExecutable, "Permission denied"},
        {Root() + "/missing", "not found"},
        {Root(), "not found"},  // a folder
        {"", "no program"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto process = StartProcess({c.file}, {}, &error);
        EXPECT_FALSE(process) << c.file;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.file << ": " << error;
    }
}

TEST_F(ProcessStartTest, AStartedProgramIsWaitableAndGivesItsExitCode) {
    // Arguments go through unchanged: no shell sees them.
    std::string script =
        MakeScript("exiter", "[ \"$1\" = 'a b;$(x)' ] || exit 1\nsleep 0.2\nexit \"$2\"", 0700);
    auto process = StartProcess({script, "a b;$(x)", "7"});
    ASSERT_TRUE(process);
    EXPECT_GT(process->Pid(), 0);
    EXPECT_GE(process->Fd(), 0);
    int code = -1;
    EXPECT_FALSE(process->GetExitCode(code));
    EXPECT_TRUE(process->IsRunning());
    IWaitable* objects[] = {process.get()};
    EXPECT_EQ(WaitForObjects(objects, false, 5000), WaitObject0);
    EXPECT_TRUE(process->Wait(0));
    EXPECT_TRUE(process->GetExitCode(code));
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(process->Signal(SIGTERM));
}

TEST_F(ProcessStartTest, WaitTimesOutAndAKilledProcessReportsTheSignal) {
    auto process = StartProcess({"/bin/sleep", "30"});
    ASSERT_TRUE(process);
    uint64_t start = MonotonicTicks();
    EXPECT_FALSE(process->Wait(50));
    EXPECT_GE(MonotonicTicks() - start, 50u);
    EXPECT_TRUE(process->Signal(SIGKILL));
    EXPECT_TRUE(process->Wait(5000));
    int code = 0;
    EXPECT_TRUE(process->GetExitCode(code));
    EXPECT_EQ(code, 128 + SIGKILL);
}

TEST_F(ProcessStartTest, AChildWhoseHandleWentIsReapedWhenItEnds) {
    auto process = StartProcess({"/bin/sleep", "0.1"});
    ASSERT_TRUE(process);
    std::string proc = "/proc/" + std::to_string(process->Pid());
    process.reset();
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] { return !KivTestSupport::FileExists(proc); }))
        << "left a zombie";
}

TEST_F(ProcessStartTest, WaitingForIdleIsBoundedAndEndsWhenTheChildEnds) {
    TStartOptions options;
    options.WaitForIdle = true;
    options.IdleTimeoutMs = 200;
    uint64_t start = MonotonicTicks();
    auto sleeper = StartProcess({"/bin/sleep", "30"}, options);
    uint64_t elapsed = MonotonicTicks() - start;
    ASSERT_TRUE(sleeper);
    EXPECT_GE(elapsed, 200u);
    EXPECT_LT(elapsed, 20000u);  // bounded, not the 30 s the child lives
    sleeper->Signal(SIGKILL);
    sleeper->Wait(5000);

    options.IdleTimeoutMs = 20000;
    start = MonotonicTicks();
    auto quick = StartProcess({"/bin/true"}, options);
    ASSERT_TRUE(quick);
    EXPECT_LT(MonotonicTicks() - start, 15000u);  // ended by the child, not the 20 s bound
    EXPECT_TRUE(quick->Wait(5000));
}

TEST_F(ProcessStartTest, ExeNamesResolveToTheExecutableBesideTheProgram) {
    std::string program = MakeScript("KivPhoto", "exit 0", 0700);
    EXPECT_EQ(ResolveProgram(program), program);
    EXPECT_EQ(ResolveProgram(Root() + "/KivPhoto.exe"), program);
    EXPECT_EQ(ResolveProgram(Root() + "/KIVPHOTO.EXE"), program);
    std::string upper = Root() + "/KIVPHOTO.EXE";
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ResolveProgram(upper), program);
    EXPECT_EQ(ResolveProgram(Root() + "/KivTray.exe"), "");
    EXPECT_EQ(ResolveProgram(""), "");

    std::string self = ExecutablePath();
    std::string name = self.substr(self.find_last_of('/') + 1);
    EXPECT_EQ(ExecutableFolder() + "/" + name, self);
    EXPECT_EQ(ResolveProgram(name + ".exe"), self);
    EXPECT_EQ(ResolveProgram(name), self);
    EXPECT_EQ(ResolveProgram("NoSuchProgram.exe"), "");
}

TEST(ProcessCommandLine, SplitsOnBlanksAndQuotesWithoutAShell) {
    struct TCase {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x\" -p", {"C:\\Program Files\\x", "-p"}},
        {"say \"\"\"hi\"\"\"", {"say", "\"hi\""}},
        {"empty \"\" end", {"empty", "", "end"}},
        {"a;rm -rf $HOME|b", {"a;rm", "-rf", "$HOME|b"}},
        {"mid\"dle part\"s", {"middle parts"}},
        {"open \"unterminated", {"open", "unterminated"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
