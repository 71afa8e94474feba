#include "Platform/Imaging/ImageTagger.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>

#include "ImageFixtures.h"
#include "KivTest.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Text/DateTime.h"

using namespace Platform::Imaging;
using namespace KivImageFixtures;

namespace {

class ImageTaggerTest : public KivTest {
protected:
    // Writes bytes as C:\<name>, stamped with a known last-write time, and opens it.
    bool OpenFile(const std::string& name, const std::string& bytes) {
        std::string native = DriveC() + "/" + name;
        KivTestSupport::WriteFile(native, bytes);
        struct timeval times[2] = {{m_Stamp, 0}, {m_Stamp, 0}};
        EXPECT_EQ(::utimes(native.c_str(), times), 0);
        std::string error;
        EXPECT_TRUE(m_File.Open("C:\\" + name, error)) << error;
        return m_Tagger.Open(m_File);
    }

    static int64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second) {
        return DateTimeToFileTimeValue(EncodeDateTime(year, month, day, hour, minute, second, 0));
    }

    const int64_t m_Stamp = 1214827200;  // 2008-06-30 12:00:00 UTC
    TImageFile m_File;
    TImageTagger m_Tagger;
};

}  // namespace

// Dates come unconverted from their EXIF text; each tag is found in its own
// directory; the file date answers the local last-write time.
TEST_F(ImageTaggerTest, DateTagsByNumber) {
    TExifTags tags;
    tags.DateTimeOriginal = "2008:05:17 09:30:15";
    tags.DateTime = "2009:01:02 03:04:05";
    ASSERT_TRUE(OpenFile("dated.jpg", AddExif(MakeJpeg(8, 8, 3), tags)));
    int64_t value = 0;
    ASSERT_TRUE(m_Tagger.GetDateTag(TagDateTimeOriginal, value));
    EXPECT_EQ(value, FileTimeOf(2008, 5, 17, 9, 30, 15));
    ASSERT_TRUE(m_Tagger.GetDateTag(TagDateTime, value));
    EXPECT_EQ(value, FileTimeOf(2009, 1, 2, 3, 4, 5));
    ASSERT_TRUE(m_Tagger.GetDateTag(TagFileDate, value));
    EXPECT_EQ(value, DateTimeToFileTimeValue(UnixToLocalDateTime(m_Stamp)));
    EXPECT_FALSE(m_Tagger.GetDateTag(0x9004, value));
}

// A date that names no real day or time, or is no date at all, fails.
TEST_F(ImageTaggerTest, ImpossibleDatesFail) {
    for (const char* text : {"2008:13:01 00:00:00", "2008:02:30 10:00:00", "2008:05:17 25:00:00",
                             "    :  :     :  :  ", "yesterday"}) {
        TExifTags tags;
        tags.DateTimeOriginal = text;
        ASSERT_TRUE(OpenFile("odd.jpg", AddExif(MakeJpeg(8, 8, 3), tags))) << text;
        int64_t value = 0;
        EXPECT_FALSE(m_Tagger.GetDateTag(TagDateTimeOriginal, value)) << text;
    }
}

// Texts as stored (trimming is the caller's), Latin-1 bytes as UTF-8; a missing tag fails.
TEST_F(ImageTaggerTest, TextTagsByNumber) {
    TExifTags tags;
    tags.Description = "  Harbour at dusk ";
    tags.Make = "Caf\xE9 Optics";
    tags.Model = "M\xC3\xBCller 5";
    ASSERT_TRUE(OpenFile("texts.jpg", AddExif(MakeJpeg(8, 8, 3), tags)));
    std::string text;
    ASSERT_TRUE(m_Tagger.GetTextTag(TagImageDescription, text));
    EXPECT_EQ(text, "  Harbour at dusk ");
    ASSERT_TRUE(m_Tagger.GetTextTag(TagMake, text));
    EXPECT_EQ(text, "Caf\xC3\xA9 Optics");
    ASSERT_TRUE(m_Tagger.GetTextTag(TagModel, text));
    EXPECT_EQ(text, "M\xC3\xBCller 5");
    EXPECT_FALSE(m_Tagger.GetTextTag(0x8298, text));  // Copyright, not written
}

