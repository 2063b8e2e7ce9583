#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

namespace tsql {

enum class TokenKind : std::uint8_t {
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
    Comment,        // -- line or /* block */ comment: only a lexer reading in LexMode::Text hands these out
    End             // end of batch; always the last token
};

// Literal constants: numbers, money, binary and strings.
inline bool isLiteral(TokenKind kind)
{
    return kind == TokenKind::Integer || kind == TokenKind::Decimal || kind == TokenKind::Float ||
           kind == TokenKind::Money || kind == TokenKind::Binary || kind == TokenKind::String ||
           kind == TokenKind::NString;
}

// The binary arithmetic, string and bitwise operators; each also forms a compound assignment
// with "=" (+=, -=, ...).
inline bool isArithmeticOperator(QChar c)
{
    switch (c.unicode()) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'%':
    case u'&':
    case u'^':
    case u'|':
        return true;
    default:
        return false;
    }
}

// "=" or a compound assignment (+=, -=, ...).
inline bool isAssignmentOperator(TokenKind kind, QStringView text)
{
    return kind == TokenKind::Operator &&
           (text == u"=" || (text.size() == 2 && text[1] == u'=' && isArithmeticOperator(text[0])));
}

// The value of a token of `kind` written as `text`: names without their brackets or quotes, strings
// without their quotes, with doubled closing characters undone; other tokens as written.
QString tokenValue(TokenKind kind, QStringView text);

// The number a money constant writes: its text without the currency sign, with the sign it may
// carry; no digits before or after the point read as 0 ("$" is 0, "$.5" 0.5, "$-1.5" -1.5).
QString moneyNumber(QStringView text);

// One token of a batch, holding its own texts: what the engine works on. The checker reads the
// lighter TokenRecord of a TokenList (TokenList.h), which holds positions only.
struct Token
{
    QString text;  // as written in the batch
    QString upper; // Word only: text in capitals, for keyword comparison
    TokenKind kind = TokenKind::End;
    int offset = 0;        // position of the first character within the batch
    int line = 1;          // line of the first character, from 1
    bool reserved = false; // Word only: a reserved keyword of SQL Server

    // The token's value: names without their brackets or quotes, strings without their quotes,
    // with doubled closing characters undone; other tokens as written.
    // Only quoted tokens differ from their text: the others share it instead of copying it.
    QString value() const
    {
        const bool quoted = kind == TokenKind::String || kind == TokenKind::NString || kind == TokenKind::QuotedName;
        return quoted ? tokenValue(kind, text) : text;
    }

    // The position just past the token's last character within the batch.
    int end() const { return offset + int(text.size()); }

    // A Word spelled `word` in any case; `word` is an ASCII keyword in capitals.
    bool isWord(const char *word) const { return kind == TokenKind::Word && upper == QLatin1StringView(word); }

    // An Operator written as `op`.
    bool isOperator(const char *op) const { return kind == TokenKind::Operator && text == QLatin1StringView(op); }

    // A part of a name as written: a plain word, reserved or not, or a quoted name. Whether a
    // reserved word may stand there is the reader's business.
    bool isNamePart() const { return kind == TokenKind::Word || kind == TokenKind::QuotedName; }

    // "=" or a compound assignment (+=, -=, ...).
    bool isAssignment() const { return isAssignmentOperator(kind, text); }
};

} // namespace tsql
