#include "Tray/Sync/SyncCopy.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/FileCopy.h"
#include "SyncFixture.h"

using KivTestSupport::FileExists;
using KivTestSupport::ReadFile;

namespace {

// Bit-at-a-time CRC-64/WE, independent of the engine's tables.
uint64_t ReferenceCrc64(const std::string& data, uint64_t crc) {
    for (unsigned char c : data) {
        crc ^= static_cast<uint64_t>(c) << 56;
        for (int i = 0; i < 8; ++i)
            crc = (crc & (1ull << 63)) ? (crc << 1) ^ 0x42F0E1EBA9EA3693ull : crc << 1;
    }
    return crc;
}

std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

class TCopyEvents : public TObject {
public:
    void Progress(TObject*) { Percents.push_back(TSyncCopy::Percent()); }
    void Copied(TObject*, const std::string& source, bool, const std::string&) { Sources.push_back(source); }
    std::vector<int> Percents;
    std::vector<std::string> Sources;
};

class SyncCopyTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        m_Copy.OnProgress = TNotifyEvent::Bind(&m_Events, &TCopyEvents::Progress);
        m_Copy.OnFileCopied = TFileCopiedEvent::Bind(&m_Events, &TCopyEvents::Copied);
    }
    TCopyEvents m_Events;
    TSyncCopy m_Copy{nullptr, std::string(DbFolder) + "UnSyncFiles.kiv"};
};

}  // namespace

TEST(SyncFingerprint, CheckValuesAndTemporarySuffix) {
    const std::string check = "123456789";
    EXPECT_EQ(~TSyncCopy::UpdateCrc64(~0ull, check.data(), check.size()), 0x62EC59E3F1A4F00Aull);
    EXPECT_EQ(TSyncCopy::Crc16(check), 0x31C3);
    EXPECT_EQ(TSyncCopy::Crc16(""), 0);
    const struct {
        uint16_t Crc;
        const char* Suffix;
    } cases[] = {{0x1A, ".  1A"}, {0, ".   0"}, {0xBEEF, ".BEEF"}, {0x0abc, ". ABC"}};
    for (const auto& c : cases) EXPECT_EQ(TSyncCopy::TempSuffix(c.Crc), c.Suffix) << c.Crc;
    // Unaligned starts and odd lengths go through both the 8-byte and the byte
    // loop; from 128 bytes the folds run four wide, with 0 to 3 blocks left over.
    const std::string data = SyncTest::Pattern(1000, 3);
    for (size_t start : {0u, 1u, 7u})
        for (size_t length :
             {0u, 5u, 8u, 64u, 79u, 112u, 127u, 128u, 144u, 160u, 176u, 200u, 255u, 256u, 999u - 7u})
            EXPECT_EQ(TSyncCopy::UpdateCrc64(~0ull, data.data() + start, length),
                      ReferenceCrc64(data.substr(start, length), ~0ull));
}

TEST_F(SyncCopyTest, FileFingerprintCoversTheFirstAndLastBlocks) {
    constexpr size_t Block = 10240;
    for (size_t size : {size_t(0), size_t(100), Block, Block + 1, 2 * Block, 3 * Block + 17}) {
        const std::string data = Pattern(size, static_cast<unsigned>(size));
        WriteAt(ClientFile("f.bin"), data, 1000);
        uint64_t expected = ReferenceCrc64(data.substr(0, Block), ~0ull);
        if (size > Block)
            expected = ReferenceCrc64(data.substr(size - Block), expected);
        int64_t crc = 0;
        ASSERT_TRUE(TSyncCopy::FileCrc64(ClientPath("f.bin"), crc)) << size;
        EXPECT_EQ(static_cast<uint64_t>(crc), ~expected) << size;
    }
    // Only the two blocks count: a change in the middle of a large file is not seen.
    std::string data = Pattern(3 * Block, 9);
    WriteAt(ClientFile("f.bin"), data, 1000);
    int64_t before = 0, middle = 0, tail = 0;
    TSyncCopy::FileCrc64(ClientPath("f.bin"), before);
    data[Block + 5] ^= 1;
    WriteAt(ClientFile("f.bin"), data, 1000);
    TSyncCopy::FileCrc64(ClientPath("f.bin"), middle);
    data[3 * Block - 1] ^= 1;
    WriteAt(ClientFile("f.bin"), data, 1000);
    TSyncCopy::FileCrc64(ClientPath("f.bin"), tail);
    EXPECT_EQ(before, middle);
    EXPECT_NE(before, tail);

    int64_t untouched = 42;
    EXPECT_FALSE(TSyncCopy::FileCrc64(ClientPath("missing.bin"), untouched));
    EXPECT_FALSE(TSyncCopy::FileCrc64("relative\\f.bin", untouched));
    EXPECT_EQ(untouched, 42);
}

