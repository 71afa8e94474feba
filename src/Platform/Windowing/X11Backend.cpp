#include "Platform/Windowing/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "Platform/System/Clock.h"
#include "Platform/Windowing/Regions.h"
#include "Platform/Windowing/ScreenCursors.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

namespace {

uint64_t g_ErrorCount = 0;

int CountErrors(Display*, XErrorEvent*) {
    ++g_ErrorCount;
    return 0;
}

TChannel ChannelOf(unsigned long mask) {
    TChannel c;
    if (mask == 0)
        return c;
    c.Shift = std::countr_zero(mask);
    c.Bits = std::popcount(mask);
    return c;
}

const char* CursorName(int16_t id) {
    switch (id) {
        case crCross:
            return "crosshair";
        case crIBeam:
            return "xterm";
        case crSizeNESW:
            return "fd_double_arrow";
        case crSizeNS:
        case crVSplit:
            return "sb_v_double_arrow";
        case crSizeNWSE:
            return "bd_double_arrow";
        case crSizeWE:
        case crHSplit:
            return "sb_h_double_arrow";
        case crUpArrow:
            return "center_ptr";
        case crHourGlass:
        case crSQLWait:
            return "watch";
        case crNoDrop:
        case crNo:
            return "crossed_circle";
        case crAppStart:
            return "left_ptr_watch";
        case crHelp:
            return "question_arrow";
        case crHandPoint:
            return "hand2";
        case crSizeAll:
            return "fleur";
        default:
            return "left_ptr";
    }
}

}  // namespace

void InstallErrorHandler() {
    XSetErrorHandler(CountErrors);
}

TErrorTrap::TErrorTrap(Display* display) : m_Display(display) {
    XSync(m_Display, False);
    m_Start = g_ErrorCount;
}

bool TErrorTrap::Failed() {
    XSync(m_Display, False);
    return g_ErrorCount != m_Start;
}

TX11Backend* AsX11(TBackend& backend) {
    return dynamic_cast<TX11Backend*>(&backend);
}

