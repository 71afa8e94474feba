#include "Platform/Database/Table.h"

#include <sqlite3.h>

#include <cmath>

#include "Platform/Database/Expression.h"
#include "Platform/Database/Statement.h"

namespace Platform {

namespace {

constexpr int FirstFill = 8;
constexpr int MaxFill = 1024;
constexpr int MinFill = 2;

const TDbValue& NullValue() {
    static const TDbValue null;
    return null;
}

// The value a column of the given affinity holds after value was bound to
// it, when that is certain: integral reals in integer and numeric columns
// become integers within the range where every version of the engine does
// so; anything the engine might convert otherwise answers False.
bool StoredForm(TColumnAffinity affinity, const TDbValue& value, TDbValue& stored) {
    using K = TDbValue::TKind;
    constexpr double ExactIntegers = 2251799813685248.0;  // 2^51
    const bool numeric = affinity == TColumnAffinity::Integer || affinity == TColumnAffinity::Numeric;
    switch (value.Kind()) {
        case K::Null:
        case K::Blob:
            stored = value;
            return true;
        case K::Text:
            stored = value;
            return affinity == TColumnAffinity::Text || affinity == TColumnAffinity::None;
        case K::Integer:
            stored = value;
            return numeric || affinity == TColumnAffinity::None;
        case K::Real: {
            const double r = value.Real();
            if (!std::isfinite(r))
                return false;
            stored = value;
            if (affinity == TColumnAffinity::None || affinity == TColumnAffinity::Real)
                return true;
            if (!numeric)
                return false;
            if (r != std::trunc(r))
                return true;
            if (std::fabs(r) >= ExactIntegers)
                return false;
            stored = TDbValue(static_cast<int64_t>(r));
            return true;
        }
    }
    return false;
}

void AppendCond(std::string& where, const std::string& cond) {
    if (cond.empty())
        return;
    if (!where.empty())
        where += " AND ";
    where += cond;
}

}  // namespace

TTable::TTable(TDatabase* database) : TDataSet(database) {}

TTable::~TTable() {
    try {
        Close();
    } catch (...) {
    }
}

void TTable::SetTableName(const std::string& name) {
    if (Active())
        Close();
    m_TableName = name;
}

void TTable::CheckActive() const {
    if (!Active())
        throw EKivDatabaseError("Table '" + m_TableName + "' is not open");
}

void TTable::Open() {
    if (Active())
        return;
    TDatabase& db = CheckDatabase();
    m_Schema = db.ReadSchema(m_TableName);
    m_Cell = db.ChangeCellOf(m_Schema.Name);
    m_Quoted = QuoteName(m_Schema.Name);
    m_Columns = "rowid";
    for (const TFieldDef& f : m_Schema.Fields.Items()) m_Columns += ", " + QuoteName(f.Name);
    m_SelectHead = "SELECT " + m_Columns + " FROM " + m_Quoted;
    m_RefetchSql = m_SelectHead + " WHERE rowid = ?";
    m_WriteSql.clear();
    ResolveIndex();
    CompileBase();
    BuildFields(m_Schema.Fields);
    m_State = TDataSetState::dsBrowse;
    First();
}

void TTable::Close() {
    if (!Active())
        return;
    m_State = TDataSetState::dsBrowse;
    while (m_LockDepth > 0) {
        --m_LockDepth;
        try {
            if (m_Database && m_Database->Connected())
                m_Database->Commit();
        } catch (...) {
        }
    }
    m_State = TDataSetState::dsInactive;
    ClearFields();
    m_HasCurrent = false;
    m_Ahead.clear();
    m_AheadValid = false;
    m_Buffer.clear();
    m_Modified.clear();
    m_Eof = m_Bof = true;
    m_Cell = nullptr;
}

std::vector<TTable::TKeyPart> TTable::KeyPartsOf(const TIndexDef& index) const {
    std::vector<TKeyPart> keys;
    for (const std::string& name : SplitFieldList(index.Fields)) {
        int f = m_Schema.FieldIndex(name);
        if (f < 0)
            throw EKivDatabaseError("Field '" + name + "' not found in table '" + m_Schema.Name + "'");
        std::string expr = QuoteName(m_Schema.Fields[f].Name);
        if ((index.Options & ixCaseInsensitive) && m_Schema.Fields[f].DataType == TFieldType::ftString)
            expr += " COLLATE KIVTEXT";
        keys.push_back(TKeyPart{f, expr, (index.Options & ixDescending) != 0});
    }
    return keys;
}

void TTable::ResolveIndex() {
    m_Keys.clear();
    int i = m_Schema.Indexes.IndexOf(m_IndexName);
    if (i < 0 && !m_IndexName.empty())
        throw EKivDatabaseError("Index '" + m_IndexName + "' not found in table '" + m_Schema.Name + "'");
    if (i >= 0)
        m_Keys = KeyPartsOf(m_Schema.Indexes[i]);
    m_OrderForward.clear();
    m_OrderBackward.clear();
    for (const TKeyPart& k : m_Keys) {
        m_OrderForward += k.Expr + (k.Desc ? " DESC, " : ", ");
        m_OrderBackward += k.Expr + (k.Desc ? ", " : " DESC, ");
    }
    m_OrderForward += "rowid";
    m_OrderBackward += "rowid DESC";
}

void TTable::SetIndexName(const std::string& name) {
    if (!Active()) {
        m_IndexName = name;
        return;
    }
    CheckBrowseMode();
    std::string old = m_IndexName;
    m_IndexName = name;
    try {
        ResolveIndex();
        CompileBase();
    } catch (...) {
        m_IndexName = old;
        ResolveIndex();
        CompileBase();
        throw;
    }
    m_AheadValid = false;
    m_RecNo = 0;
    m_PosOverride = false;
    if (!m_HasCurrent)
        First();
}

void TTable::CompileBase() {
    m_BaseSql.clear();
    m_BaseValues.clear();
    if (m_Filtered && !m_Filter.empty()) {
        TCompiledCondition c = CompileCondition(m_Filter, m_Schema);
        m_BaseSql = c.Sql;
        m_BaseValues = std::move(c.Values);
    }
    if (m_HasRange) {
        if (m_RangeStart.size() > m_Keys.size() || m_RangeEnd.size() > m_Keys.size())
            throw EKivDatabaseError("Range has more values than the index has fields");
        std::vector<TDbValue> start, end;
        for (size_t i = 0; i < m_RangeStart.size(); ++i)
            start.push_back(Coerce(m_Keys[i].Field, m_RangeStart[i]));
        for (size_t i = 0; i < m_RangeEnd.size(); ++i) end.push_back(Coerce(m_Keys[i].Field, m_RangeEnd[i]));
        std::vector<TTerm> terms;
        for (size_t i = 0; i < start.size(); ++i)
            terms.push_back(TTerm{&m_Keys[i].Expr, m_Keys[i].Desc, &start[i]});
        if (!terms.empty())
            AppendCond(m_BaseSql, Lex(terms, false, true, m_BaseValues));
        terms.clear();
        for (size_t i = 0; i < end.size(); ++i)
            terms.push_back(TTerm{&m_Keys[i].Expr, m_Keys[i].Desc, &end[i]});
        if (!terms.empty())
            AppendCond(m_BaseSql, Lex(terms, false, false, m_BaseValues));
    }
}

TDbValue TTable::Coerce(int field, const TDbValue& value) const {
    return CoerceToField(m_Schema.Fields[field], value);
}

// Lexicographic comparison of (terms) against their values in the index's
// sort order, NULL sorting first as SQLite sorts it. forward: rows after the
// values; strict excludes rows equal to them.
std::string TTable::Lex(const std::vector<TTerm>& terms, bool strict, bool forward,
                        std::vector<TDbValue>& values) {
    std::string sql = "(";
    std::string eqPrefix;
    std::vector<TDbValue> eqValues;
    for (size_t i = 0; i < terms.size(); ++i) {
        const TTerm& t = terms[i];
        const std::string& e = *t.Expr;
        bool larger = forward != t.Desc;  // the wanted rows hold larger values of this term
        std::string after;
        std::vector<TDbValue> afterValues;
        if (t.Value->IsNull()) {
            after = larger ? e + " IS NOT NULL" : "0";
        } else if (larger) {
            after = e + " > ?";
            afterValues.push_back(*t.Value);
        } else {
            after = "(" + e + " < ? OR " + e + " IS NULL)";
            afterValues.push_back(*t.Value);
        }
        if (i)
            sql += " OR ";
        sql += "(" + eqPrefix + after + ")";
        values.insert(values.end(), eqValues.begin(), eqValues.end());
        values.insert(values.end(), afterValues.begin(), afterValues.end());
        if (t.Value->IsNull()) {
            eqPrefix += e + " IS NULL AND ";
        } else {
            eqPrefix += e + " = ? AND ";
            eqValues.push_back(*t.Value);
        }
    }
    if (!strict) {
        sql += " OR (" + eqPrefix.substr(0, eqPrefix.size() - 5) + ")";
        values.insert(values.end(), eqValues.begin(), eqValues.end());
    }
    sql += ")";
    return sql;
}

std::string TTable::PositionCond(bool forward, std::vector<TDbValue>& values) const {
    static const std::string rowid = "rowid";
    TDbValue rowValue(m_Current.RowId);
    std::vector<TTerm> terms;
    for (size_t i = 0; i < m_Keys.size(); ++i) {
        const TDbValue* v =
            m_PosOverride ? &m_PosKey[i] : &m_Current.Values[static_cast<size_t>(m_Keys[i].Field)];
        terms.push_back(TTerm{&m_Keys[i].Expr, m_Keys[i].Desc, v});
    }
    terms.push_back(TTerm{&rowid, false, &rowValue});
    std::string sql;
    // A plain bound on the leading column lets SQLite seek in the index
    // instead of scanning up to the position.
    if (forward && !m_Keys.empty() && !m_Keys[0].Desc && !terms[0].Value->IsNull()) {
        sql = m_Keys[0].Expr + " >= ? AND ";
        values.push_back(*terms[0].Value);
    }
    return sql + Lex(terms, true, forward, values);
}

std::vector<TTable::TRow> TTable::Query(bool forward, bool fromCurrent, int limit,
                                        const std::string& extraSql,
                                        const std::vector<TDbValue>& extraValues) {
    std::string where = m_BaseSql;
    std::vector<TDbValue> values = m_BaseValues;
    if (fromCurrent)
        AppendCond(where, PositionCond(forward, values));
    if (!extraSql.empty()) {
        AppendCond(where, extraSql);
        values.insert(values.end(), extraValues.begin(), extraValues.end());
    }
    std::string sql = m_SelectHead;
    if (!where.empty())
        sql += " WHERE " + where;
    sql += " ORDER BY " + (forward ? m_OrderForward : m_OrderBackward) + " LIMIT ?";
    TStmt s(CheckDatabase(), sql);
    int next = s.BindAll(values);
    s.BindInt(next, limit);
    std::vector<TRow> rows;
    const int n = m_Schema.Fields.Count();
    while (s.Step()) {
        TRow row;
        row.RowId = s.ColumnInt(0);
        row.Values.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.Values.push_back(s.Column(i + 1));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The first of rows becomes current, the rest are kept ahead.
void TTable::TakeRows(std::vector<TRow>& rows, int limit) {
    m_Current = std::move(rows[0]);
    m_PosOverride = false;
    m_HasCurrent = true;
    m_CurrentStamp = TDatabase::Stamp(m_Cell);
    m_AheadComplete = static_cast<int>(rows.size()) < limit;
    rows.erase(rows.begin());
    m_Ahead = std::move(rows);
    m_AheadPos = 0;
    m_AheadValid = true;
    m_AheadStamp = m_CurrentStamp;
}

void TTable::ResetPosition() {
    m_HasCurrent = false;
    m_PosOverride = false;
    m_Ahead.clear();
    m_AheadValid = false;
    m_FillSize = FirstFill;
    m_RecNo = 0;
}

void TTable::CheckBrowseMode() {
    CheckActive();
    if (m_State == TDataSetState::dsEdit || m_State == TDataSetState::dsInsert) {
        bool modified = false;
        for (bool m : m_Modified) modified = modified || m;
        if (modified)
            Post();
        else
            Cancel();
    }
}

void TTable::First() {
    CheckBrowseMode();
    ResetPosition();
    std::vector<TRow> rows = Query(true, false, m_FillSize);
    m_Bof = true;
    if (rows.empty()) {
        m_Eof = true;
        return;
    }
    TakeRows(rows, m_FillSize);
    m_Eof = false;
    m_RecNo = 1;
}

void TTable::Last() {
    CheckBrowseMode();
    ResetPosition();
    std::vector<TRow> rows = Query(false, false, 1);
    m_Eof = true;
    if (rows.empty()) {
        m_Bof = true;
        return;
    }
    TakeRows(rows, 1);
    m_AheadComplete = true;
    m_Bof = false;
}

void TTable::Next() {
    CheckBrowseMode();
    if (!m_HasCurrent) {
        m_Eof = true;
        return;
    }
    const bool changed = m_AheadValid && m_AheadStamp != TDatabase::Stamp(m_Cell);
    if (changed)
        m_AheadValid = false;
    if (m_AheadValid) {
        if (m_AheadPos < m_Ahead.size()) {
            m_Current = std::move(m_Ahead[m_AheadPos++]);
            m_PosOverride = false;
            m_CurrentStamp = m_AheadStamp;
            m_Bof = false;
            m_Eof = false;
            if (m_RecNo > 0)
                ++m_RecNo;
            return;
        }
        if (m_AheadComplete) {
            m_Eof = true;
            return;
        }
    }
    // Batches grow while they are used up and shrink while changes to the
    // table throw them away (a walk that edits through another cursor).
    m_FillSize = changed ? std::max(MinFill, m_FillSize / 4) : std::min(m_FillSize * 2, MaxFill);
    std::vector<TRow> rows = Query(true, true, m_FillSize);
    if (rows.empty()) {
        m_Eof = true;
        m_AheadValid = true;
        m_AheadComplete = true;
        m_Ahead.clear();
        m_AheadPos = 0;
        m_AheadStamp = TDatabase::Stamp(m_Cell);
        return;
    }
    TakeRows(rows, m_FillSize);
    m_Bof = false;
    m_Eof = false;
    if (m_RecNo > 0)
        ++m_RecNo;
}

void TTable::Prior() {
    CheckBrowseMode();
    if (!m_HasCurrent) {
        m_Bof = true;
        return;
    }
    std::vector<TRow> rows = Query(false, true, 1);
    if (rows.empty()) {
        m_Bof = true;
        return;
    }
    TakeRows(rows, 1);
    m_AheadValid = false;
    m_FillSize = FirstFill;
    m_Bof = false;
    m_Eof = false;
    if (m_RecNo > 0)
        --m_RecNo;
}

bool TTable::IsEmpty() {
    CheckActive();
    return Query(true, false, 1).empty();
}

// The condition that the leading index fields equal key, as FindKey compares.
std::string TTable::KeyCond(const std::vector<TDbValue>& key, std::vector<TDbValue>& values) const {
    if (key.empty() || key.size() > m_Keys.size())
        throw EKivDatabaseError("FindKey: the key does not fit the index '" + m_IndexName + "' of table '" +
                                m_Schema.Name + "'");
    std::string cond;
    for (size_t i = 0; i < key.size(); ++i) {
        TDbValue v = Coerce(m_Keys[i].Field, key[i]);
        if (i)
            cond += " AND ";
        if (v.IsNull()) {
            cond += m_Keys[i].Expr + " IS NULL";
        } else {
            cond += m_Keys[i].Expr + " = ?";
            values.push_back(std::move(v));
        }
    }
    return cond;
}

bool TTable::FindKey(const std::vector<TDbValue>& key) {
    CheckBrowseMode();
    std::vector<TDbValue> values;
    const std::string cond = KeyCond(key, values);
    std::vector<TRow> rows = Query(true, false, 1, cond, values);
    if (rows.empty())
        return false;
    ResetPosition();
    TakeRows(rows, 2);  // nothing known ahead yet
    m_AheadValid = false;
    m_Eof = m_Bof = false;
    return true;
}

std::vector<bool> TTable::HasKeys(const std::vector<TDbValue>& keys, const std::vector<TDbValue>& rest) {
    CheckBrowseMode();
    if (m_Keys.empty())
        throw EKivDatabaseError("HasKeys: table '" + m_Schema.Name + "' has no active index");
    if (rest.size() + 1 > m_Keys.size())
        throw EKivDatabaseError("HasKeys: the key does not fit the index '" + m_IndexName + "' of table '" +
                                m_Schema.Name + "'");
    std::vector<bool> found(keys.size(), false);
    if (keys.empty())
        return found;
    // Keys go in fixed-size chunks (the last one padded with its first key),
    // so each shape of statement is prepared once per table: a few keys get
    // a chunk of their own size, not one padded to a hundred probes. IS
    // matches as FindKey does, NULL included.
    const size_t chunk = keys.size() <= 8 ? keys.size() : 128;
    std::string sql = "WITH kivkeys(n, v) AS (VALUES ";
    for (size_t i = 0; i < chunk; ++i) sql += i ? ", (?, ?)" : "(?, ?)";
    sql += ") SELECT n FROM kivkeys WHERE EXISTS (SELECT 1 FROM " + m_Quoted + " WHERE ";
    if (!m_BaseSql.empty())
        sql += m_BaseSql + " AND ";
    sql += m_Keys[0].Expr + " IS kivkeys.v";
    for (size_t j = 0; j < rest.size(); ++j) sql += " AND " + m_Keys[j + 1].Expr + " IS ?";
    sql += ")";
    for (size_t start = 0; start < keys.size(); start += chunk) {
        TStmt s(CheckDatabase(), sql);
        int next = 1;
        for (size_t i = 0; i < chunk; ++i) {
            const size_t k = start + i < keys.size() ? start + i : start;
            s.BindInt(next++, static_cast<int64_t>(k));
            s.Bind(next++, Coerce(m_Keys[0].Field, keys[k]));
        }
        next = s.BindAll(m_BaseValues, next);
        for (size_t j = 0; j < rest.size(); ++j) s.Bind(next++, Coerce(m_Keys[j + 1].Field, rest[j]));
        while (s.Step()) found[static_cast<size_t>(s.ColumnInt(0))] = true;
    }
    return found;
}

bool TTable::Locate(const std::string& fields, const std::vector<TDbValue>& values, TLocateOptions options) {
    CheckBrowseMode();
    std::vector<std::string> names = SplitFieldList(fields);
    if (names.empty() || names.size() != values.size())
        throw EKivDatabaseError("Locate: fields and values do not match");
    std::string cond;
    std::vector<TDbValue> binds;
    for (size_t i = 0; i < names.size(); ++i) {
        int f = m_Schema.FieldIndex(names[i]);
        if (f < 0)
            throw EKivDatabaseError("Field '" + names[i] + "' not found in table '" + m_Schema.Name + "'");
        TDbValue v = Coerce(f, values[i]);
        std::string e = QuoteName(m_Schema.Fields[f].Name);
        bool text = m_Schema.Fields[f].DataType == TFieldType::ftString;
        if (i)
            cond += " AND ";
        if (v.IsNull()) {
            cond += e + " IS NULL";
            continue;
        }
        if (text && (options & loPartialKey)) {
            e = "substr(" + e + ", 1, ?)";
            binds.push_back(TDbValue(static_cast<int64_t>(CharCount(v.Str()))));
        }
        if (text && (options & loCaseInsensitive))
            e += " COLLATE KIVTEXT";
        cond += e + " = ?";
        binds.push_back(std::move(v));
    }
    std::vector<TRow> rows = Query(true, false, 1, cond, binds);
    if (rows.empty())
        return false;
    ResetPosition();
    TakeRows(rows, 2);
    m_AheadValid = false;
    m_Eof = m_Bof = false;
    return true;
}

void TTable::SetRange(const std::vector<TDbValue>& start, const std::vector<TDbValue>& end) {
    CheckBrowseMode();
    m_RangeStart = start;
    m_RangeEnd = end;
    m_HasRange = true;
    try {
        CompileBase();
    } catch (...) {
        CancelRange();
        throw;
    }
    First();
}

void TTable::CancelRange() {
    m_HasRange = false;
    m_RangeStart.clear();
    m_RangeEnd.clear();
    if (Active()) {
        CompileBase();
        First();
    }
}

void TTable::SetFilter(const std::string& filter) {
    if (filter == m_Filter)
        return;
    std::string old = m_Filter;
    m_Filter = filter;
    if (Active() && m_Filtered) {
        CheckBrowseMode();
        try {
            CompileBase();
        } catch (...) {
            m_Filter = old;
            CompileBase();
            throw;
        }
        First();
    }
}

void TTable::SetFiltered(bool value) {
    if (value == m_Filtered)
        return;
    m_Filtered = value;
    if (Active()) {
        CheckBrowseMode();
        try {
            CompileBase();
        } catch (...) {
            m_Filtered = !value;
            CompileBase();
            throw;
        }
        First();
    }
}

int TTable::RecordCount() {
    CheckActive();
    std::string sql = "SELECT count(*) FROM " + m_Quoted;
    if (!m_BaseSql.empty())
        sql += " WHERE " + m_BaseSql;
    TStmt s(CheckDatabase(), sql);
    s.BindAll(m_BaseValues);
    s.Step();
    return static_cast<int>(s.ColumnInt(0));
}

int TTable::RecNo() {
    CheckActive();
    if (!m_HasCurrent)
        return 0;
    if (m_RecNo > 0)
        return m_RecNo;
    std::string where = m_BaseSql;
    std::vector<TDbValue> values = m_BaseValues;
    AppendCond(where, PositionCond(false, values));
    TStmt s(CheckDatabase(), "SELECT count(*) FROM " + m_Quoted + " WHERE " + where);
    s.BindAll(values);
    s.Step();
    m_RecNo = static_cast<int>(s.ColumnInt(0)) + 1;
    return m_RecNo;
}

std::string TTable::ColumnList(const std::vector<std::string>& fields) const {
    std::string columns;
    for (const std::string& name : fields) {
        const int f = m_Schema.FieldIndex(name);
        if (f < 0)
            throw EKivDatabaseError("Field '" + name + "' not found in table '" + m_Schema.Name + "'");
        columns += (columns.empty() ? "" : ", ") + m_Quoted + "." + QuoteName(m_Schema.Fields[f].Name);
    }
    if (columns.empty())
        throw EKivDatabaseError("ForEachRow: no fields of table '" + m_Schema.Name + "'");
    return columns;
}

void TTable::ForEachRow(const std::vector<std::string>& fields, const std::vector<TDbValue>& key,
                        const std::function<void(const std::vector<TDbValue>&)>& visit) {
    CheckBrowseMode();
    const std::string columns = ColumnList(fields);
    std::string where = m_BaseSql;
    std::vector<TDbValue> values = m_BaseValues;
    if (!key.empty())
        AppendCond(where, KeyCond(key, values));
    std::string sql = "SELECT " + columns + " FROM " + m_Quoted;
    if (!where.empty())
        sql += " WHERE " + where;
    sql += " ORDER BY " + m_OrderForward;
    TStmt s(CheckDatabase(), sql);
    s.BindAll(values);
    std::vector<TDbValue> row(fields.size());
    while (s.Step()) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = s.Column(static_cast<int>(i));
        visit(row);
    }
}

void TTable::ForEachRowOfKeys(const std::vector<std::string>& fields, const std::vector<TDbValue>& keys,
                              const std::function<void(const std::vector<TDbValue>&)>& visit) {
    CheckBrowseMode();
    if (m_Keys.empty())
        throw EKivDatabaseError("ForEachRowOfKeys: table '" + m_Schema.Name + "' has no active index");
    // As in HasKeys: fixed-size chunks keep one prepared statement; the
    // unused places of the last chunk hold the number -1, which no row takes.
    constexpr size_t Chunk = 128;
    std::string sql = "WITH kivkeys(kivn, kivv) AS (VALUES ";
    for (size_t i = 0; i < Chunk; ++i) sql += i ? ", (?, ?)" : "(?, ?)";
    sql += ") SELECT " + ColumnList(fields) + " FROM kivkeys JOIN " + m_Quoted + " ON " + m_Keys[0].Expr +
           " IS kivkeys.kivv WHERE kivkeys.kivn >= 0";
    if (!m_BaseSql.empty())
        sql += " AND " + m_BaseSql;
    sql += " ORDER BY kivkeys.kivn, " + m_OrderForward;
    std::vector<TDbValue> row(fields.size());
    for (size_t start = 0; start < keys.size(); start += Chunk) {
        TStmt s(CheckDatabase(), sql);
        int next = 1;
        for (size_t i = 0; i < Chunk; ++i) {
            const bool used = start + i < keys.size();
            s.BindInt(next++, used ? static_cast<int64_t>(i) : -1);
            s.Bind(next++, used ? Coerce(m_Keys[0].Field, keys[start + i]) : TDbValue());
        }
        s.BindAll(m_BaseValues, next);
        while (s.Step()) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = s.Column(static_cast<int>(i));
            visit(row);
        }
    }
}

bool TTable::RefetchCurrent() {
    m_CurrentStamp = TDatabase::Stamp(m_Cell);
    TStmt s(CheckDatabase(), m_RefetchSql);
    s.BindInt(1, m_Current.RowId);
    if (!s.Step())
        return false;
    const int n = m_Schema.Fields.Count();
    std::vector<TDbValue> values;
    values.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(s.Column(i + 1));
    // Someone else moved this row within the index: the walk goes on from
    // where it was, not from the row's new place, so no row in between is
    // skipped.
    if (!m_PosOverride) {
        for (const TKeyPart& k : m_Keys) {
            if (!(values[static_cast<size_t>(k.Field)] == m_Current.Values[static_cast<size_t>(k.Field)])) {
                m_PosKey.clear();
                for (const TKeyPart& key : m_Keys)
                    m_PosKey.push_back(m_Current.Values[static_cast<size_t>(key.Field)]);
                m_PosOverride = true;
                break;
            }
        }
    }
    m_Current.Values = std::move(values);
    return true;
}

const TDbValue& TTable::FieldValue(int index) {
    if (m_State == TDataSetState::dsEdit || m_State == TDataSetState::dsInsert)
        return m_Buffer[static_cast<size_t>(index)];
    if (!m_HasCurrent)
        return NullValue();
    if (m_CurrentStamp != TDatabase::Stamp(m_Cell))
        RefetchCurrent();
    return m_Current.Values[static_cast<size_t>(index)];
}

void TTable::SetFieldValue(int index, TDbValue value) {
    if (m_State != TDataSetState::dsEdit && m_State != TDataSetState::dsInsert)
        throw EKivDatabaseError("Table '" + m_Schema.Name + "' is not in edit or insert mode");
    m_Buffer[static_cast<size_t>(index)] = Coerce(index, value);
    m_Modified[static_cast<size_t>(index)] = true;
}

void TTable::Edit() {
    CheckActive();
    if (m_State == TDataSetState::dsEdit || m_State == TDataSetState::dsInsert)
        return;
    if (!m_HasCurrent)
        throw EKivDatabaseError("Cannot edit: table '" + m_Schema.Name + "' has no current row");
    // Post writes only the fields set during the edit, so a row read since the
    // last change of the table through this process needs no second read.
    if (m_CurrentStamp != TDatabase::Stamp(m_Cell) && !RefetchCurrent())
        throw EKivDatabaseError("The row has been deleted by another cursor or user");
    m_Buffer = m_Current.Values;
    m_Modified.assign(m_Buffer.size(), false);
    m_State = TDataSetState::dsEdit;
}

void TTable::Insert() {
    CheckBrowseMode();
    m_Buffer.assign(static_cast<size_t>(m_Schema.Fields.Count()), TDbValue());
    m_Modified.assign(m_Buffer.size(), false);
    m_State = TDataSetState::dsInsert;
}

void TTable::Cancel() {
    CheckActive();
    m_State = TDataSetState::dsBrowse;
    m_Buffer.clear();
    m_Modified.clear();
}

bool TTable::AddToCounter(int64_t id, const std::string& checkField, const TDbValue& checkValue,
                          const std::string& field, int64_t delta) {
    CheckBrowseMode();
    const int f = m_Schema.FieldIndex(field);
    const int c = m_Schema.FieldIndex(checkField);
    if (f < 0 || c < 0 || m_Schema.AutoIncField < 0)
        throw EKivDatabaseError("AddToCounter: no such fields in table '" + m_Schema.Name + "'");
    const std::string key = "C" + std::to_string(f) + ";" + std::to_string(c);
    auto it = m_WriteSql.find(key);
    if (it == m_WriteSql.end()) {
        const std::string column = QuoteName(m_Schema.Fields[f].Name);
        std::string sql = "UPDATE " + m_Quoted + " SET " + column + " = coalesce(" + column + ", 0) + ?";
        sql += " WHERE " + QuoteName(m_Schema.Fields[m_Schema.AutoIncField].Name) + " = ?";
        sql += " AND " + QuoteName(m_Schema.Fields[c].Name) + " = ? COLLATE BINARY";
        it = m_WriteSql.emplace(key, std::move(sql)).first;
    }
    TDatabase& db = CheckDatabase();
    {
        TStmt s(db, it->second);
        s.BindInt(1, delta);
        s.BindInt(2, id);
        s.Bind(3, checkValue);
        s.Run();
        if (sqlite3_changes(db.Handle()) == 0)
            return false;
    }
    TDatabase::NoteChange(m_Cell);
    return true;
}

// The statement that writes the modified fields, built once per set of
// modified fields. Post knows the stored row from what it wrote when it can
// (KnownStoredRow), else reads it back by its rowid: a RETURNING clause would
// cost a temporary table for every row written.
const std::string& TTable::WriteSql(bool insert) {
    std::string key(1, insert ? 'I' : 'U');
    for (bool m : m_Modified) key += m ? '1' : '0';
    auto it = m_WriteSql.find(key);
    if (it != m_WriteSql.end())
        return it->second;
    std::string sql;
    if (insert) {
        std::string cols, marks;
        for (size_t i = 0; i < m_Modified.size(); ++i) {
            if (!m_Modified[i])
                continue;
            cols += (cols.empty() ? "" : ", ") + QuoteName(m_Schema.Fields[static_cast<int>(i)].Name);
            marks += marks.empty() ? "?" : ", ?";
        }
        sql = "INSERT INTO " + m_Quoted +
              (cols.empty() ? std::string(" DEFAULT VALUES") : " (" + cols + ") VALUES (" + marks + ")");
    } else {
        std::string set;
        for (size_t i = 0; i < m_Modified.size(); ++i) {
            if (!m_Modified[i])
                continue;
            set += (set.empty() ? "" : ", ") + QuoteName(m_Schema.Fields[static_cast<int>(i)].Name) + " = ?";
        }
        sql = "UPDATE " + m_Quoted + " SET " + set + " WHERE rowid = ?";
    }
    return m_WriteSql.emplace(key, sql).first->second;
}

// The row just written, as stored, without reading it back: the values
// written in their stored form, the others as the current row holds them.
// False when that is not certain: an insert leaves a field to a DEFAULT of its
// column, an edit moves the rowid, the table changed since the current row was
// read, or a value may be converted by its column.
bool TTable::KnownStoredRow(bool insert, TRow& row) const {
    const size_t n = m_Buffer.size();
    if (m_Schema.Affinities.size() != n || m_Schema.NullDefaults.size() != n ||
        (m_Schema.AutoIncField >= 0 && !m_Schema.AutoIncIsRowId))
        return false;
    if (!insert && m_CurrentStamp != TDatabase::Stamp(m_Cell))
        return false;
    const size_t autoInc = static_cast<size_t>(m_Schema.AutoIncField);
    row.Values.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (m_Schema.AutoIncField >= 0 && i == autoInc) {
            if (!insert && m_Modified[i])
                return false;
            row.Values[i] = insert ? TDbValue(row.RowId) : m_Current.Values[i];
        } else if (!m_Modified[i]) {
            if (insert && !m_Schema.NullDefaults[i])
                return false;
            row.Values[i] = insert ? TDbValue() : m_Current.Values[i];
        } else if (!StoredForm(m_Schema.Affinities[i], m_Buffer[i], row.Values[i])) {
            return false;
        }
    }
    return true;
}

