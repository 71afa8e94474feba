#include "Platform/Imaging/ImageDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "KivTest.h"
#include "PictureWriters.h"
#include "Platform/Imaging/ImageFile.h"

using namespace Platform::Imaging;
using namespace KivPictureWriters;

namespace {

struct TRgb {
    int R, G, B;
};

class ImageDecoderTest : public KivTest {
protected:
    std::string Put(const std::string& name, const std::string& bytes) {
        KivTestSupport::WriteFile(DriveC() + "/" + name, bytes);
        return "C:\\" + name;
    }

    TDecodeResult Decode(const std::string& path, TDecodedImage& image, const TDecodeOptions& options = {}) {
        TImageFile file;
        std::string error;
        EXPECT_TRUE(file.Open(path, error)) << error;
        return DecodeImage(file, options, image, error);
    }

    // The largest difference of any sample from the expected colour.
    static int MaxError(const TDecodedImage& image, const std::function<TRgb(int, int)>& expected) {
        int worst = 0;
        for (int y = 0; y < image.Height; ++y) {
            const uint8_t* row = image.Row(y);
            for (int x = 0; x < image.Width; ++x) {
                const TRgb want = expected(x, y);
                worst = std::max({worst, std::abs(row[3 * x] - want.B), std::abs(row[3 * x + 1] - want.G),
                                  std::abs(row[3 * x + 2] - want.R)});
            }
        }
        return worst;
    }

    static int OnWhite(int value, int alpha) { return (value * alpha + 255 * (255 - alpha) + 127) / 255; }
};

}  // namespace

// Every format's decoded pixels are what the library wrote: exact for the
// lossless ones (16-bit samples scaled back, alpha flattened onto white),
// within a small error for JPEG; rows bottom-up, padded to 4 bytes.
TEST_F(ImageDecoderTest, DecodedPixelsEqualTheWrittenOnes) {
    const int w = 37, h = 29;  // odd sizes exercise the row padding
    const TPixels rgb = MakePattern(w, h, 3);
    const TPixels rgba = MakePattern(w, h, 4);
    const TPixels grey = MakePattern(w, h, 1);
    const TPixels greyAlpha = MakePattern(w, h, 2);
    auto plain = [&](const TPixels& p) {
        return [&p](int x, int y) {
            const uint8_t* s = p.At(x, y);
            return TRgb{s[0], s[1], s[2]};
        };
    };
    auto flattened = [&](const TPixels& p) {
        return [&p](int x, int y) {
            const uint8_t* s = p.At(x, y);
            return TRgb{OnWhite(s[0], s[3]), OnWhite(s[1], s[3]), OnWhite(s[2], s[3])};
        };
    };
    auto greyOnWhite = [&](int x, int y) {
        const uint8_t* s = greyAlpha.At(x, y);
        const int v = OnWhite(s[0], s[1]);
        return TRgb{v, v, v};
    };
    auto greyPlain = [&](int x, int y) {
        const int v = grey.At(x, y)[0];
        return TRgb{v, v, v};
    };
    WriteTiff(DriveC() + "/rgb.tif", rgb);
    WriteTiff(DriveC() + "/rgba.tif", rgba);
    struct TCase {
        const char* Name;
        std::string Path;
        std::function<TRgb(int, int)> Expected;
        int Bound;
    } cases[] = {
        {"jpeg", Put("a.jpg", WriteJpeg(rgb)), plain(rgb), 12},
        {"progressive jpeg", Put("p.jpg", WriteJpeg(rgb, 95, true)), plain(rgb), 12},
        {"grey jpeg", Put("g.jpg", WriteJpeg(grey)), greyPlain, 6},
        {"png 8", Put("a.png", WritePng(rgb, 8)), plain(rgb), 0},
        {"png 16", Put("b.png", WritePng(rgb, 16)), plain(rgb), 0},
        {"png alpha", Put("c.png", WritePng(rgba, 8)), flattened(rgba), 0},
        {"png alpha 16 interlaced", Put("d.png", WritePng(rgba, 16, true)), flattened(rgba), 0},
        {"png grey alpha", Put("e.png", WritePng(greyAlpha, 8)), greyOnWhite, 0},
        {"tiff", "C:\\rgb.tif", plain(rgb), 0},
        {"tiff alpha", "C:\\rgba.tif", flattened(rgba), 1},  // premultiplied by the library, then flattened
        {"bmp", Put("a.bmp", WriteBmp24(rgb)), plain(rgb), 0},
    };
    for (const TCase& c : cases) {
        TDecodedImage image;
        ASSERT_EQ(Decode(c.Path, image), TDecodeResult::Ok) << c.Name;
        EXPECT_EQ(image.Width, w) << c.Name;
        EXPECT_EQ(image.Height, h) << c.Name;
        EXPECT_EQ(image.Stride, (w * 3 + 3) / 4 * 4) << c.Name;
        EXPECT_FALSE(image.Truncated) << c.Name;
        EXPECT_LE(MaxError(image, c.Expected), c.Bound) << c.Name;
    }
}

