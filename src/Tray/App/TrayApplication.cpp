#include "Tray/App/TrayApplication.h"

#include <exception>

#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/FormKit.h"
#include "Graphics/KivBitmaps.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivLinkMediaSettings.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/Power/Power.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"
#include "Tray/App/SWVersion.h"
#include "Tray/App/TrayPopupMenu.h"
#include "Tray/Mirror/WebFavoriteMonitor.h"
#include "Tray/Sync/SyncServer.h"

namespace {

// Timers of the form's window, one-shot each: KivTray's single timer object
// with its four callbacks.
constexpr uintptr_t BusyCheckTimer = 1;
constexpr uintptr_t RetryTimer = 2;
constexpr uintptr_t ReconnectTimer = 3;
constexpr uintptr_t KeepAliveTimer = 4;

// The PC source programs whose attachment makes State 4.
constexpr std::initializer_list<const char*> PcSources = {"DoDivEzivu", "VoZivIvezu", "PcVideo", "VaZozur",
                                                          "VoRu"};

int32_t IntAt(std::span<const uint8_t> payload, size_t offset) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(payload[offset]) | static_cast<uint32_t>(payload[offset + 1]) << 8 |
        static_cast<uint32_t>(payload[offset + 2]) << 16 | static_cast<uint32_t>(payload[offset + 3]) << 24);
}

std::string DevicePrefix() {
    return ProductNameCode() == 1 ? "KivPort <-> " : "KivPlayer <-> ";
}

}  // namespace

TKivPlayerTrayApplication::TKivPlayerTrayApplication(TComponent* owner, std::vector<std::string> args,
                                                     std::string databaseFolder)
    : TForm(owner), m_Args(std::move(args)), m_DatabaseFolder(std::move(databaseFolder)) {
    Terminate = [] {
        Application().Terminate();
        Platform::PostQuitMessage(0);
    };
    MessageBox = [](const std::string& text) {
        ShowMessageBox(nullptr, "KivTray", text, TMessageBoxKind::Information);
    };
    ShowConnectionDialog = [](TModalForm& dialog) { return dialog.ShowModal(); };
    DisconnectDevice = [](TKivLinkMediaConnectEx& connection) {
        connection.Disconnect();
        return connection.Connected();
    };
    SetCaption("KivPlayer Tray");
}

TKivPlayerTrayApplication::~TKivPlayerTrayApplication() = default;

