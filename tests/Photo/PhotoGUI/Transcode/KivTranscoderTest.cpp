#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Imaging/ImageTagger.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Headless.h"
#include "TranscodeFixture.h"

using namespace KivImageFixtures;

namespace {

// A summer date, so that the older form's local time shows its zone rule.
constexpr int64_t SourceSeconds = 1279197296;  // 2010-07-15 12:34:56 UTC
constexpr long SourceNanoseconds = 123456789;
constexpr const char* BerlinRule = "CET-1CEST,M3.5.0,M10.5.0/3";

std::string Hex16(int64_t seconds, long nanoseconds) {
    char text[17];
    std::snprintf(
        text, sizeof text, "%016llX",
        static_cast<unsigned long long>((seconds + 11644473600LL) * 10000000LL + nanoseconds / 100));
    return text;
}

std::string WithOrientation(const std::string& bytes, uint16_t exifValue) {
    using namespace Platform::Imaging;
    std::string out, error;
    TTagEdit edit{TagOrientation, TTagValueKind::Short, {}, exifValue};
    if (!ApplyTagEdits(bytes, {edit}, out, error))
        throw std::runtime_error(error);
    return out;
}

// The centre's transcoded image: a PNG of the given size with its description.
std::string TranscodedImage(uint32_t width, uint32_t height, const std::string& description) {
    TExifTags tags;
    tags.Description = description;
    return AddExif(MakePng(int(width), int(height), 2, 8), tags);
}

class KivTranscoderTest : public TranscodeFixture {
protected:
    void SetUp() override {
        TranscodeFixture::SetUp();
        ::setenv("TZ", BerlinRule, 1);
        ::tzset();
        m_Transcoder = std::make_unique<TKivTranscoder>();
    }
    void TearDown() override {
        Platform::Windowing::SetBackend(nullptr);
        Platform::Imaging::SetTaggerFailure("");
        m_Transcoder.reset();
        TranscodeFixture::TearDown();
    }

    // A photo on the share with its known write time.
    std::string PutPhoto(const std::string& name, const std::string& bytes) {
        const std::string path = PutSource(name, bytes);
        SetWriteTime(SourceNative(name), SourceSeconds, SourceNanoseconds);
        return path;
    }

    // The description the service writes for a source as it is now.
    std::string CurrentDescription(const std::string& source) {
        return m_Transcoder->GetFileStamp(source) + m_Transcoder->GetFileFingerprint(source) +
               m_Transcoder->GetOrientationString(source);
    }

    std::unique_ptr<TKivTranscoder> m_Transcoder;
};

}  // namespace

