// The ALSA backend of the sound output: the "default" PCM in non-blocking
// mode, so that a writer waiting for room never holds the lock that Pause,
// Drop and Delay need, and Interrupt ends its wait within a few milliseconds.

#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Platform/Audio/PcmOutput.h"

namespace Platform {

namespace {

void SilentErrors(const char*, int, const char*, int, const char*, ...) {}

class TAlsaPcmOutput final : public TPcmOutput {
public:
    explicit TAlsaPcmOutput(snd_pcm_t* pcm) : m_Pcm(pcm) {}
    ~TAlsaPcmOutput() override { snd_pcm_close(m_Pcm); }

    bool Open(uint32_t sampleRate, uint32_t channels) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        snd_pcm_drop(m_Pcm);
        // Half a second of buffer: enough to ride over a busy decoder, short
        // enough that a pause or seek is heard at once (Drop empties it).
        m_Channels = channels;
        m_Open = snd_pcm_set_params(m_Pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                                    sampleRate, 1, 500000) == 0;
        if (m_Open) {
            snd_pcm_hw_params_t* params = nullptr;
            snd_pcm_hw_params_alloca(&params);
            m_CanPause = snd_pcm_hw_params_current(m_Pcm, params) == 0 && snd_pcm_hw_params_can_pause(params);
        }
        return m_Open;
    }

    void Close() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Open)
            snd_pcm_drop(m_Pcm);
        m_Open = false;
    }

    size_t Write(const int16_t* frames, size_t frameCount) override {
        std::unique_lock<std::mutex> lock(m_Lock);
        size_t written = 0;
        while (written < frameCount && m_Open && !m_Interrupted) {
            if (m_Paused) {
                m_Wake.wait_for(lock, std::chrono::milliseconds(10));
                continue;
            }
            const snd_pcm_sframes_t done =
                snd_pcm_writei(m_Pcm, frames + written * m_Channels, frameCount - written);
            if (done > 0) {
                written += size_t(done);
            } else if (done == -EAGAIN || done == 0) {
                m_Wake.wait_for(lock, std::chrono::milliseconds(5));
            } else if (!Recover(int(done))) {
                break;
            }
        }
        return written;
    }

    int64_t Delay() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        snd_pcm_sframes_t delay = 0;
        if (!m_Open || snd_pcm_delay(m_Pcm, &delay) < 0 || delay < 0)
            return 0;
        return delay;
    }

    void SetPaused(bool paused) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Open || paused == m_Paused)
            return;
        m_Paused = paused;
        // A device that cannot hold loses its queue; the engine's clock then
        // restarts from what it writes next.
        if (m_CanPause && snd_pcm_pause(m_Pcm, paused ? 1 : 0) == 0)
            return;
        if (paused) {
            snd_pcm_drop(m_Pcm);
            snd_pcm_prepare(m_Pcm);
        }
    }

    void Drop() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_Open)
            return;
        if (m_Paused && m_CanPause)
            snd_pcm_pause(m_Pcm, 0);
        snd_pcm_drop(m_Pcm);
        snd_pcm_prepare(m_Pcm);
        if (m_Paused && m_CanPause)
            m_Paused = false;
    }

    void Interrupt() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Interrupted = true;
        m_Wake.notify_all();
    }

    void Resume() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Interrupted = false;
    }

    bool IsNull() const override { return false; }

private:
    // An underrun (the decoder fell behind) or a suspend: prepare the device
    // again and go on. Lock held.
    bool Recover(int error) {
        if (error == -ESTRPIPE) {
            while (snd_pcm_resume(m_Pcm) == -EAGAIN) {
                std::unique_lock<std::mutex> relock(m_Lock, std::adopt_lock);
                m_Wake.wait_for(relock, std::chrono::milliseconds(10));
                relock.release();
            }
        }
        return snd_pcm_recover(m_Pcm, error, 1) == 0;
    }

    snd_pcm_t* m_Pcm;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    uint32_t m_Channels = 2;
    bool m_Open = false;
    bool m_CanPause = false;
    bool m_Paused = false;
    bool m_Interrupted = false;
};

}  // namespace

std::unique_ptr<TPcmOutput> OpenAlsaPcmOutput() {
    snd_lib_error_set_handler(SilentErrors);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    return std::make_unique<TAlsaPcmOutput>(pcm);
}

}  // namespace Platform
