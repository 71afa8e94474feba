// The browser lists over the fake model, measured in one run:
// - ChangeList of a 10,000-entry view in which one entry changed (its name),
//   against LoadAlbums of the same view (every row made again): <= 0.8x;
// - RefreshChangedEntries of one changed entry in an open group of 10,000
//   entries, against ChangeList of that list: <= 0.5x.
// The forms are built outside the timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserBenchRun.h"
#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "Platform/Windowing/Headless.h"
#include "RatioReporter.h"
#include "TestBrowserForm.h"

namespace {

constexpr int32_t Entries = 10000;
constexpr int32_t PaneWidth = 400, PaneHeight = 600;

// The fake collection with one entry whose name a run changes.
class TRenamingModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;
    int32_t Renamed = -1;
    std::string NewName;
    bool GetChildren(const TDbId& dbId, TDbIdList& list) override {
        const bool answer = TFakePlayerModel::GetChildren(dbId, list);
        if (Renamed >= 0 && Renamed < list.Count() && dbId.IsView())
            list[Renamed].SetName(NewName);
        return answer;
    }
};

class TBenchListsForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;
    void ActivateForm() override {
        SetBounds(0, 0, 2 * PaneWidth, PaneHeight);
        ListViewA()->SetBounds(0, 0, PaneWidth, PaneHeight);
        ListViewB()->SetBounds(PaneWidth, 0, PaneWidth, PaneHeight);
    }
    void OpenCurrentGroup(TMusicListViewItem* group) {
        m_CurrentGroup = group->DbId();
        GetGroupEntries(m_CurrentGroup, m_GroupEntries);
    }
};

struct TBench {
    TBenchListsForm* Form = nullptr;
    TRenamingModel* Model = nullptr;
    TMusicListView* List() const { return Form->ListViewA()->List(); }
};

TBench& Bench() {
    static TBench bench;
    if (!bench.Form) {
        TTestBrowserOptions options;
        // The form makes its model inside its construction: the model is
        // noted here, not through Bench(), which would build a second form.
        options.Player = [](TComponent*) -> TPlayerClass* {
            auto* model = TPlayerClass::Create<TRenamingModel>(nullptr);
            model->AddCollection(1, Entries, 0);
            bench.Model = model;
            return model;
        };
        bench.Form = TForm::Create<TBenchListsForm>(nullptr, std::move(options));
        bench.List()->ContentDbId = TDbId(1, -1, -1);
    }
    return bench;
}

void BM_LoadAlbums(benchmark::State& state) {
    TBench& bench = Bench();
    for (auto _ : state) {
        bench.Form->LoadAlbums(bench.List(), TLoadProgress::Hidden);
        benchmark::DoNotOptimize(bench.List()->GetCount());
    }
}

void BM_ChangeListOneChanged(benchmark::State& state) {
    TBench& bench = Bench();
    bench.Form->LoadAlbums(bench.List(), TLoadProgress::Hidden);
    int32_t run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Model->Renamed = Entries / 2;
        bench.Model->NewName = "Renamed " + std::to_string(++run);
        TDbIdList changed;
        changed.Add(TDbId(1, Entries / 2 + 1, -1));
        state.ResumeTiming();
        bench.Form->ChangeList(bench.Form->ListViewA(), &changed);
        benchmark::DoNotOptimize(bench.List()->GetCount());
    }
}

// A form of its own over view 1 of one group of 10,000 files, the group open.
struct TOpenGroup {
    TBenchListsForm* Form = nullptr;
    TOpenGroup() {
        TTestBrowserOptions options;
        options.Player = [](TComponent*) -> TPlayerClass* {
            auto* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            model->AddCollection(1, 1, Entries);
            return model;
        };
        Form = TForm::Create<TBenchListsForm>(nullptr, std::move(options));
        TMusicListView* list = Form->ListViewA()->List();
        list->ContentDbId = TDbId(1, -1, -1);
        Form->LoadAlbums(list, TLoadProgress::Hidden);
        TMusicListViewItem* group = list->GetItem(list->IndexOfDbId(TDbId(1, 1, -1)));
        Form->RefreshListView(group);
        group->Expand(EScrollMotion::Jump);
        Form->OpenCurrentGroup(group);
    }
    ~TOpenGroup() { TObject::Free(Form); }
};

void BM_ChangeListOfOpenGroup(benchmark::State& state) {
    TOpenGroup open;
    TDbIdList changed;
    changed.Add(TDbId(1, 1, -1));
    for (auto _ : state) open.Form->ChangeList(open.Form->ListViewA(), &changed);
}

void BM_RefreshChangedEntry(benchmark::State& state) {
    TOpenGroup open;
    TDbIdList changed;
    changed.Add(TDbId(1, 1, Entries / 2));
    for (auto _ : state) open.Form->RefreshChangedEntries(1, &changed);
}

BENCHMARK(BM_LoadAlbums)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeListOneChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeListOfOpenGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshChangedEntry)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const TBrowserBenchRun run("browser-lists");
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ChangeListOneChanged", "BM_LoadAlbums", 0.8);
    reporter.PrintRatio("BM_RefreshChangedEntry", "BM_ChangeListOfOpenGroup", 0.5);
    benchmark::Shutdown();
    if (Bench().Form)
        TObject::Free(Bench().Form);
    return 0;
}
