#include "Platform/System/FileCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/FileEnum.h"
#include "Platform/System/NativeFiles.h"

using namespace Platform;
using namespace KivTestSupport;

namespace {

class FileCopyTest : public KivTest {
protected:
    std::string Pattern(size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
        return bytes;
    }
    // Names in a folder, to see that no temporary file is left behind.
    std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        TFileEnum files;
        TFileEnumEntry entry;
        if (files.Open(folder))
            while (files.Next(entry))
                if (entry.Name != "." && entry.Name != "..")
                    names.push_back(entry.Name);
        return names;
    }
};

TEST_F(FileCopyTest, CopyKeepsBytesAndWriteTimeAndReportsEveryChunk) {
    const std::string source = DriveC() + "/src.bin";
    const std::string target = DriveE() + "/dst.bin";
    const std::string bytes = Pattern(3 * CopyChunkSize + 123);
    WriteFile(source, bytes);
    std::vector<uint64_t> seen;
    ASSERT_EQ(TCopyResult::Ok, CopyNativeFile(source, target, [&](uint64_t done, uint64_t total) {
                  EXPECT_EQ(bytes.size(), total);
                  seen.push_back(done);
                  return true;
              }));
    EXPECT_EQ(bytes, ReadFile(target));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(bytes.size(), seen.back());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
    TFileEnumEntry a, b;
    ASSERT_TRUE(FindFileEntry(source, a));
    ASSERT_TRUE(FindFileEntry(target, b));
    EXPECT_EQ(a.LastWriteTime, b.LastWriteTime);
    EXPECT_EQ(std::vector<std::string>{"dst.bin"}, Names(DriveE()));
}

TEST_F(FileCopyTest, EmptyFileReportsOnceWithoutDividing) {
    const std::string source = DriveC() + "/empty";
    WriteFile(source, "");
    int calls = 0;
    EXPECT_EQ(TCopyResult::Ok,
              CopyNativeFile(source, DriveE() + "/empty", [&](uint64_t done, uint64_t total) {
                  EXPECT_EQ(0u, done);
                  EXPECT_EQ(0u, total);
                  ++calls;
                  return true;
              }));
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(FileExists(DriveE() + "/empty"));
}

