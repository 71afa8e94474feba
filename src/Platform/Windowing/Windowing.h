#pragma once
// Top-level windows, input, cursors and screens: one interface, two backends.
//
//   headless  windows are plain framebuffers that tests read; input is scripted
//             (THeadlessBackend). The default without a display, and in tests.
//   X11       Xlib windows showing the composed buffer (X11Backend.h).
//
// A window draws into its surface, a 24-bit top-down DIB of the client size
// with a memory DC (GetDC), and shows it after each paint. Input reaches the
// window's listener as the platform's window messages, always from the message
// loop of the thread that made the window, never from inside a backend call:
//   WM_MOUSEMOVE, WM_xBUTTONDOWN/UP/DBLCLK  WParam MK_* flags, LParam
//                 MAKELPARAM(client x, client y) (16-bit signed halves);
//   WM_MOUSEWHEEL WParam MAKEWPARAM(MK_*, delta), LParam screen coordinates;
//   WM_MOUSELEAVE once after TrackMouseLeave, when the pointer leaves;
//   WM_KEYDOWN/UP WParam the virtual-key code, LParam the key data (repeat
//                 count 1, scan code in bits 16-23, extended key bit 24,
//                 previous state bit 30, transition bit 31);
//   WM_CHAR       WParam the Unicode code point typed, LParam the key data;
//   WM_PAINT      when the window is invalid and the loop is idle (or Update);
//                 the surface is shown when the handler returns;
//   WM_SIZE, WM_MOVE, WM_SETFOCUS, WM_KILLFOCUS, WM_CLOSE;
//   WM_ACTIVATE   WParam WA_ACTIVE or WA_INACTIVE, LParam the handle of the
//                 window losing (or gaining) the activation, 0 none; it follows
//                 the keyboard focus: one window of the process is active;
// and every other message posted or sent to Handle() (timers, the owner's own
// messages) unchanged. While a message is handled, ShiftState() and
// MessageTime() describe the input event it came from.
//
//   WM_SYSKEYDOWN/UP, WM_SYSCHAR  the key messages while Alt is held (without
//                 Ctrl): the key data has the context bit 29 set;
//   WM_DISPLAYCHANGE to every top-level window when the screen changed:
//                 WParam bits per pixel, LParam MAKELPARAM(width, height);
//   WM_NCHITTEST  sent (not posted) to a top-level window's listener that
//                 asked for it (SetHitTesting) when the left button goes down
//                 in the window or in one of its children:
//                 LParam the screen point, Result preset to HTCLIENT. HTCAPTION
//                 moves the window and HTLEFT..HTBOTTOMRIGHT size it by that
//                 edge while the button is held: through the window manager
//                 (_NET_WM_MOVERESIZE) where one offers it, else by the
//                 backend's own pointer grab, which swallows the pointer's
//                 messages until the release. Such a press reaches no listener.
//                 While no button is held, each pointer motion asks it as
//                 well: the window shows the sizing arrows over an edge.
//   WM_GETMINMAXINFO sent before such a move or size: LParam a MINMAXINFO*
//                 whose ptMinTrackSize the listener may raise (preset 1 x 1);
//                 the window is never sized below it, nor told of a size
//                 below it by the window manager (its size hints).
// The application-wide message filter (SetApplicationFilter) sees every key
// and mouse message of the process before the window's listener does, and
// may swallow it. GetKeyState answers as of the key message being handled.
//
// Desktop windows (TDesktopWindow) name top-level windows of any program on
// the desktop: they are what stacking, the foreground and FindDesktopWindow
// speak. An id that came from another process is never trusted: a call on a
// window that is gone answers "not a window" (false, 0 or empty) and never
// ends the program. docs/windowing.md records what the X11 backend does
// without a window manager.
//
// Thread: a window and its backend calls belong to the thread that made it.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gdi/Gdi.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"

