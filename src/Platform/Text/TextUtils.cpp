#include "Platform/Text/TextUtils.h"

#include <unicode/ucasemap.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// ICU objects are not shareable between threads without locks; each thread
// opens its own once and keeps it.
struct TCollatorDeleter {
    void operator()(UCollator* c) const { ucol_close(c); }
};
struct TCaseMapDeleter {
    void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

UCollator* OpenCollator(UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);  // root (CLDR) order
    if (U_FAILURE(status) || !c)
        return nullptr;
    ucol_setStrength(c, strength);
    // Canonically equivalent texts (precomposed or not) compare equal.
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return c;
}

UCollator* TextCollator() {
    thread_local std::unique_ptr<UCollator, TCollatorDeleter> collator(OpenCollator(UCOL_SECONDARY));
    return collator.get();
}

UCollator* StrCollator() {
    thread_local std::unique_ptr<UCollator, TCollatorDeleter> collator(OpenCollator(UCOL_TERTIARY));
    return collator.get();
}

UCaseMap* CaseMap() {
    thread_local std::unique_ptr<UCaseMap, TCaseMapDeleter> map([] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        return U_FAILURE(status) ? nullptr : m;
    }());
    return map.get();
}

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int ByteCompare(std::string_view a, std::string_view b) {
    return Sign(a.compare(b));
}

// ICU replaces ill-formed UTF-8 by U+FFFD itself, but its length arguments are
// int32_t: longer texts are compared by bytes.
bool FitsIcu(std::string_view a, std::string_view b) {
    return a.size() < 0x7FFFFFFF && b.size() < 0x7FFFFFFF;
}

int Collate(UCollator* collator, std::string_view a, std::string_view b) {
    if (!collator || !FitsIcu(a, b))
        return ByteCompare(a, b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                          static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status))
        return ByteCompare(a, b);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

using TCaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// ICU writes U+FFFD for ill-formed input only in some versions; to keep the
// output valid UTF-8 the input is cleaned first.
std::string Sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) AppendUtf8(out, NextCodePoint(s, pos));
    return out;
}

std::string MapCase(std::string_view s, TCaseFunction fn) {
    UCaseMap* map = CaseMap();
    std::string clean = IsValidUtf8(s) ? std::string(s) : Sanitize(s);
    if (!map || clean.size() >= 0x3FFFFFFF)
        return clean;
    std::string out(clean.size() + clean.size() / 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = fn(map, out.data(), static_cast<int32_t>(out.size()), clean.data(),
                       static_cast<int32_t>(clean.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<size_t>(n), '\0');
            continue;
        }
        if (U_FAILURE(status))
            return clean;
        out.resize(static_cast<size_t>(n));
        return out;
    }
    return clean;
}

// Windows-1252 codes 0x80..0x9F.
const char16_t Win1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::string AnsiUpperCase(std::string_view s) {
    if (IsAscii(s))
        return UpperCase(s);
    return MapCase(s, ucasemap_utf8ToUpper);
}

std::string AnsiLowerCase(std::string_view s) {
    if (IsAscii(s))
        return LowerCase(s);
    return MapCase(s, ucasemap_utf8ToLower);
}

int AnsiCompareText(std::string_view s1, std::string_view s2) {
    if (s1 == s2)
        return 0;
    return Collate(TextCollator(), s1, s2);
}

int AnsiStrIComp(std::string_view s1, std::string_view s2) {
    return AnsiCompareText(s1, s2);
}

bool AnsiSameText(std::string_view s1, std::string_view s2) {
    return AnsiCompareText(s1, s2) == 0;
}

int AnsiCompareStr(std::string_view s1, std::string_view s2) {
    if (s1 == s2)
        return 0;
    int r = Collate(StrCollator(), s1, s2);
    return r != 0 ? r : ByteCompare(s1, s2);
}

bool AnsiSameStr(std::string_view s1, std::string_view s2) {
    return s1 == s2;
}

int CompareText(std::string_view s1, std::string_view s2) {
    size_t n = std::min(s1.size(), s2.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(s1[i]);
        unsigned char b = static_cast<unsigned char>(s2[i]);
        if (a >= 'a' && a <= 'z')
            a = static_cast<unsigned char>(a - 32);
        if (b >= 'a' && b <= 'z')
            b = static_cast<unsigned char>(b - 32);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return s1.size() == s2.size() ? 0 : (s1.size() < s2.size() ? -1 : 1);
}

bool SameText(std::string_view s1, std::string_view s2) {
    return s1.size() == s2.size() && CompareText(s1, s2) == 0;
}

int CompareStr(std::string_view s1, std::string_view s2) {
    return ByteCompare(s1, s2);
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

namespace {
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
}  // namespace

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

char32_t NextCodePoint(std::string_view s, size_t& pos) {
    const unsigned char c0 = static_cast<unsigned char>(s[pos]);
    if (c0 < 0x80) {
        ++pos;
        return c0;
    }
    int len;
    char32_t cp;
    char32_t min;
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        len = 2;
        cp = c0 & 0x1F;
        min = 0x80;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        len = 3;
        cp = c0 & 0x0F;
        min = 0x800;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        len = 4;
        cp = c0 & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + static_cast<size_t>(len) > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(s[pos + static_cast<size_t>(i)]);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<size_t>(len);
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c < 0x80) {
            ++pos;
            continue;
        }
        size_t before = pos;
        char32_t cp = NextCodePoint(s, pos);
        // A real U+FFFD is three bytes; a substitute moved one byte.
        if (cp == 0xFFFD && pos - before == 1)
            return false;
    }
    return true;
}

uint8_t CodePointToWin1252(char32_t cp, uint8_t fallback) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<uint8_t>(cp);
    for (int i = 0; i < 32; ++i)
        if (Win1252High[i] == cp)
            return static_cast<uint8_t>(0x80 + i);
    return fallback;
}

char32_t Win1252ToCodePoint(uint8_t code) {
    if (code >= 0x80 && code <= 0x9F)
        return Win1252High[code - 0x80];
    return code;
}

std::string Utf8ToWin1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) out += static_cast<char>(CodePointToWin1252(NextCodePoint(s, pos)));
    return out;
}

std::string Win1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (char c : s) AppendUtf8(out, Win1252ToCodePoint(static_cast<uint8_t>(c)));
    return out;
}

std::string CutToBytes(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes)
        return std::string(s);
    size_t cut = maxBytes;
    // Step back over continuation bytes to the start of the character that
    // straddles the limit, unless that character ends exactly at the limit.
    size_t start = cut;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    if (start < cut) {
        size_t pos = start;
        NextCodePoint(s, pos);
        if (pos > cut)
            cut = start;
    }
    return std::string(s.substr(0, cut));
}

WideString Utf8ToUtf16(std::string_view s) {
    WideString out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        char32_t cp = NextCodePoint(s, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3 / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}
