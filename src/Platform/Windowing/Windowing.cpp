#include "Platform/Windowing/Windowing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"

namespace Platform::Windowing {

namespace {
// Private messages of the window's own handle (below WM_APP, which owners use).
constexpr uint32_t WM_KIVWINDOWINPUT = WM_APP - 0x10;
// Decides, once the events read with a focus loss are handled, whether the
// process as a whole lost the focus (a focus move between its own windows
// comes as a loss followed by a gain).
constexpr uint32_t WM_KIVAPPFOCUSCHECK = WM_APP - 0x0F;

TBackend* g_Installed = nullptr;
TMessageFilter* g_Filter = nullptr;
// The windows of the process (for activation and owner links); main thread.
std::vector<TWindow*> g_Windows;
TWindow* g_Active = nullptr;
TWindow* g_Capture = nullptr;
bool g_AppActive = false;
TApplicationActivation* g_Activation = nullptr;
int16_t g_ProcessCursor = crDefault;
int32_t g_CursorShowCount = 0;

// GetKeyState's table: bit 0x80 down, bit 0x01 toggled.
std::array<uint8_t, 256> g_KeyState{};

bool IsInputMessage(uint32_t msg) {
    return (msg >= WM_KEYDOWN && msg <= 0x0109) || (msg >= WM_MOUSEMOVE && msg <= 0x020E);
}

void TrackKeyState(uint32_t msg, WPARAM wParam, LPARAM lParam, bool locksKnown, bool capsLock, bool numLock) {
    if (locksKnown) {
        g_KeyState[VK_CAPITAL] = static_cast<uint8_t>((g_KeyState[VK_CAPITAL] & 0x80) | (capsLock ? 1 : 0));
        g_KeyState[VK_NUMLOCK] = static_cast<uint8_t>((g_KeyState[VK_NUMLOCK] & 0x80) | (numLock ? 1 : 0));
    }
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
        uint8_t& state = g_KeyState[wParam & 0xFF];
        if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
            // A fresh press flips the toggle, a held key's repeats do not.
            if (!(static_cast<uint64_t>(lParam) & KeyDataPrevious))
                state ^= 1;
            state |= 0x80;
        } else {
            state &= 0x7F;
        }
        return;
    }
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) {
        auto set = [](uint16_t vk, bool down) {
            g_KeyState[vk] = static_cast<uint8_t>((g_KeyState[vk] & 0x7F) | (down ? 0x80 : 0));
        };
        set(VK_LBUTTON, wParam & MK_LBUTTON);
        set(VK_RBUTTON, wParam & MK_RBUTTON);
        set(VK_MBUTTON, wParam & MK_MBUTTON);
    }
}
}  // namespace

