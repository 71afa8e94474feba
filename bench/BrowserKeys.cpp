// A remote key from a peer process to the browser form's key action, measured
// beside a plain bus notification between the same two processes in the same
// run. The driver (this process, which hosts the headless form) asks the peer
// with "Go" to send either "StepUp" with a key record to the form's node or a
// notification of the same size to a plain client here, and waits until the
// form's step action (resp. the plain handler) has run. Both legs share the
// driver's request and the wait, so the ratio shows what the node's key
// handling and the form's filter add. Goal: key <= 1.3x plain.
//
// The program starts itself once more: "--peer" runs the sending client.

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

#include "Browser/Nodes/IpcPcGUISource.h"
#include "Browser/Nodes/NodeRecords.h"
#include "BrowserBenchRun.h"
#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "SharedIpc/KivIPC.h"
#include "SharedIpc/KivIpcClient.h"
#include "TestBrowserForm.h"

namespace {

constexpr const char* PeerName = "BenchKeyPeer";
constexpr const char* PlainName = "BenchPlain";

// "Go" payload: the target's and the command's name ids.
struct TGo {
    uint32_t Target;
    uint32_t Command;
};

class TPeer : public TObject {
public:
    TKivIpcClient* Client = nullptr;
    void Go(TObject*, PKivIpcMessage message) {
        if (message->Size != sizeof(TGo))
            return;
        TGo go;
        std::memcpy(&go, KivIpcLayout::MessagePayload(message).data(), sizeof go);
        const TIpcSourceKey key{0, 0, 0, 0};
        Client->Notify(go.Target, go.Command, &key, sizeof key);
    }
    void Quit(TObject*, PKivIpcMessage) { Platform::PostQuitMessage(0); }
};

int RunPeer() {
    TKivIpc ipc(nullptr);
    ipc.SetGroupName(BrowserBusGroup);
    TPeer peer;
    TKivIpcClient client(nullptr);
    peer.Client = &client;
    client.SetClientName(PeerName);
    client.AddCommand("Go", TKivIpcDispatchEvent::Bind(&peer, &TPeer::Go));
    client.AddCommand("Quit", TKivIpcDispatchEvent::Bind(&peer, &TPeer::Quit));
    client.SetIpc(&ipc);
    if (!ipc.Open())
        return 3;
    const int code = Platform::RunMessageLoop();
    client.SetIpc(nullptr);
    return code;
}

// The form's step action only counts: the measure ends where the key action begins.
class TBenchKeysForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;
    int Steps = 0;
    void DoStepUp(TObject*, int32_t, int32_t, int32_t, uint32_t) override { ++Steps; }
};

class TPlain : public TObject {
public:
    int Pings = 0;
    void Ping(TObject*, PKivIpcMessage) { ++Pings; }
};

struct TDriver {
    TBenchKeysForm* Form = nullptr;
    std::unique_ptr<Platform::TProcess> Peer;
    std::unique_ptr<TKivIpcClient> Plain;
    TPlain PlainTarget;
    uint32_t PeerId = 0, GoId = 0, NodeId = 0, StepUpId = 0, PlainId = 0, PingId = 0;

    bool Start(const char* self) {
        TTestBrowserOptions options;
        options.Player = [](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            fake->AddCollection(1, 1, 1);
            return fake;
        };
        Form = TForm::Create<TBenchKeysForm>(nullptr, std::move(options));
        TKivIpc& ipc = *Form->Ipc();
        if (!ipc.GetActive())
            return false;
        Plain = std::make_unique<TKivIpcClient>(nullptr);
        Plain->SetClientName(PlainName);
        Plain->AddCommand("Ping", TKivIpcDispatchEvent::Bind(&PlainTarget, &TPlain::Ping));
        Plain->SetIpc(&ipc);
        PeerId = ipc.NameToId(PeerName);
        GoId = ipc.NameToId("Go");
        NodeId = Form->IpcSource()->GetClient()->GetNameId();
        StepUpId = ipc.NameToId("StepUp");
        PlainId = ipc.NameToId(PlainName);
        PingId = ipc.NameToId("Ping");
        std::string error;
        Peer = Platform::StartProcess({self, "--peer"}, {}, &error);
        if (!Peer) {
            std::fprintf(stderr, "peer: %s\n", error.c_str());
            return false;
        }
        return ipc.WaitForClientAttach(PeerId, 20000);
    }
    // One round: the peer is asked to send, and the loop runs until the
    // target has seen it.
    bool Round(uint32_t target, uint32_t command, const int& counter) {
        const int before = counter;
        const TGo go{target, command};
        if (!Plain->Notify(PeerId, GoId, &go, sizeof go))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (counter == before) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Platform::WaitMessage(5);
            Platform::Windowing::PumpMessages();
        }
        return true;
    }
    bool Key() { return Round(NodeId, StepUpId, Form->Steps); }
    bool Ping() { return Round(PlainId, PingId, PlainTarget.Pings); }
    void Stop() {
        if (Peer) {
            Plain->Notify(PeerId, Form->Ipc()->NameToId("Quit"), nullptr, 0);
            if (!Peer->Wait(5000))
                Peer->Terminate();
            Peer->Wait(5000);
        }
        if (Plain)
            Plain->SetIpc(nullptr);
        Plain.reset();
        TObject::Free(Form);
        Form = nullptr;
    }
};

TDriver g_Driver;

void BM_PlainNotification(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Driver.Ping())
            state.SkipWithError("the notification did not arrive");
}

void BM_RemoteKeyToAction(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Driver.Key())
            state.SkipWithError("the key did not reach the form");
}

BENCHMARK(BM_PlainNotification)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RemoteKeyToAction)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

double Median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Per-round medians, the two kinds interleaved in blocks so that both see
// the same machine load.
void PrintRatio() {
    using Clock = std::chrono::steady_clock;
    std::vector<double> plain, key;
    auto time = [](std::vector<double>& into, bool isKey) {
        const auto t0 = Clock::now();
        if (isKey ? g_Driver.Key() : g_Driver.Ping())
            into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    };
    for (int block = 0; block < 20; ++block) {
        for (int i = 0; i < 100; ++i) time(plain, false);
        for (int i = 0; i < 100; ++i) time(key, true);
    }
    if (plain.empty() || key.empty())
        return;
    const double plainMedian = Median(plain), keyMedian = Median(key);
    std::printf(
        "median round: plain notification %.2f us, remote key to the action %.2f us, ratio %.2f "
        "(goal <= 1.30)\n",
        plainMedian, keyMedian, keyMedian / plainMedian);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--peer")
        return RunPeer();
    const TBrowserBenchRun run("browser-keys");
    int code = 0;
    if (!g_Driver.Start(argv[0])) {
        std::fprintf(stderr, "the form or the peer did not start\n");
        code = 1;
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        PrintRatio();
        benchmark::Shutdown();
    }
    g_Driver.Stop();
    return code;
}
