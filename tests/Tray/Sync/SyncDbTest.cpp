#include "Tray/Sync/SyncDb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "SyncFixture.h"
#include "Tray/Sync/SyncCopy.h"

using KivTestSupport::ReadFile;
using KivTestSupport::WriteFile;

namespace {

std::string Hex(const std::string& hex) {
    std::string out;
    unsigned value = 0;
    int digits = 0;
    for (char c : hex) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0)
            continue;
        value = value * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            out.push_back(static_cast<char>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

std::string Zeros(size_t n) {
    return std::string(n, '\0');
}

// A music section with one pair; the pair's reserved blob bytes are not zero.
const std::string GoldenDb = Hex("01"
                                 "0B000000 5154554E4553535441 5254"  // "QTUNESSTART"
                                 "0B000000 56455253494F4E20312E30"   // "VERSION 1.0"
                                 "40000000") +
                             Zeros(64) +
                             Hex("01"
                                 "04000000 433A5C61"  // "C:\\a"
                                 "04000000 453A5C61"  // "E:\\a"
                                 "40000000"
                                 "0100000000000000 0200000000000000 0300000000000000 0400000000000000"
                                 "0500000000000000 0600000000000000 FFFFFFFFFFFFFFFF"
                                 "01 A0A1A2A3A4A5A6"
                                 "01"
                                 "09000000 5154554E4553454E44"  // "QTUNESEND"
                                 "00000000"
                                 "40000000") +
                             Zeros(64) + Hex("00");

std::vector<std::string> Paths(TSyncDb& db) {
    std::vector<std::string> paths;
    for (const TDbRecord* r : db.Records()) paths.push_back(r->ClientPath);
    return paths;
}

std::string Text(uint32_t length, const std::string& text) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i));
    return out + text;
}

std::string Record(const std::string& client, const std::string& device, const std::string& blob) {
    return std::string(1, '\1') + Text(static_cast<uint32_t>(client.size()), client) +
           Text(static_cast<uint32_t>(device.size()), device) +
           Text(static_cast<uint32_t>(blob.size()), blob);
}

class SyncDbTest : public SyncTest {
protected:
    TSyncDb m_Db{std::string(DbFolder) + "SyncDB.kiv", nullptr};
};

}  // namespace

TEST_F(SyncDbTest, FileIsReadAndWrittenByteForByte) {
    WriteFile(DbFile(), GoldenDb);
    m_Db.Load();
    ASSERT_EQ(Paths(m_Db), (std::vector<std::string>{"QTUNESSTART", "C:\\a", "QTUNESEND"}));
    const TDbRecord* r = m_Db.FindRecord("c:\\A");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->DevicePath, "E:\\a");
    EXPECT_EQ(r->DeviceTime, 1);
    EXPECT_EQ(r->ClientTime, 2);
    EXPECT_EQ(r->LastSyncDeviceTime, 3);
    EXPECT_EQ(r->LastSyncClientTime, 4);
    EXPECT_EQ(r->ClientCrc, 5);
    EXPECT_EQ(r->DeviceCrc, 6);
    EXPECT_EQ(r->LastSyncCrc, -1);
    EXPECT_TRUE(r->Updated);
    ::unlink(DbFile().c_str());
    ASSERT_TRUE(m_Db.Save());
    EXPECT_EQ(ReadFile(DbFile()), GoldenDb);

    // The same image from records made in memory.
    TDbRecord start{"QTUNESSTART", "VERSION 1.0"}, end{"QTUNESEND", ""},
        pair{"C:\\a", "E:\\a", 1, 2, 3, 4, 5, 6, -1};
    pair.Updated = true;
    pair.Reserved = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    const std::vector<uint8_t> image = EncodeSyncDb({&start, &pair, &end});
    EXPECT_EQ(std::string(image.begin(), image.end()), GoldenDb);
}

