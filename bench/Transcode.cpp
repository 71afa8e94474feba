// The transcoding rules and the transcode index against plain harnesses, same
// run:
// - NeedsTranscode plus IsCacheImageCurrent of a JPEG and its transcoded PNG
//   against reading the same two files' sizes and tags (orientation,
//   description) with exiv2 directly. Goal: at most 2x.
// - RecordAccess of an image already in the index against a plain bound
//   SQLite upsert of the same row in a table of the same layout. Goal: at
//   most 1.5x.
// Prints the ratios.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "ImageFixtures.h"
#include "Photo/PhotoGUI/Settings/VideoModes.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Photo/PhotoGUI/Transcode/TranscodeDatabase.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace fs = std::filesystem;

namespace {

constexpr int PhotoCount = 20;
constexpr int IndexRows = 1000;

std::string g_Root;
std::vector<std::string> g_Photos, g_Images;          // drive paths
std::vector<std::string> g_PhotoFiles, g_ImageFiles;  // native paths
std::unique_ptr<TKivTranscoder> g_Transcoder;
std::unique_ptr<TTranscodeDatabase> g_Index;
sqlite3* g_Plain = nullptr;
sqlite3_stmt* g_Upsert = nullptr;

void Write(const std::string& native, const std::string& bytes) {
    fs::create_directories(fs::path(native).parent_path());
    if (!Platform::SafeWriteFile(native, bytes.data(), bytes.size()))
        std::abort();
}

void MakeShare() {
    std::vector<uint8_t> modes(108, 0);
    const int32_t size[2] = {1920, 1080};
    std::memcpy(modes.data(), size, sizeof size);
    Platform::TRegistry registry;
    registry.OpenKey(std::string("\\") + NavigatorKey, true);
    registry.WriteBinaryData("VideoModes", modes.data(), int(modes.size()));

    g_Transcoder = std::make_unique<TKivTranscoder>();
    for (int i = 0; i < PhotoCount; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        KivImageFixtures::TExifTags tags;
        tags.DateTimeOriginal = "2008:05:10 09:30:15";
        tags.Make = "Arvelon";
        g_Photos.push_back("E:\\ZQ-Share\\Photo\\" + name);
        g_PhotoFiles.push_back(g_Root + "/e/ZQ-Share/Photo/" + name);
        Write(g_PhotoFiles.back(),
              KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(1600, 1200, 3, uint32_t(i + 1)), tags));
        const std::string& photo = g_Photos.back();
        tags = {};
        tags.Description = g_Transcoder->GetFileStamp(photo) + g_Transcoder->GetFileFingerprint(photo) +
                           g_Transcoder->GetOrientationString(photo);
        g_Images.push_back(MapDevicePath(photo));
        g_ImageFiles.push_back(g_Root + "/e/Cache/Timg/" + name + ".PNG");
        Write(g_ImageFiles.back(),
              KivImageFixtures::AddExif(KivImageFixtures::MakePng(1600, 1200, 2, 8), tags));
    }
}

void BM_TranscodeRules(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const size_t n = i++ % g_Photos.size();
        uint32_t width = 0, height = 0;
        if (!g_Transcoder->NeedsTranscode(g_Photos[n], width, height) ||
            !g_Transcoder->IsCacheImageCurrent(g_Photos[n], g_Images[n], {width, height}))
            state.SkipWithError("the rules refused a current image");
    }
}

void BM_PlainExivSizesAndTags(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const size_t n = i++ % g_Photos.size();
        Exiv2::Image::AutoPtr photo = Exiv2::ImageFactory::open(g_PhotoFiles[n], false);
        photo->readMetadata();
        auto orientation = photo->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        benchmark::DoNotOptimize(orientation);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(g_ImageFiles[n], false);
        image->readMetadata();
        auto description = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.ImageDescription"));
        if (description == image->exifData().end() || photo->pixelWidth() != image->pixelWidth() ||
            photo->pixelHeight() != image->pixelHeight())
            state.SkipWithError("plain read found no description");
        else
            benchmark::DoNotOptimize(description->toString());
    }
}

