// A "System" node in a process of its own, for the bus tests of the player's
// nodes. It reports through a status file that it replaces whole.
//
//   kiv_system_peer system   <group> <status>  TIpcSystem with Option -1 stored; its
//                                              OnBeforeOpen and OnBeforeClose refuse
//                                              source 7
//   kiv_system_peer pcsystem <group> <status>  TIpcPcSystem on a machine without a mixer
//
// Beside the node a client "SystemPeerControl" takes the call "Telegram"
// (Int32 direction, then the telegram's bytes), hands it to the node's
// ReceiveTelegram and answers 4 bytes once that returned.
//
// The peer runs its loop until <status>.quit appears (at most 60 s, so a lost
// test leaves nothing behind).

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/Audio/NullMasterVolume.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Player/Nodes/IpcPcSystem.h"

namespace {

void Report(const std::string& path, const std::string& text) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
    }
    std::filesystem::rename(temp, path);
}

class TPeer : public TObject {
public:
    explicit TPeer(TIpcSystem& node) : m_Node(node) {}

    void Telegram(TObject* sender, PKivIpcMessage message) {
        std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
        if (payload.size() >= 4) {
            int32_t direction = 0;
            std::memcpy(&direction, payload.data(), 4);
            m_Node.ReceiveTelegram(direction, payload.subspan(4));
        }
        int32_t done = 1;
        static_cast<TKivIpcClient*>(sender)->Reply(message, &done, sizeof done);
    }
    void BeforeOpen(TObject*, const TSystemBeforeOpen& request, TSystemBeforeOpen& reply) {
        if (request.SourceId == 7)
            reply.Allowed = 0;
    }
    void BeforeClose(TObject*, const TSystemBeforeClose& request, TSystemBeforeCloseReply& reply) {
        if (request.SourceId == 7)
            reply.Allowed = 0;
    }

private:
    TIpcSystem& m_Node;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    std::string mode = argv[1];
    std::string status = argv[3];
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(argv[2]);
    if (!ipc.Open()) {
        Report(status, "open failed\n");
        return 1;
    }
    TIpcSystem* node = nullptr;
    if (mode == "pcsystem") {
        node = new TIpcPcSystem(nullptr, std::make_unique<Platform::TNullMasterVolume>());
    } else {
        node = new TIpcSystem(nullptr);
        TSystemOption invalid{};
        invalid.Option = -1;
        node->SetOption(invalid);
    }
    TPeer peer(*node);
    node->OnBeforeOpen = TSystemBeforeOpenEvent::Bind(&peer, &TPeer::BeforeOpen);
    node->OnBeforeClose = TSystemBeforeCloseEvent::Bind(&peer, &TPeer::BeforeClose);
    TKivIpcClient control(nullptr);
    control.SetClientName("SystemPeerControl");
    control.AddCommand("Telegram", TKivIpcDispatchEvent::Bind(&peer, &TPeer::Telegram));
    control.SetIpc(&ipc);
    node->SetIpc(&ipc);
    Report(status, std::string("ready opened=") + (node->GetOpened() ? "1" : "0") + "\n");

    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    while (!std::filesystem::exists(status + ".quit") && Platform::MonotonicTicks() < deadline) {
        Platform::WaitMessage(20);
        Platform::ProcessMessages();
    }
    TObject::Free(node);
    control.SetIpc(nullptr);
    return 0;
}
