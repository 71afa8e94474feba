#include "KivMediaCommunication/KivException.h"
#include "MusicDatabaseFixture.h"

namespace {

using MusicColorsTest = MusicDatabaseTest;

// The view 7 entry of a detail row, as the browser passes it.
TDbId EntryOf(int32_t listId, int32_t detailId, uint8_t kind) {
    return TDbId(FavoriteViewId, listId, detailId, kind);
}

}  // namespace

TEST_F(MusicColorsTest, HidingASongMovesTheHiddenCountersOfItsCategories) {
    const int32_t id = Add("C:\\Music\\a.mp3");
    Add("C:\\Music\\b.mp3");
    Hide(id);
    for (auto counts : {Artist(id), Album(id), Year(id), Genre(id), Folder(id), Letter(id)})
        EXPECT_EQ(counts.HiddenCount, 1);
    EXPECT_EQ(Album(id).RefCount, 2);
    Unhide(id);
    for (auto counts : {Artist(id), Album(id), Year(id), Genre(id), Folder(id), Letter(id)})
        EXPECT_EQ(counts.HiddenCount, 0);
}

TEST_F(MusicColorsTest, HidingALinkedCopyCountsOnlyItsFolder) {
    SetProductType(2);
    const int32_t pc = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3", "Album", "Artist", 'a');
    ASSERT_EQ(Column(copy, "LGReferenceID"), pc);
    Hide(copy);
    EXPECT_EQ(Album(pc).HiddenCount, 0);
    EXPECT_EQ(Artist(pc).HiddenCount, 0);
    EXPECT_EQ(Letter(pc).HiddenCount, 0);
    EXPECT_EQ(Folder(copy).HiddenCount, 1);
}

TEST_F(MusicColorsTest, AnAlbumAndAnArtistJoinAColourListInOneCall) {
    MakeColorLists();
    const int32_t blueByAnn = Add("C:\\Music\\1.mp3", "Blue", "Ann", 'a');
    const int32_t blueByBob = Add("C:\\Music\\2.mp3", "Blue", "Bob", 'b');
    const int32_t redByAnn = Add("C:\\Music\\3.mp3", "Red", "Ann", 'c');
    const int32_t other = Add("C:\\Music\\4.mp3", "Red", "Cy", 'd');
    const int32_t album = AddEntry(2, static_cast<int32_t>(Column(blueByAnn, "AlbumId")), "Blue", 2);
    const int32_t artist = AddEntry(2, static_cast<int32_t>(Column(blueByAnn, "ArtistId")), "Ann", 3);
    TDbIdList entries;
    entries.Add(EntryOf(2, album, 2));
    entries.Add(EntryOf(2, artist, 3));
    m_Db->ApplyColorListEntries(entries, 2, TColorListChange::Set);
    const std::tuple<int32_t, int64_t, int64_t> expected[] = {
        {blueByAnn, 0x1, 0x2 | 0x4}, {blueByBob, 0x1, 0x2}, {redByAnn, 0x1, 0x4}, {other, 0, 0}};
    for (const auto& [id, code, dependency] : expected) {
        EXPECT_EQ(Column(id, "ColorFavCode"), code) << id;
        EXPECT_EQ(Column(id, "ColorFavDependency"), dependency) << id;
    }

    // The album leaves: songs that stay through the artist keep the colour.
    TDbIdList leaving;
    leaving.Add(EntryOf(2, album, 2));
    m_Db->ApplyColorListEntries(leaving, 2, TColorListChange::Clear);
    EXPECT_EQ(Column(blueByAnn, "ColorFavCode"), 0x1);
    EXPECT_EQ(Column(blueByAnn, "ColorFavDependency"), 0x4);
    EXPECT_EQ(Column(blueByBob, "ColorFavCode"), 0);
    EXPECT_EQ(Column(blueByBob, "ColorFavDependency"), 0);
}

