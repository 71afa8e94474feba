#pragma once
// The desktop's X system tray for tests: a tray manager on a test's display
// that owns _NET_SYSTEM_TRAY_S0, announces itself, and embeds the first window
// that asks to dock into its own 22 x 22 cell at (100, 100). Include it after
// <X11/Xlib.h>, last: Xlib's macros clash with the test framework.

namespace KivTestSupport {

// A tray manager: owns the selection, announces itself, embeds what asks to dock.
class TFakeTrayManager {
public:
    explicit TFakeTrayManager(Display* display) : m_Display(display) {
        const int screen = DefaultScreen(display);
        m_Root = RootWindow(display, screen);
        m_Selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        m_Opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        m_Window = XCreateSimpleWindow(display, m_Root, 100, 100, 22, 22, 0, 0, 0x000000);
        XSelectInput(display, m_Window, SubstructureNotifyMask);
        XMapWindow(display, m_Window);
        XSetSelectionOwner(display, m_Selection, m_Window, CurrentTime);
        XEvent announce{};
        announce.xclient.type = ClientMessage;
        announce.xclient.window = m_Root;
        announce.xclient.message_type = XInternAtom(display, "MANAGER", False);
        announce.xclient.format = 32;
        announce.xclient.data.l[0] = CurrentTime;
        announce.xclient.data.l[1] = static_cast<long>(m_Selection);
        announce.xclient.data.l[2] = static_cast<long>(m_Window);
        XSendEvent(display, m_Root, False, StructureNotifyMask, &announce);
        XFlush(display);
    }
    ~TFakeTrayManager() {
        XDestroyWindow(m_Display, m_Window);
        XFlush(m_Display);
    }
    // Reads the manager's events; embeds a window that asked to dock.
    void Poll() {
        while (XPending(m_Display) > 0) {
            XEvent event;
            XNextEvent(m_Display, &event);
            if (event.type == ClientMessage && event.xclient.window == m_Window &&
                event.xclient.message_type == m_Opcode && event.xclient.data.l[1] == 0) {
                Docked = static_cast<::Window>(event.xclient.data.l[2]);
                XReparentWindow(m_Display, Docked, m_Window, 0, 0);
                XResizeWindow(m_Display, Docked, 22, 22);
                XMapWindow(m_Display, Docked);
                XFlush(m_Display);
            }
        }
    }
    ::Window Window() const { return m_Window; }
    ::Window Docked = 0;

private:
    Display* m_Display;
    ::Window m_Root = 0;
    ::Window m_Window = 0;
    Atom m_Selection = 0;
    Atom m_Opcode = 0;
};

}  // namespace KivTestSupport
