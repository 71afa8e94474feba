#include "MediaLibrary/SearchEngine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KivTest.h"
#include "Platform/System/DriveTable.h"

namespace fs = std::filesystem;

namespace {

// Records what the engines report.
class TCollector : public TObject {
public:
    void FileFound(TObject* sender, const std::string& folder, const TSearchRec& entry) {
        Senders.push_back(sender);
        Files.push_back(folder + entry.Name);
        Entries.push_back(entry);
        if (StopAfter > 0 && static_cast<int>(Files.size()) >= StopAfter && Engine)
            Engine->SetStopped(true);
        if (!ThrowFor.empty() && entry.Name == ThrowFor)
            throw std::runtime_error("handler failed");
    }
    void FolderFound(TObject* sender, const std::string& folder) {
        FolderSenders.push_back(sender);
        Folders.push_back(folder);
    }
    std::vector<std::string> Sorted() const {
        std::vector<std::string> s = Files;
        std::sort(s.begin(), s.end());
        return s;
    }

    std::vector<TObject*> Senders;
    std::vector<TObject*> FolderSenders;
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
    std::vector<TSearchRec> Entries;
    int StopAfter = 0;
    TSearchEngine* Engine = nullptr;
    std::string ThrowFor;
};

std::vector<std::string> Items(const TStrings& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    std::sort(items.begin(), items.end());
    return items;
}

std::vector<std::string> Paths(const std::vector<TNode*>& nodes) {
    std::vector<std::string> paths;
    for (const TNode* node : nodes) paths.push_back(node->GetPath());
    std::sort(paths.begin(), paths.end());
    return paths;
}

using Strings = std::vector<std::string>;

class SearchEngineTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        m_Masks.Add(".jpg");
        m_Masks.Add(".WAV");
        m_Masks.Add(".png");
    }

    // A file of size bytes under a drive folder ("c/Pictures/a.jpg").
    void Make(const std::string& relative, uint64_t size = 200) {
        const std::string path = Root() + "/" + relative;
        KivTestSupport::WriteFile(path, "");
        fs::resize_file(path, size);
    }
    void MakeDir(const std::string& relative) { fs::create_directories(Root() + "/" + relative); }
    void MakeMany(const std::string& folder, int count, const std::string& ext) {
        for (int i = 0; i < count; ++i) Make(folder + "/f" + std::to_string(i) + ext);
    }

    void Bind(TSearchEngine& engine, TCollector& collector) {
        engine.SetExtensions(&m_Masks);
        engine.OnFile = TSearchFileEvent::Bind(&collector, &TCollector::FileFound);
        engine.OnFolder = TSearchFolderEvent::Bind(&collector, &TCollector::FolderFound);
        collector.Engine = &engine;
    }

    // A complete walk of root, or an update walk with root as the only root
    // and no cuts, reporting to collector.
    void Walk(TSearchEngine& engine, TCollector& collector, const std::string& root, bool complete) {
        Bind(engine, collector);
        if (complete) {
            engine.SetRootPath(root);
            engine.CompleteSearch();
        } else {
            TStringList roots, cuts;
            roots.Add(root);
            engine.UpdateSearch(roots, cuts);
        }
    }

    // A complete walk of root; answers the chosen roots and cuts, sorted.
    std::pair<Strings, Strings> Complete(const std::string& root) {
        TSearchEngine engine;
        TCollector collector;
        Bind(engine, collector);
        engine.SetRootPath(root);
        engine.CompleteSearch();
        return {Paths(engine.GetRootNodes()), Paths(engine.GetCutNodes())};
    }

    TStringList m_Masks;
};

