#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/Token.h"

#include <QList>
#include <optional>

namespace localdb {

// The one place where the body of a procedure, view, function or trigger is checked for T-SQL
// grammar before the module is stored: tokens [bodyFirst, bodyEnd) of the batch. Answers the first
// syntax error as the server reports it, or nullopt. Today every body of well-formed tokens is
// accepted; a full grammar checker plugs in here.
std::optional<ServerMessage> checkModuleBody(const QString &batch, const QList<Token> &tokens, int bodyFirst,
                                             int bodyEnd);

} // namespace localdb
