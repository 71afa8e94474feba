// The photo view on a headless window: what ShowFile shows and when, the
// turns and the panning it passes to the picture, the view and panel modes
// with their bars, the television presentation, the re-fired events and a
// broken photo shown through the view.

#include <cmath>
#include <string>
#include <vector>

#include "Browser/Form/ViewImage.h"
#include "Graphics/Forms.h"
#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "PhotoViewFixture.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

namespace {

class PhotoViewTest : public PhotoViewFixture {
protected:
    void SetUp() override {
        PhotoViewFixture::SetUp();
        m_View.reset(new TPhotoView());
        m_View->SetBounds(0, 0, ImageWidth, ImageHeight);
        m_View->OnLoaded = TNotifyEvent::Bind(&m_Recorder, &TViewRecorder::Loaded);
        m_View->OnLoadFailed = TNotifyEvent::Bind(&m_Recorder, &TViewRecorder::Failed);
        m_View->OnAlreadyShown = TNotifyEvent::Bind(&m_Recorder, &TViewRecorder::AlreadyShown);
        m_View->OnModeChanged = TNotifyEvent::Bind(&m_Recorder, &TViewRecorder::ModeChanged);
        m_Image->SetBitmap(m_View.get());
        Pump();
    }
    void FreeNodes() override { m_View.reset(); }

    void ShowAndWait(const std::string& path) {
        const size_t before = m_Recorder.Count("loaded") + m_Recorder.Count("failed");
        m_View->ShowFile(path);
        ASSERT_TRUE(
            PumpUntil([&] { return m_Recorder.Count("loaded") + m_Recorder.Count("failed") > before; }));
    }

    TOwnedNode<TPhotoView> m_View;
};

TEST_F(PhotoViewTest, CreatedInPhotoModeWithThePcChrome) {
    EXPECT_EQ(m_View->ViewMode(), 1);
    ASSERT_NE(m_View->GetPicture(), nullptr);
    EXPECT_EQ(m_View->GetPicture()->GetParent(), m_View->CentreArea());
    EXPECT_EQ(m_View->GetPicture()->FadeDuration, 1500);
    EXPECT_EQ(m_View->PcHeader()->GetParent(), m_View->HeaderBar());
    EXPECT_EQ(m_View->ButtonPanel()->GetParent(), m_View->FooterBar());
    EXPECT_EQ(m_View->TvHeader()->GetParent(), nullptr);
    EXPECT_FALSE(m_View->IsEmbedded());
    EXPECT_EQ(m_View->HeaderBar()->Height(), 43);
    EXPECT_EQ(m_View->HeaderLine()->Height(), 1);
    EXPECT_TRUE(m_View->ShowInfo());
    EXPECT_EQ(m_View->StatusbarTimeoutMs(), 5000);
    EXPECT_EQ(m_View->ErrorMessageTimeoutMs(), 5000);
    // The bars take their heights at the view's top and bottom.
    EXPECT_EQ(m_View->HeaderBar()->Top(), 0);
    EXPECT_EQ(m_View->FooterBar()->Top(), ImageHeight - 43);
    EXPECT_EQ(m_View->UpDownButton(), m_View->ButtonPanel()->UpDownButton());
    EXPECT_EQ(m_View->CloseButton(), m_View->PcHeader()->CloseButton());

    // Embedded, the bars grow and the lines go.
    m_View->SetEmbedded(true);
    EXPECT_TRUE(m_View->IsEmbedded());
    EXPECT_EQ(m_View->HeaderBar()->Height(), 71);
    EXPECT_EQ(m_View->FooterLine()->Height(), 0);
}

// The shown name again changes nothing (no load, no notice of it) apart from
// clearing DeferNextShow; forced, the picture answers that it shows it.
TEST_F(PhotoViewTest, ShowFileOfTheShownNameChangesNothingButTheDeferral) {
    const std::string path = PutJpeg("a.jpg");
    ShowAndWait(path);
    EXPECT_EQ(m_Recorder.Sender, m_View.get());
    const std::vector<std::string> before = m_Recorder.Log;
    m_View->DeferNextShow = true;
    m_View->ShowFile(path);
    Tick(100);
    EXPECT_FALSE(m_View->DeferNextShow);
    EXPECT_FALSE(m_View->DeferPending());
    EXPECT_EQ(m_Recorder.Log, before);
    EXPECT_FALSE(m_View->GetPicture()->Loading());

    m_View->ShowFile(path, TShowForce::Always);
    EXPECT_EQ(m_Recorder.Log.back(), "already");
    EXPECT_EQ(m_Recorder.Sender, m_View.get());
}

// Names compare exactly apart from the photo folders' prefixes: a photo
// whose name differs from the shown one only in case is shown.
TEST_F(PhotoViewTest, ShowFileTellsNamesApartByCase) {
    const std::string lower = PutJpeg("photo.jpg", 64, 48, 1);
    const std::string upper = PutJpeg("PHOTO.jpg", 64, 48, 2);
    ShowAndWait(lower);
    ShowAndWait(upper);
    EXPECT_EQ(m_View->GetCurrentFileName(), upper);
    EXPECT_EQ(m_Recorder.Count("loaded"), 2u);
}

TEST_F(PhotoViewTest, DeferredShowWaitsFiftyMilliseconds) {
    const std::string path = PutJpeg("later.jpg");
    m_View->DeferNextShow = true;
    m_View->ShowFile(path);
    EXPECT_FALSE(m_View->DeferNextShow);
    EXPECT_TRUE(m_View->DeferPending());
    Tick(49);
    EXPECT_EQ(m_View->GetCurrentFileName(), "");
    Tick(1);
    EXPECT_EQ(m_View->GetCurrentFileName(), path);
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Count("loaded") == 1; }));

    // A show asked for meanwhile replaces the deferred one.
    const std::string other = PutJpeg("other.jpg", 64, 48, 3);
    const std::string third = PutJpeg("third.jpg", 64, 48, 4);
    m_View->DeferNextShow = true;
    m_View->ShowFile(other);
    m_View->ShowFile(third);
    EXPECT_FALSE(m_View->DeferPending());
    EXPECT_EQ(m_View->GetCurrentFileName(), third);
    Tick(100);
    EXPECT_EQ(m_View->GetCurrentFileName(), third);
}

