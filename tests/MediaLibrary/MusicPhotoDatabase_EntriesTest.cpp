#include "MediaLibrary/KivSearchUtils.h"
#include "MediaLibrary/MusicPhotoDatabase.h"
#include "PhotoFixture.h"
#include "Platform/Classes/Strings.h"

namespace {

class MusicPhotoEntriesTest : public PhotoDatabaseTest {
protected:
    std::vector<std::pair<int32_t, int32_t>> Rows(int32_t listId) {
        auto details = m_Db->LeaseDetailsForTest(listId);
        std::vector<std::pair<int32_t, int32_t>> rows;
        for (int i = 0; i < details->Count(); ++i)
            rows.emplace_back(details->GetItem(i).FileId, details->GetItem(i).ItemType);
        return rows;
    }
    int32_t RefCount(int32_t listId) {
        auto* t = m_Db->Masters();
        m_Db->Activate(t, "");
        return t->FindKey({listId}) ? t->FieldRefCount()->AsInteger() : -1;
    }
    static std::vector<std::string> Lines(const TStrings& strings) {
        std::vector<std::string> lines;
        for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings[i]);
        return lines;
    }
};

TEST_F(MusicPhotoEntriesTest, FindFavoriteEntriesOfMatchesGroupsByViewAndFilesByKind) {
    const int32_t list = MakeTypedList(
        "list",
        {{10, "C:\\A\\a.jpg", 1}, {5, "", 3}, {5, "", 2}, {11, "C:\\A\\b.jpg", 1}, {12, "C:\\A\\c.jpg", 3}});
    auto details = m_Db->LeaseDetailsForTest(list);
    std::vector<int32_t> ids;
    for (int i = 0; i < details->Count(); ++i) ids.push_back(details->GetItem(i).Id);
    details.Release();

    struct TCase {
        TDbId Item;
        int32_t EntryId;  // -1: nothing found
        int Kind;
    };
    const TCase cases[] = {
        {TDbId(3, 5, -1), ids[1], 3},    // a group of view 3: its type-3 entry
        {TDbId(2, 5, -1), ids[2], 2},    // of view 2: its type-2 entry
        {TDbId(4, 5, -1), -1, 0},        // other views have no group entries
        {TDbId(1, 1, 10), ids[0], 0},    // a single file's entry answers Kind 0
        {TDbId(1, 1, 5, 2), ids[2], 2},  // a file of a kind: the entry of that type
        {TDbId(1, 1, 12, 2), -1, 0},     // type 3 is neither Kind 2 nor a file entry
        {TDbId(1, 1, 99), -1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Item.ViewId) + "/" + std::to_string(c.Item.GroupId) + "/" +
                     std::to_string(c.Item.FileId));
        TDbIdList found;
        found.AddItem(9, 9, 9, "stale", "", 0, 0);
        EXPECT_EQ(m_Db->FindFavoriteEntriesOf(c.Item, list, found), c.EntryId != -1);
        if (c.EntryId == -1) {
            EXPECT_EQ(found.Count(), 0);
            continue;
        }
        ASSERT_EQ(found.Count(), 1);
        EXPECT_EQ(found[0].ViewId, FavoriteViewId);
        EXPECT_EQ(found[0].GroupId, list);
        EXPECT_EQ(found[0].FileId, c.EntryId);
        EXPECT_EQ(found[0].Kind, c.Kind);
    }
    TDbIdList other;
    EXPECT_FALSE(m_Db->FindFavoriteEntriesOf(TDbId(1, 1, 10), list + 1, other));
}

