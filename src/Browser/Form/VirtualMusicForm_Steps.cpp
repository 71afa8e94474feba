// TVirtualMusicForm: stepping through the playing sequence: the next or
// previous entry of the playing group, the next or previous group of the
// playing list, a random group.

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"

bool TVirtualMusicForm::IsPositionOutsideActiveList() {
    return !m_CurrentPosition.IsRoot() && m_ActiveListView &&
           m_CurrentPosition.ViewId != m_ActiveListView->ContentDbId.ViewId;
}

bool TVirtualMusicForm::CanShowPositionView(bool inLists) {
    return inLists && !m_CurrentPosition.IsRoot();
}

void TVirtualMusicForm::ShowViewInPaneTv(bool, const TDbId&, bool, TMusicListViewEx*) {}

void TVirtualMusicForm::ShowViewInPanePc(bool, const TDbId&, bool, TMusicListViewEx*) {}

void TVirtualMusicForm::PlayNextEntry(bool, bool, bool, bool, bool, bool, bool, bool, bool) {}

void TVirtualMusicForm::PlayPreviousEntry(bool, bool, bool, bool, bool, bool, bool) {}

void TVirtualMusicForm::PlayNextGroup(bool, bool, bool, bool, bool, bool) {}

void TVirtualMusicForm::PlayPreviousGroup(bool, bool, bool, bool, bool, bool) {}

void TVirtualMusicForm::PlayNextGroupDefault(bool inLists, bool collapseOld, bool expandNew,
                                             bool keepFileCentred, bool scroll, bool animate, int32_t, bool) {
    PlayNextGroup(inLists, collapseOld, expandNew, keepFileCentred, scroll, animate);
}

void TVirtualMusicForm::PlayPreviousGroupDefault(bool inLists, bool collapseOld, bool expandNew, bool fromEnd,
                                                 bool scroll, bool animate, int32_t, bool) {
    PlayPreviousGroup(inLists, collapseOld, expandNew, fromEnd, scroll, animate);
}

void TVirtualMusicForm::PlayRandomGroup(bool, bool, bool, bool, bool, bool) {}
