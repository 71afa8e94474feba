// The desktop as the X11 backend sees it: stacking, the foreground, other
// programs' windows and messages to them, regions, parents, minimising and
// layered windows. With an EWMH window manager the requests go to it; without
// one (a bare server such as Xvfb) the backend restacks and focuses itself.
// Every request about a window that may be gone runs in a TErrorTrap.

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>

#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

namespace {

// _NET_WM_STATE message actions.
constexpr long StateRemove = 0;
constexpr long StateAdd = 1;
// The source of a request: a pager, whose requests window managers follow.
constexpr long SourcePager = 2;

}  // namespace

bool TX11Backend::HasWindowManager() {
    Atom check = AtomOf("_NET_SUPPORTING_WM_CHECK");
    std::vector<unsigned long> root = Property32(m_Root, check, XA_WINDOW);
    if (root.empty() || root[0] == 0)
        return false;
    // A window manager that died leaves the root's property behind, pointing
    // at a window that is gone or no longer names itself.
    std::vector<unsigned long> self = Property32(root[0], check, XA_WINDOW);
    return !self.empty() && self[0] == root[0];
}

::Window TX11Backend::XParentOf(::Window w) {
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    TErrorTrap trap(m_Display.get());
    Status ok = XQueryTree(m_Display.get(), w, &rootReturn, &parent, &children, &count);
    if (children)
        XFree(children);
    return trap.Failed() || !ok ? 0 : parent;
}

bool TX11Backend::HasState(::Window w, Atom state) {
    std::vector<unsigned long> states = Property32(w, AtomOf("_NET_WM_STATE"), XA_ATOM);
    return std::find(states.begin(), states.end(), state) != states.end();
}

std::vector<TDesktopWindow> TX11Backend::StackingOrder() {
    std::vector<TDesktopWindow> order;
    if (HasWindowManager()) {
        for (unsigned long w : Property32(m_Root, AtomOf("_NET_CLIENT_LIST_STACKING"), XA_WINDOW))
            order.push_back(w);
        return order;
    }
    Display* d = m_Display.get();
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, m_Root, &rootReturn, &parent, &children, &count))
        return order;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == m_TimeWindow)
            continue;
        XWindowAttributes attributes{};
        TErrorTrap trap(d);
        Status ok = XGetWindowAttributes(d, children[i], &attributes);
        if (!trap.Failed() && ok && attributes.c_class == InputOutput &&
            (attributes.map_state != IsUnmapped || OwnWindow(children[i])))
            order.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return order;
}

