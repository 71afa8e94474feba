#include "Photo/PhotoGUI/View/VideoPlayerEx.h"

#include <algorithm>

#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "Platform/System/Clock.h"

namespace {

constexpr uint8_t AlignTop = 1;
constexpr uint8_t AlignBottom = 3;
constexpr uint8_t AlignFill = 4;

TKivBitmap* MakeNode(TKivBitmap* parent, uint32_t color) {
    auto* node = new TKivBitmap();
    node->SetColor(color);
    node->SetParent(parent);
    return node;
}

// A bar's or the status box's root: drawn on its own, black, filling its
// window inside a 1-pixel margin.
TKivBitmap* MakeRoot(TKivBitmap* window) {
    TKivBitmap* root = MakeNode(window, 0);
    root->AsyncPaint = true;
    root->SetAlign(AlignFill, AlignFill);
    root->SetMargins(1, 1, 1, 1);
    return root;
}

}  // namespace

// ------------------------------------------------------------------ panel

TTransparentPanel::TTransparentPanel(TKivObjects* objects) : TKivBitmap(objects) {
    SetColor(0);
    m_Video = new TVideoNode();
    m_Video->SetAlign(AlignFill, AlignFill);
    m_Video->SetParent(this);
}

TTransparentPanel::~TTransparentPanel() {
    TObject::Free(m_Video);
    m_Video = nullptr;
}

void TTransparentPanel::BeforeDestruction() {
    if (m_Video)
        m_Video->SetParent(nullptr);
    TKivBitmap::BeforeDestruction();
}

TRect TTransparentPanel::VideoRect() const {
    return m_Video && m_Video->Visible() && !m_Video->Transparent() ? m_Video->GetBoundsRect() : TRect{};
}

void TTransparentPanel::PaintBackgroundTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                          const TRect& clipRect) {
    PaintBackgroundAround(destRect, srcRect, VideoRect(), [&](const TRect& band) {
        TKivBitmap::PaintBackgroundTo(target, band, band, clipRect);
    });
}

void TTransparentPanel::PaintBackgroundToDC(Platform::Gdi::HDC dc, const TRect& destRect,
                                            const TRect& srcRect, const TRect& clipRect) {
    PaintBackgroundAround(destRect, srcRect, VideoRect(), [&](const TRect& band) {
        TKivBitmap::PaintBackgroundToDC(dc, band, band, clipRect);
    });
}

void TTransparentPanel::SetControl(TKivBitmapHost* value) {
    if (!value && GetControl() && OnDestroyWnd)
        OnDestroyWnd(this);
    TKivBitmap::SetControl(value);
}

// ----------------------------------------------------------------- player

TVideoPlayerEx::TVideoPlayerEx(TVideoEngineFactory factory) : TVideoPlayer(std::move(factory)) {
    CreateDialogKiller();
    m_Panel = new TTransparentPanel();
    m_Panel->OnDestroyWnd = TNotifyEvent::Bind(this, &TVideoPlayerEx::PanelDestroying);
    m_Panel->OnResize = TKivNotifyEvent::Bind(this, &TVideoPlayerEx::PanelResized);
}

TVideoPlayerEx::~TVideoPlayerEx() {
    RemoveOverlays();
    m_Panel->OnDestroyWnd = TNotifyEvent();
    m_Panel->OnResize = TKivNotifyEvent();
    DetachVideo();
    TObject::Free(m_Panel);
    m_Panel = nullptr;
}

void TVideoPlayerEx::SetPanelBounds(TKivBitmap* parent, const TRect& rect) {
    if (!parent)
        return;
    // A new place or parent repaints both places; the same ones nothing.
    m_Panel->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    m_Panel->SetParent(parent);
}

void TVideoPlayerEx::AttachVideo() {
    if (AttachLock != 0 || !m_Panel->HandleAllocated() || !m_Panel->GetParent())
        return;
    SetVideoWindow(m_Panel->Video());
    FitVideoRect();
}

void TVideoPlayerEx::DetachVideo() {
    RemoveOverlays();
    if (m_Panel->HandleAllocated())
        ReleaseVideoControls();
    m_Panel->SetParent(nullptr);
}

void TVideoPlayerEx::FitVideoRect() {
    SetVideoRect(0, 0, m_Panel->Width(), m_Panel->Height());
}

void TVideoPlayerEx::PanelResized(TObject*) {
    FitVideoRect();
    if (!RestorePending)
        RemoveOverlays();
}

void TVideoPlayerEx::PanelDestroying(TObject*) {
    if (!m_Panel->HandleAllocated())
        return;
    RemoveOverlays();
    ReleaseVideoControls();
}

void TVideoPlayerEx::SetDisplay(bool value) {
    if (value == m_Display)
        return;
    m_Display = value;
    if (!value) {
        RemoveOverlays();
        ReleaseVideoControls();
    } else {
        AttachVideo();
    }
}

void TVideoPlayerEx::RefreshPanel() {
    m_Panel->Invalidate();
}

// --------------------------------------------------------------- overlays

