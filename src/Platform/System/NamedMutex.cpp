#include "Platform/System/NamedMutex.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/System/Clock.h"

namespace Platform {

namespace {

// Layout of a mutex object file (native layout: only processes of this machine
// and build share it; Magic and Version refuse anything else). Version 2 marks
// the priority-inheritance protocol: a process of an older build, whose mutex
// would follow another wake-up protocol on the same word, is refused.
struct TMutexRecord {
    uint32_t Magic;
    uint32_t Version;
    uint32_t Reserved[2];
    pthread_mutex_t Mutex;
};
constexpr uint32_t MutexMagic = 0x584D564B;  // "KVMX"
constexpr uint32_t MutexVersion = 2;
constexpr size_t MutexFileSize = 128;
static_assert(sizeof(TMutexRecord) <= MutexFileSize);
static_assert(offsetof(TMutexRecord, Mutex) == 16);

// Priority inheritance is what makes the mutex safe against kill -9 of a
// waiter. With the plain futex protocol an unlock wakes one sleeper and leaves
// the word free; when that sleeper is killed before it takes the word, and
// another thread takes and gives back the mutex meanwhile without seeing the
// sleepers, the remaining sleepers wait for ever on a free mutex. With
// priority inheritance the kernel keeps the waiters and hands the mutex to
// one of them at unlock; when that one dies, the kernel passes the mutex on
// as abandoned (its robust list names it), so no waiter is ever forgotten.
bool InitMutex(void* data, size_t) {
    auto* rec = static_cast<TMutexRecord*>(data);
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT) == 0 &&
              pthread_mutex_init(&rec->Mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok)
        return false;
    rec->Version = MutexVersion;
    rec->Magic = MutexMagic;
    return true;
}

bool CheckMutex(const void* data, size_t size) {
    const auto* rec = static_cast<const TMutexRecord*>(data);
    return size == MutexFileSize && rec->Magic == MutexMagic && rec->Version == MutexVersion;
}

timespec Deadline(clockid_t clock, int timeoutMs) {
    timespec deadline;
    clock_gettime(clock, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// A timed lock on the monotonic clock. Kernels before 5.14 cannot time a
// priority-inheritance lock on that clock (EINVAL); there the wait runs in
// slices of at most a second on the real-time clock, each bounded again by
// the monotonic deadline, so a jump of the real-time clock stretches one
// slice at most.
int TimedLock(pthread_mutex_t* mutex, int timeoutMs) {
    timespec deadline = Deadline(CLOCK_MONOTONIC, timeoutMs);
    int rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
    if (rc != EINVAL)
        return rc;
    uint64_t end = MonotonicTicks() + uint64_t(timeoutMs);
    for (;;) {
        uint64_t now = MonotonicTicks();
        if (now >= end)
            return ETIMEDOUT;
        int slice = int(std::min<uint64_t>(end - now, 1000));
        timespec sliceEnd = Deadline(CLOCK_REALTIME, slice);
        rc = pthread_mutex_timedlock(mutex, &sliceEnd);
        if (rc != ETIMEDOUT)
            return rc;
    }
}

// The calling thread's kernel id, asked once per thread (gettid is a system call).
int ThreadId() {
    thread_local int tid = int(gettid());
    return tid;
}

}  // namespace

TObjectStatus TNamedMutex::Open(const std::string& name, bool& existed) {
    Close();
    return m_Handle.Open(TObjectKind::Mutex, name, MutexFileSize, InitMutex, CheckMutex, existed);
}

void TNamedMutex::Close() {
    if (!m_Handle.IsOpen())
        return;
    while (m_LockCount.load() > 0 && Unlock()) {
    }
    if (m_LockCount.load() > 0 && m_Owner.load() != ThreadId()) {
        // Another thread owns the levels of this handle: its robust list points into
        // the mapping, which therefore must stay; the process keeps the object.
        m_Handle.Keep();
    } else {
        m_Handle.Close();
    }
    m_LockCount = 0;
    m_Owner = 0;
}

TLockResult TNamedMutex::Lock(int timeoutMs) {
    if (!m_Handle.IsOpen())
        return TLockResult::Failed;
    auto* mutex = &static_cast<TMutexRecord*>(m_Handle.Data())->Mutex;
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(mutex);
    } else if (timeoutMs == 0) {
        rc = pthread_mutex_trylock(mutex);
    } else {
        rc = TimedLock(mutex, timeoutMs);
    }
    switch (rc) {
        case 0:
            Taken();
            return TLockResult::Locked;
        case EOWNERDEAD:
            // The owner ended holding it; we own it now. Whatever it guarded may be
            // half written, which is what the caller is told.
            pthread_mutex_consistent(mutex);
            Taken();
            return TLockResult::Abandoned;
        case EBUSY:
        case ETIMEDOUT:
            return TLockResult::TimedOut;
        default:
            return TLockResult::Failed;
    }
}

void TNamedMutex::Taken() {
    int self = ThreadId();
    if (m_Owner.load() != self) {
        m_Owner = self;
        m_LockCount = 0;
    }
    m_LockCount.fetch_add(1);
}

bool TNamedMutex::Unlock() {
    if (!m_Handle.IsOpen())
        return false;
    if (m_LockCount.load() <= 0 || m_Owner.load() != ThreadId())
        return false;
    auto* mutex = &static_cast<TMutexRecord*>(m_Handle.Data())->Mutex;
    if (pthread_mutex_unlock(mutex) != 0)
        return false;
    m_LockCount.fetch_sub(1);
    return true;
}

}  // namespace Platform
