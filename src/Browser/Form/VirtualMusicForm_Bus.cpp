// TVirtualMusicForm: the form's side of the bus commands that are not keys.

#include "Browser/Form/VirtualMusicForm.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "KivMediaCommunication/KivUtils.h"

void TVirtualMusicForm::IpcOpen(TObject*) {}
void TVirtualMusicForm::ToggleDisplayMode(TObject*, bool, bool) {}
void TVirtualMusicForm::StartPlayingIfIdle() {}
void TVirtualMusicForm::DoInitializePlaying(bool) {}
void TVirtualMusicForm::ShowStartView() {}
void TVirtualMusicForm::IpcDeactivateSound(TObject*) {}
void TVirtualMusicForm::DoDeactivateSound() {}

void TVirtualMusicForm::IpcClose(TObject*) {
    DWriteLn("[DEFECT] IpcClose: TVirtualMusicForm Called");
    if (!m_KeysEnabled || m_Closing)
        return;
    if (m_IpcSource)
        m_IpcSource->SetOpened(0);
    PostCloseRequest();
}

void TVirtualMusicForm::DoIpcClose() {}

void TVirtualMusicForm::IpcDestroy(TObject*) {
    if (!m_KeysEnabled || m_Closing)
        return;
    if (m_IpcSource)
        m_IpcSource->SetOpened(0);
    PostCloseRequest();
}

void TVirtualMusicForm::DoIpcDestroy() {}
void TVirtualMusicForm::IpcReactivate(TObject*, int32_t, std::span<const uint8_t>) {}
void TVirtualMusicForm::DoReactivate(TObject*, int32_t, std::span<const uint8_t>) {}
void TVirtualMusicForm::IpcHide(TObject*, std::span<const uint8_t>, int32_t&) {}
void TVirtualMusicForm::EnterBusyState(TObject*, std::span<const uint8_t>, int32_t&) {}
void TVirtualMusicForm::DoMinimize(TObject*) {}
void TVirtualMusicForm::IpcAudioVideo(TObject*, std::span<const uint8_t>) {}
void TVirtualMusicForm::DoAudioVideo(TObject*, std::span<const uint8_t>) {}
void TVirtualMusicForm::DoOverScanChanged(TObject*, std::span<const uint8_t>) {}
void TVirtualMusicForm::SetDisplayTimeout(TObject*, bool) {}
void TVirtualMusicForm::ClearDisplayTimeout(TObject*, int64_t, intptr_t) {}
void TVirtualMusicForm::StartDatabaseUpdate(TObject*, int32_t, int32_t, int32_t, uint32_t) {}
void TVirtualMusicForm::RunDatabaseUpdate() {}
void TVirtualMusicForm::IpcSiblingSource(TObject*, uint32_t) {}
void TVirtualMusicForm::StartPlayingCallback(TObject*, int64_t, intptr_t) {}
void TVirtualMusicForm::IpcPause(TObject*, int32_t, int32_t, int32_t) {}
void TVirtualMusicForm::IpcOverScanChanged(TObject*, std::span<const uint8_t>) {}
void TVirtualMusicForm::IpcDisplayTimeout(TObject*, bool) {}
void TVirtualMusicForm::ResetViewsForClose() {}
void TVirtualMusicForm::DatabaseUpdateRequested(TObject*, std::span<const uint8_t>) {}
