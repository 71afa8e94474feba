#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"

#include <vector>

#include "ImageFixtures.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

using namespace Platform::Imaging;

namespace {

struct TSeen {
    std::string Who;
    int32_t Code;
    std::string FileName;
};

class KivPhotoBitmapTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetSaveProgressDefault([this](int32_t code, const std::string& fileName) {
            m_Seen.push_back({"default", code, fileName});
        });
    }
    void TearDown() override {
        SetSaveProgressDefault({});
        KivTest::TearDown();
    }

    std::vector<TSeen> m_Seen;
};

}  // namespace

// A picture's own handler hears its reports with itself as sender; a callback
// without one hands them to the default, and with no default they are dropped.
TEST_F(KivPhotoBitmapTest, ReportsGoToThePictureElseToTheDefault) {
    auto picture = std::make_shared<TKivPhotoTagger2Callback>();
    picture->OnProgress = [&](TKivPhotoTagger2Callback& sender, int32_t code, const std::string& fileName) {
        EXPECT_EQ(&sender, picture.get());
        m_Seen.push_back({"picture", code, fileName});
    };
    EXPECT_EQ(picture->Progress(SaveProgressDone, "C:\\a.jpg"), PhotoOk);
    EXPECT_EQ(DefaultTaggerCallback()->Progress(SaveProgressFailed, "C:\\b.jpg"), PhotoOk);
    EXPECT_EQ(DefaultTaggerCallback(), DefaultTaggerCallback());
    SetSaveProgressDefault({});
    EXPECT_EQ(DefaultTaggerCallback()->Progress(SaveProgressDone, "C:\\c.jpg"), PhotoOk);

    ASSERT_EQ(m_Seen.size(), 2u);
    EXPECT_EQ(m_Seen[0].Who, "picture");
    EXPECT_EQ(m_Seen[0].Code, SaveProgressDone);
    EXPECT_EQ(m_Seen[0].FileName, "C:\\a.jpg");
    EXPECT_EQ(m_Seen[1].Who, "default");
    EXPECT_EQ(m_Seen[1].Code, SaveProgressFailed);
    EXPECT_EQ(m_Seen[1].FileName, "C:\\b.jpg");
}

// A real rotation write reports through the callback it was given, once.
TEST_F(KivPhotoBitmapTest, ARotationSaveReportsThroughTheDefaultCallback) {
    KivTestSupport::WriteFile(DriveC() + "/turn.jpg", KivImageFixtures::MakeJpeg(40, 24, 3));
    auto tagger = CreateKivPhototagger();
    ASSERT_EQ(tagger->Open("C:\\turn.jpg"), PhotoOk);
    tagger->SetCallback(DefaultTaggerCallback());
    ASSERT_EQ(tagger->SetOrientation(1), PhotoOk);
    ASSERT_EQ(tagger->Save(), PhotoOk);
    EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return !m_Seen.empty();
    }));
    Platform::ProcessMessages();
    ASSERT_EQ(m_Seen.size(), 1u);
    EXPECT_EQ(m_Seen[0].Code, SaveProgressDone);
}
