// TMusicListViewItem: how a row answers the mouse in PC presentation (hover,
// press, click, Ctrl and Shift marking, the right-click menu, the start of a
// drag of the marked rows), its hit area, and the insertion gaps that open
// above or below it while a list drag ghost moves over it, up to the drop.

#include <algorithm>
#include <cstdlib>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewDrag.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/MusicListViewPopupMenu.h"
#include "Graphics/KivImage.h"
#include "Platform/System/Clock.h"

namespace {

uint32_t Now32() {
    // Gaps compare 32-bit ticks with wrapping arithmetic, so the counter
    // may roll over while a gap animates.
    return static_cast<uint32_t>(Platform::Clock().Ticks());
}

TMusicListViewDrag* AsGhost(TKivBitmap* source) {
    return dynamic_cast<TMusicListViewDrag*>(source);
}

}  // namespace

// ------------------------------------------------------------------- hover

void TMusicListViewItem::DoMouseInside(TKivBitmap* previous) {
    MouseEnter();
    TDisplayListViewItem::DoMouseInside(previous);
}

void TMusicListViewItem::DoMouseOutside(TKivBitmap* next) {
    MouseLeave();
    TDisplayListViewItem::DoMouseOutside(next);
}

void TMusicListViewItem::MouseEnter() {
    if (!m_ListView || m_ListView->Present())
        return;
    if (!m_Empty && m_ListView->RenameItem() != this) {
        SetHovered(true);
        m_ListView->HoverItem = this;
    } else {
        m_ListView->HoverItem = nullptr;
    }
}

void TMusicListViewItem::MouseLeave() {
    if (!m_ListView || m_ListView->Present())
        return;
    SetHovered(false);
    m_ListView->HoverItem = nullptr;
}

void TMusicListViewItem::DoCaptureRelease(TKivBitmap* next) {
    SetPressed(false);
    m_ModifierHandled = false;
    TDisplayListViewItem::DoCaptureRelease(next);
}

// ------------------------------------------------------------ press, click

void TMusicListViewItem::MarkRange() {
    TMusicListView* list = m_ListView;
    ++list->MarkLock;
    TMusicListViewItem* parent = GetParentItem();
    if (parent) {
        int32_t anchor = -1;
        if (!list->MarkedItems.empty()) {
            TMusicListViewItem* last = list->MarkedItems.back();
            if (last->GetParentItem() != parent)
                list->UnmarkAll();
            else
                anchor = parent->IndexOfChild(last);
        }
        if (anchor < 0 && list->ActiveFileItem) {
            anchor = parent->IndexOfChild(list->ActiveFileItem);
            if (anchor >= 0)
                list->MarkItem(list->ActiveFileItem, EMarkNotify::Notify, EMarkScope::SameParentOnly);
        }
        list->MarkItem(this, EMarkNotify::Notify, EMarkScope::SameParentOnly);
        const int32_t own = parent->IndexOfChild(this);
        if (anchor >= 0 && own >= 0)
            for (int32_t i = std::min(anchor, own) + 1; i < std::max(anchor, own); ++i)
                list->MarkItem(parent->GetChild(i), EMarkNotify::Notify, EMarkScope::SameParentOnly);
    } else {
        list->MarkItem(this, EMarkNotify::Notify, EMarkScope::SameParentOnly);
    }
    if (--list->MarkLock == 0 && list->OnMarkChange)
        list->OnMarkChange(list);
}

void TMusicListViewItem::DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (m_ListView && !m_Empty) {
        // Focusing the focused list again would report a leave and an enter.
        if (!m_ListView->IsFocused())
            m_ListView->SetFocus();
        if (!m_Pressed && button == mbLeft) {
            const bool withShift = (shift & ssShift) != 0, withCtrl = (shift & ssCtrl) != 0;
            if (withShift && withCtrl) {
                m_ModifierHandled = true;
                m_ListView->UnmarkAll();
                m_ListView->MarkItem(this, EMarkNotify::Notify, EMarkScope::SameParentOnly);
                shift = 0;
            } else if (withCtrl) {
                m_ModifierHandled = true;
                if (IsMarked()) {
                    m_ListView->UnmarkItem(this);
                } else {
                    m_ListView->MarkItem(this, EMarkNotify::Notify, EMarkScope::SameParentOnly);
                    shift = 0;
                }
            } else if (withShift) {
                m_ModifierHandled = true;
                MarkRange();
                shift = 0;
            }
            m_PressPoint = TPoint{x, y};
            SetPressed(true);
        }
    }
    TDisplayListViewItem::DoMouseDown(button, shift, x, y);
}

