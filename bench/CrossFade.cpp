// The photo browser's software presentation layer: a frame of two 1080p
// pictures blended over each other through the connector, against the blit
// routines doing the same three steps (clear, blend, blend) by hand. And one
// frame of the cross-fade picture (blend of the old photo towards the new
// one, put on the headless window's surface) against a memcpy of two frames.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Graphics/KivBitmapBlt.h"
#include "Graphics/KivImage.h"
#include "Photo/PhotoGUI/CrossFadeKivBitmap.h"
#include "Photo/PhotoGUI/KivD3DConnector.h"
#include "Platform/Windowing/Headless.h"
#include "RatioReporter.h"

namespace {

constexpr int32_t Width = 1920, Height = 1080;

void Paint(TKivD3DSurface& surface, int seed) {
    const TKivBitmapData& data = surface.Data();
    for (int32_t y = 0; y < data.Height; ++y) {
        uint8_t* row = data.Row(y);
        for (int32_t i = 0; i < data.Width * 3; ++i) row[i] = uint8_t(i * 7 + y * 3 + seed);
    }
}

struct TScene {
    TScene() {
        Platform::Windowing::SetBackend(&Backend);
        Image = new TKivImage();
        Image->SetBounds(0, 0, Width, Height);
        Connector = std::make_unique<TKivD3DConnector>(*Image);
        Connector->EnterD3D();
        Paint(A, 1);
        Paint(B, 2);
    }
    Platform::Windowing::THeadlessBackend Backend;
    TKivImage* Image = nullptr;
    std::unique_ptr<TKivD3DConnector> Connector;
    TKivD3DSurface A{Width, Height}, B{Width, Height};
};

TScene& Scene() {
    static TScene* scene = new TScene();  // lives to the end: the windows need the backend
    return *scene;
}

void BM_DrawSurfaces(benchmark::State& state) {
    TScene& scene = Scene();
    uint8_t alpha = 0;
    for (auto _ : state) {
        scene.Connector->DrawSurfaces(&scene.A, &scene.B, true, ++alpha | 1, TRect{0, 0, Width, Height});
        benchmark::ClobberMemory();
    }
}

void BM_BlendCopyPair(benchmark::State& state) {
    TScene& scene = Scene();
    TKivD3DSurface target(Width, Height);
    const TKivBitmapData& to = target.Data();
    const TKivBlitRoutines& routines = *GetBlitRoutines(to);
    uint8_t alpha = 0;
    for (auto _ : state) {
        const uint8_t a = ++alpha | 1;
        routines.FillRect(&to, 0, 0, Width, Height, 0);
        routines.BlendCopy(&to, &scene.A.Data(), 0, 0, Width, Height, 0, 0, a);
        routines.BlendCopy(&to, &scene.B.Data(), 0, 0, Width, Height, 0, 0, uint8_t(255 - a));
        benchmark::ClobberMemory();
    }
}

TKivGdiBitmapRef FadeBitmap(int seed) {
    TKivGdiBitmapRef bitmap = TKivGdiBitmapRef::Make();
    bitmap->SetSize(Width, Height, false, pf24bit);
    uint8_t* bits = bitmap->GetBits();
    for (int32_t y = 0; y < Height; ++y) {
        uint8_t* row = bits + size_t(y) * size_t(bitmap->GetStride());
        for (int32_t i = 0; i < Width * 3; ++i) row[i] = uint8_t(i * 5 + y + seed);
    }
    return bitmap;
}

void BM_FadeFrame(benchmark::State& state) {
    TScene& scene = Scene();
    TKivGdiBitmapRef old = FadeBitmap(1), next = FadeBitmap(2), frame = FadeBitmap(3);
    Platform::Windowing::TWindow& window = *scene.Image->Window();
    uint8_t alpha = 0;
    for (auto _ : state) {
        DrawCrossFadeFrame(window, TPoint{0, 0}, *frame, *old, *next, ++alpha);
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyTwoFrames(benchmark::State& state) {
    const size_t bytes = size_t(Width) * Height * 3;
    std::vector<uint8_t> from(bytes * 2, 1), to(bytes * 2, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        std::memcpy(to.data() + bytes, from.data() + bytes, bytes);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DrawSurfaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendCopyPair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyTwoFrames)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_DrawSurfaces", "BM_BlendCopyPair", 1.2);
    reporter.PrintRatio("BM_FadeFrame", "BM_MemcpyTwoFrames", 4);
    benchmark::Shutdown();
    return 0;
}
