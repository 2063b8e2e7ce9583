#pragma once

#include "platform/localdb/LocalDb.h"

namespace localdb {

class SqliteStatement;

// Reads all rows of a prepared query into a result set: column names (the select list's names
// where given, nameless columns as ""), SQL Server column types from the declared catalogue types
// or, for expressions, from the values, and values as the data-access layer expects them (int,
// bool for bit, QDateTime, text padded to a char column's length).
ResultItem readResultSet(SqliteStatement &query, const QStringList &columnNames);

} // namespace localdb