namespace Platform::Windowing {

using Platform::Gdi::HDC;
using Platform::Gdi::RECT;

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

// WM_GETMINMAXINFO's record; only the tracking sizes are used.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;

// WM_NCHITTEST's answers: where on the window a point is.
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;

constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;

constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

constexpr int32_t WHEEL_DELTA = 120;

// Modifier and button state, bit for bit the class library's shift set.
constexpr uint32_t ShiftShift = 1;
constexpr uint32_t ShiftAlt = 2;
constexpr uint32_t ShiftCtrl = 4;
constexpr uint32_t ShiftLeft = 8;
constexpr uint32_t ShiftRight = 16;
constexpr uint32_t ShiftMiddle = 32;
constexpr uint32_t ShiftDouble = 64;

// Virtual-key codes of the keys the backends map.
enum : uint16_t {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_NUMPAD1 = 0x61,
    VK_NUMPAD9 = 0x69,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F24 = 0x87,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_BROWSER_BACK = 0xA6,
    VK_VOLUME_MUTE = 0xAD,
    VK_VOLUME_DOWN = 0xAE,
    VK_VOLUME_UP = 0xAF,
    VK_MEDIA_NEXT_TRACK = 0xB0,
    VK_MEDIA_PREV_TRACK = 0xB1,
    VK_MEDIA_STOP = 0xB2,
    VK_MEDIA_PLAY_PAUSE = 0xB3,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
};

// The class library's cursor ids (crDefault 0, crArrow -2, ... crHandPoint -21).
enum : int16_t {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
};

// What ShowCursor does to the screen cursor's show counter.
enum class TCursorShow { Hide, Show };
// Whether a top-level window is asked WM_NCHITTEST (and moved or sized by it).
enum class THitTesting { Off, On };

inline int16_t LoWord16(int64_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
inline int16_t HiWord16(int64_t v) {
    return static_cast<int16_t>((v >> 16) & 0xFFFF);
}
inline LPARAM MakeLParam(int32_t lo, int32_t hi) {
    return static_cast<LPARAM>((static_cast<uint32_t>(lo) & 0xFFFF) |
                               ((static_cast<uint32_t>(hi) & 0xFFFF) << 16));
}

// Key data bits of WM_KEYDOWN and its kin.
constexpr uint32_t KeyDataExtended = 1u << 24;
constexpr uint32_t KeyDataContext = 1u << 29;  // Alt was down
constexpr uint32_t KeyDataPrevious = 1u << 30;
constexpr uint32_t KeyDataTransition = 1u << 31;

// How a top-level window presents itself to the desktop.
struct TWindowStyles {
    bool Borderless = false;  // no frame and no title bar from the window manager
    bool TopMost = false;     // stays above normal windows
    bool ToolWindow = false;  // no task-bar (or pager) entry
    bool NoActivate = false;  // showing it does not take the focus from another program
    bool FixedSize = false;   // a dialog frame: the user cannot resize the window
    // The pointer passes through the window to whatever lies below (Regions.h).
    bool InputTransparent = false;
};

// A top-level window on the desktop, of this process or another; 0 is none.
// The X11 backend uses the X window id, the headless one ids of its own.
using TDesktopWindow = uint64_t;
// Where SetWindowPos puts a window, besides after (below) a given window.
constexpr TDesktopWindow HWND_TOP = 0;
constexpr TDesktopWindow HWND_BOTTOM = 1;
constexpr TDesktopWindow HWND_TOPMOST = static_cast<TDesktopWindow>(-1);
constexpr TDesktopWindow HWND_NOTOPMOST = static_cast<TDesktopWindow>(-2);

// What a desktop window is to the desktop (_NET_WM_WINDOW_TYPE).
enum class TWindowType { Normal, Dock, Desktop, Dialog, Utility };

// A window's role on the desktop: its type and, for a dock, the strip of a
// screen edge that maximised windows leave free (_NET_WM_STRUT_PARTIAL;
// Strut 0: none) over the rows StrutStart..StrutEnd.
enum class TStrutEdge { Left, Right };
struct TDesktopRole {
    TWindowType Type = TWindowType::Normal;
    TStrutEdge Edge = TStrutEdge::Right;
    int32_t Strut = 0;
    int32_t StrutStart = 0;
    int32_t StrutEnd = 0;
    bool operator==(const TDesktopRole&) const = default;
};

// The class name the suite knows the task bar by; a dock window answers it.
inline constexpr const char* TaskBarClassName = "Shell_TrayWnd";

enum class TPointerButton { Left, Right, Middle };

// A window region as rectangles in client coordinates.
using TRegion = std::vector<RECT>;
// The region that is a XOR b: for b inside a, a with a hole. Rectangles are
// bands from top to bottom, left to right within a band.
TRegion RegionXor(const RECT& a, const RECT& b);
// The monitor of monitors that shares the most area with rect; when none
// does, the one nearest to it (the first one when monitors is empty: rect).
RECT MonitorNearest(const std::vector<RECT>& monitors, const RECT& rect);

// Sees every key and mouse message (WM_KEYFIRST..WM_KEYLAST, WM_MOUSEFIRST..
// WM_MOUSELAST) of the process before the window's listener; true swallows it.
class TMessageFilter {
public:
    virtual ~TMessageFilter() = default;
    virtual bool FilterMessage(TMessage& message) = 0;
};

// Installs the process's filter (not owned; nullptr removes it) and answers the
// one it replaces.
TMessageFilter* SetApplicationFilter(TMessageFilter* filter);
TMessageFilter* ApplicationFilter();

// Told, from the loop, when the process as a whole gains the keyboard focus
// (one of its windows has it) or loses it to another program. A focus move
// between the process's own windows is neither.
class TApplicationActivation {
public:
    virtual ~TApplicationActivation() = default;
    virtual void ApplicationActivated() = 0;
    virtual void ApplicationDeactivated() = 0;
};
// Installs the listener (not owned; nullptr removes it); answers the old one.
TApplicationActivation* SetApplicationActivation(TApplicationActivation* listener);
bool IsApplicationActive();

// Lock keys as a backend knows them at an input event (Known false: the
// process's key table toggles them itself).
struct TLocks {
    bool Known = false;
    bool CapsLock = false;
    bool NumLock = false;
};

class TWindow : public TMessageHandler {
public:
    // listener: receives every message of the window (not owned; outlives it).
    explicit TWindow(TMessageHandler& listener);
    ~TWindow() override;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // The window's message handle: PostMessage and timers address it.
    TWindowHandle Handle() const { return m_Window.Handle(); }

    // Screen position and client size.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    RECT GetBoundsRect() const { return RECT{m_Left, m_Top, m_Left + m_Width, m_Top + m_Height}; }
    int32_t ClientWidth() const { return m_Width; }
    int32_t ClientHeight() const { return m_Height; }
    // A child window's bounds are its parent's client coordinates: these
    // follow the parents up to the screen.
    POINT ClientToScreen(POINT p) const;
    POINT ScreenToClient(POINT p) const;

    virtual void Show(bool visible);
    bool IsVisible() const { return m_Visible; }
    virtual void SetTitle(const std::string& title) { m_Title = title; }
    const std::string& Title() const { return m_Title; }

    // The surface: a 24-bit top-down DIB of the client size (owned by the window).
    HDC GetDC() const { return m_DC.get(); }
    Platform::Gdi::HBITMAP Surface() const { return m_Surface.get(); }

    // Marks the client area invalid; WM_PAINT follows when the loop is idle.
    void Invalidate();
    bool IsInvalid() const { return m_Invalid; }
    // Paints now when invalid.
    void Update();
    // Paints now, as Invalidate and Update do, without waking the loop: the
    // paint leaves nothing for its idle pass (a paint under way is asked for
    // again, as Invalidate does).
    void Redraw();
    int PresentCount() const { return m_PresentCount; }
    // Shows rect of the surface now (after drawing into it outside a paint).
    void PresentNow(const RECT& rect) {
        if (m_Visible) {
            Present(rect);
            ++m_PresentCount;
        }
    }

    void SetCursor(int16_t cursor);
    int16_t GetCursor() const { return m_Cursor; }
    // What the window shows: none while the screen cursor is hidden, else the
    // sizing arrows over an edge the hit test named, else the process cursor
    // when one is set, else its own.
    int16_t EffectiveCursor() const;

    // Asks for one WM_MOUSELEAVE when the pointer leaves (TME_LEAVE); false
    // when the backend cannot tell.
    virtual bool TrackMouseLeave();
    void CancelMouseLeave() { m_TrackLeave = false; }
    bool IsTrackingLeave() const { return m_TrackLeave; }

    // Takes the keyboard focus, which makes the window the process's active
    // one (the previous one gets WM_KILLFOCUS and WM_ACTIVATE WA_INACTIVE).
    virtual void SetFocus();
    bool HasFocus() const { return m_Focused; }
    // Gives the window the focus, raised (what a task switcher does).
    virtual void Activate();
    // The process's window that has the focus; nullptr none.
    static TWindow* ActiveWindow();
    // The process's window of a handle; nullptr when none (any more).
    static TWindow* FromHandle(TWindowHandle handle);
    // The process's window of a desktop window; nullptr when none.
    static TWindow* FromDesktopWindow(TDesktopWindow window);

    // Desktop presentation; a backend applies it at once, shown or not.
    virtual void SetStyles(const TWindowStyles& styles) { m_Styles = styles; }
    // What the window is to the desktop and the strip it keeps free for
    // itself (AppBar.h); set it before the window is first shown.
    virtual void SetDesktopRole(const TDesktopRole& role) { m_Role = role; }
    const TDesktopRole& DesktopRole() const { return m_Role; }
    const TWindowStyles& Styles() const { return m_Styles; }
    // The owner stays below this window and the desktop groups the two (not
    // owned; cleared when the owner goes). nullptr: no owner.
    virtual void SetOwner(TWindow* owner) { m_Owner = owner; }
    TWindow* Owner() const { return m_Owner; }
    // Centres the window on the monitor that holds the owner's centre (the
    // first monitor without an owner); the client size stays.
    void CentreOnMonitor();
    // Centres the window on another window's rectangle, kept on that window's
    // monitor (a dialog over its program's main window).
    void CentreOnWindow(const TWindow& other);
    // Makes the window a child of parent (not owned; its bounds become
    // relative to the parent's client area), or top-level again with nullptr.
    virtual void SetParent(TWindow* parent);
    TWindow* Parent() const { return m_Parent; }

    // The window's name on the desktop (a child window's too).
    virtual TDesktopWindow DesktopWindow() const = 0;
    const std::string& ClassName() const { return m_ClassName; }
    // The class is set by the backend that makes the window; a form whose
    // class other programs look for (FindWindow) sets its own afterwards.
    virtual void SetClassName(const std::string& name) { m_ClassName = name; }

    // Region: the window shows (and takes input) only inside it. An empty
    // region hides the whole window; ClearRegion returns to the full window.
    virtual void SetRegion(const TRegion& region);
    virtual void ClearRegion();
    const TRegion* Region() const { return m_HasRegion ? &m_Region : nullptr; }

    // Routes the pointer to this window until ReleaseCapture.
    virtual void SetCapture();
    static TWindow* CaptureWindow();

    virtual void Minimize();
    virtual void Restore();
    bool IsMinimized() const { return m_Minimized; }

    // Constant opacity (255 opaque); false, and nothing changed, unless the
    // backend has layered windows (TBackend::IsLayeredWindowSupported).
    virtual bool SetOpacity(uint8_t alpha);
    uint8_t Opacity() const { return m_Opacity; }

    // Off by default: a window that does not speak the hit test never sees
    // WM_NCHITTEST nor WM_GETMINMAXINFO, and its presses stay its own.
    void SetHitTesting(THitTesting value) { m_HitTesting = value; }
    THitTesting HitTesting() const { return m_HitTesting; }
    // The smallest size the user may give the window, as WM_GETMINMAXINFO
    // last answered (1 x 1 before it was asked).
    POINT MinTrackSize() const { return m_MinTrack; }
    // The window being moved or sized by the backend's own pointer grab; nullptr none.
    static TWindow* MoveSizeWindow();

    // State of the input event being handled (see the header comment).
    uint32_t ShiftState() const { return m_Shift; }
    uint64_t MessageTime() const { return m_Time; }

protected:
    // Queues an input message for the loop. shift and time describe the event.
    void QueueInput(uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t shift, uint64_t time,
                    TLocks locks = TLocks{});
    // Queues a key press or release of virtual key vk as the message the
    // modifiers make it (WM_KEYx or WM_SYSKEYx, context bit set while Alt is
    // down), and for a press the character typed (0 none) after it.
    void QueueKey(bool pressed, uint16_t vk, uint32_t keyData, char32_t typed, uint32_t shift, uint64_t time,
                  TLocks locks = TLocks{});
    void SetMinimizedState(bool minimized) { m_Minimized = minimized; }
    void SetOpacityState(uint8_t alpha) { m_Opacity = alpha; }
    // The native window moved or was resized (no echo to the backend).
    void NativeBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    void NativeFocus(bool focused);
    // Shows rect of the surface after a paint.
    virtual void Present(const RECT& rect) = 0;
    // The cursor the window shows changed.
    virtual void ShowCursor(int16_t) {}
    // The window's capture ends (ReleaseCapture, or another window takes it).
    virtual void ReleaseNativeCapture() {}
    // Hands a move (HTCAPTION) or size (an edge's code) that the left button
    // at screen point started to the window manager; false when there is none
    // to take it, and the window runs it itself.
    virtual bool StartNativeMoveSize(LRESULT, POINT) { return false; }
    // Where the pointer is now, as the window's own backend says.
    virtual POINT NativeCursorPos() const;
    friend void SetProcessCursor(int16_t cursor);
    friend int32_t ShowCursor(TCursorShow show);
    friend void ReleaseCapture();
    TMessageHandler& Listener() { return m_Listener; }

private:
    struct TInput {
        uint32_t Msg;
        WPARAM WParam;
        LPARAM LParam;
        uint32_t Shift;
        uint64_t Time;
        TLocks Locks;
    };

    void HandleMessage(TMessage& message) override;
    // A left press that the top-level window's hit test makes a move or size
    // starts it; true when it did (the press goes no further).
    bool BeginMoveSize(POINT client);
    // Shows the sizing arrows while the pointer (client) is over an edge of
    // a hit-testing top-level window, and takes them away elsewhere.
    void TrackEdgeCursor(POINT client);
    // A pointer message while the own move or size runs: true when it
    // belongs to it (the moved window's or one of its children's).
    bool TrackMoveSize(uint32_t msg, WPARAM wParam);
    // Ends the own move or size of window, if it runs one.
    static void EndMoveSize(const TWindow* window);
    void ResizeSurface();
    void Paint();

    TMessageHandler& m_Listener;
    TMessageWindow m_Window;
    int m_IdleToken = 0;
    std::deque<TInput> m_Input;
    Platform::Gdi::TUniqueBitmap m_Surface;
    Platform::Gdi::TUniqueDC m_DC;
    Platform::Gdi::HGDIOBJ m_OldBitmap = nullptr;
    int32_t m_Left = 0;
    int32_t m_Top = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_Visible = false;
    bool m_Invalid = false;
    bool m_Painting = false;
    bool m_TrackLeave = false;
    bool m_Focused = false;
    int16_t m_Cursor = crDefault;
    std::string m_Title;
    uint32_t m_Shift = 0;
    uint64_t m_Time = 0;
    int m_PresentCount = 0;
    TWindowStyles m_Styles;
    TDesktopRole m_Role;
    TWindow* m_Owner = nullptr;   // non-owning
    TWindow* m_Parent = nullptr;  // non-owning
    std::string m_ClassName = "TKivWindow";
    TRegion m_Region;
    bool m_HasRegion = false;
    bool m_Minimized = false;
    uint8_t m_Opacity = 255;
    POINT m_MinTrack{1, 1};
    THitTesting m_HitTesting = THitTesting::Off;
    int16_t m_EdgeCursor = crDefault;  // crDefault: the pointer is over no edge
};

// Ends the process's pointer capture.
void ReleaseCapture();
// Posts msg to every top-level window of the process (a display change).
void PostToTopLevelWindows(uint32_t msg, WPARAM wParam, LPARAM lParam);

// Key state as of the key message being handled: the high bit (negative)
// while the key is down, the low bit while a lock key is toggled on. Mouse
// buttons answer VK_LBUTTON, VK_RBUTTON and VK_MBUTTON.
int16_t GetKeyState(uint16_t vk);
// The backend's live left button state.
bool IsLeftMouseButtonDown();

// The cursor every window of the process shows (crDefault: each its own).
void SetProcessCursor(int16_t cursor);
int16_t ProcessCursor();

// The screen cursor's show counter. Hide counts down, Show
// up, from 0; while the count is below 0 the cursor is invisible over every
// window of the process (X11: an empty cursor image; headless: recorded, and
// EffectiveCursor answers crNone). Answers the new count. Nested hiders each
// undo their own Hide, so a Show never reveals what another still hides.
int32_t ShowCursor(TCursorShow show);
bool IsCursorHidden();
int32_t CursorShowCount();

// What the desktop says about a window; Valid false for "not a window".
struct TDesktopWindowInfo {
    bool Valid = false;
    std::string ClassName;  // "Shell_TrayWnd" for a dock window
    std::string Title;
    TWindowType Type = TWindowType::Normal;
    RECT Bounds{};
    bool TopMost = false;
};

// The top-left corner that centres a width x height rectangle on monitor.
POINT CentreIn(const RECT& monitor, int32_t width, int32_t height);

struct TWindowParams {
    std::string Title;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 320;
    int32_t Height = 240;
    // What other programs find the window by (FindWindow).
    std::string ClassName = "TKivWindow";
};

class TFileTransfer;  // DragDropFiles.h
class TMediaKeyGrab;  // MediaKeys.h
enum class TMediaCommand : uint16_t;

// A rectangle of the screen as 24-bit top-down rows of blue, green, red bytes,
// each row Stride bytes (padded to 4). ScreenCapture.cpp.
struct TScreenImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    std::vector<uint8_t> Bits;
};

class TBackend {
public:
    virtual ~TBackend() = default;
    virtual const char* Name() const = 0;
    // A hidden window; nullptr when it cannot be made.
    virtual std::unique_ptr<TWindow> CreateWindow(TMessageHandler& listener, const TWindowParams& params) = 0;
    virtual POINT GetCursorPos() = 0;
    // The handle of this process's visible window under a screen point, 0 none.
    virtual TWindowHandle WindowFromPoint(POINT p) = 0;
    virtual RECT GetScreenRect() = 0;
    // The monitors' rectangles in screen coordinates (at least one).
    virtual std::vector<RECT> GetMonitors() = 0;
    // Key state as of the input being handled (GetKeyState's view).
    virtual uint32_t GetShiftState() = 0;
    virtual uint32_t DoubleClickTime() const { return 500; }

