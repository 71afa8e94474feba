#include "MediaLibrary/MusicPhotoDatabase.h"

#include "PhotoFixture.h"
#include "Platform/Classes/Strings.h"

namespace {

class MusicPhotoFavoritesTest : public PhotoDatabaseTest {
protected:
    // Sets the entry row's stored path and checksum (as an old entry file or
    // the music centre may have left them).
    void EditEntry(int32_t entryId, const std::string& path, const std::string& checksum) {
        auto* t = m_Db->Details();
        m_Db->Activate(t, "");
        ASSERT_TRUE(t->FindKey({entryId}));
        t->Edit();
        t->FieldFileId()->SetAsInteger(-1);
        t->FieldFilePath()->SetAsString(path);
        t->FieldFileChecksum()->SetAsBytes(checksum);
        t->Post();
    }
    std::vector<int32_t> EntryIds(int32_t listId) {
        auto details = m_Db->LeaseDetailsForTest(listId);
        std::vector<int32_t> ids;
        for (int i = 0; i < details->Count(); ++i) ids.push_back(details->GetItem(i).Id);
        return ids;
    }
    std::pair<int32_t, std::string> EntryRow(int32_t entryId) {
        auto* t = m_Db->Details();
        m_Db->Activate(t, "");
        if (!t->FindKey({entryId}))
            return {-2, ""};
        return {t->FieldFileId()->AsInteger(), t->FieldFilePath()->AsString()};
    }
    int32_t ColorCode(int32_t fileId) { return m_Db->FileRow(fileId)->FieldColorFavCode()->AsInteger(); }
    static std::string Sum(char c) { return std::string(36, c); }
};

TEST_F(MusicPhotoFavoritesTest, EntriesFindMovedSharedHiddenAndMissingFiles) {
    const int32_t plain = m_Db->AddFileRow("C:\\P\\plain.jpg", Sum('p'));
    const int32_t moved = m_Db->AddFileRow("C:\\New\\moved.jpg", Sum('m'));
    const int32_t hidden = m_Db->AddFileRow("C:\\New\\hid.jpg", Sum('h'));
    const int32_t shared = m_Db->AddFileRow("F:\\share\\s.jpg", Sum('s'));
    TKivLinkMediaRegistry().WriteString(6, "F:\\share");
    Hide(hidden);
    const int32_t list = MakeList("list", {{plain, "C:\\P\\plain.jpg"},
                                           {0, "C:\\Old\\moved.jpg"},
                                           {0, "C:\\Old\\hid.jpg"},
                                           {0, "E:\\ZQ-share\\s.jpg"},
                                           {0, "C:\\Gone\\x.jpg"}});
    const std::vector<int32_t> ids = EntryIds(list);
    EditEntry(ids[1], "C:\\Old\\moved.jpg", Sum('m'));
    EditEntry(ids[2], "C:\\Old\\hid.jpg", Sum('h'));
    EditEntry(ids[3], "E:\\ZQ-share\\s.jpg", Sum('q'));
    EditEntry(ids[4], "C:\\Gone\\x.jpg", Sum('x'));

    // GetFileEntry looks among visible rows only, and repairs what it finds.
    TDbIdList files;
    EXPECT_TRUE(m_Db->GetFileEntry(TDbId(FavoriteViewId, list, ids[1]), files));
    EXPECT_EQ(EntryRow(ids[1]), std::make_pair(moved, std::string("C:\\New\\moved.jpg")));
    EXPECT_FALSE(m_Db->GetFileEntry(TDbId(FavoriteViewId, list, ids[2]), files));
    ASSERT_EQ(files.Count(), 2);
    EXPECT_EQ(files[1].Name(), "hid (Not Available)");

    TDbIdList entries;
    m_Db->ListEntries(TDbId(FavoriteViewId, list, -1), entries);
    ASSERT_EQ(entries.Count(), 5);
    const std::vector<std::pair<std::string, std::string>> expected = {{"plain.jpg", ""},
                                                                       {"moved.jpg", ""},
                                                                       {"hid.jpg (Hidden)", "NA"},
                                                                       {"s.jpg", ""},
                                                                       {"x (Not Available)", "NA"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].Name(), expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(entries[i].SortKey(), expected[static_cast<size_t>(i)].second);
    }
    EXPECT_EQ(EntryRow(ids[2]), std::make_pair(hidden, std::string("C:\\New\\hid.jpg")));
    EXPECT_EQ(EntryRow(ids[3]).first, shared);

    // Only resolved entries give paths: an unresolved path never reaches a
    // copy or a deletion.
    TStringList paths;
    m_Db->GetFavoriteFilePaths(TDbId(FavoriteViewId, list, -1), paths);
    EXPECT_EQ(paths.Count(), 4);
    EXPECT_GE(paths.IndexOf("F:\\share\\s.jpg"), 0);
    EXPECT_EQ(paths.IndexOf("C:\\Gone\\x.jpg"), -1);
    EXPECT_EQ(paths.IndexOf("E:\\ZQ-share\\s.jpg"), -1);
}

TEST_F(MusicPhotoFavoritesTest, ValidationDropsEntriesOfTheWrongSideAndOnlyThatColour) {
    m_Db->CheckColorLists();
    const int32_t pc = m_Db->AddFileRow("C:\\P\\pc.jpg");
    const int32_t device = m_Db->AddFileRow("E:\\zq-share\\dev.jpg");
    const int32_t linked = m_Db->AddFileRow("C:\\P\\linked.jpg");
    m_Db->EditRow(device, [](TPhotoFilesTable* t) { t->FieldLocation()->SetAsInteger(DeviceLocation); });
    m_Db->EditRow(linked, [&](TPhotoFilesTable* t) { t->FieldLGReferenceID()->SetAsInteger(device); });
    m_Db->EditRow(pc, [](TPhotoFilesTable* t) { t->FieldColorFavCode()->SetAsInteger(4 | 1); });
    const std::vector<std::pair<int32_t, std::string>> all = {
        {pc, "C:\\P\\pc.jpg"}, {device, "E:\\zq-share\\dev.jpg"}, {linked, "C:\\P\\linked.jpg"}};
    {
        auto details = m_Db->LeaseDetailsForTest(1);  // red, type 3 below
        for (const auto& [id, path] : all) details->AddPath(id, path, 1, -1);
        details->Store();
    }
    const int32_t pcList = MakeList("pc", all);
    const int32_t oldList = MakeList("old", all);
    ASSERT_TRUE(m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, 1, -1), LocationTypeBoth));
    ASSERT_TRUE(m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, pcList, -1), LocationTypePc));
    ASSERT_TRUE(m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, oldList, -1), 0));
    m_Changed.Count = 0;

    m_Db->ValidateFavorites(false);
    EXPECT_EQ(m_Changed.Count, 1);
    EXPECT_EQ(m_Db->Relinks, 1);
    EXPECT_EQ(ColorCode(pc), 1);  // red cleared, green kept
    const auto snapshot = Snapshot(*m_Db);
    const std::vector<std::string> expected = {"Red",
                                               "  C:\\P\\linked.jpg",
                                               "Green",
                                               "Yellow",
                                               "Blue",
                                               "pc",
                                               "  C:\\P\\pc.jpg",
                                               "  C:\\P\\linked.jpg",
                                               "old",
                                               "  C:\\P\\pc.jpg",
                                               "  E:\\zq-share\\dev.jpg",
                                               "  C:\\P\\linked.jpg"};
    EXPECT_EQ(snapshot, expected);
    m_Db->Activate(m_Db->Masters(), "");
    ASSERT_TRUE(m_Db->Masters()->FindKey({1}));
    EXPECT_EQ(m_Db->Masters()->FieldRefCount()->AsInteger(), 1);
    EXPECT_EQ(RestoredElsewhere("fresh"), snapshot);
}

