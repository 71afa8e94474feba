#include "Photo/PhotoGUI/Thumbnails/KivThumbnailsThread.h"

#include <cstring>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"
#include "Platform/Classes/Format.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/System/Clock.h"
#include "Platform/System/FileEnum.h"

using namespace Platform;

namespace {

void CheckCall(int32_t result, const char* call) {
    if (result < 0)
        throw Exception(Format("TGenerelThumbnailHelper.%s: thumbnailer call failed (%d)", {call, result}));
}

}  // namespace

// ---- TGenerelThumbnailHelper ----

TGenerelThumbnailHelper::TGenerelThumbnailHelper() : m_Thumbnailer(Imaging::CreateKivThumbnailer()) {
    if (!m_Thumbnailer)
        throw Exception("TGenerelThumbnailHelper.Create: no thumbnailer");
    CheckCall(m_Thumbnailer->SetCallback(this), "Create");
}

TGenerelThumbnailHelper::~TGenerelThumbnailHelper() = default;

int32_t TGenerelThumbnailHelper::Status(int32_t code) {
    switch (code) {
        case Imaging::ThumbnailOpened:
            // The set-up call; its failure changes nothing.
            m_Thumbnailer->Configure(2, 1, 15);
            break;
        case Imaging::ThumbnailDone:
            PostMessage(m_Window, m_Message, StatusDone, 0);
            break;
        case Imaging::ThumbnailDoneOther:
            PostMessage(m_Window, m_Message, StatusDoneOther, 0);
            break;
        case Imaging::ThumbnailFailed:
            PostMessage(m_Window, m_Message, StatusFailed, 0);
            break;
        default:
            break;
    }
    return 0;
}

void TGenerelThumbnailHelper::Draw(Gdi::TGdiDC* dc, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom) {
    CheckCall(m_Thumbnailer->Draw(dc, left, top, right, bottom, 0), "Draw");
}

void TGenerelThumbnailHelper::Start(const std::string& fileName, int32_t width, int32_t height,
                                    TWindowHandle window, uint32_t message) {
    m_Window = window;
    m_Message = message;
    CheckCall(m_Thumbnailer->Open(fileName), "Start");
    CheckCall(m_Thumbnailer->Start(width, height), "Start");
}

void TGenerelThumbnailHelper::StartFromObject(void* source, int32_t width, int32_t height,
                                              TWindowHandle window, uint32_t message) {
    m_Window = window;
    m_Message = message;
    CheckCall(m_Thumbnailer->OpenObject(source), "StartFromObject");
    CheckCall(m_Thumbnailer->Start(width, height), "StartFromObject");
}

void TGenerelThumbnailHelper::Abort() {
    CheckCall(m_Thumbnailer->Abort(), "Abort");
}

// ---- TGenerelThumbnailsThread ----

// The worker's drawing surface: a DIB section in the store's format selected
// into a memory DC, both owned by the worker thread.
struct TGenerelThumbnailsThread::TBitmap {
    Gdi::TUniqueBitmap Bitmap;
    Gdi::TUniqueDC DC;
    std::unique_ptr<Gdi::TSelectObject> Select;
    uint8_t* Bits = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    Gdi::TPixelFormat PixelFormat = Gdi::pfDevice;
    uint32_t ImageSize = 0;
};

TGenerelThumbnailsThread::TGenerelThumbnailsThread(TKivThumbnails* owner) : m_Owner(owner) {}

TGenerelThumbnailsThread::~TGenerelThumbnailsThread() {
    Stop();
}

void TGenerelThumbnailsThread::StartWorker() {
    Start();
    std::unique_lock<std::mutex> lock(m_WakeLock);
    m_WakeCondition.wait(lock, [this] { return m_WindowHandle.load() != 0 || m_WindowFailed; });
}

void TGenerelThumbnailsThread::Stop() {
    if (!Started() || Finished())
        return;
    Terminate();
    // A rendering in progress ends at once; its request is answered 1.
    PostMessage(GetWindowHandle(), ThumbnailCancelMessage, AnyThumbnail, 0);
    WakeUp();
    WaitFor();
}

void TGenerelThumbnailsThread::WakeUp() {
    {
        std::lock_guard<std::mutex> guard(m_WakeLock);
        m_WakeSignalled = true;
    }
    m_WakeCondition.notify_all();
}

void TGenerelThumbnailsThread::Answer(PKivThumbnail thumbnail, bool made) {
    m_Owner->m_Answered.insert(thumbnail);
    PostMessage(m_Owner->m_Window.GetHandle(), ThumbnailDoneMessage, reinterpret_cast<WPARAM>(thumbnail),
                made ? 0 : 1);
}

