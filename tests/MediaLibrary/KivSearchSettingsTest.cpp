#include "MediaLibrary/KivSearchSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"

namespace {

// A user whose home and application data lie on drive C: of the test's drive
// table, with a pictures folder, and the settings unit started for a kind.
class KivSearchSettingsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        std::string home = DriveC() + "/home/ann";
        std::filesystem::create_directories(home + "/Pictures");
        std::filesystem::create_directories(home + "/Music");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (DriveC() + "/Users/u/AppData/Roaming").c_str(), 1);
    }

    static std::string PlayerValue(const std::string& key, const std::string& name) {
        Platform::TRegistry reg;
        return reg.OpenKeyReadOnly(key) ? reg.ReadString(name) : std::string("<no key>");
    }

    static std::vector<std::string> Items(const TStrings& list) {
        std::vector<std::string> items;
        for (int i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
        return items;
    }

    static void SetAdditionalPaths(const std::string& kindKey, const std::string& commaText) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivPlayer\\" + kindKey, true));
        reg.WriteString("AdditionalSearchPaths", commaText);
    }
};

TEST_F(KivSearchSettingsTest, DatabaseFoldersDefaultToAppDataAndAreRecorded) {
    const std::string base = "C:\\Users\\u\\AppData\\Roaming\\KivMediaDatabase";
    EXPECT_EQ(GetAppDataDatabaseFolder(), base);
    EXPECT_EQ(GetDatabaseDirectory("PHOTO"), base + "\\Photo\\");
    EXPECT_EQ(PlayerValue("\\Software\\Arvelon\\KivPlayer", "Database"), base);
    EXPECT_TRUE(std::filesystem::is_directory(DriveC() + "/Users/u/AppData/Roaming/KivMediaDatabase/Photo"));

    struct Case {
        const char* Kind;
        std::string Folder;
    };
    const Case cases[] = {
        {"Q.TUNES", base + "\\"},        {"ZOVAV", base + "\\"},        {"VORU", base + "\\"},
        {"WEB", base + "\\Web\\"},       {"VIDEO", base + "\\Video\\"}, {"q.waves", base + "\\Q.Waves\\"},
        {"SYNCDB", base + "\\SyncDB\\"}, {"photo", base + "\\Photo\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetDatabaseDirectory(c.Kind), c.Folder) << c.Kind;

    // A recorded folder wins over the default.
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
    reg.WriteString("Database", "C:\\Media\\Db");
    EXPECT_EQ(GetDatabaseDirectory("PHOTO"), "C:\\Media\\Db\\Photo\\");
    EXPECT_TRUE(std::filesystem::is_directory(DriveC() + "/Media/Db/Photo"));
}

TEST_F(KivSearchSettingsTest, ProgramsAndKinds) {
    EXPECT_EQ(KindFromProgram("KivPhoto.exe"), "PHOTO");
    EXPECT_EQ(KindFromProgram("kivnetmusic.EXE"), "Q.TUNES");
    EXPECT_EQ(KindFromProgram("KivNetRadio.exe"), "Q.WAVES");
    EXPECT_EQ(KindFromProgram("KivVoRu.exe"), "VORU");
    EXPECT_EQ(KindFromProgram("KivWeb.exe"), "ZOVAV");
    EXPECT_EQ(KindFromProgram("KivVideo.exe"), "VIDEO");
    EXPECT_EQ(KindFromProgram("KivTray.exe"), "");
    // The test program serves no kind: no settings file.
    InitializeKivSearchUtils();
    EXPECT_EQ(GetSettingsFileName(), "");
    EXPECT_FALSE(GetList(skRoots, *std::make_unique<TStringList>()));
}

TEST_F(KivSearchSettingsTest, SearchRootsFollowTheProductType) {
    struct Case {
        uint8_t ProductType;
        const char* Kind;
        std::vector<std::string> Roots;
        std::vector<std::string> GreyDrives;
    };
    const Case cases[] = {
        {0, "PHOTO", {"C:\\Extra\\", "C:\\home\\ann\\Pictures\\"}, {"C:\\"}},
        {1,
         "PHOTO",
         {"C:\\Extra\\", "C:\\home\\ann\\Pictures\\Old\\", "E:\\zq-share\\Photo\\"},
         {"C:\\", "E:\\"}},
        {2, "PHOTO", {"C:\\Extra\\", "C:\\home\\ann\\Pictures\\", "E:\\zq-share\\Photo\\"}, {"C:\\", "E:\\"}},
        {2, "Q.TUNES", {"C:\\home\\ann\\Music\\", "E:\\zq-share\\Music\\"}, {"C:\\", "E:\\"}},
        {1, "VIDEO", {"E:\\zq-share\\Video\\"}, {"E:\\"}},
    };
    // Inside the pictures root (when that is one): redundant. Empty items are passed over.
    SetAdditionalPaths("Photo", "C:\\Extra,,C:\\home\\ann\\Pictures\\Old");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "product type " << int(c.ProductType) << " " << c.Kind);
        SetProductType(c.ProductType);
        std::filesystem::remove_all(DriveC() + "/Users");
        InitializeKivSearchUtils(c.Kind);
        EXPECT_EQ(GetSearchKind(), c.Kind);
        auto roots = std::make_unique<TStringList>();
        ASSERT_TRUE(GetList(skRoots, *roots));
        EXPECT_EQ(Items(*roots), c.Roots);
        auto grey = std::make_unique<TStringList>();
        GetList(skGreyDrives, *grey);
        EXPECT_EQ(Items(*grey), c.GreyDrives);
        auto version = std::make_unique<TStringList>();
        GetList(skVersion, *version);
        EXPECT_EQ(Items(*version), std::vector<std::string>{"Searchinfomation v1.0"});
    }
}

