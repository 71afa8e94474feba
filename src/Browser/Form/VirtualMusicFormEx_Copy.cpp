// The extended browser form: favourite files copied to the centre's media
// drive, the run's progress on the bus, finished copies applied to the
// database in batches, and the linked file pairs handed to the tray agent
// after each run.
//
// CopyQueue mirrors what was handed to the copy manager, in hand-over order;
// while no run is active it holds the placeholder line alone. The copy
// manager reports a file when it starts, so when the next one starts the
// first line is finished: the placeholder stands for the run's first start,
// and each later start makes one more line ready to apply.

#include <algorithm>
#include <cmath>

#include "Browser/Form/FormQueues.h"
#include "Browser/Form/ScopeExit.h"
#include "Browser/Form/VirtualMusicFormEx.h"
#include "Browser/ListPane/MusicListViewEx.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Browser/Nodes/IpcPcGUISource.h"
#include "Browser/Nodes/SyncClient.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "Platform/Text/TextUtils.h"

namespace {

bool MediaDriveCopies(TPlayerClassEx* player) {
    return player && ProductType() == 2 && player->MediaDriveAvailable();
}

}  // namespace

// ---- the copy queue ----

int32_t CopyRunPercent(int32_t total, int32_t queued, int32_t filePercent) {
    if (total <= 0)
        return 0;
    const double done = static_cast<double>(total) - queued;
    // The default rounding mode takes halves to the even neighbour.
    const double value = std::nearbyint((done + filePercent / 100.0) / total * 100.0);
    return static_cast<int32_t>(std::clamp(value, 0.0, 100.0));
}

bool TVirtualMusicFormEx::IsInCopyQueue(const std::string& path) const {
    return m_CopyQueue->Contains(path);
}

void TVirtualMusicFormEx::DeleteCopyQueueLines(int32_t count) {
    count = std::min(count, m_CopyQueue->GetCount());
    // Taking every line at once spares moving the rest after each one.
    if (count == m_CopyQueue->GetCount()) {
        m_CopyQueue->Clear();
        return;
    }
    for (int32_t i = 0; i < count; ++i) m_CopyQueue->Delete(0);
}

// ---- handing files over ----

void TVirtualMusicFormEx::QueueFavoriteFilesForDrive() {
    if (!MediaDriveCopies(m_PlayerEx))
        return;
    TDbIdList entries;
    m_PlayerEx->RefreshFavoriteTypes(entries);
    // Each path is read once and goes to both queues in the same step; the
    // copier starts nothing before the hand-over ends.
    TFileCopyManager* manager = m_PlayerEx->FileCopyManager();
    if (manager)
        manager->BeginUpdate();
    TScopeExit end([manager] {
        if (manager)
            manager->EndUpdate();
    });
    m_CopyQueue->SetCapacity(m_CopyQueue->GetCount() + entries.Count());
    if (manager)
        manager->GetQueue().SetCapacity(manager->GetQueue().GetCount() + entries.Count());
    std::string path;
    for (int i = 0; i < entries.Count(); ++i) {
        m_PlayerEx->GetFilePath(entries[i], path);
        if (path.empty())
            continue;
        // Only files this run hands over count towards its progress: a file
        // already queued is copied once.
        if (AddToCopyQueue(path, fcoCopy))
            ++m_CopyTotal;
        if (manager)
            manager->Add(path, fcoCopy);
    }
}

void TVirtualMusicFormEx::QueueItemsForDriveCopy(const TDbIdList& entries, uint8_t operation) {
    TFileCopyManager* manager = MediaDriveCopies(m_PlayerEx) ? m_PlayerEx->FileCopyManager() : nullptr;
    if (!manager)
        return;
    manager->BeginUpdate();
    TScopeExit end([manager] { manager->EndUpdate(); });
    std::string path;
    for (int i = 0; i < entries.Count(); ++i) {
        m_PlayerEx->GetFilePath(entries[i], path);
        if (!path.empty())
            manager->Add(path, operation);
    }
}

