// Random payloads for the handlers of "SourceControl" and of a source proxy,
// as another process could send them: every command of the node and every
// notification the two follow, from a source, from the proxied source or from
// a stranger. Nothing may read past a payload, whatever size it claims.
// Messages arrive as notifications: a call of this process's own clients
// would wait on itself.
//
// Input: byte 0 picks the receiver and its command, byte 1 the sender, the
// rest is the payload.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "Player/Nodes/IpcSourceProxy.h"

namespace {

const char* const Commands[] = {
    "Focus",       "Activate",        "Construct",     "StepUp",    "Play",
    "Digit",       "Language",        "Standby",       "Exit",      "OnRBServerIsRunning",
    "AllStandby",  "RBSystemRestart", "DebugLowSpeed", "Config",    "OnCreate",
    "OnOpen",      "OnClose",         "OnDestroy",     "OnDied",    "OnStatus",
    "OnStatusTag", "OnAudio",         "OnDisplay",     "OnPicture", "OnVideo",
    "KeyDown",
};
constexpr size_t CommandCount = sizeof Commands / sizeof Commands[0];
const char* const Senders[] = {"VaZozur", "DoDivEzivu", "Stranger", "ZeVovodadez"};

class TSink : public TObject {
public:
    void Log(TObject*, const std::string& text) { Length += text.size(); }
    size_t Length = 0;
};

std::string g_Root;
TKivIpc* g_Ipc = nullptr;
TCustomNode* g_Receivers[2] = {};
TSink g_Sink;

class TSource : public TCustomNode {
public:
    explicit TSource(const std::string& name) : TCustomNode(nullptr) {
        GetClient()->SetClientName(name);
        GetClient()->SetClientTypes("Source;PcSource");
    }
    bool GetOpened() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kivfuzz-source-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    setenv("KIV_ROOT", pattern, 1);
    g_Root = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_Root, ignored);
    });
    g_Ipc = new TKivIpc(nullptr);
    g_Ipc->SetGroupName("FuzzSource");
    if (!g_Ipc->Open())
        std::abort();
    // Sources of this process; they publish no "Active", so nothing is opened
    // and no call goes out to them.
    for (const char* name : {"VaZozur", "DoDivEzivu"}) (new TSource(name))->SetIpc(g_Ipc);
    auto* control = new TIpcVelmorSourceControl(nullptr);
    auto* proxy = new TIpcVelmorSourceProxy(nullptr);
    proxy->SetKind(TSourceKind::Pc);
    proxy->SetName("Photo");
    g_Receivers[0] = control;
    g_Receivers[1] = proxy;
    for (TCustomNode* node : g_Receivers) {
        node->OnLog = TKivNodeLogEvent::Bind(&g_Sink, &TSink::Log);
        node->SetIpc(g_Ipc);
    }
    Platform::ProcessMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096 || !g_Ipc->GetActive())
        return 0;
    TCustomNode* receiver = g_Receivers[data[0] % 2];
    const char* command = Commands[(data[0] / 2) % CommandCount];
    const char* sender = Senders[data[1] % 4];
    size_t length = size - 2;

    // A private copy as the bus hands it to a handler: head, payload, 4 zero bytes.
    std::vector<uint8_t> copy(KivIpcLayout::MessageRecordSize(length), 0);
    auto* message = reinterpret_cast<PKivIpcMessage>(copy.data());
    message->State = 0;
    message->Target = receiver->GetClient()->GetNameId();
    message->Command = g_Ipc->NameToId(command);
    message->Sender = g_Ipc->NameToId(sender);
    message->Size = static_cast<uint32_t>(length);
    if (length > 0)
        std::memcpy(copy.data() + KivIpcLayout::MessagePayloadOffset, data + 2, length);
    try {
        receiver->GetClient()->Dispatch(message);
        Platform::ProcessMessages();
    } catch (const EKivException&) {
    }
    return 0;
}