TRegion RegionXor(const RECT& a, const RECT& b) {
    auto valid = [](const RECT& r) { return r.right > r.left && r.bottom > r.top; };
    std::set<int32_t> xs, ys;
    for (const RECT& r : {a, b})
        if (valid(r)) {
            xs.insert({r.left, r.right});
            ys.insert({r.top, r.bottom});
        }
    auto inside = [&](const RECT& r, int32_t x, int32_t y) {
        return valid(r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    std::vector<int32_t> xv(xs.begin(), xs.end()), yv(ys.begin(), ys.end());
    TRegion region;
    for (size_t j = 0; j + 1 < yv.size(); ++j) {
        size_t bandStart = region.size();
        for (size_t i = 0; i + 1 < xv.size(); ++i) {
            if (inside(a, xv[i], yv[j]) == inside(b, xv[i], yv[j]))
                continue;
            // Cells of one band that touch merge into one rectangle.
            if (region.size() > bandStart && region.back().right == xv[i])
                region.back().right = xv[i + 1];
            else
                region.push_back(RECT{xv[i], yv[j], xv[i + 1], yv[j + 1]});
        }
    }
    return region;
}

RECT MonitorNearest(const std::vector<RECT>& monitors, const RECT& rect) {
    if (monitors.empty())
        return rect;
    const RECT* best = &monitors.front();
    int64_t bestArea = -1;
    for (const RECT& m : monitors) {
        int64_t w = std::min(m.right, rect.right) - std::max(m.left, rect.left);
        int64_t h = std::min(m.bottom, rect.bottom) - std::max(m.top, rect.top);
        if (w > 0 && h > 0 && w * h > bestArea) {
            bestArea = w * h;
            best = &m;
        }
    }
    if (bestArea >= 0)
        return *best;
    // No overlap: the smallest gap between the rectangles' edges.
    int64_t bestGap = INT64_MAX;
    for (const RECT& m : monitors) {
        int64_t dx = std::max({int64_t{0}, int64_t{m.left} - rect.right, int64_t{rect.left} - m.right});
        int64_t dy = std::max({int64_t{0}, int64_t{m.top} - rect.bottom, int64_t{rect.top} - m.bottom});
        if (dx * dx + dy * dy < bestGap) {
            bestGap = dx * dx + dy * dy;
            best = &m;
        }
    }
    return *best;
}

bool PlaceInStack(std::vector<TStackEntry>& stack, TDesktopWindow window, TDesktopWindow insertAfter) {
    auto find = [&stack](TDesktopWindow w) {
        return std::find_if(stack.begin(), stack.end(), [w](const TStackEntry& e) { return e.Window == w; });
    };
    auto it = find(window);
    if (it == stack.end())
        return false;
    bool special = insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
                   insertAfter == HWND_NOTOPMOST;
    if (!special && find(insertAfter) == stack.end())
        return false;
    if (insertAfter == window)
        return true;
    TStackEntry entry = *it;
    size_t oldIndex = static_cast<size_t>(it - stack.begin());
    stack.erase(it);
    auto topOfNormalBand = [&stack] {
        return std::find_if(stack.begin(), stack.end(), [](const TStackEntry& e) { return e.TopMost; });
    };
    if (insertAfter == HWND_TOPMOST) {
        entry.TopMost = true;
        stack.push_back(entry);
    } else if (insertAfter == HWND_NOTOPMOST) {
        if (!entry.TopMost) {
            stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(oldIndex), entry);
        } else {
            entry.TopMost = false;
            stack.insert(topOfNormalBand(), entry);
        }
    } else if (insertAfter == HWND_BOTTOM) {
        entry.TopMost = false;
        stack.insert(stack.begin(), entry);
    } else if (insertAfter == HWND_TOP) {
        if (entry.TopMost)
            stack.push_back(entry);
        else
            stack.insert(topOfNormalBand(), entry);
    } else {
        auto after = find(insertAfter);
        entry.TopMost = after->TopMost;
        stack.insert(after, entry);
    }
    return true;
}

bool TBackend::ForegroundCoversMonitor(const RECT& monitor) {
    TDesktopWindow foreground = GetForegroundWindow();
    if (foreground == 0)
        return false;
    std::vector<TDesktopWindow> order = StackingOrder();
    if (!order.empty() && order.front() == foreground)
        return false;
    TDesktopWindowInfo info = GetWindowInfo(foreground);
    return info.Valid && info.Type != TWindowType::Desktop && info.Bounds.left == monitor.left &&
           info.Bounds.top == monitor.top && info.Bounds.right == monitor.right &&
           info.Bounds.bottom == monitor.bottom;
}

int16_t GetKeyState(uint16_t vk) {
    uint8_t state = g_KeyState[vk & 0xFF];
    return static_cast<int16_t>(((state & 0x80) ? 0xFF80 : 0) | (state & 1));
}

bool IsLeftMouseButtonDown() {
    return Backend().IsMouseButtonDown(TPointerButton::Left);
}

void SetProcessCursor(int16_t cursor) {
    if (cursor == g_ProcessCursor)
        return;
    g_ProcessCursor = cursor;
    for (TWindow* window : g_Windows) window->ShowCursor(window->EffectiveCursor());
}

int16_t ProcessCursor() {
    return g_ProcessCursor;
}

int32_t ShowCursor(TCursorShow show) {
    bool wasHidden = IsCursorHidden();
    g_CursorShowCount += show == TCursorShow::Show ? 1 : -1;
    // Only crossing the threshold changes what the windows show.
    if (IsCursorHidden() != wasHidden)
        for (TWindow* window : g_Windows) window->ShowCursor(window->EffectiveCursor());
    return g_CursorShowCount;
}

bool IsCursorHidden() {
    return g_CursorShowCount < 0;
}

int32_t CursorShowCount() {
    return g_CursorShowCount;
}

void ReleaseCapture() {
    TWindow* capture = g_Capture;
    g_Capture = nullptr;
    if (capture)
        capture->ReleaseNativeCapture();
}

TMessageFilter* SetApplicationFilter(TMessageFilter* filter) {
    TMessageFilter* old = g_Filter;
    g_Filter = filter;
    return old;
}

TMessageFilter* ApplicationFilter() {
    return g_Filter;
}

POINT CentreIn(const RECT& monitor, int32_t width, int32_t height) {
    return POINT{monitor.left + (monitor.right - monitor.left - width) / 2,
                 monitor.top + (monitor.bottom - monitor.top - height) / 2};
}

TWindow::TWindow(TMessageHandler& listener) : m_Listener(listener) {
    m_Window.Create(*this);
    g_Windows.push_back(this);
    // WM_PAINT comes when nothing else is pending, as on the original platform.
    m_IdleToken = AddIdleHandler([this] {
        if (m_Invalid && !m_Painting)
            Paint();
        return false;
    });
    ResizeSurface();
}

TWindow::~TWindow() {
    std::erase(g_Windows, this);
    for (TWindow* other : g_Windows) {
        if (other->m_Owner == this)
            other->m_Owner = nullptr;
        if (other->m_Parent == this)
            other->m_Parent = nullptr;
    }
    if (g_Active == this)
        g_Active = nullptr;
    if (g_Capture == this)
        g_Capture = nullptr;
    EndMoveSize(this);
    if (g_Windows.empty())
        g_AppActive = false;
    RemoveIdleHandler(m_IdleToken);
    if (m_DC && m_OldBitmap)
        Platform::Gdi::SelectObject(m_DC.get(), m_OldBitmap);
    m_DC.reset();
    m_Surface.reset();
}

void TWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    NativeBounds(left, top, width, height);
}

