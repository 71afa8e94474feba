#pragma once
// Folder listings for the file walks of the media library: one folder at a
// time, entries in the order the file system returns them, with the sizes and
// times the search records keep.
//
// Only regular files and folders are listed; devices, pipes and sockets are
// left out (reading a pipe would block whoever opens it), and so are
// dangling symbolic links. A symbolic link to a file or folder is listed with
// faSymLink set and its target's type, size and times. Walkers must not
// descend into faSymLink folders: a link may point at one of its own
// ancestors. Folders that are mount points of kernel pseudo file systems
// (/proc, /sys, cgroups, ...) are left out as well: they hold no media, and a
// walk of a drive mapped to "/" would otherwise wander through them.
//
// Times are file times: 100 ns intervals since 1601-01-01 UTC.

#include <cstdint>
#include <string>

namespace Platform {

// Attribute bits, as the suite's directory entries carry them.
enum : uint32_t {
    faReadOnly = 0x01,  // the owner may not write
    faHidden = 0x02,    // the name starts with '.'
    faSysFile = 0x04,   // never set here
    faVolumeID = 0x08,  // never set here
    faDirectory = 0x10,
    faArchive = 0x20,  // every regular file
    faSymLink = 0x40,  // reached through a symbolic link
};

struct TFileEnumEntry {
    std::string Name;
    uint32_t Attr = 0;
    // Filled by ReadDetails (Next leaves them 0).
    uint64_t Size = 0;
    int64_t CreationTime = 0;  // birth time where the file system keeps one, else the status change time
    int64_t LastAccessTime = 0;
    int64_t LastWriteTime = 0;

    bool IsDirectory() const { return (Attr & faDirectory) != 0; }
    bool IsSymLink() const { return (Attr & faSymLink) != 0; }
};

// Unix seconds and nanoseconds to a file time.
int64_t UnixToFileTime(int64_t seconds, int64_t nanoseconds);

// One open folder listing; owns its directory handle. Not thread-safe; one
// listing per thread.
class TFileEnum {
public:
    TFileEnum() = default;
    ~TFileEnum() { Close(); }
    TFileEnum(const TFileEnum&) = delete;
    TFileEnum& operator=(const TFileEnum&) = delete;

    // Opens the native folder; false (GetError tells why) when it cannot be
    // listed. Closes a listing still open.
    bool Open(const std::string& nativeFolder);
    // The next entry other than "." and "..", with Name and Attr set; false at
    // the end (GetError 0) or when reading fails (GetError the errno).
    bool Next(TFileEnumEntry& entry);
    // Size and times of an entry answered by the last Next of this listing;
    // false when the entry has gone meanwhile.
    bool ReadDetails(TFileEnumEntry& entry) const;
    void Close();

    bool IsOpen() const { return m_Dir != nullptr; }
    int GetError() const { return m_Error; }

private:
    void* m_Dir = nullptr;  // DIR*
    uint64_t m_Device = 0;  // device of the open folder
    int m_Error = 0;
};

// The entry of one file or folder by its native path (name, attributes, size,
// times), by the same rules as a listing; false when there is none.
bool FindFileEntry(const std::string& nativePath, TFileEnumEntry& entry);

}  // namespace Platform
