#include "Platform/System/DriveTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "Platform/System/RuntimeDir.h"

namespace Platform {

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The non-empty components of a path split at '/'.
std::vector<std::string> PathParts(std::string_view path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos)
            j = path.size();
        if (j > i)
            parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// Lexical normal form of an absolute native path: no ".", no empty components,
// no trailing '/' (except for "/"); ".." climbs. False when ".." climbs above "/".
bool NormalizeNative(std::string_view path, std::string& out) {
    if (path.empty() || path[0] != '/')
        return false;
    std::vector<std::string> parts;
    for (std::string& part : PathParts(path)) {
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (part != ".") {
            parts.push_back(std::move(part));
        }
    }
    out.clear();
    for (const auto& p : parts) {
        out += '/';
        out += p;
    }
    if (out.empty())
        out.assign(1, '/');
    return true;
}

// Mount table fields escape blanks and a few others as \ooo.
std::string UnescapeMount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit((unsigned char)s[i + 1]) &&
            std::isdigit((unsigned char)s[i + 2]) && std::isdigit((unsigned char)s[i + 3])) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsOneOf(const std::string& s, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (s == item)
            return true;
    return false;
}

bool IsNetworkFs(const std::string& type) {
    return IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p",
                          "fuse.sshfs", "fuse.davfs", "davfs", "fuse.rclone"});
}

bool IsCdFs(const std::string& type) {
    return type == "iso9660" || type == "udf";
}

// A block device whose kernel entry says it is removable (USB sticks, card readers).
bool IsRemovableDevice(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0)
        return false;
    std::string name = device.substr(5);
    // Partitions ("sdb1", "mmcblk0p1") report through their disk.
    std::string disk = name;
    if (disk.rfind("mmcblk", 0) == 0 || disk.rfind("nvme", 0) == 0) {
        size_t p = disk.rfind('p');
        if (p != std::string::npos && p > 4)
            disk.resize(p);
    } else {
        while (!disk.empty() && std::isdigit((unsigned char)disk.back())) disk.pop_back();
    }
    std::ifstream in("/sys/block/" + disk + "/removable");
    int flag = 0;
    return (in >> flag) && flag == 1;
}

bool IsUserMountPoint(const std::string& dir) {
    return dir.rfind("/media/", 0) == 0 || dir.rfind("/mnt/", 0) == 0 || dir.rfind("/run/media/", 0) == 0;
}

bool IsSystemMountPoint(const std::string& dir) {
    for (const char* p : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/lib"}) {
        if (StartsWithFolder(dir, p))
            return !IsUserMountPoint(dir);
    }
    return dir == "/";
}

struct TMount {
    std::string Device, Dir, Type;
};

