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

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"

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
    if (delta > 0) {
        for (int32_t y = H - 1; y >= delta; --y) std::memmove(image.Row(y), image.Row(y - delta), lineBytes);
    } else {
        for (int32_t y = 0; y < H + delta; ++y) std::memmove(image.Row(y), image.Row(y - delta), lineBytes);
    }
    const TRect whole = GetImageRect();
    auto compose = [&](const TRect& area) {
        const TRect r = Intersected(area, whole);
        if (!r.IsEmpty())
            TDisplayListView::PaintChildrenTo(this, r, r, whole);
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
    ++m_MovedCompositions;
    return true;
}
