// The photo model's GetThumbnail (DbId) of a thumbnail already in memory
// against the database's file-path lookup that it wraps, in the same run, over
// a database of 2,000 photos (goal: at most 1.5x). Prints the ratio of real
// time per call.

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
#include "MediaLibrary/KivSearchSettings.h"
#include "Photo/PhotoGUI/Model/PhotoPlayer.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace {

constexpr int Photos = 2000;
// The photo whose thumbnail is asked for, in the middle of the table.
constexpr int Chosen = Photos / 2;

std::filesystem::path g_Root;
TPhotoPlayer* g_Model = nullptr;
TDbId g_Photo;
PKivThumbnail g_Thumbnail = nullptr;

std::string PathOf(int i) {
    return "C:\\Pictures\\Trip " + std::to_string(i / 100) + "\\Photo " + std::to_string(i) + ".jpg";
}

void Setup() {
    g_Root = std::filesystem::temp_directory_path() /
             ("kiv-bench-photomodel-" + std::to_string(std::random_device()()));
    const std::filesystem::path home = g_Root / "c" / "home";
    std::filesystem::create_directories(home);
    setenv("KIV_ROOT", g_Root.c_str(), 1);
    setenv("KIV_DRIVES", ("C=" + (g_Root / "c").string() + ";E=" + (g_Root / "e").string()).c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    Platform::ReloadDriveTable();
    SetProductType(0);
    g_Model = TPlayerClass::Create<TPhotoPlayer>(nullptr);

    std::vector<TMusicFileItem> items(Photos);
    for (int i = 0; i < Photos; ++i) {
        TMusicFileItem& item = items[size_t(i)];
        item.Path = PathOf(i);
        item.Texts[1] = DateTimeToKeyString(EncodeDateTime(2008, 1 + i % 12, 1 + i % 28, 12, 0, 0, 0));
        item.Texts[2] = "Arvelon";
        item.Texts[3] = "K-" + std::to_string(i % 7);
        item.Numbers = {640, 480, 24, 0};
        item.Size = 1000;
        item.LastWriteTime = 1000;
        item.Checksum.fill(static_cast<uint8_t>(i));
        item.Checksum[0] = static_cast<uint8_t>(i >> 8);
    }
    if (!g_Model->PhotoDatabase()->ApplySearchResult({}, items))
        std::abort();
    g_Model->GetDbIdOfPath(PathOf(Chosen), 1, g_Photo);
    if (g_Photo.FileId <= 0)
        std::abort();

    // The chosen photo is a real picture, made into a thumbnail once and
    // locked, as the browser keeps the thumbnails it shows.
    const std::filesystem::path picture = g_Root / "c" / "Pictures" /
                                          ("Trip " + std::to_string(Chosen / 100)) /
                                          ("Photo " + std::to_string(Chosen) + ".jpg");
    std::filesystem::create_directories(picture.parent_path());
    const std::string jpeg = KivImageFixtures::MakeJpeg(320, 240, 3);
    if (!Platform::SafeWriteFile(picture.string(), jpeg.data(), jpeg.size()))
        std::abort();
    g_Thumbnail = g_Model->GetThumbnail(g_Photo);
    if (!g_Thumbnail)
        std::abort();
    g_Model->ThumbnailContainer()->Lock(g_Thumbnail);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!IsThumbnailReady(g_Thumbnail)) {
        Platform::ProcessMessages();
        if (std::chrono::steady_clock::now() > until)
            std::abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Platform::ProcessMessages();
}

void BM_ModelGetThumbnail(benchmark::State& state) {
    for (auto _ : state) {
        PKivThumbnail thumbnail = g_Model->GetThumbnail(g_Photo);
        if (thumbnail != g_Thumbnail)
            std::abort();
        benchmark::DoNotOptimize(thumbnail);
    }
}

void BM_DatabaseFilePath(benchmark::State& state) {
    std::string path;
    for (auto _ : state) {
        g_Model->PhotoDatabase()->GetFilePath(g_Photo, path);
        benchmark::DoNotOptimize(path.data());
    }
    if (path != PathOf(Chosen))
        std::abort();
}

BENCHMARK(BM_ModelGetThumbnail)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_DatabaseFilePath)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ModelGetThumbnail/min_time:1.000/real_time",
                        "BM_DatabaseFilePath/min_time:1.000/real_time", 1.5);
    benchmark::Shutdown();
    g_Model->ThumbnailContainer()->UnLock(g_Thumbnail);
    TObject::Free(g_Model);
    std::filesystem::remove_all(g_Root);
    return 0;
}
