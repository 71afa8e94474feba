// KivPlayer measured in one run, two goals:
//   - start to ready: from starting the program to its bus open with the
//     node "Velmor", KivTray started and attached and the panel built ("GUI"
//     names the triangle's window), against a bare peer that opens the bus
//     and attaches one client. Goal: <= 4x. Both are real processes on the
//     headless desktop in a folder of the run; ending them is outside the
//     timing.
//   - a panel key to its source: a click of the panel's up key (its click
//     event, as the panel's mouse handling fires it) until the focused
//     source, in another process, has the "StepUp" it causes; the source
//     tells so with a notification back. Against a bus notification round
//     trip between the same two processes (a notification there, one back).
//     Goal: <= 2x. The panel, its source list and "SourceControl" run in
//     this process on the headless desktop, on a bus group of their own.
// The machine's load average is printed with the figures.
//
// The program starts itself again as the bare peer ("--peer") and as the
// source ("--source <group>").

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gdi/TextEngine.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "Player/Nodes/IpcVelmor.h"
#include "Player/Nodes/VelmorRecords.h"
#include "Player/Panel/VelmorAssets.h"
#include "Player/Sources/Sources.h"
#include "Player/Velmor/VelmorUnit.h"
#include "RatioReporter.h"
#include "SharedIpc/CustomNode.h"
#include "SharedIpc/KivIpcClient.h"
#include "VelmorHost.h"

namespace W = Platform::Windowing;

namespace {

constexpr const char* KeyGroup = "BenchPlayerKeys";

std::string g_Self;
std::unique_ptr<TKivIpc> g_Ipc;

bool Attached(const char* name) {
    return g_Ipc->IsClientAttached(g_Ipc->NameToId(name));
}

bool PanelBuilt() {
    void* data = nullptr;
    uint32_t size = 0;
    bool built = false;
    if (g_Ipc->GetProperty(g_Ipc->NameToId("Velmor"), g_Ipc->NameToId("GUI"), data, size) && data &&
        size == sizeof(TVelmorGUI)) {
        TVelmorGUI gui{};
        std::memcpy(&gui, data, sizeof gui);
        built = gui.TriangleWindow != 0;
    }
    TKivIpc::FreeData(data);
    return built;
}

// Pumps the loop (and the headless desktop's) until done; false after 30 s.
template <class TDone>
bool WaitFor(TDone done) {
    const uint64_t end = Platform::MonotonicTicks() + 30000;
    while (!done()) {
        if (Platform::MonotonicTicks() > end)
            return false;
        Platform::WaitMessage(1);
        Platform::ProcessMessages();
        W::PumpMessages();
    }
    return true;
}

std::vector<int> ChildrenOf(int parent) {
    std::vector<int> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const size_t close = text.rfind(')');
            char state = 0;
            int ppid = 0;
            if (close != std::string::npos &&
                sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
                children.push_back(pid);
        }
        closedir(proc);
    }
    return children;
}

void End(Platform::TProcess& process) {
    const std::vector<int> children = ChildrenOf(process.Pid());
    process.Signal(SIGTERM);
    if (!process.Wait(20000))
        process.Terminate();
    for (int child : children) {
        kill(child, SIGTERM);
        for (int i = 0; i < 2000 && kill(child, 0) == 0; ++i) Platform::WaitMessage(10);
        kill(child, SIGKILL);
    }
}

