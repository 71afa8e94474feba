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
        Platform::Imaging::SetThumbnailerFactory(
            [state = m_State] { return std::make_unique<TFake>(state); });
    }
    ~TThumbnailerSeam() { Platform::Imaging::SetThumbnailerFactory({}); }

    void SetGate(TGate gate) {
        std::lock_guard<std::mutex> guard(m_State->Lock);
        m_State->Gate = gate;
        m_State->Changed.notify_all();
    }
    void Permit(int count = 1) {
        std::lock_guard<std::mutex> guard(m_State->Lock);
        m_State->Permits += count;
        m_State->Changed.notify_all();
    }
    int Starts() const { return m_State->Starts.load(); }
    // The priority of the thread that started the latest rendering.
    Platform::TThreadPriority StartPriority() const { return m_State->StartPriority.load(); }
    // Renderings waiting for a permit now.
    int Held() const { return m_State->Held.load(); }
    std::vector<std::string> StartedFiles() {
        std::lock_guard<std::mutex> guard(m_State->Lock);
        return m_State->Files;
    }

private:
    // What the seam and its thumbnailers share. The thumbnailers belong to the
    // store's worker and may outlive the seam (a list freed after the test's
    // body ends), so they hold the state, not the seam.
    struct TState {
        // True when the rendering may finish, false when it was aborted.
        bool WaitForPermit(const bool& abort) {
            std::unique_lock<std::mutex> lock(Lock);
            ++Held;
            Changed.wait(lock, [&] { return abort || Gate == TGate::Open || Permits > 0; });
            --Held;
            if (abort)
                return false;
            if (Gate != TGate::Open)
                --Permits;
            return true;
        }

        std::mutex Lock;
        std::condition_variable Changed;
        TGate Gate = TGate::Open;
        int Permits = 0;
        std::atomic<int> Starts{0};
        std::atomic<int> Held{0};
        std::atomic<Platform::TThreadPriority> StartPriority{Platform::TThreadPriority::Normal};
        std::vector<std::string> Files;
    };

    class TFake : public Platform::Imaging::IKivThumbnailer2, private Platform::TMessageHandler {
    public:
        explicit TFake(std::shared_ptr<TState> seam) : m_Seam(std::move(seam)) {}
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
            ++m_Seam->Starts;
            m_Seam->StartPriority = Platform::GetCurrentThreadPriority();
            {
                std::lock_guard<std::mutex> guard(m_Seam->Lock);
                m_Seam->Files.push_back(m_FileName);
            }
            const uint64_t run = ++m_Run;
            const Platform::TWindowHandle window = m_Window.Handle();
            m_Thread = std::thread([this, run, window] {
                if (m_Seam->WaitForPermit(m_Abort))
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
                std::lock_guard<std::mutex> guard(m_Seam->Lock);
                m_Abort = true;
                m_Seam->Changed.notify_all();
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
        std::shared_ptr<TState> m_Seam;
        Platform::Imaging::IKivThumbnailerCallback* m_Callback = nullptr;
        std::string m_FileName;
        Platform::TMessageWindow m_Window;
        std::thread m_Thread;
        bool m_Abort = false;  // under the seam's lock
        uint64_t m_Run = 0;
    };

    std::shared_ptr<TState> m_State = std::make_shared<TState>();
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
