// The tree watcher on real folders: what each kind of change reads as in
// events mode (inotify) and in poll mode, renames split across reads, new
// folders watched at once, a kernel queue overflow and the root going away.

#include "Platform/System/TreeWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KivTest.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

using A = TTreeChangeAction;

std::string Show(const std::vector<TTreeChange>& changes) {
    std::string out;
    static const char* names[] = {"?", "added", "removed", "modified", "old", "new"};
    for (const auto& c : changes)
        out += std::string(out.empty() ? "" : " ") + names[static_cast<int>(c.Action)] + ":" + c.Name +
               (c.Folder ? "/" : "");
    return out;
}

class TreeWatchTest : public KivTest {
public:
    void SetUp() override {
        KivTest::SetUp();
        m_Tree = Root() + "/tree";
        fs::create_directories(m_Tree);
    }
    void TearDown() override {
        StopWatchdog();
        KivTest::TearDown();
    }
    const std::string& Outside() const { return Root(); }
    void Write(const std::string& rel, const std::string& text) {
        int fd = ::open((m_Tree + "/" + rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << rel;
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    // Reads until a change names last (a sentinel the test made last), so
    // the answer holds every change before it whatever the reads' sizes.
    std::string ReadUntil(TTreeWatch& watch, const std::string& last) {
        StartWatchdog(watch);
        std::vector<TTreeChange> all, changes;
        for (;;) {
            TTreeWatchResult result = watch.Read(changes);
            if (result != TTreeWatchResult::Changed) {
                all.push_back(
                    TTreeChange{A::Added, "<result " + std::to_string(static_cast<int>(result)) + ">"});
                break;
            }
            all.insert(all.end(), changes.begin(), changes.end());
            if (!changes.empty() && changes.back().Name == last)
                break;
        }
        StopWatchdog();
        return Show(all);
    }
    // A read that never comes back is interrupted, so a fault fails the test
    // instead of hanging it.
    void StartWatchdog(TTreeWatch& watch) {
        m_Stop = false;
        m_Watchdog = std::thread([this, &watch] {
            std::unique_lock<std::mutex> lock(m_StopLock);
            if (!m_StopChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_Stop; }))
                watch.Interrupt();
        });
    }
    void StopWatchdog() {
        {
            std::lock_guard<std::mutex> guard(m_StopLock);
            m_Stop = true;
        }
        m_StopChanged.notify_all();
        if (m_Watchdog.joinable())
            m_Watchdog.join();
    }

    std::string m_Tree;
    std::mutex m_StopLock;
    std::condition_variable m_StopChanged;
    bool m_Stop = false;
    std::thread m_Watchdog;
};

TEST_F(TreeWatchTest, EventsGiveEachKindOfChange) {
    struct TCase {
        const char* What;
        std::function<void(TreeWatchTest&)> Before;  // not watched
        std::function<void(TreeWatchTest&)> Change;
        const char* Expected;  // up to the sentinel "end"
    };
    const TCase cases[] = {
        {"a file written", {}, [](TreeWatchTest& t) { t.Write("a.txt", "abc"); }, "modified:a.txt"},
        {"a file deleted", [](TreeWatchTest& t) { t.Write("a.txt", "abc"); },
         [](TreeWatchTest& t) { fs::remove(t.m_Tree + "/a.txt"); }, "removed:a.txt"},
        {"a file renamed", [](TreeWatchTest& t) { t.Write("a.txt", "abc"); },
         [](TreeWatchTest& t) { fs::rename(t.m_Tree + "/a.txt", t.m_Tree + "/b.txt"); },
         "old:a.txt new:b.txt"},
        {"a folder renamed, then written in",
         [](TreeWatchTest& t) {
             fs::create_directories(t.m_Tree + "/d/e");
             t.Write("d/e/x", "1");
         },
         [](TreeWatchTest& t) {
             fs::rename(t.m_Tree + "/d", t.m_Tree + "/f");
             t.Write("f/e/x", "2");
         },
         "old:d/ new:f/ modified:f/e/x"},
        {"a folder deleted with its file",
         [](TreeWatchTest& t) {
             fs::create_directories(t.m_Tree + "/d");
             t.Write("d/x", "1");
         },
         [](TreeWatchTest& t) { fs::remove_all(t.m_Tree + "/d"); }, "removed:d/x removed:d/"},
        {"moved out of the tree and in again",
         [](TreeWatchTest& t) {
             t.Write("a.txt", "abc");
             fs::create_directories(t.Outside() + "/outside/g");
             std::ofstream(t.Outside() + "/outside/g/y") << "y";
         },
         [](TreeWatchTest& t) {
             fs::rename(t.m_Tree + "/a.txt", t.Outside() + "/outside/a.txt");
             fs::rename(t.Outside() + "/outside/g", t.m_Tree + "/g");
         },
         "removed:a.txt added:g/ added:g/y"},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_Tree);
        fs::remove_all(Root() + "/outside");
        fs::create_directories(m_Tree);
        if (c.Before)
            c.Before(*this);
        TTreeWatch watch;
        ASSERT_TRUE(watch.Open(m_Tree, TTreeWatchMode::Events)) << c.What;
        ASSERT_TRUE(watch.UsesEvents());
        c.Change(*this);
        Write("end", "");
        EXPECT_EQ(ReadUntil(watch, "end"), std::string(c.Expected) + " modified:end") << c.What;
    }
}

