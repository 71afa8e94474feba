#include "MediaLibrary/SearchEngineWrapper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KivTest.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/SearchEngineThread.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/FileEnum.h"
#include "Wait.h"

using Strings = std::vector<std::string>;

namespace {

std::atomic<int> g_TagCalls{0};
std::atomic<bool> g_TaggerEntered{false};
std::atomic<int> g_TaggerDelayMs{0};

// Reads "tags" from the path: every file except those named "bad..." gets a
// checksum.
class TFakeTagger : public TKivTagger {
public:
    bool Reset() override { return false; }
    bool ReadTags(TMusicFileItem* item) override {
        ++g_TagCalls;
        g_TaggerEntered = true;
        if (int ms = g_TaggerDelayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (item->Path.find("\\bad") != std::string::npos)
            return false;
        item->Texts[0] = "tag:" + item->Path;
        item->Checksum[0] = 1;
        return true;
    }
};

TKivTaggerClass FakeTaggerClass() {
    return [] { return std::unique_ptr<TKivTagger>(new TFakeTagger); };
}

// Records the wrapper's events.
class TEvents : public TObject {
public:
    void Progress(TObject*, const std::string& folder, int count) {
        ProgressFolders.push_back(folder);
        Counts.push_back(count);
    }
    void Remaining(TObject*, const std::string& folder, int seconds) {
        RemainingFolders.push_back(folder);
        Seconds.push_back(seconds);
    }
    void Stopped(TObject*) { Log.push_back("stopped"); }
    void Complete(TObject*) { Log.push_back("complete"); }
    void Update(TObject*) { Log.push_back("update"); }
    void InfoReady(TObject*) { Log.push_back("info"); }
    void DragDrop(TObject*, const TStringArray& files, const TStringArray& folders) {
        Log.push_back("dragdrop");
        Files = files;
        Folders = folders;
    }
    void Bind(TSearchEngineWrapper& w) {
        w.OnSearchProgress = TSearchProgressEvent::Bind(this, &TEvents::Progress);
        w.OnRemainingTime = TRemainingTimeEvent::Bind(this, &TEvents::Remaining);
        w.OnSearchStopped = TSearchNotifyEvent::Bind(this, &TEvents::Stopped);
        w.OnCompleteSearchDone = TSearchNotifyEvent::Bind(this, &TEvents::Complete);
        w.OnUpdateSearchDone = TSearchNotifyEvent::Bind(this, &TEvents::Update);
        w.OnFileInformationReady = TSearchNotifyEvent::Bind(this, &TEvents::InfoReady);
        w.OnDragDropSearchDone = TDragDropSearchDoneEvent::Bind(this, &TEvents::DragDrop);
    }
    Strings Log, ProgressFolders, RemainingFolders, Files, Folders;
    std::vector<int> Counts, Seconds;
};

// Pumps the calling thread's messages until done() or timeoutMs of real time.
template <class F>
bool PumpUntil(F done, int timeoutMs = KivTestSupport::OutcomeBoundMs) {
    return KivTestSupport::WaitUntil(
        [&] {
            Platform::ProcessMessages();
            return bool(done());
        },
        timeoutMs);
}

void SetStrings(int key, const Strings& items) {
    TStringList list;
    for (const std::string& s : items) list.Add(s);
    ASSERT_TRUE(SetList(key, list));
}

Strings GetStrings(int key) {
    TStringList list;
    GetList(key, list);
    Strings out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

Strings ResultPaths(const TSearchEngineWrapper& w) {
    Strings out;
    if (const auto* results = w.GetResultList())
        for (const TMusicFileItem* item : *results) out.push_back(item->Path);
    return out;
}

const std::string kMedia(300, 'm');

class SearchEngineWrapperTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        // The user's folders lie on drive E:, which the searches do not walk.
        std::string home = DriveE() + "/home/ann";
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        InitializeKivSearchUtils("PHOTO");
        SetStrings(skMasks, {".jpg"});
        SetStrings(skWhiteDrives, {"C:\\"});
        SetStrings(skRoots, {});
        SetStrings(skCuts, {});
        SetStrings(skGreyDrives, {});
        g_TagCalls = 0;
        g_TaggerEntered = false;
        g_TaggerDelayMs = 0;
    }
    void Write(const std::string& rel, const std::string& bytes) {
        KivTestSupport::WriteFile(DriveC() + "/" + rel, bytes);
    }
    TMusicFileRecord RecordOf(const std::string& drivePath, const std::string& native) {
        Platform::TFileEnumEntry e;
        EXPECT_TRUE(Platform::FindFileEntry(native, e));
        TMusicFileRecord r;
        r.Path = drivePath;
        r.LastWriteTime = e.LastWriteTime;
        r.CreationTime = e.CreationTime;
        r.Size = e.Size;
        return r;
    }
};

TEST_F(SearchEngineWrapperTest, CompleteSearchComparesRecordsAndReadsTagsOfNewAndChangedFiles) {
    Write("Pics/same.jpg", kMedia);
    Write("Pics/changed.jpg", kMedia);
    Write("Pics/new.jpg", kMedia);
    Write("Pics/bad.jpg", kMedia);
    Write("Pics/notes.txt", kMedia);
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    TEvents ev;
    ev.Bind(w);
    TMusicFileRecord changed = RecordOf("C:\\Pics\\changed.jpg", DriveC() + "/Pics/changed.jpg");
    changed.Size += 1;
    TMusicFileRecord gone;
    gone.Path = "C:\\Pics\\gone.jpg";
    w.SetFileRecords({changed, RecordOf("C:\\Pics\\same.jpg", DriveC() + "/Pics/same.jpg"), gone});

    ASSERT_TRUE(w.StartCompleteSearch());
    EXPECT_TRUE(w.IsSearching());
    EXPECT_EQ(w.GetResultList(), nullptr);  // refused while busy
    EXPECT_FALSE(w.StartUpdateSearch());
    EXPECT_FALSE(w.StartCompleteSearch());
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"complete"}));
    EXPECT_FALSE(w.IsSearching());

    // Sorted by path; the unreadable file is dropped, the unchanged one keeps
    // empty tags.
    EXPECT_EQ(ResultPaths(w), Strings({"C:\\Pics\\changed.jpg", "C:\\Pics\\new.jpg", "C:\\Pics\\same.jpg"}));
    const auto& results = *w.GetResultList();
    EXPECT_EQ(results[0]->Texts[0], "tag:C:\\Pics\\changed.jpg");
    EXPECT_EQ(results[1]->Texts[0], "tag:C:\\Pics\\new.jpg");
    EXPECT_TRUE(results[2]->Texts[0].empty());
    EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(results[2]->Checksum));
    EXPECT_EQ(results[1]->Size, kMedia.size());
    EXPECT_EQ(g_TagCalls.load(), 3);
    // The records come back sorted by path.
    TMusicFileRecords records = w.GetFileRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Path, "C:\\Pics\\changed.jpg");
    EXPECT_EQ(records[1].Path, "C:\\Pics\\gone.jpg");

    // The walk chose the drive's roots anew (which folders is the engine's matter).
    Strings roots = GetStrings(skRoots);
    ASSERT_FALSE(roots.empty());
    for (const std::string& r : roots) EXPECT_EQ(r.substr(0, 3), "C:\\");
    EXPECT_EQ(GetStrings(skGreyDrives), Strings({"C:\\"}));

    w.ClearResults();
    EXPECT_TRUE(w.GetResultList()->empty());
}

