#include "Graphics/KivImage.h"

#include <algorithm>
#include <map>

#include "Graphics/KivBitmapGlobals.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/System/Clock.h"
#include "Platform/Text/TextUtils.h"

namespace W = Platform::Windowing;

namespace {

constexpr uint32_t TME_LEAVE = 0x00000002;
constexpr uint32_t TME_CANCEL = 0x80000000;

// The images by window handle, for the TrackMouseEvent entry.
std::map<Platform::TWindowHandle, TKivImage*>& Images() {
    static std::map<Platform::TWindowHandle, TKivImage*> images;
    return images;
}

bool WindowTrackMouseEvent(TTrackMouseEventRecord* record) {
    if (!record)
        return false;
    auto it = Images().find(static_cast<Platform::TWindowHandle>(record->hwndTrack));
    if (it == Images().end() || !it->second->Window())
        return false;
    W::TWindow* window = it->second->Window();
    if (record->dwFlags & TME_CANCEL) {
        window->CancelMouseLeave();
        return true;
    }
    return (record->dwFlags & TME_LEAVE) ? window->TrackMouseLeave() : true;
}

}  // namespace

// ---- TKivCallbackItem ----

TKivCallbackItem::TKivCallbackItem(TKivObjects* owner, const void* ownerKey,
                                   std::vector<TKivCallbackItem*>* list, const TKivCallbackMethod& method)
    : Owner(owner), OwnerKey(ownerKey), List(list), Method(method) {
    if (Owner)
        Owner->Add(this);
}

TKivCallbackItem::~TKivCallbackItem() {
    if (Owner)
        Owner->Remove(this);
    if (List)
        std::erase(*List, this);
}

// ---- hooks ----

TKivCustomHook::TKivCustomHook(TKivObjects* owner) : m_Owner(owner) {
    if (m_Owner)
        m_Owner->Add(this);
}

TKivCustomHook::~TKivCustomHook() {
    SetImage(nullptr);
    if (m_Owner)
        m_Owner->Remove(this);
}

void TKivCustomHook::SetImage(TKivImage* image) {
    if (image == m_Image)
        return;
    if (m_Image)
        m_Image->RemoveHook(this);
    m_Image = image;
    if (m_Image)
        m_Image->AddHook(this);
}

// ---- TKivImage ----

TKivImage::TKivImage(TComponent* owner, TKivObjects* objects) : TKivCustomControl(owner, objects) {
    m_Window = W::Backend().CreateWindow(*this, W::TWindowParams{"TKivImage", 0, 0, 0, 0});
    if (m_Window)
        Images()[m_Window->Handle()] = this;
    // The platform's TrackMouseEvent, once the first window exists.
    static bool installed = [] {
        SetTrackMouseEventProc(WindowTrackMouseEvent);
        return true;
    }();
    (void)installed;
    m_IdleToken = Platform::AddIdleHandler([this] { return RunIdle(); });
}

TKivImage::~TKivImage() {
    // Freed without Free: a destructor must not raise, so the failure is logged.
    if (!m_Destroyed) {
        try {
            TKivImage::BeforeDestruction();
        } catch (const std::exception& error) {
            DWriteLn(error.what());
        }
    }
    Platform::RemoveIdleHandler(m_IdleToken);
    if (m_Window)
        Images().erase(m_Window->Handle());
    m_Window.reset();
}

void TKivImage::BeforeDestruction() {
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    SetBitmap(nullptr);
    FreeItems(m_PostedCallbacks);
    FreeItems(m_IdleCallbacks);
    std::vector<TKivCustomHook*> hooks = m_Hooks;
    for (TKivCustomHook* hook : hooks)
        if (hook)
            hook->SetImage(nullptr);
    m_Hooks.clear();
    // What the window's destruction did: roles cleared, tracking stopped.
    m_MouseInside = nullptr;
    m_Captured = nullptr;
    m_DragSource = nullptr;
    StopMouseTracking();
    m_Timer.reset();
    if (m_Bitmap)
        throw EKivFatal(Format("%s.Destroy: Failed to detach %s.Bitmap", {ClassName(), ClassName()}));
    TKivCustomControl::BeforeDestruction();
}

