#include "Platform/System/SlotFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include "Platform/System/DriveTable.h"

namespace Platform {

namespace {

std::atomic<int> g_WriteFaults{0};
std::atomic<int> g_ReadFaults{0};
std::atomic<TSlotFileFault> g_WriteFault{TSlotFileFault::Fail};
std::atomic<TSlotFileFault> g_ReadFault{TSlotFileFault::Fail};

std::mutex g_FreeSpaceMutex;
std::map<char, int64_t> g_FreeSpaceOverrides;

// Takes one injected fault when any is pending.
bool TakeFault(std::atomic<int>& count) {
    int pending = count.load();
    while (pending > 0)
        if (count.compare_exchange_weak(pending, pending - 1))
            return true;
    return false;
}

char UpperLetter(char letter) {
    return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// Opens path without following a link at it and without blocking on a FIFO;
// refuses anything but a regular file.
int OpenRegular(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool SameFile(int fd, const std::string& path) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

TSlotFile::~TSlotFile() {
    Close();
}

TSlotFileOpen TSlotFile::OpenExclusive(const std::string& path) {
    Close();
    int fd = OpenRegular(path, O_RDWR | O_CREAT);
    if (fd < 0)
        return TSlotFileOpen::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? TSlotFileOpen::Locked : TSlotFileOpen::Failed;
    }
    // Random access: the kernel's read-ahead would fetch neighbouring slots
    // nobody asked for.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    m_Fd = fd;
    return TSlotFileOpen::Opened;
}

bool TSlotFile::OpenReadOnly(const std::string& path) {
    Close();
    m_Fd = OpenRegular(path, O_RDONLY);
    return m_Fd >= 0;
}

void TSlotFile::Close() {
    if (m_Fd >= 0) {
        ::close(m_Fd);  // releases the flock with the last descriptor
        m_Fd = -1;
    }
}

bool TSlotFile::Size(uint64_t& size) const {
    struct stat st;
    if (m_Fd < 0 || ::fstat(m_Fd, &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool TSlotFile::ReadAt(uint64_t offset, void* buffer, size_t size) {
    if (m_Fd < 0)
        return false;
    size_t wanted = size;
    bool injected = false;
    if (TakeFault(g_ReadFaults)) {
        if (g_ReadFault.load() == TSlotFileFault::Fail)
            return false;
        wanted = size / 2;
        injected = true;
    }
    size_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < wanted) {
        ssize_t n = ::pread(m_Fd, bytes + done, wanted - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return !injected;
}

bool TSlotFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (m_Fd < 0)
        return false;
    size_t wanted = size;
    bool injected = false;
    if (TakeFault(g_WriteFaults)) {
        if (g_WriteFault.load() == TSlotFileFault::Fail)
            return false;
        wanted = size / 2;
        injected = true;
    }
    size_t done = 0;
    const auto* bytes = static_cast<const char*>(data);
    while (done < wanted) {
        ssize_t n = ::pwrite(m_Fd, bytes + done, wanted - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return !injected;
}

bool TSlotFile::SetSize(uint64_t size) {
    return m_Fd >= 0 && ::ftruncate(m_Fd, static_cast<off_t>(size)) == 0;
}

bool TSlotFile::DataSync() {
    return m_Fd >= 0 && ::fdatasync(m_Fd) == 0;
}

TSlotFileDelete DeleteSlotFile(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? TSlotFileDelete::Missing : TSlotFileDelete::Failed;
    if (!S_ISREG(st.st_mode))
        return ::unlink(path.c_str()) == 0 ? TSlotFileDelete::Deleted : TSlotFileDelete::Failed;
    // O_RDONLY suffices for flock; the file's mode may forbid writing.
    int fd = OpenRegular(path, O_RDONLY);
    if (fd < 0)
        return ::unlink(path.c_str()) == 0 ? TSlotFileDelete::Deleted : TSlotFileDelete::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? TSlotFileDelete::Locked : TSlotFileDelete::Failed;
    }
    // The name may have been replaced between the open and the lock: never
    // delete a file other than the one whose lock is held.
    TSlotFileDelete result = TSlotFileDelete::Failed;
    if (!SameFile(fd, path))
        result = TSlotFileDelete::Locked;
    else if (::unlink(path.c_str()) == 0)
        result = TSlotFileDelete::Deleted;
    ::close(fd);
    return result;
}

bool GetPathFreeSpace(const std::string& suitePath, uint64_t& freeBytes) {
    if (suitePath.size() < 2 || suitePath[1] != ':')
        return false;
    const char letter = UpperLetter(suitePath[0]);
    TDriveEntry entry;
    if (!FindDrive(letter, entry))
        return false;
    {
        std::lock_guard<std::mutex> lock(g_FreeSpaceMutex);
        auto found = g_FreeSpaceOverrides.find(letter);
        if (found != g_FreeSpaceOverrides.end()) {
            freeBytes = static_cast<uint64_t>(found->second);
            return true;
        }
    }
    uint64_t total = 0;
    return GetDriveSpace(letter, freeBytes, total);
}

void SetFreeSpaceOverride(char letter, int64_t freeBytes) {
    std::lock_guard<std::mutex> lock(g_FreeSpaceMutex);
    if (freeBytes < 0)
        g_FreeSpaceOverrides.erase(UpperLetter(letter));
    else
        g_FreeSpaceOverrides[UpperLetter(letter)] = freeBytes;
}

void InjectSlotFileWriteFaults(int count, TSlotFileFault fault) {
    g_WriteFault.store(fault);
    g_WriteFaults.store(count);
}

void InjectSlotFileReadFaults(int count, TSlotFileFault fault) {
    g_ReadFault.store(fault);
    g_ReadFaults.store(count);
}

}  // namespace Platform
