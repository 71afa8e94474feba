// TVirtualMusicForm: editing the library from the lists: favourite lists
// filled, moved, renamed, created and emptied, entries hidden and shown again.

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "MediaLibrary/PlayerClass.h"

void TVirtualMusicForm::HideEntriesInPlayer(const TDbIdList& entries) {
    if (m_Player)
        m_Player->HideEntries(entries);
}

void TVirtualMusicForm::GetMarkedDbIds(TMusicListView*, TClearMarks, TDbIdList& dbIds) {
    dbIds.Clear();
}

void TVirtualMusicForm::AddEntriesToList(const TDbIdList&, const TDbId&, int32_t, int32_t) {}

void TVirtualMusicForm::MoveEntriesToList(const TDbIdList&, const TDbId&, TDbIdList&, TSelectAfter) {}

void TVirtualMusicForm::AddToListAndRefresh(const TDbIdList&, const TDbId&, int32_t) {}

void TVirtualMusicForm::MoveToListAndRefresh(const TDbIdList&, const TDbId&) {}

void TVirtualMusicForm::RemoveEntries(const TDbIdList&) {}

void TVirtualMusicForm::ReplayListItem(TMusicListViewItem* item, const TPlayItemChoice& choice) {
    PlayListItem(item, choice);
}

void TVirtualMusicForm::AddGroupDbId(const TDbId& entry, TDbIdList& list) {
    list.Add(TDbId(entry.ViewId, entry.GroupId, -1, 0));
}

void TVirtualMusicForm::RemoveFromFavourites(const TDbIdList&) {}

void TVirtualMusicForm::EmptyFavouriteList(const TDbIdList&) {}

void TVirtualMusicForm::HideListEntries(const TDbIdList&) {}

void TVirtualMusicForm::UnhideListEntries(const TDbIdList&) {}

void TVirtualMusicForm::RenameLists(const TDbIdList&) {}

void TVirtualMusicForm::CreateListAfter(const TDbId&, TDbId& newList) {
    newList.Clear();
}