TX11Backend::TX11Backend(TUniqueDisplay display) : m_Display(std::move(display)) {
    Display* d = m_Display.get();
    InstallErrorHandler();
    m_Screen = DefaultScreen(d);
    m_Root = RootWindow(d, m_Screen);
    m_Visual = DefaultVisual(d, m_Screen);
    m_Depth = DefaultDepth(d, m_Screen);
    m_Red = ChannelOf(m_Visual->red_mask);
    m_Green = ChannelOf(m_Visual->green_mask);
    m_Blue = ChannelOf(m_Visual->blue_mask);
    m_WmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    m_KivMessage = XInternAtom(d, "_KIV_WINDOW_MESSAGE", False);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    m_HasShm = XShmQueryExtension(d) && XShmQueryVersion(d, &major, &minor, &pixmaps);
    int ev = 0, err = 0;
    m_HasTest = XTestQueryExtension(d, &ev, &err, &major, &minor);
    m_HasRandr = XRRQueryExtension(d, &m_RandrEventBase, &err) && XRRQueryVersion(d, &major, &minor) &&
                 (major > 1 || (major == 1 && minor >= 5));
    if (m_HasRandr)
        XRRSelectInput(d, m_Root, RRScreenChangeNotifyMask);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    // Num Lock is whichever modifier the server's map gives its key.
    if (XModifierKeymap* map = XGetModifierMapping(d)) {
        KeyCode numLock = XKeysymToKeycode(d, XK_Num_Lock);
        for (int mod = 0; mod < 8 && numLock; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
                    m_NumLockMask = 1u << mod;
        XFreeModifiermap(map);
    }
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    m_TimeWindow = XCreateWindow(d, m_Root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                 CWEventMask, &attributes);
    SyncServerTime();
    m_FdWatch = AddFdWatch(ConnectionNumber(d), [this] { Drain(); });
    // Xlib keeps requests and may hold events read during a round trip:
    // flush and hand those over before the loop sleeps.
    m_IdleToken = AddIdleHandler([this] {
        XFlush(m_Display.get());
        if (XEventsQueued(m_Display.get(), QueuedAlready) > 0)
            Drain();
        return false;
    });
    Platform::Gdi::SetScreenBitsPerPixel(m_Depth == 24 ? 24 : m_Depth);
}

TX11Backend::~TX11Backend() {
    m_FileTransfer.reset();
    RemoveFdWatch(m_FdWatch);
    RemoveIdleHandler(m_IdleToken);
    for (auto& c : m_Cursors) XFreeCursor(m_Display.get(), c.second);
    if (m_TimeWindow)
        XDestroyWindow(m_Display.get(), m_TimeWindow);
}

// The server stamps a property change with its time; the tick read right
// after the round trip maps it, within the round trip's length.
void TX11Backend::SyncServerTime() {
    Display* d = m_Display.get();
    Atom atom = AtomOf("_KIV_TIME_SYNC");
    XChangeProperty(d, m_TimeWindow, atom, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    XSync(d, False);
    uint64_t now = Clock().Ticks();
    XEvent event;
    if (XCheckTypedWindowEvent(d, m_TimeWindow, PropertyNotify, &event)) {
        m_LastXTime = static_cast<uint32_t>(event.xproperty.time);
        m_TimeBase = static_cast<int64_t>(now) - static_cast<int64_t>(m_LastXTime);
    } else {
        m_LastXTime = 0;
        m_TimeBase = static_cast<int64_t>(now);
    }
}

uint64_t TX11Backend::TickOf(Time time) {
    // Unwrap the 32-bit server time against the last one seen.
    auto delta = static_cast<int32_t>(static_cast<uint32_t>(time) - static_cast<uint32_t>(m_LastXTime));
    m_LastXTime = static_cast<uint64_t>(static_cast<int64_t>(m_LastXTime) + delta);
    int64_t tick = static_cast<int64_t>(m_LastXTime) + m_TimeBase;
    // An event cannot come from the future: a server clock that ran ahead
    // of ours moves the base.
    auto now = static_cast<int64_t>(Clock().Ticks());
    if (tick > now) {
        m_TimeBase -= tick - now;
        tick = now;
    }
    return tick < 0 ? 0 : static_cast<uint64_t>(tick);
}

std::unique_ptr<TWindow> TX11Backend::CreateWindow(TMessageHandler& listener, const TWindowParams& params) {
    auto window = std::make_unique<TX11Window>(*this, listener, params);
    if (window->Handle() == 0 || window->XWindow() == 0)
        return nullptr;
    return window;
}

POINT TX11Backend::GetCursorPos() {
    ::Window rootReturn, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(m_Display.get(), m_Root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return POINT{rx, ry};
}

TWindowHandle TX11Backend::WindowFromPoint(POINT p) {
    for (auto& entry : m_Windows) {
        if (!entry.second->Parent() && TakesPointerAt(*entry.second, entry.second->ScreenToClient(p)))
            return entry.second->Handle();
    }
    return 0;
}

RECT TX11Backend::GetScreenRect() {
    return RECT{0, 0, DisplayWidth(m_Display.get(), m_Screen), DisplayHeight(m_Display.get(), m_Screen)};
}

std::vector<RECT> TX11Backend::GetMonitors() {
    std::vector<RECT> result;
    if (m_HasRandr) {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(m_Display.get(), m_Root, True, &count);
        for (int i = 0; monitors && i < count; ++i)
            result.push_back(RECT{monitors[i].x, monitors[i].y, monitors[i].x + monitors[i].width,
                                  monitors[i].y + monitors[i].height});
        if (monitors)
            XRRFreeMonitors(monitors);
    }
    if (result.empty())
        result.push_back(GetScreenRect());
    return result;
}

::Window TX11Backend::XWindowOf(const TWindow* window) const {
    for (auto& entry : m_Windows)
        if (entry.second == window)
            return entry.first;
    return 0;
}

TX11Window* TX11Backend::OwnWindow(::Window w) const {
    auto it = m_Windows.find(w);
    return it == m_Windows.end() ? nullptr : it->second;
}

void TX11Backend::SendRootMessage(::Window w, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(m_Display.get(), m_Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

unsigned long TX11Backend::PixelOf(uint8_t r, uint8_t g, uint8_t b) const {
    auto put = [](uint8_t v, const TChannel& c) {
        return static_cast<unsigned long>(c.Bits >= 8 ? v : v >> (8 - c.Bits)) << c.Shift;
    };
    return put(r, m_Red) | put(g, m_Green) | put(b, m_Blue);
}

uint32_t TX11Backend::ColorRefOf(unsigned long pixel) const {
    auto get = [pixel](const TChannel& c) -> uint32_t {
        uint32_t v = static_cast<uint32_t>((pixel >> c.Shift) & ((1ul << c.Bits) - 1));
        return c.Bits >= 8 ? v : (v << (8 - c.Bits));
    };
    return get(m_Red) | (get(m_Green) << 8) | (get(m_Blue) << 16);
}

Cursor TX11Backend::CursorOf(int16_t id) {
    if (m_CursorSerial != ScreenCursorSerial()) {
        // The program's own cursors were replaced: make them afresh. The
        // server keeps a freed cursor as long as a window shows it.
        m_CursorSerial = ScreenCursorSerial();
        for (auto c = m_Cursors.begin(); c != m_Cursors.end();) {
            if (c->first > 0) {
                XFreeCursor(m_Display.get(), c->second);
                c = m_Cursors.erase(c);
            } else {
                ++c;
            }
        }
    }
    auto it = m_Cursors.find(id);
    if (it != m_Cursors.end())
        return it->second;
    Cursor cursor = 0;
    if (const TCursorImage* image = GetScreenCursor(id)) {
        if (XcursorImage* x = XcursorImageCreate(image->Width, image->Height)) {
            x->xhot = static_cast<XcursorDim>(image->HotX);
            x->yhot = static_cast<XcursorDim>(image->HotY);
            // Xcursor wants premultiplied ARGB.
            for (size_t i = 0; i < image->Argb.size(); ++i) {
                const uint32_t p = image->Argb[i], a = p >> 24;
                auto channel = [&](int shift) { return (((p >> shift) & 0xFF) * a / 255) << shift; };
                x->pixels[i] = (a << 24) | channel(16) | channel(8) | channel(0);
            }
            cursor = XcursorImageLoadCursor(m_Display.get(), x);
            XcursorImageDestroy(x);
        }
    }
    if (!cursor && id == crNone) {
        char zero = 0;
        Pixmap blank = XCreateBitmapFromData(m_Display.get(), m_Root, &zero, 1, 1);
        XColor black{};
        cursor = XCreatePixmapCursor(m_Display.get(), blank, blank, &black, &black, 0, 0);
        XFreePixmap(m_Display.get(), blank);
    } else if (!cursor) {
        cursor = XcursorLibraryLoadCursor(m_Display.get(), CursorName(id));
        if (!cursor)
            cursor = XCreateFontCursor(m_Display.get(), XC_left_ptr);
    }
    m_Cursors[id] = cursor;
    return cursor;
}

void TX11Backend::Drain() {
    Display* d = m_Display.get();
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (m_HasRandr && event.type == m_RandrEventBase + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            RECT screen = GetScreenRect();
            PostToTopLevelWindows(WM_DISPLAYCHANGE, static_cast<WPARAM>(m_Depth),
                                  MakeLParam(screen.right, screen.bottom));
            continue;
        }
        if (m_FileTransfer && m_FileTransfer->HandleEvent(event))
            continue;
        if (HandleMediaKey(event))
            continue;
        if (TX11Window* window = OwnWindow(event.xany.window))
            window->HandleEvent(event);
    }
}

std::vector<unsigned long> TX11Backend::Property32(::Window w, Atom property, Atom type) {
    std::vector<unsigned long> items;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    TErrorTrap trap(m_Display.get());
    int status = XGetWindowProperty(m_Display.get(), w, property, 0, 4096, False, type, &actual, &format,
                                    &count, &after, &data);
    bool failed = trap.Failed();
    if (status == Success && !failed && data && format == 32)
        items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data)
        XFree(data);
    return items;
}

TX11Window::TX11Window(TX11Backend& backend, TMessageHandler& listener, const TWindowParams& params)
    : TWindow(listener), m_Backend(backend) {
    Display* d = backend.Dpy();
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // the surface covers everything; no flash of a background
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask |
                            KeyReleaseMask | FocusChangeMask;
    int width = params.Width > 0 ? params.Width : 1;
    int height = params.Height > 0 ? params.Height : 1;
    m_XWindow = XCreateWindow(d, backend.Root(), params.Left, params.Top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 0, backend.Depth(), InputOutput, backend.Vis(),
                              CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
    if (!m_XWindow)
        return;
    Atom protocols[] = {backend.WmDelete()};
    XSetWMProtocols(d, m_XWindow, protocols, 1);
    SetSizeHints(params.Left, params.Top, width, height);
    // Other programs find the window by its class (FindWindow).
    SetClassName(params.ClassName);
    std::string className = params.ClassName;
    XClassHint classHint{className.data(), className.data()};
    XSetClassHint(d, m_XWindow, &classHint);
    backend.Register(m_XWindow, this);
    SetTitle(params.Title);
    TWindow::SetBounds(params.Left, params.Top, params.Width, params.Height);
    if (EffectiveCursor() != crDefault)
        ShowCursor(EffectiveCursor());
}

TX11Window::~TX11Window() {
    FreeImage();
    if (m_XWindow) {
        m_Backend.Unregister(m_XWindow);
        XDestroyWindow(m_Backend.Dpy(), m_XWindow);
        XFlush(m_Backend.Dpy());
    }
}

void TX11Window::SetSizeHints(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Ask the window manager to keep the requested position; a fixed frame
    // pins the size as well, since a window manager offers resizing unless
    // the smallest and largest sizes agree.
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = left;
    hints.y = top;
    if (Styles().FixedSize) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = width > 0 ? width : 1;
        hints.min_height = hints.max_height = height > 0 ? height : 1;
    } else if (MinTrackSize().x > 1 || MinTrackSize().y > 1) {
        // What WM_GETMINMAXINFO answered: the manager's own sizing keeps it too.
        hints.flags |= PMinSize;
        hints.min_width = MinTrackSize().x;
        hints.min_height = MinTrackSize().y;
    }
    XSetWMNormalHints(m_Backend.Dpy(), m_XWindow, &hints);
}

void TX11Window::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_XWindow) {
        if (Styles().FixedSize)
            SetSizeHints(left, top, width, height);
        XMoveResizeWindow(m_Backend.Dpy(), m_XWindow, left, top, static_cast<unsigned>(width > 0 ? width : 1),
                          static_cast<unsigned>(height > 0 ? height : 1));
    }
    TWindow::SetBounds(left, top, width, height);
}

void TX11Window::Show(bool visible) {
    if (m_XWindow) {
        Display* d = m_Backend.Dpy();
        if (visible) {
            // A user time of 0 asks the window manager not to give it the focus.
            Atom userTime = m_Backend.AtomOf("_NET_WM_USER_TIME");
            if (Styles().NoActivate) {
                long zero = 0;
                XChangeProperty(d, m_XWindow, userTime, XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&zero), 1);
            } else {
                XDeleteProperty(d, m_XWindow, userTime);
            }
            XMapRaised(d, m_XWindow);
        } else {
            XUnmapWindow(d, m_XWindow);
        }
        XFlush(d);
    }
    TWindow::Show(visible);
}

