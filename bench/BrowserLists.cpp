// The browser lists kept current in place, measured in one run over the test
// program's form and the fake model:
// - ChangeList of a 10,000-entry view with one entry added, against
//   LoadAlbums of the same view (goal: <= 0.8x);
// - RefreshChangedEntries of one changed entry in an open group of 10,000
//   entries, against ChangeList of that list (goal: <= 0.5x).
// The form is built once, outside the timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "Platform/Windowing/Headless.h"
#include "RatioReporter.h"
#include "TestBrowserForm.h"

namespace {

constexpr int32_t Entries = 10000;

// The form with the operations the measures call opened up.
class TBenchListsForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;
    void OpenCurrentGroup(TMusicListViewItem* group) {
        m_CurrentGroup = group->DbId();
        GetGroupEntries(m_CurrentGroup, m_GroupEntries);
    }
};

TFakePlayerModel* g_Model = nullptr;

TPlayerClass* MakeModel(TComponent*) {
    g_Model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
    return g_Model;
}

TBenchListsForm* BuildForm() {
    TTestBrowserOptions options;
    options.Player = MakeModel;
    TBenchListsForm* form = TForm::Create<TBenchListsForm>(nullptr, std::move(options));
    form->ListViewA()->SetBounds(0, 0, 400, 600);
    return form;
}

// View 1 of 10,000 groups of one file each: a 10,000-row list.
void BM_LoadAlbums(benchmark::State& state) {
    TBenchListsForm* form = BuildForm();
    g_Model->AddCollection(1, Entries, 1);
    TMusicListView* list = form->ListViewA()->List();
    list->ContentDbId = TDbId(1, -1, -1);
    for (auto _ : state) form->LoadAlbums(list, TLoadProgress::Hidden);
    TObject::Free(form);
}

void BM_ChangeListOneAdded(benchmark::State& state) {
    TBenchListsForm* form = BuildForm();
    g_Model->AddCollection(1, Entries, 1);
    TMusicListView* list = form->ListViewA()->List();
    list->ContentDbId = TDbId(1, -1, -1);
    form->LoadAlbums(list, TLoadProgress::Hidden);
    int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        g_Model->AddGroup(1, Entries + round, "Added " + std::to_string(round));
        state.ResumeTiming();
        form->ChangeList(form->ListViewA(), nullptr);
    }
    TObject::Free(form);
}

// View 1 of one group of 10,000 files, the group open.
TMusicListViewItem* OpenBigGroup(TBenchListsForm* form) {
    g_Model->AddCollection(1, 1, Entries);
    TMusicListView* list = form->ListViewA()->List();
    list->ContentDbId = TDbId(1, -1, -1);
    form->LoadAlbums(list, TLoadProgress::Hidden);
    TMusicListViewItem* group = list->GetItem(list->IndexOfDbId(TDbId(1, 1, -1)));
    form->RefreshListView(group);
    group->Expand(EScrollMotion::Jump);
    form->OpenCurrentGroup(group);
    return group;
}

void BM_ChangeListOfOpenGroup(benchmark::State& state) {
    TBenchListsForm* form = BuildForm();
    OpenBigGroup(form);
    TDbIdList changed;
    changed.Add(TDbId(1, 1, -1));
    for (auto _ : state) form->ChangeList(form->ListViewA(), &changed);
    TObject::Free(form);
}

void BM_RefreshChangedEntry(benchmark::State& state) {
    TBenchListsForm* form = BuildForm();
    OpenBigGroup(form);
    TDbIdList changed;
    changed.Add(TDbId(1, 1, Entries / 2));
    for (auto _ : state) form->RefreshChangedEntries(1, &changed);
    TObject::Free(form);
}

BENCHMARK(BM_LoadAlbums)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeListOneAdded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeListOfOpenGroup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshChangedEntry)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The bus, the registry and the data of the form stay in a folder of the run.
    const std::string root = std::filesystem::temp_directory_path() /
                             ("kiv-bench-browser-lists." +
                              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(root);
    setenv("KIV_ROOT", root.c_str(), 1);
    Platform::Windowing::THeadlessBackend backend;
    Platform::Windowing::SetBackend(&backend);
    InitializeApplicationGlobal({});
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ChangeListOneAdded", "BM_LoadAlbums", 0.8);
    reporter.PrintRatio("BM_RefreshChangedEntry", "BM_ChangeListOfOpenGroup", 0.5);
    benchmark::Shutdown();
    Platform::Windowing::SetBackend(nullptr);
    std::filesystem::remove_all(root);
    return 0;
}
