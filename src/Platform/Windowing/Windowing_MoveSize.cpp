// Moving and sizing a top-level window by its hit test's answer, and the
// coordinate maps through child windows. The window manager runs the move
// where it offers one (the backend's StartNativeMoveSize); otherwise the
// window follows the pointer itself, through a pointer grab (SetCapture) that
// routes every pointer message here until the left button is released.

#include <algorithm>
#include <climits>

#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

namespace {

// The own move or size in progress; main thread.
struct TMoveSize {
    TWindow* Window = nullptr;  // non-owning; the window ends it when it goes
    LRESULT Hit = 0;
    POINT Start;    // the press, screen coordinates
    RECT Bounds{};  // the window's bounds at the press
};
TMoveSize g_MoveSize;

// The arrows over an edge; crDefault elsewhere.
int16_t EdgeCursorOf(LRESULT hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            return crSizeWE;
        case HTTOP:
        case HTBOTTOM:
            return crSizeNS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return crSizeNWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return crSizeNESW;
        default:
            return crDefault;
    }
}

bool IsMoveSizeHit(LRESULT hit) {
    return hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
}

// The bounds the pointer at p gives: the edges the hit names follow it, and
// the size stays at least minimum (the opposite edge holds still).
RECT TrackedBounds(const TMoveSize& session, POINT p, POINT minimum) {
    RECT r = session.Bounds;
    const int32_t dx = p.x - session.Start.x, dy = p.y - session.Start.y;
    if (session.Hit == HTCAPTION)
        return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    const LRESULT h = session.Hit;
    if (h == HTLEFT || h == HTTOPLEFT || h == HTBOTTOMLEFT)
        r.left = std::min(r.left + dx, r.right - minimum.x);
    if (h == HTRIGHT || h == HTTOPRIGHT || h == HTBOTTOMRIGHT)
        r.right = std::max(r.right + dx, r.left + minimum.x);
    if (h == HTTOP || h == HTTOPLEFT || h == HTTOPRIGHT)
        r.top = std::min(r.top + dy, r.bottom - minimum.y);
    if (h == HTBOTTOM || h == HTBOTTOMLEFT || h == HTBOTTOMRIGHT)
        r.bottom = std::max(r.bottom + dy, r.top + minimum.y);
    return r;
}

}  // namespace

POINT TWindow::ClientToScreen(POINT p) const {
    for (const TWindow* w = this; w; w = w->m_Parent) {
        p.x += w->m_Left;
        p.y += w->m_Top;
    }
    return p;
}

POINT TWindow::ScreenToClient(POINT p) const {
    for (const TWindow* w = this; w; w = w->m_Parent) {
        p.x -= w->m_Left;
        p.y -= w->m_Top;
    }
    return p;
}

POINT TWindow::NativeCursorPos() const {
    return Backend().GetCursorPos();
}

TWindow* TWindow::MoveSizeWindow() {
    return g_MoveSize.Window;
}

bool TWindow::BeginMoveSize(POINT client) {
    TWindow* top = this;
    while (top->m_Parent) top = top->m_Parent;
    if (top->m_HitTesting != THitTesting::On)
        return false;
    const POINT screen = ClientToScreen(client);
    TMessage hit{top->Handle(), WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y), HTCLIENT};
    top->m_Listener.HandleMessage(hit);
    if (!IsMoveSizeHit(hit.Result))
        return false;
    MINMAXINFO info{};
    info.ptMinTrackSize = POINT{1, 1};
    info.ptMaxTrackSize = POINT{INT16_MAX, INT16_MAX};
    TMessage minMax{top->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), 0};
    top->m_Listener.HandleMessage(minMax);
    top->m_MinTrack = POINT{std::max(1, info.ptMinTrackSize.x), std::max(1, info.ptMinTrackSize.y)};
    if (top->StartNativeMoveSize(hit.Result, screen))
        return true;
    g_MoveSize = TMoveSize{top, hit.Result, screen, top->GetBoundsRect()};
    top->SetCapture();
    return true;
}

void TWindow::TrackEdgeCursor(POINT client) {
    TWindow* top = this;
    while (top->m_Parent) top = top->m_Parent;
    int16_t edge = crDefault;
    if (top->m_HitTesting == THitTesting::On) {
        const POINT screen = ClientToScreen(client);
        TMessage hit{top->Handle(), WM_NCHITTEST, 0, MakeLParam(screen.x, screen.y), HTCLIENT};
        top->m_Listener.HandleMessage(hit);
        edge = EdgeCursorOf(hit.Result);
    }
    if (edge == m_EdgeCursor)
        return;
    m_EdgeCursor = edge;
    ShowCursor(EffectiveCursor());
}

bool TWindow::TrackMoveSize(uint32_t msg, WPARAM wParam) {
    const TMoveSize session = g_MoveSize;
    const TWindow* top = this;
    while (top->m_Parent) top = top->m_Parent;
    if (!session.Window || top != session.Window)
        return false;
    // A motion without the button means its release went elsewhere: the
    // move ends where the last motion left the window.
    const bool lostRelease = msg == WM_MOUSEMOVE && !(wParam & MK_LBUTTON);
    if (!lostRelease && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP)) {
        TWindow* window = session.Window;
        const RECT r = TrackedBounds(session, window->NativeCursorPos(), window->m_MinTrack);
        const RECT now = window->GetBoundsRect();
        if (r.left != now.left || r.top != now.top || r.right != now.right || r.bottom != now.bottom)
            window->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (lostRelease || msg == WM_LBUTTONUP) {
        g_MoveSize = TMoveSize{};
        if (CaptureWindow() == session.Window)
            ReleaseCapture();
    }
    return true;
}

void TWindow::EndMoveSize(const TWindow* window) {
    if (g_MoveSize.Window == window)
        g_MoveSize = TMoveSize{};
}

}  // namespace Platform::Windowing
