// Continuation of VirtualMusicForm.h: carrying and moving entries into
// favourite and colour lists by remote keys, delete and remove.

#include "Browser/Form/VirtualMusicForm.h"

void TVirtualMusicForm::DoSelectLong(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DropCarried(TMusicListView*) {}
void TVirtualMusicForm::CancelCarryMode() {}
void TVirtualMusicForm::ColourLongPressAction(int32_t) {}
void TVirtualMusicForm::AddCurrentToColourList(int32_t) {}
void TVirtualMusicForm::MoveToColourList(int32_t) {}
void TVirtualMusicForm::AfterFavouritesRemoved(const TDbIdList&) {}
void TVirtualMusicForm::DeleteSelection(TObject*, int32_t, int32_t) {}
void TVirtualMusicForm::RemoveSelection(TObject*, int32_t, int32_t) {}
void TVirtualMusicForm::AddMarkedToListB(TObject*, int32_t, int32_t) {}
namespace {
constexpr uint32_t AllCommands = 0xFFFFFFFFu;
}  // namespace

void TVirtualMusicForm::KeyDelete(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(AllCommands, origin, extra, phase))
        return;
    RefreshHover();
    DeleteSelection(sender, phase, extra);
}

void TVirtualMusicForm::KeyRemove(TObject* sender, int32_t origin, int32_t extra, int32_t phase) {
    if (!IsKeyAccepted(AllCommands, origin, extra, phase))
        return;
    RefreshHover();
    RemoveSelection(sender, phase, extra);
}
