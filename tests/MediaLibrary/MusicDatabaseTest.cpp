#include <sqlite3.h>

#include <filesystem>

#include "MusicDatabaseFixture.h"
#include "Platform/Database/TextCompare.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Registry/Registry.h"

namespace {

int CompareKivText(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return Platform::DatabaseCompareText(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

sqlite3* OpenFile(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // The case-insensitive indexes name the engine's collation.
    sqlite3_create_collation(db, "KIVTEXT", SQLITE_UTF8, nullptr, CompareKivText);
    return db;
}

struct TProgressSink : Platform::TMessageHandler {
    std::vector<int64_t> Percent;
    void HandleMessage(Platform::TMessage& message) override {
        if (message.Msg == 0x464)
            Percent.push_back(message.LParam);
    }
};

class MusicDatabaseUpgradeTest : public MusicDatabaseTest {
protected:
    std::string File() const { return DriveC() + "/db/music/Database.sqlite"; }

    void Sql(const std::string& sql) {
        sqlite3* db = OpenFile(File());
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3* db = OpenFile(File());
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            values.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return values;
    }
    // Takes the database back to the layout of the version before links:
    // no link and colour columns, no location types, no item types and
    // none of the indexes added since.
    void MakeOldLayout() {
        m_Db->SetConnected(false);
        for (const std::string& index :
             Column("SELECT name FROM sqlite_master WHERE type = 'index' AND ("
                    "name LIKE '%MasterFileItemTypeIndex' OR name LIKE '%GenreArtist%' OR "
                    "name LIKE '%ArtistAlbumIndex')"))
            Sql("DROP INDEX \"" + index + "\"");
        Sql("ALTER TABLE MusicFavoriteDetails DROP COLUMN ItemType");
        for (const char* column : {"LGReferenceID", "ColorFavCode", "ColorFavDependency"})
            Sql(std::string("ALTER TABLE Musicfiles DROP COLUMN ") + column);
        for (const char* table : {"MusicArtists", "MusicAlbums", "MusicYears", "MusicGenre", "MusicLetters",
                                  "MusicFolders", "MusicFavoriteMaster"})
            Sql(std::string("ALTER TABLE ") + table + " DROP COLUMN LocationType");
    }
    void Fill() {
        Add("C:\\Music\\Rock\\a.mp3");
        Add("C:\\Music\\Pop\\b.mp3", "Other", "Someone", 'b');
        MakeList("Mine", {});
        const int32_t shared = MakeList("Shared", {});
        m_Db->SetFavoriteLocation(TDbId(FavoriteViewId, shared, -1), DeviceLocation);
    }
    std::vector<std::string> Indexes() {
        return Column("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
    }
    bool BackupWritten() const {
        return std::filesystem::exists(DriveC() + "/db/music/Backup/Database.sqlite");
    }
};

}  // namespace

TEST_F(MusicDatabaseTest, IdentityTablesAndCategoryFields) {
    std::string s;
    m_Db->GetVersionString(s);
    EXPECT_EQ(s, "KivMediaDatabase-3.9999");
    m_Db->GetVersionFileName(s);
    EXPECT_EQ(s, "KivMediaDatabase.kiv");
    EXPECT_EQ(m_Db->Engine().DatabaseName(), "MUSIC");
    m_Db->GetName(TDbId(), s);
    EXPECT_EQ(s, "MusicDatabase");
    EXPECT_EQ(m_Db->Tables().size(), 26u) << "cursors of the eleven tables";
    for (const char* table :
         {"Musicfiles", "MusicFolders", "MusicRenameFolders", "MusicArtists", "MusicAlbums", "MusicYears",
          "MusicGenre", "MusicLetters", "MusicHidden", "MusicFavoriteMaster", "MusicFavoriteDetails"})
        EXPECT_TRUE(m_Db->Engine().TableExists(table)) << table;

    const std::pair<int32_t, const char*> fields[] = {{1, "FolderId"}, {2, "AlbumId"},  {3, "ArtistId"},
                                                      {4, "GenreId"},  {5, "LetterId"}, {6, "YearId"},
                                                      {8, "HiddenId"}};
    for (const auto& [view, name] : fields) {
        Platform::TField* field = m_Db->GetCategoryField(view, m_Db->MusicFiles());
        ASSERT_NE(field, nullptr) << view;
        EXPECT_EQ(field->FieldName(), name);
    }
    EXPECT_EQ(m_Db->GetCategoryField(7, m_Db->MusicFiles()), nullptr);
    EXPECT_EQ(m_Db->GetCategoryField(19, m_Db->MusicFiles()), nullptr);
}

TEST_F(MusicDatabaseUpgradeTest, ACurrentDatabaseRunsNoStatementAndPostsNothing) {
    Fill();
    m_Db->SetConnected(false);
    const auto before = Indexes();
    TProgressSink sink;
    Platform::TMessageWindow window;
    ASSERT_TRUE(window.Create(sink));
    m_Db->ProgressWindow = window.Handle();

    EXPECT_FALSE(m_Db->UpgradeOldDatabase(TDeviceMode::Pc));
    Platform::ProcessMessages();
    EXPECT_TRUE(sink.Percent.empty());
    EXPECT_EQ(Indexes(), before);
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Musicfiles"), std::vector<std::string>{"2"});
}

TEST_F(MusicDatabaseUpgradeTest, AnOldDatabaseGetsLinkColumnsLocationTypesAndABackup) {
    Fill();
    MakeOldLayout();
    std::filesystem::remove_all(DriveC() + "/db/music/Backup");
    TProgressSink sink;
    Platform::TMessageWindow window;
    ASSERT_TRUE(window.Create(sink));
    m_Db->ProgressWindow = window.Handle();

    EXPECT_TRUE(m_Db->UpgradeOldDatabase(TDeviceMode::Pc));
    Platform::ProcessMessages();
    EXPECT_EQ(sink.Percent, std::vector<int64_t>{0});
    EXPECT_EQ(Column("SELECT DISTINCT LGReferenceID FROM Musicfiles"), std::vector<std::string>{"-1"});
    EXPECT_EQ(Column("SELECT DISTINCT ColorFavCode || '/' || ColorFavDependency FROM Musicfiles"),
              std::vector<std::string>{"0/0"});
    for (const char* table :
         {"MusicArtists", "MusicAlbums", "MusicYears", "MusicGenre", "MusicLetters", "MusicFolders"})
        EXPECT_EQ(Column(std::string("SELECT DISTINCT LocationType FROM ") + table),
                  std::vector<std::string>{"1"})
            << table;
    EXPECT_EQ(Column("SELECT Name || '=' || LocationType FROM MusicFavoriteMaster ORDER BY Name"),
              (std::vector<std::string>{"Mine=1", "Shared=2"}));
    EXPECT_EQ(
        Column("SELECT COUNT(*) FROM pragma_table_info('MusicFavoriteDetails') WHERE name = 'ItemType'"),
        std::vector<std::string>{"1"});
    const auto indexes = Indexes();
    for (const char* index :
         {"MasterFileItemTypeIndex", "GenreArtistIndex", "GenreArtistAlbumIndex", "ArtistAlbumIndex"})
        EXPECT_TRUE(std::any_of(indexes.begin(), indexes.end(), [&](const std::string& n) {
            return n.find(index) != std::string::npos;
        })) << index;
    EXPECT_TRUE(BackupWritten());

    // Once is enough: the next start finds everything in place.
    EXPECT_FALSE(m_Db->UpgradeOldDatabase(TDeviceMode::Pc));
    EXPECT_TRUE(m_Db->OpenExistingDatabase()) << "the upgraded tables open";
}

TEST_F(MusicDatabaseUpgradeTest, OnTheMusicCentreCategoryLocationTypesWaitAndNoBackupIsTaken) {
    Fill();
    MakeOldLayout();
    std::filesystem::remove_all(DriveC() + "/db/music/Backup");

    EXPECT_TRUE(m_Db->UpgradeOldDatabase(TDeviceMode::Device));
    for (const char* table : {"MusicArtists", "MusicAlbums", "MusicFolders"})
        EXPECT_EQ(Column(std::string("SELECT DISTINCT LocationType FROM ") + table),
                  std::vector<std::string>{"NULL"})
            << table;
    EXPECT_EQ(Column("SELECT Name || '=' || LocationType FROM MusicFavoriteMaster ORDER BY Name"),
              (std::vector<std::string>{"Mine=1", "Shared=2"}));
    EXPECT_FALSE(BackupWritten());
}

TEST_F(MusicDatabaseUpgradeTest, AnotherVersionIsRecreatedBeforeAnythingElse) {
    Fill();
    m_Db->SetConnected(false);
    std::filesystem::remove_all(DriveC() + "/db/music/Backup");
    ASSERT_TRUE(m_Db->WriteVersion("KivMediaDatabase-3.0001"));

    EXPECT_FALSE(m_Db->UpgradeOldDatabase(TDeviceMode::Pc)) << "the new database has every column";
    std::string version;
    m_Db->ReadVersion(version);
    EXPECT_EQ(version, "KivMediaDatabase-3.9999-Open");
    EXPECT_EQ(Column("SELECT COUNT(*) FROM Musicfiles"), std::vector<std::string>{"0"});
}

TEST_F(MusicDatabaseTest, RecountDropsCategoriesOnlyLinkedCopiesUsed) {
    const int32_t pc = Add("C:\\Music\\a.mp3", "New", "Artist", 'a');
    const int32_t copy = Add("E:\\zq-share\\Music\\a.mp3", "Old", "Artist", 'a');
    ASSERT_EQ(Column(copy, "Location"), DeviceLocation);
    for (auto [row, other] : {std::pair{pc, copy}, std::pair{copy, pc}}) {
        auto* t = m_Db->FileRow(row);
        t->Edit();
        t->FieldByName("LGReferenceID")->SetAsInteger(other);
        t->Post();
    }
    const int64_t oldAlbum = Column(copy, "AlbumId");
    const int64_t newAlbum = Column(pc, "AlbumId");
    Hide(copy);
    const int64_t hiddenGroup = Column(copy, "HiddenId");
    ASSERT_GT(hiddenGroup, 0);

    m_Db->RecountCategoryRow("Album", "MusicAlbums", static_cast<int32_t>(oldAlbum));
    m_Db->RecountCategoryRow("Album", "MusicAlbums", static_cast<int32_t>(newAlbum));
    m_Db->RecountCategoryRow("Hidden", "MusicHidden", static_cast<int32_t>(hiddenGroup));
    EXPECT_EQ(Counts(m_Db->AlbumsTable(), oldAlbum), Missing) << "only the linked copy used it";
    EXPECT_EQ(Counts(m_Db->AlbumsTable(), newAlbum).RefCount, 1) << "the pair counts once";
    EXPECT_EQ(Column(copy, "AlbumId"), newAlbum) << "the copy follows its PC file";
    EXPECT_EQ(Column(copy, "HiddenId"), -1) << "visible again: its PC file is";
    m_Db->Activate(m_Db->HiddenTable(), "");
    EXPECT_FALSE(m_Db->HiddenTable()->FindKey({hiddenGroup}));
}

TEST_F(MusicDatabaseTest, TheLinkMigrationPairsCountsOnceAndReadsTheTolerance) {
    struct TCase {
        const char* What;
        bool Write;
        int32_t Stored;
        int32_t Expected;
    };
    const TCase cases[] = {{"missing", false, 0, 5},
                           {"stored", true, 7, 7},
                           {"above 100", true, 250, 100},
                           {"below 0", true, -3, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Platform::TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(TMusicDatabase::ToleranceKey, true));
        if (c.Write)
            registry.WriteInteger("SizeToleranceLimit", c.Stored);
        else
            registry.DeleteValue("SizeToleranceLimit");
        m_Db->SizeToleranceLimit = 42;
        m_Db->ModifyOldDatabase();
        EXPECT_EQ(m_Db->SizeToleranceLimit, c.Expected);
    }

    const int32_t pc = Add("C:\\Music\\Rock\\a.mp3", "Album", "Artist", 'x');
    const int32_t copy = Add("E:\\zq-share\\Music\\Rock\\a.mp3", "Album", "Artist", 'x');
    EXPECT_EQ(Album(pc).RefCount, 2) << "not linked yet: both count";
    m_Db->ModifyOldDatabase();
    EXPECT_EQ(Column(pc, "LGReferenceID"), copy);
    EXPECT_EQ(Column(copy, "LGReferenceID"), pc);
    EXPECT_EQ(Album(pc), (TCounts{1, 0, 3})) << "counted once, linked on both sides";
    EXPECT_EQ(Folder(copy).LocationType, LocationTypeDevice);
    EXPECT_EQ(Folder(pc).LocationType, LocationTypePc);
    std::string version;
    m_Db->ReadVersion(version);
    EXPECT_EQ(version, "KivMediaDatabase-3.9999-Open") << "still marked open while connected";
}
