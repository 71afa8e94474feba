// The photo view's inactivity: the mouse watch on the application-wide
// message handler, the bars' and the cursor's timers on the control's
// TKivTimer, and the cursor's show counter.
#include "Graphics/Forms.h"
#include "Graphics/KivImage.h"
#include "Photo/PhotoGUI/View/PhotoView.h"
#include "Photo/PhotoGUI/View/VideoPlayerEx.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

namespace {

// The view that watches the mouse; one per process.
TPhotoView* MouseWatcherView = nullptr;

// A runaway counter (a platform that never reaches the goal) stops here.
constexpr int CursorCountSteps = 64;

int64_t TickNow() {
    return static_cast<int64_t>(Platform::Clock().Ticks());
}

bool IsMouseMessage(uint32_t msg) {
    return msg >= W::WM_MOUSEMOVE && msg <= W::WM_MOUSEWHEEL;
}

// The message's point on the screen: the wheel's is already there, the
// others are in their window's client area.
bool ScreenPointOf(const Platform::TMessage& message, int32_t& x, int32_t& y) {
    x = W::LoWord16(message.LParam);
    y = W::HiWord16(message.LParam);
    if (message.Msg == W::WM_MOUSEWHEEL)
        return true;
    const W::TWindow* window = W::TWindow::FromHandle(message.Wnd);
    if (!window)
        return false;
    const W::POINT p = window->ClientToScreen(W::POINT{x, y});
    x = p.x;
    y = p.y;
    return true;
}

}  // namespace

TPhotoView* TPhotoView::MouseWatcher() {
    return MouseWatcherView;
}

TKivTimer* TPhotoView::ControlTimer() const {
    auto* image = dynamic_cast<TKivImage*>(GetControl());
    return image ? image->GetTimer() : nullptr;
}

void TPhotoView::CancelTimers() {
    if (TKivTimer* timer = ControlTimer()) {
        timer->Remove(TKivTimerEvent::Bind(this, &TPhotoView::CursorTimeout));
        timer->Remove(TKivTimerEvent::Bind(this, &TPhotoView::BarsTimeout));
        timer->Remove(TKivTimerEvent::Bind(this, &TPhotoView::DeferredShow));
        timer->Remove(TKivTimerEvent::Bind(this, &TPhotoView::NoticeTimeout));
    }
}

bool TPhotoView::CursorTimerPending() const {
    TKivTimer* timer = ControlTimer();
    return timer &&
           timer->Contains(TKivTimerEvent::Bind(const_cast<TPhotoView*>(this), &TPhotoView::CursorTimeout));
}

bool TPhotoView::BarsTimerPending() const {
    TKivTimer* timer = ControlTimer();
    return timer &&
           timer->Contains(TKivTimerEvent::Bind(const_cast<TPhotoView*>(this), &TPhotoView::BarsTimeout));
}

bool TPhotoView::SlideshowRunning() const {
    return SlideshowQuery && SlideshowQuery();
}

// ------------------------------------------------------------------- bars

void TPhotoView::ShowBars(bool show) {
    if (m_VideoPlayer) {
        // PC carries the bars in the two bar windows; TV (and PC once the
        // bar windows exist) keeps a status box, hidden in PC.
        if (!Present() && !m_VideoPlayer->TopBarWindow())
            m_VideoPlayer->CreateBarWindows();
        else if (!m_VideoPlayer->StatusWindow())
            m_VideoPlayer->CreateStatusWindow();
    }
    CancelBarsTimer();
    SetBarsShown(show);
    // The wait starts once the bars are in: a slide takes its own time.
    if (TKivTimer* timer = ControlTimer(); timer && show)
        timer->Add(m_Entries, TickNow() + m_StatusbarTimeoutMs,
                   TKivTimerEvent::Bind(this, &TPhotoView::BarsTimeout), 0);
}

void TPhotoView::SetBarsShown(bool value) {
    if (value == m_BarsShown)
        return;
    m_BarsShown = value;
    if (!value && m_VideoPlayer)
        m_VideoPlayer->SlideBars(false);
    UpdateBars();
    if (value && m_VideoPlayer)
        m_VideoPlayer->SlideBars(true);
}

void TPhotoView::UpdateBars() {
    if (m_VideoPlayer) {
        if (Present())
            UpdateVideoBarsTv();
        else
            UpdateVideoBarsPc();
        return;
    }
    // Without a video only the PC header's place and the cursor change.
    if (Present())
        return;
    PutIn(m_PcHeader, m_HeaderBar);
    HideCursor(SlideshowRunning());
}