TEST_F(KivTranscoderTest, NeedsTranscodeFollowsTheThresholdsAndTheTarget) {
    struct TCase {
        const char* Name;
        std::function<std::string()> Bytes;
        std::pair<int32_t, int32_t> Mode;
        bool Needed;
        TTranscodeSize Target;
    } cases[] = {
        // Above the JPEG threshold and smaller than the screen: its own size.
        {"a.jpg", [] { return MakeJpeg(1280, 960, 3); }, {1920, 1080}, true, {1280, 960}},
        // A PNG that fits the screen is shown as it is.
        {"a.png", [] { return MakePng(1280, 960, 2, 8); }, {1920, 1080}, false, {}},
        // 1048576 pixels lie below the JPEG threshold of 1049088.
        {"square.jpg", [] { return MakeJpeg(1024, 1024, 3); }, {1920, 1080}, false, {}},
        {"wider.JPG", [] { return MakeJpeg(1025, 1024, 3); }, {1920, 1080}, true, {1025, 1024}},
        // Fitted to the box's height; 1080 x 720 is below 0.9 of the pixels.
        {"big.bmp", [] { return MakeBmp(3000, 2000, 24); }, {1280, 720}, true, {1080, 720}},
        // A BMP kept at its own size gains nothing from an image.
        {"own.bmp", [] { return MakeBmp(1400, 1200, 24); }, {1920, 1080}, false, {}},
        // A portrait photo goes into the box turned upright.
        {"portrait.jpeg", [] { return MakeJpeg(2000, 3000, 3); }, {1920, 1080}, true, {1080, 1620}},
        // TIFF's threshold is lower than JPEG's.
        {"scan.tif", [] { return MakeTiff(1000, 900, 2, 8, 3); }, {1920, 1080}, true, {1000, 900}},
        {"scan.jpg", [] { return MakeJpeg(1000, 900, 3); }, {1920, 1080}, false, {}},
        // Not a photo type of the table.
        {"frame.webp", [] { return MakeJpeg(3000, 2000, 3); }, {1920, 1080}, false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetVideoModes({c.Mode});
        const std::string path = PutPhoto(c.Name, c.Bytes());
        uint32_t width = 7, height = 7;
        EXPECT_EQ(m_Transcoder->NeedsTranscode(path, width, height), c.Needed);
        if (c.Needed) {
            EXPECT_EQ((TTranscodeSize{width, height}), c.Target);
        }
    }
}

TEST_F(KivTranscoderTest, TargetIsTheLargestVideoModeElseTheScreen) {
    Platform::Windowing::THeadlessBackend backend;
    backend.SetScreen({0, 0, 1366, 768}, {{0, 0, 1366, 768}});
    Platform::Windowing::SetBackend(&backend);
    struct TCase {
        const char* Name;
        std::vector<std::pair<int32_t, int32_t>> Modes;
        bool Written;
        TTranscodeSize Target;
    } cases[] = {
        {"missing value", {}, false, {1366, 768}},
        {"empty value", {}, true, {1366, 768}},
        {"three modes", {{1280, 720}, {1920, 1080}, {720, 576}}, true, {1920, 1080}},
        {"largest of each side", {{1920, 540}, {960, 1080}}, true, {1920, 1080}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Written)
            SetVideoModes(c.Modes);
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(GetTranscodeTargetSize(width, height));
        EXPECT_EQ((TTranscodeSize{width, height}), c.Target);
    }
}

TEST_F(KivTranscoderTest, FitSizeTurnsTheBoxAndNeverEnlarges) {
    struct TCase {
        TTranscodeSize Image, Box;
        bool Fits;
        TTranscodeSize Result;
    } cases[] = {
        {{3000, 2000}, {1280, 720}, true, {1080, 720}},
        {{2000, 3000}, {1920, 1080}, true, {1080, 1620}},
        {{4000, 1000}, {1920, 1080}, true, {1920, 480}},
        {{1000, 1000}, {720, 1280}, true, {720, 720}},
        {{800, 600}, {1920, 1080}, false, {}},
        {{0, 600}, {1920, 1080}, false, {}},
        {{800, 600}, {1920, 0}, false, {}},
        {{800, 600}, {0, 1080}, false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Image.Width << "x" << c.Image.Height << " in " << c.Box.Width
                                        << "x" << c.Box.Height);
        TTranscodeSize result;
        EXPECT_EQ(TKivTranscoder::FitSize(c.Image, c.Box, result), c.Fits);
        if (c.Fits) {
            EXPECT_EQ(result, c.Result);
        }
    }
}

TEST_F(KivTranscoderTest, ThresholdsAndPhotoTypesIgnoreCase) {
    EXPECT_EQ(GetThreshold(".TIFF"), 840000u);
    EXPECT_EQ(GetThreshold(".Jpeg"), 1049088u);
    EXPECT_EQ(GetThreshold(".gif"), 1572864u);
    EXPECT_EQ(GetThreshold(".webp"), 0u);
    EXPECT_EQ(GetThreshold(""), 0u);
    EXPECT_TRUE(IsTranscodableExt(".PNG"));
    EXPECT_TRUE(IsTranscodableExt(".tiff"));
    EXPECT_FALSE(IsTranscodableExt(".mp4"));
    EXPECT_FALSE(IsTranscodableExt("jpg"));
}

TEST_F(KivTranscoderTest, MapDevicePathBothWaysAndNeverOutOfItsFolder) {
    struct TCase {
        const char* Path;
        const char* Mapped;
    } cases[] = {
        {"E:\\Cache\\Timg\\a\\b.jpg.PNG", "E:\\ZQ-Share\\Photo\\a\\b.jpg"},
        {"E:\\ZQ-Share\\Photo\\a\\b.jpg", "E:\\Cache\\Timg\\a\\b.jpg.PNG"},
        // Prefixes in any case; the rest keeps its own.
        {"e:\\cache\\TIMG\\Trip\\X.Jpg.png", "E:\\ZQ-Share\\Photo\\Trip\\X.Jpg"},
        {"e:\\zq-share\\photo\\Trip\\X.Jpg", "E:\\Cache\\Timg\\Trip\\X.Jpg.PNG"},
        {"C:\\Users\\ann\\a.jpg", ""},
        {"E:\\Music\\a.mp3", ""},
        // Parts that climb out of the folder map nowhere.
        {"E:\\Cache\\Timg\\..\\..\\ZQ-Share\\x.jpg.PNG", ""},
        {"E:\\ZQ-Share\\Photo\\..\\..\\Cache\\Other\\x.jpg", ""},
        {"E:\\Cache\\Timg\\a/../../../etc/x.PNG", ""},
        {"E:\\ZQ-Share\\Photo\\..\\..\\..\\..\\x.jpg", ""},
        // Parts that stay inside are resolved.
        {"E:\\Cache\\Timg\\a\\.\\..\\b.jpg.PNG", "E:\\ZQ-Share\\Photo\\b.jpg"},
        {"E:\\ZQ-Share\\Photo\\a\\..\\b.jpg", "E:\\Cache\\Timg\\b.jpg.PNG"},
        // Nothing left to name a file.
        {"E:\\Cache\\Timg\\.PNG", ""},
        {"E:\\Cache\\Timg\\a\\...PNG", ""},
        {"E:\\ZQ-Share\\Photo\\", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(MapDevicePath(c.Path), c.Mapped);
    }
}

// Stamps of files with known times; "N" for what cannot be read.
TEST_F(KivTranscoderTest, StampsOfKnownTimes) {
    const std::string photo = PutPhoto("a.jpg", MakeJpeg(64, 48, 3));
    EXPECT_EQ(m_Transcoder->GetFileStamp(photo), Hex16(SourceSeconds, SourceNanoseconds));
    EXPECT_EQ(m_Transcoder->GetFileStamp(photo), "01CB241A21932E87");
    // 2010-07-15 14:34:56 summer time: date 0x3CEF, time 0x745C.
    EXPECT_EQ(m_Transcoder->GetLegacyFileStamp(photo, Cache("a.jpg.PNG")), "3CEF745C");
    for (const std::string& unreadable : {Source("none.jpg"), std::string("E:\\ZQ-Share\\Photo")}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(m_Transcoder->GetFileStamp(unreadable), std::string(16, 'N'));
        EXPECT_EQ(m_Transcoder->GetLegacyFileStamp(unreadable, Cache("x.PNG")), std::string(16, 'N'));
        EXPECT_EQ(m_Transcoder->GetFileFingerprint(unreadable), std::string(36, 'N'));
        EXPECT_EQ(m_Transcoder->GetOrientationString(unreadable), "N");
    }
    EXPECT_EQ(m_Transcoder->GetOrientationString(photo), "0");
    EXPECT_EQ(
        m_Transcoder->GetOrientationString(PutPhoto("turned.jpg", WithOrientation(MakeJpeg(64, 48, 3), 6))),
        "1");
}

// A file whose fingerprint is known: a small photo's window is searched from
// the 18th byte after the first four, so this file has exactly one, at
// position value 50 + 18 (00 00 00 44).
TEST_F(KivTranscoderTest, FingerprintTextTakesOneDigitPerByte) {
    std::string window;
    for (int b = 0x05; b <= 0x0F; ++b) window.push_back(char(b));
    for (int b = 0xA1; b <= 0xB5; ++b) window.push_back(char(b));
    ASSERT_EQ(window.size(), 32u);
    const std::string photo = PutPhoto("known.bmp", "WXYZ" + std::string(18, 'Q') + window);
    EXPECT_EQ(m_Transcoder->GetFileFingerprint(photo),
              "0004"
              "56789ABCDEF" +
                  std::string(15, 'A') + "BBBBBB");
    // A file too short for a window has no fingerprint.
    EXPECT_EQ(m_Transcoder->GetFileFingerprint(PutPhoto("short.bmp", "BM")), std::string(36, 'N'));
}

// A JPEG's image is tied to its stamp and its rotation.
TEST_F(KivTranscoderTest, JpegImageIsCurrentUntilItsSourceIsTouchedOrTurned) {
    const std::string photo = PutPhoto("a.jpg", MakeJpeg(1280, 960, 3));
    const TTranscodeSize size{1280, 960};
    const std::string image = PutCache("a.jpg.PNG", TranscodedImage(1280, 960, CurrentDescription(photo)));
    EXPECT_TRUE(m_Transcoder->IsCacheImageCurrent(photo, image, size));
    EXPECT_TRUE(m_Transcoder->IsCacheImageCurrent(photo, image, size)) << "asking twice changes nothing";
    EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, {1280, 720})) << "another target size";

    // Turned, with its time put back: only the rotation tells.
    KivTestSupport::WriteFile(SourceNative("a.jpg"),
                              WithOrientation(KivTestSupport::ReadFile(SourceNative("a.jpg")), 6));
    SetWriteTime(SourceNative("a.jpg"), SourceSeconds, SourceNanoseconds);
    EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, size));

    const std::string fresh = PutCache("a.jpg.PNG", TranscodedImage(1280, 960, CurrentDescription(photo)));
    EXPECT_TRUE(m_Transcoder->IsCacheImageCurrent(photo, fresh, size));
    SetWriteTime(SourceNative("a.jpg"), SourceSeconds, SourceNanoseconds + 100);
    EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, fresh, size)) << "touched";
}

