#include "Player/Velmor/VelmorUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "Graphics/TriangleFormUnit.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Forms/ChangeDisplayUnit.h"
#include "Player/Forms/ErrorUnit.h"
#include "Player/Forms/TransparentUnit.h"
#include "Player/Nodes/IpcVelmor.h"

namespace W = Platform::Windowing;
namespace G = Platform::Gdi;

namespace {

TVelmor* g_Instance = nullptr;

enum TMouseKind { KindMove, KindDown, KindUp };

int32_t SettingInt(const char* name, int32_t fallback) {
    const std::string text = ReadPlayerString(name);
    if (text.empty())
        return fallback;
    try {
        size_t used = 0;
        const long value = std::stol(text, &used);
        if (used != text.size() || value < INT32_MIN || value > INT32_MAX)
            return fallback;
        return static_cast<int32_t>(value);
    } catch (const std::exception&) {
        return fallback;
    }
}

bool SettingBool(const char* name) {
    bool value = false;
    return ReadPlayerBool(name, value) && value;
}

G::HDC DcOf(TKivDibBitmap& bitmap) {
    return bitmap.GetEmpty() ? nullptr : bitmap.GetCanvas().GetHandle();
}

}  // namespace

TVelmor::TSwitches TVelmor::ReadSwitches(const std::vector<std::string>& words) {
    TSwitches switches;
    for (const std::string& word : words) {
        const std::string upper = UpperCase(word);
        if (upper == "HIDDEN")
            switches.HiddenStart = true;
        else if (upper == "/DODIVEZIVU")
            switches.StartNetMusic = true;
        else if (upper == "REGISTERMEDIA")
            switches.RegisterMedia = true;
    }
    return switches;
}

TVelmor::TVelmor(IVelmorHost& host, TPanelAssets& assets, const TSwitches& switches)
    : TComponent(nullptr), m_Host(host), m_Assets(assets), m_Switches(switches) {
    g_Instance = this;
    LoadSettings();
    m_MenuRefresh = false;
    m_GuideOpen = false;
    m_ForceHide = false;
    BuildKeys();
    SetFormatAndSize(m_BackBuffer, 1, 1, 24);
    SetFormatAndSize(m_Background, 1, 1, 24);
    m_VolumeRepeatTimer.OnTimer = TNotifyEvent::Bind(this, &TVelmor::VolumeRepeat);
    m_DisplayTimer.OnTimer = TNotifyEvent::Bind(this, &TVelmor::DisplayTimerTick);
    m_Transparent = new TTransparentForm(this);
    m_ErrorForm = new TErrorForm(this);
    m_DisplayCheck = new TChangeDisplayForm(this);
    m_Mode = 0;
    // Docking needs no source; the source list's start may already select a
    // page, which needs the geometry.
    Dock(1);
    m_Items.Clear();
    m_Items.Add(m_Keys.BlankPage.get());
    m_Sources = std::make_unique<TSources>(m_Host.Bus(), *this, m_Assets);
    m_Sources->OnActiveChanged = TNotifyEvent::Bind(this, &TVelmor::ActiveSourceChanged);
    m_LastActive = m_Sources->GetActiveSource();
    m_LastVolume = m_Sources->GetLastVolume();
    m_Triangle = new TTriangleForm(this);
    m_Triangle->SetEdge(m_Edge == 0 ? 0 : 1);
    m_Triangle->SetAutoHide(true);
    m_Triangle->SetSnapToEdge(true);
    m_Triangle->SetEdgeLineWidth(1);
    m_Triangle->SetBaseLineWidth(5);
    m_Triangle->SetOwnerWindow(m_Host.PanelWindow().DesktopWindow());
    m_Triangle->OnClick = TNotifyEvent::Bind(this, &TVelmor::TriangleClick);
    m_Triangle->OnLeave = TNotifyEvent::Bind(this, &TVelmor::TriangleLeave);
    m_Triangle->OnShown = TNotifyEvent::Bind(this, &TVelmor::TriangleShown);
}

