#include "Player/App/KivPlayerMain.h"

#include <string>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Power/Power.h"
#include "Player/App/KivLinkApplication.h"
#include "SharedIpc/KivIPC.h"
#include "SharedIpc/KivPlayerIpc.h"

int KivPlayerMain(int argc, char** argv) {
    // First, before any thread starts: the power service blocks SIGTERM for
    // every thread and hands it to the main form as the session's end.
    Platform::TPowerService& power = Platform::PowerService();
    KivPlayerIpcInitialize();
    if (!TKivIpc::LockInstance(0)) {
        KivPlayerIpcFinalize();
        return 0;
    }
    LoadKivDriveSettings();
    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
    InitializeApplicationGlobal(params);
    Platform::Gdi::InstallTextEngine();

    // The relaunch through the suite's launcher happens only for an
    // administrator whose compatibility flags were removed; the query
    // answers false here.
    if (IsUserAnAdmin() && RemoveCompatibilityLayers()) {
        KivPlayerIpcFinalize();
        return 0;
    }
    bool migrated = false;
    if (NeedsClientMigration()) {
        MigrateClientInstallation();
        migrated = true;
    }
    if (migrated && !IsClientNoticeShown())
        ShowClientNotice(false);
    ShowUpdateNotice(true);

    Application().SetParams(params);
    TKivLinkApplication::TOptions options;
    options.Params = params;
    auto* form = TForm::Create<TKivLinkApplication>(nullptr, options);
    form->FormCreate();
    if (Application().ShowMainForm && !Application().Terminated()) {
        form->ShowWithoutActivation();
        power.SetNotifyWindow(form->Handle());
        Platform::RunMessageLoop();
        power.SetNotifyWindow(0);
    }
    // Gone already only when something freed it from inside the loop.
    if (Application().MainForm() == form)
        TObject::Free(form);
    KivPlayerIpcFinalize();
    return 0;
}
