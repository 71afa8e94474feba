#pragma once
// The condition language of filters and of the WHERE clauses of queries:
//
//   cond    := and { OR and }
//   and     := not { AND not }
//   not     := NOT not | '(' cond ')' | compare
//   compare := operand ( '=' | '<>' | '!=' | '<' | '>' | '<=' | '>=' ) operand
//            | operand IS [NOT] NULL
//   operand := field | [field] | "field" | integer | -integer | 'text' | TRUE | FALSE | NULL
//
// Keywords and field names compare without case; a text literal doubles its
// quote to contain one. The compiled SQL holds only the schema's own quoted
// column names, operators, parentheses and "?" placeholders: every literal is a
// bound value, so no input text ever becomes SQL text.

#include <string>
#include <vector>

#include "Platform/Database/DbValue.h"
#include "Platform/Database/Schema.h"

namespace Platform {

struct TCompiledCondition {
    std::string Sql;               // empty when the text was empty
    std::vector<TDbValue> Values;  // one per "?", in order
};

// Raises EKivDatabaseError on a syntax error or an unknown field.
TCompiledCondition CompileCondition(const std::string& text, const TTableSchema& schema);

// The tokenizer, shared with the query statements.
struct TToken {
    enum TKind { tkEnd, tkName, tkQuotedName, tkInteger, tkString, tkSymbol } Kind = tkEnd;
    std::string Text;  // name, symbol or the string literal's content
    int64_t Int = 0;
};

class TTokenizer {
public:
    explicit TTokenizer(const std::string& text);
    const TToken& Peek() const { return m_Tokens[m_Pos]; }
    TToken Take() { return m_Tokens[m_Pos < m_Tokens.size() - 1 ? m_Pos++ : m_Pos]; }
    // True (and consumed) when the next token is the keyword (any case).
    bool TakeKeyword(const char* keyword);
    bool TakeSymbol(const char* symbol);
    bool AtEnd() const { return m_Tokens[m_Pos].Kind == TToken::tkEnd; }
    size_t Position() const { return m_Pos; }
    void Reset(size_t pos) { m_Pos = pos; }

private:
    std::vector<TToken> m_Tokens;
    size_t m_Pos = 0;
};

// Parses cond from the tokenizer, stopping before a token that cannot continue it.
TCompiledCondition ParseCondition(TTokenizer& tokens, const TTableSchema& schema);

}  // namespace Platform
