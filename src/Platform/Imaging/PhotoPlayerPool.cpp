#include "Platform/Imaging/PhotoPlayerPool.h"

#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageProbe.h"
#include "Platform/Imaging/PhotoPlayer.h"

namespace Platform::Imaging {

namespace {

std::mutex& SeamLock() {
    static std::mutex lock;
    return lock;
}

std::function<void(const TDecodeOptions&)>& Seam() {
    static std::function<void(const TDecodeOptions&)> seam;
    return seam;
}

}  // namespace

void SetPhotoDecodeSeam(std::function<void(const TDecodeOptions& options)> seam) {
    std::lock_guard<std::mutex> guard(SeamLock());
    Seam() = std::move(seam);
}

namespace PhotoPlayerDetail {

namespace {

// Two threads: the shown photo and one read-ahead decode run side by side,
// and a photo-sized decode is memory-bound enough that more would not pay.
constexpr int PoolThreads = 2;

void RunDecode(TPhotoDecode& decode) {
    std::function<void(const TDecodeOptions&)> seam;
    {
        std::lock_guard<std::mutex> guard(SeamLock());
        seam = Seam();
    }
    if (seam)
        seam(decode.Options);
    if (decode.Abort.load(std::memory_order_relaxed)) {
        decode.Result = TDecodeResult::Aborted;
        return;
    }
    TImageFile file;
    TImageInfo info;
    if (!file.Open(decode.Path, decode.Error)) {
        decode.Result = TDecodeResult::Malformed;
        return;
    }
    // The stored size, which the geometry uses whatever the DCT scale.
    if (ProbeImage(file, info, decode.Error) != TProbeResult::Ok) {
        decode.Result = TDecodeResult::NotAnImage;
        return;
    }
    decode.Result = DecodeImage(file, decode.Options, decode.Image, decode.Error);
    decode.FullWidth = info.Width;
    decode.FullHeight = info.Height;
    // A decoder whose output disagrees with the headers (a GIF's logical
    // screen) is trusted for the size.
    if (decode.Result == TDecodeResult::Ok && info.Format != TImageFormat::Jpeg) {
        decode.FullWidth = decode.Image.Width;
        decode.FullHeight = decode.Image.Height;
    }
}

class TPool {
public:
    ~TPool() {
        std::deque<std::shared_ptr<TPhotoDecode>> dropped;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Ending = true;
            dropped.swap(m_Queue);
            for (TPhotoDecode* running : m_Running) running->Abort = true;
        }
        m_Wake.notify_all();
        for (std::thread& thread : m_Threads) thread.join();
    }

    void Submit(std::shared_ptr<TPhotoDecode> decode) {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_Ending)
                return;
            m_Queue.push_back(std::move(decode));
            ++m_Pending;
            if (m_Threads.size() < size_t(PoolThreads) && m_Idle == 0)
                m_Threads.emplace_back([this] { Work(); });
        }
        m_Wake.notify_one();
    }

    int Pending() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Pending;
    }

private:
    void Work() {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;) {
            ++m_Idle;
            m_Wake.wait(lock, [this] { return m_Ending || !m_Queue.empty(); });
            --m_Idle;
            if (m_Ending)
                return;
            std::shared_ptr<TPhotoDecode> decode = std::move(m_Queue.front());
            m_Queue.pop_front();
            m_Running.push_back(decode.get());
            lock.unlock();
            // A decode closed while it waited in the queue costs nothing.
            if (!decode->Abort.load(std::memory_order_relaxed))
                RunDecode(*decode);
            if (decode->Result != TDecodeResult::Aborted && !decode->Abort.load(std::memory_order_relaxed))
                decode->Channel->Post(decode->DoneMessage, WPARAM(decode->Generation), 0);
            lock.lock();
            std::erase(m_Running, decode.get());
            --m_Pending;
            lock.unlock();
            // The pixels of a decode nobody took go here, outside the lock.
            decode.reset();
            lock.lock();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::deque<std::shared_ptr<TPhotoDecode>> m_Queue;
    std::vector<TPhotoDecode*> m_Running;
    std::vector<std::thread> m_Threads;
    int m_Idle = 0;
    int m_Pending = 0;
    bool m_Ending = false;
};

TPool& Pool() {
    static TPool pool;
    return pool;
}

}  // namespace

bool TPhotoPlayerChannel::Post(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Window != 0 && PostMessage(m_Window, msg, wParam, lParam);
}

void TPhotoPlayerChannel::Close() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Window = 0;
}

void SubmitPhotoDecode(std::shared_ptr<TPhotoDecode> decode) {
    decode->Options.Abort = &decode->Abort;
    Pool().Submit(std::move(decode));
}

int PhotoDecodesPending() {
    return Pool().Pending();
}

}  // namespace PhotoPlayerDetail

}  // namespace Platform::Imaging