// A cancelled or failed copy leaves an existing target as it was and no
// temporary file; a missing target stays missing.
TEST_F(FileCopyTest, CancelAndFailureNeverLeaveAPartialTarget) {
    const std::string source = DriveC() + "/big.bin";
    WriteFile(source, Pattern(4 * CopyChunkSize));
    struct Case {
        const char* name;
        bool oldTarget;
        bool inject;
        TCopyResult expected;
    };
    const Case cases[] = {
        {"cancel-new", false, false, TCopyResult::Cancelled},
        {"cancel-old", true, false, TCopyResult::Cancelled},
        {"fail-new", false, true, TCopyResult::TargetFailed},
        {"fail-old", true, true, TCopyResult::TargetFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = DriveE() + "/" + c.name;
        if (c.oldTarget)
            WriteFile(target, "old contents");
        if (c.inject)
            InjectCopyFailures(1);
        const TCopyResult result = CopyNativeFile(
            source, target, [&](uint64_t done, uint64_t) { return c.inject || done < 2 * CopyChunkSize; });
        EXPECT_EQ(c.expected, result);
        if (c.oldTarget)
            EXPECT_EQ("old contents", ReadFile(target));
        else
            EXPECT_FALSE(FileExists(target));
        for (const std::string& name : Names(DriveE()))
            EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
    }
}

TEST_F(FileCopyTest, RefusalsAndMoves) {
    const std::string source = DriveC() + "/a.txt";
    WriteFile(source, "abc");
    WriteFile(DriveE() + "/exists", "keep");
    EXPECT_EQ(TCopyResult::TargetExists, CopyNativeFile(source, DriveE() + "/exists", {}, true));
    EXPECT_EQ("keep", ReadFile(DriveE() + "/exists"));
    EXPECT_EQ(TCopyResult::SourceFailed, CopyNativeFile(DriveC() + "/missing", DriveE() + "/x"));
    EXPECT_EQ(TCopyResult::SourceFailed, CopyNativeFile(DriveC(), DriveE() + "/x"));
    EXPECT_EQ(TCopyResult::TargetFailed, CopyNativeFile(source, DriveE() + "/no/such/folder/x"));

    uint64_t reported = 0;
    EXPECT_EQ(TCopyResult::Ok, MoveNativeFile(source, DriveE() + "/moved.txt", [&](uint64_t done, uint64_t) {
                  reported = done;
                  return true;
              }));
    EXPECT_EQ(3u, reported);
    EXPECT_FALSE(FileExists(source));
    EXPECT_EQ("abc", ReadFile(DriveE() + "/moved.txt"));
    EXPECT_EQ(TCopyResult::SourceFailed, MoveNativeFile(source, DriveE() + "/again.txt"));
}

TEST_F(FileCopyTest, ExclusiveOpenReadOnlyAndFolderRemoval) {
    const std::string file = DriveC() + "/f.txt";
    WriteFile(file, "x");
    EXPECT_TRUE(CanOpenNativeExclusive(file));
    EXPECT_FALSE(CanOpenNativeExclusive(DriveC() + "/missing"));
    EXPECT_TRUE(ClearNativeReadOnly(file));
    WriteFile(DriveC() + "/d/inner", "x");
    EXPECT_FALSE(RemoveNativeDirectory(DriveC() + "/d"));
    EXPECT_TRUE(DeleteNativeFile(DriveC() + "/d/inner"));
    EXPECT_TRUE(RemoveNativeDirectory(DriveC() + "/d"));
}

// Every writer of this layer makes its temporary file exclusively: a link
// planted at the very name it tries first is skipped, never written through.
TEST_F(FileCopyTest, TemporaryNamesNeverFollowPlantedLinks) {
    const std::string victim = DriveC() + "/victim";
    const std::string source = DriveC() + "/song.mp3";
    WriteFile(victim, "precious");
    WriteFile(source, Pattern(CopyChunkSize + 7));
    struct Case {
        const char* Name;
        std::function<bool(const std::string& target)> Write;
    } cases[] = {
        {"copy", [&](const std::string& t) { return CopyNativeFile(source, t) == TCopyResult::Ok; }},
        {"copy unless it exists",
         [&](const std::string& t) { return CopyNativeFile(source, t, {}, true) == TCopyResult::Ok; }},
        {"replace", [&](const std::string& t) { return ReplaceNativeFile(t, "new", 3); }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = DriveE() + "/t" + std::to_string(round++);
        SetTempNameSource([n = 0]() mutable { return "first" + std::to_string(n++); });
        std::filesystem::create_symlink(victim, target + ".kivfirst0.tmp");
        std::filesystem::create_symlink(victim, target + ".tmp");
        std::filesystem::create_symlink(victim, target + ".kivcopy.tmp");
        EXPECT_TRUE(c.Write(target));
        SetTempNameSource({});
        EXPECT_EQ("precious", ReadFile(victim));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    }
}

TEST_F(FileCopyTest, CopiesKeepPermissionBitsButNeverSetIdBits) {
    const std::string source = DriveC() + "/tool";
    WriteFile(source, "#!/bin/sh\n");
    ASSERT_EQ(0, ::chmod(source.c_str(), 06750));
    ASSERT_EQ(TCopyResult::Ok, CopyNativeFile(source, DriveE() + "/tool"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((DriveE() + "/tool").c_str(), &st));
    EXPECT_EQ(0750u, st.st_mode & 07777);
}

// Copying a folder entry by entry meets its FIFO: the copy of it fails at
// once (a blocking open would wait for a writer for ever) and every other
// entry is copied.
TEST_F(FileCopyTest, AFifoInACopiedFolderIsReportedNotCopiedAndNeverWaitedOn) {
    const std::string folder = DriveC() + "/album";
    WriteFile(folder + "/a.mp3", "aaa");
    WriteFile(folder + "/b.jpg", "bbb");
    ASSERT_EQ(0, ::mkfifo((folder + "/pipe.mp3").c_str(), 0600));
    std::filesystem::create_directories(DriveE() + "/album");
    std::vector<std::string> copied, refused;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        TCopyResult result = CopyNativeFile(entry.path().string(), DriveE() + "/album/" + name);
        if (result == TCopyResult::Ok) {
            copied.push_back(name);
        } else {
            EXPECT_EQ(TCopyResult::SourceFailed, result) << name;
            refused.push_back(name);
        }
    }
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ((std::vector<std::string>{"a.mp3", "b.jpg"}), copied);
    EXPECT_EQ(std::vector<std::string>{"pipe.mp3"}, refused);
    EXPECT_FALSE(FileExists(DriveE() + "/album/pipe.mp3"));

    const std::string fifo = folder + "/pipe.mp3";
    EXPECT_EQ(TCopyResult::SourceFailed, MoveNativeFile(fifo, DriveE() + "/moved.mp3"));
    EXPECT_FALSE(CanOpenNativeExclusive(fifo));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadNativeFile(fifo, bytes));
    // A listing leaves it out altogether.
    std::vector<std::string> listed = Names(folder);
    EXPECT_EQ(listed.end(), std::find(listed.begin(), listed.end(), "pipe.mp3"));
}

}  // namespace

TEST_F(FileCopyTest, AFileThatClaimsNoSizeIsStillCopiedToItsEnd) {
    // Files of the kernel's own folders report a size of 0 and have content.
    const std::string target = DriveE() + "/status.txt";
    ASSERT_EQ(TCopyResult::Ok, CopyNativeFile("/proc/self/status", target, nullptr));
    EXPECT_NE(std::string::npos, ReadFile(target).find("Pid:"));
}

TEST_F(FileCopyTest, AFolderListingGivesEachEntryTheKindALookWould) {
    const std::string folder = DriveC() + "/kinds";
    ASSERT_TRUE(MakeNativeFolders(folder + "/sub"));
    WriteFile(folder + "/file.jpg", "x");
    ASSERT_EQ(0, ::symlink((folder + "/sub").c_str(), (folder + "/to-sub").c_str()));
    ASSERT_EQ(0, ::symlink((folder + "/gone").c_str(), (folder + "/dangling").c_str()));
    ASSERT_EQ(0, ::mkfifo((folder + "/pipe").c_str(), 0600));
    std::unordered_map<std::string, TNativeEntryKind> kinds;
    ASSERT_TRUE(ListNativeEntryKinds(folder, kinds));
    EXPECT_EQ(5u, kinds.size());
    for (const char* name : {"sub", "file.jpg", "to-sub", "dangling", "pipe"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, kinds.count(name));
        EXPECT_EQ(NativeEntryKind(folder + "/" + name), kinds[name]);
    }
    EXPECT_FALSE(ListNativeEntryKinds(folder + "/file.jpg", kinds));
    EXPECT_FALSE(ListNativeEntryKinds(folder + "/missing", kinds));
}
