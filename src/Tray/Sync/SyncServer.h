#pragma once
// TSyncServer: the bus face of KivTray's synchronisation. It takes the sync
// commands of the browsers and of KivTray itself on the client "Tray"
// ("ipcSyncCommand", "ipcSyncCommands", "ipcSyncRegistration"; records in
// SyncRecords.h), turns them into commands of its sync manager, and reports
// the manager's runs to the tray form.
//
// Thread: the commands arrive, and every event fires, on the thread that
// made the server (the tray's main thread). The manager reports from its
// sync thread; the server only stores what it reported there and posts it to
// its own message window, so the form never touches the icon, the hint or
// the bus from the sync thread.
//
// Collection notices: a one-file copy or a retry marks the notice of its
// section due; the form sends it after a run (TakeDueNotice). Each section
// has its own flag, so a photo notice and a music notice due at once are
// both kept.

#include <atomic>
#include <string>
#include <vector>

#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Platform/Messaging/Messaging.h"
#include "SharedIpc/KivIpcClient.h"
#include "Tray/Sync/SyncManager.h"
#include "Tray/Sync/SyncRecords.h"

// Kinds of "ipcSyncCommand".
enum class TSyncCommandKind : int32_t {
    AddPair = 0,
    RemovePair = 1,
    ClearSection = 2,
    FileChanged = 3,
    RetryUnsynced = 4,
};

class TSyncServer : public TObject, private Platform::TMessageHandler {
public:
    // client: the "Tray" client (not owned; it outlives the server), which
    // gets the three commands. databaseFolder and messageWindow go to the
    // manager (the window receives its unsynced-files message).
    TSyncServer(TKivIpcClient& client, const std::string& databaseFolder,
                Platform::TWindowHandle messageWindow);
    ~TSyncServer() override;
    TSyncServer(const TSyncServer&) = delete;
    TSyncServer& operator=(const TSyncServer&) = delete;

    bool StartSync() { return m_Manager.StartSync(); }
    bool CancelSync() { return m_Manager.CancelSync(); }
    bool IsSyncing() const { return m_Manager.Busy(); }
    // The PC path stored for devicePath in the sync database file; "" when
    // none.
    std::string FindClientPath(const std::string& devicePath) {
        return m_Manager.Db().FindClientPath(devicePath);
    }

    // The percentage of the current run as last reported.
    int Progress() const { return m_Progress.load(); }
    // Whether the last finished run copied a file.
    bool PhotoCopied() const { return m_PhotoCopied.load(); }

    bool NoticeDue(TSyncSection section) const;
    void MarkNoticeDue(TSyncSection section);
    // After a run: true, clearing the flag, when the section's notice is due
    // and may go now (a photo notice only after a run that copied a file).
    bool TakeDueNotice(TSyncSection section);

    // Names of the registered sync clients (nothing in the suite reads them).
    const std::vector<std::string>& Registered() const { return m_Registered; }
    TSyncManager& Manager() { return m_Manager; }

    // On the server's thread, Sender the server.
    TNotifyEvent OnSyncStarted;
    TNotifyEvent OnCopyProgress;
    TNotifyEvent OnSyncFinished;
    // A PC file changed: the retry of unsynced files is due no more.
    TNotifyEvent OnUnsyncedTouched;

    // Messages the server posts to its own window.
    static constexpr uint32_t SyncStartedMessage = Platform::WM_USER + 1;
    static constexpr uint32_t CopyProgressMessage = Platform::WM_USER + 2;
    static constexpr uint32_t SyncFinishedMessage = Platform::WM_USER + 3;

private:
    void CommandReceived(TObject* sender, PKivIpcMessage message);
    void CommandsReceived(TObject* sender, PKivIpcMessage message);
    void RegistrationReceived(TObject* sender, PKivIpcMessage message);
    void FileChanged(const SyncRecords::TCommand& command);
    void ReplyZero(PKivIpcMessage message);

    // On the sync thread.
    void ManagerSyncStarted(TObject* sender);
    void ManagerCopyProgress(TObject* sender);
    void ManagerSyncFinished(TObject* sender);
    void HandleMessage(Platform::TMessage& message) override;

    TKivIpcClient& m_Client;
    std::vector<TKivIpcCommandItem*> m_Commands;
    std::vector<std::string> m_Registered;
    std::atomic<int> m_Progress{0};
    std::atomic<bool> m_PhotoCopied{false};
    std::atomic<bool> m_NoticeDue[2] = {false, false};
    // The copy engine reported progress in the current run (sync thread only).
    bool m_RunCopying = false;
    // Made before the manager and gone after it, so the sync thread never
    // posts to a window that is gone.
    Platform::TMessageWindow m_Window;
    TSyncManager m_Manager;
};
