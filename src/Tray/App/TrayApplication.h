#pragma once
// Unit TrayApplication: TKivPlayerTrayApplication, KivTray's invisible main
// form. It joins the bus "KivLinkPC" as the client "Tray" with the sync
// server, shows the tray icon with its menu and progress hint, keeps the PC
// connected to the music centre (TrayApplication_Connection.cpp), offers
// software updates and ends KivPlayer when it goes.
//
// Connection states (TTrayState) decide the menu's device items, the Activity
// item and the icon:
//   Connecting    disconnect off, connect off, activity on,  "connecting" image
//   Connected     disconnect on,  connect off, activity on,  normal
//   Disconnected  disconnect off, connect on,  activity off, "disconnected" image
//   PcSource      connected while a PC source program runs: all off but activity
//   Exiting       all three off, "exiting" image
// "Normal" is the busy image while a sync runs or a browser copies, else the
// suite's icon with the device's friendly name as hint.
//
// Messages of the form's window: WM_USER+1 terminates; WM_KEYDOWN goes on to
// KivPlayer's main window (class "TKivLinkApplication") in whichever process
// holds it; WM_USER+4/+5/+7 and WM_POWERBROADCAST are the connection's;
// WM_USER+6 a changed product type; WM_USER+8 unsynced files left by a run;
// WM_QUERYENDSESSION / WM_ENDSESSION the session's end. The software update
// offer has its own window (TSWUpdate).
//
// Continued in TrayApplication_Connection.cpp (the device connection, its
// events, the Sac's notices, power) and KivTrayMain.cpp (the program).
//
// Ownership: the form owns every component it makes (icon, menu, update
// offer) and, by unique_ptr, the bus, the sync server, the connection, the
// Sac and the favourites mirror. Thread: main thread; the sync thread reaches
// the form only through the sync server's posted events and WM_USER+8.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/Forms.h"
#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "KivMediaCommunication/KivLinkMediaConnect.h"
#include "SharedIpc/KivIpcClient.h"
#include "Tray/App/TaskIcon.h"
#include "Tray/App/TraySac.h"

class TTrayPopupMenu;
class TSWUpdate;
class TSyncServer;
class TWebFavoriteMonitor;
class TKivBitmaps;
class TModalForm;

enum class TTrayState : uint8_t {
    None = 0,
    Connecting = 1,
    Connected = 2,
    Disconnected = 3,
    PcSource = 4,
    Exiting = 5,
};

// The icon the tray shows: the four images of the state icons and the
// suite's own one.
enum class TTrayIconImage : uint8_t { Normal, Disconnected, Busy, Connecting, Exiting };

// KivTray's connection to the music centre: the package's connection with
// KivTray's event wiring.
class TKivLinkMediaConnectEx : public TKivLinkMediaConnect {
public:
    using TKivLinkMediaConnect::TKivLinkMediaConnect;
};

class TKivPlayerTrayApplication : public TForm {
public:
    // The menu's items, in order; the Activity item's submenu.
    static constexpr int UpdateNowMenuItem = 0;
    static constexpr int SeparatorMenuItem2 = 1;
    static constexpr int DisconnectKivLinkMedia = 2;
    static constexpr int ConnectToKivLinkMedia = 3;
    static constexpr int SeparatorMenuItem = 4;
    static constexpr int ActivityMI = 5;
    static constexpr int SeparatorMenuItem3 = 6;
    static constexpr int PopUpExit = 7;
    static constexpr int SyncMI = 0;
    static constexpr int QTunesMI = 1;
    static constexpr int PhotoMI = 2;

    static constexpr uint32_t TaskIconId = 42424242;
    static constexpr uint32_t WM_TERMINATE = Platform::WM_USER + 1;
    static constexpr uint32_t WM_PASSWORDNEEDED = Platform::WM_USER + 4;
    static constexpr uint32_t WM_ADDRESSNEEDED = Platform::WM_USER + 5;
    static constexpr uint32_t WM_PRODUCTTYPECHANGED = Platform::WM_USER + 6;
    static constexpr uint32_t WM_CONNECTIONLOST = Platform::WM_USER + 7;
    static constexpr uint32_t WM_UNSYNCEDFILES = Platform::WM_USER + 8;
    static constexpr uint32_t WM_KEYDOWN = 0x0100;

    static constexpr uint32_t BusyCheckMs = 2000;
    static constexpr uint32_t RetryMs = 5000;
    static constexpr uint32_t ReconnectMs = 10000;
    static constexpr uint32_t KeepAliveMs = 120000;

    // args: the program's arguments ("HIDDEN" leaves the icon inactive).
    // databaseFolder: the sync database's folder ("" for the media settings'
    // own).
    TKivPlayerTrayApplication(TComponent* owner, std::vector<std::string> args,
                              std::string databaseFolder = std::string());
    ~TKivPlayerTrayApplication() override;
    // FormCreate: everything up to the bus; the rest only when the bus opened.
    void Initialize();
    // The bus opened during Initialize (the message loop is worth running).
    bool BusOpened() const { return m_BusOpened; }
    // FormDestroy.
    void BeforeDestruction() override;

    TTrayState State() const { return m_State; }
    void SetState(TTrayState state);
    TTrayIconImage Image() const { return m_Image; }
    bool NetworkMode() const { return m_NetworkMode; }
    int CopyState() const { return m_CopyState; }

    void UpdateHint();
    // The tray hint's two lines (see UpdateHint).
    std::string HintText();
    void ActivityMIClick(TObject* sender);
    void CancelQTunesCopy(TObject* sender);
    void CancelPhotoCopy(TObject* sender);
    void Sync(TObject* sender);
    void PopUpExitClick(TObject* sender);
    void MenuPopup();

