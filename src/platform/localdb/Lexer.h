#pragma once

#include "platform/localdb/Token.h"

#include <QList>

namespace localdb {

// Splits a batch into T-SQL tokens. Throws ServerError 105 for an unterminated string or quoted
// name and 113 for an unterminated /* comment (T-SQL block comments nest).
class Lexer
{
public:
    // With quotedIdentifier off (SET QUOTED_IDENTIFIER OFF), "text" is a string, not a name.
    static QList<Token> tokenize(const QString &batch, bool quotedIdentifier = true);
};

} // namespace localdb
