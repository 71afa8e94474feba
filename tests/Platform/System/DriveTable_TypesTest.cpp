// Drive types finer than the stored kinds, and volume labels, in the default
// drive table built from a fake mount table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "KivTest.h"
#include "Platform/System/DriveTable.h"

using namespace Platform;

namespace {

class DriveTableTypesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        unsetenv("KIV_DRIVES");
        SetDriveSettings("");
        std::filesystem::create_directories(Root() + "/dev");
        std::filesystem::create_directories(Root() + "/by-label");
        SetDiskLabelFolder(Root() + "/by-label");
    }
    void TearDown() override {
        SetMountTablePath("");
        SetDiskLabelFolder("");
        KivTest::TearDown();
    }
};

}  // namespace

// Network mounts, removable media and CDs get letters from D: on (E: is the
// share); kind 2 covers the first two, the drive type tells them apart, and a
// label link that leads to a mount's device names its volume.
TEST_F(DriveTableTypesTest, NetworkRemovableAndCdMounts) {
    const std::string stick = Root() + "/dev/sdq1";
    KivTestSupport::WriteFile(stick, "");
    std::filesystem::create_symlink(stick, Root() + "/by-label/HOLIDAY\\x202008");
    KivTestSupport::WriteFile(Root() + "/mounts", "nas:/photos /mnt/nas nfs4 rw 0 0\n" + stick +
                                                      " /media/ann/STICK vfat rw 0 0\n"
                                                      "/dev/sr0 /media/ann/CD iso9660 ro 0 0\n");
    SetMountTablePath(Root() + "/mounts");

    const struct {
        char Letter;
        uint8_t Kind;
        TDriveType Type;
        const char* Label;
    } cases[] = {
        {'C', dkFixed, TDriveType::Fixed, ""},
        {'D', dkRemovable, TDriveType::Remote, ""},
        {'E', dkMediaDrive, TDriveType::Remote, ""},
        {'F', dkRemovable, TDriveType::Removable, "HOLIDAY 2008"},
        {'G', dkCdRom, TDriveType::CdRom, ""},
        {'H', dkNone, TDriveType::NoDrive, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveKind(c.Letter), c.Kind) << c.Letter;
        EXPECT_EQ(GetDriveType(c.Letter), c.Type) << c.Letter;
        EXPECT_EQ(GetDriveLabel(c.Letter), c.Label) << c.Letter;
    }
}
