#pragma once

#include <QString>

namespace tsql {

enum class TokenKind {
    Word,           // keyword, plain identifier or #temp/##temp name
    QuotedName,     // [bracketed]] name] or "quoted" identifier
    Variable,       // @name
    SystemVariable, // @@name
    String,         // 'text'
    NString,        // N'text'
    Integer,        // 42
    Decimal,        // 4.2
    Float,          // 4.2e1
    Money,          // $4.20
    Binary,         // 0x2A
    Operator,       // punctuation and operators, including compound ones (+=, <=, ::)
    End             // end of batch; always the last token
};

// One token of a batch. Comments and white space are not tokens.
struct Token
{
    TokenKind kind = TokenKind::End;
    QString text;          // as written in the batch
    QString upper;         // Word only: text in capitals, for keyword comparison
    int offset = 0;        // position of the first character within the batch
    int line = 1;          // line of the first character, from 1
    bool reserved = false; // Word only: a reserved keyword of SQL Server

    // The token's value: names without their brackets or quotes, strings without their quotes,
    // with doubled closing characters undone; other tokens as written.
    QString value() const;
};

} // namespace tsql
