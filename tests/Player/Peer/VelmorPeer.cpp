// KivPlayer's node "Velmor" in a process of its own, on the headless window
// backend, for the tests that speak to it as another program would. It
// reports through a status file that it replaces whole, one "key=value" a line.
//
//   kiv_velmor_peer front  <group> <status>  the main window is in front
//   kiv_velmor_peer behind <group> <status>  another program's window is in front
//
// Beside the main window the desktop holds the foreign windows "other" and
// "target"; their ids are in the status. The peer runs its loop until
// <status>.quit appears (at most 60 s, so a lost test leaves nothing behind).

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Player/Nodes/IpcVelmor.h"

namespace W = Platform::Windowing;

namespace {

void Report(const std::string& path, const std::string& text) {
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
    }
    std::filesystem::rename(temp, path);
}

class TSink : public Platform::TMessageHandler {
public:
    void HandleMessage(Platform::TMessage&) override {}
};

class TPeer : public TObject {
public:
    void Show(TObject*) { ++Shows; }
    void Stale(TObject*) { ++Stales; }
    void Configuration(TObject*) { ++Configurations; }
    void Guide(TObject*, bool open) { GuideOpen = open; }
    void Closed(TObject*) { Closes = true; }

    int Shows = 0, Stales = 0, Configurations = 0;
    bool GuideOpen = false, Closes = false;
    std::string LastLog;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    const std::string status = argv[3];
    W::THeadlessBackend backend;
    W::SetBackend(&backend);
    TSink sink;
    auto main = backend.CreateWindow(sink, W::TWindowParams{"KivPlayer", 0, 0, 200, 100, "TKivPlayerForm"});
    main->Show(true);
    W::TDesktopWindow other =
        backend.AddForeignWindow({"Editor", "other", W::TWindowType::Normal, {300, 0, 600, 300}});
    W::TDesktopWindow target =
        backend.AddForeignWindow({"Browser", "target", W::TWindowType::Normal, {600, 0, 900, 300}});
    backend.SetForegroundWindow(mode == "front" ? main->DesktopWindow() : other);

    TPeer peer;
    SetDebugSink([&peer](const std::string& line) {
        if (line.find("IpcClose") != std::string::npos)
            peer.LastLog = line;
    });
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(argv[2]);
    if (!ipc.Open()) {
        Report(status, "open failed\n");
        return 1;
    }
    auto* node = new TVelmorIpc(nullptr);
    node->SetMainWindow(main->DesktopWindow());
    node->GUI().MainWindow = static_cast<int32_t>(main->DesktopWindow());
    node->OnShowPanel = TNotifyEvent::Bind(&peer, &TPeer::Show);
    node->OnDesktopStale = TNotifyEvent::Bind(&peer, &TPeer::Stale);
    node->OnConfigurationChanged = TNotifyEvent::Bind(&peer, &TPeer::Configuration);
    node->OnGuideState = TVelmorGuideEvent::Bind(&peer, &TPeer::Guide);
    node->OnClose = TNotifyEvent::Bind(&peer, &TPeer::Closed);
    node->SetIpc(&ipc);

    std::string last;
    uint64_t deadline = Platform::MonotonicTicks() + 60000;
    while (!std::filesystem::exists(status + ".quit") && Platform::MonotonicTicks() < deadline) {
        std::string text = std::string("ready opened=") + (node->GetOpened() ? "1" : "0") + "\n" +
                           "main=" + std::to_string(main->DesktopWindow()) +
                           "\nother=" + std::to_string(other) + "\ntarget=" + std::to_string(target) +
                           "\nforeground=" + std::to_string(backend.GetForegroundWindow()) +
                           "\nshow=" + std::to_string(peer.Shows) + "\nstale=" + std::to_string(peer.Stales) +
                           "\nconfig=" + std::to_string(peer.Configurations) +
                           "\nguide=" + (peer.GuideOpen ? "1" : "0") +
                           "\nclosed=" + (peer.Closes ? "1" : "0") + "\nlog=" + peer.LastLog + "\n";
        if (text != last) {
            Report(status, text);
            last = text;
        }
        Platform::WaitMessage(20);
        Platform::ProcessMessages();
    }
    TObject::Free(node);
    SetDebugSink({});
    W::SetBackend(nullptr);
    return 0;
}
