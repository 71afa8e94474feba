#include <memory>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

using namespace Platform::Imaging;

namespace {

// From the first start-of-scan marker to the end: the compressed pixels, which
// an orientation write must leave alone.
std::string JpegScan(const std::string& bytes) {
    const size_t sos = bytes.find("\xFF\xDA");
    return sos == std::string::npos ? std::string() : bytes.substr(sos);
}

class KivPhotoBitmapSavesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ClearPendingSaves();
        SetFileSavedHook([this](const std::string& fileName) { m_FormSaved.push_back(fileName); });
        m_Callback = std::make_shared<TKivPhotoTagger2Callback>();
        m_Callback->OnProgress = [this](TKivPhotoTagger2Callback&, int32_t code,
                                        const std::string& fileName) {
            m_Reports.push_back(code);
            // As the picture does: any report ends the wait.
            RemovePendingSave(fileName);
        };
    }
    void TearDown() override {
        SetSaveFailure(TSaveStep::None);
        SetFileSavedHook({});
        m_Host.reset();
        ClearPendingSaves();
        EXPECT_TRUE(KivTestSupport::WaitUntil([] { return PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
        KivTest::TearDown();
    }

    // A player with the photo decoded.
    IKivPhotoplayer& OpenDecoded(const std::string& path) {
        m_Host = std::make_unique<TPhotoPlayerHost>();
        bool decoded = false;
        m_Host->OnEvent = [&decoded](TPhotoPlayerHost&, int32_t code) {
            decoded |= code == PhotoNoticeDecoded;
        };
        EXPECT_EQ(m_Host->GetPlayer().Open(path), PhotoOk);
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return decoded;
        }));
        m_Host->OnEvent = nullptr;
        return m_Host->GetPlayer();
    }

    bool WaitForReports(size_t count) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return m_Reports.size() >= count;
        });
    }

    std::unique_ptr<TPhotoPlayerHost> m_Host;
    std::shared_ptr<TKivPhotoTagger2Callback> m_Callback;
    std::vector<int32_t> m_Reports;
    std::vector<std::string> m_FormSaved;
};

}  // namespace

// The share's and the cache's folder prefixes match in any case, the rest of
// a name only exactly: two photos differing in case are two photos.
TEST_F(KivPhotoBitmapSavesTest, PhotoPathsMatchExactlyApartFromTheFolderPrefixes) {
    struct TCase {
        const char* A;
        const char* B;
        bool Same;
    };
    const TCase cases[] = {
        {"E:\\ZQ-Share\\Photo\\a.jpg", "e:\\zq-share\\photo\\a.jpg", true},
        {"E:\\Cache\\Timg\\a.jpg.PNG", "E:\\CACHE\\TIMG\\a.jpg.PNG", true},
        {"E:\\ZQ-Share\\Photo\\a.jpg", "E:\\ZQ-Share\\Photo\\A.jpg", false},
        {"E:\\Cache\\Timg\\a.jpg.PNG", "E:\\ZQ-Share\\Photo\\a.jpg.PNG", false},
        {"C:\\Photos\\a.jpg", "C:\\Photos\\a.jpg", true},
        {"C:\\Photos\\a.jpg", "C:\\photos\\a.jpg", false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SamePhotoPath(c.A, c.B), c.Same) << c.A << " / " << c.B;
        EXPECT_EQ(SamePhotoPath(c.B, c.A), c.Same) << c.B << " / " << c.A;
    }
    EXPECT_TRUE(IsTranscodedImagePath("e:\\cache\\timg\\x.PNG"));
    EXPECT_FALSE(IsTranscodedImagePath("E:\\ZQ-Share\\Photo\\x.jpg"));
}

// Marking does not list a name twice, appending does, and lookups and removal
// take the first entry; a report of any code takes the photo off the list,
// and only a success outside the image cache reaches the form.
TEST_F(KivPhotoBitmapSavesTest, TheListKeepsFirstEntriesAndAnyReportClearsOne) {
    MarkPendingSave("C:\\a.jpg");
    MarkPendingSave("C:\\a.jpg");
    EXPECT_EQ(PendingSaveCount(), 1u);
    AppendPendingSave("C:\\b.jpg", nullptr);
    AppendPendingSave("C:\\b.jpg", nullptr);
    EXPECT_EQ(PendingSaveCount(), 3u);
    EXPECT_EQ(FindPendingSave("C:\\b.jpg"), 1);
    EXPECT_EQ(FindPendingSave("C:\\B.jpg"), -1);
    MarkPendingSave("E:\\Cache\\Timg\\c.jpg.PNG");
    MarkPendingSave("E:\\ZQ-Share\\Photo\\d.jpg");

    EXPECT_EQ(DefaultTaggerCallback()->Progress(SaveProgressFailed, "C:\\a.jpg"), PhotoOk);
    EXPECT_EQ(DefaultTaggerCallback()->Progress(SaveProgressDone, "C:\\b.jpg"), PhotoOk);
    EXPECT_EQ(DefaultTaggerCallback()->Progress(SaveProgressDone, "e:\\cache\\timg\\c.jpg.PNG"), PhotoOk);
    EXPECT_EQ(DefaultTaggerCallback()->Progress(SaveProgressDone, "E:\\ZQ-Share\\Photo\\d.jpg"), PhotoOk);
    EXPECT_EQ(FindPendingSave("C:\\a.jpg"), -1);
    EXPECT_EQ(FindPendingSave("C:\\b.jpg"), 0);  // the second entry of the name stays
    EXPECT_EQ(PendingSaveCount(), 1u);
    EXPECT_EQ(m_FormSaved, (std::vector<std::string>{"C:\\b.jpg", "E:\\ZQ-Share\\Photo\\d.jpg"}));
}