TEST_F(MusicColorsTest, OnlyTheLastEntriesOfASongTakeItsColourAway) {
    SetProductType(2);
    MakeColorLists();
    const int32_t a = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t b = Add("C:\\Music\\b.mp3", "Album", "Artist", 'b');
    const int32_t c = Add("C:\\Music\\c.mp3", "Album", "Artist", 'c');
    const int32_t ea = AddEntry(2, a, "C:\\Music\\a.mp3", 1);
    const int32_t eb1 = AddEntry(2, b, "C:\\Music\\b.mp3", 1);
    const int32_t eb2 = AddEntry(2, b, "C:\\Music\\b.mp3", 1);
    const int32_t ec1 = AddEntry(2, c, "C:\\Music\\c.mp3", 1);
    const int32_t ec2 = AddEntry(2, c, "C:\\Music\\c.mp3", 1);
    TDbIdList all;
    for (int32_t detail : {ea, eb1, eb2, ec1, ec2}) all.Add(EntryOf(2, detail, 1));
    m_Db->ApplyColorListEntries(all, 2, TColorListChange::Set);
    ASSERT_EQ(Column(a, "ColorFavCode"), 0x1);

    TDbIdList leaving;
    leaving.Add(EntryOf(2, ea, 1));
    leaving.Add(EntryOf(2, eb1, 1));
    m_Db->ApplyColorListEntriesLeaving(leaving, 2, TColorListChange::Clear);
    EXPECT_EQ(Column(a, "ColorFavCode"), 0);
    EXPECT_EQ(Column(a, "ColorFavDependency"), 0);
    EXPECT_EQ(Column(b, "ColorFavCode"), 0x1) << "its other entry stays";
    ASSERT_EQ(leaving.Count(), 1);
    EXPECT_EQ(leaving[0].FileId, eb1);
}

TEST_F(MusicColorsTest, MasksAreTheColoursEveryVisibleSongShares) {
    const int32_t five = Add("C:\\Music\\a.mp3", "Mixed", "Artist", 'a');
    const int32_t seven = Add("C:\\Music\\b.mp3", "Mixed", "Artist", 'b');
    const int32_t hidden = Add("C:\\Music\\c.mp3", "Mixed", "Artist", 'c');
    const int32_t alone = Add("C:\\Music\\d.mp3", "Hidden", "Artist", 'd');
    const std::tuple<int32_t, int64_t, int64_t> bits[] = {{five, 5, 0x41}, {seven, 7, 0x49}, {hidden, 0, 0}};
    for (const auto& [id, code, dependency] : bits) {
        auto* row = m_Db->FileRow(id);
        row->Edit();
        row->FieldByName("ColorFavCode")->SetAsInteger(code);
        row->FieldByName("ColorFavDependency")->SetAsInteger(dependency);
        row->Post();
    }
    Hide(hidden);
    Hide(alone);
    const int32_t mixedAlbum = static_cast<int32_t>(Column(five, "AlbumId"));
    int32_t dependency = -1;
    EXPECT_EQ(m_Db->GetColorFavoriteMask(TDbId(2, mixedAlbum, -1), dependency), 5);
    EXPECT_EQ(dependency, 0x41);
    EXPECT_EQ(m_Db->GetGroupColorCode(TDbId(2, mixedAlbum, -1)), 5);
    EXPECT_EQ(
        m_Db->GetColorFavoriteMask(TDbId(2, static_cast<int32_t>(Column(alone, "AlbumId")), -1), dependency),
        15);
    EXPECT_EQ(dependency, 0xFFF);
    EXPECT_EQ(m_Db->GetColorFavoriteMask(TDbId(FavoriteViewId, 3, -1), dependency), 2);
    EXPECT_EQ(dependency, 0);
    EXPECT_EQ(m_Db->GetColorFavoriteMask(TDbId(), dependency), 0);

    // An album named by a file id of another view ends where the album ends,
    // not where that view's group would.
    const int32_t next = Add("C:\\Music\\e.mp3", "Zed", "Artist", 'e');
    ASSERT_GT(Column(next, "AlbumId"), mixedAlbum);
    EXPECT_EQ(m_Db->GetColorFavoriteMask(
                  TDbId(3, static_cast<int32_t>(Column(five, "ArtistId")), mixedAlbum, 2), dependency),
              5);
}

