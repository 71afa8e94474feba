// Keys, buttons and the pointer of the X11 backend, and XTest input for the
// smoke tests.

#include <X11/XF86keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

#include "Platform/System/Clock.h"
#include "Platform/Windowing/X11BackendPrivate.h"

namespace Platform::Windowing::X11 {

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

bool TX11Backend::IsDoubleClick(::Window w, int button, int32_t x, int32_t y, uint64_t tick) {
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

TLocks TX11Backend::LocksOf(unsigned int state) const {
    return TLocks{true, (state & LockMask) != 0, m_NumLockMask != 0 && (state & m_NumLockMask) != 0};
}

bool TX11Backend::SetCursorPos(POINT p) {
    XWarpPointer(m_Display.get(), None, m_Root, 0, 0, 0, 0, p.x, p.y);
    XFlush(m_Display.get());
    return true;
}

bool TX11Backend::IsMouseButtonDown(TPointerButton button) {
    ::Window rootReturn, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_Display.get(), m_Root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask))
        return false;
    switch (button) {
        case TPointerButton::Left:
            return mask & Button1Mask;
        case TPointerButton::Right:
            return mask & Button3Mask;
        case TPointerButton::Middle:
            return mask & Button2Mask;
    }
    return false;
}

bool TX11Backend::FakeKey(const char* keysymName, TKeyAction action) {
    KeySym sym = XStringToKeysym(keysymName);
    if (!m_HasTest || sym == NoSymbol)
        return false;
    KeyCode code = XKeysymToKeycode(m_Display.get(), sym);
    if (code == 0)
        return false;
    XTestFakeKeyEvent(m_Display.get(), code, action == TKeyAction::Press, CurrentTime);
    XFlush(m_Display.get());
    return true;
}

bool TX11Backend::FakeClick(const TWindow& window, int32_t x, int32_t y) {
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

bool TX11Backend::FakeButton(TKeyAction action) {
    if (!m_HasTest)
        return false;
    XTestFakeButtonEvent(m_Display.get(), 1, action == TKeyAction::Press, CurrentTime);
    XFlush(m_Display.get());
    return true;
}

void TX11Window::HandleKey(XKeyEvent& k, bool pressed) {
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
    uint32_t keyData = 1 | (scan << 16) | (IsExtendedKey(sym) ? KeyDataExtended : 0);
    // The event's state is the one before it: a modifier's own press or
    // release is applied here.
    uint32_t bit = vk == VK_SHIFT ? ShiftShift : vk == VK_CONTROL ? ShiftCtrl : vk == VK_MENU ? ShiftAlt : 0;
    TLocks locks = m_Backend.LocksOf(k.state);
    if (pressed) {
        if (m_KeysDown.count(k.keycode))
            keyData |= KeyDataPrevious;
        m_KeysDown.insert(k.keycode);
        shift |= bit;
        m_Backend.SetShift(shift);
        char32_t cp = 0;
        if ((typed & 0xFF000000) == 0x01000000)
            cp = static_cast<char32_t>(typed & 0x00FFFFFF);
        else if (length == 1)
            cp = static_cast<unsigned char>(text[0]);  // Latin-1
        QueueKey(true, vk, keyData, cp, shift, tick, locks);
        // The media keys go on as application commands, as an unhandled key would.
        if (const uint16_t command = MediaCommandOf(sym))
            QueueInput(WM_APPCOMMAND, 0, static_cast<LPARAM>(uint32_t{command} << 16), shift, tick, locks);
    } else {
        m_KeysDown.erase(k.keycode);
        shift &= ~bit;
        m_Backend.SetShift(shift);
        QueueKey(false, vk, keyData, 0, shift, tick, locks);
    }
}

void TX11Window::HandleButton(const XButtonEvent& b, bool pressed) {
    uint64_t tick = m_Backend.TickOf(b.time);
    uint32_t shift = ShiftOf(b.state);
    if (b.button == 4 || b.button == 5) {
        if (pressed) {
            int32_t delta = b.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
            WPARAM wParam = (MkFlags(shift) & 0xFFFF) | ((static_cast<WPARAM>(delta) & 0xFFFF) << 16);
            QueueInput(WM_MOUSEWHEEL, wParam, MakeLParam(b.x_root, b.y_root), shift, tick);
        }
        return;
    }
    int button = b.button == 1 ? 0 : b.button == 3 ? 1 : b.button == 2 ? 2 : -1;
    if (button < 0)
        return;
    static const uint32_t bits[3] = {ShiftLeft, ShiftRight, ShiftMiddle};
    if (pressed) {
        shift |= bits[button];
        bool isDouble = m_Backend.IsDoubleClick(m_XWindow, button, b.x, b.y, tick);
        static const uint32_t downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static const uint32_t doubles[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        m_Backend.SetShift(shift);
        QueueInput(isDouble ? doubles[button] : downs[button], MkFlags(shift), MakeLParam(b.x, b.y), shift,
                   tick);
    } else {
        shift &= ~bits[button];
        static const uint32_t ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        m_Backend.SetShift(shift);
        QueueInput(ups[button], MkFlags(shift), MakeLParam(b.x, b.y), shift, tick);
    }
}

void TX11Window::SetCapture() {
    TWindow::SetCapture();
    if (m_XWindow)
        XGrabPointer(m_Backend.Dpy(), m_XWindow, False,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                     None, None, CurrentTime);
}

void TX11Window::ReleaseNativeCapture() {
    XUngrabPointer(m_Backend.Dpy(), CurrentTime);
    XFlush(m_Backend.Dpy());
}

}  // namespace Platform::Windowing::X11
