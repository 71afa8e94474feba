// Smoke test under a private Xvfb: the thumbnails of the fixtures, made by
// the store with the real thumbnailer, drawn into a host window; the picture
// the server shows is kept in the build tree (bin/ThumbnailsX11.bmp) for a
// person to look at.

#include <string>
#include <vector>

#include "../../../Platform/Windowing/XvfbServer.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "Platform/Gdi/BmpFile.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"
#include "ThumbnailsFixture.h"

using namespace Platform::Windowing;
using namespace KivImageFixtures;

namespace {

constexpr int32_t Cell = 62;  // a 58 x 58 thumbnail and its gap

// The pixels' 0x00BBGGRR values into a 24-bit DIB, written as a BMP file.
bool SaveCapture(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width,
                 int32_t height) {
    using namespace Platform::Gdi;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    TUniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return false;
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
            uint8_t* p = static_cast<uint8_t*>(bits) + size_t(y) * stride + size_t(x) * 3;
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    std::string error;
    return SaveBmpFile(path, bitmap.get(), error);
}

}  // namespace

TEST_F(ThumbnailsTest, FixtureThumbnailsDrawnIntoAHostWindow) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    const std::vector<std::string> keys = {
        Put("landscape.jpg", MakeJpeg(400, 240, 3, 11)),
        Put("portrait.jpg", MakeJpeg(200, 360, 3, 12)),
        Put("grey.jpg", MakeJpeg(300, 300, 1, 13)),
        Put("alpha.png", MakePng(120, 80, 6, 8)),
        Put("palette.gif", MakeGif(90, 90, 8)),
        Put("rgb.tif", MakeTiff(128, 64, 2, 8, 3)),
        Put("old.bmp", MakeBmp(70, 50, 24)),
    };
    auto store = MakeStore();
    std::vector<PKivThumbnail> records;
    for (const auto& key : keys) {
        records.push_back(store->GetThumbnail(key));
        store->Lock(records.back());
    }
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == keys.size(); }));

    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    {
        const int32_t width = Cell * int32_t(keys.size()) + 4, height = Cell + 4;
        auto* image = new TKivImage();
        image->SetBounds(20, 20, width, height);
        auto root = std::make_unique<TKivBitmap>();
        root->SetBounds(0, 0, width, height);
        root->SetImageSize(width, height);
        root->FillRect(TRect{0, 0, width, height}, 0x00404040);
        using namespace Platform::Gdi;
        for (size_t i = 0; i < records.size(); ++i) {
            ASSERT_TRUE(IsThumbnailReady(records[i])) << keys[i];
            BITMAPINFO info{};
            info.bmiHeader.biWidth = 58;
            info.bmiHeader.biHeight = 58;
            info.bmiHeader.biBitCount = 24;
            void* bits = nullptr;
            TUniqueBitmap thumbnail(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
            std::memcpy(bits, records[i]->Image(), size_t(store->GetImageSize()));
            TUniqueDC source(CreateCompatibleDC(nullptr));
            TSelectObject select(source.get(), thumbnail.get());
            ASSERT_TRUE(BitBlt(root->GetDC(), 4 + Cell * int32_t(i), 4, 58, 58, source.get(), 0, 0, SRCCOPY));
        }
        image->SetBitmap(root.get());
        image->SetVisible(true);
        ASSERT_TRUE(X11WaitMapped(*backend, *image->Window(), 5000));
        PumpMessages();

        std::vector<uint32_t> shown;
        ASSERT_TRUE(X11CaptureWindow(*backend, *image->Window(), shown));
        ASSERT_EQ(shown.size(), size_t(width) * size_t(height));
        int differences = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (shown[size_t(y) * size_t(width) + size_t(x)] !=
                    THeadlessBackend::Pixel(*image->Window(), x, y))
                    ++differences;
        EXPECT_EQ(differences, 0) << "the server shows what was composed";
        // Each thumbnail's centre shows its picture, not the placeholder's black.
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_NE(shown[size_t(4 + 29) * size_t(width) + size_t(4 + Cell * int32_t(i) + 29)], 0u)
                << keys[i];
        EXPECT_TRUE(SaveCapture(Platform::ExecutableFolder() + "/ThumbnailsX11.bmp", shown, width, height));

        image->SetBitmap(nullptr);
        TObject::Free(root.release());
        TObject::Free(image);
    }
    SetBackend(nullptr);
    for (PKivThumbnail record : records) store->UnLock(record);
}
