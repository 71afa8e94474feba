#include "Platform/Imaging/PhotoPlayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageTagger.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Imaging/PhotoPlayerRows.h"
#include "Platform/Messaging/Messaging.h"

namespace Platform::Imaging {

using namespace PhotoPlayerDetail;

namespace {

constexpr uint32_t FirstDecodedMessage = WM_APP + 0x50;
constexpr uint32_t FullDecodedMessage = WM_APP + 0x51;
constexpr uint32_t NoticeMessage = WM_APP + 0x52;

std::atomic<int32_t> g_ScreenWidth{1920};
std::atomic<int32_t> g_ScreenHeight{1080};

// Unique across every player of the process, so a message can never be taken
// for one of another Open, whatever window handle it reached.
std::atomic<uint64_t> g_LastGeneration{0};

enum class TPlayerState : uint8_t { Empty, Loading, Ready };

class TKivPhotoPlayer final : public IKivPhotoplayer, private TMessageHandler {
public:
    TKivPhotoPlayer() {
        if (m_Window.Create(*this))
            m_Channel = std::make_shared<TPhotoPlayerChannel>(m_Window.Handle());
    }

    ~TKivPhotoPlayer() override {
        m_Sink = nullptr;
        Close();
        // After this no decode reaches the window, which goes with the members.
        if (m_Channel)
            m_Channel->Close();
    }

    int32_t SetEventSink(IKivPhotoplayerEvents* sink) override {
        if (!m_Channel)
            return PhotoFailed;
        m_Sink = sink;
        return PhotoOk;
    }

    int32_t Open(const std::string& path) override {
        Close();
        if (!m_Channel)
            return PhotoFailed;
        m_Path = path;
        m_State = TPlayerState::Loading;
        m_Rotation = StoredTurns(path);
        auto decode = std::make_shared<TPhotoDecode>();
        decode->Kind = TPhotoDecodeKind::First;
        decode->Generation = m_Generation;
        decode->Path = path;
        decode->Options.MinWidth = g_ScreenWidth.load();
        decode->Options.MinHeight = g_ScreenHeight.load();
        decode->Channel = m_Channel;
        decode->DoneMessage = FirstDecodedMessage;
        m_Decode = decode;
        SubmitPhotoDecode(std::move(decode));
        return PhotoOk;
    }

    int32_t GetFileName(std::string& path) override {
        if (m_State == TPlayerState::Empty) {
            path.clear();
            return PhotoFailed;
        }
        path = m_Path;
        return PhotoOk;
    }

