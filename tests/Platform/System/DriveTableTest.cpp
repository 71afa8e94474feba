#include "Platform/System/DriveTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "KivTest.h"
#include "Platform/System/RuntimeDir.h"

using namespace Platform;

namespace {

class DriveTableTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetMountTablePath("");
        SetDriveSettings("");
        ReloadDriveTable();
    }
    void TearDown() override {
        SetMountTablePath("");
        SetDriveSettings("");
        KivTest::TearDown();
    }
};

TEST(DriveSpecTest, ParsesLettersKindsAndRefusesMalformedItems) {
    std::vector<TDriveEntry> entries;
    ASSERT_TRUE(ParseDriveList(" c=/tmp/a/ ; E=/tmp/b;F:2=/tmp/c/../d;;", entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Letter, 'C');
    EXPECT_EQ(entries[0].Folder, "/tmp/a");
    EXPECT_EQ(entries[0].Kind, dkFixed);
    EXPECT_EQ(entries[1].Kind, dkMediaDrive);  // E: is the share unless told otherwise
    EXPECT_EQ(entries[2].Folder, "/tmp/d");
    EXPECT_EQ(entries[2].Kind, dkRemovable);

    // The error names the entry at fault, also when good ones come before it.
    for (const char* bad :
         {"C", "1=/tmp", "C=relative", "C:9=/tmp", "C:=/tmp", "=/tmp", "C=/..", "E:=/path"}) {
        for (const std::string& text : {std::string(bad), "C=/tmp/a; " + std::string(bad) + " ;F=/tmp/f"}) {
            entries.clear();
            std::string error;
            EXPECT_FALSE(ParseDriveList(text, entries, &error)) << text;
            EXPECT_NE(error.find("drive entry '" + std::string(bad) + "'"), std::string::npos) << error;
        }
    }
}

TEST_F(DriveTableTest, AMalformedKivDrivesIsRefusedWholeWithTheEntryNamed) {
    EXPECT_EQ(DriveTableError(), "");
    setenv("KIV_DRIVES", ("C=" + DriveC() + ";E:=" + DriveE()).c_str(), 1);
    ReloadDriveTable();
    EXPECT_TRUE(DriveTable().empty());
    std::string native;
    EXPECT_FALSE(ToNativePath("C:\\x", native));  // no part of it is taken
    const std::string error = DriveTableError();
    EXPECT_NE(error.find("KIV_DRIVES"), std::string::npos) << error;
    EXPECT_NE(error.find("'E:=" + DriveE() + "'"), std::string::npos) << error;
}

TEST_F(DriveTableTest, KivDrivesIsTheWholeTable) {
    auto table = DriveTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].Letter, 'C');
    EXPECT_EQ(table[0].Folder, DriveC());
    EXPECT_EQ(table[1].Letter, 'E');
    EXPECT_EQ(table[1].Kind, dkMediaDrive);
    EXPECT_EQ(ShareDriveLetter(), 'E');
    EXPECT_EQ(DriveKind('c'), dkFixed);
    EXPECT_EQ(DriveKind('D'), dkNone);
    EXPECT_EQ(DriveKind('\\'), dkNone);
    // The registry's settings do not override a test's table.
    SetDriveSettings("C=/somewhere");
    EXPECT_EQ(DriveTable()[0].Folder, DriveC());
}

