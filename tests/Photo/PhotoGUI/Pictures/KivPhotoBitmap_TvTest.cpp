#include <sys/stat.h>

#include <string>
#include <vector>

#include "PictureFixture.h"

using namespace Platform::Imaging;

namespace {

// From the first start-of-scan marker on: the compressed pixels, which a
// rotation write must leave alone.
std::string JpegScan(const std::string& bytes) {
    const size_t sos = bytes.find("\xFF\xDA");
    return sos == std::string::npos ? std::string() : bytes.substr(sos);
}

int32_t StoredOrientation(const std::string& path) {
    auto tagger = CreateKivPhototagger();
    int32_t orientation = -1;
    if (tagger->Open(path) != PhotoOk || tagger->GetOrientation(orientation) != PhotoOk)
        return -1;
    return orientation;
}

std::string StoredDescription(const std::string& path) {
    auto tagger = CreateKivPhototagger();
    std::string description;
    if (tagger->Open(path) != PhotoOk)
        return "<unreadable>";
    tagger->GetStringTag(TranscodeDescriptionTag, description);
    return description;
}

class KivPhotoBitmapTvTest : public PictureFixture {
protected:
    bool WaitForWrites() {
        return Pump([] { return PendingSaveCount() == 0; });
    }
};

}  // namespace

// Turned twice and left, with and without read-ahead: the source photo reads
// orientation 2 with its scan unchanged, its image's digit reads 2, and the
// picture reports the source once. Leaving an unturned photo writes nothing.
TEST_F(KivPhotoBitmapTvTest, ATurnedPhotoIsWrittenToItsSourceAndItsImage) {
    for (TReadAhead mode : {TReadAhead::On, TReadAhead::Off}) {
        SCOPED_TRACE(mode == TReadAhead::On ? "read-ahead" : "first entry only");
        m_Picture->SetReadAhead(mode);
        m_Recorder.Saved.clear();
        const std::string a = PutTranscoded("a.jpg", 1);
        const std::string b = PutTranscoded("b.jpg", 2);
        const std::string sourceBytes = KivTestSupport::ReadFile(SourceNative("a.jpg"));
        const std::string imageB = KivTestSupport::ReadFile(CacheNative("b.jpg.PNG"));
        const std::string sourceB = KivTestSupport::ReadFile(SourceNative("b.jpg"));
        Show(b);
        Show(a);  // b unturned: nothing written
        EXPECT_EQ(PendingSaveCount(), 0u);
        m_Picture->SetRotation(1);
        m_Picture->SetRotation(2);
        Show(b);
        ASSERT_TRUE(WaitForWrites());
        EXPECT_EQ(StoredOrientation(a), 2);
        EXPECT_EQ(JpegScan(KivTestSupport::ReadFile(SourceNative("a.jpg"))), JpegScan(sourceBytes));
        EXPECT_EQ(StoredDescription(Cache("a.jpg.PNG")).back(), '2');
        EXPECT_EQ(m_Recorder.Saved, std::vector<std::string>{a});
        EXPECT_EQ(KivTestSupport::ReadFile(CacheNative("b.jpg.PNG")), imageB);
        EXPECT_EQ(KivTestSupport::ReadFile(SourceNative("b.jpg")), sourceB);
        Show(Source("none.jpg"));
    }
}