void TMusicListViewItem::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    if (m_ListView && !m_Empty) {
        if (button == mbLeft && m_Pressed) {
            m_Pressed = false;
            if (!m_ModifierHandled && IsHovered()) {
                if (m_Kind == 0)
                    m_ListView->UnmarkAll();
                if (m_ListView->OnItemClick)
                    m_ListView->OnItemClick(this, shift, x, y);
            }
            m_ModifierHandled = false;
            InvalidateState();
        } else if (button == mbRight && CanPopup()) {
            m_ListView->SetPopupItem(this);
            if (TMusicListViewRightClickMenu* menu = m_ListView->PopupMenu())
                menu->Show();
        }
    }
    if (TKivBitmapHost* host = GetControl())
        host->Invalidate();
    TDisplayListViewItem::DoMouseUp(button, shift, x, y);
}

// -------------------------------------------------------------- drag start

bool TMusicListViewItem::DragActive() const {
    const TKivBitmapHost* host = GetControl();
    return host && host->GetDragSource() != nullptr;
}

void TMusicListViewItem::DoMouseMove(TShiftState shift, int32_t x, int32_t y) {
    TKivBitmapHost* host = GetControl();
    if (!m_Empty && m_ListView && host && IsCaptured() && m_Pressed && !host->GetDragSource() &&
        (std::abs(x - m_PressPoint.X) > DragThreshold || std::abs(y - m_PressPoint.Y) > DragThreshold) &&
        CanDrag())
        StartRowDrag();
    TDisplayListViewItem::DoMouseMove(shift, x, y);
}

void TMusicListViewItem::StartRowDrag() {
    TKivBitmapHost* host = GetControl();
    int32_t ox = 0, oy = 0;
    if (!m_ListView->GetParent() || !GetOffsetTo(ox, oy, m_ListView->GetParent()))
        return;
    auto* ghost = new TMusicListViewDrag();
    ghost->SetListView(m_ListView);
    ghost->SetWidth(Width());
    ghost->UnmarkOnEnd = !IsMarked();
    if (!IsMarked())
        m_ListView->MarkItem(this, EMarkNotify::Notify, EMarkScope::SameParentOnly);
    SetPressed(false);
    host->SetDragSource(ghost, m_PressPoint.X + ox, m_PressPoint.Y + oy);
    m_ListView->DoDragStarted();
}

bool TMusicListViewItem::CanDrag() {
    if (!DragAllowed())
        return false;
    bool allow = false;
    if (m_ListView && m_ListView->OnCanDrag)
        m_ListView->OnCanDrag(m_ListView, this, allow);
    return allow;
}

bool TMusicListViewItem::CanDrop(TKivBitmap* source) {
    bool accept = false;
    if (m_ListView && m_ListView->OnCanDrop) {
        TMusicListViewDrag* ghost = AsGhost(source);
        m_ListView->OnCanDrop(m_ListView, this, ghost ? ghost->SourceList() : nullptr, accept);
    }
    return accept;
}

bool TMusicListViewItem::CanPopup() {
    bool allow = false;
    if (m_ListView && m_ListView->OnCanPopup)
        m_ListView->OnCanPopup(m_ListView, this, allow);
    return allow;
}

void TMusicListViewItem::GetPopupEntries(std::vector<std::string>& entries) {
    entries.clear();
    if (m_ListView && m_ListView->OnGetPopupEntries)
        m_ListView->OnGetPopupEntries(m_ListView, this, entries);
}

// ---------------------------------------------------------------- hit area

