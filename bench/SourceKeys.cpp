// A remote key through "SourceControl", measured beside a direct bus call of
// the same key between the same two processes in the same run:
//   - direct: the driver calls "Play" on the source;
//   - forwarded: the driver calls "Play" on "SourceControl" (target 0), which
//     runs in a third process and forwards the call to the focused source.
// Goal: forwarded <= 2.5x direct.
//
// The program starts itself twice more: "--control <group>" runs the node,
// "--source <group>" a source that opens itself (and so takes the focus) and
// answers every "Play" with one Int32.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Process.h"
#include "Player/Nodes/IpcSourceControl.h"

namespace {

class TQuit : public TObject {
public:
    void Quit(TObject*, PKivIpcMessage) { Platform::PostQuitMessage(0); }
};

class TBenchSource : public TCustomNode {
public:
    TBenchSource() : TCustomNode(nullptr) {
        GetClient()->SetClientName("DoDivEzivu");
        GetClient()->SetClientTypes("Source;PcSource");
        GetClient()->AddCommand("Play", TKivIpcDispatchEvent::Bind(this, &TBenchSource::Play));
    }
    bool GetOpened() const override { return m_Opened; }
    void Play(TObject*, PKivIpcMessage message) {
        int32_t handled = 1;
        GetClient()->Reply(message, &handled, sizeof handled);
    }

protected:
    void DoOpen() override {
        m_Opened = true;
        TCustomNode::DoOpen();
    }

private:
    bool m_Opened = false;
};

int RunPeer(const std::string& mode, const std::string& group) {
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(group);
    TQuit quit;
    TKivIpcClient control(nullptr);
    control.SetClientName(mode == "--control" ? "QuitControl" : "QuitSource");
    control.AddCommand("Quit", TKivIpcDispatchEvent::Bind(&quit, &TQuit::Quit));
    control.SetIpc(&ipc);
    TCustomNode* node = nullptr;
    if (mode == "--control")
        node = new TIpcSourceControl(nullptr);
    else
        node = new TBenchSource();
    node->SetIpc(&ipc);
    if (!ipc.Open())
        return 3;
    node->Open();
    int code = Platform::RunMessageLoop();
    TObject::Free(node);
    control.SetIpc(nullptr);
    return code;
}

struct TDriver {
    std::string Root;
    std::string Group = "BenchSourceKeys";
    std::unique_ptr<Platform::TProcess> Control, Source;
    std::unique_ptr<TKivIpc> Ipc;
    std::unique_ptr<TKivIpcClient> Client;
    uint32_t ControlId = 0, SourceId = 0, PlayId = 0;

    bool StartPeer(const char* self, const char* mode, std::unique_ptr<Platform::TProcess>& process,
                   uint32_t id) {
        std::string error;
        process = Platform::StartProcess({self, mode, Group}, {}, &error);
        if (!process)
            std::fprintf(stderr, "peer: %s\n", error.c_str());
        return process && Ipc->WaitForClientAttach(id, 20000);
    }
    bool Start(const char* self) {
        char pattern[] = "/tmp/kivbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        Root = pattern;
        setenv("KIV_ROOT", Root.c_str(), 1);
        Ipc = std::make_unique<TKivIpc>(nullptr);
        Ipc->SetGroupName(Group);
        Client = std::make_unique<TKivIpcClient>(nullptr);
        Client->SetClientName("BenchDriver");
        Client->SetIpc(Ipc.get());
        if (!Ipc->Open())
            return false;
        ControlId = Ipc->NameToId("SourceControl");
        SourceId = Ipc->NameToId("DoDivEzivu");
        PlayId = Ipc->NameToId("Play");
        if (!StartPeer(self, "--control", Control, ControlId) ||
            !StartPeer(self, "--source", Source, SourceId))
            return false;
        // The source's "OnOpen" gives it the focus.
        for (int i = 0; i < 2000; ++i) {
            void* data = nullptr;
            uint32_t size = 0;
            int32_t focused = 0;
            if (Ipc->GetProperty(ControlId, Ipc->NameToId("Focused"), data, size) && size == 4)
                std::memcpy(&focused, data, 4);
            TKivIpc::FreeData(data);
            if (static_cast<uint32_t>(focused) == SourceId)
                return true;
            Platform::WaitMessage(10);
            Platform::ProcessMessages();
        }
        return false;
    }
    bool Key(uint32_t target) {
        TSourceKey record{0, 0, 0, 0};
        void* reply = nullptr;
        uint32_t size = 0;
        bool ok =
            Client->CallEx(target, PlayId, TKivSendMode::Normal, 5000, &record, sizeof record, reply, size) &&
            size == 4;
        TKivIpc::FreeData(reply);
        return ok;
    }
    void Stop() {
        for (auto* process : {&Control, &Source}) {
            if (!*process)
                continue;
            if (Ipc->GetActive())
                Client->Notify(Ipc->NameToId(process == &Control ? "QuitControl" : "QuitSource"),
                               Ipc->NameToId("Quit"), nullptr, 0);
            if (!(*process)->Wait(5000))
                (*process)->Terminate();
            (*process)->Wait(5000);
        }
        Client.reset();
        Ipc.reset();
        std::error_code ignored;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ignored);
    }
};

TDriver g_Driver;

void BM_DirectKeyCall(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Driver.Key(g_Driver.SourceId))
            state.SkipWithError("call failed");
}
BENCHMARK(BM_DirectKeyCall)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ForwardedKeyCall(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Driver.Key(g_Driver.ControlId))
            state.SkipWithError("call failed");
}
BENCHMARK(BM_ForwardedKeyCall)->Repetitions(5)->ReportAggregatesOnly(true);

double Median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Per-call medians, the two kinds interleaved in blocks so that both see the
// same machine load.
void PrintRatio() {
    using Clock = std::chrono::steady_clock;
    std::vector<double> direct, forwarded;
    auto time = [](std::vector<double>& into, uint32_t target) {
        auto t0 = Clock::now();
        g_Driver.Key(target);
        into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    };
    for (int block = 0; block < 20; ++block) {
        for (int i = 0; i < 200; ++i) time(direct, g_Driver.SourceId);
        for (int i = 0; i < 200; ++i) time(forwarded, g_Driver.ControlId);
    }
    double directMedian = Median(direct), forwardedMedian = Median(forwarded);
    std::printf("median key call: direct %.2f us, through SourceControl %.2f us, ratio %.2f (goal <= 2.50)\n",
                directMedian, forwardedMedian, forwardedMedian / directMedian);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && (std::strcmp(argv[1], "--control") == 0 || std::strcmp(argv[1], "--source") == 0))
        return RunPeer(argv[1], argv[2]);
    if (!g_Driver.Start(argv[0])) {
        std::fprintf(stderr, "cannot start the peers\n");
        g_Driver.Stop();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    g_Driver.Stop();
    return 0;
}