TEST_F(PhotoViewTest, TurnsWrapAndNeedAPhoto) {
    m_View->RotateLeft();
    EXPECT_EQ(m_View->GetPicture()->GetRotation(), 0) << "no photo, no turn";
    ShowAndWait(PutJpeg("turn.jpg"));
    m_View->GetPicture()->SetSuppressSave(true);
    m_View->RotateLeft();
    EXPECT_EQ(m_View->GetPicture()->GetRotation(), 3);
    m_View->RotateRight();
    EXPECT_EQ(m_View->GetPicture()->GetRotation(), 0);
    m_View->GetPicture()->SetRotation(3);
    m_View->RotateRight();
    EXPECT_EQ(m_View->GetPicture()->GetRotation(), 0);
}

// Above zoom 1 the pan moves by amount / (zoom - 1) in the direction's axis.
TEST_F(PhotoViewTest, PanMovesByAmountOverZoomAboveOne) {
    ShowAndWait(PutJpeg("pan.jpg", 640, 480, 5));
    TPhotoViewPicture& picture = *m_View->GetPicture();
    const Platform::Imaging::TPhotoPosition start = picture.GetPosition();
    m_View->Pan(3, 0.1f);
    EXPECT_EQ(picture.GetPosition().X, start.X) << "zoom 1 does not pan";

    m_View->SetZoom(5.0f);
    ASSERT_TRUE(PumpUntil([&] { return m_View->GetZoom() > 4.9f; }));
    const float step = 0.04f / (m_View->GetZoom() - 1.0f);
    struct TCase {
        uint8_t Direction;
        float Dx, Dy;
    };
    for (const TCase& c : {TCase{0, 0, -1}, TCase{1, 0, 1}, TCase{2, -1, 0}, TCase{3, 1, 0}}) {
        SCOPED_TRACE(int(c.Direction));
        const Platform::Imaging::TPhotoPosition before = picture.GetPosition();
        m_View->Pan(c.Direction, 0.04f);
        const Platform::Imaging::TPhotoPosition after = picture.GetPosition();
        EXPECT_NEAR(after.X - before.X, c.Dx * step, 1e-5);
        EXPECT_NEAR(after.Y - before.Y, c.Dy * step, 1e-5);
    }
}