void TTable::Post() {
    CheckActive();
    if (m_State != TDataSetState::dsEdit && m_State != TDataSetState::dsInsert)
        return;
    const bool insert = m_State == TDataSetState::dsInsert;
    bool any = false;
    for (bool m : m_Modified) any = any || m;
    if (!insert && !any) {
        Cancel();
        return;
    }
    // The rows read ahead stay valid across an edit that leaves the current
    // row's key alone, when nothing else changed the table since they were read.
    const uint64_t stampBefore = TDatabase::Stamp(m_Cell);
    const bool aheadCurrent = !insert && m_AheadValid && !m_PosOverride && m_AheadStamp == stampBefore;
    TRow row;
    {
        TDatabase& db = CheckDatabase();
        row.RowId = m_Current.RowId;
        {
            TStmt s(db, WriteSql(insert));
            int next = 1;
            for (size_t i = 0; i < m_Modified.size(); ++i)
                if (m_Modified[i])
                    s.Bind(next++, m_Buffer[i]);
            if (!insert)
                s.BindInt(next, m_Current.RowId);
            s.Run();
            if (insert)
                row.RowId = sqlite3_last_insert_rowid(db.Handle());
            else if (sqlite3_changes(db.Handle()) == 0)
                throw EKivDatabaseError("The row has been deleted by another cursor or user");
        }
        if (!KnownStoredRow(insert, row)) {
            row.Values.clear();
            TStmt s(db, m_RefetchSql);
            s.BindInt(1, row.RowId);
            if (!s.Step())
                throw EKivDatabaseError("The row has been deleted by another cursor or user");
            const int n = m_Schema.Fields.Count();
            row.Values.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) row.Values.push_back(s.Column(i + 1));
        }
    }
    TDatabase::NoteChange(m_Cell);
    m_State = TDataSetState::dsBrowse;
    m_Buffer.clear();
    m_Modified.clear();
    bool keyKept = aheadCurrent && TDatabase::Stamp(m_Cell) == stampBefore + 1;
    for (const TKeyPart& k : m_Keys) {
        const size_t f = static_cast<size_t>(k.Field);
        keyKept = keyKept && row.Values[f] == m_Current.Values[f];
    }
    if (keyKept) {
        m_Current = std::move(row);
        m_CurrentStamp = m_AheadStamp = TDatabase::Stamp(m_Cell);
        return;
    }
    ResetPosition();
    m_Current = std::move(row);
    m_PosOverride = false;
    m_HasCurrent = true;
    m_CurrentStamp = TDatabase::Stamp(m_Cell);
    m_Eof = m_Bof = false;
}

