// Continues KivThumbnails.h: request, release and cancel batches, and
// withdrawing requests.

#include <algorithm>

#include "Photo/PhotoGUI/Thumbnails/KivThumbnails.h"
#include "Photo/PhotoGUI/Thumbnails/KivThumbnailsThread.h"

namespace {

using TLoads = std::deque<std::unique_ptr<TKivThumbnailLoad>>;

template <class TContainer>
auto FindLoad(TContainer& loads, PKivThumbnail thumbnail) {
    return std::find_if(loads.begin(), loads.end(),
                        [thumbnail](const auto& load) { return load->Thumbnail == thumbnail; });
}

}  // namespace

void TKivThumbnails::BeginUpdate() {
    BeginRequests(TAlsoRelease::Yes);
}

void TKivThumbnails::EndUpdate() {
    EndRequests(TAlsoRelease::Yes);
}

void TKivThumbnails::BeginRequests(TAlsoRelease alsoRelease) {
    ++m_RequestBatch;
    if (alsoRelease == TAlsoRelease::Yes)
        ++m_ReleaseBatch;
}

void TKivThumbnails::EndRequests(TAlsoRelease alsoRelease) {
    if (m_RequestBatch > 0 && --m_RequestBatch == 0) {
        Trim(m_MaxCount);
        {
            // The latest batch first, in the order it was asked for: the list
            // being filled is served before older requests.
            std::lock_guard<std::mutex> guard(m_RequestLock);
            TLoads queue;
            for (auto& load : m_PendingRequests) queue.push_back(std::move(load));
            for (auto& load : m_Requests) queue.push_back(std::move(load));
            m_Requests = std::move(queue);
            m_PendingRequests.clear();
        }
        SignalWorker();
    }
    if (alsoRelease == TAlsoRelease::Yes)
        EndReleaseBatch();
}

void TKivThumbnails::EndReleaseBatch() {
    if (m_ReleaseBatch == 0 || --m_ReleaseBatch != 0 || m_PendingReleases.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(m_ReleaseLock);
        for (PKivThumbnail thumbnail : m_PendingReleases) {
            if (!m_KeyOf.count(thumbnail))
                continue;  // handed back already (released twice in the batch)
            if (thumbnail->LockCount > 0)
                // Asked for and locked again during the batch: it stays.
                Touch(thumbnail);
            else
                QueueRelease(thumbnail);
        }
    }
    m_PendingReleases.clear();
    if (m_RequestBatch == 0)
        SignalWorker();
}

void TKivThumbnails::BeginCancel() {
    ++m_CancelBatch;
    ++m_ReleaseBatch;
}

void TKivThumbnails::DropRequest(TKivThumbnailLoad& load) {
    PKivThumbnail thumbnail = load.Thumbnail;
    UnLock(thumbnail);
}

bool TKivThumbnails::WithdrawRequest(PKivThumbnail thumbnail) {
    std::unique_ptr<TKivThumbnailLoad> load;
    if (auto queued = FindLoad(m_Requests, thumbnail); queued != m_Requests.end()) {
        load = std::move(*queued);
        m_Requests.erase(queued);
    } else if (auto pending = FindLoad(m_PendingRequests, thumbnail); pending != m_PendingRequests.end()) {
        load = std::move(*pending);
        m_PendingRequests.erase(pending);
    } else {
        return false;
    }
    DropRequest(*load);
    return true;
}

void TKivThumbnails::EndCancel() {
    if (m_CancelBatch > 0 && --m_CancelBatch == 0 && !m_CancelList.empty()) {
        {
            std::lock_guard<std::mutex> guard(m_RequestLock);
            for (auto it = m_CancelList.rbegin(); it != m_CancelList.rend(); ++it) {
                PKivThumbnail thumbnail = *it;
                if (!WithdrawRequest(thumbnail))
                    // The worker may be on it: it abandons it and answers 1.
                    PostCancel(reinterpret_cast<Platform::WPARAM>(thumbnail));
            }
        }
        if (m_RequestBatch == 0)
            SignalWorker();
        m_CancelList.clear();
    }
    EndReleaseBatch();
}

void TKivThumbnails::Cancel(PKivThumbnail thumbnail) {
    if (!thumbnail)
        return;
    if (m_CancelBatch > 0) {
        m_CancelList.push_back(thumbnail);
        return;
    }
    std::lock_guard<std::mutex> guard(m_RequestLock);
    if (!WithdrawRequest(thumbnail))
        // Outside a batch a cancel of the record being made goes out at once;
        // kept for a later batch it could arrive after the record was freed.
        PostCancel(reinterpret_cast<Platform::WPARAM>(thumbnail));
}

void TKivThumbnails::CancelAll() {
    std::lock_guard<std::mutex> guard(m_RequestLock);
    TLoads queue = std::move(m_Requests);
    m_Requests.clear();
    for (auto& load : queue) DropRequest(*load);
    // Requests of an open batch are requests too.
    auto pending = std::move(m_PendingRequests);
    m_PendingRequests.clear();
    for (auto& load : pending) DropRequest(*load);
    PostCancel(AnyThumbnail);
}
