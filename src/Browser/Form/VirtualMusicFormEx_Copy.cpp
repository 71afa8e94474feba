// TVirtualMusicFormEx, continued: the copy run towards the media drive, its
// progress on the bus and the sync batch for the tray agent.

#include "Browser/Form/VirtualMusicFormEx.h"

int32_t CopyRunPercent(int32_t, int32_t, int32_t) {
    return 0;
}

void TVirtualMusicFormEx::QueueFavoriteFilesForDrive() {}

void TVirtualMusicFormEx::QueueItemsForDriveCopy(const TDbIdList&, uint8_t) {}

void TVirtualMusicFormEx::QueueFilesForDriveCopy(const TFileCopyQueue&) {}

void TVirtualMusicFormEx::CopyFileFinished(TObject*) {}

void TVirtualMusicFormEx::CopyProgress(TObject*) {}

void TVirtualMusicFormEx::ApplyFinishedCopies(TObject*, int64_t, intptr_t) {}

void TVirtualMusicFormEx::CopyRunFinished(TObject*) {}

void TVirtualMusicFormEx::CopyQueueIdle(TObject*) {}

void TVirtualMusicFormEx::CopyQueueIdleTimer(TObject*, int64_t, intptr_t) {}

void TVirtualMusicFormEx::FileInformationArrived(TObject*) {}

void TVirtualMusicFormEx::RefreshListIfShowing(TMusicListViewEx* pane, const TDbIdList& entries) {
    TVirtualMusicForm::RefreshListIfShowing(pane, entries);
}

void TVirtualMusicFormEx::SendSyncBatch() {}