void TWindow::NativeBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    bool moved = left != m_Left || top != m_Top;
    bool resized = width != m_Width || height != m_Height;
    m_Left = left;
    m_Top = top;
    m_Width = width;
    m_Height = height;
    if (resized) {
        ResizeSurface();
        QueueInput(WM_SIZE, 0, MakeLParam(width, height), m_Shift, Clock().Ticks());
        Invalidate();
    }
    if (moved)
        QueueInput(WM_MOVE, 0, MakeLParam(left, top), m_Shift, Clock().Ticks());
}

void TWindow::NativeFocus(bool focused) {
    if (focused == m_Focused)
        return;
    TWindow* previous = g_Active;
    if (focused && previous && previous != this)
        previous->NativeFocus(false);
    m_Focused = focused;
    uint64_t now = Clock().Ticks();
    if (focused) {
        g_Active = this;
        if (!g_AppActive)
            PostMessage(Handle(), WM_KIVAPPFOCUSCHECK, 0, 0);
        QueueInput(WM_SETFOCUS, 0, 0, m_Shift, now);
        QueueInput(WM_ACTIVATE, WA_ACTIVE,
                   previous && previous != this ? static_cast<LPARAM>(previous->Handle()) : 0, m_Shift, now);
    } else {
        if (g_Active == this)
            g_Active = nullptr;
        QueueInput(WM_KILLFOCUS, 0, 0, m_Shift, now);
        QueueInput(WM_ACTIVATE, WA_INACTIVE, 0, m_Shift, now);
        if (!g_Active)
            PostMessage(Handle(), WM_KIVAPPFOCUSCHECK, 0, 0);
    }
}

void PostToTopLevelWindows(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    for (TWindow* window : g_Windows)
        if (!window->Parent())
            PostMessage(window->Handle(), msg, wParam, lParam);
}

TApplicationActivation* SetApplicationActivation(TApplicationActivation* listener) {
    TApplicationActivation* old = g_Activation;
    g_Activation = listener;
    return old;
}

bool IsApplicationActive() {
    return g_AppActive;
}

void TWindow::SetCursor(int16_t cursor) {
    if (cursor == m_Cursor)
        return;
    m_Cursor = cursor;
    ShowCursor(EffectiveCursor());
}

int16_t TWindow::EffectiveCursor() const {
    if (IsCursorHidden())
        return crNone;
    if (m_EdgeCursor != crDefault)
        return m_EdgeCursor;
    return g_ProcessCursor != crDefault ? g_ProcessCursor : m_Cursor;
}

void TWindow::SetParent(TWindow* parent) {
    m_Parent = parent == this ? nullptr : parent;
}

void TWindow::SetRegion(const TRegion& region) {
    m_Region = region;
    m_HasRegion = true;
}

