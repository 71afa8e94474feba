// The photo view's video side on the scripted engine and the fake clock:
// seeking with the trackbar, the end of a video, the times, the notices, the
// head image per play state, kept playback, the bars over the video in PC
// and the status box in TV, the attach lock, and the priority manager that
// follows the view's video mode.

#include <string>
#include <vector>

#include "Graphics/KivBitmaps.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivMediaCommunication/TextIds.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Photo/PhotoGUI/View/PriorityManager.h"
#include "PhotoViewVideoFixture.h"
#include "Platform/System/ThreadLevel.h"

using namespace Platform::Video;
using Strings = std::vector<std::string>;

namespace {

class PhotoViewVideoTest : public PhotoViewVideoFixture {};

TEST_F(PhotoViewVideoTest, ADragSeeksAtMostOncePer51MsAndAReleaseAtTheEndNeitherSeeksNorRuns) {
    MakeView();
    OpenAndStart("C:\\clip.avi");
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(m_View->ViewMode(), uint8_t(TPhotoViewMode::Video));
    m_Script->Log.clear();
    m_View->TrackbarPress(nullptr, 100);  // 10 s x 100 / 999
    EXPECT_TRUE(Footer()->Dragging);
    const struct {
        uint64_t After;
        int32_t Value;
        bool Seeks;
    } steps[] = {{10, 200, false}, {40, 300, false}, {1, 400, true}, {50, 500, false}, {1, 600, true}};
    Strings expected{"Controls.SetPosition 1001"};
    for (const auto& step : steps) {
        m_Clock->Advance(step.After);
        m_View->TrackbarDrag(nullptr, step.Value);
        if (step.Seeks)
            expected.push_back("Controls.SetPosition " + std::to_string(10'000 * step.Value / 999));
        EXPECT_EQ(m_Script->Calls("Controls.SetPosition"), expected) << step.Value;
    }
    EXPECT_EQ(Footer()->PositionLabel()->Caption(), "0:06") << "the times follow the drag";

    m_Script->Log.clear();
    m_View->TrackbarRelease(nullptr, 999);
    EXPECT_FALSE(Footer()->Dragging);
    EXPECT_TRUE(m_Script->Calls("Controls.SetPosition").empty());
    EXPECT_TRUE(m_Script->Calls("Controls.Run").empty());
    m_View->TrackbarRelease(nullptr, 500);
    EXPECT_EQ(m_Script->Calls("Controls.SetPosition"), Strings{"Controls.SetPosition 5005"});
    EXPECT_EQ(m_Script->Calls("Controls.Run"), Strings{"Controls.Run"});

    // A video that cannot seek ignores the trackbar.
    m_Script->Log.clear();
    m_Script->SetCapability("Controls", Capability::SetPosition, 0);
    m_View->ShowItem("C:\\live.avi");
    m_Script->FireSource(m_Script->LastSource(), SourceOpened);
    m_Script->FirePlayer(PlayerReady);
    ASSERT_FALSE(Player()->CanSeek());
    m_View->TrackbarPress(nullptr, 500);
    EXPECT_FALSE(Footer()->Dragging);
    EXPECT_FALSE(Footer()->Trackbar()->CanSeek());
}

TEST_F(PhotoViewVideoTest, EndProgressAndTimes) {
    MakeView();
    int ended = 0;
    struct TEnded : TObject {
        int* Count;
        void Ended(TObject*) { ++*Count; }
    } counter;
    counter.Count = &ended;
    m_View->OnVideoEnded = TNotifyEvent::Bind(&counter, &TEnded::Ended);
    m_Script->DurationMs = 125'000;
    OpenAndStart("C:\\clip.avi");
    TVideoTrackbar* bar = Footer()->Trackbar();
    EXPECT_FALSE(bar->Locked()) << "unlocked when opened";

    m_Script->PositionMs = 0;
    m_Script->FirePlayer(PlayerEnded);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(Footer()->PositionLabel()->Caption(), "0:00");
    EXPECT_EQ(Footer()->DurationLabel()->Caption(), "2:05");

    m_Script->PositionMs = 64'000;
    m_Script->FirePlayer(PlayerPlaying);
    m_Script->FirePlayer(PlayerEnded);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(bar->Position(), 999) << "d of d";
    EXPECT_EQ(Footer()->PositionLabel()->Caption(), "2:05");
    EXPECT_EQ(Footer()->TimesLabel()->Caption(), "2:05\n2:05");

    m_View->UpdateTimes(3, -1);
    for (TKivLabel* label : {Footer()->PositionLabel(), Footer()->DurationLabel(), Footer()->TimesLabel()})
        EXPECT_EQ(label->Caption(), "");
    m_View->UpdateProgress(3725, 7200);
    EXPECT_EQ(Footer()->PositionLabel()->Caption(), "1:02:05");
    EXPECT_EQ(bar->Position(), 999 * 3725 / 7200);
}

// Notices 6 and 7 pass after ErrorMessageTimeout; the others stay. Outside
// 6 and 7 a running slideshow hears OnAlreadyShown.
TEST_F(PhotoViewVideoTest, NoticesTheirTextsHowLongTheyStayAndTheSlideshow) {
    MakeView();
    OpenAndStart("C:\\clip.avi");
    const struct {
        int32_t Code;
        TTextId Text;
        bool Passes;
    } cases[] = {{0, TTextId::VideoNoticeCannotOpen, false}, {1, TTextId::VideoNoticeStopped, false},
                 {2, TTextId::VideoNoticeCannotPlay, false}, {5, TTextId::VideoNoticeCannotPlay, false},
                 {9, TTextId::VideoNoticeCannotPlay, false}, {6, TTextId::VideoNoticeNoSeek, true},
                 {7, TTextId::VideoNoticeNoReverse, true}};
    const int32_t timeout = m_View->ErrorMessageTimeoutMs();
    ASSERT_GT(timeout, 0);
    for (bool slideshow : {false, true}) {
        m_Slideshow = slideshow;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.Code) + (slideshow ? " in a slideshow" : ""));
            m_Recorder.Log.clear();
            m_View->ShowVideoNotice(c.Code);
            EXPECT_EQ(Footer()->StatusText(), GetString(c.Text));
            EXPECT_EQ(Footer()->StatusMode(), 1);
            EXPECT_EQ(m_Recorder.Count("already"), slideshow && !c.Passes ? 1u : 0u);
            Tick(uint64_t(timeout) - 1);
            EXPECT_EQ(Footer()->StatusMode(), 1);
            Tick(1);
            EXPECT_EQ(Footer()->StatusMode(), c.Passes ? 2 : 1);
            Tick(uint64_t(timeout) * 3);
            EXPECT_EQ(Footer()->StatusMode(), c.Passes ? 2 : 1) << "the others stay";
        }
    }
    // An engine failure arrives as a notice.
    m_Slideshow = false;
    m_Script->FireSource(m_Script->LastSource(), SourceFailed);
    EXPECT_EQ(Footer()->StatusMode(), 1);
}

