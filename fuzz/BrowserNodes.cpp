// Any command id and payload for the handlers of the browser's bus nodes, as
// another program could send them: every command the full node and the
// plain source node register, the notifications they follow, and the key
// commands, from the panel, the navigator, the tray agent, the node's proxy
// or a stranger. Nothing may read past a payload, whatever size it claims,
// and no key state may reach a message that is gone. Messages arrive as
// notifications: a call of this process's own clients would wait on itself.
//
// Input: byte 0 picks the command, byte 1 the sender (low 3 bits) and the
// receiver (bit 3), byte 2 how old the message is (in 4 ms), the rest is the
// payload.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Browser/Nodes/IpcPcGUISource.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Messaging/Messaging.h"

namespace {

const char* const Commands[] = {
    "Picture",
    "Display",
    "Video",
    "Audio",
    "Reactivate",
    "Hide",
    "StepUp",
    "StepDown",
    "Wind",
    "Rewind",
    "Play",
    "Stop",
    "Digit",
    "ShiftDigit",
    "ControlRed",
    "Menu",
    "Exit",
    "Random",
    "Repeat",
    "Track",
    "PlayFile",
    "DebugLowSpeed",
    "Open",
    "Close",
    "OnDisplayTimeout",
    "Minimize",
    "SwitchDisplayOutput",
    "AcknowledgeSwitchDisplay",
    "Info",
    "Mode",
    "OnGUI",
    "OnMusicDatabaseChanged",
    "OnMusicDatabaseUpdateRequest",
    "OnConfigurationChanged",
    "OnRBDistributing",
    "OnLocallySelected",
    "OnAudioVideo",
    "OverScanChanged",
    "NavigatorBlank",
    "DeactivateSound",
    "ipcCancelFileCopy",
    "ipcSynchronizationFinished",
    "OnOpen",
    "OnClose",
    "OnDestroy",
    "KeyDown",
};
constexpr size_t CommandCount = sizeof Commands / sizeof Commands[0];
const char* const Senders[] = {"Velmor",        "ZeVovodadez", "Tray",       "VaZozurProxy",
                               "SourceControl", "KivGuide",    "DoDivEzivu", "Stranger"};

class TSink : public TObject {
public:
    void Log(TObject*, const std::string& text) { Length += text.size(); }
    size_t Length = 0;
};

std::string g_Root;
TKivIpc* g_Ipc = nullptr;
TCustomNode* g_Receivers[2] = {};
TSink g_Sink;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kivfuzz-browser-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    setenv("KIV_ROOT", pattern, 1);
    setenv("KIV_WINDOWING", "headless", 1);
    g_Root = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_Root, ignored);
    });
    g_Ipc = new TKivIpc(nullptr);
    g_Ipc->SetGroupName("FuzzBrowser");
    if (!g_Ipc->Open())
        std::abort();
    // The senders, so their names are attached clients of this bus.
    for (const char* name : Senders) {
        auto* client = new TKivIpcClient(nullptr);
        client->SetClientName(name);
        client->SetIpc(g_Ipc);
    }
    g_Receivers[0] = TIpcPcGUISource::CreateNamed(nullptr, "VaZozur");
    auto* plain = new TIpcPcSource(nullptr);
    plain->GetClient()->SetClientName("PhotoSource");
    g_Receivers[1] = plain;
    for (TCustomNode* node : g_Receivers) {
        node->OnLog = TKivNodeLogEvent::Bind(&g_Sink, &TSink::Log);
        node->SetIpc(g_Ipc);
    }
    Platform::ProcessMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096 || !g_Ipc->GetActive())
        return 0;
    const char* command = Commands[data[0] % CommandCount];
    const char* sender = Senders[data[1] & 7];
    TCustomNode* receiver = g_Receivers[(data[1] >> 3) & 1];
    size_t length = size - 3;

    // A private copy as the bus hands it to a handler: head, payload, 4 zero bytes.
    std::vector<uint8_t> copy(KivIpcLayout::MessageRecordSize(length), 0);
    auto* message = reinterpret_cast<PKivIpcMessage>(copy.data());
    message->State = 0;
    message->Target = receiver->GetClient()->GetNameId();
    message->Command = g_Ipc->NameToId(command);
    message->Sender = g_Ipc->NameToId(sender);
    message->Tick = static_cast<uint32_t>(GetTickCount64()) - 4u * data[2];
    message->Size = static_cast<uint32_t>(length);
    if (length > 0)
        std::memcpy(copy.data() + KivIpcLayout::MessagePayloadOffset, data + 3, length);
    try {
        receiver->GetClient()->Dispatch(message);
        Platform::ProcessMessages();
    } catch (const EKivException&) {
    }
    return 0;
}
