#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "PhotoDatabaseFixture.h"

namespace {

class PhotoShareTest : public PhotoDbTest {
protected:
    void SetUp() override {
        PhotoDbTest::SetUp();
        SetProductType(2);
    }
    int32_t Folder(int32_t id) { return static_cast<int32_t>(Column(id, "FolderId")); }
    int32_t Id(const std::string& path) {
        TDbId dbId;
        m_Db->GetDbIdOfPath(path, 1, dbId);
        return dbId.FileId;
    }
    std::string ListGuid(int32_t id) {
        m_Db->Activate(m_Db->Masters(), "");
        return m_Db->Masters()->FindKey({id}) ? m_Db->Masters()->FieldGUID()->AsBytes() : "";
    }
    std::pair<int64_t, int64_t> ListLocation(int32_t id) {
        m_Db->Activate(m_Db->Masters(), "");
        if (!m_Db->Masters()->FindKey({id}))
            return {-1, -1};
        return {m_Db->Masters()->FieldLocation()->AsInteger(),
                m_Db->Masters()->FieldLocationType()->AsInteger()};
    }
    void SetListLocation(int32_t id, int32_t location, int32_t type) {
        m_Db->Activate(m_Db->Masters(), "");
        ASSERT_TRUE(m_Db->Masters()->FindKey({id}));
        m_Db->Masters()->Edit();
        m_Db->Masters()->FieldLocation()->SetAsInteger(location);
        m_Db->Masters()->FieldLocationType()->SetAsInteger(type);
        m_Db->Masters()->Post();
    }
};

TEST_F(PhotoShareTest, ImportingMakesALinkedCopyOrAnIndependentRow) {
    const int32_t pc = Add("C:\\Pics\\p.jpg", 'p');
    const std::vector<TGroup> before = {GroupOf(pc, 13), GroupOf(pc, 5)};
    m_Db->BeginFileChanges();
    EXPECT_TRUE(m_Db->ImportFile("C:\\Pics\\p.jpg", "E:\\Photo\\Pics\\p.jpg"));
    m_Db->EndFileChanges();
    const int32_t copy = Id("E:\\Photo\\Pics\\p.jpg");
    EXPECT_EQ(Column(copy, "LGReferenceID"), pc);
    EXPECT_EQ(Column(pc, "LGReferenceID"), copy);
    EXPECT_EQ(Column(copy, "Location"), 6);
    EXPECT_EQ(Column(copy, "TimeDateId"), Column(pc, "TimeDateId"));
    EXPECT_EQ(GroupOf(copy, 1).LocationType, 2);
    EXPECT_EQ(GroupOf(pc, 13).RefCount, before[0].RefCount) << "the pair counts once";
    EXPECT_EQ(GroupOf(pc, 13).LocationType, 3);

    // The PC file has its copy: another copy is a file of its own.
    m_Db->BeginFileChanges();
    EXPECT_TRUE(m_Db->ImportFile("C:\\Pics\\p.jpg", "E:\\Photo\\Again\\p.jpg"));
    EXPECT_FALSE(m_Db->ImportFile("C:\\Pics\\p.jpg", "E:\\Photo\\Again\\p.jpg")) << "the target is known";
    EXPECT_FALSE(m_Db->ImportFile("C:\\Pics\\none.jpg", "E:\\Photo\\none.jpg"));
    m_Db->EndFileChanges();
    const int32_t again = Id("E:\\Photo\\Again\\p.jpg");
    ASSERT_GT(again, 0);
    EXPECT_EQ(Column(again, "LGReferenceID"), -1);
    EXPECT_EQ(Column(pc, "LGReferenceID"), copy);
    EXPECT_EQ(GroupOf(pc, 13).RefCount, before[0].RefCount + 1);
}

TEST_F(PhotoShareTest, RegisteringACopyAnswersItsOldPartnerAndTakesThePcFilesState) {
    const int32_t first = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t share = Add("E:\\Photo\\Pics\\a.jpg", 'a');
    ASSERT_EQ(Column(first, "LGReferenceID"), share);
    const int32_t second = Add(Item("C:\\Other\\b.jpg", "", Day(2009, 1, 1), "Nikon", "D1", 'b'));

    EXPECT_EQ(m_Db->RegisterDeviceCopy("C:\\Other\\b.jpg", "E:\\Photo\\Pics\\a.jpg"), first);
    EXPECT_EQ(Column(first, "LGReferenceID"), -1);
    EXPECT_EQ(Column(share, "LGReferenceID"), second);
    EXPECT_EQ(Column(second, "LGReferenceID"), share);
    EXPECT_EQ(Column(share, "TimeDateId"), Column(second, "TimeDateId"));
    EXPECT_EQ(Text(share, "Checksum"), Text(second, "Checksum"));
    EXPECT_EQ(Text(share, "FileName"), "a") << "the copy keeps its own name";

    // Paths that are not both known change nothing.
    EXPECT_EQ(m_Db->RegisterDeviceCopy("C:\\Other\\b.jpg", "E:\\Photo\\none.jpg"), -1);
    EXPECT_EQ(m_Db->RegisterDeviceCopy("C:\\none.jpg", "E:\\Photo\\Pics\\a.jpg"), -1);
    EXPECT_EQ(Column(share, "LGReferenceID"), second) << "no half-link";
    EXPECT_EQ(Column(second, "LGReferenceID"), share);
}

TEST_F(PhotoShareTest, ACopyHiddenOnItsOwnTakesTheHiddenStateOfItsNewPcFile) {
    const int32_t share = Add(Item("E:\\Photo\\s.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 's'));
    const int32_t pc = Add(Item("C:\\Pics\\p.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'p'));
    Hide(share);
    ASSERT_EQ(GroupOf(share, 13), (TGroup{2, 1, 0}));
    ASSERT_EQ(GroupOf(share, 1).HiddenCount, 1);
    EXPECT_EQ(m_Db->RegisterDeviceCopy("C:\\Pics\\p.jpg", "E:\\Photo\\s.jpg"), -1);
    EXPECT_EQ(Column(share, "HiddenId"), -1);
    EXPECT_EQ(GroupOf(share, 1).HiddenCount, 0);
    EXPECT_EQ(GroupOf(pc, 13), (TGroup{1, 0, 3}));
    EXPECT_EQ(RowCount(m_Db->HiddenTable()), 0) << "the copy's hidden group went with it";
}

TEST_F(PhotoShareTest, FavouriteEntriesFollowThePcFileOfAPair) {
    const int32_t copy = Add("E:\\Photo\\Pics\\a.jpg", 'a');
    const int32_t list = MakeList("Mine", {copy});
    const int32_t pc = Add("C:\\Pics\\a.jpg", 'a');
    ASSERT_EQ(Column(pc, "LGReferenceID"), copy);
    m_Db->RelinkFavoriteEntries();
    EXPECT_EQ(EntryFiles(list), (std::vector<int32_t>{pc}));
    m_Db->FlushWriter();
    const std::string file = KivTestSupport::ReadFile(KivNativePath(m_Db->EntryFileName(list)));
    EXPECT_NE(file.find("C:\\Pics\\a.jpg"), std::string::npos) << "the list's file was rewritten";
    EXPECT_EQ(file.find("E:\\Photo"), std::string::npos);

    TDbIdList resolved;
    EXPECT_FALSE(m_Db->ResolveFavoriteEntry(list, &resolved));
    EXPECT_EQ(resolved.Count(), 0) << "the entry's file has a linked copy";
    EXPECT_FALSE(m_Db->ResolveFavoriteEntry(list, nullptr));
}

TEST_F(PhotoShareTest, ASearchThatFindsThePcFileMovesTheEntriesToIt) {
    const int32_t copy = Add("E:\\Photo\\Pics\\a.jpg", 'a');
    const int32_t list = MakeList("Mine", {copy});
    TMusicFileRecords known;
    m_Db->GetAllFileRecords(known);
    std::vector<TMusicFileItem> found = {
        Item("C:\\Pics\\a.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'a'),
        Item("E:\\Photo\\Pics\\a.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'a')};
    found[1].LastWriteTime = known[0].LastWriteTime;
    found[1].CreationTime = known[0].CreationTime;
    found[1].Size = known[0].Size;
    EXPECT_TRUE(m_Db->ApplySearchResult(known, found));
    const int32_t pc = Id("C:\\Pics\\a.jpg");
    ASSERT_EQ(Column(pc, "LGReferenceID"), copy);
    EXPECT_EQ(EntryFiles(list), (std::vector<int32_t>{pc}));
}

TEST_F(PhotoShareTest, AListsLocationFollowsItsFirstUnlinkedFile) {
    const int32_t pc = Add("C:\\Pics\\a.jpg", 'a');
    Add("E:\\Photo\\Pics\\a.jpg", 'a');
    const int32_t shareOnly = Add("E:\\Photo\\s.jpg", 's');
    const int32_t pcOnly = Add("C:\\Pics\\p.jpg", 'p');

    const int32_t pairs = MakeList("Pairs", {pc});
    SetListLocation(pairs, DeviceLocation, 2);
    const std::string pairsGuid = ListGuid(pairs);
    m_Db->UpdateFavoriteLocation(TDbId(7, pairs, -1));
    EXPECT_EQ(ListLocation(pairs), (std::pair<int64_t, int64_t>{6, 2}));
    EXPECT_EQ(ListGuid(pairs), pairsGuid);

    const int32_t moved = MakeList("Moved", {pc, pcOnly});
    SetListLocation(moved, DeviceLocation, 2);
    const std::string movedGuid = ListGuid(moved);
    m_Db->UpdateFavoriteLocation(TDbId(7, moved, -1));
    EXPECT_EQ(ListLocation(moved), (std::pair<int64_t, int64_t>{1, 1}));
    EXPECT_NE(ListGuid(moved), movedGuid) << "a new location is a new identity";

    const int32_t stays = MakeList("Stays", {pcOnly});
    SetListLocation(stays, LocalLocation, 3);
    const std::string staysGuid = ListGuid(stays);
    m_Db->UpdateFavoriteLocation(TDbId(7, stays, -1));
    EXPECT_EQ(ListLocation(stays), (std::pair<int64_t, int64_t>{1, 1}));
    EXPECT_EQ(ListGuid(stays), staysGuid) << "the same location keeps the identity";

    const int32_t share = MakeList("Share", {shareOnly});
    m_Db->UpdateFavoriteLocation(TDbId(7, share, -1));
    EXPECT_EQ(ListLocation(share).second, 2);

    // The entries of a file in lists that are not PC-only.
    TDbIdList entries;
    m_Db->GetSharedListEntries(TDbId(1, 1, pcOnly), entries);
    ASSERT_EQ(entries.Count(), 0) << "both lists of it are PC lists now";
    SetListLocation(stays, LocalLocation, 3);
    m_Db->GetSharedListEntries(TDbId(1, 1, pcOnly), entries);
    ASSERT_EQ(entries.Count(), 1);
    EXPECT_EQ(entries[0].GroupId, stays);
}

}  // namespace