TVelmor::~TVelmor() {
    m_Started = false;
    m_VolumeRepeatTimer.Stop();
    m_DisplayTimer.Stop();
    if (m_Sources)
        m_Sources->SaveConfig();
    EndPendingDrag();
    m_Sources.reset();
    m_Items.Clear();
    m_TurnObjects.clear();
    if (g_Instance == this)
        g_Instance = nullptr;
}

TVelmor* TVelmor::Instance() {
    return g_Instance;
}

void TVelmor::LoadSettings() {
    m_BorderWidth = SettingInt("VelmorBorder", 32);
    m_PushCount = SettingInt("VelmorDelay", 1);
    m_Hold = SettingBool("StayVelmor");
    m_ShrinkDesktop = SettingBool("ShinkDesktop");
    if (m_ShrinkDesktop)
        m_Hold = true;
}

// ---------------------------------------------------------------------------
// Geometry

void TVelmor::Dock(int edge) {
    const bool leftTaken = m_Host.EdgeTaken(0), rightTaken = m_Host.EdgeTaken(1);
    const G::RECT screen = W::Backend().GetScreenRect();
    if (m_Switches.HiddenStart) {
        m_Floating = true;
        m_DisplayCheck->Hide();
    } else {
        m_Floating = TChangeDisplayForm::IsDisplayCheckNeeded(
            screen.right - screen.left, screen.bottom - screen.top, G::GetScreenBitsPerPixel());
        if (m_Floating)
            m_DisplayCheck->Show();
        else
            m_DisplayCheck->Hide();
        if (!m_Floating && (rightTaken || leftTaken)) {
            if (leftTaken && rightTaken) {
                m_Floating = true;
                m_ErrorForm->AddError(GetString(TTextId::VelmorBothEdgesTaken));
            }
            if (rightTaken) {
                m_Floating = true;
                m_ErrorForm->AddError(GetString(TTextId::VelmorRightEdgeTaken));
            }
        }
    }
    if (m_Floating) {
        m_Edge = edge;
        m_Host.SetBarFloating(true);
    } else if (edge == 0) {
        if (leftTaken) {
            m_Edge = 1;
            m_ErrorForm->AddError(GetString(TTextId::VelmorLeftEdgeTaken));
        } else {
            m_Edge = 0;
        }
        m_Host.SetBarFloating(false);
    } else if (edge == 1) {
        m_Edge = 1;
        m_Host.SetBarFloating(false);
    } else {
        m_Edge = 2;
        m_Host.SetBarFloating(true);
    }
    Layout();
}

void TVelmor::Layout() {
    m_HiddenWidth = 1;
    {
        TSourceAsset empty(m_Assets);
        empty.SetName("");
        m_ContentWidth = empty.GetView()->GetWidth();
    }
    const int32_t w = m_ContentWidth;
    m_PanelWidth = static_cast<int32_t>(std::lround(w / (std::numbers::sqrt3 / 2.0)));
    m_Margin = (m_PanelWidth - w) / 2;
    const G::RECT screen = W::Backend().GetScreenRect();
    m_ScreenWidth = screen.right - screen.left;
    if (m_Edge == 1) {
        m_ContentLeft = m_Margin;
        m_OuterMargin = 0;
        m_WindowLeft = m_ScreenWidth - w - m_Margin;
    } else {
        m_ContentLeft = 0;
        m_OuterMargin = m_Margin;
        m_WindowLeft = 0;
    }
    m_WindowTop = 0;
    m_PanelHeight = std::max<int32_t>(600, screen.bottom - screen.top);
    SetFormatAndSize(m_BackBuffer, m_PanelWidth, m_PanelHeight, 24);
    SetFormatAndSize(m_Background, m_PanelWidth, m_PanelHeight, 24);
    W::TWindow& window = m_Host.PanelWindow();
    window.SetBounds(m_WindowLeft, 0, w + m_Margin, m_Floating ? 0 : m_PanelHeight);
    m_Shown = false;
    if (m_Edge == 0)
        SetWindowRegion(0, 0, 1, m_PanelHeight);
    else if (m_Edge == 1)
        SetWindowRegion(m_ContentLeft + w - 1, 0, 1, m_PanelHeight);
    else
        window.ClearRegion();
    m_Transparent->Show();
    m_Keys.BlankPage->SetSize(2 * w, m_PanelHeight);
    m_Keys.BlankPage->SetColor(0);
}

