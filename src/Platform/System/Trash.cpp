#include "Platform/System/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "Platform/System/ShellFolders.h"

namespace Platform {

namespace {

constexpr int MaxNameAttempts = 10000;

std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The mount point holding path: the highest folder above it on its device;
// "" for a mount point itself.
std::string TopDirOf(const std::string& path, dev_t device) {
    std::string top = Parent(path);
    struct stat parent {};
    if (::stat(top.c_str(), &parent) != 0 || parent.st_dev != device)
        return std::string();
    while (top != "/") {
        std::string up = Parent(top);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

bool MakeFolder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    struct stat st {};
    return errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder and its missing parents (made with mode).
bool MakeFolders(const std::string& path, mode_t mode) {
    if (MakeFolder(path, mode))
        return true;
    if (errno != ENOENT || path == "/" || path.empty())
        return false;
    return MakeFolders(Parent(path), mode) && MakeFolder(path, mode);
}

// A trash whose folders exist (made when missing) and lie on device.
bool PrepareTrash(const std::string& trash, dev_t device) {
    if (!MakeFolders(trash, 0700) || !MakeFolder(trash + "/files", 0700) ||
        !MakeFolder(trash + "/info", 0700))
        return false;
    struct stat st {};
    return ::lstat((trash + "/files").c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device;
}

// The path as the trash's Path key writes it: percent-escaped, '/' kept.
std::string EscapePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof(cwd)))
        return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

std::string TrashFolderFor(const std::string& path) {
    const std::string item = AbsolutePath(path);
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0)
        return std::string();
    // The home trash's file system is that of the data home, or of its
    // nearest existing folder while it is still to be made.
    const std::string data = ShellFolder(TShellFolder::AppData);
    if (!data.empty()) {
        std::string probe = data;
        struct stat home {};
        while (::stat(probe.c_str(), &home) != 0 && probe != "/") probe = Parent(probe);
        if (home.st_dev == st.st_dev)
            return data + "/Trash";
    }
    const std::string top = TopDirOf(item, st.st_dev);
    if (top.empty())
        return std::string();
    return (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(::getuid());
}

bool MoveToTrash(const std::string& path) {
    const std::string item = AbsolutePath(path);
    struct stat st {};
    if (::lstat(item.c_str(), &st) != 0)
        return false;
    const std::string trash = TrashFolderFor(item);
    if (trash.empty() || !PrepareTrash(trash, st.st_dev))
        return false;
    std::string base = item.substr(item.rfind('/') + 1);
    if (base.empty() || base == "." || base == "..")
        return false;
    char date[32];
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info = "[Trash Info]\nPath=" + EscapePath(item) + "\nDeletionDate=" + date + "\n";
    for (int attempt = 1; attempt <= MaxNameAttempts; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        // The info file claims the name; a name already claimed moves on.
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = WriteAll(fd, info) && ::fsync(fd) == 0;
        ::close(fd);
        const std::string target = trash + "/files/" + name;
        if (!written) {
            ::unlink(infoPath.c_str());
            return false;
        }
        int rc = ::renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // Without RENAME_NOREPLACE the claimed info name keeps other
            // trashing programs off this entry; a stray files/ entry is checked.
            struct stat existing {};
            rc = ::lstat(target.c_str(), &existing) == 0 ? (errno = EEXIST, -1)
                                                         : ::rename(item.c_str(), target.c_str());
        }
        if (rc == 0)
            return true;
        const int error = errno;
        ::unlink(infoPath.c_str());
        // A files/ entry without its info (left by another program) only
        // costs this name; any other failure ends the attempt.
        if (error != EEXIST)
            return false;
    }
    return false;
}

}  // namespace Platform