    int32_t SetPosition(float x, float y) override {
        if (!std::isfinite(x) || !std::isfinite(y))
            return PhotoFailed;
        m_Position = {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
        return PhotoOk;
    }

    int32_t GetPosition(TPhotoPosition& position) override {
        position = m_Position;
        return PhotoOk;
    }

    int32_t SetRotation(int32_t value) override {
        if (value < 0 || value > 3)
            return PhotoFailed;
        m_Rotation = value;
        if (m_State == TPlayerState::Ready)
            PostNotice(PhotoNoticeRotated);
        return PhotoOk;
    }

    int32_t GetRotation(int32_t& value) override {
        value = m_Rotation;
        return PhotoOk;
    }

    int32_t SetMode(int32_t value) override {
        if (value != 0 && value != 1)
            return PhotoFailed;
        m_Mode = value;
        return PhotoOk;
    }

    int32_t SetZoom(float scale) override {
        if (!std::isfinite(scale) || scale < PhotoMinZoom || scale > PhotoMaxZoom)
            return PhotoFailed;
        m_Zoom = scale;
        if (m_State == TPlayerState::Ready) {
            // Queued before the full decode can report, so 32 comes before 8.
            PostNotice(PhotoNoticeZoomed);
            WantPixelsFor(g_ScreenWidth.load(), g_ScreenHeight.load());
        }
        return PhotoOk;
    }

    int32_t GetZoom(float& scale) override {
        scale = m_Zoom;
        return PhotoOk;
    }

    int32_t GetFittedSize(const Gdi::RECT* rect, int32_t& width, int32_t& height, int32_t) override {
        width = height = 0;
        if (!rect || m_State != TPlayerState::Ready)
            return PhotoFailed;
        FitPhotoSize(m_FullWidth, m_FullHeight, m_Rotation, rect->right - rect->left,
                     rect->bottom - rect->top, width, height);
        return width > 0 ? PhotoOk : PhotoFailed;
    }

    int32_t Render(Gdi::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t quality,
                   int32_t, int16_t, int32_t) override {
        if (!dc || !Gdi::IsLiveDC(dc) || !dc->m_Bitmap || !Gdi::IsLiveObject(dc->m_Bitmap))
            return PhotoFailed;
        const Gdi::RECT rect{left, top, right, bottom};
        TPhotoFrame frame = Frame();
        if (!DrawPhotoFrame(*dc->m_Bitmap, rect, frame, quality))
            return PhotoFailed;
        if (frame.Image) {
            // The next drag starts from what was shown.
            m_Position = ClampPhotoPosition(frame, right - left, bottom - top);
            WantPixelsFor(right - left, bottom - top);
        }
        return PhotoOk;
    }

    int32_t Close() override {
        CancelDecodes();
        // Notices already queued for this Open are recognised by it and dropped.
        m_Generation = ++g_LastGeneration;
        m_State = TPlayerState::Empty;
        m_Path.clear();
        m_Image = {};
        m_FullWidth = m_FullHeight = 0;
        m_Rotation = 0;
        m_Zoom = 1.0f;
        m_Position = {};
        m_Tagger.reset();
        return PhotoOk;
    }

    std::shared_ptr<IKivPhototagger2> GetTagger() override {
        if (m_State == TPlayerState::Empty)
            return nullptr;
        if (!m_Tagger) {
            try {
                std::shared_ptr<IKivPhototagger2> tagger = CreateKivPhototagger();
                if (tagger->Open(m_Path) != PhotoOk)
                    return nullptr;
                m_Tagger = std::move(tagger);
            } catch (const std::exception&) {
                return nullptr;
            }
        }
        return m_Tagger;
    }

private:
    // The quarter turns the photo's tags store; 0 when it has none or they
    // cannot be read (the decode then reports what is wrong with the file).
    int32_t StoredTurns(const std::string& path) {
        TImageFile file;
        std::string error;
        uint16_t value = 1;
        if (!file.Open(path, error) || !m_OrientationReader.Open(file))
            return 0;
        const bool read = m_OrientationReader.GetOrientationValue(value);
        m_OrientationReader.Close();
        return read ? TurnsOfOrientation(value) : 0;
    }

    TPhotoFrame Frame() const {
        TPhotoFrame frame;
        if (m_State == TPlayerState::Ready)
            frame.Image = &m_Image;
        frame.FullWidth = m_FullWidth;
        frame.FullHeight = m_FullHeight;
        frame.Rotation = m_Rotation;
        frame.Zoom = m_Zoom;
        frame.Position = m_Position;
        return frame;
    }

    void CancelDecodes() {
        for (std::shared_ptr<TPhotoDecode>* decode : {&m_Decode, &m_FullDecode}) {
            if (*decode)
                (*decode)->Abort = true;
            decode->reset();
        }
    }

    // Starts the full decode when the current zoom shows more pixels of a
    // viewWidth x viewHeight view than the first decode has.
    void WantPixelsFor(int32_t viewWidth, int32_t viewHeight) {
        if (m_State != TPlayerState::Ready || m_FullDecode || !m_Channel)
            return;
        if (m_Image.Width >= m_FullWidth && m_Image.Height >= m_FullHeight)
            return;
        int32_t fittedWidth = 0, fittedHeight = 0;
        FitPhotoSize(m_FullWidth, m_FullHeight, m_Rotation, viewWidth, viewHeight, fittedWidth, fittedHeight);
        const int32_t haveWidth = m_Rotation % 2 ? m_Image.Height : m_Image.Width;
        const int32_t haveHeight = m_Rotation % 2 ? m_Image.Width : m_Image.Height;
        if (double(fittedWidth) * m_Zoom <= haveWidth && double(fittedHeight) * m_Zoom <= haveHeight)
            return;
        auto decode = std::make_shared<TPhotoDecode>();
        decode->Kind = TPhotoDecodeKind::Full;
        decode->Generation = m_Generation;
        decode->Path = m_Path;
        decode->Channel = m_Channel;
        decode->DoneMessage = FullDecodedMessage;
        m_FullDecode = decode;
        SubmitPhotoDecode(std::move(decode));
    }

    void PostNotice(int32_t code) {
        if (m_Channel)
            m_Channel->Post(NoticeMessage, WPARAM(m_Generation), LPARAM(code));
    }

    void HandleMessage(TMessage& message) override {
        const uint64_t generation = message.WParam;
        if (generation != m_Generation)
            return;
        int32_t code = 0;
        if (message.Msg == FirstDecodedMessage && m_Decode) {
            std::shared_ptr<TPhotoDecode> decode = std::move(m_Decode);
            // A file that ends early is refused, not shown with the decoder's fill.
            if (decode->Result == TDecodeResult::Ok && !decode->Image.Truncated) {
                m_Image = std::move(decode->Image);
                m_FullWidth = decode->FullWidth;
                m_FullHeight = decode->FullHeight;
                m_State = TPlayerState::Ready;
                // A zoom set while loading may want more than the first decode.
                WantPixelsFor(g_ScreenWidth.load(), g_ScreenHeight.load());
                code = PhotoNoticeDecoded;
            } else {
                // Empty again and ready for the next Open.
                Close();
                code = PhotoNoticeFailed;
            }
        } else if (message.Msg == FullDecodedMessage && m_FullDecode) {
            std::shared_ptr<TPhotoDecode> decode = m_FullDecode;
            // A failed full decode leaves the first one shown; it is not retried.
            if (decode->Result != TDecodeResult::Ok)
                return;
            m_Image = std::move(decode->Image);
            code = PhotoNoticeRedraw;
        } else if (message.Msg == NoticeMessage && m_State == TPlayerState::Ready) {
            code = int32_t(message.LParam);
        }
        // Last: the sink may close, reopen or end this player.
        if (code != 0 && m_Sink)
            m_Sink->Notify(code);
    }

    TMessageWindow m_Window;
    std::shared_ptr<TPhotoPlayerChannel> m_Channel;
    IKivPhotoplayerEvents* m_Sink = nullptr;
    TImageTagger m_OrientationReader;

    uint64_t m_Generation = ++g_LastGeneration;
    TPlayerState m_State = TPlayerState::Empty;
    std::string m_Path;
    std::shared_ptr<TPhotoDecode> m_Decode;
    std::shared_ptr<TPhotoDecode> m_FullDecode;  // kept once done: the full image is decoded once per Open
    TDecodedImage m_Image;
    int32_t m_FullWidth = 0;
    int32_t m_FullHeight = 0;

    int32_t m_Rotation = 0;
    int32_t m_Mode = 0;
    float m_Zoom = 1.0f;
    TPhotoPosition m_Position;
    std::shared_ptr<IKivPhototagger2> m_Tagger;
};

}  // namespace

std::unique_ptr<IKivPhotoplayer> CreateKivPhotoplayer() {
    return std::make_unique<TKivPhotoPlayer>();
}

void SetPhotoScreenSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return;
    g_ScreenWidth = width;
    g_ScreenHeight = height;
}

}  // namespace Platform::Imaging
