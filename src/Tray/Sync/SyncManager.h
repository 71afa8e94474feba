#pragma once
// The sync manager and its one worker thread. Each run of the thread loads the
// sync database, applies the queued commands, finds the pairs whose sides
// differ, lets the copy engine copy the side that changed over the other one,
// records the result and saves the database again.
//
// Direction of a copy: the PC side wins. A pair whose PC file changed since
// the last synchronisation is copied to the share, even when the share's copy
// changed too (no conflict copy is kept); only a pair whose PC file is
// unchanged and whose share file changed is copied back to the PC.
//
// Events: StartSyncEvent, CancelSyncEvent, SyncStartedEvent and
// SyncCanceledEvent are in-process auto-reset events. OnSyncStarted,
// OnCopyProgress and OnSyncFinished run on the worker thread with the copy
// engine as Sender. After a run that leaves entries in the unsynced list the
// thread posts UnsyncedFilesLeftMessage to the message window given at
// creation, which retries them later.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Platform/Classes/Thread.h"
#include "Platform/Messaging/Messaging.h"
#include "Tray/Sync/DbCommand.h"
#include "Tray/Sync/SyncCopy.h"
#include "Tray/Sync/SyncDb.h"

class TSyncManager;

// Points of a run where a test may step in (on the worker thread).
enum class TSyncHookPoint : uint8_t {
    RunStarted,   // the run took its start signal, before the database loads
    FileCopied,   // detail: the source just copied
    BeforeSave,   // after the last cancel probe of the run
    RunFinished,  // the database is saved and cleared
};
using TSyncTestHook = std::function<void(TSyncHookPoint point, const std::string& detail)>;

// Which side a record's copy goes from, by the times and fingerprints that
// Refresh read: the PC file when it changed, else the share file when it
// changed, else none.
enum class TSyncDirection : uint8_t { None, ClientToDevice, DeviceToClient };
TSyncDirection SyncDirection(const TDbRecord& record);

class TSyncThread : public TThread {
public:
    TSyncThread(TSyncManager& manager, TSyncDb& db, TDbCommandList& queue, TKivEvent& startSync,
                TKivEvent& cancelSync, TKivEvent& syncStarted, TKivEvent& syncCanceled,
                std::string unsyncedFile);
    ~TSyncThread() override;

    TSyncCopy& Copy() { return m_Copy; }
    std::atomic<bool> CopyOnePending{false};
    std::atomic<bool> RetryPending{false};

protected:
    void Execute() override;

private:
    void Run();
    void FinishCancelled();
    void FileCopied(TObject* sender, const std::string& source, bool success, const std::string& target);
    void CopyProgress(TObject* sender);
    void Hook(TSyncHookPoint point, const std::string& detail = std::string());

    TSyncManager& m_Manager;
    TSyncDb& m_Db;
    TDbCommandList& m_Queue;
    TKivEvent& m_StartSyncEvent;
    TKivEvent& m_CancelSyncEvent;
    TKivEvent& m_SyncStartedEvent;
    TKivEvent& m_SyncCanceledEvent;
    TSyncCopy m_Copy;
};

class TSyncManager : public TObject {
public:
    static constexpr uint32_t UnsyncedFilesLeftMessage = Platform::WM_USER + 8;
    static constexpr int EventWaitMs = 500;

    // databaseFolder: the suite path of the folder of SyncDB.kiv and
    // UnSyncFiles.kiv, with a trailing "\" (DefaultDatabaseFolder() in the
    // program). messageWindow: the tray form's window (0: none).
    TSyncManager(const std::string& databaseFolder, Platform::TWindowHandle messageWindow);
    ~TSyncManager() override;
    TSyncManager(const TSyncManager&) = delete;
    TSyncManager& operator=(const TSyncManager&) = delete;

    // The "SyncDB" folder of the media database settings.
    static std::string DefaultDatabaseFolder();

    // Wake the thread / cancel its run; true when the thread confirmed within
    // EventWaitMs.
    bool StartSync();
    bool CancelSync();
    void AddPair(const TDbCommand& command);
    void RemovePair(const TDbCommand& command);
    void ClearSection(const TDbCommand& command);
    // Copies one pair at once (the direction by Flag), then the unsynced
    // entries; a running pass is cancelled for it.
    void CopyOne(const TDbCommand& command);
    void RetryUnsynced(const TDbCommand& command);

    bool Busy() const { return m_Busy.load(); }
    TSyncDb& Db() { return m_Db; }
    TSyncCopy& Copy() { return m_Thread->Copy(); }
    TKivEvent& CancelSyncEvent() { return m_CancelSyncEvent; }
    Platform::TWindowHandle MessageWindow() const { return m_MessageWindow; }

    TNotifyEvent OnSyncStarted;
    TNotifyEvent OnCopyProgress;
    TNotifyEvent OnSyncFinished;

    // Test seam; set before the first StartSync.
    void SetTestHook(TSyncTestHook hook) { m_TestHook = std::move(hook); }

private:
    friend class TSyncThread;

    std::string m_DatabaseFolder;
    Platform::TWindowHandle m_MessageWindow;
    TKivEvent m_StartSyncEvent;
    TKivEvent m_CancelSyncEvent;
    TKivEvent m_SyncStartedEvent;
    TKivEvent m_SyncCanceledEvent;
    TSyncDb m_Db;
    TDbCommandList m_Queue;
    std::atomic<bool> m_Busy{false};
    TSyncTestHook m_TestHook;
    std::unique_ptr<TSyncThread> m_Thread;
};