void TKivPlayerTrayApplication::Initialize() {
    m_TaskbarCreated = Platform::RegisterWindowMessage("TaskbarCreated");
    m_TaskIcon = new TTaskIcon(this);
    m_TaskIcon->SetHint(ProductFriendlyName());
    m_TaskIcon->SetShowHint(true);
    m_TaskIcon->SetTaskIconID(TaskIconId);
    m_TaskIcon->OnClick = TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::IconClick);
    m_TaskIcon->OnRightClick = TRightClickEvent::Bind(this, &TKivPlayerTrayApplication::IconRightClick);
    ShowImage(TTrayIconImage::Normal);
    m_DisconnectOnExit = true;
    m_RetryPending = false;

    // An invisible tool window without frame: no task-bar entry, nothing shown.
    SetBorderStyle(TFormBorderStyle::None);
    SetToolWindow(true);
    SetBounds(0, 0, 0, 0);

    m_Menu = new TTrayPopupMenu(this);
    m_Menu->Add("&Disconnect KivMaster 5",
                TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::DisconnectKivLinkMediaClick));
    m_Menu->Add("&Connect to KivMaster 5",
                TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::ConnectToKivLinkMediaClick));
    m_Menu->Add("-");
    m_ActivityMenu = m_Menu->AddSubMenu("&Activity");
    m_Menu->Add("-");
    m_Menu->Add("&Exit", TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::PopUpExitClick));
    m_ActivityMenu->Add("Start KivPlayer <-> &KivMaster 5",
                        TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::Sync));
    m_ActivityMenu->Add("Cancel &Q.TUNES <-> KivMaster 5",
                        TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::CancelQTunesCopy));
    m_ActivityMenu->Add("Cancel &PHOTO <-> KivMaster 5",
                        TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::CancelPhotoCopy));
    m_ActivityMenu->Items(QTunesMI).Enabled = false;
    m_ActivityMenu->Items(PhotoMI).Enabled = false;
    // The offer puts its item and separator at 0 and 1.
    m_Update = new TSWUpdate(this, m_Menu);

    m_Ipc = std::make_unique<TKivIpc>(nullptr);
    m_Ipc->SetGroupName("KivLinkPC");
    m_Ipc->RegisterClients("Velmor", "KivPlayer.exe");
    m_Ipc->RegisterClients("Tray", "KivTray.exe");
    m_Client = std::make_unique<TKivIpcClient>(nullptr);
    m_Client->SetClientName("Tray");
    m_Client->SetClientTypes("Tray");

    m_DriveAvailable = !IsKivLinkMediaClient() || IsKivLinkMediaDriveAvaliable();

    m_SyncServer = std::make_unique<TSyncServer>(
        *m_Client, m_DatabaseFolder.empty() ? TSyncManager::DefaultDatabaseFolder() : m_DatabaseFolder,
        Handle());
    m_SyncServer->OnSyncStarted = TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::SyncProgress);
    m_SyncServer->OnCopyProgress = TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::SyncProgress);
    m_SyncServer->OnSyncFinished = TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::SyncFinished);
    m_SyncServer->OnUnsyncedTouched = TNotifyEvent::Bind(this, &TKivPlayerTrayApplication::UnsyncedTouched);

    m_Notices.push_back(m_Client->AddCommand(
        "OnOpen", TKivIpcDispatchEvent::Bind(this, &TKivPlayerTrayApplication::OnOpenReceived)));
    m_Notices.push_back(m_Client->AddCommand(
        "OnClose", TKivIpcDispatchEvent::Bind(this, &TKivPlayerTrayApplication::OnCloseReceived)));
    for (const char* progress : {"OnipcFileCopyProgress", "OnipcTagEditProgress"})
        m_Notices.push_back(m_Client->AddCommand(
            progress, TKivIpcDispatchEvent::Bind(this, &TKivPlayerTrayApplication::CopyProgressReceived)));
    m_Client->SetIpc(m_Ipc.get());
    if (!m_Ipc->Open() || !m_Client->GetAttached())
        return;

    bool hidden = false;
    for (const std::string& arg : m_Args) hidden = hidden || AnsiSameText(arg, "HIDDEN");
    m_TaskIcon->SetActive(!hidden);
    SetCaption("");
    m_BusOpened = true;

    SetProductMode(ProductType() == 2);
    NotifyEveryone("OnOpen", "", 1);
    m_Menu->Items(ActivityMI).Caption = "&" + GetString(TTextId::TrayActivity);
    m_Menu->Items(PopUpExit).Caption = "&" + GetString(TTextId::TrayExit);
}

void TKivPlayerTrayApplication::BeforeDestruction() {
    m_Destroying = true;
    for (uintptr_t timer : {BusyCheckTimer, RetryTimer, ReconnectTimer, KeepAliveTimer}) CancelTimer(timer);
    if (m_Client && m_Client->GetAttached()) {
        NotifyTo("Velmor", "Close");
        NotifyEveryone("OnClose", "", 1);
    }
    FreeSac(true);
    m_FavoritesMonitor.reset();
    if (m_Connection) {
        try {
            if (m_DisconnectOnExit)
                m_Connection->Disconnect();
        } catch (const std::exception& error) {
            DWriteLn(this, std::string("Disconnect at exit: ") + error.what());
        }
        m_Connection.reset();
    }
    for (TKivIpcCommandItem* item : m_Notices) item->OnDispatch = nullptr;
    m_SyncServer.reset();
    m_Client.reset();
    m_Ipc.reset();
    TForm::BeforeDestruction();
}

// ---- bus helpers ------------------------------------------------------------------

bool TKivPlayerTrayApplication::Attached(const char* name) {
    return m_Ipc && m_Ipc->GetActive() && m_Ipc->IsClientAttached(m_Ipc->NameToId(name));
}

bool TKivPlayerTrayApplication::AnyAttached(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (Attached(name))
            return true;
    return false;
}

bool TKivPlayerTrayApplication::PcSourceAttached() {
    return AnyAttached(PcSources);
}

