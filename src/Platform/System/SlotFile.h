#pragma once
// A file written in place at chosen offsets, held by one process at a time:
// the store of caches whose slots are rewritten where they lie (a full
// rewrite through the safe-write path for every item would cost the whole
// file per item).
//
// Exclusive open: the original platform refused a second open of a file
// opened without sharing. Linux has no share modes, so the holder takes
// flock(LOCK_EX | LOCK_NB) on the file itself; a second opener, in this
// process or another, gets TSlotFileOpen::Locked. The lock dies with the
// holder, so a file left by a killed process is free for the next opener.
// Linux still lets anybody delete a file that is held: DeleteSlotFile is the
// deletion that refuses a file whose lock a live process holds.
//
// Paths are native; callers convert suite paths with ToNativePath.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Platform {

enum class TSlotFileOpen { Opened, Locked, Failed };

class TSlotFile {
public:
    TSlotFile() = default;
    ~TSlotFile();
    TSlotFile(const TSlotFile&) = delete;
    TSlotFile& operator=(const TSlotFile&) = delete;

    // Opens path for reading and writing, creating it (0666 less the umask)
    // when missing, never following a link at the path and refusing anything
    // but a regular file, then takes the exclusive lock. A held file is closed
    // first. Locked: another open holds the file (nothing is kept open).
    TSlotFileOpen OpenExclusive(const std::string& path);
    // Opens an existing regular file for reading only, without the lock and
    // without creating it.
    bool OpenReadOnly(const std::string& path);
    bool IsOpen() const { return m_Fd >= 0; }
    // Releases the lock and the descriptor.
    void Close();

    bool Size(uint64_t& size) const;
    // All size bytes at offset, or false (a short read at the end of the file
    // is a failure).
    bool ReadAt(uint64_t offset, void* buffer, size_t size);
    // All size bytes at offset, or false.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // Sets the file's size (a larger size reads as zero bytes).
    bool SetSize(uint64_t size);
    // fdatasync: what was written is on the disk before the next write starts.
    bool DataSync();

private:
    int m_Fd = -1;
};

enum class TSlotFileDelete { Deleted, Missing, Locked, Failed };

// Deletes path unless a live process holds its lock (TSlotFile's exclusive
// open): the deleter takes the lock itself and unlinks the name only while
// the name still leads to the locked file. Links at the path are removed, not
// followed.
TSlotFileDelete DeleteSlotFile(const std::string& path);

// The free bytes of the drive of a suite path ("E:\Cache\x.kiv"): false when
// the path has no drive letter or the drive is missing or not ready.
bool GetPathFreeSpace(const std::string& suitePath, uint64_t& freeBytes);

// Test seams.
// The free bytes GetPathFreeSpace answers for a drive that exists; a negative
// value restores the real query. letter in either case.
void SetFreeSpaceOverride(char letter, int64_t freeBytes);
// What the next count reads or writes of TSlotFile do instead of their work:
// fail at once, or transfer half of the bytes and stop (a short transfer).
enum class TSlotFileFault { Fail, Short };
void InjectSlotFileWriteFaults(int count, TSlotFileFault fault);
void InjectSlotFileReadFaults(int count, TSlotFileFault fault);

}  // namespace Platform
