// What smoke tests read back from the server, and the input they make
// through XTest: none of it is used by the programs.

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <ctime>

#include "Platform/System/Clock.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing {

bool X11CaptureWindow(TBackend& backend, const TWindow& window, std::vector<uint32_t>& pixels) {
    auto* x11 = dynamic_cast<X11::TX11Backend*>(&backend);
    auto* w = dynamic_cast<const X11::TX11Window*>(&window);
    if (!x11 || !w || window.ClientWidth() <= 0 || window.ClientHeight() <= 0)
        return false;
    XSync(x11->Dpy(), False);
    XImage* image = XGetImage(x11->Dpy(), w->XWindow(), 0, 0, static_cast<unsigned>(window.ClientWidth()),
                              static_cast<unsigned>(window.ClientHeight()), AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels.resize(static_cast<size_t>(window.ClientWidth()) * window.ClientHeight());
    for (int y = 0; y < window.ClientHeight(); ++y)
        for (int x = 0; x < window.ClientWidth(); ++x)
            pixels[static_cast<size_t>(y) * window.ClientWidth() + x] =
                x11->ColorRefOf(XGetPixel(image, x, y));
    XDestroyImage(image);
    return true;
}

bool X11FakeClick(TBackend& backend, const TWindow& window, int32_t x, int32_t y) {
    auto* x11 = dynamic_cast<X11::TX11Backend*>(&backend);
    return x11 && x11->FakeClick(window, x, y);
}

bool X11FakeKey(TBackend& backend, TWindow& window, const char* keysymName) {
    auto* x11 = dynamic_cast<X11::TX11Backend*>(&backend);
    if (!x11 || !dynamic_cast<X11::TX11Window*>(&window))
        return false;
    window.SetFocus();
    XSync(x11->Dpy(), False);
    return x11->FakeKey(keysymName, TKeyAction::Press) && x11->FakeKey(keysymName, TKeyAction::Release);
}

bool X11WindowFacts(TBackend& backend, const TWindow& window, TX11WindowFacts& facts) {
    auto* x11 = dynamic_cast<X11::TX11Backend*>(&backend);
    auto* w = dynamic_cast<const X11::TX11Window*>(&window);
    if (!x11 || !w)
        return false;
    Display* d = x11->Dpy();
    XSync(d, False);
    facts = TX11WindowFacts{};
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w->XWindow(), x11->AtomOf("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32)
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(d, reinterpret_cast<Atom*>(data)[i]);
                if (name) {
                    facts.States.emplace_back(name);
                    XFree(name);
                }
            }
        XFree(data);
    }
    data = nullptr;
    Atom motifAtom = x11->AtomOf("_MOTIF_WM_HINTS");
    if (XGetWindowProperty(d, w->XWindow(), motifAtom, 0, 5, False, motifAtom, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32 && count >= 3)
            facts.Decorated = (reinterpret_cast<long*>(data)[2]) != 0;
        XFree(data);
    }
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(d, w->XWindow(), &hints, &supplied) && (hints.flags & PMinSize) &&
        (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
        hints.min_height == hints.max_height)
        facts.FixedSize = std::to_string(hints.min_width) + "x" + std::to_string(hints.min_height);
    ::Window transient = 0;
    if (XGetTransientForHint(d, w->XWindow(), &transient) && transient) {
        facts.TransientFor = transient;
        facts.OwnerMatches = window.Owner() && transient == x11->XWindowOf(window.Owner());
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, w->XWindow(), &attributes)) {
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(d, w->XWindow(), x11->Root(), 0, 0, &x, &y, &child);
        facts.Bounds = RECT{x, y, x + attributes.width, y + attributes.height};
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, x11->Root(), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i)
            if (children[i] == w->XWindow())
                facts.StackIndex = static_cast<int>(i);
        if (children)
            XFree(children);
    }
    return true;
}

bool X11WaitMapped(TBackend& backend, const TWindow& window, uint32_t timeoutMs) {
    auto* x11 = dynamic_cast<X11::TX11Backend*>(&backend);
    auto* w = dynamic_cast<const X11::TX11Window*>(&window);
    if (!x11 || !w)
        return false;
    uint64_t deadline = MonotonicTicks() + timeoutMs;
    while (MonotonicTicks() < deadline) {
        XSync(x11->Dpy(), False);
        x11->Drain();
        PumpMessages();
        if (w->Mapped() && w->Exposed())
            return true;
        struct timespec pause {
            0, 5 * 1000 * 1000
        };
        nanosleep(&pause, nullptr);
    }
    return false;
}

bool X11FakeKeyEvent(TBackend& backend, const char* keysymName, TKeyAction action) {
    auto* x11 = X11::AsX11(backend);
    return x11 && x11->FakeKey(keysymName, action);
}

bool X11FakeButtonEvent(TBackend& backend, TKeyAction action) {
    auto* x11 = X11::AsX11(backend);
    return x11 && x11->FakeButton(action);
}

bool X11RootChildren(TBackend& backend, std::vector<TDesktopWindow>& children) {
    auto* x11 = X11::AsX11(backend);
    if (!x11)
        return false;
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x11->Dpy(), x11->Root(), &root, &parent, &list, &count))
        return false;
    children.assign(list, list + count);
    if (list)
        XFree(list);
    return true;
}

bool X11ShapeRectangles(TBackend& backend, const TWindow& window, std::vector<RECT>& rects) {
    auto* x11 = X11::AsX11(backend);
    if (!x11 || !window.DesktopWindow())
        return false;
    int count = 0, ordering = 0;
    XRectangle* list = XShapeGetRectangles(x11->Dpy(), static_cast<::Window>(window.DesktopWindow()),
                                           ShapeBounding, &count, &ordering);
    rects.clear();
    for (int i = 0; list && i < count; ++i)
        rects.push_back(RECT{list[i].x, list[i].y, list[i].x + list[i].width, list[i].y + list[i].height});
    if (list)
        XFree(list);
    return true;
}

bool X11CaptureScreen(TBackend& backend, const RECT& rect, std::vector<uint32_t>& pixels) {
    auto* x11 = X11::AsX11(backend);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (!x11 || width <= 0 || height <= 0)
        return false;
    XSync(x11->Dpy(), False);
    XImage* image = XGetImage(x11->Dpy(), x11->Root(), rect.left, rect.top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = x11->ColorRefOf(XGetPixel(image, x, y));
    XDestroyImage(image);
    return true;
}

bool X11SetRootColour(TBackend& backend, uint32_t colour) {
    auto* x11 = X11::AsX11(backend);
    if (!x11)
        return false;
    XSetWindowBackground(x11->Dpy(), x11->Root(),
                         x11->PixelOf(static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                      static_cast<uint8_t>(colour >> 16)));
    XClearWindow(x11->Dpy(), x11->Root());
    XSync(x11->Dpy(), False);
    return true;
}

bool X11WindowExists(TBackend& backend, TDesktopWindow window) {
    auto* x11 = X11::AsX11(backend);
    if (!x11)
        return false;
    XWindowAttributes attributes{};
    X11::TErrorTrap trap(x11->Dpy());
    Status ok = XGetWindowAttributes(x11->Dpy(), static_cast<::Window>(window), &attributes);
    return !trap.Failed() && ok;
}

}  // namespace Platform::Windowing