TEST_F(MusicColorsTest, TheNearestFavoriteOfASongIsItsAlbumEntryInAnEarlierList) {
    MakeColorLists();
    const int32_t song = Add("C:\\Music\\a.mp3", "Blue", "Ann", 'a');
    const int32_t albumEntry = AddEntry(2, static_cast<int32_t>(Column(song, "AlbumId")), "Blue", 2);
    AddEntry(3, song, "C:\\Music\\a.mp3", 1);
    const TDbId from(1, static_cast<int32_t>(Column(song, "FolderId")), song);
    TDbId result;
    m_Db->FindNearestFavorite(from, TDbId(FavoriteViewId, -1, -1), result);
    EXPECT_TRUE(TDbId::SameIds(result, TDbId(FavoriteViewId, 2, albumEntry)));
    EXPECT_EQ(result.Kind, 2);

    const TDbId target(FavoriteViewId, 2, albumEntry, 2);
    m_Db->FindNearestFavorite(from, target, result);
    EXPECT_TRUE(TDbId::SameIds(result, target)) << "the target covers the song already";

    EXPECT_THROW(m_Db->FindNearestFavorite(from, TDbId(1, -1, -1), result), EKivFatal);
    EXPECT_THROW(m_Db->FindNearestFavorite(TDbId(), TDbId(FavoriteViewId, -1, -1), result), EKivFatal);
}

TEST_F(MusicColorsTest, TheLocalProductLosesGroupEntries) {
    const int32_t song = Add("C:\\Music\\a.mp3", "Blue", "Ann", 'a');
    const int32_t list = MakeList("Mine", {{static_cast<int32_t>(Column(song, "AlbumId")), "Blue", 2},
                                           {static_cast<int32_t>(Column(song, "ArtistId")), "Ann", 3},
                                           {song, "C:\\Music\\a.mp3", 1}});
    EXPECT_TRUE(m_Db->HasFavorites());
    m_Db->RemoveGroupEntriesForProduct();
    EXPECT_EQ(ListRefCount(list), 3) << "another product keeps them";
    UpdateProductNameString("KivMedia 1");
    m_Db->RemoveGroupEntriesForProduct();
    EXPECT_EQ(ListRefCount(list), 1);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(std::get<1>(Entries()[0]), 1);
    // The list's file follows.
    m_Db->FlushWriter();
    ASSERT_TRUE(m_Db->RestoreFavoritesFromFiles());
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(MusicColorsTest, AFifthListOnBothSidesMakesTheOtherListsLocal) {
    MakeColorLists();
    for (int32_t id = 1; id <= 4; ++id)
        m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, id, -1), LocationTypeBoth);
    const int32_t fifth = MakeList("Fifth", {});
    const int32_t shareOnly = MakeList("Share", {{1, "E:\\zq-share\\x.mp3", 1}});
    m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, fifth, -1), LocationTypePc);
    m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, shareOnly, -1), LocationTypeDevice);
    EXPECT_TRUE(m_Db->UpdateFavoriteLocationTypes()) << "the share-only list goes";
    EXPECT_EQ(ListRefCount(shareOnly), -1);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(m_Db->UpdateFavoriteLocationTypes()) << "four lists on both sides are the colour lists";

    m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, fifth, -1), LocationTypeBoth);
    auto* masters = m_Db->Masters();
    m_Db->Activate(masters, "");
    ASSERT_TRUE(masters->FindKey({fifth}));
    const std::string guid = masters->FieldGUID()->AsBytes();
    EXPECT_TRUE(m_Db->UpdateFavoriteLocationTypes());
    ASSERT_TRUE(masters->FindKey({fifth}));
    EXPECT_EQ(masters->FieldLocationType()->AsInteger(), LocationTypePc);
    EXPECT_EQ(masters->FieldLocation()->AsInteger(), LocalLocation);
    EXPECT_NE(masters->FieldGUID()->AsBytes(), guid);
    ASSERT_TRUE(masters->FindKey({1}));
    EXPECT_EQ(masters->FieldLocationType()->AsInteger(), LocationTypeBoth);
}