// A video name switches the view's face to video mode (the footer with the
// trackbar); the next photo brings the hints back. PC tells the owner.
TEST_F(PhotoViewTest, VideoNameSwitchesToVideoModeAndAPhotoBack) {
    const std::string photo = PutJpeg("p.jpg");
    ShowAndWait(photo);
    m_Recorder.Log.clear();
    m_View->ShowFile("C:\\clip.AVI");
    EXPECT_EQ(m_View->ViewMode(), 2);
    EXPECT_EQ(m_View->VideoFooter()->GetParent(), m_View->FooterBar());
    EXPECT_EQ(m_View->ButtonPanel()->GetParent(), nullptr);
    EXPECT_EQ(m_View->GetPicture()->GetFileName(), "") << "the photo was let go";
    EXPECT_EQ(m_View->GetCurrentFileName(), "C:\\clip.AVI") << "the video player's source";
    EXPECT_EQ(m_Recorder.Count("mode"), 1u);
    ShowAndWait(photo);
    EXPECT_EQ(m_View->ViewMode(), 1);
    EXPECT_EQ(m_View->ButtonPanel()->GetParent(), m_View->FooterBar());
    EXPECT_EQ(m_View->VideoFooter()->GetParent(), nullptr);
    EXPECT_EQ(m_Recorder.Count("mode"), 2u);
}

TEST_F(PhotoViewTest, SkipPhotoLoadLeavesTheLoadToTheSlideshowOnce) {
    const std::string path = PutJpeg("s.jpg");
    m_View->SkipPhotoLoad = true;
    m_View->ShowItem(path);
    EXPECT_FALSE(m_View->SkipPhotoLoad);
    EXPECT_EQ(m_View->GetCurrentFileName(), "");
    m_View->ShowItem(path);
    EXPECT_EQ(m_View->GetCurrentFileName(), path);
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.Count("loaded") == 1; }));
}

// Television: tall bars with the text header and footer, ShowInfo from and
// back to the settings, the cursor left alone by HideCursor and set to none
// by a panel-mode change.
TEST_F(PhotoViewTest, TelevisionPresentation) {
    TPhotoConfigRegistryEditor().WriteValue(PhotoSetting::ShowInfo, TConfigValue(true));
    m_Recorder.Log.clear();
    m_View->SetPresent(true);
    EXPECT_EQ(m_View->HeaderBar()->Height(), 71);
    EXPECT_EQ(m_View->HeaderLine()->Height(), 2);
    EXPECT_EQ(m_View->TvHeader()->GetParent(), m_View->HeaderBar());
    EXPECT_EQ(m_View->TvFooter()->GetParent(), m_View->FooterBar());
    EXPECT_EQ(m_View->PcHeader()->GetParent(), nullptr);
    EXPECT_TRUE(m_View->ShowInfo());

    m_View->SetShowInfo(false);
    EXPECT_FALSE(m_View->HeaderBar()->Visible());
    EXPECT_EQ(TPhotoConfigRegistryEditor().ReadValue(PhotoSetting::ShowInfo), TConfigValue(false));

    const int32_t count = W::CursorShowCount();
    m_View->HideCursor(true);
    EXPECT_EQ(W::CursorShowCount(), count);
    W::SetProcessCursor(W::crDefault);
    m_View->RequestPanelMode(uint8_t(TPhotoPanelMode::BarsOff));
    EXPECT_EQ(W::ProcessCursor(), W::crNone);
    EXPECT_EQ(m_Recorder.Count("mode"), 0u) << "the owner hears of modes in PC only";
    W::SetProcessCursor(W::crDefault);

    m_View->SetCaption("Caption");
    m_View->SetTitle("Left");
    m_View->SetRightText("Right");
    EXPECT_EQ(m_View->TvHeader()->TextLabel()->Caption(), "Caption");
    EXPECT_EQ(m_View->TvFooter()->LeftLabel()->Caption(), "Left");
    EXPECT_EQ(m_View->TvFooter()->RightLabel()->Caption(), "Right");
}