TEST_F(SyncDbTest, DamagedFilesKeepWhatWasRead) {
    const std::string first = Record("C:\\1", "E:\\1", Zeros(64));
    std::string longBlob = Zeros(70);
    longBlob[0] = 7;     // DeviceTime
    longBlob[57] = 9;    // first reserved byte
    longBlob[65] = 'x';  // beyond the 64 that count
    std::string shortBlob = Zeros(20);
    shortBlob[8] = 5;  // ClientTime
    const struct {
        const char* Name;
        std::string Bytes;
        size_t Records;
    } cases[] = {
        {"only the end flag", Hex("00"), 0},
        {"empty file", "", 0},
        {"text length 2000", first + "\1" + Text(2000, std::string(2000, 'a')) + Record("", "", Zeros(64)),
         1},
        {"short read", first + Record("C:\\2", "E:\\2", Zeros(64)).substr(0, 20), 1},
        {"no end flag", first, 1},
        {"blob longer than 64",
         first + Record("C:\\2", "E:\\2", longBlob) + Record("C:\\3", "E:\\3", Zeros(64)) + Hex("00"), 3},
        {"blob shorter than 64", Record("C:\\2", "E:\\2", shortBlob) + Hex("00"), 1},
        {"blob length 1025", first + Record("C:\\2", "E:\\2", Zeros(1025)) + Hex("00"), 1},
    };
    for (const auto& c : cases) {
        WriteFile(DbFile(), c.Bytes);
        m_Db.Load();
        EXPECT_EQ(m_Db.Count(), static_cast<int>(c.Records)) << c.Name;
        // What was read is written back whole.
        ASSERT_TRUE(m_Db.Save()) << c.Name;
        m_Db.Clear();
        m_Db.Load();
        EXPECT_EQ(m_Db.Count(), static_cast<int>(c.Records)) << c.Name;
        if (std::string(c.Name) == "blob longer than 64") {
            const TDbRecord* r = m_Db.FindRecord("C:\\2");
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->DeviceTime, 7);
            EXPECT_EQ(r->Reserved[0], 9);
        }
        if (std::string(c.Name) == "blob shorter than 64") {
            const TDbRecord* r = m_Db.FindRecord("C:\\2");
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->ClientTime, 5);
            EXPECT_EQ(r->LastSyncCrc, 0);
        }
        m_Db.Clear();
    }
}

TEST_F(SyncDbTest, AStartMarkerOfAnotherVersionEmptiesTheFile) {
    for (const char* marker : {"QTUNESSTART", "PHOTOSTART"}) {
        WriteFile(DbFile(), Record("C:\\1", "E:\\1", Zeros(64)) + Record(marker, "VERSION 2.0", Zeros(64)) +
                                Record("C:\\2", "E:\\2", Zeros(64)) + Hex("00"));
        m_Db.Load();
        EXPECT_EQ(ReadFile(DbFile()), "") << marker;
        EXPECT_EQ(m_Db.FindRecord("C:\\2"), nullptr);
        m_Db.Clear();
    }
}

