#include "Platform/System/FileCopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "Platform/Classes/SafeFile.h"

namespace Platform {

namespace {

std::atomic<int> g_InjectedFailures{0};
std::atomic<int> g_InjectedWriteChunk{0};
std::atomic<int> g_InjectedWriteError{0};

class TFd {
public:
    explicit TFd(int fd) : m_Fd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return m_Fd; }
    bool Close() {
        if (m_Fd < 0)
            return true;
        const bool ok = ::close(m_Fd) == 0;
        m_Fd = -1;
        return ok;
    }

private:
    int m_Fd;
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Moves up to count bytes; answers the bytes moved, 0 at the end of the
// source, -1 on failure. useRange is cleared when copy_file_range is refused
// for this pair of files, and the buffer path takes over.
ssize_t CopyChunk(int in, int out, size_t count, bool& useRange, std::vector<char>& buffer) {
    if (useRange) {
        for (;;) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, count, 0);
            if (n >= 0)
                return n;
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                errno == EBADF) {
                useRange = false;
                break;
            }
            return -1;
        }
    }
    if (buffer.empty())
        buffer.resize(CopyChunkSize);
    if (count > buffer.size())
        count = buffer.size();
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n;
        return WriteAll(out, buffer.data(), static_cast<size_t>(n)) ? n : -1;
    }
}

}  // namespace

void InjectCopyFailures(int count) {
    g_InjectedFailures.store(count);
}

void InjectCopyWriteError(int chunk, int error) {
    g_InjectedWriteError.store(error);
    g_InjectedWriteChunk.store(chunk);
}

namespace {

// durable: the copy reaches the disk before it gets the target's name (a move
// deletes its source right afterwards, so the copy must not be lost to a crash).
// folder: when given, target is a name inside it.
TCopyResult CopyFileImpl(const std::string& source, const TSafeFolder* folder, const std::string& target,
                         const TCopyProgress& progress, bool failIfExists, bool durable) {
    int error = 0;
    struct stat st {};
    TFd in(OpenRegularFile(source, O_RDONLY, error, st));
    if (in.Get() < 0)
        return TCopyResult::SourceFailed;
    // Only spares copying a file that could not be put in place; the decision
    // itself is the exclusive rename of Commit.
    struct stat existing {};
    if (failIfExists &&
        ::fstatat(folder ? folder->Handle() : AT_FDCWD, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return TCopyResult::TargetExists;

    TSafeFile out;
    const int mode = static_cast<int>(st.st_mode & 0777);
    if (!(folder ? out.Create(*folder, target, mode) : out.Create(target, mode)))
        return TCopyResult::TargetFailed;

    const uint64_t total = static_cast<uint64_t>(st.st_size);
    uint64_t done = 0;
    bool useRange = true;
    std::vector<char> buffer;
    bool injected = false;
    const int failingChunk = g_InjectedWriteChunk.exchange(0);
    int chunk = 0;
    for (;;) {
        if (failingChunk > 0 && done < total && ++chunk == failingChunk) {
            errno = g_InjectedWriteError.load();
            return TCopyResult::TargetFailed;
        }
        const ssize_t n = CopyChunk(in.Get(), out.Handle(), CopyChunkSize, useRange, buffer);
        if (n < 0)
            return TCopyResult::TargetFailed;
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
        if (!injected) {
            int left = g_InjectedFailures.load();
            while (left > 0 && !g_InjectedFailures.compare_exchange_weak(left, left - 1)) {
            }
            if (left > 0)
                return TCopyResult::TargetFailed;
            injected = true;
        }
        // A source that grew while we copy is reported against its size at
        // the start, never above 100 %.
        if (progress && !progress(done < total ? done : total, total))
            return TCopyResult::Cancelled;
        // A copy is the file as it was when opened: once that size is in, the
        // read that would report its end is spared (a later change is the
        // watchers' to report). A move deletes its source afterwards, so it
        // reads on to the real end; a size of 0 proves nothing (files of the
        // kernel's own folders report it and have content).
        if (!durable && total > 0 && done >= total)
            break;
    }
    if (total == 0 && progress && !progress(0, 0))
        return TCopyResult::Cancelled;

    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.Handle(), times);
    if (!out.Commit(failIfExists, durable))
        return out.Error() == EEXIST && failIfExists ? TCopyResult::TargetExists : TCopyResult::TargetFailed;
    return TCopyResult::Ok;
}

}  // namespace

TCopyResult CopyNativeFile(const std::string& source, const std::string& target,
                           const TCopyProgress& progress, bool failIfExists) {
    return CopyFileImpl(source, nullptr, target, progress, failIfExists, false);
}

TCopyResult CopyNativeFileInto(const std::string& source, const TSafeFolder& folder, const std::string& name,
                               const TCopyProgress& progress, bool failIfExists) {
    return CopyFileImpl(source, &folder, name, progress, failIfExists, false);
}

TCopyResult MoveNativeFile(const std::string& source, const std::string& target,
                           const TCopyProgress& progress) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return TCopyResult::SourceFailed;
    if (::rename(source.c_str(), target.c_str()) == 0) {
        const uint64_t total = static_cast<uint64_t>(st.st_size);
        // The file is already in place; a cancel here has nothing to undo.
        if (progress)
            progress(total, total);
        return TCopyResult::Ok;
    }
    if (errno != EXDEV)
        return TCopyResult::TargetFailed;
    const TCopyResult result = CopyFileImpl(source, nullptr, target, progress, false, true);
    if (result != TCopyResult::Ok)
        return result;
    if (::unlink(source.c_str()) != 0)
        return TCopyResult::SourceFailed;
    return TCopyResult::Ok;
}

bool CanOpenNativeExclusive(const std::string& path) {
    int error = 0;
    TFd fd(OpenRegularFile(path, O_RDWR | O_NOFOLLOW, error));
    if (fd.Get() < 0)
        return false;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    ::flock(fd.Get(), LOCK_UN);
    return true;
}

bool ClearNativeReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if ((st.st_mode & S_IWUSR) != 0)
        return true;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool RemoveNativeDirectory(const std::string& path) {
    return ::rmdir(path.c_str()) == 0;
}

}  // namespace Platform
