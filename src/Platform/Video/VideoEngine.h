#pragma once
// The video engine: the interfaces the photo browser's player wrapper drives,
// and the engine behind them (FFmpeg on threads of our own, sound through
// Platform/Audio's output).
//
// Every operation answers VideoOk, VideoFailed or VideoNotSupported, and every
// interface answers IsSupported(code) with 1 for the operations it has (the
// capability codes below), 0 otherwise. A caller calls an operation only when
// its capability answers 1.
//
// States. A source: SourceCreated (0), SourceOpening (3), SourceOpened (5,
// attributes known), SourceClosed (6), SourceFailed (7). The engine (the
// controls): PlayerEmpty (0, nothing bound), PlayerPlaying (2), PlayerReady
// (3: bound and showing its first frame, or paused), PlayerHalted (4: stopped,
// the position kept), PlayerEnded (5: at the end, or at the start when playing
// backwards; the rate is kept), PlayerFailed (7).
//
// Threads. The engine belongs to the thread that made it, which must run a
// message loop: state changes of sources and of the controls are posted there
// and reach the registered sinks from that loop, after StartDelivery, and only
// for the source still open and the binding still current (a callback of a
// source that was closed, or of a binding that was released, never arrives).
// A sink reads the state again and finds the one reported or a later one.
// Opening runs on a thread of the source; playing on the engine's threads:
// demux, video decode, audio decode (with libavcodec's frame threads where the
// codec has them), and a presenter that hands frames to the owner's frame sink
// on the master clock. The operations are for the owning thread only, except
// GetPosition, GetRate and GetState, which any thread may call.
//
// Positions and durations are milliseconds.

#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Video {

inline constexpr int32_t VideoOk = 0;
inline constexpr int32_t VideoFailed = -1;
inline constexpr int32_t VideoNotSupported = -2;

inline constexpr int32_t SourceCreated = 0;
inline constexpr int32_t SourceOpening = 3;
inline constexpr int32_t SourceOpened = 5;
inline constexpr int32_t SourceClosed = 6;
inline constexpr int32_t SourceFailed = 7;

inline constexpr int32_t PlayerEmpty = 0;
inline constexpr int32_t PlayerPlaying = 2;
inline constexpr int32_t PlayerReady = 3;
inline constexpr int32_t PlayerHalted = 4;
inline constexpr int32_t PlayerEnded = 5;
inline constexpr int32_t PlayerFailed = 7;

// Attribute ids of IAttributeCollection.
inline constexpr int32_t AttributeDuration = 3;

// Capability codes, per interface.
namespace Capability {
// IPlayer
inline constexpr int32_t Bind = 1;  // the controls can bind a source
inline constexpr int32_t EventManager = 2;
inline constexpr int32_t VideoControls = 3;
inline constexpr int32_t Controls = 4;
inline constexpr int32_t AudioControls = 5;
inline constexpr int32_t OpenSource = 6;
// IPlayerEventManager
inline constexpr int32_t Register = 0;
inline constexpr int32_t Unregister = 1;
inline constexpr int32_t StartDelivery = 3;
// IPlayerControls
inline constexpr int32_t StopAndRelease = 2;
inline constexpr int32_t GetPosition = 3;
inline constexpr int32_t SetPosition = 4;  // 0 when the bound source cannot seek
inline constexpr int32_t GetRate = 5;
inline constexpr int32_t SetRate = 6;
inline constexpr int32_t Run = 10;
inline constexpr int32_t Pause = 11;
inline constexpr int32_t Play = 12;
inline constexpr int32_t Stop = 13;
inline constexpr int32_t SetOption = 17;
inline constexpr int32_t GetState = 20;
// ISource
inline constexpr int32_t SourceName = 0;
inline constexpr int32_t StartOpening = 3;
inline constexpr int32_t Close = 4;
inline constexpr int32_t Attributes = 5;
// IAttributeCollection
inline constexpr int32_t GetInt64 = 5;
// IVideoControls
inline constexpr int32_t SetOwner = 1;
inline constexpr int32_t ReleaseOwner = 2;
inline constexpr int32_t Show = 3;
inline constexpr int32_t VideoRect = 10;
inline constexpr int32_t Repaint = 11;
// IAudioControls
inline constexpr int32_t Volume = 1;
}  // namespace Capability

class IAttributeCollection {
public:
    virtual ~IAttributeCollection() = default;
    virtual int32_t GetInt64(int32_t id, int64_t& value) = 0;
    virtual int32_t IsSupported(int32_t code, int32_t& answer) = 0;
};

class ISource {
public:
    virtual ~ISource() = default;
    virtual int32_t GetName(std::string& name) = 0;
    // Opens the file on a thread of the source; SourceOpened or SourceFailed
    // follows.
    virtual int32_t StartOpening() = 0;
    virtual int32_t Close() = 0;
    virtual int32_t GetAttributes(std::shared_ptr<IAttributeCollection>& attributes) = 0;
    virtual int32_t GetState(int32_t& state) = 0;
    virtual int32_t IsSupported(int32_t code, int32_t& answer) = 0;
};

class IPlayerControls;

// The owner's receiver of state changes (not owned; unregister before it goes).
class IPlayerEventSink {
public:
    virtual ~IPlayerEventSink() = default;
    virtual void SourceStateChanged(ISource* source, int32_t state) = 0;
    virtual void PlayerStateChanged(IPlayerControls* controls, int32_t state) = 0;
};

