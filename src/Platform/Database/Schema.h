#pragma once
// Field and index definitions of a table, as the table component takes them
// before CreateTable, and the schema read back from an existing table.
//
// Stored form (one SQLite file per database folder, see docs/database.md):
// - each field is a column whose declared type carries the field type and size:
//   AutoInc "INTEGER PRIMARY KEY AUTOINCREMENT" (the rowid, never reused),
//   Integer "INTEGER", String(n) "VARCHAR(n)", Boolean "BOOLEAN" (0/1),
//   DateTime "DATETIME" (a real), Bytes(n) "BLOB(n)"; Required is NOT NULL;
// - each named index is a SQLite index "<Table>$<IndexName>" (the primary index,
//   whose name is empty, is "<Table>$"); case-insensitive string columns use the
//   collation KIVTEXT, descending indexes DESC. A primary index on the AutoInc
//   field alone is the rowid itself and has no SQLite index.

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

enum class TFieldType { ftAutoInc, ftInteger, ftString, ftBoolean, ftDateTime, ftBytes };

// How the engine converts a value stored in a column, by its declared type
// (the engine's own rules): Integer and Numeric columns store an integral real
// as an integer, a Text column stores numbers as text, None stores as bound.
enum class TColumnAffinity { None, Integer, Text, Real, Numeric };
TColumnAffinity AffinityOfDeclaredType(const std::string& declared);

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftInteger;
    int Size = 0;  // characters of a String, bytes of a Bytes field; 0 otherwise
    bool Required = false;
};

enum TIndexOption : unsigned {
    ixPrimary = 1,
    ixUnique = 2,
    ixCaseInsensitive = 4,
    ixDescending = 8,
};
using TIndexOptions = unsigned;

struct TIndexDef {
    std::string Name;    // empty for the primary index
    std::string Fields;  // field names separated by ";"
    TIndexOptions Options = 0;
    // The engine's index compression. SQLite has no equivalent; the value is
    // accepted so that layouts can be written as defined and has no effect.
    int Compression = 0;
};

class TFieldDefs {
public:
    void Clear() { m_Items.clear(); }
    void Add(const std::string& name, TFieldType type, int size = 0, bool required = false) {
        m_Items.push_back(TFieldDef{name, type, size, required});
    }
    int Count() const { return static_cast<int>(m_Items.size()); }
    const TFieldDef& operator[](int i) const { return m_Items[static_cast<size_t>(i)]; }
    // -1 when missing; names compare without case.
    int IndexOf(const std::string& name) const;
    const std::vector<TFieldDef>& Items() const { return m_Items; }
    std::vector<TFieldDef>& Items() { return m_Items; }

private:
    std::vector<TFieldDef> m_Items;
};

class TIndexDefs {
public:
    void Clear() { m_Items.clear(); }
    void Add(const std::string& name, const std::string& fields, TIndexOptions options) {
        m_Items.push_back(TIndexDef{name, fields, options, 0});
    }
    int Count() const { return static_cast<int>(m_Items.size()); }
    TIndexDef& operator[](int i) { return m_Items[static_cast<size_t>(i)]; }
    const TIndexDef& operator[](int i) const { return m_Items[static_cast<size_t>(i)]; }
    int IndexOf(const std::string& name) const;
    const std::vector<TIndexDef>& Items() const { return m_Items; }

private:
    std::vector<TIndexDef> m_Items;
};

// ASCII case-insensitive equality of SQL names (table, field, index names).
bool SameName(const std::string& a, const std::string& b);
// Splits "A;B;C" into its trimmed names.
std::vector<std::string> SplitFieldList(const std::string& fields);
// The name quoted as an SQL identifier ("a""b").
std::string QuoteName(const std::string& name);
// Cuts text to at most chars UTF-8 characters, never inside a character.
std::string CutToChars(const std::string& text, int chars);
// The number of UTF-8 characters of text (as CutToChars counts them).
int CharCount(const std::string& text);

// The schema of an existing table, read from the database file.
struct TTableSchema {
    std::string Name;  // as stored
    TFieldDefs Fields;
    TIndexDefs Indexes;
    int AutoIncField = -1;  // index into Fields, -1 when none
    // Per field, when read from the file (empty otherwise).
    std::vector<TColumnAffinity> Affinities;
    // Per field, when read from the file: the column has no DEFAULT, so an
    // insert that leaves it out stores NULL.
    std::vector<bool> NullDefaults;
    // The AutoInc field is the rowid itself (the only primary key column).
    bool AutoIncIsRowId = false;

    int FieldIndex(const std::string& name) const { return Fields.IndexOf(name); }
};

}  // namespace Platform