TEST_F(SearchEngineWrapperTest, CompleteSearchWithoutDrivesStoresListsUnchanged) {
    Write("Pics/a.jpg", kMedia);
    SetStrings(skWhiteDrives, {});
    SetStrings(skRoots, {"C:\\Old\\"});
    SetStrings(skCuts, {"C:\\Old\\Cut\\"});
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    TEvents ev;
    ev.Bind(w);
    TMusicFileRecord rec;
    rec.Path = "C:\\Pics\\a.jpg";
    w.SetFileRecords({rec});
    ASSERT_TRUE(w.StartCompleteSearch());
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"complete"}));
    EXPECT_TRUE(w.GetResultList()->empty());
    EXPECT_EQ(GetStrings(skRoots), Strings({"C:\\Old\\"}));
    EXPECT_EQ(GetStrings(skCuts), Strings({"C:\\Old\\Cut\\"}));
    EXPECT_EQ(g_TagCalls.load(), 0);
}

TEST_F(SearchEngineWrapperTest, UpdateSearchWalksRootsOfGreyDrivesOnly) {
    Write("Pics/a.jpg", kMedia);
    Write("Pics/Cut/b.jpg", kMedia);
    Write("Other/c.jpg", kMedia);
    SetStrings(skRoots, {"C:\\Pics\\", "E:\\Gone\\"});
    SetStrings(skCuts, {"C:\\Pics\\Cut\\"});
    SetStrings(skGreyDrives, {"C:\\"});
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    TEvents ev;
    ev.Bind(w);
    ASSERT_TRUE(w.StartUpdateSearch());
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"update"}));
    EXPECT_EQ(ResultPaths(w), Strings({"C:\\Pics\\a.jpg"}));
    // The root of a drive without a complete search is dropped on store.
    EXPECT_EQ(GetStrings(skRoots), Strings({"C:\\Pics\\"}));

    // With no grey drives every root and cut goes.
    SetStrings(skGreyDrives, {});
    ev.Log.clear();
    ASSERT_TRUE(w.StartUpdateSearch());
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"update"}));
    EXPECT_TRUE(w.GetResultList()->empty());
    EXPECT_TRUE(GetStrings(skRoots).empty());
    EXPECT_TRUE(GetStrings(skCuts).empty());
}