TEST_F(SyncDbTest, AddRecordPlacesPairsInTheirSection) {
    // A batch of the photo browser while the music browser runs carries the
    // music markers as well; the photo section takes only its own.
    m_Db.AddRecord("QTUNESSTART", "VERSION 1.0", TSyncSection::Music);
    m_Db.AddRecord("C:\\m1", "E:\\m1", TSyncSection::Music);
    m_Db.AddRecord("QTUNESEND", "", TSyncSection::Music);
    m_Db.AddRecord("QTUNESSTART", "VERSION 1.0", TSyncSection::Photo);
    m_Db.AddRecord("PHOTOSTART", "VERSION 1.0", TSyncSection::Photo);
    m_Db.AddRecord("C:\\p1", "E:\\p1", TSyncSection::Photo);  // no PHOTOEND yet: appended
    m_Db.AddRecord("QTUNESEND", "", TSyncSection::Photo);
    m_Db.AddRecord("PHOTOEND", "", TSyncSection::Photo);
    m_Db.AddRecord("C:\\m2", "E:\\m2", TSyncSection::Music);         // before QTUNESEND
    m_Db.AddRecord("C:\\p2", "E:\\p2", TSyncSection::Photo);         // before PHOTOEND
    m_Db.AddRecord("c:\\M1", "E:\\other", TSyncSection::Music);      // present without case: nothing
    m_Db.AddRecord("C:\\x", "E:\\x", static_cast<TSyncSection>(7));  // another section: at the front
    m_Db.AddRecord("PHOTOEND", "", TSyncSection::Music);             // the other section's marker: nothing
    EXPECT_EQ(Paths(m_Db), (std::vector<std::string>{"C:\\x", "QTUNESSTART", "C:\\m1", "C:\\m2", "QTUNESEND",
                                                     "PHOTOSTART", "C:\\p1", "C:\\p2", "PHOTOEND"}));
    EXPECT_EQ(m_Db.FindRecord("C:\\M1")->DevicePath, "E:\\m1");

    // Clearing one section leaves the other.
    m_Db.ClearSection(TSyncSection::Music);
    EXPECT_EQ(Paths(m_Db), (std::vector<std::string>{"C:\\x", "PHOTOSTART", "C:\\p1", "C:\\p2", "PHOTOEND"}));
    m_Db.RemoveRecord("c:\\p1");
    m_Db.ClearSection(TSyncSection::Music);  // no markers: nothing
    EXPECT_EQ(Paths(m_Db), (std::vector<std::string>{"C:\\x", "PHOTOSTART", "C:\\p2", "PHOTOEND"}));
    m_Db.ClearSection(TSyncSection::Photo);
    EXPECT_EQ(Paths(m_Db), (std::vector<std::string>{"C:\\x"}));
}

TEST_F(SyncDbTest, ClearSectionWithTheEndBeforeTheStartRemovesNothing) {
    WriteFile(DbFile(), Record("QTUNESEND", "", Zeros(64)) + Record("C:\\1", "E:\\1", Zeros(64)) +
                            Record("QTUNESSTART", "VERSION 1.0", Zeros(64)) +
                            Record("C:\\2", "E:\\2", Zeros(64)) + Hex("00"));
    m_Db.Load();
    m_Db.ClearSection(TSyncSection::Music);
    EXPECT_EQ(m_Db.Count(), 4);
}

TEST_F(SyncDbTest, NewRecordsAndReplacedRecordsTakeTheFilesAsTheyAre) {
    WriteAt(ClientFile("same"), "alike", 1000);
    WriteAt(DeviceFile("same"), "alike", 2000);
    WriteAt(ClientFile("diff"), "one", 1000);
    m_Db.AddRecord(ClientPath("same"), DevicePath("same"), TSyncSection::Music);
    m_Db.AddRecord(ClientPath("diff"), DevicePath("diff"), TSyncSection::Music);
    const TDbRecord* same = m_Db.FindRecord(ClientPath("same"));
    int64_t crc = 0;
    ASSERT_TRUE(TSyncCopy::FileCrc64(ClientPath("same"), crc));
    EXPECT_EQ(same->ClientCrc, crc);
    EXPECT_EQ(same->DeviceCrc, crc);
    EXPECT_EQ(same->LastSyncCrc, crc);
    EXPECT_EQ(same->LastSyncClientTime, TUtil::FileTime(ClientPath("same")));
    EXPECT_EQ(same->LastSyncDeviceTime, TUtil::FileTime(DevicePath("same")));
    EXPECT_EQ(same->ClientTime, 0);
    const TDbRecord* diff = m_Db.FindRecord(ClientPath("diff"));
    EXPECT_EQ(diff->DeviceCrc, 0);
    EXPECT_EQ(diff->LastSyncCrc, 0);
    EXPECT_EQ(diff->LastSyncDeviceTime, 0);

    // A replaced record keeps its place and its last synchronised fingerprint.
    m_Db.FindRecord(ClientPath("same"))->LastSyncCrc = 77;
    m_Db.ReplaceRecord(ClientPath("SAME"), DevicePath("same2"));
    EXPECT_EQ(Paths(m_Db), (std::vector<std::string>{ClientPath("SAME"), ClientPath("diff")}));
    EXPECT_EQ(m_Db.FindRecord(ClientPath("same"))->LastSyncCrc, 77);
    EXPECT_EQ(m_Db.FindRecord(ClientPath("same"))->DevicePath, DevicePath("same2"));
}

