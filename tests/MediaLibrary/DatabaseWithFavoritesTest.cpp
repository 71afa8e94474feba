#include "MediaLibrary/DatabaseWithFavorites.h"

#include <gtest/gtest.h>

#include "FavoritesFixture.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"

namespace {

void InsertListRow(TFavoritesTestDatabase& db, const std::string& name, int32_t sequence) {
    auto* t = db.Masters();
    db.Activate(t, "");
    t->Insert();
    t->FieldName()->SetAsString(name);
    t->FieldSequence()->SetAsInteger(sequence);
    t->FieldLocation()->SetAsInteger(1);
    t->FieldGUID()->SetAsBytes(NewGuidField());
    t->Post();
}

}  // namespace

TEST(FavoritePredicatesTest, ShapesAndViews) {
    struct TCase {
        TDbId Id;
        bool Entry, View, ColorEntry, Color, Hidden;
    };
    const TCase cases[] = {
        {TDbId(7, -1, -1), false, true, false, false, false},
        {TDbId(7, 3, -1), true, false, true, true, false},
        {TDbId(7, 3, 10), true, false, true, false, false},
        {TDbId(7, 5, -1), true, false, false, false, false},
        {TDbId(7, 0, -1), true, false, false, false, false},
        {TDbId(8, 2, -1), false, false, false, false, true},
        {TDbId(8, 2, 4), false, false, false, false, true},
        {TDbId(1, 2, 4), false, false, false, false, false},
        {TDbId(), false, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Id.ViewId) + "," + std::to_string(c.Id.GroupId) + "," +
                     std::to_string(c.Id.FileId));
        EXPECT_EQ(IsFavoriteEntry(c.Id), c.Entry);
        EXPECT_EQ(IsFavoriteView(c.Id), c.View);
        EXPECT_EQ(IsColorListEntry(c.Id), c.ColorEntry);
        EXPECT_EQ(IsColorList(c.Id), c.Color);
        EXPECT_EQ(IsHiddenEntry(c.Id), c.Hidden);
    }
}

