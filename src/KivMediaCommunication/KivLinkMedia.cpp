#include "KivMediaCommunication/KivLinkMedia.h"

#include <mutex>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Format.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

const char* const KivLinkMediaKey = "\\Software\\Arvelon\\KivLinkMedia";

const TGUID CP_RED_GUID = {0x56646DFC, 0xF381, 0x474C, {0xAD, 0xA2, 0x62, 0xAE, 0x7A, 0x73, 0x00, 0x27}};
const TGUID CP_GREEN_GUID = {0x739EDDE0, 0xB872, 0x4302, {0xA2, 0x9E, 0xEA, 0x8A, 0x16, 0xE5, 0x07, 0x03}};
const TGUID CP_YELLOW_GUID = {0xC7A48120, 0xE648, 0x41A3, {0x88, 0x6C, 0x93, 0x81, 0x16, 0x61, 0xD1, 0x96}};
const TGUID CP_BLUE_GUID = {0xD489A420, 0xABBD, 0x474C, {0x9D, 0x34, 0x78, 0x88, 0xBE, 0xEC, 0x5F, 0x6C}};

const char* const ProductNameArray[ProductNameCount] = {"KivMaster 5", "KivSound 5", "KivPort", "KivMedia 1"};

namespace {

constexpr uint8_t DefaultProductType = 2;
constexpr int DefaultProductIndex = 1;
const char* const SpecialFavFile = "KivSpecialFav.txt";

std::once_flag g_DriveSettingsOnce;

void EnsureDriveSettings() {
    std::call_once(g_DriveSettingsOnce, [] { LoadKivDriveSettings(); });
}

// Opens the key for reading; false when it does not exist (every value then
// has its default).
bool OpenForRead(Platform::TRegistry& reg) {
    return reg.OpenKeyReadOnly(KivLinkMediaKey);
}

std::string ReadText(const std::string& name, const std::string& def) {
    try {
        Platform::TRegistry reg;
        std::string value;
        if (OpenForRead(reg) && reg.TryReadString(name, value))
            return value;
    } catch (const std::exception&) {
        // An unreadable store answers the defaults.
    }
    return def;
}

bool ReadInt(const std::string& name, int32_t& value) {
    try {
        Platform::TRegistry reg;
        if (!OpenForRead(reg))
            return false;
        if (reg.TryReadInteger(name, value))
            return true;
        std::string text;
        if (reg.TryReadString(name, text) && !text.empty()) {
            int64_t v = StrToIntDef(Trim(text), INT64_MIN);
            if (v >= INT32_MIN && v <= INT32_MAX) {
                value = static_cast<int32_t>(v);
                return true;
            }
        }
    } catch (const std::exception&) {
    }
    return false;
}

bool ReadFlag(const std::string& name, bool def) {
    try {
        Platform::TRegistry reg;
        if (!OpenForRead(reg))
            return def;
        bool value;
        if (reg.TryReadBool(name, value))
            return value;
        std::string text;
        if (reg.TryReadString(name, text)) {
            text = Trim(text);
            if (text == "1" || SameText(text, "true"))
                return true;
            if (text == "0" || SameText(text, "false"))
                return false;
        }
    } catch (const std::exception&) {
    }
    return def;
}

template <class Write>
bool WriteValue(Write write) {
    try {
        Platform::TRegistry reg;
        if (!reg.OpenKey(KivLinkMediaKey, true))
            return false;
        write(reg);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string DefaultShareRoot() {
    EnsureDriveSettings();
    char letter = Platform::ShareDriveLetter();
    if (!letter)
        return std::string();
    return std::string(1, letter) + ":\\zq-share\\";
}

bool DefaultOf(int id, std::string& text) {
    switch (id) {
        case 6:
            text = DefaultShareRoot();
            return true;
        case 7:
            text = "Music";
            return true;
        case 8:
            text = "Photo";
            return true;
        case 9:
            text = "Video";
            return true;
        case 18:
        case 19:
        case 20:
        case 21:
            text.clear();
            return true;
        case 22:
        case 24:
            text.assign(1, '0');
            return true;
        case 25:
            text = "250";
            return true;
        default:
            return false;
    }
}

std::string WithBackslash(std::string path) {
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

std::string SpecialFavNativePath() {
    std::string root = GetKivLinkMediaPath();
    std::string native;
    if (root.empty() || !Platform::ToNativePath(root + SpecialFavFile, native))
        return std::string();
    return native;
}

}  // namespace

// --- Kivlinkmediainformation -------------------------------------------------------

uint8_t ProductType() {
    int32_t value;
    if (!ReadInt("ProductType", value) || value < 0 || value > 255)
        return DefaultProductType;
    return static_cast<uint8_t>(value);
}

void SetProductType(uint8_t productType) {
    WriteValue([&](Platform::TRegistry& reg) { reg.WriteInteger("ProductType", productType); });
}

int32_t ProductNameCode() {
    int32_t code = 0;
    if (ReadInt("ProductCode", code))
        return code;
    return IsKivLinkPcHardwarePresent() ? 1 : 0;
}

std::string ProductName() {
    return ReadText("ProductName", ProductNameArray[DefaultProductIndex]);
}

std::string ProductFriendlyName() {
    std::string friendly = ReadText("ProductFriendlyName", "");
    return friendly.empty() ? ProductName() : friendly;
}

std::string ProductFriendlyName(const std::string& name) {
    return AnsiSameText(name, ProductName()) ? ProductFriendlyName() : name;
}

uint8_t IdentifiyProductConnected(char /*drive*/) {
    if (!IsKivLinkMediaDriveAvaliable())
        return 0;
    int32_t kind;
    if (ReadInt("ConnectedProduct", kind) && kind >= 0 && kind <= 255)
        return static_cast<uint8_t>(kind);
    std::string name = ProductName();
    for (int i = 0; i < ProductNameCount; ++i) {
        if (AnsiSameText(name, ProductNameArray[i]))
            return static_cast<uint8_t>(i);
    }
    return 0;
}

bool UpgradedKivFilesFound(char /*drive*/) {
    return IsKivLinkMediaDriveAvaliable() && ReadFlag("UpgradedFiles", false);
}

char GetKivLinkMediaDrive() {
    std::string root = TKivLinkMediaRegistry().ReadString(6);
    if (root.empty())
        return '\0';
    char c = root[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string GetKivLinkMediaPath() {
    return WithBackslash(TKivLinkMediaRegistry().ReadString(6));
}

bool IsKivLinkMediaDriveAvaliable() {
    uint8_t type = ProductType();
    if (type != 1 && type != 2)
        return false;
    EnsureDriveSettings();
    char drive = GetKivLinkMediaDrive();
    if (!drive || !Platform::IsDriveReady(drive))
        return false;
    std::string native;
    return Platform::ToNativePath(GetKivLinkMediaPath(), native) && Platform::IsNativeDirectory(native);
}

bool IsKivLinkPcHardwarePresent() {
    // A Linux PC reaches the centre only through its share; there is no
    // wired-link card to find.
    return false;
}

// --- Kivutils --------------------------------------------------------------------

std::string GetProductName() {
    return ProductName();
}

void UpdateProductNameString(const std::string& productName) {
    WriteValue([&](Platform::TRegistry& reg) { reg.WriteString("ProductName", productName); });
}

bool KivSound5Connected() {
    return AnsiSameText(GetProductName(), ProductNameArray[1]) && IsKivLinkMediaDriveAvaliable();
}

std::string GetAbsoluteSharePath() {
    std::string path = GetKivLinkMediaPath();
    if (!path.empty())
        path.pop_back();
    return path;
}

std::unique_ptr<TStringList> ReadKivSpecialFavFile() {
    auto lines = std::make_unique<TStringList>();
    std::string native = SpecialFavNativePath();
    std::vector<uint8_t> bytes;
    if (!native.empty() && Platform::ReadNativeFile(native, bytes, 1 << 20))
        lines->SetText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return lines;
}

bool WriteKivSpecialFavFile(TStrings& lines) {
    std::string native = SpecialFavNativePath();
    if (native.empty())
        return false;
    std::string text = lines.GetText();
    return Platform::ReplaceNativeFile(native, text.data(), text.size());
}

void EnsureKivDriveSettings() {
    EnsureDriveSettings();
}

void LoadKivDriveSettings() {
    std::string error;
    if (!Platform::SetDriveSettings(ReadText("Drives", ""), &error))
        DWriteLn(error);
}

// --- TKivLinkMediaRegistry -----------------------------------------------------------

std::string TKivLinkMediaRegistry::ValueName(int id) {
    switch (id) {
        case 6:
            return "ShareRoot";
        case 7:
            return "MusicFolder";
        case 8:
            return "PhotoFolder";
        case 9:
            return "VideoFolder";
        case 18:
            return "GuideLanguage";
        case 19:
        case 20:
        case 21:
            return "KeyboardText" + std::to_string(id - 18);
        case 22:
            return "KeyboardSwitch";
        case 24:
            return "TimeoutDarkness";
        case 25:
            return "KeyMessageMaxAge";
        default:
            return "Setting" + std::to_string(id);
    }
}

bool TKivLinkMediaRegistry::ReadString(int id, std::string& text) {
    text.clear();
    try {
        Platform::TRegistry reg;
        if (OpenForRead(reg)) {
            std::string name = ValueName(id);
            if (reg.TryReadString(name, text))
                return true;
            int32_t number;
            if (reg.TryReadInteger(name, number)) {
                text = std::to_string(number);
                return true;
            }
        }
    } catch (const std::exception&) {
    }
    return DefaultOf(id, text);
}

std::string TKivLinkMediaRegistry::ReadString(int id) {
    std::string text;
    ReadString(id, text);
    return text;
}

bool TKivLinkMediaRegistry::ReadBool(int id) {
    std::string def;
    DefaultOf(id, def);
    return ReadFlag(ValueName(id), def == "1");
}

bool TKivLinkMediaRegistry::WriteString(int id, const std::string& text) {
    return WriteValue([&](Platform::TRegistry& reg) { reg.WriteString(ValueName(id), text); });
}

bool TKivLinkMediaRegistry::ValidateString(int id, bool store) {
    std::string stored = ReadText(ValueName(id), "");
    if (!stored.empty())
        return true;
    std::string def;
    if (!store || !DefaultOf(id, def) || def.empty())
        return false;
    return WriteString(id, def);
}

bool TKivLinkMediaRegistry::ReadValue(int id, int32_t& value) {
    if (ReadInt(ValueName(id), value))
        return true;
    std::string def;
    if (!DefaultOf(id, def) || def.empty())
        return false;
    value = static_cast<int32_t>(StrToIntDef(def, 0));
    return true;
}

bool TKivLinkMediaRegistry::ReadSoftwareVersion(int kind, int32_t& major, int32_t& minor, int32_t& release,
                                                int32_t& build) {
    std::string text = Trim(ReadText("SoftwareVersion" + std::to_string(kind), ""));
    int32_t parts[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = text.find('.', pos);
        if ((i < 3) != (end != std::string::npos))
            return false;
        std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        parts[i] = static_cast<int32_t>(StrToInt(part));
        pos = end + 1;
    }
    major = parts[0];
    minor = parts[1];
    release = parts[2];
    build = parts[3];
    return true;
}