TEST_F(PhotoViewTest, PanelModeTwoKeepsTheBarsOffInPc) {
    m_View->RequestPanelMode(uint8_t(TPhotoPanelMode::BarsOff));
    EXPECT_FALSE(m_View->HeaderBar()->Visible());
    EXPECT_FALSE(m_View->FooterLine()->Visible());
    EXPECT_EQ(m_Recorder.Count("mode"), 1u);
    m_View->RequestPanelMode(uint8_t(TPhotoPanelMode::BarsOff));
    EXPECT_EQ(m_Recorder.Count("mode"), 1u) << "an unchanged mode is not applied again";
    m_View->RequestPanelMode(uint8_t(TPhotoPanelMode::Embedded));
    EXPECT_TRUE(m_View->HeaderBar()->Visible());
}

// Suspended behind a menu the photo freezes; resumed it is live again.
TEST_F(PhotoViewTest, SuspendFreezesThePicture) {
    ShowAndWait(PutJpeg("z.jpg"));
    m_View->SetSuspended(true);
    EXPECT_TRUE(m_View->GetPicture()->Frozen());
    EXPECT_FALSE(m_View->GetPicture()->HighQuality());
    m_View->SetSuspended(false);
    EXPECT_FALSE(m_View->GetPicture()->Frozen());
    EXPECT_TRUE(m_View->GetPicture()->HighQuality());
}

// In the browser's view image the view follows its layout changes: frozen
// while the view is laid out again; leaving the image ends the subscription.
TEST_F(PhotoViewTest, ViewImageLayoutChangesSuspendTheView) {
    ShowAndWait(PutJpeg("v.jpg"));
    auto* viewImage = new TViewImage();
    viewImage->SetBounds(0, 0, ImageWidth, ImageHeight);
    m_Image->SetBitmap(nullptr);
    viewImage->SetBitmap(m_View.get());
    EXPECT_EQ(viewImage->Subscriptions().size(), 1u);
    viewImage->BeginLayoutChange();
    EXPECT_TRUE(m_View->GetPicture()->Frozen());
    viewImage->EndLayoutChange();
    EXPECT_FALSE(m_View->GetPicture()->Frozen());
    viewImage->SetBitmap(nullptr);
    EXPECT_TRUE(viewImage->Subscriptions().empty());
    // A view freed while it is the image's root leaves no subscription behind.
    viewImage->SetBitmap(m_View.get());
    EXPECT_EQ(viewImage->Subscriptions().size(), 1u);
    m_View.reset();
    EXPECT_TRUE(viewImage->Subscriptions().empty());
    EXPECT_EQ(viewImage->GetBitmap(), nullptr);
    TObject::Free(viewImage);
}

// A broken photo through the view: OnLoadFailed with the view as sender, no
// notice left, and the next photo shows.
TEST_F(PhotoViewTest, BrokenPhotoFiresLoadFailedAndTheViewStaysUsable) {
    ShowAndWait(PutJpeg("first.jpg"));
    ShowAndWait(PutBytes("broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a photo at all", 24)));
    EXPECT_EQ(m_Recorder.Log.back(), "failed");
    EXPECT_EQ(m_Recorder.Sender, m_View.get());
    Tick(1000);
    EXPECT_FALSE(m_View->IsNoticePending());
    EXPECT_EQ(m_View->GetPicture()->StatusText(), "");
    ShowAndWait(PutJpeg("after.jpg", 64, 48, 8));
    EXPECT_EQ(m_Recorder.Log.back(), "loaded");
    EXPECT_TRUE(m_View->IsImageReady(TReadyNotice::Ready0));
}

}  // namespace
