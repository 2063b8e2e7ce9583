#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/tsql/SyntaxError.h"
#include "platform/tsql/Token.h"

#include <QByteArray>
#include <QList>
#include <QSet>

namespace localdb {

// The engine reads batches and stored module texts in the tokens of the T-SQL syntax checker, so
// the checker and the engine split a text the same way.
using Token = tsql::Token;
using tsql::TokenKind;

// The words of a list written with spaces between them, as a set for looking names up (each word
// as written: callers compare names in the case they wrote the list in).
inline QSet<QString> wordSet(const QString &words)
{
    const QStringList list = words.split(u' ', Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

// The tokens of a batch, without the checker's closing End token: a statement's exact text is the
// slice from its first token's offset to its last token's end(). Throws ServerError 105 for an
// unclosed string or quoted name and 113 for an unclosed block comment, as the checker reports them.
QList<Token> tokenize(const QString &batch, bool quotedIdentifier = true);

// Drops the closing End token of tokens the checker produced for a text that lexed without fault.
void dropEndToken(QList<Token> &tokens);

// The checker's error as the server reports it.
ServerMessage syntaxMessage(const tsql::SyntaxError &error);

// A number the engine hands to SQLite as written: integer, decimal, float or binary. A money
// constant ($4.20) is not one: it becomes a money value (QueryTranslator::moneyConstant).
inline bool isNumber(const Token &t)
{
    return t.kind == TokenKind::Integer || t.kind == TokenKind::Decimal || t.kind == TokenKind::Float ||
           t.kind == TokenKind::Binary;
}

// The bytes of a binary constant (0x123 is 0x0123, as on the server).
inline QByteArray binaryConstantBytes(const Token &t)
{
    const QString digits = t.text.mid(2);
    return QByteArray::fromHex((digits.size() % 2 != 0 ? u'0' + digits : digits).toLatin1());
}

// A string constant, 'text' or N'text'.
inline bool isString(const Token &t)
{
    return t.kind == TokenKind::String || t.kind == TokenKind::NString;
}

// A local @variable or a system @@variable; the engine tells them apart by name.
inline bool isVariable(const Token &t)
{
    return t.kind == TokenKind::Variable || t.kind == TokenKind::SystemVariable;
}

// Where the table an INSERT, UPDATE or DELETE whose verb stands at verb writes is named: past
// TOP (n) [PERCENT] and INTO or FROM. end when the statement ends first.
int dmlTargetStart(const QList<Token> &tokens, int verb, int end);

} // namespace localdb