TEST_F(SyncDbTest, RefreshMarksPairsWhoseSidesDiffer) {
    const struct {
        const char* Name;
        const char* Client;
        int64_t ClientTime;
        const char* Device;
        int64_t DeviceTime;
        bool Updated;
    } cases[] = {
        {"alike", "same", 1000, "same", 1000, false},
        {"equal times, other content", "aaaa", 1000, "bbbb", 1000, true},
        {"other times", "same", 1000, "same", 2000, true},
        {"no device file", "same", 1000, nullptr, 0, true},
    };
    for (const auto& c : cases) {
        WriteAt(ClientFile(c.Name), c.Client, c.ClientTime);
        if (c.Device)
            WriteAt(DeviceFile(c.Name), c.Device, c.DeviceTime);
        m_Db.AddRecord(ClientPath(c.Name), DevicePath(c.Name), TSyncSection::Music);
    }
    ASSERT_TRUE(m_Db.Refresh());
    for (const auto& c : cases) {
        const TDbRecord* r = m_Db.FindRecord(ClientPath(c.Name));
        EXPECT_EQ(r->Updated, c.Updated) << c.Name;
        EXPECT_EQ(r->ClientTime, TUtil::FileTime(ClientPath(c.Name))) << c.Name;
    }
    // A pair found alike is its own last synchronised state, whatever the
    // record said (a crash may have lost the save after its copy).
    TDbRecord* alike = m_Db.FindRecord(ClientPath("alike"));
    alike->LastSyncCrc = 1;
    alike->LastSyncClientTime = 5;
    alike->Updated = true;
    ASSERT_TRUE(m_Db.Refresh());
    EXPECT_FALSE(alike->Updated);
    EXPECT_EQ(alike->LastSyncCrc, alike->ClientCrc);
    EXPECT_EQ(alike->LastSyncClientTime, alike->ClientTime);
}

