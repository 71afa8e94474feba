// A move or size the hit test started, handed to the window manager through
// _NET_WM_MOVERESIZE where it lists that message as supported; without one
// the window runs it itself (Windowing_MoveSize.cpp) on a pointer grab.

#include <X11/Xatom.h>

#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

namespace {

// _NET_WM_MOVERESIZE's directions.
constexpr long SizeTopLeft = 0, SizeTop = 1, SizeTopRight = 2, SizeRight = 3, SizeBottomRight = 4,
               SizeBottom = 5, SizeBottomLeft = 6, SizeLeft = 7, Move = 8;
constexpr long SourceApplication = 1;

long DirectionOf(LRESULT hit) {
    switch (hit) {
        case HTTOPLEFT:
            return SizeTopLeft;
        case HTTOP:
            return SizeTop;
        case HTTOPRIGHT:
            return SizeTopRight;
        case HTRIGHT:
            return SizeRight;
        case HTBOTTOMRIGHT:
            return SizeBottomRight;
        case HTBOTTOM:
            return SizeBottom;
        case HTBOTTOMLEFT:
            return SizeBottomLeft;
        case HTLEFT:
            return SizeLeft;
        default:
            return Move;
    }
}

}  // namespace

bool TX11Backend::WindowManagerSupports(Atom feature) {
    if (!HasWindowManager())
        return false;
    for (unsigned long atom : Property32(m_Root, AtomOf("_NET_SUPPORTED"), XA_ATOM))
        if (atom == feature)
            return true;
    return false;
}

bool TX11Window::StartNativeMoveSize(LRESULT hit, POINT screen) {
    Atom moveResize = m_Backend.AtomOf("_NET_WM_MOVERESIZE");
    if (!m_XWindow || !m_Backend.WindowManagerSupports(moveResize))
        return false;
    Display* d = m_Backend.Dpy();
    // The manager reads the smallest size from the hints.
    RECT r = GetBoundsRect();
    SetSizeHints(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // The press's implicit grab would keep the manager from grabbing the pointer.
    XUngrabPointer(d, CurrentTime);
    m_Backend.SendRootMessage(m_XWindow, moveResize, screen.x, screen.y, DirectionOf(hit), Button1,
                              SourceApplication);
    XFlush(d);
    return true;
}

POINT TX11Window::NativeCursorPos() const {
    return m_Backend.GetCursorPos();
}

}  // namespace Platform::Windowing::X11
