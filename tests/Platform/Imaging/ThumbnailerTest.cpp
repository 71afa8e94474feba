// The thumbnailer: golden pixels of a turned picture fitted into the box, the
// status codes through the starting thread's loop, failures and Abort.

#include "Platform/Imaging/Thumbnailer.h"

#include <cstdlib>

#include "ClipFixtures.h"
#include "KivTest.h"
#include "PictureWriters.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageTagger.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

using namespace Platform::Imaging;
using namespace KivPictureWriters;

namespace {

struct TColour {
    uint8_t R, G, B;
};
constexpr TColour Red{220, 30, 30}, Green{30, 200, 40}, Blue{40, 50, 210}, White{240, 240, 240};

// 32 x 16, stored quadrants: red top-left, green top-right, blue bottom-left,
// white bottom-right.
TPixels Quadrants() {
    TPixels pixels;
    pixels.Width = 32;
    pixels.Height = 16;
    pixels.Channels = 3;
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
            const TColour c = y < 8 ? (x < 16 ? Red : Green) : (x < 16 ? Blue : White);
            pixels.Samples.insert(pixels.Samples.end(), {c.R, c.G, c.B});
        }
    return pixels;
}

std::string WithOrientation(const std::string& image, uint16_t orientation) {
    std::string out, error;
    TTagEdit edit;
    edit.Tag = TagOrientation;
    edit.Kind = TTagValueKind::Short;
    edit.Number = orientation;
    if (!ApplyTagEdits(image, {edit}, out, error))
        throw std::runtime_error(error);
    return out;
}

// Pixel (x, y) from the top of a bottom-up 24-bit image.
TColour PixelAt(const TDecodedImage& image, int x, int y) {
    const uint8_t* p = image.Row(y) + x * 3;
    return {p[2], p[1], p[0]};
}

void ExpectNear(TColour actual, TColour expected, int x, int y) {
    EXPECT_LE(std::abs(actual.R - expected.R), 6) << x << "," << y;
    EXPECT_LE(std::abs(actual.G - expected.G), 6) << x << "," << y;
    EXPECT_LE(std::abs(actual.B - expected.B), 6) << x << "," << y;
}

class TRecorder : public IKivThumbnailerCallback {
public:
    int32_t Status(int32_t code) override {
        Codes.push_back(code);
        return 0;
    }
    std::vector<int32_t> Codes;
};

class ThumbnailerTest : public KivTest {
protected:
    std::string Put(const std::string& name, const std::string& bytes) {
        KivTestSupport::WriteFile(DriveC() + "/" + name, bytes);
        return "C:\\" + name;
    }
    // Pumps this thread's loop until a final code arrives.
    bool WaitForFinal(TRecorder& recorder) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            for (int32_t code : recorder.Codes)
                if (code == ThumbnailDone || code == ThumbnailFailed)
                    return true;
            return false;
        });
    }
};

// Orientation 6 shows the 32 x 16 picture turned a quarter clockwise: 16 wide
// and 32 high, so in the 58 box it is 29 x 58, centred on black from column
// 14. The stored left column becomes the top row: blue (bottom-left) lands
// top-left, red top-right, white bottom-left, green bottom-right.
TEST_F(ThumbnailerTest, OrientationSixFixtureHasGoldenPixels) {
    const std::string path = Put("turned.png", WithOrientation(WritePng(Quadrants(), 8), 6));
    TImageFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    ASSERT_EQ(ReadExifOrientation(file), 6);
    TDecodedImage thumbnail;
    ASSERT_EQ(RenderThumbnail(file, 6, 58, 58, nullptr, thumbnail, error), TDecodeResult::Ok) << error;
    ASSERT_EQ(thumbnail.Width, 58);
    ASSERT_EQ(thumbnail.Height, 58);
    const struct {
        int X, Y;
        TColour Expected;
    } golden[] = {
        {0, 0, {0, 0, 0}}, {13, 30, {0, 0, 0}}, {43, 30, {0, 0, 0}}, {57, 57, {0, 0, 0}},
        {14, 0, Blue},     {20, 10, Blue},      {42, 0, Red},        {35, 20, Red},
        {14, 57, White},   {20, 45, White},     {42, 57, Green},     {35, 40, Green},
    };
    for (const auto& g : golden) ExpectNear(PixelAt(thumbnail, g.X, g.Y), g.Expected, g.X, g.Y);
}

