// TKivBitmap: dirty marks, composition into nodes and device contexts, and
// the incremental repaint of a changed area onto the host window.
//
// Coordinates of a buffered node: its buffer (the image) holds the node's
// background and children composed at their own positions, and the buffer is
// shown at the image offset (ImageLeft, ImageTop) like any image. So a child
// of a buffered node at (x, y) appears at (x + ImageLeft, y + ImageTop) of
// the node. The full paint, the incremental repaint, the hit test and the
// coordinate maps all follow this one rule.

#include <climits>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmapBlt24.h"
#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivSurfaceData.h"
#include "KivMediaCommunication/KivUtils.h"

using Platform::Gdi::HDC;
using Platform::Gdi::RECT;

namespace {

constexpr int32_t Unbounded = INT32_MAX;

RECT ToRECT(const TRect& r) {
    return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

TRect Intersect(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    return r;
}

// Clips one axis of a copy: dest [dLo, dHi) to [cLo, cHi), moving the source
// start sLo along and keeping dest no longer than the source [sLo, sHi).
// Differences are taken in 64 bits: the rectangles may lie anywhere in the
// 32-bit plane. False when nothing is left.
bool ClipAxis(int32_t& dLo, int32_t& dHi, int32_t& sLo, int32_t sHi, int32_t cLo, int32_t cHi) {
    if (cLo > dLo) {
        int64_t moved = int64_t(sLo) + (int64_t(cLo) - dLo);
        if (moved >= sHi)
            return false;
        sLo = int32_t(moved);
        dLo = cLo;
    }
    if (cHi < dHi)
        dHi = cHi;
    if (int64_t(dHi) - dLo > int64_t(sHi) - sLo)
        dHi = int32_t(std::min<int64_t>(int64_t(dLo) + (int64_t(sHi) - sLo), cHi));
    return dHi > dLo;
}

bool Overlaps(const TRect& a, const TRect& b) {
    return !Intersect(a, b).IsEmpty();
}

// Sets the three marks for the length of a drawing, so that nothing the node
// draws marks it again, and clears them afterwards.
class TDrawingMarks {
public:
    TDrawingMarks(bool& dirty, bool& full, bool& children, bool& reported)
        : m_Dirty(dirty), m_Full(full), m_Children(children), m_Reported(reported) {
        m_Dirty = m_Full = m_Children = m_Reported = true;
    }
    ~TDrawingMarks() { m_Dirty = m_Full = m_Children = m_Reported = false; }
    TDrawingMarks(const TDrawingMarks&) = delete;
    TDrawingMarks& operator=(const TDrawingMarks&) = delete;

private:
    bool& m_Dirty;
    bool& m_Full;
    bool& m_Children;
    bool& m_Reported;
};

}  // namespace

// ---- clipping ----

bool TKivBitmap::ClipBlitRects(TRect& dest, TRect& src, TRect& clip, int32_t srcWidth, int32_t srcHeight,
                               int32_t destWidth, int32_t destHeight) {
    if (dest.IsEmpty() || srcWidth <= 0 || srcHeight <= 0 || destWidth <= 0 || destHeight <= 0)
        return false;
    if (src.Left < 0)
        src.Left = 0;
    if (src.Top < 0)
        src.Top = 0;
    if (src.Right > srcWidth)
        src.Right = srcWidth;
    if (src.Bottom > srcHeight)
        src.Bottom = srcHeight;
    if (src.IsEmpty())
        return false;
    if (clip.Left < 0)
        clip.Left = 0;
    if (clip.Top < 0)
        clip.Top = 0;
    if (clip.Right > destWidth)
        clip.Right = destWidth;
    if (clip.Bottom > destHeight)
        clip.Bottom = destHeight;
    if (clip.IsEmpty())
        return false;
    return ClipAxis(dest.Left, dest.Right, src.Left, src.Right, clip.Left, clip.Right) &&
           ClipAxis(dest.Top, dest.Bottom, src.Top, src.Bottom, clip.Top, clip.Bottom);
}

bool TKivBitmap::ClipBlitRectsToClip(TRect& dest, TRect& src, TRect& clip) {
    return ClipBlitRects(dest, src, clip, Unbounded, Unbounded, Unbounded, Unbounded);
}

// ---- marks ----

// The marks say what must be recomposed; the areas tell a host that repaints
// by area where the window changed. Every change reports its area once, in the
// window's coordinates, even when the marks above it are set already: a
// host's paint of the reported areas draws every changed pixel. A change an
// asynchronous node takes (its own or an ancestor's) is painted by that node
// and reports nothing; while a node is drawn, or its whole area waits to be
// drawn, its own changes report nothing either.
void TKivBitmap::Invalidate() {
    m_FullRepaint = true;
    if (!m_AreaReported && m_AreaHold == 0) {
        m_AreaReported = true;
        if (m_Visible && !(AsyncPaint && m_Control))
            ReportOwnArea();
    }
    if (m_Dirty)
        return;
    m_Dirty = true;
    if (AsyncPaint && m_Control)
        AsyncPaintToControl();
    else
        MarkParent();
}

void TKivBitmap::InvalidateChildren() {
    m_ChildrenChanged = true;
    if (m_Dirty)
        return;
    m_Dirty = true;
    if (AsyncPaint && m_Control)
        AsyncPaintToControl();
    else
        MarkParent();
}

void TKivBitmap::InvalidateParent() {
    ReportOwnArea();
    MarkParent();
}

void TKivBitmap::MarkParent() {
    if (m_Parent)
        m_Parent->InvalidateChildren();
    else if (m_Control)
        m_Control->InvalidateMarked();
}

bool TKivBitmap::ReportOwnArea() {
    if (m_Parent)
        return m_Parent->ReportChildArea(GetBoundsRect());
    if (m_Control)
        m_Control->InvalidateRect(GetBoundsRect());
    return true;
}

// area: in the coordinates of this node's children. It is cut and moved as
// the paint cuts and moves it on the way to the window (a buffered node shows
// its buffer at the image offset; every node cuts its children at its own
// rectangle); under a hidden node nothing shows.
bool TKivBitmap::ReportChildArea(TRect area, TAreaMark mark) {
    for (TKivBitmap* p = this; p; p = p->m_Parent) {
        if (!p->m_Visible)
            return true;
        // An asynchronous node paints what its marks reach: a change marked
        // from this node's parent on passes this node's own flag by.
        const bool marked = p != this || mark == TAreaMark::FromThisNode;
        if (marked && p->AsyncPaint && p->m_Control)
            return false;
        area = p->ChildAreaInParent(area);
        if (area.IsEmpty())
            return true;
        if (!p->m_Parent && p->m_Control)
            p->m_Control->InvalidateRect(area);
    }
    return true;
}

TRect TKivBitmap::ChildAreaInParent(TRect area) const {
    if (m_Buffered) {
        area = Intersect(area, Intersect(GetImageRect(), GetClientRect()));
        area = OffsetRectTo(area, m_ImageLeft, m_ImageTop);
    }
    area = Intersect(area, GetClientRect());
    return area.IsEmpty() ? TRect{} : OffsetRectTo(area, m_Left, m_Top);
}

TRect TKivBitmap::ShownArea() const {
    if (!m_Visible)
        return TRect{};
    TRect area = GetBoundsRect();
    const TKivBitmap* p = this;
    for (; p->m_Parent; p = p->m_Parent) {
        if (!p->m_Parent->m_Visible)
            return TRect{};
        area = p->m_Parent->ChildAreaInParent(area);
        if (area.IsEmpty())
            return TRect{};
    }
    return p->m_Control ? area : TRect{};
}

void TKivBitmap::SetTransparent(bool value) {
    if (value == m_Transparent)
        return;
    m_Transparent = value;
    Invalidate();
}

void TKivBitmap::SetBuffered(bool value) {
    if (value == m_Buffered)
        return;
    m_Buffered = value;
    if (value) {
        SetSizeMode(smImageFollowsBounds);
        SetImageAlign(1, 1);
    }
    Invalidate();
}

// ---- composition ----

void TKivBitmap::UpdateBuffer() {
    if (!m_Dirty)
        return;
    // Painting into its own buffer changes nothing the window has not been told of.
    m_AreaReported = true;
    if (m_Buffered && !IsDestroying()) {
        TRect c = GetClientRect(), s = c, i = GetImageRect();
        if (ClipBlitRectsToClip(c, s, i)) {
            PaintBufferBackground(c, s, i);
            if (m_ChildCount > 0)
                PaintChildrenTo(this, c, s, i);
        }
    }
    m_Dirty = m_FullRepaint = m_ChildrenChanged = m_AreaReported = false;
}

// A buffer is recomposed over itself, so what it held must go first: a
// transparent node has no background of its own and starts the area from
// black, as a new buffer does; otherwise a child that moved or left would stay
// drawn in it. A node that composes over what it keeps says so first. The
// clear is part of the drawing, not a change: it leaves the marks as they
// were (a background painted onto the node's own image marks it), so what the
// children's composition reads of them still tells what changed.
void TKivBitmap::PaintBufferBackground(const TRect& destRect, const TRect& srcRect, const TRect& clipRect) {
    if (KeepsBufferFor(destRect))
        return;
    if (m_Transparent) {
        FillImageRect(destRect, 0);
        return;
    }
    const bool full = m_FullRepaint;
    PaintBackgroundTo(this, destRect, srcRect, clipRect);
    m_FullRepaint = full;
}

void TKivBitmap::BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                        const TRect& clipRect) {
    if (target == this)
        Fatal("BitBlt: Target must be different from Source");
    if (m_Dirty)
        UpdateBuffer();
    TDrawingMarks marks(m_Dirty, m_FullRepaint, m_ChildrenChanged, m_AreaReported);
    if (m_Buffered) {
        PaintImageTo(target, destRect, srcRect, clipRect);
        return;
    }
    if (!m_Transparent) {
        TRect d = destRect, s = srcRect, c = clipRect;
        if (ClipBlitRectsToClip(d, s, c)) {
            if (!target->m_Dirty)
                target->Invalidate();
            PaintBackgroundTo(target, d, s, c);
        }
    }
    PaintImageTo(target, destRect, srcRect, clipRect);
    if (m_ChildCount > 0) {
        TRect d = destRect, s = srcRect, c = clipRect;
        if (ClipBlitRectsToClip(d, s, c)) {
            if (!target->m_Dirty)
                target->Invalidate();
            PaintChildrenTo(target, d, s, c);
        }
    }
}

