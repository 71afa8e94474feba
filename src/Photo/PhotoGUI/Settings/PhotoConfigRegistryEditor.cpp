#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Photo/PhotoGUI/Settings/VideoModes.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/SlotFile.h"

const char* const PhotoSettingsKey = "Software\\Arvelon\\KivPlayer\\Photo";

namespace {

enum class TSettingType { Boolean, Integer, ThumbnailCacheSize, TranscodedCacheSize };

struct TSetting {
    const char* Name;
    TSettingType Type;
    int32_t Default;
};

constexpr TSetting Settings[PhotoSetting::Count] = {
    {"Removed", TSettingType::Boolean, 0},
    {"Transitions", TSettingType::Boolean, 1},
    {"SlideshowTime", TSettingType::Integer, 5},
    {"ShowInfo", TSettingType::Boolean, 0},
    {"AutoRewindVideo", TSettingType::Boolean, 0},
    {"SkipInterval", TSettingType::Integer, 30},
    {"SlideShowMode", TSettingType::Integer, 0},
    {"ErrorMessageTimeout", TSettingType::Integer, 5},
    {"StatusbarTimeout", TSettingType::Integer, 5},
    {"ThumbnailCacheSize", TSettingType::ThumbnailCacheSize, 0},
    {"TranscodedCacheSize", TSettingType::TranscodedCacheSize, 0},
    {"ImageLoadTime1", TSettingType::Integer, 500},
    {"ImageLoadTime2", TSettingType::Integer, 300},
    {"NextReadAhead", TSettingType::Integer, 3},
    {"PrevReadAhead", TSettingType::Integer, 2},
    {"SizeToleranceLimit", TSettingType::Integer, 5},
};

constexpr const char* TransitionsMarker = "IsDefaultTransitionsChanged";
constexpr const char* ThumbnailCacheFile = "ThumbnailCache.kiv";
// The media drive of the music centre, whose free space the transcoded
// images share with the thumbnail cache.
constexpr const char* MediaDriveRoot = "E:\\";

bool IsKnown(int32_t index) {
    return index >= 0 && index < PhotoSetting::Count;
}

bool IsBoolean(int32_t index) {
    return Settings[index].Type == TSettingType::Boolean;
}

// Size of the file a suite path names; 0 when it is missing or not sizable.
int64_t SuiteFileSize(const std::string& path) {
    std::string native;
    if (!Platform::ToNativePath(path, native))
        return 0;
    std::error_code error;
    const auto size = std::filesystem::file_size(native, error);
    return error ? 0 : static_cast<int64_t>(size);
}

}  // namespace

TPhotoConfigRegistryEditor::TPhotoConfigRegistryEditor() : TConfigRegistryEditor(PhotoSettingsKey) {}

std::string TPhotoConfigRegistryEditor::GetValueName(int32_t index) {
    return IsKnown(index) ? Settings[index].Name : std::string();
}

TConfigValue TPhotoConfigRegistryEditor::GetDefaultValue(int32_t index) {
    if (!IsKnown(index))
        return int32_t(0);
    switch (Settings[index].Type) {
        case TSettingType::Boolean:
            return Settings[index].Default != 0;
        case TSettingType::Integer:
            return Settings[index].Default;
        case TSettingType::ThumbnailCacheSize:
            return GetDefaultThumbnailCacheSize();
        case TSettingType::TranscodedCacheSize:
            return GetDefaultTranscodedCacheSize();
    }
    return int32_t(0);
}

void TPhotoConfigRegistryEditor::ReadValue(int32_t index, TConfigValue& value) {
    if (!IsKnown(index))
        return;
    EnsureValue(index);
    const std::string name = Settings[index].Name;
    const TConfigValue like = IsBoolean(index) ? TConfigValue(false) : TConfigValue(int32_t(0));
    try {
        value = ReadTypedValue(name, like);
    } catch (const Platform::ERegistryException& e) {
        // Only a value that is there but of another type is repaired; a store
        // that cannot be read is the caller's to hear about.
        if (!Registry().ValueExists(name))
            throw;
        DWriteLn(this, "ReadValue: \"%s\" has the wrong type (%s); repaired with its default",
                 {name, std::string(e.what())});
        value = GetDefaultValue(index);
        WriteValue(index, value);
    }
}

std::optional<TConfigValue> TPhotoConfigRegistryEditor::ReadValue(int32_t index) {
    if (!IsKnown(index))
        return std::nullopt;
    TConfigValue value;
    ReadValue(index, value);
    return value;
}

