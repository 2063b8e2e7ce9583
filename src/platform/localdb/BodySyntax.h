#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/Tokens.h"

#include <QList>

namespace localdb {

// T-SQL grammar, checked by the tsql library before anything of a batch runs: the whole batch,
// CREATE/ALTER PROCEDURE, VIEW, FUNCTION and TRIGGER headers and bodies included. Names need not
// exist and variables need not be declared: the server resolves them later. quotedIdentifier is
// the session's SET QUOTED_IDENTIFIER.
//
// Returns the batch's tokens as tokenize() gives them, so the statements run on the reading the
// grammar was checked on. Throws ServerError with the first syntax error as the server reports it
// (number, severity, state, line within the batch).
QList<Token> checkBatchSyntax(const QString &batch, bool quotedIdentifier);

} // namespace localdb
