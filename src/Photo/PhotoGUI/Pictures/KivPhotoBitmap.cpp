#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"

#include <mutex>
#include <utility>

#include "Platform/Classes/Exception.h"

namespace {

// Reports arrive on the thread that started the save, but pictures of other
// threads may install or clear the default at the same time.
std::mutex& DefaultLock() {
    static std::mutex lock;
    return lock;
}

TSaveProgressHandler& DefaultHandler() {
    static TSaveProgressHandler handler;
    return handler;
}

}  // namespace

int32_t TKivPhotoTagger2Callback::Progress(int32_t code, const std::string& fileName) {
    if (OnProgress) {
        OnProgress(*this, code, fileName);
        return Platform::Imaging::PhotoOk;
    }
    TSaveProgressHandler handler;
    {
        std::lock_guard<std::mutex> guard(DefaultLock());
        handler = DefaultHandler();
    }
    if (handler)
        handler(code, fileName);
    SaveProgressDefault(code, fileName);
    return Platform::Imaging::PhotoOk;
}

TSaveProgressHandler SetSaveProgressDefault(TSaveProgressHandler handler) {
    std::lock_guard<std::mutex> guard(DefaultLock());
    return std::exchange(DefaultHandler(), std::move(handler));
}

std::shared_ptr<TKivPhotoTagger2Callback> DefaultTaggerCallback() {
    static const std::shared_ptr<TKivPhotoTagger2Callback> callback =
        std::make_shared<TKivPhotoTagger2Callback>();
    return callback;
}

_TKivPhotoPlayer::_TKivPhotoPlayer(std::unique_ptr<Platform::Imaging::IKivPhotoplayer> player)
    : m_Player(std::move(player)) {}

int32_t _TKivPhotoPlayer::SetEventSink(Platform::Imaging::IKivPhotoplayerEvents* sink) {
    return m_Player->SetEventSink(sink);
}

int32_t _TKivPhotoPlayer::Open(const std::string& path) {
    return m_Player->Open(path);
}

int32_t _TKivPhotoPlayer::GetFileName(std::string& path) {
    return m_Player->GetFileName(path);
}

int32_t _TKivPhotoPlayer::SetPosition(float x, float y) {
    return m_Player->SetPosition(x, y);
}

int32_t _TKivPhotoPlayer::GetPosition(Platform::Imaging::TPhotoPosition& position) {
    return m_Player->GetPosition(position);
}

int32_t _TKivPhotoPlayer::SetRotation(int32_t value) {
    return m_Player->SetRotation(value);
}

int32_t _TKivPhotoPlayer::GetRotation(int32_t& value) {
    return m_Player->GetRotation(value);
}

int32_t _TKivPhotoPlayer::SetMode(int32_t value) {
    return m_Player->SetMode(value);
}

int32_t _TKivPhotoPlayer::SetZoom(float scale) {
    return m_Player->SetZoom(scale);
}

int32_t _TKivPhotoPlayer::GetZoom(float& scale) {
    return m_Player->GetZoom(scale);
}

int32_t _TKivPhotoPlayer::GetFittedSize(const Platform::Gdi::RECT* rect, int32_t& width, int32_t& height,
                                        int32_t reserved) {
    return m_Player->GetFittedSize(rect, width, height, reserved);
}

int32_t _TKivPhotoPlayer::Render(Platform::Gdi::HDC dc, int32_t left, int32_t top, int32_t right,
                                 int32_t bottom, int32_t quality, int32_t reserved0, int16_t reserved1,
                                 int32_t flag) {
    return m_Player->Render(dc, left, top, right, bottom, quality, reserved0, reserved1, flag);
}

int32_t _TKivPhotoPlayer::Close() {
    return m_Player->Close();
}

std::shared_ptr<Platform::Imaging::IKivPhototagger2> _TKivPhotoPlayer::GetTagger() {
    return m_Player->GetTagger();
}

TPhotoPlayerHost::TPhotoPlayerHost(const TPhotoPlayerFactory& factory) {
    std::unique_ptr<Platform::Imaging::IKivPhotoplayer> player =
        factory ? factory() : Platform::Imaging::CreateKivPhotoplayer();
    if (!player)
        throw Exception("The photo player could not be created");
    m_Player = std::make_unique<_TKivPhotoPlayer>(std::move(player));
    const int32_t result = m_Player->SetEventSink(this);
    if (result != Platform::Imaging::PhotoOk)
        throw Exception("The photo player refused its notice sink (" + std::to_string(result) + ")");
}

TPhotoPlayerHost::~TPhotoPlayerHost() {
    // Unsubscribed and closed before the player goes: a decode still running
    // then has nobody to report to.
    m_Player->SetEventSink(nullptr);
    m_Player->Close();
}

int32_t TPhotoPlayerHost::Notify(int32_t code) {
    if (OnEvent)
        OnEvent(*this, code);
    return Platform::Imaging::PhotoOk;
}
