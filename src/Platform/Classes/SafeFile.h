#pragma once
// The one way the suite writes a file, and the one way it opens a user's file.
//
// Writing: a file is never written in place. TSafeFile makes a new temporary
// file beside the target, created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW
// under a random name "<target name>.kiv<random>.tmp"), so a name or link that
// someone planted in the folder is never opened, truncated or followed: the
// attempt moves on to another name. Commit flushes the data, renames the
// temporary file over the target (a link at the target is replaced, not
// followed) and flushes the folder, so after a crash the target holds either
// the old or the new contents, never a part. "Fail if it exists" is the
// kernel's RENAME_NOREPLACE (or link + unlink where a file system lacks it),
// never a test followed by a rename. An uncommitted file is removed.
//
// Permissions: a replaced target keeps its permission bits; a new one gets
// 0666 less the umask; an explicit mode is applied as mode & 0777, so a copy
// never carries setuid, setgid or sticky bits.
//
// Reading: OpenRegularFile opens without blocking and refuses anything but a
// regular file, so a FIFO or a device named by outside input never hangs the
// caller (a FIFO's open waits for a writer, its read for data).

#include <cstddef>
#include <functional>
#include <string>

struct stat;

namespace Platform {

// The error OpenRegularFile reports for a path that is no regular file (and no
// folder: a folder reports EISDIR).
inline constexpr int NotRegularFileError = -2;
// strerror, with a text of its own for NotRegularFileError.
std::string FileErrorText(int error);

// Opens path with flags (an access mode, O_CLOEXEC is added), answering the
// descriptor in blocking mode, or -1 with error set. Never creates a file.
int OpenRegularFile(const std::string& path, int flags, int& error);
// The same, also answering what fstat said of the open file (a copier needs its
// size, mode and times, and a second fstat per file costs as much as the check).
int OpenRegularFile(const std::string& path, int flags, int& error, struct stat& status);

// Whether a file name (no folder) has the shape of TSafeFile's temporary
// names ("<target name>.kiv" + six letters or digits + ".tmp"): watchers that
// mirror a folder skip such files and see the rename that completes them.
bool IsSafeFileTemporaryName(const std::string& name);

// An open folder that a batch of safe writes goes into (a copier filling one
// folder): every TSafeFile created in it works relative to this handle, so the
// folder's path is looked up once for the batch instead of once per file. The
// files get the same exclusive temporaries and renames as by path. The handle
// follows the folder: a folder renamed meanwhile receives the files under its
// new name, so holders keep it only while nothing else moves folders.
class TSafeFolder {
public:
    TSafeFolder() = default;
    ~TSafeFolder() { Close(); }
    TSafeFolder(const TSafeFolder&) = delete;
    TSafeFolder& operator=(const TSafeFolder&) = delete;

    // Opens the native folder (which must exist); false with errno set.
    bool Open(const std::string& folder);
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }
    int Handle() const { return m_Fd; }
    const std::string& Path() const { return m_Path; }

private:
    int m_Fd = -1;
    std::string m_Path;
};

class TSafeFile {
public:
    // Keep the target's bits when it exists, else 0666 less the umask.
    static constexpr int DefaultMode = -1;

    TSafeFile() = default;
    // Removes a temporary file that was not committed.
    ~TSafeFile();
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    // Creates the temporary file for target (a native path whose folder must
    // exist). False with Error() set; nothing is left behind then.
    bool Create(const std::string& target, int mode = DefaultMode);
    // The same for the file name (one name, no '/') inside an open folder,
    // which must stay open until Commit or Discard.
    bool Create(const TSafeFolder& folder, const std::string& name, int mode = DefaultMode);
    // Appends data; false with Error() set.
    bool Write(const void* data, size_t size);
    // The temporary file's descriptor (writers that copy with the kernel) and
    // path (writers that must hand a name to a library); -1 / "" when none.
    int Handle() const { return m_Fd; }
    const std::string& TempPath() const { return m_TempPath; }

    // Puts the file in place as described above; durable = false skips both
    // flushes (bulk copies whose source stays, where a crash loses nothing).
    // failIfExists answers false with Error() EEXIST when the target exists.
    // On any failure the temporary file is removed and the target untouched.
    bool Commit(bool failIfExists = false, bool durable = true);
    // Removes the temporary file (nothing when none is open).
    void Discard();

    int Error() const { return m_Error; }

private:
    bool Fail(int error);
    // Creates the temporary file beside name in the folder m_DirFd.
    bool CreateIn(const std::string& folder, const std::string& name, int mode);

    int m_Fd = -1;
    int m_DirFd = -1;
    bool m_OwnsDir = false;    // false: the descriptor is a TSafeFolder's
    std::string m_TempName;    // inside the folder
    std::string m_TargetName;  // inside the folder
    std::string m_TempPath;
    int m_Error = 0;
};

// Writes data as the whole new contents of target through a TSafeFile. False
// (and *error set when given) on failure; the target is then untouched.
bool SafeWriteFile(const std::string& target, const void* data, size_t size, int* error = nullptr);

// Test seam: the random part of the temporary names comes from source (an
// empty function restores the random one), so a test can plant a link at the
// very name a writer is about to try.
void SetTempNameSource(std::function<std::string()> source);

}  // namespace Platform
