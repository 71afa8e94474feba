#include "Platform/Database/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>

#include "Platform/Classes/SafeFile.h"
#include "Platform/Database/DataSet.h"
#include "Platform/Database/Statement.h"
#include "Platform/Database/TextCompare.h"
#include "Platform/System/Clock.h"

namespace fs = std::filesystem;

namespace Platform {

bool EKivDatabaseError::IsKeyViolation() const noexcept {
    return m_ErrorCode == SQLITE_CONSTRAINT_UNIQUE || m_ErrorCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

struct TDatabase::TChangeCell {
    std::atomic<uint64_t> Count{0};
    std::atomic<uint64_t>* Epoch = nullptr;
};

// Change counters of one database file, shared by every database object of the
// process that has it open. Cells are never removed while the log lives.
class TChangeLog {
public:
    std::mutex Lock;
    std::atomic<uint64_t> Epoch{0};
    std::map<std::string, std::unique_ptr<TDatabase::TChangeCell>> Cells;  // key: lower-case table name

    static std::shared_ptr<TChangeLog> For(const std::string& path) {
        static std::mutex registryLock;
        static std::map<std::string, std::weak_ptr<TChangeLog>> registry;
        std::lock_guard<std::mutex> guard(registryLock);
        for (auto it = registry.begin(); it != registry.end();) {
            if (it->second.expired())
                it = registry.erase(it);
            else
                ++it;
        }
        std::shared_ptr<TChangeLog> log = registry[path].lock();
        if (!log) {
            log = std::make_shared<TChangeLog>();
            registry[path] = log;
        }
        return log;
    }
};

namespace {

constexpr int BusyTimeoutMs = 30000;

int CompareKivText(void*, int n1, const void* p1, int n2, const void* p2) {
    return DatabaseCompareText(std::string_view(static_cast<const char*>(p1), static_cast<size_t>(n1)),
                               std::string_view(static_cast<const char*>(p2), static_cast<size_t>(n2)));
}

std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

void RegisterCollation(sqlite3* db) {
    sqlite3_create_collation_v2(db, "KIVTEXT", SQLITE_UTF8, nullptr, CompareKivText, nullptr);
}

struct TSqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using TSqlitePtr = std::unique_ptr<sqlite3, TSqliteCloser>;

TFieldType ParseDeclaredType(const std::string& declared, bool pk, int& size) {
    std::string t;
    for (char c : declared) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size = 0;
    size_t open = t.find('(');
    if (open != std::string::npos) {
        try {
            size = std::stoi(t.substr(open + 1));
        } catch (...) {
            size = 0;
        }
        t = t.substr(0, open);
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t == "INTEGER" && pk)
        return TFieldType::ftAutoInc;
    if (t == "BOOLEAN" || t == "BOOL")
        return TFieldType::ftBoolean;
    if (t == "DATETIME" || t == "TIMESTAMP")
        return TFieldType::ftDateTime;
    if (t == "BLOB" || t == "BYTES" || t == "VARBYTES")
        return TFieldType::ftBytes;
    if (t.find("CHAR") != std::string::npos || t.find("TEXT") != std::string::npos)
        return TFieldType::ftString;
    return TFieldType::ftInteger;
}

}  // namespace

TDatabase::TDatabase() = default;

TDatabase::~TDatabase() {
    Close();
    for (TDataSet* ds : std::vector<TDataSet*>(m_DataSets.begin(), m_DataSets.end())) ds->DatabaseGone();
}

void TDatabase::SetDirectory(const std::string& folder) {
    if (folder == m_Directory)
        return;
    Close();
    m_Directory = folder;
}

std::string TDatabase::FilePath() const {
    return (fs::path(m_Directory) / FileName).string();
}

void TDatabase::Open() {
    if (m_Db)
        return;
    std::error_code ec;
    if (m_Directory.empty() || !fs::is_directory(m_Directory, ec))
        throw EKivDatabaseError("The database folder '" + m_Directory + "' does not exist");
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(FilePath().c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    TSqlitePtr db(raw);
    if (rc != SQLITE_OK) {
        std::string msg = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        throw EKivDatabaseError("Cannot open the database in '" + m_Directory + "': " + msg, rc);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, BusyTimeoutMs);
    RegisterCollation(raw);
    // WAL keeps readers and one writer apart without blocking; NORMAL sync in
    // WAL mode may lose the last commits on power loss but never corrupts.
    const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    char* err = nullptr;
    if (sqlite3_exec(raw, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "setup failed";
        sqlite3_free(err);
        throw EKivDatabaseError("Cannot open the database in '" + m_Directory + "': " + msg,
                                sqlite3_extended_errcode(raw));
    }
    // Reading the schema now turns a damaged or foreign file into an error at
    // connect time rather than at the first table.
    if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unreadable";
        sqlite3_free(err);
        throw EKivDatabaseError("Cannot open the database in '" + m_Directory + "': " + msg,
                                sqlite3_extended_errcode(raw));
    }
    std::error_code ec2;
    fs::path canonical = fs::weakly_canonical(FilePath(), ec2);
    m_ChangeLog = TChangeLog::For(ec2 ? FilePath() : canonical.string());
    m_Db = db.release();
    m_Depth = 0;
}

void TDatabase::Close() {
    if (!m_Db)
        return;
    for (TDataSet* ds : std::vector<TDataSet*>(m_DataSets.begin(), m_DataSets.end())) {
        try {
            ds->DatabaseClosing();
        } catch (...) {
            // Closing a data set must not keep the database open.
        }
    }
    if (m_Depth > 0 && !sqlite3_get_autocommit(m_Db)) {
        sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
        NoteChangeAll();
    }
    m_Depth = 0;
    FinalizeStatements();
    sqlite3_close_v2(m_Db);
    m_Db = nullptr;
}

void TDatabase::FinalizeStatements() {
    for (auto& entry : m_Statements) sqlite3_finalize(entry.second);
    m_Statements.clear();
}

sqlite3* TDatabase::Handle() {
    if (!m_Db)
        throw EKivDatabaseError("Database '" + m_DatabaseName + "' is not connected");
    return m_Db;
}

sqlite3_stmt* TDatabase::Prepare(const std::string& sql) {
    sqlite3* db = Handle();
    auto it = m_Statements.find(sql);
    if (it != m_Statements.end())
        return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        RaiseError("Prepare");
    }
    // Statements are few and keyed by their text; the cache is bounded by the
    // shapes the tables and queries generate, with a guard for unusual loads.
    if (m_Statements.size() > 512)
        FinalizeStatements();
    m_Statements.emplace(sql, stmt);
    return stmt;
}

void TDatabase::Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(Handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "failed";
        sqlite3_free(err);
        throw EKivDatabaseError(msg, sqlite3_extended_errcode(m_Db));
    }
}

void TDatabase::RaiseError(const std::string& context) {
    (void)context;
    if (!m_Db)
        throw EKivDatabaseError("Database is not connected");
    throw EKivDatabaseError(sqlite3_errmsg(m_Db), sqlite3_extended_errcode(m_Db));
}

void TDatabase::StartTransaction() {
    if (m_Depth == 0)
        Exec("BEGIN IMMEDIATE");
    else
        Exec("SAVEPOINT kiv" + std::to_string(m_Depth));
    ++m_Depth;
}

void TDatabase::Commit() {
    Handle();
    if (m_Depth == 0)
        throw EKivDatabaseError("No transaction is active");
    if (sqlite3_get_autocommit(m_Db)) {
        // The engine already ended the transaction (it rolls back by itself
        // after some I/O errors); what it held is gone.
        m_Depth = 0;
        NoteChangeAll();
        throw EKivDatabaseError("The transaction was rolled back by the engine");
    }
    if (m_Depth == 1)
        Exec("COMMIT");
    else
        Exec("RELEASE kiv" + std::to_string(m_Depth - 1));
    --m_Depth;
}

void TDatabase::Rollback() {
    Handle();
    if (m_Depth == 0)
        throw EKivDatabaseError("No transaction is active");
    NoteChangeAll();
    if (sqlite3_get_autocommit(m_Db)) {
        m_Depth = 0;
        return;
    }
    if (m_Depth == 1) {
        Exec("ROLLBACK");
    } else {
        std::string name = "kiv" + std::to_string(m_Depth - 1);
        Exec("ROLLBACK TO " + name + "; RELEASE " + name);
    }
    --m_Depth;
}

bool TDatabase::TableExists(const std::string& tableName) {
    TStmt q(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
    q.Bind(1, TDbValue(tableName));
    return q.Step();
}

std::vector<std::string> TDatabase::GetTableNames() {
    std::vector<std::string> names;
    TStmt q(*this,
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "ORDER BY name");
    while (q.Step()) names.push_back(q.Column(0).Str());
    return names;
}

void TDatabase::DeleteTable(const std::string& tableName) {
    TTableSchema schema = ReadSchema(tableName);
    Exec("DROP TABLE " + QuoteName(schema.Name));
    NoteChange(schema.Name);
}

TTableSchema TDatabase::ReadSchema(const std::string& tableName) {
    TTableSchema schema;
    {
        TStmt q(*this, "SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
        q.Bind(1, TDbValue(tableName));
        if (!q.Step())
            throw EKivDatabaseError("Table '" + tableName + "' does not exist");
        schema.Name = q.Column(0).Str();
    }
    {
        TStmt q(
            *this,
            "SELECT name, type, \"notnull\", pk, dflt_value IS NULL FROM pragma_table_info(?) ORDER BY cid");
        q.Bind(1, TDbValue(schema.Name));
        int keyColumns = 0;
        while (q.Step()) {
            TFieldDef def;
            def.Name = q.Column(0).Str();
            bool pk = q.ColumnInt(3) != 0;
            keyColumns += pk ? 1 : 0;
            const std::string declared = q.Column(1).Str();
            def.DataType = ParseDeclaredType(declared, pk, def.Size);
            def.Required = q.ColumnInt(2) != 0 || def.DataType == TFieldType::ftAutoInc;
            if (def.DataType == TFieldType::ftAutoInc)
                schema.AutoIncField = schema.Fields.Count();
            schema.Fields.Items().push_back(def);
            schema.Affinities.push_back(AffinityOfDeclaredType(declared));
            schema.NullDefaults.push_back(q.ColumnInt(4) != 0);
        }
        // Only a lone INTEGER primary key column is another name of the rowid.
        schema.AutoIncIsRowId = schema.AutoIncField >= 0 && keyColumns == 1;
    }
    const std::string prefix = schema.Name + "$";
    std::vector<std::pair<std::string, bool>> indexes;
    {
        TStmt q(*this,
                "SELECT m.name, l.\"unique\" FROM sqlite_master m JOIN pragma_index_list(?) l "
                "ON l.name = m.name WHERE m.type='index' ORDER BY m.rowid");
        q.Bind(1, TDbValue(schema.Name));
        while (q.Step()) {
            std::string name = q.Column(0).Str();
            if (name.size() >= prefix.size() && SameName(name.substr(0, prefix.size()), prefix))
                indexes.emplace_back(name, q.ColumnInt(1) != 0);
        }
    }
    bool hasPrimary = false;
    for (auto& [sqlName, unique] : indexes) {
        TIndexDef def;
        def.Name = sqlName.substr(prefix.size());
        if (unique)
            def.Options |= ixUnique;
        if (def.Name.empty()) {
            def.Options |= ixPrimary;
            hasPrimary = true;
        }
        TStmt q(*this, "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno");
        q.Bind(1, TDbValue(sqlName));
        while (q.Step()) {
            if (!def.Fields.empty())
                def.Fields += ';';
            def.Fields += q.Column(0).Str();
            if (q.ColumnInt(1))
                def.Options |= ixDescending;
            if (SameName(q.Column(2).Str(), "KIVTEXT"))
                def.Options |= ixCaseInsensitive;
        }
        schema.Indexes.Add(def.Name, def.Fields, def.Options);
    }
    if (!hasPrimary && schema.AutoIncField >= 0) {
        TIndexDefs all;
        all.Add("", schema.Fields[schema.AutoIncField].Name, ixPrimary | ixUnique);
        for (const TIndexDef& d : schema.Indexes.Items()) all.Add(d.Name, d.Fields, d.Options);
        schema.Indexes = all;
    }
    return schema;
}

TDatabase::TChangeCell* TDatabase::ChangeCellOf(const std::string& tableName) {
    Handle();
    std::lock_guard<std::mutex> guard(m_ChangeLog->Lock);
    auto& cell = m_ChangeLog->Cells[Lower(tableName)];
    if (!cell) {
        cell = std::make_unique<TChangeCell>();
        cell->Epoch = &m_ChangeLog->Epoch;
    }
    return cell.get();
}

uint64_t TDatabase::Stamp(const TChangeCell* cell) {
    return cell->Count.load(std::memory_order_acquire) + cell->Epoch->load(std::memory_order_acquire);
}

void TDatabase::NoteChange(TChangeCell* cell) {
    cell->Count.fetch_add(1, std::memory_order_acq_rel);
}

void TDatabase::NoteChangeAll() {
    if (m_ChangeLog)
        m_ChangeLog->Epoch.fetch_add(1, std::memory_order_acq_rel);
}

void TDatabase::Backup(const std::string& folder) {
    sqlite3* src = Handle();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        throw EKivDatabaseError("Cannot create the backup folder '" + folder + "'");
    const std::string target = (fs::path(folder) / FileName).string();
    // The copy goes to an exclusive temporary file (never a name someone
    // planted) that the engine then fills; Commit puts it over the target.
    TSafeFile out;
    if (!out.Create(target))
        throw EKivDatabaseError("Cannot create the backup file '" + target +
                                "': " + FileErrorText(out.Error()));
    const std::string temp = out.TempPath();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    TSqlitePtr dest(raw);
    if (rc != SQLITE_OK)
        throw EKivDatabaseError("Cannot create the backup file '" + temp + "'", rc);
    // Nobody sees the temporary copy before it is renamed into place, so a
    // journal and the engine's own flushes only slow it down; the one flush
    // that matters is the file's, before the rename.
    sqlite3_exec(raw, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(raw, "main", src, "main");
    if (!backup)
        throw EKivDatabaseError(sqlite3_errmsg(raw), sqlite3_extended_errcode(raw));
    // One step copies every page under one read transaction of the source, so
    // the copy is a snapshot even while other connections commit.
    const uint64_t deadline = Clock().Ticks() + BusyTimeoutMs;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (Clock().Ticks() >= deadline)
                break;
            Clock().Sleep(10);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        std::string msg = sqlite3_errstr(rc);
        dest.reset();
        throw EKivDatabaseError("Backup failed: " + msg, rc);  // out removes the temporary file
    }
    dest.reset();
    // A stale write-ahead log beside the target would be replayed into the new
    // file; it belongs to the file being replaced.
    fs::remove(target + "-wal", ec);
    fs::remove(target + "-shm", ec);
    if (!out.Commit())
        throw EKivDatabaseError("Cannot write the backup file '" + target +
                                "': " + FileErrorText(out.Error()));
}

namespace {

bool QuickCheck(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        ok = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
    }
    sqlite3_finalize(stmt);
    return ok;
}

}  // namespace

bool TDatabase::CheckIntegrity() {
    return QuickCheck(Handle());
}

bool TDatabase::VerifyFolder(const std::string& folder) {
    const std::string path = (fs::path(folder) / FileName).string();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    TSqlitePtr db(raw);
    if (rc != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(raw, BusyTimeoutMs);
    RegisterCollation(raw);
    return QuickCheck(raw);
}

}  // namespace Platform