TEST_F(KivSearchSettingsTest, ASecondStartAddsNoDuplicateAndKeepsOtherKeys) {
    SetProductType(2);
    InitializeKivSearchUtils("PHOTO");
    auto masks = std::make_unique<TStringList>();
    masks->Add("*.jpg");
    ASSERT_TRUE(SetList(skMasks, *masks));
    InitializeKivSearchUtils("PHOTO");
    auto roots = std::make_unique<TStringList>();
    GetList(skRoots, *roots);
    EXPECT_EQ(roots->Count(), 2);
    auto check = std::make_unique<TStringList>();
    GetList(skMasks, *check);
    EXPECT_EQ(Items(*check), std::vector<std::string>{"*.jpg"});
}

TEST_F(KivSearchSettingsTest, ListsComeBackSortedExceptLastPlayed) {
    SetProductType(0);
    InitializeKivSearchUtils("PHOTO");
    auto list = std::make_unique<TStringList>();
    for (const char* s : {"b", "C", "a"}) list->Add(s);
    ASSERT_TRUE(SetList(skLastPlayed, *list));
    ASSERT_TRUE(SetList(skRandom, *list));
    auto got = std::make_unique<TStringList>();
    got->SetSorted(true);
    GetList(skLastPlayed, *got);
    EXPECT_EQ(Items(*got), (std::vector<std::string>{"b", "C", "a"}));
    GetList(skRandom, *got);
    EXPECT_EQ(Items(*got), (std::vector<std::string>{"a", "b", "C"}));

    TKivSearchSettings settings;
    settings.LoadGreyDrives();
    EXPECT_EQ(Items(settings.GreyDrives()), std::vector<std::string>{"C:\\"});
    settings.GreyDrives().Add("F:\\");
    ASSERT_TRUE(settings.SaveGreyDrives());
    TKivSearchSettings again;
    again.LoadGreyDrives();
    EXPECT_EQ(Items(again.GreyDrives()), (std::vector<std::string>{"C:\\", "F:\\"}));
}

TEST_F(KivSearchSettingsTest, ThumbnailCacheOnlyOnTheMusicCentreAndItsDefaultIsRecorded) {
    SetProductType(2);
    EXPECT_EQ(GetThumbnailCacheDirectory("PHOTO"), "");
    SetProductType(1);
    EXPECT_EQ(GetThumbnailCacheDirectory("PHOTO"), "E:\\Cache\\PhotoThumbnailCache\\");
    EXPECT_EQ(PlayerValue("\\Software\\Arvelon\\KivPlayer\\Photo", "ThumbnailCache"),
              "E:\\Cache\\PhotoThumbnailCache");
    EXPECT_TRUE(std::filesystem::is_directory(DriveE() + "/Cache/PhotoThumbnailCache"));
    EXPECT_EQ(GetThumbnailCacheDirectory("Q.TUNES"), "E:\\Cache\\AlbumThumbnailCache\\");
    EXPECT_EQ(PlayerValue("\\Software\\Arvelon\\KivPlayer\\Q.Tunes", "ThumbnailCache"),
              "E:\\Cache\\AlbumThumbnailCache");
    EXPECT_EQ(GetThumbnailCacheDirectory("VIDEO"), "");

    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivPlayer\\Photo", true));
    reg.WriteString("ThumbnailCache", "C:\\Thumbs");
    EXPECT_EQ(GetThumbnailCacheDirectory("PHOTO"), "C:\\Thumbs\\");
}

TEST_F(KivSearchSettingsTest, DateTimeKeysHoldTheEightBytes) {
    for (double t : {0.0, 39569.5, -1.25, 2958465.99999}) {
        std::string key = DateTimeToKeyString(t);
        EXPECT_EQ(key.size(), 8u);
        EXPECT_EQ(KeyStringToDateTime(key), t);
        EXPECT_EQ(KeyStringToDateTime(key + "tail"), t);
    }
    EXPECT_EQ(KeyStringToDateTime("short"), 0.0);
}

}  // namespace
