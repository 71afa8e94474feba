// The safe-write path and the regular-file open: planted names are never
// followed, a failed write never touches the target, FIFOs never block.

#include "Platform/Classes/SafeFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KivTest.h"
#include "Platform/Classes/FileStream.h"
#include "Platform/Classes/Strings.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

class SafeFileTest : public KivTest {
protected:
    void TearDown() override {
        SetTempNameSource({});
        KivTest::TearDown();
    }

    // The names a writer will try, in order.
    void ScriptNames(std::vector<std::string> names) {
        auto next = std::make_shared<size_t>(0);
        SetTempNameSource([names, next] {
            size_t n = (*next)++;
            return names[std::min(n, names.size() - 1)] + std::to_string(n);
        });
    }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Root())) names.insert(e.path().filename().string());
        return names;
    }

    static unsigned ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
};

struct TWriter {
    const char* Name;
    std::function<void(const std::string& path, const std::string& bytes)> Write;
};

const TWriter Writers[] = {
    {"SafeWriteFile",
     [](const std::string& path, const std::string& bytes) {
         ASSERT_TRUE(SafeWriteFile(path, bytes.data(), bytes.size()));
     }},
    {"fmCreate stream",
     [](const std::string& path, const std::string& bytes) {
         TFileStream out(path, fmCreate);
         out.WriteBuffer(bytes.data(), int64_t(bytes.size()));
     }},
    {"TStrings::SaveToFile",
     [](const std::string& path, const std::string& bytes) {
         TStringList list;
         list.SetText(bytes);
         list.SaveToFile(path);
     }},
    {"a name in an open folder",
     [](const std::string& path, const std::string& bytes) {
         const fs::path target(path);
         TSafeFolder folder;
         ASSERT_TRUE(folder.Open(target.parent_path().string()));
         TSafeFile file;
         ASSERT_TRUE(file.Create(folder, target.filename().string()));
         ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
         ASSERT_TRUE(file.Commit());
     }},
};

TEST_F(SafeFileTest, PlantedLinksAtTheTemporaryNamesAreNeverFollowed) {
    const std::string victim = Root() + "/victim";
    const std::string target = Root() + "/list.txt";
    for (const TWriter& writer : Writers) {
        SCOPED_TRACE(writer.Name);
        KivTestSupport::RemoveTree(Root());
        fs::create_directories(Root());
        KivTestSupport::WriteFile(victim, "precious\n");
        KivTestSupport::WriteFile(target, "old\n");
        // The first two names a writer tries are taken: a link to the victim
        // and a dangling link into a place that must not come to exist; the
        // fixed names of earlier versions are planted as well.
        ScriptNames({"A", "B", "C"});
        const std::vector<std::string> planted = {target + ".kivA0.tmp", target + ".kivB1.tmp",
                                                  target + ".tmp", target + ".kivcopy.tmp"};
        for (const std::string& link : planted)
            fs::create_symlink(link == planted[1] ? Root() + "/appeared" : victim, link);

        writer.Write(target, "new\n");

        EXPECT_EQ(KivTestSupport::ReadFile(victim), "precious\n");
        EXPECT_FALSE(fs::exists(Root() + "/appeared"));
        EXPECT_EQ(KivTestSupport::ReadFile(target), "new\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        for (const std::string& link : planted) EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
        // Nothing of ours is left beside them.
        EXPECT_EQ(Names().size(), 2u + planted.size());
    }
}

TEST_F(SafeFileTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    const std::string victim = Root() + "/victim";
    KivTestSupport::WriteFile(victim, "precious\n");
    fs::create_symlink(victim, Root() + "/list.txt");
    for (const TWriter& writer : Writers) {
        SCOPED_TRACE(writer.Name);
        writer.Write(Root() + "/list.txt", "new\n");
        EXPECT_EQ(KivTestSupport::ReadFile(victim), "precious\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Root() + "/list.txt")));
    }
}

TEST_F(SafeFileTest, AFailedOrAbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
    const std::string target = Root() + "/list.txt";
    KivTestSupport::WriteFile(target, "old\n");
    {
        TSafeFile file;
        ASSERT_TRUE(file.Create(target));
        ASSERT_TRUE(file.Write("new", 3));
        // "Fail if it exists" is the rename's own decision.
        EXPECT_FALSE(file.Commit(/*failIfExists=*/true));
        EXPECT_EQ(file.Error(), EEXIST);
    }
    {
        TSafeFile file;
        ASSERT_TRUE(file.Create(target));
        ASSERT_TRUE(file.Write("new", 3));
    }  // never committed
    try {
        TFileStream out(target, fmCreate);
        out.WriteBuffer("half", 4);
        throw EWriteError("disk full");
    } catch (const EWriteError&) {
    }
    EXPECT_EQ(KivTestSupport::ReadFile(target), "old\n");
    for (const std::string& name : Names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    TSafeFile fresh;
    ASSERT_TRUE(fresh.Create(Root() + "/fresh.txt"));
    ASSERT_TRUE(fresh.Write("x", 1));
    EXPECT_TRUE(fresh.Commit(/*failIfExists=*/true));
    EXPECT_EQ(KivTestSupport::ReadFile(Root() + "/fresh.txt"), "x");

    // A missing folder is reported, never created on a guess.
    EXPECT_FALSE(SafeWriteFile(Root() + "/no/such/x", "x", 1));
    EXPECT_FALSE(fs::exists(Root() + "/no"));
}

// One open folder takes a batch of files; a name that is not a plain name
// inside it is refused, never resolved.
TEST_F(SafeFileTest, AnOpenFolderTakesPlainNamesOnly) {
    const std::string batch = Root() + "/batch";
    fs::create_directories(batch + "/sub");
    TSafeFolder folder;
    ASSERT_TRUE(folder.Open(batch));
    for (const char* name : {"", ".", "..", "sub/x", "../x"}) {
        TSafeFile file;
        EXPECT_FALSE(file.Create(folder, name)) << name;
    }
    for (const std::string name : {"1.txt", "2.txt"}) {
        TSafeFile file;
        ASSERT_TRUE(file.Create(folder, name));
        ASSERT_TRUE(file.Write(name.data(), name.size()));
        ASSERT_TRUE(file.Commit(/*failIfExists=*/true, /*durable=*/false));
    }
    {
        TSafeFile file;
        ASSERT_TRUE(file.Create(folder, "1.txt"));
        EXPECT_FALSE(file.Commit(/*failIfExists=*/true));
        EXPECT_EQ(file.Error(), EEXIST);
    }
    // The files' own handles come and go; the folder's stays usable.
    EXPECT_TRUE(folder.IsOpen());
    EXPECT_EQ(KivTestSupport::ReadFile(batch + "/1.txt"), "1.txt");
    EXPECT_EQ(KivTestSupport::ReadFile(batch + "/2.txt"), "2.txt");
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(batch)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"1.txt", "2.txt", "sub"}));
    TSafeFolder missing;
    EXPECT_FALSE(missing.Open(batch + "/no/such"));
    TSafeFile file;
    EXPECT_FALSE(file.Create(missing, "x"));
}

