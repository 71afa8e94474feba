// The panel's drawing beside a plain memory copy, in one run: rendering page 2
// into the back buffer (goal: at most 3x a memcpy of the back buffer's bytes)
// and one page-turn frame of the whole page 2 turning to page 3, drawn into
// the back buffer (goal: at most 10x the same memcpy). The panel runs on the
// headless desktop at 1280 x 800 with the shipped artwork and no bus.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/Gdi/TextEngine.h"
#include "Platform/Windowing/Headless.h"
#include "Player/Panel/VelmorAssets.h"
#include "Player/Velmor/VelmorUnit.h"
#include "RatioReporter.h"
#include "VelmorHost.h"

namespace W = Platform::Windowing;

namespace {

struct TScene {
    W::THeadlessBackend Backend;
    std::unique_ptr<TPanelAssets> Assets;
    std::unique_ptr<TBenchVelmorHost> Host;
    TVelmor* Panel = nullptr;
    TKivDibVGroup Page2, Page3;
    TKivDibRotate Rotator;

    TScene() {
        W::SetBackend(&Backend);
        Backend.SetScreen(W::RECT{0, 0, 1280, 800}, {W::RECT{0, 0, 1280, 800}});
        Platform::Gdi::InstallTextEngine();
        Assets = LoadPanelAssets();
        Host = std::make_unique<TBenchVelmorHost>();
        Panel = new TVelmor(*Host, *Assets, TVelmor::TSwitches{});
        Panel->SelectPage(2);
        Panel->BuildPage(2, Page2.Items());
        Page2.Rebuild();
        Panel->BuildPage(3, Page3.Items());
        Page3.Rebuild();
        Rotator.Faces().Add(&Page2);
        Rotator.Faces().Add(&Page3);
        Rotator.SetSteps(TVelmor::TurnSteps);
        Rotator.Prepare();
    }
};

TScene& Scene() {
    static TScene* scene = new TScene;  // lives to the end of the program
    return *scene;
}

size_t BackBufferBytes() {
    TKivDibBitmap& buffer = Scene().Panel->BackBuffer();
    return size_t(KivBitmapBufferSize(buffer));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(BackBufferBytes(), 0x40), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}

void BM_RenderPage2(benchmark::State& state) {
    TVelmor& panel = *Scene().Panel;
    for (auto _ : state) {
        panel.Render();
        benchmark::ClobberMemory();
    }
}

void BM_TurnFrame(benchmark::State& state) {
    TScene& scene = Scene();
    TKivDibBitmap& buffer = scene.Panel->BackBuffer();
    // The middle frame: both faces on show. DrawFrame draws the frame it
    // stands on, so the loop times one frame's drawing alone, as the panel
    // draws every frame after a turn's first: straight into the back buffer.
    scene.Rotator.Prepare();
    for (int i = 0; i < TVelmor::TurnSteps / 2; ++i) scene.Rotator.Advance();
    int32_t left = 0, right = 0;
    scene.Rotator.DrawFrame(buffer, 0, left, right);
    for (auto _ : state) {
        scene.Rotator.DrawFrame(buffer, 0, left, right);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderPage2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TurnFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The panel stores settings: they go to a folder of the run's own.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("kiv-bench-velmor-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(root);
    setenv("KIV_ROOT", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("KIV_AUDIO", "null", 1);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RenderPage2", "BM_Memcpy", 3);
    reporter.PrintRatio("BM_TurnFrame", "BM_Memcpy", 10);
    benchmark::Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}
