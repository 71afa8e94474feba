#include "MediaLibrary/FileCopyManager.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/TextUtils.h"
#include "Wait.h"

using namespace KivTestSupport;

namespace {

class TRecorder : public TObject {
public:
    void Started(TObject*) { ++started; }
    void Finished(TObject*) { ++finished; }
    void Progress(TObject*, int percent) { lastPercent = percent; }
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<int> lastPercent{-1};
};

// Cancels from the worker thread once it has taken a file off the queue and
// before the copy starts, so the running copy is the one that is cancelled.
class TCancellingManager : public TFileCopyManager {
public:
    bool GetCompanionFile(const std::string& Path, std::string& Companion) override {
        if (Path.find("big") != std::string::npos)
            Cancel();
        return TFileCopyManager::GetCompanionFile(Path, Companion);
    }
    ~TCancellingManager() override {
        Terminate();
        WaitFor();
    }
};

class FileCopyManagerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();  // this test's drive folders, also when tests share a process
        m_PreviousSink = SetDebugSink([this](const std::string& line) { m_Lines.push_back(line); });
    }
    void TearDown() override {
        SetDebugSink(m_PreviousSink);
        KivTest::TearDown();
    }
    void Bind(TFileCopyManager& manager) {
        manager.SetExtensions(".mp3,.jpg");
        manager.DestinationRoot = "E:\\zq-share\\";
        manager.SourceRoot = "C:\\Music\\";
        manager.OnFileStarted = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Started);
        manager.OnFinished = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Finished);
        manager.OnProgress = TFileCopyProgressEvent::Bind(&m_Recorder, &TRecorder::Progress);
    }
    // Dispatches the worker's messages until done answers true (bounded).
    bool Pump(TFileCopyManager& manager, const std::function<bool()>& done) {
        return KivTestSupport::WaitUntil([&] {
            manager.GetForm().ProcessMessages();
            return done();
        });
    }
    bool WaitDone(TFileCopyManager& manager) {
        const size_t before = DoneLines();
        if (Pump(manager, [&] { return DoneLines() > before; }))
            return true;
        if (auto fault = manager.GetFatalException()) {
            try {
                std::rethrow_exception(fault);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "worker ended: " << e.what();
            }
        }
        return false;
    }
    size_t DoneLines() const {
        size_t n = 0;
        for (const std::string& line : m_Lines) n += line.find("WmFileCopyDone") != std::string::npos ? 1 : 0;
        return n;
    }
    std::string LastDone() const {
        for (auto it = m_Lines.rbegin(); it != m_Lines.rend(); ++it)
            if (it->find("WmFileCopyDone") != std::string::npos)
                return *it;
        return {};
    }

    TRecorder m_Recorder;
    std::vector<std::string> m_Lines;
    TDebugSink m_PreviousSink;
};

TEST_F(FileCopyManagerTest, QueueKeepsFirstOperationAndCountsMedia) {
    TFileCopyManager manager;
    Bind(manager);
    manager.BeginUpdate();  // the worker waits for the lock meanwhile
    manager.Add("C:\\Music\\a.mp3", fcoCopy);
    manager.Add("c:\\music\\A.MP3", fcoDelete);
    manager.Add("C:\\Music\\cover.txt", fcoMove);
    EXPECT_EQ(2, manager.GetQueue().GetCount());
    EXPECT_EQ(fcoCopy, *manager.GetQueue().GetOperation(0));
    EXPECT_EQ(fcoMove, *manager.GetQueue().GetOperation(1));
    EXPECT_EQ(nullptr, manager.GetQueue().GetOperation(2));
    EXPECT_EQ(1, manager.GetMediaCount());
    EXPECT_TRUE(manager.HasPending());
    manager.Cancel();
    manager.EndUpdate();
    EXPECT_FALSE(manager.HasPending());
    EXPECT_EQ(1, m_Recorder.finished.load());
}

