// The photo list (PC artwork, a headless window of 400 x 600 px) with rows
// whose thumbnails are ready (100 photos made by the store once, shared by
// the rows in turn). Measured in one run:
// - one row step (panel moved by one row height, then the repaint into the
//   window's surface) in a list of 100,000 rows against the same step in a
//   list of 100; goal <= 1.2x;
// - a page scroll (the panel moved by the visible height) against the same
//   page of rows without thumbnails plus plain 24-bit copies of the visible
//   thumbnails (58 x 58, row by row, into a scratch image); goal <= 1.5x;
// - painting one video row (thumbnail and film strip) against the same row
//   as a photo; goal <= 1.3x.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Windowing/Headless.h"
#include "RatioReporter.h"

namespace {

constexpr int32_t Width = 400, Height = 600;
constexpr int Photos = 100;

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};

// The store of the thumbnails (the photo model's kind) and its photos.
class TStoreScene {
public:
    TStoreScene() {
        m_Folder = std::filesystem::temp_directory_path() /
                   ("kiv-bench-thumbnail-list-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_Folder / "photos");
        std::filesystem::create_directories(m_Folder / "cache");
        ::setenv("KIV_DRIVES", ("C=" + m_Folder.string()).c_str(), 1);
        Platform::ReloadDriveTable();
        for (int i = 0; i < Photos; ++i) {
            const std::string jpeg = KivImageFixtures::MakeJpeg(320, 240, 3, uint32_t(i + 1));
            const std::string name = "p" + std::to_string(i) + ".jpg";
            if (!Platform::SafeWriteFile((m_Folder / "photos" / name).string(), jpeg.data(), jpeg.size()))
                std::abort();
            m_Keys.push_back("C:\\photos\\" + name);
        }
        Store = TKivThumbnails::Make<TPhotoThumbnailContainer>("C:\\cache");
        // Every photo's record, held here so it stays made, and made now.
        for (const std::string& key : m_Keys) {
            PKivThumbnail record = Store->GetThumbnail(key);
            Store->Lock(record);
            Records.push_back(record);
        }
        for (PKivThumbnail record : Records)
            while (!IsThumbnailReady(record)) {
                Platform::WaitMessage(1000);
                Platform::ProcessMessages();
            }
    }
    ~TStoreScene() {
        for (PKivThumbnail& record : Records) Store->UnLock(record);
        Store.reset();
        std::filesystem::remove_all(m_Folder);
    }

    TKivThumbnailsRef<TPhotoThumbnailContainer> Store;
    std::vector<PKivThumbnail> Records;

private:
    std::filesystem::path m_Folder;
    std::vector<std::string> m_Keys;
};

struct TScene {
    Platform::Windowing::THeadlessBackend Backend;
    std::unique_ptr<TGraphicsManager, TFree> Manager;
    std::unique_ptr<TStoreScene> Thumbnails;
    std::unique_ptr<TPhotoListView, TFree> List;
    TKivImage* Image = nullptr;

