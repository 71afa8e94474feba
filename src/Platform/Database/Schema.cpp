#include "Platform/Database/Schema.h"

#include <cctype>

namespace Platform {

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int TFieldDefs::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (SameName(m_Items[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

int TIndexDefs::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (SameName(m_Items[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> SplitFieldList(const std::string& fields) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start <= fields.size()) {
        size_t end = fields.find(';', start);
        if (end == std::string::npos)
            end = fields.size();
        std::string part = fields.substr(start, end - start);
        size_t b = part.find_first_not_of(" \t");
        size_t e = part.find_last_not_of(" \t");
        if (b != std::string::npos)
            result.push_back(part.substr(b, e - b + 1));
        start = end + 1;
    }
    return result;
}

std::string QuoteName(const std::string& name) {
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    q += '"';
    return q;
}

TColumnAffinity AffinityOfDeclaredType(const std::string& declared) {
    std::string t;
    for (char c : declared) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* part) { return t.find(part) != std::string::npos; };
    // The engine's rules, in its order.
    if (has("INT"))
        return TColumnAffinity::Integer;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return TColumnAffinity::Text;
    if (t.empty() || has("BLOB"))
        return TColumnAffinity::None;
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return TColumnAffinity::Real;
    return TColumnAffinity::Numeric;
}

int CharCount(const std::string& text) {
    int count = 0;
    // CutToChars walks the same steps; counting them keeps both in agreement.
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        size_t j = 1;
        while (j < len && i + j < text.size() && (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80)
            ++j;
        i += j;
        ++count;
    }
    return count;
}

std::string CutToChars(const std::string& text, int chars) {
    if (chars < 0)
        return text;
    size_t i = 0;
    int count = 0;
    while (i < text.size()) {
        if (count == chars)
            return text.substr(0, i);
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A malformed sequence counts its lead byte alone, so the cut never
        // swallows a following character.
        size_t j = 1;
        while (j < len && i + j < text.size() && (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80)
            ++j;
        i += j;
        ++count;
    }
    return text;
}

}  // namespace Platform