// The refresh reads each side as the path-based fingerprint and time do, at
// the sizes where the two blocks meet or part; a share link leading out of
// the share counts as no file, one inside it is followed; a FIFO keeps its
// time and is never read (nor waited on).
TEST_F(SyncDbTest, RefreshSeesEachSideAsItsPathDoes) {
    namespace fs = std::filesystem;
    const struct {
        const char* Name;
        size_t Size;
    } sizes[] = {{"empty", 0},        {"small", 100},        {"one block", 10240},
                 {"one more", 10241}, {"two blocks", 20480}, {"larger", 30001}};
    for (const auto& c : sizes) {
        const std::string bytes = Pattern(c.Size, static_cast<unsigned>(c.Size));
        WriteAt(ClientFile(c.Name), bytes, 1000);
        WriteAt(DeviceFile(c.Name), bytes, 1000);
        m_Db.AddRecord(ClientPath(c.Name), DevicePath(c.Name), TSyncSection::Music);
    }
    const std::string outside = Root() + "/outside.jpg";
    WriteAt(outside, "same", 1000);
    WriteAt(ClientFile("linked out"), "same", 1000);
    fs::create_symlink(outside, DeviceFile("linked out"));
    WriteAt(ClientFile("linked in"), "same", 1000);
    WriteAt(DeviceFile("inner.jpg"), "same", 1000);
    fs::create_symlink("inner.jpg", DeviceFile("linked in"));
    WriteAt(ClientFile("pipe"), "same", 1000);
    ASSERT_EQ(::mkfifo(DeviceFile("pipe").c_str(), 0600), 0);
    SetTime(DeviceFile("pipe"), 1000);
    for (const char* name : {"linked out", "linked in", "pipe"})
        m_Db.AddRecord(ClientPath(name), DevicePath(name), TSyncSection::Music);

    ASSERT_TRUE(m_Db.Refresh());
    for (const auto& c : sizes) {
        const TDbRecord* r = m_Db.FindRecord(ClientPath(c.Name));
        int64_t clientCrc = 0, deviceCrc = 0;
        ASSERT_TRUE(TSyncCopy::FileCrc64(ClientPath(c.Name), clientCrc));
        ASSERT_TRUE(TSyncCopy::FileCrc64(DevicePath(c.Name), deviceCrc));
        EXPECT_EQ(r->ClientCrc, clientCrc) << c.Name;
        EXPECT_EQ(r->DeviceCrc, deviceCrc) << c.Name;
        EXPECT_EQ(r->ClientTime, TUtil::FileTime(ClientPath(c.Name))) << c.Name;
        EXPECT_EQ(r->DeviceTime, TUtil::FileTime(DevicePath(c.Name))) << c.Name;
        EXPECT_FALSE(r->Updated) << c.Name;
    }
    const TDbRecord* out = m_Db.FindRecord(ClientPath("linked out"));
    EXPECT_EQ(out->DeviceTime, 0);
    EXPECT_TRUE(out->Updated);
    EXPECT_FALSE(m_Db.FindRecord(ClientPath("linked in"))->Updated);
    const TDbRecord* pipe = m_Db.FindRecord(ClientPath("pipe"));
    EXPECT_EQ(pipe->DeviceTime, TUtil::FileTime(DevicePath("pipe")));
    EXPECT_EQ(pipe->DeviceCrc, 0);
    EXPECT_TRUE(pipe->Updated);
}

TEST_F(SyncDbTest, FindClientPathReadsTheFileWithoutTouchingTheRunsRecords) {
    m_Db.AddRecord(ClientPath("a"), DevicePath("a"), TSyncSection::Music);
    m_Db.AddRecord(ClientPath("b"), DevicePath("b"), TSyncSection::Music);
    ASSERT_TRUE(m_Db.Save());
    m_Db.AddRecord(ClientPath("c"), DevicePath("c"), TSyncSection::Music);
    EXPECT_EQ(m_Db.FindClientPath("e:\\S\\B"), ClientPath("b"));
    EXPECT_EQ(m_Db.FindClientPath(DevicePath("c")), "");  // not saved yet
    EXPECT_EQ(m_Db.Count(), 3);
}

TEST_F(SyncDbTest, CommandsApplyInOrderAndUnknownOnesAreLogged) {
    TDbCommandList queue;
    queue.Add({TDbCommandKind::AddPair, ClientPath("a"), DevicePath("a"), TSyncSection::Music, 0});
    queue.Add({TDbCommandKind::AddPair, ClientPath("b"), DevicePath("b"), TSyncSection::Music, 0});
    queue.Add({TDbCommandKind::RemovePair, ClientPath("A"), "", TSyncSection::Music, 0});
    queue.Add({static_cast<TDbCommandKind>(9), ClientPath("z"), "", TSyncSection::Music, 0});
    std::vector<std::string> lines;
    TDebugSink old = SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    m_Db.DoCommands(queue);
    SetDebugSink(old);
    EXPECT_EQ(Paths(m_Db), std::vector<std::string>{ClientPath("b")});
    EXPECT_TRUE(queue.TakeAll().empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "TSyncDb.DoCommands: Unknown Command: 9, " + ClientPath("z"));
}
