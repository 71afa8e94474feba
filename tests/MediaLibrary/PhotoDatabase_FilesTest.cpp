#include "PhotoDatabaseFixture.h"

namespace {

class PhotoFilesTest : public PhotoDbTest {
protected:
    void Update(int32_t fileId, const TMusicFileItem& item) {
        TMusicFileRecord record;
        record.FileId = fileId;
        record.Path = item.Path;
        m_Db->BeginFileChanges();
        m_Db->UpdateFile(record, item);
        m_Db->EndFileChanges();
    }
    void Remove(int32_t fileId) {
        m_Db->BeginFileChanges();
        m_Db->RemoveFile(fileId, TFavoriteEntries::Remove);
        m_Db->EndFileChanges();
    }
    std::vector<TGroup> Groups(int32_t fileId) {
        std::vector<TGroup> groups;
        for (int32_t view : {1, 5, 13, 14, 15}) groups.push_back(GroupOf(fileId, view));
        return groups;
    }
};

TEST_F(PhotoFilesTest, TheSamePathTwiceIsOneRowAndOneCount) {
    const TMusicFileItem item = Item("C:\\Pics\\a.jpg", "Sunset", Day(2008, 3, 3));
    const int32_t id = Add(item);
    const std::vector<TGroup> before = Groups(id);
    TMusicFileItem again = item;
    again.Path = "c:\\PICS\\A.JPG";
    EXPECT_EQ(Add(again), id);
    EXPECT_EQ(Groups(id), before);
    EXPECT_EQ(m_Db->GetFileCount(), 1);
    for (const TGroup& g : before) EXPECT_EQ(g.RefCount, 1);
}

TEST_F(PhotoFilesTest, NamesComeFromTheTitleOrTheFileName) {
    struct TCase {
        const char* Path;
        const char* Title;
        const char* Name;
        bool TagTitle;
        const char* Letter;
    };
    const TCase cases[] = {
        {"C:\\Pics\\a.jpg", "sunset", "sunset", true, "S"},
        {"C:\\Pics\\  beach .jpg", "", "beach", false, "B"},
        {"C:\\Pics\\harbour.jpg", "Unknown", "harbour", false, "H"},
        {"C:\\Pics\\   .jpg", "", "Unknown", false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const int32_t id = Add(Item(c.Path, c.Title, Day(2008, 3, 3)));
        EXPECT_EQ(Text(id, "FileName"), c.Name);
        EXPECT_EQ(Column(id, "TagTitle"), c.TagTitle ? 1 : 0);
        m_Db->Activate(m_Db->LettersTable(), "");
        ASSERT_TRUE(m_Db->LettersTable()->FindKey({static_cast<int32_t>(Column(id, "LetterId"))}));
        EXPECT_EQ(m_Db->LettersTable()->FieldName()->AsString(), c.Letter);
    }
}

TEST_F(PhotoFilesTest, PicturesOfOneMonthShareTheRowDatedByTheFirstAtMidnight) {
    const int32_t a = Add(Item("C:\\Pics\\a.jpg", "", Day(2008, 3, 28, 15)));
    const int32_t b = Add(Item("C:\\Pics\\b.jpg", "", Day(2008, 3, 3, 9)));
    const int32_t c = Add(Item("C:\\Pics\\c.jpg", "", Day(2008, 4, 1)));
    EXPECT_EQ(Column(a, "TimeDateId"), Column(b, "TimeDateId"));
    EXPECT_NE(Column(a, "TimeDateId"), Column(c, "TimeDateId"));
    EXPECT_EQ(GroupOf(a, 13).RefCount, 2);
    m_Db->Activate(m_Db->TimeDateTable(), "");
    ASSERT_TRUE(m_Db->TimeDateTable()->FindKey({static_cast<int32_t>(Column(a, "TimeDateId"))}));
    EXPECT_EQ(m_Db->TimeDateTable()->FieldName()->AsString(), "2008 Mar");
    EXPECT_EQ(m_Db->TimeDateTable()->FieldTime()->AsDateTime(), Day(2008, 3, 28));
    ASSERT_TRUE(m_Db->FindFileRow(a));
    EXPECT_EQ(m_Db->PhotoFiles()->FieldTime()->AsDateTime(), Day(2008, 3, 28, 15))
        << "the file keeps its time";
    // The last picture of the month takes its row with it.
    const int32_t april = static_cast<int32_t>(Column(c, "TimeDateId"));
    Remove(c);
    EXPECT_EQ(Group(13, april).RefCount, -1);
}

TEST_F(PhotoFilesTest, ANewChecksumGivesANewRowAndANewNameClearsColourAndLists) {
    const int32_t id = Add(Item("C:\\Pics\\a.jpg", "Sunset", Day(2008, 3, 3), "Canon", "EOS", 'a'));
    Update(id, Item("C:\\Pics\\a.jpg", "Sunset", Day(2008, 3, 3), "Canon", "EOS", 'b'));
    EXPECT_FALSE(RowExists(id));
    TDbId found;
    m_Db->GetDbIdOfPath("C:\\Pics\\a.jpg", 1, found);
    ASSERT_TRUE(found.IsFile());
    EXPECT_NE(found.FileId, id);
    EXPECT_EQ(GroupOf(found.FileId, 13).RefCount, 1);

    // A changed title renames the row: it leaves every list and colour.
    const int32_t renamed = found.FileId;
    const int32_t list2 = MakeList("Other", {renamed});
    ASSERT_TRUE(m_Db->FindFileRow(renamed));
    m_Db->PhotoFiles()->Edit();
    m_Db->PhotoFiles()->FieldColorFavCode()->SetAsInteger(5);
    m_Db->PhotoFiles()->Post();
    Update(renamed, Item("C:\\Pics\\a.jpg", "Harbour", Day(2008, 5, 3), "Nikon", "D1", 'b'));
    EXPECT_EQ(Text(renamed, "FileName"), "Harbour");
    EXPECT_EQ(Column(renamed, "ColorFavCode"), 0);
    EXPECT_TRUE(EntryFiles(list2).empty());
    m_Db->Activate(m_Db->ManufacturerTable(), "");
    EXPECT_EQ(RowCount(m_Db->ManufacturerTable()), 1) << "the old maker row went with its last file";
    EXPECT_EQ(GroupOf(renamed, 14).RefCount, 1);
    EXPECT_EQ(GroupOf(renamed, 5).RefCount, 1);
}

TEST_F(PhotoFilesTest, AHiddenPhotoMovesItsHiddenCountsWithItsGroups) {
    const int32_t id = Add(Item("C:\\Pics\\a.jpg", "Alpha", Day(2008, 3, 3), "Canon", "EOS"));
    Add(Item("C:\\Pics\\b.jpg", "Beta", Day(2008, 3, 3), "Canon", "EOS"));
    Hide(id);
    EXPECT_EQ(GroupOf(id, 13), (TGroup{2, 1, 1}));
    Update(id, Item("C:\\Pics\\a.jpg", "Alpha", Day(2009, 1, 1), "Nikon", "D1"));
    EXPECT_EQ(GroupOf(id, 13), (TGroup{1, 1, 1}));
    EXPECT_EQ(GroupOf(id, 14), (TGroup{1, 1, 1}));
    TDbId other;
    m_Db->GetDbIdOfPath("C:\\Pics\\b.jpg", 1, other);
    EXPECT_EQ(GroupOf(other.FileId, 13), (TGroup{1, 0, 1}));
}

TEST_F(PhotoFilesTest, RenamingKeepsAnUntaggedPhotoUntagged) {
    const int32_t plain = Add(Item("C:\\Pics\\beach.jpg", "", Day(2008, 3, 3)));
    const int32_t tagged = Add(Item("C:\\Pics\\t.jpg", "Sunset", Day(2008, 3, 3)));
    MakeList("Mine", {plain});
    EXPECT_TRUE(m_Db->RenameFile("C:\\Pics\\beach.jpg", "C:\\Moved\\harbour.jpg"));
    EXPECT_TRUE(m_Db->RenameFile("C:\\Pics\\t.jpg", "C:\\Moved\\t2.jpg"));
    EXPECT_FALSE(m_Db->RenameFile("C:\\Pics\\none.jpg", "C:\\Moved\\none.jpg"));
    TDbId moved, movedTagged;
    m_Db->GetDbIdOfPath("C:\\Moved\\harbour.jpg", 1, moved);
    m_Db->GetDbIdOfPath("C:\\Moved\\t2.jpg", 1, movedTagged);
    ASSERT_TRUE(moved.IsFile());
    EXPECT_NE(moved.FileId, plain);
    EXPECT_EQ(Text(moved.FileId, "FileName"), "harbour");
    EXPECT_EQ(Column(moved.FileId, "TagTitle"), 0);
    EXPECT_EQ(Text(movedTagged.FileId, "FileName"), "Sunset");
    EXPECT_EQ(Column(movedTagged.FileId, "TagTitle"), 1);
    EXPECT_FALSE(RowExists(plain));
    EXPECT_FALSE(RowExists(tagged));
}

TEST_F(PhotoFilesTest, TheItemOfARowIsTheItemThatMadeIt) {
    TMusicFileItem item =
        Item("C:\\Pics\\a.jpg", "Sunset", Day(2008, 3, 3, 13) + 0.5 / 86400, "Canon", "EOS 5");
    item.Size = 5ull << 30;
    item.Numbers = {4000, 3000, 24, 7};
    const int32_t id = Add(item);
    TMusicFileItem back;
    m_Db->GetFileItem(TDbId(1, static_cast<int32_t>(Column(id, "FolderId")), id), back);
    EXPECT_EQ(back.Path, item.Path);
    EXPECT_EQ(back.Texts, item.Texts);
    EXPECT_EQ(back.Numbers, item.Numbers);
    EXPECT_EQ(back.Size, item.Size);
    EXPECT_EQ(back.LastWriteTime, item.LastWriteTime);
    EXPECT_EQ(back.Checksum, item.Checksum);
    m_Db->GetFileItem(TDbId(1, 1, -1), back);
    EXPECT_TRUE(back.Path.empty()) << "a group gives a clear item";
}

// Group rows found once are counted by id afterwards; a row deleted, renamed
// or rolled back since must not take the count of another file.
TEST_F(PhotoFilesTest, AGroupRowFoundEarlierCountsOnlyWhileItStillHoldsItsName) {
    const int32_t first = Add(Item("C:\\Pics\\a.jpg", "", Day(2008, 3, 3)));
    const int32_t firstMaker = static_cast<int32_t>(Column(first, "ManufacturerId"));
    Remove(first);
    const int32_t second = Add(Item("C:\\Pics\\b.jpg", "", Day(2008, 3, 4)));
    EXPECT_NE(Column(second, "ManufacturerId"), firstMaker) << "the deleted row stays deleted";
    for (const TGroup& g : Groups(second)) EXPECT_EQ(g.RefCount, 1);

    // Another spelling of the same folder and maker counts in the same rows.
    const int32_t third = Add(Item("c:\\PICS\\c.jpg", "", Day(2008, 3, 5), "CANON", "eos"));
    EXPECT_EQ(Column(third, "ManufacturerId"), Column(second, "ManufacturerId"));
    EXPECT_EQ(Column(third, "FolderId"), Column(second, "FolderId"));
    for (int32_t view : {1, 13, 14, 15}) EXPECT_EQ(GroupOf(third, view).RefCount, 2) << view;

    // A maker row renamed behind the database's back is no longer "Canon".
    const int32_t renamed = static_cast<int32_t>(Column(second, "ManufacturerId"));
    m_Db->Activate(m_Db->ManufacturerTable(), "");
    ASSERT_TRUE(m_Db->ManufacturerTable()->FindKey({renamed}));
    m_Db->ManufacturerTable()->Edit();
    m_Db->ManufacturerTable()->FieldName()->SetAsString("Nikon");
    m_Db->ManufacturerTable()->Post();
    const int32_t fourth = Add(Item("C:\\Pics\\d.jpg", "", Day(2008, 3, 6)));
    EXPECT_NE(Column(fourth, "ManufacturerId"), renamed);
    EXPECT_EQ(GroupOf(fourth, 14).RefCount, 1);
    EXPECT_EQ(Group(14, renamed).RefCount, 2);

    // A row made in a transaction that rolled back is gone, and its id may
    // come back for another name.
    m_Db->Engine().StartTransaction();
    Add(Item("C:\\Pics\\e.jpg", "", Day(2008, 3, 7), "Pentax"));
    m_Db->Engine().Rollback();
    const int32_t olympus = Add(Item("C:\\Pics\\f.jpg", "", Day(2008, 3, 8), "Olympus"));
    const int32_t pentax = Add(Item("C:\\Pics\\g.jpg", "", Day(2008, 3, 9), "Pentax"));
    EXPECT_NE(Column(olympus, "ManufacturerId"), Column(pentax, "ManufacturerId"));
    EXPECT_EQ(GroupOf(olympus, 14).RefCount, 1);
    EXPECT_EQ(GroupOf(pentax, 14).RefCount, 1);
    EXPECT_EQ(RowCount(m_Db->ManufacturerTable()), 4);
    EXPECT_EQ(GroupOf(pentax, 1).RefCount, 5);
}

class PhotoLinkTest : public PhotoFilesTest {
protected:
    void SetUp() override {
        PhotoFilesTest::SetUp();
        SetProductType(2);
    }
};

TEST_F(PhotoLinkTest, RemovingThePcFileOfAPairRelinksItsCopy) {
    const int32_t pc = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t copy = Add("E:\\Photo\\Pics\\a.jpg", 'a');
    ASSERT_EQ(Column(pc, "LGReferenceID"), copy);
    ASSERT_EQ(Column(copy, "LGReferenceID"), pc);
    EXPECT_EQ(GroupOf(pc, 13), (TGroup{1, 0, 3}));
    const int32_t other = Add("C:\\Other\\a.jpg", 'a');
    EXPECT_EQ(Column(other, "LGReferenceID"), -1) << "the copy has its partner";
    EXPECT_EQ(GroupOf(pc, 13), (TGroup{2, 0, 1}));

    Remove(pc);
    EXPECT_EQ(Column(copy, "LGReferenceID"), other);
    EXPECT_EQ(Column(other, "LGReferenceID"), copy);
    EXPECT_EQ(GroupOf(copy, 13), (TGroup{1, 0, 3}));
    EXPECT_EQ(GroupOf(copy, 5), (TGroup{1, 0, 3}));

    // Without another PC file the copy stays alone and counts for itself.
    Remove(other);
    EXPECT_EQ(Column(copy, "LGReferenceID"), -1);
    EXPECT_EQ(GroupOf(copy, 13), (TGroup{1, 0, 2}));
}

TEST_F(PhotoLinkTest, AGroupTypeSaysWhereItsVisibleFilesLie) {
    struct TCase {
        const char* Maker;
        std::vector<std::pair<std::string, char>> Files;
        int Type;
    };
    const TCase cases[] = {
        {"PcOnly", {{"C:\\P\\p1.jpg", 'p'}}, 1},
        {"ShareOnly", {{"E:\\S\\s1.jpg", 's'}}, 2},
        {"Pairs", {{"C:\\L\\l1.jpg", 'l'}, {"E:\\L\\l1.jpg", 'l'}}, 3},
        {"Mixed", {{"C:\\M\\m1.jpg", 'm'}, {"E:\\M\\m2.jpg", 'n'}}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Maker);
        int32_t last = -1;
        for (const auto& [path, sum] : c.Files)
            last = Add(Item(path, "", Day(2008, 3, 3), c.Maker, "X", sum));
        EXPECT_EQ(GroupOf(last, 14).LocationType, c.Type);
    }
    // Hidden files do not count: a group with only hidden files has type 0.
    const int32_t alone = Add(Item("C:\\H\\h.jpg", "", Day(2008, 3, 3), "Hidden", "X", 'h'));
    m_Db->BeginFileChanges();
    Hide(alone);
    m_Db->EndFileChanges();
    EXPECT_EQ(GroupOf(alone, 14).LocationType, 0);
}

}  // namespace
