#include "Platform/Database/Expression.h"

#include <cctype>
#include <cstring>

#include "Platform/Database/DatabaseError.h"

namespace Platform {

namespace {

constexpr int MaxDepth = 64;

[[noreturn]] void SyntaxError(const std::string& what) {
    throw EKivDatabaseError("Filter or SQL syntax error: " + what);
}

bool IsNameStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

}  // namespace

TTokenizer::TTokenizer(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        TToken t;
        if (IsNameStart(c)) {
            size_t start = i;
            while (i < n && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
            t.Kind = TToken::tkName;
            t.Text = text.substr(start, i - start);
        } else if (std::isdigit(c)) {
            t.Kind = TToken::tkInteger;
            uint64_t v = 0;
            while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
                // Checked before the step: v * 10 itself could pass 2^64 and wrap.
                const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
                if (v > (9223372036854775807ULL - digit) / 10)
                    SyntaxError("integer out of range");
                v = v * 10 + digit;
                ++i;
            }
            if (i < n && IsNameChar(static_cast<unsigned char>(text[i])))
                SyntaxError("bad number");
            t.Int = static_cast<int64_t>(v);
        } else if (c == '\'') {
            t.Kind = TToken::tkString;
            ++i;
            for (;;) {
                if (i >= n)
                    SyntaxError("unterminated string");
                if (text[i] == '\'') {
                    if (i + 1 < n && text[i + 1] == '\'') {
                        t.Text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.Text += text[i++];
            }
        } else if (c == '[' || c == '"') {
            char close = c == '[' ? ']' : '"';
            size_t end = text.find(close, i + 1);
            if (end == std::string::npos)
                SyntaxError("unterminated name");
            t.Kind = TToken::tkQuotedName;
            t.Text = text.substr(i + 1, end - i - 1);
            if (t.Text.empty())
                SyntaxError("empty name");
            i = end + 1;
        } else {
            static const char* const symbols[] = {"<>", "!=", "<=", ">=", "=", "<", ">",
                                                  "(",  ")",  ",",  "*",  "-", ";"};
            bool found = false;
            for (const char* s : symbols) {
                size_t len = std::strlen(s);
                if (text.compare(i, len, s) == 0) {
                    t.Kind = TToken::tkSymbol;
                    t.Text = s;
                    i += len;
                    found = true;
                    break;
                }
            }
            if (!found)
                SyntaxError("unexpected character");
        }
        m_Tokens.push_back(std::move(t));
    }
    m_Tokens.push_back(TToken{});
}

bool TTokenizer::TakeKeyword(const char* keyword) {
    const TToken& t = Peek();
    if (t.Kind == TToken::tkName && SameName(t.Text, keyword)) {
        ++m_Pos;
        return true;
    }
    return false;
}

bool TTokenizer::TakeSymbol(const char* symbol) {
    const TToken& t = Peek();
    if (t.Kind == TToken::tkSymbol && t.Text == symbol) {
        ++m_Pos;
        return true;
    }
    return false;
}

namespace {

bool IsReserved(const std::string& name) {
    static const char* const words[] = {"AND", "OR", "NOT", "IS", "NULL", "TRUE", "FALSE"};
    for (const char* w : words)
        if (SameName(name, w))
            return true;
    return false;
}

class TConditionParser {
public:
    TConditionParser(TTokenizer& tokens, const TTableSchema& schema) : m_Tokens(tokens), m_Schema(schema) {}

    std::string Or(int depth) {
        if (depth > MaxDepth)
            SyntaxError("expression nested too deeply");
        std::string sql = And(depth + 1);
        while (m_Tokens.TakeKeyword("OR")) sql = "(" + sql + " OR " + And(depth + 1) + ")";
        return sql;
    }

    std::vector<TDbValue> Values;

private:
    std::string And(int depth) {
        std::string sql = Not(depth + 1);
        while (m_Tokens.TakeKeyword("AND")) sql = "(" + sql + " AND " + Not(depth + 1) + ")";
        return sql;
    }

    std::string Not(int depth) {
        if (depth > MaxDepth)
            SyntaxError("expression nested too deeply");
        if (m_Tokens.TakeKeyword("NOT"))
            return "(NOT " + Not(depth + 1) + ")";
        if (m_Tokens.TakeSymbol("(")) {
            std::string inner = Or(depth + 1);
            if (!m_Tokens.TakeSymbol(")"))
                SyntaxError("missing )");
            return inner;
        }
        return Compare();
    }

    std::string Compare() {
        std::string left = Operand();
        if (m_Tokens.TakeKeyword("IS")) {
            bool negate = m_Tokens.TakeKeyword("NOT");
            if (!m_Tokens.TakeKeyword("NULL"))
                SyntaxError("NULL expected after IS");
            return "(" + left + (negate ? " IS NOT NULL)" : " IS NULL)");
        }
        const TToken& t = m_Tokens.Peek();
        static const char* const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        if (t.Kind == TToken::tkSymbol) {
            for (const char* op : ops) {
                if (t.Text == op) {
                    m_Tokens.Take();
                    std::string sqlOp = std::strcmp(op, "!=") == 0 ? "<>" : op;
                    std::string right = Operand();
                    return "(" + left + " " + sqlOp + " " + right + ")";
                }
            }
        }
        SyntaxError("comparison expected");
    }

    std::string Operand() {
        TToken t = m_Tokens.Take();
        switch (t.Kind) {
            case TToken::tkName:
                if (SameName(t.Text, "TRUE"))
                    return Bind(TDbValue(int64_t{1}));
                if (SameName(t.Text, "FALSE"))
                    return Bind(TDbValue(int64_t{0}));
                if (SameName(t.Text, "NULL"))
                    return Bind(TDbValue());
                if (IsReserved(t.Text))
                    SyntaxError("operand expected");
                return Field(t.Text);
            case TToken::tkQuotedName:
                return Field(t.Text);
            case TToken::tkInteger:
                return Bind(TDbValue(t.Int));
            case TToken::tkString:
                return Bind(TDbValue(t.Text));
            case TToken::tkSymbol:
                if (t.Text == "-") {
                    TToken n = m_Tokens.Take();
                    if (n.Kind != TToken::tkInteger)
                        SyntaxError("number expected after -");
                    return Bind(TDbValue(-n.Int));
                }
                break;
            case TToken::tkEnd:
                break;
        }
        SyntaxError("operand expected");
    }

    std::string Field(const std::string& name) {
        int i = m_Schema.FieldIndex(name);
        if (i < 0)
            throw EKivDatabaseError("Field '" + name + "' not found in table '" + m_Schema.Name + "'");
        return QuoteName(m_Schema.Fields[i].Name);
    }

    std::string Bind(TDbValue v) {
        Values.push_back(std::move(v));
        return "?";
    }

    TTokenizer& m_Tokens;
    const TTableSchema& m_Schema;
};

}  // namespace

TCompiledCondition ParseCondition(TTokenizer& tokens, const TTableSchema& schema) {
    TConditionParser parser(tokens, schema);
    TCompiledCondition result;
    result.Sql = parser.Or(0);
    result.Values = std::move(parser.Values);
    return result;
}

TCompiledCondition CompileCondition(const std::string& text, const TTableSchema& schema) {
    TTokenizer tokens(text);
    if (tokens.AtEnd())
        return {};
    TCompiledCondition result = ParseCondition(tokens, schema);
    if (!tokens.AtEnd())
        SyntaxError("unexpected text after the condition");
    return result;
}

}  // namespace Platform
