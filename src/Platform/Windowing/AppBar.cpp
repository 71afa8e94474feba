#include "Platform/Windowing/AppBar.h"

namespace Platform::Windowing {

namespace {
constexpr uintptr_t SlideTimerId = 1;
}

TAppBar::TAppBar(TWindow& window, TAppBarListener& listener) : m_Window(window), m_Listener(listener) {
    TWindowStyles styles = m_Window.Styles();
    styles.Borderless = true;
    styles.TopMost = true;
    styles.ToolWindow = true;
    m_Window.SetStyles(styles);
    ApplyRole();
}

TAppBar::~TAppBar() {
    SetSlideTimer(false);
    m_Timer.Destroy();
}

void TAppBar::ApplyRole() {
    TDesktopRole role;
    role.Type = TWindowType::Dock;
    role.Edge = m_Edge;
    if (m_Place == TAppBarPlace::Docked && m_Strip > 0) {
        const RECT screen = Backend().GetScreenRect();
        role.Strut = m_Strip;
        role.StrutStart = screen.top;
        role.StrutEnd = screen.bottom - 1;
    }
    if (!(role == m_Window.DesktopRole()))
        m_Window.SetDesktopRole(role);
}

void TAppBar::SetPlace(TAppBarPlace place) {
    m_Place = place;
    ApplyRole();
}

void TAppBar::SetEdge(TStrutEdge edge) {
    m_Edge = edge;
    ApplyRole();
}

void TAppBar::ReserveStrip(int32_t width) {
    m_Strip = width > 0 ? width : 0;
    ApplyRole();
}

bool TAppBar::EdgeTaken(int) const {
    // An X11 desktop has no auto-hiding bars of other programs to ask about;
    // docks of other programs reserve their struts instead.
    return false;
}

void TAppBar::SetSlideTimer(bool enabled) {
    if (enabled == m_SlideTimer)
        return;
    if (enabled) {
        if (!m_Timer.Handle() && !m_Timer.Create(*this))
            return;
        SetTimer(m_Timer.Handle(), SlideTimerId, SlideTimerMs);
    } else if (m_Timer.Handle()) {
        KillTimer(m_Timer.Handle(), SlideTimerId);
    }
    m_SlideTimer = enabled;
}

void TAppBar::CheckFullScreen() {
    TBackend& backend = Backend();
    bool fullScreen = false;
    if (backend.GetForegroundWindow() != m_Window.DesktopWindow()) {
        switch (ForegroundFullScreenHint(backend)) {
            case TFullScreenHint::FullScreen:
                fullScreen = true;
                break;
            case TFullScreenHint::Windowed:
                break;
            case TFullScreenHint::Unknown:
                fullScreen = backend.ForegroundCoversMonitor(backend.MonitorFromWindow(m_Window));
                break;
        }
    }
    if (fullScreen == m_FullScreen)
        return;
    m_FullScreen = fullScreen;
    m_Listener.AppBarFullScreenApp(fullScreen);
}

void TAppBar::HandleMessage(TMessage& message) {
    if (message.Msg != WM_TIMER || message.WParam != SlideTimerId)
        return;
    CheckFullScreen();
    m_Listener.AppBarPoll();
}

}  // namespace Platform::Windowing
