// The photo library's decoders and orientation save against plain baselines,
// same run, same files: a 12 MP JPEG through DecodeImage against TurboJPEG
// decoding it to the same bottom-up BGR rows, a 12 MP PNG against libpng
// reading it plainly, both including the file read (goal: at most 1.1x); an
// orientation save of the JPEG against cp of it plus fsync (goal: at most
// 1.5x). Best run of each; prints the ratios.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <png.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/System/DriveTable.h"

using namespace Platform::Imaging;

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;

enum { OursJpeg, PlainJpeg, OursPng, PlainPng, OursSave, PlainCopy, SlotCount };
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
               ("kiv-bench-photodecode-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    ::setenv("KIV_DRIVES", ("C=" + g_Folder.string()).c_str(), 1);
    Platform::ReloadDriveTable();
    KivImageFixtures::TExifTags tags;
    tags.Description = "Harbour";
    const std::string jpeg = KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(Width, Height, 3), tags);
    const std::string png = KivImageFixtures::MakePng(Width, Height, 2, 8);
    if (!Platform::SafeWriteFile(Native("photo.jpg"), jpeg.data(), jpeg.size()) ||
        !Platform::SafeWriteFile(Native("photo.png"), png.data(), png.size()))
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

void DecodeOurs(const char* path) {
    TImageFile file;
    std::string error;
    TDecodedImage image;
    if (!file.Open(path, error) || DecodeImage(file, {}, image, error) != TDecodeResult::Ok)
        std::abort();
    benchmark::DoNotOptimize(image.Pixels.data());
}

void BM_DecodeJpeg(benchmark::State& state) {
    Timed(state, OursJpeg, [] { DecodeOurs("C:\\photo.jpg"); });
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

void BM_DecodePng(benchmark::State& state) {
    Timed(state, OursPng, [] { DecodeOurs("C:\\photo.png"); });
}

void BM_PlainLibpng(benchmark::State& state) {
    Timed(state, PlainPng, [] {
        FILE* f = std::fopen(Native("photo.png").c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        png_set_bgr(png);
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        const size_t pitch = (width * 3 + 3) & ~3u;
        std::vector<uint8_t> pixels(pitch * height);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + (height - 1 - y) * pitch;
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    });
}

void BM_OrientationSave(benchmark::State& state) {
    static int round = 0;
    Timed(state, OursSave, [] {
        TTagEdit edit;
        edit.Tag = TagOrientation;
        edit.Kind = TTagValueKind::Short;
        edit.Number = ++round % 2 ? 6 : 8;
        std::string error;
        if (!SavePhotoTags(Native("photo.jpg"), {edit}, error))
            std::abort();
    });
}

void BM_PlainCopyAndFsync(benchmark::State& state) {
    Timed(state, PlainCopy, [] {
        std::vector<uint8_t> bytes = ReadAll(Native("photo.jpg"));
        const int fd = ::open(Native("copy.jpg").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || ::fsync(fd) != 0)
            std::abort();
        ::close(fd);
    });
}

BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainTurboJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainLibpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OrientationSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainCopyAndFsync)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PrintRatio(const char* what, int ours, int plain, double goal) {
    std::printf("%-44s %8.1f ms, plain %8.1f ms, ratio %.2fx (goal <= %.1fx)\n", what, g_Best[ours] * 1e3,
                g_Best[plain] * 1e3, g_Best[ours] / g_Best[plain], goal);
}

}  // namespace

int main(int argc, char** argv) {
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio("12 MP JPEG decode / TurboJPEG", OursJpeg, PlainJpeg, 1.1);
    PrintRatio("12 MP PNG decode / libpng", OursPng, PlainPng, 1.1);
    PrintRatio("12 MP JPEG orientation save / cp + fsync", OursSave, PlainCopy, 1.5);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_Folder);
    return 0;
}
