#include "MediaLibrary/KivSearchOptions.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "KivTest.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "SearchSettingsHome.h"

namespace {

class KivSearchOptionsTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        StartPhotoSettingsIn(DriveC() + "/home/ann");
        TStringList none;
        ASSERT_TRUE(SetList(skGreyDrives, none));
    }
    void TearDown() override {
        Platform::SetMountTablePath("");
        Platform::SetDiskLabelFolder("");
        KivTest::TearDown();
    }
    // Drives from KIV_DRIVES ("<letter>[:kind]=<name>", folders under the
    // root) and a fake mount table of "<device> <name> <type>" lines.
    void UseDrives(const std::vector<std::pair<std::string, std::string>>& drives,
                   const std::vector<std::string>& mounts) {
        std::string list;
        for (const auto& [name, folder] : drives) {
            std::filesystem::create_directories(Root() + "/" + folder);
            list += name + "=" + Root() + "/" + folder + ";";
        }
        setenv("KIV_DRIVES", list.c_str(), 1);
        std::string table;
        for (const auto& line : mounts) {
            std::string device, folder, type;
            std::istringstream in(line);
            in >> device >> folder >> type;
            if (device[0] == '/') {
                device = Root() + device;
                KivTestSupport::WriteFile(device, "");
            }
            table += device + " " + Root() + "/" + folder + " " + type + " rw 0 0\n";
        }
        KivTestSupport::WriteFile(Root() + "/mounts", table);
        Platform::SetMountTablePath(Root() + "/mounts");
        std::filesystem::create_directories(Root() + "/by-label");
        Platform::SetDiskLabelFolder(Root() + "/by-label");
    }
    void Label(const std::string& escapedName, const std::string& device) {
        std::filesystem::create_symlink(Root() + device, Root() + "/by-label/" + escapedName);
    }
    static std::vector<std::string> Masks() {
        TStringList list;
        GetList(skMasks, list);
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
        return out;
    }
};

std::vector<std::string> Entries(const TStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

}  // namespace

// A floppy, a fixed disk with a label and a CD give three records in letter
// order; only the fixed disk has a size and a label of its own.
TEST_F(KivSearchOptionsTest, DriveRecordsFromTheMountTable) {
    UseDrives({{"A:2", "a"}, {"C", "c"}, {"D:4", "d"}},
              {"/dev/fd0 a vfat", "/dev/sdz1 c ext4", "/dev/sr0 d iso9660"});
    Label("Holiday\\x20Disk", "/dev/sdz1");
    TKivDriveInformation drives;
    ASSERT_EQ(drives.Count(), 3);
    TKivDriveRecord a, c, d;
    ASSERT_TRUE(drives.GetItem(0, a));
    ASSERT_TRUE(drives.GetItem(1, c));
    ASSERT_TRUE(drives.GetItem(2, d));
    EXPECT_FALSE(drives.GetItem(3, d));
    EXPECT_EQ(a.Drive, "A:\\");
    EXPECT_EQ(a.Kind, TKivDriveKind::Removable);
    EXPECT_EQ(a.Size, 0);
    EXPECT_EQ(a.Label, "");
    EXPECT_EQ(c.Drive, "C:\\");
    EXPECT_EQ(c.Kind, TKivDriveKind::Fixed);
    EXPECT_GT(c.Size, 0);
    EXPECT_EQ(c.Label, "Holiday Disk");
    EXPECT_EQ(d.Drive, "D:\\");
    EXPECT_EQ(d.Kind, TKivDriveKind::CompactDisc);
    EXPECT_EQ(d.Size, 0);
    EXPECT_EQ(d.Label, "Compact disc");

    drives.Clear();
    EXPECT_EQ(drives.Count(), 0);
    drives.Refresh();
    EXPECT_EQ(drives.Count(), 3);
}

// A network mount and a USB stick share the stored kind 2; the records and
// IsRemovableDrive tell them apart. A fixed drive that is not ready has size -1.
TEST_F(KivSearchOptionsTest, NetworkDrivesAreNotRemovable) {
    UseDrives({{"C", "c"}, {"N:2", "net"}, {"U:2", "usb"}, {"G", "gone"}},
              {"server:/export net nfs4", "/dev/sdb1 usb vfat"});
    std::filesystem::remove(Root() + "/gone");
    TKivDriveInformation drives;
    ASSERT_EQ(drives.Count(), 4);
    TKivDriveRecord g, n, u;
    drives.GetItem(1, g);
    drives.GetItem(2, n);
    drives.GetItem(3, u);
    EXPECT_EQ(g.Size, -1);
    EXPECT_EQ(g.Label, "");
    EXPECT_EQ(n.Drive, "N:\\");
    EXPECT_EQ(n.Kind, TKivDriveKind::Network);
    EXPECT_EQ(n.Label, "Network drive");
    EXPECT_EQ(n.Size, 0);
    EXPECT_EQ(u.Kind, TKivDriveKind::Removable);
    EXPECT_EQ(Platform::DriveKind('N'), Platform::dkRemovable);
    EXPECT_FALSE(IsRemovableDrive("N:\\Photos"));
    EXPECT_TRUE(IsRemovableDrive("U:\\Photos"));
}

// "Files" of the kind's key replaces the default list only when it holds an
// entry; the settings' "Masks" is replaced every time.
TEST_F(KivSearchOptionsTest, FilesFromTheRegistryBecomeMasks) {
    UseDrives({{"C", "c"}}, {});
    {
        TKivSearchOptionsEx missing("Photo", ".jpg,.jpeg,.bmp");
        EXPECT_EQ(missing.DefaultFiles, ".jpg,.jpeg,.bmp");
        EXPECT_EQ(Masks(), (std::vector<std::string>{".bmp", ".jpeg", ".jpg"}));
    }
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivPlayer\\Photo", true));
    reg.WriteString("Files", "");
    {
        TKivSearchOptionsEx empty("Photo", ".jpg,.jpeg,.bmp");
        EXPECT_EQ(empty.DefaultFiles, ".jpg,.jpeg,.bmp");
    }
    reg.WriteString("Files", ".jpg,.png");
    TKivSearchOptionsEx configured("Photo", ".jpg,.jpeg,.bmp");
    EXPECT_EQ(configured.DefaultFiles, ".jpg,.png");
    EXPECT_EQ(Entries(*configured.MaskList), (std::vector<std::string>{".jpg", ".png"}));
    EXPECT_EQ(Masks(), (std::vector<std::string>{".jpg", ".png"}));
}

// Fixed drives are offered only before the first complete search.
TEST_F(KivSearchOptionsTest, FixedDrivesOnlyWithoutGreyDrives) {
    UseDrives({{"A:2", "a"}, {"C", "c"}, {"F", "f"}, {"D:4", "d"}}, {});
    {
        TKivSearchOptions options;
        EXPECT_EQ(Entries(*options.FixedDrives), (std::vector<std::string>{"C:\\", "F:\\"}));
        EXPECT_TRUE(options.GreyDrives->Count() == 0);
        EXPECT_TRUE(Masks().empty());
    }
    TStringList grey;
    grey.Add("C:\\");
    ASSERT_TRUE(SetList(skGreyDrives, grey));
    TKivSearchOptions options;
    EXPECT_EQ(options.FixedDrives->Count(), 0);
    EXPECT_EQ(Entries(*options.GreyDrives), (std::vector<std::string>{"C:\\"}));
}
