#include "Platform/System/FileEnum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "KivTest.h"

namespace fs = std::filesystem;
using namespace Platform;

namespace {

class FileEnumTest : public KivTest {
protected:
    std::map<std::string, TFileEnumEntry> List(const std::string& folder) {
        std::map<std::string, TFileEnumEntry> entries;
        TFileEnum listing;
        EXPECT_TRUE(listing.Open(folder));
        TFileEnumEntry entry;
        while (listing.Next(entry)) {
            EXPECT_TRUE(listing.ReadDetails(entry)) << entry.Name;
            EXPECT_EQ(entries.count(entry.Name), 0u) << "listed twice: " << entry.Name;
            entries[entry.Name] = entry;
        }
        EXPECT_EQ(listing.GetError(), 0);
        return entries;
    }
};

TEST_F(FileEnumTest, ListsFilesAndFoldersWithTheirKinds) {
    const std::string dir = Root() + "/list";
    KivTestSupport::WriteFile(dir + "/a.jpg", std::string(300, 'x'));
    KivTestSupport::WriteFile(dir + "/.hidden.png", "abc");
    KivTestSupport::WriteFile(dir + "/sub/inner.txt", "");
    fs::create_symlink(dir + "/a.jpg", dir + "/link.jpg");
    fs::create_directory_symlink(dir, dir + "/loop");
    fs::create_symlink(dir + "/missing", dir + "/dangling");
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);

    auto entries = List(dir);
    ASSERT_EQ(entries.size(), 5u);  // no ".", "..", dangling link or pipe
    EXPECT_EQ(entries["a.jpg"].Attr & (faDirectory | faArchive | faHidden | faSymLink), uint32_t(faArchive));
    EXPECT_EQ(entries["a.jpg"].Size, 300u);
    EXPECT_TRUE(entries[".hidden.png"].Attr & faHidden);
    EXPECT_EQ(entries[".hidden.png"].Size, 3u);
    EXPECT_TRUE(entries["sub"].IsDirectory());
    EXPECT_FALSE(entries["sub"].IsSymLink());
    EXPECT_EQ(entries["sub"].Size, 0u);
    EXPECT_FALSE(entries["link.jpg"].IsDirectory());
    EXPECT_TRUE(entries["link.jpg"].IsSymLink());
    EXPECT_EQ(entries["link.jpg"].Size, 300u);  // the target's size
    EXPECT_TRUE(entries["loop"].IsDirectory());
    EXPECT_TRUE(entries["loop"].IsSymLink());
}

TEST_F(FileEnumTest, TimesAreFileTimes) {
    const std::string file = Root() + "/t.bin";
    KivTestSupport::WriteFile(file, "1234");
    // 2020-01-02 03:04:05.5 UTC.
    struct timespec times[2] = {{1577934245, 500000000}, {1577934245, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    TFileEnumEntry entry;
    ASSERT_TRUE(FindFileEntry(file, entry));
    EXPECT_EQ(entry.Name, "t.bin");
    EXPECT_EQ(entry.Size, 4u);
    const int64_t expected = (1577934245LL + 11644473600LL) * 10000000LL + 5000000;
    EXPECT_EQ(entry.LastWriteTime, expected);
    EXPECT_EQ(entry.LastAccessTime, expected);
    EXPECT_GT(entry.CreationTime, 0);
    EXPECT_EQ(UnixToFileTime(0, 0), 116444736000000000LL);
    EXPECT_FALSE(FindFileEntry(Root() + "/none", entry));
    EXPECT_FALSE(FindFileEntry("", entry));
}

TEST_F(FileEnumTest, FindFileEntryFollowsLinksAndRefusesSpecialFiles) {
    const std::string dir = Root() + "/kinds";
    KivTestSupport::WriteFile(dir + "/file.bin", "12345");
    std::filesystem::create_directory(dir + "/sub");
    std::filesystem::create_symlink(dir + "/file.bin", dir + "/to-file");
    std::filesystem::create_directory_symlink(dir + "/sub", dir + "/to-sub");
    std::filesystem::create_symlink(dir + "/gone", dir + "/dangling");
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);

    struct TCase {
        const char* Name;
        bool Found;
        uint32_t Attr;  // the kind and link bits expected
        uint64_t Size;
    };
    const TCase cases[] = {
        {"file.bin", true, faArchive, 5},
        {"sub", true, faDirectory, 0},
        {"to-file", true, faArchive | faSymLink, 5},
        {"to-sub", true, faDirectory | faSymLink, 0},
        {"dangling", false, 0, 0},
        {"pipe", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFileEnumEntry entry;
        ASSERT_EQ(FindFileEntry(dir + "/" + c.Name, entry), c.Found);
        if (!c.Found)
            continue;
        EXPECT_EQ(entry.Attr & (faArchive | faDirectory | faSymLink), c.Attr);
        EXPECT_EQ(entry.Size, c.Size);
    }
}

TEST_F(FileEnumTest, ReadOnlyFileAndMissingFolder) {
    const std::string file = Root() + "/ro/r.txt";
    KivTestSupport::WriteFile(file, "x");
    ASSERT_EQ(::chmod(file.c_str(), 0400), 0);
    auto entries = List(Root() + "/ro");
    EXPECT_TRUE(entries["r.txt"].Attr & faReadOnly);

    TFileEnum listing;
    EXPECT_FALSE(listing.Open(Root() + "/nowhere"));
    EXPECT_NE(listing.GetError(), 0);
    TFileEnumEntry entry;
    EXPECT_FALSE(listing.Next(entry));
}

TEST_F(FileEnumTest, EntryGoneBeforeItsDetailsAreRead) {
    const std::string dir = Root() + "/gone";
    KivTestSupport::WriteFile(dir + "/x.jpg", "x");
    TFileEnum listing;
    ASSERT_TRUE(listing.Open(dir));
    TFileEnumEntry entry;
    ASSERT_TRUE(listing.Next(entry));
    fs::remove(dir + "/x.jpg");
    EXPECT_FALSE(listing.ReadDetails(entry));
}

TEST_F(FileEnumTest, PseudoFileSystemMountsAreLeftOut) {
    // "/" holds /proc and /sys on every Linux machine this runs on.
    TFileEnum listing;
    ASSERT_TRUE(listing.Open("/"));
    TFileEnumEntry entry;
    bool sawUsr = false;
    while (listing.Next(entry)) {
        EXPECT_NE(entry.Name, "proc");
        EXPECT_NE(entry.Name, "sys");
        sawUsr = sawUsr || entry.Name == "usr";
    }
    EXPECT_TRUE(sawUsr);
}

}  // namespace
