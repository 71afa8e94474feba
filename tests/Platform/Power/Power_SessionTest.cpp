// A program on the power service in a process of its own: SIGTERM ends its
// session through its handler, and under a private X server its screen-saver
// hold reaches both the X server and the desktop's screen saver and ends with
// the program.

#include <sys/wait.h>

#include <csignal>

#include "Platform/Windowing/ScreenSaver.h"
#include "PowerTestSupport.h"
#include "XvfbServer.h"

using namespace Platform;

namespace {

class PowerSessionTest : public PowerBusTest {
protected:
    std::unique_ptr<KivTestSupport::TChildProcess> StartClient(const std::string& option = "") {
        // The client finds the buses as a program of the desktop does.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", m_Bus->Address().c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", m_Bus->Address().c_str(), 1);
        auto client = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_POWER_CLIENT_PEER, Root() + "/c", option});
        EXPECT_EQ(client->ReadLine(), "ready");
        return client;
    }
};

TEST_F(PowerSessionTest, SigtermEndsTheSessionThroughTheHandler) {
    auto client = StartClient();
    EXPECT_TRUE(FakeHolds("shutdown:delay:KivPowerClient"));
    client->Signal(SIGTERM);
    EXPECT_EQ(client->ReadLine(), "query-end-session");
    EXPECT_EQ(client->ReadLine(), "bye");
    ASSERT_TRUE(client->Wait());
    EXPECT_EQ(client->ExitCode(), 0);
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] { return !FakeHolds("KivPowerClient"); }));
}

TEST_F(PowerSessionTest, SigtermWithoutAWindowToTellEndsTheProgramAsSigtermDoes) {
    auto client = StartClient("--no-window");
    client->Signal(SIGTERM);
    ASSERT_TRUE(client->Wait());
    EXPECT_TRUE(WIFSIGNALED(client->Status()) && WTERMSIG(client->Status()) == SIGTERM) << client->Status();
}

TEST_F(PowerSessionTest, ScreenSaverHoldReachesTheXServerAndEndsWithTheProgram) {
    TXvfbServer xvfb;
    if (!xvfb.Available())
        GTEST_SKIP() << xvfb.Why();
    setenv("DISPLAY", xvfb.Display().c_str(), 1);

    {
        Windowing::TScreenSaverSuspension suspension;
        EXPECT_TRUE(suspension.Suspend());
        EXPECT_TRUE(suspension.Suspended());
        EXPECT_TRUE(suspension.Resume());
        EXPECT_FALSE(suspension.Suspended());
    }

    auto client = StartClient();
    EXPECT_EQ(client->Ask("hold"), "hold 1");
    EXPECT_EQ(Fake("screensaver"), "active 1");
    client->Signal(SIGTERM);
    EXPECT_EQ(client->WaitForLine("bye"), "bye");
    ASSERT_TRUE(client->Wait());
    EXPECT_EQ(Fake("screensaver"), "active 0");
}

}  // namespace
