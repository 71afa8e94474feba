// TMusicListView: the buffer moved in place after a scroll step.
//
// A step moves only the panel; every row keeps its pixels. Composing the
// whole buffer again paints every row in view through the row buffer; moving
// the kept lines and painting the exposed band costs a fraction of that. The
// result must be the full composition's to the pixel, so the move is made
// only where that is certain:
// - the buffer was last composed in full (an area composed on its own, as an
//   asynchronous repaint does, forgets the record), with the same four parts,
//   and nothing but the panel's top changed since, apart from the thumb and
//   the track marker, whose old and new areas are painted again;
// - no shown node under the list waits to be painted (a changed row marks
//   the panel), the list itself was not invalidated and is not dimmed;
// - the panel covers the list before and after, and every row in view paints
//   its whole area (no insertion gaps, no child rows, its height the row
//   buffer's), so the full composition leaves no earlier pixel anywhere.
// The rows paint the same pixels wherever they stand, so a kept line holds
// what composing it again would give.
//
// When the composition is part of a whole blit into the window's pixels, each
// kept line is copied there right after it moved, and the blit copies only
// the areas painted after the move: the lines are read once while in the
// cache, instead of moved and then read again by the blit.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivSurfaceData.h"

namespace {

TRect Intersected(const TRect& a, const TRect& b) {
    return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
}

TRect Shifted(const TRect& r, int32_t dy) {
    return TRect{r.Left, r.Top + dy, r.Right, r.Bottom + dy};
}

// Whether painting the node fills its whole area with its background.
bool FillsItsArea(const TKivBitmap* node) {
    return !node->Transparent() && !node->Buffered() && (node->Color() >> 24) == 0;
}

bool Contains(const TRect& outer, const TRect& inner) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}

bool HasVisibleChild(const TKivBitmap* node) {
    for (int32_t i = 0; i < node->ChildCount(); ++i)
        if (node->Children(i)->Visible())
            return true;
    return false;
}

}  // namespace

void TMusicListView::PaintChildrenTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                     const TRect& clipRect) {
    if (target != this) {
        TDisplayListView::PaintChildrenTo(target, destRect, srcRect, clipRect);
        return;
    }
    const TRect whole = GetImageRect();
    if (destRect != whole || srcRect != whole) {
        m_ComposedValid = false;
        TDisplayListView::PaintChildrenTo(target, destRect, srcRect, clipRect);
        return;
    }
    if (!ScrollComposed())
        TDisplayListView::PaintChildrenTo(target, destRect, srcRect, clipRect);
    NoteComposed();
}

void TMusicListView::BitBltToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                                const TRect& clipRect) {
    TSurfaceCopy& copy = m_SurfaceCopy;
    copy = TSurfaceCopy{};
    // Only a blit that puts the whole buffer unscaled and uncut into the
    // surface: then every pixel of the placed area comes from the buffer (a
    // dimmed list, which tints its copies, never moves its lines).
    if (Dirty() && Buffered() && ImageDrawWidth() == ImageWidth() && ImageDrawHeight() == ImageHeight() &&
        KivSurfaceData(dc, copy.Surface)) {
        const TRect placed = Bounds(destRect.Left - srcRect.Left + ImageLeft(),
                                    destRect.Top - srcRect.Top + ImageTop(), ImageWidth(), ImageHeight());
        const TRect clip = Intersected(clipRect, destRect);
        copy.Active =
            Contains(clip, placed) && Contains(TRect{0, 0, copy.Surface.Width, copy.Surface.Height}, placed);
        copy.Origin = TPoint{placed.Left, placed.Top};
    }
    struct TReset {
        TSurfaceCopy& Copy;
        ~TReset() { Copy = TSurfaceCopy{}; }
    } reset{copy};
    TDisplayListView::BitBltToDC(dc, destRect, srcRect, clipRect);
}

void TMusicListView::DrawToDC(Platform::Gdi::HDC dc, const TRect& destRect, const TRect& srcRect,
                              const TRect& clipRect) {
    const TSurfaceCopy& copy = m_SurfaceCopy;
    const TRect whole = GetImageRect();
    if (!copy.LinesCopied || srcRect != whole ||
        destRect != Bounds(copy.Origin.X, copy.Origin.Y, whole.Width(), whole.Height())) {
        TDisplayListView::DrawToDC(dc, destRect, srcRect, clipRect);
        return;
    }
    const TKivBitmapData& image = GetImageData();
    for (int32_t i = 0; i < copy.AreaCount; ++i) {
        const TRect& a = copy.Areas[size_t(i)];
        Routines()->Copy(&copy.Surface, &image, copy.Origin.X + a.Left, copy.Origin.Y + a.Top, a.Width(),
                         a.Height(), a.Left, a.Top);
    }
}

void TMusicListView::AddChild(TKivBitmap* child) {
    m_ComposedValid = false;
    TDisplayListView::AddChild(child);
}

void TMusicListView::RemoveChild(TKivBitmap* child) {
    m_ComposedValid = false;
    TDisplayListView::RemoveChild(child);
}

void TMusicListView::NoteComposed() {
    m_ComposedValid = ChildCount() == ComposedParts;
    if (!m_ComposedValid)
        return;
    for (int32_t i = 0; i < ComposedParts; ++i) {
        TKivBitmap* child = Children(i);
        m_Composed[size_t(i)] = TComposedPart{child, child->Visible(), child->GetBoundsRect()};
    }
    m_ComposedSize = TPoint{ImageWidth(), ImageHeight()};
}

