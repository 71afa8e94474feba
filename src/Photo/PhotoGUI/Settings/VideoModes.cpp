#include "Photo/PhotoGUI/Settings/VideoModes.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"

const char* const NavigatorKey = "Software\\Arvelon\\KivPlayer\\Navigator";

namespace {

constexpr const char* VideoModesValue = "VideoModes";

}  // namespace

bool ReadVideoModes(TVideoModes& modes) {
    std::memset(modes.data(), 0, sizeof(TVideoModeRecord) * modes.size());
    try {
        Platform::TRegistry registry;
        if (!registry.OpenKey(std::string("\\") + NavigatorKey, true) ||
            !registry.ValueExists(VideoModesValue))
            return false;
        std::vector<uint8_t> bytes;
        if (registry.GetDataType(VideoModesValue) != Platform::TRegDataType::rdBinary ||
            !registry.TryReadBinary(VideoModesValue, bytes)) {
            DWriteLn("ReadVideoModes: \"VideoModes\" is not a binary value; taken as missing");
            return false;
        }
        if (bytes.empty())
            return false;
        std::memcpy(modes.data(), bytes.data(),
                    std::min(bytes.size(), sizeof(TVideoModeRecord) * modes.size()));
        return true;
    } catch (const std::exception& e) {
        DWriteLn(std::string("ReadVideoModes: ") + e.what());
        return false;
    }
}

void GetLargestVideoMode(int32_t& width, int32_t& height) {
    TVideoModes modes;
    ReadVideoModes(modes);
    width = 0;
    height = 0;
    for (const TVideoModeRecord& mode : modes) {
        width = std::max(width, mode.Width);
        height = std::max(height, mode.Height);
    }
}
