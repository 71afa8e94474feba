#include "Tray/Sync/SyncManager.h"

#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Platform/Text/TextUtils.h"

namespace {

void OpenEvent(TKivEvent& event) {
    bool existed = false;
    // Unnamed: the events are private to the tray process.
    event.Open(std::string(), false, false, existed);
}

}  // namespace

TSyncDirection SyncDirection(const TDbRecord& r) {
    const bool clientUnchanged = r.ClientTime == r.LastSyncClientTime && r.LastSyncCrc == r.ClientCrc;
    const bool deviceUnchanged = r.DeviceTime == r.LastSyncDeviceTime && r.LastSyncCrc == r.DeviceCrc;
    if (!clientUnchanged)
        return TSyncDirection::ClientToDevice;
    if (!deviceUnchanged)
        return TSyncDirection::DeviceToClient;
    return TSyncDirection::None;
}

// ---- TSyncManager -------------------------------------------------------------

TSyncManager::TSyncManager(const std::string& databaseFolder, Platform::TWindowHandle messageWindow)
    : m_DatabaseFolder(databaseFolder),
      m_MessageWindow(messageWindow),
      m_Db(databaseFolder + "SyncDB.kiv", &m_CancelSyncEvent) {
    OpenEvent(m_StartSyncEvent);
    OpenEvent(m_CancelSyncEvent);
    OpenEvent(m_SyncStartedEvent);
    OpenEvent(m_SyncCanceledEvent);
    m_Thread = std::make_unique<TSyncThread>(*this, m_Db, m_Queue, m_StartSyncEvent, m_CancelSyncEvent,
                                             m_SyncStartedEvent, m_SyncCanceledEvent,
                                             databaseFolder + "UnSyncFiles.kiv");
    m_Thread->Start();
}

TSyncManager::~TSyncManager() {
    m_Thread->Terminate();
    m_CancelSyncEvent.Signal();
    m_StartSyncEvent.Signal();
    m_Thread->WaitFor();
    m_Thread.reset();
}

std::string TSyncManager::DefaultDatabaseFolder() {
    return GetDatabaseDirectory("SyncDB");
}

bool TSyncManager::StartSync() {
    m_StartSyncEvent.Signal();
    return m_SyncStartedEvent.Wait(EventWaitMs);
}

bool TSyncManager::CancelSync() {
    m_CancelSyncEvent.Signal();
    return m_SyncCanceledEvent.Wait(EventWaitMs);
}

void TSyncManager::AddPair(const TDbCommand& command) {
    m_Queue.Add(
        TDbCommand{TDbCommandKind::AddPair, command.ClientPath, command.DevicePath, command.Section, 0});
}

void TSyncManager::RemovePair(const TDbCommand& command) {
    m_Queue.Add(
        TDbCommand{TDbCommandKind::RemovePair, command.ClientPath, std::string(), command.Section, 0});
}

void TSyncManager::ClearSection(const TDbCommand& command) {
    m_Queue.Add(TDbCommand{TDbCommandKind::ClearSection, std::string(), std::string(), command.Section, 0});
}

void TSyncManager::CopyOne(const TDbCommand& command) {
    TDbCommand c = command;
    c.Command = TDbCommandKind::ReplacePair;
    m_Queue.Add(c);
    m_Queue.SetPendingCommand(c);
    m_Thread->CopyOnePending = true;
    if (m_Busy.load())
        m_CancelSyncEvent.Signal();
    m_StartSyncEvent.Signal();
}

void TSyncManager::RetryUnsynced(const TDbCommand& command) {
    TDbCommand c = command;
    c.Command = TDbCommandKind::ReplacePair;
    m_Queue.Add(c);
    m_Queue.SetPendingCommand(c);
    m_Thread->RetryPending = true;
    if (!m_Busy.load())
        m_StartSyncEvent.Signal();
}

// ---- TSyncThread ----------------------------------------------------------------

TSyncThread::TSyncThread(TSyncManager& manager, TSyncDb& db, TDbCommandList& queue, TKivEvent& startSync,
                         TKivEvent& cancelSync, TKivEvent& syncStarted, TKivEvent& syncCanceled,
                         std::string unsyncedFile)
    : m_Manager(manager),
      m_Db(db),
      m_Queue(queue),
      m_StartSyncEvent(startSync),
      m_CancelSyncEvent(cancelSync),
      m_SyncStartedEvent(syncStarted),
      m_SyncCanceledEvent(syncCanceled),
      m_Copy(&cancelSync, std::move(unsyncedFile)) {
    m_Copy.OnFileCopied = TFileCopiedEvent::Bind(this, &TSyncThread::FileCopied);
    m_Copy.OnProgress = TNotifyEvent::Bind(this, &TSyncThread::CopyProgress);
}

TSyncThread::~TSyncThread() {
    Terminate();
    WaitFor();
}

void TSyncThread::Hook(TSyncHookPoint point, const std::string& detail) {
    if (m_Manager.m_TestHook)
        m_Manager.m_TestHook(point, detail);
}

