// A SendMessage round trip between two processes, measured beside a raw Unix
// datagram ping-pong between the same two processes in the same run.
//
// The program starts itself a second time as the peer ("--peer <file>"): one
// thread answers messages to its window, another echoes raw datagrams.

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

namespace {

constexpr uint32_t Echo = Platform::WM_USER + 1;

class TEcho : public Platform::TMessageHandler {
public:
    void HandleMessage(Platform::TMessage& m) override {
        m.Result = static_cast<Platform::LRESULT>(m.WParam) + 1;
    }
};

int RunPeer(const std::string& root) {
    RawDatagram::TEchoPeer rawEcho(root);
    TEcho handler;
    Platform::TMessageWindow window;
    if (!window.Create(handler))
        return 3;
    {
        std::ofstream out(root + "/peer.tmp");
        out << window.Handle() << "\n";
    }
    std::rename((root + "/peer.tmp").c_str(), (root + "/peer.txt").c_str());
    int code = Platform::RunMessageLoop();
    return code;
}

// The client side: the peer process, its window, and our raw socket.
struct TPair {
    std::string Root;
    std::unique_ptr<Platform::TProcess> Peer;
    Platform::TWindowHandle Wnd = 0;
    RawDatagram::TClient Raw;

    bool Start(const char* self) {
        char pattern[] = "/tmp/kivbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        Root = pattern;
        setenv("KIV_ROOT", Root.c_str(), 1);
        Platform::TStartOptions options;
        options.WaitForIdle = true;
        options.IdleTimeoutMs = 10000;
        std::string error;
        Peer = Platform::StartProcess({self, "--peer", Root}, options, &error);
        if (!Peer) {
            std::fprintf(stderr, "peer: %s\n", error.c_str());
            return false;
        }
        std::ifstream in(Root + "/peer.txt");
        in >> Wnd;
        Raw.Open(Root);
        return Wnd != 0;
    }

    void RawRoundTrip() { Raw.RoundTrip(56); }

    bool MessageRoundTrip(uint64_t i) {
        Platform::LRESULT r = 0;
        return Platform::SendMessageTimeout(Wnd, Echo, i, 0, Platform::SMTO_NORMAL, 5000, &r) &&
               r == static_cast<Platform::LRESULT>(i + 1);
    }

    void Stop() {
        Raw.Close();
        if (Peer) {
            Platform::PostMessage(Wnd, Platform::WM_QUIT, 0, 0);
            if (!Peer->Wait(5000))
                Peer->Terminate();
            Peer->Wait(5000);
        }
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

void BM_SendMessageRoundTrip(benchmark::State& state) {
    uint64_t i = 0;
    for (auto _ : state)
        if (!g_Pair.MessageRoundTrip(++i))
            state.SkipWithError("send failed");
}
BENCHMARK(BM_SendMessageRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

// Per-round-trip medians, the two kinds interleaved in blocks so that both
// see the same machine load.
void PrintRatio() {
    using Clock = std::chrono::steady_clock;
    std::vector<double> raw, message;
    for (int block = 0; block < 20; ++block) {
        for (int i = 0; i < 500; ++i) {
            auto t0 = Clock::now();
            g_Pair.RawRoundTrip();
            raw.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        for (int i = 0; i < 500; ++i) {
            auto t0 = Clock::now();
            g_Pair.MessageRoundTrip(static_cast<uint64_t>(i));
            message.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    double rawMedian = median(raw), messageMedian = median(message);
    std::printf("median round trip: raw datagram %.2f us, SendMessage %.2f us, ratio %.2f (goal <= 2.00)\n",
                rawMedian, messageMedian, messageMedian / rawMedian);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--peer") == 0)
        return RunPeer(argv[2]);
    if (!g_Pair.Start(argv[0])) {
        g_Pair.Stop();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio();
    benchmark::Shutdown();
    g_Pair.Stop();
    return 0;
}
