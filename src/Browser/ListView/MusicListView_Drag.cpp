// TMusicListView: the list's part in a row drag: its own and its filler's
// drag hooks (a drop below the last row lands on the last row), the drag
// notifications and the pending drop a row records and posts.

#include <algorithm>
#include <vector>

#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// Every live list, so that one going away can be dropped from the pending
// drops of the others. Main thread only, like the lists.
std::vector<TMusicListView*>& Lists() {
    static std::vector<TMusicListView*> lists;
    return lists;
}

}  // namespace

void TMusicListView::RegisterList(TMusicListView* list) {
    Lists().push_back(list);
}

void TMusicListView::ForgetList(TMusicListView* list) {
    std::erase(Lists(), list);
    for (TMusicListView* other : Lists())
        if (other->DropSourceList == list)
            other->DropSourceList = nullptr;
}

void TMusicListView::SetScreenCursor(int16_t cursor) {
    Platform::Windowing::SetProcessCursor(cursor);
}

int16_t TMusicListView::ScreenCursor() {
    return Platform::Windowing::ProcessCursor();
}

void TMusicListView::DoDragStarted() {
    if (OnDragStart)
        OnDragStart(this);
}

void TMusicListView::DoDragEnded() {
    if (OnDragEnd)
        OnDragEnd(this);
    if (auto* image = dynamic_cast<TMusicImage*>(GetControl()))
        image->DragDropFiles().Files().clear();
}

void TMusicListView::DoPendingDrop() {
    if (!DropTarget || !DropSourceList)
        return;
    TMusicListViewItem* target = DropTarget;
    const bool below = DropBelow;
    TMusicListView* source = DropSourceList;
    DropTarget = nullptr;
    DropBelow = false;
    DropSourceList = nullptr;
    if (OnDropOnItem)
        OnDropOnItem(this, target, below, source);
}

void TMusicListView::DoDragEnter(TKivBitmap* other, TKivBitmap* previous) {
    SetScreenCursor(CursorNoCanDo);
    TDisplayListView::DoDragEnter(other, previous);
}

void TMusicListView::DoDragLeave(TKivBitmap* other, TKivBitmap* next) {
    if (!IsEmpty())
        GetItem(0)->CloseInsertGap(TMusicListViewItem::EGapSide::Above,
                                   TMusicListViewItem::EGapMotion::Animate);
    SetScreenCursor(CursorNoCanDo);
    TDisplayListView::DoDragLeave(other, next);
}

void TMusicListView::DoDragDrop(TKivBitmap* other, TMouseButton button, TShiftState shift, int32_t x,
                                int32_t y, int32_t grabX, int32_t grabY) {
    if (!IsEmpty())
        GetItem(0)->DoDragDrop(other, button, shift, x, y, grabX, grabY);
    TDisplayListView::DoDragDrop(other, button, shift, x, y, grabX, grabY);
}

TMusicListViewItem* TMusicListView::LastDropRow() const {
    if (IsEmpty())
        return nullptr;
    TMusicListViewItem* last = GetLastItem();
    if (last->HasChildContainer() && !last->IsChildListEmpty())
        return last->GetLastChild();
    return last;
}

void TMusicListView::FillerDragEnter(TObject* /*sender*/, TKivBitmap* other, TKivBitmap* hovered) {
    if (TMusicListViewItem* row = LastDropRow())
        row->DoDragEnter(other, hovered);
}

void TMusicListView::FillerDragLeave(TObject* /*sender*/, TKivBitmap* other, TKivBitmap* hovered) {
    if (TMusicListViewItem* row = LastDropRow())
        row->DoDragLeave(other, hovered);
}

void TMusicListView::FillerDragDrop(TObject* /*sender*/, TKivBitmap* other, TMouseButton button,
                                    TShiftState shift, int32_t x, int32_t y, int32_t grabX, int32_t grabY) {
    if (TMusicListViewItem* row = LastDropRow())
        row->DoDragDrop(other, button, shift, x, y, grabX, grabY);
}