// Every orientation puts the stored top-left (red) quadrant where EXIF says
// it is shown; the mirrors included.
TEST_F(ThumbnailerTest, EveryOrientationShowsTheStoredCornerWhereItBelongs) {
    TDecodedImage picture;
    picture.Allocate(32, 16, 1000);
    const TPixels pixels = Quadrants();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* s = pixels.At(x, y);
            uint8_t* d = picture.Row(y) + x * 3;
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    // Where red is shown (corner of the turned picture): 0 top-left, 1 top-right,
    // 2 bottom-right, 3 bottom-left.
    const int redCorner[9] = {0, 0, 1, 2, 3, 0, 1, 2, 3};
    for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
        TDecodedImage thumbnail;
        FitIntoBox(picture, orientation, 40, 40, thumbnail);
        const bool swap = orientation >= 5;
        // Landscape 40 x 20 at rows 10..29, or portrait 20 x 40 at columns 10..29.
        const int left = swap ? 10 : 0, top = swap ? 0 : 10, right = swap ? 29 : 39, bottom = swap ? 39 : 29;
        const int corners[4][2] = {
            {left + 1, top + 1}, {right - 1, top + 1}, {right - 1, bottom - 1}, {left + 1, bottom - 1}};
        const auto* at = corners[redCorner[orientation]];
        ExpectNear(PixelAt(thumbnail, at[0], at[1]), Red, at[0], at[1]);
    }
}

// A 12 x 12 picture fitted into 30 x 30 fills it: small pictures are enlarged.
TEST_F(ThumbnailerTest, SmallPictureIsEnlargedToTheBox) {
    TDecodedImage picture, thumbnail;
    picture.Allocate(12, 12, 1000);
    for (auto& byte : picture.Pixels) byte = 200;
    FitIntoBox(picture, 1, 30, 30, thumbnail);
    ExpectNear(PixelAt(thumbnail, 0, 0), {200, 200, 200}, 0, 0);
    ExpectNear(PixelAt(thumbnail, 29, 29), {200, 200, 200}, 29, 29);
}

// Open reports 1 at once; the rendering reports 0x80 through this thread's
// loop, and Draw puts the thumbnail into a DC.
TEST_F(ThumbnailerTest, RendersAsynchronouslyAndDrawsIntoADC) {
    const std::string path = Put("photo.jpg", WriteJpeg(Quadrants(), 95));
    TRecorder recorder;
    auto thumbnailer = CreateKivThumbnailer();
    ASSERT_EQ(thumbnailer->SetCallback(&recorder), PhotoOk);
    ASSERT_EQ(thumbnailer->Open(path), PhotoOk);
    ASSERT_EQ(recorder.Codes, std::vector<int32_t>{ThumbnailOpened});
    using namespace Platform::Gdi;
    TUniqueDC dc(CreateCompatibleDC(nullptr));
    EXPECT_EQ(thumbnailer->Draw(dc.get(), 0, 0, 58, 58, 0), PhotoFailed);  // nothing ready yet
    ASSERT_EQ(thumbnailer->Start(58, 58), PhotoOk);
    ASSERT_TRUE(WaitForFinal(recorder));
    EXPECT_EQ(recorder.Codes.back(), ThumbnailDone);

    BITMAPINFO info{};
    info.bmiHeader.biWidth = 58;
    info.bmiHeader.biHeight = 58;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    TUniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    TSelectObject select(dc.get(), bitmap.get());
    ASSERT_EQ(thumbnailer->Draw(dc.get(), 0, 0, 58, 58, 0), PhotoOk);
    // Landscape 58 x 29 at rows 14..42: red top-left, black above it.
    const COLORREF red = GetPixel(dc.get(), 5, 20);
    EXPECT_GT(int(red & 0xFF), 180);
    EXPECT_EQ(GetPixel(dc.get(), 5, 5), 0u);
}