void TPhotoConfigRegistryEditor::WriteValue(int32_t index, const TConfigValue& value) {
    if (!IsKnown(index))
        return;
    if (IsBoolean(index))
        WriteTypedValue(Settings[index].Name, ConfigValueAsBool(value));
    else
        WriteTypedValue(Settings[index].Name, ConfigValueAsInteger(value));
    if (index == PhotoSetting::Transitions) {
        Registry().CreateKey(TransitionsMarker);
        Registry().WriteInteger(TransitionsMarker, 1);
    }
}

std::string TPhotoConfigRegistryEditor::GetThumbnailCacheFileName() {
    const std::string folder = GetThumbnailCacheDirectory("PHOTO");
    return folder.empty() ? std::string() : folder + ThumbnailCacheFile;
}

int32_t TPhotoConfigRegistryEditor::GetDefaultThumbnailCacheSize() {
    std::string native;
    const std::string name = GetThumbnailCacheFileName();
    if (name.empty() || !Platform::ToNativePath(name, native))
        return DefaultThumbnailCacheSize;
    // Read-only: asking for a default must not create the cache file.
    Platform::TSlotFile file;
    uint8_t header[72];
    if (!file.OpenReadOnly(native) || !file.ReadAt(0, header, sizeof header))
        return DefaultThumbnailCacheSize;
    int32_t count;
    static_assert(sizeof count == 4);
    std::copy(header + 64, header + 68, reinterpret_cast<uint8_t*>(&count));
    return count;
}

int32_t TPhotoConfigRegistryEditor::ResetThumbnailCacheSize() {
    const int32_t count = GetDefaultThumbnailCacheSize();
    if (count != 0)
        Registry().WriteInteger(Settings[PhotoSetting::ThumbnailCacheSize].Name, count);
    return count;
}

int64_t TPhotoConfigRegistryEditor::GetThumbnailCacheBudgetBytes() {
    if (!Registry().HasCurrentKey())
        return 0;
    int32_t count = 0;
    if (!Registry().TryReadInteger(Settings[PhotoSetting::ThumbnailCacheSize].Name, count))
        count = ResetThumbnailCacheSize();
    if (count <= 0)
        return 0;
    return int64_t(count) * ThumbnailItemBytes + int64_t(count) * ThumbnailIndexBytes + 72;
}

void TPhotoConfigRegistryEditor::GetLargestVideoMode(int32_t& width, int32_t& height) {
    ::GetLargestVideoMode(width, height);
}

int64_t TPhotoConfigRegistryEditor::GetTranscodedImageKBytes(int32_t width, int32_t height) {
    // Integers: 8100 x 0.6 in floating point need not be 4860 exactly, and a
    // hair above it would round up to a kilobyte more.
    const uint64_t pixels = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
    const uint64_t raw = (pixels * 4 + 1023) / 1024;
    return static_cast<int64_t>((raw * 6 + 9) / 10);
}

int32_t TPhotoConfigRegistryEditor::GetDefaultTranscodedCacheSize() {
    int64_t current = 0;
    std::string folder;
    if (Registry().TryReadString("ThumbnailCache", folder) && !folder.empty()) {
        if (folder.back() != '\\')
            folder += '\\';
        current = SuiteFileSize(folder + ThumbnailCacheFile);
    }
    const int64_t planned = GetThumbnailCacheBudgetBytes();
    uint64_t driveFree = 0;
    int64_t freeBytes = Platform::GetPathFreeSpace(MediaDriveRoot, driveFree)
                            ? static_cast<int64_t>(std::min<uint64_t>(driveFree, INT64_MAX))
                            : -1;
    if (current < planned)
        freeBytes -= planned - current;
    if (freeBytes <= 1024)
        return 0;
    const int64_t freeKBytes = freeBytes / 1024;
    int32_t width = 0, height = 0;
    GetLargestVideoMode(width, height);
    const int64_t perImage = GetTranscodedImageKBytes(width, height);
    int64_t capacity;
    if (freeKBytes > MaxTranscodedCacheSize * perImage)
        capacity = MaxTranscodedCacheSize;
    else
        capacity = (freeKBytes + perImage - 1) / perImage;
    return static_cast<int32_t>(std::clamp<int64_t>(capacity, 0, MaxTranscodedCacheSize));
}
