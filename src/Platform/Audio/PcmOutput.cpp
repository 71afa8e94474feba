#include "Platform/Audio/PcmOutput.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/System/Clock.h"

namespace Platform {

std::unique_ptr<TPcmOutput> OpenAlsaPcmOutput();  // AlsaPcmOutput.cpp; nullptr without a card

namespace {

// The null device holds what a real one would (a fifth of a second), so the
// writer runs as far ahead of the clock as it would on a card.
constexpr int64_t NullBufferMs = 200;

class TNullPcmOutput final : public TPcmOutput {
public:
    bool Open(uint32_t sampleRate, uint32_t channels) override {
        if (sampleRate == 0 || channels == 0 || channels > 2)
            return false;
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Rate = sampleRate;
        m_Queued = 0;
        m_Carry = 0;
        m_LastTicks = Clock().Ticks();
        return true;
    }

    void Close() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Queued = 0;
    }

    size_t Write(const int16_t*, size_t frameCount) override {
        std::unique_lock<std::mutex> lock(m_Lock);
        size_t written = 0;
        const int64_t capacity = int64_t(m_Rate) * NullBufferMs / 1000;
        while (written < frameCount && !m_Interrupted && m_Rate != 0) {
            Consume();
            const int64_t room = capacity - m_Queued;
            if (room > 0) {
                const int64_t take = std::min<int64_t>(room, int64_t(frameCount - written));
                m_Queued += take;
                written += size_t(take);
                continue;
            }
            // A fake clock moves only when a test advances it: look again soon
            // instead of sleeping through its advance.
            const int64_t needMs = Clock().IsFake() ? 2 : std::max<int64_t>(1, 1000 * -room / m_Rate + 1);
            m_Wake.wait_for(lock, std::chrono::milliseconds(std::min<int64_t>(needMs, 20)));
        }
        return written;
    }

    int64_t Delay() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        Consume();
        return m_Queued;
    }

    void SetPaused(bool paused) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        Consume();
        m_Paused = paused;
    }

    void Drop() override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Queued = 0;
        m_Carry = 0;
        m_LastTicks = Clock().Ticks();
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

    bool IsNull() const override { return true; }

private:
    // Plays what the clock's advance since the last look allows. Lock held.
    void Consume() {
        const uint64_t now = Clock().Ticks();
        const uint64_t elapsed = now > m_LastTicks ? now - m_LastTicks : 0;
        m_LastTicks = now;
        if (m_Paused || m_Rate == 0)
            return;
        // Whole frames only; the remainder (in frame-milliseconds) carries over.
        m_Carry += int64_t(elapsed) * m_Rate;
        const int64_t frames = m_Carry / 1000;
        m_Carry %= 1000;
        m_Queued = std::max<int64_t>(0, m_Queued - frames);
        if (m_Queued == 0)
            m_Carry = 0;
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    uint32_t m_Rate = 0;
    int64_t m_Queued = 0;
    int64_t m_Carry = 0;
    uint64_t m_LastTicks = 0;
    bool m_Paused = false;
    bool m_Interrupted = false;
};

}  // namespace

std::unique_ptr<TPcmOutput> OpenNullPcmOutput() {
    return std::make_unique<TNullPcmOutput>();
}

std::unique_ptr<TPcmOutput> OpenPcmOutput() {
    const char* backend = std::getenv("KIV_AUDIO");
    if (!(backend && std::strcmp(backend, "null") == 0)) {
        if (auto alsa = OpenAlsaPcmOutput())
            return alsa;
    }
    return OpenNullPcmOutput();
}

}  // namespace Platform
