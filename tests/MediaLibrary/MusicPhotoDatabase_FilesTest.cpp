#include <algorithm>

#include "Platform/Classes/Strings.h"

#include "MediaLibrary/MusicPhotoDatabase.h"
#include "PhotoFixture.h"

namespace {

class MusicPhotoFilesTest : public PhotoDatabaseTest {
protected:
    struct TFolderRow {
        std::string Path;
        std::string Name;
        bool Renamed;
        int32_t RefCount;
        bool operator==(const TFolderRow&) const = default;
    };
    std::vector<TFolderRow> Folders() {
        std::vector<TFolderRow> rows;
        auto* t = m_Db->FoldersTable();
        m_Db->Activate(t, "");
        for (t->First(); !t->Eof(); t->Next())
            rows.push_back({t->FieldPath()->AsString(), t->FieldName()->AsString(),
                            t->FieldRenamed()->AsBoolean(), t->FieldRefCount()->AsInteger()});
        return rows;
    }
    std::vector<std::pair<std::string, int>> Renames() {
        std::vector<std::pair<std::string, int>> rows;
        auto* t = m_Db->RenameFoldersTable();
        m_Db->Activate(t, "");
        for (t->First(); !t->Eof(); t->Next())
            rows.emplace_back(t->FieldName()->AsString(), t->FieldRefCount()->AsInteger());
        return rows;
    }
    static TMusicFileItem Item(const std::string& path, uint64_t size = 100) {
        TMusicFileItem item;
        item.Path = path;
        item.Size = size;
        item.LastWriteTime = 7;
        return item;
    }
    std::vector<std::string> Paths(const TMusicFileRecords& records) {
        std::vector<std::string> paths;
        for (const auto& r : records) paths.push_back(r.Path);
        return paths;
    }
};

TEST_F(MusicPhotoFilesTest, FolderNamesStayUniqueAndReleaseUndoesThem) {
    const int32_t a = m_Db->AddFolder("C:\\A\\Photos\\x.jpg");
    EXPECT_EQ(Folders(), (std::vector<TFolderRow>{{"C:\\A\\Photos", "Photos", false, 1}}));
    EXPECT_EQ(m_Db->AddFolder("C:\\A\\Photos\\x2.jpg"), a);

    const int32_t b = m_Db->AddFolder("D:\\B\\Photos\\y.jpg");
    EXPECT_EQ(Renames(), (std::vector<std::pair<std::string, int>>{{"PHOTOS", 2}}));
    EXPECT_EQ(Folders(), (std::vector<TFolderRow>{{"C:\\A\\Photos", "A\\Photos", true, 2},
                                                  {"D:\\B\\Photos", "B\\Photos", true, 1}}));
    const int32_t c = m_Db->AddFolder("E:\\C\\Photos\\z.jpg");
    EXPECT_EQ(Renames(), (std::vector<std::pair<std::string, int>>{{"PHOTOS", 3}}));
    EXPECT_EQ(Folders().back(), (TFolderRow{"E:\\C\\Photos", "C\\Photos", true, 1}));

    // A name with no parent left stops lengthening instead of looping.
    const int32_t top = m_Db->AddFolder("Photos\\w.jpg");
    EXPECT_EQ(Folders().back().Name, "Photos");

    m_Db->ReleaseFolder(top, TWasHidden::No);
    m_Db->ReleaseFolder(c, TWasHidden::No);
    m_Db->ReleaseFolder(b, TWasHidden::No);
    EXPECT_EQ(Renames(), (std::vector<std::pair<std::string, int>>{{"PHOTOS", 1}}));
    m_Db->ReleaseFolder(a, TWasHidden::No);
    EXPECT_EQ(Folders().size(), 1u);
    m_Db->ReleaseFolder(a, TWasHidden::No);
    EXPECT_TRUE(Folders().empty());
    EXPECT_TRUE(Renames().empty());
}

TEST_F(MusicPhotoFilesTest, AMergeCommitsEvery1024ChangesAndAFailedChunkAloneIsLost) {
    struct TCase {
        const char* What;
        int FailAt;  // index of the item whose AddFile raises; -1 none
        bool Result;
        int RowsLeft;
        int Failures;
    };
    const TCase cases[] = {
        {"no failure", -1, true, 3000, 0},
        {"failure in the second chunk", 1500, false, 1024, 1},
        {"failure in the third chunk", 2100, false, 2048, 1},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        m_Db = Open("merge" + std::to_string(++n));
        TCounter failed;
        m_Db->OnTransactionFailed = TNotifyEvent::Bind(&failed, &TCounter::Fire);
        std::vector<TMusicFileItem> found;
        for (int i = 0; i < 3000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "C:\\M\\f%05d.jpg", i);
            found.push_back(Item(name));
        }
        if (c.FailAt >= 0)
            m_Db->FailAddOnPath = found[static_cast<size_t>(c.FailAt)].Path;
        EXPECT_EQ(m_Db->MergeSearchResult({}, found), c.Result);
        EXPECT_EQ(failed.Count, c.Failures);
        EXPECT_EQ(m_Db->GetFileCount(), c.RowsLeft);
    }
}