void MakeIndexes() {
    g_Index = std::make_unique<TTranscodeDatabase>();
    const std::string plainFolder = g_Root + "/plain";
    fs::create_directories(plainFolder);
    if (sqlite3_open((plainFolder + "/Database.sqlite").c_str(), &g_Plain) != SQLITE_OK)
        std::abort();
    sqlite3_exec(g_Plain,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE TranscodeFiles (FilePath VARCHAR(250), AccessTime DATETIME, "
                 "SourceLongPath VARCHAR(250), SourceShortPath VARCHAR(250));"
                 "CREATE UNIQUE INDEX f ON TranscodeFiles (FilePath);"
                 "CREATE INDEX a ON TranscodeFiles (AccessTime);"
                 "CREATE UNIQUE INDEX l ON TranscodeFiles (SourceLongPath);"
                 "CREATE UNIQUE INDEX s ON TranscodeFiles (SourceShortPath);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(g_Plain,
                       "INSERT INTO TranscodeFiles VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (FilePath) DO UPDATE SET AccessTime = excluded.AccessTime",
                       -1, &g_Upsert, nullptr);
    for (int i = 0; i < IndexRows; ++i) {
        const std::string& photo = g_Photos[size_t(i) % g_Photos.size()];
        const std::string image = "E:\\Cache\\Timg\\i" + std::to_string(i) + ".jpg.PNG";
        const std::string source =
            i < PhotoCount ? photo : "E:\\ZQ-Share\\Photo\\i" + std::to_string(i) + ".jpg";
        g_Index->RecordAccess(image, source, 46000.0);
        sqlite3_bind_text(g_Upsert, 1, image.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(g_Upsert, 2, 46000.0);
        sqlite3_bind_text(g_Upsert, 3, source.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g_Upsert, 4, source.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(g_Upsert);
        sqlite3_reset(g_Upsert);
    }
}

std::string IndexImage(size_t n) {
    return "E:\\Cache\\Timg\\i" + std::to_string(n) + ".jpg.PNG";
}

void BM_RecordAccess(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const size_t n = i++ % PhotoCount;
        g_Index->RecordAccess(IndexImage(n), g_Photos[n], 46001.0 + double(i) / 86400000.0);
    }
}

void BM_PlainUpsert(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const size_t n = i++ % PhotoCount;
        const std::string image = IndexImage(n);
        sqlite3_bind_text(g_Upsert, 1, image.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(g_Upsert, 2, 46001.0 + double(i) / 86400000.0);
        sqlite3_bind_text(g_Upsert, 3, g_Photos[n].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(g_Upsert, 4, g_Photos[n].c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(g_Upsert) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(g_Plain));
        sqlite3_reset(g_Upsert);
    }
}

BENCHMARK(BM_TranscodeRules)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainExivSizesAndTags)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RecordAccess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainUpsert)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    char pattern[] = "/tmp/kivbench-transcode-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_Root = pattern;
    fs::create_directories(g_Root + "/c");
    fs::create_directories(g_Root + "/e");
    setenv("KIV_ROOT", pattern, 1);
    setenv("KIV_DRIVES", ("C=" + g_Root + "/c;E=" + g_Root + "/e").c_str(), 1);
    setenv("KIV_WINDOWING", "headless", 1);
    setenv("XDG_DATA_HOME", (g_Root + "/c/data").c_str(), 1);
    Platform::ReloadDriveTable();
    MakeShare();
    MakeIndexes();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TranscodeRules/real_time", "BM_PlainExivSizesAndTags/real_time", 2.0);
    reporter.PrintRatio("BM_RecordAccess/real_time", "BM_PlainUpsert/real_time", 1.5);
    benchmark::Shutdown();
    sqlite3_finalize(g_Upsert);
    sqlite3_close(g_Plain);
    g_Index.reset();
    g_Transcoder.reset();
    std::error_code ec;
    fs::remove_all(g_Root, ec);
    return 0;
}

#pragma GCC diagnostic pop
