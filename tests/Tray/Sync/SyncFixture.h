#pragma once
// Files of the synchronisation tests: pairs under C:\s\ and E:\s\ of the test's
// own drives, written and read natively, with explicit modification times.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "KivTest.h"

class SyncTest : public KivTest {
public:
    static std::string ClientPath(const std::string& name) { return "C:\\s\\" + name; }
    static std::string DevicePath(const std::string& name) { return "E:\\s\\" + name; }
    std::string ClientFile(const std::string& name) const { return DriveC() + "/s/" + name; }
    std::string DeviceFile(const std::string& name) const { return DriveE() + "/s/" + name; }
    static constexpr const char* DbFolder = "C:\\db\\";
    std::string DbFile() const { return DriveC() + "/db/SyncDB.kiv"; }
    std::string UnsyncedFile() const { return DriveC() + "/db/UnSyncFiles.kiv"; }

    // Writes bytes with the modification time seconds (since 1970).
    static void WriteAt(const std::string& path, const std::string& bytes, int64_t seconds) {
        KivTestSupport::WriteFile(path, bytes);
        SetTime(path, seconds);
    }
    static void SetTime(const std::string& path, int64_t seconds) {
        struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    static int64_t TimeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtim.tv_sec) : -1;
    }
    static std::string Pattern(size_t size, unsigned seed) {
        std::string s(size, '\0');
        uint32_t x = seed * 2654435761u + 1;
        for (char& c : s) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        return s;
    }
};
