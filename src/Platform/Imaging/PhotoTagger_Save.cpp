// SavePhotoTags of PhotoTagger.h: the one place a photo is rewritten.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "Platform/Classes/SafeFile.h"
#include "Platform/Imaging/PhotoTagger.h"

namespace Platform::Imaging {

namespace {

// Photos beyond this are no camera's; reading one whole is refused.
constexpr int64_t MaxPhotoBytes = int64_t(1) << 30;
// TSafeFile's temporary names: the target's name cut to this many bytes, then
// ".kiv<random>.tmp".
constexpr size_t TempStemBytes = 200;

std::atomic<TSaveStep> g_FailAt{TSaveStep::None};

bool Injected(TSaveStep step) {
    return g_FailAt.load() == step;
}

struct TFd {
    int Fd = -1;
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

bool Fail(std::string& error, const std::string& what, int code = 0) {
    error = code ? what + ": " + std::strerror(code) : what;
    return false;
}

bool ReadAll(int fd, int64_t size, std::string& bytes) {
    bytes.resize(size_t(size));
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes.data() + done, size_t(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Compares the file with expected in pieces, so no second photo-sized buffer
// is made.
bool ReadsBackAs(int fd, size_t from, std::string_view expected) {
    constexpr size_t Piece = size_t(1) << 20;
    std::string buffer(std::min(Piece, expected.size()), '\0');
    for (size_t at = 0; at < expected.size();) {
        const size_t count = std::min(Piece, expected.size() - at);
        const ssize_t n = ::pread(fd, buffer.data(), count, off_t(from + at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || std::memcmp(buffer.data(), expected.data() + at, size_t(n)) != 0)
            return false;
        at += size_t(n);
    }
    return true;
}

// Temporaries of this photo that a saver killed mid-write left behind. Only
// called while this process holds the photo's write lock, so no live saver
// of the photo owns one. Links and folders of such names are not ours.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    const std::string prefix = name.substr(0, TempStemBytes) + ".kiv";
    const std::string suffix = ".tmp";
    TFd dirFd;
    dirFd.Fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd.Fd < 0)
        return;
    const int listFd = ::dup(dirFd.Fd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() > prefix.size() + suffix.size() &&
            entryName.compare(0, prefix.size(), prefix) == 0 &&
            entryName.compare(entryName.size() - suffix.size(), suffix.size(), suffix) == 0)
            stale.push_back(entryName);
    }
    ::closedir(dir);
    for (const std::string& entryName : stale) {
        struct stat st {};
        if (::fstatat(dirFd.Fd, entryName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd.Fd, entryName.c_str(), 0);
    }
}

}  // namespace

void SetSaveFailure(TSaveStep step) {
    g_FailAt.store(step);
}

bool SavePhotoTags(const std::string& nativePath, const std::vector<TTagEdit>& edits, std::string& error) {
    int openError = 0;
    TFd photo;
    photo.Fd = OpenRegularFile(nativePath, O_RDWR, openError);
    if (photo.Fd < 0)
        return Fail(error, "the photo cannot be written: " + FileErrorText(openError));
    struct stat st {};
    if (::fstat(photo.Fd, &st) != 0)
        return Fail(error, "the photo cannot be read", errno);
    // A photo without any write bit is read-only to the user even where the
    // open succeeds (an administrator's), as the read-only attribute is.
    if ((st.st_mode & 0222) == 0)
        return Fail(error, "the photo is read-only");
    // The name must still be this very file, not a link to it: a rename would
    // put a file in the link's place.
    struct stat named {};
    if (::lstat(nativePath.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)
        return Fail(error, "the photo was replaced or is a link");
    // A viewer showing the photo holds a read lock on it; the write lock is
    // refused then, and while we hold it no other saver starts.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(photo.Fd, F_OFD_SETLK, &lock) != 0)
        return Fail(error, "the photo is in use", errno);
    if (st.st_size > MaxPhotoBytes)
        return Fail(error, "the photo is too large");

    const size_t slash = nativePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : nativePath.substr(0, slash);
    RemoveStaleTemporaries(folder, slash == std::string::npos ? nativePath : nativePath.substr(slash + 1));

    std::string bytes;
    if (!ReadAll(photo.Fd, st.st_size, bytes))
        return Fail(error, "the photo cannot be read", errno);
    std::string head;
    size_t keepFrom = 0;
    if (!ApplyTagEdits(bytes, edits, head, keepFrom, error))
        return false;
    const std::string_view tail = std::string_view(bytes).substr(keepFrom);

    TSafeFile copy;
    if (!copy.Create(nativePath, int(st.st_mode & 0777)))
        return Fail(error, "no copy beside the photo", copy.Error());
    struct stat made {};
    if (::fstat(copy.Handle(), &made) != 0)
        return Fail(error, "no copy beside the photo", errno);
    if ((made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
        ::fchown(copy.Handle(), st.st_uid, st.st_gid) != 0)
        return Fail(error, "the photo's owner cannot be kept", errno);
    // fchown may clear mode bits on some file systems; the photo's are put back.
    if (::fchmod(copy.Handle(), st.st_mode & 0777) != 0)
        return Fail(error, "the photo's mode cannot be kept", errno);

    if (Injected(TSaveStep::Copy))
        return Fail(error, "copy", EIO);
    if (!copy.Write(head.data(), head.size()) || !copy.Write(tail.data(), tail.size()))
        return Fail(error, "copy", copy.Error());
    if (Injected(TSaveStep::Flush))
        return Fail(error, "flush", EIO);
    if (::fsync(copy.Handle()) != 0)
        return Fail(error, "flush", errno);
    if (Injected(TSaveStep::ReadBack) || !ReadsBackAs(copy.Handle(), 0, head) ||
        !ReadsBackAs(copy.Handle(), head.size(), tail))
        return Fail(error, "the copy does not read back as written");
    struct stat written {};
    if (::fstat(copy.Handle(), &written) != 0 || size_t(written.st_size) != head.size() + tail.size())
        return Fail(error, "the copy does not read back as written");
    if (Injected(TSaveStep::Rename))
        return Fail(error, "rename", EIO);
    if (!copy.Commit())
        return Fail(error, "rename", copy.Error());
    return true;
}

}  // namespace Platform::Imaging