    // ---- the desktop ----
    // Moves the pointer (screen coordinates).
    virtual bool SetCursorPos(POINT p) = 0;
    virtual bool IsMouseButtonDown(TPointerButton button) = 0;
    // The top-level windows bottom first, as the desktop stacks them.
    virtual std::vector<TDesktopWindow> StackingOrder() = 0;
    // Puts window after (below) insertAfter, or per HWND_TOP, HWND_BOTTOM,
    // HWND_TOPMOST (into the top-most band, on top) and HWND_NOTOPMOST (out of
    // it, on top of the others), without moving, sizing or activating it. A
    // window put after another joins that one's band. False when either is
    // not a window.
    virtual bool SetWindowPos(TDesktopWindow window, TDesktopWindow insertAfter) = 0;
    virtual TDesktopWindow GetForegroundWindow() = 0;
    virtual bool SetForegroundWindow(TDesktopWindow window) = 0;
    virtual TDesktopWindowInfo GetWindowInfo(TDesktopWindow window) = 0;
    bool IsWindow(TDesktopWindow window) { return GetWindowInfo(window).Valid; }
    // The first top-level window (top of the stack first) with that class and
    // title; an empty one matches any. 0 when none.
    virtual TDesktopWindow FindWindow(const std::string& className, const std::string& title) = 0;
    // Posts msg to a window of any program of the suite: its loop turns it
    // back into the message on its window's handle. False for not a window.
    virtual bool PostWindowMessage(TDesktopWindow window, uint32_t msg, WPARAM wParam, LPARAM lParam) = 0;
    // The deepest window under a screen point (0 none) and a window's parent
    // (0 for a top-level window).
    virtual TDesktopWindow WindowFromPointDesktop(POINT p) = 0;
    virtual TDesktopWindow GetParentWindow(TDesktopWindow window) = 0;
    // Layered windows work only while a compositor runs.
    virtual bool IsLayeredWindowSupported() = 0;
    // File drag-and-drop and the file-list clipboard (DragDropFiles.h); null
    // where the backend has none.
    virtual TFileTransfer* FileTransfer() { return nullptr; }
    // Keeps the pointer inside rect (screen coordinates) until ClipCursor
    // (nullptr) lets it go (PointerClip.cpp); false where the desktop
    // refuses. GetClipCursor answers the rectangle in force (false: none).
    virtual bool ClipCursor(const RECT* rect);
    virtual bool GetClipCursor(RECT& rect);
    // What the screen shows in rect (screen coordinates; parts off the screen
    // are black) (ScreenCapture.cpp). False, image untouched, where the
    // backend cannot read the screen.
    virtual bool CaptureScreenRect(const RECT& rect, TScreenImage& image);
    // Media keys held for the whole desktop (MediaKeys.h); nullptr where the
    // backend has no grab or a key is refused.
    virtual std::unique_ptr<TMediaKeyGrab> GrabMediaKeys(const std::vector<TMediaCommand>& commands,
                                                         TWindowHandle target, uint32_t msg);
    // The monitor nearest to window.
    RECT MonitorFromWindow(const TWindow& window) {
        return MonitorNearest(GetMonitors(), window.GetBoundsRect());
    }
    // True when the foreground window is neither the desktop nor the bottom
    // window and covers monitor exactly (a program running full screen).
    bool ForegroundCoversMonitor(const RECT& monitor);
};

// ---- for backends ----
// One place of a desktop stack (bottom first).
struct TStackEntry {
    TDesktopWindow Window = 0;
    bool TopMost = false;
};
// Moves window within stack as TBackend::SetWindowPos describes; false (stack
// unchanged) when window, or a named insertAfter, is not in it.
bool PlaceInStack(std::vector<TStackEntry>& stack, TDesktopWindow window, TDesktopWindow insertAfter);

// The process's backend: chosen at first use (X11 when DISPLAY names a display
// that answers and KIV_WINDOWING is not "headless", else headless).
TBackend& Backend();
// Installs a backend (not owned; outlives its use); nullptr restores the default.
void SetBackend(TBackend* backend);

// Copies width x height pixels at (srcX, srcY) of the bitmap selected into
// source to client (x, y) of window's surface and shows that rectangle now,
// outside a paint (ScreenCapture.cpp). False when nothing was copied.
bool ShowBufferRect(TWindow& window, int32_t x, int32_t y, HDC source, int32_t srcX, int32_t srcY,
                    int32_t width, int32_t height);

// Dispatches everything pending and then the idle work (paints) until the
// calling thread's loop has nothing left. For tests and modal pumps.
void PumpMessages();

}  // namespace Platform::Windowing
