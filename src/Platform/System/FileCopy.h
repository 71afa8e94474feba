#pragma once
// Copying and moving files with progress and cancellation, on native paths.
//
// A copy is written through the safe-write path (Platform/Classes/SafeFile.h):
// an exclusive temporary file beside the target, renamed over the target only
// once it is complete, so a cancelled or failed copy never leaves a partial
// file under the target's name and a link planted in the target's folder is
// never followed. The copy keeps the source's last-write time and permission
// bits (mode & 0777: never setuid, setgid or sticky), so callers can recognise
// an existing copy by time and size. failIfExists is decided by the exclusive
// rename itself, so a target that appears meanwhile is never overwritten.
//
// Only regular files are copied or moved: a FIFO, device or socket answers
// SourceFailed at once, without waiting for a writer.
//
// A copy is not flushed to the disk before the rename (as `cp` does not):
// flushing made a batch of media copies about five times slower, and the
// rename alone already keeps a cancelled or failed copy from ever showing
// under the target's name. A move's copy is flushed (its source goes next).
//
// The data moves in chunks of ChunkSize bytes through copy_file_range where
// the file systems allow it (no user-space buffer), else through read/write.
// The progress routine runs on the calling thread after every chunk.

#include <cstdint>
#include <functional>
#include <string>

namespace Platform {

class TSafeFolder;

// Answers false to cancel the copy. transferred <= total; total is the size of
// the source when the copy started.
using TCopyProgress = std::function<bool(uint64_t transferred, uint64_t total)>;

enum class TCopyResult : uint8_t {
    Ok,
    Cancelled,     // the progress routine answered false
    SourceFailed,  // the source is missing, not a regular file, or unreadable
    TargetExists,  // failIfExists was set and the target exists
    TargetFailed,  // the temporary file could not be written or renamed
};

constexpr uint64_t CopyChunkSize = 1u << 20;

// Copies source to target (replacing it unless failIfExists).
TCopyResult CopyNativeFile(const std::string& source, const std::string& target,
                           const TCopyProgress& progress = {}, bool failIfExists = false);

// The same for the file name (one name, no '/') inside an open folder: a
// batch of copies into one folder looks the folder up once.
TCopyResult CopyNativeFileInto(const std::string& source, const TSafeFolder& folder, const std::string& name,
                               const TCopyProgress& progress = {}, bool failIfExists = false);

// Moves source to target, replacing it. On the same file system this is a
// rename (progress then reports the whole size once); across file systems
// the file is copied as above, flushed to disk, and the source deleted only
// after the copy is in place. A move whose source cannot be deleted afterwards answers
// SourceFailed and leaves both files.
TCopyResult MoveNativeFile(const std::string& source, const std::string& target,
                           const TCopyProgress& progress = {});

// True when the file can be opened for reading and writing and no other
// process holds a lock on it (taken and released at once): the suite's "open
// for exclusive use" test before it moves or deletes a file.
bool CanOpenNativeExclusive(const std::string& path);
// Gives the owner write permission (the suite's read-only attribute); false
// when the file cannot be changed.
bool ClearNativeReadOnly(const std::string& path);
// Removes an empty folder; false when it is not empty or cannot be removed.
bool RemoveNativeDirectory(const std::string& path);

// Test seam: the next count copies fail after their first chunk, as a full
// disk would.
void InjectCopyFailures(int count);
// Test seam: the write of chunk number chunk (1 = the first) of the next copy
// fails with error (ENOSPC as a full disk, EIO as a failing one) before any of
// its bytes land; the copy answers TargetFailed like a real failed write. A
// copy with fewer chunks uses the fault up without failing.
void InjectCopyWriteError(int chunk, int error);

}  // namespace Platform
