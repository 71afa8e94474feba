#include "Platform/Classes/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "Platform/Classes/Format.h"
#include "Platform/Classes/SafeFile.h"

namespace {

std::string SystemReason(int error) {
    return Platform::FileErrorText(error);
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : m_FileName(fileName) {
    if (mode == fmCreate) {
        // Replacing keeps the rule of writing in place: a file its owner made
        // read-only is not overwritten.
        struct stat st {};
        if (::lstat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS) != 0)
            throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, SystemReason(errno)}));
        auto created = std::make_unique<Platform::TSafeFile>();
        if (!created->Create(fileName))
            throw EFCreateError(
                Format("Cannot create file \"%s\". %s", {fileName, SystemReason(created->Error())}));
        m_Fd = created->Handle();
        m_Created = std::move(created);
        m_UncaughtAtCreate = std::uncaught_exceptions();
        return;
    }
    int flags = 0;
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
    int error = 0;
    m_Fd = Platform::OpenRegularFile(fileName, flags, error);
    if (m_Fd < 0)
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, SystemReason(error)}));
}

TFileStream::~TFileStream() {
    if (m_Created) {
        // The class library's destructor cannot report either; Commit can.
        // Left by an exception, the file is unfinished: it never replaces the target.
        if (m_Fd >= 0 && std::uncaught_exceptions() <= m_UncaughtAtCreate)
            m_Created->Commit();
        return;
    }
    if (m_Fd >= 0)
        ::close(m_Fd);
}

void TFileStream::Commit() {
    if (!m_Created || m_Fd < 0)
        return;
    m_Fd = -1;
    if (!m_Created->Commit())
        throw EFCreateError(
            Format("Cannot create file \"%s\". %s", {m_FileName, SystemReason(m_Created->Error())}));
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

int64_t TFileStream::ReadAt(int64_t offset, void* buffer, int64_t count) {
    if (count <= 0 || offset < 0)
        return 0;
    int64_t total = 0;
    auto* p = static_cast<char*>(buffer);
    while (total < count) {
        ssize_t n =
            ::pread(m_Fd, p + total, static_cast<size_t>(count - total), static_cast<off_t>(offset + total));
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

void FillNativeFileInfo(const struct stat& st, TNativeFileInfo& info) {
    TNativeFileInfo result;
    result.Size = static_cast<int64_t>(st.st_size);
    result.ModifySeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    result.ModifyNanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
    result.AccessSeconds = static_cast<int64_t>(st.st_atim.tv_sec);
    result.ChangeSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    result.ChangeNanoseconds = static_cast<int32_t>(st.st_ctim.tv_nsec);
    result.Device = static_cast<uint64_t>(st.st_dev);
    result.Inode = static_cast<uint64_t>(st.st_ino);
    result.Directory = S_ISDIR(st.st_mode);
    result.ReadOnly = (st.st_mode & S_IWUSR) == 0;
    info = result;
}

bool GetNativeFileInfo(const std::string& fileName, TNativeFileInfo& info) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0)
        return false;
    FillNativeFileInfo(st, info);
    return true;
}
