#include "Platform/Imaging/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"

namespace Platform::Imaging {

TImageFile::~TImageFile() {
    Close();
}

bool TImageFile::Open(const std::string& path, std::string& error) {
    Close();
    std::string native;
    if (!ToNativePath(path, native)) {
        error = "no drive holds the path";
        return false;
    }
    int code = 0;
    int fd = OpenRegularFile(native, O_RDONLY, code);
    if (fd < 0) {
        error = FileErrorText(code);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = FileErrorText(errno);
        ::close(fd);
        return false;
    }
    m_Fd = fd;
    m_NativePath = native;
    m_Size = st.st_size;
    m_Position = 0;
    m_LastWriteSeconds = st.st_mtim.tv_sec;
    return true;
}

void TImageFile::Close() {
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
    m_NativePath.clear();
    m_Size = 0;
    m_Position = 0;
    m_LastWriteSeconds = 0;
}

std::string TImageFile::ReopenPath() const {
    if (m_Fd < 0)
        return std::string();
    std::string link = "/proc/self/fd/" + std::to_string(m_Fd);
    struct stat viaLink {
    }, own{};
    if (::stat(link.c_str(), &viaLink) == 0 && ::fstat(m_Fd, &own) == 0 && viaLink.st_ino == own.st_ino &&
        viaLink.st_dev == own.st_dev)
        return link;
    return m_NativePath;
}

int64_t TImageFile::Read(void* buffer, int64_t count) {
    if (m_Fd < 0 || count <= 0)
        return 0;
    int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(m_Fd, out + done, static_cast<size_t>(count - done), m_Position + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    m_Position += done;
    return done;
}

int64_t TImageFile::Write(const void* /*buffer*/, int64_t /*count*/) {
    return 0;
}

int64_t TImageFile::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? m_Position
                                                      : m_Size;
    int64_t target = 0;
    if (!__builtin_add_overflow(base, offset, &target) && target >= 0)
        m_Position = target;
    return m_Position;
}

}  // namespace Platform::Imaging
