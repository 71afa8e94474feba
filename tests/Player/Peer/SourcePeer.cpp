// Source nodes and a "System" node in a process of their own, for the bus
// tests of the source control. Arguments are "key=value" words (so the source
// control can start the peer with a registration's parameters):
//
//   mode=source group=G status=S name=N types=T
//       a node N of types T; it records what it gets ("Open <size>",
//       "Close <Mode> <NextId>", "Hide <Mode> <Id>", "Create", and every key
//       "Key <command> <Sender> <Target> <Extra>"), answers a key call with
//       the Int32 42 and a "DebugLowSpeed" call not at all (it returns
//       unanswered after its caller gave up: it waits for <status>.go).
//   mode=system group=G status=S [veto=N] [rb=1] [onopen=hang|die]
//       TIpcSystem; "BeforeClose" of N is refused; rb=1 publishes
//       "RBServerIsRunning" 1; its control client "SystemPeerControl" takes
//       "RB" (1 byte) to publish another value. onopen=hang keeps
//       "BeforeOpen" until <status>.go appears, onopen=die ends the process
//       with SIGKILL there. It records "AllStandby" and the sound keys it
//       takes ("Sound VolumeUp", "Sound VolumeDown", "Sound MuteSpeaker",
//       "Sound MuteHeadphone").
//   mode=caller group=G status=S
//       a client "Caller"; the notification "Do" (a command name, a zero
//       byte, then a payload) becomes a call of that command on
//       "SourceControl", recorded as "Reply <answered> <size> <first Int32>".
//   mode=watcher group=G status=S
//       a client "Watcher" that records every "OnGUI" of the panel's node
//       "Velmor" as "GUI <PanelShown>".
//   mode=control group=G status=S
//       a TIpcSourceControl: its client writes the suite's program table with
//       this program's folder as the one the programs resolve in.
//
// The status file is replaced whole on every change; its first line is
// "ready pid=<pid> argv=<the words>". The peer runs until <status>.quit
// appears (at most 60 s).

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "Player/Nodes/IpcSystem.h"
#include "Player/Nodes/SourceRecords.h"
#include "Player/Nodes/VelmorRecords.h"

namespace {

std::string g_Status;
std::string g_Text;

void Record(const std::string& line) {
    g_Text += line + "\n";
    std::string temp = g_Status + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << g_Text;
    }
    std::filesystem::rename(temp, g_Status);
}

void WaitFor(const std::string& suffix) {
    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    while (!std::filesystem::exists(g_Status + suffix) && Platform::MonotonicTicks() < deadline)
        Platform::WaitMessage(20);
}

const char* const Keys[] = {"StepUp", "StepDown", "Wind", "Rewind",   "Go",   "Play",          "Pause",
                            "Stop",   "Digit",    "Exit", "Language", "Menu", "DebugLowSpeed", "ShiftDigit"};