void TVelmor::SetWindowRegion(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_Host.PanelWindow().SetRegion(W::TRegion{G::RECT{x, y, x + width, y + height}});
}

// ---------------------------------------------------------------------------
// Sliding

void TVelmor::TakeBackground(bool wholeWindow) {
    const int32_t w = m_ContentWidth;
    if (m_BackgroundStale)
        FillBitmapRect(m_Background, 0, 0, m_PanelWidth, m_PanelHeight, 0);
    G::RECT rect{};
    int32_t destX = 0;
    if (wholeWindow) {
        rect = G::RECT{m_WindowLeft, m_WindowTop, m_WindowLeft + w + m_Margin, m_WindowTop + m_PanelHeight};
        destX = m_OuterMargin;
    } else if (m_Edge == 1) {
        rect = G::RECT{m_WindowLeft, m_WindowTop, m_WindowLeft + m_Margin, m_WindowTop + m_PanelHeight};
        destX = 0;
    } else {
        rect =
            G::RECT{m_WindowLeft + w, m_WindowTop, m_WindowLeft + w + m_Margin, m_WindowTop + m_PanelHeight};
        destX = w + m_Margin;
    }
    W::TScreenImage image;
    if (!W::Backend().CaptureScreenRect(rect, image))
        return;
    const int32_t columns = std::min(image.Width, m_PanelWidth - destX);
    for (int32_t y = 0; y < std::min(image.Height, m_PanelHeight) && columns > 0; ++y)
        std::memcpy(m_Background.ScanLine(y) + destX * 3,
                    image.Bits.data() + static_cast<size_t>(y) * image.Stride,
                    static_cast<size_t>(columns) * 3);
}

void TVelmor::MoveWindowStep(int32_t hidden, G::HDC source) {
    const int32_t w = m_ContentWidth;
    W::TWindow& window = m_Host.PanelWindow();
    if (m_Edge == 0) {
        window.SetBounds(0, m_WindowTop, w - hidden, m_PanelHeight);
        W::ShowBufferRect(window, 0, 0, source, hidden + m_Margin, 0, w - hidden, m_PanelHeight);
    } else {
        window.SetBounds(m_WindowLeft + hidden, m_WindowTop, w + m_Margin - hidden, m_PanelHeight);
        W::ShowBufferRect(window, m_ContentLeft, 0, source, m_Margin, 0, w - hidden, m_PanelHeight);
    }
}

