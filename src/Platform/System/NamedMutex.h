#pragma once
// Named mutexes with the original kernel's semantics: owned by a thread,
// recursive for that thread, waited for with a time-out, and abandoned when the
// owning thread or process ends without releasing it (the next locker gets it and
// is told). "Existed" on open means another live holder of the name exists, which
// is how the suite proves that a process is alive.
//
// Each mutex is a robust, recursive, process-shared pthread mutex in the shared
// mapping of its object file (NamedObject.h). A robust mutex whose owner died
// answers EOWNERDEAD to the next locker, who marks it consistent and reports the
// abandonment; the kernel releases it for the dead thread. Lock time-outs run on
// the real monotonic clock (see WaitObjects.h for why).

#include <atomic>
#include <string>

#include "Platform/System/NamedObject.h"

namespace Platform {

enum class TLockResult {
    Locked,     // obtained (or obtained again by the owning thread)
    Abandoned,  // obtained from an owner that ended without releasing it
    TimedOut,   // another thread holds it
    Failed,     // not open, or the mutex is unusable
};

// One handle of a named mutex. Lock and Unlock may be called from any thread;
// ownership belongs to the calling thread, as the kernel's did. The handle counts
// the levels taken through it so that Close can give them back.
class TNamedMutex {
public:
    TNamedMutex() = default;
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;
    ~TNamedMutex() { Close(); }

    // Creates or opens the mutex name (empty: a private unnamed mutex); existed is
    // true when another live holder (another process or another handle of this
    // process) already had it open. A new mutex is not owned.
    TObjectStatus Open(const std::string& name, bool& existed);
    // Gives back every level taken through this handle (on the calling thread, which
    // must be the owner), then lets go of the object.
    void Close();

    // Takes one level. timeoutMs: -1 waits forever, 0 tries once.
    TLockResult Lock(int timeoutMs);
    // Gives back one level taken through this handle by the calling thread; false
    // when this handle holds none or the calling thread is not the owner.
    bool Unlock();

    bool IsOpen() const { return m_Handle.IsOpen(); }
    // Levels currently taken through this handle (by its most recent owner thread).
    int LockCount() const { return m_LockCount.load(std::memory_order_relaxed); }

private:
    void Taken();

    TObjectHandle m_Handle;
    // Levels taken through this handle, all by thread m_Owner (a kernel thread id).
    // Only the mutex's owner changes them; when another thread obtains the mutex the
    // levels left by an earlier owner of this handle are stale (it gave them back
    // through another handle, or ended) and are dropped.
    std::atomic<int> m_LockCount{0};
    std::atomic<int> m_Owner{0};
};

}  // namespace Platform
