#pragma once
// Unit KivThumbnails: TKivThumbnails, the thumbnails of media files in memory,
// handed out by file name at once (a blank record, painted as a placeholder)
// and made by a low-priority worker (KivThumbnailsThread.h) from the
// thumbnail cache file or rendered from the file; the finished record is
// announced on the store's own thread. Records are counted by explicit
// locks; when the last lock goes the record goes back to the worker, which
// saves a newly rendered image into the cache file and frees the memory.
// Continued in KivThumbnails_Batches.cpp (batches, cancelling).
//
// The record (TKivThumbnail) is, byte for byte, the item the worker keeps in
// the cache file, so its layout is a file format (little-endian):
//   0   4   FileSize: low 32 bits of the source's size; 0xFFFFFFFF while no
//           image has been made
//   4   8   FileTime: the source's last-write time (file time); all bits set
//           while not known
//   12  1   Unsaved: 1 from rendering until written to the cache file
//   13  3   not used
//   16  4   LockCount, signed
//   20  ImageSize  the image: Height rows bottom-up, Width pixels, rows padded
//           to 4 bytes
//   20 + ImageSize  4  not used
// At 58 x 58 x 24 bits ImageSize is 10208 and a record 10232 bytes.
//
// Publishing: the worker writes the image and FileTime first and FileSize
// last with release order; IsThumbnailReady reads FileSize with acquire
// order, so a record that reads as ready always holds its whole image. Paint
// a record's image only when it is ready.
//
// Completions: the worker posts ThumbnailDoneMessage (record, 0 made / 1 not)
// to the store's message window. Any process of the user can address that
// window, so the store acts only on a record whose request the worker has
// answered and ignores any other completion.
//
// Records that clients still hold when the format changes (SetSize) leave the
// index and are freed on the store's thread when their last lock goes.
//
// Thread: everything but the worker's side runs on the store's thread (the
// thread that made it), lock counting included. Raises EKivThumbnails only
// from UnLock (a record not locked) and SetSize (a format of 0 bits).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KivMediaCommunication/KivMessageWindow.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Platform/Gdi/Bitmap.h"

class TKivFileCache;
class TGenerelThumbnailsThread;

class EKivThumbnails : public Exception {
public:
    using Exception::Exception;
};

struct TKivThumbnail {
    uint32_t FileSize;
    // The 64-bit file time at offset 4, which is not 8-aligned: kept in halves.
    uint32_t FileTimeLow;
    uint32_t FileTimeHigh;
    uint8_t Unsaved;
    uint8_t Reserved[3];
    int32_t LockCount;
    // The first bytes of the image; the record is allocated ImageSize + 24 bytes.
    uint8_t ImageStart[4];

    uint8_t* Image() { return reinterpret_cast<uint8_t*>(this) + offsetof(TKivThumbnail, ImageStart); }
    const uint8_t* Image() const {
        return reinterpret_cast<const uint8_t*>(this) + offsetof(TKivThumbnail, ImageStart);
    }
    uint64_t FileTime() const { return uint64_t(FileTimeHigh) << 32 | FileTimeLow; }
    void SetFileTime(uint64_t value) {
        FileTimeLow = uint32_t(value);
        FileTimeHigh = uint32_t(value >> 32);
    }
};
using PKivThumbnail = TKivThumbnail*;
static_assert(offsetof(TKivThumbnail, FileSize) == 0);
static_assert(offsetof(TKivThumbnail, FileTimeLow) == 4);
static_assert(offsetof(TKivThumbnail, Unsaved) == 12);
static_assert(offsetof(TKivThumbnail, LockCount) == 16);
static_assert(offsetof(TKivThumbnail, ImageStart) == 20);
static_assert(sizeof(TKivThumbnail) == 24);

inline constexpr uint32_t ThumbnailRecordOverhead = 24;
inline constexpr uint32_t ThumbnailNotReady = 0xFFFFFFFFu;
inline constexpr uint64_t ThumbnailTimeUnknown = ~uint64_t(0);
// Bytes of one image: rows of width pixels at bits, padded to 4 bytes.
constexpr uint32_t ThumbnailImageSize(int32_t width, int32_t height, int32_t bits) {
    return uint32_t((int64_t(width) * bits + 31) / 32 * 4 * height);
}
static_assert(ThumbnailImageSize(58, 58, 24) == 10208);
static_assert(ThumbnailImageSize(58, 58, 24) + ThumbnailRecordOverhead == 10232);