void TX11Window::SetTitle(const std::string& title) {
    TWindow::SetTitle(title);
    if (!m_XWindow)
        return;
    Display* d = m_Backend.Dpy();
    XStoreName(d, m_XWindow, title.c_str());
    XChangeProperty(d, m_XWindow, m_Backend.AtomOf("_NET_WM_NAME"), m_Backend.AtomOf("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
}

void TX11Window::ShowCursor(int16_t cursor) {
    if (m_XWindow)
        XDefineCursor(m_Backend.Dpy(), m_XWindow, m_Backend.CursorOf(cursor));
}

void TX11Window::SetFocus() {
    if (m_XWindow && m_Mapped) {
        // A window manager decides activation itself; without one the input
        // focus is all there is.
        m_Backend.SendRootMessage(m_XWindow, m_Backend.AtomOf("_NET_ACTIVE_WINDOW"), 1, CurrentTime, 0);
        XRaiseWindow(m_Backend.Dpy(), m_XWindow);
        XSetInputFocus(m_Backend.Dpy(), m_XWindow, RevertToParent, CurrentTime);
    }
    TWindow::SetFocus();
}

void TX11Window::SetStyles(const TWindowStyles& styles) {
    TWindowStyles old = Styles();
    TWindow::SetStyles(styles);
    if (!m_XWindow)
        return;
    Display* d = m_Backend.Dpy();
    // Frame: the Motif hints every window manager reads (flags: decorations;
    // decorations 0 = none, 1 = all).
    long motif[5] = {2, 0, styles.Borderless ? 0 : 1, 0, 0};
    Atom motifAtom = m_Backend.AtomOf("_MOTIF_WM_HINTS");
    XChangeProperty(d, m_XWindow, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    if (old.FixedSize != styles.FixedSize) {
        RECT r = GetBoundsRect();
        SetSizeHints(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // The state property is what a window manager reads at mapping; a mapped
    // window asks it through _NET_WM_STATE messages as well.
    Atom above = m_Backend.AtomOf("_NET_WM_STATE_ABOVE");
    Atom skipTaskbar = m_Backend.AtomOf("_NET_WM_STATE_SKIP_TASKBAR");
    Atom skipPager = m_Backend.AtomOf("_NET_WM_STATE_SKIP_PAGER");
    std::vector<Atom> states;
    if (styles.TopMost)
        states.push_back(above);
    if (styles.ToolWindow) {
        states.push_back(skipTaskbar);
        states.push_back(skipPager);
    }
    Atom stateAtom = m_Backend.AtomOf("_NET_WM_STATE");
    XChangeProperty(d, m_XWindow, stateAtom, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    if (m_Mapped) {
        if (old.TopMost != styles.TopMost)
            m_Backend.SendRootMessage(m_XWindow, stateAtom, styles.TopMost ? 1 : 0, static_cast<long>(above),
                                      0);
        if (old.ToolWindow != styles.ToolWindow)
            m_Backend.SendRootMessage(m_XWindow, stateAtom, styles.ToolWindow ? 1 : 0,
                                      static_cast<long>(skipTaskbar), static_cast<long>(skipPager));
    }
    if (old.InputTransparent != styles.InputTransparent)
        ApplyInputShape(styles.InputTransparent);
    XFlush(d);
}

void TX11Window::SetOwner(TWindow* owner) {
    TWindow::SetOwner(owner);
    if (!m_XWindow)
        return;
    ::Window ownerWindow = m_Backend.XWindowOf(owner);
    if (ownerWindow)
        XSetTransientForHint(m_Backend.Dpy(), m_XWindow, ownerWindow);
    else
        XDeleteProperty(m_Backend.Dpy(), m_XWindow, XA_WM_TRANSIENT_FOR);
    XFlush(m_Backend.Dpy());
}

void TX11Window::FreeImage() {
    if (!m_Image)
        return;
    if (m_UsesShm) {
        XShmDetach(m_Backend.Dpy(), &m_Shm);
        XDestroyImage(m_Image);
        shmdt(m_Shm.shmaddr);
    } else {
        XDestroyImage(m_Image);  // frees the data too
    }
    m_Image = nullptr;
    m_UsesShm = false;
}

bool TX11Window::MakeImage() {
    int width = ClientWidth(), height = ClientHeight();
    if (m_Image && m_Image->width == width && m_Image->height == height)
        return true;
    FreeImage();
    if (width <= 0 || height <= 0)
        return false;
    Display* d = m_Backend.Dpy();
    if (m_Backend.HasShm()) {
        m_Image =
            XShmCreateImage(d, m_Backend.Vis(), static_cast<unsigned>(m_Backend.Depth()), ZPixmap, nullptr,
                            &m_Shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (m_Image) {
            m_Shm.shmid =
                shmget(IPC_PRIVATE, static_cast<size_t>(m_Image->bytes_per_line) * height, IPC_CREAT | 0600);
            m_Shm.shmaddr = m_Shm.shmid >= 0 ? static_cast<char*>(shmat(m_Shm.shmid, nullptr, 0))
                                             : reinterpret_cast<char*>(-1);
            bool attached = false;
            if (m_Shm.shmaddr != reinterpret_cast<char*>(-1)) {
                m_Image->data = m_Shm.shmaddr;
                m_Shm.readOnly = False;
                // A remote server cannot attach; that shows as an X error here.
                TErrorTrap trap(d);
                XShmAttach(d, &m_Shm);
                attached = !trap.Failed();
            }
            if (m_Shm.shmid >= 0)
                shmctl(m_Shm.shmid, IPC_RMID, nullptr);  // goes when both sides detach
            if (attached) {
                m_UsesShm = true;
                return true;
            }
            if (m_Shm.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(m_Shm.shmaddr);
            m_Image->data = nullptr;
            XDestroyImage(m_Image);
            m_Image = nullptr;
            m_Backend.DisableShm();
        }
    }
    m_Image = XCreateImage(d, m_Backend.Vis(), static_cast<unsigned>(m_Backend.Depth()), ZPixmap, 0, nullptr,
                           static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!m_Image)
        return false;
    m_Image->data = static_cast<char*>(std::calloc(static_cast<size_t>(m_Image->bytes_per_line), height));
    if (!m_Image->data) {
        XDestroyImage(m_Image);
        m_Image = nullptr;
        return false;
    }
    return true;
}

void TX11Window::Present(const RECT& rect) {
    auto* surface = Surface();
    if (!m_XWindow || !surface || !MakeImage())
        return;
    int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    int32_t right = std::min({rect.right, ClientWidth(), surface->Width()});
    int32_t bottom = std::min({rect.bottom, ClientHeight(), surface->Height()});
    if (right <= left || bottom <= top)
        return;
    bool direct32 = m_Image->bits_per_pixel == 32 && m_Image->byte_order == LSBFirst;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* src = surface->Row(y) + left * 3;
        if (direct32) {
            auto* dst = reinterpret_cast<uint32_t*>(m_Image->data +
                                                    static_cast<size_t>(y) * m_Image->bytes_per_line) +
                        left;
            for (int32_t x = left; x < right; ++x, src += 3)
                *dst++ = static_cast<uint32_t>(m_Backend.PixelOf(src[2], src[1], src[0]));
        } else {
            for (int32_t x = left; x < right; ++x, src += 3)
                XPutPixel(m_Image, x, y, m_Backend.PixelOf(src[2], src[1], src[0]));
        }
    }
    Display* d = m_Backend.Dpy();
    GC gc = DefaultGC(d, DefaultScreen(d));
    auto w = static_cast<unsigned>(right - left), h = static_cast<unsigned>(bottom - top);
    if (m_UsesShm) {
        XShmPutImage(d, m_XWindow, gc, m_Image, left, top, left, top, w, h, False);
        XSync(d, False);  // the server has read the segment before we write it again
    } else {
        XPutImage(d, m_XWindow, gc, m_Image, left, top, left, top, w, h);
        XFlush(d);
    }
}

void TX11Window::HandleEvent(XEvent& event) {
    switch (event.type) {
        case Expose:
            m_Exposed = true;
            Invalidate();
            break;
        case MapNotify:
            m_Mapped = true;
            SetMinimizedState(false);
            Invalidate();
            break;
        case UnmapNotify:
            m_Mapped = false;
            break;
        case ConfigureNotify: {
            // A child's bounds are its parent's client coordinates.
            int x = event.xconfigure.x, y = event.xconfigure.y;
            if (!Parent()) {
                ::Window child;
                XTranslateCoordinates(m_Backend.Dpy(), m_XWindow, m_Backend.Root(), 0, 0, &x, &y, &child);
            }
            NativeBounds(x, y, event.xconfigure.width, event.xconfigure.height);
            break;
        }
        case FocusIn:
            if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
                NativeFocus(true);
            break;
        case FocusOut:
            if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
                NativeFocus(false);
            break;
        case ClientMessage:
            if (event.xclient.message_type == m_Backend.KivMessage() && event.xclient.format == 32) {
                // Another program's PostWindowMessage. Messages in the band
                // the window keeps for itself are not another program's to send.
                auto msg = static_cast<uint32_t>(event.xclient.data.l[0]);
                auto half = [&event](int i) {
                    return static_cast<uint64_t>(event.xclient.data.l[i]) & 0xFFFFFFFFu;
                };
                WPARAM wParam = static_cast<WPARAM>(half(1) | (half(2) << 32));
                LPARAM lParam = static_cast<LPARAM>(half(3) | (half(4) << 32));
                if (msg != WM_NULL && !(msg >= WM_APP - 0x10 && msg < WM_APP))
                    PostMessage(Handle(), msg, wParam, lParam);
            } else if (static_cast<Atom>(event.xclient.data.l[0]) == m_Backend.WmDelete()) {
                QueueInput(WM_CLOSE, 0, 0, m_Backend.GetShiftState(), Clock().Ticks());
            }
            break;
        case KeyPress:
        case KeyRelease:
            HandleKey(event.xkey, event.type == KeyPress);
            break;
        case ButtonPress:
        case ButtonRelease:
            HandleButton(event.xbutton, event.type == ButtonPress);
            break;
        case EnterNotify:
        case MotionNotify: {
            int32_t x = event.type == MotionNotify ? event.xmotion.x : event.xcrossing.x;
            int32_t y = event.type == MotionNotify ? event.xmotion.y : event.xcrossing.y;
            unsigned int state = event.type == MotionNotify ? event.xmotion.state : event.xcrossing.state;
            Time time = event.type == MotionNotify ? event.xmotion.time : event.xcrossing.time;
            uint32_t shift = ShiftOf(state);
            m_Backend.SetShift(shift);
            QueueInput(WM_MOUSEMOVE, MkFlags(shift), MakeLParam(x, y), shift, m_Backend.TickOf(time));
            break;
        }
        case LeaveNotify:
            if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior)
                QueueInput(WM_MOUSELEAVE, 0, 0, ShiftOf(event.xcrossing.state),
                           m_Backend.TickOf(event.xcrossing.time));
            break;
        default:
            break;
    }
}

}  // namespace Platform::Windowing::X11

namespace Platform::Windowing {

std::unique_ptr<TBackend> CreateX11Backend(const char* displayName) {
    X11::TUniqueDisplay display(XOpenDisplay(displayName));
    if (!display)
        return nullptr;
    return std::make_unique<X11::TX11Backend>(std::move(display));
}

}  // namespace Platform::Windowing