void TTable::MoveAfterRemoved(const TRow& old) {
    m_Current = old;
    std::vector<TRow> rows = Query(true, true, FirstFill);
    if (!rows.empty()) {
        TakeRows(rows, FirstFill);
        m_Eof = m_Bof = false;
        return;
    }
    rows = Query(false, true, 1);
    ResetPosition();
    m_Eof = true;
    if (rows.empty()) {
        m_Bof = true;
        return;
    }
    TakeRows(rows, 1);
    m_AheadComplete = true;
    m_Bof = false;
}

void TTable::Delete() {
    CheckActive();
    if (m_State == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (m_State == TDataSetState::dsEdit)
        Cancel();
    if (!m_HasCurrent)
        throw EKivDatabaseError("Cannot delete: table '" + m_Schema.Name + "' has no current row");
    TDatabase& db = CheckDatabase();
    {
        TStmt s(db, "DELETE FROM " + m_Quoted + " WHERE rowid = ?");
        s.BindInt(1, m_Current.RowId);
        s.Run();
    }
    TDatabase::NoteChange(m_Cell);
    int recNo = m_RecNo;
    TRow old = m_Current;
    MoveAfterRemoved(old);
    m_RecNo = m_Eof ? 0 : recNo;
}

void TTable::Refresh() {
    CheckBrowseMode();
    m_AheadValid = false;
    m_RecNo = 0;
    if (!m_HasCurrent) {
        First();
        return;
    }
    if (!RefetchCurrent()) {
        TRow old = m_Current;
        MoveAfterRemoved(old);
    }
    m_PosOverride = false;
}

void TTable::LockTable() {
    CheckActive();
    CheckDatabase().StartTransaction();
    ++m_LockDepth;
}

void TTable::UnlockTable() {
    if (m_LockDepth == 0)
        return;
    --m_LockDepth;
    CheckDatabase().Commit();
}

}  // namespace Platform
