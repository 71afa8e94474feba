#include "Platform/System/DriveReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "KivTest.h"
#include "Platform/System/DriveTable.h"

using namespace Platform;

namespace {

const char* NameOf(TDriveOpen answer) {
    switch (answer) {
        case TDriveOpen::Ok:
            return "Ok";
        case TDriveOpen::Missing:
            return "Missing";
        case TDriveOpen::NotRegular:
            return "NotRegular";
        case TDriveOpen::Outside:
            return "Outside";
    }
    return "?";
}

class DriveReaderTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ReloadDriveTable();
    }
};

}  // namespace

// The reader opens what ToNativePath maps and refuses what it refuses: links
// leading out of a drive but C:, "." and "..", and anything but a regular
// file (a FIFO without waiting for its other end).
TEST_F(DriveReaderTest, OpensOnlyRegularFilesInsideTheirDrive) {
    namespace fs = std::filesystem;
    const std::string home = Root() + "/home";
    KivTestSupport::WriteFile(home + "/secret.txt", "s");
    KivTestSupport::WriteFile(DriveE() + "/Photos/a.jpg", "photo bytes");
    fs::create_directory_symlink(home, DriveE() + "/Music");
    fs::create_directory_symlink("../home", DriveE() + "/Up");
    fs::create_directory_symlink("Photos", DriveE() + "/Inner");
    fs::create_directory_symlink("Photos/../../home", DriveE() + "/Sneaky");
    fs::create_symlink(home + "/secret.txt", DriveE() + "/song.mp3");
    fs::create_symlink("Loop", DriveE() + "/Loop");
    fs::create_directory_symlink(home, DriveC() + "/homelink");
    ASSERT_EQ(::mkfifo((DriveE() + "/Photos/pipe").c_str(), 0600), 0);
    const struct {
        const char* Path;
        TDriveOpen Answer;
    } cases[] = {
        {"E:\\Photos\\a.jpg", TDriveOpen::Ok},
        {"e:/Photos//a.jpg", TDriveOpen::Ok},
        {"E:\\Inner\\a.jpg", TDriveOpen::Ok},
        {"C:\\homelink\\secret.txt", TDriveOpen::Ok},
        {"E:\\Photos\\new.jpg", TDriveOpen::Missing},
        {"Q:\\Photos\\a.jpg", TDriveOpen::Missing},
        {"E:Photos\\a.jpg", TDriveOpen::Missing},
        {"E:\\Photos", TDriveOpen::NotRegular},
        {"E:\\Photos\\pipe", TDriveOpen::NotRegular},
        {"E:\\Music\\secret.txt", TDriveOpen::Outside},
        {"E:\\Up\\secret.txt", TDriveOpen::Outside},
        {"E:\\Sneaky\\secret.txt", TDriveOpen::Outside},
        {"E:\\song.mp3", TDriveOpen::Outside},
        {"E:\\Loop", TDriveOpen::Outside},
        {"E:\\Photos\\..\\Photos\\a.jpg", TDriveOpen::Outside},
        {"C:\\.\\x", TDriveOpen::Outside},
    };
    TDriveReader reader;
    for (const auto& c : cases) {
        TReadOnlyFile file;
        TNativeFileInfo info;
        const TDriveOpen answer = reader.Open(c.Path, file, info);
        EXPECT_STREQ(NameOf(answer), NameOf(c.Answer)) << c.Path;
        EXPECT_EQ(file.IsOpen(), answer == TDriveOpen::Ok) << c.Path;
    }
}

// Size and time come from the open file and match the path's status; reads
// at offsets stop at the end.
TEST_F(DriveReaderTest, GivesTheOpenFilesStatusAndBytes) {
    const std::string native = DriveE() + "/a.bin";
    KivTestSupport::WriteFile(native, "0123456789");
    TDriveReader reader;
    TReadOnlyFile file;
    TNativeFileInfo info, byPath;
    ASSERT_EQ(reader.Open("E:\\a.bin", file, info), TDriveOpen::Ok);
    ASSERT_TRUE(GetNativeFileInfo(native, byPath));
    EXPECT_EQ(info.Size, 10);
    EXPECT_EQ(info.ModifySeconds, byPath.ModifySeconds);
    EXPECT_EQ(info.ModifyNanoseconds, byPath.ModifyNanoseconds);
    EXPECT_EQ(info.Inode, byPath.Inode);
    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(7, buffer, 16), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.ReadAt(20, buffer, 4), 0);
    // The file stays the one opened when another takes its name.
    KivTestSupport::WriteFile(native + ".new", "other");
    std::filesystem::rename(native + ".new", native);
    EXPECT_EQ(file.ReadAt(0, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    file.Close();
    EXPECT_EQ(file.ReadAt(0, buffer, 4), 0);
}
