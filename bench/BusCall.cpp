// The bus between two processes, measured beside a raw Unix datagram
// ping-pong between the same two processes in the same run:
//   - a Call round trip (call record, WM_KIVIPC_CALL, reply record);
//   - a Notify delivered to the other process and a Notify back;
//   - the wake-ups a burst of 1,000 notifications costs the receiver.
//
// The program starts itself a second time as the peer ("--peer <root>
// <group>"): its main thread runs the bus, another thread echoes datagrams.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Process.h"
#include "RawDatagram.h"
#include "SharedIpc/KivIpcClient.h"

namespace {

// A bus that counts the wake-ups (WM_KIVIPC_NOTIFY for a client) it receives.
class TCountingIpc : public TKivIpc {
public:
    using TKivIpc::TKivIpc;
    uint32_t WakeUps = 0;

protected:
    void WindowMessage(TObject* sender, Platform::TMessage& message, bool& handled) override {
        if (message.Msg == GetNotifyMessage() && message.LParam != 0)
            ++WakeUps;
        TKivIpc::WindowMessage(sender, message, handled);
    }
};

// The peer's handlers: "Echo" replies with the payload, "Ping" notifies "Pong"
// back, "Count" is only counted, "Stats" replies {wake-ups, counted} and
// starts the counts afresh, "Quit" ends the loop.
class TPeerHandlers : public TObject {
public:
    explicit TPeerHandlers(TCountingIpc& ipc) : m_Ipc(ipc) {}
    void Echo(TObject* sender, PKivIpcMessage m) {
        static_cast<TKivIpcClient*>(sender)->Reply(m, KivIpcLayout::MessagePayload(m).data(), m->Size);
    }
    void Ping(TObject* sender, PKivIpcMessage m) {
        static_cast<TKivIpcClient*>(sender)->Notify(m->Sender, m_Ipc.NameToId("Pong"),
                                                    KivIpcLayout::MessagePayload(m).data(), m->Size);
    }
    void Count(TObject*, PKivIpcMessage) { ++m_Counted; }
    void Stats(TObject* sender, PKivIpcMessage m) {
        uint32_t stats[2] = {m_Ipc.WakeUps, m_Counted};
        static_cast<TKivIpcClient*>(sender)->Reply(m, stats, sizeof stats);
        m_Ipc.WakeUps = 0;
        m_Counted = 0;
    }
    void Quit(TObject*, PKivIpcMessage) { Platform::PostQuitMessage(0); }

private:
    TCountingIpc& m_Ipc;
    uint32_t m_Counted = 0;
};

int RunPeer(const std::string& root, const std::string& group) {
    RawDatagram::TEchoPeer rawEcho(root);
    int code = 3;
    {
        TCountingIpc ipc(nullptr);
        ipc.SetGroupName(group);
        TPeerHandlers handlers(ipc);
        TKivIpcClient client(nullptr);
        client.SetClientName("BenchPeer");
        client.AddCommand("Echo", TKivIpcDispatchEvent::Bind(&handlers, &TPeerHandlers::Echo));
        client.AddCommand("Ping", TKivIpcDispatchEvent::Bind(&handlers, &TPeerHandlers::Ping));
        client.AddCommand("Count", TKivIpcDispatchEvent::Bind(&handlers, &TPeerHandlers::Count));
        client.AddCommand("Stats", TKivIpcDispatchEvent::Bind(&handlers, &TPeerHandlers::Stats));
        client.AddCommand("Quit", TKivIpcDispatchEvent::Bind(&handlers, &TPeerHandlers::Quit));
        client.SetIpc(&ipc);
        if (ipc.Open()) {
            code = Platform::RunMessageLoop();
            ipc.Close();
        }
    }
    return code;
}

class TPongs : public TObject {
public:
    void Pong(TObject*, PKivIpcMessage) { ++Count; }
    uint64_t Count = 0;
};

// The measuring side: the peer process, our bus client, our raw socket.
struct TPair {
    std::string Root;
    std::string Group = "BenchBus";
    std::unique_ptr<Platform::TProcess> Peer;
    std::unique_ptr<TKivIpc> Ipc;
    std::unique_ptr<TKivIpcClient> Client;
    TPongs Pongs;
    uint32_t PeerId = 0, EchoId = 0, PingId = 0, CountId = 0, StatsId = 0;
    RawDatagram::TClient Raw;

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
        Client->AddCommand("Pong", TKivIpcDispatchEvent::Bind(&Pongs, &TPongs::Pong));
        Client->SetIpc(Ipc.get());
        if (!Ipc->Open())
            return false;
        std::string error;
        Peer = Platform::StartProcess({self, "--peer", Root, Group}, {}, &error);
        if (!Peer) {
            std::fprintf(stderr, "peer: %s\n", error.c_str());
            return false;
        }
        PeerId = Ipc->NameToId("BenchPeer");
        EchoId = Ipc->NameToId("Echo");
        PingId = Ipc->NameToId("Ping");
        CountId = Ipc->NameToId("Count");
        StatsId = Ipc->NameToId("Stats");
        if (!Ipc->WaitForClientAttach(PeerId, 20000))
            return false;
        Raw.Open(Root);
        return true;
    }

