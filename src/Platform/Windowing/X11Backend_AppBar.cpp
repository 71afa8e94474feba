// The application bar's window properties on X11: the window type, the
// strut a dock keeps free at its screen edge, and the class other programs
// find the bar's window by; and what the window manager says of the
// foreground window's full-screen state.

#include <X11/Xatom.h>

#include <algorithm>

#include "Platform/Windowing/AppBar.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

void TX11Window::SetDesktopRole(const TDesktopRole& role) {
    TWindow::SetDesktopRole(role);
    if (!m_XWindow)
        return;
    Display* d = m_Backend.Dpy();
    const char* typeName = "_NET_WM_WINDOW_TYPE_NORMAL";
    switch (role.Type) {
        case TWindowType::Dock:
            typeName = "_NET_WM_WINDOW_TYPE_DOCK";
            break;
        case TWindowType::Desktop:
            typeName = "_NET_WM_WINDOW_TYPE_DESKTOP";
            break;
        case TWindowType::Dialog:
            typeName = "_NET_WM_WINDOW_TYPE_DIALOG";
            break;
        case TWindowType::Utility:
            typeName = "_NET_WM_WINDOW_TYPE_UTILITY";
            break;
        case TWindowType::Normal:
            break;
    }
    Atom type = m_Backend.AtomOf(typeName);
    XChangeProperty(d, m_XWindow, m_Backend.AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    Atom partial = m_Backend.AtomOf("_NET_WM_STRUT_PARTIAL"), strut = m_Backend.AtomOf("_NET_WM_STRUT");
    if (role.Strut <= 0) {
        XDeleteProperty(d, m_XWindow, partial);
        XDeleteProperty(d, m_XWindow, strut);
    } else {
        // left, right, top, bottom, then the start and end of each edge's strip.
        long values[12] = {};
        const int edge = role.Edge == TStrutEdge::Left ? 0 : 1;
        values[edge] = role.Strut;
        values[4 + 2 * edge] = role.StrutStart;
        values[5 + 2 * edge] = role.StrutEnd;
        XChangeProperty(d, m_XWindow, partial, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values), 12);
        XChangeProperty(d, m_XWindow, strut, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values), 4);
    }
    XFlush(d);
}

void TX11Window::SetClassName(const std::string& name) {
    TWindow::SetClassName(name);
    if (!m_XWindow)
        return;
    std::string className = name;
    XClassHint classHint{className.data(), className.data()};
    XSetClassHint(m_Backend.Dpy(), m_XWindow, &classHint);
    XFlush(m_Backend.Dpy());
}

}  // namespace Platform::Windowing::X11

namespace Platform::Windowing {

TFullScreenHint ForegroundFullScreenHint(TBackend& backend) {
    X11::TX11Backend* x11 = X11::AsX11(backend);
    if (!x11)
        return TFullScreenHint::Unknown;
    const Atom fullScreen = x11->AtomOf("_NET_WM_STATE_FULLSCREEN");
    if (!x11->WindowManagerSupports(fullScreen))
        return TFullScreenHint::Unknown;
    const TDesktopWindow foreground = x11->GetForegroundWindow();
    if (foreground == 0)
        return TFullScreenHint::Unknown;
    // The manager keeps the state on the client window, which is what
    // _NET_ACTIVE_WINDOW names.
    const std::vector<unsigned long> states =
        x11->Property32(static_cast<::Window>(foreground), x11->AtomOf("_NET_WM_STATE"), XA_ATOM);
    return std::find(states.begin(), states.end(), fullScreen) != states.end() ? TFullScreenHint::FullScreen
                                                                               : TFullScreenHint::Windowed;
}

}  // namespace Platform::Windowing
