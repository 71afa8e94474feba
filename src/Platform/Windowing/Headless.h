#pragma once
// The headless backend: windows are framebuffers (the surface) that tests
// read, the screen is what the test sets, and input is scripted. Scripted
// input is queued like real input and reaches the window's listener from the
// message loop (PumpMessages). The pointer position follows scripted mouse
// events; a press and release at one spot is a click, and a second press
// within the double-click time and 4 pixels comes as WM_xBUTTONDBLCLK.
//
// It is a recording window manager as well: the process's windows and the
// foreign windows a test adds (class, title, type, bounds) stand in one stack
// that SetWindowPos orders, one of them is the foreground, and what the
// program asks of the desktop (regions, cursor, pointer, messages posted to
// foreign windows) is kept for the test to read. Continued in
// Headless_Desktop.cpp.
//
// Thread: the thread that makes the windows.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

class THeadlessWindow;
class THeadlessFileTransfer;

class THeadlessBackend : public TBackend {
public:
    THeadlessBackend();
    ~THeadlessBackend() override;

    const char* Name() const override { return "headless"; }
    std::unique_ptr<TWindow> CreateWindow(TMessageHandler& listener, const TWindowParams& params) override;
    POINT GetCursorPos() override { return m_Cursor; }
    TWindowHandle WindowFromPoint(POINT p) override;
    RECT GetScreenRect() override { return m_Screen; }
    std::vector<RECT> GetMonitors() override { return m_Monitors; }
    uint32_t GetShiftState() override;