bool TKivPlayerTrayApplication::ReadProgress(const char* client, const char* property, int32_t& first,
                                             int32_t& second) {
    void* data = nullptr;
    uint32_t size = 0;
    if (!m_Ipc->GetProperty(m_Ipc->NameToId(client), m_Ipc->NameToId(property), data, size))
        return false;
    const bool whole = data && size == 8;
    if (whole) {
        std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), size);
        first = IntAt(bytes, 0);
        second = IntAt(bytes, 4);
    }
    TKivIpc::FreeData(data);
    return whole;
}

void TKivPlayerTrayApplication::NotifyTo(const char* client, const char* command, const std::string& text) {
    if (m_Client && m_Client->GetAttached())
        m_Client->NotifyString(m_Ipc->NameToId(client), m_Ipc->NameToId(command), text);
}

void TKivPlayerTrayApplication::NotifyEveryone(const char* command, const void* data, uint32_t size) {
    if (m_Client && m_Client->GetAttached())
        m_Client->Notify(0, m_Ipc->NameToId(command), data, size);
}

// ---- states, icon, hint -------------------------------------------------------

void TKivPlayerTrayApplication::ShowImage(TTrayIconImage image) {
    // Image n of the state icons is the image list's icon 0, 2, 3, 1.
    static const char* const Names[] = {"SUITE_32", "STATE0_32", "STATE2_32", "STATE3_32", "STATE1_32"};
    m_Image = image;
    if (!m_TaskIcon)
        return;
    try {
        if (!m_Icons)
            m_Icons = CreateAssetCollection(this, "TrayIcons");
    } catch (const std::exception& error) {
        DWriteLn(this, std::string("Tray icons: ") + error.what());
    }
    m_TaskIcon->SetIcon(LoadTaskIconImage(m_Icons, Names[static_cast<int>(image)]));
}

void TKivPlayerTrayApplication::ShowNormal() {
    if ((m_SyncServer && m_SyncServer->IsSyncing()) || m_CopyState == 1) {
        ShowImage(TTrayIconImage::Busy);
        return;
    }
    ShowImage(TTrayIconImage::Normal);
    if (m_TaskIcon)
        m_TaskIcon->SetHint(ProductFriendlyName());
}

void TKivPlayerTrayApplication::SetMenuEnabling() {
    if (!m_Menu)
        return;
    const bool connected = m_State == TTrayState::Connected;
    const bool disconnected = m_State == TTrayState::Disconnected;
    m_Menu->Items(DisconnectKivLinkMedia).Enabled = connected;
    m_Menu->Items(ConnectToKivLinkMedia).Enabled = disconnected;
    m_Menu->Items(ActivityMI).Enabled =
        m_State != TTrayState::Disconnected && m_State != TTrayState::Exiting && m_State != TTrayState::None;
}

void TKivPlayerTrayApplication::SetState(TTrayState state) {
    const TTrayState previous = m_State;
    m_State = state;
    if ((state == TTrayState::Connecting || state == TTrayState::Disconnected ||
         state == TTrayState::Exiting) &&
        m_Menu) {
        m_Menu->Items(UpdateNowMenuItem).Visible = false;
        m_Menu->Items(SeparatorMenuItem2).Visible = false;
    }
    SetMenuEnabling();
    switch (state) {
        case TTrayState::Connecting:
            ShowImage(TTrayIconImage::Connecting);
            break;
        case TTrayState::Disconnected:
            ShowImage(TTrayIconImage::Disconnected);
            break;
        case TTrayState::Exiting: {
            ShowImage(TTrayIconImage::Exiting);
            // The colour lists' change log of this PC on the device; only on a
            // drive that names the share, never a path relative to nowhere.
            const char drive = GetKivLinkMediaDrive();
            if (drive != 0 && !GetKivLinkMediaPath().empty()) {
                const std::string native =
                    KivNativePath(std::string(1, drive) + ":\\System\\ColoredChangeLog.kiv");
                if (!native.empty())
                    Platform::DeleteNativeFile(native);
            }
            break;
        }
        case TTrayState::Connected:
            ShowNormal();
            if (previous != TTrayState::Connected && previous != TTrayState::PcSource && m_SyncServer) {
                if (Attached("VaZozur"))
                    m_SyncServer->MarkNoticeDue(TSyncSection::Photo);
                else if (Attached("DoDivEzivu"))
                    m_SyncServer->MarkNoticeDue(TSyncSection::Music);
                m_SyncServer->StartSync();
            }
            break;
        case TTrayState::PcSource:
            ShowNormal();
            break;
        case TTrayState::None:
            break;
    }
}