TEST(SyncPaths, OnlyAbsoluteDrivePathsWithoutDotParts) {
    const struct {
        const char* Path;
        bool Ok;
    } cases[] = {
        {"C:\\s\\a.mp3", true}, {"e:\\x", true},       {"C:\\s\\..\\a", false}, {"C:\\s\\.\\a", false},
        {"C:s\\a", false},      {"\\\\srv\\a", false}, {"s\\a", false},         {"/etc/passwd", false},
        {"C:\\..", false},      {"C:\\a/../b", false}, {"1:\\a", false},        {"C:\\a..b", true},
    };
    for (const auto& c : cases) EXPECT_EQ(TUtil::IsSyncPath(c.Path), c.Ok) << c.Path;
    EXPECT_EQ(TUtil::HexOf(0x1A), "000000000000001A");
    EXPECT_EQ(TUtil::HexOf(-1), "FFFFFFFFFFFFFFFF");
}

TEST_F(SyncCopyTest, CopiesReplaceOrCreateTheTargetWithTheSourceTime) {
    const std::string big = Pattern(2 * Platform::CopyChunkSize + 5, 1);
    WriteAt(ClientFile("new.bin"), big, 1500000000);
    WriteAt(ClientFile("old.txt"), "new text", 1500000100);
    WriteAt(DeviceFile("old.txt"), "old text that was longer", 1400000000);
    WriteAt(ClientFile("ro.txt"), "replaced", 1500000200);
    WriteAt(DeviceFile("ro.txt"), "read-only", 1400000000);
    ::chmod(DeviceFile("ro.txt").c_str(), 0444);

    m_Copy.CopyFiles({{ClientPath("new.bin"), DevicePath("new.bin")},
                      {ClientPath("old.txt"), DevicePath("old.txt")},
                      {"", DevicePath("ignored")},
                      {ClientPath("ro.txt"), DevicePath("ro.txt")}});

    EXPECT_TRUE(ReadFile(DeviceFile("new.bin")) == big);
    EXPECT_EQ(ReadFile(DeviceFile("old.txt")), "new text");
    EXPECT_EQ(ReadFile(DeviceFile("ro.txt")), "replaced");
    EXPECT_EQ(TimeOf(DeviceFile("new.bin")), 1500000000);
    EXPECT_EQ(TimeOf(DeviceFile("old.txt")), 1500000100);
    EXPECT_EQ(m_Copy.Count(), 3);
    EXPECT_TRUE(m_Copy.AnyCopied());
    EXPECT_TRUE(m_Copy.Finished());
    EXPECT_EQ(m_Copy.State(), TSyncCopy::StateDone);
    EXPECT_EQ(m_Events.Sources,
              (std::vector<std::string>{ClientPath("new.bin"), ClientPath("old.txt"), ClientPath("ro.txt")}));
    // Progress of the whole list: rising, ending at 100, each value once.
    ASSERT_FALSE(m_Events.Percents.empty());
    EXPECT_EQ(m_Events.Percents.back(), 100);
    for (size_t i = 1; i < m_Events.Percents.size(); ++i)
        EXPECT_LT(m_Events.Percents[i - 1], m_Events.Percents[i]);
    EXPECT_EQ(m_Copy.TotalBytes(), static_cast<int64_t>(big.size() + 8 + 8));
    // No temporary file stays beside the targets.
    EXPECT_EQ(FolderNames(DriveE() + "/s"), (std::set<std::string>{"new.bin", "old.txt", "ro.txt"}));
}

TEST_F(SyncCopyTest, EmptySourcesAreCopiedWithoutProgress) {
    WriteAt(ClientFile("a"), "", 1000);
    WriteAt(ClientFile("b"), "", 1000);
    m_Copy.CopyFiles({{ClientPath("a"), DevicePath("a")}, {ClientPath("b"), DevicePath("b")}});
    EXPECT_TRUE(m_Events.Percents.empty());
    EXPECT_EQ(m_Copy.Count(), 2);
    EXPECT_TRUE(FileExists(DeviceFile("a")));
    EXPECT_TRUE(FileExists(DeviceFile("b")));
}

