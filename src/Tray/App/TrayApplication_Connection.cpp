// TKivPlayerTrayApplication, continued: the connection to the music centre,
// the centre's notices through the Sac, and sleep and resume.

#include <exception>

#include "Graphics/FormKit.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivLinkMediaSettings.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Classes/Format.h"
#include "Platform/Power/Power.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Text/TextUtils.h"
#include "Tray/App/EnterIPForm.h"
#include "Tray/App/EnterPasswordForm.h"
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

void TKivPlayerTrayApplication::ConnectedEvent(TObject*) {
    DeviceConnected();
}

void TKivPlayerTrayApplication::ConnectionLostEvent(TObject*) {
    Platform::PostMessage(Handle(), WM_CONNECTIONLOST, 0, 0);
}

void TKivPlayerTrayApplication::DisconnectedByDeviceEvent(TObject*) {
    if (m_State == TTrayState::Connected)
        DisconnectKivLinkMediaClick(this);
}

void TKivPlayerTrayApplication::DeviceReappearedEvent(TObject*) {
    if (m_State != TTrayState::Disconnected)
        return;
    const uint8_t kind = IdentifiyProductConnected(m_Connection->Drive);
    if (kind == 0 || kind == 1 || kind == 3)
        ConnectToKivLinkMediaClick(this);
}

void TKivPlayerTrayApplication::PasswordNeededEvent(TObject*) {
    Platform::PostMessage(Handle(), WM_PASSWORDNEEDED, 0, 0);
}

void TKivPlayerTrayApplication::AddressNeededEvent(TObject*) {
    Platform::PostMessage(Handle(), WM_ADDRESSNEEDED, 0, 0);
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
    using T = TKivPlayerTrayApplication;
    m_Connection->OnConnected = TNotifyEvent::Bind(this, &T::ConnectedEvent);
    m_Connection->OnConnectionLost = TNotifyEvent::Bind(this, &T::ConnectionLostEvent);
    m_Connection->OnDisconnectedByDevice = TNotifyEvent::Bind(this, &T::DisconnectedByDeviceEvent);
    m_Connection->OnDeviceReappeared = TNotifyEvent::Bind(this, &T::DeviceReappearedEvent);
    m_Connection->OnPasswordNeeded = TNotifyEvent::Bind(this, &T::PasswordNeededEvent);
    m_Connection->OnAddressNeeded = TNotifyEvent::Bind(this, &T::AddressNeededEvent);
    std::string server;
    std::string share;
    GetServerInformation(server, share);
    m_Connection->ServerAddress = server;
    m_Connection->ShareName = share;
    m_Connection->ServerName = server;
    m_Connection->Drive = GetKivLinkMediaDrive();
    m_Connection->Retries = 4;
    GetUserInformation(m_Connection->UserName, m_Connection->Password);
    try {
        GetKivLinkMediaIpMacPool(m_Connection->IpPool, m_Connection->MacPool);
    } catch (const std::exception& error) {
        DWriteLn(this, std::string("IP/MAC pool: ") + error.what());
    }
    if (m_Connection->Drive == 0)
        return;
    if (AutoConnectOff()) {
        SetState(TTrayState::Disconnected);
        return;
    }
    SetState(TTrayState::Connecting);
    m_Connection->Connect();
}

