#include "MediaLibrary/MusicStringList.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "KivMediaCommunication/KivException.h"
#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Clock.h"
#include "Platform/System/FileLock.h"
#include "Platform/System/NativeFiles.h"
#include "Wait.h"

namespace {

class MusicStringListTest : public KivTest {
protected:
    // The options file on drive C: and its native name.
    std::string File() const { return "C:\\db\\SearchInfomation.kiv"; }
    std::string NativeFile() const { return DriveC() + "/db/SearchInfomation.kiv"; }
    // No temporary file of a save is left in the list's folder.
    void ExpectNoTemporaryFiles() const {
        for (const auto& e : std::filesystem::directory_iterator(DriveC() + "/db"))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
};

std::string Bytes(TMusicStringList& list) {
    TMemoryStream stream;
    list.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
}

void LoadBytes(TMusicStringList& list, const std::string& bytes) {
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    list.LoadFromStream(stream);
}

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// A list with an item, an empty entry and two levels of nesting.
void FillNested(TMusicStringList& list) {
    list.AddObject("title", new TMusicStringItem("Blue Train"));
    list.Add("plain");
    auto* inner = new TMusicStringList;
    inner->AddObject("depth2", new TMusicStringItem("x"));
    auto* innermost = new TMusicStringList;
    innermost->Add("leaf");
    innermost->AddObject("", new TMusicStringItem(""));
    inner->AddObject("nested", innermost);
    list.AddObject("Roots", inner);
}

class TOtherObject : public TObject {};

// --- a child process running the peer --------------------------------------------

struct TPeer {
    KivTestSupport::TChildProcess Child;
    pid_t Pid;

    explicit TPeer(const std::vector<std::string>& args)
        : Child(WithProgram(args), {.PipeStdin = false, .PipeStdout = true, .QuietStderr = false}),
          Pid(Child.Pid()) {}
    static std::vector<std::string> WithProgram(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {KIV_OPTIONS_PEER};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    // The peer's next output line (bounded).
    std::string ReadLine() { return Child.ReadLine(KivTestSupport::OutcomeBoundMs); }
    // Exit status, or -1 when it did not end within timeoutMs.
    int Wait(int timeoutMs) {
        if (!Child.Wait(timeoutMs))
            return -1;
        const int status = Child.Status();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void Kill() { Child.Kill(); }
};

// --- the stream format -------------------------------------------------------------

TEST_F(MusicStringListTest, ExactBytesOfSmallLists) {
    TMusicStringList list;
    EXPECT_EQ(Bytes(list), std::string(4, '\0'));
    list.Add("x");
    EXPECT_EQ(Bytes(list), U32(1) + "N" + U32(1) + "x");
    list.Clear();
    list.AddObject("k", new TMusicStringItem("val"));
    EXPECT_EQ(Bytes(list), U32(1) + "S" + U32(1) + "k" + U32(3) + "val");
    list.Clear();
    list.AddObject("L", new TMusicStringList);
    EXPECT_EQ(Bytes(list), U32(1) + "L" + U32(1) + "L" + U32(0));
}

TEST_F(MusicStringListTest, NestedListsRoundTripAndCopyDeeply) {
    TMusicStringList list;
    FillNested(list);
    std::string bytes = Bytes(list);

    TMusicStringList loaded;
    loaded.Add("stale");
    LoadBytes(loaded, bytes);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(dynamic_cast<TMusicStringItem*>(loaded.Objects(0))->Value, "Blue Train");
    EXPECT_EQ(loaded.Objects(1), nullptr);
    auto* inner = dynamic_cast<TMusicStringList*>(loaded.Objects(2));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Get(1), "nested");
    auto* innermost = dynamic_cast<TMusicStringList*>(inner->Objects(1));
    ASSERT_NE(innermost, nullptr);
    EXPECT_EQ(innermost->Get(0), "leaf");
    EXPECT_EQ(Bytes(loaded), bytes);

    TMusicStringList copy;
    copy.Assign(&list);
    EXPECT_EQ(Bytes(copy), bytes);
    EXPECT_NE(copy.Objects(2), list.Objects(2));  // deep, not shared
    list.Clear();
    EXPECT_EQ(Bytes(copy), bytes);
}

TEST_F(MusicStringListTest, AnObjectOfAnotherClassIsWrittenAsNoObject) {
    TMusicStringList list;
    TOtherObject other;
    list.AddObject("a", &other);
    list.AddObject("b", new TMusicStringItem("v"));
    EXPECT_EQ(Bytes(list), U32(2) + "N" + U32(1) + "a" + "S" + U32(1) + "b" + U32(1) + "v");
    TMusicStringList loaded;
    LoadBytes(loaded, Bytes(list));
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Objects(0), nullptr);
    list.Delete(0);  // not ours to free