class TPeerSource : public TCustomNode {
public:
    TPeerSource(const std::string& name, const std::string& types) : TCustomNode(nullptr) {
        GetClient()->SetClientName(name);
        GetClient()->SetClientTypes(types);
        GetClient()->AddCommand("Hide", TKivIpcDispatchEvent::Bind(this, &TPeerSource::IpcHide));
        for (const char* key : Keys)
            GetClient()->AddCommand(key, TKivIpcDispatchEvent::Bind(this, &TPeerSource::Key));
    }
    bool GetOpened() const override { return m_Opened; }

protected:
    void DoOpen() override {
        m_Opened = true;
        TCustomNode::DoOpen();
    }
    void DoClose() override {
        m_Opened = false;
        TCustomNode::DoClose();
    }
    void IpcCreate(TObject* sender, PKivIpcMessage message) override {
        Record("Create");
        TCustomNode::IpcCreate(sender, message);
    }
    void IpcOpen(TObject* sender, PKivIpcMessage message) override {
        Record("Open " + std::to_string(message->Size));
        TCustomNode::IpcOpen(sender, message);
    }
    void IpcClose(TObject* sender, PKivIpcMessage message) override {
        TSourceClose record = RecordFromPayload<TSourceClose>(KivIpcLayout::MessagePayload(message));
        Record("Close " + std::to_string(record.Mode) + " " + std::to_string(record.NextId));
        TCustomNode::IpcClose(sender, message);
    }
    void IpcHide(TObject*, PKivIpcMessage message) {
        TSourceHide record = RecordFromPayload<TSourceHide>(KivIpcLayout::MessagePayload(message));
        Record("Hide " + std::to_string(record.Mode) + " " + std::to_string(record.SourceId));
    }
    void Key(TObject*, PKivIpcMessage message) {
        TSourceKey record = RecordFromPayload<TSourceKey>(KivIpcLayout::MessagePayload(message));
        std::string command = GetIpc()->IdToName(message->Command);
        Record("Key " + command + " " + std::to_string(record.Sender) + " " + std::to_string(record.Target) +
               " " + std::to_string(record.Extra) +
               (TKivIpcClient::IsNotification(message) ? " notify" : " call"));
        if (TKivIpcClient::IsNotification(message))
            return;
        if (command == "DebugLowSpeed") {
            WaitFor(".go");
            return;
        }
        int32_t answer = 42;
        GetClient()->Reply(message, &answer, sizeof answer);
    }

private:
    bool m_Opened = false;
};

class TPeerSystem : public TObject {
public:
    TPeerSystem(TIpcSystem& node, std::map<std::string, std::string>& args) : m_Node(node), m_Args(args) {}
    void BeforeOpen(TObject*, const TSystemBeforeOpen&, TSystemBeforeOpen&) {
        Record("BeforeOpen");
        if (m_Args["onopen"] == "hang")
            WaitFor(".go");
        if (m_Args["onopen"] == "die")
            std::raise(SIGKILL);
    }
    void BeforeClose(TObject*, const TSystemBeforeClose& request, TSystemBeforeCloseReply& reply) {
        if (!m_Args["veto"].empty() && request.SourceId == static_cast<int32_t>(NameId(m_Args["veto"])))
            reply.Allowed = 0;
    }
    void AllStandby(TObject*) { Record("AllStandby"); }
    void VolumeUp(TObject*, int32_t, int32_t) { Record("Sound VolumeUp"); }
    void VolumeDown(TObject*, int32_t, int32_t) { Record("Sound VolumeDown"); }
    void MuteSpeaker(TObject*, int32_t, int32_t) { Record("Sound MuteSpeaker"); }
    void MuteHeadphone(TObject*, int32_t, int32_t) { Record("Sound MuteHeadphone"); }
    void Rb(TObject* sender, PKivIpcMessage message) {
        if (message->Size >= 1)
            PublishRb(KivIpcLayout::MessagePayload(message)[0]);
        static_cast<TKivIpcClient*>(sender)->Reply(message, nullptr, 0);
    }
    void PublishRb(uint8_t value) {
        m_Node.SetProperty(NameId("System"), NameId("RBServerIsRunning"), &value, sizeof value);
    }

private:
    uint32_t NameId(const std::string& name) { return m_Node.GetIpc()->NameToId(name); }
    TIpcSystem& m_Node;
    std::map<std::string, std::string>& m_Args;
};

class TCaller : public TObject {
public:
    void Do(TObject* sender, PKivIpcMessage message) {
        auto* client = static_cast<TKivIpcClient*>(sender);
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        std::string text(payload.begin(), payload.end());
        size_t zero = text.find('\0');
        if (zero == std::string::npos)
            return;
        TKivIpc* ipc = client->GetIpc();
        void* reply = nullptr;
        uint32_t size = 0;
        bool answered = client->Call(ipc->NameToId("SourceControl"), ipc->NameToId(text.substr(0, zero)),
                                     payload.data() + zero + 1,
                                     static_cast<uint32_t>(payload.size() - zero - 1), reply, size);
        int32_t first = 0;
        if (reply && size >= 4)
            std::memcpy(&first, reply, 4);
        TKivIpcClient::FreeData(reply);
        Record("Reply " + std::to_string(answered ? 1 : 0) + " " + std::to_string(size) + " " +
               std::to_string(first));
    }
};