void TGenerelThumbnailsThread::Execute() {
    SetCurrentThreadPriority(WorkerPriority().load());
    TMessageWindow window;
    const bool opened = window.Create(*this);
    {
        std::lock_guard<std::mutex> guard(m_WakeLock);
        m_WindowHandle.store(window.Handle());
        m_WindowFailed = !opened;
    }
    m_WakeCondition.notify_all();

    TKivThumbnails& store = *m_Owner;
    std::unique_lock<std::mutex> requests(store.m_RequestLock);
    m_Busy.store(true);
    for (;;) {
        // Capacity and releases touch only the file cache: the request queue
        // stays open to the store meanwhile.
        requests.unlock();
        ApplyPendingCapacity();
        ReleasePass();
        requests.lock();
        while (!store.m_Requests.empty()) {
            std::unique_ptr<TKivThumbnailLoad> load = std::move(store.m_Requests.front());
            store.m_Requests.pop_front();
            if (Terminated()) {
                Answer(load->Thumbnail, false);
                continue;
            }
            // Cancels already waiting were posted while this request was still
            // queued, so they are about earlier ones: drop them now, while the
            // queue's lock keeps new ones for this record from being posted.
            m_Current = nullptr;
            ProcessMessages();
            requests.unlock();
            Serve(*load);
            requests.lock();
        }
        m_Busy.store(false);
        store.m_WorkerIdle.notify_all();
        requests.unlock();
        m_Helper.reset();
        if (Terminated())
            break;
        {
            std::unique_lock<std::mutex> wake(m_WakeLock);
            m_WakeCondition.wait(wake, [this] { return m_WakeSignalled; });
            m_WakeSignalled = false;
        }
        requests.lock();
        m_Busy.store(true);
    }
    m_Bitmap.reset();
}

void TGenerelThumbnailsThread::ApplyPendingCapacity() {
    TKivThumbnails& store = *m_Owner;
    if (!store.m_SizePending.load(std::memory_order_acquire))
        return;
    const uint32_t target = store.m_TargetSize.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> guard(store.m_CacheLock);
    store.m_FileCache->SetCapacity(target);
    store.m_FileCache->Open();
    store.m_FileCache->ChangeCapacity(target);
    store.m_SizePending.store(false, std::memory_order_release);
}

void TGenerelThumbnailsThread::ReleasePass() {
    TKivThumbnails& store = *m_Owner;
    bool marked = false;
    for (;;) {
        std::unique_ptr<TKivThumbnailLoad> load;
        {
            std::lock_guard<std::mutex> guard(store.m_ReleaseLock);
            if (store.m_Releases.empty())
                break;
            load = std::move(store.m_Releases.back());
            store.m_Releases.pop_back();
        }
        PKivThumbnail thumbnail = load->Thumbnail;
        bool wrote = false;
        if (thumbnail->Unsaved) {
            std::lock_guard<std::mutex> guard(store.m_CacheLock);
            TKivFileCache& cache = *store.m_FileCache;
            // A record of a replaced format is not an item of this cache.
            if (uint32_t(cache.ItemSize()) == load->ImageSize + ThumbnailRecordOverhead) {
                cache.Open();
                if (cache.IsOpen() && !marked)
                    marked = cache.MarkOpen();
                if (marked)
                    wrote = cache.Write(load->Key, thumbnail);
            }
            thumbnail->Unsaved = 0;
        }
        TKivThumbnails::FreeRecord(thumbnail);
        if (wrote && ReleaseHook())
            ReleaseHook()();
    }
    if (marked) {
        std::lock_guard<std::mutex> guard(store.m_CacheLock);
        store.m_FileCache->Flush();
    }
}

void TGenerelThumbnailsThread::Serve(TKivThumbnailLoad& load) {
    TFileEnumEntry source;
    const std::string native = KivNativePath(load.Key);
    const bool found = !native.empty() && FindFileEntry(native, source) && !source.IsDirectory();
    if (found && AnswerFromCache(load, source.Size, uint64_t(source.LastWriteTime))) {
        if (ProductType() == 1)
            Clock().Sleep(25);
        return;
    }
    const TOutcome outcome = found ? Render(load, source.Size) : TOutcome::Failed;
    std::lock_guard<std::mutex> guard(m_Owner->m_RequestLock);
    PKivThumbnail thumbnail = load.Thumbnail;
    if (outcome != TOutcome::Done) {
        Answer(thumbnail, false);
        return;
    }
    thumbnail->Unsaved = 1;
    std::memcpy(thumbnail->Image(), m_Bitmap->Bits, load.ImageSize);
    thumbnail->SetFileTime(uint64_t(source.LastWriteTime));
    PublishThumbnailSize(thumbnail, uint32_t(source.Size));
    Answer(thumbnail, true);
}

