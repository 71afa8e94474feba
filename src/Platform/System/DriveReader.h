#pragma once
// Reading many files of the drives in one run (a sync pass fingerprints both
// files of every pair): each file is opened once, by its drive path, and its
// size and time come from the open file, so no second lookup of the path is
// needed and what is read is the file that was examined.
//
// The rules are ToNativePath's (DriveTable.h): on every drive but C: the path
// is resolved beneath the drive's folder, so a link leading out of it is
// refused (the open itself is resolved beneath the folder: no window between
// a check and the open); links that stay inside are followed. The reader keeps
// each drive's folder open until it is destroyed: make one per run, on one
// thread. Only regular files open, without blocking on a FIFO.

#include <cstdint>
#include <string_view>

#include "Platform/Classes/FileStream.h"

namespace Platform {

// An open file to read at offsets; closed by its destructor.
class TReadOnlyFile {
public:
    TReadOnlyFile() = default;
    ~TReadOnlyFile();
    TReadOnlyFile(const TReadOnlyFile&) = delete;
    TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

    bool IsOpen() const { return m_Fd >= 0; }
    void Close();
    // Up to count bytes from offset; fewer only at the end of the file (or on
    // a read error); 0 when closed.
    int64_t ReadAt(int64_t offset, void* buffer, int64_t count);

private:
    friend class TDriveReader;
    int m_Fd = -1;
};

enum class TDriveOpen : uint8_t {
    Ok,
    Missing,     // no such file, no drive, or it cannot be opened
    NotRegular,  // a folder, FIFO, device or socket
    Outside,     // "." or ".." parts, or links that lead out of the drive's folder
};

class TDriveReader {
public:
    TDriveReader() = default;
    ~TDriveReader();
    TDriveReader(const TDriveReader&) = delete;
    TDriveReader& operator=(const TDriveReader&) = delete;

    // Opens drivePath ("X:\a\b") into file; info holds the open file's
    // status when the answer is Ok.
    TDriveOpen Open(std::string_view drivePath, TReadOnlyFile& file, TNativeFileInfo& info);

private:
    int RootOf(char letter, bool& plain);
    int m_Roots[26];
    bool m_Tried[26] = {};
};

}  // namespace Platform