// True when the worker has filled the record (acquire: its image is complete).
bool IsThumbnailReady(const TKivThumbnail* thumbnail);
// The worker's publication: FileSize with release order, after everything else.
void PublishThumbnailSize(TKivThumbnail* thumbnail, uint32_t fileSize);

// The worker's messages.
inline constexpr uint32_t ThumbnailDoneMessage = Platform::WM_USER + 1;    // to the store
inline constexpr uint32_t ThumbnailCancelMessage = Platform::WM_USER + 2;  // to the worker
inline constexpr uint32_t ThumbnailStatusMessage = Platform::WM_USER + 3;  // helper to the worker
// ThumbnailCancelMessage's WParam for every record.
inline constexpr Platform::WPARAM AnyThumbnail = 0xFFFFFFFFu;

// A request or a release handed to the worker, with the format the record
// was made in: the worker never reads the store's format, and a record of a
// format since replaced is never filled or saved as one of the new format.
struct TKivThumbnailLoad {
    std::string Key;
    PKivThumbnail Thumbnail = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    Platform::Gdi::TPixelFormat PixelFormat = Platform::Gdi::pf24bit;
    uint32_t ImageSize = 0;
};

// Whether BeginRequests and EndRequests open and close a release batch too.
enum class TAlsoRelease : uint8_t { No, Yes };

// OnThumbnail(Sender, Thumbnail).
using TKivThumbnailEvent = TMethod<void(TObject* Sender, PKivThumbnail Thumbnail)>;

// The store as clients reach it; the reference count keeps the store alive.
class IKivThumbnailsInterface {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetWidth() = 0;
    virtual Platform::Gdi::TPixelFormat GetPixelFormat() = 0;
    virtual int32_t GetImageSize() = 0;
    virtual PKivThumbnail GetThumbnail(const std::string& key) = 0;
    virtual int32_t GetLockCount() = 0;
    virtual void SetHeight(int32_t value) = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual void SetPixelFormat(Platform::Gdi::TPixelFormat value) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void BeginCancel() = 0;
    virtual void EndCancel() = 0;
    virtual void BeginRequests(TAlsoRelease alsoRelease) = 0;
    virtual void EndRequests(TAlsoRelease alsoRelease) = 0;
    virtual PKivThumbnail FindThumbnail(const std::string& key) = 0;
    virtual std::string GetThumbnailKey(PKivThumbnail thumbnail) = 0;
    virtual uint32_t SetCacheSize(uint32_t count) = 0;
    virtual void SetSize(int32_t width, int32_t height, Platform::Gdi::TPixelFormat pixelFormat) = 0;
    virtual void CancelAll() = 0;
    virtual void Cancel(PKivThumbnail thumbnail) = 0;
    virtual void Lock(PKivThumbnail thumbnail) = 0;
    virtual void UnLock(PKivThumbnail& thumbnail) = 0;
    virtual bool IsUpToDate(PKivThumbnail thumbnail) = 0;
    virtual bool Remove(const std::string& key, PKivThumbnail thumbnail) = 0;

protected:
    ~IKivThumbnailsInterface() = default;
};

// A counted reference to a store's interface (AddRef on copy, Release on drop).
template <class I>
class TKivThumbnailsRef {
public:
    TKivThumbnailsRef() = default;
    // Takes a reference of its own.
    explicit TKivThumbnailsRef(I* object) : m_Object(object) {
        if (m_Object)
            m_Object->AddRef();
    }
    TKivThumbnailsRef(const TKivThumbnailsRef& other) : TKivThumbnailsRef(other.m_Object) {}
    TKivThumbnailsRef& operator=(TKivThumbnailsRef other) {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~TKivThumbnailsRef() { reset(); }
    void reset() {
        if (I* object = std::exchange(m_Object, nullptr))
            object->Release();
    }
    I* get() const { return m_Object; }
    I* operator->() const { return m_Object; }
    I& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

private:
    I* m_Object = nullptr;
};

class TKivThumbnails : public TObject, public virtual IKivThumbnailsInterface {
public:
    static constexpr int32_t DefaultMaxCount = 128;