bool TGenerelThumbnailsThread::AnswerFromCache(TKivThumbnailLoad& load, uint64_t fileSize,
                                               uint64_t fileTime) {
    TKivThumbnails& store = *m_Owner;
    std::vector<uint8_t>& item = m_CacheItem;
    item.resize(size_t(load.ImageSize) + ThumbnailRecordOverhead);
    {
        std::lock_guard<std::mutex> guard(store.m_CacheLock);
        TKivFileCache& cache = *store.m_FileCache;
        if (uint32_t(cache.ItemSize()) != item.size())
            return false;
        cache.Open();
        if (!cache.Read(load.Key, item.data()))
            return false;
    }
    const auto* cached = reinterpret_cast<const TKivThumbnail*>(item.data());
    if (cached->FileSize == ThumbnailNotReady || cached->FileSize != uint32_t(fileSize) ||
        cached->FileTime() != fileTime)
        return false;
    std::lock_guard<std::mutex> guard(store.m_RequestLock);
    PKivThumbnail thumbnail = load.Thumbnail;
    std::memcpy(thumbnail->Image(), cached->Image(), load.ImageSize);
    thumbnail->SetFileTime(cached->FileTime());
    thumbnail->Unsaved = 0;
    PublishThumbnailSize(thumbnail, cached->FileSize);
    Answer(thumbnail, true);
    return true;
}

void TGenerelThumbnailsThread::SizeBitmap(int32_t width, int32_t height, Gdi::TPixelFormat pixelFormat) {
    if (m_Bitmap && m_Bitmap->Width == width && m_Bitmap->Height == height &&
        m_Bitmap->PixelFormat == pixelFormat)
        return;
    m_Bitmap.reset();
    auto bitmap = std::make_unique<TBitmap>();
    Gdi::BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = uint16_t(Gdi::BitsOfPixelFormat(pixelFormat));
    void* bits = nullptr;
    bitmap->Bitmap.reset(Gdi::CreateDIBSection(nullptr, &info, Gdi::DIB_RGB_COLORS, &bits, nullptr, 0));
    bitmap->DC.reset(Gdi::CreateCompatibleDC(nullptr));
    if (!bitmap->Bitmap || !bitmap->DC || !bits)
        throw Exception("TGenerelThumbnailsThread.Execute: no bitmap for the thumbnail");
    bitmap->Select = std::make_unique<Gdi::TSelectObject>(bitmap->DC.get(), bitmap->Bitmap.get());
    bitmap->Bits = static_cast<uint8_t*>(bits);
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->PixelFormat = pixelFormat;
    bitmap->ImageSize = ThumbnailImageSize(width, height, info.bmiHeader.biBitCount);
    m_Bitmap = std::move(bitmap);
}

TGenerelThumbnailsThread::TOutcome TGenerelThumbnailsThread::Render(TKivThumbnailLoad& load,
                                                                    uint64_t fileSize) {
    TOutcome outcome = TOutcome::Failed;
    try {
        if (fileSize == 0)
            throw Exception("TGenerelThumbnailsThread.Execute: Line no: 1209 --> 0 byte image file.");
        SizeBitmap(load.Width, load.Height, load.PixelFormat);
        if (m_Bitmap->ImageSize != load.ImageSize)
            throw Exception("TGenerelThumbnailsThread.Execute: record and bitmap differ in size");
        // Stop posts its cancel after setting the flag: either the flag is
        // seen here, or the cancel arrives after the drain and ends the wait.
        if (Terminated())
            return TOutcome::Cancelled;
        if (!m_Helper)
            m_Helper = CreateHelper();
        m_Current = load.Thumbnail;
        m_Outcome = TOutcome::Waiting;
        m_Helper->Start(load.Key, load.Height, load.Height, GetWindowHandle(), ThumbnailStatusMessage);
        while (m_Outcome == TOutcome::Waiting) {
            WaitMessage();
            ProcessMessages();
        }
        outcome = m_Outcome;
        m_Current = nullptr;
        if (outcome == TOutcome::Done)
            m_Helper->Draw(m_Bitmap->DC.get(), 0, 0, load.Width, load.Height);
    } catch (const std::exception& error) {
        m_Current = nullptr;
        DWriteLn(Format("Execute: Thumbnail exception %s", {error.what()}));
        outcome = TOutcome::Failed;
    }
    return outcome;
}

void TGenerelThumbnailsThread::HandleMessage(TMessage& message) {
    if (!m_Current || m_Outcome != TOutcome::Waiting)
        return;
    if (message.Msg == ThumbnailCancelMessage) {
        if (message.WParam != AnyThumbnail && message.WParam != reinterpret_cast<WPARAM>(m_Current))
            return;
        m_Outcome = TOutcome::Cancelled;
        if (m_Helper)
            m_Helper->Abort();
    } else if (message.Msg == ThumbnailStatusMessage) {
        m_Outcome =
            message.WParam == TGenerelThumbnailHelper::StatusFailed ? TOutcome::Failed : TOutcome::Done;
    }
}

std::atomic<TThreadPriority>& TGenerelThumbnailsThread::WorkerPriority() {
    static std::atomic<TThreadPriority> priority{TThreadPriority::Lowest};
    return priority;
}

std::function<void()>& TGenerelThumbnailsThread::ReleaseHook() {
    static std::function<void()> hook;
    return hook;
}

// ---- TPhotoThumbnailsThread ----

std::unique_ptr<TGenerelThumbnailHelper> TPhotoThumbnailsThread::CreateHelper() {
    return std::make_unique<TPhotoThumbnailHelper>();
}