// The queue's name index against a plain walk of the lines, through every
// way the lines change: additions at the end, the front taken off as the
// worker does, and the changes the index does not follow step by step.
TEST_F(FileCopyManagerTest, TheQueuesNameIndexAnswersAsAWalkOfItsLinesThroughEveryChange) {
    using TStep = std::function<void(TFileCopyQueue&)>;
    struct TCase {
        const char* Name;
        TStep Change;
    };
    const auto path = [](int i) { return "C:\\Photos\\Trip\\IMG_" + std::to_string(i) + ".jpg"; };
    const std::vector<TCase> cases = {
        {"front taken",
         [](TFileCopyQueue& q) {
             for (int i = 0; i < 7; ++i) q.Delete(0);
         }},
        {"every line taken",
         [](TFileCopyQueue& q) {
             while (q.GetCount() > 0) q.Delete(0);
         }},
        {"middle deleted",
         [](TFileCopyQueue& q) {
             q.Delete(5);
             q.Delete(q.GetCount() - 1);
         }},
        {"inserted",
         [&](TFileCopyQueue& q) {
             q.Insert(3, path(500));
             q.Insert(0, path(501));
         }},
        {"replaced", [&](TFileCopyQueue& q) { q.Put(4, path(600)); }},
        {"exchanged", [](TFileCopyQueue& q) { q.Exchange(0, q.GetCount() - 1); }},
        {"sorted", [](TFileCopyQueue& q) { q.Sort(); }},
        {"cleared", [](TFileCopyQueue& q) { q.Clear(); }},
        {"reserved", [](TFileCopyQueue& q) { q.SetCapacity(5000); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFileCopyQueue queue(TQueueNameFold::Upper);
        // Enough lines for the index to grow several times.
        for (int i = 0; i < 40; ++i) EXPECT_TRUE(queue.AddUnique(path(i), static_cast<uint8_t>(i % 3)));
        c.Change(queue);
        // Then the worker takes one more and the hand-over goes on.
        if (queue.GetCount() > 0)
            queue.Delete(0);
        for (int i = 40; i < 60; ++i) queue.AddUnique(path(i), fcoCopy);
        for (int i = 0; i < 700; ++i) {
            std::string name = path(i);
            if (i % 2 == 0)
                name = AnsiLowerCase(name);
            bool walked = false;
            for (int line = 0; line < queue.GetCount(); ++line)
                walked = walked || AnsiSameText(queue[line], name);
            ASSERT_EQ(queue.Contains(name), walked) << name;
        }
        // A name queued is refused again, in any case, and keeps its operation.
        if (queue.GetCount() > 0) {
            const std::string first = queue[0];
            const uint8_t operation = *queue.GetOperation(0);
            const int count = queue.GetCount();
            EXPECT_FALSE(queue.AddUnique(AnsiUpperCase(first), fcoDelete));
            EXPECT_EQ(queue.GetCount(), count);
            EXPECT_EQ(*queue.GetOperation(0), operation);
        }
    }
}

TEST_F(FileCopyManagerTest, TheQueuesCompareNamesAfterTheirOwnCaseFolding) {
    struct TCase {
        TQueueNameFold Fold;
        const char* First;
        const char* Second;
        bool Same;
    };
    const TCase cases[] = {
        {TQueueNameFold::Upper,
         "C:\\Fotos\\Stra\xc3\x9f"
         "e.jpg",
         "c:\\fotos\\STRASSE.JPG", true},
        {TQueueNameFold::Lower,
         "C:\\Fotos\\Stra\xc3\x9f"
         "e.jpg",
         "c:\\fotos\\STRASSE.JPG", false},
        {TQueueNameFold::Lower, "C:\\Fotos\\\xc3\x84pfel.jpg", "c:\\fotos\\\xc3\xa4PFEL.JPG", true},
        {TQueueNameFold::Upper, "C:\\Fotos\\\xc3\x84pfel.jpg", "c:\\fotos\\\xc3\xa4PFEL.JPG", true},
        {TQueueNameFold::Lower, "C:\\Fotos\\a.jpg", "C:\\Fotos\\a.jpeg", false},
        // Without a fold, the string list's own comparison (without case).
        {TQueueNameFold::None, "C:\\Fotos\\a.jpg", "C:\\Fotos\\A.jpg", true},
        {TQueueNameFold::None, "C:\\Fotos\\a.jpg", "C:\\Fotos\\b.jpg", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.First) + " / " + c.Second);
        TFileCopyQueue queue(c.Fold);
        EXPECT_TRUE(queue.AddUnique(c.First, fcoMove));
        EXPECT_EQ(queue.Contains(c.Second), c.Same);
        EXPECT_EQ(queue.AddUnique(c.Second, fcoCopy), !c.Same);
        EXPECT_EQ(queue.GetCount(), c.Same ? 1 : 2);
        EXPECT_EQ(*queue.GetOperation(0), fcoMove);
    }
}

TEST_F(FileCopyManagerTest, ChecksumsFindLeftmostWithoutCase) {
    TChecksumsList list;
    for (const char* s : {"a", "B", "b", "c"}) list.Add(s);
    struct Case {
        const char* s;
        bool found;
        int index;
    } cases[] = {{"b", true, 1},   {"A", true, 0},  {"C", true, 3},
                 {"bb", false, 3}, {"0", false, 0}, {"d", false, 4}};
    for (const Case& c : cases) {
        int index = -1;
        EXPECT_EQ(c.found, list.Find(c.s, index)) << c.s;
        EXPECT_EQ(c.index, index) << c.s;
    }
    TFileCopyManager manager;
    manager.SetChecksums(list);
    EXPECT_EQ(4, manager.GetChecksums().GetCount());
}

TEST_F(FileCopyManagerTest, MapsPathsBetweenTheSides) {
    TFileCopyManager manager;
    Bind(manager);
    struct Case {
        const char* path;
        const char* expected;
    } to[] = {
        {"C:\\Music\\Abba\\x.mp3", "E:\\zq-share\\Abba\\x.mp3"},
        {"c:\\MUSIC\\x.mp3", "E:\\zq-share\\x.mp3"},
        {"C:\\Other\\x.mp3", "E:\\zq-share\\Other\\x.mp3"},
        {"C:\\Musical\\x.mp3", "E:\\zq-share\\Musical\\x.mp3"},
        {"C:\\x\\Music\\y.mp3", "E:\\zq-share\\x\\Music\\y.mp3"},
    };
    for (const Case& c : to)
        EXPECT_EQ(c.expected, manager.MapToDestination(c.path, manager.DestinationRoot)) << c.path;
    EXPECT_EQ("C:\\Music\\Abba\\x.mp3",
              manager.MapFromDestination("E:\\zq-share\\Abba\\x.mp3", "C:\\Music\\"));
}

TEST_F(FileCopyManagerTest, CopiesMediaOnceAndReportsTheBatch) {
    WriteFile(DriveC() + "/Music/Abba/a.mp3", std::string(300000, 'a'));
    WriteFile(DriveC() + "/Music/Abba/b.mp3", "bbb");
    WriteFile(DriveC() + "/Music/Abba/notes.txt", "n");
    TFileCopyManager manager;
    Bind(manager);
    manager.BeginUpdate();
    manager.Add("C:\\Music\\Abba\\a.mp3", fcoCopy);
    manager.Add("C:\\Music\\Abba\\notes.txt", fcoCopy);
    manager.Add("C:\\Music\\Abba\\missing.mp3", fcoCopy);
    manager.Add("C:\\Music\\Abba\\b.mp3", fcoCopy);
    manager.GetForm().Show();
    manager.EndUpdate();
    ASSERT_TRUE(WaitDone(manager));
    EXPECT_EQ("WmFileCopyDone: 2 files copied", LastDone());
    EXPECT_EQ(std::string(300000, 'a'), ReadFile(DriveE() + "/zq-share/Abba/a.mp3"));
    EXPECT_EQ("bbb", ReadFile(DriveE() + "/zq-share/Abba/b.mp3"));
    EXPECT_FALSE(FileExists(DriveE() + "/zq-share/Abba/notes.txt"));
    EXPECT_EQ(2, m_Recorder.started.load());
    EXPECT_EQ(1, m_Recorder.finished.load());
    EXPECT_EQ(100, m_Recorder.lastPercent.load());
    EXPECT_EQ(100, manager.GetForm().ProgressBar);
    EXPECT_EQ("3/3", manager.GetForm().ProgressLabel);  // the missing file counted as started
    EXPECT_EQ("b.mp3", manager.GetForm().PathStatusLabel);
    EXPECT_FALSE(manager.GetForm().GetVisible());
    EXPECT_EQ(0, manager.GetMediaCount());

    // Same time and size on the share: nothing is copied, the batch still reports 1.
    manager.Add("C:\\Music\\Abba\\a.mp3", fcoCopy);
    ASSERT_TRUE(WaitDone(manager));
    EXPECT_EQ("WmFileCopyDone: 1 files copied", LastDone());
    EXPECT_EQ(2, m_Recorder.finished.load());
}

TEST_F(FileCopyManagerTest, MoveTakesTheFileAndItsEmptiedFolder) {
    WriteFile(DriveC() + "/Music/Abba/a.mp3", "aaa");
    WriteFile(DriveC() + "/Music/Abba/cover.txt", "c");
    WriteFile(DriveC() + "/Music/Solo/s.mp3", "s");
    WriteFile(DriveC() + "/Music/keep.txt", "k");
    TFileCopyManager manager;
    Bind(manager);
    manager.BeginUpdate();
    manager.Add("C:\\Music\\Abba\\a.mp3", fcoMove);
    manager.Add("C:\\Music\\Solo\\s.mp3", fcoMove);
    manager.EndUpdate();
    ASSERT_TRUE(WaitDone(manager));
    EXPECT_EQ("aaa", ReadFile(DriveE() + "/zq-share/Abba/a.mp3"));
    EXPECT_EQ("s", ReadFile(DriveE() + "/zq-share/Solo/s.mp3"));
    EXPECT_FALSE(FileExists(DriveC() + "/Music/Solo"));
    // The file the user did not ask to move stays, and so does its folder.
    EXPECT_EQ("c", ReadFile(DriveC() + "/Music/Abba/cover.txt"));
    EXPECT_FALSE(FileExists(DriveC() + "/Music/Abba/a.mp3"));
    EXPECT_TRUE(FileExists(DriveC() + "/Music/keep.txt"));
}

TEST_F(FileCopyManagerTest, MoveCleanUpKeepsUserFilesAndStopsBelowTheSourceRoot) {
    WriteFile(DriveC() + "/Users/ann/Pictures/Trip/a.jpg", "a");
    WriteFile(DriveC() + "/Users/ann/Pictures/Trip/notes.docx", "n");
    WriteFile(DriveC() + "/Users/bob/Pictures/x.jpg", "x");
    for (const char* user : {"ann", "bob"}) {
        TFileCopyManager manager;
        Bind(manager);
        manager.SourceRoot = std::string("C:\\Users\\") + user + "\\Pictures\\";
        manager.Add(user == std::string("ann") ? "C:\\Users\\ann\\Pictures\\Trip\\a.jpg"
                                               : "C:\\Users\\bob\\Pictures\\x.jpg",
                    fcoMove);
        ASSERT_TRUE(WaitDone(manager)) << user;
    }
    EXPECT_EQ("a", ReadFile(DriveE() + "/zq-share/Trip/a.jpg"));
    EXPECT_EQ("x", ReadFile(DriveE() + "/zq-share/x.jpg"));
    EXPECT_EQ("n", ReadFile(DriveC() + "/Users/ann/Pictures/Trip/notes.docx"));
    // The source root was emptied by the move; it and what is above it stay.
    EXPECT_FALSE(FileExists(DriveC() + "/Users/bob/Pictures/x.jpg"));
    EXPECT_TRUE(FileExists(DriveC() + "/Users/bob/Pictures"));
}

TEST_F(FileCopyManagerTest, DeletionsCleanEmptiedFoldersOnly) {
    WriteFile(DriveE() + "/Photo/2008/a.jpg", "a");
    WriteFile(DriveE() + "/Photo/2008/Thumbs.db", "t");
    WriteFile(DriveE() + "/Photo/2010/e.jpg", "e");
    WriteFile(DriveE() + "/Photo/b.jpg", "b");
    WriteFile(DriveE() + "/Photo/x.jpg", "x");
    WriteFile(DriveE() + "/Photo/x.txt", "x");
    WriteFile(DriveE() + "/Photo/2009/c.jpg", "c");
    WriteFile(DriveE() + "/Photo/2009/notes.txt", "n");
    WriteFile(DriveE() + "/Photo/2009/Jan/d.jpg", "d");
    TFileCopyManager manager;
    Bind(manager);
    manager.BeginUpdate();
    manager.Add("E:\\Photo\\2008\\a.jpg", fcoDelete);
    manager.Add("E:\\Photo\\x.*", fcoDelete);
    manager.Add("E:\\Photo\\2009\\c.jpg", fcoDelete);
    manager.Add("E:\\Photo\\2010\\e.jpg", fcoDelete);
    manager.EndUpdate();
    ASSERT_TRUE(WaitDone(manager));
    EXPECT_FALSE(FileExists(DriveE() + "/Photo/2010"));
    // A folder keeps the files nobody asked to delete.
    EXPECT_FALSE(FileExists(DriveE() + "/Photo/2008/a.jpg"));
    EXPECT_EQ("t", ReadFile(DriveE() + "/Photo/2008/Thumbs.db"));
    EXPECT_TRUE(FileExists(DriveE() + "/Photo/b.jpg"));
    EXPECT_FALSE(FileExists(DriveE() + "/Photo/x.jpg"));
    EXPECT_FALSE(FileExists(DriveE() + "/Photo/x.txt"));
    // A folder with sub-folders stays, and so do its other files.
    EXPECT_FALSE(FileExists(DriveE() + "/Photo/2009/c.jpg"));
    EXPECT_TRUE(FileExists(DriveE() + "/Photo/2009/notes.txt"));
    EXPECT_TRUE(FileExists(DriveE() + "/Photo/2009/Jan/d.jpg"));

    // MinDepth 1 keeps the top-level folder of a drive.
    EXPECT_TRUE(manager.DeleteFileAndEmptyFolders("E:\\Photo\\b.jpg", 1));
    EXPECT_TRUE(FileExists(DriveE() + "/Photo"));
}

TEST_F(FileCopyManagerTest, QuietDeletionRecordsFailures) {
    WriteFile(DriveE() + "/Music/A/a.mp3", "a");
    TFileCopyManager manager;
    Bind(manager);
    manager.QuietMode = true;
    manager.BeginUpdate();
    manager.Add("E:\\Music\\A\\a.mp3", fcoDelete);
    manager.Add("E:\\Music\\A\\gone.mp3", fcoDelete);
    manager.EndUpdate();
    ASSERT_TRUE(WaitDone(manager));
    EXPECT_FALSE(FileExists(DriveE() + "/Music/A/a.mp3"));
    EXPECT_TRUE(FileExists(DriveE() + "/Music/A"));  // depth 2 is kept in quiet mode
    ASSERT_EQ(1, manager.FailedDeletions.GetCount());
    EXPECT_EQ("E:\\Music\\A\\gone.mp3", manager.FailedDeletions.GetValue("E:\\Music\\A\\gone.mp3"));
    EXPECT_EQ(0, m_Recorder.started.load());
}

TEST_F(FileCopyManagerTest, CancelStopsTheRunningCopyWithoutAPartialTarget) {
    WriteFile(DriveC() + "/Music/big.mp3", std::string(8 << 20, 'x'));
    WriteFile(DriveC() + "/Music/next.mp3", "n");
    TCancellingManager manager;
    Bind(manager);
    manager.BeginUpdate();
    manager.Add("C:\\Music\\big.mp3", fcoCopy);
    manager.Add("C:\\Music\\next.mp3", fcoCopy);
    manager.EndUpdate();
    ASSERT_TRUE(WaitDone(manager));
    EXPECT_FALSE(FileExists(DriveE() + "/zq-share/big.mp3"));
    // No temporary file of the cancelled copy is left beside the target.
    std::error_code noFolder;
    for (const auto& entry : std::filesystem::directory_iterator(DriveE() + "/zq-share", noFolder))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_FALSE(FileExists(DriveE() + "/zq-share/next.mp3"));
    // Once from the cancel, once from the end of the batch.
    EXPECT_EQ(2, m_Recorder.finished.load());
    manager.GetForm().Show();
    manager.GetForm().CancelButtonClick();  // the cancel's and the button's own
    EXPECT_EQ(4, m_Recorder.finished.load());
    EXPECT_FALSE(manager.GetForm().GetVisible());
}

TEST_F(FileCopyManagerTest, CountMessageReplacesTheTotal) {
    TFileCopyManager manager;
    manager.GetForm().ProgressLabel = "3/10";
    Platform::PostMessage(manager.GetForm().GetHandle(), WM_FILECOPY_COUNT, 12, 0);
    ASSERT_TRUE(Pump(manager, [&] { return manager.GetForm().ProgressLabel == "3/12"; }));
}

}  // namespace
