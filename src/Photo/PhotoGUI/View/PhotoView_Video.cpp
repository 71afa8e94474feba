// The photo view's video side: the player's making and events, progress and
// times in the video footer, seeking with its trackbar, notices, and the
// playback kept across a player made again.
#include <algorithm>

#include "Browser/MediaFiles.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivMediaCommunication/TextIds.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "Platform/System/Clock.h"

namespace {

// A drag seeks at most once in this many milliseconds.
constexpr int64_t DragSeekIntervalMs = 51;
constexpr int32_t TrackbarMax = 999;

int64_t TickNow() {
    return static_cast<int64_t>(Platform::Clock().Ticks());
}

uint8_t HeadStateOf(uint8_t playState) {
    switch (playState) {
        case VideoPlayState::Playing:
            return VideoHeadState::Playing;
        case VideoPlayState::FastForward:
            return VideoHeadState::CueForward;
        case VideoPlayState::Backward:
            return VideoHeadState::CueBackward;
        default:  // paused, halted and none
            return VideoHeadState::Paused;
    }
}

TTextId NoticeText(int32_t code) {
    switch (code) {
        case 0:
            return TTextId::VideoNoticeCannotOpen;
        case 1:
            return TTextId::VideoNoticeStopped;
        case 6:
            return TTextId::VideoNoticeNoSeek;
        case 7:
            return TTextId::VideoNoticeNoReverse;
        default:
            return TTextId::VideoNoticeCannotPlay;
    }
}

bool IsPassingNotice(int32_t code) {
    return code == 6 || code == 7;
}

}  // namespace

int64_t& TPhotoView::LastSeekTick() {
    static int64_t tick = 0;
    return tick;
}

// ------------------------------------------------------------- the player

TVideoPlayerEx* TPhotoView::CreateVideoPlayer() {
    return new TVideoPlayerEx(VideoEngineFactory);
}

void TPhotoView::SetupVideoPlayer() {
    try {
        m_VideoPlayer = CreateVideoPlayer();
    } catch (const Exception&) {
        // No engine: the footer says so, the view stays in video mode
        // without a player.
        m_VideoPlayer = nullptr;
        ShowVideoNotice(2);
        return;
    }
    TVideoPlayerEx* player = m_VideoPlayer;
    player->OnPlaying = TNotifyEvent::Bind(this, &TPhotoView::VideoPlaying);
    player->OnOpened = TNotifyEvent::Bind(this, &TPhotoView::VideoOpened);
    player->OnProgress = TNotifyEvent::Bind(this, &TPhotoView::VideoProgress);
    player->OnEnded = TNotifyEvent::Bind(this, &TPhotoView::VideoEnded);
    player->OnFailed = TVideoFailedEvent::Bind(this, &TPhotoView::VideoFailed);
    player->OnStateText = TVideoStateTextEvent::Bind(this, &TPhotoView::VideoStateText);
    player->OnStarted = TNotifyEvent::Bind(this, &TPhotoView::VideoStarted);
    player->OnRestored = TNotifyEvent::Bind(this, &TPhotoView::VideoRestored);
    player->OnOverlaysRemoved = TNotifyEvent::Bind(this, &TPhotoView::VideoOverlaysRemoved);
}

void TPhotoView::FreeVideoPlayer() {
    TVideoPlayerEx* player = m_VideoPlayer;
    if (!player)
        return;
    player->RemoveOverlays();
    m_VideoPlayer = nullptr;
    TObject::Free(player);
}

void TPhotoView::BindTrackbarEvents() {
    TVideoTrackbar* bar = m_Footer->Trackbar();
    bar->OnTrackStart = TKivTrackEvent::Bind(this, &TPhotoView::TrackbarPress);
    bar->OnTrack = TKivTrackEvent::Bind(this, &TPhotoView::TrackbarDrag);
    bar->OnTrackEnd = TKivTrackEvent::Bind(this, &TPhotoView::TrackbarRelease);
}

void TPhotoView::ResetFooterForOpen() {
    UpdateProgress(0, 0);
    m_Footer->Trackbar()->SetLocked(true);
    m_Footer->Dragging = false;
    m_Footer->Trackbar()->SetCanSeek(true);
}

void TPhotoView::OpenVideo(const std::string& fileName) {
    ResetFooterForOpen();
    if (!m_VideoPlayer)
        return;
    m_VideoPlayer->Open(fileName);
    if (m_BarsShown)
        SetBarsShown(false);
    if (m_VideoPlayer)
        m_VideoPlayer->RemoveOverlays();
}

