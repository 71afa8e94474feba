// The favourites mirror on real folders: the settings it needs, the first
// pass, changes repeated on the other side in both watch modes, echoes that
// end as no-ops, deleted folders in the trash, and a prompt stop.

#include "Tray/Mirror/WebFavoriteMonitor.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FolderWatch.h"
#include "Wait.h"

using namespace KivTestSupport;
namespace fs = std::filesystem;

namespace {

// Counts the copies and records the commands the mirror carries out.
class TCountingHandler : public TFileChangedEventHandler {
public:
    bool CopyNative(const std::string& source, const std::string& target) override {
        ++Copies;
        return TFileChangedEventHandler::CopyNative(source, target);
    }
    bool Saw(const TCommandRecord& command) {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const auto& c : m_Seen)
            if (c == command)
                return true;
        return false;
    }
    std::string Dump() {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::string out;
        for (const auto& c : m_Seen)
            out += std::to_string(c.Type) + " " + c.Path1 + " | " + c.Path2 + " | " + c.Path3 + "\n";
        return out;
    }
    std::atomic<int> Copies{0};

protected:
    void Executing(const TCommandRecord& command) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Seen.push_back(command);
    }

private:
    std::mutex m_Lock;
    std::vector<TCommandRecord> m_Seen;
};

class WebFavoriteMonitorTest : public KivTest {
public:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        m_Home = DriveC() + "/home/ann";
        fs::create_directories(m_Home + "/Favorites");
        setenv("HOME", m_Home.c_str(), 1);
        setenv("XDG_DATA_HOME", (DriveC() + "/home/ann/.local/share").c_str(), 1);
        SetShare("E:\\zq-share");
        m_DriveE = DriveE();
    }
    void SetShare(const std::string& share) {
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(KivLinkMediaKey, true));
        registry.WriteString("AbsoluteSharePath", share);
    }
    const std::string& Drive() const { return m_DriveE; }
    std::string Local() const { return m_Home + "/Favorites/KivMaster 5"; }
    std::string Share() const { return DriveE() + "/zq-share/Favorites"; }
    // Waits until the file system's clock has moved past path's time, so that
    // a change made now is newer than path (two writes within one tick of
    // its clock carry the same time).
    void AfterAClockTick(const std::string& path) {
        const int64_t before = Platform::ReadFileSignature(path).ModifiedNs;
        ASSERT_TRUE(WaitUntil([&] {
            WriteFile(Root() + "/tick", "t");
            return Platform::ReadFileSignature(Root() + "/tick").ModifiedNs > before;
        }));
    }
    static bool Holds(const std::string& path, const std::string& text) {
        return fs::is_regular_file(path) && ReadFile(path) == text;
    }

    std::string m_Home;
    std::string m_DriveE;
};

TEST_F(WebFavoriteMonitorTest, SettingsAreReadDefaultsWrittenBackAndFailuresNamed) {
    struct TCase {
        const char* What;
        std::function<void(WebFavoriteMonitorTest&)> Arrange;
        const char* Error;
    };
    const TCase cases[] = {
        {"no favourites folder", [](WebFavoriteMonitorTest& t) { fs::remove_all(t.m_Home + "/Favorites"); },
         "Unable to read Favorites from Registry"},
        {"no share path", [](WebFavoriteMonitorTest& t) { t.SetShare("  "); },
         "Unable to read AbsoluteSharePath from Registry"},
        {"a file where the share folder goes",
         [](WebFavoriteMonitorTest& t) { WriteFile(t.Drive() + "/zq-share/Favorites", "in the way"); },
         "Unable to create Favorite folder E:\\zq-share\\Favorites"},
    };
    for (const auto& c : cases) {
        fs::create_directories(m_Home + "/Favorites");
        SetShare("E:\\zq-share");
        fs::remove_all(DriveE() + "/zq-share");
        c.Arrange(*this);
        try {
            TWebFavoriteMonitor monitor;
            ADD_FAILURE() << c.What;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Error) << c.What;
        }
    }

    fs::create_directories(m_Home + "/Favorites");
    SetShare("E:\\zq-share");
    fs::remove_all(DriveE() + "/zq-share");
    TWebFavoriteMonitor monitor;
    EXPECT_EQ(monitor.LocalDir(), "C:\\home\\ann\\Favorites\\KivMaster 5");
    EXPECT_EQ(monitor.ShareDir(), "E:\\zq-share\\Favorites");
    EXPECT_TRUE(fs::is_directory(Local()));
    EXPECT_TRUE(fs::is_directory(Share()));
    Platform::TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(KivLinkMediaKey));
    EXPECT_EQ(registry.ReadString("RelativeWebPath"), "\\Favorites");
    EXPECT_EQ(registry.ReadString("KivLinkMediaFavoriteFolderName"), "\\KivMaster 5");
}