void TKivImage::FreeItems(std::vector<TKivCallbackItem*>& list) {
    while (!list.empty()) TObject::Free(list.back());  // unlinks itself
}

// ---- the window ----

void TKivImage::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (m_Window)
        m_Window->SetBounds(left, top, width, height);
}

void TKivImage::SetVisible(bool value) {
    m_Visible = value;
    if (m_Window)
        m_Window->Show(value);
}

void TKivImage::SetColor(uint32_t value) {
    if (value == m_Color)
        return;
    m_Color = value;
    Invalidate();
}

int32_t TKivImage::Width() const {
    return m_Window ? m_Window->ClientWidth() : 0;
}
int32_t TKivImage::Height() const {
    return m_Window ? m_Window->ClientHeight() : 0;
}

void TKivImage::SetFocus() {
    if (m_Window && m_Visible && m_Enabled)
        m_Window->SetFocus();
}

void TKivImage::Invalidate() {
    m_PaintAll = true;
    if (m_Window)
        m_Window->Invalidate();
}

// A few separate areas (the bars at the top and the bottom are two); areas
// that meet become one, and too many become their bounding box.
void TKivImage::AddArea(std::vector<TRect>& areas, TRect area) {
    if (area.IsEmpty())
        return;
    for (size_t i = 0; i < areas.size();) {
        const TRect& other = areas[i];
        if (area.Left <= other.Right && other.Left <= area.Right && area.Top <= other.Bottom &&
            other.Top <= area.Bottom) {
            area = UnionRects(area, other);
            areas.erase(areas.begin() + std::ptrdiff_t(i));
            i = 0;
        } else {
            ++i;
        }
    }
    areas.push_back(area);
    if (areas.size() > MaxInvalidAreas) {
        TRect all = areas.front();
        for (const TRect& other : areas) all = UnionRects(all, other);
        areas.assign(1, all);
    }
}

void TKivImage::InvalidateRect(const TRect& rect) {
    if (m_Drawing || m_PaintAll || !m_Window)
        return;
    const TRect area = IntersectRects(rect, GetClientRect());
    if (area.IsEmpty())
        return;
    AddArea(m_InvalidAreas, area);
    m_Window->Invalidate();
}

void TKivImage::InvalidateMarked() {
    // Every change that shows reported its area, which asks for the paint;
    // marks that reach the root while the tree is drawn came from no reported
    // change: the whole window is painted again, as before areas were known.
    if (!m_Drawing || !m_Window)
        return;
    m_PaintAll = true;
    m_Window->Invalidate();
}

void TKivImage::Repaint() {
    if (!m_Window)
        return;
    m_PaintAll = true;
    m_Window->Redraw();
}

void TKivImage::PaintInvalid() {
    if (m_Window)
        m_Window->Update();
}

bool TKivImage::IsWindowVisible() const {
    return m_Window && m_Visible && m_Window->IsVisible();
}

TRect TKivImage::GetClientRect() const {
    return TRect{0, 0, Width(), Height()};
}

void TKivImage::PaintToCanvas(TKivBitmap* source, const TRect& destRect, const TRect& srcRect) {
    if (!m_Window || !source)
        return;
    m_Drawing = true;
    try {
        source->BitBltToDC(m_Window->GetDC(), destRect, srcRect, GetClientRect());
    } catch (...) {
        m_Drawing = false;
        throw;
    }
    m_Drawing = false;
    m_Window->PresentNow(Platform::Gdi::RECT{destRect.Left, destRect.Top, destRect.Right, destRect.Bottom});
}

void TKivImage::SetWindowCursor(int16_t cursor) {
    if (m_Window)
        m_Window->SetCursor(cursor);
}

