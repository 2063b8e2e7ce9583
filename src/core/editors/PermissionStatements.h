#pragma once

#include <QStringList>

#include <functional>

class Connection;

// Runs the statements of one permission save on the connection as one transaction: either all of
// them take effect or none. A statement the server refuses rolls back those before it and raises
// the server's error, its description extended by the failing statement and the outcome of the
// rollback. No statements: nothing is sent. cancelled, when given, is asked before each statement and
// before the commit: once it answers true everything is rolled back and JobCancelled is thrown.
void ExecutePermissionStatements(Connection &conn, const QStringList &statements,
                                 const std::function<bool()> &cancelled = {});
