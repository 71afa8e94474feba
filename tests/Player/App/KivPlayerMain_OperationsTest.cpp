// KivPlayer's start-up operations on the test's own registry store and drive
// C: the update notice's record, the client migration's condition, the
// compatibility layers and the emptying of the database folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Registry/Registry.h"
#include "Player/App/KivPlayerMain.h"

namespace fs = std::filesystem;

namespace {

class KivPlayerStartUpTest : public KivTest {
protected:
    void SetVersion(int major, int minor, int bugfix, int build) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Arvelon\\KivPlayer", true));
        reg.WriteInteger("dwMajorVersion", major);
        reg.WriteInteger("dwMinorVersion", minor);
        reg.WriteInteger("dwBugfixVersion", bugfix);
        reg.WriteInteger("dwBuildVersion", build);
    }
    void SetNotice(const char* previous, bool doNotShowAgain) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(UpdateNotificationKey, true));
        reg.WriteString("PreviousVersion", previous);
        reg.WriteBool("DoNotShowAgain", doNotShowAgain);
    }
    std::string Previous() {
        Platform::TRegistry reg;
        return reg.OpenKey(UpdateNotificationKey, false) ? reg.ReadString("PreviousVersion") : "<none>";
    }
    bool DoNotShowAgain() {
        Platform::TRegistry reg;
        return reg.OpenKey(UpdateNotificationKey, false) && reg.ReadBool("DoNotShowAgain");
    }
    static void Touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        KivTestSupport::WriteFile(path.string(), "x");
    }
};

TEST_F(KivPlayerStartUpTest, TheUpdateNoticeIsDueAfterAVersionChangeAndWhileNotSwitchedOff) {
    SetVersion(5, 1, 0, 12);
    EXPECT_EQ(InstalledVersionText(), "5.1.0.12");
    // First run: the version is recorded and nothing is shown.
    EXPECT_FALSE(IsUpdateNoticeDue());
    EXPECT_EQ(Previous(), "5.1.0.12");
    EXPECT_TRUE(DoNotShowAgain());
    EXPECT_FALSE(IsUpdateNoticeDue());

    struct TCase {
        const char* Previous;
        bool DoNotShowAgain;
        bool Due;
        bool DoNotShowAfter;
    };
    const TCase cases[] = {
        {"5.1.0.12", false, true, false},   // same version, not switched off: due on every start
        {"5.1.0.12", true, false, true},    // same version, switched off
        {"5.1.0.11", true, true, false},    // a new version resets the switch
        {"5.1.0.12 ", false, true, false},  // texts are compared exactly
    };
    for (const TCase& c : cases) {
        SetNotice(c.Previous, c.DoNotShowAgain);
        EXPECT_EQ(IsUpdateNoticeDue(), c.Due) << c.Previous << " " << c.DoNotShowAgain;
        EXPECT_EQ(Previous(), "5.1.0.12");
        EXPECT_EQ(DoNotShowAgain(), c.DoNotShowAfter) << c.Previous;
    }
    // Without the version key the current version is empty: a change.
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Arvelon\\KivPlayer", false));
        for (const char* name : {"dwMajorVersion", "dwMinorVersion", "dwBugfixVersion", "dwBuildVersion"})
            reg.DeleteValue(name);
    }
    EXPECT_TRUE(IsUpdateNoticeDue());
    EXPECT_EQ(Previous(), "");
    // Due, but the notifier is not beside the test program: logged, no start.
    SetNotice("old", false);
    EXPECT_TRUE(ShowUpdateNotice(true));
}

TEST_F(KivPlayerStartUpTest, MigrationOnlyWithTheClientKeyAndProductTypeTwo) {
    struct TCase {
        bool Client;
        uint8_t ProductType;
        bool Migrate;
    };
    for (const TCase& c :
         {TCase{false, 2, false}, TCase{true, 0, false}, TCase{true, 1, false}, TCase{true, 2, true}}) {
        Platform::TRegistry reg;
        reg.DeleteKey("\\Software\\Arvelon\\KivClient");
        if (c.Client) {
            ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivClient", true));
            reg.WriteBool("KivClientExists", true);
        }
        SetProductType(c.ProductType);
        EXPECT_EQ(NeedsClientMigration(), c.Migrate) << c.Client << " " << int(c.ProductType);
    }
    // The migration makes the installation stand-alone: no second migration.
    MigrateClientInstallation();
    EXPECT_EQ(ProductType(), 0);
    EXPECT_FALSE(NeedsClientMigration());
    EXPECT_FALSE(IsClientNoticeShown());
}