TEST_F(SyncCopyTest, PathsOutsideTheDrivesAreSkipped) {
    WriteAt(ClientFile("a"), "x", 1000);
    std::vector<std::string> lines;
    TDebugSink old = SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    m_Copy.CopyFiles({{ClientPath("a"), "E:\\s\\..\\..\\c\\s\\escaped"},
                      {ClientPath("a"), "s\\relative"},
                      {"C:\\s\\..\\s\\a", DevicePath("a")}});
    SetDebugSink(old);
    EXPECT_EQ(m_Copy.Count(), 0);
    EXPECT_FALSE(FileExists(DriveC() + "/s/escaped"));
    EXPECT_FALSE(FileExists(DeviceFile("a")));
    int skipped = 0;
    for (const std::string& line : lines) skipped += line.find("Skipped copying file") != std::string::npos;
    EXPECT_EQ(skipped, 3);
}

TEST_F(SyncCopyTest, FailedWriteLeavesSourceAndTargetAndNoTemporaryFile) {
    for (int error : {ENOSPC, EIO}) {
        const std::string source = Pattern(3 * Platform::CopyChunkSize, static_cast<unsigned>(error));
        WriteAt(ClientFile("big.bin"), source, 1600000000);
        WriteAt(DeviceFile("big.bin"), "the old copy", 1500000000);
        m_Events.Sources.clear();
        Platform::InjectCopyWriteError(2, error);
        m_Copy.CopyFiles({{ClientPath("big.bin"), DevicePath("big.bin")}});
        EXPECT_EQ(ReadFile(DeviceFile("big.bin")), "the old copy") << error;
        EXPECT_EQ(TimeOf(DeviceFile("big.bin")), 1500000000);
        EXPECT_TRUE(ReadFile(ClientFile("big.bin")) == source);
        EXPECT_TRUE(m_Events.Sources.empty());
        EXPECT_EQ(FolderNames(DriveE() + "/s"), std::set<std::string>{"big.bin"});
        // A failed copy is no unsynced pair: the next pass copies it again.
        EXPECT_FALSE(FileExists(UnsyncedFile()));
        m_Copy.CopyFiles({{ClientPath("big.bin"), DevicePath("big.bin")}});
        EXPECT_TRUE(ReadFile(DeviceFile("big.bin")) == source);
    }
}

TEST_F(SyncCopyTest, ATargetThatCannotBeReplacedIsLeftAlone) {
    WriteAt(ClientFile("dir"), "file", 1000);
    ASSERT_EQ(::mkdir((DriveE() + "/s").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(DeviceFile("dir").c_str(), 0755), 0);
    WriteAt(DeviceFile("dir") + "/inside", "kept", 1000);
    m_Copy.CopyFiles({{ClientPath("dir"), DevicePath("dir")}});
    EXPECT_EQ(m_Copy.Count(), 0);
    EXPECT_EQ(ReadFile(DeviceFile("dir") + "/inside"), "kept");
    EXPECT_EQ(FolderNames(DriveE() + "/s"), std::set<std::string>{"dir"});
}

TEST_F(SyncCopyTest, UnsyncedListKeepsPairsWhoseTargetExists) {
    WriteAt(DeviceFile("t1"), "x", 1000);
    m_Copy.AddUnsynced({ClientPath("s1"), DevicePath("t1")});
    m_Copy.AddUnsynced({ClientPath("s2"), DevicePath("missing")});  // no target: not listed
    m_Copy.AddUnsynced({"c:\\S\\S1", DevicePath("t1")});            // same name without case
    ASSERT_EQ(ReadFile(UnsyncedFile()), ClientPath("s1") + "=" + DevicePath("t1") + "\n");

    ::unlink(DeviceFile("t1").c_str());
    m_Copy.AddUnsynced({ClientPath("s1"), DevicePath("t1")});  // listed, target gone: dropped
    EXPECT_TRUE(m_Copy.LoadUnsynced().empty());

    WriteAt(DeviceFile("t1"), "x", 1000);
    WriteAt(DeviceFile("t2"), "x", 1000);
    m_Copy.AddUnsynced({ClientPath("s1"), DevicePath("t1")});
    m_Copy.AddUnsynced({ClientPath("s2"), DevicePath("t2")});
    m_Copy.RemoveUnsynced({"C:\\S\\s1", ""});
    const std::vector<TFileCopyRecord> list = m_Copy.LoadUnsynced();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Source, ClientPath("s2"));
    EXPECT_EQ(list[0].Target, DevicePath("t2"));
}

TEST(SyncUnsyncedList, ParsingDropsMalformedAndRepeatedLines) {
    const std::vector<TFileCopyRecord> list =
        ParseUnsyncedList("C:\\a=E:\\a\r\nno separator\n=E:\\x\nC:\\y=\nc:\\A=E:\\other\nC:\\b=E:\\b=c");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Source, "C:\\a");
    EXPECT_EQ(list[0].Target, "E:\\a");
    EXPECT_EQ(list[1].Source, "C:\\b");
    EXPECT_EQ(list[1].Target, "E:\\b=c");
}
