#include "Platform/Classes/Format.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void InvalidFormat(std::string_view fmt) {
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void ArgumentMissing(std::string_view fmt) {
    throw EConvertError("No argument for format '" + std::string(fmt) + "'");
}

std::string Pad(std::string body, int width, bool left) {
    if (width > 0 && static_cast<int>(body.size()) < width) {
        std::string fill(static_cast<size_t>(width) - body.size(), ' ');
        body = left ? body + fill : fill + body;
    }
    return body;
}

// Thousands separators for %n, as the class library does with the default locale.
std::string GroupThousands(const std::string& fixed) {
    size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t intEnd = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < intEnd; ++i) {
        out += fixed[i];
        size_t left = intEnd - i - 1;
        if (left > 0 && left % 3 == 0)
            out += ',';
    }
    out += fixed.substr(intEnd);
    return out;
}

}  // namespace

std::string Format(std::string_view fmt, const TFormatArgs& args) {
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t argIndex = 0;
    size_t i = 0;
    auto nextArg = [&]() -> const TFormatArg& {
        if (argIndex >= args.size())
            ArgumentMissing(fmt);
        return args[argIndex++];
    };
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= fmt.size())
            InvalidFormat(fmt);
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Optional "index:" (or "*:"), "-", width, ".precision".
        auto readNumber = [&](int& value) -> bool {
            if (i < fmt.size() && fmt[i] == '*') {
                const TFormatArg& a = nextArg();
                if (a.GetKind() != TFormatArg::Kind::Integer && a.GetKind() != TFormatArg::Kind::Unsigned)
                    InvalidFormat(fmt);
                value = static_cast<int>(a.AsInteger());
                ++i;
                return true;
            }
            size_t start = i;
            long long v = 0;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                v = v * 10 + (fmt[i] - '0');
                if (v > 1000000)
                    InvalidFormat(fmt);
                ++i;
            }
            value = static_cast<int>(v);
            return i > start;
        };
        int number = 0;
        bool haveNumber = readNumber(number);
        if (haveNumber && i < fmt.size() && fmt[i] == ':') {
            if (number < 0 || static_cast<size_t>(number) >= args.size())
                ArgumentMissing(fmt);
            argIndex = static_cast<size_t>(number);
            ++i;
            haveNumber = false;
        }
        bool left = false;
        if (!haveNumber && i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        int width = -1;
        if (haveNumber) {
            width = number;
        } else if (readNumber(number)) {
            width = number;
        }
        int precision = -1;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            int p = 0;
            if (!readNumber(p))
                p = 0;
            precision = p;
        }
        if (i >= fmt.size())
            InvalidFormat(fmt);
        char type = static_cast<char>(fmt[i] | 0x20);
        ++i;
        const TFormatArg& arg = nextArg();
        auto isInt =
            arg.GetKind() == TFormatArg::Kind::Integer || arg.GetKind() == TFormatArg::Kind::Unsigned;
        std::string body;
        char buf[512];
        switch (type) {
            case 'd': {
                if (!isInt)
                    InvalidFormat(fmt);
                int64_t v = arg.AsInteger();
                bool neg = arg.GetKind() == TFormatArg::Kind::Integer && v < 0;
                uint64_t mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                body = std::to_string(mag);
                if (precision > 0 && static_cast<int>(body.size()) < precision)
                    body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
                if (neg)
                    body.insert(0, 1, '-');
                break;
            }
            case 'u': {
                if (!isInt)
                    InvalidFormat(fmt);
                int64_t v = arg.AsInteger();
                uint64_t mag = arg.GetKind() == TFormatArg::Kind::Integer && v < 0 ? static_cast<uint32_t>(v)
                                                                                   : static_cast<uint64_t>(v);
                body = std::to_string(mag);
                if (precision > 0 && static_cast<int>(body.size()) < precision)
                    body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
                break;
            }
            case 'x': {
                if (!isInt)
                    InvalidFormat(fmt);
                int64_t v = arg.AsInteger();
                uint64_t mag = arg.GetKind() == TFormatArg::Kind::Integer && v < 0 && v >= INT32_MIN
                                   ? static_cast<uint32_t>(v)
                                   : static_cast<uint64_t>(v);
                std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(mag));
                body = buf;
                if (precision > 0 && static_cast<int>(body.size()) < precision)
                    body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
                break;
            }
            case 'p': {
                if (arg.GetKind() != TFormatArg::Kind::Pointer)
                    InvalidFormat(fmt);
                std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(arg.AsInteger()));
                body = buf;
                break;
            }
            case 'e':
            case 'f':
            case 'g':
            case 'n':
            case 'm': {
                double v;
                if (arg.GetKind() == TFormatArg::Kind::Float)
                    v = arg.AsFloat();
                else
                    InvalidFormat(fmt);
                if (type == 'e') {
                    int p = precision < 0 ? 15 : std::min(precision, 18);
                    std::snprintf(buf, sizeof buf, "%.*E", p > 0 ? p - 1 : 0, v);
                } else if (type == 'g') {
                    int p = precision < 0 ? 15 : std::min(std::max(precision, 1), 18);
                    std::snprintf(buf, sizeof buf, "%.*G", p, v);
                } else {
                    int p = precision < 0 ? 2 : std::min(precision, 18);
                    std::snprintf(buf, sizeof buf, "%.*f", p, v);
                }
                body = buf;
                if (type == 'n' || type == 'm')
                    body = GroupThousands(body);
                break;
            }
            case 's': {
                if (arg.GetKind() != TFormatArg::Kind::String)
                    InvalidFormat(fmt);
                body = arg.AsString();
                if (precision >= 0 && static_cast<size_t>(precision) < body.size())
                    body.resize(static_cast<size_t>(precision));
                break;
            }
            default:
                InvalidFormat(fmt);
        }
        out += Pad(std::move(body), width, left);
    }
    return out;
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

std::string IntToHex(uint64_t value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", std::max(0, std::min(digits, 16)),
                  static_cast<unsigned long long>(value));
    return buf;
}

int64_t StrToInt(std::string_view text) {
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    int64_t value = 0;
    bool ok = false;
    if (!t.empty()) {
        bool neg = false;
        std::string_view digits = t;
        if (digits.front() == '-' || digits.front() == '+') {
            neg = digits.front() == '-';
            digits.remove_prefix(1);
        }
        int base = 10;
        if (!digits.empty() && digits.front() == '$') {
            base = 16;
            digits.remove_prefix(1);
        } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        uint64_t mag = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), mag, base);
        if (ec == std::errc() && ptr == digits.data() + digits.size() && !digits.empty() &&
            mag <= (neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) {
            value = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
            ok = true;
        }
    }
    if (!ok)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

int64_t StrToIntDef(std::string_view text, int64_t def) {
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return def;
    }
}
