#include "Platform/Database/DataSet.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Platform/Database/Database.h"
#include "Platform/Text/DateTime.h"

namespace Platform {

namespace {

bool ParseInt(const std::string& text, int64_t& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return false;
    value = v;
    return true;
}

// A real as an integer column holds it: cut toward zero, clamped to the 64-bit
// range (converting an out-of-range double is undefined), NaN as 0.
int64_t RealToInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return INT64_MAX;
    if (value < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(std::trunc(value));
}

bool ParseBool(const std::string& text, bool& value) {
    if (SameName(text, "True") || text == "1") {
        value = true;
        return true;
    }
    if (SameName(text, "False") || text == "0") {
        value = false;
        return true;
    }
    return false;
}

}  // namespace

std::string DateTimeToText(double value) {
    int y, m, d, h, mi, sec, ms;
    DecodeDateTime(value, y, m, d, h, mi, sec, ms);
    if (y == 0)
        return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, mi, sec, ms);
    return buf;
}

bool TextToDateTime(const std::string& text, double& value) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms) < 3)
        return false;
    TDateTime date, time;
    if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, ms, time))
        return false;
    value = date >= 0 ? date + time : date - time;
    return true;
}

TDbValue CoerceToField(const TFieldDef& def, const TDbValue& v) {
    using K = TDbValue::TKind;
    if (v.IsNull())
        return v;
    auto notValid = [&](const char* what) -> EKivDatabaseError {
        return EKivDatabaseError("'" + v.Str() + "' is not a valid " + what + " value for field '" +
                                 def.Name + "'");
    };
    switch (def.DataType) {
        case TFieldType::ftString: {
            std::string text;
            if (v.Kind() == K::Integer)
                text = std::to_string(v.Int());
            else if (v.Kind() == K::Real)
                text = DateTimeToText(v.Real());
            else
                text = v.Str();
            return TDbValue(CutToChars(text, def.Size));
        }
        case TFieldType::ftAutoInc:
        case TFieldType::ftInteger: {
            if (v.Kind() == K::Integer)
                return v;
            if (v.Kind() == K::Real)
                return TDbValue(RealToInteger(v.Real()));
            int64_t i;
            if (!ParseInt(v.Str(), i))
                throw notValid("integer");
            return TDbValue(i);
        }
        case TFieldType::ftBoolean: {
            if (v.Kind() == K::Integer)
                return TDbValue(int64_t{v.Int() != 0});
            if (v.Kind() == K::Real)
                return TDbValue(int64_t{v.Real() != 0});
            bool b;
            if (!ParseBool(v.Str(), b))
                throw notValid("boolean");
            return TDbValue(int64_t{b});
        }
        case TFieldType::ftDateTime: {
            if (v.Kind() == K::Real)
                return v;
            if (v.Kind() == K::Integer)
                return TDbValue(static_cast<double>(v.Int()));
            double d;
            if (!TextToDateTime(v.Str(), d))
                throw notValid("date and time");
            return TDbValue(d);
        }
        case TFieldType::ftBytes: {
            std::string bytes = v.Kind() == K::Integer ? std::to_string(v.Int()) : v.Str();
            if (def.Size > 0 && bytes.size() > static_cast<size_t>(def.Size))
                bytes.resize(static_cast<size_t>(def.Size));
            return TDbValue::Bytes(std::move(bytes));
        }
    }
    return v;
}

// --- TField ---

const TDbValue& TField::Value() const {
    return m_Owner->FieldValue(m_Index);
}

bool TField::IsNull() const {
    return Value().IsNull();
}

int64_t DbValueToInteger(const TDbValue& v, const std::string& fieldName) {
    switch (v.Kind()) {
        case TDbValue::TKind::Null:
            return 0;
        case TDbValue::TKind::Integer:
            return v.Int();
        case TDbValue::TKind::Real:
            return RealToInteger(v.Real());
        default: {
            int64_t i;
            if (!ParseInt(v.Str(), i))
                throw EKivDatabaseError("'" + v.Str() + "' is not a valid integer value for field '" +
                                        fieldName + "'");
            return i;
        }
    }
}

std::string DbValueToString(const TDbValue& v) {
    switch (v.Kind()) {
        case TDbValue::TKind::Null:
            return "";
        case TDbValue::TKind::Integer:
            return std::to_string(v.Int());
        case TDbValue::TKind::Real:
            return std::to_string(v.Real());
        default:
            return v.Str();
    }
}