void TSyncThread::Execute() {
    while (!Terminated()) {
        m_Manager.m_Busy = false;
        m_StartSyncEvent.Wait(-1);
        m_Manager.m_Busy = true;
        m_StartSyncEvent.Reset();
        // A cancel that arrived after the previous run's last probe belongs to
        // that run; left set it would cancel this one, and with it the
        // one-file copy it was sent for.
        m_CancelSyncEvent.Reset();
        m_SyncStartedEvent.Signal();
        if (Terminated())
            break;
        Run();
    }
    m_Manager.m_Busy = false;
}

void TSyncThread::FinishCancelled() {
    m_Db.Save();
    m_Db.Clear();
    m_CancelSyncEvent.Reset();
    m_SyncCanceledEvent.Signal();
    if (m_Manager.OnSyncFinished.IsAssigned()) {
        m_Manager.m_Busy = false;
        TSyncCopy::SetPercent(0);
        m_Manager.OnSyncFinished(&m_Copy);
    }
    Hook(TSyncHookPoint::RunFinished);
}

void TSyncThread::Run() {
    Hook(TSyncHookPoint::RunStarted);
    if (m_Manager.OnSyncStarted.IsAssigned())
        m_Manager.OnSyncStarted(&m_Copy);
    m_Db.Load();
    m_Db.DoCommands(m_Queue);

    std::vector<TFileCopyRecord> list;
    bool copyDue = false;
    if (CopyOnePending.exchange(false)) {
        const TDbCommand pending = m_Queue.PendingCommand();
        if (pending.Flag == 1)
            list.push_back({pending.DevicePath, pending.ClientPath});
        else
            list.push_back({pending.ClientPath, pending.DevicePath});
        for (TFileCopyRecord& e : m_Copy.LoadUnsynced()) list.push_back(std::move(e));
        copyDue = true;
    } else if (RetryPending.exchange(false)) {
        list = m_Copy.LoadUnsynced();
        copyDue = !list.empty();
    } else {
        if (m_CancelSyncEvent.Wait(0) || !m_Db.Refresh()) {
            FinishCancelled();
            return;
        }
        for (const TDbRecord* r : m_Db.Select([](const TDbRecord& record) { return record.Updated; })) {
            copyDue = true;
            switch (SyncDirection(*r)) {
                case TSyncDirection::ClientToDevice:
                    list.push_back({r->ClientPath, r->DevicePath});
                    break;
                case TSyncDirection::DeviceToClient:
                    list.push_back({r->DevicePath, r->ClientPath});
                    break;
                case TSyncDirection::None:
                    break;
            }
        }
        if (m_CancelSyncEvent.Wait(0)) {
            FinishCancelled();
            return;
        }
    }

    if (m_CancelSyncEvent.Wait(0)) {
        FinishCancelled();
        return;
    }
    if (copyDue)
        m_Copy.CopyFiles(list);
    Hook(TSyncHookPoint::BeforeSave);
    if (m_Manager.OnSyncFinished.IsAssigned()) {
        m_Manager.m_Busy = false;
        TSyncCopy::SetPercent(0);
        m_Manager.OnSyncFinished(&m_Copy);
    }
    m_Db.Dump();
    m_Db.Save();
    m_Db.Clear();
    m_SyncCanceledEvent.Signal();
    if (!m_Copy.LoadUnsynced().empty() && m_Manager.m_MessageWindow != 0)
        Platform::PostMessage(m_Manager.m_MessageWindow, TSyncManager::UnsyncedFilesLeftMessage, 0, 0);
    Hook(TSyncHookPoint::RunFinished);
}

void TSyncThread::CopyProgress(TObject* /*sender*/) {
    if (m_Manager.OnCopyProgress.IsAssigned())
        m_Manager.OnCopyProgress(&m_Copy);
}

void TSyncThread::FileCopied(TObject* /*sender*/, const std::string& source, bool /*success*/,
                             const std::string& target) {
    {
        std::lock_guard<TCriticalSection> guard(m_Db.Lock());
        TDbRecord* r = m_Db.FindRecord(source);
        if (!r)
            r = m_Db.FindRecord(target);
        if (r) {
            const bool fromClient = AnsiSameText(source, r->ClientPath);
            const bool fromDevice = AnsiSameText(source, r->DevicePath);
            r->Updated = false;
            // Each side's own time as it reads now: a share that keeps times
            // in 2 s steps would otherwise look changed on every pass.
            const std::string client = TUtil::NativeSyncPath(r->ClientPath);
            const std::string device = TUtil::NativeSyncPath(r->DevicePath);
            r->LastSyncClientTime = TUtil::NativeFileTime(client);
            r->LastSyncDeviceTime = TUtil::NativeFileTime(device);
            // The fingerprint of the copy as written: the one Refresh read may
            // be from before the change that caused this copy.
            if (fromClient || fromDevice) {
                int64_t crc = 0;
                TSyncCopy::NativeFileCrc64(fromClient ? device : client, crc);
                r->ClientCrc = crc;
                r->DeviceCrc = crc;
                r->LastSyncCrc = crc;
            }
        }
    }
    Hook(TSyncHookPoint::FileCopied, source);
}