TKivBitmap* TPhotoView::ControlRoot() const {
    TKivBitmapHost* control = GetControl();
    return control ? control->GetBitmap() : nullptr;
}

void TPhotoView::PlaceVideoPanel(bool attach) {
    TKivBitmap* root = ControlRoot();
    if (!root || !m_VideoPlayer || m_Destroying)
        return;
    int32_t x = 0, y = 0;
    m_CentreArea->GetOffsetTo(x, y, root);
    m_VideoPlayer->SetPanelBounds(root, Bounds(x, y, m_CentreArea->Width(), m_CentreArea->Height()));
    if (attach)
        m_VideoPlayer->AttachVideo();
}

// ------------------------------------------------------ progress and times

void TPhotoView::UpdateProgress(int64_t position, int64_t duration) {
    UpdateTrackbar(position, duration);
    UpdateTimes(position, duration);
}

void TPhotoView::UpdateTrackbar(int64_t position, int64_t duration) {
    if (m_Footer->Dragging)
        return;
    const int64_t value = duration != 0 ? TrackbarMax * position / duration : 0;
    m_Footer->Trackbar()->SetPosition(int32_t(std::clamp<int64_t>(value, 0, TrackbarMax)));
    m_Footer->Invalidate();
}

void TPhotoView::UpdateTimes(int64_t position, int64_t duration) {
    if (duration < 0) {
        m_Footer->DurationLabel()->SetCaption("");
        m_Footer->PositionLabel()->SetCaption("");
        m_Footer->TimesLabel()->SetCaption("");
        return;
    }
    const std::string durationText = FormatDuration(int32_t(duration));
    const std::string positionText = FormatDuration(int32_t(position));
    m_Footer->DurationLabel()->SetCaption(durationText);
    m_Footer->PositionLabel()->SetCaption(positionText);
    m_Footer->TimesLabel()->SetCaption(positionText + "\n" + durationText);
}

// ----------------------------------------------------------- the handlers

void TPhotoView::VideoPlaying(TObject*) {
    const int64_t duration = m_VideoPlayer->GetDuration();
    if (duration > 0)
        UpdateTimes(m_VideoPlayer->GetPosition() / 1000, duration / 1000);
}

void TPhotoView::VideoOpened(TObject*) {
    if (m_Footer->Dragging)
        return;
    m_Footer->Trackbar()->SetLocked(false);
    UpdateProgress(0, m_VideoPlayer->GetDuration() / 1000);
}

void TPhotoView::VideoProgress(TObject*) {
    if (m_Footer->Dragging)
        return;
    const int64_t duration = m_VideoPlayer->GetDuration();
    if (duration > 0)
        UpdateProgress(m_VideoPlayer->GetPosition() / 1000, duration / 1000);
}

void TPhotoView::VideoEnded(TObject*) {
    if (!m_Footer->Dragging) {
        const int64_t duration = m_VideoPlayer->GetDuration() / 1000;
        if (m_VideoPlayer->GetPosition() == 0)
            UpdateProgress(0, duration);
        else
            UpdateProgress(duration, duration);
    }
    // Also while the user drags: a slideshow waits for the end.
    if (OnVideoEnded)
        OnVideoEnded(this);
}

void TPhotoView::VideoStarted(TObject*) {
    m_Footer->Trackbar()->SetCanSeek(m_VideoPlayer->CanSeek());
    if (m_BarsShown)
        SetBarsShown(false);
    m_VideoPlayer->RemoveOverlays();
    if (OnVideoStarted)
        OnVideoStarted(this);
}

void TPhotoView::VideoStateText(TObject*, const std::string&) {
    m_Footer->SetHeadState(HeadStateOf(m_VideoPlayer->GetPlayState()));
}

void TPhotoView::VideoRestored(TObject*) {
    if (m_BarsShown)
        SetBarsShown(false);
    m_VideoPlayer->RemoveOverlays();
    if (SavedPlayState == VideoPlayState::Halted) {
        // A new rectangle makes the engine draw the still again.
        TTransparentPanel* panel = m_VideoPlayer->Panel();
        m_VideoPlayer->SetVideoRect(0, 0, panel->Width() + 1, panel->Height());
        m_VideoPlayer->SetVideoRect(0, 0, panel->Width() - 1, panel->Height());
    }
}

void TPhotoView::VideoFailed(TObject*, int32_t code) {
    ShowVideoNotice(code);
}