TEST_F(SearchEngineWrapperTest, StopHalfWayStoresNothingAndFreesResults) {
    for (int i = 0; i < 5; ++i) Write("Pics/f" + std::to_string(i) + ".jpg", kMedia);
    SetStrings(skRoots, {"C:\\Sentinel\\"});
    g_TaggerDelayMs = 100;
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    TEvents ev;
    ev.Bind(w);
    ASSERT_TRUE(w.StartCompleteSearch());
    ASSERT_TRUE(KivTestSupport::WaitUntil([] { return g_TaggerEntered.load(); }));
    w.Stop();
    EXPECT_EQ(ev.Log, Strings({"stopped"}));
    EXPECT_FALSE(w.IsSearching());
    EXPECT_LT(g_TagCalls.load(), 5);
    EXPECT_TRUE(w.GetResultList()->empty());
    EXPECT_EQ(GetStrings(skRoots), Strings({"C:\\Sentinel\\"}));
    EXPECT_TRUE(GetStrings(skGreyDrives).empty());
    // Nothing more arrives.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(ev.Log, Strings({"stopped"}));
    // A new search can start.
    g_TaggerDelayMs = 0;
    ASSERT_TRUE(w.StartCompleteSearch());
    ASSERT_TRUE(PumpUntil([&] { return ev.Log.size() == 2; }));
    EXPECT_EQ(ev.Log.back(), "complete");
}

TEST_F(SearchEngineWrapperTest, StopAfterTheWorkEndedKeepsResultsAndDropsTheEndMessage) {
    Write("Pics/a.jpg", kMedia);
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    TEvents ev;
    ev.Bind(w);
    ASSERT_TRUE(w.StartCompleteSearch());
    // The end message is pending once WaitMessage reports something (the
    // walk is far shorter than the 500 ms of progress silence).
    uint64_t end = Platform::MonotonicTicks() + 20000;
    bool pending = false;
    while (!pending && Platform::MonotonicTicks() < end) pending = Platform::WaitMessage(20);
    ASSERT_TRUE(pending);
    w.Stop();
    EXPECT_EQ(ev.Log, Strings({"stopped"}));
    EXPECT_EQ(ResultPaths(w), Strings({"C:\\Pics\\a.jpg"}));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(ev.Log, Strings({"stopped"}));
}

