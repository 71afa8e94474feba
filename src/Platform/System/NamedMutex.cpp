#include "Platform/System/NamedMutex.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace Platform {

namespace {

// Layout of a mutex object file (native layout: only processes of this machine
// and build share it; Magic and Version refuse anything else).
struct TMutexRecord {
    uint32_t Magic;
    uint32_t Version;
    uint32_t Reserved[2];
    pthread_mutex_t Mutex;
};
constexpr uint32_t MutexMagic = 0x584D564B;   // "KVMX"
constexpr uint32_t MutexVersion = 1;
constexpr size_t MutexFileSize = 128;
static_assert(sizeof(TMutexRecord) <= MutexFileSize);
static_assert(offsetof(TMutexRecord, Mutex) == 16);

void InitMutex(void* data, size_t) {
    auto* rec = static_cast<TMutexRecord*>(data);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&rec->Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    rec->Version = MutexVersion;
    rec->Magic = MutexMagic;
}

bool CheckMutex(const void* data, size_t size) {
    const auto* rec = static_cast<const TMutexRecord*>(data);
    return size == MutexFileSize && rec->Magic == MutexMagic && rec->Version == MutexVersion;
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
    if (!m_Handle.IsOpen()) return;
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
    if (!m_Handle.IsOpen()) return TLockResult::Failed;
    auto* mutex = &static_cast<TMutexRecord*>(m_Handle.Data())->Mutex;
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(mutex);
    } else if (timeoutMs == 0) {
        rc = pthread_mutex_trylock(mutex);
    } else {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += long(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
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
    if (!m_Handle.IsOpen()) return false;
    if (m_LockCount.load() <= 0 || m_Owner.load() != ThreadId()) return false;
    auto* mutex = &static_cast<TMutexRecord*>(m_Handle.Data())->Mutex;
    if (pthread_mutex_unlock(mutex) != 0) return false;
    m_LockCount.fetch_sub(1);
    return true;
}

}  // namespace Platform
