// TMusicListView: the selection (TV presentation only), its remote-control
// steps, the anchor that keeps it at its height while rows open and close,
// and the parent row shown beside it.

#include <algorithm>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"

namespace {

// The favourites entry a step out of a favourites group lands on.
const TDbId FavouritesEntry(TMusicListView::FavouritesViewId, 4, -1);

bool IsFavouritesGroup(const TDbId& id) {
    return id.IsGroup() && id.ViewId == TMusicListView::FavouritesViewId;
}

TMusicListViewItem* LastChildOr(TMusicListViewItem* item) {
    return item && item->GetChildCount() > 0 ? item->GetLastChild() : item;
}

}  // namespace

TPoint TMusicListView::OffsetInList(const TKivBitmap* node) const {
    TPoint offset{0, 0};
    for (; node && node != this; node = node->GetParent()) {
        offset.X += node->Left();
        offset.Y += node->Top();
    }
    return node == this ? offset : TPoint{0, 0};
}

int32_t TMusicListView::TopInList(const TKivBitmap* node) const {
    return OffsetInList(node).Y;
}

void TMusicListView::SetRowsHigh(TMusicListViewItem* item, int32_t rows) {
    const int32_t h = GetItemHeight();
    if (!item->HasChildContainer()) {
        item->SetHeight(rows * h);
        return;
    }
    // A folded group stays folded: only its own part changes.
    const bool expanded = item->IsExpanded();
    item->ChildContainer()->SetTop(rows * h);
    if (expanded)
        item->RefitHeight();
    else
        item->SetHeight(rows * h);
    if (TMusicListViewItem* parent = item->GetParentItem())
        parent->RefitHeight();
}

void TMusicListView::SetSelectedItem(TMusicListViewItem* item) {
    if (item != SelectedItem && SelectedItem && m_ItemUpdateCount == 0)
        PreviousSelectedItem = SelectedItem;
    if (ContentDbId.ViewId == RootEntriesViewId && PreviousSelectedItem &&
        PreviousSelectedItem->DbId().ViewId != RootEntriesViewId)
        PreviousSelectedItem = nullptr;
    if (!Present()) {
        // The pointer's hover is the only highlight in PC presentation.
        if (SelectedItem)
            SelectedItem->SetHovered(false);
        SelectedItem = nullptr;
        ParentRowItem = nullptr;
        return;
    }
    if (item == SelectedItem)
        return;
    if (TMusicListViewItem* old = SelectedItem) {
        old->SetHovered(false);
        if (ParentRowItem)
            SetRowsHigh(old, 1);
    }
    SelectedItem = item;
    ParentRowItem = ParentDbId.IsRoot() ? nullptr : item;
    if (item) {
        item->SetHovered(true);
        if (ParentRowItem)
            SetRowsHigh(item, 2);
    }
}

bool TMusicListView::SkipEntry(const TMusicListViewItem* item, EStepDirection direction) const {
    const TDbId& id = item->DbId();
    // Stepping up also passes rows of another view.
    const bool foreign = id.GroupId != ParentDbId.GroupId ||
                         (direction == EStepDirection::Up && id.ViewId != ParentDbId.ViewId);
    return (foreign && OnSkipEntry && OnSkipEntry(id)) ||
           (OnSkipEntryUnder && OnSkipEntryUnder(id, ParentDbId));
}

int32_t TMusicListView::SkipFrom(int32_t index, EStepDirection direction, ESkipRule rule) const {
    const int32_t count = GetCount();
    // At most one round: a list of nothing but skipped rows ends where it began.
    for (int32_t n = 0; n < count; ++n) {
        const TMusicListViewItem* item = GetItem(index);
        const bool skip = rule == ESkipRule::UnderParentOnly
                              ? OnSkipEntryUnder && OnSkipEntryUnder(item->DbId(), ParentDbId)
                              : SkipEntry(item, direction);
        if (!skip)
            break;
        if (direction == EStepDirection::Down)
            index = index + 1 >= count ? 0 : index + 1;
        else
            index = index == 0 ? count - 1 : index - 1;
    }
    return index;
}

