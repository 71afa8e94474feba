#pragma once
// The one clock of the suite. Ticks are milliseconds of CLOCK_MONOTONIC, so they
// compare across processes. Every wait, sleep, timer and animation asks this
// clock, and tests install a TFakeClock that they advance by hand, so that no
// test sleeps through an animation.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Platform {

class TClock {
public:
    virtual ~TClock() = default;
    virtual uint64_t Ticks() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // True when time only moves when a test advances it; waits on such a clock
    // must not block on the real time.
    virtual bool IsFake() const { return false; }
};

// The real monotonic clock, whatever clock is installed.
uint64_t MonotonicTicks();

// The process's clock (the real one unless a test installed another).
TClock& Clock();
// Installs clock (not owned; it must outlive its use); nullptr restores the real one.
void SetClock(TClock* clock);

// A clock that moves only when told. Sleep advances it. Listeners run after
// every advance (on the advancing thread) so that loops waiting for due times
// can wake up; they are removed by the token AddListener gave.
class TFakeClock : public TClock {
public:
    explicit TFakeClock(uint64_t start = 1000000) : m_Now(start) {}

    uint64_t Ticks() override;
    void Sleep(uint32_t ms) override { Advance(ms); }
    bool IsFake() const override { return true; }

    void Advance(uint64_t ms);
    void Set(uint64_t ticks);

    int AddListener(std::function<void(uint64_t now)> listener);
    void RemoveListener(int token);

private:
    void Notify(uint64_t now);

    std::mutex m_Lock;
    uint64_t m_Now;
    int m_NextToken = 1;
    std::vector<std::pair<int, std::function<void(uint64_t)>>> m_Listeners;
};

// Installs a fake clock for a scope (tests).
class TScopedFakeClock {
public:
    explicit TScopedFakeClock(uint64_t start = 1000000) : m_Clock(start) { SetClock(&m_Clock); }
    ~TScopedFakeClock() { SetClock(nullptr); }
    TFakeClock& operator*() { return m_Clock; }
    TFakeClock* operator->() { return &m_Clock; }

private:
    TFakeClock m_Clock;
};

}  // namespace Platform
