#include "Photo/PhotoGUI/View/PhotoViewWindow.h"

#include <cstring>

#include "Platform/Gdi/Gdi.h"

namespace W = Platform::Windowing;

namespace {
// Process-wide: the last window's bounds, for the next one of the run.
TRect g_SavedBounds{};
}  // namespace

// ---- TPhotoViewWindowImage ----

TPhotoViewWindowImage::TPhotoViewWindowImage(TComponent* owner) : TKivImage(owner) {}

void TPhotoViewWindowImage::HandleMessage(Platform::TMessage& message) {
    const int32_t x = W::LoWord16(message.LParam), y = W::HiWord16(message.LParam);
    // The window's shift bits are the class library's shift set.
    const auto shift = static_cast<TShiftState>(Window() ? Window()->ShiftState() & 0x7F : 0);
    auto button = [&message]() -> TMouseButton {
        switch (message.Msg) {
            case W::WM_RBUTTONDOWN:
            case W::WM_RBUTTONDBLCLK:
            case W::WM_RBUTTONUP:
                return mbRight;
            case W::WM_MBUTTONDOWN:
            case W::WM_MBUTTONDBLCLK:
            case W::WM_MBUTTONUP:
                return mbMiddle;
            default:
                return mbLeft;
        }
    };
    // The control's own handlers come before the nodes, as a control's
    // mouse events come before what it does with them.
    switch (message.Msg) {
        case W::WM_LBUTTONDOWN:
        case W::WM_RBUTTONDOWN:
        case W::WM_MBUTTONDOWN:
        case W::WM_LBUTTONDBLCLK:
        case W::WM_RBUTTONDBLCLK:
        case W::WM_MBUTTONDBLCLK:
            if (OnMouseDown)
                OnMouseDown(this, button(), shift, x, y);
            break;
        case W::WM_LBUTTONUP:
        case W::WM_RBUTTONUP:
        case W::WM_MBUTTONUP:
            if (OnMouseUp)
                OnMouseUp(this, button(), shift, x, y);
            break;
        case W::WM_MOUSEMOVE:
            if (OnMouseMove)
                OnMouseMove(this, shift, x, y);
            break;
        default:
            break;
    }
    TKivImage::HandleMessage(message);
    if (message.Msg == W::WM_SIZE && OnResize)
        OnResize(this);
}

// ---- TPhotoViewWindow ----

TPhotoViewWindow::TPhotoViewWindow(TComponent* owner) : TForm(owner) {
    SetColor(0x000000);
    SetBorderStyle(TFormBorderStyle::None);
    // No task-bar entry, no window menu: a tool window.
    SetToolWindow(true);
    SetCaption("PhotoViewWindow");
    TForm::SetBounds(0, 0, DesignWidth, DesignHeight);
    // The edge band sizes the window: the window layer asks the hit test.
    if (Window())
        Window()->SetHitTesting(W::THitTesting::On);

    Image = new TPhotoViewWindowImage(this);
    if (Image->Window() && Window())
        Image->Window()->SetParent(Window());
    Image->SetColor(0x000000);
    Image->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TPhotoViewWindow::ImageMouseDown);
    Image->OnMouseUp = TKivMouseButtonEvent::Bind(this, &TPhotoViewWindow::ImageMouseUp);
    Image->OnMouseMove = TKivMouseEvent::Bind(this, &TPhotoViewWindow::ImageMouseMove);
    Image->OnResize = TNotifyEvent::Bind(this, &TPhotoViewWindow::ImageResize);

    Root = new TKivBitmap();
    Root->SetTransparent(true);
    Image->SetBitmap(Root);
    Resize();
    ImageResize(Image);
    Image->SetVisible(true);
    if (Host())
        Host()->OnPaint = TNotifyEvent::Bind(this, &TPhotoViewWindow::PaintFrame);
}

TPhotoViewWindow::~TPhotoViewWindow() {
    if (!m_Destroyed) {
        // Freed with a plain delete: the view must still come out alive.
        TPhotoViewWindow::BeforeDestruction();
    }
}

void TPhotoViewWindow::BeforeDestruction() {
    if (m_Destroyed)
        return;
    m_Destroyed = true;
    if (W::TWindow* window = Window()) {
        Platform::Gdi::RECT r = window->GetBoundsRect();
        g_SavedBounds = TRect{r.left, r.top, r.right, r.bottom};
    }
    if (Root) {
        // The view belongs to the caller: it leaves the tree, last child first.
        while (Root->ChildCount() > 0) Root->Children(Root->ChildCount() - 1)->SetParent(nullptr);
        if (Image)
            Image->SetBitmap(nullptr);
        TObject::Free(Root);
        Root = nullptr;
    }
    if (Dragging && !W::IsCursorHidden())
        W::SetProcessCursor(CursorArrow);
    Dragging = false;
    if (Host())
        Host()->OnPaint = TNotifyEvent();
    Image = nullptr;  // freed with the form's other components
    TForm::BeforeDestruction();
}