    bool SetCursorPos(POINT p) override;
    bool IsMouseButtonDown(TPointerButton button) override;
    std::vector<TDesktopWindow> StackingOrder() override;
    bool SetWindowPos(TDesktopWindow window, TDesktopWindow insertAfter) override;
    TDesktopWindow GetForegroundWindow() override { return IsWindow(m_Foreground) ? m_Foreground : 0; }
    bool SetForegroundWindow(TDesktopWindow window) override;
    TDesktopWindowInfo GetWindowInfo(TDesktopWindow window) override;
    TDesktopWindow FindWindow(const std::string& className, const std::string& title) override;
    bool PostWindowMessage(TDesktopWindow window, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
    TDesktopWindow WindowFromPointDesktop(POINT p) override;
    TDesktopWindow GetParentWindow(TDesktopWindow window) override;
    bool IsLayeredWindowSupported() override { return m_Compositor == TCompositor::Running; }
    // A THeadlessFileTransfer (HeadlessFileTransfer.h), made on first use.
    TFileTransfer* FileTransfer() override;

    // ---- the desktop, set and read by tests ----
    struct TForeignWindow {
        std::string ClassName;
        std::string Title;
        TWindowType Type = TWindowType::Normal;
        RECT Bounds{};
        bool TopMost = false;
    };
    // Adds another program's top-level window on top of its band.
    TDesktopWindow AddForeignWindow(const TForeignWindow& window);
    // The other program closed it: its id is "not a window" from now on.
    void RemoveForeignWindow(TDesktopWindow window);
    struct TPostedWindowMessage {
        TDesktopWindow Window;
        uint32_t Msg;
        WPARAM WParam;
        LPARAM LParam;
    };
    // Messages posted to foreign windows, oldest first.
    const std::vector<TPostedWindowMessage>& PostedToForeign() const { return m_Posted; }
    enum class TCompositor { None, Running };
    void SetCompositor(TCompositor compositor) { m_Compositor = compositor; }
    // The screen changes (SetScreen, and the screen's bits per pixel when
    // valid) and every top-level window of the process is told (WM_DISPLAYCHANGE).
    void ChangeDisplay(const RECT& screen, const std::vector<RECT>& monitors, int bitsPerPixel = 24);
    // How often the program moved the pointer.
    int CursorWarps() const { return m_Warps; }
    // The pointer clip is recorded, not applied to scripted input.
    bool ClipCursor(const RECT* rect) override;
    bool GetClipCursor(RECT& rect) override;
    int ClipChanges() const { return m_ClipChanges; }
    // The screen as a scripted desktop image (its top-left at screen 0, 0;
    // black where it has no pixels); counts the captures (ScreenCapture.cpp).
    bool CaptureScreenRect(const RECT& rect, TScreenImage& image) override;
    void SetDesktopImage(TScreenImage image) { m_DesktopImage = std::move(image); }
    int Captures() const { return m_Captures; }

    // ---- set by tests ----
    // The screen and its monitors (default 1920 x 1080, one monitor).
    void SetScreen(const RECT& screen, const std::vector<RECT>& monitors);
    // Modifier keys held (ShiftShift, ShiftCtrl, ShiftAlt).
    void SetModifiers(uint32_t modifiers) { m_Modifiers = modifiers & (ShiftShift | ShiftCtrl | ShiftAlt); }

    // Mouse input at client coordinates of window; button 0 left, 1 right, 2 middle.
    void MouseMove(TWindow& window, int32_t x, int32_t y);
    void MouseDown(TWindow& window, int button, int32_t x, int32_t y);
    void MouseUp(TWindow& window, int button, int32_t x, int32_t y);
    void Click(TWindow& window, int32_t x, int32_t y, int button = 0);
    void DoubleClick(TWindow& window, int32_t x, int32_t y, int button = 0);
    // delta: multiples of +-120 (positive away from the user).
    void Wheel(TWindow& window, int32_t delta, int32_t x, int32_t y);
    // The pointer leaves the window (to a spot outside every window).
    void Leave(TWindow& window);
    // Keys: virtual-key code, key data as WM_KEYDOWN's LParam (0: made up).
    void KeyDown(TWindow& window, uint16_t key, uint32_t keyData = 0);
    void KeyUp(TWindow& window, uint16_t key, uint32_t keyData = 0);
    // WM_CHAR for every code point of text (UTF-8).
    void Type(TWindow& window, const std::string& text);
    // Advances the scripted event time (ms); double clicks compare it.
    void AdvanceTime(uint32_t ms) { m_Time += ms; }

    // The surface pixel at client (x, y) as 0x00BBGGRR, 0xFFFFFFFF outside.
    static uint32_t Pixel(const TWindow& window, int32_t x, int32_t y);

private:
    std::shared_ptr<THeadlessFileTransfer> m_FileTransfer;
    friend class THeadlessWindow;

    struct TForeignEntry {
        TDesktopWindow Id = 0;
        TForeignWindow Window;
    };

    uint32_t ButtonBits() const;
    void Queue(TWindow& window, uint32_t msg, uint64_t wParam, int64_t lParam);
    THeadlessWindow* OwnWindow(TDesktopWindow window) const;
    const TForeignEntry* Foreign(TDesktopWindow window) const;
    void AddToStack(TDesktopWindow window, bool topMost);
    void RemoveFromStack(TDesktopWindow window);
    RECT ScreenBoundsOf(const TWindow& window) const;

    RECT m_Screen{0, 0, 1920, 1080};
    std::vector<RECT> m_Monitors{RECT{0, 0, 1920, 1080}};
    std::vector<THeadlessWindow*> m_Windows;  // non-owning; windows unregister
    POINT m_Cursor{-1, -1};
    uint32_t m_Modifiers = 0;
    bool m_Buttons[3] = {false, false, false};
    uint64_t m_Time;
    uint64_t m_LastDownTime = 0;
    int m_LastDownButton = -1;
    POINT m_LastDownPos{};
    TWindow* m_LastDownWindow = nullptr;
    std::set<uint16_t> m_KeysDown;
    // The desktop.
    TDesktopWindow m_NextId = 0x100;
    std::vector<TStackEntry> m_Stack;  // top-level windows, bottom first
    std::vector<TForeignEntry> m_Foreign;
    TDesktopWindow m_Foreground = 0;
    std::vector<TPostedWindowMessage> m_Posted;
    TCompositor m_Compositor = TCompositor::None;
    int m_Warps = 0;
    bool m_HasClip = false;
    RECT m_Clip{};
    int m_ClipChanges = 0;
    TScreenImage m_DesktopImage;
    int m_Captures = 0;
};

class THeadlessWindow : public TWindow {
public:
    THeadlessWindow(THeadlessBackend& backend, TMessageHandler& listener);
    ~THeadlessWindow() override;

    void Inject(uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t shift, uint64_t time) {
        QueueInput(msg, wParam, lParam, shift, time);
    }
    void InjectKey(bool pressed, uint16_t vk, uint32_t keyData, uint32_t shift, uint64_t time) {
        QueueKey(pressed, vk, keyData, 0, shift, time);
    }

    TDesktopWindow DesktopWindow() const override { return m_Id; }
    void SetParent(TWindow* parent) override;
    void SetFocus() override;
    void Activate() override;
    void LoseFocus() { NativeFocus(false); }

protected:
    void Present(const RECT&) override {}
    POINT NativeCursorPos() const override { return m_Backend.GetCursorPos(); }

private:
    THeadlessBackend& m_Backend;
    TDesktopWindow m_Id;
};

}  // namespace Platform::Windowing