class TWatcher : public TObject {
public:
    void Dispatch(TObject* sender, PKivIpcMessage message) {
        TKivIpc* ipc = static_cast<TKivIpcClient*>(sender)->GetIpc();
        if (message->Command != ipc->NameToId("OnGUI") || message->Sender != ipc->NameToId("Velmor"))
            return;
        TVelmorGUI gui = RecordFromPayload<TVelmorGUI>(KivIpcLayout::MessagePayload(message));
        Record("GUI " + std::to_string(gui.PanelShown));
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    std::string words;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        words += (i > 1 ? " " : "") + word;
        size_t equals = word.find('=');
        if (equals != std::string::npos)
            args[word.substr(0, equals)] = word.substr(equals + 1);
    }
    g_Status = args["status"];
    if (g_Status.empty())
        return 2;
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(args["group"]);
    if (!ipc.Open()) {
        Record("open failed");
        return 1;
    }
    TCustomNode* node = nullptr;
    TPeerSystem* system = nullptr;
    TKivIpcClient control(nullptr);
    TCaller caller;
    TWatcher watcher;
    if (args["mode"] == "system") {
        auto* systemNode = new TIpcSystem(nullptr);
        system = new TPeerSystem(*systemNode, args);
        systemNode->OnBeforeOpen = TSystemBeforeOpenEvent::Bind(system, &TPeerSystem::BeforeOpen);
        systemNode->OnBeforeClose = TSystemBeforeCloseEvent::Bind(system, &TPeerSystem::BeforeClose);
        systemNode->OnAllStandby = TNotifyEvent::Bind(system, &TPeerSystem::AllStandby);
        systemNode->OnVolumeUp = TSystemSoundKeyEvent::Bind(system, &TPeerSystem::VolumeUp);
        systemNode->OnVolumeDown = TSystemSoundKeyEvent::Bind(system, &TPeerSystem::VolumeDown);
        systemNode->OnMuteSpeaker = TSystemSoundKeyEvent::Bind(system, &TPeerSystem::MuteSpeaker);
        systemNode->OnMuteHeadphone = TSystemSoundKeyEvent::Bind(system, &TPeerSystem::MuteHeadphone);
        control.SetClientName("SystemPeerControl");
        control.AddCommand("RB", TKivIpcDispatchEvent::Bind(system, &TPeerSystem::Rb));
        control.SetIpc(&ipc);
        systemNode->SetIpc(&ipc);
        if (args["rb"] == "1")
            system->PublishRb(1);
        node = systemNode;
    } else if (args["mode"] == "caller") {
        control.SetClientName("Caller");
        control.AddCommand("Do", TKivIpcDispatchEvent::Bind(&caller, &TCaller::Do));
        control.SetIpc(&ipc);
    } else if (args["mode"] == "watcher") {
        control.SetClientName("Watcher");
        control.OnDispatch = TKivIpcDispatchEvent::Bind(&watcher, &TWatcher::Dispatch);
        control.SetIpc(&ipc);
    } else if (args["mode"] == "control") {
        node = new TIpcSourceControl(nullptr);
        node->SetIpc(&ipc);
    } else {
        node = new TPeerSource(args["name"], args["types"]);
        node->SetIpc(&ipc);
    }
    Record("ready pid=" + std::to_string(Platform::CurrentProcessId()) + " argv=" + words);

    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    while (!std::filesystem::exists(g_Status + ".quit") && Platform::MonotonicTicks() < deadline) {
        Platform::WaitMessage(20);
        Platform::ProcessMessages();
    }
    if (node)
        TObject::Free(node);
    delete system;
    control.SetIpc(nullptr);
    return 0;
}
