#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Settings/PhotoConfigRegistryEditor.h"
#include "Photo/PhotoGUI/Settings/VideoModes.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/SlotFile.h"

namespace {

constexpr int64_t TenGigabytes = 10ll << 30;

Platform::TRegistry& PhotoKey(Platform::TRegistry& registry) {
    registry.OpenKey(std::string("\\") + PhotoSettingsKey, true);
    return registry;
}

void WriteVideoModes(const std::vector<int32_t>& sizes, size_t bytes = 108) {
    std::vector<uint8_t> value(bytes, 0);
    for (size_t i = 0; i < sizes.size() / 2; ++i) {
        if ((i + 1) * 36 > bytes)
            break;
        std::memcpy(&value[i * 36], &sizes[2 * i], 4);
        std::memcpy(&value[i * 36 + 4], &sizes[2 * i + 1], 4);
    }
    Platform::TRegistry registry;
    registry.OpenKey(std::string("\\") + NavigatorKey, true);
    registry.WriteBinaryData("VideoModes", value.data(), static_cast<int>(value.size()));
}

}  // namespace

class PhotoSettingsTest : public KivTest {
protected:
    void TearDown() override {
        Platform::SetFreeSpaceOverride('E', -1);
        KivTest::TearDown();
    }
};

// Every fixed setting reads its default, as its type, and is then stored.
TEST_F(PhotoSettingsTest, MissingValuesReadAndStoreTheirDefaults) {
    struct TCase {
        int32_t Index;
        const char* Name;
        TConfigValue Default;
    } cases[] = {
        {0, "Removed", false},       {1, "Transitions", true},      {2, "SlideshowTime", 5},
        {3, "ShowInfo", false},      {4, "AutoRewindVideo", false}, {5, "SkipInterval", 30},
        {6, "SlideShowMode", 0},     {7, "ErrorMessageTimeout", 5}, {8, "StatusbarTimeout", 5},
        {11, "ImageLoadTime1", 500}, {12, "ImageLoadTime2", 300},   {13, "NextReadAhead", 3},
        {14, "PrevReadAhead", 2},    {15, "SizeToleranceLimit", 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPhotoConfigRegistryEditor editor;
        EXPECT_EQ(editor.GetValueName(c.Index), c.Name);
        EXPECT_EQ(editor.ReadValue(c.Index), std::optional<TConfigValue>(c.Default));
        Platform::TRegistry registry;
        EXPECT_EQ(PhotoKey(registry).ReadInteger(c.Name), ConfigValueAsInteger(c.Default));
    }
}

// A fresh profile gets "SlideshowTime" = 5 at the first read only; a later
// editor finds the stored value and leaves it.
TEST_F(PhotoSettingsTest, DefaultIsWrittenOnceAtTheFirstRead) {
    {
        TPhotoConfigRegistryEditor editor;
        Platform::TRegistry registry;
        EXPECT_FALSE(PhotoKey(registry).ValueExists("SlideshowTime"));
        EXPECT_EQ(editor.ReadValue(PhotoSetting::SlideshowTime), std::optional<TConfigValue>(int32_t(5)));
    }
    Platform::TRegistry registry;
    PhotoKey(registry).WriteInteger("SlideshowTime", 9);
    TPhotoConfigRegistryEditor editor;
    EXPECT_EQ(editor.ReadValue(PhotoSetting::SlideshowTime), std::optional<TConfigValue>(int32_t(9)));
}

TEST_F(PhotoSettingsTest, IndexOutsideTheTableReadsNothingAndWritesNothing) {
    TPhotoConfigRegistryEditor editor;
    for (int32_t index : {16, -1}) {
        EXPECT_EQ(editor.ReadValue(index), std::nullopt);
        EXPECT_EQ(editor.GetValueName(index), "");
        TConfigValue untouched = std::string("kept");
        editor.ReadValue(index, untouched);
        EXPECT_EQ(untouched, TConfigValue(std::string("kept")));
        editor.WriteValue(index, int32_t(3));
    }
    Platform::TRegistry registry;
    EXPECT_TRUE(PhotoKey(registry).GetValueNames().empty());
}

// Only a write of "Transitions" leaves the marker (subkey and value).
TEST_F(PhotoSettingsTest, WritingTransitionsLeavesTheMarker) {
    TPhotoConfigRegistryEditor editor;
    editor.WriteValue(PhotoSetting::SlideshowTime, int32_t(7));
    editor.WriteValue(PhotoSetting::ShowInfo, true);
    {
        Platform::TRegistry registry;
        EXPECT_FALSE(PhotoKey(registry).ValueExists("IsDefaultTransitionsChanged"));
        EXPECT_FALSE(registry.KeyExists("IsDefaultTransitionsChanged"));
    }
    editor.WriteValue(PhotoSetting::Transitions, false);
    Platform::TRegistry registry;
    EXPECT_EQ(PhotoKey(registry).ReadInteger("IsDefaultTransitionsChanged"), 1);
    EXPECT_TRUE(registry.KeyExists("IsDefaultTransitionsChanged"));
    EXPECT_EQ(registry.ReadInteger("Transitions"), 0);
    EXPECT_EQ(editor.ReadValue(PhotoSetting::Transitions), std::optional<TConfigValue>(false));
}

// A value of the wrong type is repaired with its default, which is answered.
TEST_F(PhotoSettingsTest, ValueOfTheWrongTypeIsRepairedWithItsDefault) {
    {
        Platform::TRegistry registry;
        PhotoKey(registry).WriteString("SlideshowTime", "fast");
        registry.WriteString("ShowInfo", "yes");
    }
    TPhotoConfigRegistryEditor editor;
    EXPECT_EQ(editor.ReadValue(PhotoSetting::SlideshowTime), std::optional<TConfigValue>(int32_t(5)));
    EXPECT_EQ(editor.ReadValue(PhotoSetting::ShowInfo), std::optional<TConfigValue>(false));
    Platform::TRegistry registry;
    EXPECT_EQ(PhotoKey(registry).GetDataType("SlideshowTime"), Platform::TRegDataType::rdInteger);
    EXPECT_EQ(registry.ReadInteger("SlideshowTime"), 5);
}

// The thumbnail cache's default is the count in its header, read without
// creating the file.
TEST_F(PhotoSettingsTest, ThumbnailCacheDefaultComesFromTheFileHeader) {
    SetProductType(1);
    const std::string name = TPhotoConfigRegistryEditor::GetThumbnailCacheFileName();
    ASSERT_EQ(name, "E:\\Cache\\PhotoThumbnailCache\\ThumbnailCache.kiv");
    std::string native;
    ASSERT_TRUE(Platform::ToNativePath(name, native));
    TPhotoConfigRegistryEditor editor;
    EXPECT_EQ(editor.GetDefaultThumbnailCacheSize(), 5000);
    EXPECT_FALSE(KivTestSupport::FileExists(native));

    std::string header(72, '\0');
    header.replace(0, 17, "KivFileCache 0.92");
    const uint32_t count = 8000;
    std::memcpy(&header[64], &count, 4);
    KivTestSupport::WriteFile(native, header);
    EXPECT_EQ(editor.GetDefaultThumbnailCacheSize(), 8000);
    EXPECT_EQ(editor.ReadValue(PhotoSetting::ThumbnailCacheSize), std::optional<TConfigValue>(int32_t(8000)));

    KivTestSupport::WriteFile(native, header.substr(0, 71));
    EXPECT_EQ(editor.GetDefaultThumbnailCacheSize(), 5000);
}

TEST_F(PhotoSettingsTest, TranscodedImageKilobytesRoundUpTwice) {
    struct TCase {
        int32_t Width, Height;
        int64_t KBytes;
    } cases[] = {{1920, 1080, 4860}, {0, 0, 0}, {1, 1, 1}, {640, 480, 720}, {-5, 100, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(TPhotoConfigRegistryEditor::GetTranscodedImageKBytes(c.Width, c.Height), c.KBytes)
            << c.Width << "x" << c.Height;
}

// The transcoded-image cache's default from drive E:'s free space, the
// thumbnail cache's planned size and the largest video mode.
TEST_F(PhotoSettingsTest, TranscodedCacheDefaultFromFreeSpaceAndVideoModes) {
    struct TCase {
        const char* Name;
        bool DriveE;
        int64_t FreeBytes;  // -1: the real free space
        std::vector<int32_t> Modes;
        int32_t Expected;
    } cases[] = {
        {"10 GB free at 1920 x 1080", true, TenGigabytes, {800, 600, 1920, 1080, 1280, 720}, 1000},
        {"no video modes", true, TenGigabytes, {}, 1000},
        {"drive E: missing", false, -1, {1920, 1080}, 0},
        // The thumbnail budget of 5000 x 11132 + 72 is taken first; what is
        // left holds 10 images of 4860 KB, and a part of one counts as one.
        {"room for ten", true, 5000ll * 11132 + 72 + 10 * 4860 * 1024 - 1, {1920, 1080}, 10},
        {"nothing left after the thumbnails", true, 5000ll * 11132 + 72 + 1024, {1920, 1080}, 0},
    };
    const std::string drives = std::getenv("KIV_DRIVES");
    const std::string driveC = drives.substr(0, drives.find(';'));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        setenv("KIV_DRIVES", (c.DriveE ? drives : driveC).c_str(), 1);
        Platform::ReloadDriveTable();
        Platform::SetFreeSpaceOverride('E', c.FreeBytes);
        {
            Platform::TRegistry registry;
            registry.DeleteKey(std::string("\\") + NavigatorKey);
            PhotoKey(registry).DeleteValue("ThumbnailCacheSize");
        }
        if (!c.Modes.empty())
            WriteVideoModes(c.Modes);
        TPhotoConfigRegistryEditor editor;
        EXPECT_EQ(editor.GetDefaultTranscodedCacheSize(), c.Expected);
        // The thumbnail size it planned with is now recorded.
        Platform::TRegistry registry;
        EXPECT_EQ(PhotoKey(registry).ReadInteger("ThumbnailCacheSize"), 5000);
    }
}

// The navigator's modes: a longer value gives its first three records, a
// shorter one the records it covers; another type counts as missing.
TEST_F(PhotoSettingsTest, VideoModesReaderTakesThreeRecordsAndRefusesOtherTypes) {
    int32_t width = -1, height = -1;
    GetLargestVideoMode(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // Four records: the fourth, larger one is not read.
    std::vector<uint8_t> value(144, 0);
    const int32_t sizes[] = {800, 600, 1024, 768, 640, 1200, 4000, 3000};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&value[i * 36], &sizes[2 * i], 4);
        std::memcpy(&value[i * 36 + 4], &sizes[2 * i + 1], 4);
    }
    Platform::TRegistry registry;
    registry.OpenKey(std::string("\\") + NavigatorKey, true);
    registry.WriteBinaryData("VideoModes", value.data(), static_cast<int>(value.size()));
    TVideoModes modes;
    EXPECT_TRUE(ReadVideoModes(modes));
    EXPECT_EQ(modes[2].Width, 640);
    TPhotoConfigRegistryEditor::GetLargestVideoMode(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 1200);

    WriteVideoModes({1280, 720}, 40);
    EXPECT_TRUE(ReadVideoModes(modes));
    EXPECT_EQ(modes[0].Width, 1280);
    EXPECT_EQ(modes[1].Width, 0);
    EXPECT_EQ(modes[1].Height, 0);

    registry.WriteString("VideoModes", "1920x1080");
    EXPECT_FALSE(ReadVideoModes(modes));
    GetLargestVideoMode(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}
