#include <cmath>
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

// The picture with its mouse operations reachable.
class TTestPicture : public TKivPhotoBitmap {
public:
    using TKivPhotoBitmap::DoMouseDown;
    using TKivPhotoBitmap::DoMouseMove;
    using TKivPhotoBitmap::DoMouseUp;
};

// Writes down every notice in order.
class TRecorder : public TObject {
public:
    void Rotated(TObject*) { Log.push_back("rotated"); }
    void Loaded(TObject*) { Log.push_back("loaded"); }
    void LoadedNotify() { Log.push_back("notify"); }
    void AlreadyShown(TObject* sender) { Log.push_back(sender ? "shown(self)" : "shown"); }
    void LoadFailed(TObject*) { Log.push_back("failed"); }
    void Ready0() { Log.push_back("ready0"); }
    void Ready1() { Log.push_back("ready1"); }
    void Ready2() { Log.push_back("ready2"); }
    void FileSaved(TObject*, const std::string& fileName) { Saved.push_back(fileName); }

    std::vector<std::string> Log;
    std::vector<std::string> Saved;
};

class KivPhotoBitmapPictureTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ClearPendingSaves();
        m_Photo = KivImageFixtures::MakeJpeg(64, 48, 3);
        KivTestSupport::WriteFile(DriveC() + "/a.jpg", m_Photo);
        KivTestSupport::WriteFile(DriveC() + "/b.jpg", m_Photo);
        m_Picture = std::make_unique<TTestPicture>();
        m_Picture->SetBounds(0, 0, 64, 48);
        m_Picture->OnRotated = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Rotated);
        m_Picture->OnLoaded = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Loaded);
        m_Picture->OnLoadedNotify = TMethod<void()>::Bind(&m_Recorder, &TRecorder::LoadedNotify);
        m_Picture->OnAlreadyShown = TNotifyEvent::Bind(&m_Recorder, &TRecorder::AlreadyShown);
        m_Picture->OnLoadFailed = TNotifyEvent::Bind(&m_Recorder, &TRecorder::LoadFailed);
        m_Picture->OnFileSaved =
            TMethod<void(TObject*, const std::string&)>::Bind(&m_Recorder, &TRecorder::FileSaved);
    }
    void TearDown() override {
        m_Picture.reset();
        EXPECT_TRUE(KivTestSupport::WaitUntil([] {
            Platform::ProcessMessages();
            return PendingSaveCount() == 0 && PhotoPlayerDetail::PhotoDecodesPending() == 0;
        }));
        KivTest::TearDown();
    }

    // Shows path and waits until it is decoded (or failed).
    void Show(const std::string& path) {
        m_Picture->ShowPhoto(path);
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return !m_Picture->Loading();
        }));
    }

    std::string m_Photo;
    TRecorder m_Recorder;
    std::unique_ptr<TTestPicture> m_Picture;
};

}  // namespace

TEST(KivPhotoBitmapRules, ZoomLevelsAndDescriptionDigits) {
    struct TZoom {
        float Level;
        float Scale;
    };
    for (const TZoom& z : {TZoom{1.0f, 1.0f}, TZoom{1.4f, 1.0f}, TZoom{1.5f, 1.41421f}, TZoom{2.5f, 1.41421f},
                           TZoom{3.0f, 2.0f}, TZoom{5.0f, 4.0f}}) {
        EXPECT_NEAR(ZoomScaleOfLevel(z.Level), z.Scale, 1e-4) << z.Level;
        EXPECT_NEAR(ZoomLevelOfScale(ZoomScaleOfLevel(z.Level)), std::nearbyint(z.Level), 1e-4) << z.Level;
    }
    EXPECT_FLOAT_EQ(ZoomLevelOfScale(0.5f), 0.5f);

    struct TDigit {
        const char* Description;
        bool Recorded;
        int32_t Rotation;
    };
    for (const TDigit& d : {TDigit{"stamp0", true, 0}, TDigit{"stamp3", true, 3}, TDigit{"stampN", false, 0},
                            TDigit{"stampn", false, 0}, TDigit{"stamp7", false, 0},
                            TDigit{"stampX", false, 0}, TDigit{"", false, 0}}) {
        int32_t rotation = -1;
        EXPECT_EQ(RotationOfDescription(d.Description, rotation), d.Recorded) << d.Description;
        EXPECT_EQ(rotation, d.Rotation) << d.Description;
    }
}

