// The program KivTray as a real process on the test's own root: a second
// instance ends at once with code 0, and SIGTERM ends the first through the
// shut-down path (KivPlayer is told to close) with code 0.

#include "Tray/App/KivTrayMain.h"

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "SharedIpc/KivIpcClient.h"
#include "Wait.h"

namespace {

class TCommandLog : public TObject {
public:
    explicit TCommandLog(TKivIpc& ipc) : m_Ipc(ipc) {}
    void Dispatch(TObject*, PKivIpcMessage message) { Commands.push_back(m_Ipc.IdToName(message->Command)); }
    bool Has(const std::string& command) const {
        for (const std::string& c : Commands)
            if (c == command)
                return true;
        return false;
    }
    std::vector<std::string> Commands;

private:
    TKivIpc& m_Ipc;
};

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
    TCommandLog log(ipc);
    TKivIpcClient player(nullptr);
    player.SetClientName("Velmor");
    player.OnDispatch = TKivIpcDispatchEvent::Bind(&log, &TCommandLog::Dispatch);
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
