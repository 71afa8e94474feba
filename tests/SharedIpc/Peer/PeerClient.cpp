// Peer modes with bus clients, nodes and program start (see BusPeer.cpp). The
// status file holds "ready" and then one line per event, rewritten whole.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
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
    TPeerClient(TTestIpc& ipc, TPeerLog& log) : m_Ipc(ipc), m_Log(log) {}

    void Dispatch(TObject* sender, PKivIpcMessage message) {
        auto* client = static_cast<TKivIpcClient*>(sender);
        std::string command = m_Ipc.IdToName(message->Command);
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        std::string line = command + " from=" + m_Ipc.IdToName(message->Sender) +
                           " seq=" + std::to_string(message->Sequence) +
                           " call=" + std::to_string(!TKivIpcClient::IsNotification(message)) +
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
        } else if (command == "CallBack") {
            // Calls the client the payload names with "Hold" and waits for it.
            std::string target(payload.begin(), payload.end());
            m_Log.Add("calling " + target);
            client->CallNoResult(m_Ipc.NameToId(target), m_Ipc.NameToId("Hold"), "held", 4);
            m_Log.Add("called back");
        } else if (command == "HalfReply") {
            HalfReply(client, message);
        } else if (command == "Publish") {
            std::string text(payload.begin(), payload.end());
            m_Ipc.SetProperty(client->GetNameId(), m_Ipc.NameToId("Greeting"), text.data(),
                              static_cast<uint32_t>(text.size()));
            m_Log.Add("published");
        }
    }

private:
    // Starts to answer a call and dies doing it (the test kills it): the reply
    // record is written and the call names it, but the call is not marked
    // answered, and the group mutex stays held.
    void HalfReply(TKivIpcClient* client, PKivIpcMessage message) {
        using namespace KivIpcLayout;
        m_Ipc.Lock(-1);
        m_Ipc.CheckGeneration();
        TKivIpcRecords records = m_Ipc.Records();
        uint32_t reply = records.Heap().PointerToOffset(m_Ipc.Alloc(MessageRecordSize(4)));
        TMessageRecord* record = records.Message(reply);
        record->Link = message->Link;
        record->Target = message->Sender;
        record->Command = message->Command;
        record->Sender = client->GetNameId();
        record->Sequence = message->Sequence;
        record->Size = 4;
        std::memcpy(records.Payload(reply).data(), "half", 4);
        records.Message(message->Link)->Link = reply;
        m_Log.Add("half");
        for (;;) Platform::Clock().Sleep(1000);
    }

    TTestIpc& m_Ipc;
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
    TTestIpc ipc(nullptr);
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

// One member of a kill storm: it calls, notifies and notifies by type the other
// members at random, sets properties and sends bursts under one lock, and
// answers "Ping" calls. Once <status>.quiet exists it stops sending and only
// answers; it reports "quiet" then. Damage is reported as "damaged".
class TStormMember : public TObject {
public:
    TStormMember(TKivIpc& ipc, TKivIpcClient& client, TPeerLog& log, int members, unsigned seed)
        : m_Ipc(ipc), m_Client(client), m_Log(log), m_Members(members), m_Random(seed) {}

    void Dispatch(TObject*, PKivIpcMessage message) {
        if (!TKivIpcClient::IsNotification(message))
            m_Client.Reply(message, "pong", 4);
    }
    void Damaged(TObject*) { m_Log.Add("damaged"); }

    void Act() {
        if (!m_Ipc.GetActive() || !m_Client.GetAttached())
            return;
        uint32_t target = m_Ipc.NameToId("Storm" + std::to_string(Pick(m_Members)));
        std::string payload(Pick(300), char('a' + Pick(26)));
        switch (Pick(6)) {
            case 0: {
                void* reply = nullptr;
                uint32_t size = 0;
                m_Client.CallEx(target, m_Ipc.NameToId("Ping"), TKivSendMode::Normal, 1000, payload.data(),
                                static_cast<uint32_t>(payload.size()), reply, size);
                TKivIpcClient::FreeData(reply);
                break;
            }
            case 1:
                m_Client.Notify(target, m_Ipc.NameToId("Note"), payload.data(),
                                static_cast<uint32_t>(payload.size()));
                break;
            case 2:
                m_Client.NotifyAll({m_Ipc.NameToId("Storm")}, m_Ipc.NameToId("Shout"), payload.data(),
                                   static_cast<uint32_t>(payload.size()));
                break;
            case 3: {
                std::string blob(Pick(2000), 'p');
                m_Ipc.SetProperty(m_Client.GetNameId(), m_Ipc.NameToId("Prop" + std::to_string(Pick(3))),
                                  blob.data(), static_cast<uint32_t>(blob.size()));
                break;
            }
            default: {
                // Several changes under one hold of the group mutex, so that a
                // kill often falls inside one.
                uint32_t note = m_Ipc.NameToId("Note");
                if (!m_Ipc.Lock(-1))
                    break;
                for (int i = 0; i < 8; ++i) {
                    uint32_t someone = m_Ipc.NameToId("Storm" + std::to_string(Pick(m_Members)));
                    m_Client.Notify(someone, note, payload.data(), static_cast<uint32_t>(payload.size()));
                }
                m_Ipc.Unlock();
                break;
            }
        }
    }

private:
    uint32_t Pick(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(m_Random() % n); }

    TKivIpc& m_Ipc;
    TKivIpcClient& m_Client;
    TPeerLog& m_Log;
    int m_Members;
    std::mt19937 m_Random;
};

int RunStorm(int argc, char** argv) {
    if (argc < 6)
        return 2;
    std::string status = argv[3];
    TPeerLog log(status);
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(argv[2]);
    TKivIpcClient client(nullptr);
    client.SetClientName(argv[4]);
    client.SetClientTypes("Storm");
    TStormMember member(ipc, client, log, std::atoi(argv[5]),
                        static_cast<unsigned>(Platform::MonotonicTicks()));
    client.OnDispatch = TKivIpcDispatchEvent::Bind(&member, &TStormMember::Dispatch);
    ipc.OnDamaged = TNotifyEvent::Bind(&member, &TStormMember::Damaged);
    client.SetIpc(&ipc);
    // The name of a member killed a moment ago is free once its process is
    // purged, which the next attach does; until then another try.
    uint64_t deadline = Platform::MonotonicTicks() + 20000;
    while (!(ipc.Open() && client.GetAttached()) && Platform::MonotonicTicks() < deadline) {
        ipc.Close();
        Platform::Clock().Sleep(20);
    }
    if (!client.GetAttached()) {
        log.Add("failed");
        return 1;
    }
    log.Add("ready");
    bool quiet = false;
    deadline = Platform::MonotonicTicks() + 600000;
    while (!std::filesystem::exists(status + ".quit") && Platform::MonotonicTicks() < deadline) {
        Platform::WaitMessage(4);
        Platform::ProcessMessages();
        if (!quiet && std::filesystem::exists(status + ".quiet")) {
            quiet = true;
            log.Add("quiet");
        }
        if (!quiet)
            member.Act();
    }
    ipc.Close();
    return 0;
}

}  // namespace

int RunNodePeer(int argc, char** argv);
int RunProgramPeer(const std::string& mode, int argc, char** argv);

int RunClientPeer(const std::string& mode, int argc, char** argv) {
    if (mode == "bus")
        return RunBus(argc, argv);
    if (mode == "storm")
        return RunStorm(argc, argv);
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