void TVirtualMusicFormEx::QueueFilesForDriveCopy(const TFileCopyQueue& queue) {
    TFileCopyManager* manager = MediaDriveCopies(m_PlayerEx) ? m_PlayerEx->FileCopyManager() : nullptr;
    if (!manager)
        return;
    manager->BeginUpdate();
    TScopeExit end([manager] { manager->EndUpdate(); });
    for (int i = 0; i < queue.Count(); ++i) {
        const std::string path = queue.Strings(i);
        const uint8_t* operation = queue.GetOperation(i);
        if (!path.empty() && operation)
            manager->Add(path, *operation);
    }
}

// ---- the model's copy events ----

void TVirtualMusicFormEx::CopyFileFinished(TObject*) {
    const bool placeholder = IsInCopyQueue(CopyQueuePlaceholder);
    if (placeholder)
        PublishCopyState(CopyStateRunning, 0);
    if (m_CopyQueue->GetCount() == 0)
        return;
    if (placeholder) {
        DeleteCopyQueueLines(1);
        return;
    }
    ++m_CopyDone;
    ScheduleCopyTimer(TKivTimerEvent::Bind(this, &TVirtualMusicFormEx::ApplyFinishedCopies),
                      ApplyCopiesDelayMs, ApplyCopiesTimerTag);
}

void TVirtualMusicFormEx::CopyProgress(TObject*) {
    if (m_CopyTotal == 0 || !m_PlayerEx)
        return;
    const int32_t waiting = m_CopyQueue->GetCount() - (IsInCopyQueue(CopyQueuePlaceholder) ? 1 : 0);
    PublishCopyState(CopyStateRunning, CopyRunPercent(m_CopyTotal, waiting, m_PlayerEx->CopyPercent));
}

void TVirtualMusicFormEx::ScheduleCopyTimer(const TKivTimerEvent& event, int64_t delayMs, intptr_t tag) {
    // One pending call of each at a time.
    if (!m_MainImage || !m_MainImage->GetTimer() || m_MainImage->GetTimer()->Contains(event))
        return;
    m_MainImage->GetTimer()->Add(m_MainObjects, static_cast<int64_t>(GetTickCount64()) + delayMs, event, tag);
}

void TVirtualMusicFormEx::ApplyFinishedCopies(TObject*, int64_t, intptr_t) {
    // The deletion's message pump must not see the lists change under it.
    if (m_InDelete) {
        m_ApplyAfterDelete = true;
        return;
    }
    ApplyFinishedCopiesNow();
}

void TVirtualMusicFormEx::ApplyFinishedCopiesNow() {
    if (m_CopyDone == 0 || CopyQueueIdleLine())
        return;
    if (m_CopyDone <= m_CopyQueue->GetCount()) {
        if (m_PlayerEx)
            m_PlayerEx->ApplyFileCopyQueue(*m_CopyQueue, m_CopyDone);
        DeleteCopyQueueLines(m_CopyDone);
        if (m_CopyTotal != 0) {
            TDbIdList affected;
            for (TMusicListViewEx* pane : {m_ListViewA, m_ListViewB}) {
                TMusicListView* list = pane ? pane->List() : nullptr;
                for (int32_t i = 0; list && i < list->GetCount(); ++i)
                    if (list->GetItem(i)->Progress() != 0)
                        affected.Add(list->GetItem(i)->DbId());
            }
            RefreshListIfShowing(m_ListViewA, affected);
            RefreshListIfShowing(m_ListViewB, affected);
        }
    }
    m_CopyDone = 0;
}