// Levels outside 1..20 leave the zoom alone; a left drag never pans, nor any
// drag at level 1; a right drag at a higher level does.
TEST_F(KivPhotoBitmapPictureTest, ZoomAndPanning) {
    Show("C:\\a.jpg");
    m_Picture->SetZoomLevel(3.0f);
    for (float ignored : {0.5f, 21.0f}) {
        m_Picture->SetZoomLevel(ignored);
        EXPECT_NEAR(m_Picture->GetZoomLevel(), 3.0f, 1e-4);
    }
    const TPhotoPosition start = m_Picture->GetPosition();
    m_Picture->DoMouseDown(mbLeft, ssLeft, 30, 20);
    m_Picture->DoMouseMove(ssLeft, 10, 5);
    m_Picture->DoMouseUp(mbLeft, 0, 10, 5);
    EXPECT_FLOAT_EQ(m_Picture->GetPosition().X, start.X);

    m_Picture->SetZoomLevel(1.0f);
    m_Picture->DoMouseDown(mbRight, ssRight, 30, 20);
    m_Picture->DoMouseMove(ssRight, 10, 5);
    m_Picture->DoMouseUp(mbRight, 0, 10, 5);
    EXPECT_FLOAT_EQ(m_Picture->GetPosition().X, start.X);

    m_Picture->SetZoomLevel(3.0f);
    m_Picture->DoMouseDown(mbRight, ssRight, 30, 20);
    m_Picture->DoMouseMove(ssRight, 20, 20);
    m_Picture->DoMouseUp(mbRight, 0, 20, 20);
    // 10 pixels of a 3 x 64 wide picture.
    EXPECT_NEAR(m_Picture->GetPosition().X, start.X + 10.0f / 192.0f, 1e-4);
    EXPECT_FLOAT_EQ(m_Picture->GetPosition().Y, start.Y);
}

// Showing the shown photo reloads nothing; a turn while loading is reported
// between the two loaded notices; the ready notices disarm each other.
TEST_F(KivPhotoBitmapPictureTest, NoticesInOrder) {
    m_Picture->OnReady1 = TMethod<void()>::Bind(&m_Recorder, &TRecorder::Ready1);
    m_Picture->OnReady2 = TMethod<void()>::Bind(&m_Recorder, &TRecorder::Ready2);
    m_Picture->ShowPhoto("C:\\a.jpg");
    EXPECT_FALSE(m_Picture->IsReadyOrNotify(TReadyNotice::Ready1));
    EXPECT_FALSE(m_Picture->IsReadyOrNotify(TReadyNotice::Ready2));
    m_Picture->SetRotation(1);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return !m_Picture->Loading();
    }));
    EXPECT_EQ(m_Recorder.Log, (std::vector<std::string>{"loaded", "notify", "rotated", "notify", "ready1"}));
    EXPECT_TRUE(m_Picture->IsReadyOrNotify(TReadyNotice::Ready0));

    m_Recorder.Log.clear();
    m_Picture->ShowPhoto("C:\\a.jpg");
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"shown"});
    EXPECT_FALSE(m_Picture->Loading());
    m_Picture->SetRotation(0);  // not written back below

    // A photo whose name differs only in case is another photo.
    KivTestSupport::WriteFile(DriveC() + "/A.jpg", KivImageFixtures::MakeJpeg(32, 32, 3));
    m_Recorder.Log.clear();
    Show("C:\\A.jpg");
    EXPECT_EQ(m_Picture->GetFileName(), "C:\\A.jpg");
    EXPECT_EQ(m_Recorder.Log, (std::vector<std::string>{"loaded", "notify", "notify"}));

    m_Recorder.Log.clear();
    KivTestSupport::WriteFile(DriveC() + "/bad.jpg", "not a photo");
    m_Picture->ShowPhoto("C:\\bad.jpg");
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return !m_Recorder.Log.empty();
    }));
    EXPECT_EQ(m_Recorder.Log, std::vector<std::string>{"failed"});
}

// The overlay is black of alpha 255 - Darken over the photo; 0 removes it.
TEST_F(KivPhotoBitmapPictureTest, DarkenGoldenPixels) {
    Show("C:\\a.jpg");
    const uint32_t plain = m_Picture->GetPixel(32, 24) & 0xFFFFFF;
    m_Picture->SetDarken(64);
    const uint32_t dark = m_Picture->GetPixel(32, 24) & 0xFFFFFF;
    for (int shift : {0, 8, 16}) {
        const uint32_t p = (plain >> shift) & 0xFF;
        const uint32_t expected = (((p * 191 + 128) * 257) >> 16);
        EXPECT_EQ((dark >> shift) & 0xFF, expected) << shift;
    }
    m_Picture->SetDarken(0);
    EXPECT_EQ(m_Picture->GetPixel(32, 24) & 0xFFFFFF, plain);
}

// Leaving a turned photo writes its rotation once and reports it; leaving an
// unturned one writes nothing; SuppressSave skips one write.
TEST_F(KivPhotoBitmapPictureTest, LeavingATurnedPhotoWritesIt) {
    Show("C:\\a.jpg");
    m_Picture->SetRotation(1);
    m_Picture->SetRotation(2);
    Show("C:\\b.jpg");
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return PendingSaveCount() == 0;
    }));
    EXPECT_EQ(m_Recorder.Saved, std::vector<std::string>{"C:\\a.jpg"});
    auto tagger = CreateKivPhototagger();
    ASSERT_EQ(tagger->Open("C:\\a.jpg"), PhotoOk);
    int32_t orientation = -1;
    EXPECT_EQ(tagger->GetOrientation(orientation), PhotoOk);
    EXPECT_EQ(orientation, 2);

    Show("C:\\a.jpg");  // b unturned: nothing written
    m_Picture->SetRotation(3);
    m_Picture->SetSuppressSave(true);
    Show("C:\\b.jpg");
    Platform::ProcessMessages();
    EXPECT_EQ(PendingSaveCount(), 0u);
    EXPECT_EQ(m_Recorder.Saved, std::vector<std::string>{"C:\\a.jpg"});
    EXPECT_EQ(KivTestSupport::ReadFile(DriveC() + "/b.jpg"), m_Photo);
}
