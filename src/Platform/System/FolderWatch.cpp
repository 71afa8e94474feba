#include "Platform/System/FolderWatch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Clock.h"

namespace Platform {

namespace {

// File-system magics of the kinds whose changes happen on another machine.
// Some are missing from older kernel headers, hence the numbers.
constexpr unsigned long CifsMagic = 0xFF534D42;
constexpr unsigned long Smb2Magic = 0xFE534D42;
constexpr unsigned long FuseMagic = 0x65735546;
constexpr unsigned long CephMagic = 0x00C36400;
constexpr unsigned long AfsMagic = 0x5346414F;
constexpr unsigned long NcpMagic = 0x564C;

// Writers put every file in place by rename, so a rename into the folder is
// the one event that matters; the writes, locks and counter appends around it
// would only wake the reader for nothing.
constexpr uint32_t WatchMask = IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

TFileSignature ReadFileSignature(const std::string& path) {
    TFileSignature sig;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return sig;
    sig.Exists = true;
    sig.Device = st.st_dev;
    sig.Inode = st.st_ino;
    sig.Size = static_cast<uint64_t>(st.st_size);
    sig.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return sig;
}

bool AppendChangeMark(const std::string& path, uint64_t maxSize) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int error = 0;
        int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_NOFOLLOW, error);
        if (fd < 0) {
            if (error != ENOENT)
                return false;
            // Two writers may race to make it; either file serves.
            TSafeFile file;
            if (!file.Create(path) || (!file.Commit(true) && file.Error() != EEXIST))
                return false;
            continue;
        }
        struct stat st {};
        bool reset = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= maxSize;
        bool ok = reset || ::write(fd, "+", 1) == 1;
        ::close(fd);
        if (reset)
            return SafeWriteFile(path, "", 0);
        return ok;
    }
    return false;
}

bool FolderDeliversEvents(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case NFS_SUPER_MAGIC:
        case CifsMagic:
        case Smb2Magic:
        case FuseMagic:
        case CephMagic:
        case AfsMagic:
        case NcpMagic:
        case CODA_SUPER_MAGIC:
            return false;
        default:
            return true;
    }
}

bool MakeNativeFolder(const std::string& folder, uint32_t mode) {
    if (::mkdir(folder.c_str(), mode) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TFolderWatch::TFolderWatch() {
    m_Wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TFolderWatch::~TFolderWatch() {
    Close();
    if (m_Wake >= 0)
        ::close(m_Wake);
}

bool TFolderWatch::Open(const std::string& folder, const std::string& counterFile, TFolderWatchMode mode) {
    Close();
    struct stat st {};
    if (m_Wake < 0 || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    m_Folder = folder;
    m_Counter = counterFile;
    if (mode == TFolderWatchMode::Auto && FolderDeliversEvents(folder)) {
        m_Inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_Inotify >= 0) {
            m_Watch = ::inotify_add_watch(m_Inotify, folder.c_str(), WatchMask);
            if (m_Watch < 0) {
                ::close(m_Inotify);
                m_Inotify = -1;
            }
        }
    }
    m_LastCounter = ReadFileSignature(m_Counter);
    m_NextPoll = MonotonicTicks() + FolderPollIntervalMs;
    return true;
}

void TFolderWatch::Close() {
    if (m_Inotify >= 0)
        ::close(m_Inotify);
    m_Inotify = -1;
    m_Watch = -1;
    m_Names.clear();
}

void TFolderWatch::Interrupt() {
    uint64_t one = 1;
    if (m_Wake >= 0)
        (void)!::write(m_Wake, &one, sizeof one);
}

bool TFolderWatch::TakeInterrupt() {
    uint64_t value = 0;
    return m_Wake >= 0 && ::read(m_Wake, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

bool TFolderWatch::WaitFds(int fd, uint32_t timeoutMs, bool& fdReady) {
    pollfd fds[2] = {{m_Wake, POLLIN, 0}, {fd, POLLIN, 0}};
    fdReady = false;
    int count = fd >= 0 ? 2 : 1;
    int timeout = timeoutMs > 0x7FFFFFFF ? -1 : static_cast<int>(timeoutMs);
    int rc;
    do {
        rc = ::poll(fds, static_cast<nfds_t>(count), timeout);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0)
        return false;
    fdReady = count == 2 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    return (fds[0].revents & POLLIN) != 0 && TakeInterrupt();
}

TFolderWatchResult TFolderWatch::Wait(uint32_t timeoutMs) {
    m_Names.clear();
    if (m_Folder.empty())
        return TFolderWatchResult::Lost;
    return UsesEvents() ? WaitEvents(timeoutMs) : WaitPoll(timeoutMs);
}

TFolderWatchResult TFolderWatch::WaitEvents(uint32_t timeoutMs) {
    bool ready = false;
    if (WaitFds(m_Inotify, timeoutMs, ready))
        return TFolderWatchResult::Interrupted;
    if (!ready)
        return TFolderWatchResult::TimedOut;
    alignas(inotify_event) char buffer[16384];
    bool lost = false;
    bool overflow = false;
    for (;;) {
        ssize_t got = ::read(m_Inotify, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t pos = 0; pos + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))
                lost = true;
            else if (event->mask & IN_Q_OVERFLOW)
                overflow = true;
            else if (event->len > 0)
                m_Names.emplace_back(event->name, ::strnlen(event->name, event->len));
            pos += static_cast<ssize_t>(sizeof(inotify_event)) + event->len;
        }
    }
    if (lost)
        return TFolderWatchResult::Lost;
    if (overflow)
        m_Names.clear();  // events were dropped: the caller rescans
    else if (m_Names.empty())
        return TFolderWatchResult::TimedOut;
    return TFolderWatchResult::Changed;
}

TFolderWatchResult TFolderWatch::WaitPoll(uint32_t timeoutMs) {
    uint64_t start = MonotonicTicks();
    for (;;) {
        uint64_t now = MonotonicTicks();
        uint64_t waited = now - start;
        if (now >= m_NextPoll) {
            m_NextPoll = now + FolderPollIntervalMs;
            TFileSignature sig = ReadFileSignature(m_Counter);
            if (!(sig == m_LastCounter)) {
                m_LastCounter = sig;
                return TFolderWatchResult::Changed;
            }
            if (!sig.Exists) {
                struct stat st {};
                if (::stat(m_Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                    return TFolderWatchResult::Lost;
            }
        }
        if (waited >= timeoutMs)
            return TFolderWatchResult::TimedOut;
        uint64_t untilPoll = m_NextPoll - now;
        uint64_t untilEnd = timeoutMs - waited;
        bool ready = false;
        if (WaitFds(-1, static_cast<uint32_t>(untilPoll < untilEnd ? untilPoll : untilEnd), ready))
            return TFolderWatchResult::Interrupted;
    }
}

}  // namespace Platform
