#pragma once

// The T-SQL syntax checker of the embedded server. It checks the grammar only: names need not
// exist and variables need not be declared (SQL Server resolves them later), so messages such as
// 137 or 208 are not its business.

#include "platform/tsql/BatchStatement.h"
#include "platform/tsql/SyntaxError.h"
#include "platform/tsql/Token.h"

#include <QList>
#include <QString>
#include <optional>

namespace tsql {

struct ParsedBatch
{
    QList<Token> tokens;               // as the lexer produced them, ending with an End token
    QList<BatchStatement> statements;  // complete when error is empty
    std::optional<SyntaxError> error;  // the first error, as SQL Server would report it
};

// Parses one batch (no GO lines: the client splits at GO).
ParsedBatch parseBatch(const QString &batch);

// Checks one batch; nullopt when the grammar holds.
std::optional<SyntaxError> checkBatch(const QString &batch);

} // namespace tsql
