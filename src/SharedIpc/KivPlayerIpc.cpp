#include "SharedIpc/KivPlayerIpc.h"

const TKivIpcProgramRow KivIpcPrograms[KivIpcProgramCount] = {
    {"Velmor;SourceControl", "KivPlayer.exe"},
    {"Tray", "KivTray.exe"},
    {"System", "KivIpcRB.exe"},
    {"SystemConfig", "KivConfig.exe"},
    {"VoRu", "KivVoRu.exe"},
    {"VoRuConfig", "KivVoRuConfig.exe"},
    {"DoDivEzivu", "KivNetMusic.exe"},
    {"VoZivIvezu", "KivNetRadio.exe"},
    {"VaZozur", "KivPhoto.exe"},
    {"ZeVovodadez", "KivNavigator.exe"},
    {"ZoVav", "KivWeb.exe"},
    {"PcVideo", "KivVideo.exe"},
};

size_t RegisterSuitePrograms(TKivIpc& ipc) {
    size_t registered = 0;
    for (const TKivIpcProgramRow& row : KivIpcPrograms)
        if (ipc.RegisterClients(row.ClientNames, row.Program))
            ++registered;
    return registered;
}

void KivPlayerIpcInitialize() {
    TKivIpc::LockInstance(500);
}

void KivPlayerIpcFinalize() {
    TKivIpc::UnlockInstance();
}
