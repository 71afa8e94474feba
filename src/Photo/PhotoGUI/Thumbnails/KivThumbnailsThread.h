#pragma once
// Unit KivThumbnailsThread: the thumbnail store's worker thread and the
// wrapper of the photo library's thumbnailer it renders with.
//
// TGenerelThumbnailsThread runs at the lowest priority. Each pass: applies a
// pending cache capacity; writes released records that were newly rendered
// into the cache file (the header marked open before the first write and
// clean by the Flush after the last) and frees every released record; then
// serves the request queue front first: a file whose size and last-write
// time match its cached copy is answered from the cache file, anything else
// is rendered by the thumbnailer. Every request ends with
// ThumbnailDoneMessage (record, 0 made / 1 not) to the store's window; on
// product type 1 a cached answer is followed by a 25 ms pause (the clock's).
//
// Cancels (ThumbnailCancelMessage) reach the worker's own message window,
// open for the worker's whole life so that none is lost while it waits.
// Cancels that were posted before the worker took its current request from
// the queue are dropped then: they belonged to an earlier request (a request
// still queued is cancelled in the queue itself).
//
// Thread: the worker and its helper live on the worker thread; the store's
// thread only starts, signals and ends it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Photo/PhotoGUI/Thumbnails/KivThumbnails.h"
#include "Platform/Classes/Thread.h"
#include "Platform/Imaging/Thumbnailer.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/ThreadPriority.h"

// Wraps the thumbnailer and turns its status codes into messages for the
// worker's window: 0x80 -> 256, 0x100 -> 768 (done), 0x200 -> 512 (failed).
class TGenerelThumbnailHelper : public TObject, public Platform::Imaging::IKivThumbnailerCallback {
public:
    static constexpr Platform::WPARAM StatusDone = 256;
    static constexpr Platform::WPARAM StatusFailed = 512;
    static constexpr Platform::WPARAM StatusDoneOther = 768;

    // Creates the thumbnailer and registers the callback; raises Exception
    // when the library cannot serve.
    TGenerelThumbnailHelper();
    ~TGenerelThumbnailHelper() override;

    int32_t Status(int32_t code) override;
    // Asks the thumbnailer to draw the finished thumbnail; raises on failure.
    virtual void Draw(Platform::Gdi::TGdiDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Opens fileName and starts rendering; status messages go to window as message.
    virtual void Start(const std::string& fileName, int32_t width, int32_t height,
                       Platform::TWindowHandle window, uint32_t message);
    // The same for a source object; this platform has none, so it raises.
    virtual void StartFromObject(void* source, int32_t width, int32_t height, Platform::TWindowHandle window,
                                 uint32_t message);
    virtual void Abort();

private:
    std::unique_ptr<Platform::Imaging::IKivThumbnailer2> m_Thumbnailer;
    Platform::TWindowHandle m_Window = 0;
    uint32_t m_Message = 0;
};

class TPhotoThumbnailHelper : public TGenerelThumbnailHelper {};

class TGenerelThumbnailsThread : public TThread, private Platform::TMessageHandler {
public:
    // Created suspended; Start runs it at the lowest priority.
    explicit TGenerelThumbnailsThread(TKivThumbnails* owner);
    ~TGenerelThumbnailsThread() override;

    // Starts the thread and waits until its message window is open.
    void StartWorker();
    // Terminate, signal, wait.
    void Stop();
    void WakeUp();
    bool Busy() const { return m_Busy.load(std::memory_order_acquire); }
    // The worker's message window (0 before StartWorker).
    Platform::TWindowHandle GetWindowHandle() const { return m_WindowHandle.load(std::memory_order_acquire); }

    // Test seam: the priority workers started from now on run at (Lowest
    // unless a test asks otherwise: on a machine kept busy by other tests a
    // nice-19 worker only crawls, and the store's bookkeeping is what those
    // tests are about).
    static std::atomic<Platform::TThreadPriority>& WorkerPriority();

    // Test seam: runs on the worker after each record a release pass wrote,
    // between the cache's MarkOpen and its Flush (a peer blocks there to be
    // killed mid-pass). Set it before any store exists.
    static std::function<void()>& ReleaseHook();

protected:
    void Execute() override;
    virtual std::unique_ptr<TGenerelThumbnailHelper> CreateHelper() = 0;

private:
    enum class TOutcome { Waiting, Done, Failed, Cancelled };

    void ApplyPendingCapacity();
    void ReleasePass();
    // Serves one request taken from the queue; called and returning without
    // the request lock.
    void Serve(TKivThumbnailLoad& entry);
    bool AnswerFromCache(TKivThumbnailLoad& entry, uint64_t fileSize, uint64_t fileTime);
    TOutcome Render(TKivThumbnailLoad& entry, uint64_t fileSize);
    void SizeBitmap(int32_t width, int32_t height, Platform::Gdi::TPixelFormat pixelFormat);
    // Posts the completion; the record is the store's again afterwards.
    void Answer(PKivThumbnail thumbnail, bool made);
    void HandleMessage(Platform::TMessage& message) override;

    TKivThumbnails* m_Owner;
    std::mutex m_WakeLock;
    std::condition_variable m_WakeCondition;
    bool m_WakeSignalled = false;
    std::atomic<bool> m_Busy{false};
    std::atomic<Platform::TWindowHandle> m_WindowHandle{0};
    bool m_WindowFailed = false;

    // Worker thread only.
    std::unique_ptr<TGenerelThumbnailHelper> m_Helper;
    PKivThumbnail m_Current = nullptr;
    TOutcome m_Outcome = TOutcome::Waiting;
    struct TBitmap;
    std::unique_ptr<TBitmap> m_Bitmap;
    // One cache item read on every cached answer; kept so the hot path does not allocate.
    std::vector<uint8_t> m_CacheItem;
};

class TPhotoThumbnailsThread : public TGenerelThumbnailsThread {
public:
    using TGenerelThumbnailsThread::TGenerelThumbnailsThread;
    ~TPhotoThumbnailsThread() override { Stop(); }

protected:
    std::unique_ptr<TGenerelThumbnailHelper> CreateHelper() override;
};
