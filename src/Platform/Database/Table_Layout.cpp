// The layout side of TTable: creating, altering and deleting the table itself.
#include "Platform/Database/Table.h"

namespace Platform {

bool TTable::Exists() {
    return CheckDatabase().TableExists(m_TableName);
}

void TTable::CreateTable() {
    TDatabase& db = CheckDatabase();
    if (Active())
        Close();
    if (m_TableName.empty())
        throw EKivDatabaseError("No table name given");
    if (db.TableExists(m_TableName))
        throw EKivDatabaseError("Table '" + m_TableName + "' already exists");
    if (m_FieldDefs.Count() == 0)
        throw EKivDatabaseError("Table '" + m_TableName + "' has no fields");
    std::string sql = "CREATE TABLE " + QuoteName(m_TableName) + " (";
    TTableSchema schema;
    schema.Name = m_TableName;
    for (int i = 0; i < m_FieldDefs.Count(); ++i) {
        const TFieldDef& f = m_FieldDefs[i];
        if (f.Name.empty() || schema.Fields.IndexOf(f.Name) >= 0)
            throw EKivDatabaseError("Invalid or duplicate field name '" + f.Name + "'");
        if (i)
            sql += ", ";
        sql += QuoteName(f.Name) + " ";
        switch (f.DataType) {
            case TFieldType::ftAutoInc:
                if (schema.AutoIncField >= 0)
                    throw EKivDatabaseError("More than one AutoInc field");
                schema.AutoIncField = i;
                sql += "INTEGER PRIMARY KEY AUTOINCREMENT";
                break;
            case TFieldType::ftInteger:
                sql += "INTEGER";
                break;
            case TFieldType::ftString:
                if (f.Size <= 0)
                    throw EKivDatabaseError("String field '" + f.Name + "' needs a size");
                sql += "VARCHAR(" + std::to_string(f.Size) + ")";
                break;
            case TFieldType::ftBoolean:
                sql += "BOOLEAN";
                break;
            case TFieldType::ftDateTime:
                sql += "DATETIME";
                break;
            case TFieldType::ftBytes:
                if (f.Size <= 0)
                    throw EKivDatabaseError("Bytes field '" + f.Name + "' needs a size");
                sql += "BLOB(" + std::to_string(f.Size) + ")";
                break;
        }
        if (f.Required && f.DataType != TFieldType::ftAutoInc)
            sql += " NOT NULL";
        schema.Fields.Items().push_back(f);
    }
    sql += ")";
    db.StartTransaction();
    try {
        db.Exec(sql);
        for (const TIndexDef& index : m_IndexDefs.Items()) {
            // A primary index on the AutoInc field alone is the rowid itself.
            std::vector<std::string> fields = SplitFieldList(index.Fields);
            if (index.Name.empty() && schema.AutoIncField >= 0 && fields.size() == 1 &&
                SameName(fields[0], schema.Fields[schema.AutoIncField].Name) &&
                !(index.Options & ixDescending))
                continue;
            AddIndex(index.Name, index.Fields,
                     index.Options | (index.Name.empty() ? TIndexOptions{ixPrimary} : TIndexOptions{0}));
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
    db.NoteChange(m_TableName);
}

void TTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options) {
    TDatabase& db = CheckDatabase();
    TTableSchema schema = db.ReadSchema(m_TableName);
    int existing = schema.Indexes.IndexOf(name);
    // A table without a stored primary index reads back the AutoInc rowid as
    // its primary; a real primary index on other fields takes its place.
    bool rowidPrimary = name.empty() && existing >= 0 && schema.AutoIncField >= 0 &&
                        SameName(schema.Indexes[existing].Fields, schema.Fields[schema.AutoIncField].Name);
    if (existing >= 0 && !rowidPrimary)
        throw EKivDatabaseError("Index '" + name + "' already exists in table '" + schema.Name + "'");
    std::vector<std::string> names = SplitFieldList(fields);
    if (names.empty())
        throw EKivDatabaseError("Index '" + name + "' has no fields");
    bool unique = (options & (ixPrimary | ixUnique)) != 0 || name.empty();
    std::string sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                      QuoteName(schema.Name + "$" + name) + " ON " + QuoteName(schema.Name) + " (";
    for (size_t i = 0; i < names.size(); ++i) {
        int f = schema.FieldIndex(names[i]);
        if (f < 0)
            throw EKivDatabaseError("Field '" + names[i] + "' not found in table '" + schema.Name + "'");
        if (i)
            sql += ", ";
        sql += QuoteName(schema.Fields[f].Name);
        if ((options & ixCaseInsensitive) && schema.Fields[f].DataType == TFieldType::ftString)
            sql += " COLLATE KIVTEXT";
        if (options & ixDescending)
            sql += " DESC";
    }
    sql += ")";
    db.Exec(sql);
}

std::vector<std::string> TTable::GetIndexNames() {
    std::vector<std::string> names;
    const TTableSchema schema = CheckDatabase().ReadSchema(m_TableName);
    for (const TIndexDef& d : schema.Indexes.Items())
        if (!d.Name.empty())
            names.push_back(d.Name);
    return names;
}

void TTable::DeleteTable() {
    if (Active())
        Close();
    CheckDatabase().DeleteTable(m_TableName);
}

}  // namespace Platform
