#include "Platform/System/FileTimes.h"

#include <sys/stat.h>

#include <ctime>

#include "Platform/System/FileEnum.h"

namespace Platform {

namespace {

// The file's own status; false for a missing path and a folder.
bool StatFile(const std::string& nativePath, struct stat& st) {
    return !nativePath.empty() && ::stat(nativePath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

bool NativeFileWriteTime(const std::string& nativePath, int64_t& fileTime) {
    fileTime = 0;
    struct stat st {};
    if (!StatFile(nativePath, st))
        return false;
    fileTime = UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool NativeFileDosDateTime(const std::string& nativePath, uint32_t& dosDateTime) {
    dosDateTime = 0;
    struct stat st {};
    return StatFile(nativePath, st) && UnixToDosDateTime(st.st_mtim.tv_sec, dosDateTime);
}

bool UnixToDosDateTime(int64_t unixSeconds, uint32_t& dosDateTime) {
    dosDateTime = 0;
    const time_t seconds = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (!localtime_r(&seconds, &local))
        return false;
    const int year = local.tm_year + 1900;
    // Seven bits of years from 1980.
    if (year < 1980 || year > 2107)
        return false;
    const uint32_t date =
        uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
    // A leap second (tm_sec 60) still fits the five bits of half minutes.
    const uint32_t time =
        uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
    dosDateTime = date << 16 | time;
    return true;
}

}  // namespace Platform
