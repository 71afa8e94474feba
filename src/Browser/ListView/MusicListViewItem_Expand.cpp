// TMusicListViewItem: opening and closing the child rows. The animations move
// one ready-made picture (a snapshot of the children that fit in the window,
// numbered 1..n, plus two blank rows when more follow) while the live
// container is detached, so no row is laid out per frame.

#include <algorithm>

#include "Browser/ListView/MusicListViewItem.h"

namespace {

constexpr uint8_t AlignNone = 0, AlignStart = 1, AlignFill = 4;

// Blank rows under the snapshot's last row when more children follow.
constexpr int32_t BlankRows = 2;

}  // namespace

TKivBitmap* TMusicListViewItem::BuildSnapshot() {
    TKivBitmap* rowBuffer = m_ListView->RowBuffer();
    const int32_t h = m_ListView->GetItemHeight();
    if (h <= 0 || m_Empty)
        return nullptr;
    const int32_t n = std::min((m_ListView->Height() - GetTopInList()) / h, GetChildCount());
    if (n <= 0)
        return nullptr;
    auto* panel = new TDisplayListViewPanel();
    panel->SetBounds(0, 0, Width(), 0);
    auto addClone = [&](int32_t source, int32_t number, bool blank) {
        TMusicListViewItem* clone = CreateChild();
        clone->SetKind(0);
        clone->Assign(GetChild(source));
        clone->SetNumber(number);
        if (blank)
            clone->SetCaption("");
        clone->SetAlign(AlignFill, AlignStart);
        clone->SetItemHeight(h);
        clone->SetParent(panel);
    };
    for (int32_t i = 0; i < n; ++i) addClone(i, i + 1, false);
    if (GetChildCount() > n)
        for (int32_t i = 0; i < BlankRows; ++i) addClone(n, 0, true);
    auto* ghost = new TKivBitmap();
    ghost->SetTransparent(true);
    ghost->SetAlign(AlignFill, AlignNone);
    ghost->ChangeImageSize(panel->Width(), panel->Height(), rowBuffer->PixelFormat());
    ghost->SetBounds(0, 0, Width(), panel->Height());
    const TRect area = ghost->GetImageRect();
    panel->BitBlt(ghost, area, panel->GetClientRect(), area);
    while (panel->ChildCount() > 0) TObject::Free(panel->Children(panel->ChildCount() - 1));
    TObject::Free(panel);
    return ghost;
}

void TMusicListViewItem::Animate(int32_t distance, int32_t durationMs,
                                 const std::function<void(int32_t)>& apply) {
    m_ListView->EaseBy(distance, durationMs, EEaseEnd::AtDuration, apply);
}

void TMusicListViewItem::Expand(EScrollMotion motion) {
    ExpandEx(TPoint{0, 0}, EFollowCursor::No, EScrollFirst::No, motion);
}

void TMusicListViewItem::ExpandEx(TPoint point, EFollowCursor follow, EScrollFirst scrollFirst,
                                  EScrollMotion motion) {
    if (!m_ListView || !m_ChildContainer ||
        m_ListView->ContentDbId.ViewId == TMusicListView::RootEntriesViewId)
        return;
    BeginResize();
    if (scrollFirst == EScrollFirst::Yes)
        ScrollToTop(point, follow, motion);
    const bool animate = m_ListView->IsShowing() && !IsBelowView() && GetVisibility() != ivCutBottom;
    const int32_t rowTop = m_ChildContainer->Top();
    if (Height() < rowTop + m_ChildContainer->Height()) {
        if (motion == EScrollMotion::Animate && animate) {
            TKivBitmap* ghost = BuildSnapshot();
            TKivBitmap* picture = ghost ? ghost : m_ChildContainer;
            if (ghost) {
                m_ChildContainer->SetParent(nullptr);
                ghost->SetParent(this);
            }
            m_AnimatedPicture = picture;
            const int32_t d = picture->Height();
            Animate(d, TMusicListView::MoveDurationMs(d, ExpandK), [&](int32_t offset) {
                SetHeight(rowTop + offset);
                picture->SetTop(rowTop + offset - picture->Height());
            });
            m_AnimatedPicture = nullptr;
            if (ghost) {
                m_ChildContainer->SetParent(this);
                TObject::Free(ghost);
            }
            m_ChildContainer->SetTop(rowTop);
        }
        SetHeight(rowTop + m_ChildContainer->Height());
    }
    EndResize();
    if (follow == EFollowCursor::No && !m_ListView->Present())
        m_ListView->RecheckHover();
}

void TMusicListViewItem::Fold(EScrollMotion motion) {
    FoldEx(TPoint{0, 0}, EFollowCursor::No, EKeepVisible::No, motion, 0);
}