TEST_F(SearchEngineTest, FileAcceptanceBySizeAndExtension) {
    struct Case {
        const char* name;
        uint64_t size;
        bool reported;
    } cases[] = {
        {"small.jpg", 127, false},
        {"least.jpg", 128, true},
        {"upper.JPG", 128, true},
        {"short.wav", 5242879, false},
        {"short2.WAV", 5242879, false},
        {"long.wav", 5242880, true},
        {"long2.Wav", 5242880, true},
        {"small.png", 129, true},
        {"text.txt", 100000, false},
        {"noext", 100000, false},
        {".jpg", 200, true},
        {"two.dots.png", 500, true},
        {"jpg", 500, false},
    };
    Strings expected;
    for (const Case& c : cases) {
        Make(std::string("c/m/") + c.name, c.size);
        if (c.reported)
            expected.push_back(std::string("C:\\m\\") + c.name);
    }
    std::sort(expected.begin(), expected.end());

    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete walk" : "update walk");
        TSearchEngine engine;
        TCollector collector;
        Bind(engine, collector);
        TStringList roots, cuts;
        roots.Add("C:\\m\\");
        if (complete) {
            engine.SetRootPath("C:\\m\\");
            engine.CompleteSearch();
        } else {
            engine.UpdateSearch(roots, cuts);
        }
        EXPECT_EQ(collector.Sorted(), expected);
        for (size_t i = 0; i < collector.Files.size(); ++i) {
            TObject* sender = collector.Senders[i];
            if (complete)
                EXPECT_EQ(static_cast<TNode*>(sender)->GetPath(), "C:\\m\\");
            else
                EXPECT_EQ(sender, &engine);
            struct stat st {};
            const std::string name = collector.Entries[i].Name;
            ASSERT_EQ(::stat((DriveC() + "/m/" + name).c_str(), &st), 0);
            EXPECT_EQ(collector.Entries[i].Size, static_cast<uint64_t>(st.st_size));
            EXPECT_EQ(collector.Entries[i].LastWriteTime,
                      Platform::UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
        }
    }
}

TEST_F(SearchEngineTest, FolderAcceptance) {
    TSearchEngine engine;
    engine.GetExcludedFolders().Add("C:\\Win\\");
    engine.GetAllowedFolders().Add("C:\\Win\\Desk\\");
    struct Case {
        const char* path;
        bool searchable;
    } cases[] = {
        {"C:\\Recycled\\", false},    {"c:\\RECYCLED", false},
        {"F:\\Recycler\\x\\", false}, {"C:\\Recycled2\\", true},
        {"C:\\Win\\", false},         {"C:\\Win\\Sub\\", false},
        {"C:\\Win\\Desk\\", true},    {"C:\\win\\desk\\deeper", true},
        {"C:\\Windows\\", true},      {"C:\\Pictures\\", true},
    };
    for (const Case& c : cases) EXPECT_EQ(engine.IsFolderSearchable(c.path), c.searchable) << c.path;

    // Excluded folders are still entered: the allowed one below is found.
    Make("c/Recycled/a.jpg");
    Make("c/Win/b.jpg");
    Make("c/Win/Sub/c.jpg");
    Make("c/Win/Desk/d.jpg");
    Make("c/Win/Desk/deeper/e.jpg");
    Make("c/Pics/f.jpg");
    const Strings expected = {"C:\\Pics\\f.jpg", "C:\\Win\\Desk\\d.jpg", "C:\\Win\\Desk\\deeper\\e.jpg"};
    for (bool complete : {false, true}) {
        TCollector collector;
        Walk(engine, collector, "C:\\", complete);
        EXPECT_EQ(collector.Sorted(), expected) << (complete ? "complete" : "update");
    }
}

