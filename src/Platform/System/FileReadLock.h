#pragma once
// A shared lock on a whole file that keeps the suite's own writers out while a
// viewer shows it: an open-file-description read lock (fcntl F_OFD_SETLK). The
// photo tagger's save takes a write lock on the photo first and refuses the
// save while any reader holds this lock. Linux has no share modes, so programs
// that do not ask for the lock (any other program) can still write the file.
// The kernel drops the lock when the holder closes the file or dies.

#include <string>

namespace Platform {

class TFileReadLock {
public:
    TFileReadLock() = default;
    ~TFileReadLock() { Release(); }
    TFileReadLock(TFileReadLock&& other) noexcept;
    TFileReadLock& operator=(TFileReadLock&& other) noexcept;
    TFileReadLock(const TFileReadLock&) = delete;
    TFileReadLock& operator=(const TFileReadLock&) = delete;

    // Opens nativePath read-only (a regular file; a final link is not followed)
    // and locks it shared, releasing what was held before. False with Error()
    // set when the file cannot be opened or a writer holds it.
    bool Lock(const std::string& nativePath);
    void Release();
    bool Held() const { return m_Fd >= 0; }
    int Error() const { return m_Error; }

private:
    int m_Fd = -1;
    int m_Error = 0;
};

}  // namespace Platform
