// Starting programs through the runtime package.

#include "KivMediaCommunication/KivProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "KivMediaCommunication/KivSync.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Wait.h"

namespace {

class KivProcessTest : public KivTest {
protected:
    std::string Script(const std::string& name, const std::string& body, mode_t mode = 0700) {
        std::string path = Root() + "/" + name;
        KivTestSupport::WriteFile(path, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), mode);
        return path;
    }
};

TEST_F(KivProcessTest, ExecuteStartsWithSplitParametersAndIsWaitable) {
    std::string out = Root() + "/args.txt";
    std::string program =
        Script("KivArgs", "for a in \"$@\"; do echo \"[$a]\"; done > '" + out + "'\nexit 4");
    uint64_t start = Platform::MonotonicTicks();
    auto process = TKivProcess::Execute(Root() + "/KivArgs.exe", "-a \"two words\" $(id);x", false,
                                        NORMAL_PRIORITY_CLASS, SW_SHOWNORMAL, true, 20000);
    ASSERT_TRUE(process);
    EXPECT_LT(Platform::MonotonicTicks() - start, 10000u);  // ended before going idle: no full wait
    EXPECT_EQ(KivWaitForMultipleObjects({process.get()}, false, 5000), KIV_WAIT_OBJECT_0);
    int code = -1;
    EXPECT_TRUE(process->GetExitCode(code));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(KivTestSupport::ReadFile(out), "[-a]\n[two words]\n[$(id);x]\n");
}

TEST_F(KivProcessTest, ProgramsThatCannotRunAreNotStarted) {
    std::string plain = Script("Plain", "exit 0", 0600);
    EXPECT_FALSE(TKivProcess::Execute(plain, "", false, NORMAL_PRIORITY_CLASS, SW_SHOWNORMAL, true, 100));
    EXPECT_FALSE(TKivProcess::ExecuteAsync(Root() + "/Missing.exe", "", false, NORMAL_PRIORITY_CLASS,
                                           SW_SHOWNORMAL, true));
    EXPECT_FALSE(KivWinExec("\"" + plain + "\" x", SW_SHOWNORMAL));
    EXPECT_FALSE(KivWinExec("", SW_SHOWNORMAL));
}

TEST_F(KivProcessTest, ExecuteAsyncReturnsAtOnceAndTheProgramCanBeEnded) {
    std::string sleeper = Script("Sleeper", "exec sleep 30");
    uint64_t start = Platform::MonotonicTicks();
    auto process = TKivProcess::ExecuteAsync(sleeper, "", false, NORMAL_PRIORITY_CLASS, SW_SHOWNORMAL, true);
    ASSERT_TRUE(process);
    EXPECT_GT(process->GetProcessId(), 0);
    EXPECT_EQ(KivWaitForMultipleObjects({process.get()}, false, 50), KIV_WAIT_TIMEOUT);
    EXPECT_LT(Platform::MonotonicTicks() - start, 20000u);  // did not wait for the 30 s sleeper
    int code;
    EXPECT_FALSE(process->GetExitCode(code));
    EXPECT_TRUE(process->Terminate());
    EXPECT_TRUE(process->Wait(5000));
}

TEST_F(KivProcessTest, WinExecTakesTheProgramFromTheCommandLine) {
    std::string out = Root() + "/ran.txt";
    std::string program = Script("Runner", "echo \"$1\" > '" + out + "'");
    ASSERT_TRUE(KivWinExec("\"" + program + "\" \"hello there\"", SW_SHOWNORMAL));
    KivTestSupport::WaitUntil([&] { return KivTestSupport::ReadFile(out) == "hello there\n"; });
    EXPECT_EQ(KivTestSupport::ReadFile(out), "hello there\n");
}

}  // namespace
