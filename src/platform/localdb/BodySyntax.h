#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/Tokens.h"

#include <QList>
#include <optional>

namespace localdb {

// T-SQL grammar, checked by the tsql library before anything of a batch runs. Names need not exist
// and variables need not be declared: the server resolves them later. Both answer the first
// syntax error as the server reports it (number, severity, state, line within the batch), or
// nullopt.

// The grammar of a whole batch. quotedIdentifier is the session's SET QUOTED_IDENTIFIER.
std::optional<ServerMessage> checkBatchSyntax(const QString &batch, bool quotedIdentifier);

// The one place where a CREATE/ALTER PROCEDURE, VIEW, FUNCTION or TRIGGER is checked for grammar,
// header and body: tokens [first, end) of the batch. Such a statement is the first of its batch, so
// the text before tokens[first] holds only comments and blanks, and line numbers are the batch's.
std::optional<ServerMessage> checkModuleBody(const QString &batch, const QList<Token> &tokens, int first, int end,
                                             bool quotedIdentifier);

} // namespace localdb