// C: is "/" on a real system: the share and every mount lie inside it.
TEST_F(SearchEngineTest, WalksStayOnTheirDriveAndPassOverSystemFolders) {
    const std::string c = Root() + "/c";
    setenv("KIV_DRIVES", ("C=" + c + ";E=" + c + "/home/ann/share;F:2=" + c + "/media/usb").c_str(), 1);
    Platform::ReloadDriveTable();
    Make("c/Pictures/a.jpg");
    Make("c/home/ann/h.jpg");
    Make("c/home/ann/share/Music/b.jpg");  // E:\Music\b.jpg
    Make("c/media/usb/c.jpg");             // F:\c.jpg
    Make("c/library/f.jpg");
    for (const char* system : {"usr/share", "lib", "lib64", "var/cache", "etc", "opt/app", "snap/x", "srv"})
        Make(std::string("c/") + system + "/s.jpg");
    TSearchEngine engine;
    for (const char* folder : {"C:\\usr\\", "C:\\lib\\", "C:\\sbin\\", "C:\\proc\\", "c:\\Run\\x\\"})
        EXPECT_FALSE(engine.IsFolderSearchable(folder)) << folder;
    EXPECT_TRUE(engine.IsFolderSearchable("C:\\library\\"));

    const Strings expected = {"C:\\Pictures\\a.jpg", "C:\\home\\ann\\h.jpg", "C:\\library\\f.jpg"};
    for (bool complete : {false, true}) {
        TCollector collector;
        Walk(engine, collector, "C:\\", complete);
        EXPECT_EQ(collector.Sorted(), expected) << (complete ? "complete" : "update");
        for (const std::string& folder : collector.Folders) {
            EXPECT_NE(folder, "C:\\home\\ann\\share");
            EXPECT_NE(folder, "C:\\media\\usb");
        }
    }
    // The other drives are walked under their own letters.
    TCollector share;
    Walk(engine, share, "E:\\", true);
    EXPECT_EQ(share.Files, (Strings{"E:\\Music\\b.jpg"}));
}

TEST_F(SearchEngineTest, UpdateWalkSkipsCutsAndKeepsRootOrder) {
    Make("e/Photos/a.jpg");
    Make("e/Photos/Old/b.jpg");
    Make("e/Photos/Old/deep/c.jpg");
    Make("e/Photos/Older/d.jpg");
    Make("c/First/e.jpg");
    TSearchEngine engine;
    TCollector collector;
    Bind(engine, collector);
    TStringList roots, cuts;
    roots.Add("C:\\First\\");
    roots.Add("E:\\Photos");  // a root without its trailing backslash still names the folder
    roots.Add("E:\\Missing\\");
    cuts.Add("e:\\PHOTOS\\old\\");
    engine.UpdateSearch(roots, cuts);
    ASSERT_FALSE(collector.Files.empty());
    EXPECT_EQ(collector.Files.front(), "C:\\First\\e.jpg");
    EXPECT_EQ(collector.Sorted(),
              (Strings{"C:\\First\\e.jpg", "E:\\Photos\\Older\\d.jpg", "E:\\Photos\\a.jpg"}));

    TCollector single;
    Bind(engine, single);
    engine.SearchFolder("E:\\Photos\\Old\\", cuts);  // a cut names subfolders, not the folder walked
    EXPECT_EQ(single.Sorted(), (Strings{"E:\\Photos\\Old\\b.jpg", "E:\\Photos\\Old\\deep\\c.jpg"}));
}

TEST_F(SearchEngineTest, StopEndsEveryWalk) {
    for (int i = 0; i < 4; ++i) MakeMany("c/d" + std::to_string(i), 5, ".jpg");
    TStringList roots, cuts;
    roots.Add("C:\\d0\\");
    roots.Add("C:\\d1\\");
    roots.Add("C:\\");
    {
        TSearchEngine engine;
        TCollector collector;
        Bind(engine, collector);
        collector.StopAfter = 2;
        engine.UpdateSearch(roots, cuts);
        EXPECT_EQ(collector.Files.size(), 2u);
    }
    {
        TSearchEngine engine;
        TCollector collector;
        Bind(engine, collector);
        collector.StopAfter = 7;
        engine.SetRootPath("C:\\");
        engine.CompleteSearch();
        EXPECT_EQ(collector.Files.size(), 7u);
        // Folders finished before the stop may have chosen roots; the top
        // level chose nothing and nothing was cleaned up.
        for (const TNode* node : engine.GetRootNodes()) EXPECT_NE(node->GetPath(), "C:\\");
        EXPECT_LE(engine.GetRootNodes().size(), 1u);
    }
}