    // A new store of class T (with its own arguments), initialised; the
    // answer holds the first reference.
    // T names TKivThumbnails its friend (its constructor is protected).
    template <class T, class... A>
    static TKivThumbnailsRef<T> Make(A&&... args) {
        // The reference frees the store if its initialisation raises.
        TKivThumbnailsRef<T> store(new T(std::forward<A>(args)...));
        store->Initialize();
        return store;
    }

    // Clears OnThumbnail, settles, hands every unlocked record back, ends the
    // worker (which saves what it must and answers what is still queued) and
    // frees what is left. Also run by the destructor; a descendant whose
    // overrides must still run calls it from its own destructor.
    void Shutdown();

    int32_t AddRef() override;
    int32_t Release() override;

    void SetCacheFileName(const std::string& name);
    const std::string& GetFileName() const { return m_FileName; }

    int32_t GetHeight() override { return m_Height; }
    int32_t GetWidth() override { return m_Width; }
    Platform::Gdi::TPixelFormat GetPixelFormat() override { return m_PixelFormat; }
    int32_t GetImageSize() override { return int32_t(m_ImageSize); }
    PKivThumbnail GetThumbnail(const std::string& key) override;
    int32_t GetLockCount() override;
    void SetHeight(int32_t value) override { SetSize(m_Width, value, m_PixelFormat); }
    void SetWidth(int32_t value) override { SetSize(value, m_Height, m_PixelFormat); }
    void SetPixelFormat(Platform::Gdi::TPixelFormat value) override { SetSize(m_Width, m_Height, value); }
    void BeginUpdate() override;
    void EndUpdate() override;
    void BeginCancel() override;
    void EndCancel() override;
    void BeginRequests(TAlsoRelease alsoRelease) override;
    void EndRequests(TAlsoRelease alsoRelease) override;
    PKivThumbnail FindThumbnail(const std::string& key) override;
    std::string GetThumbnailKey(PKivThumbnail thumbnail) override;
    uint32_t SetCacheSize(uint32_t count) override;
    void SetSize(int32_t width, int32_t height, Platform::Gdi::TPixelFormat pixelFormat) override;
    void CancelAll() override;
    void Cancel(PKivThumbnail thumbnail) override;
    void Lock(PKivThumbnail thumbnail) override;
    void UnLock(PKivThumbnail& thumbnail) override;
    bool IsUpToDate(PKivThumbnail thumbnail) override;
    bool Remove(const std::string& key, PKivThumbnail thumbnail) override;

    // Hands unlocked least recently used records back until at most count
    // remain (nothing in a release batch).
    void Trim(int32_t count);
    // Lets the worker finish what it has (up to 100 ms at each of two
    // points), delivers the completions and drops those still waiting
    // without DoThumbnail.
    void Settle();
    // Settle, hand every unlocked record back, settle, empty the index.
    void Clear();
    // ComputeCapacity: the cache capacity count can have on the disk; false
    // when there is no space and no cache file.
    bool ComputeCapacity(uint32_t count, uint32_t& capacity);

    int32_t GetMaxCount() const { return m_MaxCount; }
    void SetMaxCount(int32_t value) { m_MaxCount = value; }
    bool GetReleaseUnlocked() const { return m_ReleaseUnlocked; }
    void SetReleaseUnlocked(bool value) { m_ReleaseUnlocked = value; }
    Platform::TWindowHandle GetWindowHandle() const { return m_Window.GetHandle(); }
    TGenerelThumbnailsThread* GetWorker() const { return m_Worker.get(); }
    // Records the store's thread holds: the index's and those left out of it
    // still locked (not those handed to the worker).
    size_t GetRecordCount() const { return m_Index.size() + m_Orphans.size(); }
    // Requests queued for the worker (not the one it works on).
    size_t GetQueuedRequestCount();

