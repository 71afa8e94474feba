// One frame of the browser form's darkness fade, measured in one run: the
// test program's form over the fake model at 1920 x 1080, both panes shown
// side by side and full of rows; a frame is what FadeDarkness does per step
// (the darkness level set on the panes, then the main image repainted into
// its window's surface). Against a memcpy of the panes' pixels
// (1920 x 1080 x 3 bytes). Goal: <= 4x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Browser/Form/MusicViewPanel.h"
#include "Browser/Form/ViewImage.h"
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

constexpr int32_t FormWidth = 1920, FormHeight = 1080, PaneWidth = FormWidth / 2;
constexpr int32_t Rows = 200;

// The test program with its panes full of the model's files and placed side
// by side over the whole form.
class TBenchModesForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;
    void LoadRootCategories(TMusicListViewEx* pane) override {
        TDbIdList files;
        TDbId group;
        group.Make(pane == ListViewA() ? 1 : 2, 1, -1, 0);
        Player()->GetChildren(group, files);
        TMusicListView* list = pane->List();
        list->SetFont(GraphicsManager()->GetItemFonts()->Font(0));
        list->BeginUpdate();
        for (int32_t i = 0; i < files.Count(); ++i) {
            TMusicListViewItem* row = list->AddItem();
            std::string name;
            Player()->GetName(files[i], name);
            row->SetCaption(name);
            row->SetNumber(i + 1);
        }
        list->EndUpdate();
    }
    void ActivateForm() override {
        SetBounds(0, 0, FormWidth, FormHeight);
        MainImage()->SetBounds(0, 0, FormWidth, FormHeight);
        MainImage()->SetVisible(true);
        ImageDisplay()->SetBounds(0, 0, FormWidth, FormHeight);
        ListViewA()->SetBounds(0, 0, PaneWidth, FormHeight);
        ListViewB()->SetBounds(PaneWidth, 0, PaneWidth, FormHeight);
        // The panel that carries the panes takes the width of those shown.
        ViewPanel()->AlignChildren();
    }
};

TPlayerClass* MakeModel(TComponent*) {
    TFakePlayerModel* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
    model->AddCollection(2, 1, Rows);
    return model;
}

TBenchModesForm* g_Form = nullptr;

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(FormWidth) * FormHeight * 3, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_FadeDarknessFrame(benchmark::State& state) {
    TBenchModesForm& form = *g_Form;
    uint8_t level = 1;
    for (auto _ : state) {
        // A fade's levels climb; every frame is a new one.
        level = level == 254 ? 1 : static_cast<uint8_t>(level + 1);
        form.SetDarknessLevel(level);
        form.MainImage()->Repaint();
        form.ViewImage()->Repaint();
        benchmark::DoNotOptimize(form.MainImage()->PaintCount());
    }
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FadeDarknessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const TBrowserBenchRun run("browser-modes");
    {
        TTestBrowserOptions options;
        options.Player = MakeModel;
        g_Form = TForm::Create<TBenchModesForm>(nullptr, std::move(options));
        g_Form->SetDisplayMode(3);
        g_Form->ActivateForm();
        g_Form->MainImage()->Repaint();
        // Both panes must show, full of rows, or the frame measures nothing.
        const TMusicListView* list = g_Form->ListViewB()->List();
        if (!g_Form->ListViewA()->IsShown() || !g_Form->ListViewB()->IsShown() || list->GetCount() != Rows ||
            list->PointToControl(TPoint{0, 0}).X != PaneWidth) {
            std::fprintf(stderr, "the panes are not in place\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_FadeDarknessFrame", "BM_Memcpy", 4);
    benchmark::Shutdown();
    TObject::Free(g_Form);
    return 0;
}
