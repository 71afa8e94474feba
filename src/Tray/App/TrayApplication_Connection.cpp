// TKivPlayerTrayApplication, continued: the connection to the music centre,
// the centre's notices through the Sac, and sleep and resume.

#include <exception>

#include "Graphics/FormKit.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/Power/Power.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Text/TextUtils.h"
#include "Tray/App/SWVersion.h"
#include "Tray/App/TrayApplication.h"
#include "Tray/App/TrayPopupMenu.h"
#include "Tray/Mirror/WebFavoriteMonitor.h"
#include "Tray/Sync/SyncServer.h"

namespace {

constexpr uintptr_t ReconnectTimer = 3;
constexpr uintptr_t KeepAliveTimer = 4;

// WParam of WM_POWERBROADCAST after a sleep.
constexpr Platform::WPARAM ResumeSuspend = 7;
constexpr Platform::WPARAM ResumeStandby = 8;

// Whether the user turned connecting at start-up off.
bool AutoConnectOff() {
    Platform::TRegistry registry;
    bool value = true;
    return registry.OpenKeyReadOnly("software\\arvelon\\kivplayer\\tray") &&
           registry.TryReadBool("AutoConnectXVM", value) && !value;
}

}  // namespace

// ---- the connection's events ---------------------------------------------------------

void TKivPlayerTrayApplication::ConnectionEvent(TObject*, TKivLinkConnectResult result) {
    switch (result) {
        case TKivLinkConnectResult::Connected:
            DeviceConnected();
            break;
        case TKivLinkConnectResult::Lost:
            Platform::PostMessage(Handle(), WM_CONNECTIONLOST, 0, 0);
            break;
        case TKivLinkConnectResult::NotFound:
            // The centre did not answer: the user may connect again from the menu.
            if (m_State == TTrayState::Connecting)
                SetState(TTrayState::Disconnected);
            break;
    }
}

void TKivPlayerTrayApplication::SetProductMode(bool enabled) {
    m_NetworkMode = enabled;
    m_Menu->Items(UpdateNowMenuItem).Visible = false;
    m_Menu->Items(SeparatorMenuItem2).Visible = false;
    for (int item = DisconnectKivLinkMedia; item <= ActivityMI; ++item) m_Menu->Items(item).Visible = enabled;
    if (!enabled) {
        ShowNormal();
        return;
    }
    if (IsKivLinkMediaDriveAvaliable())
        RefreshIpMacPool();
    if (m_Connection)
        return;
    m_Connection = std::make_unique<TKivLinkMediaConnectEx>(nullptr);
    m_Connection->OnConnect = TKivLinkConnectEvent::Bind(this, &TKivPlayerTrayApplication::ConnectionEvent);
    if (GetKivLinkMediaDrive() == 0)
        return;
    if (AutoConnectOff()) {
        SetState(TTrayState::Disconnected);
        return;
    }
    SetState(TTrayState::Connecting);
    if (!m_Connection->Connect())
        SetState(TTrayState::Disconnected);
}

void TKivPlayerTrayApplication::DeviceConnected() {
    if (!IsKivLinkMediaDriveAvaliable()) {
        if (!m_RetryPending) {
            m_RetryPending = true;
            ScheduleTimer(ReconnectTimer, ReconnectMs);
        } else {
            DriveDialog();
            SetState(TTrayState::Disconnected);
            m_Connection->SetSearching(false);
        }
        return;
    }
    CancelTimer(KeepAliveTimer);
    m_RetryPending = false;
    const uint8_t kind = IdentifiyProductConnected(GetKivLinkMediaDrive());
    const std::string configured = GetProductName();
    bool right = false;
    if (kind == 0 || kind == 1) {
        right = AnsiSameText(configured, "KivMaster 5") || AnsiSameText(configured, "KivSound 5");
        if (right)
            UpdateProductNameString(ProductNameArray[kind]);
    } else if (kind == 3) {
        right = AnsiSameText(configured, "KivMedia 1");
    } else {
        DisconnectKivLinkMediaClick(this);
        MessageBox(GetString(TTextId::TrayProductUnsupported));
        return;
    }
    if (!right) {
        DisconnectKivLinkMediaClick(this);
        MessageBox(
            std::string("The product you have configured to use with this KivPlayer is not correct.\n\r"
                        "Please re-install KivPlayer and select product \"") +
            ProductNameArray[kind] + "\"");
        SetState(TTrayState::Disconnected);
        return;
    }
    RefreshIpMacPool();
    StartFavoritesMonitor();
    MakeSac();
    m_Sac->Notify("ClientConnected");
    ScheduleTimer(KeepAliveTimer, KeepAliveMs);
    SetState(TTrayState::Connected);
    try {
        TKivlinkMediaSacStream versions;
        if (m_Sac->GetProperty("SoftwareVersionsEx", versions))
            m_Update->CheckSoftwareVersions(versions);
    } catch (const std::exception& error) {
        DWriteLn(this, std::string("SoftwareVersionsEx: ") + error.what());
    }
    SendConnectionNotice(1);
    if (PcSourceAttached())
        SetState(TTrayState::PcSource);
}

void TKivPlayerTrayApplication::KeepAlive() {
    if (m_Sac)
        m_Sac->Notify("ClientAlive");
    ScheduleTimer(KeepAliveTimer, KeepAliveMs);
}

void TKivPlayerTrayApplication::ConnectToKivLinkMediaClick(TObject*) {
    if (!m_Connection)
        return;
    SetState(TTrayState::Connecting);
    FreeSac(false);
    if (GetKivLinkMediaDrive() != 0 && !m_Connection->Connect())
        SetState(TTrayState::Disconnected);
}

