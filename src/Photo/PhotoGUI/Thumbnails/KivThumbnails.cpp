#include "Photo/PhotoGUI/Thumbnails/KivThumbnails.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"
#include "Photo/PhotoGUI/Thumbnails/KivThumbnailsThread.h"
#include "Platform/System/FileEnum.h"

namespace {

// The largest side SetSize takes: a format beyond it would overflow the
// 32-bit image size of the record's file format.
constexpr int32_t MaxThumbnailSide = 4096;

uint32_t& FileSizeOf(const TKivThumbnail* thumbnail) {
    return const_cast<uint32_t&>(thumbnail->FileSize);
}

// The source's entry (size, last-write time) by its key; false when missing.
bool FindSource(const std::string& key, Platform::TFileEnumEntry& entry) {
    const std::string native = KivNativePath(key);
    return !native.empty() && Platform::FindFileEntry(native, entry) && !entry.IsDirectory();
}

}  // namespace

bool IsThumbnailReady(const TKivThumbnail* thumbnail) {
    return thumbnail && std::atomic_ref<uint32_t>(FileSizeOf(thumbnail)).load(std::memory_order_acquire) !=
                            ThumbnailNotReady;
}

void PublishThumbnailSize(TKivThumbnail* thumbnail, uint32_t fileSize) {
    std::atomic_ref<uint32_t>(thumbnail->FileSize).store(fileSize, std::memory_order_release);
}

TKivThumbnails::TKivThumbnails() = default;

TKivThumbnails::~TKivThumbnails() {
    Shutdown();
}

void TKivThumbnails::Initialize() {
    m_FileCache = std::make_unique<TKivFileCache>(nullptr);
    m_FileCache->SetFileName("");
    m_FileCache->SetItemCount(0);
    m_Worker = CreateThread();
    m_Worker->StartWorker();
    m_Window.OnMessage = TKivMessageEvent::Bind(this, &TKivThumbnails::OnWindowMessage);
    m_Window.Open();
    SetSize(64, 64, Platform::Gdi::pf24bit);
}

void TKivThumbnails::Shutdown() {
    if (m_ShutDown)
        return;
    m_ShutDown = true;
    OnThumbnail.Clear();
    if (m_Worker) {
        Clear();
        // The worker's last pass saves the released records and answers what
        // is still queued (not ready); those answers only remove request locks.
        m_Worker->Stop();
        m_Settling = true;
        m_Window.ProcessMessages();
        m_Settling = false;
    }
    m_Window.Close();
    // The worker is gone: whatever is left is the store's to free.
    std::unordered_set<PKivThumbnail> left(m_Orphans.begin(), m_Orphans.end());
    for (auto& [folded, entry] : m_Index) left.insert(entry.Thumbnail);
    for (auto& entry : m_Releases) left.insert(entry->Thumbnail);
    for (auto& entry : m_Requests) left.insert(entry->Thumbnail);
    for (auto& entry : m_PendingRequests) left.insert(entry->Thumbnail);
    for (PKivThumbnail thumbnail : left) FreeRecord(thumbnail);
    m_Orphans.clear();
    m_Index.clear();
    m_KeyOf.clear();
    m_Recency.clear();
    m_RecencyPos.clear();
    m_Releases.clear();
    m_Requests.clear();
    m_PendingRequests.clear();
    m_PendingReleases.clear();
    m_Worker.reset();
    m_FileCache.reset();
}

int32_t TKivThumbnails::AddRef() {
    return m_RefCount.fetch_add(1) + 1;
}

int32_t TKivThumbnails::Release() {
    const int32_t count = m_RefCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

void TKivThumbnails::SetCacheFileName(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_CacheLock);
    m_FileCache->Close();
    m_FileCache->SetFileName(name);
    m_FileName = name;
}

std::string TKivThumbnails::FoldKey(const std::string& key) {
    return TKivFileCache::FoldKey(key);
}

PKivThumbnail TKivThumbnails::NewRecord() {
    void* memory = std::calloc(1, size_t(m_ImageSize) + ThumbnailRecordOverhead);
    if (!memory)
        throw std::bad_alloc();
    auto* thumbnail = static_cast<PKivThumbnail>(memory);
    thumbnail->FileSize = ThumbnailNotReady;
    thumbnail->SetFileTime(ThumbnailTimeUnknown);
    thumbnail->Unsaved = 0;
    thumbnail->LockCount = 1;
    if (m_ImageSize)
        std::memcpy(thumbnail->Image(), m_BlankImage.data(), m_ImageSize);
    return thumbnail;
}

