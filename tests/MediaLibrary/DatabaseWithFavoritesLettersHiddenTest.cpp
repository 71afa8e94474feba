#include "MediaLibrary/DatabaseWithFavoritesLettersHidden.h"

#include <filesystem>

#include "PhotoFixture.h"

namespace {

using LettersHiddenTest = PhotoDatabaseTest;

TEST_F(LettersHiddenTest, HidingGroupsFilesByTheLocalDayOfHiding) {
    const int32_t a = m_Db->AddFileRow("C:\\P\\apple.jpg");
    const int32_t b = m_Db->AddFileRow("C:\\P\\avocado.jpg");
    const int32_t c = m_Db->AddFileRow("C:\\P\\cherry.jpg");
    m_Db->FixedHideTime = EncodeDateTime(2009, 3, 14, 23, 59, 0, 0);
    Hide(a);
    Hide(b);
    EXPECT_EQ(Groups(), (std::vector<TGroupRow>{{"2009/03/14", 2}}));
    EXPECT_EQ(Letter("a"), std::make_pair(2, 2));
    EXPECT_GT(HiddenIdOf(a), 0);
    EXPECT_EQ(HiddenIdOf(a), HiddenIdOf(b));

    m_Db->FixedHideTime = EncodeDateTime(2009, 3, 15, 0, 1, 0, 0);
    Hide(c);
    EXPECT_EQ(Groups(), (std::vector<TGroupRow>{{"2009/03/14", 2}, {"2009/03/15", 1}}));
    EXPECT_TRUE(m_Db->IsEntryHidden(TDbId(1, 1, c)));

    Unhide(a);
    EXPECT_EQ(Groups(), (std::vector<TGroupRow>{{"2009/03/14", 1}, {"2009/03/15", 1}}));
    Unhide(b);
    EXPECT_EQ(Groups(), (std::vector<TGroupRow>{{"2009/03/15", 1}}));
    EXPECT_EQ(HiddenIdOf(a), -1);
    EXPECT_EQ(Letter("a"), std::make_pair(2, 0));
    EXPECT_FALSE(m_Db->IsEntryHidden(TDbId(1, 1, a)));
}

TEST_F(LettersHiddenTest, HidingWithoutADateNeedsNoGroupButCountsTheLetter) {
    const int32_t a = m_Db->AddFileRow("C:\\P\\apple.jpg");
    Hide(a, THiddenDate::Without);
    EXPECT_EQ(HiddenIdOf(a), 0);
    EXPECT_TRUE(Groups().empty());
    EXPECT_EQ(Letter("a"), std::make_pair(1, 1));
    EXPECT_TRUE(m_Db->IsEntryHidden(TDbId(1, 1, a)));
    m_Db->SetFileHidden(m_Db->FileRow(a), THideChange::Unhide, THiddenDate::Without);
    EXPECT_EQ(HiddenIdOf(a), -1);
    EXPECT_EQ(Letter("a"), std::make_pair(1, 0));
    EXPECT_FALSE(m_Db->IsEntryHidden(TDbId(1, 1, 999)));
}

TEST_F(LettersHiddenTest, ReleasingALetterKeepsLowersOrDeletesItsRow) {
    const int32_t a = m_Db->AddLetterRef("a");
    EXPECT_EQ(m_Db->AddLetterRef("A"), a);  // the name index ignores case
    m_Db->ChangeHiddenCount(m_Db->LettersTable(), a, THideChange::Hide);
    struct TCase {
        const char* What;
        std::string NewName;
        TKeepSameName Keep;
        bool Result;
        std::pair<int, int> After;
    };
    const TCase cases[] = {
        {"same letter kept", "A", TKeepSameName::Yes, false, {2, 1}},
        {"other letter lowers", "b", TKeepSameName::Yes, true, {1, 0}},
        {"last reference deletes", "b", TKeepSameName::No, true, {-1, -1}},
        {"missing row", "b", TKeepSameName::No, true, {-1, -1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(m_Db->ReleaseLetterRef(a, c.NewName, c.Keep, TWasHidden::Yes), c.Result);
        EXPECT_EQ(Letter("a"), c.After);
    }
    const int32_t h = m_Db->AddHiddenNameRef("2020/01/01");
    EXPECT_EQ(m_Db->AddHiddenNameRef("2020/01/01"), h);
    EXPECT_FALSE(m_Db->ReleaseHiddenNameRef(h, "2020/01/01", TKeepSameName::Yes));
    EXPECT_TRUE(m_Db->ReleaseHiddenNameRef(h, "x", TKeepSameName::No));
    EXPECT_EQ(Groups(), (std::vector<TGroupRow>{{"2020/01/01", 1}}));
    EXPECT_TRUE(m_Db->ReleaseHiddenNameRef(h, "x", TKeepSameName::No));
    EXPECT_TRUE(Groups().empty());
}

TEST_F(LettersHiddenTest, FavouriteEntriesAreNotHiddenButUnhideTheirFile) {
    const int32_t a = m_Db->AddFileRow("C:\\P\\apple.jpg");
    auto masters = m_Db->LeaseMastersForTest();
    const int index = masters->Add("list");
    masters->Store();
    const int32_t listId = masters->GetItem(index).Id;
    masters.Release();
    auto details = m_Db->LeaseDetailsForTest(listId);
    details->AddPath(a, "C:\\P\\apple.jpg", 1, -1);
    details->Store();
    const int32_t entryId = details->GetItem(0).Id;
    details.Release();

    TDbIdList entry;
    entry.AddItem(FavoriteViewId, listId, entryId, "", "", 0, 0);
    m_Db->HideEntries(entry);
    EXPECT_EQ(HiddenIdOf(a), -1);
    EXPECT_FALSE(m_Db->IsEntryHidden(entry[0]));

    TDbIdList file;
    file.AddItem(1, 1, a, "", "", 0, 0);
    m_Db->HideEntries(file);
    EXPECT_GT(HiddenIdOf(a), 0);
    EXPECT_TRUE(m_Db->IsEntryHidden(entry[0]));
    m_Db->UnhideEntries(entry);
    EXPECT_EQ(HiddenIdOf(a), -1);
}

TEST_F(LettersHiddenTest, RemovingFilesFromAListRewritesItsFiles) {
    const int32_t a = m_Db->AddFileRow("C:\\P\\apple.jpg");
    const int32_t b = m_Db->AddFileRow("C:\\P\\berry.jpg");
    auto masters = m_Db->LeaseMastersForTest();
    const int index = masters->Add("list");
    masters->Store();
    const int32_t listId = masters->GetItem(index).Id;
    masters.Release();
    {
        auto details = m_Db->LeaseDetailsForTest(listId);
        details->AddPath(a, "C:\\P\\apple.jpg", 1, -1);
        details->AddPath(b, "C:\\P\\berry.jpg", 1, -1);
        details->AddPath(a, "C:\\P\\apple.jpg", 1, -1);
        details->Store();
    }
    TDbIdList files;
    files.AddItem(1, 1, a, "", "", 0, 0);
    m_Db->RemoveFilesFromFavorite(files, 0);
    m_Db->RemoveFilesFromFavorite(TDbIdList(), listId);
    EXPECT_EQ(m_Changed.Count, 0);

    m_Db->RemoveFilesFromFavorite(files, listId);
    EXPECT_EQ(m_Changed.Count, 1);
    m_Db->Activate(m_Db->Masters(), "");
    ASSERT_TRUE(m_Db->Masters()->FindKey({listId}));
    EXPECT_EQ(m_Db->Masters()->FieldRefCount()->AsInteger(), 1);

    // A restore from the files must not bring the removed entries back.
    EXPECT_EQ(RestoredElsewhere("fresh"), (std::vector<std::string>{"list", "  C:\\P\\berry.jpg"}));
}

}  // namespace
