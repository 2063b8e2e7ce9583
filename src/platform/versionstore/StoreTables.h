#pragma once

#include <QString>

// The one description of the store's tables, from which both kinds of store are laid out: the
// SQLite data file and the schema on a PostgreSQL server hold the same tables, columns, keys and
// indexes, each in its own dialect.
namespace StoreTables {
enum class Dialect { File, Server };

// The statements that lay out an empty store (the root project "$" and the default settings
// included), to run in one transaction.
QString layout(Dialect dialect);
} // namespace StoreTables