void TPhotoViewWindow::GetSavedBounds(TRect& rect) {
    rect = g_SavedBounds;
}

bool TPhotoViewWindow::IsEmptyRect(const TRect& rect) {
    static const TRect zero{};
    return std::memcmp(&rect, &zero, sizeof(TRect)) == 0;
}

bool TPhotoViewWindow::IsOwnWindow(const Platform::TMessage& message) const {
    return message.Wnd != 0 && (message.Wnd == Handle() || (Image && message.Wnd == Image->Handle()));
}

Platform::LRESULT TPhotoViewWindow::HitTest(int32_t x, int32_t y, int32_t w, int32_t h) {
    const int32_t band = SizingBand;
    const int column = x < band ? 0 : x <= w - band ? 1 : 2;
    const int row = y < band ? 0 : y <= h - band ? 1 : 2;
    static constexpr Platform::LRESULT table[3][3] = {{W::HTTOPLEFT, W::HTTOP, W::HTTOPRIGHT},
                                                      {W::HTLEFT, W::HTCLIENT, W::HTRIGHT},
                                                      {W::HTBOTTOMLEFT, W::HTBOTTOM, W::HTBOTTOMRIGHT}};
    return table[row][column];
}

void TPhotoViewWindow::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    TForm::SetBounds(left, top, width, height);
    if (Host())
        Host()->Invalidate();
}

void TPhotoViewWindow::WndProc(Platform::TMessage& message, bool& handled) {
    switch (message.Msg) {
        case W::WM_NCHITTEST: {
            if (!Image || !Image->Window())
                break;
            const W::POINT p = Image->Window()->ScreenToClient(
                W::POINT{W::LoWord16(message.LParam), W::HiWord16(message.LParam)});
            message.Result = HitTest(p.x, p.y, Image->Width(), Image->Height());
            handled = true;
            return;
        }
        case W::WM_GETMINMAXINFO: {
            TForm::WndProc(message, handled);
            auto* info = reinterpret_cast<W::MINMAXINFO*>(message.LParam);
            if (info)
                info->ptMinTrackSize = W::POINT{MinimumSize, MinimumSize};
            handled = true;
            return;
        }
        case W::WM_MOVE:
            TForm::WndProc(message, handled);
            if (OnMoved)
                OnMoved(this);
            return;
        case W::WM_SIZE:
            TForm::WndProc(message, handled);
            Resize();
            return;
        case W::WM_DISPLAYCHANGE:
            handled = true;
            return;
        default:
            break;
    }
    TForm::WndProc(message, handled);
}

void TPhotoViewWindow::Resize() {
    // The image is anchored on all four sides, ImageInset from each.
    if (Image)
        Image->SetBounds(ImageInset, ImageInset, Width() - 2 * ImageInset, Height() - 2 * ImageInset);
    if (Host())
        Host()->Invalidate();
}

void TPhotoViewWindow::PaintFrame(TObject*) {
    if (!Window())
        return;
    Platform::Gdi::TUniqueBrush brush(Platform::Gdi::CreateSolidBrush(FrameColor));
    Platform::Gdi::RECT r{0, 0, Width(), Height()};
    Platform::Gdi::FrameRect(Window()->GetDC(), &r, brush.get());
}

void TPhotoViewWindow::ImageMouseDown(TObject*, TMouseButton button, TShiftState, int32_t x, int32_t y) {
    DragStartX = x;
    DragStartY = y;
    const TRect& noDrag = Image->NoDragRect;
    const bool inNoDrag = x >= noDrag.Left && x < noDrag.Right && y >= noDrag.Top && y < noDrag.Bottom;
    Dragging = button == mbLeft && !inNoDrag;
    if (!Dragging)
        return;
    m_DragPointer = W::Backend().GetCursorPos();
    m_DragOrigin = W::POINT{Left(), Top()};
    if (!W::IsCursorHidden())
        W::SetProcessCursor(CursorArrowMouseDown);
}

void TPhotoViewWindow::ImageMouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    Dragging = false;
    if (!W::IsCursorHidden() && W::ProcessCursor() != CursorNoCanDo)
        W::SetProcessCursor(CursorArrow);
}

void TPhotoViewWindow::ImageMouseMove(TObject*, TShiftState, int32_t, int32_t) {
    if (!Dragging)
        return;
    // The pointer's own position, not the event's client point: a motion
    // read before the window's last move reached the server is relative to
    // where the window was, and would make the window run away from it.
    const W::POINT p = W::Backend().GetCursorPos();
    SetBounds(m_DragOrigin.x + p.x - m_DragPointer.x, m_DragOrigin.y + p.y - m_DragPointer.y, Width(),
              Height());
}

void TPhotoViewWindow::ImageResize(TObject*) {
    if (Root && Image)
        Root->SetBounds(0, 0, Image->Width(), Image->Height());
}
