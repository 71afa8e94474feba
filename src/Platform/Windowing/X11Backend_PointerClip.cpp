// TX11Backend continued: the pointer clip. X confines a pointer only
// during a grab, to a viewable window: the clip is an input-only window of
// the rectangle, kept at the bottom of the stack so that it never takes
// input from the windows above it, and a pointer grab confined to it whose
// events still go to the program's own windows (owner events).

#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

bool TX11Backend::ClipCursor(const RECT* rect) {
    Display* d = Dpy();
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
        if (m_ClipWindow) {
            XUngrabPointer(d, CurrentTime);
            XDestroyWindow(d, m_ClipWindow);
            m_ClipWindow = 0;
            XFlush(d);
        }
        return rect == nullptr;
    }
    unsigned width = static_cast<unsigned>(rect->right - rect->left);
    unsigned height = static_cast<unsigned>(rect->bottom - rect->top);
    if (!m_ClipWindow) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        m_ClipWindow = XCreateWindow(d, Root(), rect->left, rect->top, width, height, 0, CopyFromParent,
                                     InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
    } else {
        XMoveResizeWindow(d, m_ClipWindow, rect->left, rect->top, width, height);
    }
    XMapWindow(d, m_ClipWindow);
    XLowerWindow(d, m_ClipWindow);
    int result = XGrabPointer(d, m_ClipWindow, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                              GrabModeAsync, GrabModeAsync, m_ClipWindow, None, CurrentTime);
    XFlush(d);
    m_ClipRect = *rect;
    return result == GrabSuccess;
}

bool TX11Backend::GetClipCursor(RECT& rect) {
    if (m_ClipWindow)
        rect = m_ClipRect;
    return m_ClipWindow != 0;
}

}  // namespace Platform::Windowing::X11
