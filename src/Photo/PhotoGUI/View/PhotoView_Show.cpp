// The photo view: showing files, attachment to a control, the picture's
// operations and its re-fired events.
#include "Browser/Form/ViewImage.h"
#include "MediaLibrary/PhotoVideoUtils.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/PhotoViewWindow.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "Platform/System/Clock.h"

namespace {

constexpr uint8_t AlignFill = 4;

int64_t TickNow() {
    return static_cast<int64_t>(Platform::Clock().Ticks());
}

}  // namespace

// ---------------------------------------------------------------- showing

void TPhotoView::ShowFile(const std::string& fileName, TShowForce force) {
    if (TKivTimer* timer = ControlTimer())
        timer->Remove(TKivTimerEvent::Bind(this, &TPhotoView::DeferredShow));
    // Exact apart from the photo folders' prefixes: on Linux a photo that
    // differs from the shown one only in case is another photo.
    if (force == TShowForce::IfChanged && SamePhotoPath(GetCurrentFileName(), fileName)) {
        DeferNextShow = false;
        return;
    }
    TKivTimer* timer = ControlTimer();
    if (DeferNextShow && timer) {
        m_PendingFileName = fileName;
        timer->Add(m_Entries, TickNow() + PhotoViewDeferMs,
                   TKivTimerEvent::Bind(this, &TPhotoView::DeferredShow), 0);
    } else {
        ShowItem(fileName);
    }
    if (m_BarsShown)
        ShowBars(false);
    m_Footer->SetStatusMode(2);
    DeferNextShow = false;
}

bool TPhotoView::DeferPending() const {
    TKivTimer* timer = ControlTimer();
    return timer &&
           timer->Contains(TKivTimerEvent::Bind(const_cast<TPhotoView*>(this), &TPhotoView::DeferredShow));
}

void TPhotoView::DeferredShow(TObject*, int64_t, intptr_t) {
    const std::string fileName = std::move(m_PendingFileName);
    m_PendingFileName.clear();
    ShowItem(fileName);
}

void TPhotoView::ClearSavedPlayback() {
    SavedFileName.clear();
    SavedPosition = 0;
    SavedPlayState = 0;
    SavedRate = 1.0;
    if (m_VideoPlayer)
        m_VideoPlayer->RestorePending = false;
}

void TPhotoView::ShowItem(const std::string& fileName) {
    if (!SavedFileName.empty() && fileName != SavedFileName)
        ClearSavedPlayback();
    if (!fileName.empty() && IsVideoFile(fileName)) {
        RequestViewMode(uint8_t(TPhotoViewMode::Video));
        OpenVideo(fileName);
    } else if (!fileName.empty()) {
        RequestViewMode(uint8_t(TPhotoViewMode::Photo));
        if (!SkipPhotoLoad)
            m_Picture->ShowPhoto(fileName);
    } else {
        if (!SkipPhotoLoad && m_Picture)
            m_Picture->ShowPhoto(fileName);
        // The empty name closes the media.
        if (m_VideoPlayer)
            OpenVideo(fileName);
    }
    SkipPhotoLoad = false;
}

std::string TPhotoView::GetCurrentFileName() {
    std::string name = m_Picture ? m_Picture->GetFileName() : std::string();
    if (name.empty() && m_VideoPlayer)
        m_VideoPlayer->GetSourceName(name);
    return name;
}

// ------------------------------------------------------------- attachment

void TPhotoView::SetControl(TKivBitmapHost* value) {
    TKivBitmapHost* old = GetControl();
    if (old != value) {
        if (m_VideoPlayer)
            m_VideoPlayer->DetachVideo();
        // Entries on the old window's timer would call a view that has left it.
        CancelTimers();
        if (auto* image = dynamic_cast<TViewImage*>(old))
            image->RemoveLayoutNotify(m_Entries, TLayoutNotifyEvent::Bind(this, &TPhotoView::Suspend));
    }
    TPresentKivDarkenBitmap::SetControl(value);
    if (old != value && !m_Destroying)
        if (auto* image = dynamic_cast<TViewImage*>(value))
            image->AddLayoutNotify(m_Entries, nullptr, TLayoutNotifyEvent::Bind(this, &TPhotoView::Suspend));
    StoreNoDragRect();
    if (value && m_VideoPlayer)
        PlaceVideoPanel(true);
}

void TPhotoView::DoBoundsChanged(bool moved, bool resized) {
    TPresentKivDarkenBitmap::DoBoundsChanged(moved, resized);
    StoreNoDragRect();
    // The panel is not aligned with the view's children: it follows here.
    PlaceVideoPanel(false);
}

// ---------------------------------------------------------------- picture

void TPhotoView::CreatePicture() {
    m_Picture = new TPhotoViewPicture(nullptr, m_Factory);
    m_Picture->SetAlign(AlignFill, AlignFill);
    m_Picture->SetTransparent(true);
    m_Picture->SetCrossFade(m_Transitions);
    m_Picture->FadeDuration = PhotoViewFadeDuration;
    m_Picture->SetHighQuality(true);
    m_Picture->SetInfoText(m_InfoText);
    m_Picture->SetDarken(Darken());
    m_Picture->CacheCapacity = m_ReadAheadCount;
    BindPictureEvents();
    m_Picture->SetParent(m_CentreArea);
}