void TPhotoView::CancelBarsTimer() {
    if (TKivTimer* timer = ControlTimer())
        timer->Remove(TKivTimerEvent::Bind(this, &TPhotoView::BarsTimeout));
}

void TPhotoView::BarsTimeout(TObject*, int64_t, intptr_t) {
    if (m_VideoPlayer)
        m_VideoPlayer->SlideDuration = Present() ? 0 : BarsSlideMs;
    SetBarsShown(false);
    if (m_VideoPlayer)
        m_VideoPlayer->SlideDuration = 0;
}

// ----------------------------------------------------------------- cursor

void TPhotoView::RestartCursorTimer() {
    TKivTimer* timer = ControlTimer();
    if (!timer)
        return;
    const auto event = TKivTimerEvent::Bind(this, &TPhotoView::CursorTimeout);
    timer->Remove(event);
    timer->Add(m_Entries, TickNow() + m_StatusbarTimeoutMs, event, 0);
}

void TPhotoView::CursorTimeout(TObject*, int64_t, intptr_t) {
    if (m_ViewMode == uint8_t(TPhotoViewMode::Photo) && SlideshowRunning())
        HideCursor(true);
}

void TPhotoView::HideCursor(bool hide) {
    if (Present())
        return;
    // The counter is the platform's; a failure there leaves the cursor as it is.
    try {
        if (hide) {
            for (int i = 0; i < CursorCountSteps && W::CursorShowCount() >= 0; ++i)
                W::ShowCursor(W::TCursorShow::Hide);
        } else {
            for (int i = 0; i < CursorCountSteps && W::CursorShowCount() <= 0; ++i)
                W::ShowCursor(W::TCursorShow::Show);
        }
    } catch (...) {
    }
}

// ------------------------------------------------------------ mouse watch

void TPhotoView::SetMouseWatch(bool enable) {
    HideCursor(enable);
    if (enable)
        InstallMouseHook();
    else
        RemoveMouseHook();
}

void TPhotoView::InstallMouseHook() {
    if (m_HookInstalled)
        return;
    // One watcher per process: a second view takes the watch over.
    if (MouseWatcherView && MouseWatcherView != this)
        MouseWatcherView->RemoveMouseHook();
    TApplication& application = Application();
    m_PreviousOnMessage = application.OnMessage;
    application.OnMessage = TApplicationMessageEvent::Bind(this, &TPhotoView::MouseMessage);
    MouseWatcherView = this;
    m_HookInstalled = true;
}

void TPhotoView::RemoveMouseHook() {
    if (!m_HookInstalled)
        return;
    TApplication& application = Application();
    // Whoever replaced the handler after us keeps ours as its previous one
    // and puts it back later; only a handler that is still ours is undone.
    if (application.OnMessage == TApplicationMessageEvent::Bind(this, &TPhotoView::MouseMessage))
        application.OnMessage = m_PreviousOnMessage;
    m_PreviousOnMessage = TApplicationMessageEvent();
    if (MouseWatcherView == this)
        MouseWatcherView = nullptr;
    m_HookInstalled = false;
    m_LastMouseX = m_LastMouseY = -1;
}

void TPhotoView::MouseMessage(Platform::TMessage& message, bool& handled) {
    int32_t x = 0, y = 0;
    if (m_HookInstalled && IsMouseMessage(message.Msg) && ScreenPointOf(message, x, y)) {
        // Kept as the watch always was: X counts for moves only, Y for any
        // mouse message.
        const bool press = message.Msg == W::WM_LBUTTONDOWN || message.Msg == W::WM_LBUTTONUP;
        const bool movedX = message.Msg == W::WM_MOUSEMOVE && m_LastMouseX != -1 && x != m_LastMouseX;
        const bool movedY = m_LastMouseY != -1 && y != m_LastMouseY;
        m_LastMouseX = x;
        m_LastMouseY = y;
        if (press || movedX || movedY) {
            if (m_VideoPlayer)
                m_VideoPlayer->SlideDuration = BarsSlideMs;
            ShowBars(true);
            RestartCursorTimer();
            HideCursor(false);
            if (m_VideoPlayer)
                m_VideoPlayer->SlideDuration = 0;
        }
    }
    const TApplicationMessageEvent next = m_PreviousOnMessage;
    if (next)
        next(message, handled);
}
