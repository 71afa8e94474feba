// Random payloads for the handlers of the "System" nodes and of their proxy,
// as another process could send them: every command of the base node, of the
// PC node (on a scripted master volume) and every notification the proxy
// takes, as a notification or as a call, from "System" or from a stranger.
// Nothing may read past a payload, whatever size it claims.
//
// Input: byte 0 picks the receiver and its command, byte 1 the kind (bit 0:
// call, bit 1: sent by "System"), the rest is the payload.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Audio/NullMasterVolume.h"
#include "Platform/Messaging/Messaging.h"
#include "Player/Nodes/IpcPcSystem.h"
#include "Player/Nodes/IpcSystemProxy.h"

namespace {

const char* const Commands[] = {
    "BeforeOpen",
    "BeforeClose",
    "AllStandby",
    "Timer",
    "Option",
    "Sound",
    "VolumeDown",
    "VolumeUp",
    "BassDown",
    "BassUp",
    "TrebelDown",
    "TrebleUp",
    "BalanceLeft",
    "BalanceRight",
    "Loudness",
    "MuteSpeaker",
    "MuteHeadphone",
    "SaveSound",
    "RestoreSound",
    "DebugRavelbusReceive",
    "DebugRavelbusTransmit",
    "OnOption",
    "OnSound",
    "OnSoundReset",
    "OnTimer",
    "OnDebugRavelbus",
    "OnDebugRavelbusReceive",
    "OnOpen",
    "OnClose",
    "KeyDown",
};
constexpr size_t CommandCount = sizeof Commands / sizeof Commands[0];

// Every log line is formatted in full, as a log sink would.
class TSink : public TObject {
public:
    void Log(TObject*, const std::string& text) { Length += text.size(); }
    size_t Length = 0;
};

std::string g_Root;
TKivIpc* g_Ipc = nullptr;
TCustomNode* g_Receivers[3] = {};
TSink g_Sink;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kivfuzz-system-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    setenv("KIV_ROOT", pattern, 1);
    g_Root = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_Root, ignored);
    });
    g_Ipc = new TKivIpc(nullptr);
    g_Ipc->SetGroupName("FuzzSystem");
    if (!g_Ipc->Open())
        std::abort();
    Platform::TMasterState state;
    state.HasLeft = state.HasRight = true;
    state.Left = 30000;
    state.Right = 20000;
    state.MuteValue = 1;
    state.MuteInverted = true;
    auto* pc = new TIpcPcSystem(nullptr, std::make_unique<Platform::TNullMasterVolume>(state));
    // The base node beside it, under a name of its own.
    auto* base = new TIpcSystem(nullptr);
    base->GetClient()->SetClientName("SystemBase");
    auto* proxy = new TIpcSystemProxy(nullptr);
    g_Receivers[0] = base;
    g_Receivers[1] = pc;
    g_Receivers[2] = proxy;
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
    TCustomNode* receiver = g_Receivers[data[0] % 3];
    const char* command = Commands[(data[0] / 3) % CommandCount];
    bool call = (data[1] & 1) != 0;
    bool fromSystem = (data[1] & 2) != 0;
    size_t length = size - 2;

    // A private copy as the bus hands it to a handler: head, payload, 4 zero bytes.
    std::vector<uint8_t> copy(KivIpcLayout::MessageRecordSize(length), 0);
    auto* message = reinterpret_cast<PKivIpcMessage>(copy.data());
    message->State = call ? -1 : 0;
    message->Target = receiver->GetClient()->GetNameId();
    message->Command = g_Ipc->NameToId(command);
    message->Sender = g_Ipc->NameToId(fromSystem ? "System" : "Stranger");
    message->Size = static_cast<uint32_t>(length);
    if (length > 0)
        std::memcpy(copy.data() + KivIpcLayout::MessagePayloadOffset, data + 2, length);
    try {
        receiver->GetClient()->Dispatch(message);
        // What the handlers announced reaches the local nodes too.
        Platform::ProcessMessages();
    } catch (const EKivException&) {
    }
    return 0;
}