TEST_F(WebFavoriteMonitorTest, TheFirstPassAddsWhatIsMissingBothWaysAndChangesNothingElse) {
    WriteFile(Local() + "/a/1.txt", "one");
    WriteFile(Local() + "/b.txt", "local");
    WriteFile(Share() + "/b.txt", "share");
    WriteFile(Share() + "/c/d/2.txt", "two");
    TWebFavoriteMonitor monitor(nullptr, TMirrorWatchMode::Events);
    monitor.InitialPass();
    EXPECT_TRUE(WaitUntil([&] {
        return Holds(Share() + "/a/1.txt", "one") && Holds(Local() + "/c/d/2.txt", "two") &&
               monitor.Commands().Count() == 0;
    }));
    EXPECT_EQ(ReadFile(Local() + "/b.txt"), "local");
    EXPECT_EQ(ReadFile(Share() + "/b.txt"), "share");
}

// Copies into the folder of the copy before skip its check; when that folder
// went away meanwhile, the copy makes it again instead of failing.
TEST_F(WebFavoriteMonitorTest, ACopyIntoAFolderThatWentAwayMakesItAgain) {
    WriteFile(Local() + "/f/1.txt", "one");
    WriteFile(Local() + "/f/2.txt", "two");
    WriteFile(Local() + "/f/3.txt", "three");
    const std::string from = "C:\\home\\ann\\Favorites\\KivMaster 5\\f\\";
    const std::string to = "E:\\zq-share\\Favorites\\f\\";
    TFileChangedEventHandler handler;
    ASSERT_TRUE(handler.CopyFile(from + "1.txt", to + "1.txt"));
    ASSERT_TRUE(handler.CopyFile(from + "2.txt", to + "2.txt"));
    fs::remove_all(Share() + "/f");
    ASSERT_TRUE(handler.CopyFile(from + "3.txt", to + "3.txt"));
    EXPECT_TRUE(Holds(Share() + "/f/3.txt", "three"));
    EXPECT_FALSE(fs::exists(Share() + "/f/1.txt"));

    // Within a run the folder stays open between copies. A folder the run
    // itself moved to the trash, or that someone removed, is made again at its
    // path: no copy follows the folder into the trash.
    fs::remove_all(Share() + "/f");
    class THookedHandler : public TFileChangedEventHandler {
    public:
        std::function<void(const TCommandRecord&)> Before;

    protected:
        void Executing(const TCommandRecord& command) override { Before(command); }
    };
    THookedHandler hooked;
    hooked.Before = [&](const TCommandRecord& command) {
        if (command.Path1 == from + "3.txt")
            fs::remove_all(Share() + "/f");
    };
    TMyThreadList commands;
    commands.AddAll({{1, from + "1.txt", to + "1.txt", {}},
                     {2, to, {}, {}},
                     {1, from + "2.txt", to + "2.txt", {}},
                     {1, from + "3.txt", to + "3.txt", {}}});
    TMirrorCopyProgress progress;
    hooked.Run(commands, progress);
    EXPECT_TRUE(Holds(Share() + "/f/3.txt", "three"));
    EXPECT_FALSE(fs::exists(Share() + "/f/2.txt"));
    const std::string trash = m_Home + "/.local/share/Trash/files";
    int trashed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(trash)) {
        EXPECT_NE(entry.path().filename(), "2.txt");
        EXPECT_NE(entry.path().filename(), "3.txt");
        trashed += entry.path().filename() == "1.txt";
    }
    EXPECT_EQ(trashed, 1);
}

TEST_F(WebFavoriteMonitorTest, ChangesOnEitherSideAreRepeatedOnTheOther) {
    WriteFile(Local() + "/b.txt", "bee");
    WriteFile(Share() + "/c/2.txt", "two");
    auto* handler = new TCountingHandler();
    TWebFavoriteMonitor monitor(std::unique_ptr<TFileChangedEventHandler>(handler), TMirrorWatchMode::Events);
    monitor.InitialPass();
    ASSERT_TRUE(
        WaitUntil([&] { return Holds(Share() + "/b.txt", "bee") && Holds(Local() + "/c/2.txt", "two"); }));
    monitor.StartWatching();
    ASSERT_EQ(monitor.Watchers().size(), 2u);

    struct TStep {
        const char* What;
        std::function<void(WebFavoriteMonitorTest&)> Change;
        std::function<bool(WebFavoriteMonitorTest&)> Done;
    };
    const TStep steps[] = {
        {"a file written in the favourites", [](auto& t) { WriteFile(t.Local() + "/new.txt", "fresh"); },
         [](auto& t) { return Holds(t.Share() + "/new.txt", "fresh"); }},
        {"that file changed",
         [](auto& t) {
             t.AfterAClockTick(t.Share() + "/new.txt");
             WriteFile(t.Local() + "/new.txt", "changed, longer");
         },
         [](auto& t) { return Holds(t.Share() + "/new.txt", "changed, longer"); }},
        {"that file deleted", [](auto& t) { fs::remove(t.Local() + "/new.txt"); },
         [](auto& t) { return !fs::exists(t.Share() + "/new.txt"); }},
        {"a folder renamed on the share", [](auto& t) { fs::rename(t.Share() + "/c", t.Share() + "/c2"); },
         [](auto& t) { return Holds(t.Local() + "/c2/2.txt", "two") && !fs::exists(t.Local() + "/c"); }},
        {"a file renamed in the favourites",
         [](auto& t) { fs::rename(t.Local() + "/b.txt", t.Local() + "/b2.txt"); },
         [](auto& t) { return Holds(t.Share() + "/b2.txt", "bee") && !fs::exists(t.Share() + "/b.txt"); }},
        {"a new folder, then a file in it",
         [](auto& t) {
             fs::create_directories(t.Local() + "/sub");
             WriteFile(t.Local() + "/sub/x.jpg", "x");
         },
         [](auto& t) { return Holds(t.Share() + "/sub/x.jpg", "x"); }},
        {"a file written on the share", [](auto& t) { WriteFile(t.Share() + "/from share.jpg", "s"); },
         [](auto& t) { return Holds(t.Local() + "/from share.jpg", "s"); }},
    };
    for (const auto& step : steps) {
        step.Change(*this);
        EXPECT_TRUE(WaitUntil([&] { return step.Done(*this); })) << step.What << "\n" << handler->Dump();
    }
}

