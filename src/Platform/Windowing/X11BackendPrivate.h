#pragma once
// The X11 backend's classes, shared by its files (not for use outside them):
//   X11Backend.cpp          the display, its events, windows and their surface
//   X11Backend_Input.cpp    keys, buttons and the pointer; XTest input
//   X11Backend_Desktop.cpp  stacking, foreground, other programs' windows,
//                           posted messages, regions, layered windows
//   X11Backend_Probes.cpp   what smoke tests read back from the server
//   X11Backend_Clipboard.cpp the file-list clipboard (TX11FileTransfer)
//   X11Backend_Dnd.cpp      drops from other programs (XDND target)
//   X11Backend_DragSource.cpp drags of file lists out (XDND source)
//   X11Backend_PointerClip.cpp the pointer clip (a confined grab)
//   X11Backend_MoveSize.cpp a move or size handed to the window manager
//
// Xlib ends the process on an X error by default. The backend installs a
// handler that only counts errors, and every request about a window that may
// have gone (another program's, or one named by a peer) runs inside a
// TErrorTrap, which answers whether it failed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Windowing/DragDropFiles.h"
#include "Platform/Windowing/MediaKeys.h"
#include "Platform/Windowing/X11Backend.h"

namespace Platform::Windowing::X11 {

struct TDisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using TUniqueDisplay = std::unique_ptr<Display, TDisplayCloser>;

// Installs the counting error handler (once per process).
void InstallErrorHandler();

// Brackets requests whose errors the caller handles: Failed() syncs with the
// server and answers whether any of them drew an error.
class TErrorTrap {
public:
    explicit TErrorTrap(Display* display);
    bool Failed();

private:
    Display* m_Display;
    uint64_t m_Start;
};

struct TChannel {
    int Shift = 0;
    int Bits = 8;
};

uint16_t VirtualKeyOf(KeySym sym);
// The application command (8 to 14) of a media key's keysym; 0 for others.
uint16_t MediaCommandOf(KeySym sym);
bool IsExtendedKey(KeySym sym);
uint32_t ShiftOf(unsigned int state);
uint32_t MkFlags(uint32_t shift);

class TX11Backend;

// The X11 side of file transfer: the CLIPBOARD selection with file lists
// (owner and reader, INCR both ways) and XDND drops on registered windows.
// Its own window is hidden and never mapped.
class TX11FileTransfer : public TFileTransfer {
public:
    explicit TX11FileTransfer(TX11Backend& backend);
    ~TX11FileTransfer() override;
    void Register(TWindow& window, TDragDropFilesEx* files) override;
    TDragResult RunDrag(TDragDropFilesEx& files) override;
    bool SetClipboardFiles(const std::vector<std::string>& paths) override;
    bool GetClipboardFiles(std::vector<std::string>& paths) override;
    // Selection events of its window and of requestors being fed; true when taken.
    bool HandleEvent(XEvent& event);

private:
    struct TOutgoing {
        ::Window Requestor = 0;
        Atom Property = 0;
        Atom Type = 0;
        std::string Data;
        std::size_t Offset = 0;
        uint64_t Deadline = 0;
    };
    enum class TConversion { Done, Refused, Silent };
    // A drag of another program over one of the registered windows.
    struct TIncoming {
        ::Window Source = 0;
        ::Window Target = 0;
        int Version = 0;
        bool HasUriList = false;
        bool Positioned = false;
        TDropEffects Answered = DropEffectNone;
        POINT Point;
    };
    // The process's own drag being run (RunDrag).
    struct TOutgoingDrag {
        TDragDropFilesEx* Files = nullptr;
        std::string UriList;
        ::Window Target = 0;  // the XdndAware window under the pointer
        ::Window Proxy = 0;   // where its messages go
        int Version = 0;
        bool AwaitingStatus = false;
        uint64_t StatusDeadline = 0;
        bool PositionPending = false;
        TDropEffects Accepted = DropEffectNone;
        bool Finished = false;
        TDropEffects FinishedEffect = DropEffectNone;
        // Set wherever the Escape press is read: the drag's own loop or the
        // backend's drain, which may pull it off the connection first.
        bool Escape = false;
    };
    bool HandleDnd(XClientMessageEvent& message);
    bool HandleSourceMessage(XClientMessageEvent& message);
    // The XdndAware top-level window at the root point and where its
    // messages go (its XdndProxy); 0 when none.
    ::Window AwareWindowAt(int rootX, int rootY, ::Window& proxy, int& version);
    void SendToTarget(Atom type, long l1, long l2, long l3, long l4);
    void SendPosition(int rootX, int rootY, TDragKeyState keys);
    TDropEffects EffectOf(Atom action);
    // Now plus the longest a whole transfer may take.
    static uint64_t TransferDeadline();
    void SendStatus(TDropEffects effect);
    void SendFinished(::Window source, ::Window target, TDropEffects effect);
    TDropEffects OfferedEffects(Atom action);
    Atom ActionOf(TDropEffects effect);
    TDragKeyState KeyState();
    void Answer(const XSelectionRequestEvent& request);
    void FeedIncr(TOutgoing& out);
    // Waits for an event that matches (bounded); false at the deadline.
    bool WaitFor(XEvent& event, int type, Atom property, uint64_t deadline);
    TConversion Convert(Atom selection, Atom target, Time time, std::string& data, uint64_t deadline);