void TKivBitmap::BitBltToDC(HDC dc, const TRect& destRect, const TRect& srcRect, const TRect& clipRect) {
    if (m_Dirty)
        UpdateBuffer();
    TDrawingMarks marks(m_Dirty, m_FullRepaint, m_ChildrenChanged, m_AreaReported);
    if (m_Buffered) {
        PaintImageToDC(dc, destRect, srcRect, clipRect);
        return;
    }
    if (!m_Transparent) {
        TRect d = destRect, s = srcRect, c = clipRect;
        if (ClipBlitRectsToClip(d, s, c))
            PaintBackgroundToDC(dc, d, s, c);
    }
    PaintImageToDC(dc, destRect, srcRect, clipRect);
    if (m_ChildCount > 0) {
        TRect d = destRect, s = srcRect, c = clipRect;
        if (ClipBlitRectsToClip(d, s, c))
            PaintChildrenToDC(dc, d, s, c);
    }
}

void TKivBitmap::PaintBackgroundTo(TKivBitmap* target, const TRect& destRect, const TRect&, const TRect&) {
    target->FillRect(destRect, m_Color);
}

void TKivBitmap::PaintBackgroundToDC(HDC dc, const TRect& destRect, const TRect&, const TRect&) {
    TKivGdiLockGuard lock;
    Platform::Gdi::TBrush* brush = SharedBrush();
    brush->SetColor(m_Color & 0xFFFFFF);
    RECT r = ToRECT(destRect);
    Platform::Gdi::FillRect(dc, &r, brush->GetHandle());
}

