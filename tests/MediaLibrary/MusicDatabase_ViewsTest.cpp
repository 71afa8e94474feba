#include "KivMediaCommunication/StringConstants.h"
#include "MusicDatabaseFixture.h"
#include "Platform/Classes/Exception.h"

namespace {

using MusicViewsTest = MusicDatabaseTest;

std::vector<int32_t> ViewIds(const TDbIdList& list) {
    std::vector<int32_t> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list[i].ViewId);
    return ids;
}

std::vector<std::string> Names(const TDbIdList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i].Name());
    return names;
}

}  // namespace

TEST_F(MusicViewsTest, TheRootListsItsViewsInBrowserOrder) {
    TDbIdList views;
    ASSERT_TRUE(m_Db->GetChildren(TDbId(), views));
    EXPECT_EQ(ViewIds(views), (std::vector<int32_t>{1, 5, 2, 3, 4, 6, 7, 8, 19}));
    EXPECT_EQ(views[0].Name(), GetString(TTextId::ViewFolders));
    EXPECT_EQ(views[2].Name(), GetString(TTextId::ViewAlbums));
    EXPECT_EQ(views[8].Name(), "") << "the test program is none of the suite's programs";

    TDbIdList none;
    EXPECT_FALSE(m_Db->GetGroupList(TDbId(3, -1, -1), none)) << "artists have no group list";
    EXPECT_FALSE(m_Db->GetGroupList(TDbId(4, -1, -1), none));
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(MusicViewsTest, CountLabelsKeepAtLeastThreeDigits) {
    const std::pair<int, std::string> cases[] = {{0, "(000 " + GetString(TTextId::CountFiles) + ")"},
                                                 {-2, "(000 " + GetString(TTextId::CountFiles) + ")"},
                                                 {1, "(001 " + GetString(TTextId::CountTrack) + ")"},
                                                 {12, "(012 " + GetString(TTextId::CountTracks) + ")"},
                                                 {1234, "(1234 " + GetString(TTextId::CountTracks) + ")"}};
    for (const auto& [count, label] : cases) {
        std::string s;
        TMusicDatabase::FormatCountText(count, s);
        EXPECT_EQ(s, label) << count;
    }
}

TEST_F(MusicViewsTest, GroupListsShowGroupsWithVisibleSongs) {
    TSong song;
    song.Path = "C:\\Music\\a.mp3";
    song.Year = 987;
    const int32_t a = Add(song);
    song.Path = "C:\\Music\\b.mp3";
    song.Album = "Gone";
    const int32_t b = Add(song);
    Hide(b);

    TDbIdList albums, years;
    ASSERT_TRUE(m_Db->GetGroupList(TDbId(2, -1, -1), albums));
    EXPECT_EQ(Names(albums), std::vector<std::string>{"Album (001 " + GetString(TTextId::CountTrack) + ")"});
    ASSERT_TRUE(m_Db->GetGroupList(TDbId(6, -1, -1), years));
    EXPECT_EQ(Names(years), std::vector<std::string>{"0987 (001 " + GetString(TTextId::CountTrack) + ")"});
    EXPECT_EQ(m_Db->GetGroupCount(2), 1) << "an album whose songs are all hidden is not counted";
    EXPECT_EQ(m_Db->GetGroupCount(6), -1);
    EXPECT_EQ(m_Db->GetGroupFileCount(TDbId(2, static_cast<int32_t>(Column(a, "AlbumId")), -1)), 1);
    EXPECT_EQ(
        m_Db->GetGroupRefCount(TDbId(2, static_cast<int32_t>(Column(b, "AlbumId")), -1), TGroupCount::All),
        1);
    EXPECT_EQ(m_Db->GetGroupRefCount(TDbId(2, static_cast<int32_t>(Column(b, "AlbumId")), -1),
                                     TGroupCount::Visible),
              0);
    std::string name;
    m_Db->GetGroupName(TDbId(6, static_cast<int32_t>(Column(a, "YearId")), -1), name);
    EXPECT_EQ(name, "0987");

    TDbIdList hidden, hiddenFiles, allHidden;
    ASSERT_TRUE(m_Db->GetGroupList(TDbId(8, -1, -1), hidden));
    ASSERT_EQ(hidden.Count(), 1);
    m_Db->GetFileList(hidden[0], hiddenFiles);
    m_Db->GetFileListEx(hidden[0], allHidden);
    EXPECT_EQ(hiddenFiles.Count(), 1);
    EXPECT_EQ(allHidden.Count(), 1);
}

TEST_F(MusicViewsTest, AlbumsListByPaddedTrackNumber) {
    const std::pair<int32_t, const char*> tracks[] = {{10, "ten"}, {2, "two"}, {0, "bare"}};
    int32_t albumId = -1;
    char sum = 'a';
    for (const auto& [track, title] : tracks) {
        TSong song;
        song.Path = std::string("C:\\Music\\") + title + ".mp3";
        song.Title = title;
        song.Track = track;
        song.Checksum = sum++;
        albumId = static_cast<int32_t>(Column(Add(song), "AlbumId"));
    }
    TDbIdList files;
    ASSERT_TRUE(m_Db->GetFileList(TDbId(2, albumId, -1), files));
    ASSERT_EQ(files.Count(), 3);
    EXPECT_EQ(files[0].Name(), "two");
    EXPECT_EQ(files[0].SortKey(), "0002two");
    EXPECT_EQ(files[1].Name(), "ten");
    EXPECT_EQ(files[2].SortKey(), "bare") << "no track: the bare name";
    EXPECT_EQ(files[0].Flags, 0x10);
    EXPECT_EQ(m_Db->GetGroupSize(TDbId(2, albumId, -1)), 3000);
}

TEST_F(MusicViewsTest, APairIsListedUnderBothFoldersAsItsPcFile) {
    SetProductType(2);
    const int32_t pc = Add("C:\\Music\\Rock\\a.mp3", "Album", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\Rock\\a.mp3", "Album", "Artist", 'a');
    ASSERT_EQ(Column(copy, "LGReferenceID"), pc);
    for (int32_t row : {pc, copy}) {
        TDbIdList files;
        m_Db->GetFileList(TDbId(1, static_cast<int32_t>(Column(row, "FolderId")), -1), files);
        ASSERT_EQ(files.Count(), 1);
        EXPECT_EQ(files[0].FileId, pc);
        EXPECT_EQ(files[0].Flags, 0x30);
    }
    TDbIdList album;
    m_Db->GetFileList(TDbId(2, static_cast<int32_t>(Column(pc, "AlbumId")), -1), album);
    ASSERT_EQ(album.Count(), 1) << "other views list the PC file only";
    EXPECT_EQ(album[0].FileId, pc);

    TStringList paths;
    paths.Add("C:\\Music\\Rock\\a.mp3");
    TDbIdList groups;
    m_Db->GetGroupsOfPaths(TDbId(1, -1, -1), paths, groups);
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_EQ(groups[0].GroupId, Column(pc, "FolderId"));
    EXPECT_EQ(groups[1].GroupId, Column(copy, "FolderId"));
}

TEST_F(MusicViewsTest, AnArtistEntryIsFoundAgainByName) {
    const int32_t song = Add("C:\\Music\\a.mp3", "Album", "The Band");
    const int64_t artist = Column(song, "ArtistId");
    const int32_t list =
        MakeList("Mine", {{999, "The Band", 3}, {998, "Lost", 2}, {song, "C:\\Music\\a.mp3", 1}});

    TDbIdList entries;
    m_Db->GetFileList(TDbId(FavoriteViewId, list, -1), entries);
    ASSERT_EQ(entries.Count(), 3);
    EXPECT_EQ(entries[0].Name(), "The Band ");
    EXPECT_EQ(entries[0].Kind, 3);
    EXPECT_EQ(entries[1].Name(), "Lost (Not Available)");
    EXPECT_EQ(entries[1].SortKey(), "NA");
    EXPECT_EQ(entries[2].Name(), "a");
    const auto rows = Entries();
    EXPECT_EQ(std::get<2>(rows[0]), artist) << "the entry names the artist's key again";

    TStringList names;
    auto details = m_Db->LeaseDetailsForTest(list);
    details->ExpandGroupEntry(3, static_cast<int32_t>(artist), names);
    EXPECT_EQ(names.Count(), 1);
    EXPECT_EQ(names.Get(0), "a");
}

TEST_F(MusicViewsTest, AnEngineErrorInAGroupNameIsASilentAbort) {
    Add("C:\\Music\\a.mp3");
    m_Db->CloseTables();
    m_Db->Engine().DeleteTable("MusicAlbums");
    std::string name = "x";
    EXPECT_THROW(m_Db->GetGroupName(TDbId(2, 1, -1), name), EAbort);
}

TEST_F(MusicViewsTest, TheDumpNestsViewsGroupsAndFiles) {
    Add("C:\\Music\\a.mp3");
    TMusicStringList lines;
    m_Db->DumpEntry(lines);
    ASSERT_EQ(lines.Count(), 9);
    EXPECT_EQ(lines.Get(0), "View: 1:" + GetString(TTextId::ViewFolders));
    auto* groups = dynamic_cast<TMusicStringList*>(lines.Objects(0));
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->Count(), 1);
    auto* files = dynamic_cast<TMusicStringList*>(groups->Objects(0));
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(files->Get(0).rfind("   File: ", 0), 0u);
    auto* path = dynamic_cast<TMusicStringList*>(files->Objects(0));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Get(0), "    Path: C:\\Music\\a.mp3");
}