TEST_F(MusicColorsTest, SharedEntriesLeaveOutPcLists) {
    const int32_t song = Add("C:\\Music\\a.mp3");
    const int32_t pcList = MakeList("Pc", {{song, "C:\\Music\\a.mp3", 1}});
    const int32_t both = MakeList("Both", {{song, "C:\\Music\\a.mp3", 1}});
    m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, pcList, -1), LocationTypePc);
    m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, both, -1), LocationTypeBoth);
    TDbIdList shared;
    m_Db->GetSharedListEntries(TDbId(1, 1, song), shared);
    ASSERT_EQ(shared.Count(), 1);
    EXPECT_EQ(shared[0].GroupId, both);
}

TEST_F(MusicColorsTest, EntriesOfACopyNameItsPcFile) {
    SetProductType(2);
    const int32_t pc = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t list = MakeList("Mine", {{copy, "E:\\zq-share\\Music\\a.mp3", 1}});
    m_Db->RelinkFavoriteEntries();
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(std::get<2>(Entries()[0]), pc);
    m_Db->FlushWriter();
    ASSERT_TRUE(m_Db->RestoreFavoritesFromFiles());
    TDbIdList entries;
    m_Db->GetFileList(TDbId(FavoriteViewId, list, -1), entries);
    ASSERT_EQ(entries.Count(), 1);
    EXPECT_EQ(std::get<2>(Entries()[0]), pc) << "the list's file names the PC file too";
}

TEST_F(MusicColorsTest, ACopyStaysHiddenWhileItsPcFileIs) {
    SetProductType(2);
    const int32_t pc = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3", "Album", "Artist", 'a');
    ASSERT_EQ(Column(copy, "LGReferenceID"), pc);
    Hide(pc);
    ASSERT_EQ(Column(copy, "HiddenId"), Column(pc, "HiddenId"));
    const int64_t folderHidden = Folder(copy).HiddenCount;
    const TCounts letter = Letter(pc);

    // The share's songs are hidden by the location filter and shown again.
    m_Db->LoadLocationFilter(false);
    EXPECT_EQ(Column(copy, "HiddenId"), 0);
    m_Db->LoadLocationFilter(true);
    EXPECT_EQ(Column(copy, "HiddenId"), Column(pc, "HiddenId")) << "hidden in its PC file's group";
    EXPECT_EQ(Folder(copy).HiddenCount, folderHidden);
    EXPECT_EQ(Letter(pc).RefCount, letter.RefCount);
    EXPECT_EQ(Letter(pc).HiddenCount, letter.HiddenCount) << "the letter counts the pair through the PC file";
    EXPECT_EQ(Album(pc).HiddenCount, 1);
}

TEST_F(MusicColorsTest, HidingAHiddenCopyAgainLeavesItToTheLocationFilter) {
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3");
    Hide(copy);
    const int64_t group = Column(copy, "HiddenId");
    ASSERT_GT(group, 0);
    Hide(copy);
    EXPECT_EQ(Column(copy, "HiddenId"), 0);
    m_Db->Activate(m_Db->HiddenTable(), "");
    EXPECT_FALSE(m_Db->HiddenTable()->FindKey({group})) << "its hidden group lost its only song";
    EXPECT_EQ(Album(copy).HiddenCount, 1) << "still hidden";
}