void TVideoPlayerEx::CreateBarWindows() {
    TKivBitmap* parent = m_Panel->GetParent();
    m_TopBarWindow = new TKivBitmap();
    m_TopBarWindow->SetVisible(false);
    m_TopBarWindow->SetParent(parent);
    m_TopBarRoot = MakeRoot(m_TopBarWindow);
    m_TopLine = MakeNode(m_TopBarRoot, BarLineColor);
    m_TopLine->SetAlign(AlignFill, AlignBottom);
    m_TopLine->SetBounds(0, 0, 0, 2);
    m_BottomBarWindow = new TKivBitmap();
    m_BottomBarWindow->SetVisible(false);
    m_BottomBarWindow->SetParent(parent);
    m_BottomBarRoot = MakeRoot(m_BottomBarWindow);
    m_BottomLine = MakeNode(m_BottomBarRoot, BarLineColor);
    m_BottomLine->SetAlign(AlignFill, AlignTop);
    m_BottomLine->SetBounds(0, 0, 0, 2);
}

void TVideoPlayerEx::CreateStatusWindow() {
    m_StatusWindow = new TKivBitmap();
    m_StatusWindow->SetVisible(false);
    m_StatusWindow->SetParent(m_Panel);
    m_StatusFrame = MakeNode(m_StatusWindow, StatusFrameColor);
    m_StatusFrame->SetBuffered(true);
    m_StatusFrame->SetAlign(AlignFill, AlignFill);
    m_StatusBox = MakeRoot(m_StatusFrame);
}

void TVideoPlayerEx::LayoutStatusWindow() {
    if (!m_StatusWindow)
        return;
    const int32_t width = m_Panel->Width(), height = m_Panel->Height();
    m_StatusWindow->SetBounds(width / 4, height - 100, width / 2, height / 15);
}

void TVideoPlayerEx::SlideBars(bool show) {
    if (!m_TopBarWindow || !m_BottomBarWindow)
        return;
    if (show == (m_TopBarWindow->Top() == 0))
        return;
    const int32_t d = show ? 1 : -1;
    const int32_t t0 = m_TopBarWindow->Top(), b0 = m_BottomBarWindow->Top();
    const int32_t topHeight = m_TopBarWindow->Height(), bottomHeight = m_BottomBarWindow->Height();
    if (SlideDuration > 0) {
        Platform::TClock& clock = Platform::Clock();
        const uint64_t start = clock.Ticks();
        for (;;) {
            const int64_t elapsed = std::min<int64_t>(int64_t(clock.Ticks() - start), SlideDuration);
            m_TopBarWindow->SetTop(t0 + d * KivAccelerate(elapsed, SlideDuration, topHeight));
            m_BottomBarWindow->SetTop(b0 - d * KivAccelerate(elapsed, SlideDuration, bottomHeight));
            // Each step shows at once what the bars left and entered; the
            // video node recomposes its kept frame there.
            PaintSlideStep();
            if (elapsed >= SlideDuration)
                break;
            clock.Sleep(SlideStepMs);
        }
    }
    // The last step lands exactly, whatever ticks the loop saw: a slide in
    // must end at top 0, which the next slide's test relies on. It is painted
    // by the loop, with what the rest of the change touches (the owner moves
    // the bars' contents in or out around the slide): one paint of the bars'
    // places rather than two.
    m_TopBarWindow->SetTop(t0 + d * topHeight);
    m_BottomBarWindow->SetTop(b0 - d * bottomHeight);
}

void TVideoPlayerEx::PaintSlideStep() {
    if (TKivBitmapHost* host = m_Panel->GetControl())
        host->PaintInvalid();
}

void TVideoPlayerEx::FreeOverlay(TKivBitmap*& window, TKivBitmap*& root) {
    if (root) {
        // What the owner put in (the view's header or footer) is only detached.
        while (root->ChildCount() > 0) {
            TKivBitmap* child = root->Children(root->ChildCount() - 1);
            child->SetParent(nullptr);
            if (child == m_TopLine || child == m_BottomLine)
                TObject::Free(child);
        }
        root->SetParent(nullptr);
        TObject::Free(root);
        root = nullptr;
    }
    if (window) {
        TKivBitmap* doomed = window;
        window = nullptr;
        doomed->SetParent(nullptr);
        TObject::Free(doomed);
    }
}

void TVideoPlayerEx::RemoveOverlays() {
    const bool any = m_TopBarWindow || m_BottomBarWindow || m_StatusWindow;
    FreeOverlay(m_TopBarWindow, m_TopBarRoot);
    FreeOverlay(m_BottomBarWindow, m_BottomBarRoot);
    m_TopLine = m_BottomLine = nullptr;
    // The status box sits inside the frame: the box first, then the frame.
    TKivBitmap* box = m_StatusBox;
    m_StatusBox = nullptr;
    FreeOverlay(m_StatusFrame, box);
    TKivBitmap* none = nullptr;
    FreeOverlay(m_StatusWindow, none);
    if (any && OnOverlaysRemoved)
        OnOverlaysRemoved(this);
}