// Content decides, not the name: a text file named .jpg fails with 0x200, a
// PNG named .jpg renders; a folder or a missing file does not open.
TEST_F(ThumbnailerTest, FailuresAreReportedAsFailedStatus) {
    const struct {
        std::string Name, Bytes;
        int32_t Final;
    } cases[] = {
        {"text.jpg", "just some text, no picture", ThumbnailFailed},
        {"corrupt.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, '\x11'), ThumbnailFailed},
        {"png.jpg", WritePng(Quadrants(), 8), ThumbnailDone},
    };
    for (const auto& c : cases) {
        TRecorder recorder;
        auto thumbnailer = CreateKivThumbnailer();
        thumbnailer->SetCallback(&recorder);
        ASSERT_EQ(thumbnailer->Open(Put(c.Name, c.Bytes)), PhotoOk) << c.Name;
        ASSERT_EQ(thumbnailer->Start(58, 58), PhotoOk);
        ASSERT_TRUE(WaitForFinal(recorder)) << c.Name;
        EXPECT_EQ(recorder.Codes.back(), c.Final) << c.Name;
    }
    auto thumbnailer = CreateKivThumbnailer();
    EXPECT_EQ(thumbnailer->Open("C:\\missing.jpg"), PhotoFailed);
    EXPECT_EQ(thumbnailer->Open("C:\\"), PhotoFailed);
    EXPECT_EQ(thumbnailer->OpenObject(nullptr), PhotoNotSupported);
}

// Abort right after Start: no status of that run is delivered afterwards.
TEST_F(ThumbnailerTest, AbortDropsTheRunsStatus) {
    TPixels big = Quadrants();
    const std::string path = Put("a.jpg", WriteJpeg(big, 90));
    TRecorder recorder;
    auto thumbnailer = CreateKivThumbnailer();
    thumbnailer->SetCallback(&recorder);
    ASSERT_EQ(thumbnailer->Open(path), PhotoOk);
    ASSERT_EQ(thumbnailer->Start(58, 58), PhotoOk);
    ASSERT_EQ(thumbnailer->Abort(), PhotoOk);
    // A second run on the same thumbnailer is the only one reported.
    ASSERT_EQ(thumbnailer->Start(30, 30), PhotoOk);
    ASSERT_TRUE(WaitForFinal(recorder));
    Platform::ProcessMessages();
    EXPECT_EQ(recorder.Codes, (std::vector<int32_t>{ThumbnailOpened, ThumbnailDone}));
}

}  // namespace

// A video's thumbnail: a solid-colour clip of 160 x 120 fitted into the 58 box
// is 58 x 44 on black, centred from row 7.
TEST_F(ThumbnailerTest, AVideoGivesItsFrameFittedOnBlack) {
    KivClipFixtures::TClipShape shape;
    shape.Solid = true;
    shape.Red = 40, shape.Green = 160, shape.Blue = 90;
    std::string error;
    ASSERT_TRUE(KivClipFixtures::WriteClip(DriveC() + "/solid.avi", shape, error)) << error;
    TImageFile file;
    ASSERT_TRUE(file.Open("C:\\solid.avi", error)) << error;
    TDecodedImage thumbnail;
    ASSERT_EQ(RenderVideoThumbnail(file, 58, 58, nullptr, thumbnail, error), TDecodeResult::Ok) << error;
    ASSERT_EQ(thumbnail.Width, 58);
    ASSERT_EQ(thumbnail.Height, 58);
    const TColour solid{40, 160, 90}, black{0, 0, 0};
    const struct {
        int X, Y;
        TColour Expected;
    } golden[] = {
        {0, 0, black}, {29, 5, black},  {57, 52, black}, {29, 57, black},
        {0, 8, solid}, {29, 29, solid}, {57, 49, solid}, {10, 40, solid},
    };
    for (const auto& g : golden) ExpectNear(PixelAt(thumbnail, g.X, g.Y), g.Expected, g.X, g.Y);

    // The thumbnailer takes the same road for a file that is no picture.
    TRecorder recorder;
    std::unique_ptr<IKivThumbnailer2> thumbnailer = CreateRealKivThumbnailer();
    thumbnailer->SetCallback(&recorder);
    ASSERT_EQ(thumbnailer->Open("C:\\solid.avi"), PhotoOk);
    ASSERT_EQ(thumbnailer->Start(58, 58), PhotoOk);
    ASSERT_TRUE(WaitForFinal(recorder));
    EXPECT_EQ(recorder.Codes.back(), ThumbnailDone);
}
