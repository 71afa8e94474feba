// The volume-change source: the table comparison, and events from a mount
// table that changes behind the seam.

#include "Platform/System/VolumeWatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Wait.h"

using namespace Platform;

namespace {

TDriveEntry Drive(char letter, const char* folder, uint8_t kind) {
    return TDriveEntry{letter, folder, kind};
}

TEST(VolumeDiffTest, RemovalsComeFirstAndALetterOnAnotherFolderIsBoth) {
    const std::vector<TDriveEntry> before = {Drive('C', "/", dkFixed),
                                             Drive('D', "/media/ann/usb", dkRemovable),
                                             Drive('F', "/media/ann/cd", dkCdRom)};
    const std::vector<TDriveEntry> after = {Drive('C', "/", dkFixed), Drive('D', "/media/ann/cd", dkCdRom),
                                            Drive('G', "/mnt/disk", dkFixed)};
    EXPECT_EQ(DiffDriveTables(before, after),
              (std::vector<TVolumeEvent>{{TVolumeChange::Removed, 'D', dkRemovable},
                                         {TVolumeChange::Removed, 'F', dkCdRom},
                                         {TVolumeChange::Arrived, 'D', dkCdRom},
                                         {TVolumeChange::Arrived, 'G', dkFixed}}));
    EXPECT_TRUE(DiffDriveTables(after, after).empty());
}

class VolumeWatchTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        unsetenv("KIV_DRIVES");
        m_Mounts = Root() + "/mounts";
        WriteMounts("");
        SetMountTablePath(m_Mounts);
    }
    void TearDown() override {
        SetMountTablePath("");
        KivTest::TearDown();
    }
    // Replaced whole, as the kernel's table never reads half-written.
    void WriteMounts(const std::string& extra) {
        KivTestSupport::WriteFile(m_Mounts + ".new", "overlay / overlay rw 0 0\n" + extra);
        std::filesystem::rename(m_Mounts + ".new", m_Mounts);
    }
    std::vector<TVolumeEvent> Events() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Events;
    }
    TVolumeWatch::THandler Recorder() {
        return [this](const TVolumeEvent& event) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Events.push_back(event);
        };
    }

    std::string m_Mounts;
    std::mutex m_Lock;
    std::vector<TVolumeEvent> m_Events;
};

TEST_F(VolumeWatchTest, AChangingMountTableGivesTypedEventsInOrder) {
    TVolumeWatch watch(Recorder());
    WriteMounts("/dev/sdb1 /media/ann/USB vfat rw 0 0\n/dev/sr0 /media/ann/CD iso9660 ro 0 0\n");
    watch.Rescan();
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return Events().size() == 2; }));
    EXPECT_EQ(Events(), (std::vector<TVolumeEvent>{{TVolumeChange::Arrived, 'D', dkRemovable},
                                                   {TVolumeChange::Arrived, 'F', dkCdRom}}));

    // The stick goes, a fixed disk comes: the source reports both, typed;
    // letters follow the mounts, so the CD moves to D: and the disk takes F:.
    const std::string cdAndDisk = "/dev/sr0 /media/ann/CD iso9660 ro 0 0\n/dev/sdc1 /mnt/disk ext4 rw 0 0\n";
    WriteMounts(cdAndDisk);
    watch.Rescan();
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return Events().size() == 6; }));
    std::vector<TVolumeEvent> events = Events();
    EXPECT_EQ(std::vector<TVolumeEvent>(events.begin() + 2, events.end()),
              (std::vector<TVolumeEvent>{{TVolumeChange::Removed, 'D', dkRemovable},
                                         {TVolumeChange::Removed, 'F', dkCdRom},
                                         {TVolumeChange::Arrived, 'D', dkCdRom},
                                         {TVolumeChange::Arrived, 'F', dkFixed}}));

    // Looks without a change report nothing: the next event is the next change.
    watch.Rescan();
    WriteMounts(cdAndDisk);
    watch.Rescan();
    WriteMounts("/dev/sr0 /media/ann/CD iso9660 ro 0 0\n");
    watch.Rescan();
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return Events().size() >= 7; }));
    events = Events();
    EXPECT_EQ(events.size(), 7u);
    EXPECT_EQ(events.back(), (TVolumeEvent{TVolumeChange::Removed, 'F', dkFixed}));
}

TEST_F(VolumeWatchTest, TheKernelsMountTableIsWatched) {
    TVolumeWatch watch(Recorder());
    EXPECT_TRUE(watch.WatchesKernel());
}

}  // namespace
