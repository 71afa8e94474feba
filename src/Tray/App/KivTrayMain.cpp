#include "Tray/App/KivTrayMain.h"

#include <string>
#include <vector>

#include "Platform/Messaging/Messaging.h"
#include "Platform/Power/Power.h"
#include "SharedIpc/KivPlayerIpc.h"
#include "Tray/App/TrayApplication.h"

int KivTrayMain(int argc, char** argv) {
    // First, before any thread starts: the power service blocks SIGTERM for
    // every thread and hands it to the form as the session's end.
    Platform::TPowerService& power = Platform::PowerService();
    KivPlayerIpcInitialize();
    if (!TKivIpc::LockInstance(0)) {
        KivPlayerIpcFinalize();
        return 0;
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    auto* form = new TKivPlayerTrayApplication(nullptr, args);
    form->Initialize();
    if (form->BusOpened()) {
        power.SetNotifyWindow(form->Handle());
        Platform::RunMessageLoop();
        power.SetNotifyWindow(0);
    }
    TObject::Free(form);
    KivPlayerIpcFinalize();
    return 0;
}
