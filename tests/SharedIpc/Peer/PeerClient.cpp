// Peer modes with bus clients, nodes and program start (see BusPeer.cpp). The
// status file holds "ready" and then one line per event, rewritten whole.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "SharedIpc/CustomNode.h"
#include "SharedIpc/KivIpcClient.h"
#include "SharedIpc/KivPlayerIpc.h"
#include "TestIpc.h"

namespace {

class TPeerLog {
public:
    explicit TPeerLog(std::string path) : m_Path(std::move(path)) {}
    void Add(const std::string& line) {
        m_Text += line + "\n";
        std::string temp = m_Path + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            out << m_Text;
        }
        std::filesystem::rename(temp, m_Path);
    }

private:
    std::string m_Path;
    std::string m_Text;
};

std::string Printable(std::span<const uint8_t> bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < 64; ++i)
        text += bytes[i] >= 32 && bytes[i] < 127 ? char(bytes[i]) : '.';
    return text;
}

// Logs every message and answers the commands tests send.
class TPeerClient : public TObject {
public:
    TPeerClient(TKivIpc& ipc, TPeerLog& log) : m_Ipc(ipc), m_Log(log) {}

    void Dispatch(TObject* sender, PKivIpcMessage message) {
        auto* client = static_cast<TKivIpcClient*>(sender);
        std::string command = m_Ipc.IdToName(message->Command);
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        std::string line = command + " from=" + m_Ipc.IdToName(message->Sender) +
                           " seq=" + std::to_string(message->Sequence) + " call=" +
                           std::to_string(!TKivIpcClient::IsNotification(message)) +
                           " size=" + std::to_string(message->Size);
        if ((command == "OnNotify" || command == "OnCall" || command == "OnResult") &&
            payload.size() >= KivIpcLayout::MessageHeadSize) {
            KivIpcLayout::TMessageRecord inner;
            std::memcpy(&inner, payload.data(), sizeof inner);
            line += " inner=" + m_Ipc.IdToName(inner.Command) + ":" + m_Ipc.IdToName(inner.Sender) + ">" +
                    m_Ipc.IdToName(inner.Target) + " state=" + std::to_string(inner.State);
            if (command == "OnResult" && payload.size() > KivIpcLayout::MessageHeadSize)
                line += " data=" + Printable(payload.subspan(KivIpcLayout::MessageHeadSize));
        } else {
            line += " text=" + Printable(payload);
        }
        m_Log.Add(line);
        if (command == "Echo") {
            client->Reply(message, payload.data(), message->Size);
        } else if (command == "Slow") {
            Platform::Clock().Sleep(600);
            client->Reply(message, "late", 4);
            m_Log.Add("replied");
        } else if (command == "Raise") {
            throw std::runtime_error("handler raised");
        } else if (command == "Publish") {
            std::string text(payload.begin(), payload.end());
            m_Ipc.SetProperty(client->GetNameId(), m_Ipc.NameToId("Greeting"), text.data(),
                              static_cast<uint32_t>(text.size()));
            m_Log.Add("published");
        }
    }

private:
    TKivIpc& m_Ipc;
    TPeerLog& m_Log;
};

// Runs the loop until <status>.quit exists (at most 60 s).
void Loop(const std::string& status, TPeerLog& log) {
    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    while (!std::filesystem::exists(status + ".quit") && Platform::MonotonicTicks() < deadline) {
        Platform::WaitMessage(20);
        try {
            Platform::ProcessMessages();
        } catch (const std::exception& error) {
            log.Add(std::string("raised ") + error.what());
        }
    }
}

int RunBus(int argc, char** argv) {
    if (argc < 5)
        return 2;
    std::string status = argv[3];
    TPeerLog log(status);
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(argv[2]);
    TPeerClient handler(ipc, log);
    TKivIpcClient client(nullptr);
    client.SetClientName(argv[4]);
    if (argc >= 6)
        client.SetClientTypes(argv[5]);
    client.OnDispatch = TKivIpcDispatchEvent::Bind(&handler, &TPeerClient::Dispatch);
    client.SetIpc(&ipc);
    if (!ipc.Open()) {
        log.Add("failed");
        return 1;
    }
    log.Add(std::string("ready attached=") + std::to_string(client.GetAttached()));
    Loop(status, log);
    ipc.Close();
    return 0;
}

}  // namespace

