// TMusicListViewItem: where the row lies against the list window, scrolling
// the list so that the row lands at a wanted height (optionally dragging the
// pointer along), and the pointer brought onto the row.

#include <algorithm>
#include <cstdlib>

#include "Browser/ListView/MusicListViewItem.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// The user has taken the mouse once it is this far from where we put it.
constexpr int32_t FollowTolerance = 4;

bool IsInside(const TKivBitmap* node, const TKivBitmap* ancestor) {
    for (; node; node = node->GetParent())
        if (node == ancestor)
            return true;
    return false;
}

}  // namespace

int32_t TMusicListViewItem::GetTopInList() const {
    return m_ListView ? m_ListView->TopInList(this) : 0;
}

int32_t TMusicListViewItem::GetSpaceBelowTop() const {
    return m_ListView ? m_ListView->Height() - GetTopInList() : 0;
}

int32_t TMusicListViewItem::GetVisibility() const {
    if (!m_ListView)
        return ivOutside;
    const int32_t height = m_ListView->Height(), top = GetTopInList();
    const int32_t rest = height - top - RowTop();
    if (top >= 0 && rest >= 0)
        return ivFull;
    if (top < 0 && rest < height)
        return ivCutTop;
    if (top >= height)
        return ivOutside;
    return rest < 0 ? ivCutBottom : ivOutside;
}

bool TMusicListViewItem::IsFullyVisible() const {
    return GetVisibility() == ivFull;
}

bool TMusicListViewItem::IsAboveView() const {
    if (!m_ListView)
        return false;
    const int32_t top = GetTopInList();
    return top < 0 && m_ListView->Height() - top - RowTop() >= m_ListView->Height();
}

bool TMusicListViewItem::IsBelowView() const {
    if (!m_ListView)
        return false;
    const int32_t top = GetTopInList();
    return top >= m_ListView->Height() && m_ListView->Height() - top - RowTop() < 0;
}

bool TMusicListViewItem::IsUnderCursor() const {
    if (!m_ListView || !m_ListView->GetControl())
        return false;
    const Platform::Windowing::POINT cursor = Platform::Windowing::Backend().GetCursorPos();
    const TPoint inList = m_ListView->ScreenToPoint(TPoint{cursor.x, cursor.y});
    const TPoint origin = m_ListView->OffsetInList(this);
    return PointInImage(inList.X - origin.X, inList.Y - origin.Y);
}

void TMusicListViewItem::ScrollTo(int32_t targetY, TPoint point, EFollowCursor follow, EScrollMotion motion,
                                  EHeaderRule header, int32_t /*extra*/) {
    TMusicListView* list = m_ListView;
    if (!list)
        return;
    list->BeginItemUpdate();
    list->BeginLayout();
    TDisplayListViewPanel* panel = list->Panel();
    const int32_t t0 = panel->Top();
    int32_t delta = GetTopInList() - targetY;
    const int32_t headerHeight = list->Header()->Height();
    int32_t lowest =
        -(panel->Height() - list->Height() - headerHeight + list->Filler()->Height() - list->GetItemHeight());
    // A folded group scrolls as far as if it were open.
    if (m_ChildContainer)
        lowest -= std::max(0, m_ChildContainer->Top() + m_ChildContainer->Height() - Height());
    if (t0 - delta < lowest)
        delta = t0 - lowest;
    if (header == EHeaderRule::Allowed) {
        if (t0 - delta > 0)
            delta = t0;
    } else if (t0 - delta > -headerHeight) {
        delta = t0 + headerHeight;
    }
    const bool showing = list->IsShowing();
    bool following = follow == EFollowCursor::Yes && showing;
    if (delta != 0) {
        if (motion == EScrollMotion::Animate && showing) {
            TPoint offset{0, 0};
            if (following) {
                const TPoint here = PointToScreen(TPoint{0, 0});
                offset = TPoint{point.X - here.X, point.Y - here.Y};
            } else if (TKivBitmapHost* host = list->GetControl();
                       host && IsInside(host->GetMouseInside(), list)) {
                // Rows sliding under a still pointer would flicker their hover look.
                host->SetMouseInside(nullptr);
            }
            list->EaseBy(delta, TMusicListView::MoveDurationMs(delta, ScrollK), EEaseEnd::AtDistance,
                         [&](int32_t step) {
                             panel->SetTop(t0 - step);
                             list->Header()->Invalidate();
                             if (following)
                                 following = KeepCursorOnItem(offset, point);
                         });
        } else {
            panel->SetTop(t0 - delta);
            list->Header()->Invalidate();
        }
    }
    list->EndLayout();
    list->EndItemUpdate(TMusicListView::NoAnchor);
    if (!following)
        list->RecheckHover();
}