TEST_F(PhotoViewVideoTest, TheHeadShowsTheImageOfThePlayState) {
    MakeView();
    OpenAndStart("C:\\clip.avi");
    TVideoTrackbarHead* head = Footer()->Trackbar()->VideoHead();
    ASSERT_NE(head, nullptr);
    const struct {
        int32_t Engine;
        double Rate;
        uint8_t Head;
        const char* Image;
    } cases[] = {{PlayerPlaying, 1.0, VideoHeadState::Playing, "PLAYING"},
                 {PlayerReady, 1.0, VideoHeadState::Paused, "PAUSED"},
                 {PlayerHalted, 1.0, VideoHeadState::Paused, "PAUSED"},
                 {PlayerPlaying, 2.0, VideoHeadState::CueForward, "CUE FORWARD"},
                 {PlayerPlaying, -2.0, VideoHeadState::CueBackward, "CUE BACKWARD"},
                 {PlayerEnded, 1.0, VideoHeadState::Paused, "PAUSED"},
                 {PlayerPlaying, 1.0, VideoHeadState::Playing, "PLAYING"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Image);
        m_Script->Rate = c.Rate;
        m_Script->FirePlayer(c.Engine);
        EXPECT_EQ(head->State(), c.Head);
        TKivBitmap* image = head->Assets()->Bitmaps()->Find(c.Image);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(head->Image().Bits, image->Image().Bits);
    }
}

