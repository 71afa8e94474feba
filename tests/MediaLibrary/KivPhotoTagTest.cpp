#include "MediaLibrary/KivPhotoTag.h"

#include <sys/time.h>

#include <vector>

#include "ImageFixtures.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Platform/Imaging/ImageProbe.h"
#include "Platform/Imaging/ImageTagger.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/DateTime.h"

using namespace KivImageFixtures;
using Platform::Imaging::TPixelLayout;

namespace {

class KivPhotoTagTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        m_OldSink = SetDebugSink([this](const std::string& line) { m_Lines.push_back(line); });
    }
    void TearDown() override {
        SetDebugSink(m_OldSink);
        Platform::Imaging::SetTaggerFailure("");
        KivTest::TearDown();
    }
    // Writes C:\<name> stamped with m_Stamp and answers its drive path.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string native = DriveC() + "/" + name;
        KivTestSupport::WriteFile(native, bytes);
        struct timeval times[2] = {{m_Stamp, 0}, {m_Stamp, 0}};
        EXPECT_EQ(::utimes(native.c_str(), times), 0);
        return "C:\\" + name;
    }
    static std::string KeyOf(int year, int month, int day, int hour, int minute, int second) {
        return DateTimeToKeyString(EncodeDateTime(year, month, day, hour, minute, second, 0));
    }
    std::string FileDateKey() const { return DateTimeToKeyString(UnixToLocalDateTime(m_Stamp)); }

    const int64_t m_Stamp = 1214827200;
    std::vector<std::string> m_Lines;
    TDebugSink m_OldSink;
};

TExifTags Dates(const std::string& original, const std::string& plain) {
    TExifTags tags;
    tags.DateTimeOriginal = original;
    tags.DateTime = plain;
    return tags;
}

}  // namespace

// The date comes from DateTimeOriginal, else DateTime, else the file's own
// date, with each link of the chain missing in turn.
TEST_F(KivPhotoTagTest, DateChain) {
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Key;
    } cases[] = {
        {"both.jpg", AddExif(MakeJpeg(16, 16, 3), Dates("2008:05:17 09:30:15", "2009:01:02 03:04:05")),
         KeyOf(2008, 5, 17, 9, 30, 15)},
        {"plain.jpg", AddExif(MakeJpeg(16, 16, 3), Dates("", "2009:01:02 03:04:05")),
         KeyOf(2009, 1, 2, 3, 4, 5)},
        {"broken.jpg", AddExif(MakeJpeg(16, 16, 3), Dates("2008:13:45 99:00:00", "2009:01:02 03:04:05")),
         KeyOf(2009, 1, 2, 3, 4, 5)},
        {"none.jpg", MakeJpeg(16, 16, 3), FileDateKey()},
        {"screen.png", MakePng(16, 16, 2, 8), FileDateKey()},
    };
    TKivPhotoTag reader;
    for (const auto& c : cases) {
        TMusicFileItem item;
        item.Path = Write(c.Name, c.Bytes);
        ASSERT_TRUE(reader.ReadTags(&item)) << c.Name;
        EXPECT_EQ(item.Texts[1], c.Key) << c.Name;
        EXPECT_FALSE(TKivMediaCheckSum::IsEmpty(item.Checksum)) << c.Name;
    }
}

// Description, make and model are trimmed; a missing tag clears its text.
TEST_F(KivPhotoTagTest, TextsAreTrimmed) {
    TExifTags tags = Dates("2008:05:17 09:30:15", "");
    tags.Description = "  Harbour at dusk \t";
    tags.Make = " Arvelon Optics ";
    TMusicFileItem item;
    item.Texts[3] = "stale model";
    item.Path = Write("texts.jpg", AddExif(MakeJpeg(16, 16, 3), tags));
    TKivPhotoTag reader;
    ASSERT_TRUE(reader.ReadTags(&item));
    EXPECT_EQ(item.Texts[0], "Harbour at dusk");
    EXPECT_EQ(item.Texts[2], "Arvelon Optics");
    EXPECT_EQ(item.Texts[3], "");
    EXPECT_EQ(item.Numbers[3], 0);
}

// Bits per pixel of every pixel layout, CMYK and unknown ones counting 0.
TEST_F(KivPhotoTagTest, BitsPerPixelTable) {
    const std::pair<TPixelLayout, int> table[] = {
        {TPixelLayout::Indexed1, 1},  {TPixelLayout::Indexed4, 4}, {TPixelLayout::Indexed8, 8},
        {TPixelLayout::Gray16, 16},   {TPixelLayout::Rgb555, 16},  {TPixelLayout::Rgb565, 16},
        {TPixelLayout::Argb1555, 16}, {TPixelLayout::Rgb24, 24},   {TPixelLayout::Rgb32, 32},
        {TPixelLayout::Argb32, 32},   {TPixelLayout::Pargb32, 32}, {TPixelLayout::Rgb48, 48},
        {TPixelLayout::Argb64, 64},   {TPixelLayout::Pargb64, 64}, {TPixelLayout::Cmyk32, 0},
        {TPixelLayout::Unknown, 0},
    };
    for (const auto& [layout, bits] : table)
        EXPECT_EQ(TKivPhotoTag::BitsPerPixel(layout), bits) << int(layout);
}