    void RawRoundTrip() { Raw.RoundTrip(8); }

    bool CallRoundTrip() {
        uint64_t payload = 42;
        void* reply = nullptr;
        uint32_t size = 0;
        bool ok = Client->CallEx(PeerId, EchoId, TKivSendMode::Normal, 5000, &payload, sizeof payload, reply,
                                 size) &&
                  size == 8;
        TKivIpc::FreeData(reply);
        return ok;
    }

    // Notify the peer, and wait for its notification back.
    bool NotifyRoundTrip() {
        uint64_t before = Pongs.Count;
        uint64_t payload = 7;
        if (!Client->Notify(PeerId, PingId, &payload, sizeof payload))
            return false;
        while (Pongs.Count == before) {
            Platform::WaitMessage(5000);
            Platform::ProcessMessages();
        }
        return true;
    }

    // Wake-ups and deliveries of the peer since the last asking.
    std::pair<uint32_t, uint32_t> Stats() {
        uint32_t stats[2] = {};
        void* reply = nullptr;
        uint32_t size = 0;
        if (Client->Call(PeerId, StatsId, nullptr, 0, reply, size) && size == sizeof stats)
            std::memcpy(stats, reply, sizeof stats);
        TKivIpc::FreeData(reply);
        return {stats[0], stats[1]};
    }

    void Stop() {
        Raw.Close();
        if (Peer) {
            if (Ipc->GetActive())
                Client->Notify(PeerId, Ipc->NameToId("Quit"), nullptr, 0);
            if (!Peer->Wait(5000))
                Peer->Terminate();
            Peer->Wait(5000);
        }
        Client.reset();
        Ipc.reset();
        std::error_code ignored;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ignored);
    }
};

TPair g_Pair;

void BM_RawDatagramPingPong(benchmark::State& state) {
    for (auto _ : state) g_Pair.RawRoundTrip();
}
BENCHMARK(BM_RawDatagramPingPong)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BusCallRoundTrip(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Pair.CallRoundTrip())
            state.SkipWithError("call failed");
}
BENCHMARK(BM_BusCallRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BusNotifyRoundTrip(benchmark::State& state) {
    for (auto _ : state)
        if (!g_Pair.NotifyRoundTrip())
            state.SkipWithError("notify failed");
}
BENCHMARK(BM_BusNotifyRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

double Median(std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Per-round-trip medians, the kinds interleaved in blocks so that all see the
// same machine load; then the burst.
void PrintRatios() {
    using Clock = std::chrono::steady_clock;
    std::vector<double> raw, call, notify;
    auto time = [](std::vector<double>& into, auto&& step) {
        auto t0 = Clock::now();
        step();
        into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    };
    for (int block = 0; block < 20; ++block) {
        for (int i = 0; i < 200; ++i) time(raw, [] { g_Pair.RawRoundTrip(); });
        for (int i = 0; i < 200; ++i) time(call, [] { g_Pair.CallRoundTrip(); });
        for (int i = 0; i < 200; ++i) time(notify, [] { g_Pair.NotifyRoundTrip(); });
    }
    double rawMedian = Median(raw), callMedian = Median(call), notifyMedian = Median(notify);
    std::printf("median round trip: raw datagram %.2f us, bus Call %.2f us, ratio %.2f (goal <= 3.00)\n",
                rawMedian, callMedian, callMedian / rawMedian);
    std::printf("median round trip: raw datagram %.2f us, bus Notify there and back %.2f us, ratio %.2f\n",
                rawMedian, notifyMedian, notifyMedian / rawMedian);

    // A burst made while the receiver cannot drain (we hold the group mutex,
    // as a sender inside one bus operation would): one wake-up for all.
    g_Pair.Stats();
    g_Pair.Ipc->Lock(-1);
    for (int i = 0; i < 1000; ++i) g_Pair.Client->Notify(g_Pair.PeerId, g_Pair.CountId, &i, sizeof i);
    g_Pair.Ipc->Unlock();
    auto locked = g_Pair.Stats();
    // The same burst while the receiver drains as fast as it can.
    for (int i = 0; i < 1000; ++i) g_Pair.Client->Notify(g_Pair.PeerId, g_Pair.CountId, &i, sizeof i);
    auto open = g_Pair.Stats();
    std::printf(
        "burst of 1000 notifications: %u delivered with %u wake-up(s) (goal <= 1); "
        "sent one by one while the receiver drains: %u delivered with %u wake-ups\n",
        locked.second, locked.first, open.second, open.first);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--peer") == 0)
        return RunPeer(argv[2], argv[3]);
    if (!g_Pair.Start(argv[0])) {
        std::fprintf(stderr, "cannot start the peer\n");
        g_Pair.Stop();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    g_Pair.Stop();
    return 0;
}
