// TMusicListViewItem: the caption and number images, the row painted into
// the list's row buffer, and the copy of its visible part into the panel.

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Graphics/KivFont.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Clock.h"

namespace {

// The row-buffer columns a paint produces: all of them unless a
// TNarrowRowPaint asks a row for the columns its copy keeps. Main thread
// only, like every node.
int32_t g_NarrowPaints = 0;
int32_t g_ColumnsLeft = INT32_MIN, g_ColumnsRight = INT32_MAX;

class TPaintColumns {
public:
    TPaintColumns(int32_t left, int32_t right) {
        g_ColumnsLeft = left;
        g_ColumnsRight = right;
    }
    ~TPaintColumns() {
        g_ColumnsLeft = INT32_MIN;
        g_ColumnsRight = INT32_MAX;
    }
    TPaintColumns(const TPaintColumns&) = delete;
    TPaintColumns& operator=(const TPaintColumns&) = delete;
};

uint32_t SlotColour(bool group, uint8_t state, int column) {
    TListViewStateTable table{};
    if (group)
        GetListViewStatesEx(table);
    else
        GetListViewStates(table);
    const uint8_t slot = ListViewSlot(table, state & 0x1F, column);
    return slot < ListViewPalette.size() ? ListViewPalette[slot] : 0;
}

void FillArea(TKivBitmap* target, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    left = std::max(left, g_ColumnsLeft);
    right = std::min(right, g_ColumnsRight);
    if (right > left && bottom > top)
        target->FillRect(TRect{left, top, right, bottom}, colour);
}

// Copies source to (x, y) of target, clipped; blended at alpha when it is
// below 255.
void Put(TKivBitmap* target, TKivBitmap* source, int32_t x, int32_t y, int alpha = 255) {
    if (!source || source->ImageWidth() <= 0 || source->ImageHeight() <= 0 ||
        source->PixelFormat() != target->PixelFormat() || target->PixelFormat() != pf24bit)
        return;
    TRect d = Bounds(x, y, source->ImageWidth(), source->ImageHeight());
    TRect s = source->GetImageRect(), c = target->GetImageRect();
    c.Left = std::max(c.Left, g_ColumnsLeft);
    c.Right = std::min(c.Right, g_ColumnsRight);
    if (!TKivBitmap::ClipBlitRects(d, s, c, source->ImageWidth(), source->ImageHeight(), target->ImageWidth(),
                                   target->ImageHeight()))
        return;
    const TKivBitmapData& dst = target->GetWritableImageData();
    if (alpha >= 255)
        target->Routines()->Copy(&dst, &source->GetImageData(), d.Left, d.Top, d.Right - d.Left,
                                 d.Bottom - d.Top, s.Left, s.Top);
    else
        target->Routines()->BlendCopy(&dst, &source->GetImageData(), d.Left, d.Top, d.Right - d.Left,
                                      d.Bottom - d.Top, s.Left, s.Top, static_cast<uint8_t>(alpha));
}

void SetTextColours(TKivFont* font, uint32_t text, uint32_t background) {
    font->GdiFont().SetColor(text);
    font->GdiColor = background;
}

// Holds the font's change notices while a row paints with it: the row turns
// its colours several times, and every notice walks the font's users (the
// whole list of rows), so the users hear one notice per row.
class TFontUse {
public:
    explicit TFontUse(TKivFont* font) : m_Font(font) {
        if (m_Font)
            m_Font->BeginUpdate();
    }
    ~TFontUse() {
        if (m_Font)
            m_Font->EndUpdate();
    }
    TFontUse(const TFontUse&) = delete;
    TFontUse& operator=(const TFontUse&) = delete;

private:
    TKivFont* m_Font;
};

}  // namespace

uint32_t TMusicListViewItem::StateColour(EStateTable table, uint8_t state, int column) {
    return SlotColour(table == EStateTable::Group, state, column);
}

