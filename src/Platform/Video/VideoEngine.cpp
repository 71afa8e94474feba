#include "Platform/Video/VideoEngine.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "Platform/Messaging/Messaging.h"
#include "Platform/Video/MediaInput.h"
#include "Platform/Video/Playback.h"

namespace Platform::Video {

namespace {

// Reports of the engine's threads to its own window. Source: WParam the
// source's id, LParam the state. Player: WParam the binding's generation,
// LParam the state.
constexpr uint32_t SourceStateMessage = WM_USER + 0x1A0;
constexpr uint32_t PlayerStateMessage = WM_USER + 0x1A1;

int32_t Answer(int32_t& answer, bool supported) {
    answer = supported ? 1 : 0;
    return VideoOk;
}

class TSource;

// The state of one opened file, readable after SourceOpened.
class TAttributes final : public IAttributeCollection {
public:
    explicit TAttributes(int64_t durationMs) : m_DurationMs(durationMs) {}
    int32_t GetInt64(int32_t id, int64_t& value) override {
        if (id != AttributeDuration)
            return VideoNotSupported;
        value = m_DurationMs;
        return VideoOk;
    }
    int32_t IsSupported(int32_t code, int32_t& answer) override {
        return Answer(answer, code == Capability::GetInt64);
    }

private:
    int64_t m_DurationMs;
};

class TSource final : public ISource {
public:
    TSource(std::string name, uint64_t id, TWindowHandle window)
        : m_Name(std::move(name)), m_Id(id), m_Window(window) {}
    ~TSource() override { Close(); }

    int32_t GetName(std::string& name) override {
        name = m_Name;
        return VideoOk;
    }

    int32_t StartOpening() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_State != SourceCreated)
            return VideoFailed;
        m_State = SourceOpening;
        // Probing reads the file: never on the caller's thread.
        m_Opener = std::thread([this] { OpenOnThread(); });
        return VideoOk;
    }

    int32_t Close() override {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_State != SourceFailed)
                m_State = SourceClosed;
        }
        if (m_Opener.joinable())
            m_Opener.join();
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Input.reset();
        return VideoOk;
    }

    int32_t GetAttributes(std::shared_ptr<IAttributeCollection>& attributes) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_State != SourceOpened)
            return VideoFailed;
        attributes = std::make_shared<TAttributes>(m_DurationMs);
        return VideoOk;
    }

    int32_t GetState(int32_t& state) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        state = m_State;
        return VideoOk;
    }

    int32_t IsSupported(int32_t code, int32_t& answer) override {
        return Answer(answer, code == Capability::SourceName || code == Capability::StartOpening ||
                                  code == Capability::Close || code == Capability::Attributes);
    }

    uint64_t Id() const { return m_Id; }
    // The opened input, for the one binding that plays it.
    std::unique_ptr<TMediaInput> TakeInput() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_State == SourceOpened ? std::move(m_Input) : nullptr;
    }

private:
    void OpenOnThread() {
        std::string error;
        std::unique_ptr<TMediaInput> input = TMediaInput::OpenPath(m_Name, error);
        int32_t state = SourceFailed;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_State != SourceOpening)
                return;  // closed meanwhile: nobody waits for the answer
            if (input && input->VideoStream() < 0 && input->AudioStream() < 0)
                input.reset();
            if (input) {
                m_DurationMs = input->DurationMs();
                m_Input = std::move(input);
                state = SourceOpened;
            } else {
                std::fprintf(stderr, "video: %s: %s\n", m_Name.c_str(), error.c_str());
            }
            m_State = state;
        }
        PostMessage(m_Window, SourceStateMessage, m_Id, state);
    }

    const std::string m_Name;
    const uint64_t m_Id;
    const TWindowHandle m_Window;
    std::mutex m_Lock;
    int32_t m_State = SourceCreated;
    std::thread m_Opener;
    std::unique_ptr<TMediaInput> m_Input;
    int64_t m_DurationMs = 0;
};

// The engine is one object behind all its interfaces; the capability codes
// overlap between interfaces, so each interface answers through a base of
// its own.
class TPlayerFacet : public IPlayer {
public:
    int32_t IsSupported(int32_t code, int32_t& answer) final {
        return Answer(answer, code >= Capability::Bind && code <= Capability::OpenSource);
    }
};
class TEventManagerFacet : public IPlayerEventManager {
public:
    int32_t IsSupported(int32_t code, int32_t& answer) final {
        return Answer(answer, code == Capability::Register || code == Capability::Unregister ||
                                  code == Capability::StartDelivery);
    }
};
class TControlsFacet : public IPlayerControls {
public:
    int32_t IsSupported(int32_t code, int32_t& answer) final {
        switch (code) {
            case Capability::SetPosition:
                // A source whose demuxer cannot seek: the callers' "cannot seek".
                return Answer(answer, CanSeek());
            case Capability::StopAndRelease:
            case Capability::GetPosition:
            case Capability::GetRate:
            case Capability::SetRate:
            case Capability::Run:
            case Capability::Pause:
            case Capability::Play:
            case Capability::Stop:
            case Capability::SetOption:
            case Capability::GetState:
                return Answer(answer, true);
            default:
                return Answer(answer, false);
        }
    }

protected:
    virtual bool CanSeek() = 0;
};
class TVideoControlsFacet : public IVideoControls {
public:
    int32_t IsSupported(int32_t code, int32_t& answer) final {
        return Answer(answer, code == Capability::SetOwner || code == Capability::ReleaseOwner ||
                                  code == Capability::Show || code == Capability::VideoRect ||
                                  code == Capability::Repaint);
    }
};
class TAudioControlsFacet : public IAudioControls {
public:
    int32_t IsSupported(int32_t code, int32_t& answer) final {
        return Answer(answer, code == Capability::Volume);
    }
};

