#include "MediaLibrary/KivSearchUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/System/DriveTable.h"

namespace {

class KivSearchUtilsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
    }
};

std::unique_ptr<TStringList> List(std::initializer_list<const char*> items) {
    auto list = std::make_unique<TStringList>();
    for (const char* item : items) list->Add(item);
    return list;
}

std::vector<std::string> Items(const TStrings& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list.Get(i));
    return items;
}

TEST_F(KivSearchUtilsTest, ClassifyPathLooksAboveThePathNearestFirst) {
    auto rootsOwner = List({"C:\\Photos\\"});
    TStringList& roots = *rootsOwner;
    TStringList cuts;
    EXPECT_EQ(ClassifyPath("C:\\Photos\\2008\\", roots, cuts), 0);
    EXPECT_EQ(ClassifyPath("c:\\photos\\2008\\may\\a.jpg", roots, cuts), 0);  // without regard to case
    EXPECT_EQ(ClassifyPath("C:\\Photos\\", roots, cuts), 2);  // the path itself is not looked at
    EXPECT_EQ(ClassifyPath("E:\\zq-share\\Photo\\", roots, cuts), 2);
    cuts.Add("C:\\Photos\\2008\\");
    EXPECT_EQ(ClassifyPath("C:\\Photos\\2008\\May\\", roots, cuts), 1);
    EXPECT_EQ(ClassifyPath("C:\\Photos\\2008\\", roots, cuts), 0);
    EXPECT_EQ(ClassifyPath("", roots, cuts), 2);
    EXPECT_EQ(IndexOfText("c:\\PHOTOS\\", roots), 0);
    EXPECT_EQ(IndexOfText("C:\\Photo\\", roots), -1);
}

TEST_F(KivSearchUtilsTest, AddRootFolderDropsRedundantRootsAndCuts) {
    auto rootsOwner = List({"C:\\Photos\\2008\\"});
    TStringList& roots = *rootsOwner;
    TStringList cuts;
    AddRootFolder("C:\\Photos", roots, cuts);
    EXPECT_EQ(Items(roots), (std::vector<std::string>{"C:\\Photos\\"}));
    AddRootFolder("c:\\photos\\", roots, cuts);  // already there
    EXPECT_EQ(roots.Count(), 1);

    auto roots2Owner = List({"C:\\Photos\\2008\\May\\"});
    TStringList& roots2 = *roots2Owner;
    auto cuts2Owner = List({"C:\\Photos\\2008\\"});
    TStringList& cuts2 = *cuts2Owner;
    AddRootFolder("C:\\Photos", roots2, cuts2);
    EXPECT_EQ(Items(roots2), (std::vector<std::string>{"C:\\Photos\\2008\\May\\", "C:\\Photos\\"}));
    EXPECT_EQ(Items(cuts2), (std::vector<std::string>{"C:\\Photos\\2008\\"}));

    // A cut inside another cut goes.
    TStringList roots3;
    auto cuts3Owner = List({"C:\\A\\", "C:\\A\\B\\"});
    TStringList& cuts3 = *cuts3Owner;
    AddRootFolder("D:\\Music", roots3, cuts3);
    EXPECT_EQ(Items(cuts3), (std::vector<std::string>{"C:\\A\\"}));
}

TEST_F(KivSearchUtilsTest, DriveKindsComeFromTheDriveTableAndTheShareSetting) {
    TDriveKindClass kinds;
    EXPECT_EQ(kinds.GetDriveKind('C'), 1);
    EXPECT_EQ(kinds.GetDriveKind('c'), 1);
    EXPECT_EQ(kinds.GetDriveKind('E'), 6);
    EXPECT_EQ(kinds.GetDriveKind('e'), 6);
    EXPECT_EQ(kinds.GetDriveKind('D'), 0);
    EXPECT_EQ(kinds.GetDriveKind('\\'), 0);
    EXPECT_EQ(kinds.GetDriveKind('1'), 0);

    // The music centre's drive is the one its root setting names.
    TKivLinkMediaRegistry().WriteString(6, "c:\\zq-share\\");
    TDriveKindClass moved;
    EXPECT_EQ(moved.GetDriveKind('C'), 6);
    EXPECT_EQ(moved.GetDriveKind('E'), 2);

    EXPECT_TRUE(IsDriveReady("C:\\Photos"));
    EXPECT_FALSE(IsDriveReady(""));
    EXPECT_FALSE(IsDriveReady("Q:\\"));
    EXPECT_FALSE(IsRemovableDrive("C:\\x"));
    setenv("KIV_DRIVES", ("C=" + DriveC() + ";F:2=" + Root()).c_str(), 1);
    Platform::ReloadDriveTable();
    EXPECT_TRUE(IsRemovableDrive("F:\\x"));
    EXPECT_FALSE(IsRemovableDrive("F:"));
}