TEST_F(PhotoViewVideoTest, AHaltedVideoSavedAndRestoredComesBackOnceWhereItWas) {
    MakeView();
    OpenAndStart("C:\\clip.avi");
    m_Script->PositionMs = 37'000;
    m_Script->FirePlayer(PlayerHalted);
    m_View->SaveVideo();
    EXPECT_EQ(m_View->GetVideoPlayer(), nullptr);
    EXPECT_EQ(m_View->ViewMode(), uint8_t(TPhotoViewMode::None));
    EXPECT_EQ(m_View->SavedFileName, "C:\\clip.avi");
    EXPECT_EQ(m_View->SavedPosition, 37'000);
    EXPECT_EQ(m_View->SavedPlayState, VideoPlayState::Halted);
    EXPECT_EQ(m_View->SavedRate, 1.0);

    m_Script->Log.clear();
    m_View->RestoreVideo();
    ASSERT_NE(Player(), nullptr);
    EXPECT_TRUE(Player()->RestorePending);
    EXPECT_EQ(m_Script->Calls("Player.OpenSource"), Strings{"Player.OpenSource C:\\clip.avi"});
    m_Script->FireSource(m_Script->LastSource(), SourceOpened);
    m_Script->FirePlayer(PlayerReady);
    m_Script->FirePlayer(PlayerPlaying);
    m_Script->FirePlayer(PlayerHalted);
    m_Script->FirePlayer(PlayerPlaying);
    Pump();
    EXPECT_FALSE(Player()->RestorePending);
    EXPECT_EQ(m_Script->Calls("Controls.SetPosition"), Strings{"Controls.SetPosition 37000"});
    // The still is drawn again once: the rectangle one pixel wider, then back.
    const TTransparentPanel* panel = Player()->Panel();
    const std::string wider =
        "Video.SetRect 0 0 " + std::to_string(panel->Width() + 1) + " " + std::to_string(panel->Height());
    EXPECT_EQ(m_Script->Calls(wider), Strings{wider}) << "OnRestored once";

    m_View->ShowItem("C:\\other.avi");
    EXPECT_EQ(m_View->SavedFileName, "");
    EXPECT_EQ(m_View->SavedPosition, 0);
    EXPECT_EQ(m_View->SavedPlayState, 0);
    EXPECT_EQ(m_View->SavedRate, 1.0);
}

// Mouse activity slides the bars in over 250 ms: at every tick the loop sees
// the tops follow KivAccelerate, and the slide ends at exactly 0. They slide
// out after StatusbarTimeout.
TEST_F(PhotoViewVideoTest, BarsSlideInOnMouseActivityAndHideAfterTheTimeout) {
    MakeView();
    OpenAndStart("C:\\clip.avi");
    m_View->SetMouseWatch(true);
    // Made once, then out of sight: the windows stay until RemoveOverlays.
    m_View->ShowBars(true);
    m_View->ShowBars(false);
    TKivBitmap* top = Player()->TopBarWindow();
    TKivBitmap* bottom = Player()->BottomBarWindow();
    ASSERT_TRUE(top && bottom);
    const int32_t height = top->Height();
    ASSERT_EQ(height, m_View->HeaderBar()->Height());
    EXPECT_EQ(top->Top(), -height);
    EXPECT_EQ(bottom->Top(), ImageHeight);

    struct TTrace : TObject {
        std::vector<std::pair<uint64_t, int32_t>> Tops, Bottoms;
        TKivBitmap* Top = nullptr;
        TKivBitmap* Bottom = nullptr;
        void TopMoved(TObject*) { Tops.emplace_back(Platform::Clock().Ticks(), Top->Top()); }
        void BottomMoved(TObject*) { Bottoms.emplace_back(Platform::Clock().Ticks(), Bottom->Top()); }
    } trace;
    trace.Top = top;
    trace.Bottom = bottom;
    top->OnMove = TKivNotifyEvent::Bind(&trace, &TTrace::TopMoved);
    bottom->OnMove = TKivNotifyEvent::Bind(&trace, &TTrace::BottomMoved);

    MouseMove(50, 60);
    const uint64_t start = m_Clock->Ticks();
    MouseMove(52, 60);
    ASSERT_TRUE(m_View->BarsShown());
    ASSERT_GE(trace.Tops.size(), 15u) << "the slide steps every 10 ms";
    for (const auto& [tick, value] : trace.Tops)
        EXPECT_EQ(value, -height + KivAccelerate(int64_t(tick - start), BarsSlideMs, height)) << tick - start;
    for (const auto& [tick, value] : trace.Bottoms)
        EXPECT_EQ(value, ImageHeight - KivAccelerate(int64_t(tick - start), BarsSlideMs, height));
    EXPECT_EQ(top->Top(), 0) << "ends exactly in place";
    EXPECT_EQ(bottom->Top(), ImageHeight - height);
    EXPECT_EQ(m_Clock->Ticks() - start, uint64_t(BarsSlideMs));
    EXPECT_EQ(m_View->PcHeader()->GetParent(), Player()->TopBarRoot());
    EXPECT_EQ(Footer()->GetParent(), Player()->BottomBarRoot());
    top->OnMove = TKivNotifyEvent();
    bottom->OnMove = TKivNotifyEvent();

    Tick(uint64_t(m_View->StatusbarTimeoutMs()) - 1);
    EXPECT_TRUE(m_View->BarsShown());
    Tick(1);
    EXPECT_FALSE(m_View->BarsShown());
    EXPECT_EQ(top->Top(), -height);
    EXPECT_FALSE(top->Visible());
    EXPECT_EQ(Footer()->GetParent(), m_View->FooterBar());
    EXPECT_EQ(m_View->PcHeader()->GetParent(), m_View->HeaderBar());
    m_View->SetMouseWatch(false);
}

TEST_F(PhotoViewVideoTest, TheTvStatusBoxSitsInTheLowerMiddleOfThePanel) {
    MakeView();
    m_View->ChangePresent(true);
    OpenAndStart("C:\\clip.avi");
    m_View->ShowBars(true);
    TKivBitmap* box = Player()->StatusWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Player()->TopBarWindow(), nullptr);
    const TTransparentPanel* panel = Player()->Panel();
    EXPECT_EQ(box->GetParent(), panel);
    EXPECT_TRUE(box->Visible());
    EXPECT_EQ(box->Left(), panel->Width() / 4);
    EXPECT_EQ(box->Top(), panel->Height() - 100);
    EXPECT_EQ(box->Width(), panel->Width() / 2);
    EXPECT_EQ(box->Height(), panel->Height() / 15);
    EXPECT_EQ(Footer()->GetParent(), Player()->StatusBox());
    EXPECT_EQ(Footer()->StatusMode(), 0);
    m_View->ShowBars(false);
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(Footer()->GetParent(), m_View->FooterBar());
    EXPECT_EQ(Footer()->StatusMode(), 2);
}