TEST_F(SearchEngineWrapperTest, DragDropSearchAndSearchNow) {
    Write("Drop/x.jpg", kMedia);
    Write("Drop/y.jpg", kMedia);
    Write("Drop/z.txt", kMedia);
    Write("Loose/l.jpg", kMedia);
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    TEvents ev;
    ev.Bind(w);
    TStringList files;
    files.Add("C:\\Drop\\x.jpg");
    ASSERT_TRUE(w.StartDragDropSearch(&files, nullptr, true, true));
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"dragdrop"}));
    EXPECT_EQ(ev.Files, Strings({"C:\\Drop\\x.jpg"}));
    EXPECT_EQ(ev.Folders, Strings({"C:\\Drop"}));
    EXPECT_EQ(ResultPaths(w), Strings({"C:\\Drop\\x.jpg", "C:\\Drop\\y.jpg"}));
    EXPECT_EQ(GetStrings(skGreyDrives), Strings({"C:\\"}));
    EXPECT_FALSE(GetStrings(skRoots).empty());

    // Synchronous: results at once, no end event.
    TStringList loose;
    loose.Add("C:\\Loose\\l.jpg");
    ASSERT_TRUE(w.SearchNow(&loose, nullptr));
    EXPECT_FALSE(w.IsSearching());
    EXPECT_EQ(ResultPaths(w), Strings({"C:\\Loose\\l.jpg"}));
    EXPECT_EQ(w.GetResultList()->front()->Texts[0], "tag:C:\\Loose\\l.jpg");
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(ev.Log, Strings({"dragdrop"}));
}

TEST_F(SearchEngineWrapperTest, AFailingSearchEndsAsAStopInsteadOfStayingBusy) {
    Write("Pics/a.jpg", kMedia);
    SetStrings(skRoots, {"C:\\Sentinel\\"});
    TSearchEngineWrapper w;  // no tagger class: the file-information pass fails
    TEvents ev;
    ev.Bind(w);
    ASSERT_TRUE(w.StartCompleteSearch());
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"stopped"}));
    EXPECT_FALSE(w.IsSearching());
    EXPECT_FALSE(w.GetBusy());
    EXPECT_EQ(GetStrings(skRoots), Strings({"C:\\Sentinel\\"}));
}