TKivBitmap* TMusicListViewItem::GetStateImage(uint8_t state) const {
    return m_ListView ? m_ListView->Skin().StateImages[m_Kind][state & 0x1F] : nullptr;
}
TKivBitmap* TMusicListViewItem::GetGroupFlapImage(uint8_t state) const {
    return m_ListView ? m_ListView->Skin().GroupFlapImages[state & 0x1F] : nullptr;
}
TKivBitmap* TMusicListViewItem::GetItemFlapImage(uint8_t state) const {
    return m_ListView ? m_ListView->Skin().ItemFlapImages[state & 0x1F] : nullptr;
}

void TMusicListViewItem::UpdateStateImage() {
    if (m_StateDirty && m_ListView && m_ListView->RowBuffer()) {
        m_StateDirty = false;
        RenderState(m_ListView->RowBuffer(), EffectiveState());
    }
}

void TMusicListViewItem::RenderState(TKivBitmap* rowBuffer, uint8_t state) {
    TKivFont* font = m_ListView ? m_ListView->Font() : nullptr;
    const TFontUse use(font);
    const bool group = m_Kind != 0;
    if (group) {
        TObject::Free(m_NumberBitmap);
        m_NumberBitmap = nullptr;
        if (font)
            SetTextColours(font, SlotColour(true, state, 5), SlotColour(true, state, 6));
    } else if (!m_Empty) {
        if (!m_NumberBitmap)
            m_NumberBitmap = new TKivBitmap();
        if (TKivBitmap* look = GetStateImage(state))
            m_NumberBitmap->ShareImage(look);
        else
            m_NumberBitmap->SetImageSize(0, 0);
        if (m_Number > 0 && font && m_NumberBitmap->ImageWidth() > 0) {
            SetTextColours(font, SlotColour(false, state, 3), SlotColour(false, state, 4));
            char text[16];
            std::snprintf(text, sizeof text, "%.3d", m_Number);
            TKivTextRect rect;
            const int32_t numberWidth = m_ListView->NumberWidth(), rowHeight = m_ListView->RowHeight();
            font->LayoutText(text, 2, 1, "", numberWidth, rowHeight, rect);
            font->PaintText(m_NumberBitmap, rect, (numberWidth - rect.Width) / 2,
                            (rowHeight - rect.Height) / 2);
        }
        if (font)
            SetTextColours(font, SlotColour(false, state, 5), SlotColour(false, state, 6));
    } else if (font) {
        SetTextColours(font, SlotColour(false, state, 5), SlotColour(false, state, 6));
    }
    if (!font || !rowBuffer || !m_ListView)
        return;
    TKivTextRect rect;
    const int32_t maxWidth = rowBuffer->ImageWidth() - m_ListView->NumberWidth() - m_ListView->FlapWidth() -
                             m_ListView->TextMargin();
    font->LayoutText(m_Caption, 0, 2, "...", std::max(0, maxWidth), m_ListView->RowHeight(), rect);
    SetImageSize(rect.Width, rect.Height);
    if (rect.Width > 0 && rect.Height > 0) {
        FillRect(GetImageRect(), SlotColour(false, state, 6));
        font->PaintText(this, rect, 0, 0);
    }
}

void TMusicListViewItem::Paint(TKivBitmap* target) {
    if (!m_ListView)
        return;
    const uint8_t s = EffectiveState();
    const int32_t rowHeight = m_ListView->RowHeight(), width = target->ImageWidth();
    FillArea(target, 0, 0, width, rowHeight, SlotColour(false, s, 6));
    FillArea(target, 0, rowHeight, width, target->ImageHeight(), SlotColour(false, s, 0));
    TKivBitmap *number = nullptr, *flap = nullptr;
    GetRowPictures(s, number, flap);
    if (!number || !flap)
        return;
    const int alpha = m_Dimmed ? m_DimAlpha : 255;
    if (!m_Empty) {
        Put(target, flap, 0, 0, alpha);
        if (!HasPicture())
            Put(target, number, flap->ImageWidth(), 0, alpha);
    }
    PaintProgress(target, s);
    const int32_t x = m_Dimmed
                          ? number->ImageWidth() + flap->ImageWidth() + m_ListView->TextMargin()
                          : m_ListView->FlapWidth() + m_ListView->NumberWidth() + m_ListView->TextMargin();
    Put(target, this, x, (number->ImageHeight() - ImageHeight()) / 2, alpha);
    if (m_Shaded && !m_Dimmed)
        FillArea(target, 0, 0, width, rowHeight, SlotColour(false, s, 6) | (uint32_t(m_DimAlpha) << 24));
}