    TMusicStringList copy;
    copy.AddObject("x", &other);
    TMusicStringList target;
    target.Assign(&copy);
    EXPECT_EQ(target.Objects(0), nullptr);
    copy.Delete(0);
}

TEST_F(MusicStringListTest, TruncatedAndHostileStreamsAreRefused) {
    TMusicStringList list;
    FillNested(list);
    std::string good = Bytes(list);
    // Every cut of a good stream is refused with EReadError, never a crash.
    for (size_t n = 0; n < good.size(); ++n) {
        TMusicStringList loaded;
        EXPECT_THROW(LoadBytes(loaded, good.substr(0, n)), EReadError) << n;
    }
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += U32(1) + "L" + U32(0);
    deep += U32(0);
    const std::string hostile[] = {
        U32(1) + "X" + U32(1) + "x",                    // unknown tag
        U32(0xFFFFFFFF) + "N" + U32(1) + "x",           // count beyond the bytes left
        U32(1) + "N" + U32(0x7FFFFFFF) + "x",           // key length beyond the bytes left
        U32(1) + "S" + U32(1) + "k" + U32(0xFFFFFFF0),  // value length beyond the bytes left
        deep,                                           // nesting beyond the cap
    };
    for (const auto& bytes : hostile) {
        TMusicStringList loaded;
        try {
            LoadBytes(loaded, bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EReadError& e) {
            EXPECT_EQ(std::string(e.what()), "TMusicStringList.LoadFromStream: Invalid stream");
        }
    }
    // Nesting up to the cap is fine.
    std::string allowed;
    for (int i = 0; i < TMusicStringList::MaxNestingDepth; ++i) allowed += U32(1) + "L" + U32(0);
    allowed += U32(0);
    TMusicStringList loaded;
    EXPECT_NO_THROW(LoadBytes(loaded, allowed));
}

// --- files ---------------------------------------------------------------------------

TEST_F(MusicStringListTest, SavesThroughATemporaryFileAndLoadsBack) {
    TMusicStringList list;
    FillNested(list);
    // A link planted at the temporary name the save tries first is skipped,
    // never written through.
    const std::string victim = DriveC() + "/victim";
    KivTestSupport::WriteFile(victim, "precious");
    std::filesystem::create_directories(DriveC() + "/db");
    std::filesystem::create_symlink(victim, NativeFile() + ".kivfirst.tmp");
    Platform::SetTempNameSource([] { return std::string("first"); });
    EXPECT_THROW(list.SaveToFile(File()), EFCreateError);  // every name it may try is taken
    Platform::SetTempNameSource(
        [n = 0]() mutable { return n++ == 0 ? std::string("first") : "free" + std::to_string(n); });
    list.SaveToFile(File());
    Platform::SetTempNameSource({});
    EXPECT_EQ(KivTestSupport::ReadFile(victim), "precious");
    std::filesystem::remove(NativeFile() + ".kivfirst.tmp");
    EXPECT_TRUE(KivTestSupport::FileExists(NativeFile()));
    ExpectNoTemporaryFiles();
    EXPECT_EQ(KivTestSupport::ReadFile(NativeFile()), Bytes(list));

    TMusicStringList loaded;
    loaded.LoadFromFile(File());
    EXPECT_EQ(Bytes(loaded), Bytes(list));

    // A damaged or missing file clears the list and passes the error on.
    KivTestSupport::WriteFile(NativeFile(), U32(5) + "N");
    EXPECT_THROW(loaded.LoadFromFile(File()), EReadError);
    EXPECT_EQ(loaded.Count(), 0);
    loaded.Add("x");
    EXPECT_THROW(loaded.LoadFromFile("C:\\db\\missing.kiv"), EFOpenError);
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_THROW(loaded.LoadFromFile("Q:\\nodrive.kiv"), EFOpenError);
}

TEST_F(MusicStringListTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    TMusicStringList list;
    list.Add("old");
    list.SaveToFile(File());
    std::string before = KivTestSupport::ReadFile(NativeFile());

    list.Add("new");
    Platform::InjectReplaceFailures(1);
    EXPECT_THROW(list.SaveToFile(File()), EFCreateError);
    EXPECT_EQ(KivTestSupport::ReadFile(NativeFile()), before);
    ExpectNoTemporaryFiles();

    // The options report it too, and keep the file.
    TMusicStringOptions options;
    options.GetList("Roots").Add("C:\\Photos\\");
    Platform::InjectReplaceFailures(1);
    EXPECT_FALSE(options.SaveToFile(File(), {"Roots"}));
    EXPECT_EQ(KivTestSupport::ReadFile(NativeFile()), before);
    EXPECT_FALSE(KivTestSupport::FileExists(NativeFile() + ".lck"));
    EXPECT_THROW(list.SaveToFile("Q:\\nodrive.kiv"), EFCreateError);
}

// --- the lock ------------------------------------------------------------------------

TEST_F(MusicStringListTest, LockFileRulesAndMessages) {
    TMusicStringList list;
    EXPECT_FALSE(list.IsLocked());
    ASSERT_TRUE(list.LockFile(File()));
    EXPECT_TRUE(list.IsLocked());
    EXPECT_TRUE(KivTestSupport::FileExists(NativeFile() + ".lck"));
    EXPECT_EQ(list.LockFileName(), File() + ".lck");
    try {
        list.LockFile(File());
        ADD_FAILURE();
    } catch (const EKivFatal& e) {
        EXPECT_EQ(std::string(e.what()), "TMusicStringList.LockFile: A file is already locked");
    }
    list.UnLockFile();
    EXPECT_FALSE(KivTestSupport::FileExists(NativeFile() + ".lck"));
    try {
        list.UnLockFile();
        ADD_FAILURE();
    } catch (const EKivFatal& e) {
        EXPECT_EQ(std::string(e.what()), "TMusicStringList.UnLockFile: No file is locked");
    }
}

TEST_F(MusicStringListTest, AHeldLockMakesEveryAttemptFailWithGrowingWaitsBoundedTo30Seconds) {
    Platform::TScopedFakeClock clock;
    uint64_t start = clock->Ticks();
    std::vector<uint64_t> waits;
    uint64_t last = start;
    int token = clock->AddListener([&](uint64_t now) {
        waits.push_back(now - last);
        last = now;
    });
    Platform::TFileLock other;
    std::filesystem::create_directories(DriveC() + "/db");
    ASSERT_TRUE(other.TryLock(NativeFile() + ".lck"));

    TMusicStringList list;
    EXPECT_FALSE(list.LockFile(File()));
    EXPECT_EQ(list.LockFileName(), "");
    clock->RemoveListener(token);
    // 50 ms x (1 + ... + 34), then the rest of the 30 s; one attempt follows it.
    EXPECT_EQ(clock->Ticks() - start, 30000u);
    ASSERT_EQ(waits.size(), 35u);
    for (size_t n = 0; n < 34; ++n) EXPECT_EQ(waits[n], 50u * (n + 1)) << n;
    EXPECT_EQ(waits.back(), 250u);

    // The options leave file and memory alone when they cannot lock.
    TMusicStringOptions options;
    options.GetList("Keep").Add("me");
    EXPECT_FALSE(options.LoadFromFile(File()));
    EXPECT_FALSE(options.SaveToFile(File(), {"Keep"}));
    EXPECT_EQ(options.List().Count(), 1);
    EXPECT_FALSE(KivTestSupport::FileExists(NativeFile()));
}

TEST_F(MusicStringListTest, ALockHeldByALiveProcessBlocksAndAKilledHoldersLockIsTakenOver) {
    TPeer holder({"hold", File()});
    ASSERT_GT(holder.Pid, 0);
    ASSERT_EQ(holder.ReadLine(), "locked");
    {
        Platform::TScopedFakeClock clock;
        TMusicStringList list;
        EXPECT_FALSE(list.LockFile(File()));
    }
    holder.Kill();
    ASSERT_TRUE(KivTestSupport::FileExists(NativeFile() + ".lck"));  // left behind
    TMusicStringList list;
    Platform::TScopedFakeClock clock;
    uint64_t start = clock->Ticks();
    EXPECT_TRUE(list.LockFile(File()));
    EXPECT_EQ(clock->Ticks(), start);  // the first attempt wins
    list.UnLockFile();
}

// --- options files ----------------------------------------------------------------------

TEST_F(MusicStringListTest, OptionsRewriteOnlyTheNamedKeys) {
    {
        TMusicStringOptions first;
        first.GetList("Roots").Add("C:\\Photos\\");
        first.GetList("Cuts").Add("C:\\Photos\\Private\\");
        first.GetList("Masks").Add("*.jpg");
        ASSERT_TRUE(first.SaveToFile(File(), {"Roots", "Cuts", "Masks"}));
    }
    TMusicStringOptions second;
    second.GetList("Roots").Add("E:\\zq-share\\Photo\\");  // a stale view of Roots
    second.GetList("Version").Add("Searchinfomation v1.0");
    ASSERT_TRUE(second.SaveToFile(File(), {"Version", "Cuts"}));  // Cuts is not in second: removed

    TMusicStringOptions check;
    ASSERT_TRUE(check.LoadFromFile(File()));
    EXPECT_EQ(check.GetList("Roots").GetText(), "C:\\Photos\\\n");
    EXPECT_EQ(check.GetList("Masks").GetText(), "*.jpg\n");
    EXPECT_EQ(check.GetList("Version").Get(0), "Searchinfomation v1.0");
    EXPECT_EQ(check.List().IndexOf("Cuts"), -1);
    // The merged list became second's own.
    EXPECT_EQ(second.GetList("Roots").Get(0), "C:\\Photos\\");

    // Entries that are not option lists are dropped on load.
    TMusicStringList raw;
    raw.Add("loose");
    raw.AddObject("item", new TMusicStringItem("v"));
    raw.AddObject("Roots", new TMusicStringList);
    raw.SaveToFile(File());
    TMusicStringOptions filtered;
    ASSERT_TRUE(filtered.LoadFromFile(File()));
    EXPECT_EQ(filtered.List().Count(), 1);
    EXPECT_EQ(filtered.List().Get(0), "Roots");
}

TEST_F(MusicStringListTest, TwoProcessesSavingDifferentKeysKeepEachOthersKeys) {
    constexpr int Rounds = 150;
    TPeer a({"save", File(), "Roots", std::to_string(Rounds)});
    TPeer b({"save", File(), "LastPlayed", std::to_string(Rounds)});
    ASSERT_GT(a.Pid, 0);
    ASSERT_GT(b.Pid, 0);
    EXPECT_EQ(a.Wait(90000), 0);
    EXPECT_EQ(b.Wait(90000), 0);

    TMusicStringOptions options;
    ASSERT_TRUE(options.LoadFromFile(File()));
    EXPECT_EQ(options.GetList("Roots").GetText(), "v" + std::to_string(Rounds - 1) + "\n");
    EXPECT_EQ(options.GetList("LastPlayed").GetText(), "v" + std::to_string(Rounds - 1) + "\n");
    EXPECT_EQ(options.List().Count(), 2);
    EXPECT_FALSE(KivTestSupport::FileExists(NativeFile() + ".lck"));
}

// --- compressed lists ----------------------------------------------------------------------

TEST_F(MusicStringListTest, CompressedListsRoundTripAndLiesAreRefused) {
    TMusicStringList list;
    FillNested(list);
    for (int i = 0; i < 50; ++i) list.Add("repeated entry " + std::to_string(i % 5));
    TMemoryStream stream;
    SaveCompressedStringList(list, stream);
    std::string plain = Bytes(list);
    std::string packed(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
    ASSERT_EQ(packed.substr(0, 4), U32(static_cast<uint32_t>(plain.size())));
    ASSERT_EQ(packed.substr(4, 4), U32(static_cast<uint32_t>(packed.size() - 8)));

    stream.SetPosition(0);
    TMusicStringList loaded;
    LoadCompressedStringList(stream, loaded);
    EXPECT_EQ(Bytes(loaded), plain);
    EXPECT_EQ(stream.Remaining(), 0);

    TMemoryStream empty;
    LoadCompressedStringList(empty, loaded);
    EXPECT_EQ(loaded.Count(), 0);

    auto refuse = [&](std::string bytes) {
        TReadOnlyMemoryStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
        TMusicStringList target;
        EXPECT_THROW(LoadCompressedStringList(s, target), EReadError);
    };
    refuse(U32(static_cast<uint32_t>(plain.size() + 1)) + packed.substr(4));  // stated size too large
    refuse(U32(static_cast<uint32_t>(plain.size() - 1)) + packed.substr(4));  // stated size too small
    refuse(packed.substr(0, 4) + U32(0x7FFFFFFF) + packed.substr(8));         // length beyond the bytes left
    refuse(U32(0xFFFFFFFF) + packed.substr(4));                               // absurd size
    refuse(packed.substr(0, packed.size() - 3));                              // truncated
    std::string damaged = packed;
    damaged[12] = static_cast<char>(damaged[12] ^ 0x55);
    refuse(damaged);
}

}  // namespace