bool TX11Backend::SetWindowPos(TDesktopWindow window, TDesktopWindow insertAfter) {
    Display* d = m_Display.get();
    auto w = static_cast<::Window>(window);
    TX11Window* own = OwnWindow(w);
    if (!IsWindow(window))
        return false;
    bool special = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
                   insertAfter == HWND_NOTOPMOST;
    if (!special && !IsWindow(insertAfter))
        return false;
    Atom above = AtomOf("_NET_WM_STATE_ABOVE");
    // The band a window is in: what its state says (this process keeps the
    // state of its own windows up to date, with or without a manager).
    auto setTopMost = [&](bool topMost) {
        if (own) {
            TWindowStyles styles = own->Styles();
            styles.TopMost = topMost;
            own->SetStyles(styles);
        } else if (HasWindowManager()) {
            SendRootMessage(w, AtomOf("_NET_WM_STATE"), topMost ? StateAdd : StateRemove,
                            static_cast<long>(above), 0, SourcePager);
        }
    };
    if (HasWindowManager()) {
        Atom restack = AtomOf("_NET_RESTACK_WINDOW");
        if (insertAfter == HWND_TOPMOST) {
            setTopMost(true);
            SendRootMessage(w, restack, SourcePager, 0, Above);
        } else if (insertAfter == HWND_NOTOPMOST) {
            if (HasState(w, above)) {
                setTopMost(false);
                SendRootMessage(w, restack, SourcePager, 0, Above);
            }
        } else if (insertAfter == HWND_BOTTOM) {
            setTopMost(false);
            SendRootMessage(w, restack, SourcePager, 0, Below);
        } else if (insertAfter == HWND_TOP) {
            SendRootMessage(w, restack, SourcePager, 0, Above);
        } else {
            setTopMost(HasState(static_cast<::Window>(insertAfter), above));
            SendRootMessage(w, restack, SourcePager, static_cast<long>(insertAfter), Below);
        }
        XFlush(d);
        return true;
    }
    // No manager: the same rules over the root's children, applied by
    // putting the window just below its new upper neighbour.
    std::vector<TStackEntry> stack;
    for (TDesktopWindow entry : StackingOrder())
        stack.push_back(TStackEntry{entry, HasState(static_cast<::Window>(entry), above)});
    if (std::none_of(stack.begin(), stack.end(),
                     [window](const TStackEntry& e) { return e.Window == window; }))
        stack.push_back(TStackEntry{window, HasState(w, above)});
    if (!PlaceInStack(stack, window, insertAfter))
        return false;
    auto at = std::find_if(stack.begin(), stack.end(),
                           [window](const TStackEntry& e) { return e.Window == window; });
    if (own && own->Styles().TopMost != at->TopMost)
        setTopMost(at->TopMost);
    TErrorTrap trap(d);
    if (at + 1 == stack.end()) {
        XRaiseWindow(d, w);
    } else {
        XWindowChanges changes{};
        changes.sibling = static_cast<::Window>((at + 1)->Window);
        changes.stack_mode = Below;
        XConfigureWindow(d, w, CWSibling | CWStackMode, &changes);
    }
    return !trap.Failed();
}

TDesktopWindow TX11Backend::GetForegroundWindow() {
    if (HasWindowManager()) {
        std::vector<unsigned long> active = Property32(m_Root, AtomOf("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        return active.empty() ? 0 : active[0];
    }
    Display* d = m_Display.get();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == m_Root)
        return 0;
    // The focus may sit in a child: the foreground is its top-level window.
    for (int depth = 0; depth < 64; ++depth) {
        ::Window parent = XParentOf(focus);
        if (parent == 0)
            return 0;
        if (parent == m_Root)
            return focus;
        focus = parent;
    }
    return 0;
}

bool TX11Backend::SetForegroundWindow(TDesktopWindow window) {
    auto w = static_cast<::Window>(window);
    if (TX11Window* own = OwnWindow(w)) {
        own->SetFocus();
        return true;
    }
    if (!IsWindow(window))
        return false;
    Display* d = m_Display.get();
    if (HasWindowManager()) {
        SendRootMessage(w, AtomOf("_NET_ACTIVE_WINDOW"), SourcePager, CurrentTime, 0);
        XFlush(d);
        return true;
    }
    TErrorTrap trap(d);
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    return !trap.Failed();
}

TDesktopWindowInfo TX11Backend::GetWindowInfo(TDesktopWindow window) {
    TDesktopWindowInfo info;
    Display* d = m_Display.get();
    auto w = static_cast<::Window>(window);
    // Ids that do not fit an X resource id are no window (and would not
    // survive the protocol's 29 bits).
    if (window == 0 || window > 0x1FFFFFFFu)
        return info;
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    ::Window child = 0;
    XClassHint classHint{};
    {
        TErrorTrap trap(d);
        Status ok = XGetWindowAttributes(d, w, &attributes);
        if (trap.Failed() || !ok)
            return info;
        XTranslateCoordinates(d, w, m_Root, 0, 0, &x, &y, &child);
        Status hasClass = XGetClassHint(d, w, &classHint);
        bool failed = trap.Failed();
        if (hasClass && !failed && classHint.res_class)
            info.ClassName = classHint.res_class;
        if (classHint.res_name)
            XFree(classHint.res_name);
        if (classHint.res_class)
            XFree(classHint.res_class);
        if (failed)
            return info;
    }
    info.Valid = true;
    info.Bounds = RECT{x, y, x + attributes.width, y + attributes.height};
    {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        TErrorTrap trap(d);
        int status = XGetWindowProperty(d, w, AtomOf("_NET_WM_NAME"), 0, 1024, False, AtomOf("UTF8_STRING"),
                                        &actual, &format, &count, &after, &data);
        if (!trap.Failed() && status == Success && data && format == 8)
            info.Title.assign(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
        if (info.Title.empty()) {
            char* name = nullptr;
            TErrorTrap fetch(d);
            Status ok = XFetchName(d, w, &name);
            if (!fetch.Failed() && ok && name)
                info.Title = name;
            if (name)
                XFree(name);
        }
    }
    std::vector<unsigned long> types = Property32(w, AtomOf("_NET_WM_WINDOW_TYPE"), XA_ATOM);
    if (!types.empty()) {
        if (types[0] == AtomOf("_NET_WM_WINDOW_TYPE_DOCK"))
            info.Type = TWindowType::Dock;
        else if (types[0] == AtomOf("_NET_WM_WINDOW_TYPE_DESKTOP"))
            info.Type = TWindowType::Desktop;
        else if (types[0] == AtomOf("_NET_WM_WINDOW_TYPE_DIALOG"))
            info.Type = TWindowType::Dialog;
        else if (types[0] == AtomOf("_NET_WM_WINDOW_TYPE_UTILITY"))
            info.Type = TWindowType::Utility;
    }
    // The suite knows the task bar by its class name; on this desktop it is
    // the panel's dock window.
    if (info.Type == TWindowType::Dock)
        info.ClassName = TaskBarClassName;
    info.TopMost = HasState(w, AtomOf("_NET_WM_STATE_ABOVE"));
    return info;
}

TDesktopWindow TX11Backend::FindWindow(const std::string& className, const std::string& title) {
    std::vector<TDesktopWindow> candidates;
    if (HasWindowManager()) {
        candidates = StackingOrder();
    } else {
        // Hidden windows count too: every child of the root.
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_Display.get(), m_Root, &rootReturn, &parent, &children, &count))
            for (unsigned int i = 0; i < count; ++i) candidates.push_back(children[i]);
        if (children)
            XFree(children);
    }
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (*it == m_TimeWindow)
            continue;
        TDesktopWindowInfo info = GetWindowInfo(*it);
        if (info.Valid && (className.empty() || info.ClassName == className) &&
            (title.empty() || info.Title == title))
            return *it;
    }
    return 0;
}

