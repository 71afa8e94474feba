#include "Platform/Imaging/ImageTagger.h"

#include <sys/stat.h>
#include <sys/time.h>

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

// The failure seam stands for a missing tag library.
TEST_F(ImageTaggerTest, CreationFailureRaisesItsReason) {
    SetTaggerFailure("Class not registered");
    EXPECT_THROW(TImageTagger(), Exception);
    SetTaggerFailure("");
    EXPECT_NO_THROW(TImageTagger());
}