void TVelmor::Slide(TForce force, TShow forceShow, TAnimate animate) {
    const int32_t w = m_ContentWidth;
    int32_t b = m_Shown ? 0 : w - m_HiddenWidth;
    const W::POINT p = W::Backend().GetCursorPos();
    bool firstHide = true, firstShow = true, moved = false;
    std::unique_ptr<TKivDibBitmap> frame;
    m_SlideSteps.clear();
    for (;;) {
        const uint64_t stepStart = Platform::Clock().Ticks();
        G::RECT r{};
        r.top = m_WindowTop;
        r.bottom = m_WindowTop + m_PanelHeight;
        if (m_Edge == 0) {
            r.left = 0;
            r.right = w + m_BorderWidth - b;
        } else {
            r.left = m_WindowLeft + m_Margin - m_BorderWidth;
            r.right = m_WindowLeft + m_Margin + w;
        }
        bool want;
        if (force == TForce::Yes)
            want = forceShow == TShow::Yes;
        else if (stepStart <= m_NoHideUntil)
            want = true;
        else
            want = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
        bool done;
        if (m_ForceHide || !want) {
            if (b >= w - 1)
                break;
            if (firstHide) {
                firstHide = false;
                RouteMouse(KindUp, TMouseButton::mbLeft, 0, Nowhere, Nowhere);
                if (m_Mode != 0)
                    HandlePanelMessage(1, 2);
            }
            b = b < 11 ? b + b / 2 + 1 : b + 5;
            b = std::min(b, w - 1);
            done = b == w - 1;
            m_Shown = !done;
            if (done)
                m_BackgroundStale = false;
        } else {
            if (b <= 0)
                break;
            if (firstShow) {
                firstShow = false;
                if (!m_Shown) {
                    m_BackgroundStale = false;
                    m_Shown = true;
                    TakeBackground(true);
                    m_Host.PostRestack();
                    W::TWindow& window = m_Host.PanelWindow();
                    const G::RECT bounds = window.GetBoundsRect();
                    window.SetBounds(bounds.left, bounds.top, 0, m_PanelHeight);
                    SetWindowRegion(m_ContentLeft, 0, w, m_PanelHeight);
                }
            }
            if (b > 1 && b < 11)
                b -= b / 2;
            else if (b >= 11)
                b -= 5;
            else
                b = 0;
            done = b == 0;
        }
        if (!frame) {
            Render();
            frame = std::make_unique<TKivDibBitmap>();
            frame->Assign(&m_BackBuffer);
            moved = true;
        }
        MoveWindowStep(b, DcOf(*frame));
        m_SlideSteps.push_back(b);
        if (animate == TAnimate::Yes) {
            const uint64_t taken = Platform::Clock().Ticks() - stepStart;
            if (taken < 15)
                Platform::Clock().Sleep(static_cast<uint32_t>(SlideStepMs - taken));
        }
        if (done)
            break;
    }
    m_Host.SetPollTimer(m_Shown);
    if (!moved)
        return;
    frame.reset();
    if (m_Edge == 0)
        SetWindowRegion(0, 0, w - b, m_PanelHeight);
    else
        SetWindowRegion(b + m_Margin, 0, w - b, m_PanelHeight);
    m_Host.PanelWindow().SetBounds(m_WindowLeft, m_WindowTop, w + m_Margin, m_PanelHeight);
    m_Transparent->SetRegion(0, 0, m_Shown ? 1 : 0, m_PanelHeight);
    Invalidate();
    if (!m_Shown)
        m_Host.RestoreForeground();
    PublishGUI();
}

void TVelmor::PublishGUI() {
    TVelmorIpc* node = m_Host.Node();
    if (!node)
        return;
    node->GUI().PanelShown = m_Shown ? 1 : 0;
    node->GUI().Valid = 1;
    node->PublishGUI();
}

// ---------------------------------------------------------------------------
// Edge push and the triangle

void TVelmor::HandleEdgePush(int32_t x) {
    TSource* active = m_Sources ? m_Sources->GetActiveSource() : nullptr;
    const bool videoActive = active && TSources::IsVideoSource(active->Code);
    const bool fullScreen = m_Host.FullScreenApplication();
    if (fullScreen && !videoActive)
        return;
    if (m_Shown) {
        if (!m_Hold) {
            ResetPush();
            SlideAuto(TForce::No, TShow::No);
        }
        return;
    }
    const int32_t w = m_ContentWidth;
    const bool counts = m_Edge == 0 ? x == 0 : m_Edge == 1 ? x >= w + m_Margin - 1 : true;
    if (!counts)
        return;
    const W::POINT p = W::Backend().GetCursorPos();
    const uint64_t now = Platform::Clock().Ticks();
    if (m_PushesLeft < 0) {
        m_PushStart = now;
        m_PushX = p.x;
        m_PushY = p.y;
        m_PushesLeft = m_PushCount;
    }
    if (now - m_PushStart > PushWindowMs || std::abs(p.y - m_PushY) >= PushMaxRise) {
        ResetPush();
        return;
    }
    m_PushX = p.x;
    m_PushY = p.y;
    const int32_t away = m_Edge == 0 ? 1 : -1;
    if (m_PushesLeft > 0) {
        --m_PushesLeft;
        W::Backend().SetCursorPos(W::POINT{p.x + away, p.y + 1});
        return;
    }
    ResetPush();
    const bool ownWindow = active && active->HasWindow();
    if (ownWindow || (m_Sources && m_Sources->GetConfigActive()) || (videoActive && fullScreen)) {
        m_Host.BringToForeground();
    } else {
        ShowTriangleAtPointer();
        W::Backend().SetCursorPos(W::POINT{p.x - away, p.y});
    }
}

