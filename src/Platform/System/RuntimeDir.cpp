#include "Platform/System/RuntimeDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace Platform {

namespace {

std::string EnvOr(const char* name, const std::string& def) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : def;
}

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    if (passwd* pw = getpwuid(getuid()))
        return pw->pw_dir;
    return "/tmp";
}

// A private folder: created 0700, and refused unless it is ours and not open to others.
std::string PrivateDir(const std::string& path) {
    if (!MakeDirs(path, 0700))
        throw std::runtime_error("cannot create the folder " + path);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        throw std::runtime_error("the folder " + path + " is not a folder of this user");
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
        throw std::runtime_error("the folder " + path + " is open to other users");
    return path;
}

std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A folder of the runtime state: created 0700 where missing; an existing one
// is taken only as it is, never repaired, because while it was open to others
// anyone could have planted files or sockets in it that we would then trust.
std::string RuntimeFolder(const std::string& path) {
    if (!MakeDirs(path, 0700))
        throw std::runtime_error("cannot create the runtime folder " + path);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error(
            "the runtime folder " + path +
            " is not a folder (a link or a file stands there); remove it and start again");
    if (st.st_uid != getuid())
        throw std::runtime_error("the runtime folder " + path + " belongs to user " +
                                 std::to_string(st.st_uid) + ", not to this user; remove it and start again");
    if ((st.st_mode & 077) != 0)
        throw std::runtime_error("the runtime folder " + path + " is open to other users (mode " +
                                 OctalMode(st.st_mode) + "); remove it and start again");
    return path;
}

}  // namespace

std::string KivRoot() {
    return EnvOr("KIV_ROOT", "");
}

bool MakeDirs(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (!MakeDirs(path.substr(0, slash), mode))
            return false;
    }
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders are computed once per process: KIV_ROOT is fixed before a program
// (or a test process) starts using named objects.
const std::string& RuntimeDir() {
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        std::string root = KivRoot();
        if (!root.empty()) {
            dir = RuntimeFolder(root + "/run");
            return;
        }
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        struct stat st;
        if (xdg && *xdg && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) {
            dir = RuntimeFolder(std::string(xdg) + "/kiv");
            return;
        }
        dir = RuntimeFolder(EnvOr("TMPDIR", "/tmp") + "/kiv-" + std::to_string(getuid()));
    });
    return dir;
}

std::string RuntimeSubDir(const std::string& name) {
    return RuntimeFolder(RuntimeDir() + "/" + name);
}

const std::string& ConfigDir() {
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        std::string root = KivRoot();
        dir = PrivateDir(!root.empty() ? root + "/config"
                                       : EnvOr("XDG_CONFIG_HOME", HomeDir() + "/.config") + "/kiv");
    });
    return dir;
}

const std::string& DataDir() {
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        std::string root = KivRoot();
        dir = PrivateDir(!root.empty() ? root + "/data"
                                       : EnvOr("XDG_DATA_HOME", HomeDir() + "/.local/share") + "/kiv");
    });
    return dir;
}

}  // namespace Platform