    TX11Backend& m_Backend;
    ::Window m_Window = 0;
    Atom m_Clipboard, m_Targets, m_UriList, m_CopiedFiles, m_Incr, m_Property;
    std::string m_UriListText;
    std::string m_CopiedText;
    bool m_Owner = false;
    std::vector<TOutgoing> m_Outgoing;
    std::map<::Window, TDragDropFilesEx*> m_DropTargets;
    TIncoming m_Incoming;
    TOutgoingDrag m_Drag;
    Atom m_XdndAware, m_XdndEnter, m_XdndPosition, m_XdndStatus, m_XdndLeave, m_XdndDrop, m_XdndFinished,
        m_XdndSelection, m_XdndTypeList, m_XdndActionList, m_ActionCopy, m_ActionMove, m_ActionLink;
};

class TX11Window : public TWindow {
public:
    TX11Window(TX11Backend& backend, TMessageHandler& listener, const TWindowParams& params);
    ~TX11Window() override;

    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    void Show(bool visible) override;
    void SetTitle(const std::string& title) override;
    void SetFocus() override;
    void SetStyles(const TWindowStyles& styles) override;
    // X11Backend_AppBar.cpp: window type and strut properties.
    void SetDesktopRole(const TDesktopRole& role) override;
    void SetClassName(const std::string& name) override;
    void SetOwner(TWindow* owner) override;
    void SetParent(TWindow* parent) override;
    TDesktopWindow DesktopWindow() const override { return m_XWindow; }
    void SetRegion(const TRegion& region) override;
    void ClearRegion() override;
    // An empty input shape lets the pointer through (X11Backend_Shape.cpp).
    void ApplyInputShape(bool transparent);
    void SetCapture() override;
    void Minimize() override;
    void Restore() override;
    bool SetOpacity(uint8_t alpha) override;

    ::Window XWindow() const { return m_XWindow; }
    void HandleEvent(XEvent& event);
    bool Mapped() const { return m_Mapped; }
    bool Exposed() const { return m_Exposed; }

protected:
    void Present(const RECT& rect) override;
    void ShowCursor(int16_t cursor) override;
    void ReleaseNativeCapture() override;
    // X11Backend_MoveSize.cpp: _NET_WM_MOVERESIZE where the manager offers it.
    bool StartNativeMoveSize(LRESULT hit, POINT screen) override;
    POINT NativeCursorPos() const override;

private:
    void SetSizeHints(int32_t left, int32_t top, int32_t width, int32_t height);
    void FreeImage();
    bool MakeImage();
    void HandleKey(XKeyEvent& key, bool pressed);
    void HandleButton(const XButtonEvent& button, bool pressed);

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
    explicit TX11Backend(TUniqueDisplay display);
    ~TX11Backend() override;

    const char* Name() const override { return "x11"; }
    std::unique_ptr<TWindow> CreateWindow(TMessageHandler& listener, const TWindowParams& params) override;
    POINT GetCursorPos() override;
    TWindowHandle WindowFromPoint(POINT p) override;
    RECT GetScreenRect() override;
    std::vector<RECT> GetMonitors() override;
    uint32_t GetShiftState() override { return m_Shift; }

