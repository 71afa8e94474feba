#pragma once
// The table component: a cursor over one table of a connected database, with
// its own active index, filter and range. Several table objects may be open on
// the same table at once (and on other database objects of the same folder);
// each walks independently and sees what the others post.
//
// Position: a cursor holds its current row and remembers its place by the
// active index's key values plus the rowid, never by an offset. Each move asks
// for the rows after (or before) that key, so rows inserted, edited or deleted
// around the cursor never make it skip or repeat an unrelated row. Rows ahead
// are read in growing batches; any change to the table through this process
// (any cursor, any database object on the same file, a query, a rollback) makes
// the cursor read again from its key. Changes made by other processes are seen
// from the next batch read or repositioning; after an edit is posted, the
// fields it left alone keep the values the cursor had read.
//
// Navigation follows the class library's data sets: First sets Bof, Next at the
// last row sets Eof and stays, Last sets Eof; a successful move clears both. A
// move while editing or inserting posts the row first. FindKey that finds
// nothing leaves the cursor where it was. Delete moves to the next row; after
// deleting the last row the cursor is on the new last row with Eof set.
//
// The implementation is split by concern: Table.cpp (cursor, fields, rows),
// Table_Layout.cpp (creating, altering and deleting the table itself).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Database/DataSet.h"
#include "Platform/Database/Database.h"

namespace Platform {

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

class TTable : public TDataSet {
public:
    explicit TTable(TDatabase* database = nullptr);
    ~TTable() override;

    const std::string& TableName() const { return m_TableName; }
    void SetTableName(const std::string& name);

    // Definitions used by CreateTable.
    TFieldDefs& FieldDefs() { return m_FieldDefs; }
    TIndexDefs& IndexDefs() { return m_IndexDefs; }
    // Creates the table and its indexes from FieldDefs and IndexDefs as one
    // transaction; raises when the table exists or a definition is invalid.
    void CreateTable();
    void DeleteTable();
    bool Exists();
    // Adds an index to the existing table.
    void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options = 0);
    // Names of the table's indexes; the primary index (empty name) is left out.
    std::vector<std::string> GetIndexNames();

    void Open() override;
    void Close() override;

    // The active index ("" = the primary index, or insertion order without
    // one). Changing it on an open table keeps the current row.
    const std::string& IndexName() const { return m_IndexName; }
    void SetIndexName(const std::string& name);

    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_Eof; }
    bool Bof() const { return m_Bof; }
    bool IsEmpty();

    // Finds the first row whose leading index fields equal key (a full or
    // partial key of the active index, compared as the index compares).
    bool FindKey(const std::vector<TDbValue>& key);
    // For each of keys (values of the active index's first field), whether
    // FindKey({key, rest...}) would find a row: one query stands for many
    // FindKey calls that mostly miss. Leaves the cursor where it was.
    std::vector<bool> HasKeys(const std::vector<TDbValue>& keys, const std::vector<TDbValue>& rest = {});
    // Finds the first row in index order whose fields ("A;B") match values.
    bool Locate(const std::string& fields, const std::vector<TDbValue>& values, TLocateOptions options = 0);
    // Limits the cursor to rows whose leading index fields lie between start
    // and end (both included, compared as the index compares); moves to First.
    void SetRange(const std::vector<TDbValue>& start, const std::vector<TDbValue>& end);
    void CancelRange();

    // The filter expression (see Expression.h); active while Filtered.
    const std::string& Filter() const { return m_Filter; }
    void SetFilter(const std::string& filter);
    bool Filtered() const { return m_Filtered; }
    void SetFiltered(bool value);

    // Rows visible through the filter and range.
    int RecordCount();
    // 1-based number of the current row among them (0 without one). Counted
    // once after a jump, then followed by each move.
    int RecNo();
    // Calls visit with the stored values of fields (names, in that order) of
    // every row visible through the filter and range whose leading index
    // fields equal key (as FindKey compares; empty: every row), in the active
    // index's order, read by one statement: for walks over many rows that need
    // a few fields. The cursor does not move. visit must not use this database
    // (the statement is running while it is called).
    void ForEachRow(const std::vector<std::string>& fields, const std::vector<TDbValue>& key,
                    const std::function<void(const std::vector<TDbValue>&)>& visit);
    // As ForEachRow, for the rows whose first index field is one of keys, in
    // chunks of a fixed number of keys: one statement stands for many FindKey
    // calls. Rows come key by key, in the order of keys.
    void ForEachRowOfKeys(const std::vector<std::string>& fields, const std::vector<TDbValue>& keys,
                          const std::function<void(const std::vector<TDbValue>&)>& visit);

    // Adds delta to the integer field (NULL counting as 0) of the row whose
    // AutoInc field is id, when that row's checkField holds exactly checkValue
    // (byte for byte, no collation): one statement for a counter of a row
    // found earlier. Answers whether a row changed. Every cursor on the table
    // reads the row again; this one does not move.
    bool AddToCounter(int64_t id, const std::string& checkField, const TDbValue& checkValue,
                      const std::string& field, int64_t delta);

    void Edit();
    void Insert();
    void Append() { Insert(); }
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    // Keeps other connections from writing until UnlockTable (a nested level
    // of the database's transaction; see Database.h).
    void LockTable();
    void UnlockTable();

    const TDbValue& FieldValue(int index) override;
    void SetFieldValue(int index, TDbValue value) override;