    TScene() {
        Platform::Windowing::SetBackend(&Backend);
        InitializeApplicationGlobal({});
        Manager.reset(TGraphicsManager::Create(nullptr));
        Thumbnails = std::make_unique<TStoreScene>();
        List.reset(new TPhotoListView());
        List->SetBitmaps(Manager->GetIcons().get());
        List->SetFont(Manager->GetItemFonts()->Font(0));
        List->SetBounds(0, 0, Width, Height);
        List->SetContainer(Thumbnails->Store.get());
        Image = new TKivImage();
        Image->SetBounds(0, 0, Width, Height);
        Image->SetBitmap(List.get());
        Image->SetVisible(true);
    }
    ~TScene() {
        Image->SetBitmap(nullptr);
        List.reset();
        TObject::Free(Image);
        Thumbnails.reset();
        Manager.reset();
        Platform::Windowing::SetBackend(nullptr);
    }
    enum class TThumbs { None, Ready };
    void Fill(int32_t rows, TThumbs thumbs) {
        List->Clear();
        List->BeginUpdate();
        for (int32_t i = 0; i < rows; ++i) {
            auto* row = static_cast<TPhotoListViewItem*>(List->AddItem());
            row->SetCaption("Photo number " + std::to_string(i + 1));
            row->SetDbId(TDbId(1, 1, i, 2));
            if (thumbs == TThumbs::Ready)
                row->SetThumbnail(Thumbnails->Records[size_t(i % Photos)]);
        }
        List->EndUpdate();
    }
    int32_t VisibleRows() const {
        const int32_t h = List->GetItemHeight();
        return h > 0 ? (Height + h - 1) / h + 1 : 0;
    }
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

void BM_RowStep(benchmark::State& state) {
    TScene& scene = Scene();
    scene.Fill(static_cast<int32_t>(state.range(0)), TScene::TThumbs::Ready);
    const int32_t h = scene.List->GetItemHeight();
    const int32_t base = -scene.List->Header()->Height() - h * 50;
    scene.List->Panel()->SetTop(base);
    scene.Image->Repaint();
    int32_t step = 0;
    for (auto _ : state) {
        // Back and forth over two rows so every step is one row.
        step = (step + 1) % 2;
        scene.List->Panel()->SetTop(base - step * h);
        scene.Image->Repaint();
    }
    scene.List->Clear();
}

// The page moved back and forth: every iteration shows a page of other rows.
void PageScroll(benchmark::State& state, TScene::TThumbs thumbs, bool plainCopies) {
    TScene& scene = Scene();
    scene.Fill(1000, thumbs);
    const int32_t h = scene.List->GetItemHeight();
    const int32_t page = (Height / h) * h;
    const int32_t base = -scene.List->Header()->Height() - h * 50;
    const int32_t side = scene.Thumbnails->Store->GetWidth();
    const size_t stride = (size_t(side) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> scratch(stride * size_t(side));
    scene.List->Panel()->SetTop(base);
    scene.Image->Repaint();
    int32_t step = 0;
    for (auto _ : state) {
        step = (step + 1) % 2;
        scene.List->Panel()->SetTop(base - step * page);
        scene.Image->Repaint();
        if (plainCopies)
            for (int32_t r = 0; r < scene.VisibleRows(); ++r) {
                const uint8_t* image = scene.Thumbnails->Records[size_t(r % Photos)]->Image();
                for (int32_t y = 0; y < side; ++y)
                    std::memcpy(scratch.data() + size_t(y) * stride, image + size_t(y) * stride,
                                size_t(side) * 3);
                benchmark::DoNotOptimize(scratch.data());
            }
        benchmark::ClobberMemory();
    }
    scene.List->Clear();
}

void BM_PageScroll(benchmark::State& state) {
    PageScroll(state, TScene::TThumbs::Ready, false);
}

void BM_PagePlainPlusCopies(benchmark::State& state) {
    PageScroll(state, TScene::TThumbs::None, true);
}

// One row painted into the list's row buffer: range 1 a video, 0 a photo.
void BM_RowPaint(benchmark::State& state) {
    TScene& scene = Scene();
    scene.Fill(10, TScene::TThumbs::Ready);
    auto* row = static_cast<TPhotoListViewItem*>(scene.List->GetItem(3));
    row->IsVideo = state.range(0) != 0;
    TKivBitmap* buffer = scene.List->RowBuffer();
    if (!buffer)
        std::abort();
    for (auto _ : state) {
        row->Paint(buffer);
        benchmark::DoNotOptimize(buffer->GetImageData().Bits);
    }
    scene.List->Clear();
}

BENCHMARK(BM_RowStep)->Arg(100000)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PagePlainPlusCopies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RowPaint)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Scene();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RowStep/100000", "BM_RowStep/100", 1.2);
    reporter.PrintRatio("BM_PageScroll", "BM_PagePlainPlusCopies", 1.5);
    reporter.PrintRatio("BM_RowPaint/1", "BM_RowPaint/0", 1.3);
    benchmark::Shutdown();
    return 0;
}