TPoint TKivImage::ClientToScreen(const TPoint& p) const {
    if (!m_Window)
        return p;
    W::POINT s = m_Window->ClientToScreen(W::POINT{p.X, p.Y});
    return TPoint{s.x, s.y};
}

TPoint TKivImage::ScreenToClient(const TPoint& p) const {
    if (!m_Window)
        return p;
    W::POINT c = m_Window->ScreenToClient(W::POINT{p.X, p.Y});
    return TPoint{c.x, c.y};
}

void TKivImage::SetDefaultCursor(int16_t value) {
    m_DefaultCursor = value;
    if (!m_MouseInside)
        SetWindowCursor(value);
}

TKivTimer* TKivImage::GetTimer() {
    if (!m_Timer) {
        m_Timer = std::make_unique<TKivTimer>(nullptr);
        m_Timer->SetHandle(Handle());
    }
    return m_Timer.get();
}

// ---- the tree and the roles ----

void TKivImage::SetBitmap(TKivBitmap* value) {
    if (value == m_Bitmap)
        return;
    TKivBitmap* old = m_Bitmap;
    m_Bitmap = nullptr;
    if (old && old->GetControl() == this)
        old->SetControl(nullptr);
    if (value) {
        value->SetParent(nullptr);
        m_Bitmap = value;
        value->SetControl(this);
        if (value->Visible())
            RequestMouseInsideCheck();
    }
    Invalidate();
}

void TKivImage::SetCaptured(TKivBitmap* node) {
    TKivBitmap* old = m_Captured;
    m_Captured = nullptr;
    if (old)
        old->DoCaptureRelease(node);
    if (!m_Captured && node) {
        if (m_DragSource)
            SetDragSource(nullptr, m_GrabX, m_GrabY);
        m_Captured = node;
        node->DoCapture(old);
    }
}

void TKivImage::SetFocusedNode(TKivBitmap* node) {
    TKivBitmap* old = m_Focused;
    m_Focused = nullptr;
    if (old)
        old->DoExit(node);
    if (!m_Focused && node) {
        m_Focused = node;
        node->DoEnter(old);
        if (IsWindowVisible() && m_Enabled && m_Window && !m_Window->HasFocus())
            m_Window->SetFocus();
    }
}

void TKivImage::SetMouseInside(TKivBitmap* node) {
    TKivBitmap* old = m_MouseInside;
    if (old == node) {
        SetWindowCursor(m_MouseInside ? m_MouseInside->Cursor() : m_DefaultCursor);
        return;
    }
    m_MouseInside = nullptr;
    if (old) {
        if (m_DragSource) {
            TKivBitmap* source = m_DragSource;
            old->DoDragLeave(source, node);
            source->DoDragLeave(old, node);
        } else {
            old->DoMouseOutside(node);
        }
    }
    if (!m_MouseInside && node) {
        m_MouseInside = node;
        if (m_DragSource) {
            TKivBitmap* source = m_DragSource;
            node->DoDragEnter(source, old);
            source->DoDragEnter(node, old);
        } else {
            node->DoMouseInside(old);
        }
    }
    SetWindowCursor(m_MouseInside ? m_MouseInside->Cursor() : m_DefaultCursor);
}

void TKivImage::SetDragSource(TKivBitmap* node, int32_t grabX, int32_t grabY) {
    m_GrabX = grabX;
    m_GrabY = grabY;
    if (node == m_DragSource)
        return;
    TKivBitmap* old = m_DragSource;
    TKivBitmap* inside = m_MouseInside != old ? m_MouseInside : nullptr;
    SetMouseInside(nullptr);
    SetCaptured(nullptr);
    m_DragSource = node;
    if (old)
        old->DoEndDrag();
    if (node)
        node->DoStartDrag();
    if (inside)
        SetMouseInside(inside);
    if (m_DragSource && m_MouseInside && m_Bitmap) {
        TPoint p = ScreenToClient(TPoint{W::Backend().GetCursorPos().x, W::Backend().GetCursorPos().y});
        int32_t ox = 0, oy = 0;
        m_MouseInside->GetOffsetTo(ox, oy, nullptr);
        TKivBitmap* hovered = m_MouseInside;
        TKivBitmap* source = m_DragSource;
        hovered->DoDragOver(source, 0, p.X - ox, p.Y - oy, m_GrabX, m_GrabY);
        source->DoDragOver(hovered, 0, p.X - ox, p.Y - oy, m_GrabX, m_GrabY);
    }
}

