// Another program's client on KivTray's bus, for the tray's end-to-end tests:
// a browser that hands its pairs to the tray through the browsers' own sync
// client, or the player that the tray tells to close.
//
//   kiv_tray_bus_peer <client name>
//
// Reports "ready" once attached, then "got <command>" for every command the
// client receives (flushed at once). Steering, one command a line on standard
// input, each answered with one line (notices received meanwhile may come
// first):
//   wait-tray                  waits (bounded) for "Tray" to attach -> "tray attached" / "tray missing"
//   batch <pc> <device> ...    the pairs as one photo batch         -> "batch <result>"
//   changed <pc> <device>      a changed file (kind 3)              -> "changed"
//   quit                       detaches and ends

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/Nodes/SyncClient.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "SharedIpc/KivIpcClient.h"

namespace {

constexpr int TrayWaitMs = 20000;

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class TPeer : public TObject {
public:
    explicit TPeer(const std::string& name) : m_Ipc(nullptr), m_Client(nullptr) {
        m_Ipc.SetGroupName("KivLinkPC");
        m_Client.SetClientName(name);
        m_Client.OnDispatch = TKivIpcDispatchEvent::Bind(this, &TPeer::Dispatch);
        m_Client.SetIpc(&m_Ipc);
    }
    ~TPeer() override {
        m_Sync.reset();
        m_Client.OnDispatch = nullptr;
    }

    bool Open() { return m_Ipc.Open() && m_Client.GetAttached(); }

    // One command line; false ends the program.
    bool Command(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "wait-tray") {
            Say(WaitForTray() ? "tray attached" : "tray missing");
        } else if (verb == "batch") {
            std::vector<std::string> paths;
            for (std::string path; in >> path;) paths.push_back(path);
            SyncClient().BeginBatch();
            for (size_t i = 0; i + 1 < paths.size(); i += 2) SyncClient().AddToBatch(paths[i], paths[i + 1]);
            Say("batch " + std::to_string(SyncClient().EndBatch()));
        } else if (verb == "changed") {
            std::string pc, device;
            in >> pc >> device;
            SyncClient().SendCommand3(pc, device);
            Say("changed");
        } else if (verb == "quit") {
            return false;
        } else if (!verb.empty()) {
            Say("unknown " + verb);
        }
        return true;
    }

private:
    void Dispatch(TObject*, PKivIpcMessage message) { Say("got " + m_Ipc.IdToName(message->Command)); }

    bool WaitForTray() {
        const uint64_t until = Platform::MonotonicTicks() + TrayWaitMs;
        while (!m_Ipc.IsClientAttached(m_Ipc.NameToId("Tray"))) {
            if (Platform::MonotonicTicks() > until)
                return false;
            Platform::WaitMessage(10);
            Platform::ProcessMessages();
        }
        return true;
    }

    // Made on first use: it registers with "Tray", which must be there.
    TSyncClient& SyncClient() {
        if (!m_Sync) {
            m_Sync = std::make_unique<TSyncClient>(&m_Client, "Tray");
            m_Sync->SetSection(1);
        }
        return *m_Sync;
    }

    TKivIpc m_Ipc;
    TKivIpcClient m_Client;
    std::unique_ptr<TSyncClient> m_Sync;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kiv_tray_bus_peer <client name>\n", stderr);
        return 2;
    }
    TPeer peer(argv[1]);
    if (!peer.Open()) {
        Say("open failed");
        return 1;
    }
    Say("ready");
    std::string buffer;
    int watch = 0;
    watch = Platform::AddFdWatch(STDIN_FILENO, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            Platform::RemoveFdWatch(watch);
            Platform::PostQuitMessage(0);
            return;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!peer.Command(line)) {
                Platform::PostQuitMessage(0);
                return;
            }
        }
    });
    return Platform::RunMessageLoop();
}