void TKivPlayerTrayApplication::DeviceConnected() {
    if (!ValidateMappedDrive(m_Connection->Drive)) {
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
    SetUserInformation(m_Connection->UserName, m_Connection->Password);
    SetServerInformation(
        m_Connection->ServerName.empty() ? m_Connection->ServerAddress : m_Connection->ServerName,
        m_Connection->ShareName);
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
    const char drive = GetKivLinkMediaDrive();
    if (drive == 0)
        return;
    m_Connection->Drive = drive;
    m_Connection->Connect();
}

void TKivPlayerTrayApplication::DisconnectKivLinkMediaClick(TObject*) {
    SetState(TTrayState::Exiting);
    if (!m_Connection)
        return;
    m_FavoritesMonitor.reset();
    FreeSac(true);
    CancelTimer(KeepAliveTimer);
    if (!DisconnectDevice(*m_Connection)) {
        SetState(TTrayState::Disconnected);
        SendConnectionNotice(0);
        return;
    }
    // The connection stayed: back to connected with a fresh channel, and the
    // favourites mirror that a connection keeps running.
    SetState(TTrayState::Connected);
    MakeSac();
    m_Sac->Notify("ClientConnected");
    StartFavoritesMonitor();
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
        // The goodbye ends the channel: no keep-alive, and no centre notice
        // acted on, until the connection is made again.
        FreeSac(true);
        CancelTimer(KeepAliveTimer);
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
    try {
        TKivLinkMediaSac sac(nullptr);
        TKivlinkMediaSacStream value;
        if (!sac.GetProperty("MacIPAdress", value))
            return;
        TSacStringList lines;
        lines.LoadFromStream(value);
        UpdateKivLinkMediaIpMacPool(lines);
    } catch (const std::exception& error) {
        DWriteLn(this, std::string("MacIPAdress: ") + error.what());
    }
}

void TKivPlayerTrayApplication::PasswordNeeded() {
    if (!m_Connection)
        return;
    try {
        auto* dialog = new TEnterPasswordForm(nullptr);
        dialog->SetPosition(TFormPosition::DesktopCenter);
        const int32_t result = ShowConnectionDialog(*dialog);
        const std::string password = dialog->Password();
        if (result == mrOk)
            dialog->StartAnimation();
        TObject::Free(dialog);
        if (result == mrOk) {
            SetState(TTrayState::Connecting);
            m_Connection->Password = password;
            m_Connection->Connect();
            return;
        }
    } catch (const std::exception& error) {
        DWriteLn(this, std::string("Password dialog: ") + error.what());
    }
    SetState(TTrayState::Disconnected);
    m_Connection->SetSearching(false);
}

void TKivPlayerTrayApplication::AddressNeeded() {
    if (!m_Connection)
        return;
    try {
        auto* dialog = new TEnterIPForm(nullptr);
        dialog->SetPosition(TFormPosition::DesktopCenter);
        dialog->ShareNameEdit()->Text = m_Connection->ShareName;
        dialog->ServerNameEdit()->Text = m_Connection->ServerName;
        dialog->UserNameEdit()->Text = m_Connection->UserName;
        if (LastEnteredIP().empty())
            dialog->IpAddressEdit()->Text = m_Connection->IpAddress;
        else if (m_Connection->IpPool.Count() > 0)
            dialog->IpAddressEdit()->Text = m_Connection->IpPool[0];
        const int32_t result = ShowConnectionDialog(*dialog);
        if (result == mrOk) {
            m_Connection->ServerAddress = dialog->AddressChoice() == TAddressChoice::IpAddress
                                              ? dialog->IpAddressEdit()->Text
                                              : dialog->ServerNameEdit()->Text;
            m_Connection->ServerName = dialog->ServerNameEdit()->Text;
            m_Connection->IpAddress = dialog->IpAddressEdit()->Text;
            m_Connection->ShareName = dialog->ShareNameEdit()->Text;
            m_Connection->UserName = dialog->UserNameEdit()->Text;
        }
        TObject::Free(dialog);
        if (result == mrOk) {
            SetState(TTrayState::Connecting);
            m_Connection->Drive = GetKivLinkMediaDrive();
            m_Connection->Connect();
            return;
        }
    } catch (const std::exception& error) {
        DWriteLn(this, std::string("Address dialog: ") + error.what());
    }
    SetState(TTrayState::Disconnected);
    m_Connection->SetSearching(false);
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
        if (name == "MacIPAdress") {
            TSacStringList lines;
            lines.LoadFromStream(stream);
            UpdateKivLinkMediaIpMacPool(lines);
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