TEST_F(MusicPhotoEntriesTest, RemoveFromFavoriteDeletesMatchingRowsKeepsCountAndFileInStep) {
    const int32_t a = m_Db->AddFileRow("C:\\A\\a.jpg");
    const int32_t b = m_Db->AddFileRow("C:\\A\\b.jpg");
    const int32_t list = MakeTypedList("list", {{a, "C:\\A\\a.jpg", 1}, {5, "", 3}, {b, "C:\\A\\b.jpg", 1}});
    const int32_t other = MakeTypedList("other", {{a, "C:\\A\\a.jpg", 1}});
    ASSERT_EQ(RefCount(list), 3);

    EXPECT_TRUE(m_Db->RemoveFromFavorite(TDbId(1, 1, a, 1), list));
    EXPECT_EQ(Rows(list), (std::vector<std::pair<int32_t, int32_t>>{{5, 3}, {b, 1}}));
    EXPECT_EQ(RefCount(list), 2);
    EXPECT_EQ(Rows(other).size(), 1u);  // only the named list

    EXPECT_TRUE(m_Db->RemoveFromFavorite(TDbId(2, 5, -1), list));  // view 2 names type 2: nothing
    EXPECT_EQ(RefCount(list), 2);
    EXPECT_TRUE(m_Db->RemoveFromFavorite(TDbId(3, 5, -1), list));
    EXPECT_EQ(Rows(list), (std::vector<std::pair<int32_t, int32_t>>{{b, 1}}));
    EXPECT_EQ(RefCount(list), 1);

    // The list's file was rewritten: a restore gives the same entries.
    EXPECT_EQ(RestoredElsewhere("restored"), Snapshot(*m_Db));
}

TEST_F(MusicPhotoEntriesTest, FilePathsOfFilesGroupsListsAndTheExtendedListing) {
    const int32_t a = m_Db->AddFileRow("C:\\A\\a.jpg");
    const int32_t b = m_Db->AddFileRow("C:\\A\\b.jpg");
    m_Db->FileListOf = [&](const TDbId& id, TDbIdList& list) {
        if (id.ViewId != 1)
            return false;
        list.AddItem(1, id.GroupId, a, "", "", 0, 0);
        list.AddItem(1, id.GroupId, b, "", "", 0, 0);
        list.AddItem(1, id.GroupId, 999, "", "", 0, 0);  // a row gone since
        return true;
    };
    const int32_t list = MakeTypedList("list", {{b, "C:\\A\\b.jpg", 1}, {0, "C:\\Gone\\x.jpg", 1}});

    TStringList paths;
    paths.Add("kept");
    m_Db->GetFilePaths(TDbId(1, 1, a), paths);
    m_Db->GetFilePaths(TDbId(1, 1, -1), paths);
    EXPECT_EQ(Lines(paths),
              (std::vector<std::string>{"kept", "C:\\A\\a.jpg", "C:\\A\\a.jpg", "C:\\A\\b.jpg"}));
    // A list hands out only resolved paths, each once.
    m_Db->GetFilePaths(TDbId(FavoriteViewId, list, -1), paths);
    EXPECT_EQ(paths.Count(), 4);
    TStringList listPaths;
    m_Db->GetFilePaths(TDbId(FavoriteViewId, list, -1), listPaths);
    EXPECT_EQ(Lines(listPaths), (std::vector<std::string>{"C:\\A\\b.jpg"}));

    // Nothing at this level without a kind's extended listing.
    TStringList ex;
    m_Db->GetFilePathsEx(TDbId(1, 1, -1), ex, 3);
    EXPECT_EQ(ex.Count(), 0);
    int32_t seenExtra = -1;
    m_Db->EntriesExOf = [&](const TDbId&, TDbIdList& out, int32_t extra) {
        seenExtra = extra;
        out.AddItem(1, 1, b, "", "", 0, 0);
        return true;
    };
    m_Db->GetFilePathsEx(TDbId(1, 1, -1), ex, 3);
    EXPECT_EQ(seenExtra, 3);
    EXPECT_EQ(Lines(ex), (std::vector<std::string>{"C:\\A\\b.jpg"}));
}

TEST_F(MusicPhotoEntriesTest, DriveKindsExistOnlyDuringABatch) {
    EXPECT_EQ(m_Db->DriveKinds, nullptr);
    m_Db->BeginFileChanges();
    m_Db->BeginFileChanges();
    ASSERT_NE(m_Db->DriveKinds, nullptr);
    EXPECT_EQ(m_Db->DriveKinds->GetDriveKind('C'), TDriveKindClass().GetDriveKind('C'));
    m_Db->EndFileChanges();
    EXPECT_NE(m_Db->DriveKinds, nullptr);  // the outer batch still runs
    m_Db->EndFileChanges();
    EXPECT_EQ(m_Db->DriveKinds, nullptr);
}

}  // namespace
