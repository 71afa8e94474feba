#include "Platform/Classes/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Classes/Format.h"

namespace {

std::string SystemReason(int error) {
    return std::strerror(error);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : m_FileName(fileName) {
    if (mode == fmCreate) {
        m_Fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_Fd < 0)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, SystemReason(errno)}));
        return;
    }
    int flags = O_CLOEXEC;
    switch (mode & 0x0003) {
        case fmOpenWrite:
            flags |= O_WRONLY;
            break;
        case fmOpenReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
    }
    m_Fd = ::open(fileName.c_str(), flags);
    int error = errno;
    if (m_Fd >= 0) {
        // A folder opens read-only on Linux, but is no file to stream.
        struct stat st {};
        if (::fstat(m_Fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(m_Fd);
            m_Fd = -1;
            error = EISDIR;
        }
    }
    if (m_Fd < 0)
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, SystemReason(error)}));
}

TFileStream::~TFileStream() {
    if (m_Fd >= 0)
        ::close(m_Fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    int64_t total = 0;
    auto* p = static_cast<char*>(buffer);
    while (total < count) {
        ssize_t n = ::read(m_Fd, p + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    int64_t total = 0;
    auto* p = static_cast<const char*>(buffer);
    while (total < count) {
        ssize_t n = ::write(m_Fd, p + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::soBeginning
                     ? SEEK_SET
                     : (origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END);
    off_t pos = ::lseek(m_Fd, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t TFileStream::GetSize() {
    struct stat st {};
    if (::fstat(m_Fd, &st) != 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
    if (newSize < 0 || ::ftruncate(m_Fd, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(Format("Cannot set the size of \"%s\". %s", {m_FileName, SystemReason(errno)}));
    if (GetPosition() > newSize)
        SetPosition(newSize);
}

bool TFileStream::Flush() {
    return ::fsync(m_Fd) == 0;
}

bool GetNativeFileInfo(const std::string& fileName, TNativeFileInfo& info) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return false;
    TNativeFileInfo result;
    result.Size = static_cast<int64_t>(st.st_size);
    result.ModifySeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    result.ModifyNanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
    result.AccessSeconds = static_cast<int64_t>(st.st_atim.tv_sec);
    result.ChangeSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    result.Directory = S_ISDIR(st.st_mode);
    result.ReadOnly = (st.st_mode & S_IWUSR) == 0;
    info = result;
    return true;
}