// Answers are kept for files that have not changed since, and only those: a
// file put in place by rename, rewritten in place or touched is read again.
// (Here every state counts as settled; by default a file must be a few
// seconds old before an answer about it is kept.)
TEST_F(KivTranscoderTest, KeptAnswersFollowEveryChangeOfEitherFile) {
    m_Transcoder->SetSettledSeconds(-1);
    const auto replace = [](const std::string& native, const std::string& bytes) {
        KivTestSupport::WriteFile(native + ".new", bytes);
        std::filesystem::rename(native + ".new", native);
    };
    const std::string photo = PutPhoto("k.jpg", MakeJpeg(1280, 960, 3));
    const TTranscodeSize size{1280, 960};
    const std::string current = CurrentDescription(photo);
    const std::string image = PutCache("k.jpg.PNG", TranscodedImage(1280, 960, current));
    const std::string stale = TranscodedImage(1280, 960, "01CB241A21932E88" + current.substr(16));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(m_Transcoder->IsCacheImageCurrent(photo, image, size));
        EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, {1280, 720}));
        replace(CacheNative("k.jpg.PNG"), stale);
        EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, size)) << "image replaced";
        replace(CacheNative("k.jpg.PNG"), TranscodedImage(1280, 960, current));
    }
    // The source turned in place, its time put back: a new size and change time.
    KivTestSupport::WriteFile(SourceNative("k.jpg"),
                              WithOrientation(KivTestSupport::ReadFile(SourceNative("k.jpg")), 6));
    SetWriteTime(SourceNative("k.jpg"), SourceSeconds, SourceNanoseconds);
    EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, size)) << "turned";
    replace(CacheNative("k.jpg.PNG"), TranscodedImage(1280, 960, CurrentDescription(photo)));
    EXPECT_TRUE(m_Transcoder->IsCacheImageCurrent(photo, image, size));
    SetWriteTime(SourceNative("k.jpg"), SourceSeconds, SourceNanoseconds + 100);
    EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, size)) << "touched";
}