void TMusicListViewItem::ScrollToEx(int32_t targetY, TPoint point, EFollowCursor follow, EScrollMotion motion,
                                    EHeaderRule header) {
    ScrollTo(targetY, point, follow, motion, header, -1);
}

void TMusicListViewItem::ScrollToTop(TPoint point, EFollowCursor follow, EScrollMotion motion) {
    ScrollTo(0, point, follow, motion, EHeaderRule::Allowed, -1);
}

void TMusicListViewItem::ScrollToCenter(TPoint point, EFollowCursor follow, EScrollMotion motion) {
    if (!m_ListView)
        return;
    ScrollTo((m_ListView->Height() - m_ListView->GetItemHeight()) / 2, point, follow, motion,
             EHeaderRule::Allowed, -1);
}

void TMusicListViewItem::ScrollBelowFirstRow(TPoint point, EFollowCursor follow, EScrollMotion motion) {
    if (!m_ListView)
        return;
    ScrollTo(std::max(GetTopInList(), m_ListView->GetItemHeight()), point, follow, motion,
             EHeaderRule::Hidden, -1);
}

void TMusicListViewItem::ScrollIntoView(TPoint point, EFollowCursor follow, EScrollMotion motion) {
    if (!m_ListView)
        return;
    const int32_t top = GetTopInList(), rowHeight = RowTop(), height = m_ListView->Height();
    if (top < 0)
        ScrollTo(0, point, follow, motion, EHeaderRule::Hidden, -1);
    else if (top > height - rowHeight)
        ScrollTo(height - rowHeight, point, follow, motion, EHeaderRule::Allowed, -1);
}

void TMusicListViewItem::ScrollRowUp(TPoint point, EFollowCursor follow, EScrollMotion motion,
                                     EHeaderRule header) {
    if (!m_ListView)
        return;
    const int32_t rowHeight = RowTop();
    const int32_t target =
        std::clamp(GetTopInList() - rowHeight, 0, std::max(0, m_ListView->Height() - rowHeight));
    ScrollTo(target, point, follow, motion, header, -1);
}

void TMusicListViewItem::ScrollRowDown(TPoint point, EFollowCursor follow, EScrollMotion motion,
                                       EHeaderRule header) {
    if (!m_ListView)
        return;
    const int32_t rowHeight = RowTop();
    const int32_t target =
        std::clamp(GetTopInList() + rowHeight, 0, std::max(0, m_ListView->Height() - rowHeight));
    ScrollTo(target, point, follow, motion, header, -1);
}

void TMusicListViewItem::MoveSelectionHere(TPoint point, EFollowCursor follow, EScrollMotion motion) {
    if (!m_ListView)
        return;
    TMusicListViewItem* selected = m_ListView->SelectedItem;
    if (!selected || selected == this)
        return;
    const int32_t top = selected->GetTopInList();
    m_ListView->SetSelectedItem(nullptr);
    ScrollTo(top, point, follow, motion, EHeaderRule::Allowed, -1);
    m_ListView->SetSelectedItem(this);
}

void TMusicListViewItem::MoveCursorToItem(EScrollMotion motion) {
    if (m_ListView && m_ListView->Visible())
        MoveCursorToPoint(TPoint{Width() / 2, m_ListView->GetItemHeight() / 2}, motion);
}

void TMusicListViewItem::MoveCursorToPoint(TPoint point, EScrollMotion motion) {
    if (!m_ListView || !m_ListView->Visible())
        return;
    TKivBitmapHost* host = m_ListView->GetControl();
    if (!host)
        return;
    m_ListView->UpdateBuffer();
    m_ListView->GlideCursorTo(PointToScreen(point), EGlideAxis::Vertical, motion);
    m_ListView->RecheckHover();
    host->SetMouseInside(this);
}

bool TMusicListViewItem::KeepCursorOnItem(TPoint offset, TPoint& point) {
    Platform::Windowing::TBackend& backend = Platform::Windowing::Backend();
    const Platform::Windowing::POINT cursor = backend.GetCursorPos();
    if (std::abs(cursor.x - point.X) >= FollowTolerance || std::abs(cursor.y - point.Y) >= FollowTolerance)
        return false;
    const TPoint here = PointToScreen(TPoint{0, 0});
    point = TPoint{here.X + offset.X, here.Y + offset.Y};
    backend.SetCursorPos(Platform::Windowing::POINT{point.X, point.Y});
    return true;
}
