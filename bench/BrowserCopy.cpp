// The extended browser form hands the favourite files kept on the media drive
// to the copy manager (QueueFavoriteFilesForDrive: the copy queue with its
// duplicate test, the paths, the copy manager's own queue) for 10,000 files,
// against inserting the same 10,000 paths into a hash set: <= 2x, same run.
// The form is built outside the timing; the copy manager's worker is held,
// so each iteration starts from empty queues.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BrowserBenchRun.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "Platform/Windowing/Headless.h"
#include "RatioReporter.h"
#include "VirtualMusicFormEx_CopyTestSupport.h"

namespace {

constexpr int32_t FileCount = 10000;

std::string PathOf(int32_t fileId) {
    return "C:\\Users\\ann\\Pictures\\Trip " + std::to_string(fileId / 100) + "\\IMG_" +
           std::to_string(fileId) + ".jpg";
}

// Paths by file id, as the real model reads them from an indexed table.
class TBenchModel : public TFileOpsModel {
public:
    using TFileOpsModel::TFileOpsModel;
    void GetFilePath(const TDbId& dbId, std::string& path) override {
        auto at = Paths.find(dbId.FileId);
        path = at == Paths.end() ? std::string() : at->second;
    }
    std::unordered_map<int32_t, std::string> Paths;
};

class TBenchCopyForm : public TFileOpsForm {
public:
    using TFileOpsForm::TFileOpsForm;
    void StartOver() {
        ResetCopyQueue();
        m_CopyTotal = 0;
    }
};

struct TCopyForm {
    TBenchCopyForm* Form = nullptr;
    TBenchModel* Model = nullptr;

    TCopyForm() {
        TBenchModel** model = &Model;
        Form = TForm::Create<TBenchCopyForm>(nullptr, [model](TComponent*) -> TPlayerClass* {
            auto* made = TPlayerClass::Create<TBenchModel>(nullptr);
            for (int32_t i = 1; i <= FileCount; ++i) {
                made->DriveFavorites.Add(TDbId(7, 5, i));
                made->Paths[i] = PathOf(i);
            }
            *model = made;
            return made;
        });
        Model->SetMediaDriveAvailable(true);
        // The worker takes nothing, and a cancel reaches no form.
        Model->FileCopyManager()->OnFinished = nullptr;
        Model->FileCopyManager()->BeginUpdate();
    }
    ~TCopyForm() {
        Model->FileCopyManager()->Cancel();
        Model->FileCopyManager()->EndUpdate();
        TObject::Free(Form);
    }
};

void BM_HashSetInsert(benchmark::State& state) {
    std::vector<std::string> paths;
    for (int32_t i = 1; i <= FileCount; ++i) paths.push_back(PathOf(i));
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        for (const std::string& path : paths) set.insert(path);
        benchmark::DoNotOptimize(set);
    }
}

void BM_QueueFavoriteFilesForDrive(benchmark::State& state) {
    TCopyForm copy;
    for (auto _ : state) {
        copy.Form->QueueFavoriteFilesForDrive();
        state.PauseTiming();
        if (copy.Form->CopyTotal() != FileCount ||
            copy.Model->FileCopyManager()->GetQueue().GetCount() != FileCount)
            state.SkipWithError("not every file was handed over once");
        copy.Model->FileCopyManager()->Cancel();
        copy.Form->StartOver();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_HashSetInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueFavoriteFilesForDrive)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const TBrowserBenchRun run("browser-copy");
    SetProductType(2);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_QueueFavoriteFilesForDrive", "BM_HashSetInsert", 2);
    benchmark::Shutdown();
    return 0;
}