std::string TKivPlayerTrayApplication::HintText() {
    const std::string product = GetProductName();
    std::string line1;
    if (m_SyncServer && m_SyncServer->IsSyncing())
        line1 = "Activity: \n\r" + Format(DevicePrefix() + product + ": %d%%", {m_SyncServer->Progress()});
    std::string line2;
    int32_t first = 0;
    int32_t second = 0;
    // Each browser's own progress: with both attached, KivPhoto's copy is
    // shown too, not hidden behind the music browser's.
    if (Attached("DoDivEzivu") &&
        ((ReadProgress("DoDivEzivu", "ipcFileCopyProgress", first, second) && first == 1) ||
         (ReadProgress("DoDivEzivu", "ipcTagEditProgress", first, second) && first == 4)))
        line2 = "\n\r" + Format("Q.Tunes <-> " + product + ": %d%%", {second});
    if (Attached("VaZozur") && ReadProgress("VaZozur", "ipcFileCopyProgress", first, second) && first == 1)
        line2 += "\n\r" + Format("Photo <-> " + product + ": %d%%", {second});
    return line1 + line2;
}

void TKivPlayerTrayApplication::UpdateHint() {
    if (m_TaskIcon)
        m_TaskIcon->SetHint(HintText());
}

// ---- menu -------------------------------------------------------------------------

void TKivPlayerTrayApplication::MenuPopup() {
    const std::string product = GetProductName();
    m_Menu->Items(DisconnectKivLinkMedia).Caption = Format(GetString(TTextId::TrayDisconnect), {product});
    m_Menu->Items(ConnectToKivLinkMedia).Caption = Format(GetString(TTextId::TrayConnect), {product});
    // The submenu opens by pointing, without a click of its own: it is made
    // ready with the menu.
    ActivityMIClick(this);
}

void TKivPlayerTrayApplication::ActivityMIClick(TObject*) {
    const std::string product = GetProductName();
    TTrayMenuItem& sync = m_ActivityMenu->Items(SyncMI);
    TTrayMenuItem& qtunes = m_ActivityMenu->Items(QTunesMI);
    TTrayMenuItem& photo = m_ActivityMenu->Items(PhotoMI);
    sync.Caption = Format(GetString(TTextId::TraySyncItem), {product});
    qtunes.Caption = Format(GetString(TTextId::TrayCancelQTunes), {product});
    photo.Caption = Format(GetString(TTextId::TrayCancelPhoto), {product});
    sync.Enabled = qtunes.Enabled = photo.Enabled = false;
    if (m_State != TTrayState::Connected && m_State != TTrayState::PcSource)
        return;
    sync.Enabled = true;
    const bool syncing = m_SyncServer && m_SyncServer->IsSyncing();
    sync.Caption =
        GetString(syncing ? TTextId::TraySyncStop : TTextId::TraySyncStart) + " " + DevicePrefix() + product;
    int32_t first = 0;
    int32_t second = 0;
    // Each cancel item follows its own browser, so a photo copy can be
    // cancelled while the music browser is attached too.
    qtunes.Enabled = Attached("DoDivEzivu") &&
                     ReadProgress("DoDivEzivu", "ipcFileCopyProgress", first, second) && first == 1;
    photo.Enabled =
        Attached("VaZozur") && ReadProgress("VaZozur", "ipcFileCopyProgress", first, second) && first == 1;
}

void TKivPlayerTrayApplication::CancelQTunesCopy(TObject*) {
    if (Attached("DoDivEzivu"))
        NotifyTo("DoDivEzivu", "ipcCancelFileCopy");
    UpdateHint();
}

void TKivPlayerTrayApplication::CancelPhotoCopy(TObject*) {
    if (Attached("VaZozur"))
        NotifyTo("VaZozur", "ipcCancelFileCopy");
    UpdateHint();
}

void TKivPlayerTrayApplication::Sync(TObject*) {
    RemoveRetry();
    if (!m_DriveAvailable) {
        if (!IsKivLinkMediaDriveAvaliable())
            return;
        m_DriveAvailable = true;
    }
    if (m_SyncServer->IsSyncing())
        m_SyncServer->CancelSync();
    else
        m_SyncServer->StartSync();
}