class TEngine final : public TPlayerFacet,
                      public TEventManagerFacet,
                      public TControlsFacet,
                      public TVideoControlsFacet,
                      public TAudioControlsFacet,
                      public std::enable_shared_from_this<TEngine>,
                      private TMessageHandler {
public:
    explicit TEngine(const TEngineOptions& options) : m_Options(options) {}
    ~TEngine() override {
        m_Playback.reset();
        for (auto& [id, source] : m_Sources)
            if (auto alive = source.lock())
                alive->Close();
    }

    bool Create() { return m_Window.Create(*this); }

    // IPlayer
    int32_t GetEventManager(std::shared_ptr<IPlayerEventManager>& manager) override {
        manager = std::shared_ptr<IPlayerEventManager>(shared_from_this(), this);
        return VideoOk;
    }
    int32_t GetVideoControls(std::shared_ptr<IVideoControls>& controls) override {
        controls = std::shared_ptr<IVideoControls>(shared_from_this(), this);
        return VideoOk;
    }
    int32_t GetControls(std::shared_ptr<IPlayerControls>& controls) override {
        controls = std::shared_ptr<IPlayerControls>(shared_from_this(), this);
        return VideoOk;
    }
    int32_t GetAudioControls(std::shared_ptr<IAudioControls>& controls) override {
        controls = std::shared_ptr<IAudioControls>(shared_from_this(), this);
        return VideoOk;
    }
    int32_t OpenSource(const std::string& fileName, std::shared_ptr<ISource>& source) override {
        if (fileName.empty())
            return VideoFailed;
        // Sources that went away leave their entry: drop those first.
        for (auto it = m_Sources.begin(); it != m_Sources.end();)
            it = it->second.expired() ? m_Sources.erase(it) : std::next(it);
        auto made = std::make_shared<TSource>(fileName, ++m_NextSourceId, m_Window.Handle());
        m_Sources[made->Id()] = made;
        source = made;
        return VideoOk;
    }
    int32_t NeedsReset(int32_t& answer) override {
        answer = 0;
        return VideoOk;
    }
    // IPlayerEventManager
    int32_t Register(IPlayerEventSink* sink) override {
        if (!sink)
            return VideoFailed;
        if (std::find(m_Sinks.begin(), m_Sinks.end(), sink) == m_Sinks.end())
            m_Sinks.push_back(sink);
        return VideoOk;
    }
    int32_t Unregister(IPlayerEventSink* sink) override {
        m_Sinks.erase(std::remove(m_Sinks.begin(), m_Sinks.end(), sink), m_Sinks.end());
        return VideoOk;
    }
    int32_t StartDelivery() override {
        m_Delivering = true;
        return VideoOk;
    }

    // IPlayerControls
    int32_t Bind(const std::shared_ptr<ISource>& source) override {
        auto ours = std::dynamic_pointer_cast<TSource>(source);
        if (!ours)
            return VideoFailed;
        std::unique_ptr<TMediaInput> input = ours->TakeInput();
        if (!input)
            return VideoFailed;
        Release();
        const uint64_t generation = ++m_Generation;
        const TWindowHandle window = m_Window.Handle();
        {
            std::lock_guard<std::mutex> guard(m_PlaybackLock);
            m_Playback = std::make_unique<TPlayback>(
                std::move(input), m_Options, m_Outlet, [window, generation](int32_t state) {
                    PostMessage(window, PlayerStateMessage, generation, state);
                });
            m_Playback->SetVolume(m_Volume);
        }
        m_Playback->Start();
        return VideoOk;
    }
    int32_t StopAndRelease() override {
        Release();
        return VideoOk;
    }
    int32_t GetPosition(int64_t& ms) override {
        std::lock_guard<std::mutex> guard(m_PlaybackLock);
        ms = m_Playback ? m_Playback->PositionMs() : 0;
        return VideoOk;
    }
    int32_t SetPosition(int64_t ms) override {
        if (!m_Playback || (!m_Playback->CanSeek() && ms != 0))
            return VideoFailed;
        m_Playback->Seek(ms);
        return VideoOk;
    }
    int32_t GetRate(double& rate) override {
        std::lock_guard<std::mutex> guard(m_PlaybackLock);
        rate = m_Playback ? m_Playback->Rate() : 1.0;
        return VideoOk;
    }
    int32_t SetRate(double rate) override {
        if (!m_Playback || (rate < 0 && !m_Playback->CanSeek()))
            return VideoFailed;
        return m_Playback->SetRate(rate) ? VideoOk : VideoFailed;
    }
    int32_t SetOption(int32_t) override { return VideoOk; }
    int32_t Run() override { return Play(); }
    int32_t Pause() override {
        if (!m_Playback)
            return VideoFailed;
        m_Playback->Pause();
        return VideoOk;
    }
    int32_t Play() override {
        if (!m_Playback)
            return VideoFailed;
        m_Playback->Play();
        return VideoOk;
    }
    int32_t Stop() override {
        if (!m_Playback)
            return VideoFailed;
        m_Playback->Stop();
        return VideoOk;
    }
    int32_t GetState(int32_t& state) override {
        std::lock_guard<std::mutex> guard(m_PlaybackLock);
        state = m_Playback ? m_Playback->State() : PlayerEmpty;
        return VideoOk;
    }

    // IVideoControls
    int32_t SetOwner(IVideoFrameSink* owner) override {
        std::lock_guard<std::mutex> guard(m_Outlet.Lock);
        m_Outlet.Owner = owner;
        return VideoOk;
    }
    int32_t ReleaseOwner() override {
        std::lock_guard<std::mutex> guard(m_Outlet.Lock);
        m_Outlet.Owner = nullptr;
        m_Outlet.Shown = false;
        return VideoOk;
    }
    int32_t Show() override {
        std::lock_guard<std::mutex> guard(m_Outlet.Lock);
        m_Outlet.Shown = true;
        return VideoOk;
    }
    int32_t SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height) override {
        if (width < 0 || height < 0)
            return VideoFailed;
        m_Rect = {left, top, width, height};
        return VideoOk;
    }
    int32_t Repaint() override {
        m_Outlet.Repaint();
        return VideoOk;
    }

    // IAudioControls
    int32_t SetVolume(int32_t volume) override {
        m_Volume = std::clamp(volume, 0, 100);
        if (m_Playback)
            m_Playback->SetVolume(m_Volume);
        return VideoOk;
    }

    bool Stats(TEngineStats& stats) {
        std::lock_guard<std::mutex> guard(m_PlaybackLock);
        stats = m_Playback ? m_Playback->Stats() : TEngineStats{};
        return true;
    }