// Width, height and bits per pixel of pictures of every format, read from files.
TEST_F(KivPhotoTagTest, SizeAndDepthOfEachFormat) {
    const struct {
        const char* Name;
        std::string Bytes;
        int Bits;
    } cases[] = {
        {"grey.jpg", MakeJpeg(21, 13, 1), 8},
        {"colour.jpg", MakeJpeg(21, 13, 3), 24},
        {"cmyk.jpg", MakeJpeg(21, 13, 4), 0},
        {"pal4.png", MakePng(21, 13, 3, 4), 4},
        {"rgba.png", MakePng(21, 13, 6, 8), 32},
        {"rgb16.png", MakePng(21, 13, 2, 16), 48},
        {"rgba16.png", MakePng(21, 13, 6, 16), 64},
        {"two.gif", MakeGif(21, 13, 1), 1},
        {"pal.gif", MakeGif(21, 13, 8), 8},
        {"rgb.tif", MakeTiff(21, 13, 2, 8, 3), 24},
        {"grey16.tif", MakeTiff(21, 13, 1, 16, 1), 16},
        {"b16.bmp", MakeBmp(21, 13, 16), 16},
        {"b32.bmp", MakeBmp(21, 13, 32), 32},
    };
    TKivPhotoTag reader;
    for (const auto& c : cases) {
        TMusicFileItem item;
        item.Path = Write(c.Name, c.Bytes);
        ASSERT_TRUE(reader.ReadTags(&item)) << c.Name;
        EXPECT_EQ(item.Numbers[0], 21) << c.Name;
        EXPECT_EQ(item.Numbers[1], 13) << c.Name;
        EXPECT_EQ(item.Numbers[2], c.Bits) << c.Name;
        EXPECT_EQ(item.Numbers[3], 0) << c.Name;
    }
}

// A video is dated by the file and never reaches the tagger or the probe, even
// when it holds picture bytes with an EXIF date, and even without a tagger; a
// fingerprint that comes out all zero is stored as 01 00 ... 00.
TEST_F(KivPhotoTagTest, VideosAreDatedByTheFile) {
    Platform::Imaging::SetTaggerFailure("Class not registered");
    TKivPhotoTag reader;
    EXPECT_EQ(reader.Tagger, nullptr);
    ASSERT_FALSE(m_Lines.empty());
    EXPECT_EQ(m_Lines.back(), "TKivPhotoTag: Create: Exception Class not registered");

    TMusicFileItem item;
    item.Texts = {"old", "old", "old", "old", "keep"};
    item.Numbers = {5, 6, 7, 8};
    item.Path = Write("clip.AVI", AddExif(MakeJpeg(16, 16, 3), Dates("2008:05:17 09:30:15", "")));
    ASSERT_TRUE(reader.ReadTags(&item));
    EXPECT_EQ(item.Texts[1], FileDateKey());
    EXPECT_EQ(item.Texts[0], "");
    EXPECT_EQ(item.Texts[2], "");
    EXPECT_EQ(item.Texts[3], "");
    EXPECT_EQ(item.Texts[4], "keep");
    EXPECT_EQ(item.Numbers, (std::array<int32_t, 4>{5, 6, 7, 0}));
    EXPECT_FALSE(TKivMediaCheckSum::IsEmpty(item.Checksum));

    TMusicFileItem tiny;
    tiny.Path = Write("tiny.mpg", "0123456789");
    ASSERT_TRUE(reader.ReadTags(&tiny));
    TKivMediaDigest marker{};
    marker[0] = 0x01;
    EXPECT_EQ(tiny.Checksum, marker);

    // A picture without a tagger is refused.
    TMusicFileItem picture;
    picture.Path = Write("a.jpg", MakeJpeg(16, 16, 3));
    EXPECT_FALSE(reader.ReadTags(&picture));
    EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(picture.Checksum));
}

// Unreadable, damaged and hostile files answer false with the debug line and
// keep a zero checksum; the reader goes on with the next file.
TEST_F(KivPhotoTagTest, BadFilesAnswerFalse) {
    std::string jpeg = AddExif(MakeJpeg(16, 16, 3), Dates("2008:05:17 09:30:15", ""));
    std::string png = MakePng(16, 16, 2, 8);
    std::string badCrc = png;
    badCrc[29] ^= 0x55;
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"cut.jpg", jpeg.substr(0, 60)},
        {"headless.jpg", jpeg.substr(0, jpeg.find("\xFF\xC0", 2) + 4)},
        {"crc.png", badCrc},
        {"short.bmp", MakeBmp(16, 16, 24).substr(0, 100)},
        {"words.jpg", "this is no picture"},
    };
    TKivPhotoTag reader;
    for (const auto& c : cases) {
        m_Lines.clear();
        TMusicFileItem item;
        item.Path = Write(c.Name, c.Bytes);
        EXPECT_FALSE(reader.ReadTags(&item)) << c.Name;
        EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(item.Checksum)) << c.Name;
        ASSERT_EQ(m_Lines.size(), 1u) << c.Name;
        EXPECT_EQ(m_Lines[0].rfind("TKivPhotoTag: GetTag: ", 0), 0u) << m_Lines[0];
    }
    TMusicFileItem missing;
    missing.Path = "C:\\missing.jpg";
    EXPECT_FALSE(reader.ReadTags(&missing));

    TMusicFileItem good;
    good.Path = Write("good.jpg", jpeg);
    EXPECT_TRUE(reader.ReadTags(&good));
    EXPECT_FALSE(reader.Reset());
}
