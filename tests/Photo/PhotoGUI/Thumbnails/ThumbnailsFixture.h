#pragma once
// The thumbnail store's tests: a photo container on drive C: of the test's
// KIV_ROOT that records every completion it receives, and a thumbnailer seam
// that counts renderings and renders only as far as the test lets it.

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "KivTest.h"
#include "Photo/PhotoGUI/Thumbnails/KivThumbnailsThread.h"
#include "Photo/PhotoGUI/Thumbnails/ThumbnailContainer.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

// A photo container whose completions (record, lParam) are recorded as they
// reach its window, accepted or not.
class TRecordingContainer : public TPhotoThumbnailContainer {
public:
    struct TCompletion {
        PKivThumbnail Thumbnail;
        int64_t LParam;
        bool Accepted;
    };
    // Shared, so a test still reads it after the store is gone.
    std::shared_ptr<std::vector<TCompletion>> Log = std::make_shared<std::vector<TCompletion>>();

    size_t Accepted() const {
        size_t count = 0;
        for (const auto& c : *Log) count += c.Accepted;
        return count;
    }

protected:
    friend class TKivThumbnails;
    explicit TRecordingContainer(std::string folder) : TPhotoThumbnailContainer(std::move(folder)) {}
    ~TRecordingContainer() override { Shutdown(); }

    void MessageHandler(Platform::TMessage& message, bool& handled) override {
        TPhotoThumbnailContainer::MessageHandler(message, handled);
        if (message.Msg == ThumbnailDoneMessage)
            Log->push_back({reinterpret_cast<PKivThumbnail>(message.WParam), message.LParam, handled});
    }
};

// The thumbnailer seam. Renders a solid colour made from the file name's
// length once a permit is there: Gate() == Open renders at once, Closed holds
// every rendering until Permit or Open; Abort ends a held rendering.
class TThumbnailerSeam {
public:
    enum class TGate { Open, Closed };

    TThumbnailerSeam() {
        Platform::Imaging::SetThumbnailerFactory([this] { return std::make_unique<TFake>(*this); });
    }
    ~TThumbnailerSeam() { Platform::Imaging::SetThumbnailerFactory({}); }

    void SetGate(TGate gate) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Gate = gate;
        m_Changed.notify_all();
    }
    void Permit(int count = 1) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Permits += count;
        m_Changed.notify_all();
    }
    int Starts() const { return m_Starts.load(); }
    // The priority of the thread that started the latest rendering.
    Platform::TThreadPriority StartPriority() const { return m_StartPriority.load(); }
    // Renderings waiting for a permit now.
    int Held() const { return m_Held.load(); }
    std::vector<std::string> StartedFiles() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Files;
    }

private:
    class TFake : public Platform::Imaging::IKivThumbnailer2, private Platform::TMessageHandler {
    public:
        explicit TFake(TThumbnailerSeam& seam) : m_Seam(seam) {}
        ~TFake() override { Abort(); }
        int32_t SetCallback(Platform::Imaging::IKivThumbnailerCallback* callback) override {
            m_Callback = callback;
            return 0;
        }
        int32_t Open(const std::string& fileName) override {
            m_FileName = fileName;
            if (m_Callback)
                m_Callback->Status(Platform::Imaging::ThumbnailOpened);
            return 0;
        }
        int32_t Start(int32_t, int32_t) override {
            if (!m_Window.Handle())
                m_Window.Create(*this);
            Abort();
            m_Abort = false;
            ++m_Seam.m_Starts;
            m_Seam.m_StartPriority = Platform::GetCurrentThreadPriority();
            {
                std::lock_guard<std::mutex> guard(m_Seam.m_Lock);
                m_Seam.m_Files.push_back(m_FileName);
            }
            const uint64_t run = ++m_Run;
            const Platform::TWindowHandle window = m_Window.Handle();
            m_Thread = std::thread([this, run, window] {
                if (m_Seam.WaitForPermit(m_Abort))
                    Platform::PostMessage(window, Platform::WM_USER + 7, run, 0);
            });
            return 0;
        }
        int32_t Configure(int32_t, int32_t, int32_t) override { return 0; }
        int32_t Draw(Platform::Gdi::TGdiDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t) override {
            using namespace Platform::Gdi;
            const uint8_t shade = uint8_t(m_FileName.size() * 7);
            TUniqueBrush brush(CreateSolidBrush(RGB(shade, 255 - shade, 40)));
            RECT rect{left, top, right, bottom};
            return FillRect(dc, &rect, brush.get()) ? 0 : Platform::Imaging::PhotoFailed;
        }
        int32_t Abort() override {
            {
                std::lock_guard<std::mutex> guard(m_Seam.m_Lock);
                m_Abort = true;
                m_Seam.m_Changed.notify_all();
            }
            if (m_Thread.joinable())
                m_Thread.join();
            ++m_Run;
            return 0;
        }
        int32_t OpenObject(void*) override { return Platform::Imaging::PhotoNotSupported; }

    private:
        void HandleMessage(Platform::TMessage& message) override {
            if (message.Msg == Platform::WM_USER + 7 && message.WParam == m_Run && m_Callback)
                m_Callback->Status(Platform::Imaging::ThumbnailDone);
        }
        TThumbnailerSeam& m_Seam;
        Platform::Imaging::IKivThumbnailerCallback* m_Callback = nullptr;
        std::string m_FileName;
        Platform::TMessageWindow m_Window;
        std::thread m_Thread;
        bool m_Abort = false;  // under the seam's lock
        uint64_t m_Run = 0;
    };

    // True when the rendering may finish, false when it was aborted.
    bool WaitForPermit(const bool& abort) {
        std::unique_lock<std::mutex> lock(m_Lock);
        ++m_Held;
        m_Changed.wait(lock, [&] { return abort || m_Gate == TGate::Open || m_Permits > 0; });
        --m_Held;
        if (abort)
            return false;
        if (m_Gate != TGate::Open)
            --m_Permits;
        return true;
    }

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    TGate m_Gate = TGate::Open;
    int m_Permits = 0;
    std::atomic<int> m_Starts{0};
    std::atomic<int> m_Held{0};
    std::atomic<Platform::TThreadPriority> m_StartPriority{Platform::TThreadPriority::Normal};
    std::vector<std::string> m_Files;
};

class ThumbnailsTest : public KivTest {
protected:
    static constexpr const char* Folder = "C:\\cache";

    void SetUp() override {
        KivTest::SetUp();
        TGenerelThumbnailsThread::WorkerPriority() = Platform::TThreadPriority::Normal;
        std::filesystem::create_directories(DriveC() + "/cache");
        std::filesystem::create_directories(DriveC() + "/photos");
    }

    void TearDown() override {
        TGenerelThumbnailsThread::WorkerPriority() = Platform::TThreadPriority::Lowest;
        KivTest::TearDown();
    }

    std::string CacheNativePath() const { return DriveC() + "/cache/ThumbnailCache.kiv"; }

    TKivThumbnailsRef<TRecordingContainer> MakeStore() {
        return TKivThumbnails::Make<TRecordingContainer>(Folder);
    }

    // A file under C:\photos; answers its key.
    std::string Put(const std::string& name, const std::string& bytes) {
        KivTestSupport::WriteFile(DriveC() + "/photos/" + name, bytes);
        return "C:\\photos\\" + name;
    }
    std::string NativeOf(const std::string& name) const { return DriveC() + "/photos/" + name; }

    // Pumps this thread's messages until condition holds (bounded).
    static bool PumpUntil(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return condition();
        });
    }
};
