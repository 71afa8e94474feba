#include "Player/App/PlayerRegistry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"

namespace {

const char* const VendorKey = "\\Software\\Arvelon";
const char* const PlayerKey = "\\Software\\Arvelon\\KivPlayer";
const char* const NativePlayersKey = "\\Software\\Microsoft\\Keyboard\\Native Media Players\\";

// Opens the player key on reg, creating the vendor key first; the player key
// itself only with create.
enum class TPlayerKey { Open, Create };

bool OpenPlayerKey(Platform::TRegistry& reg, TPlayerKey mode) {
    if (!reg.OpenKey(VendorKey, true))
        return false;
    reg.CloseKey();
    return reg.OpenKey(PlayerKey, mode == TPlayerKey::Create);
}

}  // namespace

std::string ReadPlayerString(const std::string& name) {
    try {
        Platform::TRegistry reg;
        std::string value;
        if (OpenPlayerKey(reg, TPlayerKey::Open) && reg.TryReadString(name, value))
            return value;
    } catch (const std::exception&) {
    }
    return std::string();
}

bool ReadPlayerBinary(const std::string& name, void* buffer, int size) {
    try {
        Platform::TRegistry reg;
        std::vector<uint8_t> value;
        if (size < 0 || !OpenPlayerKey(reg, TPlayerKey::Open) || !reg.TryReadBinary(name, value) ||
            value.size() != static_cast<size_t>(size))
            return false;
        if (size > 0)
            std::memcpy(buffer, value.data(), value.size());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WritePlayerBinary(const std::string& name, const void* buffer, int size) {
    try {
        Platform::TRegistry reg;
        if (size < 0 || !OpenPlayerKey(reg, TPlayerKey::Create))
            return false;
        reg.WriteBinaryData(name, buffer, size);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WritePlayerString(const std::string& name, const std::string& value) {
    try {
        Platform::TRegistry reg;
        if (!OpenPlayerKey(reg, TPlayerKey::Create))
            return false;
        reg.WriteString(name, value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadPlayerBool(const std::string& name, bool& value) {
    uint8_t byte = 0;
    if (!ReadPlayerBinary(name, &byte, 1))
        return false;
    value = byte != 0;
    return true;
}

bool WritePlayerBool(const std::string& name, bool value) {
    uint8_t byte = value ? 1 : 0;
    return WritePlayerBinary(name, &byte, 1);
}

bool DeletePlayerValue(const std::string& name) {
    try {
        Platform::TRegistry reg;
        return OpenPlayerKey(reg, TPlayerKey::Open) && reg.DeleteValue(name);
    } catch (const std::exception&) {
        return false;
    }
}

std::string GetPlayerDataFolder() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    // Relative entries are not data folders (they would depend on where the
    // program was started).
    std::string first;
    for (const std::string& entry : KivSplitStr(":", list, true))
        if (entry[0] == '/') {
            first = entry;
            break;
        }
    while (first.size() > 1 && first.back() == '/') first.pop_back();
    if (first.empty())
        return std::string();
    std::string folder;
    if (!Platform::FromNativePath(first == "/" ? "/Arvelon/KivPlayer" : first + "/Arvelon/KivPlayer", folder))
        return std::string();
    return folder;
}

bool RemoveNativeMediaPlayer(const std::string& name) {
    if (name.empty() || name.find('\\') != std::string::npos)
        return false;
    try {
        Platform::TRegistry reg;
        return reg.DeleteKey(NativePlayersKey + name);
    } catch (const std::exception&) {
        return false;
    }
}
