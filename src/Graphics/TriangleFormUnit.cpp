#include "Graphics/TriangleFormUnit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Regions.h"

namespace W = Platform::Windowing;
namespace G = Platform::Gdi;

namespace {

constexpr const char* PlayerKey = "\\Software\\Arvelon\\KivPlayer";
constexpr int32_t SnapWidth = 15;
constexpr int32_t SnapHeight = 30;
constexpr uint32_t StepMs = 10;
constexpr size_t StateSize = 13;
constexpr int32_t MaxStateExtent = 10000;

// Nearest integer, halves to the even neighbour, in single precision as the
// slope is.
int32_t RoundHalfEven(float value) {
    float lower = std::floor(value);
    float diff = value - lower;
    auto result = static_cast<int32_t>(lower);
    if (diff > 0.5f || (diff == 0.5f && (result & 1) != 0))
        ++result;
    return result;
}

// A straight line of width pixels (a square pen) from a to b.
void DrawLine(G::HDC dc, W::POINT a, W::POINT b, int32_t width, G::COLORREF colour) {
    if (width <= 0)
        return;
    G::TUniqueBrush brush(G::CreateSolidBrush(colour));
    int32_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int32_t error = dx - dy;
    const int32_t before = (width - 1) / 2;
    for (W::POINT p = a;;) {
        G::RECT r{p.x - before, p.y - before, p.x - before + width, p.y - before + width};
        G::FillRect(dc, &r, brush.get());
        if (p.x == b.x && p.y == b.y)
            break;
        int32_t e2 = 2 * error;
        if (e2 > -dy) {
            error -= dy;
            p.x += sx;
        }
        if (e2 < dx) {
            error += dx;
            p.y += sy;
        }
    }
}

void PutInt32(uint8_t* at, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt32(const uint8_t* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{at[i]} << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

// ---- the saved state ----

bool ReadTriangleState(const std::string& key, const std::string& name, TTriangleState& state) {
    try {
        Platform::TRegistry registry;
        std::vector<uint8_t> bytes;
        if (!registry.OpenKeyReadOnly(key) || !registry.TryReadBinary(name, bytes) ||
            bytes.size() != StateSize)
            return false;
        TTriangleState read{bytes[0], GetInt32(&bytes[1]), GetInt32(&bytes[5]), GetInt32(&bytes[9])};
        if (read.Length < 1 || read.Length > MaxStateExtent || read.Width < 1 ||
            read.Width > MaxStateExtent || std::abs(read.Top) > MaxStateExtent)
            return false;
        state = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteTriangleState(const std::string& key, const std::string& name, const TTriangleState& state) {
    try {
        Platform::TRegistry registry;
        if (!registry.OpenKey(key, true))
            return false;
        uint8_t bytes[StateSize];
        bytes[0] = state.State;
        PutInt32(&bytes[1], state.Top);
        PutInt32(&bytes[5], state.Length);
        PutInt32(&bytes[9], state.Width);
        registry.WriteBinaryData(name, bytes, static_cast<int>(StateSize));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- TTriangleForm ----

TTriangleForm::TTriangleForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::None);
    SetToolWindow(true);
    SetColor(0x000000);
    if (Window())
        Window()->SetRegion(W::TRegion{});
    Host()->OnPaint = TNotifyEvent::Bind(this, &TTriangleForm::Paint);
    m_Disabled = IsTriangleDisabled();
    ComputeMargins();
}

TTriangleForm::~TTriangleForm() = default;

void TTriangleForm::BeforeDestruction() {
    if (Handle())
        Platform::KillTimer(Handle(), TimerId);
    if (Host())
        Host()->OnPaint = TNotifyEvent();
    TForm::BeforeDestruction();
}

TTrianglePoints TTriangleForm::GetTrianglePoints(uint8_t edge, int32_t width, int32_t height, W::POINT apex) {
    const float slope = -static_cast<float>(height) / (2.0f * static_cast<float>(width));
    const float ax = static_cast<float>(apex.x), ay = static_cast<float>(apex.y);
    TTrianglePoints points{W::POINT{0, RoundHalfEven(ay - ax * slope)}, apex,
                           W::POINT{0, RoundHalfEven(ax * slope + ay)}};
    if (edge == 1) {
        for (W::POINT& p : points) p.x = width - p.x;
    } else if (edge == 2 || edge == 3) {
        const int32_t firstY = points[0].y;
        for (W::POINT& p : points) p = W::POINT{p.y - firstY, p.x};
        const int32_t shift = width / 2 - points[1].x;
        for (W::POINT& p : points) {
            p.x += shift;
            if (edge == 3)
                p.y = height - p.y;
        }
    }
    return points;
}

void TTriangleForm::ComputeMargins() {
    const G::RECT screen = W::Backend().GetScreenRect();
    m_MarginX = ((screen.right - screen.left) / 5) / 2;
    m_MarginY = ((screen.bottom - screen.top) / 5) / 2;
}

bool TTriangleForm::SeveralMonitors() const {
    return W::Backend().GetMonitors().size() > 1;
}

void TTriangleForm::SetSnapToEdge(bool value) {
    m_SnapToEdge = value;
    if (!value)
        return;
    const G::RECT screen = W::Backend().GetScreenRect();
    int32_t left = Left();
    if (m_Edge == 0)
        left = 0;
    else if (m_Edge == 1)
        left = screen.right - SnapWidth;
    SetBounds(left, Top(), SnapWidth, SnapHeight);
    if (Visible())
        ApplyFullTriangle();
}

void TTriangleForm::ApplyApex(W::POINT apex) {
    m_Points = GetTrianglePoints(m_Edge, Width(), Height(), apex);
    if (Window())
        Window()->SetRegion(W::PolygonRegion({m_Points.begin(), m_Points.end()}, W::TPolyFillMode::Winding));
    Repaint();
}

void TTriangleForm::ApplyFullTriangle() {
    if (Sized())
        ApplyApex(W::POINT{Width(), Height() / 2});
}

void TTriangleForm::Repaint() {
    if (W::TWindow* window = Window()) {
        window->Invalidate();
        window->Update();
    }
}

void TTriangleForm::ShowTriangle(TAnimate animate) {
    if (m_Disabled) {
        HideTriangle(TAnimate::No);
        return;
    }
    if (Visible() || !Sized())
        return;
    const int32_t w = Width(), h = Height();
    if (m_FollowCursor) {
        const G::RECT screen = W::Backend().GetScreenRect();
        int32_t top = W::Backend().GetCursorPos().y - h / 2;
        top = std::max<int32_t>(screen.top, std::min<int32_t>(top, screen.bottom - h));
        SetBounds(Left(), top, w, h);
    }
    const G::RECT screen = W::Backend().GetScreenRect();
    if (m_Edge <= 1) {
        if (Top() < m_MarginY || Top() + h + m_MarginY > screen.bottom)
            return;
    } else if (Left() < m_MarginX || Left() + w + m_MarginX > screen.right) {
        return;
    }
    LastPosition = Top();
    SetVisible(true);
    m_Hot = false;
    if (animate == TAnimate::Yes) {
        const int64_t duration = SeveralMonitors() ? 50 : 250;
        const uint64_t start = GetTickCount64();
        for (;;) {
            int c = KivAccelerate(static_cast<int64_t>(GetTickCount64() - start), duration, w);
            ApplyApex(W::POINT{c, h / 2});
            Platform::Clock().Sleep(StepMs);
            if (c == w)
                break;
        }
    } else {
        ApplyFullTriangle();
    }
    if (OnShown)
        OnShown(this);
}

void TTriangleForm::HideTriangle(TAnimate animate) {
    if (!Visible() || !Sized())
        return;
    const int32_t w = Width(), h = Height();
    if (animate == TAnimate::Yes) {
        int64_t duration = 250;
        if (SeveralMonitors()) {
            Platform::Clock().Sleep(2000);
            duration = 750;
        }
        const uint64_t start = GetTickCount64();
        for (;;) {
            int b = KivAccelerate(static_cast<int64_t>(GetTickCount64() - start), duration, w);
            ApplyApex(W::POINT{w - b, h / 2});
            Platform::Clock().Sleep(StepMs);
            if (b == w)
                break;
        }
    } else {
        m_Points = TTrianglePoints{};
        if (Window())
            Window()->SetRegion(W::TRegion{});
        Repaint();
    }
    SetVisible(false);
    m_Hot = false;
    if (OnHidden)
        OnHidden(this);
}

void TTriangleForm::Paint(TObject*) {
    W::TWindow* window = Window();
    if (!window)
        return;
    G::HDC dc = window->GetDC();
    G::TUniqueBrush fill(G::CreateSolidBrush(m_Hot && !m_AutoHide ? G::RGB(97, 97, 97) : G::RGB(0, 0, 0)));
    G::RECT all{0, 0, Width(), Height()};
    G::FillRect(dc, &all, fill.get());
    const G::COLORREF sides = m_Pressed ? G::RGB(255, 255, 255) : G::RGB(150, 150, 150);
    DrawLine(dc, m_Points[0], m_Points[1], m_EdgeLineWidth, sides);
    DrawLine(dc, m_Points[1], m_Points[2], m_EdgeLineWidth, sides);
    DrawLine(dc, m_Points[2], m_Points[0], m_BaseLineWidth, G::RGB(0, 0, 0));
}

void TTriangleForm::FocusBack() {
    if (m_LastForeground != NoWindow && m_LastForeground != m_OwnerWindow &&
        W::Backend().IsWindow(m_LastForeground))
        W::Backend().SetForegroundWindow(m_LastForeground);
}

bool TTriangleForm::IsTriangleDisabled() {
    try {
        Platform::TRegistry registry;
        bool shown = true;
        if (!registry.OpenKeyReadOnly(PlayerKey) || !registry.TryReadBool("ShowTriangle", shown))
            return false;
        return !shown;
    } catch (const std::exception&) {
        return false;
    }
}

bool TTriangleForm::IsShellTrayWnd(W::TDesktopWindow window) {
    W::TDesktopWindowInfo info = W::Backend().GetWindowInfo(window);
    return info.Valid && info.ClassName == W::TaskBarClassName;
}

void TTriangleForm::NoteForeground() {
    W::TDesktopWindow foreground = W::Backend().GetForegroundWindow();
    W::TDesktopWindow self = Window() ? Window()->DesktopWindow() : NoWindow;
    if (foreground != NoWindow && W::Backend().IsWindow(foreground) && foreground != self &&
        foreground != m_OwnerWindow && !IsShellTrayWnd(foreground))
        m_LastForeground = foreground;
}

bool TTriangleForm::PointerOverUs(W::POINT screen) const {
    W::TDesktopWindow under = W::Backend().WindowFromPointDesktop(screen);
    return under != NoWindow && ((Window() && under == Window()->DesktopWindow()) ||
                                 (m_OwnerWindow != NoWindow && under == m_OwnerWindow));
}

void TTriangleForm::TimerTick() {
    if (!Visible() || !Sized() || m_Pressed)
        return;
    NoteForeground();
    const W::POINT pointer = W::Backend().GetCursorPos();
    const G::RECT bounds = Window()->GetBoundsRect();
    const bool inside = pointer.x >= bounds.left && pointer.x < bounds.right && pointer.y >= bounds.top &&
                        pointer.y < bounds.bottom;
    const bool hot = PointerOverUs(pointer) && inside;
    if (hot != m_Hot) {
        m_Hot = hot;
        Repaint();
        if (!m_Dragging) {
            if (!hot && OnLeave)
                OnLeave(this);
            if (hot && OnEnter)
                OnEnter(this);
        }
    }
    if (m_AutoHide && !m_Hot && !m_Dragging && !SeveralMonitors())
        HideTriangle(TAnimate::Yes);
}

void TTriangleForm::MouseDown(W::POINT client) {
    m_PressPoint = client;
    m_PressScreen = Window()->ClientToScreen(client);
    m_Pressed = true;
    m_Dragging = false;
    Repaint();
}

void TTriangleForm::MouseMove(W::POINT client) {
    NoteForeground();
    if (m_Pressed && !m_AutoHide && Visible()) {
        const W::POINT screen = Window()->ClientToScreen(client);
        const int32_t top = screen.y - m_PressPoint.y;
        const G::RECT desktop = W::Backend().GetScreenRect();
        if (top >= 0 && top + Height() <= desktop.bottom && top != Top()) {
            SetBounds(Left(), top, Width(), Height());
            if (OnMoved)
                OnMoved(this);
        }
    }
    m_Dragging = m_Pressed;
}

void TTriangleForm::MouseUp(W::POINT client) {
    const W::POINT screen = Window()->ClientToScreen(client);
    // The click: only over the tab (or its owner), and only when a drag did
    // not move the pointer away from where it was pressed.
    const bool wasPressed = m_Pressed;
    m_Pressed = false;
    m_Dragging = false;
    const bool over = PointerOverUs(screen);
    if (wasPressed && over) {
        const bool moved =
            std::abs(screen.x - m_PressScreen.x) > 3 || std::abs(screen.y - m_PressScreen.y) > 3;
        if ((m_AutoHide || !moved) && OnClick)
            OnClick(this);
    }
    Repaint();
    if (!Window() || W::Backend().WindowFromPointDesktop(screen) != Window()->DesktopWindow())
        FocusBack();
}

void TTriangleForm::DisplayChanged() {
    SetSnapToEdge(m_SnapToEdge);
    ComputeMargins();
    const G::RECT screen = W::Backend().GetScreenRect();
    int32_t left = std::max<int32_t>(screen.left, std::min<int32_t>(Left(), screen.right - Width()));
    int32_t top = std::max<int32_t>(screen.top, std::min<int32_t>(Top(), screen.bottom - Height()));
    if (m_Edge == 0)
        left = 0;
    else if (m_Edge == 1)
        left = screen.right - Width();
    SetBounds(left, top, Width(), Height());
    if (Visible())
        ApplyFullTriangle();
}

void TTriangleForm::DoShow() {
    m_Hot = false;
    Platform::SetTimer(Handle(), TimerId, TimerInterval);
    TForm::DoShow();
}

void TTriangleForm::DoHide() {
    m_Hot = false;
    Platform::KillTimer(Handle(), TimerId);
    TForm::DoHide();
}

void TTriangleForm::ApplyState(const TTriangleState& state) {
    m_StateByte = state.State;
    SetBounds(Left(), state.Top, state.Width, state.Length);
}

TTriangleState TTriangleForm::State() const {
    return TTriangleState{m_StateByte, Top(), Height(), Width()};
}

void TTriangleForm::WndProc(Platform::TMessage& message, bool& handled) {
    auto client = [&] { return W::POINT{W::LoWord16(message.LParam), W::HiWord16(message.LParam)}; };
    switch (message.Msg) {
        case Platform::WM_TIMER:
            if (message.WParam == TimerId) {
                handled = true;
                TimerTick();
            }
            return;
        case W::WM_LBUTTONDOWN:
        case W::WM_LBUTTONDBLCLK:
            MouseDown(client());
            return;
        case W::WM_MOUSEMOVE:
            MouseMove(client());
            return;
        case W::WM_LBUTTONUP:
            MouseUp(client());
            return;
        case W::WM_DISPLAYCHANGE:
            DisplayChanged();
            return;
        case W::WM_ACTIVATE:
            if ((message.WParam & 0xFFFF) == W::WA_INACTIVE)
                m_LastForeground = NoWindow;
            TForm::WndProc(message, handled);
            return;
        case W::WM_CLOSE:
            handled = true;
            HideTriangle(TAnimate::No);
            if (OnClosed)
                OnClosed(this);
            return;
        default:
            TForm::WndProc(message, handled);
    }
}