TEST_F(KivPlayerStartUpTest, OnlyCompatibilityLayersNamingKivInThatCaseGo) {
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(CompatibilityLayersKey, true));
        reg.WriteString("C:\\Program Files\\Arvelon\\KivPlayer.exe", "WINXPSP3");
        reg.WriteString("C:\\tools\\kivlike.exe", "WIN98");
        reg.WriteString("C:\\other\\app.exe", "WIN98");
    }
    EXPECT_TRUE(RemoveCompatibilityLayers());
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(CompatibilityLayersKey, false));
    EXPECT_FALSE(reg.ValueExists("C:\\Program Files\\Arvelon\\KivPlayer.exe"));
    EXPECT_TRUE(reg.ValueExists("C:\\tools\\kivlike.exe"));
    EXPECT_TRUE(reg.ValueExists("C:\\other\\app.exe"));
    EXPECT_FALSE(RemoveCompatibilityLayers());
    EXPECT_FALSE(IsUserAnAdmin());
}

TEST_F(KivPlayerStartUpTest, EmptyingTheDatabaseFoldersSparesTheUsersOwnFilesInTheRoot) {
    const fs::path root = fs::path(DriveC()) / "Music DB";
    for (const char* sub : {"Q.Waves/Backup", "Q.Waves", "Photo/Backup", "Photo", "SyncDB",
                            "KivVoRu DB/Backup", "Transcode", "MusicCover", "Backup"})
        Touch(root / sub / "file.dat");
    fs::create_directories(root / "Q.Waves" / "Favorites");
    fs::create_directories(root / "Photo" / "Favorites");
    Touch(root / "Database.sqlite");
    Touch(root / "Database.sqlite-wal");
    Touch(root / "SyncDB.KIV");
    Touch(root / "lastplayed.kiv");
    Touch(root / "My letter.txt");
    Touch(root / "Holiday" / "photo.jpg");
    fs::create_directories(root / "Favorites");

    EmptyDatabaseFolders("C:\\Music DB\\");

    // The suite's folders are gone, files and all, deepest first.
    for (const char* sub :
         {"Q.Waves", "Photo", "SyncDB", "KivVoRu DB", "Transcode", "MusicCover", "Backup", "Favorites"})
        EXPECT_FALSE(fs::exists(root / sub)) << sub;
    // In the root only the database's own files went.
    EXPECT_FALSE(fs::exists(root / "Database.sqlite"));
    EXPECT_FALSE(fs::exists(root / "Database.sqlite-wal"));
    EXPECT_FALSE(fs::exists(root / "SyncDB.KIV"));
    EXPECT_FALSE(fs::exists(root / "lastplayed.kiv"));
    EXPECT_TRUE(fs::exists(root / "My letter.txt"));
    EXPECT_TRUE(fs::exists(root / "Holiday" / "photo.jpg"));
    EXPECT_TRUE(fs::is_directory(root));

    // Once the user's files are gone too, the root goes.
    fs::remove(root / "My letter.txt");
    fs::remove_all(root / "Holiday");
    EmptyDatabaseFolders("C:\\Music DB");
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(KivPlayerStartUpTest, TheDefaultDatabaseFolderAndTheMusicFolderAreDrivePaths) {
    setenv("XDG_DATA_HOME", (DriveC() + "/data").c_str(), 1);
    fs::create_directories(DriveC() + "/data");
    std::string folder;
    GetDefaultDatabaseFolder(folder);
    EXPECT_EQ(folder, "C:\\data\\KivMediaDatabase");
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(ShellFoldersKey, true));
        reg.WriteString("My Music", "C:\\Music");
    }
    GetSharedMusicFolder(folder);
    EXPECT_EQ(folder, "C:\\Music");
}

}  // namespace
