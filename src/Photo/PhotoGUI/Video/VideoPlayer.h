#pragma once
// Unit VideoPlayer: TVideoPlayer, the photo browser's only link to the video
// engine (Platform/Video): it makes the engine, opens one media file at a
// time, forwards the transport, reads position, duration and state, hands the
// engine the node that shows its frames, and turns the engine's callbacks into
// events for the photo view. TIndeoDialogKiller keeps the codec-notice switch
// that the callbacks turn on and off.
//
// Contracts:
// - Every engine call is made only when the interface's IsSupported answers 1
//   for its code, and every answer other than VideoOk raises inside the
//   wrapper. Each operation swallows what it raised, so a failing engine
//   leaves the operation's default: position -1, duration 0, rate 1.0, play
//   state 0, an empty name, and no event.
// - A callback whose state no longer matches what the source or the controls
//   answer now is ignored entirely (no event, no state text).
// - Restores: the owner writes RestorePosition, RestoreState, RestoreRate and
//   RestorePending before Open; the first playing state re-applies them and
//   fires OnRestored once (Sender nullptr). A failure or the end also ends a
//   pending restore with OnRestored.
//
// Ownership: the wrapper owns the engine's interfaces, its message window
// and, when CreateDialogKiller made one, the dialog killer. The video window
// (the frame sink) is not owned: its owner releases it (ReleaseVideoControls)
// before it goes.
// Thread: the thread that made the wrapper, which runs a message loop: the
// engine posts its states there, and OnProgress after a playing state arrives
// through the wrapper's message window on that loop.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/Classes/Method.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Video/VideoEngine.h"

class TKivMessageWindow;

// Makes the engine; nullptr when it cannot be had. Tests hand a scripted one.
using TVideoEngineFactory = std::function<std::shared_ptr<Platform::Video::IPlayer>()>;

using TVideoStateTextEvent = TMethod<void(TObject* sender, const std::string& text)>;
// Codes: 0 the source failed before playback started, 1 after, 2 the engine failed.
using TVideoFailedEvent = TMethod<void(TObject* sender, int32_t code)>;

// Play states as GetPlayState answers them (and RestoreState takes them).
namespace VideoPlayState {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t Playing = 1;
inline constexpr uint8_t Paused = 2;
inline constexpr uint8_t Halted = 3;
inline constexpr uint8_t FastForward = 4;
inline constexpr uint8_t Backward = 5;
}  // namespace VideoPlayState

// The codec notice of old AVI codecs cannot appear with our engine, so there
// is no thread that searches for it: what stays is the switch the wrapper's
// callbacks turn on (an ".avi" source opened) and off (any callback), under
// its lock, and the wake event a searcher would wait on.
class TIndeoDialogKiller : public TObject {
public:
    TIndeoDialogKiller();
    ~TIndeoDialogKiller() override;

    // Stores Active under the lock; True also signals WakeEvent.
    void SetActive(bool value);
    bool Active();
    TKivEvent& WakeEvent() { return m_WakeEvent; }

private:
    TKivEvent m_WakeEvent;
    TKivLock m_Lock;
    bool m_Active = false;  // under m_Lock
};

class TVideoPlayer : public TObject, public Platform::Video::IPlayerEventSink {
public:
    // The duration reported for longer media: 99:59:59.
    static constexpr int64_t MaxDurationMs = 359'999'000;
    // The message that defers OnProgress to the loop.
    static constexpr uint32_t ProgressMessage = Platform::WM_USER;

    // Raises EKivException "Video Engine Creation Failed." when the engine
    // cannot be set up. Without a factory the FFmpeg engine is made.
    explicit TVideoPlayer(TVideoEngineFactory factory = {});
    ~TVideoPlayer() override;

    // Makes and owns a dialog killer (the view's player has one).
    void CreateDialogKiller();

