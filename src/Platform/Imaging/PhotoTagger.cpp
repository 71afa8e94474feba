#include "Platform/Imaging/PhotoTagger.h"

#include <mutex>
#include <thread>

#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageProbe.h"
#include "Platform/Messaging/Messaging.h"

namespace Platform::Imaging {

namespace {

constexpr uint32_t SaveDoneMessage = WM_APP + 0x41;

// EXIF value by quarter turn, plain and mirrored.
constexpr uint16_t PlainOrientations[4] = {1, 6, 3, 8};
constexpr uint16_t MirroredOrientations[4] = {2, 7, 4, 5};

bool IsMirrored(uint16_t exifValue) {
    return exifValue == 2 || exifValue == 4 || exifValue == 5 || exifValue == 7;
}

struct TReport {
    int32_t Code = 0;
    std::string FileName;
};

class TKivPhotoTagger final : public IKivPhototagger2, private TMessageHandler {
public:
    ~TKivPhotoTagger() override {
        if (m_Worker.joinable())
            m_Worker.join();
        // A report the loop never reached still counts as the save's one report.
        Deliver();
    }

    int32_t Open(const std::string& path) override {
        Close();
        std::string error;
        if (!m_File.Open(path, error))
            return PhotoFailed;
        TImageInfo info;
        m_Format = ProbeImage(m_File, info, error) == TProbeResult::Ok ? info.Format : TImageFormat::Unknown;
        // The tag library knows no GIF or BMP; such a picture still opens for
        // its size, with no tags to read or write.
        const bool tagless = m_Format == TImageFormat::Gif || m_Format == TImageFormat::Bmp;
        if (!m_Tagger.Open(m_File) && !tagless) {
            m_File.Close();
            m_Format = TImageFormat::Unknown;
            return PhotoFailed;
        }
        m_Width = info.Width;
        m_Height = info.Height;
        m_Path = path;
        return PhotoOk;
    }

    int32_t SetStringTag(int32_t tag, const std::string& value) override {
        return ValidTag(tag) && m_Tagger.SetTextTag(uint16_t(tag), value) ? PhotoOk : PhotoFailed;
    }

    int32_t GetStringTag(int32_t tag, std::string& value) override {
        return ValidTag(tag) && m_Tagger.GetTextTag(uint16_t(tag), value) ? PhotoOk : PhotoFailed;
    }

    int32_t SetOrientation(int32_t value) override {
        uint16_t current = 1;
        if (value < 0 || value > 3 || !m_Tagger.GetOrientationValue(current))
            return PhotoFailed;
        return m_Tagger.SetOrientationValue(OrientationOfTurns(value, current)) ? PhotoOk : PhotoFailed;
    }

    int32_t GetOrientation(int32_t& value) override {
        uint16_t exifValue = 1;
        if (!m_Tagger.GetOrientationValue(exifValue))
            return PhotoFailed;
        value = TurnsOfOrientation(exifValue);
        return PhotoOk;
    }

    int32_t SetDateTag(int32_t tag, int64_t fileTime) override {
        return ValidTag(tag) && m_Tagger.SetDateTag(uint16_t(tag), fileTime) ? PhotoOk : PhotoFailed;
    }

    int32_t GetDateTag(int32_t tag, int64_t& fileTime) override {
        return ValidTag(tag) && m_Tagger.GetDateTag(uint16_t(tag), fileTime) ? PhotoOk : PhotoFailed;
    }

    int32_t Save() override {
        if (!m_File.IsOpen())
            return PhotoFailed;
        if (m_Tagger.Edits().empty())
            return PhotoNothingToSave;
        if (m_Format != TImageFormat::Jpeg && m_Format != TImageFormat::Png && m_Format != TImageFormat::Tiff)
            return PhotoNotSupported;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_Saving)
                return PhotoBusy;
        }
        // The previous worker has finished its work; only its thread remains.
        if (m_Worker.joinable())
            m_Worker.join();
        if (!m_Window.Handle() && !m_Window.Create(*this))
            return PhotoFailed;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Saving = true;
        }
        std::vector<TTagEdit> edits = m_Tagger.Edits();
        m_Tagger.ClearEdits();
        m_Worker = std::thread([this, edits = std::move(edits), nativePath = m_File.NativePath(),
                                path = m_Path, window = m_Window.Handle()] {
            std::string error;
            const bool saved = SavePhotoTags(nativePath, edits, error);
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                m_Reports.push_back({saved ? SaveProgressDone : SaveProgressFailed, path});
                m_Saving = false;
            }
            // When the post fails the report waits for the next one or the destructor.
            PostMessage(window, SaveDoneMessage, 0, 0);
        });
        return PhotoOk;
    }

    int32_t Close() override {
        m_Tagger.Close();
        m_File.Close();
        m_Path.clear();
        m_Format = TImageFormat::Unknown;
        m_Width = m_Height = 0;
        return PhotoOk;
    }

    int32_t GetImageSize(int32_t& width, int32_t& height) override {
        if (!m_File.IsOpen() || m_Format == TImageFormat::Unknown)
            return PhotoFailed;
        width = m_Width;
        height = m_Height;
        return PhotoOk;
    }

    int32_t SetCallback(std::shared_ptr<IKivPhototagger2Callback> callback) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Callback = std::move(callback);
        return PhotoOk;
    }

private:
    static bool ValidTag(int32_t tag) { return tag >= 0 && tag <= 0xFFFF; }

    void HandleMessage(TMessage& message) override {
        if (message.Msg == SaveDoneMessage)
            Deliver();
    }

    // Hands every finished save's report to the callback, outside the lock
    // (a handler may start the next save).
    void Deliver() {
        std::vector<TReport> reports;
        std::shared_ptr<IKivPhototagger2Callback> callback;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            reports.swap(m_Reports);
            callback = m_Callback;
        }
        if (!callback)
            return;
        for (const TReport& report : reports) callback->Progress(report.Code, report.FileName);
    }

    TImageFile m_File;
    TImageTagger m_Tagger;
    std::string m_Path;
    TImageFormat m_Format = TImageFormat::Unknown;
    int32_t m_Width = 0;
    int32_t m_Height = 0;

    TMessageWindow m_Window;
    std::thread m_Worker;
    std::mutex m_Lock;  // guards the members below, shared with the worker
    bool m_Saving = false;
    std::vector<TReport> m_Reports;
    std::shared_ptr<IKivPhototagger2Callback> m_Callback;
};

class TKivPhotoTranscoder final : public IKivPhotoTranscoder {};

}  // namespace

int32_t TurnsOfOrientation(uint16_t exifValue) {
    for (int32_t turns = 0; turns < 4; ++turns) {
        if (PlainOrientations[turns] == exifValue || MirroredOrientations[turns] == exifValue)
            return turns;
    }
    return 0;
}

uint16_t OrientationOfTurns(int32_t turns, uint16_t currentExifValue) {
    turns = ((turns % 4) + 4) % 4;
    return IsMirrored(currentExifValue) ? MirroredOrientations[turns] : PlainOrientations[turns];
}

std::unique_ptr<IKivPhototagger2> CreateKivPhototagger() {
    return std::make_unique<TKivPhotoTagger>();
}

std::unique_ptr<IKivPhotoTranscoder> CreateKivPhotoTranscoder() {
    return std::make_unique<TKivPhotoTranscoder>();
}

}  // namespace Platform::Imaging