void TMusicListViewItem::GetRowPictures(uint8_t s, TKivBitmap*& number, TKivBitmap*& flap) const {
    number = (m_Kind != 0 || m_Empty) ? GetStateImage(s) : m_NumberBitmap;
    flap = m_Kind != 0 ? GetGroupFlapImage(s) : GetItemFlapImage(s);
}

void TMusicListViewItem::PaintProgress(TKivBitmap* target, uint8_t state) {
    const int32_t x0 = m_ListView->FlapWidth() + m_ListView->NumberWidth();
    const int32_t w = ProgressWidth(), t = GetProgressThickness(), rowHeight = m_ListView->RowHeight();
    if (m_Kind == 0 && !m_Pressed && (state & lfActive)) {
        const int32_t filled = FilledWidth(m_Progress, w);
        FillArea(target, x0, rowHeight - t, x0 + filled, rowHeight, SlotColour(false, state, 2));
        FillArea(target, x0 + filled, rowHeight - t, x0 + w, rowHeight,
                 SlotColour(false, state | lfHovered, 6));
    }
    PaintMarker(target, state);
    if (m_Open && !m_Dimmed) {
        const int32_t filled = FilledWidth(m_PlayProgress, w);
        const uint32_t colour = SlotColour(false, state, 2);
        FillArea(target, x0, rowHeight - t, x0 + filled, rowHeight, colour);
        const int32_t half = filled / 2;
        for (int32_t dash = half % 2 == 0 ? (half + 1) * 2 : half * 2; dash < w; dash += 4)
            FillArea(target, x0 + dash, rowHeight - t, x0 + std::min(dash + 2, w), rowHeight, colour);
    }
}

void TMusicListViewItem::PaintMarker(TKivBitmap* target, uint8_t state) {
    if (!m_MarkerShown)
        return;
    uint32_t colour = SlotColour(false, state, 2);
    if (m_Kind != 0)
        colour = (~SlotColour(true, state, 1)) & 0xFFFFFF;
    const int32_t x = (m_ListView->FlapWidth() - 4) / 2, y = (m_ListView->RowHeight() - 4) / 2;
    FillArea(target, x, y, x + 4, y + 4, colour);
}

void TMusicListViewItem::PaintInsertImage(TKivBitmap* target, TKivBitmap* picture) {
    FillArea(target, 0, 0, target->ImageWidth(), target->ImageHeight(), SlotColour(false, m_Flags, 0));
    if (HasPicture() || !picture || picture->PixelFormat() != pf24bit || target->PixelFormat() != pf24bit)
        return;
    TRect d = Bounds(m_ListView->FlapWidth(), 0, picture->ImageWidth(), picture->ImageHeight());
    TRect s = picture->GetImageRect(), c = target->GetImageRect();
    if (ClipBlitRects(d, s, c, picture->ImageWidth(), picture->ImageHeight(), target->ImageWidth(),
                      target->ImageHeight()))
        target->Routines()->CopyKeyed(&target->GetWritableImageData(), &picture->GetImageData(), d.Left,
                                      d.Top, d.Right - d.Left, d.Bottom - d.Top, s.Left, s.Top, 0);
}

void TMusicListViewItem::PaintImageTo(TKivBitmap* /*target*/, const TRect& /*destRect*/,
                                      const TRect& /*srcRect*/, const TRect& /*clipRect*/) {
    // The caption image is drawn by Paint only.
}