TEST_F(DriveTableTest, ConvertsBetweenDrivePathsAndNativePaths) {
    struct Case {
        std::string Suite;
        std::string Native;
    };
    const Case cases[] = {
        {"C:\\Photos\\2008\\a.jpg", DriveC() + "/Photos/2008/a.jpg"},
        {"c:/Photos/x", DriveC() + "/Photos/x"},
        {"C:\\Photos\\", DriveC() + "/Photos/"},
        {"C:\\", DriveC() + "/"},
        {"C:", DriveC()},
        {"E:\\zq-share\\Photo\\b.jpg", DriveE() + "/zq-share/Photo/b.jpg"},
        {"C:\\a\\..\\b", DriveC() + "/b"},
    };
    for (const auto& c : cases) {
        std::string native;
        ASSERT_TRUE(ToNativePath(c.Suite, native)) << c.Suite;
        EXPECT_EQ(native, c.Native) << c.Suite;
    }
    for (const char* bad : {"C:\\..\\etc\\passwd", "E:\\zq-share\\..\\..\\x", "D:\\x", "\\\\server\\share",
                            "relative", "", "C:x"}) {
        std::string native;
        EXPECT_FALSE(ToNativePath(bad, native)) << bad;
    }

    std::string path;
    ASSERT_TRUE(FromNativePath(DriveE() + "/zq-share/Photo/b.jpg", path));
    EXPECT_EQ(path, "E:\\zq-share\\Photo\\b.jpg");
    ASSERT_TRUE(FromNativePath(DriveC(), path));
    EXPECT_EQ(path, "C:\\");
    ASSERT_TRUE(FromNativePath(DriveC() + "/Photos/", path));
    EXPECT_EQ(path, "C:\\Photos\\");
    // A folder whose name only starts like a drive's folder is not on it.
    EXPECT_FALSE(FromNativePath(DriveC() + "x/a", path));
    EXPECT_FALSE(FromNativePath("/usr/bin", path));
    EXPECT_FALSE(FromNativePath("relative/a", path));
}

// Links inside a drive are followed only while they stay inside it; C: is the
// whole file system and keeps its plain mapping.
TEST_F(DriveTableTest, LinksLeadingOutOfADriveAreRefusedButC) {
    namespace fs = std::filesystem;
    const std::string home = Root() + "/home";
    KivTestSupport::WriteFile(home + "/secret.txt", "s");
    KivTestSupport::WriteFile(DriveE() + "/Photos/a.jpg", "a");
    fs::create_directory_symlink(home, DriveE() + "/Music");                     // absolute, out
    fs::create_directory_symlink("../home", DriveE() + "/Up");                   // relative, climbs out
    fs::create_directory_symlink("Photos", DriveE() + "/Inner");                 // relative, inside
    fs::create_directory_symlink("Photos/../../home", DriveE() + "/Sneaky");     // in, then out
    fs::create_directory_symlink(DriveE() + "/Photos", DriveE() + "/Absolute");  // absolute, even if inside
    fs::create_symlink(home + "/secret.txt", DriveE() + "/song.mp3");            // a file link out
    fs::create_symlink("/nonexistent/x", DriveE() + "/dangling");                // out, to nothing yet
    fs::create_symlink("Loop", DriveE() + "/Loop");
    fs::create_directory_symlink(home, DriveC() + "/homelink");
    const struct {
        const char* Path;
        bool Mapped;
    } cases[] = {
        {"E:\\Music\\secret.txt", false},
        {"E:\\Music", false},
        {"E:\\Music\\new\\x.jpg", false},
        {"E:\\Up\\secret.txt", false},
        {"E:\\Sneaky\\secret.txt", false},
        {"E:\\Absolute\\a.jpg", false},
        {"E:\\song.mp3", false},
        {"E:\\dangling", false},
        {"E:\\Loop\\x", false},
        {"E:\\Inner\\a.jpg", true},
        {"E:\\Photos\\a.jpg", true},
        {"E:\\Photos\\new.jpg", true},
        {"E:\\missing\\deeper", true},
        {"E:\\", true},
        {"C:\\homelink\\secret.txt", true},
    };
    for (bool walk : {false, true}) {
        ForceCheckedPathWalk(walk);
        for (const auto& c : cases) {
            std::string native;
            EXPECT_EQ(ToNativePath(c.Path, native), c.Mapped) << c.Path << (walk ? " (walk)" : " (openat2)");
        }
    }
    ForceCheckedPathWalk(false);
    std::string native;
    ASSERT_TRUE(ToNativePath("E:\\Inner\\a.jpg", native));
    EXPECT_EQ(native, DriveE() + "/Inner/a.jpg");  // the path as given, not the link's target
}