// ---- callbacks ----

void TKivImage::PostCallback(TKivObjects* owner, const TKivCallbackMethod& method) {
    m_PostedCallbacks.push_back(new TKivCallbackItem(owner, owner, &m_PostedCallbacks, method));
    Platform::PostMessage(Handle(), WM_KIVCALLBACK, 0, 0);
}

void TKivImage::PostCallback(const void* owner, const TKivCallbackMethod& method) {
    m_PostedCallbacks.push_back(new TKivCallbackItem(nullptr, owner, &m_PostedCallbacks, method));
    Platform::PostMessage(Handle(), WM_KIVCALLBACK, 0, 0);
}

void TKivImage::PostPaint(TKivBitmap* node, const TKivCallbackMethod& method) {
    PostCallback(static_cast<const void*>(node), method);
    m_PostedCallbacks.back()->PaintNode = node;
}

void TKivImage::PostIdleCallback(TKivObjects* owner, const TKivCallbackMethod& method) {
    auto* item = new TKivCallbackItem(owner, owner, &m_IdleCallbacks, method);
    item->Deferred = true;
    m_IdleCallbacks.push_back(item);
}

void TKivImage::RemoveCallbacks(TKivObjects* owner, const TKivCallbackMethod& method) {
    for (auto* list : {&m_PostedCallbacks, &m_IdleCallbacks})
        for (size_t i = list->size(); i-- > 0;)
            if (i < list->size() && (*list)[i]->Owner == owner && (*list)[i]->Method == method)
                TObject::Free((*list)[i]);
}

void TKivImage::RemoveCallbacks(const void* owner) {
    for (auto* list : {&m_PostedCallbacks, &m_IdleCallbacks})
        for (size_t i = list->size(); i-- > 0;)
            if (i < list->size() && (*list)[i]->OwnerKey == owner)
                TObject::Free((*list)[i]);
}

void TKivImage::RunPostedCallback() {
    if (m_PostedCallbacks.empty())
        return;
    TKivCallbackItem* item = m_PostedCallbacks.front();
    TKivCallbackMethod method = item->Method;
    TObject::Free(item);
    if (method)
        method();
}

bool TKivImage::RunIdle() {
    for (TKivCallbackItem* item : m_IdleCallbacks) item->Deferred = false;
    for (;;) {
        auto it = std::find_if(m_IdleCallbacks.begin(), m_IdleCallbacks.end(),
                               [](const TKivCallbackItem* item) { return !item->Deferred; });
        if (it == m_IdleCallbacks.end())
            break;
        TKivCallbackMethod method = (*it)->Method;
        TObject::Free(*it);
        if (method)
            method();
    }
    CheckMouseInside();
    return !m_IdleCallbacks.empty();
}

void TKivImage::CheckMouseInside() {
    if (!m_RecheckMouseInside)
        return;
    m_RecheckMouseInside = false;
    if (!m_Bitmap || !m_Bitmap->Visible())
        return;
    W::POINT cursor = W::Backend().GetCursorPos();
    TPoint p = ScreenToClient(TPoint{cursor.x, cursor.y});
    int32_t ox = 0, oy = 0;
    TKivBitmap* hit = nullptr;
    if (!m_Bitmap->FindMouseTargetAt(p.X, p.Y, ox, oy, hit))
        hit = nullptr;
    SetMouseInside(!m_Captured || m_Captured == hit ? hit : nullptr);
}

