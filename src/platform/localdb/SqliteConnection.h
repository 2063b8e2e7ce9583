#pragma once

#include "platform/localdb/SqliteStatement.h"
#include "platform/sqlite/Connection.h"

#include <QString>

namespace localdb {

// One SQLite database file opened for the embedded server: private to the user, write-ahead
// journal (sessions of other processes read while one writes), and the SQLite layer's busy
// timeout, foreign keys and statement cache. Throws SqliteError.
class SqliteConnection : public sqlite::Connection
{
public:
    SqliteConnection(const QString &path, bool create);
};

} // namespace localdb
