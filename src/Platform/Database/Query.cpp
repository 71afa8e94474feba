#include "Platform/Database/Query.h"

#include <sqlite3.h>

#include "Platform/Database/Database.h"
#include "Platform/Database/Expression.h"
#include "Platform/Database/Statement.h"

namespace Platform {

namespace {

[[noreturn]] void Refuse(const std::string& what) {
    throw EKivDatabaseError("SQL statement not supported: " + what);
}

std::string TakeName(TTokenizer& t, const char* what) {
    TToken tok = t.Take();
    if (tok.Kind != TToken::tkName && tok.Kind != TToken::tkQuotedName)
        Refuse(std::string(what) + " expected");
    return tok.Text;
}

void Expect(TTokenizer& t, const char* keyword) {
    if (!t.TakeKeyword(keyword))
        Refuse(std::string(keyword) + " expected");
}

void ExpectEnd(TTokenizer& t) {
    t.TakeSymbol(";");
    if (!t.AtEnd())
        Refuse("unexpected text at the end");
}

// A literal: integer, -integer, 'text', TRUE, FALSE or NULL.
TDbValue TakeLiteral(TTokenizer& t) {
    TToken tok = t.Take();
    if (tok.Kind == TToken::tkInteger)
        return TDbValue(tok.Int);
    if (tok.Kind == TToken::tkString)
        return TDbValue(tok.Text);
    if (tok.Kind == TToken::tkSymbol && tok.Text == "-") {
        TToken n = t.Take();
        if (n.Kind != TToken::tkInteger)
            Refuse("number expected after -");
        return TDbValue(-n.Int);
    }
    if (tok.Kind == TToken::tkName) {
        if (SameName(tok.Text, "NULL"))
            return TDbValue();
        if (SameName(tok.Text, "TRUE"))
            return TDbValue(int64_t{1});
        if (SameName(tok.Text, "FALSE"))
            return TDbValue(int64_t{0});
    }
    Refuse("literal value expected");
}

// An optional WHERE clause, appended to sql.
void TakeWhere(TTokenizer& t, const TTableSchema& schema, std::string& sql, std::vector<TDbValue>& values) {
    if (!t.TakeKeyword("WHERE"))
        return;
    TCompiledCondition c = ParseCondition(t, schema);
    sql += " WHERE " + c.Sql;
    values.insert(values.end(), c.Values.begin(), c.Values.end());
}

}  // namespace

TQuery::TQuery(TDatabase* database) : TDataSet(database) {}

TQuery::~TQuery() {
    try {
        Close();
    } catch (...) {
    }
}

void TQuery::Close() {
    m_State = TDataSetState::dsInactive;
    ClearFields();
    m_Rows.clear();
    m_Loaded = false;
    m_Pos = 0;
    m_SelectSql.clear();
    m_SelectValues.clear();
}

void TQuery::Open() {
    TTokenizer t(m_SQL.Text());
    if (!t.TakeKeyword("SELECT"))
        Refuse("Open needs a SELECT statement");
    t.Reset(0);
    ExecSQL();
}

void TQuery::ExecSQL() {
    TDatabase& db = CheckDatabase();
    Close();
    m_RowsAffected = 0;
    TTokenizer t(m_SQL.Text());
    if (t.TakeKeyword("SELECT")) {
        std::vector<std::string> columns;
        bool all = t.TakeSymbol("*");
        if (!all) {
            do columns.push_back(TakeName(t, "field name"));
            while (t.TakeSymbol(","));
        }
        Expect(t, "FROM");
        TTableSchema schema = db.ReadSchema(TakeName(t, "table name"));
        TFieldDefs defs;
        std::string list;
        if (all) {
            defs = schema.Fields;
        } else {
            for (const std::string& c : columns) {
                int f = schema.FieldIndex(c);
                if (f < 0)
                    throw EKivDatabaseError("Field '" + c + "' not found in table '" + schema.Name + "'");
                defs.Items().push_back(schema.Fields[f]);
            }
        }
        for (const TFieldDef& d : defs.Items()) list += (list.empty() ? "" : ", ") + QuoteName(d.Name);
        std::string sql = "SELECT " + list + " FROM " + QuoteName(schema.Name);
        std::vector<TDbValue> values;
        TakeWhere(t, schema, sql, values);
        ExpectEnd(t);
        m_SelectSql = sql;
        m_SelectValues = std::move(values);
        BuildFields(defs);
        m_State = TDataSetState::dsBrowse;
        return;
    }
    std::string sql;
    std::vector<TDbValue> values;
    std::string table;
    if (t.TakeKeyword("UPDATE")) {
        TTableSchema schema = db.ReadSchema(TakeName(t, "table name"));
        table = schema.Name;
        Expect(t, "SET");
        std::string set;
        do {
            std::string name = TakeName(t, "field name");
            int f = schema.FieldIndex(name);
            if (f < 0)
                throw EKivDatabaseError("Field '" + name + "' not found in table '" + schema.Name + "'");
            if (!t.TakeSymbol("="))
                Refuse("= expected");
            values.push_back(CoerceToField(schema.Fields[f], TakeLiteral(t)));
            set += (set.empty() ? "" : ", ") + QuoteName(schema.Fields[f].Name) + " = ?";
        } while (t.TakeSymbol(","));
        sql = "UPDATE " + QuoteName(schema.Name) + " SET " + set;
        TakeWhere(t, schema, sql, values);
    } else if (t.TakeKeyword("DELETE")) {
        Expect(t, "FROM");
        TTableSchema schema = db.ReadSchema(TakeName(t, "table name"));
        table = schema.Name;
        sql = "DELETE FROM " + QuoteName(schema.Name);
        TakeWhere(t, schema, sql, values);
    } else if (t.TakeKeyword("ALTER")) {
        Expect(t, "TABLE");
        TTableSchema schema = db.ReadSchema(TakeName(t, "table name"));
        table = schema.Name;
        Expect(t, "ADD");
        t.TakeKeyword("COLUMN");
        std::string name = TakeName(t, "field name");
        if (schema.FieldIndex(name) >= 0)
            throw EKivDatabaseError("Field '" + name + "' already exists in table '" + schema.Name + "'");
        std::string typeName = TakeName(t, "field type");
        std::string type;
        auto sized = [&](const char* stored) {
            if (!t.TakeSymbol("("))
                Refuse("size expected after " + typeName);
            TToken n = t.Take();
            if (n.Kind != TToken::tkInteger || n.Int <= 0 || n.Int > 1000000)
                Refuse("bad size");
            if (!t.TakeSymbol(")"))
                Refuse(") expected");
            return std::string(stored) + "(" + std::to_string(n.Int) + ")";
        };
        if (SameName(typeName, "INTEGER") || SameName(typeName, "INT") || SameName(typeName, "SMALLINT"))
            type = "INTEGER";
        else if (SameName(typeName, "BOOLEAN") || SameName(typeName, "BOOL"))
            type = "BOOLEAN";
        else if (SameName(typeName, "DATETIME") || SameName(typeName, "TIMESTAMP"))
            type = "DATETIME";
        else if (SameName(typeName, "VARCHAR") || SameName(typeName, "CHAR"))
            type = sized("VARCHAR");
        else if (SameName(typeName, "BYTES") || SameName(typeName, "VARBYTES"))
            type = sized("BLOB");
        else
            Refuse("field type " + typeName);
        sql = "ALTER TABLE " + QuoteName(schema.Name) + " ADD COLUMN " + QuoteName(name) + " " + type;
        if (t.TakeKeyword("DEFAULT")) {
            // A column default cannot be bound; only a number parsed here, and
            // written back from its value, goes into the statement.
            TDbValue v = TakeLiteral(t);
            if (v.Kind() == TDbValue::TKind::Integer)
                sql += " DEFAULT " + std::to_string(v.Int());
            else if (!v.IsNull())
                Refuse("only numeric defaults are supported");
        }
    } else {
        Refuse("unknown statement");
    }
    ExpectEnd(t);
    {
        TStmt s(db, sql);
        s.BindAll(values);
        s.Run();
    }
    m_RowsAffected = sqlite3_changes(db.Handle());
    db.NoteChange(table);
}

void TQuery::Load() {
    if (m_Loaded)
        return;
    if (!Active())
        throw EKivDatabaseError("Query is not open");
    TStmt s(CheckDatabase(), m_SelectSql);
    s.BindAll(m_SelectValues);
    const int n = FieldCount();
    while (s.Step()) {
        std::vector<TDbValue> row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(s.Column(i));
        m_Rows.push_back(std::move(row));
    }
    m_Loaded = true;
    m_Pos = 0;
}

int TQuery::RecordCount() {
    if (!Active())
        throw EKivDatabaseError("Query is not open");
    if (m_Loaded)
        return static_cast<int>(m_Rows.size());
    TStmt s(CheckDatabase(), "SELECT count(*) FROM (" + m_SelectSql + ")");
    s.BindAll(m_SelectValues);
    s.Step();
    return static_cast<int>(s.ColumnInt(0));
}

void TQuery::First() {
    Load();
    m_Pos = 0;
}

void TQuery::Next() {
    Load();
    if (m_Pos < m_Rows.size())
        ++m_Pos;
}

bool TQuery::Eof() {
    Load();
    return m_Pos >= m_Rows.size();
}

const TDbValue& TQuery::FieldValue(int index) {
    static const TDbValue null;
    Load();
    if (m_Pos >= m_Rows.size())
        return null;
    return m_Rows[m_Pos][static_cast<size_t>(index)];
}

void TQuery::SetFieldValue(int, TDbValue) {
    throw EKivDatabaseError("A query result cannot be edited");
}

}  // namespace Platform
