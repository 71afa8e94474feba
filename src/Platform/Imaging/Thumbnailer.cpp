#include "Platform/Imaging/Thumbnailer.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/Gdi/Gdi.h"
#include "Platform/Gdi/GdiObjects.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/Messaging/Messaging.h"

namespace Platform::Imaging {

namespace {

// The rendering thread's report to the starting thread: WParam the run it
// belongs to, LParam the status code.
constexpr uint32_t StatusMessage = WM_USER + 0x180;

std::mutex g_FactoryLock;
TThumbnailerFactory g_Factory;

class TKivThumbnailer final : public IKivThumbnailer2, private TMessageHandler {
public:
    ~TKivThumbnailer() override { Abort(); }

    int32_t SetCallback(IKivThumbnailerCallback* callback) override {
        m_Callback = callback;
        return PhotoOk;
    }

    int32_t Open(const std::string& fileName) override {
        Abort();
        m_Ready = false;
        std::string error;
        if (!m_File.Open(fileName, error))
            return PhotoFailed;
        if (m_Callback)
            m_Callback->Status(ThumbnailOpened);
        return PhotoOk;
    }

    int32_t Start(int32_t width, int32_t height) override {
        if (!m_File.IsOpen() || width <= 0 || height <= 0 || width > 4096 || height > 4096)
            return PhotoFailed;
        if (!m_Window.Handle() && !m_Window.Create(*this))
            return PhotoFailed;
        Abort();
        m_Abort.store(false);
        m_Ready = false;
        const uint64_t run = ++m_Run;
        const TWindowHandle window = m_Window.Handle();
        try {
            m_Render =
                std::thread([this, run, window, width, height] { Render(run, window, width, height); });
        } catch (const std::system_error&) {
            return PhotoFailed;
        }
        return PhotoOk;
    }

    int32_t Configure(int32_t, int32_t, int32_t) override { return PhotoOk; }

    int32_t Draw(Gdi::TGdiDC* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 int32_t) override {
        if (!m_Ready || !dc)
            return PhotoFailed;
        Gdi::BITMAPINFO info{};
        info.bmiHeader.biWidth = m_Result.Width;
        info.bmiHeader.biHeight = m_Result.Height;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        Gdi::TUniqueBitmap bitmap(
            Gdi::CreateDIBSection(nullptr, &info, Gdi::DIB_RGB_COLORS, &bits, nullptr, 0));
        Gdi::TUniqueDC memory(Gdi::CreateCompatibleDC(nullptr));
        if (!bitmap || !memory || !bits)
            return PhotoFailed;
        std::memcpy(bits, m_Result.Pixels.data(), m_Result.Pixels.size());
        Gdi::TSelectObject select(memory.get(), bitmap.get());
        const int32_t width = right - left, height = bottom - top;
        const bool drawn = width == m_Result.Width && height == m_Result.Height
                               ? Gdi::BitBlt(dc, left, top, width, height, memory.get(), 0, 0, Gdi::SRCCOPY)
                               : Gdi::StretchBlt(dc, left, top, width, height, memory.get(), 0, 0,
                                                 m_Result.Width, m_Result.Height, Gdi::SRCCOPY);
        return drawn ? PhotoOk : PhotoFailed;
    }

    int32_t Abort() override {
        m_Abort.store(true);
        if (m_Render.joinable())
            m_Render.join();
        // A report of the stopped run may still be queued: it no longer matches.
        ++m_Run;
        return PhotoOk;
    }

    int32_t OpenObject(void*) override { return PhotoNotSupported; }

private:
    void Render(uint64_t run, TWindowHandle window, int32_t width, int32_t height) {
        TDecodedImage thumbnail;
        std::string error;
        const uint16_t orientation = ReadExifOrientation(m_File);
        TDecodeResult result =
            RenderThumbnail(m_File, orientation, width, height, &m_Abort, thumbnail, error);
        if (result == TDecodeResult::NotAnImage)
            result = RenderVideoThumbnail(m_File, width, height, &m_Abort, thumbnail, error);
        if (result == TDecodeResult::Aborted)
            return;
        {
            std::lock_guard<std::mutex> guard(m_PendingLock);
            m_Pending = std::move(thumbnail);
        }
        PostMessage(window, StatusMessage, run,
                    result == TDecodeResult::Ok ? ThumbnailDone : ThumbnailFailed);
    }

    void HandleMessage(TMessage& message) override {
        if (message.Msg != StatusMessage || message.WParam != m_Run)
            return;
        // The report is the rendering thread's last act.
        if (m_Render.joinable())
            m_Render.join();
        const int32_t code = int32_t(message.LParam);
        if (code == ThumbnailDone) {
            std::lock_guard<std::mutex> guard(m_PendingLock);
            m_Result = std::move(m_Pending);
            m_Ready = true;
        }
        if (m_Callback)
            m_Callback->Status(code);
    }

    IKivThumbnailerCallback* m_Callback = nullptr;
    TImageFile m_File;
    TMessageWindow m_Window;
    std::thread m_Render;
    std::atomic<bool> m_Abort{false};
    uint64_t m_Run = 0;
    std::mutex m_PendingLock;
    TDecodedImage m_Pending;
    TDecodedImage m_Result;
    bool m_Ready = false;
};

}  // namespace

std::unique_ptr<IKivThumbnailer2> CreateRealKivThumbnailer() {
    return std::make_unique<TKivThumbnailer>();
}

std::unique_ptr<IKivThumbnailer2> CreateKivThumbnailer() {
    TThumbnailerFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_FactoryLock);
        factory = g_Factory;
    }
    return factory ? factory() : CreateRealKivThumbnailer();
}

void SetThumbnailerFactory(TThumbnailerFactory factory) {
    std::lock_guard<std::mutex> guard(g_FactoryLock);
    g_Factory = std::move(factory);
}

}  // namespace Platform::Imaging
