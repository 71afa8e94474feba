#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "FavoritesFixture.h"
#include "KivMediaCommunication/KivUtils.h"

namespace fs = std::filesystem;

namespace {

void AddNested(TMusicStringList& list, const std::string& s, std::initializer_list<std::string> nested) {
    list.AddObject(s, NewNestedList(nested).release());
}

}  // namespace

class FavoriteFilesTest : public FavoritesTest {
protected:
    std::string FavoritesNative(const std::string& db) const { return DriveC() + "/db/" + db + "/Favorites"; }

    // Lists and entries of a database as comparable text, in Sequence order.
    std::vector<std::string> Snapshot(TFavoritesTestDatabase& db) {
        std::vector<std::string> lines;
        auto masters = db.LeaseMastersForTest();
        for (int i = 0; i < masters->Count(); ++i) {
            const auto& item = masters->GetItem(i);
            std::string location;
            for (const auto& row : Lists(db))
                if (row.Id == item.Id)
                    location = std::to_string(row.Location);
            lines.push_back(item.Name + " " + location + " " + item.Guid);
            auto details = db.LeaseDetailsForTest(item.Id);
            for (int k = 0; k < details->Count(); ++k) {
                const auto& entry = details->GetItem(k);
                lines.push_back("  " + entry.FilePath + " " + entry.Guid + " " +
                                std::to_string(entry.ItemType));
            }
        }
        return lines;
    }

    // The favourite files of m_Db restored into a fresh database.
    std::vector<std::string> RestoredElsewhere(const std::string& name) {
        m_Db->FlushWriter();
        auto fresh = Open(name);
        fs::create_directories(FavoritesNative(name));
        for (const auto& file : fs::directory_iterator(FavoritesNative("music")))
            if (file.is_regular_file())
                fs::copy_file(file.path(), FavoritesNative(name) + "/" + file.path().filename().string());
        EXPECT_TRUE(fresh->RestoreFavoritesFromFiles());
        auto snapshot = Snapshot(*fresh);
        fresh.reset();
        return snapshot;
    }
};

TEST_F(FavoriteFilesTest, ConvertUpgradesOlderFilesToTheCurrentVersion) {
    const std::string folder = m_Db->FavoritesFolder();
    TMusicStringList albums;
    albums.Add("FavoriteAlbums-1.0");
    albums.AddObject("one", new TMusicStringItem("3"));
    albums.AddObject("two", new TMusicStringItem("8"));
    albums.SaveToFile(folder + "a.kiv");
    TMusicStringList titles;
    titles.Add("FavoriteTitles-1.1");
    titles.AddObject("C:\\x.mp3", new TMusicStringItem(std::string(36, 'c')));
    titles.SaveToFile(folder + "t.kiv");
    TMusicStringList titles10;
    titles10.Add("FavoriteTitles-1.0");
    titles10.AddObject("C:\\y.mp3", new TMusicStringItem(std::string(36, 'd')));
    titles10.SaveToFile(folder + "t10.kiv");

    TFavoriteBackupConverter converter;
    converter.Convert(folder + "a.kiv");
    converter.Convert(folder + "t.kiv");
    converter.Convert(folder + "t10.kiv");
    EXPECT_EQ(FileContent(folder + "a.kiv"),
              (std::vector<std::string>{"FavoriteAlbums-1.2", "one|3|1|<guid>", "two|8|1|<guid>"}));
    for (const char* file : {"t.kiv", "t10.kiv"}) {
        SCOPED_TRACE(file);
        TMusicStringList list;
        list.LoadFromFile(folder + std::string(file));
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Get(0), "FavoriteTitles-1.2");
        TFavoriteEntryRecord record;
        ASSERT_TRUE(ReadEntryItem(list, 1, record));
        EXPECT_EQ(record.Checksum.size(), 36u);
        EXPECT_EQ(record.ItemType, 1);
    }
    // A current file is left as it is.
    const std::string before = KivTestSupport::ReadFile(Native(folder + "a.kiv"));
    converter.Convert(folder + "a.kiv");
    EXPECT_EQ(KivTestSupport::ReadFile(Native(folder + "a.kiv")), before);
}