void TMusicListView::SelectNext(EScrollMotion motion, EWrap wrap) {
    TMusicListViewItem* selected = SelectedItem;
    if (!selected)
        return;
    const int32_t count = GetCount();
    TMusicListViewItem* target = nullptr;
    int32_t index = -1;
    TMusicListViewItem* parent = selected->GetParentItem();
    if (!parent) {
        if (selected->GetChildCount() > 0 && !selected->Empty()) {
            target = selected->GetChild(0);
        } else {
            const int32_t i = IndexOf(selected);
            index = i + 1 >= count ? 0 : i + 1;
            if (index == 0 && wrap == EWrap::Stop) {
                // Without wrap the last row keeps the selection, whatever the filters say.
                target = selected;
                index = -1;
            } else {
                target = GetItem(index);
            }
            if (ParentDbId.ViewId != -1 && target && !target->DbId().IsFile() && index != -1) {
                if (IsFavouritesGroup(ParentDbId))
                    target = GetItem(index);
                else if (OnSkipEntry)
                    target = GetItem(SkipFrom(index, EStepDirection::Down, ESkipRule::Both));
            }
        }
    } else {
        const int32_t j = parent->IndexOfChild(selected);
        if (j + 1 < parent->GetChildCount()) {
            target = parent->GetChild(j + 1);
        } else {
            const int32_t i = IndexOf(parent);
            index = i + 1 >= count ? 0 : i + 1;
            if (index == 0 && wrap == EWrap::Stop) {
                target = selected;
                index = -1;
            } else {
                target = GetItem(index);
            }
            if (ParentDbId.ViewId != -1 && target && target->DbId().IsFile() && index != -1) {
                if (IsFavouritesGroup(ParentDbId)) {
                    if (index == 0 || GetItem(index)->DbId().GroupId == 3) {
                        // Without the favourites entry the step keeps its row.
                        const int32_t entry = IndexOfDbId(FavouritesEntry);
                        if (entry != -1)
                            index = entry;
                    }
                    target = GetItem(index);
                } else if (OnSkipEntry) {
                    target = GetItem(SkipFrom(index, EStepDirection::Down, ESkipRule::Both));
                }
            }
        }
    }
    StepSelection(target, motion);
}

void TMusicListView::SelectPrevious(EScrollMotion motion, EWrap wrap) {
    TMusicListViewItem* selected = SelectedItem;
    if (!selected)
        return;
    const int32_t count = GetCount();
    TMusicListViewItem* target = nullptr;
    TMusicListViewItem* parent = selected->GetParentItem();
    if (parent) {
        const int32_t j = parent->IndexOfChild(selected);
        target = j > 0 ? parent->GetChild(j - 1) : parent;
    } else {
        const int32_t i = IndexOf(selected);
        int32_t index = i == 0 ? count - 1 : i - 1;
        if (i == 0 && wrap == EWrap::Stop) {
            target = selected;
        } else {
            target = GetItem(index);
            if (target->GetChildCount() > 0 && !target->Empty())
                target = target->GetLastChild();
            if (ParentDbId.ViewId != -1) {
                if (!target->DbId().IsFile()) {
                    if (IsFavouritesGroup(ParentDbId)) {
                        target = GetItem(index);
                    } else if (OnSkipEntry) {
                        index = SkipFrom(index, EStepDirection::Up, ESkipRule::Both);
                        target = LastChildOr(GetItem(index));
                    }
                } else if (OnSkipEntryUnder) {
                    index = SkipFrom(index, EStepDirection::Up, ESkipRule::UnderParentOnly);
                    target = LastChildOr(GetItem(index));
                }
            }
        }
    }
    StepSelection(target, motion);
}