TEST_F(MusicViewsTest, ShareOnlyListsHideWithTheShareAndPcFoldersComeFirst) {
    const int32_t shared = MakeList("Shared", {});
    MakeList("Mine", {});
    m_Db->SetFavoriteLocation(TDbId(FavoriteViewId, shared, -1), DeviceLocation);
    m_Db->SetFavoriteLocationType(TDbId(FavoriteViewId, shared, -1), LocationTypeDevice);
    TDbIdList lists;
    m_Db->GetGroupList(TDbId(FavoriteViewId, -1, -1), lists);
    EXPECT_EQ(lists.Count(), 2);
    m_Db->ShowDeviceFiles = false;
    lists.Clear();
    m_Db->GetGroupList(TDbId(FavoriteViewId, -1, -1), lists);
    ASSERT_EQ(lists.Count(), 1);
    EXPECT_EQ(lists[0].Name(), "Mine (000 " + GetString(TTextId::CountFiles) + ")");

    SetProductType(2);
    const int32_t share = Add("E:\\zq-share\\Alpha\\a.mp3", "Album", "Artist", 'a');
    const int32_t pc = Add("C:\\Zulu\\b.mp3", "Album", "Artist", 'b');
    TDbIdList folders;
    folders.Add(TDbId(1, static_cast<int32_t>(Column(share, "FolderId")), -1));
    folders.Add(TDbId(1, static_cast<int32_t>(Column(pc, "FolderId")), -1));
    folders.Add(TDbId(1, 999, -1));
    m_Db->SortFoldersByLocation(folders);
    ASSERT_EQ(folders.Count(), 2) << "a missing folder is dropped";
    EXPECT_EQ(folders[0].GroupId, Column(pc, "FolderId"));
    EXPECT_EQ(folders[1].GroupId, Column(share, "FolderId"));
}