// The panel lies over the centre area, holds the frame sink, and the attach
// lock keeps the sink off the engine until it returns to 0.
TEST_F(PhotoViewVideoTest, ThePanelCoversTheCentreAreaAndTheAttachLockHoldsTheSinkBack) {
    MakeView();
    OpenAndStart("C:\\clip.avi");
    TTransparentPanel* panel = Player()->Panel();
    int32_t x = 0, y = 0;
    m_View->CentreArea()->GetOffsetTo(x, y, m_View.get());
    EXPECT_EQ(panel->GetParent(), m_View.get());
    EXPECT_EQ(panel->Left(), x);
    EXPECT_EQ(panel->Top(), y);
    EXPECT_EQ(panel->Width(), m_View->CentreArea()->Width());
    EXPECT_EQ(panel->Height(), m_View->CentreArea()->Height());
    EXPECT_EQ(m_Script->Owner, panel->Video());

    Player()->ReleaseVideoControls();
    ASSERT_EQ(m_Script->Owner, nullptr);
    Player()->AttachLock = 1;
    Player()->AttachVideo();
    m_View->ReplaceVideo();
    EXPECT_EQ(m_Script->Owner, nullptr) << "locked";
    Player()->AttachLock = 0;
    Player()->AttachVideo();
    EXPECT_EQ(m_Script->Owner, panel->Video());

    // Leaving the window lets the engine go before the panel does.
    m_Image->SetBitmap(nullptr);
    m_View->SetControl(nullptr);
    EXPECT_EQ(m_Script->Owner, nullptr);
    EXPECT_EQ(panel->GetParent(), nullptr);
}

// The form's view enables the manager exactly in video mode; leaving it and
// freeing the view restore the normal priority.
TEST_F(PhotoViewVideoTest, TheFormsViewLowersOnlyWhileAVideoShows) {
    SetProductType(0);
    TPriorityManager& manager = PriorityManager();
    const int32_t normal = Platform::CurrentThreadNice();
    const int32_t lowered = Platform::MayReturnToLevel(manager.NormalPriority()) ? 19 : normal;
    MakeView<TPhotoViewEx>();
    const std::string photo = PutJpeg("a.jpg");
    EXPECT_FALSE(manager.Enabled());
    manager.Enter();
    EXPECT_EQ(Platform::CurrentThreadNice(), normal) << "no video: animations at the normal priority";
    manager.Leave();

    OpenAndStart("C:\\clip.avi");
    EXPECT_TRUE(manager.Enabled());
    {
        TPriorityBracket bracket;
        EXPECT_EQ(Platform::CurrentThreadNice(), lowered);
    }
    EXPECT_EQ(Platform::CurrentThreadNice(), normal);
    manager.Enter();
    m_View->ShowItem(photo);
    EXPECT_FALSE(manager.Enabled());
    EXPECT_EQ(Platform::CurrentThreadNice(), normal) << "leaving mode 2 restores";
    manager.Leave();

    OpenAndStart("C:\\clip2.avi");
    EXPECT_TRUE(manager.Enabled());
    m_Image->SetBitmap(nullptr);
    m_View.reset();
    EXPECT_FALSE(manager.Enabled());
}

}  // namespace