void TMusicListViewItem::PaintParentRow(TKivBitmap* target) {
    if (!m_ListView)
        return;
    const TMusicListViewSkin& skin = m_ListView->Skin();
    const bool left = GetParentItem() || HasChildContainer() ||
                      (m_ListView->ParentRowArrowLeft && m_ListView->ParentDbId.IsGroup());
    TKivBitmap* arrow = left ? skin.InsertLeftImage : skin.InsertUpImage;
    if (!arrow)
        return;
    const int32_t columns = m_ListView->FlapWidth() + m_ListView->NumberWidth();
    const int32_t offset = m_ListView->ParentRowOffset;
    FillArea(target, 0, 0, target->ImageWidth(), target->ImageHeight() - m_ListView->RowGap(),
             SlotColour(false, m_Flags, 6));
    Put(target, arrow, columns + offset, 0);
    TKivFont* font = m_ListView->Font();
    if (!font)
        return;
    SetTextColours(font, SlotColour(false, m_Flags, 5), SlotColour(false, m_Flags, 6));
    TKivTextRect rect;
    const int32_t maxWidth = target->ImageWidth() - columns - arrow->ImageWidth() - offset;
    font->LayoutText(m_ListView->ParentDbId.Name(), 0, 2, "...", std::max(0, maxWidth),
                     m_ListView->RowHeight(), rect);
    font->PaintText(target, rect, columns + arrow->ImageWidth() + m_ListView->TextMargin() + offset,
                    (m_ListView->RowHeight() - rect.Height) / 2);
}

void TMusicListViewItem::SlideParentRow(EParentRowSlide direction, int32_t durationMs) {
    if (!m_ListView || m_ListView->ParentRowItem != this)
        return;
    const int32_t width = m_ListView->NumberWidth();
    const int32_t start = direction == EParentRowSlide::Reverse ? 0 : -width;
    const int32_t distance = direction == EParentRowSlide::Reverse ? -width : width;
    const TMusicListView::TEasing easing = m_ListView->Easing ? m_ListView->Easing : &KivAccelerate;
    Platform::TClock& clock = Platform::Clock();
    const uint64_t t0 = clock.Ticks();
    for (;;) {
        const int64_t elapsed = static_cast<int64_t>(clock.Ticks() - t0);
        // The slide ends at its final value once the time is up, whatever the easing says.
        const int32_t offset = elapsed >= durationMs ? distance : easing(elapsed, durationMs, distance);
        m_ListView->ParentRowOffset = start + offset;
        InvalidateState();
        m_ListView->Repaint();
        if (offset == distance)
            break;
        clock.Sleep(
            static_cast<uint32_t>(std::clamp<int64_t>(durationMs - elapsed, 1, TMusicListView::FrameMs)));
    }
    m_ListView->ParentRowOffset = 0;
}

void TMusicListViewItem::CopyRow(TKivBitmap* target, TKivBitmap* buffer, const TRect& area,
                                 const TRect& clipRect) {
    if (buffer->PixelFormat() != target->PixelFormat() || target->PixelFormat() != pf24bit)
        return;
    TRect d = area;
    TRect s = Bounds(0, 0, area.Right - area.Left, area.Bottom - area.Top), c = clipRect;
    if (ClipBlitRects(d, s, c, buffer->ImageWidth(), buffer->ImageHeight(), target->ImageWidth(),
                      target->ImageHeight()))
        target->Routines()->Copy(&target->GetWritableImageData(), &buffer->GetImageData(), d.Left, d.Top,
                                 d.Right - d.Left, d.Bottom - d.Top, s.Left, s.Top);
}

TKivBitmap* TMusicListViewItem::GapPicture(int32_t kind, int32_t height) const {
    if (!m_ListView || kind < 0 || kind >= TMusicListViewSkin::InsertKinds)
        return nullptr;
    const auto& frames = m_ListView->Skin().DragInsertImages[size_t(kind)];
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] && frames[i]->ImageHeight() > height)
            return frames[i - 1];
    return frames.back();
}