void TKivPlayerTrayApplication::PopUpExitClick(TObject*) {
    m_DisconnectOnExit = true;
    SetState(TTrayState::Exiting);
    if (m_Client && m_Client->GetAttached()) {
        NotifyTo("Velmor", "Close");
        NotifyEveryone("OnClose", "", 1);
    }
    // The browsers save and leave on "OnClose"; give them about ten seconds.
    for (uint32_t pause : {1000u, 2000u, 3000u, 4000u}) {
        if (!AnyAttached({"DoDivEzivu", "VaZozur", "VoZivIvezu"}))
            break;
        Platform::Clock().Sleep(pause);
    }
    Terminate();
}

// ---- timers ---------------------------------------------------------------------------

void TKivPlayerTrayApplication::ScheduleTimer(uintptr_t id, uint32_t ms) {
    if (Handle())
        Platform::SetTimer(Handle(), id, ms);
}

void TKivPlayerTrayApplication::CancelTimer(uintptr_t id) {
    if (Handle())
        Platform::KillTimer(Handle(), id);
}

void TKivPlayerTrayApplication::RemoveRetry() {
    CancelTimer(RetryTimer);
}

void TKivPlayerTrayApplication::TimerFired(uintptr_t id) {
    CancelTimer(id);
    switch (id) {
        case BusyCheckTimer:
            BusyCheck();
            break;
        case RetryTimer:
            RetryUnsynced();
            break;
        case ReconnectTimer:
            ConnectToKivLinkMediaClick(this);
            break;
        case KeepAliveTimer:
            KeepAlive();
            break;
        default:
            break;
    }
}

void TKivPlayerTrayApplication::BusyCheck() {
    if (m_State != TTrayState::PcSource)
        return;
    if (PcSourceAttached())
        ScheduleTimer(BusyCheckTimer, BusyCheckMs);
    else
        SetState(TTrayState::Connected);
}

void TKivPlayerTrayApplication::RetryUnsynced() {
    if (!m_DriveAvailable) {
        if (!IsKivLinkMediaDriveAvaliable()) {
            ScheduleTimer(RetryTimer, RetryMs);
            return;
        }
        m_DriveAvailable = true;
    }
    // The server never answers "ipcSyncCommand": a notice to the own client
    // takes the same path without waiting on itself.
    const std::vector<uint8_t> record = SyncRecords::WriteCommand(
        {1, static_cast<int32_t>(TSyncCommandKind::RetryUnsynced), 1, std::string(), std::string()});
    if (m_Client && m_Client->GetAttached())
        m_Client->Notify(m_Client->GetNameId(), m_Ipc->NameToId("ipcSyncCommand"), record.data(),
                         static_cast<uint32_t>(record.size()));
}

// ---- sync server events (posted to this thread by the server) --------------------

void TKivPlayerTrayApplication::SyncProgress(TObject*) {
    if (m_State == TTrayState::Connecting || m_State == TTrayState::Disconnected ||
        m_State == TTrayState::Exiting)
        return;
    UpdateHint();
    ShowImage(TTrayIconImage::Busy);
}

void TKivPlayerTrayApplication::SyncFinished(TObject*) {
    if (m_CopyState != 1 && m_CopyState != 4) {
        if (m_TaskIcon)
            m_TaskIcon->SetHint(ProductFriendlyName());
        if (m_State != TTrayState::Connecting && m_State != TTrayState::Disconnected &&
            m_State != TTrayState::Exiting)
            ShowNormal();
    }
    if (!m_Sac)
        return;
    if (m_SyncServer->TakeDueNotice(TSyncSection::Music)) {
        m_Sac->Notify("NetMusicFileCollection");
        if (Attached("DoDivEzivu"))
            NotifyTo("DoDivEzivu", "ipcSynchronizationFinished");
    }
    if (m_SyncServer->TakeDueNotice(TSyncSection::Photo)) {
        m_Sac->Notify("PhotoFileCollection");
        if (Attached("VaZozur"))
            NotifyTo("VaZozur", "ipcSynchronizationFinished");
    }
}

void TKivPlayerTrayApplication::UnsyncedTouched(TObject*) {
    RemoveRetry();
}

// ---- bus notices ------------------------------------------------------------------------

