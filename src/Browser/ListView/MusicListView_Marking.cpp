// TMusicListView: the marked rows, the multi-selection that drag and drop and
// the pop-up menus work on. Compound changes hold OnMarkChange back with
// MarkLock and report once at the end.

#include <algorithm>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Format.h"

void TMusicListView::NotifyMarkChange() {
    if (OnMarkChange && !m_Destroying)
        OnMarkChange(this);
}

void TMusicListView::MarkItem(TMusicListViewItem* item, EMarkNotify notify, EMarkScope scope) {
    if (!item || item->IsMarked())
        return;
    ++MarkLock;
    if (item->DbId().FileId == -1) {
        // A group entry stands alone.
        UnmarkAll();
    } else if (scope == EMarkScope::SameParentOnly) {
        const std::vector<TMusicListViewItem*> marked = MarkedItems;
        for (auto it = marked.rbegin(); it != marked.rend(); ++it)
            if ((*it)->GetParent() != item->GetParent())
                UnmarkItem(*it);
    }
    item->SetMarked(true);
    --MarkLock;
    if (notify == EMarkNotify::Notify && MarkLock == 0)
        NotifyMarkChange();
}

void TMusicListView::UnmarkItem(TMusicListViewItem* item) {
    // Membership, not the look bit: copies of a row (the expand snapshot)
    // carry the look without being marked.
    if (!item || std::find(MarkedItems.begin(), MarkedItems.end(), item) == MarkedItems.end())
        return;
    item->SetMarked(false);
    if (MarkLock == 0)
        NotifyMarkChange();
}

void TMusicListView::UnmarkAll() {
    ++MarkLock;
    while (!MarkedItems.empty()) UnmarkItem(MarkedItems.back());
    --MarkLock;
    if (MarkLock == 0)
        NotifyMarkChange();
}

void TMusicListView::MarkAllSiblings() {
    TMusicListViewItem* group = nullptr;
    if (!MarkedItems.empty()) {
        TMusicListViewItem* first = MarkedItems.front();
        group = first->GetParentItem() ? first->GetParentItem() : first;
    } else {
        group = ActiveGroupItem;
    }
    if (!group)
        return;
    ++MarkLock;
    UnmarkAll();
    for (int32_t i = 0; i < group->GetChildCount(); ++i)
        MarkItem(group->GetChild(i), EMarkNotify::Notify, EMarkScope::SameParentOnly);
    --MarkLock;
    if (MarkLock == 0)
        NotifyMarkChange();
}

TMusicListViewItem* TMusicListView::GetMarkedItem(int32_t index) const {
    if (index < 0 || index >= GetMarkedCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return MarkedItems[size_t(index)];
}