void TVelmor::ShowTriangleAtPointer() {
    if (m_Host.FullScreenApplication() || m_Shown || m_Hold || !m_Triangle || m_Triangle->Visible())
        return;
    if (m_Triangle->AutoHide()) {
        const W::POINT p = W::Backend().GetCursorPos();
        m_Triangle->SetBounds(m_Triangle->Left(), p.y - m_Triangle->Height() / 2, m_Triangle->Width(),
                              m_Triangle->Height());
    }
    m_Triangle->ShowTriangle(TAnimate::Yes);
}

void TVelmor::Click() {
    if (!m_Triangle)
        return;
    const W::POINT p = W::Backend().GetCursorPos();
    const W::POINT margins = m_Triangle->GetMargins();
    const int32_t top = m_Triangle->Top() + margins.y,
                  bottom = m_Triangle->Top() + m_Triangle->Height() - margins.y;
    if (p.y < top || p.y > bottom)
        return;
    bool inBand;
    if (m_Edge == 0)
        inBand = p.x >= 0 && p.x <= m_Triangle->Width();
    else
        inBand = p.x >= m_Triangle->Left() && p.x <= m_ScreenWidth + m_Host.PanelWindow().ClientWidth();
    if (!inBand)
        return;
    DLogMessage(this, "Generate Triangle click-event");
    TriangleClick(this);
}

void TVelmor::TriangleClick(TObject*) {
    W::TBackend& backend = W::Backend();
    W::TWindow& window = m_Host.PanelWindow();
    if (m_Triangle->Window())
        backend.SetWindowPos(m_Triangle->Window()->DesktopWindow(), window.DesktopWindow());
    m_Host.BringToForeground();
    m_Triangle->HideTriangle(TAnimate::No);
    if (backend.GetForegroundWindow() != window.DesktopWindow()) {
        DLogMessage(this, "%s.TriangleClickEvent: Velmor not foreground window", {std::string("TVelmor")});
    } else {
        const W::TDesktopWindow last = m_Triangle->LastForeground();
        if (last != TTriangleForm::NoWindow && backend.IsWindow(last) && last != window.DesktopWindow())
            m_Host.SetGiveBackWindow(last);
    }
}

void TVelmor::TriangleLeave(TObject*) {
    m_Triangle->HideTriangle(TAnimate::Yes);
}

void TVelmor::TriangleShown(TObject*) {
    const W::TDesktopWindow last = m_Triangle->LastForeground();
    if (last != TTriangleForm::NoWindow && W::Backend().IsWindow(last) &&
        last != m_Host.PanelWindow().DesktopWindow())
        m_Host.SetGiveBackWindow(last);
}

// ---------------------------------------------------------------------------
// Mouse

void TVelmor::CopyBand(int32_t top, int32_t height) {
    W::ShowBufferRect(m_Host.PanelWindow(), m_ContentLeft, top, DcOf(m_BackBuffer), m_Margin, top,
                      m_ContentWidth, height);
}

