// One remote step down the list in TV presentation: SelectNext (which
// scrolls the new selection into view once it would leave the window) and
// the repaint into the window's surface, on 10,000 and on 100 rows, measured
// in one run; goal: the 10,000-row step costs <= 1.2x the 100-row step.
// Each list steps over the same 40 rows (from a row in its middle, the
// first ten without scrolling, then one row of scrolling per step).

#include <benchmark/benchmark.h>

#include "ListViewScene.h"
#include "RatioReporter.h"

namespace {

using namespace ListViewBench;

constexpr int32_t Steps = 40;

void StartAt(TScene& scene, int32_t row) {
    TMusicListViewItem* item = scene.List->GetItem(row);
    scene.List->SetSelectedItem(nullptr);
    scene.List->SetSelectedItem(item);
    item->ScrollToTop(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
    scene.Image->Repaint();
}

void BM_SelectNext(benchmark::State& state) {
    TScene& scene = Scene();
    const int32_t rows = static_cast<int32_t>(state.range(0));
    scene.List->Clear();
    scene.Fill(rows);
    scene.List->SetPresent(true);
    const int32_t first = rows / 2 - Steps / 2;
    StartAt(scene, first);
    int32_t step = 0;
    for (auto _ : state) {
        scene.List->SelectNext(EScrollMotion::Jump, EWrap::Stop);
        scene.Image->Repaint();
        if (++step == Steps) {
            state.PauseTiming();
            StartAt(scene, first);
            step = 0;
            state.ResumeTiming();
        }
    }
    scene.List->SetPresent(false);
    scene.List->Clear();
}

BENCHMARK(BM_SelectNext)->Arg(10000)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Scene();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SelectNext/10000", "BM_SelectNext/100", 1.2);
    benchmark::Shutdown();
    return 0;
}
