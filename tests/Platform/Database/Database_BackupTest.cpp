#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DbFixture.h"
#include "Platform/Classes/SafeFile.h"

namespace {

class BackupTest : public DbTest {};

TEST_F(BackupTest, CopyTakenWhileAnotherConnectionWritesIsConsistent) {
    CreateFiles();
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<int> batches{0};
    std::string error;
    // The writer commits batches of 10 rows from its own database object, so
    // any consistent snapshot holds a multiple of 10 rows.
    std::thread writer([&] {
        try {
            TDatabase db;
            db.SetDirectory(m_Folder);
            db.Open();
            TTable t(&db);
            t.SetTableName("Files");
            t.Open();
            while (!stop && batches < 5000) {
                db.StartTransaction();
                for (int i = 0; i < 10; ++i) AddFile(t, "w" + std::to_string(batches * 10 + i), i);
                db.Commit();
                ++batches;
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        finished = true;
    });
    auto waitFor = [&](int count) {
        while (batches < count && !finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    waitFor(20);
    const std::string backupFolder = Root() + "/data/db/Backup";
    m_Db.Backup(backupFolder);
    m_Db.Backup(backupFolder);  // a second copy replaces the first
    const int during = batches;
    waitFor(during + 3);  // the writer goes on after the copy
    stop = true;
    writer.join();
    ASSERT_EQ(error, "");
    ASSERT_GE(batches.load(), during + 3);

    EXPECT_TRUE(TDatabase::VerifyFolder(backupFolder));
    TDatabase copy;
    copy.SetDirectory(backupFolder);
    copy.Open();
    EXPECT_TRUE(copy.CheckIntegrity());
    TTable t(&copy);
    t.SetTableName("Files");
    t.SetIndexName("PathIndex");
    t.Open();
    int rows = t.RecordCount();
    EXPECT_GT(rows, 0);
    EXPECT_EQ(rows % 10, 0);
    EXPECT_LE(rows, batches * 10);
    int walked = static_cast<int>(Walk(t, "Path").size());  // the index agrees with the rows
    EXPECT_EQ(walked, rows);
}

TEST_F(BackupTest, DamagedOrMissingFilesFailTheCheck) {
    CreateFiles();
    {
        TTable t(&m_Db);
        t.SetTableName("Files");
        t.Open();
        m_Db.StartTransaction();
        for (int i = 0; i < 2000; ++i)
            AddFile(t, "some longer path to fill pages " + std::to_string(i), i % 5);
        m_Db.Commit();
    }
    const std::string backupFolder = Root() + "/backup";
    m_Db.Backup(backupFolder);
    ASSERT_TRUE(TDatabase::VerifyFolder(backupFolder));
    EXPECT_TRUE(m_Db.CheckIntegrity());

    const std::string file = backupFolder + "/" + TDatabase::FileName;
    std::string bytes = KivTestSupport::ReadFile(file);
    ASSERT_GT(bytes.size(), 40000u);
    for (size_t i = 8192; i < 40000; i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    KivTestSupport::WriteFile(file, bytes);
    EXPECT_FALSE(TDatabase::VerifyFolder(backupFolder));

    KivTestSupport::WriteFile(file, "this is no database at all, just text that is long enough........");
    EXPECT_FALSE(TDatabase::VerifyFolder(backupFolder));
    EXPECT_FALSE(TDatabase::VerifyFolder(Root() + "/nowhere"));

    TDatabase broken;
    broken.SetDirectory(backupFolder);
    EXPECT_THROW(broken.Open(), EKivDatabaseError);
    TDatabase missing;
    missing.SetDirectory(Root() + "/nowhere");
    EXPECT_THROW(missing.Open(), EKivDatabaseError);
}

TEST_F(BackupTest, TheCopyNeverFollowsALinkPlantedAtItsTemporaryName) {
    CreateFiles();
    const std::string backupFolder = Root() + "/backup";
    const std::string target = backupFolder + "/" + TDatabase::FileName;
    const std::string victim = Root() + "/victim";
    KivTestSupport::WriteFile(victim, "precious");
    std::filesystem::create_directories(backupFolder);
    for (const char* name : {".tmp", ".kivfirst0.tmp"})
        std::filesystem::create_symlink(victim, target + name);
    Platform::SetTempNameSource([n = 0]() mutable { return "first" + std::to_string(n++); });
    m_Db.Backup(backupFolder);
    Platform::SetTempNameSource({});
    EXPECT_EQ(KivTestSupport::ReadFile(victim), "precious");
    for (const auto& e : std::filesystem::directory_iterator(backupFolder)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == TDatabase::FileName || std::filesystem::is_symlink(e.symlink_status())) << name;
    }
    EXPECT_TRUE(TDatabase::VerifyFolder(backupFolder));
}

TEST_F(BackupTest, LockTableKeepsOtherWritersOutUntilUnlocked) {
    CreateFiles();
    TTable t(&m_Db);
    t.SetTableName("Files");
    t.Open();
    t.LockTable();
    std::atomic<bool> written{false};
    std::string error;
    std::thread other([&] {
        try {
            TDatabase db;
            db.SetDirectory(m_Folder);
            db.Open();
            TTable o(&db);
            o.SetTableName("Files");
            o.Open();
            AddFile(o, "from the other", 1);
            written = true;
        } catch (const std::exception& e) {
            error = e.what();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(written.load());
    AddFile(t, "mine", 1);  // the lock holder writes freely
    t.UnlockTable();
    other.join();
    EXPECT_EQ(error, "");
    EXPECT_TRUE(written.load());
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_FALSE(m_Db.InTransaction());
}

TEST_F(BackupTest, TablesAreCreatedListedAndDeleted) {
    CreateFiles();
    EXPECT_TRUE(m_Db.TableExists("FILES"));
    EXPECT_THROW(CreateFiles(), EKivDatabaseError);  // already there
    TTable t(&m_Db);
    t.SetTableName("Files");
    t.Open();
    AddFile(t, "x", 1);
    m_Db.Close();  // closes the table too
    EXPECT_FALSE(t.Active());
    m_Db.Open();
    t.Open();
    EXPECT_EQ(t.RecordCount(), 1);
    t.DeleteTable();
    EXPECT_FALSE(t.Exists());
    EXPECT_EQ(m_Db.GetTableNames(), std::vector<std::string>{});
    EXPECT_THROW(t.Open(), EKivDatabaseError);

    // A failing definition leaves nothing behind.
    TTable bad(&m_Db);
    bad.SetTableName("Bad");
    bad.FieldDefs().Add("A", TFieldType::ftInteger);
    bad.IndexDefs().Add("X", "Missing", 0);
    EXPECT_THROW(bad.CreateTable(), EKivDatabaseError);
    EXPECT_FALSE(m_Db.TableExists("Bad"));
}

TEST_F(BackupTest, ATableOutlivingItsDatabaseIsSafe) {
    CreateFiles();
    auto db = std::make_unique<TDatabase>();
    db->SetDirectory(m_Folder);
    db->Open();
    TTable t(db.get());
    t.SetTableName("Files");
    t.Open();
    db.reset();
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.Database(), nullptr);
    EXPECT_THROW(t.Open(), EKivDatabaseError);
}

}  // namespace