TEST_F(KivSearchUtilsTest, ShellFoldersAreDrivePaths) {
    std::string home = DriveC() + "/home/ann";
    std::filesystem::create_directories(home + "/Pictures");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetMyPicturesFolder(), "C:\\home\\ann\\Pictures");
    EXPECT_EQ(GetDesktopFolder(), "C:\\home\\ann\\Desktop");
    EXPECT_EQ(GetAppDataFolder(), "C:\\home\\ann\\.local\\share");
    EXPECT_EQ(GetMyVideoFolder(), "");
    // Without a music folder: the pictures folder's parent + "Music".
    EXPECT_EQ(GetMyMusicFolder(), "C:\\home\\ann\\Music");
    std::filesystem::create_directories(home + "/Videos");
    EXPECT_EQ(GetMyVideoFolder(), "C:\\home\\ann\\Videos");
    EXPECT_EQ(GetWindowsFolder(), "");
    EXPECT_EQ(GetCommonFilesFolder(), "");
    // A home that no drive holds has no shell folders.
    setenv("HOME", "/nowhere/ann", 1);
    EXPECT_EQ(GetDesktopFolder(), "");
}

TEST_F(KivSearchUtilsTest, NameHelpers) {
    EXPECT_EQ(JoinWithParentName("C:\\Photos\\2008\\May", "May"), "2008\\May");
    EXPECT_EQ(JoinWithParentName("C:\\Photos\\2008\\May", "2008\\May"), "Photos\\2008\\May");
    EXPECT_EQ(JoinWithParentName("May", "May"), "May");       // no parent to add
    EXPECT_EQ(JoinWithParentName("ay", "Mayday"), "Mayday");  // a name longer than the path
    EXPECT_EQ(JoinWithParentName("", ""), "");

    EXPECT_EQ(PathToCommaText("2008\\May"), "May, 2008");
    EXPECT_EQ(PathToCommaText("C:\\Photos\\2008"), "2008, Photos, C:");
    EXPECT_EQ(PathToCommaText("  solo  "), "solo");
    EXPECT_EQ(PathToCommaText(""), "");
    EXPECT_EQ(PathToCommaText("a\\" + std::string(300, 'x')), std::string(255, 'x') + ", a");

    EXPECT_EQ(TextAfterFirstBackslash("C:\\a\\b"), "a\\b");
    EXPECT_EQ(TextAfterFirstBackslash("none"), "");
    EXPECT_EQ(TextAfterLastBackslash("C:\\a\\b"), "b");
    EXPECT_EQ(TextAfterLastBackslash("none"), "none");

    std::string name, letter = "?";
    EXPECT_FALSE(MakeNameAndLetter("D:\\Music\\a song.mp3", "Unknown", name, letter));
    EXPECT_EQ(name, "a song");
    EXPECT_EQ(letter, "A");
    EXPECT_TRUE(MakeNameAndLetter("D:\\x.mp3", "élan", name, letter));
    EXPECT_EQ(name, "élan");
    EXPECT_EQ(letter, "É");
    letter = "?";
    EXPECT_FALSE(MakeNameAndLetter("D:\\Music\\.mp3", "", name, letter));
    EXPECT_EQ(name, "Unknown");
    EXPECT_EQ(letter, "?");

    std::string s;
    NotAvailableName("C:\\Photos\\beach.jpg", s);
    EXPECT_EQ(s, "beach (Not Available)");
}

TEST_F(KivSearchUtilsTest, BufferAndChecksumHelpers) {
    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    StringToBuffer("abc", buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), std::string("abc\0\0\0\0\0", 8));
    StringToBuffer("0123456789", buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    std::string s;
    BufferToString(buffer, 4, s);
    EXPECT_EQ(s, "0123");

    uint8_t a[36] = {}, b[36] = {};
    EXPECT_TRUE(IsEmptyChecksum(a));
    EXPECT_TRUE(SameChecksum(a, b));
    b[30] = 1;
    EXPECT_TRUE(SameBytes24(a, b));
    EXPECT_FALSE(SameChecksum(a, b));
    EXPECT_FALSE(IsEmptyChecksum(b));
}

TEST_F(KivSearchUtilsTest, DeleteFilesByMask) {
    for (const char* f : {"a.tmp", "B.TMP", "keep.kiv", ".hidden.tmp"})
        KivTestSupport::WriteFile(DriveC() + "/data/" + f, "x");
    std::filesystem::create_directories(DriveC() + "/data/dir.tmp");
    EXPECT_TRUE(DeleteFiles("C:\\data\\*.tmp"));
    EXPECT_FALSE(KivTestSupport::FileExists(DriveC() + "/data/a.tmp"));
    EXPECT_FALSE(KivTestSupport::FileExists(DriveC() + "/data/B.TMP"));
    EXPECT_FALSE(KivTestSupport::FileExists(DriveC() + "/data/.hidden.tmp"));
    EXPECT_TRUE(KivTestSupport::FileExists(DriveC() + "/data/keep.kiv"));
    EXPECT_TRUE(KivTestSupport::FileExists(DriveC() + "/data/dir.tmp"));
    EXPECT_TRUE(DeleteFiles("C:\\data\\*.*"));
    EXPECT_FALSE(KivTestSupport::FileExists(DriveC() + "/data/keep.kiv"));
    EXPECT_FALSE(DeleteFiles("Q:\\data\\*.*"));
}

}  // namespace