std::vector<TMount> ReadMounts(const std::string& table) {
    std::vector<TMount> mounts;
    std::ifstream in(table.empty() ? std::string("/proc/self/mounts") : table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TMount m;
        if (!(fields >> m.Device >> m.Dir >> m.Type))
            continue;
        m.Device = UnescapeMount(m.Device);
        m.Dir = UnescapeMount(m.Dir);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

uint8_t MountKind(const TMount& m) {
    if (IsNetworkFs(m.Type))
        return dkRemovable;
    if (IsCdFs(m.Type))
        return dkCdRom;
    if (m.Type == "tmpfs" || m.Type == "ramfs")
        return dkRamDisk;
    if (IsRemovableDevice(m.Device) || m.Dir.rfind("/media/", 0) == 0 || m.Dir.rfind("/run/media/", 0) == 0)
        return dkRemovable;
    return dkFixed;
}

bool Eligible(const TMount& m) {
    if (IsSystemMountPoint(m.Dir))
        return false;
    if (IsNetworkFs(m.Type) || IsCdFs(m.Type))
        return true;
    return IsUserMountPoint(m.Dir);
}

void PutEntry(std::vector<TDriveEntry>& table, const TDriveEntry& entry) {
    for (auto& e : table) {
        if (e.Letter == entry.Letter) {
            e = entry;
            return;
        }
    }
    table.push_back(entry);
}

struct TState {
    std::mutex Lock;
    bool Built = false;
    std::string Settings;
    std::string SettingsError;  // of the last SetDriveSettings
    std::string BuildError;     // of KIV_DRIVES, when the table was built
    std::string MountTable;
    std::string LabelFolder;
    std::vector<TDriveEntry> Table;
};

TState& State() {
    static TState state;
    return state;
}

std::vector<TDriveEntry> BuildTable(const std::string& settings, const std::string& mountTable,
                                    std::string& error) {
    std::vector<TDriveEntry> table;
    error.clear();
    const char* env = std::getenv("KIV_DRIVES");
    if (env && *env) {
        // A table with some entries missing would send paths to the wrong
        // folders without a word; a malformed one maps nothing and says why.
        if (!ParseDriveList(env, table, &error)) {
            table.clear();
            error = "KIV_DRIVES refused: " + error;
            std::fprintf(stderr, "%s\n", error.c_str());
        }
    } else {
        table.push_back({'C', "/", dkFixed});
        std::string share = DataDir() + "/share";
        MakeDirs(share, 0700);
        table.push_back({'E', share, dkMediaDrive});
        std::vector<TDriveEntry> configured;
        ParseDriveList(settings, configured);
        for (const auto& e : configured) PutEntry(table, e);
        for (const auto& m : ReadMounts(mountTable)) {
            if (!Eligible(m))
                continue;
            std::string dir;
            if (!NormalizeNative(m.Dir, dir))
                continue;
            bool known = std::any_of(table.begin(), table.end(),
                                     [&](const TDriveEntry& e) { return e.Folder == dir; });
            if (known)
                continue;
            char letter = 0;
            for (char c = 'D'; c <= 'Z' && !letter; ++c) {
                if (std::none_of(table.begin(), table.end(),
                                 [&](const TDriveEntry& e) { return e.Letter == c; }))
                    letter = c;
            }
            if (!letter)
                break;
            table.push_back({letter, dir, MountKind(m)});
        }
    }
    std::sort(table.begin(), table.end(),
              [](const TDriveEntry& a, const TDriveEntry& b) { return a.Letter < b.Letter; });
    return table;
}

// Runs f on the table under the lock, building it on first use.
template <typename F>
auto WithTable(F&& f) {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Built) {
        s.Table = BuildTable(s.Settings, s.MountTable, s.BuildError);
        s.Built = true;
    }
    return f(static_cast<const std::vector<TDriveEntry>&>(s.Table));
}

// Link resolution beneath a drive's root. A path inside a drive may pass
// through links, but only to places inside the same drive: an absolute link,
// or a relative one that climbs above the root, leads out of it and is
// refused, as the kernel's RESOLVE_BENEATH refuses it. Where openat2 is
// missing (kernels before 5.6, or a filter that forbids it) the same walk runs
// here, one component at a time with lstat and readlink.
std::atomic<bool> g_ForceCheckedWalk{false};
constexpr int MaxLinksFollowed = 40;  // as the kernel's own limit

// 1 inside, 0 outside, -1 when the kernel cannot answer.
int KernelResolvesBeneath(int rootFd, const std::string& below) {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, rootFd, below.c_str(), &how, sizeof how);
    if (fd >= 0) {
        ::close(static_cast<int>(fd));
        return 1;
    }
    if (errno == EXDEV || errno == ELOOP)
        return 0;
    if (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == EINVAL)
        return -1;
    // A missing or unreadable component: the walk stopped inside, and the
    // operation on the path fails by itself.
    return 1;
}

bool CheckedWalkBeneath(const std::string& root, const std::string& below) {
    std::vector<std::string> parts = PathParts(below);
    std::deque<std::string> pending(parts.begin(), parts.end());
    std::string reached = root == "/" ? std::string() : root;  // the resolved path so far
    size_t rootLength = reached.size();
    int links = 0;
    while (!pending.empty()) {
        std::string part = pending.front();
        pending.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            if (reached.size() <= rootLength)
                return false;
            reached.resize(reached.rfind('/'));
            continue;
        }
        std::string next = reached + "/" + part;
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0)
            return true;  // stops inside: nothing below a missing name can lead out yet
        if (S_ISLNK(st.st_mode)) {
            if (++links > MaxLinksFollowed)
                return false;
            std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n < 0 || static_cast<size_t>(n) >= target.size())
                return false;
            target.resize(static_cast<size_t>(n));
            if (target.empty() || target[0] == '/')
                return false;
            std::vector<std::string> linked = PathParts(target);
            pending.insert(pending.begin(), linked.begin(), linked.end());
            continue;
        }
        reached = next;
    }
    return true;
}

