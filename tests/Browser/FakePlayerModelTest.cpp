// The contract of the in-memory program model that browser tests drive: the
// children in the order added, hidden entries moved to view 8, favourite
// edits, the refusals and raising operations it is told, FindNearestEntry's
// answers, paths, and the events it fires on demand.

#include "FakePlayerModel.h"

#include <string>
#include <vector>

#include "KivTest.h"

namespace {

std::vector<std::string> Names(const TDbIdList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i].Name());
    return names;
}

class FakePlayerModelTest : public KivTest {
public:
    void Counted(TObject* sender) {
        ++m_Fired;
        EXPECT_EQ(sender, m_Model);
    }

protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
    }
    void TearDown() override {
        TObject::Free(m_Model);
        KivTest::TearDown();
    }
    TFakePlayerModel* m_Model = nullptr;
    int m_Fired = 0;
};

TEST_F(FakePlayerModelTest, ChildrenInTheOrderAdded) {
    m_Model->AddView(3, "Albums");
    m_Model->AddView(1, "Folders");
    m_Model->AddGroup(1, 9, "z");
    m_Model->AddGroup(3, 2, "other view");
    m_Model->AddGroup(1, 4, "a");
    m_Model->AddFile(1, 9, 12, "second");
    m_Model->AddFile(1, 4, 11, "elsewhere");
    m_Model->AddFile(1, 9, 10, "third");
    TDbIdList list;
    list.Add(TDbId(5, 5, 5));
    ASSERT_TRUE(m_Model->GetChildren(TDbId(), list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Albums", "Folders"}));
    m_Model->GetChildren(TDbId(1, -1, -1), list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"z", "a"}));
    m_Model->GetChildren(TDbId(1, 9, -1), list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(m_Model->GetGroupFileCount(TDbId(1, 9, -1)), 2);
    m_Model->GetChildren(TDbId(1, 9, 12), list);
    EXPECT_EQ(list.Count(), 0);
    std::string name;
    m_Model->GetName(TDbId(1, 4, 11), name);
    EXPECT_EQ(name, "elsewhere");

    m_Model->Open = false;
    EXPECT_FALSE(m_Model->GetChildren(TDbId(), list));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(m_Model->OpenDatabase());
}

TEST_F(FakePlayerModelTest, RefusalsAndRaisingOperations) {
    m_Model->AddCollection(1, 1, 3);
    m_Model->RefusedPlayFileIds = {2};
    m_Model->InvalidFileIds = {3};
    for (int32_t id : {1, 2}) m_Model->PlayEntry(TDbId(1, 1, id));
    EXPECT_EQ(m_Model->Played.Count(), 1);
    EXPECT_EQ(m_Model->Refused.Count(), 1);
    EXPECT_EQ(m_Model->Refused[0].FileId, 2);
    EXPECT_EQ(m_Model->Calls, (std::vector<std::string>{"PlayEntry 1/1/1", "PlayEntry 1/1/2"}));
    EXPECT_TRUE(m_Model->IsEntryValid(TDbId(1, 1, 1)));
    EXPECT_FALSE(m_Model->IsEntryValid(TDbId(1, 1, 3)));
    EXPECT_FALSE(m_Model->IsEntryValid(TDbId(1, 1, 99)));

    TDbIdList list;
    TDbId result;
    std::string name;
    m_Model->RaisingOperations = {TFakeOperation::GetChildren, TFakeOperation::PlayEntry,
                                  TFakeOperation::FindNearestEntry, TFakeOperation::GetName};
    EXPECT_THROW(m_Model->GetChildren(TDbId(), list), EFakeModelError);
    EXPECT_THROW(m_Model->PlayEntry(TDbId(1, 1, 1)), EFakeModelError);
    EXPECT_THROW(m_Model->GetName(TDbId(1, 1, 1), name), EFakeModelError);
    try {
        m_Model->FindNearestEntry(TDbId(1, 1, 1), TDbId(1, -1, -1), result);
        FAIL() << "no exception";
    } catch (const EFakeModelError& e) {
        EXPECT_STREQ(e.what(), "TFakePlayerModel.FindNearestEntry: raised");
    }
    EXPECT_EQ(m_Model->Played.Count(), 1);
}

TEST_F(FakePlayerModelTest, NearestEntriesByMapOrByFileId) {
    m_Model->AddCollection(2, 2, 2);
    TDbId result(9, 9, 9);
    m_Model->FindNearestEntry(TDbId(1, 2, 3), TDbId(2, -1, -1), result);
    EXPECT_TRUE(TDbId::SameIds(result, TDbId(2, 2, 3)));
    m_Model->MapNearest(TDbId(1, 2, 3), 2, TDbId(2, 1, 1));
    m_Model->FindNearestEntry(TDbId(1, 2, 3), TDbId(2, -1, -1), result);
    EXPECT_TRUE(TDbId::SameIds(result, TDbId(2, 1, 1)));
    m_Model->FindNearestEntry(TDbId(1, 2, 3), TDbId(5, -1, -1), result);
    EXPECT_TRUE(result.IsRoot());
}

TEST_F(FakePlayerModelTest, HiddenEntriesAndFavouriteLists) {
    m_Model->AddCollection(1, 2, 2);
    m_Model->AddView(FavoriteViewId, "Favourites");
    m_Model->AddGroup(FavoriteViewId, 1, "Red");
    m_Model->AddGroup(FavoriteViewId, 10, "Mine");
    TDbIdList entries, list;
    entries.Add(TDbId(1, 1, 2));
    entries.Add(TDbId(FavoriteViewId, 10, -1));
    EXPECT_FALSE(m_Model->CanHideEntry(TDbId(FavoriteViewId, 10, -1)));
    EXPECT_TRUE(m_Model->HideEntries(entries));
    m_Model->GetChildren(TDbId(1, 1, -1), list);
    EXPECT_EQ(Names(list), std::vector<std::string>{"File 1"});
    m_Model->GetChildren(TDbId(HiddenViewId, -1, -1), list);
    EXPECT_EQ(Names(list), std::vector<std::string>{"File 2"});
    EXPECT_FALSE(m_Model->CanHideEntry(TDbId(1, 1, 2)));
    EXPECT_TRUE(m_Model->UnhideEntries(entries));
    m_Model->GetChildren(TDbId(1, 1, -1), list);
    EXPECT_EQ(list.Count(), 2);

    TDbIdList dropped, added;
    dropped.Add(TDbId(1, 2, 3, 2));
    dropped[0].SetName("File 3");
    EXPECT_FALSE(m_Model->DropOnFavorite(dropped, TDbId(1, 1, -1), 0, &added));
    ASSERT_TRUE(m_Model->DropOnFavorite(dropped, TDbId(FavoriteViewId, 1, -1), 0, &added));
    ASSERT_EQ(added.Count(), 1);
    EXPECT_TRUE(IsColorListEntry(added[0]));
    EXPECT_EQ(m_Model->GetGroupFileCount(TDbId(FavoriteViewId, 1, -1)), 1);
    std::string path;
    m_Model->GetFilePath(added[0], path);
    EXPECT_EQ(path, "C:\\Media\\G2\\F3.mp3");
    EXPECT_TRUE(m_Model->RemoveFavoriteEntries(added));
    EXPECT_EQ(m_Model->GetGroupFileCount(TDbId(FavoriteViewId, 1, -1)), 0);
}

TEST_F(FakePlayerModelTest, PathsAndKnobs) {
    m_Model->AddCollection(2, 2, 2);
    m_Model->AddFile(1, 2, 50, "deep", "C:\\Media\\G2\\Sub\\deep.mp3");
    TDbId dbId;
    m_Model->GetDbIdOfPath("c:\\media\\g1\\f2.MP3", 2, dbId);
    EXPECT_TRUE(TDbId::SameIds(dbId, TDbId(2, 1, 2)));
    m_Model->GetDbIdOfPath("C:\\Media\\nothing.mp3", 1, dbId);
    EXPECT_TRUE(dbId.IsRoot());
    std::vector<std::string> paths;
    m_Model->GetFilePathsUnder("C:\\Media\\G2", paths, TTableLock::Locked);
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Media\\G2\\F3.mp3", "C:\\Media\\G2\\F4.mp3",
                                               "C:\\Media\\G2\\Sub\\deep.mp3"}));
    m_Model->GetFolderFilePaths("C:\\Media\\G2\\", paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Media\\G2\\F3.mp3", "C:\\Media\\G2\\F4.mp3"}));
    // "C:\Media\G" is no folder of "C:\Media\G1\...".
    m_Model->GetFilePathsUnder("C:\\Media\\G", paths, TTableLock::Locked);
    EXPECT_TRUE(paths.empty());

    m_Model->ColorMasks[{1, 2}] = 5;
    m_Model->FileColorCodes[3] = 2;
    m_Model->DeviceFileIds = {4};
    EXPECT_EQ(m_Model->GetColorFavoriteMask(TDbId(1, 2, -1)), 5);
    EXPECT_EQ(m_Model->GetColorFavoriteMask(TDbId(1, 1, -1)), 0);
    EXPECT_EQ(m_Model->GetFileColorFavCode(TDbId(1, 2, 3)), 2);
    EXPECT_TRUE(m_Model->IsEntryOnDevice(TDbId(1, 2, 4)));
    EXPECT_FALSE(m_Model->IsEntryOnDevice(TDbId(1, 2, 3)));
    for (int32_t result : {0, 1, 2}) {
        m_Model->DragDropSearchResult = result;
        EXPECT_EQ(m_Model->DragDropSearch({"C:\\a.mp3"}, {"C:\\Media\\"}), result);
    }
    EXPECT_EQ(m_Model->SearchedFolders, std::vector<std::string>{"C:\\Media\\"});
    m_Model->SyncPairs = {{"C:\\a.mp3", "E:\\a.mp3"}};
    EXPECT_EQ(m_Model->FakeSyncFilePairs().size(), 1u);
}

TEST_F(FakePlayerModelTest, EventsFireOnDemand) {
    const TNotifyEvent counted = TNotifyEvent::Bind(this, &FakePlayerModelTest::Counted);
    m_Model->OnMediaArrived = counted;
    m_Model->OnFileCopyDone = counted;
    m_Model->OnDatabaseEvent2 = counted;
    m_Model->FireEvent(TFakeEvent::MediaArrived);
    m_Model->FireEvent(TFakeEvent::FileCopyDone);
    m_Model->FireEvent(TFakeEvent::DatabaseEvent2);
    // Unbound events are skipped.
    m_Model->FireEvent(TFakeEvent::MediaRemoved);
    EXPECT_EQ(m_Fired, 3);

    struct TProgress : TObject {
        std::string Text;
        int Percent = 0;
        void Progress(TObject*, const std::string& text, int percent) {
            Text = text;
            Percent = percent;
        }
    } progress;
    m_Model->OnDatabaseEvent1 = TDatabaseProgressEvent::Bind(&progress, &TProgress::Progress);
    m_Model->FireDatabaseEvent1("C:\\Media", 40);
    EXPECT_EQ(progress.Text, "C:\\Media");
    EXPECT_EQ(progress.Percent, 40);
}

}  // namespace