TEST_F(TreeWatchTest, ANewFolderIsWatchedAtOnceAndWhatItAlreadyHoldsIsAdded) {
    TTreeWatch watch;
    ASSERT_TRUE(watch.Open(m_Tree, TTreeWatchMode::Events));
    fs::create_directories(m_Tree + "/new");
    EXPECT_EQ(ReadUntil(watch, "new"), "added:new/");
    Write("new/photo.jpg", "p");
    EXPECT_EQ(ReadUntil(watch, "new/photo.jpg"), "modified:new/photo.jpg");

    // A folder filled before its watch exists: its contents are reported as added.
    fs::create_directories(Root() + "/staged/sub");
    std::ofstream(Root() + "/staged/sub/z") << "z";
    fs::rename(Root() + "/staged", m_Tree + "/staged");
    EXPECT_EQ(ReadUntil(watch, "staged/sub/z"), "added:staged/ added:staged/sub/ added:staged/sub/z");
}

TEST_F(TreeWatchTest, ARenameSplitAcrossReadsIsARemovalAndAnAddition) {
    // Names this long leave room for one event per read of the smallest buffer.
    const std::string from(200, 'a'), to(200, 'b');
    Write(from, "x");
    TTreeWatch watch;
    ASSERT_TRUE(watch.Open(m_Tree, TTreeWatchMode::Events, 1));
    fs::rename(m_Tree + "/" + from, m_Tree + "/" + to);
    EXPECT_EQ(ReadUntil(watch, to), "removed:" + from + " added:" + to);
}

TEST_F(TreeWatchTest, AnOverflowAsksForARescanAndWatchingGoesOn) {
    fs::create_directories(m_Tree + "/many");
    TTreeWatch watch;
    ASSERT_TRUE(watch.Open(m_Tree, TTreeWatchMode::Events));
    // More events (a creation and a close each) than the kernel queues
    // before anyone reads.
    int queued = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    if (queued <= 0 || queued > 200000)
        GTEST_SKIP() << "the kernel's event queue is " << queued;
    for (int i = 0; i < queued / 2 + 500; ++i) Write("many/" + std::to_string(i), "");
    StartWatchdog(watch);
    std::vector<TTreeChange> changes;
    TTreeWatchResult result;
    do {
        result = watch.Read(changes);
    } while (result == TTreeWatchResult::Changed);
    StopWatchdog();
    ASSERT_EQ(result, TTreeWatchResult::Overflow);
    EXPECT_TRUE(changes.empty());
    Write("many/after", "a");
    std::string read = ReadUntil(watch, "many/after");
    EXPECT_EQ(read.substr(read.size() - std::string("modified:many/after").size()), "modified:many/after");
}

TEST_F(TreeWatchTest, TheRootGoingAwayEndsTheWatch) {
    for (TTreeWatchMode mode : {TTreeWatchMode::Events, TTreeWatchMode::Poll}) {
        fs::create_directories(m_Tree);
        TTreeWatch watch;
        ASSERT_TRUE(watch.Open(m_Tree, mode, 65536, 10));
        fs::remove_all(m_Tree);
        std::vector<TTreeChange> changes;
        StartWatchdog(watch);
        TTreeWatchResult result;
        do {
            result = watch.Read(changes);
        } while (result == TTreeWatchResult::Changed);
        StopWatchdog();
        EXPECT_EQ(result, TTreeWatchResult::Lost);
    }
}

TEST_F(TreeWatchTest, PollingComparesSnapshots) {
    fs::create_directories(m_Tree + "/d/e");
    Write("d/e/x", "1");
    Write("keep", "k");
    Write("grow", "g");
    Write("kind", "file");
    TTreeWatch watch;
    ASSERT_TRUE(watch.Open(m_Tree, TTreeWatchMode::Poll, 65536, 10));
    EXPECT_FALSE(watch.UsesEvents());
    fs::remove_all(m_Tree + "/d");
    Write("grow", "grown");
    fs::remove(m_Tree + "/kind");
    fs::create_directories(m_Tree + "/kind");
    fs::create_directories(m_Tree + "/new");
    Write("new/y", "y");
    StartWatchdog(watch);
    std::vector<TTreeChange> changes;
    ASSERT_EQ(watch.Read(changes), TTreeWatchResult::Changed);
    StopWatchdog();
    // A removed folder alone; additions parent first.
    EXPECT_EQ(Show(changes), "removed:d/ removed:kind modified:grow added:kind/ added:new/ added:new/y");

    watch.Interrupt();
    EXPECT_EQ(watch.Read(changes), TTreeWatchResult::Interrupted);
}

}  // namespace
