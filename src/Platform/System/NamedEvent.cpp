#include "Platform/System/NamedEvent.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

namespace {

// Layout of a named event's file (native layout, refused unless Magic and Version match).
struct TEventRecord {
    uint32_t Magic;
    uint32_t Version;
    uint32_t ManualReset;  // fixed by the creator
    uint32_t Reserved;
    std::atomic<uint32_t> Signalled;
    uint32_t Reserved2[3];
    uint8_t Bump[32];  // Signal writes here with pwrite to raise IN_MODIFY; never read
};
constexpr uint32_t EventMagic = 0x5645564B;  // "KVEV"
constexpr uint32_t EventVersion = 1;
constexpr size_t EventFileSize = 64;
static_assert(sizeof(TEventRecord) == EventFileSize);
static_assert(offsetof(TEventRecord, Signalled) == 16);
static_assert(offsetof(TEventRecord, Bump) == 32);
static_assert(std::atomic<uint32_t>::is_always_lock_free);

bool CheckEvent(const void* data, size_t size) {
    const auto* rec = static_cast<const TEventRecord*>(data);
    return size == EventFileSize && rec->Magic == EventMagic && rec->Version == EventVersion;
}

bool FdReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int rc = poll(&p, 1, 0);
        if (rc >= 0)
            return rc > 0 && (p.revents & POLLIN);
        if (errno != EINTR)
            return false;
    }
}

}  // namespace

TObjectStatus TNamedEvent::Open(const std::string& name, bool manualReset, bool initialState, bool& existed) {
    Close();
    existed = false;
    if (name.empty()) {
        m_EventFd = eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_EventFd < 0)
            return TObjectStatus::Failed;
        m_ManualReset = manualReset;
        return TObjectStatus::Ok;
    }
    auto init = [manualReset, initialState](void* data, size_t) {
        auto* rec = static_cast<TEventRecord*>(data);
        rec->ManualReset = manualReset ? 1 : 0;
        rec->Signalled.store(initialState ? 1 : 0);
        rec->Version = EventVersion;
        rec->Magic = EventMagic;
        return true;
    };
    TObjectStatus status = m_Handle.Open(TObjectKind::Event, name, EventFileSize, init, CheckEvent, existed);
    if (status == TObjectStatus::Ok)
        m_ManualReset = static_cast<TEventRecord*>(m_Handle.Data())->ManualReset != 0;
    return status;
}

void TNamedEvent::Close() {
    if (m_EventFd >= 0) {
        close(m_EventFd);
        m_EventFd = -1;
    }
    m_Handle.Close();
}

bool TNamedEvent::IsOpen() const {
    return m_EventFd >= 0 || m_Handle.IsOpen();
}

bool TNamedEvent::Signal() {
    if (m_EventFd >= 0) {
        uint64_t one = 1;
        // EAGAIN means the counter is full, which is set all the same.
        return write(m_EventFd, &one, sizeof one) == sizeof one || errno == EAGAIN;
    }
    if (!m_Handle.IsOpen())
        return false;
    auto* rec = static_cast<TEventRecord*>(m_Handle.Data());
    rec->Signalled.store(1, std::memory_order_seq_cst);
    // The state is set before the write, so a waiter woken by IN_MODIFY sees it.
    uint8_t zero = 0;
    while (pwrite(m_Handle.Fd(), &zero, 1, offsetof(TEventRecord, Bump)) < 0 && errno == EINTR) {
    }
    return true;
}

bool TNamedEvent::Reset() {
    if (m_EventFd >= 0) {
        uint64_t value;
        while (read(m_EventFd, &value, sizeof value) > 0) {
        }
        return true;
    }
    if (!m_Handle.IsOpen())
        return false;
    static_cast<TEventRecord*>(m_Handle.Data())->Signalled.store(0, std::memory_order_seq_cst);
    return true;
}

bool TNamedEvent::TryWait(bool consume) {
    if (m_EventFd >= 0) {
        if (m_ManualReset || !consume)
            return FdReadable(m_EventFd);
        uint64_t value;
        return read(m_EventFd, &value, sizeof value) == sizeof value;
    }
    if (!m_Handle.IsOpen())
        return false;
    auto& signalled = static_cast<TEventRecord*>(m_Handle.Data())->Signalled;
    if (m_ManualReset || !consume)
        return signalled.load(std::memory_order_seq_cst) != 0;
    uint32_t expected = 1;
    return signalled.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
}

namespace {

// Each thread keeps one inotify instance for all its waits on named events:
// creating and closing an instance per wait costs a grace period of the kernel's
// notification layer (milliseconds). Watches stay until their file goes; a
// modification of an event the thread no longer waits for only causes one
// spurious wake-up, after which the wait re-checks its objects.
class TThreadInotify {
public:
    ~TThreadInotify() {
        if (m_Fd >= 0)
            close(m_Fd);
    }
    int Fd() {
        if (m_Fd < 0)
            m_Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return m_Fd;
    }

private:
    int m_Fd = -1;
};

thread_local TThreadInotify t_Inotify;

}  // namespace

TWaitFd TNamedEvent::BeginWait() {
    if (m_EventFd >= 0)
        return TWaitFd(m_EventFd, false, false);
    if (!m_Handle.IsOpen())
        return TWaitFd();
    int fd = t_Inotify.Fd();
    if (fd < 0)
        return TWaitFd();
    // Watch the very file we hold (through our descriptor), not whatever the path
    // names; adding a watch that exists already is harmless.
    std::string self = "/proc/self/fd/" + std::to_string(m_Handle.Fd());
    if (inotify_add_watch(fd, self.c_str(), IN_MODIFY) < 0 &&
        inotify_add_watch(fd, m_Handle.Path().c_str(), IN_MODIFY) < 0)
        return TWaitFd();
    return TWaitFd(fd, false, true);
}

bool TNamedEvent::Wait(int timeoutMs) {
    if (!IsOpen())
        return false;
    IWaitable* self = this;
    return WaitForObjects({self}, false, timeoutMs) == WaitObject0;
}

}  // namespace Platform
