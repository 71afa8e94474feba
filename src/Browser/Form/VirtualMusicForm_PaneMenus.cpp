// TVirtualMusicForm: a row's right-click menu and its choices, the pane
// headers' view selection, the footers' buttons and new lists.

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/ListView/MusicListViewPopupMenu.h"

void TVirtualMusicForm::PreparePopupMenu(TObject*, TMusicListViewItem*) {}

void TVirtualMusicForm::SetPopupEntries(TMusicListViewRightClickMenu*, TMusicListViewItem*,
                                        const std::vector<int32_t>&) {}

void TVirtualMusicForm::PopupClosed(TObject*, TMusicListViewItem*) {}

void TVirtualMusicForm::RunMenuChoice() {}

void TVirtualMusicForm::ExecuteMenuChoice(TMusicListView*, TMusicListViewItem*, const TDbIdList*, int32_t) {}

void TVirtualMusicForm::SetLocationOfEntry(const TDbId&, TDbIdList&, int32_t, int32_t, int32_t) {}

void TVirtualMusicForm::SetLocationOfEntries(const TDbIdList&, TDbIdList&, int32_t, int32_t, int32_t) {}

void TVirtualMusicForm::NextView(TObject*, TShiftState, int32_t, int32_t) {}

bool TVirtualMusicForm::CanSelectView(bool fromMouse, int32_t view) {
    return fromMouse || view != 4;
}

void TVirtualMusicForm::ViewSelected(TObject*) {}

void TVirtualMusicForm::CanShowViewMenu(TObject*, bool& allow) {
    allow = true;
}

void TVirtualMusicForm::DeleteClicked(TObject*, TShiftState, int32_t, int32_t) {}
void TVirtualMusicForm::HideClicked(TObject*, TShiftState, int32_t, int32_t) {}
void TVirtualMusicForm::UnhideClicked(TObject*, TShiftState, int32_t, int32_t) {}
void TVirtualMusicForm::HideEditClicked(TObject*, TShiftState, int32_t, int32_t) {}
void TVirtualMusicForm::HideListClicked(TObject*, TShiftState, int32_t, int32_t) {}
void TVirtualMusicForm::ShowListClicked(TObject*, TShiftState, int32_t, int32_t) {}
void TVirtualMusicForm::ShowEditClicked(TObject*, TShiftState, int32_t, int32_t) {}

void TVirtualMusicForm::CanShowNewMenu(TObject*, bool& allow) {
    allow = false;
}

void TVirtualMusicForm::NewMenuItemChosen() {
    NewPlaylist(nullptr, 0);
}

void TVirtualMusicForm::SetNewMenuCaptions(TMusicListFooter*) {}

void TVirtualMusicForm::NewPlaylist(TObject*, int32_t) {}
