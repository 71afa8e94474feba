// The 24-bit routines on a full 1920 x 1080 frame beside the plain memory
// operation of the same bytes, in one run: Copy against memcpy, FillRect
// against memset. Prints each ratio as routine throughput / baseline
// throughput (goal: at least 0.5x).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Graphics/KivBitmapBlt.h"
#include "Graphics/KivBitmapBlt24.h"

namespace {

constexpr int32_t FrameWidth = 1920;
constexpr int32_t FrameHeight = 1080;

struct TFrame {
    std::unique_ptr<uint8_t[]> Block;
    TKivBitmapData Data;
    TFrame() {
        Data.Width = FrameWidth;
        Data.Height = FrameHeight;
        Data.BytesPerPixel = 3;
        Data.PixelFormat = pf24bit;
        Data.Stride = (FrameWidth * 3 + 3) & ~3;
        Data.Size = Data.Stride * FrameHeight;
        Block.reset(new uint8_t[size_t(Data.Size)]);
        std::memset(Block.get(), 0x40, size_t(Data.Size));
        Data.Bits = Block.get();
        Data.ScanLine0 = Data.Bits + Data.Size - Data.Stride;
    }
};

TFrame& Source() {
    static TFrame frame;
    return frame;
}
TFrame& Target() {
    static TFrame frame;
    return frame;
}

// Best (lowest) seconds per iteration of each benchmark.
std::map<std::string, double> g_Best;

void Record(benchmark::State& state, const char* name, double seconds) {
    double perIteration = seconds / double(std::max<int64_t>(state.iterations(), 1));
    auto it = g_Best.find(name);
    if (it == g_Best.end() || perIteration < it->second)
        g_Best[name] = perIteration;
}

template <class F>
void Measure(benchmark::State& state, const char* name, F body) {
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        body();
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Source().Data.Size));
    Record(state, name, total);
}

void BM_Copy24(benchmark::State& state) {
    const TKivBlitRoutines* r = GetBlitRoutines24();
    Measure(state, "copy",
            [&] { r->Copy(&Target().Data, &Source().Data, 0, 0, FrameWidth, FrameHeight, 0, 0); });
}

void BM_Memcpy(benchmark::State& state) {
    Measure(state, "memcpy",
            [&] { std::memcpy(Target().Data.Bits, Source().Data.Bits, size_t(Source().Data.Size)); });
}

void BM_FillRect24(benchmark::State& state) {
    const TKivBlitRoutines* r = GetBlitRoutines24();
    Measure(state, "fill", [&] { r->FillRect(&Target().Data, 0, 0, FrameWidth, FrameHeight, 0x00336699); });
}

void BM_Memset(benchmark::State& state) {
    Measure(state, "memset", [&] { std::memset(Target().Data.Bits, 0x66, size_t(Target().Data.Size)); });
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Copy24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRect24)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_Best.count("copy") && g_Best.count("memcpy"))
        std::printf("ratio Copy 1920x1080x24 (memcpy time / Copy time, best run): %.2fx (goal >= 0.5x)\n",
                    g_Best["memcpy"] / g_Best["copy"]);
    if (g_Best.count("fill") && g_Best.count("memset"))
        std::printf(
            "ratio FillRect 1920x1080x24 (memset time / FillRect time, best run): %.2fx (goal >= 0.5x)\n",
            g_Best["memset"] / g_Best["fill"]);
    return 0;
}
