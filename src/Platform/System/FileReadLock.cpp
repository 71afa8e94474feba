#include "Platform/System/FileReadLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace Platform {

TFileReadLock::TFileReadLock(TFileReadLock&& other) noexcept
    : m_Fd(std::exchange(other.m_Fd, -1)), m_Error(other.m_Error) {}

TFileReadLock& TFileReadLock::operator=(TFileReadLock&& other) noexcept {
    if (this != &other) {
        Release();
        m_Fd = std::exchange(other.m_Fd, -1);
        m_Error = other.m_Error;
    }
    return *this;
}

bool TFileReadLock::Lock(const std::string& nativePath) {
    Release();
    m_Error = 0;
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        m_Error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_Error = EINVAL;
        ::close(fd);
        return false;
    }
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        m_Error = errno;
        ::close(fd);
        return false;
    }
    m_Fd = fd;
    return true;
}

void TFileReadLock::Release() {
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

}  // namespace Platform
