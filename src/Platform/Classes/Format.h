#pragma once
// Delphi-style Format: "%" [index ":"] ["-"] [width] ["." precision] type, with
// the types d u x e f g n m p s and "%%". Width and precision may be "*". A
// format that does not fit its arguments raises EConvertError, as the suite's
// debug and message code expects (it catches that to print "Illegal Format
// String: ").

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Classes/Exception.h"

// One argument of Format, like the class library's open array of variants.
class TFormatArg {
public:
    enum class Kind { Integer, Unsigned, Float, String, Pointer };

    TFormatArg(int v) : m_Kind(Kind::Integer), m_Int(v) {}
    TFormatArg(long v) : m_Kind(Kind::Integer), m_Int(v) {}
    TFormatArg(long long v) : m_Kind(Kind::Integer), m_Int(v) {}
    TFormatArg(unsigned v) : m_Kind(Kind::Unsigned), m_Int(static_cast<int64_t>(v)) {}
    TFormatArg(unsigned long v) : m_Kind(Kind::Unsigned), m_Int(static_cast<int64_t>(v)) {}
    TFormatArg(unsigned long long v) : m_Kind(Kind::Unsigned), m_Int(static_cast<int64_t>(v)) {}
    TFormatArg(bool v) : m_Kind(Kind::Integer), m_Int(v ? 1 : 0) {}
    TFormatArg(char c) : m_Kind(Kind::String), m_Str(1, c) {}
    TFormatArg(double v) : m_Kind(Kind::Float), m_Float(v) {}
    TFormatArg(const char* s) : m_Kind(Kind::String), m_Str(s ? s : "") {}
    TFormatArg(std::string s) : m_Kind(Kind::String), m_Str(std::move(s)) {}
    TFormatArg(std::string_view s) : m_Kind(Kind::String), m_Str(s) {}
    TFormatArg(const void* p)
        : m_Kind(Kind::Pointer), m_Int(static_cast<int64_t>(reinterpret_cast<uintptr_t>(p))) {}

    Kind GetKind() const { return m_Kind; }
    int64_t AsInteger() const { return m_Int; }
    double AsFloat() const { return m_Float; }
    const std::string& AsString() const { return m_Str; }

private:
    Kind m_Kind;
    int64_t m_Int = 0;
    double m_Float = 0;
    std::string m_Str;
};

using TFormatArgs = std::vector<TFormatArg>;

std::string Format(std::string_view fmt, const TFormatArgs& args);
inline std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args) {
    return Format(fmt, TFormatArgs(args));
}
inline std::string Format(std::string_view fmt) {
    return Format(fmt, TFormatArgs{});
}

std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
// Raises EConvertError ("'%s' is not a valid integer value") on bad text.
int64_t StrToInt(std::string_view text);
int64_t StrToIntDef(std::string_view text, int64_t def);