// ---- paint and resize ----

void TKivImage::Paint() {
    ++m_PaintCount;
    if (!m_Window)
        return;
    Platform::Gdi::HDC dc = m_Window->GetDC();
    int32_t width = Width(), height = Height();
    Platform::Gdi::TUniqueBrush brush(Platform::Gdi::CreateSolidBrush(m_Color & 0xFFFFFF));
    auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        if (r > l && b > t) {
            Platform::Gdi::RECT rect{l, t, r, b};
            Platform::Gdi::FillRect(dc, &rect, brush.get());
        }
    };
    if (m_Bitmap && m_Bitmap->Visible())
        CheckMouseInside();
    // The surface keeps the last paint, so the changed areas alone are drawn
    // again, unless the surface is new or a whole paint was asked for. A node
    // whose own repaint is still queued is drawn whole with them: a part
    // drawn here (or a buffer above it recomposed) would clear the marks its
    // repaint waits on, and the rest of its change would never show.
    const TRect client{0, 0, width, height};
    std::vector<TRect> areas{client};
    if (!m_PaintAll && width == m_PaintedWidth && height == m_PaintedHeight) {
        areas.swap(m_InvalidAreas);
        for (const TKivCallbackItem* item : m_PostedCallbacks)
            if (item->PaintNode && item->PaintNode->Dirty())
                AddArea(areas, IntersectRects(item->PaintNode->ShownArea(), client));
    }
    m_PaintAll = false;
    m_InvalidAreas.clear();
    m_PaintedWidth = width;
    m_PaintedHeight = height;
    m_LastPaintAreas.clear();
    m_LastPaintPixels = 0;
    for (const TRect& area : areas) {
        if (area.IsEmpty())
            continue;
        m_LastPaintAreas.push_back(area);
        m_LastPaintPixels += int64_t(area.Width()) * area.Height();
        auto fillOutside = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
            const TRect band = IntersectRects(TRect{l, t, r, b}, area);
            fill(band.Left, band.Top, band.Right, band.Bottom);
        };
        if (m_Bitmap && m_Bitmap->Visible()) {
            TRect r = m_Bitmap->GetBoundsRect();
            m_Drawing = true;
            try {
                m_Bitmap->BitBltToDC(dc, r, m_Bitmap->GetClientRect(), area);
            } catch (...) {
                m_Drawing = false;
                throw;
            }
            m_Drawing = false;
            if (r.Left > 0 || r.Top > 0 || r.Right < width || r.Bottom < height) {
                fillOutside(0, 0, width, r.Top);
                fillOutside(0, r.Bottom, width, height);
                fillOutside(0, r.Top, r.Left, r.Bottom);
                fillOutside(r.Right, r.Top, width, r.Bottom);
            }
        } else {
            fillOutside(0, 0, width, height);
        }
    }
    if (OnPaint)
        OnPaint(this);
}

void TKivImage::Resize() {
    if (!m_Window)
        return;
    Platform::Gdi::RECT b = m_Window->GetBoundsRect();
    int32_t w = b.right - b.left, h = b.bottom - b.top;
    bool moved = b.left != m_LastLeft || b.top != m_LastTop;
    bool resized = w != m_LastWidth || h != m_LastHeight;
    if (!moved && !resized)
        return;
    m_LastLeft = b.left;
    m_LastTop = b.top;
    m_LastWidth = w;
    m_LastHeight = h;
    if (!m_Bitmap)
        return;
    if (m_Bitmap->TrackParentBounds())
        m_Bitmap->ParentBoundsChanged(nullptr, moved, resized);
    // The root's tracking descendants, as a bounds change of the root walks them.
    struct TWalk {
        static void Run(TKivBitmap* node, bool moved, bool resized) {
            for (int32_t i = 0; i < node->ChildCount(); ++i) {
                TKivBitmap* child = node->Children(i);
                if (child->TrackParentBounds())
                    child->ParentBoundsChanged(nullptr, moved, resized);
                if (child->TrackingCount() > 0)
                    Run(child, moved, resized);
            }
        }
    };
    if (m_Bitmap->TrackingCount() > 0)
        TWalk::Run(m_Bitmap, moved, resized);
}

