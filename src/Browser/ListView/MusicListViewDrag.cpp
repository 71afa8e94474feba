#include "Browser/ListView/MusicListViewDrag.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivBitmaps.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Windowing.h"

namespace {

TKivBitmap* NewPart() {
    auto* part = new TKivBitmap();
    part->SetSizeMode(smBoundsFollowImage);
    part->SetTransparent(true);
    return part;
}

TRect Overlap(const TRect& a, const TRect& b) {
    return TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
}

TRect Joined(const TRect& a, const TRect& b) {
    if (a.IsEmpty())
        return b;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

// The list a node belongs to (the node itself, or an ancestor), else nil.
TMusicListView* ListOf(TKivBitmap* node) {
    for (; node; node = node->GetParent())
        if (auto* list = dynamic_cast<TMusicListView*>(node))
            return list;
    return nullptr;
}

}  // namespace

TMusicListViewDrag::TMusicListViewDrag(TKivObjects* objects) : TKivBitmap(objects) {
    SetTransparent(true);
    SetParentFont(false);
    SetParentFonts(false);
    SetParentColors(false);
    SetParentColor(false);
    SetParentBitmaps(false);
    m_BoxImage = NewPart();
    m_LeftCap = NewPart();
    m_Body = NewPart();
    m_RightCap = NewPart();
    m_Backdrop = new TKivBitmap();
    SetHeight(65535);
}

TMusicListViewDrag::~TMusicListViewDrag() {
    BeforeDestruction();
}

void TMusicListViewDrag::BeforeDestruction() {
    if (!m_BoxImage)
        return;
    for (TKivBitmap** part : {&m_BoxImage, &m_LeftCap, &m_Body, &m_RightCap, &m_Backdrop}) {
        TObject::Free(*part);
        *part = nullptr;
    }
    TKivBitmap::BeforeDestruction();
}

void TMusicListViewDrag::SetListView(TMusicListView* list) {
    m_SourceList = list;
    m_Layer = list && list->GetParent() ? list->GetParent()->GetParent() : nullptr;
    if (list)
        SetBitmaps(list->Bitmaps());
}

TMusicImage* TMusicListViewDrag::GetHostImage() const {
    return m_SourceList ? dynamic_cast<TMusicImage*>(m_SourceList->GetControl()) : nullptr;
}

// ------------------------------------------------------------------ skin

void TMusicListViewDrag::ApplyBitmaps(TKivBitmaps* value) {
    TKivBitmap::ApplyBitmaps(value);
    if (!Bitmaps() || !m_BoxImage)
        return;
    auto share = [&](TKivBitmap* part, const char* name) {
        if (TKivBitmap* image = Bitmaps()->Find(name))
            part->ShareImage(image);
    };
    share(m_LeftCap, "MovingBoxLeftN");
    share(m_Body, "MovingBoxBodyN");
    share(m_RightCap, "MovingBoxRightN");
    if (!m_BoxDirty) {
        m_BoxDirty = true;
        Invalidate();
    }
}

void TMusicListViewDrag::DoBoundsChanged(bool moved, bool resized) {
    if (resized && m_BoxImage && m_BoxImage->ImageWidth() != Width() && !m_BoxDirty) {
        m_BoxDirty = true;
        Invalidate();
    }
    TKivBitmap::DoBoundsChanged(moved, resized);
}

void TMusicListViewDrag::ComposeBox() {
    m_BoxDirty = false;
    const int32_t width = Width(), height = m_Body->ImageHeight();
    if (width <= 0 || height <= 0) {
        m_BoxImage->ChangeImageSize(0, 0, pf24bit);
        FindBoxRuns();
        return;
    }
    m_BoxImage->ChangeImageSize(width, height, pf24bit);
    m_BoxImage->FillRect(m_BoxImage->GetImageRect(), BoxKey);
    const TKivBitmapData& dst = m_BoxImage->GetWritableImageData();
    auto put = [&](TKivBitmap* part, int32_t x) {
        if (part->PixelFormat() != pf24bit || part->ImageWidth() <= 0)
            return;
        TRect d = Bounds(x, 0, part->ImageWidth(), part->ImageHeight());
        TRect s = part->GetImageRect(), c = m_BoxImage->GetImageRect();
        if (ClipBlitRects(d, s, c, part->ImageWidth(), part->ImageHeight(), width, height))
            m_BoxImage->Routines()->Copy(&dst, &part->GetImageData(), d.Left, d.Top, d.Right - d.Left,
                                         d.Bottom - d.Top, s.Left, s.Top);
    };
    put(m_LeftCap, 0);
    int32_t x = m_LeftCap->ImageWidth();
    const int32_t body = m_Body->ImageWidth();
    if (body > 0) {
        const int32_t n = std::max(0, (width - m_LeftCap->ImageWidth() - m_RightCap->ImageWidth()) / body);
        for (int32_t i = 0; i < n; ++i, x += body) put(m_Body, x);
    }
    put(m_RightCap, x);
    FindBoxRuns();
}

void TMusicListViewDrag::FindBoxRuns() {
    m_BoxRuns.clear();
    m_BoxRunStart.assign(1, 0);
    const int32_t width = m_BoxImage->ImageWidth(), height = m_BoxImage->ImageHeight();
    if (width <= 0 || height <= 0 || m_BoxImage->PixelFormat() != pf24bit)
        return;
    const TKivBitmapData& box = m_BoxImage->GetImageData();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = box.Row(y);
        auto isKey = [row](int32_t x) {
            const uint8_t* p = row + size_t(x) * 3;
            return ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]) == BoxKey;
        };
        for (int32_t x = 0; x < width;) {
            if (isKey(x)) {
                ++x;
                continue;
            }
            int32_t end = x + 1;
            while (end < width && !isKey(end)) ++end;
            m_BoxRuns.emplace_back(x, end);
            x = end;
        }
        m_BoxRunStart.push_back(m_BoxRuns.size());
    }
}

