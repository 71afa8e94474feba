// A complete search of a generated tree of 5,000 photos (JPEGs with EXIF in
// 50 folders) through the photo model's StartCompleteSearch to its
// database-changed event, against the same search through a plain
// TSearchEngineWrapper with the photo database's merge called directly, in
// the same run (goal: at most 1.2x). Each iteration starts from an empty
// database; emptying it is not timed. Prints the ratio of real time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ImageFixtures.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "MediaLibrary/KivPhotoTag.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Photo/PhotoGUI/Model/PhotoPlayer.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace {

constexpr int Photos = 5000;
constexpr int Folders = 50;

std::filesystem::path g_Root;
TPhotoPlayer* g_Model = nullptr;

class TDone : public TObject {
public:
    void Fire(TObject*) { Done = true; }
    bool Done = false;
};

void SetStrings(int key, const std::vector<std::string>& items) {
    TStringList list;
    for (const auto& s : items) list.Add(s);
    if (!SetList(key, list))
        std::abort();
}

// Serves this thread's messages until done (bounded: a lost end aborts).
void PumpUntil(const bool& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!done) {
        Platform::ProcessMessages();
        if (!done)
            Platform::WaitMessage(5);
        if (std::chrono::steady_clock::now() > until)
            std::abort();
    }
}

void Setup() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-photosearch-" + std::to_string(std::random_device()()));
    const std::filesystem::path home = g_Root / "c" / "home";
    std::filesystem::create_directories(home);
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string() + ";E=" + (g_Root / "e").string()).c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    Platform::ReloadDriveTable();
    SetProductType(0);
    InitializeKivSearchUtils("PHOTO");

    // A dozen different pictures, each written under many names.
    std::vector<std::string> pictures;
    for (int i = 0; i < 12; ++i) {
        KivImageFixtures::TExifTags tags;
        tags.DateTimeOriginal =
            "2008:" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ":17 09:30:15";
        tags.Make = i % 2 ? "Arvelon" : "Kestrel";
        tags.Model = "K-" + std::to_string(i % 5);
        pictures.push_back(
            KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(32, 24, 3, uint32_t(i + 1)), tags));
    }
    for (int i = 0; i < Photos; ++i) {
        const std::filesystem::path file = g_Root / "c" / "Pictures" /
                                           ("Trip " + std::to_string(i % Folders)) /
                                           ("Photo " + std::to_string(i) + ".jpg");
        std::filesystem::create_directories(file.parent_path());
        const std::string& bytes = pictures[size_t(i) % pictures.size()];
        if (!Platform::SafeWriteFile(file.string(), bytes.data(), bytes.size()))
            std::abort();
    }
    g_Model = TPlayerClass::Create<TPhotoPlayer>(nullptr);
}

// Untimed: an empty database and a first complete search ahead.
void Reset() {
    TPhotoDatabase* database = g_Model->PhotoDatabase();
    TMusicFileRecords records;
    database->GetAllFileRecords(records);
    TMusicFileRecords sorted;
    SortFileRecords(records, sorted);
    if (!database->ApplySearchResult(sorted, {}) || g_Model->GetFileCount() != 0)
        std::abort();
    SetStrings(skRoots, {});
    SetStrings(skCuts, {});
    SetStrings(skGreyDrives, {});
    SetStrings(skWhiteDrives, {"C:\\"});
}

void BM_ModelCompleteSearch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        TDone changed;
        g_Model->OnDatabaseChanged = TNotifyEvent::Bind(&changed, &TDone::Fire);
        state.ResumeTiming();
        if (!g_Model->StartCompleteSearch())
            std::abort();
        PumpUntil(changed.Done);
        state.PauseTiming();
        g_Model->OnDatabaseChanged = nullptr;
        // The search finishes right after the change; let it.
        while (g_Model->IsSearching()) Platform::ProcessMessages();
        if (g_Model->GetFileCount() != Photos)
            std::abort();
        state.ResumeTiming();
    }
}

void BM_WrapperAndMerge(benchmark::State& state) {
    TSearchEngineWrapper wrapper;
    wrapper.TaggerClass = [] { return std::unique_ptr<TKivTagger>(new TKivPhotoTag); };
    TDone done;
    wrapper.OnCompleteSearchDone = TSearchNotifyEvent::Bind(&done, &TDone::Fire);
    TPhotoDatabase* database = g_Model->PhotoDatabase();
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        done.Done = false;
        state.ResumeTiming();
        TMusicFileRecords records;
        database->GetAllFileRecords(records);
        wrapper.SetFileRecords(records);
        if (!wrapper.StartCompleteSearch())
            std::abort();
        PumpUntil(done.Done);
        std::vector<TMusicFileItem> found;
        for (const TMusicFileItem* item : *wrapper.GetResultList()) found.push_back(*item);
        if (!database->ApplySearchResult(wrapper.GetFileRecords(), found))
            std::abort();
        wrapper.ClearResults();
        state.PauseTiming();
        if (g_Model->GetFileCount() != Photos)
            std::abort();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ModelCompleteSearch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WrapperAndMerge)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ModelCompleteSearch/iterations:3/real_time",
                        "BM_WrapperAndMerge/iterations:3/real_time", 1.2);
    benchmark::Shutdown();
    TObject::Free(g_Model);
    std::filesystem::remove_all(g_Root);
    return 0;
}
