#include "Platform/System/NativeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

namespace Platform {

namespace {

std::atomic<int> g_ReplaceFailures{0};

struct TFd {
    int Fd;
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    bool Close() {
        int fd = Fd;
        Fd = -1;
        return ::close(fd) == 0;
    }
};

bool WriteAll(int fd, const uint8_t* p, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool IsNativeFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsNativeDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadNativeFile(const std::string& path, std::vector<uint8_t>& data, uint64_t maxSize) {
    data.clear();
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd.Fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxSize)
        return false;
    data.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(fd.Fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // A file that shrank while being read is taken as it was read.
    data.resize(done);
    return true;
}

bool ReplaceNativeFile(const std::string& path, const void* data, size_t size) {
    std::string tmp = path + ".tmp";
    TFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.Fd < 0)
        return false;
    bool ok;
    int failures = g_ReplaceFailures.load();
    if (failures > 0 && g_ReplaceFailures.compare_exchange_strong(failures, failures - 1)) {
        WriteAll(fd.Fd, static_cast<const uint8_t*>(data), size / 2);
        ok = false;
    } else {
        ok = WriteAll(fd.Fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd.Fd) == 0;
    }
    ok = fd.Close() && ok;
    if (ok)
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    return ok;
}

bool DeleteNativeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0)
        return true;
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool DeleteNativeFiles(const std::string& folder, const std::string& mask) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    std::string pattern = mask == "*.*" ? std::string("*") : mask;
    bool ok = true;
    while (dirent* e = ::readdir(dir.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        std::string full = folder + "/" + name;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (::unlink(full.c_str()) != 0)
            ok = false;
    }
    return ok;
}

void InjectReplaceFailures(int count) {
    g_ReplaceFailures.store(count);
}

}  // namespace Platform