bool TX11Backend::PostWindowMessage(TDesktopWindow window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
    if (window == 0 || window > 0x1FFFFFFFu)
        return false;
    auto w = static_cast<::Window>(window);
    if (TX11Window* own = OwnWindow(w))
        return PostMessage(own->Handle(), msg, wParam, lParam);
    // The receiving program's loop turns the event back into the message
    // (TX11Window::HandleEvent); 64-bit parameters travel as two halves.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = m_KivMessage;
    event.xclient.format = 32;
    auto w64 = static_cast<uint64_t>(wParam);
    auto l64 = static_cast<uint64_t>(lParam);
    event.xclient.data.l[0] = static_cast<long>(msg);
    event.xclient.data.l[1] = static_cast<long>(w64 & 0xFFFFFFFFu);
    event.xclient.data.l[2] = static_cast<long>(w64 >> 32);
    event.xclient.data.l[3] = static_cast<long>(l64 & 0xFFFFFFFFu);
    event.xclient.data.l[4] = static_cast<long>(l64 >> 32);
    TErrorTrap trap(m_Display.get());
    Status sent = XSendEvent(m_Display.get(), w, False, NoEventMask, &event);
    return !trap.Failed() && sent;
}

TDesktopWindow TX11Backend::WindowFromPointDesktop(POINT p) {
    Display* d = m_Display.get();
    ::Window from = m_Root, hit = 0;
    // Walk down: at each level the child of the current window under the point.
    for (int depth = 0; depth < 64; ++depth) {
        ::Window child = 0;
        int cx = 0, cy = 0;
        TErrorTrap trap(d);
        Bool ok = XTranslateCoordinates(d, m_Root, from, p.x, p.y, &cx, &cy, &child);
        if (trap.Failed() || !ok || child == None || child == m_TimeWindow)
            break;
        hit = child;
        from = child;
    }
    return hit;
}