void TMusicListViewItem::PaintGap(TKivBitmap* target, TKivBitmap* buffer, const TRect& area, int32_t kind,
                                  const TRect& clipRect) {
    TRect d = area, s = Bounds(0, 0, area.Right - area.Left, area.Bottom - area.Top), c = clipRect;
    // Nothing is drawn for a gap outside the painted band.
    if (!ClipBlitRects(d, s, c, buffer->ImageWidth(), buffer->ImageHeight(), target->ImageWidth(),
                       target->ImageHeight()))
        return;
    PaintInsertImage(buffer, GapPicture(kind, area.Bottom - area.Top));
    CopyRow(target, buffer, area, clipRect);
}

void TMusicListViewItem::BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                const TRect& clipRect) {
    TKivBitmap* buffer = m_ListView ? m_ListView->RowBuffer() : nullptr;
    if (!buffer || buffer->ImageWidth() <= 0 || buffer->ImageHeight() <= 0) {
        TDisplayListViewItem::BitBlt(target, destRect, srcRect, clipRect);
        return;
    }
    const bool hovered = IsHovered();
    const bool parentRow = m_ListView->ParentRowItem == this;
    // The hover look belongs to the parent row.
    if (parentRow)
        m_Flags &= static_cast<uint8_t>(~lfHovered);
    const int32_t rowHeight = buffer->ImageHeight();
    const int32_t width = buffer->ImageWidth();
    const int32_t gapAbove = std::max(0, GapAbove), gapBelow = std::max(0, GapBelow);
    // An empty row keeps its place; its gap shows beside it, over the picture columns only.
    const int32_t top = destRect.Top + (m_Empty ? 0 : gapAbove);
    const int32_t rowsHeight = parentRow ? 2 * rowHeight : rowHeight;
    TRect d = Bounds(destRect.Left, top, width, rowsHeight);
    TRect s = Bounds(0, 0, d.Right - d.Left, d.Bottom - d.Top), c = clipRect;
    const bool visible =
        ClipBlitRects(d, s, c, s.Right, s.Bottom, target->ImageWidth(), target->ImageHeight());
    if (visible && m_StateDirty)
        UpdateStateImage();
    TDisplayListViewItem::BitBlt(target, destRect, srcRect, clipRect);
    if (visible) {
        if (!parentRow) {
            if (g_NarrowPaints > 0) {
                // d holds the kept target columns, s.Left the first of them in the buffer.
                TPaintColumns columns(s.Left, s.Left + (d.Right - d.Left));
                Paint(buffer);
            } else {
                Paint(buffer);
            }
            CopyRow(target, buffer, Bounds(destRect.Left, top, width, rowHeight), clipRect);
        } else {
            const int32_t parentTop = m_ListView->ParentRowFirst ? top : top + rowHeight;
            const int32_t ownTop = m_ListView->ParentRowFirst ? top + rowHeight : top;
            Paint(buffer);
            CopyRow(target, buffer, Bounds(destRect.Left, ownTop, width, rowHeight), clipRect);
            if (hovered)
                m_Flags |= lfHovered;
            PaintParentRow(buffer);
            m_Flags &= static_cast<uint8_t>(~lfHovered);
            CopyRow(target, buffer, Bounds(destRect.Left, parentTop, width, rowHeight), clipRect);
        }
    }
    if (m_ListView->InsertGapsEnabled) {
        const int32_t gapWidth = m_Empty ? m_ListView->FlapWidth() + m_ListView->NumberWidth() : width;
        if (gapAbove > 0)
            PaintGap(target, buffer, Bounds(destRect.Left, destRect.Top, gapWidth, gapAbove), GapAboveKind,
                     clipRect);
        if (gapBelow > 0)
            PaintGap(target, buffer, Bounds(destRect.Left, top + rowsHeight, gapWidth, gapBelow),
                     GapBelowKind, clipRect);
    }
    if (hovered)
        m_Flags |= lfHovered;
}

TMusicListViewItem::TNarrowRowPaint::TNarrowRowPaint() {
    ++g_NarrowPaints;
}

TMusicListViewItem::TNarrowRowPaint::~TNarrowRowPaint() {
    --g_NarrowPaints;
}