TEST_F(MusicPhotoFavoritesTest, RemovingAFileFromEveryListRewritesTheirFiles) {
    const int32_t a = m_Db->AddFileRow("C:\\P\\a.jpg");
    const int32_t b = m_Db->AddFileRow("C:\\P\\b.jpg");
    MakeList("one", {{a, "C:\\P\\a.jpg"}, {b, "C:\\P\\b.jpg"}});
    MakeList("two", {{a, "C:\\P\\a.jpg"}, {a, "C:\\P\\a.jpg"}});
    m_Db->RemoveFileFromFavorites(a, 1);
    EXPECT_TRUE(m_Db->FavoritesChangePending);
    const std::vector<std::string> expected = {"one", "  C:\\P\\b.jpg", "two"};
    EXPECT_EQ(Snapshot(*m_Db), expected);
    EXPECT_EQ(RestoredElsewhere("fresh"), expected);
    EXPECT_EQ(m_Db->GetGroupFileCount(TDbId(FavoriteViewId, 2, -1)), 0);

    EXPECT_TRUE(m_Db->DeleteFirstEntry(TDbId(FavoriteViewId, 1, -1)));
    EXPECT_FALSE(m_Db->DeleteFirstEntry(TDbId(FavoriteViewId, 1, -1)));
    EXPECT_EQ(RestoredElsewhere("fresh2"), (std::vector<std::string>{"one", "two"}));
}

