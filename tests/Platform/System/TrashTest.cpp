// The trash on real folders: items are renamed into files/ with a valid
// .trashinfo, names that are taken move on, and a path on another mount
// belongs to that mount's own trash.

#include "Platform/System/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "KivTest.h"

using namespace Platform;
namespace fs = std::filesystem;
using KivTestSupport::ReadFile;
using KivTestSupport::WriteFile;

namespace {

class TrashTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        // Not made yet: the trash makes the data home and its parents.
        m_Data = Root() + "/home/ann/.local/share";
        setenv("XDG_DATA_HOME", m_Data.c_str(), 1);
    }
    std::string m_Data;
};

TEST_F(TrashTest, AFolderAndAFileOfTheSameNameGoWithTheirInfo) {
    WriteFile(Root() + "/share/Trip 2024/a.jpg", "a");
    WriteFile(Root() + "/pc/Trip 2024", "a file of the same name");
    ASSERT_TRUE(MoveToTrash(Root() + "/share/Trip 2024"));
    ASSERT_TRUE(MoveToTrash(Root() + "/pc/Trip 2024"));
    EXPECT_FALSE(fs::exists(Root() + "/share/Trip 2024"));
    EXPECT_FALSE(fs::exists(Root() + "/pc/Trip 2024"));

    const std::string trash = m_Data + "/Trash";
    EXPECT_EQ(ReadFile(trash + "/files/Trip 2024/a.jpg"), "a");
    EXPECT_EQ(ReadFile(trash + "/files/Trip 2024.2"), "a file of the same name");
    struct stat st {};
    ASSERT_EQ(::stat(trash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::regex info(
        "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch match;
    const std::string first = ReadFile(trash + "/info/Trip 2024.trashinfo");
    ASSERT_TRUE(std::regex_match(first, match, info)) << first;
    EXPECT_EQ(match[1].str(), Root() + "/share/Trip%202024");
    const std::string second = ReadFile(trash + "/info/Trip 2024.2.trashinfo");
    ASSERT_TRUE(std::regex_match(second, match, info)) << second;
    EXPECT_EQ(match[1].str(), Root() + "/pc/Trip%202024");
}

TEST_F(TrashTest, AStrayEntryCostsOnlyItsNameAndAMissingItemNothing) {
    // files/ holds an entry without info (left by another program).
    WriteFile(m_Data + "/Trash/files/b.txt", "stray");
    WriteFile(Root() + "/b.txt", "mine");
    ASSERT_TRUE(MoveToTrash(Root() + "/b.txt"));
    EXPECT_EQ(ReadFile(m_Data + "/Trash/files/b.txt"), "stray");
    EXPECT_EQ(ReadFile(m_Data + "/Trash/files/b.txt.2"), "mine");
    EXPECT_FALSE(fs::exists(m_Data + "/Trash/info/b.txt.trashinfo"));
    EXPECT_TRUE(fs::exists(m_Data + "/Trash/info/b.txt.2.trashinfo"));

    EXPECT_FALSE(MoveToTrash(Root() + "/missing"));
    EXPECT_FALSE(fs::exists(m_Data + "/Trash/info/missing.trashinfo"));
}

TEST_F(TrashTest, AnotherMountHasItsOwnTrash) {
    struct stat here {
    }, shm{};
    if (::stat(Root().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system to compare with";
    EXPECT_EQ(TrashFolderFor("/dev/shm"), std::string());  // the mount point itself is no item of it
    const std::string item = "/dev/shm/kiv-trash-probe-" + std::to_string(::getpid());
    WriteFile(item, "x");
    EXPECT_EQ(TrashFolderFor(item), "/dev/shm/.Trash-" + std::to_string(::getuid()));
    fs::remove(item);
    WriteFile(Root() + "/pc/x", "x");
    EXPECT_EQ(TrashFolderFor(Root() + "/pc/x"), m_Data + "/Trash");
}

}  // namespace
