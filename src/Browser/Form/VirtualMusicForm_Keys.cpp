// TVirtualMusicForm: the remote's keys.

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/Pages/FlashPlayer.h"
#include "MediaLibrary/DbId.h"

void TVirtualMusicForm::IpcStepUp(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcStepDown(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcWind(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcRewind(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcStop(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcExit(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcRandom(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcInfo(TObject*, int32_t, int32_t, int32_t) {}
int32_t TVirtualMusicForm::GetKeySenderClass(int32_t) const {
    return 1;
}
bool TVirtualMusicForm::IsDirectListKey(uint32_t, int32_t) {
    return false;
}
void TVirtualMusicForm::ReturnToPlayingList() {}
void TVirtualMusicForm::PageForward(int32_t) {}
void TVirtualMusicForm::PageBack(int32_t) {}
void TVirtualMusicForm::ShowRootList() {}
void TVirtualMusicForm::RefreshListModeSetting() {}
TFlashPlayer* TVirtualMusicForm::GuidePlayer() const {
    return nullptr;
}
bool TVirtualMusicForm::IsKeyAccepted(uint32_t, int32_t, int32_t, int32_t) {
    return false;
}
void TVirtualMusicForm::DoStepUp(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoStepDown(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoWind(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoRewind(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoRewindLong(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoWindLong(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::IpcPlay(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::DoPlay(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoStop(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoExit(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::DoRandom(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::ToggleInfoView() {}
void TVirtualMusicForm::IpcKeyDown(TObject*, const TKivKeyRecord*, bool&) {}
void TVirtualMusicForm::IpcKeyUp(TObject*, const TKivKeyRecord*, bool&) {}
void TVirtualMusicForm::IpcKeyPress(TObject*, const TKivKeyRecord*, bool&) {}
void TVirtualMusicForm::IpcKeyDeadPress(TObject*, const TKivKeyRecord*, bool&) {}
void TVirtualMusicForm::ReadListModeSetting() {}
void TVirtualMusicForm::GetRandomScope(TDbId& entry) {
    entry = TDbId();
}
