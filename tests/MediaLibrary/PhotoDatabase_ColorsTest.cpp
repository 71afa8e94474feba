#include "PhotoDatabaseFixture.h"

namespace {

class PhotoColorsTest : public PhotoDbTest {
protected:
    void SetCode(int32_t id, int32_t code) {
        ASSERT_TRUE(m_Db->FindFileRow(id));
        m_Db->PhotoFiles()->Edit();
        m_Db->PhotoFiles()->FieldColorFavCode()->SetAsInteger(code);
        m_Db->PhotoFiles()->Post();
    }
    TDbIdList Entries(int32_t listId) {
        TDbIdList list;
        m_Db->GetFileList(TDbId(7, listId, -1), list);
        return list;
    }
    // The colour lists 1 to count, each with the given files.
    void ColorLists(const std::vector<std::vector<int32_t>>& lists) {
        int32_t expected = 1;
        for (const auto& files : lists) ASSERT_EQ(MakeList("List", files), expected++);
    }
    std::vector<TGroup> Hidden(int32_t id) {
        std::vector<TGroup> groups;
        for (int32_t view : {1, 5, 13, 14, 15}) groups.push_back(GroupOf(id, view));
        return groups;
    }
    static std::vector<int> HiddenCounts(const std::vector<TGroup>& groups) {
        std::vector<int> counts;
        for (const TGroup& g : groups) counts.push_back(g.HiddenCount);
        return counts;
    }
};

TEST_F(PhotoColorsTest, HidingAPhotoCountsInEveryGroupAndShowingTakesItBack) {
    const int32_t id = Add("C:\\Pics\\a.jpg");
    Hide(id);
    EXPECT_EQ(HiddenCounts(Hidden(id)), (std::vector<int>{1, 1, 1, 1, 1}));
    Unhide(id);
    EXPECT_EQ(HiddenCounts(Hidden(id)), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Column(id, "HiddenId"), -1);
}

TEST_F(PhotoColorsTest, ALinkedCopyHidesInItsFolderOnlyAndFollowsItsHiddenPcFile) {
    SetProductType(2);
    const int32_t pc = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t copy = Add("E:\\Photo\\Pics\\a.jpg", 'a');
    ASSERT_EQ(Column(copy, "LGReferenceID"), pc);
    const std::vector<TGroup> before = Hidden(pc);
    Hide(copy);
    const std::vector<TGroup> after = Hidden(pc);
    for (size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << "group " << i;
    EXPECT_EQ(GroupOf(copy, 1).HiddenCount, 1);
    Unhide(copy);

    // The PC file hidden by the user, the share's files hidden and shown by
    // the location filter: the copy stays hidden with its PC file.
    Hide(pc);
    const int32_t pcHidden = static_cast<int32_t>(Column(pc, "HiddenId"));
    ASSERT_EQ(Column(copy, "HiddenId"), pcHidden);
    const int copyFolderHidden = GroupOf(copy, 1).HiddenCount;
    m_Db->LoadLocationFilter(false);
    EXPECT_EQ(Column(copy, "HiddenId"), 0);
    m_Db->LoadLocationFilter(true);
    EXPECT_EQ(Column(copy, "HiddenId"), pcHidden);
    EXPECT_EQ(GroupOf(copy, 1).HiddenCount, copyFolderHidden);
    EXPECT_EQ(GroupOf(pc, 5).HiddenCount, 1) << "the letter counts the pair through the PC row";
}

TEST_F(PhotoColorsTest, TheLocationFilterTakesAUserHiddenSharePhotoOutOfItsGroup) {
    SetProductType(2);
    const int32_t alone = Add("E:\\Photo\\s.jpg", 's');
    Hide(alone);
    ASSERT_EQ(RowCount(m_Db->HiddenTable()), 1);
    m_Db->LoadLocationFilter(false);
    EXPECT_EQ(Column(alone, "HiddenId"), 0);
    EXPECT_EQ(RowCount(m_Db->HiddenTable()), 0) << "its last file left the group";
    EXPECT_EQ(GroupOf(alone, 13).HiddenCount, 1) << "still hidden, now by the filter";
    m_Db->LoadLocationFilter(true);
    EXPECT_EQ(Column(alone, "HiddenId"), -1) << "kept as specified: the share's return shows it";
}

TEST_F(PhotoColorsTest, OnProductOneAPhotoKeepsItsColourWhileAnotherEntryOfItStays) {
    SetProductType(1);
    const int32_t twice = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t once = Add("C:\\Pics\\b.jpg", 'b');
    ColorLists({{twice, twice, once}});
    SetCode(twice, 4);
    SetCode(once, 4 | 8);
    const TDbIdList entries = Entries(1);
    ASSERT_EQ(entries.Count(), 3);
    TDbIdList first;
    first.Add(entries[0]);
    m_Db->ApplyColorListEntries(first, 1, TColorListChange::Clear);
    EXPECT_EQ(Column(twice, "ColorFavCode"), 4);
    TDbIdList last;
    last.Add(entries[2]);
    m_Db->ApplyColorListEntries(last, 1, TColorListChange::Clear);
    EXPECT_EQ(Column(once, "ColorFavCode"), 8);
    EXPECT_EQ(last.Count(), 1) << "the caller's list is left as it was";
}

TEST_F(PhotoColorsTest, OnProductTwoOnlyFilesWhoseEveryEntryLeavesLoseTheColour) {
    SetProductType(2);
    const int32_t a = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t copy = Add("E:\\Photo\\Pics\\a.jpg", 'a');
    ASSERT_EQ(Column(a, "LGReferenceID"), copy);
    const int32_t b = Add("C:\\Pics\\b.jpg", 'b');
    const int32_t c = Add("C:\\Pics\\c.jpg", 'c');
    const int32_t d = Add("C:\\Pics\\d.jpg", 'd');
    ColorLists({{}, {a, b}, {a, b, b, c, d}});
    for (int32_t id : {a, copy, b, c, d}) SetCode(id, 1 | 2);

    // Every entry of list 2 leaves at once: bit 1 goes everywhere.
    m_Db->ApplyColorListEntries(Entries(2), 2, TColorListChange::Clear);
    for (int32_t id : {a, copy, b}) EXPECT_EQ(Column(id, "ColorFavCode"), 2) << id;

    // Two of five entries of list 3: A's only one and one of B's two.
    const TDbIdList five = Entries(3);
    ASSERT_EQ(five.Count(), 5);
    TDbIdList leaving;
    leaving.Add(five[0]);
    leaving.Add(five[1]);
    m_Db->ApplyColorListEntries(leaving, 3, TColorListChange::Clear);
    EXPECT_EQ(Column(a, "ColorFavCode"), 0);
    EXPECT_EQ(Column(copy, "ColorFavCode"), 0);
    EXPECT_EQ(Column(b, "ColorFavCode"), 2);

    m_Db->ApplyColorListEntries(leaving, 3, TColorListChange::Set);
    EXPECT_EQ(Column(a, "ColorFavCode"), 2);
    EXPECT_EQ(Column(copy, "ColorFavCode"), 2) << "the partner follows";
}

TEST_F(PhotoColorsTest, AGroupsMaskIsTheColourCommonToItsVisiblePhotos) {
    const int32_t five = Add(Item("C:\\Pics\\a.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'a'));
    const int32_t seven = Add(Item("C:\\Pics\\b.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'b'));
    const int32_t hidden = Add(Item("C:\\Pics\\c.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'c'));
    const int32_t lone = Add(Item("C:\\Alone\\d.jpg", "", Day(2009, 1, 1), "Nikon", "D1", 'd'));
    // Another maker's photos lie between in the file table.
    const int32_t other = Add(Item("C:\\Pics\\e.jpg", "", Day(2010, 3, 3), "Sony", "A1", 'e'));
    SetCode(five, 5);
    SetCode(seven, 7);
    SetCode(hidden, 0);
    SetCode(other, 0);
    SetCode(lone, 3);
    Hide(hidden);
    Hide(lone);
    const auto group = [&](int32_t view, int32_t id, const char* column) {
        return TDbId(view, static_cast<int32_t>(Column(id, column)), -1);
    };
    struct TCase {
        const char* What;
        TDbId DbId;
        int32_t Mask;
    };
    const TCase cases[] = {
        {"month 5 and 7", group(13, five, "TimeDateId"), 5},
        {"maker 5 and 7", group(14, five, "ManufacturerId"), 5},
        {"model 5 and 7", group(15, five, "ModelId"), 5},
        {"a file of the month", TDbId(13, static_cast<int32_t>(Column(five, "TimeDateId")), five), 5},
        {"folder with an uncoloured photo", group(1, five, "FolderId"), 0},
        {"all hidden", group(1, lone, "FolderId"), 15},
        {"no photos", TDbId(1, 999, -1), 0},
        {"colour list 3", TDbId(7, 3, -1), 2},
        {"entry of colour list 1", TDbId(7, 1, 12), 4},
        {"another list", TDbId(7, 9, -1), 0},
        {"a view", TDbId(13, -1, -1), 0},
        {"the root", TDbId(), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(m_Db->GetColorFavoriteMask(c.DbId), c.Mask);
    }
}

TEST_F(PhotoColorsTest, AFilesColourIsItsCodeWhileVisible) {
    const int32_t shown = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t hidden = Add("C:\\Pics\\b.jpg", 'b');
    SetCode(shown, 6);
    SetCode(hidden, 6);
    Hide(hidden);
    EXPECT_EQ(m_Db->GetFileColorFavCode(TDbId(1, 1, shown)), 6);
    EXPECT_EQ(m_Db->GetFileColorFavCode(TDbId(8, 1, shown)), 0);
    EXPECT_EQ(m_Db->GetFileColorFavCode(TDbId(1, 1, hidden)), 0);
    EXPECT_EQ(m_Db->GetFileColorFavCode(TDbId(1, 1, 999)), 0);
    const int32_t list = MakeList("Mine", {shown});
    const TDbIdList entries = Entries(list);
    ASSERT_EQ(entries.Count(), 1);
    EXPECT_EQ(m_Db->GetFileColorFavCode(entries[0]), 6);
    EXPECT_EQ(m_Db->GetFileColorFavCode(TDbId(7, list, 999)), 0);
}

}  // namespace
