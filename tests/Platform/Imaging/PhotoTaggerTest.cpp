#include "Platform/Imaging/PhotoTagger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "ChildProcess.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "PictureWriters.h"
#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Text/DateTime.h"
#include "Wait.h"

using namespace Platform::Imaging;
using namespace KivPictureWriters;

namespace {

struct TReport {
    int32_t Code;
    std::string FileName;
    std::thread::id Thread;
};

class TRecordingCallback : public IKivPhototagger2Callback {
public:
    int32_t Progress(int32_t code, const std::string& fileName) override {
        Reports.push_back({code, fileName, std::this_thread::get_id()});
        return PhotoOk;
    }
    std::vector<TReport> Reports;
};

// The bytes from a JPEG's start-of-scan marker to its end.
std::string ScanData(const std::string& jpeg) {
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        if (uint8_t(jpeg[at + 1]) == 0xDA)
            return jpeg.substr(at);
        at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    }
    return {};
}

class PhotoTaggerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Callback = std::make_shared<TRecordingCallback>();
    }
    void TearDown() override {
        SetSaveFailure(TSaveStep::None);
        KivTest::TearDown();
    }

    std::string Native(const std::string& name) const { return DriveC() + "/" + name; }

    // A JPEG with EXIF (a description), and optionally an orientation.
    std::string PutJpeg(const std::string& name, uint16_t orientation = 0) {
        KivImageFixtures::TExifTags tags;
        tags.Description = "Harbour";
        std::string bytes = KivImageFixtures::AddExif(WriteJpeg(MakePattern(48, 32, 3)), tags);
        if (orientation) {
            std::string error, out;
            TTagEdit edit{TagOrientation, TTagValueKind::Short, {}, orientation};
            EXPECT_TRUE(ApplyTagEdits(bytes, {edit}, out, error)) << error;
            bytes = out;
        }
        KivTestSupport::WriteFile(Native(name), bytes);
        return "C:\\" + name;
    }

    std::unique_ptr<IKivPhototagger2> OpenTagger(const std::string& path) {
        auto tagger = CreateKivPhototagger();
        EXPECT_EQ(tagger->Open(path), PhotoOk) << path;
        tagger->SetCallback(m_Callback);
        return tagger;
    }

    // Runs this thread's loop until count reports arrived, then once more, so
    // that a surplus report would show.
    void PumpReports(size_t count) {
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return m_Callback->Reports.size() >= count;
        }));
        Platform::ProcessMessages();
        EXPECT_EQ(m_Callback->Reports.size(), count);
    }

    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(DriveC())) {
            if (entry.path().extension() == ".tmp")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static std::string Pixels(const std::string& path) {
        TImageFile file;
        std::string error;
        TDecodedImage image;
        EXPECT_TRUE(file.Open(path, error)) << error;
        EXPECT_EQ(DecodeImage(file, {}, image, error), TDecodeResult::Ok) << error;
        return std::string(image.Pixels.begin(), image.Pixels.end());
    }

    std::shared_ptr<TRecordingCallback> m_Callback;
};

int64_t FileTimeOf(int year, int month, int day, int hour, int minute, int second) {
    return DateTimeToFileTimeValue(EncodeDateTime(year, month, day, hour, minute, second, 0));
}

}  // namespace

