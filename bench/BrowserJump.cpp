// The browser form's type-ahead over the fake model, measured in one run: a
// typed name's jump (JumpToText, animations off) in a list of 10,000 groups
// whose only match is the last one, against a plain loop of StartsWithText
// over the same names. The jump opens the group it finds and closes the one
// that was open; both are put back outside the timing. Goal: <= 1.5x.
// Beside it, the same jump with a name nothing starts with: the walk over
// the names alone, with no group opened or closed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "BrowserBenchForm.h"
#include "BrowserBenchRun.h"
#include "FakePlayerModel.h"
#include "Graphics/KivImage.h"
#include "RatioReporter.h"
#include "TestBrowserForm.h"

namespace {

constexpr int32_t GroupCount = 10000, FilesPerGroup = 3;
constexpr const char* Typed = "zebra";

class TBenchJumpForm : public TBenchBrowserForm {
public:
    using TBenchBrowserForm::TBenchBrowserForm;
    void Prepare() {
        m_AnimationsEnabled = false;
        m_JumpAnimate = false;
        m_JumpKeepOpen = true;
    }
};

// View 1 of GroupCount groups, "Group <n>" but for the last, "Zebra"; the
// first group open in list A, the active list.
struct TJumpForm {
    TBenchJumpForm* Form = nullptr;

    TJumpForm() {
        TTestBrowserOptions options;
        options.Player = [](TComponent*) -> TPlayerClass* {
            auto* fake = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            fake->AddView(1, "View 1");
            int32_t fileId = 1;
            for (int32_t g = 1; g <= GroupCount; ++g) {
                const std::string name = g == GroupCount ? "Zebra" : "Group " + std::to_string(g);
                fake->AddGroup(1, g, name);
                for (int32_t i = 0; i < FilesPerGroup; ++i, ++fileId)
                    fake->AddFile(1, g, fileId, name + " " + std::to_string(i + 1), "", 0);
            }
            return fake;
        };
        Form = TForm::Create<TBenchJumpForm>(nullptr, std::move(options));
        Form->SetDisplayMode(3);
        Form->ActivateForm();
        Form->Prepare();
        TMusicListView* list = List();
        list->ContentDbId = TDbId(1, -1, -1);
        Form->LoadAlbums(list, TLoadProgress::Hidden);
        Form->SetActiveListView(list);
        Reset();
        Form->MainImage()->Repaint();
    }
    ~TJumpForm() { TObject::Free(Form); }
    TMusicListView* List() const { return Form->ListViewA()->List(); }
    // The first group open again, the last one closed.
    void Reset() {
        TMusicListView* list = List();
        list->GetLastItem()->Collapse();
        TMusicListViewItem* first = list->GetItem(0);
        if (!first->IsExpanded()) {
            Form->RefreshListView(first);
            first->Expand(EScrollMotion::Jump);
        }
    }
};

void BM_PlainStartsWithLoop(benchmark::State& state) {
    TJumpForm jump;
    std::vector<std::string> names;
    for (int32_t i = 0; i < jump.List()->GetCount(); ++i)
        names.push_back(jump.List()->GetItem(i)->GetCaption());
    for (auto _ : state) {
        int32_t found = -1;
        for (size_t i = 1; i < names.size(); ++i)
            if (StartsWithText(names[i], Typed))
                found = static_cast<int32_t>(i);
        benchmark::DoNotOptimize(found);
        if (found != GroupCount - 1)
            state.SkipWithError("the last name did not match");
    }
}

void BM_JumpToTextLastOf10000(benchmark::State& state) {
    TJumpForm jump;
    for (auto _ : state) {
        const bool found = jump.Form->JumpToText(Typed);
        state.PauseTiming();
        if (!found || !jump.List()->GetLastItem()->IsExpanded())
            state.SkipWithError("the jump did not open the last group");
        jump.Reset();
        state.ResumeTiming();
    }
}

void BM_JumpToTextNoMatchOf10000(benchmark::State& state) {
    TJumpForm jump;
    for (auto _ : state)
        if (jump.Form->JumpToText("q"))
            state.SkipWithError("a group starts with q");
}

BENCHMARK(BM_PlainStartsWithLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JumpToTextNoMatchOf10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JumpToTextLastOf10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const TBrowserBenchRun run("browser-jump");
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_JumpToTextLastOf10000", "BM_PlainStartsWithLoop", 1.5);
    reporter.PrintRatio("BM_JumpToTextNoMatchOf10000", "BM_PlainStartsWithLoop", 1.5);
    benchmark::Shutdown();
    return 0;
}
