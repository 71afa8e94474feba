#include "Platform/Classes/SafeFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace Platform {

namespace {

// Long names are cut for the temporary name so that the suffix always fits
// within the file system's name limit.
constexpr size_t MaxTempStem = 200;
// Each attempt takes a fresh random name; collisions only come from names
// planted on purpose, and one of this many names is always free.
constexpr int MaxNameAttempts = 64;

std::mutex g_NameSourceLock;
std::function<std::string()> g_NameSource;

bool IsTempSuffixChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

std::string RandomSuffix() {
    {
        std::lock_guard<std::mutex> guard(g_NameSourceLock);
        if (g_NameSource)
            return g_NameSource();
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static std::atomic<uint64_t> counter{0};
    // Names need to be hard to guess, not secret: the kernel seeds each
    // thread's sequence once, and every write then costs no system call for
    // its name (splitmix64 steps from that seed). A forked child repeats its
    // parent's sequence; O_EXCL turns a shared name into one more attempt.
    thread_local uint64_t state = [] {
        uint64_t seed = 0;
        if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed))
            seed = (static_cast<uint64_t>(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15ULL) ^
                   static_cast<uint64_t>(::time(nullptr));
        return seed;
    }();
    uint64_t bits = (state += 0x9E3779B97F4A7C15ULL);
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBULL;
    bits ^= bits >> 31;
    std::string suffix(6, '0');
    for (char& c : suffix) {
        c = digits[bits % 36];
        bits /= 36;
    }
    return suffix;
}

void CloseFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

std::string FileErrorText(int error) {
    if (error == NotRegularFileError)
        return "Not a regular file";
    return std::strerror(error);
}

int OpenRegularFile(const std::string& path, int flags, int& error) {
    struct stat st {};
    return OpenRegularFile(path, flags, error, st);
}

int OpenRegularFile(const std::string& path, int flags, int& error, struct stat& st) {
    // Without O_NONBLOCK the open of a FIFO waits for its other end; with it the
    // open returns at once and the type check below refuses the FIFO.
    const int openFlags = (flags & ~O_CREAT & ~O_TRUNC) | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), openFlags | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : NotRegularFileError;
        ::close(fd);
        return -1;
    }
    // F_SETFL takes only the status flags of its argument, and those are the
    // ones asked for: no F_GETFL needed on this path of every read.
    if (::fcntl(fd, F_SETFL, openFlags) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    error = 0;
    return fd;
}

TSafeFile::~TSafeFile() {
    Discard();
}

bool TSafeFile::Fail(int error) {
    Discard();
    m_Error = error;
    return false;
}

bool TSafeFolder::Open(const std::string& folder) {
    Close();
    // As for a single file: the folder path itself may pass through links;
    // only names inside it are created, relative to this descriptor.
    m_Fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_Fd < 0)
        return false;
    m_Path = folder;
    return true;
}

void TSafeFolder::Close() {
    CloseFd(m_Fd);
    m_Path.clear();
}

bool TSafeFile::Create(const std::string& target, int mode) {
    Discard();
    m_Error = 0;
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return Fail(EISDIR);
    // The folder path itself may pass through links (a home folder often does);
    // only names inside it are created here, relative to this descriptor.
    m_DirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_DirFd < 0)
        return Fail(errno);
    m_OwnsDir = true;
    return CreateIn(folder, name, mode);
}

bool TSafeFile::Create(const TSafeFolder& folder, const std::string& name, int mode) {
    Discard();
    m_Error = 0;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Fail(EISDIR);
    if (!folder.IsOpen())
        return Fail(EBADF);
    m_DirFd = folder.Handle();
    m_OwnsDir = false;
    return CreateIn(folder.Path(), name, mode);
}

bool TSafeFile::CreateIn(const std::string& folder, const std::string& name, int mode) {
    m_TargetName = name;
    int bits = mode;
    if (bits == DefaultMode) {
        struct stat st {};
        if (::fstatat(m_DirFd, m_TargetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            bits = static_cast<int>(st.st_mode & 0777);
    }
    std::string stem = m_TargetName.substr(0, MaxTempStem);
    for (int attempt = 0; attempt < MaxNameAttempts && m_Fd < 0; ++attempt) {
        std::string name = stem + ".kiv" + RandomSuffix() + ".tmp";
        // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
        m_Fd = ::openat(m_DirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_Fd >= 0) {
            m_TempName = name;
        } else if (errno != EEXIST) {
            return Fail(errno);
        }
    }
    if (m_Fd < 0)
        return Fail(EEXIST);
    m_TempPath = (folder == "/" ? std::string() : folder) + "/" + m_TempName;
    // The umask applied to 0666 above; an explicit or inherited mode is exact.
    if (bits != DefaultMode && ::fchmod(m_Fd, static_cast<mode_t>(bits & 0777)) != 0)
        return Fail(errno);
    return true;
}

bool TSafeFile::Write(const void* data, size_t size) {
    if (m_Fd < 0)
        return Fail(EBADF);
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(m_Fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool TSafeFile::Commit(bool failIfExists, bool durable) {
    if (m_Fd < 0)
        return Fail(EBADF);
    if (durable && ::fsync(m_Fd) != 0)
        return Fail(errno);
    int fd = m_Fd;
    m_Fd = -1;
    // close reports a delayed write error of some file systems (NFS).
    if (::close(fd) != 0)
        return Fail(errno);
    int rc;
    if (failIfExists) {
        rc = ::renameat2(m_DirFd, m_TempName.c_str(), m_DirFd, m_TargetName.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without RENAME_NOREPLACE still refuse to link over a name.
            rc = ::linkat(m_DirFd, m_TempName.c_str(), m_DirFd, m_TargetName.c_str(), 0);
            if (rc == 0)
                ::unlinkat(m_DirFd, m_TempName.c_str(), 0);
        }
    } else {
        rc = ::renameat(m_DirFd, m_TempName.c_str(), m_DirFd, m_TargetName.c_str());
    }
    if (rc != 0)
        return Fail(errno);
    m_TempName.clear();
    if (durable)
        ::fsync(m_DirFd);
    Discard();
    return true;
}

void TSafeFile::Discard() {
    CloseFd(m_Fd);
    if (m_DirFd >= 0 && !m_TempName.empty())
        ::unlinkat(m_DirFd, m_TempName.c_str(), 0);
    if (m_OwnsDir)
        CloseFd(m_DirFd);
    m_DirFd = -1;
    m_OwnsDir = false;
    m_TempName.clear();
    m_TempPath.clear();
}

bool IsSafeFileTemporaryName(const std::string& name) {
    constexpr size_t Tail = 4 + 6 + 4;  // ".kiv" + suffix + ".tmp"
    if (name.size() <= Tail || name.compare(name.size() - 4, 4, ".tmp") != 0 ||
        name.compare(name.size() - Tail, 4, ".kiv") != 0)
        return false;
    for (size_t i = name.size() - 10; i < name.size() - 4; ++i)
        if (!IsTempSuffixChar(name[i]))
            return false;
    return true;
}

void SetTempNameSource(std::function<std::string()> source) {
    std::lock_guard<std::mutex> guard(g_NameSourceLock);
    g_NameSource = std::move(source);
}

bool SafeWriteFile(const std::string& target, const void* data, size_t size, int* error) {
    TSafeFile file;
    bool ok = file.Create(target) && file.Write(data, size) && file.Commit();
    if (error)
        *error = ok ? 0 : file.Error();
    return ok;
}

}  // namespace Platform