// The source of the key benchmarks: it opens itself (and so takes the
// focus at "SourceControl") and answers "StepUp" with "Done" and "Ping" with
// "Pong", both notifications to "BenchDriver".
class TBenchSource : public TCustomNode {
public:
    TBenchSource() : TCustomNode(nullptr) {
        GetClient()->SetClientName("DoDivEzivu");
        GetClient()->SetClientTypes("Source;PcSource");
        GetClient()->AddCommand("StepUp", TKivIpcDispatchEvent::Bind(this, &TBenchSource::StepUp));
        GetClient()->AddCommand("Ping", TKivIpcDispatchEvent::Bind(this, &TBenchSource::Ping));
        GetClient()->AddCommand("Quit", TKivIpcDispatchEvent::Bind(this, &TBenchSource::Quit));
    }
    bool GetOpened() const override { return m_Opened; }

protected:
    void DoOpen() override {
        m_Opened = true;
        TCustomNode::DoOpen();
    }

private:
    void Answer(const char* command) {
        TKivIpc* ipc = GetClient()->GetIpc();
        GetClient()->Notify(ipc->NameToId("BenchDriver"), ipc->NameToId(command), nullptr, 0);
    }
    void StepUp(TObject*, PKivIpcMessage) { Answer("Done"); }
    void Ping(TObject*, PKivIpcMessage) { Answer("Pong"); }
    void Quit(TObject*, PKivIpcMessage) { Platform::PostQuitMessage(0); }

    bool m_Opened = false;
};

int RunSource(const std::string& group) {
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(group);
    auto* source = new TBenchSource();
    source->SetIpc(&ipc);
    if (!ipc.Open())
        return 1;
    source->Open();
    const int code = Platform::RunMessageLoop();
    source->SetIpc(nullptr);
    TObject::Free(source);
    return code;
}

// The driver's side of the key benchmarks: what came back from the source.
class TAnswers : public TObject {
public:
    void Done(TObject*, PKivIpcMessage) { ++DoneCount; }
    void Pong(TObject*, PKivIpcMessage) { ++PongCount; }
    int DoneCount = 0;
    int PongCount = 0;
};

// The panel with its source list and "SourceControl" in this process, the
// source focused in its own. Lives to the end of the program; the source
// ends with it (Quit).
struct TKeyScene {
    W::THeadlessBackend Backend;
    std::unique_ptr<TPanelAssets> Assets;
    std::unique_ptr<TKivIpc> Bus;
    TVelmorIpc* Node = nullptr;
    std::unique_ptr<TBenchVelmorHost> Host;
    TVelmor* Panel = nullptr;
    TAnswers Answers;
    std::unique_ptr<TKivIpcClient> Driver;
    std::unique_ptr<Platform::TProcess> Source;
    uint32_t SourceId = 0;
    bool Ready = false;

    TKeyScene() {
        W::SetBackend(&Backend);
        Backend.SetScreen(W::RECT{0, 0, 1280, 800}, {W::RECT{0, 0, 1280, 800}});
        Platform::Gdi::InstallTextEngine();
        Assets = LoadPanelAssets();
        Bus = std::make_unique<TKivIpc>(nullptr);
        Bus->SetGroupName(KeyGroup);
        if (!Bus->Open())
            return;
        Node = new TVelmorIpc(nullptr);
        Node->SetIpc(Bus.get());
        Driver = std::make_unique<TKivIpcClient>(nullptr);
        Driver->SetClientName("BenchDriver");
        Driver->AddCommand("Done", TKivIpcDispatchEvent::Bind(&Answers, &TAnswers::Done));
        Driver->AddCommand("Pong", TKivIpcDispatchEvent::Bind(&Answers, &TAnswers::Pong));
        Driver->SetIpc(Bus.get());
        Host = std::make_unique<TBenchVelmorHost>(Bus.get(), Node);
        Panel = new TVelmor(*Host, *Assets, TVelmor::TSwitches{});
        TIpcVelmorSourceControl* control = Panel->Sources()->GetSourceControl();
        // The source opens itself once started: "SourceControl" must be open to focus it.
        if (!WaitFor([&] { return control->GetOpened(); }))
            return;
        SourceId = Bus->NameToId("DoDivEzivu");
        Source = Platform::StartProcess({g_Self, "--source", KeyGroup});
        Ready = Source && WaitFor([&] { return control->GetFocused() == SourceId; });
    }
    void StopSource() {
        if (Source) {
            Driver->Notify(SourceId, Bus->NameToId("Quit"), nullptr, 0);
            if (!Source->Wait(5000))
                Source->Terminate();
            Source.reset();
        }
    }
};

TKeyScene* g_KeyScene = nullptr;  // made on first use, lives to the end of the program

