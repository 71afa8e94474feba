#include "Platform/Imaging/ImageProbe.h"

#include <sys/stat.h>

#include <functional>

#include "ImageFixtures.h"
#include "KivTest.h"
#include "Platform/Imaging/ImageFile.h"

using namespace Platform::Imaging;
using namespace KivImageFixtures;

namespace {

class ImageProbeTest : public KivTest {
protected:
    // Writes bytes as C:\<name> and probes it.
    TProbeResult Probe(const std::string& name, const std::string& bytes, TImageInfo& info) {
        KivTestSupport::WriteFile(DriveC() + "/" + name, bytes);
        TImageFile file;
        std::string error;
        EXPECT_TRUE(file.Open("C:\\" + name, error)) << error;
        return ProbeImage(file, info, error);
    }
};

struct TLayoutCase {
    const char* Name;
    std::function<std::string()> Make;
    TImageFormat Format;
    TPixelLayout Layout;
};

}  // namespace

// Every header variant maps to the pixel layout the header documents; sizes
// come from the headers.
TEST_F(ImageProbeTest, HeadersGiveSizeAndPixelLayout) {
    const TLayoutCase cases[] = {
        {"grey.jpg", [] { return MakeJpeg(17, 9, 1); }, TImageFormat::Jpeg, TPixelLayout::Indexed8},
        {"colour.jpg", [] { return MakeJpeg(17, 9, 3); }, TImageFormat::Jpeg, TPixelLayout::Rgb24},
        {"cmyk.jpg", [] { return MakeJpeg(17, 9, 4); }, TImageFormat::Jpeg, TPixelLayout::Cmyk32},
        {"pal1.png", [] { return MakePng(17, 9, 3, 1); }, TImageFormat::Png, TPixelLayout::Indexed1},
        {"pal2.png", [] { return MakePng(17, 9, 3, 2); }, TImageFormat::Png, TPixelLayout::Indexed4},
        {"pal4.png", [] { return MakePng(17, 9, 3, 4); }, TImageFormat::Png, TPixelLayout::Indexed4},
        {"pal8.png", [] { return MakePng(17, 9, 3, 8); }, TImageFormat::Png, TPixelLayout::Indexed8},
        {"pal8t.png", [] { return MakePng(17, 9, 3, 8, true); }, TImageFormat::Png, TPixelLayout::Indexed8},
        {"grey8.png", [] { return MakePng(17, 9, 0, 8); }, TImageFormat::Png, TPixelLayout::Indexed8},
        {"grey16.png", [] { return MakePng(17, 9, 0, 16); }, TImageFormat::Png, TPixelLayout::Rgb48},
        {"greya.png", [] { return MakePng(17, 9, 4, 8); }, TImageFormat::Png, TPixelLayout::Argb32},
        {"rgb.png", [] { return MakePng(17, 9, 2, 8); }, TImageFormat::Png, TPixelLayout::Rgb24},
        {"rgbt.png", [] { return MakePng(17, 9, 2, 8, true); }, TImageFormat::Png, TPixelLayout::Argb32},
        {"rgb16.png", [] { return MakePng(17, 9, 2, 16); }, TImageFormat::Png, TPixelLayout::Rgb48},
        {"rgba.png", [] { return MakePng(17, 9, 6, 8); }, TImageFormat::Png, TPixelLayout::Argb32},
        {"rgba16.png", [] { return MakePng(17, 9, 6, 16); }, TImageFormat::Png, TPixelLayout::Argb64},
        {"g1.gif", [] { return MakeGif(17, 9, 1); }, TImageFormat::Gif, TPixelLayout::Indexed1},
        {"g4.gif", [] { return MakeGif(17, 9, 4); }, TImageFormat::Gif, TPixelLayout::Indexed4},
        {"g8.gif", [] { return MakeGif(17, 9, 8); }, TImageFormat::Gif, TPixelLayout::Indexed8},
        {"local.gif", [] { return MakeGif(17, 9, 3, false); }, TImageFormat::Gif, TPixelLayout::Indexed4},
        {"bw.tif", [] { return MakeTiff(17, 9, 1, 1, 1); }, TImageFormat::Tiff, TPixelLayout::Indexed1},
        {"grey.tif", [] { return MakeTiff(17, 9, 1, 8, 1); }, TImageFormat::Tiff, TPixelLayout::Indexed8},
        {"grey16.tif", [] { return MakeTiff(17, 9, 1, 16, 1); }, TImageFormat::Tiff, TPixelLayout::Gray16},
        {"pal4.tif", [] { return MakeTiff(17, 9, 3, 4, 1); }, TImageFormat::Tiff, TPixelLayout::Indexed4},
        {"rgb.tif", [] { return MakeTiff(17, 9, 2, 8, 3); }, TImageFormat::Tiff, TPixelLayout::Rgb24},
        {"rgba.tif", [] { return MakeTiff(17, 9, 2, 8, 4, 2); }, TImageFormat::Tiff, TPixelLayout::Argb32},
        {"prgba.tif", [] { return MakeTiff(17, 9, 2, 8, 4, 1); }, TImageFormat::Tiff, TPixelLayout::Pargb32},
        {"rgb16.tif", [] { return MakeTiff(17, 9, 2, 16, 3); }, TImageFormat::Tiff, TPixelLayout::Rgb48},
        {"rgba16.tif", [] { return MakeTiff(17, 9, 2, 16, 4, 2); }, TImageFormat::Tiff, TPixelLayout::Argb64},
        {"cmyk.tif", [] { return MakeTiff(17, 9, 5, 8, 4); }, TImageFormat::Tiff, TPixelLayout::Cmyk32},
        {"b1.bmp", [] { return MakeBmp(17, 9, 1); }, TImageFormat::Bmp, TPixelLayout::Indexed1},
        {"b4.bmp", [] { return MakeBmp(17, 9, 4); }, TImageFormat::Bmp, TPixelLayout::Indexed4},
        {"b8.bmp", [] { return MakeBmp(17, 9, 8); }, TImageFormat::Bmp, TPixelLayout::Indexed8},
        {"b16.bmp", [] { return MakeBmp(17, 9, 16); }, TImageFormat::Bmp, TPixelLayout::Rgb555},
        {"b565.bmp", [] { return MakeBmp(17, 9, 16, true); }, TImageFormat::Bmp, TPixelLayout::Rgb565},
        {"b24.bmp", [] { return MakeBmp(17, 9, 24); }, TImageFormat::Bmp, TPixelLayout::Rgb24},
        {"b32.bmp", [] { return MakeBmp(17, 9, 32); }, TImageFormat::Bmp, TPixelLayout::Rgb32},
    };
    for (const auto& c : cases) {
        TImageInfo info;
        ASSERT_EQ(Probe(c.Name, c.Make(), info), TProbeResult::Ok) << c.Name;
        EXPECT_EQ(info.Format, c.Format) << c.Name;
        EXPECT_EQ(info.Layout, c.Layout) << c.Name;
        EXPECT_EQ(info.Width, 17) << c.Name;
        EXPECT_EQ(info.Height, 9) << c.Name;
    }
}