class IPlayerEventManager {
public:
    virtual ~IPlayerEventManager() = default;
    virtual int32_t Register(IPlayerEventSink* sink) = 0;
    virtual int32_t Unregister(IPlayerEventSink* sink) = 0;
    virtual int32_t StartDelivery() = 0;
    virtual int32_t IsSupported(int32_t code, int32_t& answer) = 0;
};

class IPlayerControls {
public:
    virtual ~IPlayerControls() = default;
    // Binds an opened source: its first frame shows, then PlayerReady.
    virtual int32_t Bind(const std::shared_ptr<ISource>& source) = 0;
    virtual int32_t StopAndRelease() = 0;
    virtual int32_t GetPosition(int64_t& ms) = 0;
    // An exact seek: the frame showing at ms is shown, as a still while not
    // playing.
    virtual int32_t SetPosition(int64_t ms) = 0;
    virtual int32_t GetRate(double& rate) = 0;
    // Above 1 plays muted, dropping frames to hold the clock; below 0 steps
    // back through key frames at |rate|, muted; 0 is refused.
    virtual int32_t SetRate(double rate) = 0;
    // The integer option of callers that set one; no option changes this
    // engine's behaviour.
    virtual int32_t SetOption(int32_t value) = 0;
    virtual int32_t Run() = 0;
    virtual int32_t Pause() = 0;
    virtual int32_t Play() = 0;
    virtual int32_t Stop() = 0;
    virtual int32_t GetState(int32_t& state) = 0;
    virtual int32_t IsSupported(int32_t code, int32_t& answer) = 0;
};

// A frame as the owner receives it: 24-bit rows bottom-up (BGR), Stride bytes
// a row (a multiple of 4). The pixels are valid during the call only.
struct TVideoFrame {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    const uint8_t* Pixels = nullptr;
    int64_t PositionMs = 0;
};

// The owner "window": the toolkit node that shows the frames. PresentFrame
// runs on the engine's presenter thread (or the owner's thread for Repaint)
// under the engine's frame lock; ReleaseOwner takes that lock, so no call
// arrives after it returns.
class IVideoFrameSink {
public:
    virtual ~IVideoFrameSink() = default;
    virtual void PresentFrame(const TVideoFrame& frame) = 0;
};

class IVideoControls {
public:
    virtual ~IVideoControls() = default;
    virtual int32_t SetOwner(IVideoFrameSink* owner) = 0;
    virtual int32_t ReleaseOwner() = 0;
    // Frames reach the owner only after Show.
    virtual int32_t Show() = 0;
    // Where the owner places the picture; kept for it (the engine's frames are
    // the video's own size).
    virtual int32_t SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    // Hands the current frame to the owner again.
    virtual int32_t Repaint() = 0;
    virtual int32_t IsSupported(int32_t code, int32_t& answer) = 0;
};

class IAudioControls {
public:
    virtual ~IAudioControls() = default;
    // 0..100, a gain applied in the engine (the system mixer is not touched).
    virtual int32_t SetVolume(int32_t volume) = 0;
    virtual int32_t IsSupported(int32_t code, int32_t& answer) = 0;
};

class IPlayer {
public:
    virtual ~IPlayer() = default;
    virtual int32_t GetEventManager(std::shared_ptr<IPlayerEventManager>& manager) = 0;
    virtual int32_t GetVideoControls(std::shared_ptr<IVideoControls>& controls) = 0;
    virtual int32_t GetControls(std::shared_ptr<IPlayerControls>& controls) = 0;
    virtual int32_t GetAudioControls(std::shared_ptr<IAudioControls>& controls) = 0;
    // A new source for a drive path; nothing is read before StartOpening.
    virtual int32_t OpenSource(const std::string& fileName, std::shared_ptr<ISource>& source) = 0;
    // 1 when the engine must be made again; this one never needs it (0).
    virtual int32_t NeedsReset(int32_t& answer) = 0;
    virtual int32_t IsSupported(int32_t code, int32_t& answer) = 0;
};

// What the presenter and the audio thread measured since the last Bind (for
// tests and the benchmark). Late is how far behind the master clock a frame
// was shown, or the sound was heard, at its worst.
struct TEngineStats {
    int64_t FramesShown = 0;
    int64_t FramesDropped = 0;
    int64_t FramesDecoded = 0;
    int64_t MaxVideoLateMs = 0;
    int64_t MaxAudioLateMs = 0;
    int64_t AudioFramesWritten = 0;
    bool Finished = false;  // the presenter reached the end of the stream
    // When the next frame waiting for the presenter is due (media µs); -1
    // while none waits, INT64_MAX when the end of the stream waits.
    int64_t NextFrameUs = -1;
};

struct TEngineOptions {
    // Decoder threads for video; 0 lets libavcodec choose.
    int32_t DecodeThreads = 0;
    // Without pacing, frames are handed on as fast as they decode (the
    // benchmark's null sink); the clock is not consulted.
    bool Unpaced = false;
};

// A new engine owned by the calling thread; nullptr when its message window
// cannot be made.
std::shared_ptr<IPlayer> CreateVideoEngine(const TEngineOptions& options = {});
// The engine's measurements; false for a player that is no engine of ours.
bool GetEngineStats(IPlayer& player, TEngineStats& stats);

}  // namespace Platform::Video