TEST_F(DriveTableTest, ReadinessAndSpaceFollowTheFolder) {
    uint64_t freeBytes = 0, totalBytes = 0;
    EXPECT_TRUE(IsDriveReady('C'));
    ASSERT_TRUE(GetDriveSpace('e', freeBytes, totalBytes));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    std::filesystem::remove_all(DriveE());
    EXPECT_FALSE(IsDriveReady('E'));
    EXPECT_FALSE(IsDriveReady('Q'));
}

TEST_F(DriveTableTest, DefaultTableMapsRootShareSettingsAndUserMounts) {
    unsetenv("KIV_DRIVES");
    std::string mounts = Root() + "/mounts";
    KivTestSupport::WriteFile(mounts,
                              "proc /proc proc rw 0 0\n"
                              "overlay / overlay rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "server:/music /mnt/music nfs4 rw 0 0\n"
                              "/dev/sr0 /media/ann/CD\\040Disc iso9660 ro 0 0\n"
                              "tmpfs /mnt/ram tmpfs rw 0 0\n"
                              "//nas/share /srv/nas cifs rw 0 0\n"
                              "/dev/nvme0n1p3 /home ext4 rw 0 0\n"
                              "/dev/loop0 /mnt/disk ext4 rw 0 0\n");
    SetMountTablePath(mounts);

    auto table = DriveTable();
    auto find = [&](char letter) {
        TDriveEntry e;
        EXPECT_TRUE(FindDrive(letter, e)) << letter;
        return e;
    };
    EXPECT_EQ(find('C').Folder, "/");
    EXPECT_EQ(find('E').Folder, DataDir() + "/share");
    EXPECT_EQ(find('E').Kind, dkMediaDrive);
    EXPECT_EQ(find('D').Folder, "/mnt/music");
    EXPECT_EQ(find('D').Kind, dkRemovable);
    EXPECT_EQ(find('F').Folder, "/media/ann/CD Disc");
    EXPECT_EQ(find('F').Kind, dkCdRom);
    EXPECT_EQ(find('G').Kind, dkRamDisk);
    EXPECT_EQ(find('H').Folder, "/srv/nas");
    EXPECT_EQ(find('I').Folder, "/mnt/disk");
    EXPECT_EQ(find('I').Kind, dkFixed);
    EXPECT_EQ(table.size(), 7u);  // /proc, /, /run and /home are not drives of their own

    std::string path;
    ASSERT_TRUE(FromNativePath("/mnt/music/a.mp3", path));
    EXPECT_EQ(path, "D:\\a.mp3");
    ASSERT_TRUE(FromNativePath("/home/ann/Pictures", path));
    EXPECT_EQ(path, "C:\\home\\ann\\Pictures");

    // The registry's settings replace the share's folder; the mounts move on.
    ASSERT_TRUE(SetDriveSettings("E=" + DriveE()));
    EXPECT_EQ(find('E').Folder, DriveE());
    EXPECT_EQ(find('E').Kind, dkMediaDrive);
    ASSERT_TRUE(FromNativePath(DriveE() + "/zq-share", path));
    EXPECT_EQ(path, "E:\\zq-share");
    std::string error;
    EXPECT_FALSE(SetDriveSettings("Z=/mnt/z;E=not-absolute", &error));
    EXPECT_NE(error.find("'E=not-absolute'"), std::string::npos) << error;
    EXPECT_EQ(DriveTableError(), error);
    EXPECT_EQ(find('E').Folder, DataDir() + "/share");
    TDriveEntry z;
    EXPECT_FALSE(FindDrive('Z', z));  // refused whole, not in part
}

}  // namespace
