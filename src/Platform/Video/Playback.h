#pragma once
// One bound source playing: the engine's demux, video decode, audio decode and
// presenter threads around one TMediaInput (internal to the engine).
//
// Every item travelling between the threads carries the serial of the request
// it belongs to; a seek, a change of direction or a backward step raises the
// serial, and each thread drops what is older, so no lock is held across a
// decode and no queue needs emptying in step with another thread.
//
// The master clock is Platform::Clock run at the rate (a fake clock in tests);
// the presenter shows each frame when the clock reaches it (the still a bind
// or a seek waits for goes out from the decoder at once), and the audio
// thread keeps what the device plays within a few milliseconds of it,
// dropping late samples and waiting when early.
//
// Thread: the commands are the owner's (the engine's thread); the queries any
// thread's. onState runs on the playback's threads after the state changed.
// Continued in: Playback_Threads.cpp (the four threads).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Video/MediaInput.h"
#include "Platform/Video/VideoEngine.h"

struct AVPacket;

namespace Platform {
class TPcmOutput;
}

namespace Platform::Video {

// The engine's hand-over point for frames (see IVideoFrameSink).
struct TFrameOutlet {
    std::mutex Lock;
    IVideoFrameSink* Owner = nullptr;
    bool Shown = false;
    TVideoPicture Last;
    bool HasLast = false;

    // Takes the picture as the last one and hands back in it the one it
    // replaces, whose pixels the playback reuses. A frame without pixels
    // (nobody watched when it was decoded) only counts.
    void Present(TVideoPicture& picture);
    void Repaint();
    bool Watched() {
        std::lock_guard<std::mutex> guard(Lock);
        return Owner && Shown;
    }
};

class TPlayback {
public:
    TPlayback(std::unique_ptr<TMediaInput> input, const TEngineOptions& options, TFrameOutlet& outlet,
              std::function<void(int32_t state)> onState);
    ~TPlayback();
    TPlayback(const TPlayback&) = delete;
    TPlayback& operator=(const TPlayback&) = delete;

    // Starts the threads: the first frame shows, then PlayerReady (or
    // PlayerFailed when the video cannot be decoded).
    void Start();

    int32_t State() const { return m_State.load(); }
    int64_t PositionMs();
    double Rate();
    int64_t DurationMs() const { return m_DurationUs / 1000; }
    bool CanSeek() const { return m_CanSeek; }
    TEngineStats Stats();

    void Play();
    void Pause();
    void Stop();
    void Seek(int64_t ms);
    bool SetRate(double rate);
    void SetVolume(int32_t volume) { m_Volume.store(volume); }

private:
    struct TPacketItem {
        AVPacket* Packet = nullptr;  // owned; nullptr for the markers
        int64_t Serial = 0;
        bool EndOfStream = false;
        bool Drain = false;  // a backward step: decode what was sent and show it
        size_t Bytes = 0;
    };
    struct TPicture {
        TVideoPicture Picture;
        int64_t PtsUs = 0;
        int64_t DurationUs = 0;
        int64_t Serial = 0;
        bool EndOfStream = false;
    };
    using TLock = std::unique_lock<std::mutex>;

    void DemuxThread();
    void VideoThread();
    void AudioThread();
    void PresenterThread();
    void WriteSound(int16_t* samples, int count, int channels, int sampleRate, int64_t ptsUs, int64_t serial);
    bool StepBackward(TLock& lock, int64_t& serial);
    AVPacket* SeekToKeyFrame(int64_t targetUs);
    void PushPacket(TLock& lock, std::deque<TPacketItem>& queue, size_t& bytes, size_t cap, TPacketItem item);
    void PushPicture(TLock& lock, TPicture picture);
    // Hands a picture to the outlet, one thread at a time in the order they
    // took it. Lock held, released during the hand-over.
    void ShowPicture(TLock& lock, TVideoPicture&& picture);
    void ClearQueues();
    void SetState(TLock& lock, int32_t state);
    // Pause and Stop: the clock held where it is, sound paused and its wait cut short, then state.
    void Halt(int32_t state);
    // Halted forwards, paced: a seek drops whatever was read or decoded ahead,
    // so the demuxer reads only a little ahead and the decoder stops after
    // the still. Lock held.
    bool HaltedForwards() const { return !m_Running && m_Rate > 0 && !m_Options.Unpaced; }
    // Keeps the pixels of a picture shown or dropped for the next conversion,
    // so a frame costs no fresh zeroed allocation. Lock held.
    void Recycle(TVideoPicture& picture);
    void TakeSpare(TVideoPicture& picture);
    // The master clock in media microseconds. Lock held.
    int64_t NowUs() const;
    void Anchor();
    // Waits on m_Wake until woken or the clock may have reached dueUs.
    void WaitForClock(TLock& lock, int64_t dueUs);
    int64_t ToMediaUs(int64_t pts, int stream) const;
    int64_t ToStreamTs(int64_t mediaUs) const;

    std::unique_ptr<TMediaInput> m_Input;
    TEngineOptions m_Options;
    TFrameOutlet& m_Outlet;
    std::function<void(int32_t)> m_OnState;
    std::unique_ptr<TPcmOutput> m_Output;
    int64_t m_DurationUs = 0;
    int64_t m_StartUs = 0;  // the container's start time, so media time starts at 0
    bool m_CanSeek = false;

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::atomic<int32_t> m_State{PlayerEmpty};
    std::atomic<int32_t> m_Volume{100};
    bool m_Quit = false;
    // Clock (lock held).
    int64_t m_AnchorUs = 0;
    uint64_t m_AnchorTicks = 0;
    double m_Rate = 1.0;
    bool m_Running = false;
    // Requests (lock held).
    int64_t m_Serial = 1;
    bool m_SeekPending = false;
    int64_t m_SeekTargetUs = -1;  // an exact seek of the current serial; -1 none
    bool m_StillWanted = true;    // show the next frame at once (after Bind or a seek)
    int64_t m_BackKeyUs = 0;      // the key frame the backward walk showed last
    bool m_AudioEnded = false;
    bool m_Presenting = false;  // a frame is on its way to the owner
    // Signalled when a hand-over ends, for the decoder waiting to show a still.
    std::condition_variable m_Presented;
    // Queues (lock held).
    std::deque<TPacketItem> m_VideoPackets, m_AudioPackets;
    size_t m_VideoBytes = 0, m_AudioBytes = 0;
    std::deque<TPicture> m_Pictures;
    std::vector<std::vector<uint8_t>> m_SparePixels;
    TEngineStats m_Stats;

    std::thread m_Demux, m_Video, m_Audio, m_Presenter;
};

}  // namespace Platform::Video