void TMusicListViewDrag::UpdateBuffer() {
    if (m_BoxDirty)
        ComposeBox();
    TKivBitmap::UpdateBuffer();
}

void TMusicListViewDrag::BitBlt(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                                const TRect& clipRect) {
    TKivBitmap::BitBlt(target, destRect, srcRect, clipRect);
    if (m_BoxDirty)
        ComposeBox();
    // Composing the layer, everything under the ghost is drawn by now.
    if (target == m_Layer)
        CaptureBackdrop(clipRect);
    const int32_t bw = m_BoxImage->ImageWidth(), bh = m_BoxImage->ImageHeight();
    if (bw <= 0 || bh <= 0 || target->PixelFormat() != m_BoxImage->PixelFormat() || !target->Routines())
        return;
    // The ghost's origin in the target; each box sits at its row's offset from it.
    const int32_t originX = destRect.Left - srcRect.Left + m_Displacement.X,
                  originY = destRect.Top - srcRect.Top + m_Displacement.Y;
    const TKivBitmapData& dst = target->GetWritableImageData();
    for (const TPoint& p : m_ItemOffsets) {
        TRect d = Bounds(originX + p.X, originY + p.Y, bw, bh), s = m_BoxImage->GetImageRect(), c = clipRect;
        if (ClipBlitRects(d, s, c, bw, bh, target->ImageWidth(), target->ImageHeight()))
            target->Routines()->BlendKeyed(&dst, &m_BoxImage->GetImageData(), d.Left, d.Top, d.Right - d.Left,
                                           d.Bottom - d.Top, s.Left, s.Top, BoxKey, BoxLevel);
    }
}

bool TMusicListViewDrag::ContainsPoint(int32_t /*x*/, int32_t /*y*/) const {
    return false;
}

// ------------------------------------------------------------------ motion

void TMusicListViewDrag::RepaintLists() {
    // Rows draw a gap picture in place of their own picture while a ghost is
    // the drag source, so every list of the layer paints its rows again when
    // the drag starts and ends.
    auto repaint = [](TMusicListView* list) {
        if (!list || !list->Panel())
            return;
        for (int32_t i = 0; i < list->GetCount(); ++i) list->GetItem(i)->Invalidate();
        list->Invalidate();
    };
    if (!m_Layer) {
        repaint(m_SourceList);
        return;
    }
    for (int32_t i = 0; i < m_Layer->ChildCount(); ++i) {
        TKivBitmap* child = m_Layer->Children(i);
        for (int32_t j = 0; j < child->ChildCount(); ++j)
            repaint(dynamic_cast<TMusicListView*>(child->Children(j)));
    }
}

