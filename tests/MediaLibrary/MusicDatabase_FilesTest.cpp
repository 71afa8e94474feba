#include "MusicDatabaseFixture.h"

namespace {

using MusicFilesTest = MusicDatabaseTest;

}  // namespace

TEST_F(MusicFilesTest, ASongFillsItsRowAndCategories) {
    TSong song;
    song.Path = "C:\\Music\\Rock\\01 One.mp3";
    song.Title = "One";
    song.Track = 1;
    const int32_t id = Add(song);
    EXPECT_EQ(Text(id, "FileName"), "One");
    EXPECT_EQ(Column(id, "TagTitle"), 1);
    EXPECT_EQ(Column(id, "Track"), 1);
    EXPECT_EQ(Column(id, "Location"), 1);
    EXPECT_EQ(Column(id, "HiddenId"), -1);
    EXPECT_EQ(Column(id, "LGReferenceID"), -1);
    for (auto counts : {Album(id), Artist(id), Genre(id), Year(id)}) EXPECT_EQ(counts, (TCounts{1, 0, 1}));
    EXPECT_EQ(Letter(id).RefCount, 1);

    // The same path again: the known key, no counter changes.
    EXPECT_EQ(Add(song), id);
    EXPECT_EQ(Album(id).RefCount, 1);
    EXPECT_EQ(Letter(id).RefCount, 1);
}

TEST_F(MusicFilesTest, DisplayNamesAndLettersComeFromTitleOrFileName) {
    struct TCase {
        const char* Path;
        const char* Title;
        const char* Name;
        const char* Letter;
        bool TagTitle;
    };
    const TCase cases[] = {{"C:\\Music\\x.mp3", "hello", "hello", "H", true},
                           {"C:\\Music\\  word  .mp3", "Unknown", "word", "W", false},
                           {"C:\\Music\\.mp3", "", "Unknown", "", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        TSong song;
        song.Path = c.Path;
        song.Title = c.Title;
        const int32_t id = Add(song);
        EXPECT_EQ(Text(id, "FileName"), c.Name);
        EXPECT_EQ(Column(id, "TagTitle"), c.TagTitle ? 1 : 0);
        m_Db->Activate(m_Db->LettersTable(), "");
        ASSERT_TRUE(m_Db->LettersTable()->FindKey({Column(id, "LetterId")}));
        EXPECT_EQ(m_Db->LettersTable()->FieldName()->AsString(), c.Letter);
    }
}

TEST_F(MusicFilesTest, AnAlbumLeavesWithItsLastSongAndItsEntries) {
    const int32_t a = Add("C:\\Music\\a.mp3", "Blue");
    const int32_t b = Add("C:\\Music\\b.mp3", "Blue");
    const int64_t album = Column(a, "AlbumId");
    const int32_t list = MakeList("Mine", {{static_cast<int32_t>(album), "Blue", 2}});
    EXPECT_EQ(Album(a).RefCount, 2);

    Remove(a);
    EXPECT_EQ(Counts(m_Db->AlbumsTable(), album).RefCount, 1);
    EXPECT_EQ(Entries().size(), 1u);

    Remove(b);
    EXPECT_EQ(Counts(m_Db->AlbumsTable(), album), Missing);
    EXPECT_TRUE(Entries().empty()) << "the album's entry left with it";
    EXPECT_EQ(ListRefCount(list), 0);
    // The list's file follows the rows: a restore brings no album back.
    m_Db->FlushWriter();
    ASSERT_TRUE(m_Db->RestoreFavoritesFromFiles());
    EXPECT_TRUE(Entries().empty());
}

TEST_F(MusicFilesTest, AnArtistKeepsItsEntriesWhileAVisibleSongIsLeft) {
    struct TCase {
        const char* What;
        bool RemoveHidden;
        TCounts After;
        size_t EntriesLeft;
    };
    const TCase cases[] = {{"hidden song removed", true, {1, 0, 1}, 1},
                           {"visible song removed", false, {1, 1, 1}, 0}};
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string artist = "Artist " + std::to_string(++n);
        const int32_t visible = Add("C:\\Music\\v" + std::to_string(n) + ".mp3", "Album", artist);
        const int32_t hidden = Add("C:\\Music\\h" + std::to_string(n) + ".mp3", "Album", artist);
        Hide(hidden);
        const int64_t key = Column(visible, "ArtistId");
        const int32_t list = MakeList("List " + artist, {{static_cast<int32_t>(key), artist, 3}});
        EXPECT_EQ(Counts(m_Db->ArtistsTable(), key), (TCounts{2, 1, 1}));

        Remove(c.RemoveHidden ? hidden : visible);
        EXPECT_EQ(Counts(m_Db->ArtistsTable(), key), c.After);
        int entries = 0;
        for (const auto& [master, type, fileKey] : Entries()) entries += master == list ? 1 : 0;
        EXPECT_EQ(static_cast<size_t>(entries), c.EntriesLeft);
    }
}

