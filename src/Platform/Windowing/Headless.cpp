#include "Platform/Windowing/Headless.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Regions.h"

namespace Platform::Windowing {

THeadlessWindow::THeadlessWindow(THeadlessBackend& backend, TMessageHandler& listener)
    : TWindow(listener), m_Backend(backend), m_Id(backend.m_NextId++) {
    m_Backend.m_Windows.push_back(this);
    m_Backend.AddToStack(m_Id, false);
}

THeadlessWindow::~THeadlessWindow() {
    std::erase(m_Backend.m_Windows, this);
    m_Backend.RemoveFromStack(m_Id);
    if (m_Backend.m_LastDownWindow == this)
        m_Backend.m_LastDownWindow = nullptr;
}

THeadlessBackend::THeadlessBackend() : m_Time(Clock().Ticks()) {}

THeadlessBackend::~THeadlessBackend() = default;

std::unique_ptr<TWindow> THeadlessBackend::CreateWindow(TMessageHandler& listener,
                                                        const TWindowParams& params) {
    auto window = std::make_unique<THeadlessWindow>(*this, listener);
    if (window->Handle() == 0)
        return nullptr;
    window->SetTitle(params.Title);
    window->SetClassName(params.ClassName);
    window->SetBounds(params.Left, params.Top, params.Width, params.Height);
    return window;
}

TWindowHandle THeadlessBackend::WindowFromPoint(POINT p) {
    // The last made window is on top.
    for (auto it = m_Windows.rbegin(); it != m_Windows.rend(); ++it) {
        if (TakesPointerAt(**it, (*it)->ScreenToClient(p)))
            return (*it)->Handle();
    }
    return 0;
}

uint32_t THeadlessBackend::GetShiftState() {
    return m_Modifiers | ButtonBits();
}

void THeadlessBackend::SetScreen(const RECT& screen, const std::vector<RECT>& monitors) {
    m_Screen = screen;
    m_Monitors = monitors.empty() ? std::vector<RECT>{screen} : monitors;
}

uint32_t THeadlessBackend::ButtonBits() const {
    return (m_Buttons[0] ? ShiftLeft : 0) | (m_Buttons[1] ? ShiftRight : 0) |
           (m_Buttons[2] ? ShiftMiddle : 0);
}

void THeadlessBackend::Queue(TWindow& window, uint32_t msg, uint64_t wParam, int64_t lParam) {
    static_cast<THeadlessWindow&>(window).Inject(msg, wParam, lParam, m_Modifiers | ButtonBits(), m_Time);
}

namespace {
uint32_t MkFlags(uint32_t shift) {
    return ((shift & ShiftLeft) ? MK_LBUTTON : 0) | ((shift & ShiftRight) ? MK_RBUTTON : 0) |
           ((shift & ShiftMiddle) ? MK_MBUTTON : 0) | ((shift & ShiftShift) ? MK_SHIFT : 0) |
           ((shift & ShiftCtrl) ? MK_CONTROL : 0);
}
}  // namespace

void THeadlessBackend::MouseMove(TWindow& window, int32_t x, int32_t y) {
    m_Cursor = window.ClientToScreen(POINT{x, y});
    Queue(window, WM_MOUSEMOVE, MkFlags(m_Modifiers | ButtonBits()), MakeLParam(x, y));
}

void THeadlessBackend::MouseDown(TWindow& window, int button, int32_t x, int32_t y) {
    if (button < 0 || button > 2)
        return;
    m_Cursor = window.ClientToScreen(POINT{x, y});
    bool isDouble = m_LastDownWindow == &window && m_LastDownButton == button &&
                    m_Time - m_LastDownTime <= DoubleClickTime() && std::abs(m_LastDownPos.x - x) <= 4 &&
                    std::abs(m_LastDownPos.y - y) <= 4;
    m_Buttons[button] = true;
    static const uint32_t downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const uint32_t doubles[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    Queue(window, isDouble ? doubles[button] : downs[button], MkFlags(m_Modifiers | ButtonBits()),
          MakeLParam(x, y));
    // A third press starts a new pair.
    m_LastDownWindow = isDouble ? nullptr : &window;
    m_LastDownButton = button;
    m_LastDownTime = m_Time;
    m_LastDownPos = POINT{x, y};
}

void THeadlessBackend::MouseUp(TWindow& window, int button, int32_t x, int32_t y) {
    if (button < 0 || button > 2)
        return;
    m_Cursor = window.ClientToScreen(POINT{x, y});
    m_Buttons[button] = false;
    static const uint32_t ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    Queue(window, ups[button], MkFlags(m_Modifiers | ButtonBits()), MakeLParam(x, y));
}

void THeadlessBackend::Click(TWindow& window, int32_t x, int32_t y, int button) {
    MouseMove(window, x, y);
    MouseDown(window, button, x, y);
    MouseUp(window, button, x, y);
    m_Time += 1;
}

void THeadlessBackend::DoubleClick(TWindow& window, int32_t x, int32_t y, int button) {
    m_LastDownWindow = nullptr;
    Click(window, x, y, button);
    Click(window, x, y, button);
}

void THeadlessBackend::Wheel(TWindow& window, int32_t delta, int32_t x, int32_t y) {
    m_Cursor = window.ClientToScreen(POINT{x, y});
    uint64_t wParam =
        (MkFlags(m_Modifiers | ButtonBits()) & 0xFFFF) | ((static_cast<uint64_t>(delta) & 0xFFFF) << 16);
    Queue(window, WM_MOUSEWHEEL, wParam, MakeLParam(m_Cursor.x, m_Cursor.y));
}

void THeadlessBackend::Leave(TWindow& window) {
    m_Cursor = POINT{m_Screen.right + 1, m_Screen.bottom + 1};
    Queue(window, WM_MOUSELEAVE, 0, 0);
}

namespace {
uint16_t ModifierOf(uint16_t key) {
    switch (key) {
        case VK_SHIFT:
            return ShiftShift;
        case VK_CONTROL:
            return ShiftCtrl;
        case VK_MENU:
            return ShiftAlt;
        default:
            return 0;
    }
}
}  // namespace

void THeadlessBackend::KeyDown(TWindow& window, uint16_t key, uint32_t keyData) {
    m_Modifiers |= ModifierOf(key);
    if (!keyData)
        keyData = 1 | (m_KeysDown.count(key) ? KeyDataPrevious : 0);
    m_KeysDown.insert(key);
    static_cast<THeadlessWindow&>(window).InjectKey(true, key, keyData, m_Modifiers | ButtonBits(), m_Time);
}

void THeadlessBackend::KeyUp(TWindow& window, uint16_t key, uint32_t keyData) {
    m_Modifiers &= ~static_cast<uint32_t>(ModifierOf(key));
    m_KeysDown.erase(key);
    static_cast<THeadlessWindow&>(window).InjectKey(false, key, keyData ? keyData : 1,
                                                    m_Modifiers | ButtonBits(), m_Time);
}

void THeadlessBackend::Type(TWindow& window, const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = NextCodePoint(text, pos);
        Queue(window, WM_CHAR, cp, 1);
    }
}

uint32_t THeadlessBackend::Pixel(const TWindow& window, int32_t x, int32_t y) {
    auto* surface = window.Surface();
    if (!surface || x < 0 || y < 0 || x >= window.ClientWidth() || y >= window.ClientHeight())
        return 0xFFFFFFFFu;
    return Platform::Gdi::ColorRefFromQuad(Platform::Gdi::DecodePixel(*surface, x, y));
}

}  // namespace Platform::Windowing
