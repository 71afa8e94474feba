// The browser form's remote StepDown with its repaint (animations off) on a
// list of 10,000 rows, measured in one run: in the carry mode, with the
// carried entry's parent row shown in the list, against the plain StepDown
// on the same list: <= 1.2x. The forms are built outside the timing. The
// list's scroll glide runs on a fake clock, so animations take no wall time
// and the work of the step and its repaint is what is measured.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserBenchForm.h"
#include "BrowserBenchRun.h"
#include "FakePlayerModel.h"
#include "Graphics/KivImage.h"
#include "Graphics/StateHandler.h"
#include "Platform/System/Clock.h"
#include "RatioReporter.h"
#include "TestBrowserForm.h"

namespace {

constexpr int32_t RowCount = 10000;

class TBenchCarryForm : public TBenchBrowserForm {
public:
    using TBenchBrowserForm::TBenchBrowserForm;
    // The fake model makes no new lists: the carry mode shows none pending.
    void ShowPendingFavourite(TMusicListView*) override {}
    void SetAnimations(bool on) { m_AnimationsEnabled = on; }
};

// View 1 with RowCount groups in pane A, focused, the first row selected;
// carrying: a file of view 2 is carried and shown as the list's parent row.
struct TCarryForm {
    TBenchCarryForm* Form = nullptr;

    explicit TCarryForm(bool carrying) {
        TTestBrowserOptions options;
        options.Player = [](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            fake->AddView(1, "View 1");
            for (int32_t i = 1; i <= RowCount; ++i) fake->AddGroup(1, i, "Group " + std::to_string(i));
            fake->AddView(2, "View 2");
            fake->AddGroup(2, 1, "Album");
            fake->AddFile(2, 1, 1, "Carried", "", 0);
            return fake;
        };
        Form = TForm::Create<TBenchCarryForm>(nullptr, std::move(options));
        Form->SetPresentation(1);
        Form->SetDisplayMode(3);
        Form->ActivateForm();
        Form->SetAnimations(false);
        TMusicListView* list = List();
        list->ContentDbId = TDbId(1, -1, -1);
        Form->LoadAlbums(list, TLoadProgress::Hidden);
        list->SetFocus();
        Form->SetActiveListView(list);
        list->SetSelectedItem(list->GetItem(0));
        if (carrying) {
            Form->StateHandler()->SetStates({stCarry}, false);
            list->SetParentDbId(TDbId(2, 1, 1), EParentArrow::Up);
        }
        Form->MainImage()->Repaint();
    }
    ~TCarryForm() { TObject::Free(Form); }
    TMusicListView* List() const { return Form->ListViewA()->List(); }
};

void StepDown(benchmark::State& state, bool carrying) {
    Platform::TScopedFakeClock clock;
    TCarryForm carry(carrying);
    TMusicListView* list = carry.List();
    TMusicListViewItem* last = list->GetItem(list->GetCount() - 1);
    if (carrying && !list->ParentRowItem)
        state.SkipWithError("the parent row is not shown");
    for (auto _ : state) {
        if (list->SelectedItem == last) {
            state.PauseTiming();
            list->SetSelectedItem(list->GetItem(0));
            state.ResumeTiming();
        }
        // The remote's StepDown (origin 0) moves the selection on screen.
        carry.Form->DoStepDown(nullptr, 0, 0, 0, cmDown);
        list->GetControl()->Repaint();
    }
    if (carrying && carry.Form->StateHandler()->States() != stCarry)
        state.SkipWithError("the carry mode ended");
}

void BM_PlainStepDown(benchmark::State& state) {
    StepDown(state, false);
}

void BM_CarryStepDown(benchmark::State& state) {
    StepDown(state, true);
}

BENCHMARK(BM_PlainStepDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarryStepDown)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const TBrowserBenchRun run("browser-carry");
    {
        // The step must repaint a shown list, or it measures no painting.
        TCarryForm probe(false);
        if (!probe.List()->IsShowing() || !probe.List()->GetControl()) {
            std::fprintf(stderr, "the list is not shown\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_CarryStepDown", "BM_PlainStepDown", 1.2);
    benchmark::Shutdown();
    return 0;
}