// A PNG source has no rotation: its image is tied to its fingerprint.
TEST_F(KivTranscoderTest, PngImageIsNotCurrentAfterItsSourceIsRewritten) {
    const std::string photo = PutPhoto("a.png", MakePng(2400, 1600, 2, 8, false, 1));
    const TTranscodeSize size{1620, 1080};
    const std::string image = PutCache("a.png.PNG", TranscodedImage(1620, 1080, CurrentDescription(photo)));
    EXPECT_TRUE(m_Transcoder->IsCacheImageCurrent(photo, image, size));
    PutPhoto("a.png", MakePng(2400, 1600, 2, 8, false, 2));
    EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, size));
}

// The older form carries the local DOS stamp; lengths other than 53 and 45
// never count.
TEST_F(KivTranscoderTest, DescriptionFormsAreToldApartByLength) {
    const std::string photo = PutPhoto("b.jpg", MakeJpeg(1280, 960, 3));
    const std::string current = CurrentDescription(photo);
    ASSERT_EQ(current.size(), 53u);
    const std::string older =
        m_Transcoder->GetLegacyFileStamp(photo, Cache("b.jpg.PNG")) + current.substr(16);
    ASSERT_EQ(older.size(), 45u);
    struct TCase {
        const char* Name;
        std::string Description;
        bool Current;
    } cases[] = {
        {"current form", current, true},
        {"current form in lower case", LowerCase(current), true},
        {"older form", older, true},
        {"52 characters", current.substr(0, 52), false},
        {"54 characters", current + "0", false},
        {"54 characters, stamp first", current.substr(0, 16) + "0" + current.substr(16), false},
        {"44 characters", older.substr(0, 44), false},
        {"another stamp", "01CB241A21932E88" + current.substr(16), false},
        {"another rotation", current.substr(0, 52) + "2", false},
        {"all N", std::string(53, 'N'), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string image = PutCache("b.jpg.PNG", TranscodedImage(1280, 960, c.Description));
        EXPECT_EQ(m_Transcoder->IsCacheImageCurrent(photo, image, {1280, 960}), c.Current);
    }
    // The older stamp moves with the source too.
    const std::string image = PutCache("b.jpg.PNG", TranscodedImage(1280, 960, older));
    SetWriteTime(SourceNative("b.jpg"), SourceSeconds + 2, 0);
    EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(photo, image, {1280, 960}));
}