void TWindow::ClearRegion() {
    m_Region.clear();
    m_HasRegion = false;
}

void TWindow::SetCapture() {
    if (g_Capture && g_Capture != this)
        ReleaseCapture();
    g_Capture = this;
}

TWindow* TWindow::CaptureWindow() {
    return g_Capture;
}

void TWindow::Minimize() {
    m_Minimized = true;
}

void TWindow::Restore() {
    m_Minimized = false;
}

bool TWindow::SetOpacity(uint8_t alpha) {
    if (!Backend().IsLayeredWindowSupported())
        return false;
    m_Opacity = alpha;
    return true;
}

TWindow* TWindow::FromDesktopWindow(TDesktopWindow window) {
    for (TWindow* candidate : g_Windows)
        if (window != 0 && candidate->DesktopWindow() == window)
            return candidate;
    return nullptr;
}

void TWindow::QueueKey(bool pressed, uint16_t vk, uint32_t keyData, char32_t typed, uint32_t shift,
                       uint64_t time, TLocks locks) {
    // Alt makes a key a system key unless Ctrl is held too (AltGr and
    // Ctrl+Alt shortcuts stay ordinary keys); the context bit says Alt is down.
    bool alt = (shift & ShiftAlt) || vk == VK_MENU;
    bool system = alt && !(shift & ShiftCtrl);
    if (alt)
        keyData |= KeyDataContext;
    if (pressed) {
        if (vk)
            QueueInput(system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyData, shift, time, locks);
        if (typed)
            QueueInput(system ? WM_SYSCHAR : WM_CHAR, typed, keyData, shift, time, locks);
    } else if (vk) {
        QueueInput(system ? WM_SYSKEYUP : WM_KEYUP, vk, keyData | KeyDataPrevious | KeyDataTransition, shift,
                   time, locks);
    }
}

void TWindow::Activate() {
    SetFocus();
}

TWindow* TWindow::ActiveWindow() {
    return g_Active;
}

TWindow* TWindow::FromHandle(TWindowHandle handle) {
    for (TWindow* window : g_Windows)
        if (handle != 0 && window->Handle() == handle)
            return window;
    return nullptr;
}

namespace {
// The monitor holding window's centre; the first monitor (the screen when
// there are none) for no window or a centre off every monitor.
RECT MonitorOfCentre(const TWindow* window) {
    std::vector<RECT> monitors = Backend().GetMonitors();
    RECT monitor = monitors.empty() ? Backend().GetScreenRect() : monitors.front();
    if (window) {
        RECT o = window->GetBoundsRect();
        int32_t cx = (o.left + o.right) / 2, cy = (o.top + o.bottom) / 2;
        for (const RECT& r : monitors)
            if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom)
                return r;
    }
    return monitor;
}
}  // namespace

void TWindow::CentreOnMonitor() {
    POINT p = CentreIn(MonitorOfCentre(m_Owner), m_Width, m_Height);
    SetBounds(p.x, p.y, m_Width, m_Height);
}

void TWindow::CentreOnWindow(const TWindow& other) {
    RECT monitor = MonitorOfCentre(&other);
    POINT p = CentreIn(other.GetBoundsRect(), m_Width, m_Height);
    // A dialog larger than its owner, or an owner half off the screen, still
    // shows whole on the owner's monitor where it fits.
    p.x = std::max(monitor.left, std::min(p.x, monitor.right - m_Width));
    p.y = std::max(monitor.top, std::min(p.y, monitor.bottom - m_Height));
    SetBounds(p.x, p.y, m_Width, m_Height);
}

void TWindow::Show(bool visible) {
    m_Visible = visible;
    if (visible)
        Invalidate();
}

void TWindow::SetFocus() {
    NativeFocus(true);
}

bool TWindow::TrackMouseLeave() {
    m_TrackLeave = true;
    return true;
}

