#include "Platform/System/NativeFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "Platform/Classes/SafeFile.h"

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
};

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
    int error = 0;
    TFd fd(OpenRegularFile(path, O_RDONLY, error));
    if (fd.Fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd.Fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxSize)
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
    int failures = g_ReplaceFailures.load();
    if (failures > 0 && g_ReplaceFailures.compare_exchange_strong(failures, failures - 1)) {
        TSafeFile half;
        if (half.Create(path))
            half.Write(data, size / 2);
        return false;  // the destructor removes the half-written file
    }
    return SafeWriteFile(path, data, size);
}

bool DeleteNativeFile(const std::string& path) {
    if (::unlink(path.c_str()) == 0)
        return true;
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

TNativeEntryKind NativeEntryKind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return TNativeEntryKind::None;
    if (S_ISREG(st.st_mode))
        return TNativeEntryKind::File;
    return S_ISDIR(st.st_mode) ? TNativeEntryKind::Folder : TNativeEntryKind::Other;
}

bool ListNativeEntryKinds(const std::string& folder,
                          std::unordered_map<std::string, TNativeEntryKind>& kinds) {
    kinds.clear();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    for (struct dirent* d; (d = ::readdir(dir)) != nullptr;) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        TNativeEntryKind kind = TNativeEntryKind::Other;
        if (d->d_type == DT_REG) {
            kind = TNativeEntryKind::File;
        } else if (d->d_type == DT_DIR) {
            kind = TNativeEntryKind::Folder;
        } else if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            kind = S_ISREG(st.st_mode)   ? TNativeEntryKind::File
                   : S_ISDIR(st.st_mode) ? TNativeEntryKind::Folder
                                         : TNativeEntryKind::Other;
        }
        kinds.emplace(name, kind);
    }
    ::closedir(dir);
    return true;
}

bool MakeNativeFolders(const std::string& path) {
    if (path.empty())
        return false;
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    if (errno == ENOENT) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0 || !MakeNativeFolders(path.substr(0, slash)))
            return false;
        if (::mkdir(path.c_str(), 0777) == 0)
            return true;
    }
    return NativeEntryKind(path) == TNativeEntryKind::Folder;
}

bool RenameNativeEntry(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Without RENAME_NOREPLACE: a folder cannot be linked, so the check comes
    // first; the window it leaves only matters to a writer racing the mirror.
    struct stat st;
    return ::lstat(to.c_str(), &st) != 0 && errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0;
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
