#pragma once

#include <QStringList>

class Connection;

// Runs the statements of one permission save on the connection as one transaction: either all of
// them take effect or none. A statement the server refuses rolls back those before it and raises
// the server's error, its description extended by the failing statement and the outcome of the
// rollback. No statements: nothing is sent.
void ExecutePermissionStatements(Connection &conn, const QStringList &statements);