void TKivPlayerTrayApplication::OnOpenReceived(TObject*, PKivIpcMessage message) {
    std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
    if (payload.size() < 12 || IntAt(payload, 4) != 1 || !m_NetworkMode)
        return;
    const std::string sender = m_Ipc->IdToName(message->Sender);
    bool source = false;
    for (const char* name : PcSources) source = source || AnsiSameText(sender, name);
    if (!source)
        return;
    CancelTimer(BusyCheckTimer);
    if (m_State == TTrayState::Connected)
        SetState(TTrayState::PcSource);
}

void TKivPlayerTrayApplication::OnCloseReceived(TObject*, PKivIpcMessage message) {
    std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
    if (payload.size() < 4 || IntAt(payload, 0) != 1 || !m_NetworkMode || m_State != TTrayState::PcSource)
        return;
    const std::string sender = m_Ipc->IdToName(message->Sender);
    bool source = false;
    for (const char* name : PcSources) source = source || AnsiSameText(sender, name);
    if (source)
        ScheduleTimer(BusyCheckTimer, BusyCheckMs);
}

void TKivPlayerTrayApplication::CopyProgressReceived(TObject*, PKivIpcMessage message) {
    std::span<const uint8_t> payload = KivIpcLayout::MessagePayload(message);
    if (payload.size() <= 7 || (m_State != TTrayState::Connected && m_State != TTrayState::PcSource))
        return;
    m_CopyState = IntAt(payload, 0);
    m_CopyPercent = IntAt(payload, 4);
    if (m_CopyState != 2 && m_CopyState != 5) {
        UpdateHint();
        ShowImage(TTrayIconImage::Busy);
    } else if (m_SyncServer->IsSyncing()) {
        UpdateHint();
    } else {
        m_TaskIcon->SetHint(ProductFriendlyName());
        ShowNormal();
    }
}

// ---- icon -----------------------------------------------------------------------------------

void TKivPlayerTrayApplication::IconClick(TObject*) {
    if (m_Destroying || !m_Ipc || !m_Ipc->GetActive())
        return;
    if (Attached("Velmor"))
        NotifyTo("Velmor", "Show");
    else
        m_Ipc->StartClient("Velmor", "", 30000);
}

void TKivPlayerTrayApplication::IconRightClick(TObject*, TTaskIconPoint pos) {
    if (m_Destroying)
        return;
    MenuPopup();
    m_Menu->Popup(pos.x, pos.y);
}

// ---- window procedure ---------------------------------------------------------------------

void TKivPlayerTrayApplication::ForwardKey(const Platform::TMessage& message) {
    Platform::Windowing::TBackend& backend = Platform::Windowing::Backend();
    const auto window = backend.FindWindow("TKivLinkApplication", "");
    if (window)
        backend.PostWindowMessage(window, message.Msg, message.WParam, message.LParam);
}

void TKivPlayerTrayApplication::WndProc(Platform::TMessage& message, bool& handled) {
    handled = true;
    if (m_TaskbarCreated != 0 && message.Msg == m_TaskbarCreated) {
        if (m_TaskIcon)
            m_TaskIcon->Reinstall();
        return;
    }
    switch (message.Msg) {
        case WM_TERMINATE:
            Terminate();
            return;
        case WM_KEYDOWN:
            ForwardKey(message);
            return;
        case WM_PASSWORDNEEDED:
            PasswordNeeded();
            return;
        case WM_ADDRESSNEEDED:
            AddressNeeded();
            return;
        case WM_CONNECTIONLOST:
            ConnectionLost();
            return;
        case Platform::WM_POWERBROADCAST:
            PowerBroadcast(message.WParam);
            return;
        case WM_PRODUCTTYPECHANGED: {
            const bool network = (message.WParam & 0xFF) == 2;
            if (m_NetworkMode != network)
                SetProductMode(network);
            return;
        }
        case WM_UNSYNCEDFILES:
            ScheduleTimer(RetryTimer, RetryMs);
            return;
        case Platform::WM_ENDSESSION:
            m_DisconnectOnExit = false;
            message.Result = 0;
            return;
        case Platform::WM_QUERYENDSESSION:
            // The session ends: leave the loop; the program then frees the form in
            // order (never from inside its own handler).
            message.Result = 1;
            m_DisconnectOnExit = false;
            Terminate();
            return;
        case Platform::WM_TIMER:
            TimerFired(static_cast<uintptr_t>(message.WParam));
            return;
        default:
            handled = false;
            TForm::WndProc(message, handled);
    }
}
