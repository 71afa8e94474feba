// KivPlayer's settings routines on the test's own registry store.

#include <gtest/gtest.h>

#include <cstdlib>

#include "KivTest.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Player/App/PlayerRegistry.h"

class PlayerRegistryTest : public KivTest {};

TEST_F(PlayerRegistryTest, ReadingAMissingKeyCreatesOnlyTheVendorKey) {
    EXPECT_EQ(ReadPlayerString("Skin"), "");
    uint8_t byte = 9;
    EXPECT_FALSE(ReadPlayerBinary("Blob", &byte, 1));
    bool value = true;
    EXPECT_FALSE(ReadPlayerBool("KeyboardHook", value));
    EXPECT_FALSE(DeletePlayerValue("Skin"));
    Platform::TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("\\Software\\Arvelon"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Arvelon\\KivPlayer"));
    EXPECT_EQ(byte, 9);
    EXPECT_TRUE(value);
}

// Binary values read back only at their exact size; Booleans are one byte.
TEST_F(PlayerRegistryTest, BinaryValuesAndBooleans) {
    const uint8_t blob[4] = {1, 2, 3, 4};
    ASSERT_TRUE(WritePlayerBinary("SourceConfig", blob, 4));
    ASSERT_TRUE(WritePlayerBool("KeyboardHook", false));
    ASSERT_TRUE(WritePlayerBool("AutoHide", true));

    uint8_t read[4] = {};
    EXPECT_TRUE(ReadPlayerBinary("SourceConfig", read, 4));
    EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(blob, blob + 4));
    struct TCase {
        const char* Name;
        int Size;
        bool Expected;
    };
    const TCase cases[] = {
        {"SourceConfig", 3, false}, {"SourceConfig", 5, false}, {"KeyboardHook", 4, false},
        {"KeyboardHook", 1, true},  {"Missing", 1, false},      {"SourceConfig", -1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " size " + std::to_string(c.Size));
        uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(ReadPlayerBinary(c.Name, buffer, c.Size), c.Expected);
        if (!c.Expected) {
            EXPECT_EQ(buffer[0], 0xEE) << "a failed read leaves the buffer alone";
        }
    }

    bool value = true;
    EXPECT_TRUE(ReadPlayerBool("KeyboardHook", value));
    EXPECT_FALSE(value);
    EXPECT_TRUE(ReadPlayerBool("AutoHide", value));
    EXPECT_TRUE(value);
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivPlayer", false));
    EXPECT_EQ(reg.GetDataType("AutoHide"), Platform::TRegDataType::rdBinary);
    EXPECT_EQ(reg.ReadBinary("AutoHide"), std::vector<uint8_t>{1});
    // A value of another type is no Boolean of ours, and no string is read from a blob.
    reg.WriteInteger("Counted", 1);
    EXPECT_FALSE(ReadPlayerBool("Counted", value));
    EXPECT_EQ(ReadPlayerString("SourceConfig"), "");

    reg.WriteString("Skin", "Dark");
    EXPECT_EQ(ReadPlayerString("skin"), "Dark");
    EXPECT_TRUE(DeletePlayerValue("Skin"));
    EXPECT_FALSE(DeletePlayerValue("Skin"));
    EXPECT_EQ(ReadPlayerString("Skin"), "");
}

TEST_F(PlayerRegistryTest, TheDataFolderIsTheFirstSharedDataFolder) {
    struct TCase {
        const char* DataDirs;
        std::string Expected;
    };
    const TCase cases[] = {
        {"/opt/share:/usr/share", "C:\\opt\\share\\Arvelon\\KivPlayer"},
        {"relative/share:/srv/data/", "C:\\srv\\data\\Arvelon\\KivPlayer"},
        {"", "C:\\usr\\local\\share\\Arvelon\\KivPlayer"},
        {"relative", ""},
    };
    // The test's drive table maps only its own folders; give / a drive.
    setenv("KIV_DRIVES", "C=/", 1);
    Platform::ReloadDriveTable();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.DataDirs);
        setenv("XDG_DATA_DIRS", c.DataDirs, 1);
        EXPECT_EQ(GetPlayerDataFolder(), c.Expected);
    }
}

TEST_F(PlayerRegistryTest, RemoveNativeMediaPlayerDeletesOnlyItsEntry) {
    const std::string players = "\\Software\\Microsoft\\Keyboard\\Native Media Players";
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.CreateKey(players + "\\KivPlayer"));
    ASSERT_TRUE(reg.CreateKey(players + "\\Other"));
    EXPECT_TRUE(RemoveNativeMediaPlayer("KivPlayer"));
    EXPECT_FALSE(RemoveNativeMediaPlayer("KivPlayer"));
    EXPECT_FALSE(RemoveNativeMediaPlayer(""));
    EXPECT_FALSE(RemoveNativeMediaPlayer("Other\\..\\"));
    EXPECT_FALSE(reg.KeyExists(players + "\\KivPlayer"));
    EXPECT_TRUE(reg.KeyExists(players + "\\Other"));
}
