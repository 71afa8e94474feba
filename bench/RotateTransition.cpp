// One frame of the prism transition at full-HD size beside a memcpy of the
// frame's bytes, in one run. The frame is the costly middle one: two faces
// scaled and tinted, bands filled. Prints frame time / memcpy time (goal: at
// most 3x).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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
    TScene() {
        for (uint32_t color : {0x00406080u, 0x00806040u}) {
            auto* face = new TKivBitmap(&Objects);
            face->SetImageSize(FaceWidth, FrameHeight);
            face->FillRect(TRect{0, 0, FaceWidth, FrameHeight}, color);
            Rotate.AddBitmap(face);
        }
        Target->SetImageSize(Rotate.Width(), Rotate.Height());
    }
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

std::map<std::string, double> g_Best;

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
    TScene& scene = Scene();
    Measure(state, "frame", [&] { scene.Rotate.PaintTo(scene.Target.get(), 500, 1000, 0x00101010); });
}

void BM_Memcpy(benchmark::State& state) {
    TScene& scene = Scene();
    const TKivBitmapData& data = scene.Target->GetWritableImageData();
    std::unique_ptr<uint8_t[]> source(new uint8_t[size_t(data.Size)]);
    std::memset(source.get(), 0x40, size_t(data.Size));
    Measure(state, "memcpy", [&] { std::memcpy(data.Bits, source.get(), size_t(data.Size)); });
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("frame %dx%d\n", Scene().Rotate.Width(), Scene().Rotate.Height());
    if (g_Best.count("frame") && g_Best.count("memcpy"))
        std::printf(
            "ratio transition frame 1920x1080x24 (frame time / memcpy time, best run): %.2fx (goal <= 3x)\n",
            g_Best["frame"] / g_Best["memcpy"]);
    return 0;
}
