// TVirtualMusicForm: the Menu key, the colour keys and the digit keys, the
// timers they use and the menu entries of the base form.

#include "Browser/Form/VirtualMusicForm.h"

bool TVirtualMusicForm::AppendColourNumberDigit(TObject*, int32_t, int32_t, int32_t) {
    return false;
}
void TVirtualMusicForm::PostListOptions(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::ShowListOptions() {}
void TVirtualMusicForm::DoMenu(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::ToggleListDisplay(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::JumpToRoot(uint8_t, bool) {}
void TVirtualMusicForm::ColourTimerFired(int32_t) {}
void TVirtualMusicForm::ShowMenu() {}
void TVirtualMusicForm::IpcBlue(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::DoBlueAction(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::IpcGreen(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::DoGreenAction(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::IpcRed(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::DoRedAction(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::IpcYellow(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::DoYellowAction(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::PlayFromBlue(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::PlayFromGreen(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::PlayFromRed(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::PlayFromYellow(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::IpcDigit(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::DoAlbumKeyJump(TObject*, int32_t, int32_t, int32_t) {}
int32_t TVirtualMusicForm::GetMenuButtonState(int32_t) {
    return 0;
}
void TVirtualMusicForm::ExecuteMenuButton(int32_t) {}
void TVirtualMusicForm::CommitColourNumber(int32_t) {}
void TVirtualMusicForm::KeyListOptions(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::CloseMenu() {}
void TVirtualMusicForm::ScheduleMenu(int32_t) {}
void TVirtualMusicForm::CancelMenuTimer() {}
bool TVirtualMusicForm::IsMenuTimerPending() const {
    return false;
}
void TVirtualMusicForm::ScheduleColourAction(int32_t, int32_t) {}
void TVirtualMusicForm::CancelColourTimer() {}
bool TVirtualMusicForm::IsColourTimerPending() const {
    return false;
}
bool TVirtualMusicForm::IsColourTimerPendingEx(int32_t) const {
    return false;
}
void TVirtualMusicForm::ScheduleNumberEntry(int32_t, int32_t) {}
void TVirtualMusicForm::CancelNumberEntryTimer() {}
bool TVirtualMusicForm::IsNumberEntryTimerPending() const {
    return false;
}
bool TVirtualMusicForm::IsNumberEntryTimerPendingEx(int32_t) const {
    return false;
}
void TVirtualMusicForm::ShowHeaderNotice(TMusicListViewEx*, int32_t) {}
void TVirtualMusicForm::HeaderNoticeTimer(TObject*, int64_t, intptr_t) {}
void TVirtualMusicForm::ColourKey(uint32_t, int32_t, int32_t, int32_t, const std::function<void()>&,
                                  const std::function<void()>&) {}
void TVirtualMusicForm::ColourHeld(int32_t, int32_t, int32_t, int32_t) {}
int32_t TVirtualMusicForm::ColourListCount(int32_t) {
    return 0;
}
void TVirtualMusicForm::MenuTimerCallback(TObject*, int64_t, intptr_t) {}
void TVirtualMusicForm::ColourTimerCallback(TObject*, int64_t, intptr_t) {}
void TVirtualMusicForm::NumberEntryTimerCallback(TObject*, int64_t, intptr_t) {}
void TVirtualMusicForm::CopySelectionToListB() {}
void TVirtualMusicForm::StartCarry() {}
void TVirtualMusicForm::RemoveOrDelete() {}