TEST_F(MusicPhotoFilesTest, AMergeUpdatesRemovesAndAddsByPathAndStamp) {
    TMusicFileRecords none;
    ASSERT_TRUE(m_Db->ApplySearchResult(
        none, {Item("C:\\M\\a.jpg"), Item("C:\\M\\b.jpg"), Item("C:\\M\\c.jpg", 5'000'000'000ULL)}));
    EXPECT_EQ(m_Db->UpdatedGroups, std::vector<int>{3});
    TMusicFileRecords known, sorted;
    m_Db->GetAllFileRecords(known);
    SortFileRecords(known, sorted);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[2].Size, 5'000'000'000ULL);
    EXPECT_EQ(m_Db->GetFileSize(TDbId(1, 1, sorted[2].FileId)), 5'000'000'000LL);

    // b changes its size, a goes, d is new; paths compare without case.
    ASSERT_TRUE(m_Db->MergeSearchResult(
        sorted, {Item("c:\\m\\B.jpg", 200), Item("C:\\M\\c.jpg", 5'000'000'000ULL), Item("C:\\M\\d.jpg")}));
    TMusicFileRecords after;
    m_Db->GetAllFileRecords(after);
    EXPECT_EQ(Paths(after), (std::vector<std::string>{"C:\\M\\b.jpg", "C:\\M\\c.jpg", "C:\\M\\d.jpg"}));
    EXPECT_EQ(after[0].Size, 200u);
    EXPECT_EQ(Folders(), (std::vector<TFolderRow>{{"C:\\M", "M", false, 3}}));
}

TEST_F(MusicPhotoFilesTest, FileRecordsUnderARootMatchWholeComponents) {
    TMusicFileRecords none;
    ASSERT_TRUE(m_Db->ApplySearchResult(none, {Item("C:\\Music\\a.mp3"), Item("C:\\Music\\Rock\\b.mp3"),
                                               Item("C:\\Musical\\c.mp3"), Item("E:\\zq-share\\d.mp3")}));
    TMusicFileRecords all;
    m_Db->GetAllFileRecords(all);
    const int32_t device = all.back().FileId;
    m_Db->EditRow(device, [](TPhotoFilesTable* t) { t->FieldLocation()->SetAsInteger(DeviceLocation); });

    TMusicFileRecords records;
    m_Db->GetFileRecordsUnder({"C:\\Music\\"}, {}, records);
    EXPECT_EQ(Paths(records), (std::vector<std::string>{"C:\\Music\\a.mp3", "C:\\Music\\Rock\\b.mp3"}));
    m_Db->GetFileRecordsUnder({"C:\\Music"}, {"c:\\music\\rock"}, records);
    EXPECT_EQ(Paths(records), (std::vector<std::string>{"C:\\Music\\a.mp3"}));
    m_Db->GetFileRecordsExcept({"C:\\Music"}, records);
    EXPECT_EQ(Paths(records), (std::vector<std::string>{"C:\\Musical\\c.mp3", "E:\\zq-share\\d.mp3"}));

    m_Db->ShowDeviceFiles = false;
    m_Db->GetAllFileRecords(records);
    EXPECT_EQ(records.size(), 3u);
    m_Db->GetFileRecordsOf({}, {}, records, {"e:\\ZQ-SHARE\\d.mp3", "C:\\nothing.mp3"});
    EXPECT_EQ(Paths(records), (std::vector<std::string>{"E:\\zq-share\\d.mp3"}));
    EXPECT_TRUE(IsPathUnder("C:\\Music", "c:\\music\\"));
    EXPECT_FALSE(IsPathUnder("C:\\Musical\\x", "C:\\Music"));
}

}  // namespace

namespace {

TEST_F(MusicPhotoFilesTest, PathQueriesTrustRowsNotCountsAndMatchWholeComponents) {
    TMusicFileRecords none;
    ASSERT_TRUE(m_Db->ApplySearchResult(none, {Item("C:\\Music\\a.mp3"), Item("C:\\Music\\b.mp3"),
                                               Item("C:\\Music\\Rock\\c.mp3"), Item("C:\\Musical\\d.mp3")}));
    // A count that went wrong must not make the walk run into another folder.
    auto* folders = m_Db->FoldersTable();
    m_Db->Activate(folders, "");
    ASSERT_TRUE(folders->FindKey({1}));
    folders->Edit();
    folders->FieldRefCount()->SetAsInteger(9);
    folders->Post();
    std::vector<std::string> paths;
    EXPECT_TRUE(m_Db->GetFolderFilePaths("C:\\Music\\", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Music\\a.mp3", "C:\\Music\\b.mp3"}));
    EXPECT_FALSE(m_Db->GetFolderFilePaths("C:\\Nothing", paths));
    EXPECT_TRUE(paths.empty());

    TMusicFileRecords all;
    m_Db->GetAllFileRecords(all);
    Hide(all[1].FileId);
    EXPECT_TRUE(m_Db->GetFilePathsUnder("C:\\Music", paths, TTableLock::Locked));
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\Music\\a.mp3", "C:\\Music\\Rock\\c.mp3"}));
    EXPECT_EQ(m_Db->GetGroupRefCount(TDbId(1, 1, -1), TGroupCount::All), 9);
    EXPECT_EQ(m_Db->GetGroupRefCount(TDbId(1, 1, -1), TGroupCount::Visible), 8);
    EXPECT_EQ(m_Db->GetGroupRefCount(TDbId(2, 1, -1), TGroupCount::All), -1);

    TDbId id;
    m_Db->GetDbIdOfPath("c:\\musical\\D.MP3", 1, id);
    EXPECT_EQ(id.FileId, all[3].FileId);
    std::string path;
    m_Db->GetFolderPath(TDbId(1, id.GroupId, -1), path);
    EXPECT_EQ(path, "C:\\Musical");

    m_Db->RemoveFilesUnder({"C:\\Music"});
    m_Db->GetAllFileRecords(all);
    EXPECT_EQ(Paths(all), (std::vector<std::string>{"C:\\Musical\\d.mp3"}));
    EXPECT_TRUE(m_Db->RemoveFileByPath("C:\\Musical\\d.mp3"));
    EXPECT_FALSE(m_Db->RemoveFileByPath("C:\\Musical\\d.mp3"));
}

TEST_F(MusicPhotoFilesTest, AFailedBulkChangeIsRolledBackAndReported) {
    TCounter failed;
    m_Db->OnTransactionFailed = TNotifyEvent::Bind(&failed, &TCounter::Fire);
    m_Db->FailAddOnPath = "C:\\M\\bad.jpg";
    m_Db->AddFileItems({Item("C:\\M\\a.jpg"), Item("C:\\M\\bad.jpg")});
    EXPECT_EQ(failed.Count, 1);
    EXPECT_EQ(m_Db->GetFileCount(), 0);
    EXPECT_TRUE(Folders().empty());

    m_Db->AddFileItems({Item("C:\\M\\a.jpg"), Item("C:\\M\\b.jpg")});
    TStringList copied, moved, deleted;
    copied.Add("C:\\M\\a.jpg=D:\\a.jpg");
    moved.Add("C:\\M\\b.jpg=D:\\b.jpg");
    deleted.Add("C:\\M\\a.jpg");
    m_Db->ApplyFileChanges(copied, moved, deleted);
    EXPECT_EQ(m_Db->Imported, std::vector<std::string>{"C:\\M\\a.jpg>D:\\a.jpg"});
    EXPECT_EQ(m_Db->Renamed, std::vector<std::string>{"C:\\M\\b.jpg>D:\\b.jpg"});
    EXPECT_EQ(m_Db->GetFileCount(), 1);
    EXPECT_EQ(failed.Count, 1);
}

}  // namespace
