#pragma once
// A file's last-write time in the two forms that stored stamps use: the 64-bit
// file time (100 ns units since 1601-01-01 UTC, from st_mtim, so the
// nanoseconds the file system keeps survive in it) and the packed DOS date and
// time (local time, two-second steps) that older stamps carry.
//
// The local time of a DOS stamp follows the time-zone rule of the stamped date
// (localtime_r), not the offset in force today: a file written in summer keeps
// its summer stamp all year.

#include <cstdint>
#include <string>

namespace Platform {

// The last-write time of a native path as a file time; false (fileTime 0)
// when it does not exist or is a folder. Links are followed.
bool NativeFileWriteTime(const std::string& nativePath, int64_t& fileTime);

// The last-write time of a native path as a DOS date (high 16 bits: years
// since 1980 << 9 | month << 5 | day) and time (low 16 bits: hour << 11 |
// minute << 5 | second / 2) in local time; false (dosDateTime 0) when it does
// not exist, is a folder, or was written outside 1980..2107.
bool NativeFileDosDateTime(const std::string& nativePath, uint32_t& dosDateTime);

// Seconds since 1970 UTC as a local DOS date and time, as above.
bool UnixToDosDateTime(int64_t unixSeconds, uint32_t& dosDateTime);

}  // namespace Platform