int RunNodePeer(int argc, char** argv);
int RunProgramPeer(const std::string& mode, int argc, char** argv);

int RunClientPeer(const std::string& mode, int argc, char** argv) {
    if (mode == "bus")
        return RunBus(argc, argv);
    if (mode == "node")
        return RunNodePeer(argc, argv);
    return RunProgramPeer(mode, argc, argv);
}

namespace {

// A node that opens when asked and logs its life cycle and keys.
class TPeerNode : public TCustomNode {
public:
    TPeerNode(TPeerLog& log) : TCustomNode(nullptr), m_Log(log) {
        OnCreate = TNotifyEvent::Bind(this, &TPeerNode::Created);
        OnDestroy = TNotifyEvent::Bind(this, &TPeerNode::Destroyed);
        OnKeyDown = TKivNodeKeyEvent::Bind(this, &TPeerNode::KeyDown);
    }
    bool GetOpened() const override { return m_Opened; }

protected:
    void DoOpen() override {
        m_Opened = true;
        TCustomNode::DoOpen();
        m_Log.Add("opened");
    }
    void DoClose() override {
        m_Opened = false;
        TCustomNode::DoClose();
        m_Log.Add("closed");
    }

private:
    void Created(TObject*) { m_Log.Add("created"); }
    void Destroyed(TObject*) { m_Log.Add("destroyed"); }
    // Enter (13) is handled, every other key is not.
    void KeyDown(TObject*, const TKivKeyRecord* key, bool& handled) {
        m_Log.Add("key " + std::to_string(key->Key) + " " + std::to_string(key->V2) + " " +
                  std::to_string(key->V5));
        handled = key->Key == 13;
    }

    TPeerLog& m_Log;
    bool m_Opened = false;
};

}  // namespace

int RunNodePeer(int, char** argv) {
    std::string status = argv[3];
    TPeerLog log(status);
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(argv[2]);
    auto* node = new TPeerNode(log);
    node->GetClient()->SetClientName("PeerNode");
    node->SetVersion(1, 2, 3);
    node->SetIpc(&ipc);
    if (!ipc.Open()) {
        log.Add("failed");
        return 1;
    }
    log.Add(std::string("ready attached=") + std::to_string(node->GetAttached()));
    Loop(status, log);
    ipc.Close();
    TObject::Free(node);
    return 0;
}

int RunProgramPeer(const std::string& mode, int argc, char** argv) {
    std::string status = argv[3];
    TPeerLog log(status);
    if (mode == "lock") {
        KivPlayerIpcInitialize();
        log.Add("lock=" + std::to_string(TKivIpc::LockInstance(0)));
        TKivIpc ipc(nullptr);
        Loop(status, log);
        KivPlayerIpcFinalize();
        return 0;
    }
    if ((mode == "serve" || mode == "exit") && argc >= 6) {
        KivPlayerIpcInitialize();
        bool single = TKivIpc::LockInstance(0);
        {
            std::ofstream starts(argv[5], std::ios::app);
            starts << "started lock=" << single << "\n";
        }
        if (mode == "exit")
            return 0;
        // A program takes a while before its client attaches.
        Platform::Clock().Sleep(300);
        TKivIpc ipc(nullptr);
        ipc.SetGroupName(argv[2]);
        TKivIpcClient client(nullptr);
        client.SetClientName(argv[4]);
        client.SetIpc(&ipc);
        if (!ipc.Open()) {
            log.Add("failed");
            return 1;
        }
        log.Add("ready");
        Loop(status, log);
        ipc.Close();
        KivPlayerIpcFinalize();
        return 0;
    }
    if (mode == "start" && argc >= 6) {
        TKivIpc ipc(nullptr);
        ipc.SetGroupName(argv[2]);
        if (!ipc.Open()) {
            log.Add("failed");
            return 1;
        }
        log.Add("waiting");
        uint64_t deadline = Platform::MonotonicTicks() + 30000;
        while (!std::filesystem::exists(status + ".go") && Platform::MonotonicTicks() < deadline)
            Platform::Clock().Sleep(5);
        bool started = ipc.StartClient(argv[4], argv[5], 20000);
        log.Add("start=" + std::to_string(started) +
                " attached=" + std::to_string(ipc.IsClientAttached(ipc.NameToId(argv[4]))));
        Loop(status, log);
        ipc.Close();
        return 0;
    }
    return 2;
}