int64_t TField::AsLargeInt() const {
    return DbValueToInteger(Value(), m_Def.Name);
}

int32_t TField::AsInteger() const {
    return static_cast<int32_t>(AsLargeInt());
}

std::string TField::AsString() const {
    const TDbValue& v = Value();
    switch (v.Kind()) {
        case TDbValue::TKind::Null:
            return "";
        case TDbValue::TKind::Integer:
            if (m_Def.DataType == TFieldType::ftBoolean)
                return v.Int() ? "True" : "False";
            return std::to_string(v.Int());
        case TDbValue::TKind::Real:
            if (m_Def.DataType == TFieldType::ftDateTime)
                return DateTimeToText(v.Real());
            return std::to_string(v.Real());
        default:
            return v.Str();
    }
}

bool TField::AsBoolean() const {
    const TDbValue& v = Value();
    switch (v.Kind()) {
        case TDbValue::TKind::Null:
            return false;
        case TDbValue::TKind::Integer:
            return v.Int() != 0;
        case TDbValue::TKind::Real:
            return v.Real() != 0;
        default: {
            bool b = false;
            if (!ParseBool(v.Str(), b))
                throw EKivDatabaseError("'" + v.Str() + "' is not a valid boolean value for field '" +
                                        m_Def.Name + "'");
            return b;
        }
    }
}

double DbValueToDateTime(const TDbValue& v, const std::string& fieldName) {
    switch (v.Kind()) {
        case TDbValue::TKind::Null:
            return 0;
        case TDbValue::TKind::Integer:
            return static_cast<double>(v.Int());
        case TDbValue::TKind::Real:
            return v.Real();
        default: {
            double d = 0;
            if (!TextToDateTime(v.Str(), d))
                throw EKivDatabaseError("'" + v.Str() + "' is not a valid date and time for field '" +
                                        fieldName + "'");
            return d;
        }
    }
}

double TField::AsDateTime() const {
    return DbValueToDateTime(Value(), m_Def.Name);
}

std::string DbValueToBytes(const TDbValue& v) {
    if (v.Kind() == TDbValue::TKind::Text || v.Kind() == TDbValue::TKind::Blob)
        return v.Str();
    return "";
}

std::string TField::AsBytes() const {
    return DbValueToBytes(Value());
}

void TField::SetAsInteger(int64_t v) {
    m_Owner->SetFieldValue(m_Index, TDbValue(v));
}
void TField::SetAsString(const std::string& v) {
    m_Owner->SetFieldValue(m_Index, TDbValue(v));
}
void TField::SetAsBoolean(bool v) {
    m_Owner->SetFieldValue(m_Index, TDbValue(int64_t{v}));
}
void TField::SetAsDateTime(double v) {
    m_Owner->SetFieldValue(m_Index, TDbValue(v));
}
void TField::SetAsBytes(const std::string& v) {
    m_Owner->SetFieldValue(m_Index, TDbValue::Bytes(v));
}
void TField::SetValue(const TDbValue& v) {
    m_Owner->SetFieldValue(m_Index, v);
}
void TField::Clear() {
    m_Owner->SetFieldValue(m_Index, TDbValue());
}

// --- TDataSet ---

TDataSet::TDataSet(TDatabase* database) {
    SetDatabase(database);
}

TDataSet::~TDataSet() {
    if (m_Database)
        m_Database->Detach(this);
}

void TDataSet::SetDatabase(TDatabase* database) {
    if (database == m_Database)
        return;
    if (Active())
        Close();
    if (m_Database)
        m_Database->Detach(this);
    m_Database = database;
    if (m_Database)
        m_Database->Attach(this);
}

TDatabase& TDataSet::CheckDatabase() const {
    if (!m_Database)
        throw EKivDatabaseError("No database is assigned");
    if (!m_Database->Connected())
        throw EKivDatabaseError("Database '" + m_Database->DatabaseName() + "' is not connected");
    return *m_Database;
}

void TDataSet::BuildFields(const TFieldDefs& defs) {
    m_Fields.clear();
    for (int i = 0; i < defs.Count(); ++i) m_Fields.push_back(std::make_unique<TField>(this, i, defs[i]));
}

TField* TDataSet::FindField(const std::string& name) const {
    for (const auto& f : m_Fields)
        if (SameName(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
    TField* f = FindField(name);
    if (!f)
        throw EKivDatabaseError("Field '" + name + "' not found");
    return f;
}

}  // namespace Platform