void TKivThumbnails::FreeRecord(PKivThumbnail thumbnail) {
    std::free(thumbnail);
}

std::unique_ptr<TKivThumbnailLoad> TKivThumbnails::NewLoad(const std::string& key,
                                                           PKivThumbnail thumbnail) const {
    auto load = std::make_unique<TKivThumbnailLoad>();
    load->Key = key;
    load->Thumbnail = thumbnail;
    load->Width = m_Width;
    load->Height = m_Height;
    load->PixelFormat = m_PixelFormat;
    load->ImageSize = m_ImageSize;
    return load;
}

std::string TKivThumbnails::KeyOf(PKivThumbnail thumbnail) const {
    auto it = m_KeyOf.find(thumbnail);
    if (it == m_KeyOf.end())
        return std::string();
    return m_Index.at(it->second).Key;
}

void TKivThumbnails::Touch(PKivThumbnail thumbnail) {
    auto it = m_RecencyPos.find(thumbnail);
    if (it != m_RecencyPos.end())
        m_Recency.splice(m_Recency.end(), m_Recency, it->second);
    else
        m_RecencyPos[thumbnail] = m_Recency.insert(m_Recency.end(), thumbnail);
}

void TKivThumbnails::RemoveFromRecency(PKivThumbnail thumbnail) {
    auto it = m_RecencyPos.find(thumbnail);
    if (it == m_RecencyPos.end())
        return;
    m_Recency.erase(it->second);
    m_RecencyPos.erase(it);
}

void TKivThumbnails::SignalWorker() {
    if (m_Worker)
        m_Worker->WakeUp();
}

void TKivThumbnails::PostCancel(Platform::WPARAM which) {
    if (m_Worker)
        Platform::PostMessage(m_Worker->GetWindowHandle(), ThumbnailCancelMessage, which, 0);
}

PKivThumbnail TKivThumbnails::GetThumbnail(const std::string& key) {
    const std::string folded = FoldKey(key);
    auto found = m_Index.find(folded);
    if (found != m_Index.end()) {
        Touch(found->second.Thumbnail);
        return found->second.Thumbnail;
    }
    if (m_RequestBatch == 0)
        Trim(m_MaxCount);
    PKivThumbnail thumbnail = NewRecord();
    m_Index[folded] = TIndexEntry{key, thumbnail};
    m_KeyOf[thumbnail] = folded;
    Touch(thumbnail);
    auto load = NewLoad(key, thumbnail);
    if (m_RequestBatch > 0) {
        m_PendingRequests.push_back(std::move(load));
    } else {
        {
            std::lock_guard<std::mutex> guard(m_RequestLock);
            m_Requests.push_back(std::move(load));
        }
        SignalWorker();
    }
    return thumbnail;
}

PKivThumbnail TKivThumbnails::FindThumbnail(const std::string& key) {
    auto found = m_Index.find(FoldKey(key));
    return found == m_Index.end() ? nullptr : found->second.Thumbnail;
}

std::string TKivThumbnails::GetThumbnailKey(PKivThumbnail thumbnail) {
    return KeyOf(thumbnail);
}

int32_t TKivThumbnails::GetLockCount() {
    int32_t count = 0;
    for (auto& [folded, entry] : m_Index) count += entry.Thumbnail->LockCount;
    return count;
}

size_t TKivThumbnails::GetQueuedRequestCount() {
    std::lock_guard<std::mutex> guard(m_RequestLock);
    return m_Requests.size();
}

void TKivThumbnails::Lock(PKivThumbnail thumbnail) {
    if (thumbnail)
        ++thumbnail->LockCount;
}

void TKivThumbnails::UnLock(PKivThumbnail& thumbnail) {
    if (!thumbnail)
        return;
    if (thumbnail->LockCount == 0)
        throw EKivThumbnails("TKivThumbnails.UnLock: Thumbnail not locked");
    --thumbnail->LockCount;
    if (!m_ReleaseUnlocked || thumbnail->LockCount != 0)
        return;
    if (m_Orphans.erase(thumbnail)) {
        // Out of the index since a format change; no request holds it (its
        // lock is gone), so the worker never sees it again.
        FreeRecord(thumbnail);
        thumbnail = nullptr;
        return;
    }
    ReleaseRecord(thumbnail);
}

