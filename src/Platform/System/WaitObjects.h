#pragma once
// Waiting on several kernel objects at once: events (named and unnamed) and
// processes (pidfds), any one or all of them, with a time-out.
//
// Every waitable object implements IWaitable: BeginWait hands out a file
// descriptor that turns readable (POLLIN) whenever the object may have become
// signalled, and TryWait checks (and, for auto-reset objects, takes) the signal.
// WaitForObjects polls those descriptors and re-checks after every wake-up, so a
// wake-up that turns out to be spurious costs one more round, never a wrong answer.
//
// Time-outs of these waits run on the real monotonic clock (MonotonicTicks), not
// on Platform::Clock(): the party that ends such a wait is usually another
// process or thread that a test's fake clock cannot speak for, and a timed wait
// must end even when a fake clock is installed and never advanced.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace Platform {

// Results of WaitForObjects, numbered as the suite has always compared them.
constexpr uint32_t WaitObject0 = 0;           // + index of the object that ended the wait
constexpr uint32_t WaitTimeout = 258;         // nothing was signalled in time
constexpr uint32_t WaitFailed = 0xFFFFFFFFu;  // a handle was invalid or the wait could not be set up
constexpr int WaitInfinite = -1;              // time-out meaning "forever"

// A descriptor to poll during one wait; closes it on destruction when owned.
// drain marks a private wake-up channel (an inotify instance) whose readiness
// carries no state and is emptied after each wake-up; descriptors that carry the
// object's state (an eventfd, a pidfd) are never read by the wait.
class TWaitFd {
public:
    TWaitFd() = default;
    TWaitFd(int fd, bool owned) : m_Fd(fd), m_Owned(owned), m_Drain(owned) {}
    TWaitFd(int fd, bool owned, bool drain) : m_Fd(fd), m_Owned(owned), m_Drain(drain) {}
    TWaitFd(TWaitFd&& other) noexcept : m_Fd(other.m_Fd), m_Owned(other.m_Owned), m_Drain(other.m_Drain) {
        other.m_Fd = -1;
    }
    TWaitFd& operator=(TWaitFd&& other) noexcept;
    TWaitFd(const TWaitFd&) = delete;
    TWaitFd& operator=(const TWaitFd&) = delete;
    ~TWaitFd();

    int Fd() const { return m_Fd; }
    // Empties whatever made the descriptor readable when it is a drain channel.
    void Drain();
    bool Valid() const { return m_Fd >= 0; }

private:
    int m_Fd = -1;
    bool m_Owned = false;
    bool m_Drain = false;
};

// Something a thread can wait on. Implementations must be usable from several
// threads and processes at once (they are the kernel objects themselves).
class IWaitable {
public:
    virtual ~IWaitable() = default;
    // Prepares one wait: a descriptor that becomes readable whenever this object may
    // have become signalled since the call. Must be taken before TryWait so that a
    // signal between the check and the sleep is not lost. Invalid on failure.
    virtual TWaitFd BeginWait() = 0;
    // True when the object is signalled now. With consume, a signalled auto-reset
    // object is reset by this call, so exactly one waiter takes each signal.
    virtual bool TryWait(bool consume) = 0;
};

// A process handle given as a pidfd (not owned): signalled once the process has
// ended. The process layer's own handle class can be passed directly when it
// implements IWaitable; this adapter serves callers that hold a raw pidfd.
class TPidfdWaitable : public IWaitable {
public:
    explicit TPidfdWaitable(int pidfd) : m_Fd(pidfd) {}
    TWaitFd BeginWait() override { return TWaitFd(m_Fd, false); }
    bool TryWait(bool consume) override;

private:
    int m_Fd;
};

// Waits until one object (waitAll false; the answer is WaitObject0 + its index,
// the lowest index when several are signalled) or every object (waitAll true;
// WaitObject0) is signalled, or timeoutMs passes (WaitTimeout; 0 checks once,
// WaitInfinite never gives up). An empty list or a null entry gives WaitFailed. An
// object that cannot hand out a descriptor (a closed event, an exhausted inotify
// limit) is checked again every few milliseconds instead.
//
// With waitAll the objects are checked together and auto-reset events are taken
// only once all are seen signalled; unlike the original kernel this is not one
// atomic step, so a competing waiter may take an auto-reset event between the check
// and the take, in which case the wait goes on.
uint32_t WaitForObjects(std::span<IWaitable* const> objects, bool waitAll, int timeoutMs);
inline uint32_t WaitForObjects(std::initializer_list<IWaitable*> objects, bool waitAll, int timeoutMs) {
    return WaitForObjects(std::span<IWaitable* const>(objects.begin(), objects.size()), waitAll, timeoutMs);
}

}  // namespace Platform