bool TMusicListView::PanelCoversView(int32_t panelTop) const {
    const int32_t W = ImageWidth(), H = ImageHeight();
    if (m_Panel->Left() > 0 || m_Panel->Left() + m_Panel->Width() < W || panelTop > 0 ||
        panelTop + m_Panel->Height() < H)
        return false;
    // Every child met in view paints its whole area.
    const int32_t bandTop = -panelTop, bandBottom = bandTop + H;
    for (int32_t i = 0; i < std::min(m_LeadingCount, m_Panel->ChildCount()); ++i) {
        const TKivBitmap* part = m_Panel->Children(i);
        if (part->Visible() && part->Top() < bandBottom && part->Top() + part->Height() > bandTop &&
            !FillsItsArea(part))
            return false;
    }
    const int32_t rowHeight = m_RowBuffer->ImageHeight();
    for (int32_t i = m_LeadingCount + m_Panel->FirstRowReaching(bandTop); i < m_Panel->ChildCount(); ++i) {
        const TKivBitmap* child = m_Panel->Children(i);
        if (child->Top() >= bandBottom)
            break;
        if (!child->Visible())
            continue;
        const auto* row = dynamic_cast<const TMusicListViewItem*>(child);
        if (!row || row->GapAbove > 0 || row->GapBelow > 0 || HasVisibleChild(row) || row->Left() != 0 ||
            m_Panel->Left() + m_RowBuffer->ImageWidth() < W ||
            row->Height() != rowHeight * (row == ParentRowItem ? 2 : 1))
            return false;
    }
    return true;
}

bool TMusicListView::KeepsBufferFor(const TRect& area) {
    return area == GetImageRect() && ScrollShift() != 0;
}

bool TMusicListView::ComposesWhileDrawn() {
    return ScrollShift() != 0;
}

int32_t TMusicListView::ScrollShift() const {
    if (!m_ComposedValid || m_Destroying || FullRepaint() || Darken() != 0 || m_RenameEditor ||
        m_RenameKeyboard || !m_Panel || !m_RowBuffer)
        return 0;
    const int32_t W = ImageWidth(), H = ImageHeight();
    if (m_ComposedSize != TPoint{W, H} || W != Width() || H != Height() || ImageLeft() != 0 ||
        ImageTop() != 0 || PixelFormat() != pf24bit || !Routines() || ChildCount() != ComposedParts)
        return 0;
    if (m_RowBuffer->Visible() || m_RowBuffer->ImageWidth() <= 0 || m_RowBuffer->ImageHeight() <= 0 ||
        m_RowBuffer->PixelFormat() != pf24bit || m_Panel->Buffered() || !m_Panel->Transparent() ||
        !m_Panel->IsEmpty())
        return 0;
    int32_t delta = 0;
    for (int32_t i = 0; i < ComposedParts; ++i) {
        const TKivBitmap* child = Children(i);
        const TComposedPart& was = m_Composed[size_t(i)];
        if (child != was.Node || (child->Visible() && child->Dirty()))
            return 0;
        if (child == m_Panel) {
            const TRect now = child->GetBoundsRect();
            if (!child->Visible() || !was.Visible || now.Left != was.Bounds.Left ||
                now.Right != was.Bounds.Right || now.Height() != was.Bounds.Height())
                return 0;
            delta = now.Top - was.Bounds.Top;
        } else if (child != m_TrackMarker && child != m_ScrollBar &&
                   (child->Visible() != was.Visible || child->GetBoundsRect() != was.Bounds)) {
            return 0;
        }
    }
    if (delta == 0 || std::abs(delta) >= H || !PanelCoversView(m_Panel->Top()) ||
        !PanelCoversView(m_Panel->Top() - delta))
        return 0;
    return delta;
}

bool TMusicListView::ScrollComposed() {
    const int32_t delta = ScrollShift();
    if (delta == 0)
        return false;
    const int32_t W = ImageWidth(), H = ImageHeight();

    // The kept lines: line y shows what line y - delta showed.
    const TKivBitmapData& image = GetWritableImageData();
    const size_t lineBytes = size_t(W) * 3;
    TSurfaceCopy& copy = m_SurfaceCopy;
    auto keep = [&](int32_t y) {
        std::memmove(image.Row(y), image.Row(y - delta), lineBytes);
        if (copy.Active)
            std::memcpy(copy.Surface.Row(copy.Origin.Y + y) + size_t(copy.Origin.X) * 3, image.Row(y),
                        lineBytes);
    };
    if (delta > 0) {
        for (int32_t y = H - 1; y >= delta; --y) keep(y);
    } else {
        for (int32_t y = 0; y < H + delta; ++y) keep(y);
    }
    const TRect whole = GetImageRect();
    auto compose = [&](const TRect& area) {
        const TRect r = Intersected(area, whole);
        if (r.IsEmpty())
            return;
        TDisplayListView::PaintChildrenTo(this, r, r, whole);
        if (copy.Active)
            copy.Areas[size_t(copy.AreaCount++)] = r;
    };
    compose(delta > 0 ? TRect{0, 0, W, delta} : TRect{0, H + delta, W, H});
    // The thumb and the marker: where they were (moved with the lines) and
    // where they are now; these bands are narrow, so the rows paint only them.
    TMusicListViewItem::TNarrowRowPaint narrow;
    for (int32_t i = 0; i < ComposedParts; ++i) {
        TKivBitmap* child = Children(i);
        if (child != m_TrackMarker && child != m_ScrollBar)
            continue;
        const TComposedPart& was = m_Composed[size_t(i)];
        if (was.Visible)
            compose(Shifted(was.Bounds, delta));
        if (child->Visible())
            compose(child->GetBoundsRect());
    }
    copy.LinesCopied = copy.Active;
    m_MovesCopiedToWindow += copy.Active ? 1 : 0;
    ++m_MovedCompositions;
    return true;
}
