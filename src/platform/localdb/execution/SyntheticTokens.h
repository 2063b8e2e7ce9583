#pragma once

#include "platform/localdb/execution/Tokens.h"
#include "platform/tsql/Keywords.h"

namespace localdb {

// A token the engine writes into a statement it rewrites (a trigger body, the clauses of a MERGE),
// placed at `at` so that errors name at's line.
inline Token madeToken(const Token &at, TokenKind kind, const QString &text)
{
    Token t = at;
    t.kind = kind;
    t.text = text;
    t.upper = kind == TokenKind::Word ? text.toUpper() : QString();
    t.reserved = false;
    return t;
}

// A keyword made at the place of at, reserved as the grammar and the translator read it (SELECT,
// FROM), so that the statement it goes into reads as if written.
inline Token madeKeyword(const Token &at, const QString &text)
{
    Token t = madeToken(at, TokenKind::Word, text);
    t.reserved = tsql::isReservedKeyword(t.upper.toStdString());
    return t;
}

} // namespace localdb