bool TMusicListViewItem::PointInImage(int32_t x, int32_t y) const {
    if (!GetControl() || !m_ListView)
        return false;
    const int32_t rowHeight = m_ListView->GetItemHeight();
    if (!DragActive())
        return x >= 0 && x < Width() && y - GapAbove >= 0 && y - GapAbove < rowHeight;
    return x >= 0 && x < Width() && y >= 0 && y < rowHeight / 2 + Height();
}

bool TMusicListViewItem::ContainsPoint(int32_t x, int32_t y) const {
    if (!m_ListView || !DragActive())
        return TDisplayListViewItem::ContainsPoint(x, y);
    const int32_t half = m_ListView->GetItemHeight() / 2;
    return x >= 0 && x < Width() && y >= half + GapAbove && y < half + Height();
}

// ------------------------------------------------------------- drag hooks

void TMusicListViewItem::DoDragEnter(TKivBitmap* other, TKivBitmap* previous) {
    if (AsGhost(other) && m_ListView) {
        if (GetChildCount() == 0) {
            if (CanDrop(other)) {
                OpenInsertGap(m_Empty ? EGapSide::Above : EGapSide::Below, EGapMotion::Animate, other);
                m_ListView->SetScreenCursor(TMusicListView::CursorDrag);
            } else {
                m_ListView->SetScreenCursor(TMusicListView::CursorNoCanDo);
            }
        } else {
            TMusicListViewItem* first = GetChild(0);
            if (first->CanDrop(other)) {
                first->OpenInsertGap(EGapSide::Above, EGapMotion::Animate, other);
                m_ListView->SetScreenCursor(TMusicListView::CursorDrag);
            } else {
                m_ListView->SetScreenCursor(TMusicListView::CursorNoCanDo);
            }
        }
    }
    TDisplayListViewItem::DoDragEnter(other, previous);
}

void TMusicListViewItem::DoDragLeave(TKivBitmap* other, TKivBitmap* next) {
    if (AsGhost(other) && m_ListView) {
        if (GetChildCount() == 0)
            CloseInsertGap(m_Empty ? EGapSide::Above : EGapSide::Below, EGapMotion::Animate);
        else
            GetChild(0)->CloseInsertGap(EGapSide::Above, EGapMotion::Animate);
        m_ListView->SetScreenCursor(TMusicListView::CursorNoCanDo);
    }
    TDisplayListViewItem::DoDragLeave(other, next);
}

void TMusicListViewItem::DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x,
                                    int32_t y, int32_t grabX, int32_t grabY) {
    TMusicListViewDrag* ghost = AsGhost(other);
    TKivBitmapHost* host = GetControl();
    if (ghost && host && m_ListView) {
        auto record = [&] {
            ghost->UnmarkOnEnd = false;
            m_ListView->DropSourceList = ghost->SourceList();
            m_ListView->DropTarget = this;
            m_ListView->DropBelow = GapBelowOpen;
            host->PostCallback(static_cast<const void*>(m_ListView),
                               TKivCallbackMethod::Bind(m_ListView, &TMusicListView::DoPendingDrop));
        };
        if (GetChildCount() == 0) {
            if (CanDrop(other) && (GapAboveOpen || GapBelowOpen)) {
                record();
                CloseInsertGap(EGapSide::Above, EGapMotion::Immediate);
                CloseInsertGap(EGapSide::Below, EGapMotion::Immediate);
            }
        } else if (CanDrop(other) && GapAboveOpen) {
            record();
            CloseInsertGap(EGapSide::Above, EGapMotion::Immediate);
        } else {
            GetChild(0)->DoDragDrop(other, button, shift, x, y, grabX, grabY);
        }
    }
    TDisplayListViewItem::DoDragDrop(other, button, shift, x, y, grabX, grabY);
}

// ----------------------------------------------------------- insertion gaps