    bool SetCursorPos(POINT p) override;
    bool IsMouseButtonDown(TPointerButton button) override;
    std::vector<TDesktopWindow> StackingOrder() override;
    bool SetWindowPos(TDesktopWindow window, TDesktopWindow insertAfter) override;
    TDesktopWindow GetForegroundWindow() override;
    bool SetForegroundWindow(TDesktopWindow window) override;
    TDesktopWindowInfo GetWindowInfo(TDesktopWindow window) override;
    TDesktopWindow FindWindow(const std::string& className, const std::string& title) override;
    bool PostWindowMessage(TDesktopWindow window, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
    TDesktopWindow WindowFromPointDesktop(POINT p) override;
    TDesktopWindow GetParentWindow(TDesktopWindow window) override;
    bool IsLayeredWindowSupported() override;
    TFileTransfer* FileTransfer() override;
    bool ClipCursor(const RECT* rect) override;
    bool GetClipCursor(RECT& rect) override;
    bool CaptureScreenRect(const RECT& rect, TScreenImage& image) override;  // X11Backend_Capture.cpp
    // X11Backend_MediaKeys.cpp: passive grabs on the root window.
    std::unique_ptr<TMediaKeyGrab> GrabMediaKeys(const std::vector<TMediaCommand>& commands,
                                                 TWindowHandle target, uint32_t msg) override;
    // A key event on the root that a media-key grab holds; true when taken.
    bool HandleMediaKey(const XEvent& event);
    struct TMediaGrabKey {
        unsigned int KeyCode = 0;
        uint16_t Command = 0;
        TWindowHandle Target = 0;
        uint32_t Msg = 0;
    };
    std::vector<TMediaGrabKey>& MediaGrabKeys() { return m_MediaGrabKeys; }
    unsigned int NumLockMask() const { return m_NumLockMask; }

    // ---- for the windows and the probes ----
    Display* Dpy() const { return m_Display.get(); }
    ::Window Root() const { return m_Root; }
    Visual* Vis() const { return m_Visual; }
    int Depth() const { return m_Depth; }
    bool HasShm() const { return m_HasShm; }
    void DisableShm() { m_HasShm = false; }
    Atom WmDelete() const { return m_WmDelete; }
    Atom KivMessage() const { return m_KivMessage; }
    Atom AtomOf(const char* name) { return XInternAtom(m_Display.get(), name, False); }
    ::Window XWindowOf(const TWindow* window) const;
    TX11Window* OwnWindow(::Window w) const;
    // True while an EWMH window manager answers on the root.
    bool HasWindowManager();
    // An EWMH request to the window manager about window w (no effect without one).
    void SendRootMessage(::Window w, Atom type, long l0, long l1, long l2, long l3 = 0, long l4 = 0);
    // True while a window manager answers and lists feature in _NET_SUPPORTED
    // (X11Backend_MoveSize.cpp).
    bool WindowManagerSupports(Atom feature);
    void Register(::Window w, TX11Window* window) { m_Windows[w] = window; }
    void Unregister(::Window w) { m_Windows.erase(w); }
    unsigned long PixelOf(uint8_t r, uint8_t g, uint8_t b) const;
    uint32_t ColorRefOf(unsigned long pixel) const;
    Cursor CursorOf(int16_t id);
    // Server time (ms, wrapping at 32 bits) on the tick clock.
    uint64_t TickOf(Time time);
    bool IsDoubleClick(::Window w, int button, int32_t x, int32_t y, uint64_t tick);
    void SetShift(uint32_t shift) { m_Shift = shift; }
    TLocks LocksOf(unsigned int state) const;
    void Drain();
    bool FakeKey(const char* keysymName, TKeyAction action);
    bool FakeClick(const TWindow& window, int32_t x, int32_t y);
    bool FakeButton(TKeyAction action);
    // A window property of 32-bit items (atoms, windows, cardinals); empty
    // when absent or when the window is gone.
    std::vector<unsigned long> Property32(::Window w, Atom property, Atom type);

private:
    void SyncServerTime();
    bool HasState(::Window w, Atom state);
    // The X parent of w; 0 when w is gone.
    ::Window XParentOf(::Window w);

    TUniqueDisplay m_Display;
    int m_Screen = 0;
    ::Window m_Root = 0;
    ::Window m_TimeWindow = 0;
    // The pointer clip: an input-only window of the rectangle at the bottom
    // of the stack, the grab's confine window (X11Backend_PointerClip.cpp).
    ::Window m_ClipWindow = 0;
    RECT m_ClipRect{};
    Visual* m_Visual = nullptr;
    int m_Depth = 24;
    TChannel m_Red, m_Green, m_Blue;
    Atom m_WmDelete = 0;
    Atom m_KivMessage = 0;
    bool m_HasShm = false;
    bool m_HasTest = false;
    bool m_HasRandr = false;
    int m_RandrEventBase = 0;
    unsigned int m_NumLockMask = 0;
    int m_FdWatch = 0;
    int m_IdleToken = 0;
    std::map<::Window, TX11Window*> m_Windows;
    std::map<int16_t, Cursor> m_Cursors;
    uint64_t m_CursorSerial = 0;
    uint32_t m_Shift = 0;
    // Server time to ticks: tick = server time (unwrapped) + m_TimeBase.
    int64_t m_TimeBase = 0;
    uint64_t m_LastXTime = 0;
    ::Window m_LastDownWindow = 0;
    int m_LastDownButton = -1;
    uint64_t m_LastDownTick = 0;
    int32_t m_LastDownX = 0;
    int32_t m_LastDownY = 0;
    std::vector<TMediaGrabKey> m_MediaGrabKeys;
    // Last: it goes before the display closes.
    std::unique_ptr<TX11FileTransfer> m_FileTransfer;
};

TX11Backend* AsX11(TBackend& backend);

}  // namespace Platform::Windowing::X11