TEST(FavoriteGuidListTest, FindIgnoresCaseAndFindsTheLeftmostDuplicate) {
    TGuidList list;
    for (const char* s : {"{C0000000-0000-0000-0000-000000000000}", "{a0000000-0000-0000-0000-000000000000}",
                          "{B0000000-0000-0000-0000-000000000000}", "{A0000000-0000-0000-0000-000000000000}"})
        list.Add(s);
    list.SetDuplicates(TDuplicates::dupAccept);
    list.SortList();
    int index = -1;
    ASSERT_TRUE(list.Find("{A0000000-0000-0000-0000-000000000000}", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.IndexOf("{b0000000-0000-0000-0000-000000000000}"), 2);
    EXPECT_EQ(list.IndexOf("{D0000000-0000-0000-0000-000000000000}"), -1);
}

TEST_F(FavoritesTest, EditorsPlaceBySequenceAndStoreDenseSequences) {
    InsertListRow(*m_Db, "first two", 2);
    InsertListRow(*m_Db, "second two", 2);
    InsertListRow(*m_Db, "zero", 0);
    auto* masters = m_Db->EditFavoriteMasters();
    ASSERT_EQ(masters->Count(), 3);
    EXPECT_EQ(masters->GetItem(0).Name, "zero");
    EXPECT_EQ(masters->GetItem(1).Name, "first two");
    EXPECT_EQ(masters->GetItem(2).Name, "second two");
    EXPECT_EQ(m_Db->EditFavoriteMasters(), masters) << "one masters editor per database";
    masters->Store();
    std::vector<std::pair<std::string, int32_t>> stored;
    for (const auto& row : Lists(*m_Db)) stored.emplace_back(row.Name, row.Sequence);
    EXPECT_EQ(stored, (std::vector<std::pair<std::string, int32_t>>{
                          {"first two", 2}, {"second two", 3}, {"zero", 1}}));
    for (const auto& row : Lists(*m_Db))
        EXPECT_EQ(row.LocationType, 1) << "empty LocationType of a local list";

    // A second masters editor beside the open one is a programming error.
    EXPECT_THROW(TMusicFavoriteMastersEdit{m_Db.get()}, EKivFatal);
    m_Db->FreeFavoriteEditors();
    EXPECT_EQ(m_Db->MastersEditor(), nullptr);
}

TEST_F(FavoritesTest, DetailsEditorRulesAndDeleteGuard) {
    const int32_t id = MakeList(*m_Db, "list", {"C:\\a.mp3", "C:\\b.mp3", "C:\\c.mp3"});
    auto lists = Lists(*m_Db);
    ASSERT_EQ(lists.size(), 1u);
    {
        auto* t = m_Db->Masters();
        m_Db->Activate(t, "");
        ASSERT_TRUE(t->FindKey({id}));
        EXPECT_EQ(t->FieldRefCount()->AsInteger(), 3);
    }
    // No list yet, a list the masters editor deleted, a missing list.
    EXPECT_THROW(m_Db->EditFavoriteDetails(-1), EKivFatal);
    EXPECT_THROW(m_Db->EditFavoriteDetails(99), EAbort);
    auto* masters = m_Db->EditFavoriteMasters();
    auto* details = m_Db->EditFavoriteDetails(id);
    EXPECT_EQ(m_Db->EditFavoriteDetails(id), details) << "one details editor per list";
    try {
        masters->Delete(0);
        FAIL() << "deleted a list whose details are open";
    } catch (const EKivFatal& e) {
        EXPECT_EQ(e.Message(),
                  "TMusicFavoriteMastersEdit.Delete: It is not allowed to delete a master when it's details "
                  "are beeing "
                  "edited");
    }
    TObject::Free(details);
    masters->Delete(0);
    EXPECT_THROW(m_Db->EditFavoriteDetails(id), EAbort);
    EXPECT_EQ(m_Db->DetailsEditorCount(), 0);
    masters->Store();
    EXPECT_TRUE(Lists(*m_Db).empty());
    EXPECT_TRUE(Entries(*m_Db).empty());
    m_Db->FreeFavoriteEditors();
}

TEST_F(FavoritesTest, AnUnboundFileEntryKeepsItsStoredColumns) {
    const int32_t id = MakeList(*m_Db, "list", {});
    auto* t = m_Db->Details();
    m_Db->Activate(t, "");
    t->Insert();
    t->FieldMasterId()->SetAsInteger(id);
    t->FieldFileId()->SetAsInteger(42);
    t->FieldFilePath()->SetAsString("C:\\kept.mp3");
    t->FieldSequence()->SetAsInteger(1);
    t->FieldGUID()->SetAsBytes(NewGuidField());
    t->FieldItemType()->SetAsInteger(7);  // read as 1
    t->Post();
    auto details = m_Db->LeaseDetailsForTest(id);
    ASSERT_EQ(details->Count(), 1);
    EXPECT_EQ(details->GetItem(0).ItemType, 1);
    // The editor's copy of the entry is unbound (FileId 0).
    TFavoriteDetailItem unbound = details->GetItem(0);
    unbound.FileId = 0;
    unbound.FilePath = "C:\\other.mp3";
    details->Delete(0);
    details->AddCopy(unbound, -1);
    details->Store();
    auto rows = Entries(*m_Db, id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FilePath, "C:\\other.mp3") << "a new row takes the item's columns";

    // A stored unbound item: the row keeps its file columns.
    m_Db->Activate(t, "");
    ASSERT_TRUE(t->FindKey({rows[0].Id}));
    t->Edit();
    t->FieldFileId()->SetAsInteger(42);
    t->FieldFilePath()->SetAsString("C:\\kept.mp3");
    t->Post();
    details.Release();
    auto again = m_Db->LeaseDetailsForTest(id);
    TFavoriteDetailItem& item = const_cast<TFavoriteDetailItem&>(again->GetItem(0));
    item.FileId = 0;
    item.FilePath.clear();
    again->Store();
    rows = Entries(*m_Db, id);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FileId, 42);
    EXPECT_EQ(rows[0].FilePath, "C:\\kept.mp3");
    EXPECT_EQ(rows[0].ItemType, 1);
}

TEST_F(FavoritesTest, AnEngineErrorMidStoreLeavesTablesEditorAndFilesUnchanged) {
    const int32_t id = MakeList(*m_Db, "list", {"C:\\a.mp3"});
    m_Db->FlushWriter();
    const auto before = Entries(*m_Db);
    const auto listsBefore = Lists(*m_Db);
    const std::string entryFile = Native(m_Db->EntryFileName(id));
    const std::string fileBefore = KivTestSupport::ReadFile(entryFile);
    m_Db->Engine().Exec(
        "CREATE TRIGGER Boom BEFORE INSERT ON MusicFavoriteDetails WHEN NEW.FilePath = 'C:\\boom.mp3' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");

    auto* details = m_Db->EditFavoriteDetails(id);
    details->AddPath(0, "C:\\fine.mp3", 1, 0);
    details->AddPath(0, "C:\\boom.mp3", 1, -1);
    details->Delete(1);  // the stored entry
    details->Modified = true;
    EXPECT_THROW(m_Db->CommitFavoriteEditors(), Platform::EKivDatabaseError);
    EXPECT_FALSE(m_Db->Engine().InTransaction());
    EXPECT_EQ(Entries(*m_Db).size(), before.size());
    EXPECT_EQ(Entries(*m_Db)[0].FilePath, before[0].FilePath);
    EXPECT_EQ(Lists(*m_Db)[0].Guid, listsBefore[0].Guid);
    {
        auto* t = m_Db->Masters();
        m_Db->Activate(t, "");
        ASSERT_TRUE(t->FindKey({id}));
        EXPECT_EQ(t->FieldRefCount()->AsInteger(), 1);
    }
    // The editor keeps what it had, to be stored again.
    EXPECT_TRUE(details->Modified);
    EXPECT_EQ(details->Count(), 2);
    EXPECT_EQ(details->GetItem(0).Id, -1);
    EXPECT_EQ(details->Deleted().size(), 1u);
    m_Db->FlushWriter();
    EXPECT_EQ(KivTestSupport::ReadFile(entryFile), fileBefore);

    m_Db->Engine().Exec("DROP TRIGGER Boom");
    details->Store();
    EXPECT_EQ(EntryPaths(*m_Db, id), (std::vector<std::string>{"C:\\fine.mp3", "C:\\boom.mp3"}));
    m_Db->FreeFavoriteEditors();
}