TDesktopWindow TX11Backend::GetParentWindow(TDesktopWindow window) {
    auto w = static_cast<::Window>(window);
    if (TX11Window* own = OwnWindow(w))
        return own->Parent() ? own->Parent()->DesktopWindow() : 0;
    if (!IsWindow(window))
        return 0;
    // A window the manager manages is top-level, whatever frame holds it.
    if (!Property32(w, AtomOf("WM_STATE"), AtomOf("WM_STATE")).empty())
        return 0;
    ::Window parent = XParentOf(w);
    return parent == m_Root ? 0 : parent;
}

bool TX11Backend::IsLayeredWindowSupported() {
    std::string name = "_NET_WM_CM_S" + std::to_string(m_Screen);
    return XGetSelectionOwner(m_Display.get(), AtomOf(name.c_str())) != None;
}

void TX11Window::SetParent(TWindow* parent) {
    TWindow::SetParent(parent);
    if (!m_XWindow)
        return;
    ::Window target = Parent() ? m_Backend.XWindowOf(Parent()) : m_Backend.Root();
    if (!target)
        target = m_Backend.Root();
    // Bounds are kept as given: relative to the new parent's client area.
    RECT r = GetBoundsRect();
    XReparentWindow(m_Backend.Dpy(), m_XWindow, target, r.left, r.top);
    XFlush(m_Backend.Dpy());
}

void TX11Window::SetRegion(const TRegion& region) {
    TWindow::SetRegion(region);
    if (!m_XWindow)
        return;
    std::vector<XRectangle> rects;
    for (const RECT& r : region)
        if (r.right > r.left && r.bottom > r.top)
            rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                       static_cast<unsigned short>(r.right - r.left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
    XShapeCombineRectangles(m_Backend.Dpy(), m_XWindow, ShapeBounding, 0, 0, rects.data(),
                            static_cast<int>(rects.size()), ShapeSet, Unsorted);
    XFlush(m_Backend.Dpy());
}

void TX11Window::ClearRegion() {
    TWindow::ClearRegion();
    if (!m_XWindow)
        return;
    XShapeCombineMask(m_Backend.Dpy(), m_XWindow, ShapeBounding, 0, 0, None, ShapeSet);
    XFlush(m_Backend.Dpy());
}

void TX11Window::Minimize() {
    TWindow::Minimize();
    if (!m_XWindow)
        return;
    Display* d = m_Backend.Dpy();
    // Without a manager nobody keeps an icon: the window just goes.
    if (m_Backend.HasWindowManager())
        XIconifyWindow(d, m_XWindow, DefaultScreen(d));
    else
        XUnmapWindow(d, m_XWindow);
    XFlush(d);
}

void TX11Window::Restore() {
    TWindow::Restore();
    if (!m_XWindow || !IsVisible())
        return;
    Display* d = m_Backend.Dpy();
    XMapRaised(d, m_XWindow);
    if (m_Backend.HasWindowManager())
        m_Backend.SendRootMessage(m_XWindow, m_Backend.AtomOf("_NET_ACTIVE_WINDOW"), 1, CurrentTime, 0);
    XFlush(d);
}

bool TX11Window::SetOpacity(uint8_t alpha) {
    if (!m_XWindow || !m_Backend.IsLayeredWindowSupported())
        return false;
    SetOpacityState(alpha);
    Display* d = m_Backend.Dpy();
    Atom opacity = m_Backend.AtomOf("_NET_WM_WINDOW_OPACITY");
    if (alpha == 255) {
        XDeleteProperty(d, m_XWindow, opacity);
    } else {
        unsigned long value = static_cast<unsigned long>(alpha) * 0x01010101u;
        XChangeProperty(d, m_XWindow, opacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    }
    XFlush(d);
    return true;
}

}  // namespace Platform::Windowing::X11
