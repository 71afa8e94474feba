// The power status record: its class, and the kernel's folder of power supplies.

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Platform/Power/Power.h"
#include "Platform/Power/PowerStatus.h"

namespace Platform {

int PowerClass(const TSystemPowerStatus& status) {
    bool battery =
        status.BatteryFlag != BATTERY_FLAG_NO_BATTERY && status.BatteryFlag != BATTERY_FLAG_UNKNOWN;
    switch (status.ACLineStatus) {
        case AC_LINE_OFFLINE:
            return battery ? 2 : 0;
        case AC_LINE_ONLINE:
            return battery ? 3 : 1;
        default:
            return 0;
    }
}

uint8_t BatteryLevelFlag(int percent, bool charging) {
    uint8_t flag = 0;
    if (percent > 66)
        flag = BATTERY_FLAG_HIGH;
    else if (percent >= 0 && percent < 5)
        flag = BATTERY_FLAG_CRITICAL;
    else if (percent >= 0 && percent < 33)
        flag = BATTERY_FLAG_LOW;
    if (charging)
        flag |= BATTERY_FLAG_CHARGING;
    return flag;
}

namespace {

// The first line of a small attribute file, "" when it cannot be read. The
// kernel's attributes are short; anything longer is not one of them.
std::string ReadAttribute(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line) || line.size() > 64)
        return "";
    return line;
}

int ToInt(const std::string& text, int fallback) {
    if (text.empty())
        return fallback;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < -1000000 || value > 1000000)
        return fallback;
    return static_cast<int>(value);
}

}  // namespace

bool ReadPowerSupplyFolder(const std::string& folder, TSystemPowerStatus& status) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool anyMains = false;
    bool mainsOnline = false;
    bool anyBattery = false;
    bool batteryPresent = false;
    bool charging = false;
    bool discharging = false;
    int percent = -1;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        std::string base = folder + "/" + name + "/";
        std::string type = ReadAttribute(base + "type");
        // Batteries of a mouse or a headset ("Device" scope) do not run the machine.
        if (ReadAttribute(base + "scope") == "Device")
            continue;
        if (type == "Mains") {
            anyMains = true;
            mainsOnline = mainsOnline || ToInt(ReadAttribute(base + "online"), 0) == 1;
        } else if (type == "Battery") {
            anyBattery = true;
            if (ToInt(ReadAttribute(base + "present"), 1) == 0)
                continue;
            batteryPresent = true;
            int capacity = ToInt(ReadAttribute(base + "capacity"), -1);
            if (capacity >= 0 && capacity <= 100 && percent < 0)
                percent = capacity;
            std::string state = ReadAttribute(base + "status");
            charging = charging || state == "Charging";
            discharging = discharging || state == "Discharging";
        }
    }
    closedir(dir);
    if (!anyMains && !anyBattery)
        return false;
    TSystemPowerStatus result;
    if (anyMains)
        result.ACLineStatus = mainsOnline ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
    else if (discharging)
        result.ACLineStatus = AC_LINE_OFFLINE;
    else if (charging)
        result.ACLineStatus = AC_LINE_ONLINE;
    if (!batteryPresent) {
        result.BatteryFlag = BATTERY_FLAG_NO_BATTERY;
    } else {
        result.BatteryFlag = BatteryLevelFlag(percent, charging);
        if (percent >= 0)
            result.BatteryLifePercent = static_cast<uint8_t>(percent);
    }
    status = result;
    return true;
}

}  // namespace Platform
