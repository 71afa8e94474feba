// The program KivTray as a real process on the test's own root: a second
// instance ends at once with code 0, and SIGTERM ends the first through the
// shut-down path (KivPlayer is told to close) with code 0.

#include "Tray/App/KivTrayMain.h"

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "SharedIpc/KivIpcClient.h"
#include "TrayBusInbox.h"
#include "Wait.h"

namespace {

bool Pump(const std::function<bool()>& done) {
    return KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return done();
    });
}

}  // namespace

class KivTrayMainTest : public KivTest {};

TEST_F(KivTrayMainTest, ASecondInstanceEndsAtOnceAndSigtermClosesKivPlayerAndEndsWithZero) {
    TKivIpc ipc(nullptr);
    ipc.SetGroupName("KivLinkPC");
    TTrayBusInbox log(&ipc);
    TKivIpcClient player(nullptr);
    player.SetClientName("Velmor");
    player.OnDispatch = TKivIpcDispatchEvent::Bind(&log, &TTrayBusInbox::Dispatch);
    player.SetIpc(&ipc);
    ASSERT_TRUE(ipc.Open());

    KivTestSupport::TChildProcess tray({KIV_TRAY_PROGRAM, "HIDDEN"}, {false, false, false});
    ASSERT_TRUE(Pump([&] { return ipc.IsClientAttached(ipc.NameToId("Tray")); }));
    ASSERT_TRUE(Pump([&] { return log.Has("OnOpen"); }));

    KivTestSupport::TChildProcess second({KIV_TRAY_PROGRAM, "HIDDEN"}, {false, false, false});
    ASSERT_TRUE(second.Wait());
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(ipc.IsClientAttached(ipc.NameToId("Tray")));

    tray.Signal(SIGTERM);
    ASSERT_TRUE(Pump([&] { return log.Has("Close") && log.Has("OnClose"); }));
    ASSERT_TRUE(tray.Wait());
    EXPECT_EQ(tray.ExitCode(), 0);
    EXPECT_FALSE(ipc.IsClientAttached(ipc.NameToId("Tray")));
    player.OnDispatch = nullptr;
}

// Against the centre simulator on the test's share: KivTray connects by
// itself, tells every bus client, and on SIGTERM says "ClientDisconnected"
// to the centre and "Close" to KivPlayer before it ends with code 0.
TEST_F(KivTrayMainTest, ConnectsToTheCentreAndSaysGoodbyeOnSigterm) {
    const std::string share = DriveE() + "/zq-share";
    std::filesystem::create_directories(share);
    KivTestSupport::TChildProcess centre({KIV_CENTRE_SIM, "--share", share});
    ASSERT_NE(centre.WaitForLine("ready"), "");

    TKivIpc ipc(nullptr);
    ipc.SetGroupName("KivLinkPC");
    TTrayBusInbox log(&ipc);
    TKivIpcClient player(nullptr);
    player.SetClientName("Velmor");
    player.OnDispatch = TKivIpcDispatchEvent::Bind(&log, &TTrayBusInbox::Dispatch);
    player.SetIpc(&ipc);
    ASSERT_TRUE(ipc.Open());

    KivTestSupport::TChildProcess tray({KIV_TRAY_PROGRAM, "HIDDEN"}, {false, false, false});
    ASSERT_TRUE(Pump([&] { return log.Has("KivLinkMediaConnection"); }));
    ASSERT_NE(centre.WaitForLine("got ClientConnected"), "");

    tray.Signal(SIGTERM);
    ASSERT_NE(centre.WaitForLine("got ClientDisconnected"), "");
    ASSERT_TRUE(Pump([&] { return log.Has("Close"); }));
    ASSERT_TRUE(tray.Wait());
    EXPECT_EQ(tray.ExitCode(), 0);
    player.OnDispatch = nullptr;
}