// below: the normalised part of the path under the root, starting with '/'.
bool ResolvesBeneath(const std::string& root, const std::string& below) {
    if (below == "/")
        return true;
    if (!g_ForceCheckedWalk.load()) {
        int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0)
            return true;  // no drive folder: nothing under it can lead anywhere
        int answer = KernelResolvesBeneath(rootFd, below.substr(1));
        ::close(rootFd);
        if (answer >= 0)
            return answer == 1;
    }
    return CheckedWalkBeneath(root, below);
}

}  // namespace

bool ParseDriveList(std::string_view text, std::vector<TDriveEntry>& entries, std::string* error) {
    std::string item;
    auto refuse = [&](const char* why) {
        if (error)
            *error = "drive entry '" + item + "': " + why;
        return false;
    };
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find(';', i);
        if (j == std::string_view::npos)
            j = text.size();
        item = Trim(text.substr(i, j - i));
        i = j + 1;
        if (item.empty())
            continue;
        size_t eq = item.find('=');
        if (eq == std::string::npos)
            return refuse("no '=' between the drive and its folder");
        std::string name = Trim(std::string_view(item).substr(0, eq));
        std::string folder = Trim(std::string_view(item).substr(eq + 1));
        if (name.empty())
            return refuse("no drive letter before '='");
        TDriveEntry e;
        e.Letter = Upper(name[0]);
        if (e.Letter < 'A' || e.Letter > 'Z')
            return refuse("the drive is not a letter A to Z");
        e.Kind = e.Letter == 'E' ? dkMediaDrive : dkFixed;
        if (name.size() > 1) {
            if (name.size() != 3 || name[1] != ':' || name[2] < '0' || name[2] > '6')
                return refuse("a drive is a letter, optionally followed by ':' and a kind 0 to 6 (\"F:2\")");
            e.Kind = static_cast<uint8_t>(name[2] - '0');
        }
        if (!NormalizeNative(folder, e.Folder))
            return refuse("the folder is not an absolute path inside \"/\"");
        PutEntry(entries, e);
    }
    if (error)
        error->clear();
    return true;
}

std::vector<TDriveEntry> DriveTable() {
    return WithTable([](const std::vector<TDriveEntry>& t) { return t; });
}

bool FindDrive(char letter, TDriveEntry& entry) {
    char l = Upper(letter);
    return WithTable([&](const std::vector<TDriveEntry>& t) {
        for (const auto& e : t) {
            if (e.Letter == l) {
                entry = e;
                return true;
            }
        }
        return false;
    });
}

uint8_t DriveKind(char letter) {
    TDriveEntry e;
    return FindDrive(letter, e) ? e.Kind : static_cast<uint8_t>(dkNone);
}

char ShareDriveLetter() {
    return WithTable([](const std::vector<TDriveEntry>& t) {
        for (const auto& e : t)
            if (e.Kind == dkMediaDrive)
                return e.Letter;
        return '\0';
    });
}

bool IsDriveReady(char letter) {
    uint64_t f, t;
    return GetDriveSpace(letter, f, t);
}

