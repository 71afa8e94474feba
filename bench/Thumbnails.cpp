// Thumbnails against plain baselines, same run, same files. The thumbnail of
// a 12 MP JPEG through the thumbnailer (open, orientation, decode, fit, the
// report through the loop, Draw into a DC) against TurboJPEG decoding the
// same file at the same DCT scale (goal: at most 1.3x). A cached thumbnail as
// the worker answers it (the source's size and time, the cache's Read, the
// copy into the record) against a pread of its slot (goal: at most 1.5x).
// Prints the ratios of the mean times.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"
#include "Photo/PhotoGUI/Thumbnails/KivThumbnails.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/Thumbnailer.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileEnum.h"
#include "Platform/System/NativeFiles.h"
#include "RatioReporter.h"

using namespace Platform::Imaging;

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;
constexpr int Box = 58;
constexpr uint32_t ItemSize = ThumbnailImageSize(Box, Box, 24) + ThumbnailRecordOverhead;

std::filesystem::path g_Folder;
std::unique_ptr<TKivFileCache> g_Cache;

std::string Native(const char* name) {
    return (g_Folder / name).string();
}

class TWaiter : public IKivThumbnailerCallback {
public:
    int32_t Status(int32_t code) override {
        if (code == ThumbnailDone || code == ThumbnailFailed)
            Final = code;
        return 0;
    }
    int32_t Final = 0;
};

void MakeFiles() {
    g_Folder = std::filesystem::temp_directory_path() /
               ("kiv-bench-thumbnails-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    ::setenv("KIV_DRIVES", ("C=" + g_Folder.string()).c_str(), 1);
    Platform::ReloadDriveTable();
    const std::string jpeg = KivImageFixtures::MakeJpeg(Width, Height, 3);
    if (!Platform::SafeWriteFile(Native("photo.jpg"), jpeg.data(), jpeg.size()))
        std::abort();
    // One cached item, as the worker wrote it.
    g_Cache = std::make_unique<TKivFileCache>(nullptr);
    g_Cache->SetFileName("C:\\ThumbnailCache.kiv");
    g_Cache->SetItemSize(int32_t(ItemSize));
    g_Cache->SetCapacity(200);
    g_Cache->Open();
    Platform::TFileEnumEntry entry;
    if (!g_Cache->IsOpen() || !Platform::FindFileEntry(Native("photo.jpg"), entry))
        std::abort();
    std::vector<uint8_t> item(ItemSize, 0x5A);
    auto* record = reinterpret_cast<TKivThumbnail*>(item.data());
    record->FileSize = uint32_t(entry.Size);
    record->SetFileTime(uint64_t(entry.LastWriteTime));
    if (!g_Cache->MarkOpen() || !g_Cache->Write("C:\\photo.jpg", item.data()) || !g_Cache->Flush())
        std::abort();
}

void BM_Thumbnail(benchmark::State& state) {
    using namespace Platform::Gdi;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = Box;
    info.bmiHeader.biHeight = Box;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    TUniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    TUniqueDC dc(CreateCompatibleDC(nullptr));
    TSelectObject select(dc.get(), bitmap.get());
    auto thumbnailer = CreateKivThumbnailer();
    TWaiter waiter;
    thumbnailer->SetCallback(&waiter);
    for (auto _ : state) {
        waiter.Final = 0;
        if (thumbnailer->Open("C:\\photo.jpg") != 0 || thumbnailer->Start(Box, Box) != 0)
            std::abort();
        while (!waiter.Final) {
            Platform::WaitMessage(1000);
            Platform::ProcessMessages();
        }
        if (waiter.Final != ThumbnailDone || thumbnailer->Draw(dc.get(), 0, 0, Box, Box, 0) != 0)
            std::abort();
        benchmark::DoNotOptimize(bits);
    }
}

void BM_PlainTurboJpegScaled(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        if (!Platform::ReadNativeFile(Native("photo.jpg"), bytes))
            std::abort();
        tjhandle handle = tjInitDecompress();
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                                &colourspace))
            std::abort();
        // The scale the thumbnailer takes: the smallest whose long side reaches the box.
        const int scale = JpegScaleFor(width, height, Box, 0);
        const int scaledWidth = (width * scale + 7) / 8, scaledHeight = (height * scale + 7) / 8;
        const int pitch = (scaledWidth * 3 + 3) & ~3;
        std::vector<uint8_t> pixels(size_t(pitch) * scaledHeight);
        if (tjDecompress2(handle, bytes.data(), bytes.size(), pixels.data(), scaledWidth, pitch, scaledHeight,
                          TJPF_BGR, TJFLAG_BOTTOMUP))
            std::abort();
        tjDestroy(handle);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_CachedThumbnail(benchmark::State& state) {
    std::vector<uint8_t> record(ItemSize), item(ItemSize);
    for (auto _ : state) {
        Platform::TFileEnumEntry entry;
        if (!Platform::FindFileEntry(Native("photo.jpg"), entry) ||
            !g_Cache->Read("C:\\photo.jpg", item.data()))
            std::abort();
        const auto* cached = reinterpret_cast<const TKivThumbnail*>(item.data());
        if (cached->FileSize != uint32_t(entry.Size) || cached->FileTime() != uint64_t(entry.LastWriteTime))
            std::abort();
        auto* target = reinterpret_cast<TKivThumbnail*>(record.data());
        std::memcpy(target->Image(), cached->Image(), ItemSize - ThumbnailRecordOverhead);
        target->SetFileTime(cached->FileTime());
        PublishThumbnailSize(target, cached->FileSize);
        benchmark::DoNotOptimize(record.data());
    }
}

void BM_PreadSlot(benchmark::State& state) {
    std::vector<uint8_t> item(ItemSize);
    const int fd = ::open(Native("ThumbnailCache.kiv").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    for (auto _ : state) {
        if (::pread(fd, item.data(), item.size(), TKivFileCache::HeaderSize) != ssize_t(item.size()))
            std::abort();
        benchmark::DoNotOptimize(item.data());
    }
    ::close(fd);
}

BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTurboJpegScaled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CachedThumbnail)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PreadSlot)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_Thumbnail/real_time", "BM_PlainTurboJpegScaled/real_time", 1.3);
    reporter.PrintRatio("BM_CachedThumbnail/real_time", "BM_PreadSlot/real_time", 1.5);
    benchmark::Shutdown();
    g_Cache.reset();
    std::filesystem::remove_all(g_Folder);
    return 0;
}
