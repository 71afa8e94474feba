#include "MediaLibrary/DatabaseClass.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "ChildProcess.h"
#include "KivMediaCommunication/KivException.h"
#include "KivTest.h"
#include "Peer/TestDatabase.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Classes/Strings.h"
#include "Platform/Database/TextCompare.h"
#include "Platform/System/DriveTable.h"

namespace fs = std::filesystem;

namespace {

struct TFreeDatabase {
    void operator()(TTestDatabase* db) const { TObject::Free(db); }
};
using TDatabasePtr = std::unique_ptr<TTestDatabase, TFreeDatabase>;

TDatabasePtr NewDatabase() {
    return TDatabasePtr(TDatabaseClass::Create<TTestDatabase>(nullptr));
}

// PRAGMA integrity_check of a folder's database file, read-only.
std::string IntegrityCheck(const std::string& nativeFolder) {
    sqlite3* db = nullptr;
    std::string result = "<cannot open>";
    const std::string path = nativeFolder + "/" + Platform::TDatabase::FileName;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The indexes on names are ordered by the engine's comparison.
        sqlite3_create_collation_v2(
            db, "KIVTEXT", SQLITE_UTF8, nullptr,
            [](void*, int n1, const void* p1, int n2, const void* p2) {
                return Platform::DatabaseCompareText(
                    std::string_view(static_cast<const char*>(p1), static_cast<size_t>(n1)),
                    std::string_view(static_cast<const char*>(p2), static_cast<size_t>(n2)));
            },
            nullptr);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

// Overwrites the start of a file, where the engine's header lives.
void Damage(const std::string& path) {
    std::string bytes = KivTestSupport::ReadFile(path);
    ASSERT_GT(bytes.size(), 512u) << path;
    for (size_t i = 0; i < 512; ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
    KivTestSupport::WriteFile(path, bytes);
}

void DropTable(const std::string& nativeFolder, const std::string& table) {
    Platform::TDatabase db;
    db.SetDirectory(nativeFolder);
    db.Open();
    db.DeleteTable(table);
}

class DatabaseClassTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        m_Db = NewDatabase();
    }
    void TearDown() override {
        m_Db.reset();
        KivTest::TearDown();
    }

public:
    // A database folder "C:\db\<name>\" and its native form.
    std::string Folder(const std::string& name) const { return "C:\\db\\" + name + "\\"; }
    std::string Native(const std::string& name) const { return DriveC() + "/db/" + name; }
    std::string VersionFile(const std::string& name) const {
        return Native(name) + "/" + TTestDatabase::VersionFile;
    }
    std::string BackupFile(const std::string& name) const {
        return Native(name) + "/Backup/" + Platform::TDatabase::FileName;
    }

    // A fresh database in folder name, connected.
    void Build(TTestDatabase& db, const std::string& name) {
        fs::create_directories(Native(name));
        db.SetDirectory(Folder(name));
        ASSERT_TRUE(db.RecreateDatabase());
        ASSERT_TRUE(db.IsConnected());
    }

    TDatabasePtr m_Db;
};

TEST_F(DatabaseClassTest, VersionFileCarriesTheOpenMarkExactlyWhileConnected) {
    int opened = 0, closed = 0;
    struct TCounter : TObject {
        int* Count;
        void Fire(TObject*) { ++*Count; }
    } onOpened, onClosed;
    onOpened.Count = &opened;
    onClosed.Count = &closed;
    m_Db->OnOpened = TNotifyEvent::Bind(&onOpened, &TCounter::Fire);
    m_Db->OnClosed = TNotifyEvent::Bind(&onClosed, &TCounter::Fire);

    Build(*m_Db, "music");
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0-Open");
    m_Db->SetConnected(false);
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0");
    EXPECT_GE(opened, 1);
    EXPECT_EQ(opened, closed);

    // Opening an existing database: connected, tables closed again.
    ASSERT_TRUE(m_Db->OpenExistingDatabase());
    EXPECT_TRUE(m_Db->IsConnected());
    EXPECT_FALSE(m_Db->Files->Active());
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0-Open");
    m_Db->SetConnected(false);

    // A process that ended without disconnecting left the mark behind.
    KivTestSupport::WriteFile(VersionFile("music"), "KivTestDb 1.0-Open");
    EXPECT_FALSE(m_Db->OpenExistingDatabase());
    EXPECT_FALSE(m_Db->IsConnected());
    try {
        m_Db->SetConnected(true);
        FAIL() << "connected with a leftover open mark";
    } catch (const EKivFatal& e) {
        EXPECT_EQ(e.Message(), "Failed to load database version");
    }
    EXPECT_FALSE(m_Db->IsConnected());
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0-Open");
}

TEST_F(DatabaseClassTest, TablesExistAfterCreationAndAPlainDeleteStillTakesTheMarkAway) {
    EXPECT_EQ(m_Db->Tables().size(), 2u);
    ASSERT_NE(m_Db->Files, nullptr);
    {
        std::unique_ptr<TTestDatabase> db(TDatabaseClass::Create<TTestDatabase>(nullptr));
        Build(*db, "music");
        EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0-Open");
    }
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0");
    m_Db->SetDirectory(Folder("music"));
    EXPECT_TRUE(m_Db->OpenExistingDatabase());
}

TEST_F(DatabaseClassTest, AFailedEngineConnectAbortsSilentlyAndTakesTheMarkBack) {
    Build(*m_Db, "music");
    m_Db->SetConnected(false);
    Damage(Native("music") + "/" + Platform::TDatabase::FileName);
    EXPECT_THROW(m_Db->SetConnected(true), EAbort);
    EXPECT_FALSE(m_Db->IsConnected());
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0");
    EXPECT_FALSE(m_Db->OpenExistingDatabase());
}

TEST_F(DatabaseClassTest, SetDirectoryKeepsTheConnectionOnlyForTheSameText) {
    Build(*m_Db, "music");
    EXPECT_EQ(m_Db->Directory(), Folder("music"));

    m_Db->SetDirectory(Folder("music"));
    EXPECT_TRUE(m_Db->IsConnected());

    // Without the trailing backslash the text differs: disconnect, same folder.
    m_Db->SetDirectory("C:\\db\\music");
    EXPECT_FALSE(m_Db->IsConnected());
    EXPECT_EQ(m_Db->Directory(), Folder("music"));
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0");

    ASSERT_TRUE(m_Db->OpenExistingDatabase());
    m_Db->SetDirectory(Folder("other"));
    EXPECT_FALSE(m_Db->IsConnected());
    EXPECT_EQ(m_Db->Directory(), Folder("other"));
    EXPECT_EQ(fs::path(m_Db->Engine().Directory()), fs::path(Native("other") + "/"));
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0");
}

TEST_F(DatabaseClassTest, ChildrenAndNamesDispatchByTheShapeOfTheId) {
    struct TCase {
        TDbId Id;
        const char* Plain;  // GetChildren, "" = False
        const char* Ex;     // GetChildrenEx
        const char* Name;   // GetName
    };
    const TCase cases[] = {
        {TDbId(), "GetViewList", "GetViewList", ""},
        {TDbId(3, -1, -1), "GetGroupList", "GetGroupListEx", "view 3"},
        {TDbId(3, 5, -1), "GetFileList", "GetGroupFileListEx", "group 5"},
        {TDbId(3, 5, 8, 2), "GetFileList", "GetGroupFileListEx", "file 8"},
        {TDbId(3, 5, 8, 3), "GetFileList", "GetGroupFileListEx", "file 8"},
        {TDbId(3, 5, 8, 4), "GetFileList", "GetGroupFileListEx", "file 8"},
        {TDbId(3, 5, 8, 1), "GetFileEntry", "GetFileEntry", "file 8"},
        {TDbId(3, 5, 8, 5), "GetFileEntry", "GetFileEntry", "file 8"},
        {TDbId(-1, 5, -1), "", "", ""},
        {TDbId(3, -1, 8), "", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Plain) + " / " + c.Ex);
        TDbIdList list;
        list.AddItem(9, 9, 9, "stale", "", 0, 0);
        m_Db->LastCall.clear();
        EXPECT_EQ(m_Db->GetChildren(c.Id, list), *c.Plain != '\0');
        EXPECT_EQ(m_Db->LastCall, c.Plain);
        EXPECT_EQ(list.Count(), *c.Plain ? 1 : 0);  // cleared first
        EXPECT_EQ(m_Db->HasChildren(c.Id), *c.Plain != '\0');

        m_Db->LastCall.clear();
        EXPECT_EQ(m_Db->GetChildrenEx(c.Id, list, 42), *c.Ex != '\0');
        EXPECT_EQ(m_Db->LastCall, c.Ex);
        if (std::string(c.Ex).find("Ex") != std::string::npos) {
            EXPECT_EQ(m_Db->LastExtra, 42);
        }

        std::string name = "stale";
        m_Db->GetName(c.Id, name);
        EXPECT_EQ(name, c.Name);
    }
}

