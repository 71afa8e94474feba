#include "MediaLibrary/MusicFavoriteThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KivTest.h"
#include "MediaLibrary/MusicStringList.h"
#include "Platform/System/NativeFiles.h"

namespace {

using namespace std::chrono_literals;
using KivTestSupport::FileExists;
using KivTestSupport::ReadFile;
using KivTestSupport::WriteFile;

// A plain list that counts its frees.
class TCountedList : public TStringList {
public:
    explicit TCountedList(std::atomic<int>& frees) : m_Frees(frees) {}
    ~TCountedList() override { ++m_Frees; }

private:
    std::atomic<int>& m_Frees;
};

struct TOutcome {
    std::string FileName;
    bool Ok;
};

// Records the writer's reports; while closed, the writer is held inside the
// report of its first request, so that the test can queue behind it.
class TRecorder {
public:
    TMusicFavoriteThread::TWriteReport Report() {
        return [this](const std::string& fileName, bool ok, const std::string&) {
            std::unique_lock<std::mutex> lock(m_Lock);
            m_Outcomes.push_back({fileName, ok});
            m_Changed.notify_all();
            // Bounded: a test that forgets to open the gate fails, it does not hang.
            m_Changed.wait_for(lock, 20s, [this] { return m_Open; });
        };
    }
    void Close() {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = false;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }
    bool WaitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, 20s, [&] { return m_Outcomes.size() >= count; });
    }
    std::vector<TOutcome> Outcomes() {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Outcomes;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Open = true;
    std::vector<TOutcome> m_Outcomes;
};

std::unique_ptr<TStrings> Lines(std::initializer_list<const char*> lines) {
    auto list = std::make_unique<TStringList>();
    for (const char* line : lines) list->Add(line);
    return list;
}

// Shuts the writer down within a bound; a hang ends the test process.
void DestroyBounded(std::unique_ptr<TMusicFavoriteThread>& writer) {
    auto done = std::async(std::launch::async, [&writer] { writer.reset(); });
    if (done.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the writer did not end";
        std::_Exit(1);
    }
}

class MusicFavoriteThreadTest : public KivTest {
protected:
    std::string Native(const std::string& name) const { return DriveC() + "/fav/" + name; }
    static std::string Drive(const std::string& name) { return "C:\\fav\\" + name; }
};

TEST_F(MusicFavoriteThreadTest, RequestsAreWrittenInOrderOfTheirLastAddAndOnlyTheNewestContent) {
    TRecorder recorder;
    std::atomic<int> frees{0};
    auto writer = std::make_unique<TMusicFavoriteThread>(nullptr, recorder.Report());
    recorder.Close();
    writer->Add(Drive("gate.txt"), Lines({"gate"}));
    ASSERT_TRUE(recorder.WaitForCount(1));

    // Queued while the writer is held: A, B, then A again (case differs).
    auto a1 = std::make_unique<TCountedList>(frees);
    a1->Add("a1");
    writer->Add(Drive("a.txt"), std::move(a1));
    writer->Add(Drive("b.txt"), Lines({"b"}));
    auto a2 = std::make_unique<TCountedList>(frees);
    a2->Add("a2");
    writer->Add(Drive("A.TXT"), std::move(a2));
    EXPECT_EQ(frees.load(), 1) << "the superseded content is freed by Add";

    recorder.Open();
    DestroyBounded(writer);
    EXPECT_EQ(frees.load(), 2);

    std::vector<TOutcome> outcomes = recorder.Outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].FileName, Drive("gate.txt"));
    EXPECT_EQ(outcomes[1].FileName, Drive("b.txt"));
    EXPECT_EQ(outcomes[2].FileName, Drive("A.TXT"));
    for (const TOutcome& outcome : outcomes) EXPECT_TRUE(outcome.Ok) << outcome.FileName;
    EXPECT_EQ(ReadFile(Native("A.TXT")), "a2\n");
    EXPECT_FALSE(FileExists(Native("a.txt")));
    EXPECT_EQ(ReadFile(Native("b.txt")), "b\n");
}

TEST_F(MusicFavoriteThreadTest, DeletionSupersedesQueuedContentAndMissingFilesDeleteSilently) {
    WriteFile(Native("x.kiv"), "old");
    TRecorder recorder;
    std::atomic<int> frees{0};
    auto writer = std::make_unique<TMusicFavoriteThread>(nullptr, recorder.Report());
    recorder.Close();
    writer->Add(Drive("gate.txt"), Lines({"gate"}));
    ASSERT_TRUE(recorder.WaitForCount(1));
    auto content = std::make_unique<TCountedList>(frees);
    content->Add("new");
    writer->Add(Drive("x.kiv"), std::move(content));
    writer->Add(Drive("x.kiv"), nullptr);
    EXPECT_EQ(frees.load(), 1) << "the queued content is freed unwritten";
    writer->Add(Drive("never-there.kiv"), nullptr);
    recorder.Open();
    DestroyBounded(writer);

    EXPECT_FALSE(FileExists(Native("x.kiv")));
    EXPECT_FALSE(FileExists(Native("never-there.kiv")));
    std::vector<TOutcome> outcomes = recorder.Outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[1].Ok);
    EXPECT_TRUE(outcomes[2].Ok);
}