// The search thread's clock, whose second reading raises: the first is the
// thread's start, the second the walk's first progress report, so the update
// walk fails the way a failing read would make it.
class TWalkFailingClock : public Platform::TClock {
public:
    uint64_t Ticks() override {
        if (std::this_thread::get_id() != m_Main && m_SearchReadings.fetch_add(1) == 1)
            throw std::runtime_error("the walk failed");
        return Platform::MonotonicTicks();
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    const std::thread::id m_Main = std::this_thread::get_id();
    std::atomic<int> m_SearchReadings{0};
};

TEST_F(SearchEngineWrapperTest, AFailingUpdateWalkIsReportedAsAStop) {
    Write("Pics/a.jpg", kMedia);
    SetStrings(skRoots, {"C:\\Pics\\"});
    SetStrings(skCuts, {"C:\\Pics\\Cut\\"});
    SetStrings(skGreyDrives, {"C:\\"});
    TWalkFailingClock clock;
    Platform::SetClock(&clock);
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    TEvents ev;
    ev.Bind(w);
    ASSERT_TRUE(w.StartUpdateSearch());
    const bool ended = PumpUntil([&] { return !ev.Log.empty(); });
    Platform::SetClock(nullptr);
    ASSERT_TRUE(ended) << "the wrapper stays busy";
    EXPECT_EQ(ev.Log, Strings({"stopped"}));
    EXPECT_FALSE(w.IsSearching());
    EXPECT_FALSE(w.GetBusy());
    EXPECT_EQ(ResultPaths(w), Strings({"C:\\Pics\\a.jpg"})) << "the walk had found the file when it failed";
    EXPECT_EQ(g_TagCalls.load(), 0);
    EXPECT_EQ(GetStrings(skRoots), Strings({"C:\\Pics\\"}));
    EXPECT_EQ(GetStrings(skCuts), Strings({"C:\\Pics\\Cut\\"}));
    // The next search runs.
    ASSERT_TRUE(w.StartUpdateSearch());
    ASSERT_TRUE(PumpUntil([&] { return ev.Log.size() == 2; }));
    EXPECT_EQ(ev.Log.back(), "update");
}

TEST_F(SearchEngineWrapperTest, IsMediaFileOrFolder) {
    Write("Deep/a/b/c.jpg", kMedia);
    Write("Plain/n.txt", kMedia);
    TSearchEngineWrapper w;
    struct Case {
        Strings Files, Folders;
        bool Recursive, Expected;
    } cases[] = {
        {{"C:\\X\\photo.JPG"}, {}, false, true},
        {{"C:\\X\\notes.txt"}, {}, false, false},
        {{}, {"C:\\Deep"}, false, true},
        {{}, {"C:\\Plain\\"}, false, false},
        {{"C:\\Deep\\a\\b\\other.txt"}, {}, true, true},
        {{"C:\\Deep\\a\\b\\other.txt"}, {}, false, false},
        {{}, {"C:\\Missing"}, false, false},
    };
    for (const Case& c : cases) {
        TStringList files, folders;
        for (auto& s : c.Files) files.Add(s);
        for (auto& s : c.Folders) folders.Add(s);
        EXPECT_EQ(w.IsMediaFileOrFolder(&files, &folders, c.Recursive), c.Expected)
            << (c.Files.empty() ? c.Folders[0] : c.Files[0]);
    }
}

TEST_F(SearchEngineWrapperTest, ReadFileItem) {
    Write("Pics/a.jpg", kMedia);
    Write("Pics/a.jpg.bak", kMedia + "x");
    TSearchEngineWrapper w;
    w.TaggerClass = FakeTaggerClass();
    EXPECT_EQ(w.ReadFileItem(""), nullptr);
    std::unique_ptr<TMusicFileItem> item(w.ReadFileItem("C:\\Pics\\a.jpg"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Path, "C:\\Pics\\a.jpg");
    EXPECT_EQ(item->Size, kMedia.size());
    EXPECT_NE(item->LastWriteTime, 0);
    EXPECT_EQ(item->Texts[0], "tag:C:\\Pics\\a.jpg");
    std::unique_ptr<TMusicFileItem> missing(w.ReadFileItem("C:\\Pics\\none.jpg"));
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->Path.empty());
    EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(missing->Checksum));
}

TEST_F(SearchEngineWrapperTest, InfoReadyMessageFiresEvent) {
    TSearchEngineWrapper w;
    TEvents ev;
    ev.Bind(w);
    ASSERT_NE(w.GetHandle(), 0u);
    ASSERT_TRUE(Platform::PostMessage(w.GetHandle(), WM_SEARCH_INFO_READY, 0, 1));
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"info"}));
}

