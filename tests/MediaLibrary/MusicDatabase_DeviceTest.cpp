#include "MusicDatabaseFixture.h"

namespace {

// On the music centre's product type, where PC files pair with their copies.
class MusicDeviceTest : public MusicDatabaseTest {
protected:
    void SetUp() override {
        MusicDatabaseTest::SetUp();
        SetProductType(2);
    }
};

}  // namespace

TEST_F(MusicDeviceTest, ACopyOnTheSharePairsWithItsPcFileAndCountsOnce) {
    const int32_t pc = Add("C:\\Music\\Rock\\a.mp3", "Album", "Artist", 'a');
    const TCounts before = Album(pc);
    const int32_t copy = Add("E:\\zq-share\\Music\\Rock\\a.mp3", "Album", "Artist", 'a');
    EXPECT_EQ(Column(pc, "LGReferenceID"), copy);
    EXPECT_EQ(Column(copy, "LGReferenceID"), pc);
    EXPECT_EQ(Album(pc).RefCount, before.RefCount);
    EXPECT_EQ(Artist(pc).RefCount, 1);
    EXPECT_EQ(Letter(pc).RefCount, 1);
    EXPECT_EQ(Album(pc).LocationType, 3) << "the end of the batch places the album";

    const std::pair<int32_t, uint8_t> kinds[] = {{pc, 3}, {copy, 3}, {999, 0}};
    for (const auto& [id, kind] : kinds) EXPECT_EQ(m_Db->GetFileLocationKind(TDbId(1, 1, id)), kind) << id;
    const int32_t alone = Add("E:\\zq-share\\Music\\b.mp3", "Album", "Artist", 'b');
    EXPECT_EQ(m_Db->GetFileLocationKind(TDbId(1, 1, alone)), 2);
    const int32_t list = MakeList("Mine", {{alone, "E:\\zq-share\\Music\\b.mp3", 1}});
    TDbIdList entries;
    m_Db->GetFileList(TDbId(FavoriteViewId, list, -1), entries);
    ASSERT_EQ(entries.Count(), 1);
    EXPECT_EQ(m_Db->GetEntryLocationKind(entries[0]), 2) << "an entry answers for its file";
}

