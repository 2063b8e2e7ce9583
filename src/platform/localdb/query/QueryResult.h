#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/sqlite/SqliteStatement.h"

namespace localdb {

// Reads all rows of a prepared query into a result set: column names (the select list's names
// where given, nameless columns as ""), SQL Server column types from the declared catalogue types
// or, for expressions, from the values, and values as the data-access layer expects them (int,
// bool for bit, QDateTime, text padded to a char column's length).
//
// With a sink the rows go to it in chunks as they are read (a small first chunk, so the first rows
// arrive at once) and the answer holds none: it is marked streamed and carries the row count.
// columnScales: per column, the scale of decimal values an expression gives (-1: unknown,
// kRealValues: the expression is a real, shown at single precision; kBinaryValues: a binary).
constexpr int kRealValues = -2;
constexpr int kBinaryValues = -3;
// Where reading ends in an error, the rows read before it are the server's too: they go to
// *partial (with a sink, to the sink, and *partial carries their count) before the error is thrown.
ResultItem readResultSet(SqliteStatement &query, const QStringList &columnNames, const RowSink &sink = nullptr,
                         const QList<int> &columnScales = {}, ResultItem *partial = nullptr);

// Hands the rows of every result set of result that has not been streamed yet to the sink, in
// order, and marks them streamed: called before a statement streams rows of its own, so that the
// receiver gets the result sets in the order the batch produced them.
void flushResultSets(BatchResult &result, const RowSink &sink);

// A value of a result column of type `from` as a variable of type `to` receives it (SELECT @v =
// column, FETCH ... INTO): into an integer a decimal's text keeps its whole part and money's is
// rounded to a whole; into a text money, float and bit are written as CAST writes them; any other
// value is passed on as it is, for the variable to convert.
QVariant assignedValue(ColumnType from, const QVariant &value, ColumnType to, int line);

} // namespace localdb