void TVirtualMusicFormEx::CopyRunFinished(TObject*) {
    if (!m_PlayerEx)
        return;
    // On the centre itself the copier collects no paths for the reader here:
    // the database update hands new copies to it (ApplyFileCopyQueue).
    if (ProductType() == 1)
        return;
    UpdateCursor(CursorArrowId);
    PublishCopyState(CopyStateFinished, 0);
    m_CopyTotal = 0;
    m_CopyDone = m_CopyQueue->GetCount();
    if (m_MainImage && m_MainImage->GetTimer())
        m_MainImage->GetTimer()->Remove(
            TKivTimerEvent::Bind(this, &TVirtualMusicFormEx::ApplyFinishedCopies));
    m_ApplyAfterDelete = false;
    ApplyFinishedCopiesNow();
    m_CopyDone = 0;
    ResetCopyQueue();
    if (m_FavoriteUpdates && m_FavoriteUpdates->Count() > 0)
        FlushFavoriteUpdates();
    if (!m_PlayerEx->IsSearching())
        m_PlayerEx->ValidateFavorites(false);
    SendSyncBatch();
    SelectItem(TSelectRefresh::IfChanged);
    RefreshListViews();
    UpdateCursor(CursorArrowId);
}

void TVirtualMusicFormEx::CopyQueueIdle(TObject*) {
    TFileCopyManager* manager = m_PlayerEx ? m_PlayerEx->FileCopyManager() : nullptr;
    if (manager && manager->HasPending()) {
        ScheduleCopyTimer(TKivTimerEvent::Bind(this, &TVirtualMusicFormEx::CopyQueueIdleTimer),
                          CopyIdleRecheckMs, CopyIdleTimerTag);
        return;
    }
    RestartSearchWhenIdle(this);
}

void TVirtualMusicFormEx::CopyQueueIdleTimer(TObject*, int64_t, intptr_t) {
    if (m_InDelete) {
        m_IdleCheckAfterDelete = true;
        return;
    }
    CopyQueueIdle(nullptr);
}

void TVirtualMusicFormEx::ResumeDeferredCopyTimers() {
    if (m_ApplyAfterDelete) {
        m_ApplyAfterDelete = false;
        ScheduleCopyTimer(TKivTimerEvent::Bind(this, &TVirtualMusicFormEx::ApplyFinishedCopies), 0,
                          ApplyCopiesTimerTag);
    }
    if (m_IdleCheckAfterDelete) {
        m_IdleCheckAfterDelete = false;
        ScheduleCopyTimer(TKivTimerEvent::Bind(this, &TVirtualMusicFormEx::CopyQueueIdleTimer), 0,
                          CopyIdleTimerTag);
    }
}

void TVirtualMusicFormEx::FileInformationArrived(TObject*) {
    if (!m_PlayerEx)
        return;
    m_PlayerEx->FileInformationReady();
    SelectItem(TSelectRefresh::IfChanged);
    ChangeList(m_ListViewA, nullptr);
    if (m_CopyTotal != 0)
        return;
    if (m_ListViewA && m_ListViewA->List())
        for (int32_t i = 0; i < m_ListViewA->List()->GetCount(); ++i)
            ApplyListChange(m_ListViewA->List()->GetItem(i));
    ChangeList(m_ListViewB, nullptr);
    if (m_ListViewB && m_ListViewB->List())
        for (int32_t i = 0; i < m_ListViewB->List()->GetCount(); ++i)
            ApplyListChange(m_ListViewB->List()->GetItem(i));
}

void TVirtualMusicFormEx::RefreshListIfShowing(TMusicListViewEx* pane, const TDbIdList& entries) {
    if (!pane || !pane->List() || entries.Count() == 0)
        return;
    if (entries[0].ViewId == pane->List()->ContentDbId.ViewId)
        ChangeList(pane, &entries);
}

// ---- the sync batch ----

void TVirtualMusicFormEx::SendSyncBatch() {
    if (!MediaDriveCopies(m_PlayerEx))
        return;
    const TSyncFilePairList pairs = m_PlayerEx->GetSyncFilePairs();
    if (!m_SyncClient)
        CreateSyncClient();
    if (!m_SyncClient)
        return;
    m_SyncClient->BeginBatch();
    for (const auto& pair : pairs) m_SyncClient->AddToBatch(pair.PcPath, pair.DevicePath);
    m_SyncClient->EndBatch();
}