void TKivThumbnails::QueueRelease(PKivThumbnail thumbnail) {
    auto key = m_KeyOf.find(thumbnail);
    auto entry = m_Index.find(key->second);
    m_Releases.push_back(NewLoad(entry->second.Key, thumbnail));
    m_Index.erase(entry);
    m_KeyOf.erase(key);
}

void TKivThumbnails::ReleaseRecord(PKivThumbnail& thumbnail) {
    if (thumbnail->LockCount != 0)
        return;
    RemoveFromRecency(thumbnail);
    if (m_ReleaseBatch > 0) {
        m_PendingReleases.push_back(thumbnail);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_ReleaseLock);
        if (m_KeyOf.count(thumbnail)) {
            QueueRelease(thumbnail);
            thumbnail = nullptr;
        }
    }
    if (m_RequestBatch == 0)
        SignalWorker();
}

void TKivThumbnails::Trim(int32_t count) {
    if (m_ReleaseBatch > 0)
        return;
    {
        std::lock_guard<std::mutex> guard(m_ReleaseLock);
        while (m_Recency.size() > size_t(std::max(count, 0))) {
            size_t turns = m_Recency.size();
            while (m_Recency.front()->LockCount > 0 && turns-- > 0)
                m_Recency.splice(m_Recency.end(), m_Recency, m_Recency.begin());
            PKivThumbnail thumbnail = m_Recency.front();
            if (thumbnail->LockCount > 0)
                break;
            RemoveFromRecency(thumbnail);
            if (m_KeyOf.count(thumbnail))
                QueueRelease(thumbnail);
        }
    }
    if (m_RequestBatch == 0)
        SignalWorker();
}

void TKivThumbnails::WaitForWorker(uint32_t boundMs) {
    if (!m_Worker)
        return;
    // Real time: the worker, not a test's fake clock, ends this wait.
    std::unique_lock<std::mutex> lock(m_RequestLock);
    m_WorkerIdle.wait_for(lock, std::chrono::milliseconds(boundMs), [this] {
        if (!m_Requests.empty() || m_Worker->Busy())
            return false;
        std::lock_guard<std::mutex> guard(m_ReleaseLock);
        return m_Releases.empty();
    });
}

void TKivThumbnails::Settle() {
    bool working = false;
    {
        std::lock_guard<std::mutex> guard(m_RequestLock);
        working = !m_Requests.empty() || (m_Worker && m_Worker->Busy());
    }
    if (working) {
        WaitForWorker(100);
        m_Window.ProcessMessages();
    }
    m_Settling = true;
    try {
        m_Window.ProcessMessages();
    } catch (...) {
        m_Settling = false;
        throw;
    }
    m_Settling = false;
    {
        std::lock_guard<std::mutex> guard(m_ReleaseLock);
        working = !m_Releases.empty() || (m_Worker && m_Worker->Busy());
    }
    if (working) {
        WaitForWorker(100);
        m_Window.ProcessMessages();
    }
}

void TKivThumbnails::Clear() {
    Settle();
    Trim(0);
    Settle();
    for (auto& [folded, entry] : m_Index) {
        PKivThumbnail thumbnail = entry.Thumbnail;
        if (thumbnail->LockCount > 0)
            m_Orphans.insert(thumbnail);
        else
            // Unlocked but kept by an open release batch: no request holds it,
            // and it is of the format being replaced.
            FreeRecord(thumbnail);
    }
    m_Index.clear();
    m_KeyOf.clear();
    m_Recency.clear();
    m_RecencyPos.clear();
    m_PendingReleases.clear();
}

bool TKivThumbnails::IsUpToDate(PKivThumbnail thumbnail) {
    if (!thumbnail || !m_KeyOf.count(thumbnail))
        return false;
    Platform::TFileEnumEntry entry;
    if (!FindSource(KeyOf(thumbnail), entry))
        return false;
    return uint32_t(entry.Size) == thumbnail->FileSize &&
           uint64_t(entry.LastWriteTime) == thumbnail->FileTime();
}