TEST_F(WebFavoriteMonitorTest, ACopyIsNotCopiedBack) {
    auto* handler = new TCountingHandler();
    TWebFavoriteMonitor monitor(std::unique_ptr<TFileChangedEventHandler>(handler), TMirrorWatchMode::Events);
    monitor.StartWatching();
    WriteFile(Local() + "/echo.jpg", "e");
    ASSERT_TRUE(WaitUntil([&] { return Holds(Share() + "/echo.jpg", "e"); }));
    // The share side's echo of a later copy comes after the first one's.
    WriteFile(Local() + "/z.jpg", "z");
    const TCommandRecord echoOfLast{3, "E:\\zq-share\\Favorites\\z.jpg",
                                    "C:\\home\\ann\\Favorites\\KivMaster 5\\z.jpg", ""};
    ASSERT_TRUE(WaitUntil([&] { return handler->Saw(echoOfLast); }));
    EXPECT_EQ(handler->Copies.load(), 2);
    EXPECT_EQ(ReadFile(Local() + "/echo.jpg"), "e");
}

TEST_F(WebFavoriteMonitorTest, AFolderTakenFromTheShareGoesToTheTrashOnThePc) {
    WriteFile(Share() + "/old/keep.jpg", "k");
    TWebFavoriteMonitor monitor(nullptr, TMirrorWatchMode::Events);
    monitor.InitialPass();
    ASSERT_TRUE(WaitUntil([&] { return Holds(Local() + "/old/keep.jpg", "k"); }));
    monitor.StartWatching();
    fs::rename(Share() + "/old", Root() + "/elsewhere");
    const std::string trash = m_Home + "/.local/share/Trash";
    ASSERT_TRUE(WaitUntil([&] { return !fs::exists(Local() + "/old"); }));
    EXPECT_EQ(ReadFile(trash + "/files/old/keep.jpg"), "k");
    EXPECT_NE(ReadFile(trash + "/info/old.trashinfo").find("Path=" + m_Home), std::string::npos);
}

TEST_F(WebFavoriteMonitorTest, PollingSeesAnotherProcessWriteOnTheShare) {
    TWebFavoriteMonitor monitor(nullptr, TMirrorWatchMode::Poll, 50);
    monitor.StartWatching();
    ASSERT_EQ(monitor.Watchers().size(), 2u);
    EXPECT_FALSE(monitor.Watchers()[1]->UsesEvents());
    TChildProcess writer({"/bin/sh", "-c", "printf polled > \"$0\"", Share() + "/p.jpg"});
    ASSERT_TRUE(writer.Wait());
    EXPECT_EQ(writer.ExitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return Holds(Local() + "/p.jpg", "polled"); }));
}

// Stops a command in the middle until the monitor cancels.
class TBlockingHandler : public TFileChangedEventHandler {
public:
    explicit TBlockingHandler(std::atomic<int>& started) : m_Started(started) {}
    void Add(const std::string&, const std::string&) override {
        ++m_Started;
        while (Progress && !Progress.load()->Cancel) std::this_thread::yield();
    }
    std::atomic<TMirrorCopyProgress*> Progress{nullptr};

private:
    std::atomic<int>& m_Started;
};

TEST_F(WebFavoriteMonitorTest, StoppingCancelsTheRunningCommandAndDropsTheRest) {
    std::atomic<int> started{0};
    auto* handler = new TBlockingHandler(started);
    {
        TWebFavoriteMonitor monitor(std::unique_ptr<TFileChangedEventHandler>(handler),
                                    TMirrorWatchMode::Events);
        handler->Progress = &monitor.Progress();
        monitor.StartWatching();
        for (int i = 0; i < 100; ++i) WriteFile(Local() + "/f" + std::to_string(i), "x");
        ASSERT_TRUE(WaitUntil([&] { return started.load() == 1; }));
        // Destruction: the watchers end, the running command sees the cancel,
        // the queued ones are dropped.
    }
    EXPECT_EQ(started.load(), 1);
}

}  // namespace