TEST_F(MusicPhotoFavoritesTest, ColourListsMarkTheirFilesAndLinkedCopies) {
    m_Db->CheckColorLists();
    const int32_t a = m_Db->AddFileRow("C:\\P\\a.jpg");
    const int32_t copy = m_Db->AddFileRow("E:\\zq-share\\a.jpg");
    m_Db->EditRow(a, [&](TPhotoFilesTable* t) { t->FieldLGReferenceID()->SetAsInteger(copy); });
    for (int32_t list : {2, 4}) {
        auto details = m_Db->LeaseDetailsForTest(list);
        details->AddPath(a, "C:\\P\\a.jpg", 1, -1);
        details->Store();
    }
    // A blue list that carries another GUID is no colour list.
    m_Db->Activate(m_Db->Masters(), "");
    ASSERT_TRUE(m_Db->Masters()->FindKey({4}));
    m_Db->Masters()->Edit();
    m_Db->Masters()->FieldGUID()->SetAsBytes(NewGuidField());
    m_Db->Masters()->Post();

    m_Db->ApplyFavoriteToFiles();
    EXPECT_EQ(ColorCode(a), 1);
    EXPECT_EQ(ColorCode(copy), 1);
    EXPECT_EQ(m_Db->FileRow(copy)->FieldColorFavDependency()->AsInteger(), 0x01);
}

TEST_F(MusicPhotoFavoritesTest, ListSizesCountVisibleFilesInSixtyFourBits) {
    const int32_t big = m_Db->AddFileRow("C:\\P\\big.mov");
    const int32_t hidden = m_Db->AddFileRow("C:\\P\\small.jpg");
    TMusicFileItem stamp;
    stamp.Size = 5'000'000'000ULL;
    m_Db->EditRow(big, [&](TPhotoFilesTable* t) { t->FieldAttributes()->SetAsBytes(MakeStampBlock(stamp)); });
    stamp.Size = 10;
    m_Db->EditRow(hidden,
                  [&](TPhotoFilesTable* t) { t->FieldAttributes()->SetAsBytes(MakeStampBlock(stamp)); });
    Hide(hidden);
    const int32_t list = MakeList("list", {{big, "C:\\P\\big.mov"}, {hidden, "C:\\P\\small.jpg"}});
    const int32_t other = MakeList("other", {{big, "C:\\P\\big.mov"}});
    EXPECT_EQ(m_Db->GetFavoriteSize(TDbId(FavoriteViewId, list, -1)), 5'000'000'000LL);
    EXPECT_EQ(m_Db->GetSize(TDbId(1, 1, big)), 5'000'000'000LL);
    EXPECT_EQ(m_Db->GetSize(TDbId(1, 1, hidden)), 0);

    TStringList paths;
    paths.Add("C:\\P\\big.mov");
    TDbIdList lists;
    m_Db->FindListsContainingPaths(TDbId(FavoriteViewId, -1, -1), paths, lists);
    ASSERT_EQ(lists.Count(), 2);
    EXPECT_EQ(lists[0].GroupId, list);
    EXPECT_EQ(lists[1].GroupId, other);
    EXPECT_EQ(m_Db->FindDetailId(other, big, 1), EntryIds(other)[0]);
    EXPECT_EQ(m_Db->FindDetailId(other, hidden, 1), -1);
    m_Db->EditRow(big, [](TPhotoFilesTable* t) { t->FieldLocation()->SetAsInteger(DeviceLocation); });
    EXPECT_EQ(m_Db->GetEntryLocation(TDbId(1, 1, big)), DeviceLocation);
}

}  // namespace