    // An empty name only closes the current source.
    virtual void Open(const std::string& fileName);
    virtual void Pause();
    virtual void Stop();
    virtual void Play();
    virtual void Run();
    // 0 is set even without the seek capability; then OnProgress.
    void SetPosition(int64_t ms);
    void SetRate(double rate);
    int64_t GetPosition();
    int64_t GetDuration();
    double GetRate();
    bool IsPlaying();
    bool IsHalted();
    bool IsEnded();
    uint8_t GetPlayState();
    void GetSourceName(std::string& name);
    // The sink keeps the latest one given; with video controls it becomes
    // the engine's owner and is shown.
    void SetVideoWindow(Platform::Video::IVideoFrameSink* window);
    // The engine lets go of the sink (no frame arrives after this returns).
    void ReleaseVideoControls();
    // Also places the picture of a TVideoNode window.
    void SetVideoRect(int32_t left, int32_t top, int32_t width, int32_t height);
    void RepaintVideo();
    void SetVolume(int32_t volume);
    void SetRequestedRate(double rate) { m_RequestedRate = rate; }

    // The engine's callbacks (the sink).
    void SourceStateChanged(Platform::Video::ISource* source, int32_t state) override;
    void PlayerStateChanged(Platform::Video::IPlayerControls* controls, int32_t state) override;

    bool CanSeek() const { return m_CanSeek; }
    bool Started() const { return m_Started; }
    bool AutoPlay() const { return m_AutoPlay; }
    double RequestedRate() const { return m_RequestedRate; }
    Platform::Video::IVideoFrameSink* VideoWindow() const { return m_VideoWindow; }
    TIndeoDialogKiller* DialogKiller() const { return m_DialogKiller; }
    TKivMessageWindow* MessageWindow() const { return m_MessageWindow; }
    const std::array<std::string, 8>& PlayerStateNames() const { return m_PlayerStateNames; }
    const std::array<std::string, 8>& SourceStateNames() const { return m_SourceStateNames; }

    int32_t RestorePosition = 0;  // ms; 0 = none
    uint8_t RestoreState = 0;     // as GetPlayState
    double RestoreRate = 1.0;
    bool RestorePending = false;

    TVideoStateTextEvent OnStateText;
    TNotifyEvent OnPlaying;
    TNotifyEvent OnOpened;
    TNotifyEvent OnProgress;
    TNotifyEvent OnEnded;
    TNotifyEvent OnStarted;
    TVideoFailedEvent OnFailed;
    TNotifyEvent OnRestored;

protected:
    // True when the engine is set up; false on any failure.
    bool CreateEngine();
    void CloseEngine();
    void CloseSource();

private:
    std::shared_ptr<Platform::Video::IVideoControls> GetVideoControls();
    std::shared_ptr<Platform::Video::IAudioControls> GetAudioControls();
    // The engine lets go of the sink; the wrapper keeps it for an engine
    // made again.
    void ReleaseOwner();
    // The engine state through capability 20; -1 without it.
    int32_t TestedState();
    void EndRestore();
    void StateText(const std::array<std::string, 8>& names, int32_t state);
    void StartPlayback();
    void ApplyRestore();
    void MessageReceived(TObject* sender, Platform::TMessage& msg, bool& handled);

    TVideoEngineFactory m_Factory;
    std::shared_ptr<Platform::Video::IPlayer> m_Player;
    std::shared_ptr<Platform::Video::IPlayerControls> m_Controls;
    std::shared_ptr<Platform::Video::ISource> m_Source;
    std::shared_ptr<Platform::Video::IPlayerEventManager> m_EventManager;
    bool m_AutoPlay = false;
    std::shared_ptr<Platform::Video::IVideoControls> m_VideoControls;
    std::shared_ptr<Platform::Video::IAudioControls> m_AudioControls;
    std::shared_ptr<Platform::Video::IAttributeCollection> m_Attributes;
    Platform::Video::IVideoFrameSink* m_VideoWindow = nullptr;  // not owned
    bool m_CanSeek = true;
    bool m_Started = false;
    double m_RequestedRate = 1.0;
    TKivMessageWindow* m_MessageWindow = nullptr;  // owned
    std::array<std::string, 8> m_PlayerStateNames;
    std::array<std::string, 8> m_SourceStateNames;
    TIndeoDialogKiller* m_DialogKiller = nullptr;  // owned
};
