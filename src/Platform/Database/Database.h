#pragma once
// The database component: one folder, one SQLite file in it ("Database.sqlite",
// WAL), connected and disconnected as a whole. Tables (TTable) and queries
// (TQuery) are bound to a connected database. Several database objects may be
// open on the same folder, in this process and in others; each has its own
// connection, and all of them see every committed change.
//
// Thread: a database object and the tables and queries bound to it are used by
// one thread at a time.
//
// Transactions: StartTransaction begins a write transaction (BEGIN IMMEDIATE,
// so a writer never fails half-way on a lock upgrade). A StartTransaction while
// one is active nests: it opens a savepoint that its Commit releases and its
// Rollback undoes, leaving the outer transaction running. LockTable of a table
// is a nested level of the same kind: it holds the database's write lock, so no
// other connection writes until UnlockTable. Waiting for another connection's
// lock is bounded (30 s), after which the statement fails with the engine's
// "database is locked" error.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Database/DatabaseError.h"
#include "Platform/Database/Schema.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Platform {

class TDataSet;
class TChangeLog;

class TDatabase {
public:
    TDatabase();
    virtual ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    // The file of a database folder.
    static constexpr const char* FileName = "Database.sqlite";

    // The folder (a native path); changing it disconnects.
    const std::string& Directory() const { return m_Directory; }
    void SetDirectory(const std::string& folder);
    // The name the suite gives the database ("MUSIC"); used in messages only.
    const std::string& DatabaseName() const { return m_DatabaseName; }
    void SetDatabaseName(const std::string& name) { m_DatabaseName = name; }

    // Opens the folder's file, creating it when missing; the folder must exist.
    void Open();
    // Rolls back an open transaction, closes every bound table and query.
    void Close();
    bool Connected() const { return m_Db != nullptr; }
    void SetConnected(bool value) { value ? Open() : Close(); }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_Depth > 0; }
    int TransactionDepth() const { return m_Depth; }

    bool TableExists(const std::string& tableName);
    std::vector<std::string> GetTableNames();
    // Drops a table and its indexes; raises when it does not exist.
    void DeleteTable(const std::string& tableName);

    // Copies a consistent snapshot of the whole database into folder/FileName
    // (written under a temporary name, then renamed), while other connections
    // may go on writing. The folder is created when missing.
    void Backup(const std::string& folder);
    // PRAGMA quick_check of the connected file: True when it reports "ok".
    bool CheckIntegrity();
    // Opens folder/FileName read-only and checks it; False when the file is
    // missing, is no database or fails the check.
    static bool VerifyFolder(const std::string& folder);

    // --- for the tables and queries of this layer ---
    sqlite3* Handle();  // raises when not connected
    // A prepared statement for sql, reset and with its bindings cleared. The
    // statement stays owned by the database; users reset it when done (TStmt).
    sqlite3_stmt* Prepare(const std::string& sql);
    void Exec(const std::string& sql);
    [[noreturn]] void RaiseError(const std::string& context);
    TTableSchema ReadSchema(const std::string& tableName);
    // Change counters shared by every database object of this process on the
    // same file: cursors compare them to know whether their rows are current.
    // A stamp is the table's counter plus the file's epoch (bumped by every
    // rollback); the pointers stay valid while this database object lives.
    struct TChangeCell;
    TChangeCell* ChangeCellOf(const std::string& tableName);
    static uint64_t Stamp(const TChangeCell* cell);
    static void NoteChange(TChangeCell* cell);
    void NoteChange(const std::string& tableName) { NoteChange(ChangeCellOf(tableName)); }
    void NoteChangeAll();

    void Attach(TDataSet* dataSet) { m_DataSets.insert(dataSet); }
    void Detach(TDataSet* dataSet) { m_DataSets.erase(dataSet); }

protected:
    std::string m_Directory;
    std::string m_DatabaseName;

private:
    void FinalizeStatements();
    std::string FilePath() const;

    sqlite3* m_Db = nullptr;
    int m_Depth = 0;
    std::unordered_map<std::string, sqlite3_stmt*> m_Statements;
    std::set<TDataSet*> m_DataSets;
    std::shared_ptr<TChangeLog> m_ChangeLog;
};

}  // namespace Platform
