// A 10,000-pair sync batch sent to a tray agent in another process, beside
// plain bus calls that carry the same bytes (ten full buffers and the
// trimmed last one) to the same process, in the same run. Goal: the batch
// costs at most 1.5 times the plain calls.
//
// The program starts itself a second time as the peer ("--peer <root>
// <group>"): a client "Tray" that answers "ipcSyncCommands",
// "ipcSyncRegistration" and "Plain" with an Int32 0.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Browser/Nodes/SyncClient.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Process.h"
#include "RatioReporter.h"
#include "SharedIpc/KivIpcClient.h"

namespace {

constexpr int Pairs = 10000;

class TTrayHandlers : public TObject {
public:
    void Answer(TObject* sender, PKivIpcMessage m) {
        int32_t zero = 0;
        static_cast<TKivIpcClient*>(sender)->Reply(m, &zero, sizeof zero);
    }
    void Quit(TObject*, PKivIpcMessage) { Platform::PostQuitMessage(0); }
};

int RunPeer(const std::string& group) {
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(group);
    TTrayHandlers handlers;
    TKivIpcClient client(nullptr);
    client.SetClientName("Tray");
    for (const char* command : {"ipcSyncCommands", "ipcSyncRegistration", "Plain"})
        client.AddCommand(command, TKivIpcDispatchEvent::Bind(&handlers, &TTrayHandlers::Answer));
    client.AddCommand("Quit", TKivIpcDispatchEvent::Bind(&handlers, &TTrayHandlers::Quit));
    client.SetIpc(&ipc);
    int code = 3;
    if (ipc.Open()) {
        code = Platform::RunMessageLoop();
        ipc.Close();
    }
    client.SetIpc(nullptr);
    return code;
}

struct TSetup {
    std::string Root;
    std::string Group = "BenchSync";
    std::unique_ptr<Platform::TProcess> Peer;
    std::unique_ptr<TKivIpc> Ipc;
    std::unique_ptr<TKivIpcClient> Browser;
    std::unique_ptr<TSyncClient> Sync;
    std::vector<std::string> PcPaths;
    std::vector<std::vector<uint8_t>> PlainBuffers;

    bool Start(const char* self) {
        char pattern[] = "/tmp/kivbench-sync-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        Root = pattern;
        setenv("KIV_ROOT", Root.c_str(), 1);
        Ipc = std::make_unique<TKivIpc>(nullptr);
        Ipc->SetGroupName(Group);
        if (!Ipc->Open())
            return false;
        Browser = std::make_unique<TKivIpcClient>(nullptr);
        Browser->SetClientName("VaZozur");
        Browser->SetIpc(Ipc.get());
        std::string error;
        Peer = Platform::StartProcess({self, "--peer", Root, Group}, {}, &error);
        if (!Peer || !Ipc->WaitForClientAttach(Ipc->NameToId("Tray"), 20000))
            return false;
        Sync = std::make_unique<TSyncClient>(Browser.get(), "Tray");
        Sync->SetSection(1);
        for (int i = 0; i < Pairs; ++i)
            PcPaths.push_back("C:\\home\\ann\\Pictures\\2026\\holiday\\IMG_" + std::to_string(100000 + i) +
                              ".jpg");
        // The same bytes the batch carries: 10002 entries in ten full buffers and one of 2.
        for (int entries : {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 2})
            PlainBuffers.emplace_back(entries == 1000
                                          ? SyncLayout::FullBatchSize
                                          : SyncLayout::BatchHeadSize + SyncLayout::EntrySize * entries,
                                      uint8_t{7});
        return true;
    }

    bool Batch() {
        Sync->BeginBatch();
        for (const std::string& path : PcPaths)
            if (Sync->AddToBatch(path, "E:\\zq-share\\Photo\\2026\\holiday\\x.jpg") != SyncResultOk)
                return false;
        return Sync->EndBatch() == SyncResultOk;
    }

    bool PlainCalls() {
        uint32_t tray = Ipc->NameToId("Tray"), plain = Ipc->NameToId("Plain");
        for (const std::vector<uint8_t>& buffer : PlainBuffers) {
            void* reply = nullptr;
            uint32_t size = 0;
            bool ok =
                Browser->Call(tray, plain, buffer.data(), static_cast<uint32_t>(buffer.size()), reply, size);
            TKivIpc::FreeData(reply);
            if (!ok || size != 4)
                return false;
        }
        return true;
    }

    void Stop() {
        Sync.reset();
        if (Peer) {
            if (Ipc->GetActive())
                Browser->Notify(Ipc->NameToId("Tray"), Ipc->NameToId("Quit"), nullptr, 0);
            if (!Peer->Wait(5000))
                Peer->Terminate();
            Peer->Wait(5000);
        }
        Browser.reset();
        Ipc.reset();
        std::error_code ignored;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ignored);
    }
};

TSetup g_Setup;

void BM_PlainCallsSameBytes(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Setup.PlainCalls())
            state.SkipWithError("call failed");
}
BENCHMARK(BM_PlainCallsSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncBatch10000(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Setup.Batch())
            state.SkipWithError("batch failed");
}
BENCHMARK(BM_SyncBatch10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--peer") == 0) {
        setenv("KIV_ROOT", argv[2], 1);
        return RunPeer(argv[3]);
    }
    if (!g_Setup.Start(argv[0])) {
        std::fprintf(stderr, "cannot start the peer\n");
        g_Setup.Stop();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SyncBatch10000/real_time", "BM_PlainCallsSameBytes/real_time", 1.5);
    benchmark::Shutdown();
    g_Setup.Stop();
    return 0;
}