bool GetDriveSpace(char letter, uint64_t& freeBytes, uint64_t& totalBytes) {
    TDriveEntry e;
    if (!FindDrive(letter, e))
        return false;
    struct stat st;
    if (::stat(e.Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    struct statvfs vfs;
    if (::statvfs(e.Folder.c_str(), &vfs) != 0)
        return false;
    freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    return true;
}

bool ToNativePath(std::string_view path, std::string& native) {
    if (path.size() < 2 || path[1] != ':')
        return false;
    if (path.size() > 2 && path[2] != '\\' && path[2] != '/')
        return false;
    TDriveEntry e;
    if (!FindDrive(path[0], e))
        return false;
    std::string rest(path.substr(2));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // Normalising the part below the root keeps ".." from leaving the drive.
    std::string below;
    if (!NormalizeNative("/" + rest, below))
        return false;
    // C: keeps its plain mapping: it is the whole file system.
    if (e.Letter != 'C' && !ResolvesBeneath(e.Folder, below))
        return false;
    if (below == "/") {
        native = e.Folder;
    } else {
        native = (e.Folder == "/" ? std::string() : e.Folder) + below;
    }
    // Keep a trailing separator: "C:\Photos\" names a folder.
    if (!rest.empty() && rest.back() == '/' && native.back() != '/')
        native += '/';
    return true;
}

bool FromNativePath(std::string_view native, std::string& path) {
    std::string norm;
    if (!NormalizeNative(native, norm))
        return false;
    bool trailing = native.size() > 1 && native.back() == '/';
    return WithTable([&](const std::vector<TDriveEntry>& t) {
        const TDriveEntry* best = nullptr;
        for (const auto& e : t) {
            if (StartsWithFolder(norm, e.Folder) && (!best || e.Folder.size() > best->Folder.size()))
                best = &e;
        }
        if (!best)
            return false;
        std::string rest = best->Folder == "/" ? norm.substr(1)
                                               : norm.substr(std::min(norm.size(), best->Folder.size() + 1));
        std::replace(rest.begin(), rest.end(), '/', '\\');
        path = std::string(1, best->Letter) + ":\\" + rest;
        if (trailing && !rest.empty())
            path += '\\';
        return true;
    });
}

bool SetDriveSettings(const std::string& text, std::string* error) {
    std::vector<TDriveEntry> check;
    std::string why;
    bool ok = ParseDriveList(text, check, &why);
    if (!ok)
        why = "Drives setting refused: " + why;
    if (error)
        *error = why;
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Settings = ok ? text : std::string();
    s.SettingsError = why;
    s.Built = false;
    return ok;
}

std::string DriveTableError() {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    if (!s.Built) {
        s.Table = BuildTable(s.Settings, s.MountTable, s.BuildError);
        s.Built = true;
    }
    const char* env = std::getenv("KIV_DRIVES");
    return env && *env ? s.BuildError : s.SettingsError;
}

void ReloadDriveTable() {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.Built = false;
}

void ForceCheckedPathWalk(bool force) {
    g_ForceCheckedWalk.store(force);
}

void SetMountTablePath(const std::string& path) {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.MountTable = path;
    s.Built = false;
}

// ---- drive types and labels ------------------------------------------------

namespace {

// The mount holding folder: the longest mount point that is a prefix of it.
bool FindHoldingMount(const std::string& folder, TMount& mount) {
    std::string table;
    {
        TState& s = State();
        std::lock_guard<std::mutex> guard(s.Lock);
        table = s.MountTable;
    }
    bool found = false;
    for (auto& m : ReadMounts(table)) {
        std::string dir;
        if (!NormalizeNative(m.Dir, dir) || !StartsWithFolder(folder, dir))
            continue;
        if (!found || dir.size() >= mount.Dir.size()) {
            mount = std::move(m);
            mount.Dir = dir;
            found = true;
        }
    }
    return found;
}

// udev escapes blanks and other unsafe bytes in link names as \xHH.
std::string UnescapeLabel(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit((unsigned char)s[i + 2]) &&
            std::isxdigit((unsigned char)s[i + 3])) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

TDriveType GetDriveType(char letter) {
    TDriveEntry e;
    if (!FindDrive(letter, e))
        return TDriveType::NoDrive;
    switch (e.Kind) {
        case dkFixed:
            return TDriveType::Fixed;
        case dkCdRom:
            return TDriveType::CdRom;
        case dkRamDisk:
            return TDriveType::RamDisk;
        case dkMediaDrive:
            return TDriveType::Remote;
        case dkRemovable: {
            TMount m;
            return FindHoldingMount(e.Folder, m) && IsNetworkFs(m.Type) ? TDriveType::Remote
                                                                        : TDriveType::Removable;
        }
        default:
            return TDriveType::Unknown;
    }
}

std::string GetDriveLabel(char letter) {
    TDriveEntry e;
    TMount m;
    if (!FindDrive(letter, e) || !FindHoldingMount(e.Folder, m) || m.Device.rfind('/', 0) != 0)
        return std::string();
    std::string device = RealPath(m.Device);
    if (device.empty())
        return std::string();
    std::string folder;
    {
        TState& s = State();
        std::lock_guard<std::mutex> guard(s.Lock);
        folder = s.LabelFolder.empty() ? std::string("/dev/disk/by-label") : s.LabelFolder;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return std::string();
    while (struct dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (RealPath(folder + "/" + name) == device)
            return UnescapeLabel(name);
    }
    return std::string();
}

void SetDiskLabelFolder(const std::string& path) {
    TState& s = State();
    std::lock_guard<std::mutex> guard(s.Lock);
    s.LabelFolder = path;
}

}  // namespace Platform