// Text, dates and orientation written by one tagger read back through a fresh
// one; the pixels stay, and a JPEG's scan data is carried byte for byte. The
// one report reaches the saving thread through its loop.
TEST_F(PhotoTaggerTest, TagsRoundTripThroughAFreshTagger) {
    KivImageFixtures::TExifTags tags;
    tags.Description = "old";
    const TPixels pixels = MakePattern(40, 30, 3);
    KivTestSupport::WriteFile(Native("a.jpg"), KivImageFixtures::AddExif(WriteJpeg(pixels), tags));
    KivTestSupport::WriteFile(Native("a.png"), WritePng(pixels, 8));
    WriteTiff(Native("a.tif"), pixels);
    size_t expectedReports = 0;
    for (const char* name : {"a.jpg", "a.png", "a.tif"}) {
        const std::string path = std::string("C:\\") + name;
        const std::string before = KivTestSupport::ReadFile(Native(name));
        const std::string pixelsBefore = Pixels(path);
        auto tagger = OpenTagger(path);
        ASSERT_EQ(tagger->SetStringTag(270, "Harbour at dusk \xC3\xA9"), PhotoOk) << name;
        ASSERT_EQ(tagger->SetDateTag(36867, FileTimeOf(2008, 5, 17, 9, 30, 15)), PhotoOk) << name;
        ASSERT_EQ(tagger->SetDateTag(306, FileTimeOf(2009, 12, 31, 23, 59, 59)), PhotoOk) << name;
        ASSERT_EQ(tagger->SetOrientation(3), PhotoOk) << name;
        ASSERT_EQ(tagger->Save(), PhotoOk) << name;
        PumpReports(++expectedReports);
        const TReport& report = m_Callback->Reports.back();
        EXPECT_EQ(report.Code, SaveProgressDone) << name;
        EXPECT_EQ(report.FileName, path);
        EXPECT_EQ(report.Thread, std::this_thread::get_id());

        auto fresh = OpenTagger(path);
        std::string text;
        int64_t fileTime = 0;
        int32_t turns = -1, width = 0, height = 0;
        EXPECT_EQ(fresh->GetStringTag(270, text), PhotoOk) << name;
        EXPECT_EQ(text, "Harbour at dusk \xC3\xA9") << name;
        EXPECT_EQ(fresh->GetDateTag(36867, fileTime), PhotoOk) << name;
        EXPECT_EQ(fileTime, FileTimeOf(2008, 5, 17, 9, 30, 15)) << name;
        EXPECT_EQ(fresh->GetDateTag(306, fileTime), PhotoOk) << name;
        EXPECT_EQ(fileTime, FileTimeOf(2009, 12, 31, 23, 59, 59)) << name;
        EXPECT_EQ(fresh->GetOrientation(turns), PhotoOk) << name;
        EXPECT_EQ(turns, 3) << name;
        EXPECT_EQ(fresh->GetImageSize(width, height), PhotoOk);
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 30);
        EXPECT_EQ(Pixels(path), pixelsBefore) << name;
        if (std::string(name) == "a.jpg") {
            const std::string after = KivTestSupport::ReadFile(Native(name));
            ASSERT_FALSE(ScanData(before).empty());
            EXPECT_EQ(ScanData(after), ScanData(before));
        }
    }
    EXPECT_TRUE(Temporaries().empty());
}

// EXIF 1/6/3/8 are 0..3 quarter turns; 2/7/4/5 the same turns mirrored, and
// a new turn on a mirrored photo is written mirrored.
TEST_F(PhotoTaggerTest, OrientationInQuarterTurns) {
    struct {
        uint16_t Stored;
        int32_t Turns;
        int32_t NewTurns;
        int32_t Written;
    } cases[] = {{1, 0, 1, 6}, {6, 1, 2, 3}, {3, 2, 3, 8}, {8, 3, 0, 1},
                 {2, 0, 1, 7}, {7, 1, 2, 4}, {4, 2, 3, 5}, {5, 3, 0, 2}};
    for (const auto& c : cases) {
        const std::string path = PutJpeg("o.jpg", c.Stored);
        auto tagger = OpenTagger(path);
        int32_t turns = -1;
        ASSERT_EQ(tagger->GetOrientation(turns), PhotoOk);
        EXPECT_EQ(turns, c.Turns) << c.Stored;
        ASSERT_EQ(tagger->SetOrientation(c.NewTurns), PhotoOk);
        ASSERT_EQ(tagger->Save(), PhotoOk);
        PumpReports(m_Callback->Reports.size() + 1);
        TImageFile file;
        TImageTagger reader;
        std::string error;
        ASSERT_TRUE(file.Open(path, error) && reader.Open(file));
        uint16_t value = 0;
        ASSERT_TRUE(reader.GetOrientationValue(value));
        EXPECT_EQ(value, c.Written) << c.Stored;
    }
    auto tagger = OpenTagger(PutJpeg("none.jpg"));
    int32_t turns = -1;
    EXPECT_EQ(tagger->GetOrientation(turns), PhotoOk);
    EXPECT_EQ(turns, 0);
    EXPECT_EQ(tagger->SetOrientation(4), PhotoFailed);
}