TEST_F(MusicFavoriteThreadTest, StringListsKeepTheirStreamFormatAndPlainListsAreTextIntoNewFolders) {
    auto favorites = std::make_unique<TMusicStringList>();
    auto* nested = new TMusicStringList();
    nested->AddObject("song", new TMusicStringItem("C:\\music\\song.mp3"));
    favorites->AddObject("list", nested);
    favorites->Add("plain");
    TMemoryStream expected;
    favorites->SaveToStream(expected);

    auto writer = std::make_unique<TMusicFavoriteThread>(nullptr);
    writer->Add("C:\\fav\\deep\\er\\Favorites.kiv", std::move(favorites));
    writer->Add("C:\\fav\\logs\\change.log", Lines({"added 1", "removed 2"}));
    writer->Add(DriveC() + "/fav/native.log", Lines({"native"}));
    DestroyBounded(writer);

    std::string stored = ReadFile(Native("deep/er/Favorites.kiv"));
    EXPECT_EQ(stored, std::string(reinterpret_cast<const char*>(expected.Memory()),
                                  static_cast<size_t>(expected.GetSize())));
    TMusicStringList back;
    back.LoadFromFile("C:\\fav\\deep\\er\\Favorites.kiv");
    ASSERT_EQ(back.Count(), 2);
    auto* backNested = dynamic_cast<TMusicStringList*>(back.Objects(0));
    ASSERT_NE(backNested, nullptr);
    EXPECT_EQ(dynamic_cast<TMusicStringItem*>(backNested->Objects(0))->Value, "C:\\music\\song.mp3");

    EXPECT_EQ(ReadFile(Native("logs/change.log")), "added 1\nremoved 2\n");
    EXPECT_EQ(ReadFile(Native("native.log")), "native\n");
    for (const char* left : {"deep/er/Favorites.kiv.tmp", "logs/change.log.tmp", "native.log.tmp"})
        EXPECT_FALSE(FileExists(Native(left))) << left;
}

TEST_F(MusicFavoriteThreadTest, FailuresAreReportedAndTheWriterGoesOn) {
    WriteFile(Native("blocker"), "a file where a folder is wanted");
    WriteFile(Native("kept.log"), "old\n");
    std::filesystem::create_directories(Native("folder/inner"));

    struct TCase {
        const char* What;
        std::string FileName;
        bool MusicList;  // else a plain list; ignored for deletions
        bool Delete;
    };
    const std::vector<TCase> cases = {
        {"no drive holds the path", "Q:\\fav\\x.kiv", true, false},
        {"folder cannot be made (string list)", Drive("blocker\\x.kiv"), true, false},
        {"folder cannot be made (plain list)", Drive("blocker\\x.log"), false, false},
        {"a folder cannot be deleted as a file", Drive("folder"), false, true},
        {"disk full half-way (plain list)", Drive("kept.log"), false, false},
    };
    TRecorder recorder;
    auto writer = std::make_unique<TMusicFavoriteThread>(nullptr, recorder.Report());
    size_t reports = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.FileName == Drive("kept.log"))
            Platform::InjectReplaceFailures(1);
        std::unique_ptr<TStrings> content;
        if (!c.Delete) {
            if (c.MusicList)
                content = std::make_unique<TMusicStringList>();
            else
                content = Lines({"new"});
            content->Add("entry");
        }
        writer->Add(c.FileName, std::move(content));
        // Each failure is followed by a request that must still be written.
        writer->Add(Drive("after.log"), Lines({c.What}));
        reports += 2;
        ASSERT_TRUE(recorder.WaitForCount(reports));
        std::vector<TOutcome> outcomes = recorder.Outcomes();
        EXPECT_FALSE(outcomes[reports - 2].Ok);
        EXPECT_TRUE(outcomes[reports - 1].Ok);
        EXPECT_EQ(ReadFile(Native("after.log")), std::string(c.What) + "\n");
    }
    EXPECT_EQ(writer->GetErrorCount(), static_cast<int>(cases.size()));
    EXPECT_NE(writer->GetLastError().find("kept.log"), std::string::npos);
    DestroyBounded(writer);
    EXPECT_EQ(ReadFile(Native("kept.log")), "old\n") << "a failed write leaves the old file";
    EXPECT_FALSE(FileExists(Native("kept.log.tmp")));
    EXPECT_TRUE(std::filesystem::is_directory(Native("folder/inner")));
}

TEST_F(MusicFavoriteThreadTest, ShutDownRightAfterAddingWritesEverythingAndNeverHangs) {
    // Many rounds: the shut-down races the writer at every point of its loop.
    for (int round = 0; round < 40; ++round) {
        auto writer = std::make_unique<TMusicFavoriteThread>(nullptr);
        for (int i = 0; i < 30; ++i) {
            std::string name = Drive("f" + std::to_string(i % 7) + ".log");
            writer->Add(name,
                        Lines({("round " + std::to_string(round) + " step " + std::to_string(i)).c_str()}));
        }
        writer->Add(Drive("gone.log"), nullptr);
        DestroyBounded(writer);
        for (int f = 0; f < 7; ++f) {
            // The last step i < 30 with i % 7 == f.
            int last = f + 7 * ((29 - f) / 7);
            ASSERT_EQ(ReadFile(Native("f" + std::to_string(f) + ".log")),
                      "round " + std::to_string(round) + " step " + std::to_string(last) + "\n")
                << "round " << round;
        }
        ASSERT_FALSE(FileExists(Native("gone.log"))) << "round " << round;
        WriteFile(Native("gone.log"), "x");
    }
    // An idle writer ends at once, too.
    auto idle = std::make_unique<TMusicFavoriteThread>(nullptr);
    DestroyBounded(idle);
}

}  // namespace
