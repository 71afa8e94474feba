// The browser form's steps over the fake model, measured in one run:
// - the delete's step (InLists clear) over a group of 10,000 entries that
//   the model all refuses, against a plain loop handing the same ids to the
//   model's PlayEntry: <= 3x;
// - one StepUp with its repaint (animations off) in an open group of 10,000
//   entries, against the same in an open group of 100: <= 1.2x.
// The forms are built outside the timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserBenchForm.h"
#include "BrowserBenchRun.h"
#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivImage.h"
#include "Platform/Windowing/Headless.h"
#include "TestBrowserForm.h"

namespace {

constexpr int32_t LargeGroup = 10000, SmallGroup = 100;

class TBenchStepsForm : public TBenchBrowserForm {
public:
    using TBenchBrowserForm::TBenchBrowserForm;
    void SetAnimations(bool on) { m_AnimationsEnabled = on; }
    TDbIdList& GroupEntries() { return m_GroupEntries; }
    void SetPosition(const TDbId& entry) { m_CurrentPosition = entry; }
};

// View 1 with one group of count plain files.
struct TStepForm {
    TBenchStepsForm* Form = nullptr;
    TFakePlayerModel* Model = nullptr;
    TMusicListViewItem* Group = nullptr;

    explicit TStepForm(int32_t count) {
        TTestBrowserOptions options;
        TFakePlayerModel** model = &Model;
        options.Player = [model, count](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            fake->AddView(1, "View 1");
            fake->AddGroup(1, 1, "Group 1");
            for (int32_t i = 1; i <= count; ++i) fake->AddFile(1, 1, i, "File " + std::to_string(i), "", 0);
            *model = fake;
            return fake;
        };
        Form = TForm::Create<TBenchStepsForm>(nullptr, std::move(options));
        Form->SetDisplayMode(3);
        Form->ActivateForm();
        Form->SetAnimations(false);
        TMusicListView* list = Form->ListViewA()->List();
        list->ContentDbId = TDbId(1, -1, -1);
        Form->LoadAlbums(list, TLoadProgress::Hidden);
        Group = list->GetItem(0);
        Form->RefreshListView(Group);
        Group->Expand(EScrollMotion::Jump);
        Form->SetActiveListView(list);
        Form->GetGroupEntries(Group->DbId(), Form->GroupEntries());
        Form->MainImage()->Repaint();
    }
    ~TStepForm() { TObject::Free(Form); }
    TMusicListView* List() const { return Form->ListViewA()->List(); }
};

// ---- the delete's step over refused entries ----

void RefuseAll(TStepForm& steps) {
    const TDbIdList& entries = steps.Form->GroupEntries();
    for (int32_t i = 0; i < entries.Count(); ++i) steps.Model->RefusedPlayFileIds.insert(entries[i].FileId);
}

void BM_PlainPlayEntryLoop(benchmark::State& state) {
    TStepForm steps(LargeGroup);
    RefuseAll(steps);
    const TDbIdList& entries = steps.Form->GroupEntries();
    for (auto _ : state) {
        for (int32_t i = 0; i < entries.Count(); ++i) steps.Model->PlayEntry(entries[i]);
        state.PauseTiming();
        steps.Model->Refused.Clear();
        state.ResumeTiming();
    }
}

void BM_DeleteStepOverRefused(benchmark::State& state) {
    TStepForm steps(LargeGroup);
    RefuseAll(steps);
    // The deleted entry's row is gone: nothing of the list is marked.
    const TDbId deleted = steps.Form->GroupEntries()[0];
    for (auto _ : state) {
        steps.Form->SetPosition(deleted);
        steps.Form->PlayNextEntry(false, true, true, false, false, false, false, true);
        state.PauseTiming();
        if (steps.Model->Refused.Count() != LargeGroup)
            state.SkipWithError("the step did not offer every entry once");
        steps.Model->Refused.Clear();
        state.ResumeTiming();
    }
}

// ---- StepUp in an open group ----

void StepUpIn(benchmark::State& state, int32_t count) {
    TStepForm steps(count);
    TMusicListViewItem* last = steps.Group->GetLastChild();
    steps.Form->PlayListItem(steps.Group->GetChild(0), {.Mode = 4});
    int64_t played = 0;
    for (auto _ : state) {
        // The model's record of what played is kept as short in both runs.
        if (steps.List()->ActiveFileItem == last || steps.Model->Played.Count() >= SmallGroup) {
            state.PauseTiming();
            played += steps.Model->Played.Count();
            steps.Model->Played.Clear();
            if (steps.List()->ActiveFileItem == last)
                steps.Form->PlayListItem(steps.Group->GetChild(0), {.Mode = 4});
            state.ResumeTiming();
        }
        // The remote key's step with the panes shown, without animation.
        steps.Form->PlayNextEntry(true, true, true, false, true, true, false, true, false);
    }
    played += steps.Model->Played.Count();
    if (played < static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a step played nothing");
}

void BM_StepUpIn100(benchmark::State& state) {
    StepUpIn(state, SmallGroup);
}

void BM_StepUpIn10000(benchmark::State& state) {
    StepUpIn(state, LargeGroup);
}

// Each runs five times; the ratios take the fastest run of each, so that
// the other work of a loaded machine weighs on neither side.
constexpr int Repetitions = 5;
BENCHMARK(BM_PlainPlayEntryLoop)->Unit(benchmark::kMicrosecond)->Repetitions(Repetitions);
BENCHMARK(BM_DeleteStepOverRefused)->Unit(benchmark::kMicrosecond)->Repetitions(Repetitions);
BENCHMARK(BM_StepUpIn100)->Unit(benchmark::kMicrosecond)->Repetitions(Repetitions);
BENCHMARK(BM_StepUpIn10000)->Unit(benchmark::kMicrosecond)->Repetitions(Repetitions);

class TFastestRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            const double time = r.GetAdjustedRealTime();
            auto [at, fresh] = m_Fastest.try_emplace(r.run_name.function_name, time);
            if (!fresh && time < at->second)
                at->second = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& ours, const std::string& base, double goal) const {
        auto a = m_Fastest.find(ours), b = m_Fastest.find(base);
        if (a != m_Fastest.end() && b != m_Fastest.end() && b->second > 0)
            std::printf("ratio %-40s / %-38s = %.2f (goal <= %g, fastest of %d)\n", ours.c_str(),
                        base.c_str(), a->second / b->second, goal, Repetitions);
    }

private:
    std::map<std::string, double> m_Fastest;
};

}  // namespace

int main(int argc, char** argv) {
    const TBrowserBenchRun run("browser-steps");
    {
        // The step must repaint a shown list, or it measures no painting.
        TStepForm probe(SmallGroup);
        if (!probe.List()->IsShowing() || !probe.List()->GetControl()) {
            std::fprintf(stderr, "the list is not shown\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    TFastestRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_DeleteStepOverRefused", "BM_PlainPlayEntryLoop", 3);
    reporter.PrintRatio("BM_StepUpIn10000", "BM_StepUpIn100", 1.2);
    benchmark::Shutdown();
    return 0;
}