TEST_F(SearchEngineTest, StopFromAnotherThread) {
    for (int i = 0; i < 20; ++i) MakeMany("c/t" + std::to_string(i), 3, ".jpg");
    TSearchEngine engine;
    TCollector collector;
    Bind(engine, collector);
    std::atomic<bool> firstFile{false};
    std::thread owner([&] {
        for (int i = 0; i < 5000 && !firstFile.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.SetStopped(true);
    });
    // The handler holds the walk until the owner's stop is visible (bounded).
    class TWaiter : public TObject {
    public:
        void FileFound(TObject*, const std::string&, const TSearchRec&) {
            ++Count;
            First->store(true);
            for (int i = 0; i < 5000 && !Engine->GetStopped(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::atomic<bool>* First = nullptr;
        TSearchEngine* Engine = nullptr;
        int Count = 0;
    } waiter;
    waiter.First = &firstFile;
    waiter.Engine = &engine;
    engine.OnFile = TSearchFileEvent::Bind(&waiter, &TWaiter::FileFound);
    engine.SetRootPath("C:\\");
    engine.CompleteSearch();
    owner.join();
    EXPECT_EQ(waiter.Count, 1);
    EXPECT_TRUE(engine.GetRootNodes().empty());
}

TEST_F(SearchEngineTest, UpdateWalkPassesHandlerErrorsOn) {
    Make("c/a/x.jpg");
    TSearchEngine engine;
    TCollector collector;
    Bind(engine, collector);
    collector.ThrowFor = "x.jpg";
    TStringList roots, cuts;
    roots.Add("C:\\a\\");
    EXPECT_THROW(engine.UpdateSearch(roots, cuts), std::runtime_error);
}

TEST_F(SearchEngineTest, CompleteWalkEndsOnlyTheFailingFolder) {
    Make("c/bad/x.jpg");
    Make("c/good/y.jpg");
    TSearchEngine engine;
    TCollector collector;
    Bind(engine, collector);
    collector.ThrowFor = "x.jpg";
    engine.SetRootPath("C:\\");
    engine.CompleteSearch();
    EXPECT_EQ(collector.Sorted(), (Strings{"C:\\bad\\x.jpg", "C:\\good\\y.jpg"}));
    // The failing folder keeps its counts: it takes part in the parent's choice.
    EXPECT_EQ(Paths(engine.GetRootNodes()), (Strings{"C:\\"}));
}

TEST_F(SearchEngineTest, LinkLoopsOddNamesAndUnreadableFoldersDoNotDisturbAWalk) {
    Make("c/loop/a.jpg");
    fs::create_directory_symlink(DriveC() + "/loop", DriveC() + "/loop/self");
    fs::create_directory_symlink(DriveC(), DriveC() + "/loop/up");
    fs::create_symlink(DriveC() + "/loop/a.jpg", DriveC() + "/loop/b.jpg");
    Make("c/odd/back\\slash.jpg");  // no drive path can name these
    Make("c/odd/dir\\x/in.jpg");
    Make("c/closed/hidden.jpg");
    Make("c/open/seen.jpg");
    ::chmod((DriveC() + "/closed").c_str(), 0);
    const bool closedReadable = ::access((DriveC() + "/closed").c_str(), R_OK) == 0;  // root reads anyway

    Strings expected = {"C:\\loop\\a.jpg", "C:\\loop\\b.jpg", "C:\\open\\seen.jpg"};
    if (closedReadable)
        expected.insert(expected.begin(), "C:\\closed\\hidden.jpg");
    for (bool complete : {false, true}) {
        TSearchEngine engine;
        TCollector collector;
        Bind(engine, collector);
        if (complete) {
            engine.SetRootPath("C:\\");
            engine.CompleteSearch();
        } else {
            TStringList roots, cuts;
            roots.Add("C:\\");
            engine.UpdateSearch(roots, cuts);
        }
        EXPECT_EQ(collector.Sorted(), expected) << (complete ? "complete" : "update");
    }
    ::chmod((DriveC() + "/closed").c_str(), 0700);
}

TEST_F(SearchEngineTest, CompleteWalkChoosesRootsAndCuts) {
    // Media only in Pictures, Windows full of other files: the drive is the
    // root (Pictures was chosen first and removed as nested).
    MakeMany("c/Pictures", 3, ".jpg");
    MakeMany("c/Windows", 6, ".dll");
    auto [roots, cuts] = Complete("C:\\");
    EXPECT_EQ(roots, (Strings{"C:\\"}));
    EXPECT_EQ(cuts, (Strings{"C:\\Windows\\"}));

    // A home with media and an application folder, beside one without media.
    MakeMany("e/Users/Me", 2, ".png");
    MakeMany("e/Users/Me/AppData", 10, ".dat");
    MakeMany("e/Users/Public", 3, ".txt");
    std::tie(roots, cuts) = Complete("E:\\");
    EXPECT_EQ(roots, (Strings{"E:\\Users\\Me\\"}));
    EXPECT_EQ(cuts, (Strings{"E:\\Users\\Me\\AppData\\"}));
}

TEST_F(SearchEngineTest, CutNeedsSixFilesWithoutMedia) {
    for (int files : {5, 6, 7}) {
        const std::string lib = "c/lib" + std::to_string(files);
        MakeMany(lib + "/pics", 2, ".jpg");
        MakeMany(lib + "/pics/thumbs", files, ".bin");
        MakeDir(lib + "/empty");
        const std::string root = "C:\\lib" + std::to_string(files) + "\\";
        auto [roots, cuts] = Complete(root);
        EXPECT_EQ(roots, (Strings{root})) << files;
        if (files >= 6)
            EXPECT_EQ(cuts, (Strings{root + "pics\\thumbs\\"})) << files;
        else
            EXPECT_TRUE(cuts.empty()) << files;
    }
}

TEST_F(SearchEngineTest, ChildRootsWhenTheFolderItselfIsNoRoot) {
    // Media folders that hold other files below them are no roots by
    // themselves; their parent chooses.
    for (const char* media : {"a", "b"}) {
        MakeMany(std::string("c/most/") + media, 2, ".jpg");
        MakeMany(std::string("c/most/") + media + "/junk", 3, ".bin");
    }
    for (const char* other : {"x", "y", "z"}) MakeMany(std::string("c/most/") + other, 3, ".bin");
    // More than half of the children without media: each media child is a root.
    auto [roots, cuts] = Complete("C:\\most\\");
    EXPECT_EQ(roots, (Strings{"C:\\most\\a\\", "C:\\most\\b\\"}));
    EXPECT_TRUE(cuts.empty());

    // Half of them good: the child holding all the media is the root.
    MakeMany("c/half/a", 2, ".jpg");
    MakeMany("c/half/a/junk", 7, ".bin");
    MakeMany("c/half/x", 3, ".bin");
    std::tie(roots, cuts) = Complete("C:\\half\\");
    EXPECT_EQ(roots, (Strings{"C:\\half\\a\\"}));
    EXPECT_EQ(cuts, (Strings{"C:\\half\\a\\junk\\"}));
}

TEST_F(SearchEngineTest, NodesEventsAndNearestMark) {
    MakeMany("c/Pictures/2020", 2, ".jpg");
    MakeMany("c/Windows/sys", 8, ".dll");
    MakeDir("c/Empty");
    TSearchEngine engine;
    TCollector collector;
    Bind(engine, collector);
    engine.SetRootPath("C:\\");
    for (int run = 0; run < 2; ++run) {  // a second run starts afresh
        collector.Folders.clear();
        engine.CompleteSearch();
        EXPECT_EQ(engine.GetNodes().size(), 6u);
        EXPECT_EQ(Paths(engine.GetRootNodes()), (Strings{"C:\\"}));
        EXPECT_EQ(Paths(engine.GetCutNodes()), (Strings{"C:\\Windows\\"}));
    }
    Strings folders = collector.Folders;
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (Strings{"C:\\Empty", "C:\\Pictures", "C:\\Pictures\\2020", "C:\\Windows",
                                "C:\\Windows\\sys"}));
    struct Case {
        const char* path;
        int mark;
    } cases[] = {
        {"C:\\", 2},
        {"C:\\Pictures\\", 0},
        {"C:\\Windows\\", 0},
        {"C:\\Windows\\sys\\", 1},
        {"C:\\Windows\\sys\\x.dll", 1},
        {"c:\\windows\\sys\\", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(engine.NearestMark(c.path), c.mark) << c.path;
}

// --- drag and drop ---------------------------------------------------------------------------

class DragNDropTest : public SearchEngineTest {
protected:
    void Prepare(TDragNDropSearchEngine& engine, TCollector& collector) {
        engine.SetRoots(&m_Roots);
        engine.SetCuts(&m_Cuts);
        engine.SetMasks(&m_Masks);
        engine.OnFile = TSearchFileEvent::Bind(&collector, &TCollector::FileFound);
    }
    TStringList m_Roots;
    TStringList m_Cuts;
};

TEST_F(DragNDropTest, DroppedPictureMakesItsFolderARootAndItsSubfoldersCuts) {
    Make("e/Trip/p1.jpg");
    Make("e/Trip/p2.jpg");
    MakeDir("e/Trip/a");
    MakeDir("e/Trip/b");
    TDragNDropSearchEngine engine;
    TCollector collector;
    Prepare(engine, collector);
    TStringList files;
    files.Add("E:\\Trip\\p1.jpg");
    files.Add("E:\\Trip\\gone.jpg");   // no longer there: skipped
    files.Add("E:\\Trip\\notes.txt");  // not a media file
    engine.Search(&files, nullptr);
    EXPECT_EQ(collector.Files, (Strings{"E:\\Trip\\p1.jpg"}));
    EXPECT_EQ(collector.Senders.front(), &engine);
    EXPECT_EQ(Items(m_Roots), (Strings{"E:\\Trip\\"}));
    EXPECT_EQ(Items(m_Cuts), (Strings{"E:\\Trip\\a\\", "E:\\Trip\\b\\"}));
}

TEST_F(DragNDropTest, DroppedFolders) {
    Make("e/Trip/p1.jpg", 1);  // no size test when dropping
    MakeDir("e/Trip/sub");
    Make("e/Flat/q.png");
    Make("e/Bare/readme.txt");
    Make("e/Bare/inner/r.jpg");
    m_Cuts.Add("E:\\Flat\\");
    TDragNDropSearchEngine engine;
    TCollector collector;
    Prepare(engine, collector);
    TStringList folders;
    folders.Add("E:\\Trip");
    folders.Add("E:\\Flat\\");
    engine.SearchFolders(&folders, false);
    EXPECT_EQ(collector.Sorted(), (Strings{"E:\\Flat\\q.png", "E:\\Trip\\p1.jpg"}));
    EXPECT_EQ(Items(m_Roots), (Strings{"E:\\Flat\\", "E:\\Trip\\"}));
    EXPECT_EQ(Items(m_Cuts), (Strings{"E:\\Trip\\sub\\"}));

    // A folder without media of its own is still the root, not its parent
    // (the whole drive); its subfolders are cut as for any folder.
    TStringList bare;
    bare.Add("E:\\Bare\\");
    engine.Search(nullptr, &bare);
    const Strings roots = {"E:\\Bare\\", "E:\\Flat\\", "E:\\Trip\\"};
    const Strings cuts = {"E:\\Bare\\inner\\", "E:\\Trip\\sub\\"};
    EXPECT_EQ(Items(m_Roots), roots);
    EXPECT_EQ(Items(m_Cuts), cuts);

    // A dropped folder that is gone changes nothing.
    TStringList gone;
    gone.Add("E:\\Gone\\Away\\");
    engine.Search(nullptr, &gone);
    EXPECT_EQ(Items(m_Roots), roots);
    EXPECT_EQ(Items(m_Cuts), cuts);
}

TEST_F(DragNDropTest, FailingReportSkipsOnlyThatFile) {
    Make("e/A/bad.jpg");
    Make("e/B/good.jpg");
    TDragNDropSearchEngine engine;
    TCollector collector;
    Prepare(engine, collector);
    collector.ThrowFor = "bad.jpg";
    TStringList files;
    files.Add("E:\\A\\bad.jpg");
    files.Add("E:\\B\\good.jpg");
    engine.Search(&files, nullptr);
    EXPECT_EQ(Items(m_Roots), (Strings{"E:\\B\\"}));
}

TEST_F(DragNDropTest, NothingHappensWithoutLists) {
    Make("e/A/x.jpg");
    TDragNDropSearchEngine engine;
    TCollector collector;
    engine.OnFile = TSearchFileEvent::Bind(&collector, &TCollector::FileFound);
    TStringList folders;
    folders.Add("E:\\A\\");
    engine.Search(nullptr, &folders);
    engine.SearchFolders(&folders, true);
    EXPECT_TRUE(collector.Files.empty());
    Prepare(engine, collector);
    engine.Search(nullptr, nullptr);
    EXPECT_EQ(m_Roots.Count(), 0);
}

TEST_F(DragNDropTest, RecursiveDropWalksTopFoldersOnly) {
    MakeMany("e/Trip/a", 2, ".jpg");
    MakeMany("e/Trip/b", 2, ".jpg");
    MakeMany("e/Trip/a/cache", 6, ".tmp");
    Make("e/Trip2/x.jpg");
    m_Roots.Add("E:\\Trip\\a\\old\\");
    m_Roots.Add("E:\\Elsewhere\\");
    m_Cuts.Add("E:\\Trip\\b\\");
    TDragNDropSearchEngine engine;
    TCollector collector;
    Prepare(engine, collector);
    TStringList folders;
    folders.Add("E:\\Trip");
    folders.Add("E:\\Trip\\a\\");
    engine.SearchFolders(&folders, true);
    EXPECT_EQ(collector.Files.size(), 4u);  // E:\Trip\a walked once, inside E:\Trip
    for (TObject* sender : collector.Senders) EXPECT_EQ(sender, &engine);
    EXPECT_EQ(Items(m_Roots), (Strings{"E:\\Elsewhere\\", "E:\\Trip\\"}));
    EXPECT_EQ(Items(m_Cuts), (Strings{"E:\\Trip\\a\\cache\\"}));

    // A neighbour whose name begins with the same letters is its own top
    // folder, and the entries of the first stay.
    TStringList second;
    second.Add("E:\\Trip2");
    engine.SearchFolders(&second, true);
    EXPECT_EQ(Items(m_Roots), (Strings{"E:\\Elsewhere\\", "E:\\Trip2\\", "E:\\Trip\\"}));
    EXPECT_EQ(Items(m_Cuts), (Strings{"E:\\Trip\\a\\cache\\"}));
}

TEST_F(DragNDropTest, HelperOperations) {
    TStringList list;
    for (const char* s :
         {"E:\\Trip\\a", "E:\\trip", "E:\\Trip2\\", "E:\\Trip", "C:\\x\\", "", "E:\\Trip\\a\\b"})
        list.Add(s);
    EXPECT_EQ(TDragNDropSearchEngine::GetTopFolders(list),
              (Strings{"C:\\x\\", "E:\\trip", "E:\\Trip\\a", "E:\\Trip2\\"}));

    Make("e/F/one.jpg", 1);
    Make("e/F/two.PNG");
    Make("e/F/three.txt");
    MakeDir("e/F/s1");
    MakeDir("e/F/.s2");
    TDragNDropSearchEngine engine;
    TCollector collector;
    Prepare(engine, collector);
    EXPECT_EQ(engine.ScanFolderFiles("E:\\F\\"), 2);
    TStringList subfolders;
    EXPECT_EQ(TDragNDropSearchEngine::ListSubfolders("E:\\F\\", subfolders), 2);
    EXPECT_EQ(Items(subfolders), (Strings{"E:\\F\\.s2\\", "E:\\F\\s1\\"}));
    EXPECT_EQ(TDragNDropSearchEngine::ListSubfolders("E:\\None\\", subfolders), 0);

    TStringList roots, cuts;
    roots.Add("E:\\Trip\\");
    cuts.Add("e:\\trip\\junk\\");
    struct Case {
        const char* path;
        int mark;
    } cases[] = {{"E:\\Trip\\", 2}, {"E:\\TRIP\\a\\", 0}, {"E:\\Trip\\Junk\\x\\", 1}, {"E:\\", 2}, {"", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(TDragNDropSearchEngine::NearestMark(c.path, roots, cuts), c.mark) << c.path;
}

}  // namespace
