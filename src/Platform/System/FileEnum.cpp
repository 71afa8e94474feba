#include "Platform/System/FileEnum.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t FileTimeEpochDelta = 11644473600LL;

bool IsPseudoFileSystem(int64_t type) {
    switch (static_cast<uint64_t>(static_cast<uint32_t>(type))) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case PSTOREFS_MAGIC:
        case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC:
        case SELINUX_MAGIC:
        case NSFS_MAGIC:
        case BINFMTFS_MAGIC:
        case 0x62656570:  // configfs
        case 0x65735543:  // fusectl
        case 0x19800202:  // mqueue
            return true;
        default:
            return false;
    }
}

// Classifies a status into entry attributes; false for anything that is
// neither a regular file nor a folder.
bool AttrFromMode(mode_t mode, uint32_t& attr) {
    if (S_ISDIR(mode))
        attr |= faDirectory;
    else if (S_ISREG(mode))
        attr |= faArchive;
    else
        return false;
    if (!(mode & S_IWUSR))
        attr |= faReadOnly;
    return true;
}

bool FillDetails(int dirFd, const char* name, bool follow, TFileEnumEntry& entry) {
    struct statx stx {};
    int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return false;
    uint32_t attr = entry.Attr & (faHidden | faSymLink);
    if (!AttrFromMode(stx.stx_mode, attr))
        return false;
    entry.Attr = attr;
    entry.Size = S_ISREG(stx.stx_mode) ? stx.stx_size : 0;
    entry.LastWriteTime = UnixToFileTime(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
    entry.LastAccessTime = UnixToFileTime(stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec);
    if (stx.stx_mask & STATX_BTIME)
        entry.CreationTime = UnixToFileTime(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
    else
        entry.CreationTime = UnixToFileTime(stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec);
    return true;
}

}  // namespace

int64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds) {
    return (seconds + FileTimeEpochDelta) * 10000000LL + nanoseconds / 100;
}

bool TFileEnum::Open(const std::string& nativeFolder) {
    Close();
    m_Error = 0;
    DIR* dir = ::opendir(nativeFolder.empty() ? "/" : nativeFolder.c_str());
    if (!dir) {
        m_Error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(::dirfd(dir), &st) != 0) {
        m_Error = errno;
        ::closedir(dir);
        return false;
    }
    m_Dir = dir;
    m_Device = st.st_dev;
    return true;
}

void TFileEnum::Close() {
    if (m_Dir) {
        ::closedir(static_cast<DIR*>(m_Dir));
        m_Dir = nullptr;
    }
}

bool TFileEnum::Next(TFileEnumEntry& entry) {
    if (!m_Dir)
        return false;
    DIR* dir = static_cast<DIR*>(m_Dir);
    int fd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        struct dirent* d = ::readdir(dir);
        if (!d) {
            m_Error = errno;
            return false;
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        uint32_t attr = name[0] == '.' ? uint32_t(faHidden) : 0u;
        unsigned char type = d->d_type;
        if (type == DT_REG) {
            attr |= faArchive;
        } else if (type == DT_DIR || type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                if (::fstatat(fd, name, &st, 0) != 0)
                    continue;
                attr |= faSymLink;
            }
            if (!AttrFromMode(st.st_mode, attr))
                continue;
            if (S_ISDIR(st.st_mode) && !(attr & faSymLink) && st.st_dev != m_Device) {
                struct statfs sfs {};
                int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
                bool pseudo = false;
                if (sub >= 0) {
                    pseudo = ::fstatfs(sub, &sfs) == 0 && IsPseudoFileSystem(sfs.f_type);
                    ::close(sub);
                }
                if (pseudo)
                    continue;
            }
        } else if (type == DT_LNK) {
            struct stat st {};
            if (::fstatat(fd, name, &st, 0) != 0)
                continue;  // dangling
            attr |= faSymLink;
            if (!AttrFromMode(st.st_mode, attr))
                continue;
        } else {
            continue;  // devices, pipes, sockets
        }
        entry = TFileEnumEntry();
        entry.Name = name;
        entry.Attr = attr;
        return true;
    }
}

bool TFileEnum::ReadDetails(TFileEnumEntry& entry) const {
    if (!m_Dir)
        return false;
    return FillDetails(::dirfd(static_cast<DIR*>(m_Dir)), entry.Name.c_str(), entry.IsSymLink(), entry);
}

bool FindFileEntry(const std::string& nativePath, TFileEnumEntry& entry) {
    if (nativePath.empty())
        return false;
    std::string path = nativePath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    TFileEnumEntry found;
    found.Name = name.empty() ? path : name;
    if (!found.Name.empty() && found.Name[0] == '.')
        found.Attr |= faHidden;
    // The thumbnail worker asks this once per cached thumbnail, so a plain file
    // costs one statx; only a link pays a second one for its target.
    if (!FillDetails(AT_FDCWD, path.c_str(), false, found)) {
        struct stat st {};
        if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 ||
            !S_ISLNK(st.st_mode))
            return false;
        found.Attr |= faSymLink;
        if (!FillDetails(AT_FDCWD, path.c_str(), true, found))
            return false;
    }
    entry = found;
    return true;
}

}  // namespace Platform