void TPhotoView::VideoOverlaysRemoved(TObject*) {
    // What the overlays carried comes home; the bars are no longer over the
    // video, so the next ShowBars brings them in again.
    if (m_Destroying)
        return;
    m_BarsShown = false;
    if (m_ViewMode == uint8_t(TPhotoViewMode::Video) && !m_Footer->GetParent())
        PutIn(m_Footer, m_FooterBar);
    if (!Present() && !m_PcHeader->GetParent())
        PutIn(m_PcHeader, m_HeaderBar);
}

// ---------------------------------------------------------------- seeking

void TPhotoView::TrackbarPress(TObject*, int32_t value) {
    if (!m_VideoPlayer || !m_VideoPlayer->CanSeek())
        return;
    const int64_t duration = m_VideoPlayer->GetDuration();
    if (duration > 0)
        m_VideoPlayer->SetPosition(std::min(duration * value / TrackbarMax, duration));
    LastSeekTick() = TickNow();
    m_Footer->Dragging = true;
}

void TPhotoView::TrackbarDrag(TObject*, int32_t value) {
    if (!m_VideoPlayer || !m_VideoPlayer->CanSeek())
        return;
    if (TickNow() - LastSeekTick() < DragSeekIntervalMs)
        return;
    const int64_t duration = m_VideoPlayer->GetDuration();
    if (duration <= 0)
        return;
    LastSeekTick() = TickNow();
    const int64_t target = duration * value / TrackbarMax;
    m_VideoPlayer->SetPosition(target);
    UpdateProgress(target / 1000, duration / 1000);
}

void TPhotoView::TrackbarRelease(TObject*, int32_t value) {
    if (!m_VideoPlayer || !m_VideoPlayer->CanSeek())
        return;
    m_Footer->Dragging = false;
    const int64_t duration = m_VideoPlayer->GetDuration();
    if (duration <= 0)
        return;
    const int64_t target = duration * value / TrackbarMax;
    // Released at the very end: neither a seek nor a restart.
    if (target == duration)
        return;
    m_VideoPlayer->SetPosition(target);
    UpdateProgress(target / 1000, duration / 1000);
    m_VideoPlayer->Run();
}

// ---------------------------------------------------------------- notices

void TPhotoView::ShowVideoNotice(int32_t code) {
    m_Footer->SetStatusText(GetString(NoticeText(code)));
    m_Footer->SetStatusMode(1);
    if (TKivTimer* timer = ControlTimer()) {
        const auto event = TKivTimerEvent::Bind(this, &TPhotoView::NoticeTimeout);
        timer->Remove(event);
        if (IsPassingNotice(code))
            timer->Add(m_Entries, TickNow() + m_ErrorMessageTimeoutMs, event, 0);
    }
    if (!m_ShowInfo && m_PanelMode == uint8_t(TPhotoPanelMode::Embedded))
        ShowBars(true);
    // A running slideshow takes a failed video as shown and goes on.
    if (!IsPassingNotice(code) && SlideshowRunning() && OnAlreadyShown)
        OnAlreadyShown(this);
}

bool TPhotoView::NoticeTimerPending() const {
    TKivTimer* timer = ControlTimer();
    return timer &&
           timer->Contains(TKivTimerEvent::Bind(const_cast<TPhotoView*>(this), &TPhotoView::NoticeTimeout));
}

void TPhotoView::NoticeTimeout(TObject*, int64_t, intptr_t) {
    const bool progressOnly = m_VideoPlayer && Present() && !m_ShowInfo && m_BarsShown;
    m_Footer->SetStatusMode(progressOnly ? 0 : 2);
}

// ---------------------------------------------------------- kept playback

void TPhotoView::SaveVideo() {
    if (!m_VideoPlayer)
        return;
    SavedPosition = int32_t(m_VideoPlayer->GetPosition());
    SavedFileName = GetCurrentFileName();
    SavedPlayState = m_VideoPlayer->GetPlayState();
    SavedRate = m_VideoPlayer->GetRate();
    FreeVideoPlayer();
    RequestViewMode(uint8_t(TPhotoViewMode::None));
}

void TPhotoView::RestoreVideo() {
    if (SavedFileName.empty())
        return;
    RequestViewMode(uint8_t(TPhotoViewMode::Video));
    if (m_VideoPlayer) {
        m_VideoPlayer->RestorePosition = SavedPosition;
        m_VideoPlayer->RestoreState = SavedPlayState;
        m_VideoPlayer->RestoreRate = SavedRate;
        m_VideoPlayer->RestorePending = true;
    }
    ShowItem(SavedFileName);
}