void TMusicListViewDrag::DoStartDrag() {
    m_ItemOffsets.clear();
    if (m_SourceList) {
        for (int32_t i = 0; i < m_SourceList->GetMarkedCount(); ++i) {
            TMusicListViewItem* row = m_SourceList->GetMarkedItem(i);
            int32_t ox = 0, oy = 0;
            if (row->GetParent())
                row->GetParent()->GetOffsetTo(ox, oy, m_SourceList->GetParent());
            m_ItemOffsets.push_back(TPoint{row->Left() + ox, row->Top() + oy});
        }
    }
    if (m_Layer) {
        m_Saved.clear();
        for (int32_t i = 0; i < m_Layer->ChildCount(); ++i) {
            TKivBitmap* child = m_Layer->Children(i);
            for (int32_t j = 0; j < child->ChildCount(); ++j) {
                TKivBitmap* grandchild = child->Children(j);
                m_Saved.push_back(TSavedBuffer{grandchild, grandchild->Buffered(), grandchild->SizeMode()});
                if (grandchild->Buffered()) {
                    grandchild->SetBuffered(false);
                    grandchild->SetSizeMode(smIndependent);
                    grandchild->SetImageSize(0, 0);
                }
            }
        }
        m_LayerWasBuffered = m_Layer->Buffered();
        m_LayerSizeMode = m_Layer->SizeMode();
        m_Layer->SetBuffered(true);
    }
    RepaintLists();
    if (m_SourceList)
        m_SourceList->SetScreenCursor(TMusicListView::CursorNoCanDo);
    TKivBitmap::DoStartDrag();
}

bool TMusicListViewDrag::Shown() const {
    return GetParent() && Visible();
}

void TMusicListViewDrag::Show(bool value) {
    // The ghost stays in the tree once it is there and only hides: a drag
    // source leaving its window ends the drag.
    if (value && m_Layer && GetParent() != m_Layer)
        SetParent(m_Layer);
    // Hidden, the ghost no longer sees what the layer composes.
    if (!value)
        m_BackdropValid = false;
    SetVisible(value);
}

void TMusicListViewDrag::DoDragEnter(TKivBitmap* other, TKivBitmap* previous) {
    if (!m_Ending)
        Show(ListOf(other) != nullptr);
    TKivBitmap::DoDragEnter(other, previous);
}

void TMusicListViewDrag::DoDragLeave(TKivBitmap* other, TKivBitmap* next) {
    if (!next && !m_Ending) {
        Show(false);
        if (TMusicImage* image = GetHostImage())
            image->SetOleDragPending(true);
    }
    TKivBitmap::DoDragLeave(other, next);
}

void TMusicListViewDrag::MoveTo(TKivBitmap* node, int32_t x, int32_t y, int32_t grabX, int32_t grabY) {
    int32_t ox = 0, oy = 0;
    if (!node || !GetParent() || !node->GetOffsetTo(ox, oy, GetParent()))
        return;
    const TPoint origin{ox + x - grabX, oy + y - grabY};
    if (CanMoveInPlace()) {
        MoveInPlace(origin);
        return;
    }
    // Boxes drawn away from the ghost's bounds are redrawn even when the
    // bounds themselves stay.
    if (m_Displacement != TPoint{}) {
        m_Displacement = TPoint{};
        Invalidate();
    }
    SetBounds(origin.X, origin.Y, Width(), Height());
}

// In place only where the backdrop is exactly what the layer's buffer holds
// under the boxes: the layer composed and not changed since (else its
// recomposition comes first), the ghost drawn last in it, buffer and layer
// sharing coordinates, and the layer the window's root, so that showing its
// buffer is all the window needs.
bool TMusicListViewDrag::CanMoveInPlace() const {
    if (!Shown() || Dirty() || m_BoxDirty || !m_BackdropValid || !m_Layer || m_Layer->GetParent() ||
        !m_Layer->GetControl() || !m_Layer->Buffered() || m_Layer->Dirty())
        return false;
    const int32_t count = m_Layer->ChildCount();
    return count > 0 && m_Layer->Children(count - 1) == this && m_Layer->ImageLeft() == 0 &&
           m_Layer->ImageTop() == 0 && m_Layer->PixelFormat() == pf24bit && m_Layer->Routines() &&
           m_BoxImage->PixelFormat() == pf24bit && m_Backdrop->ImageWidth() == m_Layer->ImageWidth() &&
           m_Backdrop->ImageHeight() == m_Layer->ImageHeight();
}