void TPhotoView::BindPictureEvents() {
    m_Picture->OnRotated = TNotifyEvent::Bind(this, &TPhotoView::PictureRotated);
    m_Picture->OnLoaded = TNotifyEvent::Bind(this, &TPhotoView::PictureLoaded);
    m_Picture->OnPlayerNotice = TNotifyEvent::Bind(this, &TPhotoView::PicturePlayerNotice);
    m_Picture->OnLoadFailed = TNotifyEvent::Bind(this, &TPhotoView::PictureLoadFailed);
    m_Picture->OnAlreadyShown = TNotifyEvent::Bind(this, &TPhotoView::PictureAlreadyShown);
    m_Picture->OnFileSaved =
        TMethod<void(TObject*, const std::string&)>::Bind(this, &TPhotoView::PictureFileSaved);
    m_Picture->OnReadAheadStep = TMethod<void()>::Bind(this, &TPhotoView::PictureReadAheadStep);
    m_Picture->OnReady0 = TMethod<void()>::Bind(this, &TPhotoView::PictureReady0);
    m_Picture->OnReady1 = TMethod<void()>::Bind(this, &TPhotoView::PictureReady1);
    m_Picture->OnReady2 = TMethod<void()>::Bind(this, &TPhotoView::PictureReady2);
    m_Picture->OnLoadedNotify = TMethod<void()>::Bind(this, &TPhotoView::PictureLoadedNotify);
}

void TPhotoView::PictureRotated(TObject*) {
    if (OnRotated)
        OnRotated(this);
}
void TPhotoView::PictureLoaded(TObject*) {
    if (OnLoaded)
        OnLoaded(this);
}
void TPhotoView::PicturePlayerNotice(TObject*) {
    if (OnPlayerNotice)
        OnPlayerNotice(this);
}
void TPhotoView::PictureLoadFailed(TObject*) {
    if (OnLoadFailed)
        OnLoadFailed(this);
}
void TPhotoView::PictureAlreadyShown(TObject*) {
    if (OnAlreadyShown)
        OnAlreadyShown(this);
}
void TPhotoView::PictureFileSaved(TObject*, const std::string& fileName) {
    if (OnFileSaved)
        OnFileSaved(this, fileName);
}
void TPhotoView::PictureReadAheadStep() {
    if (OnReadAheadStep)
        OnReadAheadStep();
}
void TPhotoView::PictureReady0() {
    if (OnReady0)
        OnReady0();
}
void TPhotoView::PictureReady1() {
    if (OnReady1)
        OnReady1();
}
void TPhotoView::PictureReady2() {
    if (OnReady2)
        OnReady2();
}
void TPhotoView::PictureLoadedNotify() {
    if (OnLoadedNotify)
        OnLoadedNotify();
}

void TPhotoView::SetZoom(float value) {
    if (m_Picture)
        m_Picture->SetZoomLevel(value);
}

float TPhotoView::GetZoom() {
    return m_Picture ? m_Picture->GetZoomLevel() : 0.0f;
}

void TPhotoView::RotateLeft() {
    if (m_Picture && !m_Picture->GetFileName().empty())
        m_Picture->SetRotation(uint8_t((m_Picture->GetRotation() + 3) % 4));
}

void TPhotoView::RotateRight() {
    if (m_Picture && !m_Picture->GetFileName().empty())
        m_Picture->SetRotation(uint8_t((m_Picture->GetRotation() + 1) % 4));
}

void TPhotoView::Pan(uint8_t direction, float amount) {
    if (!m_Picture)
        return;
    const float zoom = m_Picture->GetZoomLevel();
    if (zoom <= 1.0f)
        return;
    const float step = amount / (zoom - 1.0f);
    Platform::Imaging::TPhotoPosition position = m_Picture->GetPosition();
    switch (direction) {
        case 0:
            position.Y -= step;
            break;
        case 1:
            position.Y += step;
            break;
        case 2:
            position.X -= step;
            break;
        case 3:
            position.X += step;
            break;
        default:
            return;
    }
    m_Picture->SetPosition(position);
}

bool TPhotoView::IsPhotoShown() const {
    return !m_VideoPlayer && m_Picture != nullptr;
}

bool TPhotoView::IsImageReady(TReadyNotice waiter) {
    return m_Picture ? m_Picture->IsReadyOrNotify(waiter) : true;
}

bool TPhotoView::IsNoticePending() const {
    return m_Picture && m_Picture->IsNoticePending();
}

void TPhotoView::DrawPhotoTo(Platform::Gdi::HDC dc, int32_t width, int32_t height) {
    if (m_Picture)
        m_Picture->Player().Render(dc, 0, 0, width, height, Platform::Imaging::PhotoQualityBilinear, 0, 0, 1);
}

void TPhotoView::Refresh() {
    if (m_Picture)
        m_Picture->UpdateImage();
    else if (m_VideoPlayer)
        m_VideoPlayer->RefreshPanel();
}

void TPhotoView::StoreNoDragRect() {
    // In the photo window a press on the footer bar is the footer's, not the
    // start of a window drag.
    auto* image = dynamic_cast<TPhotoViewWindowImage*>(GetControl());
    if (!image || m_Destroying)
        return;
    int32_t x = 0, y = 0;
    m_FooterBar->GetRootOffset(x, y);
    image->NoDragRect = Bounds(x, y, m_FooterBar->Width(), m_FooterBar->Height());
}
