#pragma once
// One stored value of a field: NULL, a 64-bit integer (Integer, AutoInc and
// Boolean fields), a real (DateTime fields: days since 1899-12-30 with the time
// of day as the fraction, the class library's TDateTime), text (UTF-8) or bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

class TDbValue {
public:
    enum class TKind : uint8_t { Null, Integer, Real, Text, Blob };

    TDbValue() = default;
    TDbValue(int v) : m_Kind(TKind::Integer), m_Int(v) {}
    TDbValue(int64_t v) : m_Kind(TKind::Integer), m_Int(v) {}
    TDbValue(bool v) : m_Kind(TKind::Integer), m_Int(v ? 1 : 0) {}
    TDbValue(double v) : m_Kind(TKind::Real), m_Real(v) {}
    TDbValue(const char* v) : m_Kind(TKind::Text), m_Text(v) {}
    TDbValue(std::string v) : m_Kind(TKind::Text), m_Text(std::move(v)) {}
    TDbValue(std::string_view v) : m_Kind(TKind::Text), m_Text(v) {}

    static TDbValue Bytes(std::string bytes) {
        TDbValue v;
        v.m_Kind = TKind::Blob;
        v.m_Text = std::move(bytes);
        return v;
    }

    TKind Kind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == TKind::Null; }
    int64_t Int() const { return m_Int; }
    double Real() const { return m_Real; }
    // Text or bytes.
    const std::string& Str() const { return m_Text; }

    bool operator==(const TDbValue& other) const {
        return m_Kind == other.m_Kind && m_Int == other.m_Int && m_Real == other.m_Real &&
               m_Text == other.m_Text;
    }

private:
    TKind m_Kind = TKind::Null;
    int64_t m_Int = 0;
    double m_Real = 0;
    std::string m_Text;
};

}  // namespace Platform
