#include "Platform/Windowing/X11Backend.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/System/Clock.h"
#include "Platform/Windowing/ScreenCursors.h"

namespace Platform::Windowing {

namespace {

struct TDisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using TUniqueDisplay = std::unique_ptr<Display, TDisplayCloser>;

// X errors during a probe (XShmAttach) are caught here instead of ending the
// process, which is Xlib's default.
int g_TrappedError = 0;
int TrapErrors(Display*, XErrorEvent* event) {
    g_TrappedError = event->error_code;
    return 0;
}

struct TChannel {
    int Shift = 0;
    int Bits = 8;
};
TChannel ChannelOf(unsigned long mask) {
    TChannel c;
    if (mask == 0)
        return c;
    c.Shift = std::countr_zero(mask);
    c.Bits = std::popcount(mask);
    return c;
}

uint16_t VirtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<uint16_t>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<uint16_t>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<uint16_t>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24)
        return static_cast<uint16_t>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<uint16_t>(VK_NUMPAD0 + (sym - XK_KP_0));
    switch (sym) {
        case XK_BackSpace:
            return VK_BACK;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return VK_TAB;
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift:
            return VK_MENU;
        case XK_Pause:
            return VK_PAUSE;
        case XK_Caps_Lock:
            return VK_CAPITAL;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_space:
        case XK_KP_Space:
            return VK_SPACE;
        case XK_Prior:
        case XK_KP_Prior:
            return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next:
            return VK_NEXT;
        case XK_End:
        case XK_KP_End:
            return VK_END;
        case XK_Home:
        case XK_KP_Home:
            return VK_HOME;
        case XK_Left:
        case XK_KP_Left:
            return VK_LEFT;
        case XK_Up:
        case XK_KP_Up:
            return VK_UP;
        case XK_Right:
        case XK_KP_Right:
            return VK_RIGHT;
        case XK_Down:
        case XK_KP_Down:
            return VK_DOWN;
        case XK_Insert:
        case XK_KP_Insert:
            return VK_INSERT;
        case XK_Delete:
        case XK_KP_Delete:
            return VK_DELETE;
        case XK_Super_L:
            return VK_LWIN;
        case XK_Super_R:
            return VK_RWIN;
        case XK_Menu:
            return VK_APPS;
        case XK_KP_Multiply:
            return VK_MULTIPLY;
        case XK_KP_Add:
            return VK_ADD;
        case XK_KP_Subtract:
            return VK_SUBTRACT;
        case XK_KP_Decimal:
            return VK_DECIMAL;
        case XK_KP_Divide:
            return VK_DIVIDE;
        case XK_Num_Lock:
            return VK_NUMLOCK;
        case XK_Scroll_Lock:
            return VK_SCROLL;
        case XK_semicolon:
            return VK_OEM_1;
        case XK_equal:
        case XK_plus:
            return VK_OEM_PLUS;
        case XK_comma:
            return VK_OEM_COMMA;
        case XK_minus:
            return VK_OEM_MINUS;
        case XK_period:
            return VK_OEM_PERIOD;
        case XK_slash:
            return VK_OEM_2;
        case XK_grave:
            return VK_OEM_3;
        case XK_bracketleft:
            return VK_OEM_4;
        case XK_backslash:
            return VK_OEM_5;
        case XK_bracketright:
            return VK_OEM_6;
        case XK_apostrophe:
            return VK_OEM_7;
        case XF86XK_Back:
            return VK_BROWSER_BACK;
        case XF86XK_AudioMute:
            return VK_VOLUME_MUTE;
        case XF86XK_AudioLowerVolume:
            return VK_VOLUME_DOWN;
        case XF86XK_AudioRaiseVolume:
            return VK_VOLUME_UP;
        case XF86XK_AudioNext:
            return VK_MEDIA_NEXT_TRACK;
        case XF86XK_AudioPrev:
            return VK_MEDIA_PREV_TRACK;
        case XF86XK_AudioStop:
            return VK_MEDIA_STOP;
        case XF86XK_AudioPlay:
        case XF86XK_AudioPause:
            return VK_MEDIA_PLAY_PAUSE;
        default:
            return 0;
    }
}

