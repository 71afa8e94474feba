// The photo tag reader against a plain harness, same run: ReadTags over 1,000
// generated JPEGs with EXIF (tagger, header probe and fingerprint) against
// reading the same five tags with exiv2 and the header with libjpeg-turbo
// directly. The fingerprint's reads count on the reader's side only. Goal:
// at most 2x. Prints the ratio.

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "ImageFixtures.h"
#include "MediaLibrary/KivPhotoTag.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"

namespace {

constexpr int FileCount = 1000;

std::filesystem::path g_Folder;
std::vector<std::string> g_DrivePaths;
std::vector<std::string> g_NativePaths;
double g_Best[2] = {1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MakeFiles() {
    g_Folder = std::filesystem::temp_directory_path() /
               ("kiv-bench-phototags-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    ::setenv("KIV_DRIVES", ("C=" + g_Folder.string()).c_str(), 1);
    Platform::ReloadDriveTable();
    for (int i = 0; i < FileCount; ++i) {
        KivImageFixtures::TExifTags tags;
        tags.DateTimeOriginal = "2008:05:" + std::to_string(10 + i % 18) + " 09:30:15";
        tags.DateTime = "2009:01:02 03:04:05";
        tags.Description = " Picture " + std::to_string(i) + " ";
        tags.Make = "Arvelon";
        tags.Model = "K" + std::to_string(i % 7);
        std::string bytes =
            KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(160, 120, 3, uint32_t(i + 1)), tags);
        std::string name = "p" + std::to_string(i) + ".jpg";
        std::string native = (g_Folder / name).string();
        if (!Platform::SafeWriteFile(native, bytes.data(), bytes.size()))
            std::abort();
        g_DrivePaths.push_back("C:\\" + name);
        g_NativePaths.push_back(native);
    }
}

template <class F>
void Timed(benchmark::State& state, int slot, F body) {
    for (auto _ : state) {
        double t0 = Now();
        body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}

void BM_ReadTags(benchmark::State& state) {
    Timed(state, 0, [] {
        TKivPhotoTag reader;
        for (const std::string& path : g_DrivePaths) {
            TMusicFileItem item;
            item.Path = path;
            if (!reader.ReadTags(&item))
                std::abort();
            benchmark::DoNotOptimize(item.Checksum);
        }
    });
}

void BM_PlainExivAndJpeg(benchmark::State& state) {
    Timed(state, 1, [] {
        static const char* const keys[] = {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTime",
                                           "Exif.Image.ImageDescription", "Exif.Image.Make",
                                           "Exif.Image.Model"};
        for (const std::string& path : g_NativePaths) {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path, false);
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            std::string texts;
            for (const char* key : keys) {
                auto it = exif.findKey(Exiv2::ExifKey(key));
                if (it != exif.end())
                    texts += it->toString();
            }
            benchmark::DoNotOptimize(texts);
            FILE* in = std::fopen(path.c_str(), "rb");
            jpeg_decompress_struct decoder;
            jpeg_error_mgr errors;
            decoder.err = jpeg_std_error(&errors);
            jpeg_create_decompress(&decoder);
            jpeg_stdio_src(&decoder, in);
            jpeg_read_header(&decoder, TRUE);
            benchmark::DoNotOptimize(decoder.image_width);
            jpeg_destroy_decompress(&decoder);
            std::fclose(in);
        }
    });
}

BENCHMARK(BM_ReadTags)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainExivAndJpeg)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    MakeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "ReadTags over %d JPEGs: %.1f ms, exiv2 + libjpeg-turbo plainly %.1f ms, ratio %.2fx (goal <= 2x)\n",
        FileCount, g_Best[0] * 1e3, g_Best[1] * 1e3, g_Best[0] / g_Best[1]);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_Folder);
    return 0;
}

#pragma GCC diagnostic pop