bool TKivThumbnails::Remove(const std::string& key, PKivThumbnail thumbnail) {
    auto found = m_Index.find(FoldKey(key));
    if (found == m_Index.end())
        return false;
    PKivThumbnail record = found->second.Thumbnail;
    m_KeyOf.erase(record);
    m_Index.erase(found);
    // The entry's record is the one the caller names; leaving a record of
    // no key in the recency list would make Trim hand back a stranger.
    if (!m_RecencyPos.count(record))
        return false;
    RemoveFromRecency(record);
    (void)thumbnail;
    return true;
}

uint32_t TKivThumbnails::SetCacheSize(uint32_t count) {
    uint32_t itemCount = 0;
    {
        std::lock_guard<std::mutex> guard(m_CacheLock);
        itemCount = m_FileCache->ItemCount();
    }
    if (count <= 200)
        count = 200;
    else if (count == itemCount)
        return count;
    uint32_t capacity = 0;
    if (ComputeCapacity(count, capacity)) {
        if (capacity == 0)
            return itemCount;
        m_TargetSize.store(capacity, std::memory_order_relaxed);
        m_SizePending.store(true, std::memory_order_release);
        SignalWorker();
        return capacity;
    }
    m_SizePending.store(false, std::memory_order_release);
    m_TargetSize.store(50, std::memory_order_relaxed);
    return 50;
}

bool TKivThumbnails::ComputeCapacity(uint32_t count, uint32_t& capacity) {
    std::lock_guard<std::mutex> guard(m_CacheLock);
    Platform::TFileEnumEntry entry;
    const uint64_t existing = FindSource(m_FileName, entry) ? entry.Size : 0;
    const uint64_t needed = m_FileCache->RequiredFileSize(count);
    if (needed <= existing) {
        capacity = count;
        return true;
    }
    const uint64_t free = m_FileCache->FreeDiskSpace();
    if (free == 0) {
        capacity = existing != 0 ? m_FileCache->ItemCount() : 0;
        return existing != 0;
    }
    if (free > needed - existing) {
        capacity = count;
        return true;
    }
    capacity =
        std::min<uint32_t>(m_FileCache->CapacityForSpace(existing + m_FileCache->FreeDiskSpace()), 10000);
    return true;
}

void TKivThumbnails::SetSize(int32_t width, int32_t height, Platform::Gdi::TPixelFormat pixelFormat) {
    width = std::clamp(width, 0, MaxThumbnailSide);
    height = std::clamp(height, 0, MaxThumbnailSide);
    if (width == m_Width && height == m_Height && pixelFormat == m_PixelFormat)
        return;
    const int bits = Platform::Gdi::BitsOfPixelFormat(pixelFormat);
    if (bits == 0)
        throw EKivThumbnails("TKivThumbnails.SetSize: Invalid PixelFormat");
    Clear();
    m_Width = width;
    m_Height = height;
    m_PixelFormat = pixelFormat;
    m_ImageSize = ThumbnailImageSize(width, height, bits);
    m_BlankImage.assign(m_ImageSize, 0);
    std::lock_guard<std::mutex> guard(m_CacheLock);
    m_FileCache->Close();
    m_FileCache->SetItemSize(int32_t(m_ImageSize + ThumbnailRecordOverhead));
}

void TKivThumbnails::OnWindowMessage(TObject*, Platform::TMessage& message, bool& handled) {
    MessageHandler(message, handled);
}

bool TKivThumbnails::TakeAnswer(PKivThumbnail thumbnail) {
    std::lock_guard<std::mutex> guard(m_RequestLock);
    return m_Answered.erase(thumbnail) > 0;
}

void TKivThumbnails::MessageHandler(Platform::TMessage& message, bool& handled) {
    if (message.Msg != ThumbnailDoneMessage)
        return;
    auto* thumbnail = reinterpret_cast<PKivThumbnail>(message.WParam);
    if (!TakeAnswer(thumbnail))
        return;
    handled = true;
    if (!m_Settling)
        DoThumbnail(thumbnail);
    PKivThumbnail request = thumbnail;
    UnLock(request);
}

void TKivThumbnails::DoThumbnail(PKivThumbnail thumbnail) {
    if (OnThumbnail)
        OnThumbnail(this, thumbnail);
}
