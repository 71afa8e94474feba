#include "Platform/System/NamedObjectWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/System/RuntimeDir.h"

namespace Platform {

bool TNamedObjectWatch::Open(TObjectKind kind, const std::string& name) {
    Close();
    std::string path = RuntimeDir() + "/" + NamedObjectFileName(kind, name);
    do {
        m_Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    } while (m_Fd < 0 && errno == EINTR);
    return m_Fd >= 0;
}

bool TNamedObjectWatch::IsHeld() const {
    if (m_Fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;  // conflicts with any lock, shared or exclusive
    fl.l_whence = SEEK_SET;
    fl.l_start = NamedObjectHolderOffset;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(m_Fd, F_OFD_GETLK, &fl) == 0)
            return fl.l_type != F_UNLCK;
        if (errno != EINTR)
            return false;
    }
}

void TNamedObjectWatch::Close() {
    if (m_Fd >= 0)
        close(m_Fd);
    m_Fd = -1;
}

}  // namespace Platform