TEST_F(FavoritesTest, CommitStoresModifiedEditorsAndFiresOnlyForDeviceLists) {
    const int32_t id = MakeList(*m_Db, "list", {"C:\\a.mp3"});
    auto* details = m_Db->EditFavoriteDetails(id);
    m_Db->CommitFavoriteEditors();
    EXPECT_EQ(m_Changed.Count, 0) << "nothing modified";
    details->AddPath(0, "C:\\b.mp3", 1, -1);
    details->Modified = true;
    m_Db->CommitFavoriteEditors();
    EXPECT_FALSE(details->Modified);
    EXPECT_EQ(Entries(*m_Db, id).size(), 2u);
    EXPECT_EQ(m_Changed.Count, 0) << "a local list";

    EXPECT_FALSE(m_Db->SetFavoriteLocation(TDbId(7, 99, -1), 6));
    EXPECT_EQ(m_Changed.Count, 0);
    const std::string oldGuid = Lists(*m_Db)[0].Guid;
    const std::string oldEntryGuid = Entries(*m_Db, id)[0].Guid;
    m_Db->FreeFavoriteEditors();
    ASSERT_TRUE(m_Db->SetFavoriteLocation(TDbId(7, id, -1), 6));
    EXPECT_EQ(m_Changed.Count, 1);
    EXPECT_EQ(m_Db->GetFavoriteLocation(id), 6);
    EXPECT_NE(Lists(*m_Db)[0].Guid, oldGuid);
    EXPECT_NE(Entries(*m_Db, id)[0].Guid, oldEntryGuid);
    EXPECT_EQ(m_Db->MastersEditor(), nullptr);

    details = m_Db->EditFavoriteDetails(id);
    details->Delete(0);
    details->Modified = true;
    m_Db->CommitFavoriteEditors();
    EXPECT_EQ(m_Changed.Count, 2) << "a device list changed";
    m_Db->FreeFavoriteEditors();
}

TEST_F(FavoritesTest, FilesQueuedBeforeCloseAreOnDiskAfterItAndTheWriterRestarts) {
    const int32_t id = MakeList(*m_Db, "list", {"C:\\a.mp3", "C:\\b.mp3"});
    m_Db->SetConnected(false);
    EXPECT_EQ(FileContent(m_Db->EntryFileName(id)),
              (std::vector<std::string>{"FavoriteTitles-1.2", "C:\\a.mp3||<guid>|1", "C:\\b.mp3||<guid>|1"}));
    EXPECT_EQ(FileContent(m_Db->ListsFileName()),
              (std::vector<std::string>{"FavoriteAlbums-1.2", "list|" + std::to_string(id) + "|1|<guid>"}));
    ASSERT_TRUE(m_Db->OpenExistingDatabase());
    ASSERT_TRUE(m_Db->OpenTables());
    const int32_t second = MakeList(*m_Db, "second", {"C:\\c.mp3"});
    m_Db->SetConnected(false);
    EXPECT_EQ(FileContent(m_Db->EntryFileName(second)).size(), 2u);
    EXPECT_EQ(FileContent(m_Db->ListsFileName()).size(), 3u);
}

TEST_F(FavoritesTest, RenewEntryGuidsRewritesTheFilesThatMirrorTheList) {
    const int32_t id = MakeList(*m_Db, "list", {"C:\\a.mp3"});
    m_Db->FlushWriter();
    TMusicStringList before;
    before.LoadFromFile(m_Db->EntryFileName(id));
    m_Db->RenewEntryGuids(id);
    m_Db->FlushWriter();
    TMusicStringList after;
    after.LoadFromFile(m_Db->EntryFileName(id));
    const std::string stored = Entries(*m_Db, id)[0].Guid;
    ASSERT_EQ(after.Count(), 2);
    EXPECT_EQ(static_cast<TMusicStringList*>(after.Objects(1))->Get(1), stored);
    EXPECT_NE(static_cast<TMusicStringList*>(before.Objects(1))->Get(1), stored);
}