// One row per state of backup and live database, each in its own folder: what
// VerifyBackup says, whether the live database opens, and what the rebuild
// leaves. Every database starts with 10 rows in the backup and 15 live.
TEST_F(DatabaseClassTest, RebuildRestoresTheLastGoodCopyAndDropsOnlyBadBackups) {
    struct TCase {
        const char* Name;
        std::function<void(DatabaseClassTest& t, const std::string& folder)> Spoil;
        bool BackupVerifies;
        bool LiveOpens;
        int RowsAfterRebuild;  // -1: no rebuild
        bool BackupAfter;
    };
    auto version = [](const std::string& path, const char* text) { KivTestSupport::WriteFile(path, text); };
    const TCase cases[] = {
        {"untouched", [](DatabaseClassTest&, const std::string&) {}, true, true, -1, true},
        {"backup and live of another version",
         [&](DatabaseClassTest& t, const std::string& f) {
             version(t.Native(f) + "/Backup/" + TTestDatabase::VersionFile, "KivTestDb 0.9");
             version(t.VersionFile(f), "KivTestDb 0.9");
         },
         false, false, 0, false},
        {"live left open, backup verifies",
         [&](DatabaseClassTest& t, const std::string& f) { version(t.VersionFile(f), "KivTestDb 1.0-Open"); },
         true, false, 10, true},
        {"damaged backup, live left open: the live copy is kept",
         [&](DatabaseClassTest& t, const std::string& f) {
             Damage(t.BackupFile(f));
             version(t.VersionFile(f), "KivTestDb 1.0-Open");
         },
         false, false, 15, true},
        {"damaged backup and damaged live",
         [](DatabaseClassTest& t, const std::string& f) {
             Damage(t.BackupFile(f));
             Damage(t.Native(f) + "/" + Platform::TDatabase::FileName);
         },
         false, false, 0, false},
        {"backup missing a table, live of another version",
         [&](DatabaseClassTest& t, const std::string& f) {
             DropTable(t.Native(f) + "/Backup", "MusicFolders");
             version(t.VersionFile(f), "KivTestDb 0.9");
         },
         false, false, 0, false},
        {"a live table fails to open: the backup stays and is restored",
         [](DatabaseClassTest& t, const std::string& f) { DropTable(t.Native(f), "MusicFolders"); }, true,
         false, 10, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = "case" + std::to_string(n++);
        TDatabasePtr db = NewDatabase();
        Build(*db, name);
        db->AddRows("b", 10);
        db->CreateBackup();
        ASSERT_TRUE(db->VerifyBackup());
        db->AddRows("l", 5);
        db->SetConnected(false);
        c.Spoil(*this, name);

        EXPECT_EQ(db->VerifyBackup(), c.BackupVerifies);
        EXPECT_EQ(db->OpenExistingDatabase(), c.LiveOpens);
        // A failed open never takes the backup with it.
        EXPECT_TRUE(fs::exists(BackupFile(name)));
        if (c.RowsAfterRebuild >= 0) {
            ASSERT_TRUE(db->RecreateDatabase());
            EXPECT_TRUE(db->IsConnected());
            EXPECT_EQ(db->RowCount(), c.RowsAfterRebuild);
            EXPECT_EQ(fs::exists(BackupFile(name)), c.BackupAfter);
            if (c.BackupAfter) {
                EXPECT_TRUE(db->VerifyBackup());
            }
            db->SetConnected(false);
        }
        EXPECT_EQ(IntegrityCheck(Native(name)), "ok");
    }
}

TEST_F(DatabaseClassTest, RestoreNeedsTheCurrentVersionAndADisconnectedDatabase) {
    Build(*m_Db, "music");
    m_Db->AddRows("b", 4);
    m_Db->CreateBackup();
    m_Db->AddRows("l", 3);
    EXPECT_FALSE(m_Db->RestoreBackup());  // connected
    m_Db->SetConnected(false);

    m_Db->OwnVersion = "KivTestDb 2.0";
    EXPECT_FALSE(m_Db->VerifyBackup());
    EXPECT_FALSE(m_Db->RestoreBackup());
    m_Db->OwnVersion = TTestDatabase::Version;

    // A stale write-ahead log beside the live file must not survive the restore.
    KivTestSupport::WriteFile(Native("music") + "/Database.sqlite-wal", "stale");
    ASSERT_TRUE(m_Db->RestoreBackup());
    EXPECT_FALSE(fs::exists(Native("music") + "/Database.sqlite-wal"));
    ASSERT_TRUE(m_Db->OpenExistingDatabase());
    EXPECT_EQ(m_Db->RowCount(), 4);
}

TEST_F(DatabaseClassTest, VersionFileWritesReplaceWholeOrLeaveTheOldFile) {
    Build(*m_Db, "music");
    m_Db->SetConnected(false);
    // Every temporary name the writer tries is taken: no new file can be made
    // in the folder, as in a full or read-only one.
    Platform::SetTempNameSource([] { return std::string("taken"); });
    fs::create_directories(Native("music") + "/" + TTestDatabase::VersionFile + ".kivtaken.tmp");
    EXPECT_FALSE(m_Db->WriteVersionFile("KivTestDb 9", Folder("music")));
    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0");
    try {
        m_Db->SetConnected(true);
        FAIL() << "connected without the open mark";
    } catch (const EKivFatal& e) {
        EXPECT_EQ(e.Message(), "Failed to save database version");
    }
    EXPECT_FALSE(m_Db->IsConnected());
    Platform::SetTempNameSource({});

    // A folder that is a file cannot be created.
    KivTestSupport::WriteFile(Native("music") + "/blocked", "x");
    EXPECT_FALSE(m_Db->WriteVersionFile("KivTestDb 1.0", "C:\\db\\music\\blocked\\sub"));

    // Missing folders are made; the text is stored without a line end.
    EXPECT_TRUE(m_Db->WriteVersionFile("KivTestDb 1.0", "C:\\db\\music\\a\\b"));
    EXPECT_EQ(KivTestSupport::ReadFile(Native("music") + "/a/b/" + TTestDatabase::VersionFile),
              "KivTestDb 1.0");
    std::string read;
    m_Db->ReadVersionFile("C:\\db\\music\\a\\b", read);
    EXPECT_EQ(read, "KivTestDb 1.0");
    m_Db->ReadVersionFile("C:\\db\\nowhere", read);
    EXPECT_EQ(read, "");
}

TEST_F(DatabaseClassTest, AFailedBackupLeavesThePreviousOne) {
    Build(*m_Db, "music");
    m_Db->AddRows("b", 6);
    m_Db->CreateBackup();
    const std::string before = KivTestSupport::ReadFile(BackupFile("music"));
    m_Db->AddRows("l", 6);
    // The snapshot's temporary file cannot be made (a planted folder at the
    // name it would take).
    Platform::SetTempNameSource([] { return std::string("taken"); });
    for (const char* suffix : {".tmp", ".kivtaken.tmp"}) {
        fs::create_directories(BackupFile("music") + suffix + "/x");
    }
    m_Db->CreateBackup();
    Platform::SetTempNameSource({});
    EXPECT_EQ(KivTestSupport::ReadFile(BackupFile("music")), before);
    EXPECT_TRUE(m_Db->VerifyBackup());

    // Without a connection the backup is taken from the file itself.
    m_Db->SetConnected(false);
    for (const char* suffix : {".tmp", ".kivtaken.tmp"}) fs::remove_all(BackupFile("music") + suffix);
    m_Db->CreateBackup();
    ASSERT_TRUE(m_Db->VerifyBackup());
    ASSERT_TRUE(m_Db->RestoreBackup());
    ASSERT_TRUE(m_Db->OpenExistingDatabase());
    EXPECT_EQ(m_Db->RowCount(), 12);
}

TEST_F(DatabaseClassTest, TheResetRemovesTheDatabaseFilesAndKeepsTheBackup) {
    Build(*m_Db, "music");
    m_Db->AddRows("b", 3);
    m_Db->CreateBackup();
    ASSERT_TRUE(fs::exists(Native("music") + "/Database.sqlite-wal"));
    ASSERT_TRUE(m_Db->DeleteDatabaseFiles());
    EXPECT_FALSE(m_Db->IsConnected());
    for (const char* file :
         {TTestDatabase::VersionFile, "Database.sqlite", "Database.sqlite-wal", "Database.sqlite-shm"})
        EXPECT_FALSE(fs::exists(Native("music") + "/" + file)) << file;
    EXPECT_TRUE(m_Db->VerifyBackup());
    ASSERT_NE(m_Db->Files, nullptr);  // table objects made anew
    EXPECT_EQ(m_Db->Tables().size(), 2u);
}

// A peer holds the database open in the middle of a transaction and is killed:
// the open mark stays, and the next open rebuilds from the last backup.
TEST_F(DatabaseClassTest, AKilledHolderLeavesTheMarkAndTheRebuildRestoresTheBackup) {
    fs::create_directories(Native("music"));
    KivTestSupport::TChildProcess peer({KIV_DATABASE_PEER, Folder("music"), "20", "7"});
    ASSERT_EQ(peer.ReadLine(), "holding");
    peer.Kill();

    EXPECT_EQ(KivTestSupport::ReadFile(VersionFile("music")), "KivTestDb 1.0-Open");
    m_Db->SetDirectory(Folder("music"));
    EXPECT_FALSE(m_Db->OpenExistingDatabase());
    ASSERT_TRUE(m_Db->RecreateDatabase());
    EXPECT_EQ(m_Db->RowCount(), 20);
    EXPECT_TRUE(m_Db->Engine().CheckIntegrity());
    m_Db->SetConnected(false);
    EXPECT_EQ(IntegrityCheck(Native("music")), "ok");
    EXPECT_TRUE(m_Db->OpenExistingDatabase());
}

TEST(DatabaseClassHelpers, SortsAndByteOrder) {
    TMusicFileRecords records(5);
    const char* paths[] = {"c:\\b\\x.mp3", "", "C:\\A\\y.mp3", "C:\\b\\X.mp3", "c:\\a\\Ä.mp3"};
    for (int i = 0; i < 5; ++i) {
        records[static_cast<size_t>(i)].FileId = i;
        records[static_cast<size_t>(i)].Path = paths[i];
    }
    TMusicFileRecords sorted;
    SortFileRecords(records, sorted);
    std::vector<int> order;
    for (const auto& r : sorted) order.push_back(r.FileId);
    EXPECT_EQ(order, (std::vector<int>{1, 4, 2, 0, 3}));  // equal paths keep their order
    EXPECT_EQ(records[0].FileId, 0);                      // the source is left alone

    TStringList list;
    list.SetCaseSensitive(true);
    for (const char* s : {"beta", "Alpha", "älter", "Zulu"}) list.Add(s);
    SortStringList(list);
    EXPECT_EQ(list.GetCommaText(), "Alpha,älter,beta,Zulu");

    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ReverseBytes4(bytes);
    ReverseBytes2(bytes + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{4, 3, 2, 1, 6, 5}));
}

}  // namespace