void TKivPlayerTrayApplication::DisconnectKivLinkMediaClick(TObject*) {
    SetState(TTrayState::Exiting);
    if (!m_Connection)
        return;
    m_FavoritesMonitor.reset();
    FreeSac(true);
    CancelTimer(KeepAliveTimer);
    m_Connection->Disconnect();
    if (!m_Connection->Connected()) {
        SetState(TTrayState::Disconnected);
        SendConnectionNotice(0);
        return;
    }
    // The connection stayed: back to connected with a fresh channel.
    SetState(TTrayState::Connected);
    MakeSac();
    m_Sac->Notify("ClientConnected");
    ScheduleTimer(KeepAliveTimer, KeepAliveMs);
}

void TKivPlayerTrayApplication::ConnectionLost() {
    FreeSac(false);
    m_FavoritesMonitor.reset();
    if (m_State == TTrayState::Connecting || m_State == TTrayState::Connected ||
        m_State == TTrayState::PcSource)
        SetState(TTrayState::Disconnected);
}

void TKivPlayerTrayApplication::PowerBroadcast(Platform::WPARAM event) {
    if (event == Platform::PBT_APMQUERYSUSPEND || event == Platform::PBT_APMQUERYSTANDBY) {
        m_FavoritesMonitor.reset();
        if (m_Sac)
            m_Sac->Notify("ClientDisconnected");
        if (m_Connection) {
            m_ReconnectAfterResume = m_State == TTrayState::Connected || m_State == TTrayState::PcSource;
            m_Connection->Disconnect();
            SetState(TTrayState::Disconnected);
        }
    } else if (event == ResumeSuspend || event == ResumeStandby) {
        if (m_Connection && m_ReconnectAfterResume)
            m_Connection->Connect();
    }
}

// ---- helpers ---------------------------------------------------------------------------

void TKivPlayerTrayApplication::MakeSac() {
    if (m_Sac)
        return;
    m_Sac = std::make_unique<TKivTraySac>(nullptr);
    m_Sac->OnChange = TKivLinkMediaSacChangeEvent::Bind(this, &TKivPlayerTrayApplication::SacChange);
    m_Sac->SubscribeAll();
}

void TKivPlayerTrayApplication::FreeSac(bool sayDisconnected) {
    if (!m_Sac)
        return;
    if (sayDisconnected)
        m_Sac->Notify("ClientDisconnected");
    m_Sac->OnChange = nullptr;
    m_Sac.reset();
}

void TKivPlayerTrayApplication::RefreshIpMacPool() {
    // The address pool belongs to the connection's settings; nothing to keep
    // while the share is reached through the drive table alone.
}

void TKivPlayerTrayApplication::StartFavoritesMonitor() {
    if (m_FavoritesMonitor)
        return;
    try {
        auto monitor = std::make_unique<TWebFavoriteMonitor>();
        monitor->InitialPass();
        monitor->StartWatching();
        m_FavoritesMonitor = std::move(monitor);
    } catch (const std::exception& error) {
        DWriteLn(this, std::string("Favourites mirror: ") + error.what());
    }
}

void TKivPlayerTrayApplication::SendConnectionNotice(int32_t value) {
    NotifyEveryone("KivLinkMediaConnection", &value, sizeof(value));
}

void TKivPlayerTrayApplication::DriveDialog() {
    const std::string product = GetProductName();
    const std::string drive(1, GetKivLinkMediaDrive() ? GetKivLinkMediaDrive() : '?');
    const std::string text = Format(GetString(TTextId::TrayDriveInvalid), {drive, product, product});
    const std::string note = Format(GetString(TTextId::TrayNoteText), {product});
    if (ShowDriveDialog) {
        ShowDriveDialog(text, note);
        return;
    }
    auto* dialog = new TModalForm(nullptr);
    dialog->SetCaption("KivTray");
    dialog->SetBorderStyle(TFormBorderStyle::Dialog);
    dialog->SetClientSize(445, 150);
    dialog->SetPosition(TFormPosition::DesktopCenter);
    dialog->AddLabel({7, 8, 438, 58}, text);
    dialog->AddLabel({7, 68, 44, 105}, GetString(TTextId::TrayNote));
    dialog->AddLabel({48, 68, 298, 105}, note);
    dialog->AddButton({185, 110, 260, 135}, "OK", mrOk, TDefaultButton::Yes);
    dialog->ShowModal();
    TObject::Free(dialog);
}

// ---- the centre's notices -----------------------------------------------------------------

void TKivPlayerTrayApplication::SacChange(TObject*, const std::string& name, TKivlinkMediaSacStream& stream) {
    try {
        if (name == "SoftwareVersionsEx") {
            m_Update->CheckSoftwareVersions(stream);
            return;
        }
        const std::optional<TDeviceFileChange> change =
            ReadDeviceFileChange(name, stream, GetKivLinkMediaPath());
        if (!change)
            return;
        // A file the database does not pair has no PC side to copy to.
        const std::string clientPath = m_SyncServer->FindClientPath(change->DevicePath);
        if (clientPath.empty())
            return;
        const std::vector<uint8_t> record = SyncRecords::WriteCommand(
            {1, static_cast<int32_t>(TSyncCommandKind::FileChanged), static_cast<uint8_t>(change->Section),
             clientPath, change->DevicePath});
        if (m_Client && m_Client->GetAttached())
            m_Client->Notify(m_Client->GetNameId(), m_Ipc->NameToId("ipcSyncCommand"), record.data(),
                             static_cast<uint32_t>(record.size()));
    } catch (const std::exception& error) {
        DWriteLn(this, name + ": " + error.what());
    }
}