bool TVelmor::RouteMouse(int kind, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    W::TWindow& window = m_Host.PanelWindow();
    const int16_t before = window.GetCursor();
    m_Assets.PendingCursor = 1;
    std::vector<TKivDib*> items;
    for (int32_t i = 0; i < m_Items.GetCount(); ++i) items.push_back(m_Items.Get(i));
    m_Items.SetChanged(false);
    bool any = false;
    int32_t top = 0;
    for (TKivDib* item : items) {
        TKivDib* view = item->GetView();
        const int32_t height = view->GetHeight();
        if (!dynamic_cast<TKivDibRotate*>(item)) {
            const int32_t ix = x - m_ContentLeft, iy = y - top;
            bool changed = false;
            if (kind == KindMove)
                changed = item->MouseMove(shift, ix, iy);
            else if (kind == KindDown)
                changed = item->MouseDown(button, shift, ix, iy);
            else
                changed = item->MouseUp(button, shift, ix, iy);
            if (m_Items.GetChanged())
                return true;  // a key turned the page; the new stack is drawn already
            if (changed && m_Shown) {
                item->GetView()->Draw(&m_BackBuffer, m_Margin, top, m_ContentWidth, height, 0, 0);
                CopyBand(top, height);
            }
            any = any || changed;
        }
        top += height;
    }
    if (m_Assets.PendingCursor != before)
        window.SetCursor(m_Assets.PendingCursor);
    return any;
}

void TVelmor::MouseMove(TShiftState shift, int32_t x, int32_t y) {
    if (m_DragImage) {
        m_DragPoint = W::POINT{x, y};
        Invalidate();
        return;
    }
    HandleEdgePush(x);
    if (m_Shown)
        RouteMouse(KindMove, TMouseButton::mbLeft, shift, x, y);
}

void TVelmor::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (button != TMouseButton::mbLeft || !m_Shown || m_DragImage)
        return;
    RouteMouse(KindDown, button, shift, x, y);
}

void TVelmor::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (button != TMouseButton::mbLeft)
        return;
    if (m_DragImage) {
        if (m_Sources)
            m_Sources->Drop(x, y);
        EndDrag();
        return;
    }
    if (m_Shown)
        RouteMouse(KindUp, button, shift, x, y);
}

// ---------------------------------------------------------------------------
// Drawing

void TVelmor::Render() {
    int32_t y = 0;
    try {
        for (int32_t i = 0; i < m_Items.GetCount(); ++i) {
            TKivDib* item = m_Items.Get(i);
            TKivDib* view = item->GetView();
            const int32_t height = view->GetHeight();
            // A prism is its own view: the cast (a walk of the class tree)
            // is left to the items that can be one.
            if (view == item && dynamic_cast<TKivDibRotate*>(item))
                view->Draw(&m_BackBuffer, m_Margin, y, m_ContentWidth, height, m_Margin, 0);
            else
                view->Draw(&m_BackBuffer, m_Margin, y, m_ContentWidth, height, 0, 0);
            y += height;
        }
    } catch (const std::exception& e) {
        DLogMessage(this, std::string("The panel's render stopped: ") + e.what());
    }
    if (m_DragImage) {
        TKivDib* view = m_DragImage->GetView();
        const int32_t height = view->GetHeight();
        const int32_t top = std::clamp(m_DragPoint.y - height / 2, 0, std::max(0, m_PanelHeight - height));
        try {
            view->Draw(&m_BackBuffer, m_Margin, top, m_ContentWidth, height, 0, 0);
        } catch (const std::exception& e) {
            DLogMessage(this, std::string("The drag image was not drawn: ") + e.what());
        }
    }
}

void TVelmor::Paint() {
    W::TWindow& window = m_Host.PanelWindow();
    if (!window.IsVisible())
        return;
    if (m_Shown) {
        Render();
        W::ShowBufferRect(window, m_ContentLeft, 0, DcOf(m_BackBuffer), m_Margin, 0, m_ContentWidth,
                          m_PanelHeight);
    } else if (window.GetDC()) {
        const G::RECT all{0, 0, window.ClientWidth(), window.ClientHeight()};
        G::FillRect(window.GetDC(), &all, static_cast<G::HBRUSH>(G::GetStockObject(G::BLACK_BRUSH)));
        window.PresentNow(all);
    }
}