void TMusicListViewItem::FoldEx(TPoint point, EFollowCursor follow, EKeepVisible keepVisible,
                                EScrollMotion motion, int32_t durationMs) {
    if (!m_ListView || !m_ChildContainer)
        return;
    if (m_ListView->SelectedItem && m_ListView->SelectedItem->GetParentItem() == this)
        m_ListView->SetSelectedItem(nullptr);
    BeginChildUpdate();
    if (!m_ListView->Visible())
        follow = EFollowCursor::No;
    const bool animate = m_ListView->IsShowing() && !IsBelowView() && GetVisibility() != ivCutBottom;
    const int32_t rowTop = m_ChildContainer->Top();
    if (Height() >= rowTop + m_ChildContainer->Height()) {
        if (motion == EScrollMotion::Animate && animate) {
            TKivBitmap* ghost = BuildSnapshot();
            TKivBitmap* picture = ghost ? ghost : m_ChildContainer;
            if (ghost) {
                m_ChildContainer->SetParent(nullptr);
                ghost->SetParent(this);
                ghost->SetTop(rowTop);
            }
            m_AnimatedPicture = picture;
            const int32_t d = picture->Height();
            Animate(d, durationMs > 0 ? durationMs : TMusicListView::MoveDurationMs(d, FoldK),
                    [&](int32_t offset) {
                        picture->SetTop(rowTop - offset);
                        SetHeight(picture->Height() + rowTop - offset);
                        m_ListView->Header()->Invalidate();
                    });
            m_AnimatedPicture = nullptr;
            if (ghost) {
                m_ChildContainer->SetParent(this);
                TObject::Free(ghost);
            }
            m_ChildContainer->SetTop(rowTop);
        }
        SetHeight(rowTop);
    }
    if (keepVisible == EKeepVisible::Yes) {
        m_ChildContainer->SetTop(rowTop - m_ChildContainer->Height());
        ScrollBelowFirstRow(point, follow, motion);
        m_ChildContainer->SetTop(rowTop);
    }
    EndChildUpdate();
    if (follow == EFollowCursor::No && !m_ListView->Present())
        m_ListView->RecheckHover();
}

void TMusicListViewItem::ExpandKeepingBelow(EScrollMotion motion) {
    if (!m_ListView || !m_ChildContainer ||
        m_ListView->ContentDbId.ViewId == TMusicListView::RootEntriesViewId)
        return;
    BeginResize();
    TDisplayListViewPanel* panel = m_ListView->Panel();
    const int32_t rowTop = m_ChildContainer->Top(), p0 = panel->Top();
    const int32_t h = m_ListView->GetItemHeight();
    const bool animate = m_ListView->IsShowing() && !IsAboveView() && GetVisibility() != ivCutTop;
    const int32_t containerHeight = m_ChildContainer->Height();
    if (Height() < rowTop + containerHeight) {
        if (motion == EScrollMotion::Animate && animate) {
            int32_t d = containerHeight;
            const int32_t top = GetTopInList();
            // The panel can move up only as far as the row's own top plus one row.
            if (GetChildCount() > 0 && GetVisibility() != ivOutside && containerHeight - h - top > 0)
                d = top + h;
            m_AnimatedPicture = m_ChildContainer;
            Animate(d, TMusicListView::MoveDurationMs(d, KeepingBelowK), [&](int32_t offset) {
                m_ChildContainer->SetTop(offset + rowTop - containerHeight);
                SetHeight(offset + rowTop);
                panel->SetTop(p0 - offset);
            });
            m_AnimatedPicture = nullptr;
            m_ChildContainer->SetTop(rowTop);
        }
        panel->SetTop(p0 - containerHeight);
        SetHeight(rowTop + containerHeight);
    }
    EndResize();
    if (!m_ListView->Present())
        m_ListView->RecheckHover();
}

void TMusicListViewItem::FoldKeepingBelow(EScrollMotion motion, int32_t durationMs) {
    if (!m_ListView || !m_ChildContainer)
        return;
    if (m_ListView->SelectedItem && m_ListView->SelectedItem->GetParentItem() == this)
        m_ListView->SetSelectedItem(nullptr);
    BeginChildUpdate();
    TDisplayListViewPanel* panel = m_ListView->Panel();
    const int32_t rowTop = m_ChildContainer->Top(), p0 = panel->Top();
    const int32_t h = m_ListView->GetItemHeight();
    TMusicListViewItem* last = GetLastChild();
    const bool animate = m_ListView->IsShowing() && (!last || !last->IsAboveView());
    const int32_t containerHeight = m_ChildContainer->Height();
    if (Height() >= rowTop + containerHeight) {
        if (motion == EScrollMotion::Animate && animate) {
            int32_t skipped = 0;
            // With the row itself out of view the part above the last child is not shown moving.
            if (GetVisibility() == ivOutside && last && last->IsFullyVisible())
                skipped = containerHeight - last->Top() - h;
            const int32_t d = containerHeight - skipped;
            m_AnimatedPicture = m_ChildContainer;
            Animate(d, durationMs > 0 ? durationMs : TMusicListView::MoveDurationMs(d, KeepingBelowK),
                    [&](int32_t offset) {
                        const int32_t position = offset + skipped;
                        m_ChildContainer->SetTop(rowTop - position);
                        SetHeight(containerHeight + rowTop - position);
                        panel->SetTop(p0 + position);
                    });
            m_AnimatedPicture = nullptr;
            // The container goes back under the row, ready for the next expand.
            m_ChildContainer->SetTop(rowTop);
        }
        SetHeight(rowTop);
        panel->SetTop(p0 + containerHeight);
    }
    EndChildUpdate();
    if (!m_ListView->Present())
        m_ListView->RecheckHover();
}