TEST_F(MusicFilesTest, UpdatesCompareArtistsWithoutCaseAndNamesExactly) {
    TSong song;
    song.Path = "C:\\Music\\s.mp3";
    song.Title = "Song";
    song.Artist = "The Band";
    const int32_t id = Add(song);
    const int64_t artist = Column(id, "ArtistId");
    const int32_t list = MakeList("Mine", {{id, song.Path, 1}});

    song.Artist = "THE BAND";
    Update(id, song);
    EXPECT_EQ(Column(id, "ArtistId"), artist) << "a case-only change keeps the row";
    EXPECT_EQ(Counts(m_Db->ArtistsTable(), artist).RefCount, 1);
    EXPECT_EQ(ListRefCount(list), 1) << "an unchanged name keeps the song's entries";

    song.Title = "SONG";
    Update(id, song);
    EXPECT_EQ(Text(id, "FileName"), "SONG") << "a case-only name change counts";
    EXPECT_EQ(ListRefCount(list), 0) << "and the song leaves its lists";

    song.Artist = "Other";
    Update(id, song);
    EXPECT_NE(Column(id, "ArtistId"), artist);
    EXPECT_EQ(Counts(m_Db->ArtistsTable(), artist), Missing);

    song.Checksum = 'z';
    Update(id, song);
    EXPECT_EQ(m_Db->FileRow(id), nullptr) << "a new checksum is a new file";
}

TEST_F(MusicFilesTest, NewSongsInheritTheColoursOfTheirAlbumAndArtist) {
    MakeColorLists();
    const int32_t first = Add("C:\\Music\\a.mp3", "Blue", "Ann");
    AddEntry(2, static_cast<int32_t>(Column(first, "AlbumId")), "Blue", 2);
    AddEntry(4, static_cast<int32_t>(Column(first, "ArtistId")), "Ann", 3);

    const int32_t second = Add("C:\\Music\\b.mp3", "Blue", "Bob");
    EXPECT_EQ(Column(second, "ColorFavCode"), 0x1);
    EXPECT_EQ(Column(second, "ColorFavDependency"), 0x2);
    const int32_t third = Add("C:\\Music\\c.mp3", "Blue", "Ann");
    EXPECT_EQ(Column(third, "ColorFavCode"), 0x1 | 0x8);
    EXPECT_EQ(Column(third, "ColorFavDependency"), 0x2 | 0x800);

    // Moving to another album takes the album's colour away, the artist's stays.
    TSong moved;
    moved.Path = "C:\\Music\\c.mp3";
    moved.Album = "Red";
    moved.Artist = "Ann";
    Update(third, moved);
    EXPECT_EQ(Column(third, "ColorFavCode"), 0x8);
    EXPECT_EQ(Column(third, "ColorFavDependency"), 0x800);
}

TEST_F(MusicFilesTest, ACategoryLiesWhereItsVisibleSongsLie) {
    const auto albumOf = [&](std::initializer_list<std::pair<std::string, bool>> songs,
                             const std::string& album) {
        int32_t last = -1;
        char sum = 'a';
        for (const auto& [path, hidden] : songs) {
            last = Add(path, album, "Artist", sum++);
            if (hidden)
                Hide(last);
        }
        return last;
    };
    const int32_t onlyHidden = albumOf({{"C:\\Music\\h.mp3", true}}, "Hidden");
    const int32_t mixed = albumOf({{"C:\\Music\\m.mp3", false}, {"E:\\zq-share\\m.mp3", false}}, "Mixed");
    const int32_t linkedPc = albumOf({{"C:\\Music\\l.mp3", false}}, "Linked");
    auto* t = m_Db->FileRow(linkedPc);
    t->Edit();
    t->FieldByName("LGReferenceID")->SetAsInteger(999);
    t->Post();

    TDbIdList groups;
    for (int32_t id : {onlyHidden, mixed, linkedPc})
        groups.AddItem(TMusicDatabase::AlbumView, static_cast<int32_t>(Column(id, "AlbumId")), -1, "", "", 0,
                       0);
    groups.AddItem(TMusicDatabase::FolderView, 1, -1, "", "", 0, 0);
    m_Db->UpdateGroups(groups);
    EXPECT_EQ(Album(onlyHidden).LocationType, 0);
    EXPECT_EQ(Album(mixed).LocationType, 0);
    EXPECT_EQ(Album(linkedPc).LocationType, 3);
}

TEST_F(MusicFilesTest, RenamingKeepsAnUntaggedSongUntagged) {
    TSong untagged;
    untagged.Path = "C:\\Music\\old name.mp3";
    const int32_t a = Add(untagged);
    TSong tagged;
    tagged.Path = "C:\\Music\\t.mp3";
    tagged.Title = "Tagged";
    const int32_t b = Add(tagged);
    const int32_t list = MakeList("Mine", {{a, untagged.Path, 1}});

    ASSERT_TRUE(m_Db->RenameFile("C:\\Music\\old name.mp3", "C:\\Other\\new name.mp3"));
    ASSERT_TRUE(m_Db->RenameFile("C:\\Music\\t.mp3", "C:\\Other\\t2.mp3"));
    EXPECT_FALSE(m_Db->RenameFile("C:\\Music\\none.mp3", "C:\\Other\\none.mp3"));
    TDbId renamed, retitled;
    m_Db->GetDbIdOfPath("C:\\Other\\new name.mp3", 1, renamed);
    m_Db->GetDbIdOfPath("C:\\Other\\t2.mp3", 1, retitled);
    ASSERT_TRUE(renamed.IsFile());
    EXPECT_EQ(Text(renamed.FileId, "FileName"), "new name");
    EXPECT_EQ(Column(renamed.FileId, "TagTitle"), 0);
    EXPECT_EQ(Text(retitled.FileId, "FileName"), "Tagged");
    EXPECT_EQ(Column(retitled.FileId, "TagTitle"), 1);
    EXPECT_EQ(m_Db->FileRow(b), nullptr);
    EXPECT_EQ(ListRefCount(list), 0) << "a moved song leaves its lists";
}