    // ---- the device connection (TrayApplication_Connection.cpp) ----
    void SetProductMode(bool enabled);
    void DeviceConnected();
    void ConnectToKivLinkMediaClick(TObject* sender);
    void DisconnectKivLinkMediaClick(TObject* sender);
    void SacChange(TObject* sender, const std::string& name, TKivlinkMediaSacStream& stream);

    TTaskIcon* TaskIcon() const { return m_TaskIcon; }
    TTrayPopupMenu* PopupMenu() const { return m_Menu; }
    TTrayPopupMenu* ActivityMenu() const { return m_ActivityMenu; }
    TKivIpc* Ipc() const { return m_Ipc.get(); }
    TKivIpcClient* Client() const { return m_Client.get(); }
    TSyncServer* SyncServer() const { return m_SyncServer.get(); }
    TKivLinkMediaConnectEx* Connection() const { return m_Connection.get(); }
    TKivTraySac* Sac() const { return m_Sac.get(); }
    TWebFavoriteMonitor* FavoritesMonitor() const { return m_FavoritesMonitor.get(); }
    bool DisconnectOnExit() const { return m_DisconnectOnExit; }

    // ---- seams (tests; defaults act for real) ----
    // Ends the application (default: quits the message loop).
    std::function<void()> Terminate;
    std::function<void(const std::string& text)> MessageBox;
    // The drive dialog, modal (default: the dialog below).
    std::function<void(const std::string& text, const std::string& note)> ShowDriveDialog;
    // Shows a modal dialog of the connection (password, address); answers
    // its modal result (default: ShowModal).
    std::function<int32_t(TModalForm& dialog)> ShowConnectionDialog;
    // Ends the device connection; answers whether the device is still
    // connected afterwards (default: Disconnect, then Connected).
    std::function<bool(TKivLinkMediaConnectEx& connection)> DisconnectDevice;

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;

private:
    bool Attached(const char* name);
    bool AnyAttached(std::initializer_list<const char*> names);
    bool PcSourceAttached();
    // A browser's two-int property ("ipcFileCopyProgress"): true with both ints
    // when it holds exactly 8 bytes.
    bool ReadProgress(const char* client, const char* property, int32_t& first, int32_t& second);
    void NotifyTo(const char* client, const char* command, const std::string& text = std::string());
    void NotifyEveryone(const char* command, const void* data, uint32_t size);
    void ShowImage(TTrayIconImage image);
    void ShowNormal();
    void SetMenuEnabling();
    void RemoveRetry();
    void ScheduleTimer(uintptr_t id, uint32_t ms);
    void CancelTimer(uintptr_t id);
    void TimerFired(uintptr_t id);
    void RetryUnsynced();
    void BusyCheck();
    void KeepAlive();
    void ForwardKey(const Platform::TMessage& message);
    void SyncProgress(TObject* sender);
    void SyncFinished(TObject* sender);
    void UnsyncedTouched(TObject* sender);
    // Bus notices.
    void OnOpenReceived(TObject* sender, PKivIpcMessage message);
    void OnCloseReceived(TObject* sender, PKivIpcMessage message);
    void CopyProgressReceived(TObject* sender, PKivIpcMessage message);
    void IconClick(TObject* sender);
    void IconRightClick(TObject* sender, TTaskIconPoint pos);
    // ---- connection (TrayApplication_Connection.cpp) ----
    void ConnectedEvent(TObject* sender);
    void ConnectionLostEvent(TObject* sender);
    void DisconnectedByDeviceEvent(TObject* sender);
    void DeviceReappearedEvent(TObject* sender);
    void PasswordNeededEvent(TObject* sender);
    void AddressNeededEvent(TObject* sender);
    void PasswordNeeded();
    void AddressNeeded();
    void MakeSac();
    void FreeSac(bool sayDisconnected);
    void RefreshIpMacPool();
    void StartFavoritesMonitor();
    void PowerBroadcast(Platform::WPARAM event);
    void ConnectionLost();
    void DriveDialog();
    void SendConnectionNotice(int32_t value);

    std::vector<std::string> m_Args;
    std::string m_DatabaseFolder;
    TTaskIcon* m_TaskIcon = nullptr;           // owned component
    TTrayPopupMenu* m_Menu = nullptr;          // owned component
    TTrayPopupMenu* m_ActivityMenu = nullptr;  // the menu's own
    TSWUpdate* m_Update = nullptr;             // owned component
    TKivBitmaps* m_Icons = nullptr;            // owned component, loaded on first use
    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TKivIpcClient> m_Client;
    std::unique_ptr<TSyncServer> m_SyncServer;
    std::unique_ptr<TWebFavoriteMonitor> m_FavoritesMonitor;
    std::unique_ptr<TKivLinkMediaConnectEx> m_Connection;
    std::unique_ptr<TKivTraySac> m_Sac;
    std::vector<TKivIpcCommandItem*> m_Notices;
    int32_t m_CopyState = 0;
    int32_t m_CopyPercent = 0;
    bool m_NetworkMode = false;
    bool m_ReconnectAfterResume = false;
    TTrayState m_State = TTrayState::None;
    TTrayIconImage m_Image = TTrayIconImage::Normal;
    uint32_t m_TaskbarCreated = 0;
    bool m_DisconnectOnExit = true;
    bool m_RetryPending = false;
    bool m_DriveAvailable = true;
    bool m_BusOpened = false;
    bool m_Destroying = false;
};
