#include "Platform/System/Clock.h"

#include <time.h>

#include <atomic>

namespace Platform {

namespace {

class TRealClock : public TClock {
public:
    uint64_t Ticks() override { return MonotonicTicks(); }
    void Sleep(uint32_t ms) override {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

TRealClock g_RealClock;
std::atomic<TClock*> g_Clock{&g_RealClock};

}  // namespace

uint64_t MonotonicTicks() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

TClock& Clock() {
    return *g_Clock.load(std::memory_order_acquire);
}

void SetClock(TClock* clock) {
    g_Clock.store(clock ? clock : &g_RealClock, std::memory_order_release);
}

uint64_t TFakeClock::Ticks() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Now;
}

void TFakeClock::Advance(uint64_t ms) {
    uint64_t now;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Now += ms;
        now = m_Now;
    }
    Notify(now);
}

void TFakeClock::Set(uint64_t ticks) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Now = ticks;
    }
    Notify(ticks);
}

int TFakeClock::AddListener(std::function<void(uint64_t)> listener) {
    std::lock_guard<std::mutex> guard(m_Lock);
    int token = m_NextToken++;
    m_Listeners.emplace_back(token, std::move(listener));
    return token;
}

void TFakeClock::RemoveListener(int token) {
    std::lock_guard<std::mutex> guard(m_Lock);
    std::erase_if(m_Listeners, [token](const auto& l) { return l.first == token; });
}

void TFakeClock::Notify(uint64_t now) {
    std::vector<std::function<void(uint64_t)>> listeners;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (auto& l : m_Listeners) listeners.push_back(l.second);
    }
    for (auto& l : listeners) l(now);
}

}  // namespace Platform