// Where the image lands: node point (x, y) of the area srcRect is drawn at
// destRect.Left + x - srcRect.Left, and the image starts at the node point
// (ImageLeft, ImageTop). So the whole drawn image lies at destRect's origin
// minus srcRect's plus the image offset, and the clip (the caller's clip and
// destRect) picks the visible part. For a srcRect starting at (0, 0) this is
// the same as moving destRect by a non-negative offset and srcRect by a
// negative one; for a part of a node (a repaint of a changed area) it keeps
// the image where the full paint puts it.
static bool PlaceImage(TRect& d, TRect& s, TRect& c, int32_t imageLeft, int32_t imageTop, int32_t drawWidth,
                       int32_t drawHeight, int32_t targetWidth, int32_t targetHeight) {
    const int64_t left = int64_t(d.Left) - s.Left + imageLeft, top = int64_t(d.Top) - s.Top + imageTop;
    if (left < INT32_MIN || top < INT32_MIN || left + drawWidth > INT32_MAX || top + drawHeight > INT32_MAX)
        return false;
    d = Bounds(int32_t(left), int32_t(top), drawWidth, drawHeight);
    s = TRect{0, 0, drawWidth, drawHeight};
    return TKivBitmap::ClipBlitRects(d, s, c, drawWidth, drawHeight, targetWidth, targetHeight);
}