void TWindow::ResizeSurface() {
    using namespace Platform::Gdi;
    if (!m_DC)
        m_DC.reset(CreateCompatibleDC(nullptr));
    if (m_DC && m_OldBitmap) {
        SelectObject(m_DC.get(), m_OldBitmap);
        m_OldBitmap = nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_Width > 0 ? m_Width : 1;
    info.bmiHeader.biHeight = -(m_Height > 0 ? m_Height : 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_Surface.reset(CreateDIBSection(m_DC.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (m_DC && m_Surface)
        m_OldBitmap = SelectObject(m_DC.get(), m_Surface.get());
}

void TWindow::Invalidate() {
    if (m_Invalid)
        return;
    m_Invalid = true;
    // Wakes a waiting loop so that its idle pass paints (once per invalid
    // period; an invalidation during the paint is woken for after it).
    if (Handle() != 0 && !m_Painting)
        PostMessage(Handle(), WM_NULL, 0, 0);
}

void TWindow::Update() {
    if (m_Invalid && !m_Painting)
        Paint();
}

void TWindow::Redraw() {
    if (m_Painting) {
        Invalidate();
        return;
    }
    Paint();
}

void TWindow::Paint() {
    m_Invalid = false;
    m_Painting = true;
    TMessage message{Handle(), WM_PAINT, 0, 0, 0};
    try {
        m_Listener.HandleMessage(message);
    } catch (...) {
        m_Painting = false;
        throw;
    }
    m_Painting = false;
    if (m_Visible) {
        Present(RECT{0, 0, m_Width, m_Height});
        ++m_PresentCount;
    }
    if (m_Invalid && Handle() != 0)
        PostMessage(Handle(), WM_NULL, 0, 0);
}

void TWindow::QueueInput(uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t shift, uint64_t time,
                         TLocks locks) {
    m_Input.push_back(TInput{msg, wParam, lParam, shift, time, locks});
    PostMessage(Handle(), WM_KIVWINDOWINPUT, 0, 0);
}

void TWindow::HandleMessage(TMessage& message) {
    if (message.Msg == WM_NULL)
        return;
    if (message.Msg == WM_KIVAPPFOCUSCHECK) {
        if ((g_Active != nullptr) != g_AppActive) {
            g_AppActive = g_Active != nullptr;
            if (g_Activation && g_AppActive)
                g_Activation->ApplicationActivated();
            else if (g_Activation)
                g_Activation->ApplicationDeactivated();
        }
        return;
    }
    if (message.Msg == WM_KIVWINDOWINPUT) {
        if (m_Input.empty())
            return;
        TInput input = m_Input.front();
        m_Input.pop_front();
        if (input.Msg == WM_MOUSELEAVE) {
            if (!m_TrackLeave)
                return;
            m_TrackLeave = false;
        }
        m_Shift = input.Shift;
        m_Time = input.Time;
        TrackKeyState(input.Msg, input.WParam, input.LParam, input.Locks.Known, input.Locks.CapsLock,
                      input.Locks.NumLock);
        // A move or size by the window's own grab takes the pointer wholly;
        // a press its hit test answers with an edge or caption starts one.
        if (MoveSizeWindow() && input.Msg >= WM_MOUSEMOVE && input.Msg <= WM_MBUTTONDBLCLK &&
            TrackMoveSize(input.Msg, input.WParam))
            return;
        if ((input.Msg == WM_LBUTTONDOWN || input.Msg == WM_LBUTTONDBLCLK) &&
            BeginMoveSize(POINT{LoWord16(input.LParam), HiWord16(input.LParam)}))
            return;
        if (input.Msg == WM_MOUSEMOVE && !(input.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
            TrackEdgeCursor(POINT{LoWord16(input.LParam), HiWord16(input.LParam)});
        TMessage translated{Handle(), input.Msg, input.WParam, input.LParam, 0};
        if (g_Filter && IsInputMessage(input.Msg) && g_Filter->FilterMessage(translated))
            return;
        m_Listener.HandleMessage(translated);
        return;
    }
    m_Listener.HandleMessage(message);
}

TBackend& Backend() {
    if (g_Installed)
        return *g_Installed;
    static std::unique_ptr<TBackend> chosen = [] {
        std::unique_ptr<TBackend> backend;
        const char* mode = std::getenv("KIV_WINDOWING");
        const char* display = std::getenv("DISPLAY");
        if (!(mode && std::strcmp(mode, "headless") == 0) && display && *display)
            backend = CreateX11Backend(display);
        if (!backend)
            backend = std::make_unique<THeadlessBackend>();
        return backend;
    }();
    return *chosen;
}

void SetBackend(TBackend* backend) {
    g_Installed = backend;
}

void PumpMessages() {
    for (int rounds = 0; rounds < 10000; ++rounds) {
        ProcessMessages();
        if (!WaitMessage(0))
            break;
    }
}

}  // namespace Platform::Windowing