void TMusicListViewItem::OpenInsertGap(EGapSide side, EGapMotion motion, TKivBitmap* source) {
    TMusicListViewDrag* ghost = AsGhost(source);
    if (!m_ListView || !ghost || !ghost->SourceList() || ghost->SourceList()->GetMarkedCount() == 0)
        return;
    const int32_t marked = ghost->SourceList()->GetMarkedCount();
    bool& open = side == EGapSide::Below ? GapBelowOpen : GapAboveOpen;
    int32_t& kind = side == EGapSide::Below ? GapBelowKind : GapAboveKind;
    int32_t& tick = side == EGapSide::Below ? GapBelowTick : GapAboveTick;
    if (!open) {
        open = true;
        kind = std::min(marked - 1, 3);
        tick = static_cast<int32_t>(Now32());
        if (motion == EGapMotion::Immediate)
            tick = static_cast<int32_t>(Now32() - GapImmediateMs);
    }
    AnimateInsertGaps();
}

void TMusicListViewItem::CloseInsertGap(EGapSide side, EGapMotion motion) {
    if (!m_ListView)
        return;
    bool& open = side == EGapSide::Below ? GapBelowOpen : GapAboveOpen;
    int32_t& tick = side == EGapSide::Below ? GapBelowTick : GapAboveTick;
    if (open) {
        open = false;
        tick = static_cast<int32_t>(Now32());
    }
    if (motion == EGapMotion::Immediate)
        tick = static_cast<int32_t>(Now32() - GapImmediateMs);
    AnimateInsertGaps();
}

void TMusicListViewItem::AnimateInsertGaps() {
    if (!m_ListView || m_Destroying)
        return;
    const int32_t full = m_ListView->GetItemHeight();
    const uint32_t now = Now32();
    bool settled = true;
    auto step = [&](bool open, int32_t& height, int32_t tick) {
        const int32_t delta = static_cast<int32_t>(
            std::min<uint32_t>((now - static_cast<uint32_t>(tick)) / GapStepDivisor, 1u << 20));
        // A side still on its way counts as unsettled even in a step too short
        // to move it, so the next idle pass takes it further.
        if (open && height < full) {
            height = std::min(full, height + delta);
            settled = false;
        } else if (!open && height > 0) {
            height = std::max(0, height - delta);
            settled = false;
        }
    };
    step(GapAboveOpen, GapAbove, GapAboveTick);
    step(GapBelowOpen, GapBelow, GapBelowTick);
    if (settled || !m_ListView->InsertGapsEnabled)
        return;
    Invalidate();
    int32_t h = full;
    if (!m_Empty)
        h += GapAbove + GapBelow;
    if (m_ChildContainer) {
        m_ChildContainer->SetTop(h);
        h += m_ChildContainer->Height();
    }
    SetHeight(h);
    // The next step comes a frame later on the window's timer (the suite's
    // clock): an idle pass would come again at once and spin the thread
    // while the gap waits for its next 30 ms.
    if (auto* image = dynamic_cast<TKivImage*>(GetControl())) {
        if (!m_GapSteps)
            m_GapSteps = new TKivObjects(this);
        const TKivTimerEvent next = TKivTimerEvent::Bind(this, &TMusicListViewItem::GapStep);
        TKivTimer* timer = image->GetTimer();
        timer->Remove(next);
        timer->Add(m_GapSteps, static_cast<int64_t>(Platform::Clock().Ticks()) + GapFrameMs, next, 0);
    }
}

void TMusicListViewItem::GapStep(TObject* /*sender*/, int64_t /*time*/, intptr_t /*tag*/) {
    AnimateInsertGaps();
}

void TMusicListViewItem::BeginRename() {
    if (m_ListView)
        m_ListView->SetRenameItem(this);
}

void TMusicListViewItem::FetchEditText(std::string& text) {
    if (m_ListView && m_ListView->OnGetEditText)
        m_ListView->OnGetEditText(m_ListView, this, text);
    SetCaption("");
}

void TMusicListViewItem::FinishRename(const std::string& newText) {
    std::string text = newText;
    if (m_ListView && m_ListView->OnItemRenamed)
        m_ListView->OnItemRenamed(m_ListView, this, text);
    SetCaption(m_DbId.Name());
}