// Unreadable photos and images and a missing source answer "no" and never raise.
TEST_F(KivTranscoderTest, BadInputAnswersNoAndNeverRaises) {
    SetVideoModes({{1280, 720}});
    const std::string garbage = PutPhoto("garbage.jpg", std::string(5000, '\x5A'));
    const std::string truncated = PutPhoto("cut.jpg", MakeJpeg(1600, 1200, 3).substr(0, 40));
    uint32_t width = 0, height = 0;
    for (const std::string& path :
         {garbage, truncated, Source("missing.jpg"), std::string("E:\\ZQ-Share"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_Transcoder->NeedsTranscode(path, width, height));
        EXPECT_FALSE(m_Transcoder->GetImageSize(path, width, height));
    }

    const std::string photo = PutPhoto("c.jpg", MakeJpeg(1280, 960, 3));
    const std::string description = CurrentDescription(photo);
    struct TCase {
        const char* Name;
        std::string Source;
        std::string Image;
    } cases[] = {
        {"missing image", photo, Cache("none.PNG")},
        {"garbage image", photo, PutCache("g.PNG", std::string(3000, '\x01'))},
        {"image without description", photo, PutCache("d.PNG", MakePng(1280, 960, 2, 8))},
        {"missing source", Source("gone.jpg"),
         PutCache("gone.jpg.PNG", TranscodedImage(1280, 960, description))},
        {"folder as image", photo, std::string("E:\\Cache\\Timg")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(m_Transcoder->IsCacheImageCurrent(c.Source, c.Image, {1280, 960}));
    }
    TTranscodeSize size;
    std::string text;
    EXPECT_FALSE(m_Transcoder->ReadCacheImageTag(Cache("d.PNG"), size, text));
}

TEST_F(KivTranscoderTest, CreationFailsWhenThePhotoLibraryCannotServe) {
    Platform::Imaging::SetTaggerFailure("Class not registered");
    EXPECT_THROW(TKivTranscoder(), Exception);
}