TEST_F(SafeFileTest, PermissionBitsAreKeptOrGivenButNeverSetId) {
    const std::string target = Root() + "/keep.txt";
    KivTestSupport::WriteFile(target, "old");
    fs::permissions(target, fs::perms(0640), fs::perm_options::replace);
    ASSERT_TRUE(SafeWriteFile(target, "new", 3));
    EXPECT_EQ(ModeOf(target), 0640u);

    TSafeFile copy;
    ASSERT_TRUE(copy.Create(Root() + "/copy.bin", 06755));
    ASSERT_TRUE(copy.Commit());
    EXPECT_EQ(ModeOf(Root() + "/copy.bin"), 0755u);

    mode_t old = ::umask(027);
    ASSERT_TRUE(SafeWriteFile(Root() + "/new.txt", "n", 1));
    ::umask(old);
    EXPECT_EQ(ModeOf(Root() + "/new.txt"), 0640u);
}

TEST_F(SafeFileTest, FifosAndDevicesAreRefusedWithoutWaiting) {
    const std::string fifo = Root() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (int flags : {O_RDONLY, O_WRONLY, O_RDWR}) {
        int error = 0;
        EXPECT_EQ(OpenRegularFile(fifo, flags, error), -1);
        EXPECT_TRUE(error == NotRegularFileError || error == ENXIO) << error;
    }
    int error = 0;
    EXPECT_EQ(OpenRegularFile("/dev/null", O_RDONLY, error), -1);
    EXPECT_EQ(error, NotRegularFileError);
    EXPECT_EQ(OpenRegularFile(Root(), O_RDONLY, error), -1);
    EXPECT_EQ(error, EISDIR);

    try {
        TFileStream in(fifo, fmOpenRead);
        FAIL() << "a FIFO opened as a stream";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + fifo + "\". Not a regular file");
    }
    TStringList list;
    EXPECT_THROW(list.LoadFromFile(fifo), EFOpenError);
    EXPECT_THROW(list.LoadFromFile("/dev/zero"), EFOpenError);

    // A regular file opens in blocking mode, as callers expect.
    KivTestSupport::WriteFile(Root() + "/plain", "abc");
    int fd = OpenRegularFile(Root() + "/plain", O_RDONLY, error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

}  // namespace