void TKivBitmap::PaintImageTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                              const TRect& clipRect) {
    if (IsEmpty())
        return;
    TRect d = destRect, s = srcRect, c = Intersect(clipRect, destRect);
    if (!PlaceImage(d, s, c, m_ImageLeft, m_ImageTop, m_ImageDrawWidth, m_ImageDrawHeight,
                    target->m_Image.Width, target->m_Image.Height))
        return;
    if (!target->m_Dirty)
        target->Invalidate();
    if (m_ImageDrawWidth == m_Image.Width && m_ImageDrawHeight == m_Image.Height)
        DrawTo(target, d, s, c);
    else
        StretchDrawTo(target, d, s, c);
}

void TKivBitmap::PaintImageToDC(HDC dc, const TRect& destRect, const TRect& srcRect, const TRect& clipRect) {
    if (IsEmpty())
        return;
    TRect d = destRect, s = srcRect, c = Intersect(clipRect, destRect);
    if (!PlaceImage(d, s, c, m_ImageLeft, m_ImageTop, m_ImageDrawWidth, m_ImageDrawHeight, Unbounded,
                    Unbounded))
        return;
    if (m_ImageDrawWidth == m_Image.Width && m_ImageDrawHeight == m_Image.Height)
        DrawToDC(dc, d, s, c);
    else
        StretchDrawToDC(dc, d, s, c);
}

// Whether a copy into target must go through GDI: no software routines, a
// device format, different formats, or both images in GDI storage.
bool TKivBitmap::NeedsGdiPath(const TKivBitmap* target) const {
    return !m_Routines || m_Image.PixelFormat == pfDevice ||
           target->m_Image.PixelFormat != m_Image.PixelFormat || (m_GdiStorage && target->m_GdiStorage);
}

void TKivBitmap::DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect, const TRect&) {
    if (!NeedsGdiPath(target)) {
        const TKivBitmapData& src = GetImageData();
        const TKivBitmapData& dst = target->GetWritableImageData();
        m_Routines->Copy(&dst, &src, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(),
                         srcRect.Left, srcRect.Top);
        return;
    }
    target->MakeImageUnique(true);
    Platform::Gdi::BitBlt(target->GetDC(), destRect.Left, destRect.Top, destRect.Width(), destRect.Height(),
                          GetDC(), srcRect.Left, srcRect.Top, Platform::Gdi::SRCCOPY);
}

void TKivBitmap::DrawToDC(HDC dc, const TRect& destRect, const TRect& srcRect, const TRect&) {
    Platform::Gdi::BitBlt(dc, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), GetDC(),
                          srcRect.Left, srcRect.Top, Platform::Gdi::SRCCOPY);
}

namespace {

// The source span of a stretched copy: v * image / drawn, rounded to nearest.
int32_t ScaleSpan(int32_t v, int32_t image, int32_t drawn) {
    return int32_t((int64_t(v) * image + drawn / 2) / drawn);
}

}  // namespace

