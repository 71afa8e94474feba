// The photo picture on the music centre (TV presentation, a share with two
// 12 MP JPEGs and their 1440 x 1080 transcoded images), same run, same photo:
// - stepping onto a photo the read-ahead has decoded, up to OnLoaded;
// - showing the same photo without the cache (read-ahead off), up to OnLoaded.
// Goal: the first at most 0.1x the second. Prints the ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "ImageFixtures.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Photo/PhotoGUI/Settings/VideoModes.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "RatioReporter.h"

namespace fs = std::filesystem;

namespace {

std::string g_Root;
std::vector<std::string> g_Photos;  // drive paths of the two sources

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
    TKivTranscoder transcoder;
    for (int i = 0; i < 2; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        g_Photos.push_back("E:\\ZQ-Share\\Photo\\" + name);
        Write(g_Root + "/e/ZQ-Share/Photo/" + name,
              KivImageFixtures::MakeJpeg(4000, 3000, 3, uint32_t(i + 1)));
        KivImageFixtures::TExifTags tags;
        tags.Description = transcoder.GetFileStamp(g_Photos.back()) +
                           transcoder.GetFileFingerprint(g_Photos.back()) +
                           transcoder.GetOrientationString(g_Photos.back());
        Write(g_Root + "/e/Cache/Timg/" + name + ".PNG",
              KivImageFixtures::AddExif(KivImageFixtures::MakePng(1440, 1080, 2, 8), tags));
    }
}

class TLoaded : public TObject {
public:
    void Loaded(TObject*) { Done = true; }
    bool Done = false;
};

std::unique_ptr<TKivPhotoBitmap> MakePicture(TLoaded& loaded, TReadAhead readAhead) {
    auto picture = std::make_unique<TKivPhotoBitmap>();
    picture->SetBounds(0, 0, 1920, 1080);
    picture->OnLoaded = TNotifyEvent::Bind(&loaded, &TLoaded::Loaded);
    picture->SetReadAhead(readAhead);
    picture->CacheCapacity = 1;
    picture->SetReadAheadList(g_Photos);
    return picture;
}

// Shows photo and runs the loop until it is shown.
void ShowAndWait(TKivPhotoBitmap& picture, TLoaded& loaded, const std::string& photo) {
    loaded.Done = false;
    picture.ShowPhoto(photo);
    while (!loaded.Done) {
        Platform::WaitMessage(1000);
        Platform::ProcessMessages();
    }
}

// Runs the loop until the read-ahead has decoded photo (it starts 500 ms
// after the photo before it was shown).
void WaitUntilReadAhead(TKivPhotoBitmap& picture, const std::string& photo) {
    for (;;) {
        const int index = picture.FindCacheEntry(MapDevicePath(photo));
        if (index >= 0 && picture.CacheEntry(size_t(index)).Decoded)
            return;
        Platform::WaitMessage(100);
        Platform::ProcessMessages();
    }
}

void BM_StepOntoReadAhead(benchmark::State& state) {
    TLoaded loaded;
    auto picture = MakePicture(loaded, TReadAhead::On);
    ShowAndWait(*picture, loaded, g_Photos[0]);
    size_t next = 1;
    for (auto _ : state) {
        // Every timed step lands on a photo the read-ahead has finished: a step
        // taken before it finished would time a decode, not the cache.
        state.PauseTiming();
        WaitUntilReadAhead(*picture, g_Photos[next]);
        state.ResumeTiming();
        ShowAndWait(*picture, loaded, g_Photos[next]);
        next ^= 1;
    }
}

void BM_ShowUncached(benchmark::State& state) {
    TLoaded loaded;
    auto picture = MakePicture(loaded, TReadAhead::Off);
    size_t next = 0;
    for (auto _ : state) {
        ShowAndWait(*picture, loaded, g_Photos[next]);
        next ^= 1;
    }
}

BENCHMARK(BM_StepOntoReadAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ShowUncached)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/kivbench-picture-XXXXXX";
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
    SetTVMode(true);
    MakeShare();
    // A collection's photos and images were written long before they are
    // shown; answers about files written a moment ago are not kept, so the
    // run starts once the files are a few seconds old.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_StepOntoReadAhead/iterations:20/real_time", "BM_ShowUncached/real_time", 0.1);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_Root, ec);
    return 0;
}