// A picture without EXIF still has its file date; a file the library cannot
// parse answers nothing at all.
TEST_F(ImageTaggerTest, PicturesWithoutExifAndDamagedFiles) {
    int64_t value = 0;
    ASSERT_TRUE(OpenFile("plain.png", MakePng(8, 8, 2, 8)));
    EXPECT_FALSE(m_Tagger.GetDateTag(TagDateTimeOriginal, value));
    EXPECT_TRUE(m_Tagger.GetDateTag(TagFileDate, value));

    std::string jpeg = AddExif(MakeJpeg(8, 8, 3), TExifTags{"2008:05:17 09:30:15", "", "", "", ""});
    EXPECT_FALSE(OpenFile("cut.jpg", jpeg.substr(0, 30)));
    EXPECT_FALSE(m_Tagger.GetDateTag(TagFileDate, value));
    EXPECT_FALSE(m_Tagger.LastError().empty());
    EXPECT_FALSE(OpenFile("words.jpg", "not a picture at all"));
    std::string text;
    EXPECT_FALSE(m_Tagger.GetTextTag(TagMake, text));
}

namespace {

// jpeg with a comment segment after its start marker that pushes the next
// segment (the EXIF one) to start at offset `at`.
std::string WithCommentBefore(const std::string& jpeg, size_t at) {
    const size_t length = at - 2 - 2;  // after the start marker and the comment's own marker
    std::string segment = "\xFF\xFE";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    segment += std::string(length - 2, 'c');
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace

// Tags are read from the file that was opened, wherever in it they lie: in a
// JPEG whose EXIF segment starts before, at or after the 64 KiB boundary of
// the reader's block, in a TIFF (read through a mapping) and in a PNG.
TEST_F(ImageTaggerTest, TagsWhereverTheFileHoldsThem) {
    TExifTags tags;
    tags.DateTimeOriginal = "2008:05:17 09:30:15";
    tags.Description = std::string(3000, 'd') + " end";
    const std::string jpeg = AddExif(MakeJpeg(64, 48, 3), tags);
    struct TCase {
        const char* Name;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"plain.jpg", jpeg},
        {"straddling.jpg", WithCommentBefore(jpeg, 65536 - 1500)},
        {"after.jpg", WithCommentBefore(jpeg, 65536 + 10)},
        {"picture.tif", AddExif(MakeTiff(40, 30, 2, 8, 3), tags)},
        {"picture.png", AddExif(MakePng(40, 30, 2, 8), tags)},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(OpenFile(c.Name, c.Bytes)) << c.Name << ": " << m_Tagger.LastError();
        std::string text;
        ASSERT_TRUE(m_Tagger.GetTextTag(TagImageDescription, text)) << c.Name;
        EXPECT_EQ(text, tags.Description) << c.Name;
        int64_t value = 0;
        ASSERT_TRUE(m_Tagger.GetDateTag(TagDateTimeOriginal, value)) << c.Name;
        EXPECT_EQ(value, FileTimeOf(2008, 5, 17, 9, 30, 15)) << c.Name;
    }
    // Cut inside its EXIF segment, the large one fails like any damaged file.
    const std::string large = WithCommentBefore(jpeg, 65536 - 1500);
    EXPECT_FALSE(OpenFile("cut.jpg", large.substr(0, 65536 + 100)));
}

// A file put in the place of the opened one is not what the tagger reads.
TEST_F(ImageTaggerTest, ReadsTheOpenedFileNotTheNameNow) {
    TExifTags first, second;
    first.Description = "first";
    second.Description = "second";
    const std::string native = DriveC() + "/photo.jpg";
    KivTestSupport::WriteFile(native, AddExif(MakeJpeg(8, 8, 3), first));
    std::string error;
    ASSERT_TRUE(m_File.Open("C:\\photo.jpg", error)) << error;
    KivTestSupport::WriteFile(native + ".new", AddExif(MakeJpeg(8, 8, 3), second));
    ASSERT_EQ(std::rename((native + ".new").c_str(), native.c_str()), 0);
    ASSERT_TRUE(m_Tagger.Open(m_File)) << m_Tagger.LastError();
    std::string text;
    ASSERT_TRUE(m_Tagger.GetTextTag(TagImageDescription, text));
    EXPECT_EQ(text, "first");
}

// The failure seam stands for a missing tag library.
TEST_F(ImageTaggerTest, CreationFailureRaisesItsReason) {
    SetTaggerFailure("Class not registered");
    EXPECT_THROW(TImageTagger(), Exception);
    SetTaggerFailure("");
    EXPECT_NO_THROW(TImageTagger());
}