void TMusicListView::StepSelection(TMusicListViewItem* target, EScrollMotion motion) {
    SetSelectedItem(target);
    // Off while scrolling, so that the scroll's item update keeps no anchor.
    SelectedItem = nullptr;
    if (target && !target->IsFullyVisible())
        target->ScrollIntoView(TPoint{0, 0}, EFollowCursor::No, motion);
    SelectedItem = target;
    SetSelectedItem(target);
    if (SelectedItem)
        SelectedItem->InvalidateState();
}

void TMusicListView::SelectIndex(int32_t index) {
    if (GetCount() < 4)
        return;
    TMusicListViewItem* row = GetItem(index);
    // The row becomes the selection without the usual bookkeeping, so the
    // parent row's second row height goes back here.
    if (ParentRowItem && ParentRowItem != row)
        SetRowsHigh(ParentRowItem, 1);
    SelectedItem = row;
    TMusicListViewItem* target = row->GetParentItem() ? row : row->GetLastChild();
    if (target)
        target->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
    SetSelectedItem(target);
    if (SelectedItem)
        SelectedItem->InvalidateState();
}

void TMusicListView::BeginItemUpdate() {
    if (!KeepSelectionPosition)
        return;
    if (m_ItemUpdateCount++ == 0)
        m_AnchorTop = SelectedItem ? TopInList(SelectedItem) : NoAnchor;
}

void TMusicListView::EndItemUpdate(int32_t anchorY) {
    if (!KeepSelectionPosition || m_ItemUpdateCount == 0)
        return;
    if (--m_ItemUpdateCount > 0)
        return;
    const int32_t y = anchorY != NoAnchor ? anchorY : m_AnchorTop;
    m_AnchorTop = NoAnchor;
    if (y == NoAnchor) {
        SetSelectedItem(nullptr);
        return;
    }
    TMusicListViewItem* candidate = ItemAtAnchor(y);
    if (candidate && ContentDbId.ViewId != RootEntriesViewId) {
        TMusicListViewItem* target = GetSelectTarget();
        SetSelectedItem(target ? target : candidate);
    }
}

TMusicListViewItem* TMusicListView::GetSelectTarget() {
    return OnGetSelectTarget ? OnGetSelectTarget() : nullptr;
}

TMusicListViewItem* TMusicListView::ItemAtAnchor(int32_t y) const {
    const int32_t count = GetCount();
    if (count == 0)
        return nullptr;
    const int32_t h = GetItemHeight();
    TMusicListViewItem* first = GetItem(0);
    if (y < TopInList(first))
        return first;
    TMusicListViewItem* last = LastChildOr(GetLastItem());
    if (y > TopInList(last))
        return last;
    // Rows ending above y cannot hold it: start at the row before the first
    // that reaches it (a row ending exactly at y still counts).
    const int32_t start = std::max(0, FirstRowReaching(y - m_Panel->Top()) - 1);
    for (int32_t i = start; i < count; ++i) {
        TMusicListViewItem* item = GetItem(i);
        TMusicListViewItem* next = i + 1 < count ? GetItem(i + 1) : nullptr;
        const int32_t t = TopInList(item);
        if (t <= y && y <= t + h) {
            TMusicListViewItem* candidate = item;
            if (y - t > h / 2)
                candidate = item->GetChildCount() > 0 ? item->GetChild(0) : (next ? next : item);
            const int32_t visibility = candidate->GetVisibility();
            if (visibility == ivCutTop && next)
                candidate = next;
            else if (visibility == ivCutBottom && i > 0)
                candidate = LastChildOr(GetItem(i - 1));
            return candidate;
        }
        const int32_t children = item->GetChildCount();
        if (children > 0 && t <= y && y <= t + item->Height()) {
            for (int32_t j = 0; j < children; ++j) {
                TMusicListViewItem* child = item->GetChild(j);
                const int32_t tc = TopInList(child), hc = child->Height();
                if (tc < y - hc || tc > y)
                    continue;
                TMusicListViewItem* after = j + 1 < children ? item->GetChild(j + 1) : next;
                TMusicListViewItem* candidate = child;
                if (y - tc > hc / 2 && after)
                    candidate = after;
                const int32_t visibility = candidate->GetVisibility();
                if (visibility == ivCutTop && after)
                    candidate = after;
                else if (visibility == ivCutBottom && (j > 0 || i > 0))
                    candidate = j > 0 ? item->GetChild(j - 1) : GetItem(i - 1);
                return candidate;
            }
        }
    }
    return nullptr;
}