// The old boxes' area gets back what lies under the ghost, the boxes are
// blended at the new origin as BitBlt blends them, and the window shows the
// area both cover: the buffer ends as a recomposition would leave it. The
// work goes scan line by scan line, each line restored and then blended while
// it is in the cache; per pixel the order is the same as restoring every old
// box before blending the new ones in their order.
void TMusicListViewDrag::MoveInPlace(const TPoint& origin) {
    const TPoint old = Origin();
    if (origin == old)
        return;
    const TKivBitmapData& layer = m_Layer->GetWritableImageData();
    const TKivBitmapData& backdrop = m_Backdrop->GetImageData();
    const TKivBitmapData& box = m_BoxImage->GetImageData();
    const TKivBlitRoutines* routines = m_Layer->Routines();
    const int32_t bw = m_BoxImage->ImageWidth(), bh = m_BoxImage->ImageHeight();
    const bool runsKnown = m_BoxRunStart.size() == size_t(bh) + 1;
    TRect changed{};
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    auto collect = [&](const TPoint& at, std::vector<TBoxArea>& areas) {
        areas.clear();
        if (bw <= 0 || bh <= 0)
            return;
        for (const TPoint& p : m_ItemOffsets) {
            TRect d = Bounds(at.X + p.X, at.Y + p.Y, bw, bh), s = m_BoxImage->GetImageRect(),
                  c = m_Layer->GetImageRect();
            if (!ClipBlitRects(d, s, c, bw, bh, layer.Width, layer.Height))
                continue;
            areas.push_back(TBoxArea{d, TPoint{s.Left, s.Top}});
            changed = Joined(changed, d);
            top = std::min(top, d.Top);
            bottom = std::max(bottom, d.Bottom);
        }
    };
    collect(old, m_OldAreas);
    m_Displacement = TPoint{origin.X - Left(), origin.Y - Top()};
    collect(origin, m_NewAreas);
    for (int32_t y = top; y < bottom; ++y) {
        for (const TBoxArea& a : m_OldAreas)
            if (y >= a.Dest.Top && y < a.Dest.Bottom)
                routines->Copy(&layer, &backdrop, a.Dest.Left, y, a.Dest.Width(), 1, a.Dest.Left, y);
        for (const TBoxArea& a : m_NewAreas) {
            if (y < a.Dest.Top || y >= a.Dest.Bottom)
                continue;
            const int32_t boxY = a.Source.Y + (y - a.Dest.Top);
            if (!runsKnown) {
                routines->BlendKeyed(&layer, &box, a.Dest.Left, y, a.Dest.Width(), 1, a.Source.X, boxY,
                                     BoxKey, BoxLevel);
                continue;
            }
            // The runs of this box row within the clipped columns; the key
            // pixels between them are left as they are.
            const int32_t first = a.Source.X, last = a.Source.X + a.Dest.Width();
            for (size_t r = m_BoxRunStart[size_t(boxY)]; r < m_BoxRunStart[size_t(boxY) + 1]; ++r) {
                const int32_t from = std::max(m_BoxRuns[r].first, first),
                              to = std::min(m_BoxRuns[r].second, last);
                if (from < to)
                    routines->BlendCopy(&layer, &box, a.Dest.Left + (from - first), y, to - from, 1, from,
                                        boxY, BoxLevel);
            }
        }
    }
    if (!changed.IsEmpty())
        m_Layer->GetControl()->PaintToCanvas(m_Layer, OffsetRectTo(changed, m_Layer->Left(), m_Layer->Top()),
                                             changed);
}

void TMusicListViewDrag::CaptureBackdrop(const TRect& clipRect) {
    const TRect all = m_Layer->GetImageRect();
    if (m_Layer->PixelFormat() != pf24bit || !m_Layer->Routines() || all.IsEmpty()) {
        m_BackdropValid = false;
        return;
    }
    if (m_Backdrop->ImageWidth() != all.Width() || m_Backdrop->ImageHeight() != all.Height() ||
        m_Backdrop->PixelFormat() != pf24bit) {
        m_Backdrop->ChangeImageSize(all.Width(), all.Height(), pf24bit);
        m_BackdropValid = false;
    }
    const TRect r = Overlap(clipRect, all);
    if (r.IsEmpty())
        return;
    m_Layer->Routines()->Copy(&m_Backdrop->GetWritableImageData(), &m_Layer->GetImageData(), r.Left, r.Top,
                              r.Width(), r.Height(), r.Left, r.Top);
    if (r == all)
        m_BackdropValid = true;
}

void TMusicListViewDrag::DoDragOver(TKivBitmap* other, TShiftState shift, int32_t x, int32_t y, int32_t grabX,
                                    int32_t grabY) {
    if (Shown()) {
        MoveTo(other, x, y, grabX, grabY);
    } else if (other && m_Layer) {
        const TPoint screen = other->PointToScreen(TPoint{x, y});
        bool done = false;
        for (int32_t i = 0; i < m_Layer->ChildCount() && !done; ++i) {
            TKivBitmap* child = m_Layer->Children(i);
            for (int32_t j = 0; j < child->ChildCount() && !done; ++j) {
                auto* list = dynamic_cast<TMusicListView*>(child->Children(j));
                if (!list)
                    continue;
                const TPoint p = list->ScreenToPoint(screen);
                if (p.X >= 0 && p.X < list->Width()) {
                    AutoScrollList(list, screen.X, screen.Y);
                    done = true;
                }
            }
        }
    }
    TKivBitmap::DoDragOver(other, shift, x, y, grabX, grabY);
}