// A stretched image is scaled as a whole onto its drawn size and the part
// (srcLeft, srcTop) .. + (width, height) of that picture is written at
// (dstX, dstY) of dst. Each target pixel takes the source pixel the
// nearest-neighbour stretch of the whole image gives it, so a part drawn alone
// has exactly the pixels of the same part of a full draw. Both pf24bit; the
// 24-bit routines' row gather (vector forms) does the work.
void TKivBitmap::StretchPart(const TKivBitmapData& dst, int32_t dstX, int32_t dstY, int32_t width,
                             int32_t height, int32_t srcLeft, int32_t srcTop) {
    if (width <= 0 || height <= 0)
        return;
    StretchNearestPart24(&dst, &GetImageData(), dstX, dstY, width, height, m_ImageDrawWidth,
                         m_ImageDrawHeight, srcLeft, srcTop);
}

void TKivBitmap::StretchDrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                               const TRect& clip) {
    if (m_ImageDrawWidth <= 0 || m_ImageDrawHeight <= 0)
        return;
    if (m_Routines && PixelFormat() == pf24bit && target->PixelFormat() == pf24bit) {
        const TKivBitmapData& dst = target->GetWritableImageData();
        StretchPart(dst, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), srcRect.Left,
                    srcRect.Top);
        return;
    }
    target->MakeImageUnique(true);
    StretchDrawToDC(target->GetDC(), destRect, srcRect, clip);
}

bool KivSurfaceData(HDC dc, TKivBitmapData& data) {
    auto* bitmap = static_cast<Platform::Gdi::TGdiBitmap*>(
        Platform::Gdi::GetCurrentObject(dc, Platform::Gdi::TGdiObjectKind::Bitmap));
    if (!bitmap || bitmap->IsStock() || !bitmap->IsDib() || bitmap->BitCount() != 24 || !bitmap->Bits() ||
        bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return false;
    Platform::Gdi::GdiFlush();
    data.Bits = bitmap->Bits();
    data.ScanLine0 = bitmap->Row(0);
    data.Width = bitmap->Width();
    data.Height = bitmap->Height();
    data.Stride = bitmap->TopDown() ? -bitmap->Stride() : bitmap->Stride();
    data.Size = static_cast<int32_t>(bitmap->ImageSize());
    data.BytesPerPixel = 3;
    data.PixelFormat = pf24bit;
    return true;
}

void TKivBitmap::StretchDrawToDC(HDC dc, const TRect& destRect, const TRect& srcRect, const TRect&) {
    if (m_ImageDrawWidth <= 0 || m_ImageDrawHeight <= 0 || destRect.IsEmpty())
        return;
    TKivBitmapData surface;
    if (m_Routines && PixelFormat() == pf24bit && KivSurfaceData(dc, surface)) {
        // Straight into the window's pixels, cut to them: a video frame
        // stretched onto the window is one pass over its bytes.
        TRect d = destRect, s = srcRect, c{0, 0, surface.Width, surface.Height};
        s.Right = s.Left + d.Width();
        s.Bottom = s.Top + d.Height();
        if (ClipBlitRects(d, s, c, m_ImageDrawWidth, m_ImageDrawHeight, surface.Width, surface.Height))
            StretchPart(surface, d.Left, d.Top, d.Width(), d.Height(), s.Left, s.Top);
        return;
    }
    if (m_Routines && PixelFormat() == pf24bit) {
        // The same pixels as a stretch into a node, passed through a block of
        // the part's size.
        // One block kept for every such paint (main thread only, as every
        // node): a new one for each frame of a video cost more than the
        // stretch, zeroing megabytes and faulting its pages in.
        static TKivGdiBitmapRef* const Scratch = new TKivGdiBitmapRef(TKivGdiBitmapRef::Make());
        TKivGdiBitmapRef& part = *Scratch;
        if (part->GetWidth() != destRect.Width() || part->GetHeight() != destRect.Height() ||
            part->GetPixelFormat() != pf24bit)
            part->SetSize(destRect.Width(), destRect.Height(), false, pf24bit);
        TKivBitmapData data;
        data.Width = destRect.Width();
        data.Height = destRect.Height();
        data.BytesPerPixel = 3;
        data.Stride = part->GetStride();
        data.Size = data.Stride * data.Height;
        data.Bits = part->GetBits();
        data.ScanLine0 = data.Bits + data.Size - data.Stride;
        data.PixelFormat = pf24bit;
        StretchPart(data, 0, 0, data.Width, data.Height, srcRect.Left, srcRect.Top);
        Platform::Gdi::BitBlt(dc, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(),
                              part->GetDC(), 0, 0, Platform::Gdi::SRCCOPY);
        return;
    }
    int32_t sx = srcRect.Left, sw = destRect.Width(), sy = srcRect.Top, sh = destRect.Height();
    if (m_ImageDrawWidth != m_Image.Width) {
        sx = ScaleSpan(sx, m_Image.Width, m_ImageDrawWidth);
        sw = ScaleSpan(sw, m_Image.Width, m_ImageDrawWidth);
    }
    if (m_ImageDrawHeight != m_Image.Height) {
        sy = ScaleSpan(sy, m_Image.Height, m_ImageDrawHeight);
        sh = ScaleSpan(sh, m_Image.Height, m_ImageDrawHeight);
    }
    Platform::Gdi::StretchBlt(dc, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(), GetDC(),
                              sx, sy, sw, sh, Platform::Gdi::SRCCOPY);
}

void TKivBitmap::PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                 const TRect&) {
    if (m_ChildCount == 0)
        return;
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_Visible && child->m_Dirty)
            child->UpdateBuffer();
    }
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (!child->m_Visible)
            continue;
        TRect r = Bounds(destRect.Left - srcRect.Left + child->m_Left,
                         destRect.Top - srcRect.Top + child->m_Top, child->m_Width, child->m_Height);
        child->BitBlt(target, r, child->GetClientRect(), destRect);
    }
}