// GIF: the first frame's palette colours; the transparent index and what the
// frame leaves uncovered show white.
TEST_F(ImageDecoderTest, GifFirstFrameThroughItsPalette) {
    const int w = 13, h = 11;
    const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    std::vector<uint8_t> indices(size_t(w) * h);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i % 4);
    TDecodedImage image;
    ASSERT_EQ(Decode(Put("a.gif", WriteGif(w, h, indices, palette, 3)), image), TDecodeResult::Ok);
    ASSERT_EQ(image.Width, w);
    EXPECT_EQ(MaxError(image,
                       [&](int x, int y) {
                           const int index = indices[size_t(y) * w + x];
                           if (index == 3)
                               return TRgb{255, 255, 255};
                           return TRgb{palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
                       }),
              0);
}

// The smallest DCT scale that reaches the asked size, as the library rounds.
TEST_F(ImageDecoderTest, JpegDctScaling) {
    const std::string path = Put("big.jpg", WriteJpeg(MakePattern(1601, 1200, 3), 80));
    struct {
        int MinWidth, MinHeight, Width, Height;
    } cases[] = {
        {0, 0, 1601, 1200},     {1, 1, 201, 150},       {201, 150, 201, 150},     {202, 150, 401, 300},
        {500, 0, 601, 450},     {0, 600, 801, 600},     {900, 1, 1001, 750},      {1100, 10, 1201, 900},
        {1300, 10, 1401, 1050}, {1500, 10, 1601, 1200}, {1601, 1200, 1601, 1200}, {4000, 3000, 1601, 1200},
    };
    for (const auto& c : cases) {
        TDecodeOptions options;
        options.MinWidth = c.MinWidth;
        options.MinHeight = c.MinHeight;
        TDecodedImage image;
        ASSERT_EQ(Decode(path, image, options), TDecodeResult::Ok);
        EXPECT_EQ(image.Width, c.Width) << c.MinWidth << "x" << c.MinHeight;
        EXPECT_EQ(image.Height, c.Height) << c.MinWidth << "x" << c.MinHeight;
    }
}

// A raised abort flag stops every decoder at its next batch of rows.
TEST_F(ImageDecoderTest, AbortStopsADecode) {
    const TPixels rgb = MakePattern(64, 300, 3);
    WriteTiff(DriveC() + "/a.tif", rgb);
    std::vector<uint8_t> indices(64 * 300, 1);
    const std::string paths[] = {Put("a.jpg", WriteJpeg(rgb)), Put("a.png", WritePng(rgb, 8)),
                                 Put("a.gif", WriteGif(64, 300, indices, {0, 0, 0, 9, 9, 9}, -1)),
                                 "C:\\a.tif", Put("a.bmp", WriteBmp24(rgb))};
    std::atomic<bool> abort{true};
    TDecodeOptions options;
    options.Abort = &abort;
    for (const std::string& path : paths) {
        TDecodedImage image;
        EXPECT_EQ(Decode(path, image, options), TDecodeResult::Aborted) << path;
        EXPECT_TRUE(image.Pixels.empty()) << path;
    }
}

// The decoder follows the first bytes, not the name; unknown bytes are no picture.
TEST_F(ImageDecoderTest, FormatFromContentNotName) {
    TDecodedImage image;
    ASSERT_EQ(Decode(Put("really-a-png.jpg", WritePng(MakePattern(5, 4, 3), 8)), image), TDecodeResult::Ok);
    EXPECT_EQ(image.Width, 5);
    EXPECT_EQ(Decode(Put("text.png", "just some words"), image), TDecodeResult::NotAnImage);
}

// Outside files: sizes above the cap are refused before the pixels are
// allocated; a JPEG cut short decodes with the rest filled and says so;
// other formats cut short fail; nothing crashes.
TEST_F(ImageDecoderTest, HostileFilesFailSafely) {
    const TPixels rgb = MakePattern(200, 150, 3);
    const std::string jpeg = WriteJpeg(rgb);
    const std::string png = WritePng(rgb, 8);
    TDecodeOptions small;
    small.MaxPixels = 200 * 150 - 1;
    TDecodedImage image;
    EXPECT_EQ(Decode(Put("cap.jpg", jpeg), image, small), TDecodeResult::TooLarge);
    EXPECT_EQ(Decode(Put("cap.png", png), image, small), TDecodeResult::TooLarge);
    EXPECT_EQ(Decode(Put("cap.bmp", WriteBmp24(rgb)), image, small), TDecodeResult::TooLarge);
    // The cap applies to the stored size, even when scaling would shrink it.
    small.MinWidth = 10;
    EXPECT_EQ(Decode(Put("cap2.jpg", jpeg), image, small), TDecodeResult::TooLarge);

    ASSERT_EQ(Decode(Put("cut.jpg", jpeg.substr(0, jpeg.size() / 2)), image), TDecodeResult::Ok);
    EXPECT_TRUE(image.Truncated);
    EXPECT_EQ(image.Height, 150);
    EXPECT_EQ(Decode(Put("cut.png", png.substr(0, png.size() / 2)), image), TDecodeResult::Malformed);
    EXPECT_EQ(Decode(Put("head.jpg", jpeg.substr(0, 40)), image), TDecodeResult::Malformed);
    // A PNG header claiming a picture of 2^31 - 1 squared pixels.
    std::string huge = png;
    for (int i = 16; i < 24; ++i) huge[size_t(i)] = i % 4 == 0 ? '\x7F' : '\xFF';
    EXPECT_NE(Decode(Put("huge.png", huge), image), TDecodeResult::Ok);
}