void TMusicListViewDrag::DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x,
                                    int32_t y, int32_t grabX, int32_t grabY) {
    if (Shown())
        MoveTo(other, x, y, grabX, grabY);
    TKivBitmap::DoDragDrop(other, button, shift, x, y, grabX, grabY);
}

void TMusicListViewDrag::AutoScrollList(TMusicListView* list, int32_t screenX, int32_t screenY) {
    if (!list || !list->Panel())
        return;
    const int32_t H = list->Height(), h = list->GetItemHeight(), P = list->Panel()->Height(),
                  HH = list->Header()->Height(), F = list->Filler()->Height();
    if (P - HH - F + h < H)
        return;
    Platform::TClock& clock = Platform::Clock();
    double pos = list->Panel()->Top();
    uint64_t t0 = clock.Ticks();
    TPoint point{screenX, screenY};
    const double lowest = -static_cast<double>(P - F - H + HH);
    for (;;) {
        if (!Platform::Windowing::IsLeftMouseButtonDown())
            break;
        const TPoint p = list->ScreenToPoint(point);
        if (p.X < 0 || p.X >= list->Width())
            break;
        if (p.Y >= 0 && p.Y < H)
            break;
        if (p.Y < -ScrollBand || p.Y > H + ScrollBand)
            break;
        const uint64_t now = clock.Ticks();
        const double step = static_cast<double>(now - t0) / ScrollMsPerPixel;
        t0 = now;
        pos += p.Y < 0 ? step : -step;
        pos = std::min(pos, 0.0);
        pos = std::max(pos, lowest);
        list->Panel()->SetTop(static_cast<int32_t>(std::lround(pos)));
        list->UpdateScrollBar();
        list->Repaint();
        const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
        point = TPoint{cursor.x, cursor.y};
        // A pause per turn keeps the loop from spinning a core; the speed
        // comes from the elapsed time, not from the number of turns.
        clock.Sleep(ScrollPauseMs);
    }
}

// -------------------------------------------------------------------- end

void TMusicListViewDrag::HandOverFilesToOle() {
    if (m_FilesHandedOver)
        return;
    m_FilesHandedOver = true;
    TMusicImage* image = GetHostImage();
    if (!image || !m_SourceList)
        return;
    std::vector<std::string>& files = image->DragDropFiles().Files();
    files.clear();
    std::vector<std::string> entries;
    for (int32_t i = 0; i < m_SourceList->GetMarkedCount(); ++i) {
        m_SourceList->GetMarkedItem(i)->GetPopupEntries(entries);
        for (const std::string& entry : entries)
            if (KivFileExists(entry))
                files.push_back(entry);
    }
}

void TMusicListViewDrag::DoEndDrag() {
    m_Ending = true;
    if (TMusicImage* image = GetHostImage())
        image->SetOleDragPending(false);
    if (m_SourceList)
        m_SourceList->SetScreenCursor(TMusicListView::CursorDefault);
    SetParent(nullptr);
    if (m_Layer) {
        // Only nodes still under the layer get their buffers back; one freed
        // during the drag is no longer among its grandchildren.
        for (int32_t i = 0; i < m_Layer->ChildCount(); ++i) {
            TKivBitmap* child = m_Layer->Children(i);
            for (int32_t j = 0; j < child->ChildCount(); ++j) {
                TKivBitmap* grandchild = child->Children(j);
                auto it = std::find_if(m_Saved.begin(), m_Saved.end(),
                                       [&](const TSavedBuffer& s) { return s.Node == grandchild; });
                if (it != m_Saved.end() && it->Buffered) {
                    grandchild->SetBuffered(true);
                    grandchild->SetSizeMode(it->SizeMode);
                }
            }
        }
        // A layer that had its own buffer keeps it.
        if (!m_LayerWasBuffered) {
            m_Layer->SetBuffered(false);
            m_Layer->SetSizeMode(m_LayerSizeMode);
            if (m_LayerSizeMode == smIndependent)
                m_Layer->SetImageSize(0, 0);
        }
        m_Layer->Invalidate();
    }
    RepaintLists();
    if (m_SourceList) {
        if (UnmarkOnEnd)
            m_SourceList->UnmarkAll();
        if (TKivBitmapHost* host = m_SourceList->GetControl())
            host->PostCallback(static_cast<const void*>(m_SourceList),
                               TKivCallbackMethod::Bind(m_SourceList, &TMusicListView::DoDragEnded));
    }
    TKivBitmap::DoEndDrag();
    TObject::Free(this);
}