// The digit is rewritten only when the turn differs from the one recorded;
// "N" and any character but 0..3 record none. An image of a PNG source is
// queued for a new transcode instead, and the signal file comes and goes.
TEST_F(KivPhotoBitmapTvTest, DescriptionDigitsAndFingerprintedSources) {
    struct TCase {
        const char* Digit;
        int32_t Rotation;
        bool Written;
        char Last;
    };
    for (const TCase& c : {TCase{"N", 0, false, 'N'}, TCase{"N", 1, true, '1'}, TCase{"2", 2, false, '2'},
                           TCase{"2", 0, true, '0'}, TCase{"7", 0, false, '7'}, TCase{"x", 3, true, '3'}}) {
        SCOPED_TRACE(std::string(c.Digit) + " to " + std::to_string(c.Rotation));
        PutTranscoded("d.jpg", 3, c.Digit);
        std::shared_ptr<IKivPhototagger2> tagger = CreateKivPhototagger();
        ASSERT_EQ(tagger->Open(Cache("d.jpg.PNG")), PhotoOk);
        const std::string before = StoredDescription(Cache("d.jpg.PNG"));
        EXPECT_EQ(m_Picture->SaveCacheImageRotation(Cache("d.jpg.PNG"), c.Rotation, tagger), c.Written);
        if (c.Written)
            SetPendingSaveTagger(Cache("d.jpg.PNG"), tagger);
        tagger.reset();
        ASSERT_TRUE(WaitForWrites());
        const std::string after = StoredDescription(Cache("d.jpg.PNG"));
        EXPECT_EQ(after.back(), c.Last);
        EXPECT_EQ(after.substr(0, after.size() - 1), before.substr(0, before.size() - 1));
    }
    EXPECT_TRUE(WaitingPaths().empty());

    // The folder's change time tells that the signal file was made and removed.
    KivTestSupport::WriteFile(CacheNative("p.png.PNG"), KivImageFixtures::MakePng(32, 32, 2, 8));
    const std::string folder = DriveE() + "/ZQ-Share/Photo";
    KivTestSupport::WriteFile(folder + "/p.png", KivImageFixtures::MakePng(32, 32, 2, 8));
    SetWriteTime(folder, 1000000000, 0);
    const std::string image = KivTestSupport::ReadFile(CacheNative("p.png.PNG"));
    std::shared_ptr<IKivPhototagger2> tagger = CreateKivPhototagger();
    ASSERT_EQ(tagger->Open(Cache("p.png.PNG")), PhotoOk);
    EXPECT_FALSE(m_Picture->SaveCacheImageRotation(Cache("p.png.PNG"), 1, tagger));
    EXPECT_EQ(WaitingPaths(), std::vector<std::string>{Cache("p.png.PNG")});
    EXPECT_EQ(KivTestSupport::ReadFile(CacheNative("p.png.PNG")), image);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_NE(st.st_mtim.tv_sec, 1000000000);
    EXPECT_FALSE(KivTestSupport::FileExists(folder + "/DF_WL.KIV"));
}

// A write that fails mid-save leaves both files byte-identical and takes the
// photo off the list with its report, without waiting out any tick.
TEST_F(KivPhotoBitmapTvTest, AFailedWriteKeepsThePhotosAndClearsTheirEntries) {
    m_Picture->SetReadAhead(TReadAhead::On);
    const std::string a = PutTranscoded("a.jpg", 1);
    const std::string other = PutPlain("o.jpg", 2);
    const std::string source = KivTestSupport::ReadFile(SourceNative("a.jpg"));
    const std::string image = KivTestSupport::ReadFile(CacheNative("a.jpg.PNG"));
    Show(a);
    m_Picture->SetRotation(1);
    SetSaveFailure(TSaveStep::Rename);
    Show(other);
    ASSERT_TRUE(WaitForWrites());
    SetSaveFailure(TSaveStep::None);
    EXPECT_EQ(KivTestSupport::ReadFile(SourceNative("a.jpg")), source);
    EXPECT_EQ(KivTestSupport::ReadFile(CacheNative("a.jpg.PNG")), image);
    EXPECT_TRUE(m_Recorder.Saved.empty());
}

