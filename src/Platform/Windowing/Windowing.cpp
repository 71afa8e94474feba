#include "Platform/Windowing/Windowing.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"

namespace Platform::Windowing {

namespace {
// Private messages of the window's own handle (below WM_APP, which owners use).
constexpr uint32_t WM_KIVWINDOWINPUT = WM_APP - 0x10;

TBackend* g_Installed = nullptr;
TMessageFilter* g_Filter = nullptr;
// The windows of the process (for activation and owner links); main thread.
std::vector<TWindow*> g_Windows;
TWindow* g_Active = nullptr;

bool IsInputMessage(uint32_t msg) {
    return (msg >= WM_KEYDOWN && msg <= 0x0109) || (msg >= WM_MOUSEMOVE && msg <= 0x020E);
}
}  // namespace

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
    for (TWindow* other : g_Windows)
        if (other->m_Owner == this)
            other->m_Owner = nullptr;
    if (g_Active == this)
        g_Active = nullptr;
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
        QueueInput(WM_SETFOCUS, 0, 0, m_Shift, now);
        QueueInput(WM_ACTIVATE, WA_ACTIVE,
                   previous && previous != this ? static_cast<LPARAM>(previous->Handle()) : 0, m_Shift, now);
    } else {
        if (g_Active == this)
            g_Active = nullptr;
        QueueInput(WM_KILLFOCUS, 0, 0, m_Shift, now);
        QueueInput(WM_ACTIVATE, WA_INACTIVE, 0, m_Shift, now);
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

void TWindow::CentreOnMonitor() {
    std::vector<RECT> monitors = Backend().GetMonitors();
    RECT monitor = monitors.empty() ? Backend().GetScreenRect() : monitors.front();
    if (m_Owner) {
        RECT o = m_Owner->GetBoundsRect();
        int32_t cx = (o.left + o.right) / 2, cy = (o.top + o.bottom) / 2;
        for (const RECT& r : monitors)
            if (cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom) {
                monitor = r;
                break;
            }
    }
    POINT p = CentreIn(monitor, m_Width, m_Height);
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

void TWindow::QueueInput(uint32_t msg, WPARAM wParam, LPARAM lParam, uint32_t shift, uint64_t time) {
    m_Input.push_back(TInput{msg, wParam, lParam, shift, time});
    PostMessage(Handle(), WM_KIVWINDOWINPUT, 0, 0);
}

void TWindow::HandleMessage(TMessage& message) {
    if (message.Msg == WM_NULL)
        return;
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