void TKivBitmap::PaintChildrenToDC(HDC dc, const TRect& destRect, const TRect& srcRect, const TRect&) {
    if (m_ChildCount == 0)
        return;
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_Visible && child->m_Dirty && !child->ComposesWhileDrawn())
            child->UpdateBuffer();
    }
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (!child->m_Visible)
            continue;
        TRect r = Bounds(destRect.Left - srcRect.Left + child->m_Left,
                         destRect.Top - srcRect.Top + child->m_Top, child->m_Width, child->m_Height);
        child->BitBltToDC(dc, r, child->GetClientRect(), destRect);
    }
}

// ---- repaint onto the window ----

void TKivBitmap::AsyncPaintToControl() {
    if (IsDestroying()) {
        DWriteLn("TKivBitmap.AsyncPaintToControl: Ignored while destroying");
        return;
    }
    for (TKivBitmap* n = this; n; n = n->m_Parent)
        if (n->m_PaintPending)
            return;
    if (!m_Control)
        return;
    m_PaintPending = true;
    m_Control->PostPaint(this, TKivCallbackMethod::Bind(this, &TKivBitmap::PaintCallback));
}

void TKivBitmap::PaintCallback() {
    m_PaintPending = false;
    if (m_Dirty)
        PaintToControl();
}

// Whether drawing the node covers every pixel of its area: a buffered node
// shows only its image, any other node its background (unless transparent or
// blended with what lies under it).
bool TKivBitmap::PaintsWholeArea() const {
    if (m_Buffered)
        return m_ImageLeft <= 0 && m_ImageTop <= 0 && m_ImageLeft + m_ImageDrawWidth >= m_Width &&
               m_ImageTop + m_ImageDrawHeight >= m_Height;
    return !m_Transparent && (m_Color >> 24) == 0;
}

namespace {

// Cuts r to bound and moves s's origin along, so that s still names the
// source pixels that land on r.
bool CutArea(TRect& r, TRect& s, const TRect& bound) {
    TRect cut = Intersect(r, bound);
    if (cut.IsEmpty())
        return false;
    s.Left += cut.Left - r.Left;
    s.Top += cut.Top - r.Top;
    s.Right = s.Left + cut.Width();
    s.Bottom = s.Top + cut.Height();
    r = cut;
    return true;
}

}  // namespace

// Whether a visible node of node's subtree, outside except's subtree, is dirty.
// Recomposing part of an area clears the marks of every node it draws; one
// that is drawn only in part must keep its change for a later repaint, so the
// caller repaints more instead.
bool TKivBitmap::HasDirtyOutside(const TKivBitmap* node, const TKivBitmap* except) {
    if (node == except || !node->m_Visible)
        return false;
    if (node->m_Dirty)
        return true;
    for (int32_t i = 0; i < node->m_ChildCount; ++i)
        if (HasDirtyOutside(node->m_Children[size_t(i)], except))
            return true;
    return false;
}

