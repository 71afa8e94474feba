// The list drag ghost over a full-screen layer: a headless window of
// 1920 x 1080 px whose root (the ghost's layer) holds two panes side by side,
// each with a list of 200 rows in the generated PC artwork; 20 rows of the
// left list are marked and dragged. Measured in one run:
// - one ghost move (the pointer moves 3 px over the right list, the window
//   shows the result) against a memcpy of the layer's pixels
//   (1920 x 1080 x 3 bytes); goal: at most 4x.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewDrag.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFonts.h"
#include "Platform/Windowing/Headless.h"
#include "RatioReporter.h"

namespace {

constexpr int32_t Width = 1920, Height = 1080, PaneWidth = Width / 2, Rows = 200, Marked = 20;

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

TOwned<TKivBitmap> Solid(int32_t width, int32_t height, uint32_t colour) {
    TOwned<TKivBitmap> image(new TKivBitmap());
    image->ChangeImageSize(width, height, pf24bit);
    image->FillRect(image->GetImageRect(), colour);
    return image;
}

struct TScene {
    Platform::Windowing::THeadlessBackend Backend;
    TOwned<TGraphicsManager> Manager;
    TOwned<TKivBitmap> Layer;
    TOwned<TKivBitmap> Panes[2];
    TOwned<TMusicListView> Lists[2];
    TMusicImage* Image = nullptr;
    TMusicListViewDrag* Ghost = nullptr;

    TScene() {
        Platform::Windowing::SetBackend(&Backend);
        InitializeApplicationGlobal({});
        Manager.reset(TGraphicsManager::Create(nullptr));
        // The box pictures (the PC artwork has none): 16 px caps around a 32 px body.
        TKivBitmaps* icons = Manager->GetIcons().get();
        icons->Add("MovingBoxLeftN", Solid(16, 40, 0x2080C0).get());
        icons->Add("MovingBoxBodyN", Solid(32, 40, 0x2080C0).get());
        icons->Add("MovingBoxRightN", Solid(16, 40, 0x2080C0).get());
        Layer.reset(new TKivBitmap());
        Layer->SetBounds(0, 0, Width, Height);
        for (int p = 0; p < 2; ++p) {
            Panes[p].reset(new TKivBitmap());
            Panes[p]->SetBounds(p * PaneWidth, 0, PaneWidth, Height);
            Panes[p]->SetParent(Layer.get());
            Lists[p].reset(new TMusicListView());
            TMusicListView* list = Lists[p].get();
            list->SetBitmaps(icons);
            list->SetFont(Manager->GetItemFonts()->Font(0));
            list->SetBounds(0, 0, PaneWidth, Height);
            list->SetParent(Panes[p].get());
            list->BeginUpdate();
            for (int32_t i = 0; i < Rows; ++i) {
                TMusicListViewItem* row = list->AddItem();
                row->SetCaption("Track number " + std::to_string(i + 1) + " of list " +
                                std::to_string(p + 1));
                row->SetNumber(i + 1);
            }
            list->EndUpdate();
            list->Panel()->SetTop(-list->Header()->Height());
        }
        for (int32_t i = 0; i < Marked; ++i) Lists[0]->GetItem(i)->SetMarked(true);
        Image = new TMusicImage();
        Image->SetBounds(0, 0, Width, Height);
        Image->SetBitmap(Layer.get());
        Image->SetVisible(true);
        Image->Repaint();
        // The drag as a row starts it, then over the right list.
        Ghost = new TMusicListViewDrag();
        Ghost->SetListView(Lists[0].get());
        Ghost->SetWidth(Lists[0]->GetItem(0)->Width());
        Image->SetDragSource(Ghost, 0, 0);
        Ghost->DoDragEnter(Lists[1].get(), nullptr);
        Move(0);
    }
    ~TScene() {
        Image->SetDragSource(nullptr, 0, 0);
        Image->SetBitmap(nullptr);
        for (auto& list : Lists) list.reset();
        for (auto& pane : Panes) pane.reset();
        Layer.reset();
        TObject::Free(Image);
        Manager.reset();
        Platform::Windowing::SetBackend(nullptr);
    }
    // The pointer at x over the right list, 100 px below its top.
    void Move(int32_t x) {
        Ghost->DoDragOver(Lists[1].get(), 0, 100 + x, 100, 0, 0);
        Image->Window()->Update();
    }
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(Width) * Height * 3, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_GhostMove(benchmark::State& state) {
    TScene& scene = Scene();
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 3) % 300;
        scene.Move(x);
    }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GhostMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Scene();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_GhostMove", "BM_Memcpy", 4);
    benchmark::Shutdown();
    return 0;
}
