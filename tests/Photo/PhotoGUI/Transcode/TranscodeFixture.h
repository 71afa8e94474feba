#pragma once
// The music centre's share on a simulated "E:" (KIV_DRIVES): the photos under
// ZQ-Share\Photo and the transcoded images under Cache\Timg, with the player's
// video modes in the registry.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "KivTest.h"
#include "Photo/PhotoGUI/Settings/VideoModes.h"
#include "Platform/Registry/Registry.h"

class TranscodeFixture : public KivTest {
protected:
    static std::string Source(const std::string& name) { return "E:\\ZQ-Share\\Photo\\" + name; }
    static std::string Cache(const std::string& name) { return "E:\\Cache\\Timg\\" + name; }
    std::string SourceNative(const std::string& name) const { return DriveE() + "/ZQ-Share/Photo/" + name; }
    std::string CacheNative(const std::string& name) const { return DriveE() + "/Cache/Timg/" + name; }

    std::string PutSource(const std::string& name, const std::string& bytes) {
        KivTestSupport::WriteFile(SourceNative(name), bytes);
        return Source(name);
    }
    std::string PutCache(const std::string& name, const std::string& bytes) {
        KivTestSupport::WriteFile(CacheNative(name), bytes);
        return Cache(name);
    }

    // Sets a native file's last-write time.
    static void SetWriteTime(const std::string& native, int64_t seconds, long nanoseconds) {
        const struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                          {static_cast<time_t>(seconds), nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.c_str(), times, 0), 0);
    }

    // The player's "VideoModes": up to three (width, height) records of 36 bytes.
    static void SetVideoModes(const std::vector<std::pair<int32_t, int32_t>>& modes) {
        std::vector<uint8_t> value(modes.size() * sizeof(TVideoModeRecord), 0);
        for (size_t i = 0; i < modes.size(); ++i) {
            std::memcpy(&value[i * sizeof(TVideoModeRecord)], &modes[i].first, 4);
            std::memcpy(&value[i * sizeof(TVideoModeRecord) + 4], &modes[i].second, 4);
        }
        Platform::TRegistry registry;
        registry.OpenKey(std::string("\\") + NavigatorKey, true);
        registry.WriteBinaryData("VideoModes", value.data(), static_cast<int>(value.size()));
    }
};