TEST_F(FavoriteFilesTest, RestoreRebuildsThreeListsFromTheirFiles) {
    const std::string folder = m_Db->FavoritesFolder();
    const std::string guids[3] = {NewGuidField(), NewGuidField(), NewGuidField()};
    TMusicStringList lists;
    lists.Add("FavoriteAlbums-1.2");
    AddNested(lists, "first", {"10", "1", guids[0]});
    AddNested(lists, "second", {"11", "6", guids[1]});
    AddNested(lists, "third", {"12", "not a number", guids[2]});
    AddNested(lists, "broken", {"13", "1"});  // no GUID: not a list
    lists.SaveToFile(m_Db->ListsFileName());
    for (int k = 0; k < 3; ++k) {
        TMusicStringList entries;
        entries.Add("FavoriteTitles-1.2");
        for (int e = 0; e <= k; ++e)
            AddNested(entries, "C:\\l" + std::to_string(k) + "e" + std::to_string(e) + ".mp3",
                      {std::string(36, 'x'), NewGuidField(), e == 1 ? "2" : "1"});
        entries.SaveToFile(folder + std::to_string(10 + k) + ".kiv");
    }
    KivTestSupport::WriteFile(Native(folder + "77.kiv"), "stray");

    ASSERT_EQ(m_Db->RestoreFavoritesIfEmpty(), 3);
    const auto rows = Lists(*m_Db);
    ASSERT_EQ(rows.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[static_cast<size_t>(k)].Sequence, k + 1);
        EXPECT_EQ(rows[static_cast<size_t>(k)].Guid, guids[k]);
        EXPECT_EQ(EntryPaths(*m_Db, rows[static_cast<size_t>(k)].Id).size(), static_cast<size_t>(k + 1));
    }
    EXPECT_EQ(rows[1].Location, 6);
    EXPECT_EQ(rows[2].Location, m_Db->DriveKind()) << "a location that is no number";
    EXPECT_EQ(EntryPaths(*m_Db, rows[2].Id),
              (std::vector<std::string>{"C:\\l2e0.mp3", "C:\\l2e1.mp3", "C:\\l2e2.mp3"}));
    EXPECT_EQ(Entries(*m_Db, rows[2].Id)[1].ItemType, 2);
    EXPECT_EQ(m_Db->RestoreFavoritesIfEmpty(), 3) << "not empty: nothing restored";

    m_Db->FlushWriter();
    EXPECT_FALSE(KivTestSupport::FileExists(Native(folder + "77.kiv"))) << "an old file not written anew";
    EXPECT_EQ(FileContent(m_Db->ListsFileName()).size(), 4u);
    for (const auto& row : rows) EXPECT_TRUE(KivTestSupport::FileExists(Native(m_Db->EntryFileName(row.Id))));
}

TEST_F(FavoriteFilesTest, AnUnreadableListsFileKeepsEveryFileAndTable) {
    const int32_t id = MakeList(*m_Db, "kept", {"C:\\a.mp3"});
    m_Db->FlushWriter();
    const std::string entryFile = Native(m_Db->EntryFileName(id));
    const std::string entryBytes = KivTestSupport::ReadFile(entryFile);
    KivTestSupport::WriteFile(Native(m_Db->ListsFileName()), "\x07garbage that is no string list");
    EXPECT_FALSE(m_Db->RestoreFavoritesFromFiles());
    m_Db->FlushWriter();
    EXPECT_EQ(KivTestSupport::ReadFile(entryFile), entryBytes);
    EXPECT_EQ(KivTestSupport::ReadFile(Native(m_Db->ListsFileName())), "\x07garbage that is no string list");
    EXPECT_EQ(Lists(*m_Db).size(), 1u);
    EXPECT_EQ(Entries(*m_Db).size(), 1u);
}

TEST_F(FavoriteFilesTest, AnUnreadableEntryFileKeepsItsListsEntriesAndFile) {
    const int32_t id = MakeList(*m_Db, "kept", {"C:\\a.mp3", "C:\\b.mp3"});
    m_Db->FlushWriter();
    KivTestSupport::WriteFile(Native(m_Db->EntryFileName(id)), "\x01\x02");
    ASSERT_TRUE(m_Db->RestoreFavoritesFromFiles());
    m_Db->FlushWriter();
    EXPECT_EQ(EntryPaths(*m_Db, id), (std::vector<std::string>{"C:\\a.mp3", "C:\\b.mp3"}));
    EXPECT_EQ(KivTestSupport::ReadFile(Native(m_Db->EntryFileName(id))), std::string("\x01\x02"));
}

TEST_F(FavoriteFilesTest, AfterEveryChangeOfListsTheFilesRestoreTheSameLists) {
    int32_t first = MakeList(*m_Db, "first", {"C:\\a.mp3", "C:\\b.mp3"});
    int32_t second = MakeList(*m_Db, "second", {"C:\\c.mp3"});
    struct TStep {
        const char* What;
        std::function<void()> Change;
    };
    const TStep steps[] = {
        {"entries added and moved",
         [&] {
             auto details = m_Db->LeaseDetailsForTest(first);
             details->AddPath(0, "C:\\new.mp3", 3, 0);
             details->Delete(2);
             details->Store();
         }},
        {"lists moved, renamed, deleted and added",
         [&] {
             auto masters = m_Db->LeaseMastersForTest();
             masters->Move(0, -1);
             masters->SetName(0, "renamed");
             masters->Add("third");
             masters->Store();
         }},
        {"a list deleted",
         [&] {
             auto masters = m_Db->LeaseMastersForTest();
             masters->Delete(masters->IndexOfId(second));
             masters->Store();
         }},
        {"a new location", [&] { ASSERT_TRUE(m_Db->SetFavoriteLocation(TDbId(7, first, -1), 6)); }},
        {"new entry identities", [&] { m_Db->RenewEntryGuids(first); }},
        {"the colour lists repaired", [&] { m_Db->CheckColorLists(); }},
        {"the centre's lists applied",
         [&] {
             TMusicStringList masters, entries;
             masters.Add(FavoriteAlbums12);
             masters.AddObject("from the centre", NewNestedList({"0", "6", NewGuidField()}).release());
             entries.Add(FavoriteTitles12);
             entries.AddObject("E:\\x.mp3",
                               NewNestedList({std::string(36, 'x'), NewGuidField(), "1"}).release());
             TMemoryStream stream;
             SaveCompressedStringList(masters, stream);
             SaveCompressedStringList(entries, stream);
             m_Db->ApplyDeviceFavorites(stream);
         }},
    };
    int n = 0;
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Change();
        EXPECT_EQ(RestoredElsewhere("fresh" + std::to_string(++n)), Snapshot(*m_Db));
    }
}