void TKivBitmap::PaintToControl() {
    if (!m_Visible || IsDestroying() || !m_Control || !m_Control->IsWindowVisible())
        return;
    // Other changes wait for the window's paint: this one joins them, so that
    // the tree is recomposed once, from its root, over all of them.
    if (m_Control->HasInvalidAreas() && ReportOwnArea()) {
        m_Control->PaintInvalid();
        return;
    }
    if (m_Dirty)
        UpdateBuffer();
    // r: the changed area in the coordinates of the children of the current
    // ancestor p; src: the node whose area s is drawn there.
    TRect r = GetBoundsRect();
    TRect s = GetClientRect();
    TKivBitmap* src = this;
    TKivBitmap* c = this;
    for (TKivBitmap* p = m_Parent; p; c = p, p = p->m_Parent) {
        if (!p->m_Visible)
            return;
        // p waits to be recomposed: the window paints its changed areas, this
        // node's among them (the whole window when it does not take areas,
        // or when an asynchronous ancestor stands between).
        auto delegate = [&]() {
            if (p->AsyncPaint)
                p->PaintToControl();
            else if (ReportOwnArea())
                m_Control->PaintInvalid();
            else
                m_Control->Repaint();
        };
        if (p->m_FullRepaint) {
            delegate();
            return;
        }
        bool otherDirty = false, coveredAbove = false;
        const int32_t ci = p->IndexOfChild(c);
        for (int32_t i = 0; i < p->m_ChildCount; ++i) {
            TKivBitmap* sibling = p->m_Children[size_t(i)];
            if (sibling == c || !sibling->m_Visible)
                continue;
            if (sibling->m_Dirty)
                otherDirty = true;
            if (i > ci && Overlaps(sibling->GetBoundsRect(), r))
                coveredAbove = true;
        }
        if (p->m_ChildrenChanged && otherDirty) {
            delegate();
            return;
        }
        // A source that does not paint its whole area, or that a later
        // sibling covers, cannot be copied alone: the area is recomposed from
        // p, which paints what lies under and over it in z-order.
        const bool alone = src->PaintsWholeArea() && !coveredAbove;
        if (!alone) {
            bool othersDirty = false;
            for (int32_t i = 0; i < p->m_ChildCount && !othersDirty; ++i)
                othersDirty = HasDirtyOutside(p->m_Children[size_t(i)], src);
            if (othersDirty) {
                delegate();
                return;
            }
        }
        if (p->m_Buffered) {
            const TRect shown = Intersect(p->GetImageRect(), p->GetClientRect());
            // A change that marked its way up (no AsyncPaint) left p dirty and
            // p recomposes; an asynchronous one did not, so its area is drawn
            // into p here. The origin's flag decides: a source that moved up
            // to a buffered ancestor never has AsyncPaint of its own.
            if (!AsyncPaint) {
                p->UpdateBuffer();
            } else {
                TDrawingMarks marks(p->m_Dirty, p->m_FullRepaint, p->m_ChildrenChanged, p->m_AreaReported);
                if (alone) {
                    src->BitBlt(p, r, s, p->GetImageRect());
                } else {
                    TRect d = r, ds = r, clip = shown;
                    if (ClipBlitRectsToClip(d, ds, clip)) {
                        p->PaintBufferBackground(d, ds, clip);
                        p->PaintChildrenTo(p, d, ds, clip);
                    }
                }
            }
            // From the buffer's coordinates to p's: the buffer is shown at
            // the image offset; what lies outside it is not shown.
            r = Intersect(r, shown);
            if (r.IsEmpty())
                return;
            r = OffsetRectTo(r, p->m_ImageLeft, p->m_ImageTop);
            r = Intersect(r, p->GetClientRect());
            if (r.IsEmpty())
                return;
            s = r;
            src = p;
        } else {
            if (!CutArea(r, s, p->GetClientRect()))
                return;
            if (!alone) {
                s = r;
                src = p;
            }
        }
        r = OffsetRectTo(r, p->m_Left, p->m_Top);
    }
    m_Control->PaintToCanvas(src, r, s);
}
