// KivPlayer's start, measured in one run: from starting the program to ready
// (its bus open with the node "Velmor", KivTray started and attached, the
// panel built: "GUI" names the triangle's window), against a bare peer that
// opens the bus and attaches one client. Goal: <= 4x. Both are real
// processes on the headless desktop in a folder of the run; ending them is
// outside the timing.
//
// The program starts itself a second time as the bare peer ("--peer").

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

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/Process.h"
#include "Player/Nodes/VelmorRecords.h"
#include "RatioReporter.h"
#include "SharedIpc/KivIpcClient.h"

namespace {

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

// Pumps the loop until done; false after 30 s.
bool WaitFor(bool (*done)()) {
    const uint64_t end = Platform::MonotonicTicks() + 30000;
    while (!done()) {
        if (Platform::MonotonicTicks() > end)
            return false;
        Platform::WaitMessage(1);
        Platform::ProcessMessages();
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
    benchmark::Shutdown();
    g_Ipc.reset();
    std::filesystem::remove_all(root);
    return 0;
}