private:
    bool CanSeek() override {
        std::lock_guard<std::mutex> guard(m_PlaybackLock);
        return m_Playback && m_Playback->CanSeek();
    }

    void Release() {
        ++m_Generation;
        std::unique_ptr<TPlayback> playback;
        {
            std::lock_guard<std::mutex> guard(m_PlaybackLock);
            playback = std::move(m_Playback);
        }
        playback.reset();
        std::lock_guard<std::mutex> guard(m_Outlet.Lock);
        m_Outlet.HasLast = false;
    }

    void HandleMessage(TMessage& message) override {
        if (!m_Delivering)
            return;
        const int32_t state = int32_t(message.LParam);
        if (message.Msg == SourceStateMessage) {
            auto it = m_Sources.find(message.WParam);
            std::shared_ptr<TSource> source = it == m_Sources.end() ? nullptr : it->second.lock();
            int32_t now = SourceClosed;
            if (!source || (source->GetState(now), now == SourceClosed))
                return;  // closed since: its news is nobody's
            for (IPlayerEventSink* sink : std::vector<IPlayerEventSink*>(m_Sinks))
                sink->SourceStateChanged(source.get(), state);
        } else if (message.Msg == PlayerStateMessage) {
            if (message.WParam != m_Generation)
                return;  // a binding released since
            for (IPlayerEventSink* sink : std::vector<IPlayerEventSink*>(m_Sinks))
                sink->PlayerStateChanged(this, state);
        }
    }

    struct TRect {
        int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    };

    TEngineOptions m_Options;
    TMessageWindow m_Window;
    std::vector<IPlayerEventSink*> m_Sinks;
    bool m_Delivering = false;
    std::map<uint64_t, std::weak_ptr<TSource>> m_Sources;
    uint64_t m_NextSourceId = 0;
    uint64_t m_Generation = 0;
    // Guards m_Playback's pointer for the queries other threads may make.
    std::mutex m_PlaybackLock;
    std::unique_ptr<TPlayback> m_Playback;
    TFrameOutlet m_Outlet;
    TRect m_Rect;
    int32_t m_Volume = 100;
};

}  // namespace

std::shared_ptr<IPlayer> CreateVideoEngine(const TEngineOptions& options) {
    // Damaged media make the decoders talk at length; failures reach our own log.
    av_log_set_level(AV_LOG_FATAL);
    auto engine = std::make_shared<TEngine>(options);
    if (!engine->Create())
        return nullptr;
    return engine;
}

bool GetEngineStats(IPlayer& player, TEngineStats& stats) {
    auto* engine = dynamic_cast<TEngine*>(&player);
    return engine && engine->Stats(stats);
}

}  // namespace Platform::Video
