// The list with the generated PC artwork, hosted in a headless window of
// 400 x 600 px. Measured in one run:
// - a one-row scroll step (panel moved by one row height, then the repaint
//   into the window's surface) on 10,000 and on 100 rows, beside a memcpy of
//   the visible area (400 x 600 x 3 bytes); goals: <= 3x the memcpy and
//   <= 1.2x the 100-row step;
// - loading 10,000 rows (BeginUpdate, AddItem, EndUpdate, first paint) and
//   clearing them, each against 1,000 rows; goal <= 12x.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ListViewScene.h"
#include "RatioReporter.h"

namespace {

using namespace ListViewBench;

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(Width) * Height * 3, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_ScrollStep(benchmark::State& state) {
    TScene& scene = Scene();
    scene.List->Clear();
    scene.Fill(static_cast<int32_t>(state.range(0)));
    const int32_t h = scene.List->GetItemHeight();
    const int32_t base = -scene.List->Header()->Height() - h * 50;
    scene.List->Panel()->SetTop(base);
    scene.Image->Repaint();
    int32_t step = 0;
    for (auto _ : state) {
        // Back and forth over two rows so every step is one row.
        step = (step + 1) % 2;
        scene.List->Panel()->SetTop(base - step * h);
        scene.Image->Repaint();
    }
    scene.List->Clear();
}

// The same step with the list inside a window's tree as the screens hold it:
// a transparent, unbuffered root node larger than the list, the list a child
// away from its corner (for comparison; no goal).
void BM_ScrollStepInTree(benchmark::State& state) {
    TScene& scene = Scene();
    TKivBitmap* root = new TKivBitmap();
    root->SetTransparent(true);
    root->SetBounds(0, 0, Width + 40, Height + 40);
    scene.Image->SetBounds(0, 0, Width + 40, Height + 40);
    scene.List->SetBounds(20, 20, Width, Height);
    scene.List->SetParent(root);
    scene.Image->SetBitmap(root);
    scene.List->Clear();
    scene.Fill(static_cast<int32_t>(state.range(0)));
    const int32_t h = scene.List->GetItemHeight();
    const int32_t base = -scene.List->Header()->Height() - h * 50;
    scene.List->Panel()->SetTop(base);
    scene.Image->Repaint();
    int32_t step = 0;
    for (auto _ : state) {
        step = (step + 1) % 2;
        scene.List->Panel()->SetTop(base - step * h);
        scene.Image->Repaint();
    }
    scene.List->Clear();
    scene.Image->SetBitmap(nullptr);
    scene.List->SetParent(nullptr);
    scene.List->SetBounds(0, 0, Width, Height);
    scene.Image->SetBounds(0, 0, Width, Height);
    scene.Image->SetBitmap(scene.List.get());
    TObject::Free(root);
}

void BM_Load(benchmark::State& state) {
    TScene& scene = Scene();
    for (auto _ : state) {
        scene.Fill(static_cast<int32_t>(state.range(0)));
        scene.Image->Repaint();
        state.PauseTiming();
        scene.List->Clear();
        state.ResumeTiming();
    }
}

void BM_Clear(benchmark::State& state) {
    TScene& scene = Scene();
    for (auto _ : state) {
        state.PauseTiming();
        scene.Fill(static_cast<int32_t>(state.range(0)));
        state.ResumeTiming();
        scene.List->Clear();
    }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStep)->Arg(10000)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollStepInTree)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Arg(10000)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Scene();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ScrollStep/10000", "BM_Memcpy", 3);
    reporter.PrintRatio("BM_ScrollStep/10000", "BM_ScrollStep/100", 1.2);
    reporter.PrintRatio("BM_Load/10000", "BM_Load/1000", 12);
    reporter.PrintRatio("BM_Clear/10000", "BM_Clear/1000", 12);
    benchmark::Shutdown();
    return 0;
}
