#include "Platform/Registry/Registry.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/System/Clock.h"
#include "Platform/System/FileLock.h"
#include "Platform/System/RuntimeDir.h"

namespace Platform {

namespace {

constexpr int64_t RootKeyId = 1;
constexpr int SchemaVersion = 1;
// Long enough for another process's burst of writes, short enough that a stuck
// store shows up as a failure rather than a hang.
constexpr int BusyTimeoutMs = 30000;
constexpr int SetupRetryMs = 5;

const char* const SchemaSql =
    "CREATE TABLE IF NOT EXISTS RegKeys("
    " Id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " ParentId INTEGER REFERENCES RegKeys(Id) ON DELETE CASCADE,"
    " Name TEXT NOT NULL,"
    " NameFold TEXT NOT NULL,"
    " UNIQUE(ParentId, NameFold));"
    "CREATE TABLE IF NOT EXISTS RegValues("
    " KeyId INTEGER NOT NULL REFERENCES RegKeys(Id) ON DELETE CASCADE,"
    " Name TEXT NOT NULL,"
    " NameFold TEXT NOT NULL,"
    " Type INTEGER NOT NULL,"
    " Data BLOB NOT NULL,"
    " PRIMARY KEY(KeyId, NameFold)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO RegKeys(Id, ParentId, Name, NameFold) VALUES(1, NULL, '', '');";

std::string Fold(const std::string& name) {
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

void AppendPart(std::string& path, const std::string& part) {
    if (!path.empty())
        path += '\\';
    path += part;
}

std::vector<std::string> SplitKey(const std::string& key) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : key) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// A prepared statement; every value enters through a bound parameter.
class TStmt {
public:
    TStmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_Stmt, nullptr) != SQLITE_OK)
            m_Stmt = nullptr;
    }
    ~TStmt() { sqlite3_finalize(m_Stmt); }
    TStmt(const TStmt&) = delete;
    TStmt& operator=(const TStmt&) = delete;

    bool Ok() const { return m_Stmt != nullptr; }
    TStmt& Bind(int i, int64_t v) {
        if (m_Stmt)
            sqlite3_bind_int64(m_Stmt, i, v);
        return *this;
    }
    TStmt& Bind(int i, const std::string& s) {
        if (m_Stmt)
            sqlite3_bind_text(m_Stmt, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TStmt& BindBlob(int i, const void* data, size_t size) {
        // A zero-length blob must still be a blob, not NULL.
        static const char empty = 0;
        if (m_Stmt)
            sqlite3_bind_blob(m_Stmt, i, size ? data : &empty, int(size), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return m_Stmt ? sqlite3_step(m_Stmt) : SQLITE_ERROR; }
    int64_t Int(int c) { return sqlite3_column_int64(m_Stmt, c); }
    std::string Text(int c) {
        const unsigned char* t = sqlite3_column_text(m_Stmt, c);
        return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(m_Stmt, c)))
                 : std::string();
    }
    std::vector<uint8_t> Blob(int c) {
        const void* b = sqlite3_column_blob(m_Stmt, c);
        int n = sqlite3_column_bytes(m_Stmt, c);
        if (!b || n <= 0)
            return {};
        const auto* p = static_cast<const uint8_t*>(b);
        return std::vector<uint8_t>(p, p + n);
    }

private:
    sqlite3_stmt* m_Stmt = nullptr;
};

}  // namespace

// One connection to one store file, shared by the TRegistry objects of the process.
class TRegistryStore {
public:
    ~TRegistryStore() {
        if (Db)
            sqlite3_close_v2(Db);
    }