// Nothing changed (the same orientation and text, any file date): Save
// answers non-zero, reports nothing, and the file and its times stay.
TEST_F(PhotoTaggerTest, UnchangedSaveTouchesNothing) {
    const std::string path = PutJpeg("same.jpg", 6);
    struct stat before {};
    ASSERT_EQ(::stat(Native("same.jpg").c_str(), &before), 0);
    const std::string bytes = KivTestSupport::ReadFile(Native("same.jpg"));
    auto tagger = OpenTagger(path);
    EXPECT_EQ(tagger->SetOrientation(1), PhotoOk);
    EXPECT_EQ(tagger->SetStringTag(270, "Harbour"), PhotoOk);
    EXPECT_EQ(tagger->SetDateTag(0x1FFF, FileTimeOf(2001, 1, 1, 0, 0, 0)), PhotoOk);
    EXPECT_EQ(tagger->Save(), PhotoNothingToSave);
    PumpReports(0);
    struct stat after {};
    ASSERT_EQ(::stat(Native("same.jpg").c_str(), &after), 0);
    EXPECT_EQ(KivTestSupport::ReadFile(Native("same.jpg")), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// A tagger that goes before its thread's loop ran still reports its save,
// once; a second save while one runs is refused without a report.
TEST_F(PhotoTaggerTest, ReportOnceWhenTaggerGoesFirst) {
    const std::string path = PutJpeg("gone.jpg");
    size_t expected = 0;
    {
        auto tagger = OpenTagger(path);
        ASSERT_EQ(tagger->SetOrientation(2), PhotoOk);
        ASSERT_EQ(tagger->Save(), PhotoOk);
        // Busy while the first runs, else a second save of its own.
        ASSERT_EQ(tagger->SetStringTag(270, "second"), PhotoOk);
        const int32_t again = tagger->Save();
        ASSERT_TRUE(again == PhotoBusy || again == PhotoOk) << again;
        expected = again == PhotoOk ? 2 : 1;
    }
    ASSERT_EQ(m_Callback->Reports.size(), expected);
    for (const TReport& report : m_Callback->Reports) EXPECT_EQ(report.Code, SaveProgressDone);
    PumpReports(expected);
    auto fresh = OpenTagger(path);
    int32_t turns = -1;
    EXPECT_EQ(fresh->GetOrientation(turns), PhotoOk);
    EXPECT_EQ(turns, 2);
}

// A failure at any step of the write, and every refusal, leaves the photo
// byte-identical with no temporary beside it, and is reported once.
TEST_F(PhotoTaggerTest, FailedSaveLeavesPhotoIdentical) {
    for (TSaveStep step : {TSaveStep::Copy, TSaveStep::Flush, TSaveStep::ReadBack, TSaveStep::Rename}) {
        const std::string path = PutJpeg("p.jpg");
        const std::string bytes = KivTestSupport::ReadFile(Native("p.jpg"));
        SetSaveFailure(step);
        auto tagger = OpenTagger(path);
        ASSERT_EQ(tagger->SetOrientation(1), PhotoOk);
        ASSERT_EQ(tagger->Save(), PhotoOk);
        PumpReports(m_Callback->Reports.size() + 1);
        EXPECT_EQ(m_Callback->Reports.back().Code, SaveProgressFailed) << int(step);
        EXPECT_EQ(KivTestSupport::ReadFile(Native("p.jpg")), bytes) << int(step);
        EXPECT_TRUE(Temporaries().empty()) << int(step);
    }
    SetSaveFailure(TSaveStep::None);

    // Read-only: no write bit, even for a user whose open would succeed.
    const std::string readOnly = PutJpeg("ro.jpg");
    ASSERT_EQ(::chmod(Native("ro.jpg").c_str(), 0444), 0);
    // Held by a viewer in another process.
    const std::string held = PutJpeg("held.jpg");
    KivTestSupport::TChildProcess viewer({KIV_PHOTO_SAVE_PEER, "lock", Native("held.jpg")});
    ASSERT_EQ(viewer.ReadLine(), "locked");
    for (const std::string& path : {readOnly, held}) {
        const std::string native = Native(path.substr(3));
        const std::string bytes = KivTestSupport::ReadFile(native);
        auto tagger = OpenTagger(path);
        ASSERT_EQ(tagger->SetStringTag(270, "new"), PhotoOk);
        ASSERT_EQ(tagger->Save(), PhotoOk);
        PumpReports(m_Callback->Reports.size() + 1);
        EXPECT_EQ(m_Callback->Reports.back().Code, SaveProgressFailed) << path;
        EXPECT_EQ(KivTestSupport::ReadFile(native), bytes) << path;
        EXPECT_TRUE(Temporaries().empty()) << path;
    }
    struct stat st {};
    ASSERT_EQ(::stat(Native("ro.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    // Formats whose tags the library cannot write: refused at once.
    const size_t reports = m_Callback->Reports.size();
    std::vector<uint8_t> indices(6, 0);
    KivTestSupport::WriteFile(Native("a.gif"), WriteGif(3, 2, indices, {1, 2, 3}, -1));
    KivTestSupport::WriteFile(Native("a.bmp"), WriteBmp24(MakePattern(3, 2, 3)));
    for (const char* name : {"a.gif", "a.bmp"}) {
        const std::string bytes = KivTestSupport::ReadFile(Native(name));
        auto tagger = OpenTagger(std::string("C:\\") + name);
        ASSERT_EQ(tagger->SetOrientation(1), PhotoFailed) << name;  // no EXIF to hold it
        EXPECT_EQ(tagger->SetStringTag(270, "x"), PhotoFailed) << name;
        EXPECT_EQ(tagger->Save(), PhotoNothingToSave) << name;
        EXPECT_EQ(KivTestSupport::ReadFile(Native(name)), bytes);
    }
    PumpReports(reports);
}

// A saving process killed at varying points of its writes: the photo is
// always a whole photo, old or new (its scan data and pixels intact); a
// temporary it left matches no photo mask and goes with the next save.
TEST_F(PhotoTaggerTest, KilledSaverLeavesOldOrNewPhoto) {
    const std::string path = PutJpeg("k.jpg", 1);
    const std::string native = Native("k.jpg");
    const std::string scan = ScanData(KivTestSupport::ReadFile(native));
    const std::string pixels = Pixels(path);
    std::mt19937 random(41);
    bool sawTemporary = false;
    for (int run = 0; run < 100; ++run) {
        {
            KivTestSupport::TChildProcess saver({KIV_PHOTO_SAVE_PEER, "save", native});
            ASSERT_EQ(saver.ReadLine(), "ready");
            // Kill after a varying number of steps: the peer runs on while
            // its reports are read, so the kill lands anywhere in a write.
            const int steps = int(random() % 6);
            for (int i = 0; i < steps; ++i) ASSERT_NE(saver.ReadLine().rfind("sav", 0), std::string::npos);
            saver.Kill();
        }
        const std::string bytes = KivTestSupport::ReadFile(native);
        ASSERT_EQ(ScanData(bytes), scan) << run;
        TImageFile file;
        TImageTagger reader;
        std::string error;
        ASSERT_TRUE(file.Open(path, error) && reader.Open(file)) << run;
        uint16_t value = 0;
        ASSERT_TRUE(reader.GetOrientationValue(value));
        EXPECT_TRUE(value == 1 || value == 6 || value == 8) << value;
        for (const std::string& name : Temporaries()) {
            sawTemporary = true;
            EXPECT_EQ(name.rfind("k.jpg.kiv", 0), 0u) << name;
        }
    }
    EXPECT_EQ(Pixels(path), pixels);
    // The next save takes away what the killed ones left.
    auto tagger = OpenTagger(path);
    ASSERT_EQ(tagger->SetStringTag(270, "after the crash"), PhotoOk);
    ASSERT_EQ(tagger->Save(), PhotoOk);
    PumpReports(1);
    EXPECT_EQ(m_Callback->Reports[0].Code, SaveProgressDone);
    EXPECT_TRUE(Temporaries().empty());
    RecordProperty("TemporaryLeftByAKill", sawTemporary ? "yes" : "no");
}
