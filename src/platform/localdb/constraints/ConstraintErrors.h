#pragma once

#include "platform/localdb/LocalDb.h"

#include <optional>

namespace localdb {

class ExecutionContext;

// The server's error for a key, check or foreign key of a user table that SQLite reports broken,
// from the message as ConstraintDiagnosis explained it: 2627 (PRIMARY KEY, UNIQUE), 2601 (unique
// index) or 547 (CHECK, FOREIGN KEY), naming the constraint, table, column and duplicate key as
// the server does. statementVerb names the statement a 547 names (MERGE); empty, it is the verb of
// the SQLite statement that failed. nullopt for any other message.
std::optional<ServerMessage> constraintError(ExecutionContext &context, int code, const QString &sqliteMessage,
                                            int line, const QString &statementVerb = {});

} // namespace localdb
