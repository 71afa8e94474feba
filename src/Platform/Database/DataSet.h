#pragma once
// Fields and the data-set base shared by tables and queries. A TField is bound
// by name when its data set opens and stays valid until it closes; reading it
// gives the current row's value, writing it fills the row being edited or
// inserted. Reading a NULL gives 0, "", False or an empty byte string.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Database/DatabaseError.h"
#include "Platform/Database/DbValue.h"
#include "Platform/Database/Schema.h"

namespace Platform {

class TDatabase;
class TDataSet;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TField {
public:
    TField(TDataSet* owner, int index, const TFieldDef& def) : m_Owner(owner), m_Index(index), m_Def(def) {}

    const std::string& FieldName() const { return m_Def.Name; }
    TFieldType DataType() const { return m_Def.DataType; }
    int Size() const { return m_Def.Size; }
    bool Required() const { return m_Def.Required; }
    int Index() const { return m_Index; }

    bool IsNull() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    // Integer fields as decimal text; DateTime fields as "YYYY-MM-DD HH:MM:SS.zzz",
    // which SetAsString reads back exactly to the millisecond.
    std::string AsString() const;
    bool AsBoolean() const;
    double AsDateTime() const;
    std::string AsBytes() const;
    const TDbValue& Value() const;

    // Writes need the data set in edit or insert state. A String(n) value is
    // cut to n characters, a Bytes(n) value to n bytes.
    void SetAsInteger(int64_t v);
    void SetAsString(const std::string& v);
    void SetAsBoolean(bool v);
    void SetAsDateTime(double v);
    void SetAsBytes(const std::string& v);
    void SetValue(const TDbValue& v);
    void Clear();

private:
    TDataSet* m_Owner;
    int m_Index;
    TFieldDef m_Def;
};

// Converts a DateTime to and from the text form of TField::AsString.
std::string DateTimeToText(double value);
bool TextToDateTime(const std::string& text, double& value);
// The value as the field stores it: converted to the field's type, a String(n)
// cut to n characters, a Bytes(n) to n bytes. Raises on text that is no number.
TDbValue CoerceToField(const TFieldDef& def, const TDbValue& value);
// A stored value (as TTable::ForEachRow hands it) read as TField::AsLargeInt
// reads it, raising the same error for text that is no number; and as
// TField::AsString reads it from a field that is no DateTime; and as
// TField::AsBytes and TField::AsDateTime read it.
int64_t DbValueToInteger(const TDbValue& value, const std::string& fieldName);
std::string DbValueToString(const TDbValue& value);
std::string DbValueToBytes(const TDbValue& value);
double DbValueToDateTime(const TDbValue& value, const std::string& fieldName);

class TDataSet {
public:
    explicit TDataSet(TDatabase* database);
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDatabase* Database() const { return m_Database; }
    void SetDatabase(TDatabase* database);

    virtual void Open() = 0;
    virtual void Close() = 0;
    bool Active() const { return m_State != TDataSetState::dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return m_State; }

    int FieldCount() const { return static_cast<int>(m_Fields.size()); }
    TField* Fields(int i) const { return m_Fields[static_cast<size_t>(i)].get(); }
    // nullptr when the data set has no such field (names compare without case).
    TField* FindField(const std::string& name) const;
    // Raises EKivDatabaseError "Field 'X' not found" when missing.
    TField* FieldByName(const std::string& name) const;

    // --- for TField ---
    virtual const TDbValue& FieldValue(int index) = 0;
    virtual void SetFieldValue(int index, TDbValue value) = 0;

protected:
    // Called by the database when it closes or goes away.
    friend class TDatabase;
    virtual void DatabaseClosing() { Close(); }
    void DatabaseGone() { m_Database = nullptr; }

    void BuildFields(const TFieldDefs& defs);
    void ClearFields() { m_Fields.clear(); }
    TDatabase& CheckDatabase() const;

    TDatabase* m_Database = nullptr;
    TDataSetState m_State = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<TField>> m_Fields;
};

}  // namespace Platform