    TKivThumbnailEvent OnThumbnail;

protected:
    TKivThumbnails();
    ~TKivThumbnails() override;
    // The constructor's second step (the overridable operations run here):
    // the file cache, the worker (CreateThread), the message window, 64 x 64.
    virtual void Initialize();

    virtual void MessageHandler(Platform::TMessage& message, bool& handled);
    virtual void DoThumbnail(PKivThumbnail thumbnail);
    // A new worker of this store, not yet started.
    virtual std::unique_ptr<TGenerelThumbnailsThread> CreateThread() = 0;

private:
    friend class TGenerelThumbnailsThread;
    struct TIndexEntry {
        std::string Key;
        PKivThumbnail Thumbnail = nullptr;
    };

    PKivThumbnail NewRecord();
    static void FreeRecord(PKivThumbnail thumbnail);
    std::unique_ptr<TKivThumbnailLoad> NewLoad(const std::string& key, PKivThumbnail thumbnail) const;
    void EndReleaseBatch();
    void ReleaseRecord(PKivThumbnail& thumbnail);
    // Hands the record of an index entry to the release queue (release lock held).
    void QueueRelease(PKivThumbnail thumbnail);
    void Touch(PKivThumbnail thumbnail);
    void RemoveFromRecency(PKivThumbnail thumbnail);
    void SignalWorker();
    void PostCancel(Platform::WPARAM which);
    // Unlocks the request's lock of a queued entry (request lock held).
    void DropRequest(TKivThumbnailLoad& entry);
    // Removes the request of thumbnail from the queue or the open batch and
    // drops it (request lock held); false when it is in neither.
    bool WithdrawRequest(PKivThumbnail thumbnail);
    void WaitForWorker(uint32_t boundMs);
    void OnWindowMessage(TObject* sender, Platform::TMessage& message, bool& handled);
    // Takes the worker's answer for thumbnail; false for a record no request
    // of which the worker answered.
    bool TakeAnswer(PKivThumbnail thumbnail);
    std::string KeyOf(PKivThumbnail thumbnail) const;
    static std::string FoldKey(const std::string& key);

    std::atomic<int32_t> m_RefCount{0};
    bool m_ShutDown = false;

    // Folded key -> entry, and record -> folded key.
    std::unordered_map<std::string, TIndexEntry> m_Index;
    std::unordered_map<PKivThumbnail, std::string> m_KeyOf;
    std::list<PKivThumbnail> m_Recency;
    std::unordered_map<PKivThumbnail, std::list<PKivThumbnail>::iterator> m_RecencyPos;
    std::vector<PKivThumbnail> m_CancelList;
    // Records out of the index (SetSize) that clients still lock.
    std::unordered_set<PKivThumbnail> m_Orphans;

    // Shared with the worker.
    std::mutex m_RequestLock;
    std::condition_variable m_WorkerIdle;
    std::deque<std::unique_ptr<TKivThumbnailLoad>> m_Requests;
    // Records whose request the worker answered (request lock).
    std::unordered_set<PKivThumbnail> m_Answered;
    std::mutex m_ReleaseLock;
    std::deque<std::unique_ptr<TKivThumbnailLoad>> m_Releases;
    // The file cache is the worker's; the store's thread takes this lock for
    // the few moments it changes the file's name or item size.
    std::mutex m_CacheLock;
    std::unique_ptr<TKivFileCache> m_FileCache;
    std::atomic<uint32_t> m_TargetSize{0};
    std::atomic<bool> m_SizePending{false};

    std::vector<std::unique_ptr<TKivThumbnailLoad>> m_PendingRequests;
    std::vector<PKivThumbnail> m_PendingReleases;
    int32_t m_RequestBatch = 0;
    int32_t m_CancelBatch = 0;
    int32_t m_ReleaseBatch = 0;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_ImageSize = 0;
    Platform::Gdi::TPixelFormat m_PixelFormat = Platform::Gdi::pfDevice;
    std::vector<uint8_t> m_BlankImage;
    TKivMessageWindow m_Window;
    bool m_Settling = false;
    int32_t m_MaxCount = DefaultMaxCount;
    std::string m_FileName;
    bool m_ReleaseUnlocked = true;
    std::unique_ptr<TGenerelThumbnailsThread> m_Worker;
};