TEST_F(MusicDeviceTest, RemovingThePcFileOffersTheCopyForLinkingAgain) {
    const int32_t first = Add("C:\\Music\\Rock\\a.mp3", "Album", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\Rock\\a.mp3", "Album", "Artist", 'a');
    const int32_t second = Add("C:\\Backup\\Rock\\a.mp3", "Album", "Artist", 'a');
    ASSERT_EQ(Column(copy, "LGReferenceID"), first);
    ASSERT_EQ(Column(second, "LGReferenceID"), -1);
    EXPECT_EQ(Album(copy).RefCount, 2);

    Remove(first);
    EXPECT_EQ(Column(copy, "LGReferenceID"), second);
    EXPECT_EQ(Column(second, "LGReferenceID"), copy);
    EXPECT_EQ(Album(copy).RefCount, 1) << "one pair left";

    // Without another PC file the copy stays alone and counts itself.
    Remove(second);
    EXPECT_EQ(Column(copy, "LGReferenceID"), -1);
    EXPECT_EQ(Album(copy), (TCounts{1, 0, 2}));
}

TEST_F(MusicDeviceTest, RemovingACopyUnlinksAndUncoloursItsPcFile) {
    const int32_t pc = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3", "Album", "Artist", 'a');
    auto* row = m_Db->FileRow(pc);
    row->Edit();
    row->FieldByName("ColorFavCode")->SetAsInteger(5);
    row->Post();
    Remove(copy);
    EXPECT_EQ(Column(pc, "LGReferenceID"), -1);
    EXPECT_EQ(Column(pc, "ColorFavCode"), 0);
    EXPECT_EQ(Album(pc).RefCount, 1);
}

TEST_F(MusicDeviceTest, ImportingACopyPairsItWithoutCounting) {
    SetProductType(0);
    const int32_t source = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    Hide(source);
    const TCounts album = Album(source);
    EXPECT_FALSE(m_Db->ImportFile("C:\\Music\\a.mp3", "C:\\Music\\a.mp3")) << "a known path";
    EXPECT_FALSE(m_Db->ImportFile("C:\\Music\\none.mp3", "E:\\zq-share\\none.mp3"));

    m_Db->BeginFileChanges();
    EXPECT_TRUE(m_Db->ImportFile("C:\\Music\\a.mp3", "E:\\zq-share\\Music\\a.mp3"));
    m_Db->EndFileChanges();
    TDbId copy;
    m_Db->GetDbIdOfPath("E:\\zq-share\\Music\\a.mp3", 1, copy);
    ASSERT_TRUE(copy.IsFile());
    EXPECT_EQ(Column(copy.FileId, "LGReferenceID"), source);
    EXPECT_EQ(Column(source, "LGReferenceID"), copy.FileId);
    EXPECT_EQ(Column(copy.FileId, "AlbumId"), Column(source, "AlbumId"));
    EXPECT_EQ(Column(copy.FileId, "Location"), DeviceLocation);
    EXPECT_EQ(Album(source).RefCount, album.RefCount);
    EXPECT_EQ(Folder(copy.FileId), (TCounts{1, 1, 2})) << "a hidden source hides the copy's folder entry";
}

TEST_F(MusicDeviceTest, RegisteringACopyMovesItToItsNewPcFile) {
    const int32_t one = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t two = Add("C:\\Other\\x.mp3", "Other", "Someone", 'x');
    ASSERT_EQ(Column(copy, "LGReferenceID"), one);

    EXPECT_EQ(m_Db->RegisterDeviceCopyOf("C:\\Other\\missing.mp3", "E:\\zq-share\\Music\\a.mp3"), one);
    EXPECT_EQ(Column(one, "LGReferenceID"), copy) << "an unknown PC file changes nothing";
    EXPECT_EQ(m_Db->RegisterDeviceCopyOf("C:\\Other\\x.mp3", "E:\\zq-share\\none.mp3"), -1);

    EXPECT_EQ(m_Db->RegisterDeviceCopyOf("C:\\Other\\x.mp3", "E:\\zq-share\\Music\\a.mp3"), one);
    EXPECT_EQ(Column(one, "LGReferenceID"), -1);
    EXPECT_EQ(Column(two, "LGReferenceID"), copy);
    EXPECT_EQ(Column(copy, "LGReferenceID"), two);
    EXPECT_EQ(Column(copy, "AlbumId"), Column(two, "AlbumId"));
    EXPECT_EQ(Album(two).RefCount, 1) << "the copy took the PC file's album without counting";
}

TEST_F(MusicDeviceTest, GroupsTellWhichKindsOfVisibleFilesTheyHold) {
    const int32_t pc = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t linked = Add("C:\\Music\\b.mp3", "Album", "Artist", 'b');
    Add("E:\\zq-share\\Music\\b.mp3", "Album", "Artist", 'b');
    const TDbId album(2, static_cast<int32_t>(Column(pc, "AlbumId")), -1);
    EXPECT_TRUE(m_Db->GroupHasLocalOnlyFiles(album));
    EXPECT_TRUE(m_Db->GroupHasLinkedFiles(album));
    EXPECT_FALSE(m_Db->GroupHasDeviceOnlyFiles(album));
    Hide(linked);
    EXPECT_FALSE(m_Db->GroupHasLinkedFiles(album)) << "hidden files do not count";
    EXPECT_TRUE(m_Db->GroupHasLinkedFiles(TDbId(FavoriteViewId, 1, -1))) << "other views: any row";
    EXPECT_EQ(m_Db->GetGroupLocationType(TDbId(2, 999, -1)), 0);
    EXPECT_EQ(m_Db->GetGroupLocationType(TDbId(19, 1, -1)), 0);
}

TEST_F(MusicDeviceTest, ARegisteredHiddenCopyGivesBackOnlyWhatItCounted) {
    SetProductType(0);
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3", "Album", "Artist", 'a');
    const int32_t pc = Add("C:\\Music\\a.mp3", "Album", "Artist", 'a');
    Hide(copy);
    ASSERT_EQ(Album(pc), (TCounts{2, 1, 1}));
    SetProductType(2);
    EXPECT_EQ(m_Db->RegisterDeviceCopyOf("C:\\Music\\a.mp3", "E:\\zq-share\\Music\\a.mp3"), -1);
    EXPECT_EQ(Album(pc), (TCounts{1, 0, 3})) << "the pair counts once, through the visible PC file";
    EXPECT_EQ(Column(copy, "HiddenId"), -1) << "the copy takes its PC file's state";
    EXPECT_EQ(Folder(copy).HiddenCount, 0);

    // Registering it again with the same PC file changes no counter.
    EXPECT_EQ(m_Db->RegisterDeviceCopyOf("C:\\Music\\a.mp3", "E:\\zq-share\\Music\\a.mp3"), pc);
    EXPECT_EQ(Album(pc), (TCounts{1, 0, 3}));
    EXPECT_EQ(Column(pc, "LGReferenceID"), copy);
}
