// TVirtualMusicForm: what the form does when the user works the list panes:
// a row clicked, marked rows dragged and dropped on a row, a row renamed in
// place, and the lists' reports about marking, scrolling and fading. The
// events are bound once per pane when the pane is made.

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"

void TVirtualMusicForm::BindPaneEvents(TMusicListViewEx*, bool) {}
void TVirtualMusicForm::ButtonDragEnter(TObject* sender, TKivBitmap*, TKivBitmap*) {
    ToggleButtonDown(sender);
}
void TVirtualMusicForm::ButtonDragLeave(TObject* sender, TKivBitmap*, TKivBitmap*) {
    ReleaseButton(sender);
}
void TVirtualMusicForm::ButtonDragDrop(TObject* sender, TKivBitmap* other, TMouseButton, TShiftState, int32_t,
                                       int32_t, int32_t, int32_t) {
    DragOverMainImage(sender, other);
}
void TVirtualMusicForm::ActivateListItem(TObject*, TShiftState, int32_t, int32_t) {}
void TVirtualMusicForm::DragStarted(TObject*) {}
void TVirtualMusicForm::DragEnded(TObject*) {}
void TVirtualMusicForm::DropOnItem(TObject*, TMusicListViewItem*, bool, TMusicListView*) {}
void TVirtualMusicForm::DropReorder(const TDbIdList&, const TDbId&, TDbIdList&) {}
void TVirtualMusicForm::DropAdd(const TDbIdList&, const TDbId&, TDbIdList&) {}
void TVirtualMusicForm::GetEditText(TObject*, TMusicListViewItem*, std::string&) {}
void TVirtualMusicForm::ItemRenamed(TObject*, TMusicListViewItem*, std::string&) {}
void TVirtualMusicForm::LeaveKeyboardState() {}
void TVirtualMusicForm::CanDragItem(TObject*, TMusicListViewItem*, bool&) {}
void TVirtualMusicForm::HasNoHiddenItems(TObject*, TMusicListViewItem*, TKivBitmap*, bool&) {}
void TVirtualMusicForm::HasValidItem(TObject*, TMusicListViewItem*, bool&) {}
void TVirtualMusicForm::MarksChanged(TObject*) {}
void TVirtualMusicForm::ScrollStateChanged(TObject*) {}
void TVirtualMusicForm::FadeOutStep(TObject*, int32_t, int32_t) {}
void TVirtualMusicForm::ConfirmDeleteSelected() {}
