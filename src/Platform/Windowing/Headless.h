#pragma once
// The headless backend: windows are framebuffers (the surface) that tests
// read, the screen is what the test sets, and input is scripted. Scripted
// input is queued like real input and reaches the window's listener from the
// message loop (PumpMessages). The pointer position follows scripted mouse
// events; a press and release at one spot is a click, and a second press
// within the double-click time and 4 pixels comes as WM_xBUTTONDBLCLK.
//
// Thread: the thread that makes the windows.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

class THeadlessWindow;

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
    friend class THeadlessWindow;

    uint32_t ButtonBits() const;
    void Queue(TWindow& window, uint32_t msg, uint64_t wParam, int64_t lParam);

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
};

class THeadlessWindow : public TWindow {
public:
    THeadlessWindow(THeadlessBackend& backend, TMessageHandler& listener);
    ~THeadlessWindow() override;

    void Inject(uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t shift, uint64_t time) {
        QueueInput(msg, wParam, lParam, shift, time);
    }

protected:
    void Present(const RECT&) override {}

private:
    THeadlessBackend& m_Backend;
};

}  // namespace Platform::Windowing
