#pragma once
// A use of one of the database's cached prepared statements: bind, step, read
// columns; the statement is reset and its bindings cleared when the use ends,
// so no statement of this layer stays open between calls (transactions,
// rollbacks and schema changes never meet a running statement).

#include <sqlite3.h>

#include <string>
#include <vector>

#include "Platform/Database/Database.h"
#include "Platform/Database/DbValue.h"

namespace Platform {

class TStmt {
public:
    TStmt(TDatabase& db, const std::string& sql) : m_Db(db), m_Stmt(db.Prepare(sql)) {}
    ~TStmt() {
        sqlite3_reset(m_Stmt);
        sqlite3_clear_bindings(m_Stmt);
    }
    TStmt(const TStmt&) = delete;
    TStmt& operator=(const TStmt&) = delete;

    void Bind(int i, const TDbValue& v) {
        int rc = SQLITE_OK;
        switch (v.Kind()) {
            case TDbValue::TKind::Null:
                rc = sqlite3_bind_null(m_Stmt, i);
                break;
            case TDbValue::TKind::Integer:
                rc = sqlite3_bind_int64(m_Stmt, i, v.Int());
                break;
            case TDbValue::TKind::Real:
                rc = sqlite3_bind_double(m_Stmt, i, v.Real());
                break;
            case TDbValue::TKind::Text:
                rc = sqlite3_bind_text(m_Stmt, i, v.Str().data(), static_cast<int>(v.Str().size()),
                                       SQLITE_TRANSIENT);
                break;
            case TDbValue::TKind::Blob:
                rc = sqlite3_bind_blob(m_Stmt, i, v.Str().data(), static_cast<int>(v.Str().size()),
                                       SQLITE_TRANSIENT);
                break;
        }
        if (rc != SQLITE_OK)
            m_Db.RaiseError("Bind");
    }
    // Binds values to ?first, ?first+1, ...; answers the next free number.
    int BindAll(const std::vector<TDbValue>& values, int first = 1) {
        for (const TDbValue& v : values) Bind(first++, v);
        return first;
    }
    void BindInt(int i, int64_t v) {
        if (sqlite3_bind_int64(m_Stmt, i, v) != SQLITE_OK)
            m_Db.RaiseError("Bind");
    }

    // True for a row, False when done; raises the engine's error otherwise.
    bool Step() {
        int rc = sqlite3_step(m_Stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_Db.RaiseError("Step");
    }
    void Run() {
        while (Step()) {
        }
    }

    int ColumnCount() const { return sqlite3_column_count(m_Stmt); }
    int64_t ColumnInt(int i) const { return sqlite3_column_int64(m_Stmt, i); }
    TDbValue Column(int i) const {
        switch (sqlite3_column_type(m_Stmt, i)) {
            case SQLITE_INTEGER:
                return TDbValue(static_cast<int64_t>(sqlite3_column_int64(m_Stmt, i)));
            case SQLITE_FLOAT:
                return TDbValue(sqlite3_column_double(m_Stmt, i));
            case SQLITE_TEXT: {
                const char* p = reinterpret_cast<const char*>(sqlite3_column_text(m_Stmt, i));
                return TDbValue(std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_Stmt, i))));
            }
            case SQLITE_BLOB: {
                const char* p = static_cast<const char*>(sqlite3_column_blob(m_Stmt, i));
                int n = sqlite3_column_bytes(m_Stmt, i);
                return TDbValue::Bytes(p ? std::string(p, static_cast<size_t>(n)) : std::string());
            }
            default:
                return TDbValue();
        }
    }
    sqlite3_stmt* Handle() const { return m_Stmt; }

private:
    TDatabase& m_Db;
    sqlite3_stmt* m_Stmt;
};

}  // namespace Platform