// ---- messages ----

void TKivImage::HandleMessage(Platform::TMessage& message) {
    using namespace Platform::Windowing;
    auto x = [&] { return static_cast<int32_t>(LoWord16(message.LParam)); };
    auto y = [&] { return static_cast<int32_t>(HiWord16(message.LParam)); };
    if (OnWindowMessage) {
        bool handled = false;
        OnWindowMessage(message, handled);
        if (handled)
            return;
    }
    switch (message.Msg) {
        case WM_KIVCALLBACK:
            RunPostedCallback();
            return;
        case WM_PAINT:
            Paint();
            return;
        case WM_ERASEBKGND:
            message.Result = 1;
            return;
        case Platform::WM_TIMER:
            if (m_Timer) {
                bool handled = false;
                m_Timer->WndProc(this, message, handled);
            }
            return;
        case WM_MOUSEMOVE:
            MouseEvent(TMouseKind::Move, mbLeft, CurrentShift(), x(), y(), 0, false);
            return;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: {
            bool isDouble = message.Msg == WM_LBUTTONDBLCLK || message.Msg == WM_RBUTTONDBLCLK ||
                            message.Msg == WM_MBUTTONDBLCLK;
            TMouseButton button = (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) ? mbLeft
                                  : (message.Msg == WM_RBUTTONDOWN || message.Msg == WM_RBUTTONDBLCLK)
                                      ? mbRight
                                      : mbMiddle;
            TShiftState shift = CurrentShift() | (isDouble ? ssDouble : 0);
            if (button == mbLeft)
                m_PressedInWindow = true;
            MouseEvent(TMouseKind::Down, button, shift, x(), y(), 0, isDouble);
            if (button == mbLeft && isDouble)
                WindowClick(true);
            return;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            TMouseButton button = message.Msg == WM_LBUTTONUP   ? mbLeft
                                  : message.Msg == WM_RBUTTONUP ? mbRight
                                                                : mbMiddle;
            int32_t px = x(), py = y();
            MouseEvent(TMouseKind::Up, button, CurrentShift(), px, py, 0, false);
            if (button == mbLeft) {
                bool click = m_PressedInWindow && px >= 0 && py >= 0 && px < Width() && py < Height();
                m_PressedInWindow = false;
                if (click)
                    WindowClick(false);
            }
            return;
        }
        case WM_MOUSEWHEEL: {
            TPoint p = ScreenToClient(TPoint{LoWord16(message.LParam), HiWord16(message.LParam)});
            MouseEvent(TMouseKind::Wheel, mbLeft, CurrentShift(), p.X, p.Y,
                       HiWord16(static_cast<int64_t>(message.WParam)), false);
            message.Result = 1;
            return;
        }
        case WM_MOUSELEAVE:
            MouseLeave();
            return;
        // Keys with Alt held come as system keys; nodes see them as any key,
        // with Alt in the shift state (editors take Alt combinations).
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            auto key = static_cast<uint16_t>(message.WParam);
            KeyDown(key, CurrentShift());
            return;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            auto key = static_cast<uint16_t>(message.WParam);
            KeyUp(key, CurrentShift());
            return;
        }
        case WM_CHAR: {
            if (OfferCharacter(static_cast<char32_t>(message.WParam)))
                return;
            char key = static_cast<char>(CodePointToWin1252(static_cast<char32_t>(message.WParam)));
            KeyPress(key);
            return;
        }
        case WM_KILLFOCUS:
            SetFocusedNode(nullptr);
            return;
        case WM_SIZE:
        case WM_MOVE:
            Resize();
            return;
        case WM_CLOSE:
            SetVisible(false);
            return;
        default:
            return;
    }
}