void TMusicListView::SetParentDbId(const TDbId& dbId, EParentArrow arrow) {
    bool firstRemoved = false;
    if (SelectedItem && arrow == EParentArrow::Left) {
        TMusicListViewItem* found = nullptr;
        TMusicListViewItem* owner = nullptr;
        if (dbId.IsFile()) {
            const int32_t group = IndexOfDbId(TDbId(dbId.ViewId, dbId.GroupId, -1));
            if (group >= 0) {
                owner = GetItem(group);
                const int32_t child = owner->IndexOfChildDbId(dbId);
                found = child >= 0 ? owner->GetChild(child) : nullptr;
            }
        } else {
            const int32_t index = IndexOfDbId(dbId);
            found = index >= 0 ? GetItem(index) : nullptr;
        }
        // An id whose row (or group row) is not in the list removes nothing.
        if (found) {
            firstRemoved = !owner && IndexOf(found) == 0;
            const bool keep = KeepSelectionPosition;
            KeepSelectionPosition = false;
            const int32_t rememberedTop = TopInList(SelectedItem);
            if (firstRemoved)
                SelectNext(EScrollMotion::Jump, EWrap::Stop);
            else
                SelectPrevious(EScrollMotion::Jump, EWrap::Stop);
            if (found == SelectedItem)
                SelectedItem = nullptr;
            if (owner)
                owner->RemoveChildItem(found);
            else
                TObject::Free(found);
            if (firstRemoved && SelectedItem)
                SelectedItem->ScrollTo(rememberedTop, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump,
                                       EHeaderRule::Allowed, -1);
            KeepSelectionPosition = keep;
        }
    }
    if (SelectedItem && OnSkipEntryUnder && OnSkipEntryUnder(SelectedItem->DbId(), dbId) && GetCount() >= 5) {
        SetSelectedItem(nullptr);
        SetSelectedItem(GetItem(4));
        if (SelectedItem && !SelectedItem->IsFullyVisible())
            SelectedItem->ScrollToCenter(TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump);
    }
    ParentRowFirst = firstRemoved && dbId.IsGroup();
    ParentDbId = dbId;
    ParentRowArrowLeft = arrow == EParentArrow::Left;
    // Re-selecting applies the parent row's heights of the new level.
    TMusicListViewItem* selected = SelectedItem;
    SetSelectedItem(nullptr);
    SetSelectedItem(selected);
}

bool TMusicListView::IsUnderParentDbId(const TDbId& dbId) const {
    if (!ParentRowArrowLeft)
        return false;
    if (ParentDbId.IsGroup())
        return TDbId::SameGroup(dbId, ParentDbId);
    return TDbId::SameIds(dbId, ParentDbId);
}

void TMusicListView::SetParentRowItem(bool value) {
    ParentRowItem = value ? SelectedItem : nullptr;
}

void TMusicListView::SetParentRowFirst(bool value) {
    ParentRowFirst = value;
    if (SelectedItem)
        SelectedItem->InvalidateState();
}

int32_t TMusicListView::GetParentRowTop() const {
    if (!ParentRowItem)
        return 0;
    return TopInList(ParentRowItem) + (ParentRowFirst ? 0 : GetItemHeight());
}
