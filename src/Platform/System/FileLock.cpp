#include "Platform/System/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

TFileLock::~TFileLock() {
    Unlock();
}

bool TFileLock::TryLock(const std::string& nativePath) {
    m_Error = EINVAL;
    if (m_Fd >= 0 || nativePath.empty())
        return false;
    // The path can be swapped under us only by an unlocker deleting it; a few
    // rounds are enough to get past that race without waiting.
    for (int round = 0; round < 8; ++round) {
        int fd = ::open(nativePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_Error = errno;
            return false;
        }
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            m_Error = errno;
            ::close(fd);
            return false;
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::lstat(nativePath.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_Fd = fd;
            m_Path = nativePath;
            m_Error = 0;
            return true;
        }
        ::close(fd);
    }
    m_Error = EWOULDBLOCK;
    return false;
}

void TFileLock::Unlock() {
    if (m_Fd < 0)
        return;
    ::unlink(m_Path.c_str());
    ::close(m_Fd);
    m_Fd = -1;
    m_Path.clear();
}

}  // namespace Platform
