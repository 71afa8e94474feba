#pragma once
// A stream on a file of the native file system, as the class library's
// TFileStream. Paths are native (the file-system layer maps the suite's drive
// paths before they get here). Share flags are accepted for the callers' sake
// and ignored: cross-process exclusion goes through lock files.
//
// Opening an existing file refuses anything but a regular file, without
// waiting on a FIFO or a device (SafeFile.h). fmCreate never writes in place:
// the stream writes a new temporary file that is put over the target by
// Commit, or when the stream is destroyed (SafeFile.h tells how), so the
// target holds the old or the new contents, never a part, and a link planted
// at its name is replaced, not followed.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Classes/Stream.h"

struct stat;

namespace Platform {
class TSafeFile;
}

// Open modes (combine one access mode with any share flag).
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    // Creates the file (or replaces it) for reading and writing.
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    // Raises EFCreateError "Cannot create file \"%s\". %s" (fmCreate) or
    // EFOpenError "Cannot open file \"%s\". %s" with the system's reason.
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    // Reads at an offset without moving the position (one call where Seek and
    // Read take two); the count read, short at the end of the file.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
    int64_t GetSize() override;
    // Raises EStreamError when the file cannot be resized.
    void SetSize(int64_t newSize) override;

    const std::string& GetFileName() const { return m_FileName; }
    // Forces written data to the disk (before a rename over the target).
    bool Flush();
    // fmCreate: puts the written file in place now. Raises EFCreateError
    // "Cannot create file \"%s\". %s" when it cannot; the stream is closed
    // either way. Without it the destructor commits, and a failure there goes
    // unreported, so writers that must know call Commit; a stream destroyed by
    // an exception discards its file. Nothing for other modes.
    void Commit();

private:
    std::string m_FileName;
    int m_Fd = -1;
    std::unique_ptr<Platform::TSafeFile> m_Created;  // fmCreate: owns m_Fd
    int m_UncaughtAtCreate = 0;
};

// What the file system knows of a native path (stat, following links). Times
// are seconds and nanoseconds since 1970-01-01 UTC.
struct TNativeFileInfo {
    int64_t Size = 0;
    int64_t ModifySeconds = 0;
    int64_t AccessSeconds = 0;
    // The status change time: Linux keeps no creation time for most files.
    int64_t ChangeSeconds = 0;
    int32_t ModifyNanoseconds = 0;
    int32_t ChangeNanoseconds = 0;
    // Which file the path named: a file put in place by rename is another one.
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool Directory = false;
    bool ReadOnly = false;  // no write permission for the owner
};
// False when the path does not exist or cannot be examined.
bool GetNativeFileInfo(const std::string& fileName, TNativeFileInfo& info);
// The same answer from a stat the caller already made (of an opened file, say).
void FillNativeFileInfo(const struct stat& st, TNativeFileInfo& info);
