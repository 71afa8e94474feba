#pragma once
// Sound output for the video engine: interleaved signed 16-bit PCM written by
// one thread (the engine's audio thread) to ALSA's "default" device, or to a
// null backend that consumes the samples at the rate Platform::Clock moves.
//
// Write blocks while the device buffer is full, which paces the writer; any
// thread may call Interrupt to end such a wait (Write then answers what it
// wrote so far). The rest of the interface is for the writing thread and the
// thread that steers playback; every member is safe to call from both.
//
// Delay tells how many frames (one sample per channel) were written but not
// yet heard: the writer's timestamp of the last written frame minus Delay is
// the audio clock.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {

class TPcmOutput {
public:
    virtual ~TPcmOutput() = default;

    // Prepares the device for sampleRate frames per second of channels
    // (1 or 2) interleaved S16 samples. False when the device refuses.
    virtual bool Open(uint32_t sampleRate, uint32_t channels) = 0;
    virtual void Close() = 0;
    // Writes frameCount frames, waiting for room; answers how many were
    // taken (fewer only after Interrupt or a device failure).
    virtual size_t Write(const int16_t* frames, size_t frameCount) = 0;
    // Frames written but not yet played.
    virtual int64_t Delay() = 0;
    // Holds or resumes playing; a held device keeps what it has queued.
    virtual void SetPaused(bool paused) = 0;
    // Discards every frame not yet played (after a seek).
    virtual void Drop() = 0;
    // Ends a Write waiting for room now, and every Write until Resume.
    virtual void Interrupt() = 0;
    virtual void Resume() = 0;
    // True for the null backend (no card, or KIV_AUDIO=null).
    virtual bool IsNull() const = 0;
};

// The platform's output: ALSA's "default" PCM, unless KIV_AUDIO=null asks for
// the null backend or no card opens. Never nullptr.
std::unique_ptr<TPcmOutput> OpenPcmOutput();
// The null backend alone (tests).
std::unique_ptr<TPcmOutput> OpenNullPcmOutput();

}  // namespace Platform
