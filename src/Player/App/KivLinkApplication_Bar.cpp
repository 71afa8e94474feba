// TKivLinkApplication: the application bar's overrides, the foreground and
// the stacking of the panel's windows, and the form's other messages.

#include "Graphics/TriangleFormUnit.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/Power/Power.h"
#include "Platform/Windowing/MediaKeys.h"
#include "Player/App/KivLinkApplication.h"
#include "Player/Forms/TransparentUnit.h"
#include "Player/Nodes/IpcVelmor.h"

namespace W = Platform::Windowing;

namespace {

constexpr uint32_t WM_WTSSESSION_CHANGE = 0x02B1;

const char* PowerEventName(Platform::WPARAM event) {
    static const char* const Names[] = {
        "PBT_APMQUERYSUSPEND",       "PBT_APMQUERYSTANDBY",      "PBT_APMQUERYSUSPENDFAILED",
        "PBT_APMQUERYSTANDBYFAILED", "PBT_APMSUSPEND",           "PBT_APMSTANDBY",
        "PBT_APMRESUMECRITICAL",     "PBT_APMRESUMESUSPEND",     "PBT_APMRESUMESTANDBY",
        "PBT_APMBATTERYLOW",         "PBT_APMPOWERSTATUSCHANGE", "PBT_APMOEMEVENT"};
    return event < 12 ? Names[event] : "Unknown";
}

}  // namespace

// ---- the bar ----

bool TKivLinkApplication::EdgeTaken(int edge) {
    return m_AppBar && m_AppBar->EdgeTaken(edge);
}

void TKivLinkApplication::SetBarFloating(bool floating) {
    if (m_AppBar)
        m_AppBar->SetPlace(floating ? W::TAppBarPlace::Floating : W::TAppBarPlace::Docked);
}

void TKivLinkApplication::ReserveStrip(int32_t dockSize, int32_t) {
    if (!m_AppBar)
        return;
    if (m_Panel)
        m_AppBar->SetEdge(m_Panel->GetEdge() == 0 ? W::TStrutEdge::Left : W::TStrutEdge::Right);
    m_AppBar->SetPlace(W::TAppBarPlace::Docked);
    m_AppBar->ReserveStrip(dockSize);
}

void TKivLinkApplication::SetPollTimer(bool enabled) {
    if (m_AppBar)
        m_AppBar->SetSlideTimer(enabled);
}

void TKivLinkApplication::AppBarPoll() {
    if (m_Panel && m_PanelReady && m_Panel->GetShown() && !m_Panel->Sources()->GetDragging() &&
        !W::IsLeftMouseButtonDown() && Window()) {
        m_AppBar->SetSlideTimer(false);
        const W::POINT p = Window()->ScreenToClient(W::Backend().GetCursorPos());
        m_Panel->MouseMove(0, p.x, p.y);
    }
    if (m_AppBar)
        m_AppBar->SetSlideTimer(m_Panel && m_Panel->GetShown());
}

void TKivLinkApplication::AppBarForcedToDocked() {
    ShowMessageBox(this, Caption(), GetString(TTextId::VelmorBothEdgesTaken), TMessageBoxKind::Error);
    Terminate();
}

void TKivLinkApplication::AppBarFullScreenApp(bool fullScreen) {
    DWriteLn(this, "AbnFullScreenApp:%d", {fullScreen ? 1 : 0});
    if (fullScreen && fullScreen != m_FullScreenApp)
        Restack();
    m_FullScreenApp = fullScreen;
}

// ---- foreground and stacking ----

void TKivLinkApplication::PostRestack() {
    Platform::PostMessage(Handle(), RestackMessage, 0, 0);
}

void TKivLinkApplication::Restack() {
    W::TWindow* window = Window();
    if (!window)
        return;
    W::TBackend& backend = W::Backend();
    const bool shrink = m_Panel && m_Panel->GetShrinkDesktop();
    backend.SetWindowPos(window->DesktopWindow(), shrink ? W::HWND_TOP : W::HWND_TOPMOST);
    if (!m_Panel)
        return;
    W::TDesktopWindow after = window->DesktopWindow();
    if (TTransparentForm* transparent = m_Panel->Transparent(); transparent && transparent->Window()) {
        backend.SetWindowPos(transparent->Window()->DesktopWindow(), after);
        after = transparent->Window()->DesktopWindow();
    }
    if (TTriangleForm* triangle = m_Panel->Triangle(); triangle && triangle->Window())
        backend.SetWindowPos(triangle->Window()->DesktopWindow(), after);
}

void TKivLinkApplication::BringToForeground() {
    W::TWindow* window = Window();
    if (!m_Panel || !m_PanelNode || !window)
        return;
    W::TBackend& backend = W::Backend();
    const W::TDesktopWindow foreground = backend.GetForegroundWindow();
    TTriangleForm* triangle = m_Panel->Triangle();
    if (foreground == window->DesktopWindow() ||
        (triangle && triangle->Window() && foreground == triangle->Window()->DesktopWindow())) {
        m_PreviousForeground = 0;
        m_Panel->SlideAuto(TVelmor::TForce::Yes, TVelmor::TShow::Yes);
        return;
    }
    m_PreviousForeground = foreground;
    Restack();
    // A click synthesised at a screen position lands in whatever window lies
    // there (the bar may float or be covered): ask for the activation
    // instead; its WM_ACTIVATE shows the panel.
    m_FrontClickPending = true;
    window->Activate();
}

