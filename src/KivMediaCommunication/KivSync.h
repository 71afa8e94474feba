#pragma once
// Kivsync: the runtime package's synchronisation objects, on the platform's named
// kernel objects (Platform/System/NamedMutex.h, NamedEvent.h, WaitObjects.h).
//
// TKivMutex and TKivEvent raise EKivException kinds for failures to open and for
// use while closed; waiting reports by Boolean. Waits measure their time-outs on
// the real monotonic clock, so they end even when a test installs a fake clock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivException.h"
#include "Platform/System/NamedEvent.h"
#include "Platform/System/NamedMutex.h"
#include "Platform/System/WaitObjects.h"

// A named mutex, recursive per thread, that outlives no process: a holder that
// dies abandons it and the next locker is told (GetAbandoned).
class TKivMutex : public TObject {
public:
    TKivMutex() = default;
    ~TKivMutex() override;

    // Creates or opens the mutex Name (empty: unnamed). Existed is true when another
    // live holder had it open. Raises EKivAlreadyOpen "Already open" when open and
    // EKivFailed "Failed to open mutex" when it cannot be created or opened.
    void Open(const std::string& Name, bool& Existed);
    // Takes the mutex: -1 waits forever, 0 tries once. True when obtained (also
    // when obtained from a dead owner, see GetAbandoned). Raises EKivNotOpen "Not
    // open" when closed.
    bool Lock(int TimeoutMs);
    // The same, telling whether the mutex was taken over from a dead owner.
    bool Lock(int TimeoutMs, bool& Abandoned);
    // Gives back one level taken through this object; nothing when it holds none.
    void UnLock();
    // True while this object holds at least one level.
    bool GetLocked() const;
    // True when the last successful Lock took the mutex from an owner that had died.
    bool GetAbandoned() const { return m_Abandoned; }
    bool GetActive() const { return m_Mutex.IsOpen(); }
    // Releases every level held through this object and closes it.
    void Close();

private:
    Platform::TNamedMutex m_Mutex;
    bool m_Abandoned = false;
};

// An event. The bus opens named events with (True, False): manual reset, not
// signalled, so a Signal releases every waiter; worker wake-ups are unnamed
// auto-reset events (False, False).
class TKivEvent : public TObject, public Platform::IWaitable {
public:
    TKivEvent() = default;
    ~TKivEvent() override;

    // Flag1: manual reset; Flag2: initially signalled (both apply to a new event).
    // Raises EKivAlreadyOpen "Already open" and EKivFailed "Failed to open event".
    void Open(const std::string& Name, bool Flag1, bool Flag2, bool& Existed);
    // Raise EKivNotOpen "Not open" when closed.
    void Signal();
    void Reset();
    // True when signalled within TimeoutMs (-1 forever, 0 once).
    bool Wait(int TimeoutMs);
    bool GetActive() const { return m_Event.IsOpen(); }
    void Close();

    Platform::TWaitFd BeginWait() override { return m_Event.BeginWait(); }
    bool TryWait(bool consume) override { return m_Event.TryWait(consume); }

private:
    Platform::TNamedEvent m_Event;
};

// A recursive lock between the threads of one process.
class TKivLock : public TObject {
public:
    void Enter() { m_Lock.lock(); }
    bool TryEnter() { return m_Lock.try_lock(); }
    void Leave() { m_Lock.unlock(); }

private:
    std::recursive_mutex m_Lock;
};

// Holds a TKivLock for a scope.
class TKivLockGuard {
public:
    explicit TKivLockGuard(TKivLock& lock) : m_Lock(lock) { m_Lock.Enter(); }
    ~TKivLockGuard() { m_Lock.Leave(); }
    TKivLockGuard(const TKivLockGuard&) = delete;
    TKivLockGuard& operator=(const TKivLockGuard&) = delete;

private:
    TKivLock& m_Lock;
};

// Results of KivWaitForMultipleObjects.
constexpr uint32_t KIV_WAIT_OBJECT_0 = Platform::WaitObject0;
constexpr uint32_t KIV_WAIT_TIMEOUT = Platform::WaitTimeout;
constexpr uint32_t KIV_WAIT_FAILED = Platform::WaitFailed;

// Waits for one (WaitAll false) or all (WaitAll true) of Objects: events and
// process handles. Answers KIV_WAIT_OBJECT_0 + the index of the object that ended
// the wait (KIV_WAIT_OBJECT_0 for WaitAll), KIV_WAIT_TIMEOUT, or KIV_WAIT_FAILED
// for an empty list or an unusable object.
uint32_t KivWaitForMultipleObjects(const std::vector<Platform::IWaitable*>& Objects, bool WaitAll,
                                   int TimeoutMs);