private:
    struct TRow {
        int64_t RowId = 0;
        std::vector<TDbValue> Values;
    };
    struct TKeyPart {
        int Field;
        std::string Expr;  // quoted column, with COLLATE KIVTEXT when case-insensitive
        bool Desc;
    };
    struct TTerm {
        const std::string* Expr;
        bool Desc;
        const TDbValue* Value;
    };

    void CheckActive() const;
    void CheckBrowseMode();
    void ResolveIndex();
    void CompileBase();
    void ResetPosition();
    std::vector<TKeyPart> KeyPartsOf(const TIndexDef& index) const;
    TDbValue Coerce(int field, const TDbValue& value) const;

    std::vector<TRow> Query(bool forward, bool fromCurrent, int limit, const std::string& extraSql = {},
                            const std::vector<TDbValue>& extraValues = {});
    std::string PositionCond(bool forward, std::vector<TDbValue>& values) const;
    static std::string Lex(const std::vector<TTerm>& terms, bool strict, bool forward,
                           std::vector<TDbValue>& values);
    bool RefetchCurrent();
    void TakeRows(std::vector<TRow>& rows, int limit);
    void MoveAfterRemoved(const TRow& old);
    const std::string& WriteSql(bool insert);
    std::string KeyCond(const std::vector<TDbValue>& key, std::vector<TDbValue>& values) const;
    std::string ColumnList(const std::vector<std::string>& fields) const;
    bool KnownStoredRow(bool insert, TRow& row) const;

    std::string m_TableName;
    std::string m_IndexName;
    std::string m_Filter;
    bool m_Filtered = false;
    TFieldDefs m_FieldDefs;
    TIndexDefs m_IndexDefs;
    std::vector<TDbValue> m_RangeStart, m_RangeEnd;
    bool m_HasRange = false;

    TTableSchema m_Schema;
    TDatabase::TChangeCell* m_Cell = nullptr;
    std::string m_Quoted;
    std::string m_Columns;     // "rowid, <every field>"
    std::string m_SelectHead;  // SELECT m_Columns FROM table
    std::string m_RefetchSql;
    std::map<std::string, std::string> m_WriteSql;
    std::vector<TKeyPart> m_Keys;
    std::string m_OrderForward, m_OrderBackward;
    std::string m_BaseSql;
    std::vector<TDbValue> m_BaseValues;

    bool m_HasCurrent = false;
    TRow m_Current;
    uint64_t m_CurrentStamp = 0;
    // The index key the walk goes on from when the current row was moved by
    // someone else (its values then differ from m_Current's).
    bool m_PosOverride = false;
    std::vector<TDbValue> m_PosKey;
    std::vector<TRow> m_Ahead;
    size_t m_AheadPos = 0;
    bool m_AheadValid = false;
    bool m_AheadComplete = false;
    uint64_t m_AheadStamp = 0;
    int m_FillSize = 8;
    bool m_Eof = true, m_Bof = true;
    int m_RecNo = 0;

    std::vector<TDbValue> m_Buffer;
    std::vector<bool> m_Modified;
    int m_LockDepth = 0;
};

}  // namespace Platform
