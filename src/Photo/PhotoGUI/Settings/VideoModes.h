#pragma once
// Unit VideoModes: the one reader of the display modes the player records
// under its navigator key ("VideoModes", REG_BINARY: three records of 36
// bytes, the width as a 32-bit integer at record offset 0 and the height at
// offset 4). The photo settings size the transcoded-image cache by them and
// the transcoding rules pick their target size from them.

#include <array>
#include <cstddef>
#include <cstdint>

// HKEY_CURRENT_USER's key that holds "VideoModes".
extern const char* const NavigatorKey;

struct TVideoModeRecord {
    int32_t Width;
    int32_t Height;
    uint8_t Rest[28];  // what the player keeps beside the size; not read here
};
static_assert(sizeof(TVideoModeRecord) == 36);
static_assert(offsetof(TVideoModeRecord, Height) == 4);

constexpr size_t VideoModeCount = 3;
using TVideoModes = std::array<TVideoModeRecord, VideoModeCount>;

// Fills modes from "VideoModes", zero-filled where the value ends: a shorter
// value fills the records it covers, a longer one gives its first three. A
// missing or empty value gives three zero records and false; so does a value
// of another registry type, which is also logged. The key is opened with
// create, as every reader of the navigator key does.
bool ReadVideoModes(TVideoModes& modes);

// The largest width and the largest height of the three records (each at
// least 0); both 0 when the value is missing.
void GetLargestVideoMode(int32_t& width, int32_t& height);