TEST(SearchEngineThreadEstimate, RemainingTime) {
    struct Case {
        int Found, Processed;
        uint64_t Elapsed;
        int32_t Expected;
    } cases[] = {
        {100, 25, 10000, 30000},
        {100, 0, 10000, UnknownRemainingMs},
        {10, 10, 5000, 0},
        {3, 2, 1001, 501},                          // rounded to the nearest
        {2000000, 1, 4000000, UnknownRemainingMs},  // too long for the message: clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSearchEngineThread::EstimateRemainingMs(c.Found, c.Processed, c.Elapsed), c.Expected)
            << c.Found << "/" << c.Processed;
}

std::atomic<bool> g_GateOpen{true};

// Like TFakeTagger, but holds the search thread until the gate opens.
class TGateTagger : public TFakeTagger {
public:
    bool ReadTags(TMusicFileItem* item) override {
        g_TaggerEntered = true;
        uint64_t end = Platform::MonotonicTicks() + 20000;
        while (!g_GateOpen && Platform::MonotonicTicks() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return TFakeTagger::ReadTags(item);
    }
};

// Drives reports by hand on a fake clock through a thread object that is never
// started, while a real search holds the wrapper busy in its tagger.
class SearchProgressTest : public SearchEngineWrapperTest {
protected:
    void TearDown() override {
        g_GateOpen = true;
        SearchEngineWrapperTest::TearDown();
    }
    // Dispatches what is pending for this thread (posts are local datagrams).
    void Pump() {
        for (int i = 0; i < 5; ++i) {
            Platform::ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    Platform::TScopedFakeClock m_Clock;
};

TEST_F(SearchProgressTest, PacingRules) {
    Write("Pics/a.jpg", kMedia);
    TSearchEngineWrapper w;
    w.TaggerClass = [] { return std::unique_ptr<TKivTagger>(new TGateTagger); };
    TEvents ev;
    ev.Bind(w);
    g_GateOpen = false;
    ASSERT_TRUE(w.StartCompleteSearch());
    ASSERT_TRUE(KivTestSupport::WaitUntil([] { return g_TaggerEntered.load(); }));

    TSearchEngineThread thread(&w);
    thread.SetCounters(7, 3, 0);
    uint64_t start = m_Clock->Ticks();
    thread.SetTicks(start, 0);

    // Silent for the first 500 ms.
    thread.ReportProgress("C:\\A\\1.jpg", WM_SEARCH_PROGRESS);
    m_Clock->Advance(499);
    thread.ReportProgress("C:\\A\\1.jpg", WM_SEARCH_PROGRESS);
    Pump();
    EXPECT_TRUE(ev.ProgressFolders.empty());
    m_Clock->Advance(1);
    thread.ReportProgress("C:\\A\\1.jpg", WM_SEARCH_PROGRESS);
    Pump();
    EXPECT_EQ(ev.ProgressFolders, Strings({"C:\\A"}));
    EXPECT_EQ(ev.Counts, std::vector<int>({7}));

    // A new folder each time: one message each while the main thread keeps up.
    ev.ProgressFolders.clear();
    Strings expected;
    for (int k = 0; k < 10; ++k) {
        std::string folder = "C:\\F" + std::to_string(k);
        expected.push_back(folder);
        thread.ReportProgress(folder + "\\x.jpg", WM_SEARCH_PROGRESS);
        Pump();
    }
    EXPECT_EQ(ev.ProgressFolders, expected);

    // Thirty in one folder: the 1st and the 25th.
    ev.ProgressFolders.clear();
    for (int k = 0; k < 30; ++k) {
        thread.ReportProgress("C:\\Same\\" + std::to_string(k) + ".jpg", WM_SEARCH_PROGRESS);
        Pump();
    }
    EXPECT_EQ(ev.ProgressFolders, Strings({"C:\\Same", "C:\\Same"}));

    // One message in flight at most.
    ev.ProgressFolders.clear();
    thread.ReportProgress("C:\\P1\\x.jpg", WM_SEARCH_PROGRESS);
    thread.ReportProgress("C:\\P2\\x.jpg", WM_SEARCH_PROGRESS);
    Pump();
    EXPECT_EQ(ev.ProgressFolders, Strings({"C:\\P1"}));

    // The remaining time of the pass.
    uint64_t now = m_Clock->Ticks();
    thread.SetCounters(100, 0, 25);
    thread.SetTicks(now - 20000, now - 10000);
    thread.ReportProgress("C:\\R\\x.jpg", WM_SEARCH_REMAINING);
    Pump();
    EXPECT_EQ(ev.Seconds, std::vector<int>({30}));
    EXPECT_EQ(ev.RemainingFolders, Strings({"C:\\R"}));
    // Silent again in the first 500 ms of the pass.
    thread.SetTicks(now - 20000, now - 100);
    thread.ReportProgress("C:\\S\\x.jpg", WM_SEARCH_REMAINING);
    Pump();
    EXPECT_EQ(ev.Seconds.size(), 1u);

    g_GateOpen = true;
    ASSERT_TRUE(PumpUntil([&] { return !ev.Log.empty(); }));
    EXPECT_EQ(ev.Log, Strings({"complete"}));
}

}  // namespace