bool IsExtendedKey(KeySym sym) {
    switch (sym) {
        case XK_Prior:
        case XK_Next:
        case XK_End:
        case XK_Home:
        case XK_Left:
        case XK_Up:
        case XK_Right:
        case XK_Down:
        case XK_Insert:
        case XK_Delete:
        case XK_Control_R:
        case XK_Alt_R:
        case XK_KP_Enter:
        case XK_KP_Divide:
        case XK_Super_L:
        case XK_Super_R:
        case XK_Menu:
            return true;
        default:
            return false;
    }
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

uint32_t ShiftOf(unsigned int state) {
    return ((state & ShiftMask) ? ShiftShift : 0) | ((state & ControlMask) ? ShiftCtrl : 0) |
           ((state & Mod1Mask) ? ShiftAlt : 0) | ((state & Button1Mask) ? ShiftLeft : 0) |
           ((state & Button3Mask) ? ShiftRight : 0) | ((state & Button2Mask) ? ShiftMiddle : 0);
}

uint32_t MkFlags(uint32_t shift) {
    return ((shift & ShiftLeft) ? MK_LBUTTON : 0) | ((shift & ShiftRight) ? MK_RBUTTON : 0) |
           ((shift & ShiftMiddle) ? MK_MBUTTON : 0) | ((shift & ShiftShift) ? MK_SHIFT : 0) |
           ((shift & ShiftCtrl) ? MK_CONTROL : 0);
}

class TX11Backend;

class TX11Window : public TWindow {
public:
    TX11Window(TX11Backend& backend, TMessageHandler& listener, const TWindowParams& params);
    ~TX11Window() override;

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void Show(bool visible) override;
    void SetTitle(const std::string& title) override;
    void SetCursor(int16_t cursor) override;
    void SetFocus() override;
    void SetStyles(const TWindowStyles& styles) override;
    void SetOwner(TWindow* owner) override;

    ::Window XWindow() const { return m_XWindow; }
    void HandleEvent(XEvent& event);
    bool Mapped() const { return m_Mapped; }
    bool Exposed() const { return m_Exposed; }

protected:
    void Present(const RECT& rect) override;

private:
    void FreeImage();
    bool MakeImage();

    TX11Backend& m_Backend;
    ::Window m_XWindow = 0;
    XImage* m_Image = nullptr;
    XShmSegmentInfo m_Shm{};
    bool m_UsesShm = false;
    bool m_Mapped = false;
    bool m_Exposed = false;
    std::set<unsigned int> m_KeysDown;
};

class TX11Backend : public TBackend {
public:
    explicit TX11Backend(TUniqueDisplay display) : m_Display(std::move(display)) {
        Display* d = m_Display.get();
        m_Screen = DefaultScreen(d);
        m_Root = RootWindow(d, m_Screen);
        m_Visual = DefaultVisual(d, m_Screen);
        m_Depth = DefaultDepth(d, m_Screen);
        m_Red = ChannelOf(m_Visual->red_mask);
        m_Green = ChannelOf(m_Visual->green_mask);
        m_Blue = ChannelOf(m_Visual->blue_mask);
        m_WmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False);
        m_WmProtocols = XInternAtom(d, "WM_PROTOCOLS", False);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        m_HasShm = XShmQueryExtension(d) && XShmQueryVersion(d, &major, &minor, &pixmaps);
        int ev = 0, err = 0;
        m_HasTest = XTestQueryExtension(d, &ev, &err, &major, &minor);
        m_HasRandr = XRRQueryExtension(d, &ev, &err) && XRRQueryVersion(d, &major, &minor) &&
                     (major > 1 || (major == 1 && minor >= 5));
        Bool supported = False;
        XkbSetDetectableAutoRepeat(d, True, &supported);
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

    ~TX11Backend() override {
        RemoveFdWatch(m_FdWatch);
        RemoveIdleHandler(m_IdleToken);
        for (auto& c : m_Cursors) XFreeCursor(m_Display.get(), c.second);
    }

    const char* Name() const override { return "x11"; }

    std::unique_ptr<TWindow> CreateWindow(TMessageHandler& listener, const TWindowParams& params) override {
        auto window = std::make_unique<TX11Window>(*this, listener, params);
        if (window->Handle() == 0 || window->XWindow() == 0)
            return nullptr;
        return window;
    }

    POINT GetCursorPos() override {
        ::Window rootReturn, child;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(m_Display.get(), m_Root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        return POINT{rx, ry};
    }

    TWindowHandle WindowFromPoint(POINT p) override {
        for (auto& entry : m_Windows) {
            RECT r = entry.second->GetBoundsRect();
            if (entry.second->IsVisible() && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                return entry.second->Handle();
        }
        return 0;
    }

    RECT GetScreenRect() override {
        return RECT{0, 0, DisplayWidth(m_Display.get(), m_Screen), DisplayHeight(m_Display.get(), m_Screen)};
    }

    std::vector<RECT> GetMonitors() override {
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

    uint32_t GetShiftState() override { return m_Shift; }

    // ---- for the windows ----
    Display* Dpy() const { return m_Display.get(); }
    ::Window Root() const { return m_Root; }
    Visual* Vis() const { return m_Visual; }
    int Depth() const { return m_Depth; }
    bool HasShm() const { return m_HasShm; }
    void DisableShm() { m_HasShm = false; }
    Atom WmDelete() const { return m_WmDelete; }
    Atom AtomOf(const char* name) { return XInternAtom(m_Display.get(), name, False); }
    ::Window XWindowOf(const TWindow* window) const {
        for (auto& entry : m_Windows)
            if (entry.second == window)
                return entry.first;
        return 0;
    }
    // An EWMH request to the window manager about window w (no effect without one).
    void SendRootMessage(::Window w, Atom type, long l0, long l1, long l2) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        XSendEvent(m_Display.get(), m_Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    void Register(::Window w, TX11Window* window) { m_Windows[w] = window; }
    void Unregister(::Window w) { m_Windows.erase(w); }

    unsigned long PixelOf(uint8_t r, uint8_t g, uint8_t b) const {
        auto put = [](uint8_t v, const TChannel& c) {
            return static_cast<unsigned long>(c.Bits >= 8 ? v : v >> (8 - c.Bits)) << c.Shift;
        };
        return put(r, m_Red) | put(g, m_Green) | put(b, m_Blue);
    }
    uint32_t ColorRefOf(unsigned long pixel) const {
        auto get = [pixel](const TChannel& c) -> uint32_t {
            uint32_t v = static_cast<uint32_t>((pixel >> c.Shift) & ((1ul << c.Bits) - 1));
            return c.Bits >= 8 ? v : (v << (8 - c.Bits));
        };
        return get(m_Red) | (get(m_Green) << 8) | (get(m_Blue) << 16);
    }

    Cursor CursorOf(int16_t id) {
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

    // Server time (ms, wrapping at 32 bits) on the tick clock.
    uint64_t TickOf(Time time) {
        uint32_t t = static_cast<uint32_t>(time);
        if (!m_HaveTime) {
            m_HaveTime = true;
            m_LastXTime = t;
            m_LastTick = Clock().Ticks();
            return m_LastTick;
        }
        auto delta = static_cast<int32_t>(t - m_LastXTime);
        m_LastXTime = t;
        m_LastTick = static_cast<uint64_t>(static_cast<int64_t>(m_LastTick) + delta);
        return m_LastTick;
    }

    // A press that follows a press of the same button within the double-click
    // time and 4 pixels is a double click; a third press starts a new pair.
    bool IsDoubleClick(::Window w, int button, int32_t x, int32_t y, uint64_t tick) {
        bool isDouble = m_LastDownWindow == w && m_LastDownButton == button &&
                        tick - m_LastDownTick <= DoubleClickTime() && std::abs(m_LastDownX - x) <= 4 &&
                        std::abs(m_LastDownY - y) <= 4;
        m_LastDownWindow = isDouble ? 0 : w;
        m_LastDownButton = button;
        m_LastDownTick = tick;
        m_LastDownX = x;
        m_LastDownY = y;
        return isDouble;
    }

    void SetShift(uint32_t shift) { m_Shift = shift; }

    void Drain() {
        Display* d = m_Display.get();
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            auto it = m_Windows.find(event.xany.window);
            if (it != m_Windows.end())
                it->second->HandleEvent(event);
        }
    }

    bool FakeKey(const char* keysymName) {
        KeySym sym = XStringToKeysym(keysymName);
        if (!m_HasTest || sym == NoSymbol)
            return false;
        KeyCode code = XKeysymToKeycode(m_Display.get(), sym);
        if (code == 0)
            return false;
        XTestFakeKeyEvent(m_Display.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(m_Display.get(), code, False, CurrentTime);
        XFlush(m_Display.get());
        return true;
    }

    bool FakeClick(const TWindow& window, int32_t x, int32_t y) {
        if (!m_HasTest)
            return false;
        POINT p = window.ClientToScreen(POINT{x, y});
        Display* d = m_Display.get();
        XTestFakeMotionEvent(d, m_Screen, p.x, p.y, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        return true;
    }

private:
    TUniqueDisplay m_Display;
    int m_Screen = 0;
    ::Window m_Root = 0;
    Visual* m_Visual = nullptr;
    int m_Depth = 24;
    TChannel m_Red, m_Green, m_Blue;
    Atom m_WmDelete = 0;
    Atom m_WmProtocols = 0;
    bool m_HasShm = false;
    bool m_HasTest = false;
    bool m_HasRandr = false;
    int m_FdWatch = 0;
    int m_IdleToken = 0;
    std::map<::Window, TX11Window*> m_Windows;
    std::map<int16_t, Cursor> m_Cursors;
    uint64_t m_CursorSerial = 0;
    uint32_t m_Shift = 0;
    bool m_HaveTime = false;
    uint32_t m_LastXTime = 0;
    uint64_t m_LastTick = 0;
    ::Window m_LastDownWindow = 0;
    int m_LastDownButton = -1;
    uint64_t m_LastDownTick = 0;
    int32_t m_LastDownX = 0;
    int32_t m_LastDownY = 0;
};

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
    // Ask the window manager to keep the requested position.
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = params.Left;
    hints.y = params.Top;
    XSetWMNormalHints(d, m_XWindow, &hints);
    backend.Register(m_XWindow, this);
    SetTitle(params.Title);
    TWindow::SetBounds(params.Left, params.Top, params.Width, params.Height);
}

TX11Window::~TX11Window() {
    FreeImage();
    if (m_XWindow) {
        m_Backend.Unregister(m_XWindow);
        XDestroyWindow(m_Backend.Dpy(), m_XWindow);
        XFlush(m_Backend.Dpy());
    }
}

void TX11Window::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_XWindow)
        XMoveResizeWindow(m_Backend.Dpy(), m_XWindow, left, top, static_cast<unsigned>(width > 0 ? width : 1),
                          static_cast<unsigned>(height > 0 ? height : 1));
    TWindow::SetBounds(left, top, width, height);
}

void TX11Window::Show(bool visible) {
    if (m_XWindow) {
        if (visible)
            XMapRaised(m_Backend.Dpy(), m_XWindow);
        else
            XUnmapWindow(m_Backend.Dpy(), m_XWindow);
        XFlush(m_Backend.Dpy());
    }
    TWindow::Show(visible);
}

void TX11Window::SetTitle(const std::string& title) {
    TWindow::SetTitle(title);
    if (m_XWindow)
        XStoreName(m_Backend.Dpy(), m_XWindow, title.c_str());
}

void TX11Window::SetCursor(int16_t cursor) {
    if (cursor == GetCursor() && m_XWindow)
        return;
    TWindow::SetCursor(cursor);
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
                XSync(d, False);
                g_TrappedError = 0;
                auto old = XSetErrorHandler(TrapErrors);
                XShmAttach(d, &m_Shm);
                XSync(d, False);
                XSetErrorHandler(old);
                attached = g_TrappedError == 0;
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
            Invalidate();
            break;
        case UnmapNotify:
            m_Mapped = false;
            break;
        case ConfigureNotify: {
            int x = 0, y = 0;
            ::Window child;
            XTranslateCoordinates(m_Backend.Dpy(), m_XWindow, m_Backend.Root(), 0, 0, &x, &y, &child);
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
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_Backend.WmDelete())
                QueueInput(WM_CLOSE, 0, 0, m_Backend.GetShiftState(), Clock().Ticks());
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
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = event.xbutton;
            uint64_t tick = m_Backend.TickOf(b.time);
            uint32_t shift = ShiftOf(b.state);
            if (b.button == 4 || b.button == 5) {
                if (event.type == ButtonPress) {
                    int32_t delta = b.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
                    WPARAM wParam = (MkFlags(shift) & 0xFFFF) | ((static_cast<WPARAM>(delta) & 0xFFFF) << 16);
                    QueueInput(WM_MOUSEWHEEL, wParam, MakeLParam(b.x_root, b.y_root), shift, tick);
                }
                break;
            }
            int button = b.button == 1 ? 0 : b.button == 3 ? 1 : b.button == 2 ? 2 : -1;
            if (button < 0)
                break;
            static const uint32_t bits[3] = {ShiftLeft, ShiftRight, ShiftMiddle};
            if (event.type == ButtonPress) {
                shift |= bits[button];
                bool isDouble = m_Backend.IsDoubleClick(m_XWindow, button, b.x, b.y, tick);
                static const uint32_t downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
                static const uint32_t doubles[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
                m_Backend.SetShift(shift);
                QueueInput(isDouble ? doubles[button] : downs[button], MkFlags(shift), MakeLParam(b.x, b.y),
                           shift, tick);
            } else {
                shift &= ~bits[button];
                static const uint32_t ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
                m_Backend.SetShift(shift);
                QueueInput(ups[button], MkFlags(shift), MakeLParam(b.x, b.y), shift, tick);
            }
            break;
        }
        case KeyPress:
        case KeyRelease: {
            XKeyEvent& k = event.xkey;
            char text[16] = {};
            KeySym typed = NoSymbol;
            int length = XLookupString(&k, text, sizeof text - 1, &typed, nullptr);
            KeySym base = XLookupKeysym(&k, 0);
            // Keypad keys follow Num Lock, which the typed keysym reflects.
            KeySym sym = (typed >= XK_KP_Space && typed <= XK_KP_9) ? typed : base;
            uint16_t vk = VirtualKeyOf(sym);
            uint64_t tick = m_Backend.TickOf(k.time);
            uint32_t shift = ShiftOf(k.state);
            uint32_t scan = (k.keycode >= 8 ? k.keycode - 8 : 0) & 0xFF;
            uint32_t keyData = 1 | (scan << 16) | (IsExtendedKey(sym) ? (1u << 24) : 0);
            if (event.type == KeyPress) {
                if (m_KeysDown.count(k.keycode))
                    keyData |= 1u << 30;
                m_KeysDown.insert(k.keycode);
                if (vk == VK_SHIFT)
                    shift |= ShiftShift;
                if (vk == VK_CONTROL)
                    shift |= ShiftCtrl;
                if (vk == VK_MENU)
                    shift |= ShiftAlt;
                m_Backend.SetShift(shift);
                if (vk)
                    QueueInput(WM_KEYDOWN, vk, keyData, shift, tick);
                char32_t cp = 0;
                if ((typed & 0xFF000000) == 0x01000000)
                    cp = static_cast<char32_t>(typed & 0x00FFFFFF);
                else if (length == 1)
                    cp = static_cast<unsigned char>(text[0]);  // Latin-1
                if (cp)
                    QueueInput(WM_CHAR, cp, keyData, shift, tick);
            } else {
                m_KeysDown.erase(k.keycode);
                if (vk == VK_SHIFT)
                    shift &= ~ShiftShift;
                if (vk == VK_CONTROL)
                    shift &= ~ShiftCtrl;
                if (vk == VK_MENU)
                    shift &= ~ShiftAlt;
                m_Backend.SetShift(shift);
                if (vk)
                    QueueInput(WM_KEYUP, vk, keyData | (3u << 30), shift, tick);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

std::unique_ptr<TBackend> CreateX11Backend(const char* displayName) {
    TUniqueDisplay display(XOpenDisplay(displayName));
    if (!display)
        return nullptr;
    return std::make_unique<TX11Backend>(std::move(display));
}

bool X11CaptureWindow(TBackend& backend, const TWindow& window, std::vector<uint32_t>& pixels) {
    auto* x11 = dynamic_cast<TX11Backend*>(&backend);
    auto* w = dynamic_cast<const TX11Window*>(&window);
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
    auto* x11 = dynamic_cast<TX11Backend*>(&backend);
    return x11 && x11->FakeClick(window, x, y);
}

bool X11FakeKey(TBackend& backend, TWindow& window, const char* keysymName) {
    auto* x11 = dynamic_cast<TX11Backend*>(&backend);
    if (!x11 || !dynamic_cast<TX11Window*>(&window))
        return false;
    window.SetFocus();
    XSync(x11->Dpy(), False);
    return x11->FakeKey(keysymName);
}

bool X11WindowFacts(TBackend& backend, const TWindow& window, TX11WindowFacts& facts) {
    auto* x11 = dynamic_cast<TX11Backend*>(&backend);
    auto* w = dynamic_cast<const TX11Window*>(&window);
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
    auto* x11 = dynamic_cast<TX11Backend*>(&backend);
    auto* w = dynamic_cast<const TX11Window*>(&window);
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

}  // namespace Platform::Windowing
