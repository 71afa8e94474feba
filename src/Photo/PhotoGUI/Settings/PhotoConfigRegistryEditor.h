#pragma once
// Unit PhotoConfigRegistryEditor: TPhotoConfigRegistryEditor, the one place
// that knows the photo browser's sixteen settings under the current user's
// key Software\Arvelon\KivPlayer\Photo: their value names, types and
// defaults. Readers make an editor, read or write by index and free it;
// nothing is cached.
//
// A value comes into being at its first read (EnsureValue) with its default
// at that moment; the two defaults computed from the disk (the thumbnail and
// transcoded-image cache sizes) are therefore fixed by the first read.
// A stored value of the wrong registry type is repaired: ReadValue logs it,
// writes the default over it and answers the default.
//
// Thread: one thread at a time, as every registry editor.

#include <cstdint>
#include <optional>
#include <string>

#include "Browser/Pages/ConfigRegistryEditor.h"

// The photo browser's settings key under HKEY_CURRENT_USER.
extern const char* const PhotoSettingsKey;

// The settings' indexes, as the editor's operations take them.
namespace PhotoSetting {
inline constexpr int32_t Removed = 0;  // reserved; read and written by nobody
inline constexpr int32_t Transitions = 1;
inline constexpr int32_t SlideshowTime = 2;  // seconds
inline constexpr int32_t ShowInfo = 3;
inline constexpr int32_t AutoRewindVideo = 4;
inline constexpr int32_t SkipInterval = 5;  // seconds
inline constexpr int32_t SlideShowMode = 6;
inline constexpr int32_t ErrorMessageTimeout = 7;  // seconds
inline constexpr int32_t StatusbarTimeout = 8;     // seconds
inline constexpr int32_t ThumbnailCacheSize = 9;   // thumbnails
inline constexpr int32_t TranscodedCacheSize = 10;
inline constexpr int32_t ImageLoadTime1 = 11;  // milliseconds
inline constexpr int32_t ImageLoadTime2 = 12;  // milliseconds
inline constexpr int32_t NextReadAhead = 13;
inline constexpr int32_t PrevReadAhead = 14;
inline constexpr int32_t SizeToleranceLimit = 15;
inline constexpr int32_t Count = 16;
}  // namespace PhotoSetting

class TPhotoConfigRegistryEditor : public TConfigRegistryEditor {
public:
    // Bytes of one thumbnail slot and of index allowed per slot: what a
    // thumbnail cache of n items takes on the disk is n x (10232 + 900) + 72.
    static constexpr int64_t ThumbnailItemBytes = 10232;
    static constexpr int64_t ThumbnailIndexBytes = 900;
    static constexpr int32_t DefaultThumbnailCacheSize = 5000;
    static constexpr int32_t MaxTranscodedCacheSize = 1000;

    // Opens (creating) the photo key.
    TPhotoConfigRegistryEditor();

    // EnsureValue, then the stored value as a Boolean or an integer; an index
    // outside 0..15 leaves value as it is.
    void ReadValue(int32_t index, TConfigValue& value) override;
    // The same; no value for an index outside 0..15 (nothing is written).
    std::optional<TConfigValue> ReadValue(int32_t index);
    // "" outside 0..15.
    std::string GetValueName(int32_t index) override;
    // The base's name for GetDefaultValue.
    TConfigValue GetDefault(int32_t index) override { return GetDefaultValue(index); }
    // The default of the index (computed for 9 and 10); 0 outside 0..15.
    TConfigValue GetDefaultValue(int32_t index);
    // Writes the value converted to the index's type; nothing outside 0..15.
    // Writing index 1 also records "IsDefaultTransitionsChanged" (a subkey and
    // the integer value 1) under the photo key.
    void WriteValue(int32_t index, const TConfigValue& value) override;

    // The photo thumbnail cache folder and "ThumbnailCache.kiv"; "" when the
    // program has no thumbnail cache folder.
    static std::string GetThumbnailCacheFileName();
    // The item count recorded in the thumbnail cache file's header; 5000 when
    // there is no file or no whole header. The file is opened read-only and
    // never created.
    int32_t GetDefaultThumbnailCacheSize();
    // How many transcoded images fit into the free space of drive E: once the
    // thumbnail cache has its full size; 0..1000.
    int32_t GetDefaultTranscodedCacheSize();
    // The bytes the thumbnail cache takes at its configured size; 0 when the
    // size is 0 or less or the key could not be opened. A size that is
    // missing or not an integer is set afresh (ResetThumbnailCacheSize).
    int64_t GetThumbnailCacheBudgetBytes();
    // Writes GetDefaultThumbnailCacheSize as "ThumbnailCacheSize" when it is
    // not 0; answers it.
    int32_t ResetThumbnailCacheSize();
    // The largest width and height of the player's video modes (VideoModes.h).
    static void GetLargestVideoMode(int32_t& width, int32_t& height);
    // Kilobytes of one transcoded image at width x height: 4 bytes a pixel,
    // compressed to 60 %, both steps rounded up.
    static int64_t GetTranscodedImageKBytes(int32_t width, int32_t height);
};