// A photo turned twice and written back reads orientation 2 with its scan
// unchanged, reports once, and is on the list exactly until the report.
// An unchanged rotation starts no write.
TEST_F(KivPhotoBitmapSavesTest, ATurnedPhotoIsWrittenOnceAndAnUnchangedOneNotAtAll) {
    const std::string photo = KivImageFixtures::MakeJpeg(64, 48, 3);
    KivTestSupport::WriteFile(DriveC() + "/turn.jpg", photo);
    KivTestSupport::WriteFile(DriveC() + "/still.jpg", photo);

    IKivPhotoplayer& still = OpenDecoded("C:\\still.jpg");
    EXPECT_FALSE(SaveRotationOfPlayer(still, m_Callback));
    EXPECT_EQ(PendingSaveCount(), 0u);

    IKivPhotoplayer& player = OpenDecoded("C:\\turn.jpg");
    ASSERT_EQ(player.SetRotation(1), PhotoOk);
    ASSERT_EQ(player.SetRotation(2), PhotoOk);
    ASSERT_TRUE(SaveRotationOfPlayer(player, m_Callback));
    EXPECT_EQ(FindPendingSave("C:\\turn.jpg"), 0);
    ASSERT_TRUE(WaitForReports(1));
    Platform::ProcessMessages();
    EXPECT_EQ(m_Reports, std::vector<int32_t>{SaveProgressDone});
    EXPECT_EQ(PendingSaveCount(), 0u);
    EXPECT_EQ(KivTestSupport::ReadFile(DriveC() + "/still.jpg"), photo);

    const std::string written = KivTestSupport::ReadFile(DriveC() + "/turn.jpg");
    EXPECT_EQ(JpegScan(written), JpegScan(photo));
    EXPECT_NE(written, photo);
    auto tagger = CreateKivPhototagger();
    ASSERT_EQ(tagger->Open("C:\\turn.jpg"), PhotoOk);
    int32_t orientation = -1;
    EXPECT_EQ(tagger->GetOrientation(orientation), PhotoOk);
    EXPECT_EQ(orientation, 2);
}

// A write that fails at any step leaves the photo byte-identical and its
// report clears the pending entry at once, so no opener waits out the ticks.
TEST_F(KivPhotoBitmapSavesTest, AFailedWriteKeepsThePhotoAndClearsItsEntry) {
    const std::string photo = KivImageFixtures::MakeJpeg(64, 48, 3);
    for (TSaveStep step : {TSaveStep::Copy, TSaveStep::Flush, TSaveStep::ReadBack, TSaveStep::Rename}) {
        SCOPED_TRACE(int(step));
        KivTestSupport::WriteFile(DriveC() + "/fail.jpg", photo);
        m_Reports.clear();
        IKivPhotoplayer& player = OpenDecoded("C:\\fail.jpg");
        ASSERT_EQ(player.SetRotation(3), PhotoOk);
        SetSaveFailure(step);
        ASSERT_TRUE(SaveRotationOfPlayer(player, m_Callback));
        EXPECT_EQ(PendingSaveCount(), 1u);
        ASSERT_TRUE(WaitForReports(1));
        SetSaveFailure(TSaveStep::None);
        EXPECT_EQ(m_Reports, std::vector<int32_t>{SaveProgressFailed});
        EXPECT_EQ(PendingSaveCount(), 0u);
        EXPECT_EQ(KivTestSupport::ReadFile(DriveC() + "/fail.jpg"), photo);
    }
}

// A picture going away hands its write to the default callback: the report
// still clears the list and tells the form, even with the player gone.
TEST_F(KivPhotoBitmapSavesTest, APendingPlayerReportsThroughTheDefault) {
    KivTestSupport::WriteFile(DriveC() + "/last.jpg", KivImageFixtures::MakeJpeg(64, 48, 3));
    SavePendingPlayer(nullptr);
    IKivPhotoplayer& player = OpenDecoded("C:\\last.jpg");
    ASSERT_EQ(player.SetRotation(1), PhotoOk);
    SavePendingPlayer(&player);
    EXPECT_EQ(PendingSaveCount(), 1u);
    m_Host.reset();
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return !m_FormSaved.empty();
    }));
    EXPECT_EQ(m_FormSaved, std::vector<std::string>{"C:\\last.jpg"});
    EXPECT_EQ(PendingSaveCount(), 0u);
}
