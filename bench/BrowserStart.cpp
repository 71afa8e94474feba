// The browser main form's start, measured in one run: from the construction
// of the form (the test program over the fake model, the bus opened in a
// private KIV_ROOT) to the first paint of both list panes, pane A holding
// 1,000 rows and pane B the six root entries; against building and painting
// the same two panes, with the same rows and the same artwork, in a bare
// host window. Goal: <= 3x. The form is freed outside the timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserBenchRun.h"
#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "Platform/Windowing/Headless.h"
#include "RatioReporter.h"
#include "TestBrowserForm.h"

namespace {

constexpr int32_t Rows = 1000;
constexpr int32_t PaneWidth = 400, PaneHeight = 600;

void FillPane(TMusicListViewEx* pane, int32_t rows, const char* caption) {
    TMusicListView* list = pane->List();
    list->BeginUpdate();
    for (int32_t i = 0; i < rows; ++i) {
        TMusicListViewItem* row = list->AddItem();
        row->SetCaption(caption + std::to_string(i + 1));
        row->SetNumber(i + 1);
    }
    list->EndUpdate();
}

// The test program, with its panes filled and laid out side by side.
class TBenchBrowserForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;
    void LoadRootCategories(TMusicListViewEx* list) override {
        if (list == ListViewA()) {
            TDbIdList files;
            TDbId group;
            group.Make(1, 1, -1, 0);
            Player()->GetChildren(group, files);
            TMusicListView* rows = list->List();
            rows->BeginUpdate();
            for (int32_t i = 0; i < files.Count(); ++i) {
                TMusicListViewItem* row = rows->AddItem();
                std::string name;
                Player()->GetName(files[i], name);
                row->SetCaption(name);
                row->SetNumber(i + 1);
            }
            rows->EndUpdate();
        } else {
            FillPane(list, 6, "Root ");
        }
    }
    void ActivateForm() override {
        SetBounds(0, 0, 2 * PaneWidth, PaneHeight);
        MainImage()->SetBounds(0, 0, 2 * PaneWidth, PaneHeight);
        MainImage()->SetVisible(true);
        ImageDisplay()->SetBounds(0, 0, 2 * PaneWidth, PaneHeight);
        ListViewA()->SetBounds(0, 0, PaneWidth, PaneHeight);
        ListViewB()->SetBounds(PaneWidth, 0, PaneWidth, PaneHeight);
    }
};

TPlayerClass* MakeModel(TComponent*) {
    TFakePlayerModel* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
    model->AddCollection(1, 1, Rows);
    return model;
}

void BM_FormStart(benchmark::State& state) {
    for (auto _ : state) {
        TTestBrowserOptions options;
        options.Player = MakeModel;
        TBenchBrowserForm* form = TForm::Create<TBenchBrowserForm>(nullptr, std::move(options));
        form->MainImage()->Repaint();
        benchmark::DoNotOptimize(form->MainImage()->PaintCount());
        state.PauseTiming();
        TObject::Free(form);
        Platform::Windowing::PumpMessages();
        state.ResumeTiming();
    }
}

void BM_BarePanes(benchmark::State& state) {
    for (auto _ : state) {
        TGraphicsManager* manager = TGraphicsManager::Create(nullptr);
        TKivBitmap* root = new TKivBitmap();
        root->SetBounds(0, 0, 2 * PaneWidth, PaneHeight);
        TTestBrowserPane* a = new TTestBrowserPane();
        TTestBrowserPane* b = new TTestBrowserPane();
        for (TTestBrowserPane* pane : {a, b}) {
            pane->SetFonts(manager->GetItemFonts().get());
            pane->SetParent(root);
        }
        a->SetBounds(0, 0, PaneWidth, PaneHeight);
        b->SetBounds(PaneWidth, 0, PaneWidth, PaneHeight);
        TFakePlayerModel* model = static_cast<TFakePlayerModel*>(MakeModel(nullptr));
        TDbIdList files;
        TDbId group;
        group.Make(1, 1, -1, 0);
        model->GetChildren(group, files);
        TMusicListView* rows = a->List();
        rows->BeginUpdate();
        for (int32_t i = 0; i < files.Count(); ++i) {
            TMusicListViewItem* row = rows->AddItem();
            std::string name;
            model->GetName(files[i], name);
            row->SetCaption(name);
            row->SetNumber(i + 1);
        }
        rows->EndUpdate();
        FillPane(b, 6, "Root ");
        TKivImage* image = new TKivImage();
        image->SetBounds(0, 0, 2 * PaneWidth, PaneHeight);
        image->SetBitmap(root);
        image->SetVisible(true);
        image->Repaint();
        benchmark::DoNotOptimize(image->PaintCount());
        state.PauseTiming();
        image->SetBitmap(nullptr);
        TObject::Free(image);
        TObject::Free(a);
        TObject::Free(b);
        TObject::Free(root);
        TObject::Free(model);
        TObject::Free(manager);
        Platform::Windowing::PumpMessages();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FormStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePanes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const TBrowserBenchRun run("browser-start");
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_FormStart", "BM_BarePanes", 3);
    benchmark::Shutdown();
    return 0;
}
