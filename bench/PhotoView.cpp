// The photo view on a 1920 x 1080 headless window, same run, same files:
//  - ShowFile of an uncached 12 MP JPEG until its pixels are on the window's
//    surface, against a plain TurboJPEG decode at the same DCT scale (the
//    smallest that covers the screen: 1/2) plus one bilinear stretch into the
//    picture's fitted rectangle (goal: <= 1.3x). Best run of each.
//  - Hiding and showing the bars: the pixels the window repaints (whole-window
//    paints and partial paints alike) against the bars' own pixels
//    (goal: <= 2x). Over a photo the bars stay where they are (ShowBars
//    changes no pixel there); over a playing video they come and go over
//    the moving picture, at once or in a 250 ms slide.
// Prints the ratios.

#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ClipFixtures.h"
#include "Graphics/KivBitmapBlt.h"
#include "ImageFixtures.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "PhotoViewScene.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/PhotoPlayer.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"

namespace {

constexpr int32_t PhotoWidth = 4000, PhotoHeight = 3000;

enum { OursShow, PlainDecode, SlotCount };
double g_Best[SlotCount];
std::filesystem::path g_Folder;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
void Timed(benchmark::State& state, int slot, F body) {
    for (auto _ : state) {
        const double t0 = Now();
        body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
}

std::string Native(const std::string& name) {
    return (g_Folder / name).string();
}

void MakeFiles() {
    std::fill(std::begin(g_Best), std::end(g_Best), 1e9);
    g_Folder = std::filesystem::temp_directory_path() /
               ("kiv-bench-photoview-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    ::setenv("KIV_DRIVES", ("C=" + g_Folder.string()).c_str(), 1);
    ::setenv("KIV_ROOT", g_Folder.string().c_str(), 1);
    Platform::ReloadDriveTable();
    for (uint32_t seed : {1u, 2u}) {
        const std::string jpeg = KivImageFixtures::MakeJpeg(PhotoWidth, PhotoHeight, 3, seed);
        if (!Platform::SafeWriteFile(Native("photo" + std::to_string(seed) + ".jpg"), jpeg.data(),
                                     jpeg.size()))
            std::abort();
    }
    KivClipFixtures::TClipShape shape;
    shape.Width = 1280;
    shape.Height = 720;
    shape.Frames = 25;
    std::string error;
    if (!KivClipFixtures::WriteClip(Native("clip.avi"), shape, error)) {
        std::fprintf(stderr, "cannot make the clip: %s\n", error.c_str());
        std::abort();
    }
}

using KivBenchPhotoView::ScreenHeight;
using KivBenchPhotoView::ScreenWidth;

class TLoaded : public TObject {
public:
    void Loaded(TObject*) { Done = true; }
    bool Done = false;
};

struct TScene : KivBenchPhotoView::TViewScene {
    TLoaded Loaded;

    TScene() { View->OnLoaded = TNotifyEvent::Bind(&Loaded, &TLoaded::Loaded); }
    void Show(const std::string& path) {
        Loaded.Done = false;
        View->ShowFile(path);
        while (!Loaded.Done) {
            Platform::WaitMessage(1000);
            Platform::ProcessMessages();
        }
        Image->Repaint();
    }
};

void BM_ShowFileToSurface(benchmark::State& state) {
    TScene scene;
    int next = 1;
    Timed(state, OursShow, [&] {
        scene.Show("C:\\photo" + std::to_string(next) + ".jpg");
        next = 3 - next;
    });
}

struct TBlock {
    std::unique_ptr<uint8_t[]> Memory;
    TKivBitmapData Data;
    TBlock(int32_t width, int32_t height) {
        Data.Width = width;
        Data.Height = height;
        Data.BytesPerPixel = 3;
        Data.PixelFormat = pf24bit;
        Data.Stride = (width * 3 + 3) & ~3;
        Data.Size = Data.Stride * height;
        Memory.reset(new uint8_t[size_t(Data.Size)]());
        Data.Bits = Memory.get();
        Data.ScanLine0 = Data.Bits + Data.Size - Data.Stride;
    }
};

// The decode at the DCT scale the player picks and one bilinear stretch into
// the picture's fitted rectangle (the view's centre area, aspect kept).
void BM_PlainDecodeAndStretch(benchmark::State& state) {
    // The picture's room: the view less its two 43-pixel bars and 1-pixel side columns.
    const int32_t roomWidth = ScreenWidth - 2, roomHeight = ScreenHeight - 2 * PhotoViewBarHeight;
    const int32_t decodedWidth = PhotoWidth / 2, decodedHeight = PhotoHeight / 2;
    const double scale = std::min(double(roomWidth) / decodedWidth, double(roomHeight) / decodedHeight);
    const int32_t fittedWidth = int32_t(decodedWidth * scale), fittedHeight = int32_t(decodedHeight * scale);
    TBlock decoded(decodedWidth, decodedHeight), fitted(fittedWidth, fittedHeight);
    const TKivBlitRoutines* routines = GetBlitRoutines(fitted.Data);
    int next = 1;
    Timed(state, PlainDecode, [&] {
        const std::string path = Native("photo" + std::to_string(next) + ".jpg");
        next = 3 - next;
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            std::abort();
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            std::abort();
        std::fclose(f);
        tjhandle handle = tjInitDecompress();
        if (tjDecompress2(handle, bytes.data(), bytes.size(), decoded.Data.Bits, decodedWidth,
                          decoded.Data.Stride, decodedHeight, TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
            std::abort();
        tjDestroy(handle);
        routines->StretchBilinear(&fitted.Data, &decoded.Data, 0, 0, fittedWidth, fittedHeight, 0, 0,
                                  decodedWidth, decodedHeight, 0);
        benchmark::DoNotOptimize(fitted.Memory.get());
    });
}

BENCHMARK(BM_ShowFileToSurface)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainDecodeAndStretch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bars go and come back 20 times each way the view has: ShowBars (the
// mouse watch's bars; over a photo only the PC header's place and the cursor
// change) and SetShowInfo (the bars' visibility: the centre area, and with it
// the photo, is laid out again). Every paint that follows is counted.
void ReportBarsRepaint() {
    TScene scene;
    scene.Show("C:\\photo1.jpg");
    TScene::Pump();
    const int64_t barPixels = int64_t(scene.View->HeaderBar()->Width()) * scene.View->HeaderBar()->Height() +
                              int64_t(scene.View->FooterBar()->Width()) * scene.View->FooterBar()->Height();
    constexpr int Toggles = 20;
    auto report = [&](const char* what, const std::function<void(bool)>& toggle) {
        scene.Image->Pixels = 0;
        for (int i = 0; i < Toggles; ++i) {
            toggle(i % 2 != 0);
            TScene::Pump();
        }
        const double perToggle = double(scene.Image->Pixels) / Toggles;
        std::printf("%-48s %10.0f px, bars %8lld px, ratio %.2fx (goal <= 2.0x)\n", what, perToggle,
                    static_cast<long long>(barPixels), perToggle / double(barPixels));
    };
    report("ShowBars over a photo: pixels repainted per change",
           [&](bool show) { scene.View->ShowBars(show); });
    report("SetShowInfo: pixels repainted per change", [&](bool show) { scene.View->SetShowInfo(show); });

    // Over a paused video: the bars come and go at once (the TV timeout, a
    // notice), then in the 250 ms slide that mouse activity starts; the
    // slide's pixels are also given per painted step.
    scene.View->ShowFile("C:\\clip.avi");
    TVideoPlayerEx* player = scene.View->GetVideoPlayer();
    while (!player->Started() || player->Panel()->Video()->FramesShown() == 0) {
        Platform::WaitMessage(5);
        TScene::Pump();
    }
    player->Pause();
    TScene::Pump();
    report("ShowBars over a video, at once", [&](bool show) { scene.View->ShowBars(show); });
    const int64_t paintsBefore = scene.Image->Paints;
    report("ShowBars over a video, 250 ms slide", [&](bool show) {
        player->SlideDuration = BarsSlideMs;
        scene.View->ShowBars(show);
        player->SlideDuration = 0;
    });
    const double steps = double(scene.Image->Paints - paintsBefore) / Toggles;
    std::printf("%-48s %10.1f paints per change\n", "  the slide's painted steps", steps);
}

}  // namespace

int main(int argc, char** argv) {
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("%-48s %8.2f ms, plain %8.2f ms, ratio %.2fx (goal <= %.1fx)\n",
                "12 MP ShowFile to surface / decode + stretch", g_Best[OursShow] * 1e3,
                g_Best[PlainDecode] * 1e3, g_Best[OursShow] / g_Best[PlainDecode], 1.3);
    ReportBarsRepaint();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_Folder);
    return 0;
}