void TVelmor::Invalidate() {
    W::TWindow& window = m_Host.PanelWindow();
    if (window.IsVisible() && m_Shown)
        window.Invalidate();
}

void TVelmor::WaitUntil(uint64_t tick) {
    Platform::TClock& clock = Platform::Clock();
    const uint64_t now = clock.Ticks();
    if (now < tick)
        clock.Sleep(static_cast<uint32_t>(tick - now));
}

void TVelmor::AnimateRotations() {
    if (!m_Shown)
        return;
    const int32_t w = m_ContentWidth;
    TakeBackground(false);
    SetWindowRegion(0, 0, w + m_Margin, m_PanelHeight);
    W::TWindow& window = m_Host.PanelWindow();
    G::HDC target = window.GetDC();
    G::HDC back = DcOf(m_BackBuffer), background = DcOf(m_Background);
    const int32_t windowWidth = window.ClientWidth();
    for (;;) {
        const uint64_t frameStart = Platform::Clock().Ticks();
        bool running = false;
        int32_t top = 0;
        for (int32_t i = 0; i < m_Items.GetCount(); ++i) {
            TKivDib* item = m_Items.Get(i);
            const int32_t height = item->GetView()->GetHeight();
            auto* rotator = dynamic_cast<TKivDibRotate*>(item);
            if (rotator && !rotator->Finished()) {
                running = true;
                int32_t left = 0, right = 0;
                rotator->DrawFrame(m_BackBuffer, top, left, right);
                if (target) {
                    // The frame's columns from the back buffer, the desktop
                    // beside the prism where the panel does not reach, black
                    // where the prism has turned away from the edge.
                    const int32_t shift = m_Edge == 0 ? m_Margin : 0;
                    const int32_t frameLeft = left - shift, frameRight = right - shift;
                    const int32_t outer = m_Edge == 0 ? 0 : std::max(0, frameLeft);
                    if (m_Edge == 0) {
                        G::PatBlt(target, 0, top, std::max(0, frameLeft), height, G::BLACKNESS);
                        G::BitBlt(target, frameRight + 1, top, windowWidth - frameRight - 1, height,
                                  background, frameRight + 1 + m_Margin, top, G::SRCCOPY);
                    } else {
                        G::BitBlt(target, 0, top, outer, height, background, 0, top, G::SRCCOPY);
                        G::PatBlt(target, frameRight + 1, top, windowWidth - frameRight - 1, height,
                                  G::BLACKNESS);
                    }
                    G::BitBlt(target, frameLeft, top, frameRight - frameLeft + 1, height, back, left, top,
                              G::SRCCOPY);
                    window.PresentNow(G::RECT{0, top, windowWidth, top + height});
                }
                rotator->Advance();
                ++m_TurnFrames;
            }
            top += height;
        }
        if (!running)
            break;
        WaitUntil(frameStart + TurnFrameMs);
    }
    SetWindowRegion(m_ContentLeft, 0, w, m_PanelHeight);
}

void TVelmor::ReplaceWithRotation(TKivDib* item, TKivDib* replacement, int direction) {
    if (!m_Started)
        return;
    int32_t index = -1;
    for (int32_t i = 0; i < m_Items.GetCount(); ++i)
        if (m_Items.Get(i) == item)
            index = i;
    if (index < 0)
        return;
    auto* oldKey = dynamic_cast<TSourceAsset*>(item);
    auto* newKey = dynamic_cast<TSourceAsset*>(replacement);
    if (oldKey && newKey) {
        newKey->SetHot(oldKey->GetHot());
        newKey->SetLeftHot(oldKey->GetLeftHot());
        newKey->SetRightHot(oldKey->GetRightHot());
    }
    auto rotator = std::make_unique<TKivDibRotate>();
    rotator->Faces().Add(item);
    rotator->Faces().Add(replacement);
    rotator->SetSteps(10);
    rotator->SetDirection(direction);
    rotator->Prepare();
    m_Items.Put(index, rotator.get());
    if (m_Shown)
        AnimateRotations();
    m_Items.Put(index, replacement);
}