// An opener of a photo on the list waits for its report, or 24 ticks; so does
// the full-quality load, which then replaces the shown image by the source.
TEST_F(KivPhotoBitmapTvTest, OpenersWaitForPendingWritesOr24Ticks) {
    const std::string a = PutTranscoded("a.jpg", 1);
    const std::string b = PutTranscoded("b.jpg", 2);
    MarkPendingSave(Cache("a.jpg.PNG"));
    m_Picture->ShowPhoto(a);
    for (int32_t tick = 1; tick < PendingSaveMaxTicks; ++tick) Tick(PendingSaveTickMs);
    EXPECT_TRUE(m_Picture->CacheEntry(0).Waiting());
    RemovePendingSave(Cache("a.jpg.PNG"));  // the report
    Tick(PendingSaveTickMs);
    EXPECT_FALSE(m_Picture->CacheEntry(0).Waiting());
    ASSERT_TRUE(Pump([&] { return !m_Picture->Loading(); }));

    MarkPendingSave(Cache("b.jpg.PNG"));
    m_Picture->ShowPhoto(b);
    for (int32_t tick = 1; tick < PendingSaveMaxTicks; ++tick) Tick(PendingSaveTickMs);
    EXPECT_TRUE(m_Picture->CacheEntry(0).Waiting());
    Tick(PendingSaveTickMs);
    EXPECT_FALSE(m_Picture->CacheEntry(0).Waiting());
    EXPECT_EQ(PendingSaveCount(), 0u) << "the opener dropped the entry";
    ASSERT_TRUE(Pump([&] { return !m_Picture->Loading(); }));
    EXPECT_EQ(m_Picture->GetFileName(), Cache("b.jpg.PNG"));

    // Zoom level 5 loads the source for full quality once its write is done.
    m_Picture->SetRotation(1);
    MarkPendingSave(b);
    m_Picture->SetZoomLevel(5.0f);
    ASSERT_TRUE(Pump([&] { return m_Picture->FullImageWaiting(); }));
    for (int32_t tick = 1; tick < PendingSaveMaxTicks; ++tick) Tick(PendingSaveTickMs);
    EXPECT_FALSE(m_Picture->OwnsPlayer());
    Tick(PendingSaveTickMs);
    ASSERT_TRUE(Pump([&] { return m_Picture->OwnsPlayer(); }));
    EXPECT_EQ(m_Picture->GetFileName(), b);
    EXPECT_EQ(m_Picture->GetRotation(), 1);
    EXPECT_NEAR(m_Picture->GetZoomLevel(), 5.0f, 1e-4);
    EXPECT_EQ(PendingSaveCount(), 0u);
}

// The shown image's source photo is locked against the suite's writers until
// the picture moves on.
TEST_F(KivPhotoBitmapTvTest, TheDisplayedSourceIsLockedWhileShown) {
    m_Picture->SetReadAhead(TReadAhead::On);
    const std::string a = PutTranscoded("a.jpg", 1);
    Show(a);
    ASSERT_TRUE(DisplayedFileLocked());
    auto callback = std::make_shared<TKivPhotoTagger2Callback>();
    std::vector<int32_t> reports;
    callback->OnProgress = [&](TKivPhotoTagger2Callback&, int32_t code, const std::string&) {
        reports.push_back(code);
    };
    auto writer = CreateKivPhototagger();
    writer->SetCallback(callback);
    ASSERT_EQ(writer->Open(a), PhotoOk);
    writer->SetOrientation(3);
    ASSERT_EQ(writer->Save(), PhotoOk);
    ASSERT_TRUE(Pump([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.back(), SaveProgressFailed);

    Show(PutPlain("p.jpg", 2));
    EXPECT_FALSE(DisplayedFileLocked());
    writer = CreateKivPhototagger();
    writer->SetCallback(callback);
    ASSERT_EQ(writer->Open(a), PhotoOk);
    writer->SetOrientation(3);
    ASSERT_EQ(writer->Save(), PhotoOk);
    ASSERT_TRUE(Pump([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.back(), SaveProgressDone);
}

// The info panels' date-times as file times: 100 ns units since 1601, none before.
TEST(KivPhotoBitmapRules, DateTimesAsFileTimes) {
    struct TCase {
        TDateTime Value;
        int64_t FileTime;
    };
    for (const TCase& c :
         {TCase{EncodeDate(1601, 1, 1), 0}, TCase{EncodeDate(1970, 1, 1), 116444736000000000},
          TCase{EncodeDateTime(2008, 5, 10, 9, 30, 15, 250), 128548854152500000},
          TCase{EncodeDate(1600, 12, 31), 0}})
        EXPECT_EQ(DateTimeToFileTime(c.Value), c.FileTime) << c.Value;
}
