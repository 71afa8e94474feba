// The X11 backend's input shape: what lets the pointer pass through a window.
// The bounding shape (SetRegion) already limits input as well, since the
// server intersects the two.

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

void TX11Window::ApplyInputShape(bool transparent) {
    if (!m_XWindow)
        return;
    Display* d = m_Backend.Dpy();
    if (transparent)
        XShapeCombineRectangles(d, m_XWindow, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    else
        XShapeCombineMask(d, m_XWindow, ShapeInput, 0, 0, None, ShapeSet);
    XFlush(d);
}

}  // namespace Platform::Windowing::X11
