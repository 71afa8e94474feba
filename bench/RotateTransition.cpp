// One frame of the prism transition at full-HD size beside a memcpy of the
// frame's bytes, in one run. The frame is the costly middle one: two faces
// scaled and tinted, bands filled. Prints frame time / memcpy time (goal: at
// most 3x).
//
// What the baseline measures: the memcpy moves the frame's 6.2 MB once, from
// a source that stays in the cache between iterations. The frame writes the
// same bytes but must read its two faces whole (10.7 MB: every cache line of
// a face halved in width holds a sampled pixel), so a plain read of the
// faces is printed beside it as the part of the frame no gather can avoid,
// and the frame with each gather form the processor runs as well.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Graphics/KivBitmapBlt24_Simd.h"
#include "Graphics/MusicRotate.h"

namespace {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

// A face 1663 wide makes a frame of exactly 1920 x 1080.
constexpr int32_t FaceWidth = 1663, FrameHeight = 1080;

struct TScene {
    TKivObjects Objects{nullptr};
    TKivRotateBitmap Rotate;
    TOwned<TKivBitmap> Target{new TKivBitmap()};
    std::unique_ptr<uint8_t[]> CopySource;  // the memcpy baseline's source, as large as the frame
    TScene() {
        for (uint32_t color : {0x00406080u, 0x00806040u}) {
            auto* face = new TKivBitmap(&Objects);
            face->SetImageSize(FaceWidth, FrameHeight);
            face->FillRect(TRect{0, 0, FaceWidth, FrameHeight}, color);
            Rotate.AddBitmap(face);
        }
        Target->SetImageSize(Rotate.Width(), Rotate.Height());
        const auto size = size_t(Target->GetWritableImageData().Size);
        CopySource.reset(new uint8_t[size]);
        std::memset(CopySource.get(), 0x40, size);
    }
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

std::map<std::string, double> g_Best;

void PaintFrame() {
    TScene& scene = Scene();
    scene.Rotate.PaintTo(scene.Target.get(), 500, 1000, 0x00101010);
}

// The memcpy baseline: the frame's bytes from a block of the same size.
void CopyFrame() {
    TScene& scene = Scene();
    const TKivBitmapData& data = scene.Target->GetWritableImageData();
    std::memcpy(data.Bits, scene.CopySource.get(), size_t(data.Size));
}

double Seconds(void (*body)()) {
    const auto start = std::chrono::steady_clock::now();
    body();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Frame and memcpy timed close together, round after round, so that both
// see the same load when other programs share the machine; prints the
// medians and the median of the rounds' ratios. Each is timed right after an
// untimed run of itself, so each finds the cache as its own loop leaves it,
// as in the runs above.
void PrintPairedRatio(int rounds) {
    std::vector<double> frames, copies, ratios;
    for (int i = 0; i < rounds; ++i) {
        CopyFrame();
        const double copy = Seconds(CopyFrame);
        PaintFrame();
        const double frame = Seconds(PaintFrame);
        copies.push_back(copy);
        frames.push_back(frame);
        ratios.push_back(frame / copy);
    }
    std::printf(
        "ratio transition frame 1920x1080x24 (frame time / memcpy time, median of %d paired rounds): %.2fx "
        "(goal <= 3x); frame %.0f us, memcpy %.0f us\n",
        rounds, Median(ratios), Median(frames) * 1e6, Median(copies) * 1e6);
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
    const double perIteration = total / double(std::max<int64_t>(state.iterations(), 1));
    auto it = g_Best.find(name);
    if (it == g_Best.end() || perIteration < it->second)
        g_Best[name] = perIteration;
}

void BM_TransitionFrame(benchmark::State& state) {
    Measure(state, "frame", PaintFrame);
}

void BM_Memcpy(benchmark::State& state) {
    Measure(state, "memcpy", CopyFrame);
}

const char* const FormNames[] = {"frame portable", "frame ssse3", "frame avx2", "frame avx512vbmi"};

// The frame with the gather form state.range(0) (lowered to what runs here).
void BM_TransitionFrameForm(benchmark::State& state) {
    const TKivBlt24Vector previous = KivBlt24VectorLevel();
    const TKivBlt24Vector form = SetKivBlt24VectorLevel(static_cast<TKivBlt24Vector>(state.range(0)));
    if (static_cast<int64_t>(form) != state.range(0)) {
        SetKivBlt24VectorLevel(previous);
        state.SkipWithError("form not supported by this processor");
        return;
    }
    Measure(state, FormNames[state.range(0)], PaintFrame);
    SetKivBlt24VectorLevel(previous);
}

// Loads every byte of both faces once: the least any frame of this scale reads.
void BM_FacesRead(benchmark::State& state) {
    TScene& scene = Scene();
    Measure(state, "faces read", [&] {
        uint64_t sum = 0;
        for (int32_t face = 0; face < 2; ++face) {
            const TKivBitmapData& data = scene.Rotate.Bitmaps(face)->GetImageData();
            const uint8_t* bytes = data.Bits;
            for (int32_t i = 0; i + 8 <= data.Size; i += 64) {
                uint64_t word;
                std::memcpy(&word, bytes + i, 8);
                sum += word;
            }
        }
        benchmark::DoNotOptimize(sum);
    });
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FacesRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionFrameForm)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The scene and its blocks are made (and their pages touched) before any
    // timing.
    Scene();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("frame %dx%d, gather form %d\n", Scene().Rotate.Width(), Scene().Rotate.Height(),
                static_cast<int>(KivBlt24VectorLevel()));
    if (!g_Best.count("memcpy"))
        return 0;
    for (const auto& [name, seconds] : g_Best)
        if (name != "memcpy" && name != "frame")
            std::printf("  %-18s %8.0f us = %.2fx memcpy (for comparison)\n", name.c_str(), seconds * 1e6,
                        seconds / g_Best["memcpy"]);
    if (g_Best.count("frame"))
        std::printf(
            "ratio transition frame 1920x1080x24 (frame time / memcpy time, best run): %.2fx (goal <= 3x); "
            "frame %.0f us, memcpy %.0f us\n",
            g_Best["frame"] / g_Best["memcpy"], g_Best["frame"] * 1e6, g_Best["memcpy"] * 1e6);
    PrintPairedRatio(500);
    return 0;
}
