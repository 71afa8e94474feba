// The photo player against plain baselines, same run, same files:
//  - Open to notice 2 of a 12 MP JPEG with a screen as large as the photo (so
//    the first decode is the full one) against reading the file and a plain
//    TurboJPEG full decode (tjDecompress2) to the same rows (goal: <= 1.2x);
//  - Render of a 1080p view at quality 2 of a 2560 x 1440 photo against the
//    toolkit's bilinear stretch of the same sizes (goal: <= 1.2x).
// Best run of each; prints the ratios.

#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Graphics/KivBitmapBlt.h"
#include "ImageFixtures.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Imaging/PhotoPlayer.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"

using namespace Platform::Imaging;
namespace Gdi = Platform::Gdi;

namespace {

constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;
constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;
constexpr int WideWidth = 2560;
constexpr int WideHeight = 1440;

enum { OursOpen, PlainJpeg, OursRender, ToolkitStretch, SlotCount };
double g_Best[SlotCount];
std::filesystem::path g_Folder;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Native(const char* name) {
    return (g_Folder / name).string();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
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
    return bytes;
}

void MakeFiles() {
    std::fill(std::begin(g_Best), std::end(g_Best), 1e9);
    g_Folder = std::filesystem::temp_directory_path() /
               ("kiv-bench-photoplayer-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    ::setenv("KIV_DRIVES", ("C=" + g_Folder.string()).c_str(), 1);
    ::setenv("KIV_ROOT", g_Folder.string().c_str(), 1);
    Platform::ReloadDriveTable();
    const std::string jpeg = KivImageFixtures::MakeJpeg(PhotoWidth, PhotoHeight, 3);
    const std::string wide = KivImageFixtures::MakePng(WideWidth, WideHeight, 2, 8);
    if (!Platform::SafeWriteFile(Native("photo.jpg"), jpeg.data(), jpeg.size()) ||
        !Platform::SafeWriteFile(Native("wide.png"), wide.data(), wide.size()))
        std::abort();
}

template <class F>
void Timed(benchmark::State& state, int slot, F body) {
    for (auto _ : state) {
        const double t0 = Now();
        body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
}

class TWaitingSink : public IKivPhotoplayerEvents {
public:
    int32_t Notify(int32_t code) override {
        Last = code;
        return PhotoOk;
    }
    // Runs the loop until a notice arrives; aborts on anything but 2.
    void Wait() {
        Last = 0;
        while (Last == 0) {
            Platform::WaitMessage(1000);
            Platform::ProcessMessages();
        }
        if (Last != PhotoNoticeDecoded)
            std::abort();
    }
    int32_t Last = 0;
};

void BM_PlayerOpenFull(benchmark::State& state) {
    SetPhotoScreenSize(PhotoWidth, PhotoHeight);
    TWaitingSink sink;
    auto player = CreateKivPhotoplayer();
    player->SetEventSink(&sink);
    Timed(state, OursOpen, [&] {
        player->Open("C:\\photo.jpg");
        sink.Wait();
    });
    SetPhotoScreenSize(ViewWidth, ViewHeight);
}

void BM_PlainTurboJpeg(benchmark::State& state) {
    Timed(state, PlainJpeg, [] {
        std::vector<uint8_t> bytes = ReadAll(Native("photo.jpg"));
        tjhandle handle = tjInitDecompress();
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                                &colourspace))
            std::abort();
        const int pitch = (width * 3 + 3) & ~3;
        std::vector<uint8_t> pixels(size_t(pitch) * height);
        if (tjDecompress2(handle, bytes.data(), bytes.size(), pixels.data(), width, pitch, height, TJPF_BGR,
                          TJFLAG_BOTTOMUP))
            std::abort();
        tjDestroy(handle);
        benchmark::DoNotOptimize(pixels.data());
    });
}

void BM_PlayerRender1080p(benchmark::State& state) {
    TWaitingSink sink;
    auto player = CreateKivPhotoplayer();
    player->SetEventSink(&sink);
    player->Open("C:\\wide.png");
    sink.Wait();
    Gdi::BITMAPINFO info;
    info.bmiHeader.biWidth = ViewWidth;
    info.bmiHeader.biHeight = ViewHeight;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    Gdi::TUniqueBitmap bitmap(Gdi::CreateDIBSection(nullptr, &info, Gdi::DIB_RGB_COLORS, &bits, nullptr, 0));
    Gdi::TUniqueDC dc(Gdi::CreateCompatibleDC(nullptr));
    Gdi::TSelectObject select(dc.get(), bitmap.get());
    Timed(state, OursRender, [&] {
        if (player->Render(dc.get(), 0, 0, ViewWidth, ViewHeight, PhotoQualityBilinear, 0, 0, 0) != PhotoOk)
            std::abort();
        benchmark::DoNotOptimize(bits);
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
        Memory.reset(new uint8_t[size_t(Data.Size)]);
        for (int32_t i = 0; i < Data.Size; ++i) Memory[size_t(i)] = uint8_t(i * 7);
        Data.Bits = Memory.get();
        Data.ScanLine0 = Data.Bits + Data.Size - Data.Stride;
    }
};

void BM_ToolkitBilinear1080p(benchmark::State& state) {
    TBlock source(WideWidth, WideHeight), target(ViewWidth, ViewHeight);
    const TKivBlitRoutines* routines = GetBlitRoutines(target.Data);
    Timed(state, ToolkitStretch, [&] {
        routines->StretchBilinear(&target.Data, &source.Data, 0, 0, ViewWidth, ViewHeight, 0, 0, WideWidth,
                                  WideHeight, 0);
        benchmark::DoNotOptimize(target.Memory.get());
    });
}

BENCHMARK(BM_PlayerOpenFull)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainTurboJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlayerRender1080p)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ToolkitBilinear1080p)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PrintRatio(const char* what, int ours, int plain, double goal) {
    std::printf("%-48s %8.2f ms, plain %8.2f ms, ratio %.2fx (goal <= %.1fx)\n", what, g_Best[ours] * 1e3,
                g_Best[plain] * 1e3, g_Best[ours] / g_Best[plain], goal);
}

}  // namespace

int main(int argc, char** argv) {
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio("12 MP JPEG Open to notice 2 / TurboJPEG", OursOpen, PlainJpeg, 1.2);
    PrintRatio("1080p Render quality 2 / toolkit bilinear", OursRender, ToolkitStretch, 1.2);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_Folder);
    return 0;
}
