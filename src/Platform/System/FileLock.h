#pragma once
// An exclusive lock held through a companion lock file (flock), shared by every
// process of the suite that works on the same file.
//
// Protocol: the locker opens (creating) the lock file and takes an exclusive,
// non-blocking flock on it. Because an unlocker deletes the file while it still
// holds the lock, a locker that waited on the old file may win a lock on a file
// that no longer has a name; so after flock succeeds the path is checked to
// still name the locked file (same device and inode), and otherwise the attempt
// starts over on the new file. A lock file left behind by a process that ended
// holds no flock, so the next locker simply takes it over.
//
// flock conflicts between separate opens of the file, so two TFileLock objects
// of one process exclude each other as two processes do.

#include <string>

namespace Platform {

class TFileLock {
public:
    TFileLock() = default;
    // Releases a held lock (and deletes the lock file).
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // One attempt, without waiting: true when this object now holds the lock on
    // nativePath. A held lock must be released first (answers false otherwise).
    bool TryLock(const std::string& nativePath);
    bool Locked() const { return m_Fd >= 0; }
    // Why the last TryLock failed: EWOULDBLOCK while another holds the lock,
    // else the error of creating the lock file (no point waiting then).
    int LastError() const { return m_Error; }
    const std::string& Path() const { return m_Path; }
    // Deletes the lock file while still holding it, then releases the lock. Does
    // nothing when no lock is held.
    void Unlock();

private:
    int m_Fd = -1;
    int m_Error = 0;
    std::string m_Path;
};

}  // namespace Platform