void TKivLinkApplication::RestoreForeground() {
    const W::TDesktopWindow previous = m_PreviousForeground;
    m_PreviousForeground = 0;
    W::TWindow* window = Window();
    if (!window || previous == 0)
        return;
    W::TBackend& backend = W::Backend();
    if (backend.GetForegroundWindow() != window->DesktopWindow())
        return;
    if (TSources* sources = m_Panel ? m_Panel->Sources() : nullptr)
        if (TSource* active = sources->GetActiveSource(); active && active->HasWindow())
            return;  // the active source keeps the foreground it took
    if (backend.IsWindow(previous))
        backend.SetForegroundWindow(previous);
}

// ---- the form's messages ----

void TKivLinkApplication::PanelMouse(Platform::TMessage& message) {
    if (!m_Panel)
        return;
    const int32_t x = W::LoWord16(message.LParam), y = W::HiWord16(message.LParam);
    const W::TWindow* window = Window();
    const TShiftState shift = window ? static_cast<TShiftState>(window->ShiftState()) : 0;
    switch (message.Msg) {
        case W::WM_MOUSEMOVE:
            m_Panel->MouseMove(shift, x, y);
            break;
        case W::WM_LBUTTONDOWN:
            m_Panel->MouseDown(TMouseButton::mbLeft, shift, x, y);
            break;
        case W::WM_LBUTTONUP:
            m_Panel->MouseUp(TMouseButton::mbLeft, shift, x, y);
            m_Panel->Click();
            break;
        default:
            break;
    }
}

void TKivLinkApplication::PowerBroadcast(Platform::TMessage& message) {
    DWriteLn(this, "WmPower: %s", {std::string(PowerEventName(message.WParam))});
    if (message.WParam == Platform::PBT_APMSUSPEND && m_Panel && m_PanelReady)
        m_Panel->SlideAuto(TVelmor::TForce::Yes, TVelmor::TShow::No);
}

void TKivLinkApplication::WndProc(Platform::TMessage& message, bool& handled) {
    switch (message.Msg) {
        case W::WM_PAINT:
            if (m_Panel) {
                handled = true;
                m_Panel->Paint();
                return;
            }
            break;
        case W::WM_ERASEBKGND:
            handled = true;
            message.Result = 1;
            return;
        case W::WM_ACTIVATE:
            if (m_Panel && m_PanelReady) {
                if ((message.WParam & 0xFFFF) != W::WA_INACTIVE) {
                    PostRestack();
                    if (m_FrontClickPending) {
                        m_FrontClickPending = false;
                        m_Panel->SlideAuto(TVelmor::TForce::Yes, TVelmor::TShow::Yes);
                    }
                } else {
                    m_Panel->MouseUp(TMouseButton::mbLeft, 0, TVelmor::Nowhere, TVelmor::Nowhere);
                    m_PreviousForeground = 0;
                }
            }
            break;
        case RestackMessage:
            handled = true;
            Restack();
            return;
        case PanelMessage:
            handled = true;
            if (m_Panel)
                m_Panel->HandlePanelMessage(static_cast<uintptr_t>(message.WParam),
                                            static_cast<intptr_t>(message.LParam));
            return;
        case W::WM_DISPLAYCHANGE:
            if (m_Panel && m_PanelReady) {
                m_Panel->Dock(m_Panel->GetEdge());
                m_Panel->Invalidate();
            }
            break;
        case Platform::WM_POWERBROADCAST:
            handled = true;
            PowerBroadcast(message);
            return;
        case Platform::WM_QUERYENDSESSION:
            handled = true;
            QueryEndSession((static_cast<uint64_t>(message.LParam) & 0x80000000u) != 0);
            message.Result = 1;
            return;
        case Platform::WM_ENDSESSION:
            handled = true;
            message.Result = 0;
            return;
        case WM_WTSSESSION_CHANGE:
            handled = true;
            return;
        case W::WM_APPCOMMAND: {
            if (!SourcesIfReady())
                break;
            const int32_t command = W::AppCommandOf(message.LParam);
            DWriteLn(this, "WmAppCommand: %s", {std::string(AppCommandName(command))});
            handled = true;
            message.Result = RunMediaAction(MediaActionOf(command)) ? 1 : 0;
            return;
        }
        case W::WM_MOUSEMOVE:
        case W::WM_LBUTTONDOWN:
        case W::WM_LBUTTONUP:
        case W::WM_RBUTTONDOWN:
        case W::WM_RBUTTONUP:
            if (m_Panel) {
                handled = true;
                PanelMouse(message);
                return;
            }
            break;
        default:
            break;
    }
    TForm::WndProc(message, handled);
}
