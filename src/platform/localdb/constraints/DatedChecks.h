#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QList>
#include <QString>

namespace localdb {

class ExecutionContext;
struct ColumnDef;

// A CHECK's condition [first, end) as the SQLite SQL of the table's CHECK clause. SQLite checks a
// row as it is written, before the table's triggers put its dates in their type's form
// (DateStorage.h): a datetime2 written as '2024-05-01T08:00' is checked as that text, which sorts
// before '2024-05-01 07:00'. Where the table has date columns, the condition is therefore read as a
// query of those columns reads it (a text compared with a date converted to the date's type,
// datetimeoffsets compared by their instants), and each date column it reads is taken in its
// type's form whatever form it was written in. Without date columns it is ddlExpression's.
QString checkConditionSql(ExecutionContext &context, const QList<Token> &tokens, int first, int end,
                          const QList<ColumnDef> &columns);

} // namespace localdb