    // Several processes may open a store that does not exist yet, all at once.
    // Creating it, switching it to WAL and writing the schema run one process
    // at a time, under a flock on the companion file "<store>.lck"
    // (FileLock.h), because the switch to WAL can answer SQLITE_BUSY without
    // calling the busy handler. A step that still meets a busy store is retried
    // until the time-out; any other failure (a file that is no store of ours)
    // fails at once.
    bool Open(const std::string& path) {
        const uint64_t deadline = MonotonicTicks() + BusyTimeoutMs;
        TFileLock setup;
        while (!setup.TryLock(path + ".lck")) {
            if (setup.LastError() != EWOULDBLOCK || MonotonicTicks() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(SetupRetryMs));
        }
        for (;;) {
            int rc = Setup(path);
            if (rc == SQLITE_OK)
                return true;
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || MonotonicTicks() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(SetupRetryMs));
        }
    }

    // SQLITE_OK, a busy code worth retrying, or SQLITE_ERROR.
    int Setup(const std::string& path) {
        if (!Db) {
            if (sqlite3_open_v2(path.c_str(), &Db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                nullptr) != SQLITE_OK)
                return SQLITE_ERROR;
            sqlite3_busy_timeout(Db, BusyTimeoutMs);
        }
        for (const char* pragma :
             {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", "PRAGMA foreign_keys=ON;"}) {
            if (int rc = ExecRc(pragma); rc != SQLITE_OK)
                return rc;
        }
        TStmt version(Db, "PRAGMA user_version;");
        int rc = version.Step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? rc : SQLITE_ERROR;
        int current = int(version.Int(0));
        if (current == SchemaVersion)
            return SQLITE_OK;
        if (current != 0)
            return SQLITE_ERROR;  // a store of another format: refuse rather than guess
        if (int rc = ExecRc("BEGIN IMMEDIATE;"); rc != SQLITE_OK)
            return rc;
        bool ok = Exec(SchemaSql) && Exec("PRAGMA user_version=1;");
        return Exec(ok ? "COMMIT;" : "ROLLBACK;") && ok ? SQLITE_OK : SQLITE_ERROR;
    }

    int ExecRc(const char* sql) { return sqlite3_exec(Db, sql, nullptr, nullptr, nullptr) & 0xFF; }
    bool Exec(const char* sql) { return sqlite3_exec(Db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* Db = nullptr;
    std::recursive_mutex Lock;
};

namespace {

std::mutex g_StoresLock;
std::map<std::string, std::shared_ptr<TRegistryStore>>& Stores() {
    static std::map<std::string, std::shared_ptr<TRegistryStore>> stores;
    return stores;
}

// An immediate write transaction (the busy time-out covers waiting for other
// writers); rolled back unless committed.
class TWriteTransaction {
public:
    explicit TWriteTransaction(TRegistryStore& store) : m_Store(store) {
        m_Active = store.Exec("BEGIN IMMEDIATE;");
    }
    ~TWriteTransaction() {
        if (m_Active)
            m_Store.Exec("ROLLBACK;");
    }
    bool Active() const { return m_Active; }
    bool Commit() {
        if (!m_Active)
            return false;
        m_Active = false;
        if (m_Store.Exec("COMMIT;"))
            return true;
        m_Store.Exec("ROLLBACK;");
        return false;
    }

private:
    TRegistryStore& m_Store;
    bool m_Active = false;
};

std::string Quoted(const char* text, const std::string& name) {
    return std::string(text) + " '" + name + "'";
}

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(const std::string& storePath) : m_StorePath(storePath) {}

TRegistry::~TRegistry() = default;

std::string TRegistry::DefaultStorePath() {
    return ConfigDir() + "/registry.db";
}

bool TRegistry::Store() {
    if (m_Store)
        return true;
    try {
        if (m_StorePath.empty())
            m_StorePath = DefaultStorePath();
    } catch (const std::exception&) {
        return false;
    }
    std::lock_guard<std::mutex> guard(g_StoresLock);
    auto& stores = Stores();
    if (auto it = stores.find(m_StorePath); it != stores.end()) {
        m_Store = it->second;
        return true;
    }
    auto store = std::make_shared<TRegistryStore>();
    if (!store->Open(m_StorePath))
        return false;
    stores[m_StorePath] = store;
    m_Store = store;
    return true;
}

int64_t TRegistry::ResolveKey(const std::string& key, bool canCreate, std::string* path) {
    if (!Store())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    bool absolute = !key.empty() && key[0] == '\\';
    int64_t id = (absolute || m_CurrentKey == 0) ? RootKeyId : m_CurrentKey;
    std::string resolved = (absolute || m_CurrentKey == 0) ? std::string() : m_CurrentPath;
    std::vector<std::string> parts = SplitKey(key);

    std::unique_ptr<TWriteTransaction> tx;
    if (canCreate) {
        tx = std::make_unique<TWriteTransaction>(*m_Store);
        if (!tx->Active())
            return 0;
    }
    if (id != RootKeyId) {
        // The starting key may have been deleted by another process meanwhile.
        TStmt exists(m_Store->Db, "SELECT 1 FROM RegKeys WHERE Id = ?1;");
        if (exists.Bind(1, id).Step() != SQLITE_ROW)
            return 0;
    }
    for (const std::string& part : parts) {
        std::string fold = Fold(part);
        TStmt find(m_Store->Db, "SELECT Id, Name FROM RegKeys WHERE ParentId = ?1 AND NameFold = ?2;");
        int rc = find.Bind(1, id).Bind(2, fold).Step();
        if (rc == SQLITE_ROW) {
            id = find.Int(0);
            AppendPart(resolved, find.Text(1));
            continue;
        }
        if (rc != SQLITE_DONE || !canCreate)
            return 0;
        TStmt insert(m_Store->Db, "INSERT INTO RegKeys(ParentId, Name, NameFold) VALUES(?1, ?2, ?3);");
        if (insert.Bind(1, id).Bind(2, part).Bind(3, fold).Step() != SQLITE_DONE)
            return 0;
        id = sqlite3_last_insert_rowid(m_Store->Db);
        AppendPart(resolved, part);
    }
    if (tx && !tx->Commit())
        return 0;
    if (path)
        *path = resolved;
    return id;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    std::string path;
    int64_t id = ResolveKey(key, canCreate, &path);
    if (id == 0)
        return false;
    m_CurrentKey = id;
    m_CurrentPath = path;
    m_ReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    if (!OpenKey(key, false))
        return false;
    m_ReadOnly = true;
    return true;
}

void TRegistry::CloseKey() {
    m_CurrentKey = 0;
    m_CurrentPath.clear();
    m_ReadOnly = false;
}

bool TRegistry::KeyExists(const std::string& key) {
    return ResolveKey(key, false, nullptr) != 0;
}

bool TRegistry::CreateKey(const std::string& key) {
    return ResolveKey(key, true, nullptr) != 0;
}

bool TRegistry::DeleteKey(const std::string& key) {
    int64_t id = ResolveKey(key, false, nullptr);
    if (id == 0 || id == RootKeyId)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    TWriteTransaction tx(*m_Store);
    if (!tx.Active())
        return false;
    // The whole subtree goes in one statement; the values follow by cascade.
    TStmt del(m_Store->Db,
              "WITH RECURSIVE Sub(Id) AS (SELECT ?1 UNION ALL"
              " SELECT k.Id FROM RegKeys k JOIN Sub s ON k.ParentId = s.Id)"
              " DELETE FROM RegKeys WHERE Id IN (SELECT Id FROM Sub);");
    if (del.Bind(1, id).Step() != SQLITE_DONE)
        return false;
    bool deleted = sqlite3_changes(m_Store->Db) > 0;
    return tx.Commit() && deleted;
}

int64_t TRegistry::ValueKey() {
    return m_CurrentKey ? m_CurrentKey : RootKeyId;
}

bool TRegistry::GetValue(const std::string& name, TValue& value) {
    if (!Store())
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    TStmt get(m_Store->Db, "SELECT Type, Data FROM RegValues WHERE KeyId = ?1 AND NameFold = ?2;");
    if (get.Bind(1, ValueKey()).Bind(2, Fold(name)).Step() != SQLITE_ROW)
        return false;
    value.Type = uint32_t(get.Int(0));
    value.Data = get.Blob(1);
    return true;
}

void TRegistry::PutValue(const std::string& name, uint32_t type, const void* data, size_t size) {
    if (m_ReadOnly || !Store())
        throw ERegistryException(Quoted("Failed to set data for", name));
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    // A key deleted meanwhile fails the foreign key instead of taking the value.
    TStmt put(m_Store->Db,
              "INSERT INTO RegValues(KeyId, Name, NameFold, Type, Data) VALUES(?1, ?2, ?3, ?4, ?5)"
              " ON CONFLICT(KeyId, NameFold) DO UPDATE SET Type = excluded.Type, Data = excluded.Data;");
    put.Bind(1, ValueKey()).Bind(2, name).Bind(3, Fold(name)).Bind(4, int64_t(type)).BindBlob(5, data, size);
    if (put.Step() != SQLITE_DONE)
        throw ERegistryException(Quoted("Failed to set data for", name));
}

bool TRegistry::ValueExists(const std::string& name) {
    TValue value;
    return GetValue(name, value);
}

bool TRegistry::DeleteValue(const std::string& name) {
    if (m_ReadOnly || !Store())
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    TStmt del(m_Store->Db, "DELETE FROM RegValues WHERE KeyId = ?1 AND NameFold = ?2;");
    if (del.Bind(1, ValueKey()).Bind(2, Fold(name)).Step() != SQLITE_DONE)
        return false;
    return sqlite3_changes(m_Store->Db) > 0;
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
    TValue value;
    if (!GetValue(name, value))
        return TRegDataType::rdUnknown;
    switch (value.Type) {
        case REG_SZ:
            return TRegDataType::rdString;
        case REG_EXPAND_SZ:
            return TRegDataType::rdExpandString;
        case REG_DWORD:
            return TRegDataType::rdInteger;
        case REG_BINARY:
            return TRegDataType::rdBinary;
        default:
            return TRegDataType::rdUnknown;
    }
}

int TRegistry::GetDataSize(const std::string& name) {
    TValue value;
    return GetValue(name, value) ? int(value.Data.size()) : -1;
}

std::vector<std::string> TRegistry::GetKeyNames() {
    std::vector<std::string> names;
    if (!Store())
        return names;
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    TStmt list(m_Store->Db, "SELECT Name FROM RegKeys WHERE ParentId = ?1 ORDER BY NameFold;");
    list.Bind(1, ValueKey());
    while (list.Step() == SQLITE_ROW) names.push_back(list.Text(0));
    return names;
}

std::vector<std::string> TRegistry::GetValueNames() {
    std::vector<std::string> names;
    if (!Store())
        return names;
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    TStmt list(m_Store->Db, "SELECT Name FROM RegValues WHERE KeyId = ?1 ORDER BY NameFold;");
    list.Bind(1, ValueKey());
    while (list.Step() == SQLITE_ROW) names.push_back(list.Text(0));
    return names;
}

bool TRegistry::HasSubKeys() {
    if (!Store())
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_Store->Lock);
    TStmt any(m_Store->Db, "SELECT 1 FROM RegKeys WHERE ParentId = ?1 LIMIT 1;");
    return any.Bind(1, ValueKey()).Step() == SQLITE_ROW;
}

bool TRegistry::TryReadString(const std::string& name, std::string& value) {
    TValue v;
    if (!GetValue(name, v) || (v.Type != REG_SZ && v.Type != REG_EXPAND_SZ))
        return false;
    value.assign(v.Data.begin(), v.Data.end());
    // A terminator written by a foreign tool ends the text, as it did in the original.
    if (size_t nul = value.find('\0'); nul != std::string::npos)
        value.resize(nul);
    return true;
}

bool TRegistry::TryReadInteger(const std::string& name, int32_t& value) {
    TValue v;
    if (!GetValue(name, v) || v.Type != REG_DWORD || v.Data.size() != 4)
        return false;
    value = int32_t(uint32_t(v.Data[0]) | uint32_t(v.Data[1]) << 8 | uint32_t(v.Data[2]) << 16 |
                    uint32_t(v.Data[3]) << 24);
    return true;
}

bool TRegistry::TryReadBool(const std::string& name, bool& value) {
    TValue v;
    if (!GetValue(name, v))
        return false;
    bool dword = v.Type == REG_DWORD && v.Data.size() == 4;
    bool binary = v.Type == REG_BINARY && (v.Data.size() == 1 || v.Data.size() == 4);
    if (!dword && !binary)
        return false;
    value = false;
    for (uint8_t b : v.Data) value = value || b != 0;
    return true;
}

bool TRegistry::TryReadBinary(const std::string& name, std::vector<uint8_t>& value) {
    TValue v;
    if (!GetValue(name, v) || v.Type != REG_BINARY)
        return false;
    value = std::move(v.Data);
    return true;
}

std::string TRegistry::ReadString(const std::string& name) {
    TValue v;
    if (!GetValue(name, v))
        return std::string();
    std::string value;
    if (!TryReadString(name, value))
        throw ERegistryException(Quoted("Invalid data type for", name));
    return value;
}

int32_t TRegistry::ReadInteger(const std::string& name) {
    int32_t value;
    if (TryReadInteger(name, value))
        return value;
    throw ERegistryException(
        Quoted(ValueExists(name) ? "Invalid data type for" : "Failed to get data for", name));
}

bool TRegistry::ReadBool(const std::string& name) {
    bool value;
    if (TryReadBool(name, value))
        return value;
    throw ERegistryException(
        Quoted(ValueExists(name) ? "Invalid data type for" : "Failed to get data for", name));
}

std::vector<uint8_t> TRegistry::ReadBinary(const std::string& name) {
    std::vector<uint8_t> value;
    if (TryReadBinary(name, value))
        return value;
    throw ERegistryException(
        Quoted(ValueExists(name) ? "Invalid data type for" : "Failed to get data for", name));
}

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int bufferSize) {
    TValue v;
    if (!GetValue(name, v))
        return 0;
    if (v.Type != REG_BINARY || bufferSize < 0 || size_t(bufferSize) < v.Data.size())
        throw ERegistryException(Quoted("Invalid data type for", name));
    if (!v.Data.empty())
        std::memcpy(buffer, v.Data.data(), v.Data.size());
    return int(v.Data.size());
}

std::string TRegistry::ReadStringDef(const std::string& name, const std::string& def) {
    std::string value;
    return TryReadString(name, value) ? value : def;
}

int32_t TRegistry::ReadIntegerDef(const std::string& name, int32_t def) {
    int32_t value;
    return TryReadInteger(name, value) ? value : def;
}

bool TRegistry::ReadBoolDef(const std::string& name, bool def) {
    bool value;
    return TryReadBool(name, value) ? value : def;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    PutValue(name, REG_SZ, value.data(), value.size());
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    PutValue(name, REG_EXPAND_SZ, value.data(), value.size());
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
    uint32_t u = uint32_t(value);
    uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    PutValue(name, REG_DWORD, bytes, 4);
}

void TRegistry::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int bufferSize) {
    if (bufferSize < 0 || (bufferSize > 0 && !buffer))
        throw ERegistryException(Quoted("Failed to set data for", name));
    PutValue(name, REG_BINARY, buffer, size_t(bufferSize));
}

}  // namespace Platform