TKeyScene& KeyScene() {
    if (!g_KeyScene)
        g_KeyScene = new TKeyScene;
    return *g_KeyScene;
}

void BM_PanelKeyToSource(benchmark::State& state) {
    TKeyScene& scene = KeyScene();
    if (!scene.Ready) {
        state.SkipWithError("the source did not take the focus");
        return;
    }
    TButtonAsset& up = *scene.Panel->Keys().PadTop;
    for (auto _ : state) {
        const int before = scene.Answers.DoneCount;
        up.OnClick(&up);
        if (!WaitFor([&] { return scene.Answers.DoneCount != before; })) {
            state.SkipWithError("the source did not get StepUp");
            break;
        }
    }
}

void BM_NotificationRoundTrip(benchmark::State& state) {
    TKeyScene& scene = KeyScene();
    if (!scene.Ready) {
        state.SkipWithError("the source did not take the focus");
        return;
    }
    const uint32_t ping = scene.Bus->NameToId("Ping");
    for (auto _ : state) {
        const int before = scene.Answers.PongCount;
        scene.Driver->Notify(scene.SourceId, ping, nullptr, 0);
        if (!WaitFor([&] { return scene.Answers.PongCount != before; })) {
            state.SkipWithError("the source did not answer");
            break;
        }
    }
}

void BM_PlayerStartToReady(benchmark::State& state) {
    for (auto _ : state) {
        auto player = Platform::StartProcess({KIV_PLAYER_PROGRAM});
        if (!player || !WaitFor([] { return Attached("Velmor") && Attached("Tray") && PanelBuilt(); })) {
            state.SkipWithError("KivPlayer did not become ready");
            if (player)
                player->Terminate();
            break;
        }
        state.PauseTiming();
        End(*player);
        WaitFor([] { return !Attached("Velmor") && !Attached("Tray"); });
        state.ResumeTiming();
    }
}

void BM_BarePeerStart(benchmark::State& state) {
    for (auto _ : state) {
        auto peer = Platform::StartProcess({g_Self, "--peer"});
        if (!peer || !WaitFor([] { return Attached("BenchPeer"); })) {
            state.SkipWithError("the peer did not attach");
            break;
        }
        state.PauseTiming();
        End(*peer);
        WaitFor([] { return !Attached("BenchPeer"); });
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlayerStartToReady)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BarePeerStart)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PanelKeyToSource)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_NotificationRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The bare peer: the bus opened and one client attached, then the loop.
int RunPeer() {
    TKivIpc ipc(nullptr);
    ipc.SetGroupName("KivLinkPC");
    TKivIpcClient client(nullptr);
    client.SetClientName("BenchPeer");
    client.SetIpc(&ipc);
    if (!ipc.Open())
        return 1;
    return Platform::RunMessageLoop();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--peer") == 0)
        return RunPeer();
    if (argc >= 3 && std::strcmp(argv[1], "--source") == 0)
        return RunSource(argv[2]);
    g_Self = Platform::ExecutablePath();
    const std::string root = std::filesystem::temp_directory_path() /
                             ("kiv-bench-player-start." +
                              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(root);
    setenv("KIV_ROOT", root.c_str(), 1);
    setenv("KIV_WINDOWING", "headless", 1);
    setenv("KIV_AUDIO", "null", 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    g_Ipc = std::make_unique<TKivIpc>(nullptr);
    g_Ipc->SetGroupName("KivLinkPC");
    if (!g_Ipc->Open())
        return 1;
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_PlayerStartToReady/iterations:10", "BM_BarePeerStart/iterations:10", 4);
    reporter.PrintRatio("BM_PanelKeyToSource/min_time:2.000", "BM_NotificationRoundTrip/min_time:2.000", 2);
    if (g_KeyScene)
        g_KeyScene->StopSource();
    std::ifstream load("/proc/loadavg");
    std::string loadText;
    std::getline(load, loadText);
    std::printf("load average: %s\n", loadText.c_str());
    benchmark::Shutdown();
    g_Ipc.reset();
    std::filesystem::remove_all(root);
    return 0;
}
