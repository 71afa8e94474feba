#include "Platform/System/DriveReader.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"

namespace Platform {

namespace {

int LetterIndex(char letter) {
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

// The part of a drive path below its root, with '/' separators and no empty
// parts; false for "." or ".." parts or a NUL.
bool BelowRoot(std::string_view rest, std::string& below) {
    below.clear();
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        if (part == "." || part == ".." || part.find('\0') != std::string_view::npos)
            return false;
        if (!below.empty())
            below += '/';
        below.append(part);
    }
    return true;
}

TDriveOpen AnswerOf(int error) {
    if (error == EXDEV || error == ELOOP)
        return TDriveOpen::Outside;
    if (error == EISDIR || error == NotRegularFileError)
        return TDriveOpen::NotRegular;
    return TDriveOpen::Missing;
}

}  // namespace

TReadOnlyFile::~TReadOnlyFile() {
    Close();
}

void TReadOnlyFile::Close() {
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

int64_t TReadOnlyFile::ReadAt(int64_t offset, void* buffer, int64_t count) {
    if (m_Fd < 0 || count <= 0 || offset < 0)
        return 0;
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(m_Fd, out + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

TDriveReader::~TDriveReader() {
    for (int i = 0; i < 26; ++i)
        if (m_Tried[i] && m_Roots[i] >= 0)
            ::close(m_Roots[i]);
}

int TDriveReader::RootOf(char letter, bool& plain) {
    const int index = LetterIndex(letter);
    plain = false;
    if (index < 0)
        return -1;
    if (!m_Tried[index]) {
        m_Tried[index] = true;
        m_Roots[index] = -1;
        TDriveEntry entry;
        if (FindDrive(letter, entry))
            m_Roots[index] = ::open(entry.Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    // C: is the whole file system and is opened by its path, as mapped.
    plain = index == 'C' - 'A';
    return m_Roots[index];
}

TDriveOpen TDriveReader::Open(std::string_view drivePath, TReadOnlyFile& file, TNativeFileInfo& info) {
    file.Close();
    std::string below;
    if (drivePath.size() < 3 || drivePath[1] != ':' || (drivePath[2] != '\\' && drivePath[2] != '/'))
        return TDriveOpen::Missing;
    if (!BelowRoot(drivePath.substr(3), below))
        return TDriveOpen::Outside;
    bool plain = false;
    const int root = RootOf(drivePath[0], plain);
    if (root < 0)
        return TDriveOpen::Missing;
    // As OpenRegularFile: without O_NONBLOCK a FIFO's open would wait for its
    // other end; the type check refuses it, then reads block as usual.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    int fd = -1;
    if (!plain) {
        open_how how{};
        how.flags = static_cast<uint64_t>(flags | O_NONBLOCK);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const char* name = below.empty() ? "." : below.c_str();
        fd = static_cast<int>(::syscall(SYS_openat2, root, name, &how, sizeof how));
        if (fd < 0 && errno != ENOSYS && errno != EPERM && errno != E2BIG && errno != EINVAL)
            return AnswerOf(errno);
    }
    struct stat st {};
    if (fd < 0) {
        // C:, or a kernel without openat2: the mapping's own checks, then the path.
        std::string native;
        if (!ToNativePath(drivePath, native))
            return plain ? TDriveOpen::Missing : TDriveOpen::Outside;
        int error = 0;
        fd = OpenRegularFile(native, O_RDONLY, error, st);
        if (fd < 0)
            return AnswerOf(error);
    } else {
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return S_ISREG(st.st_mode) ? TDriveOpen::Missing : TDriveOpen::NotRegular;
        }
        if (::fcntl(fd, F_SETFL, flags) != 0) {
            ::close(fd);
            return TDriveOpen::Missing;
        }
    }
    FillNativeFileInfo(st, info);
    file.m_Fd = fd;
    return TDriveOpen::Ok;
}

}  // namespace Platform