// Damaged headers of every format are refused, never read past; bytes of no
// known format are told apart from damaged ones.
TEST_F(ImageProbeTest, DamagedHeadersAreRefused) {
    std::string jpeg = MakeJpeg(17, 9, 3);
    std::string png = MakePng(17, 9, 2, 8);
    std::string gif = MakeGif(17, 9, 4);
    std::string tiff = MakeTiff(17, 9, 2, 8, 3);
    std::string bmp = MakeBmp(17, 9, 24);
    std::string badPngCrc = png;
    badPngCrc[29] ^= 0x55;  // the IHDR's CRC
    std::string badTiffIfd = tiff;
    badTiffIfd[4] = '\xF0';  // first directory far beyond the end
    badTiffIfd[7] = '\x7F';
    std::string zeroJpeg = jpeg;
    // SOF0 with a height and width of 0.
    size_t sof = zeroJpeg.find("\xFF\xC0", 2);
    ASSERT_NE(sof, std::string::npos);
    zeroJpeg.replace(sof + 5, 4, std::string(4, '\0'));
    const struct {
        const char* Name;
        std::string Bytes;
        TProbeResult Result;
    } cases[] = {
        {"short.jpg", jpeg.substr(0, 40), TProbeResult::Malformed},
        {"zero.jpg", zeroJpeg, TProbeResult::Malformed},
        {"short.png", png.substr(0, 20), TProbeResult::Malformed},
        {"crc.png", badPngCrc, TProbeResult::Malformed},
        {"short.gif", gif.substr(0, 8), TProbeResult::Malformed},
        {"short.tif", tiff.substr(0, 6), TProbeResult::Malformed},
        {"ifd.tif", badTiffIfd, TProbeResult::Malformed},
        {"short.bmp", bmp.substr(0, bmp.size() - 40), TProbeResult::Malformed},
        {"text.jpg", "just some words", TProbeResult::NotAnImage},
        {"empty.png", "", TProbeResult::NotAnImage},
    };
    for (const auto& c : cases) {
        TImageInfo info;
        info.Width = 77;
        EXPECT_EQ(Probe(c.Name, c.Bytes, info), c.Result) << c.Name;
        EXPECT_EQ(info.Width, 77) << c.Name << ": info filled on failure";
    }
}

// Only regular files open: a FIFO would block a reader forever, a folder is no picture.
TEST_F(ImageProbeTest, OnlyRegularFilesOpen) {
    ASSERT_EQ(::mkfifo((DriveC() + "/pipe.jpg").c_str(), 0600), 0);
    ::mkdir((DriveC() + "/folder.jpg").c_str(), 0700);
    TImageFile file;
    std::string error;
    EXPECT_FALSE(file.Open("C:\\pipe.jpg", error));
    EXPECT_FALSE(file.Open("C:\\folder.jpg", error));
    EXPECT_FALSE(file.Open("C:\\missing.jpg", error));
    EXPECT_FALSE(file.Open("Q:\\no-drive.jpg", error));
    EXPECT_FALSE(file.IsOpen());
}
