// The photo info panel against a plain harness, same run: SetInfo with its
// tag refresh of a 12-megapixel JPEG with EXIF (the view's tagger opened on
// the photo, title and date read, rows filled) against reading tags 270,
// 36867 and 306 of the same file with exiv2 directly. Goal: at most 1.5x.
// Prints the ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "FakePlayerModel.h"
#include "ImageFixtures.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Photo/KivPhotoInfo/PhotoInfoView.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Windowing/Headless.h"

namespace {

constexpr int PhotoWidth = 4000, PhotoHeight = 3000;

std::filesystem::path g_Folder;
std::string g_DrivePath;
std::string g_NativePath;
double g_Best[2] = {1e9, 1e9};

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MakeFile() {
    g_Folder = std::filesystem::temp_directory_path() /
               ("kiv-bench-photoinfo-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(g_Folder);
    ::setenv("KIV_DRIVES", ("C=" + g_Folder.string()).c_str(), 1);
    ::setenv("KIV_ROOT", g_Folder.string().c_str(), 1);
    Platform::ReloadDriveTable();
    KivImageFixtures::TExifTags tags;
    tags.DateTimeOriginal = "2008:03:05 10:11:12";
    tags.DateTime = "2009:01:02 03:04:05";
    tags.Description = " Harbour at dusk ";
    const std::string bytes =
        KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(PhotoWidth, PhotoHeight, 3), tags);
    g_NativePath = (g_Folder / "large.jpg").string();
    if (!Platform::SafeWriteFile(g_NativePath, bytes.data(), bytes.size()))
        std::abort();
    g_DrivePath = "C:\\large.jpg";
}

// The view as the photo form gives it: a node, and the shown photo's
// tagger opened on every show, as the view's player opens it.
class TBenchPhotoView : public IPhotoInfoPhotoView {
public:
    TKivBitmap* InfoPhotoNode() override { return nullptr; }
    void InfoShowFile(const std::string& fileName, TPhotoInfoShow) override {
        Current = fileName;
        Tagger = Platform::Imaging::CreateKivPhototagger();
        if (Tagger->Open(fileName) != Platform::Imaging::PhotoOk)
            std::abort();
    }
    void InfoShowNothing() override { Current.clear(); }
    std::string InfoCurrentFileName() override { return Current; }
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> InfoPhotoTagger() override { return Tagger; }
    std::string Current;
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> Tagger;
};

template <class F>
void Timed(benchmark::State& state, int slot, F body) {
    for (auto _ : state) {
        double t0 = Now();
        body();
        g_Best[slot] = std::min(g_Best[slot], Now() - t0);
    }
}

void BM_SetInfo(benchmark::State& state) {
    Platform::Windowing::THeadlessBackend backend;
    Platform::Windowing::SetBackend(&backend);
    TBenchPhotoView photoView;
    TPhotoInfoView* view = new TPhotoInfoView(nullptr, &photoView);
    view->SetBounds(0, 0, 300, 900);
    TMusicFileItem record;
    record.Path = g_DrivePath;
    record.Texts[0] = "Database title";
    record.Texts[1] = DateTimeToKeyString(EncodeDate(2001, 2, 3));
    record.Numbers = {PhotoWidth, PhotoHeight, 24, 0};
    TDbId dbId;
    dbId.Make(2, 10, 77, 2);
    // Any model will do: SetInfo only needs one to be there.
    TPlayerClass* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
    Timed(state, 0, [&] {
        // Current cleared: every round shows (and opens) the photo anew.
        photoView.Current.clear();
        view->SetInfo(model, record, dbId);
        if (view->Template()->PhotoBody()->Items(0)->GetValue() != "Harbour at dusk")
            std::abort();
    });
    TObject::Free(view);
    TObject::Free(model);
    Platform::Windowing::SetBackend(nullptr);
}

void BM_PlainExiv(benchmark::State& state) {
    Timed(state, 1, [] {
        static const char* const keys[] = {"Exif.Image.ImageDescription", "Exif.Photo.DateTimeOriginal",
                                           "Exif.Image.DateTime"};
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(g_NativePath, false);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        std::string texts;
        for (const char* key : keys) {
            auto it = exif.findKey(Exiv2::ExifKey(key));
            if (it != exif.end())
                texts += it->toString();
        }
        benchmark::DoNotOptimize(texts);
    });
}

BENCHMARK(BM_SetInfo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainExiv)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    MakeFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "SetInfo with RefreshTags of a %dx%d JPEG: %.3f ms, exiv2 plainly %.3f ms, ratio %.2fx (goal <= "
        "1.5x)\n",
        PhotoWidth, PhotoHeight, g_Best[0] * 1e3, g_Best[1] * 1e3, g_Best[0] / g_Best[1]);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_Folder);
    return 0;
}

#pragma GCC diagnostic pop