// ---------------------------------------------------------------------------
// Dragging

void TVelmor::BeginDrag(TPaletteAsset* item) {
    if (dynamic_cast<TKivDibEmpty*>(static_cast<TKivDib*>(item)))
        m_DragImage = std::make_unique<TKivDibEmpty>();
    else
        m_DragImage = std::make_unique<TKivDib>();
    m_DragImage->Assign(item);
    m_DragImage->SetTransparency(64);
    const W::POINT p = W::Backend().GetCursorPos();
    m_DragPoint = m_Host.PanelWindow().ScreenToClient(p);
    if (m_Shown)
        m_Host.PanelWindow().Invalidate();
}

void TVelmor::EndDrag() {
    m_DragImage.reset();
    if (m_Shown)
        m_Host.PanelWindow().Invalidate();
}

void TVelmor::EndPendingDrag() {
    if (m_DragImage)
        MouseUp(TMouseButton::mbLeft, 0, Nowhere, Nowhere);
}

int32_t TVelmor::ItemTop(const TKivDib* item) {
    int32_t top = 0;
    for (int32_t i = 0; i < m_Items.GetCount(); ++i) {
        if (m_Items.Get(i) == item)
            return top;
        top += m_Items.Get(i)->GetView()->GetHeight();
    }
    return 0;
}

int32_t TVelmor::ItemBottom(const TKivDib* item) {
    for (int32_t i = 0; i < m_Items.GetCount(); ++i)
        if (m_Items.Get(i) == item)
            return ItemTop(item) + m_Items.Get(i)->GetView()->GetHeight();
    return 0;
}

// ---------------------------------------------------------------------------
// Messages, start and shut-down

void TVelmor::PostMode(int mode) {
    Platform::PostMessage(m_Host.PanelWindow().Handle(), PanelMessage, 1, mode);
}

void TVelmor::PostStartMessage() {
    Platform::PostMessage(m_Host.PanelWindow().Handle(), PanelMessage, 2, 0);
}

void TVelmor::HandlePanelMessage(uintptr_t wParam, intptr_t lParam) {
    if (wParam == 1)
        SelectPage(static_cast<int>(lParam));
    else if (wParam == 2)
        Start();
}

void TVelmor::SetGuideState(bool open) {
    m_GuideOpen = open;
    m_Hold = open || m_ShrinkDesktop;
    m_Keys.Guide->SetActive(open);
    m_Keys.Guide->SetRollover(open);
    Invalidate();
    if (!m_Shown)
        SlideAuto(TForce::Yes, TShow::Yes);
}

void TVelmor::Start() {
    m_NoHideUntil = Platform::Clock().Ticks() + StartHoldMs;
    SlideAuto(TForce::Yes, TShow::Yes);
    Platform::Clock().Sleep(150);
    HandlePanelMessage(1, 2);
    m_Started = true;
    if (m_Switches.StartNetMusic) {
        m_Switches.StartNetMusic = false;
        if (m_Sources)
            if (TSource* netMusic = m_Sources->FindByCode(17))
                m_Sources->Activate(netMusic);
    }
    if (m_Switches.RegisterMedia)
        RemoveNativeMediaPlayer("KivPlayer");
    if (m_ShrinkDesktop && m_Edge < 2)
        m_Host.ReserveStrip(m_ContentWidth, m_PanelWidth);
}

void TVelmor::ShutDown() {
    EndPendingDrag();
    m_Started = false;
    HandlePanelMessage(1, 2);
    HandlePanelMessage(1, 0);
    Platform::Clock().Sleep(400);
    SlideAuto(TForce::Yes, TShow::No);
}
