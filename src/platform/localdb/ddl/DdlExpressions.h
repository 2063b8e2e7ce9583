#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QString>
#include <QVariantList>

namespace localdb {

class ExecutionContext;
struct ColumnDef;

// Expressions a table's definition keeps (a CHECK's condition, a DEFAULT, a computed column's
// value): SQLite stores them in the table's own SQL, which takes no parameters.

// The translator's "?N" parameters replaced by their values, outside quoted texts and names.
QString inlineBindings(const QString &sql, const QVariantList &values);

// The expression tokens [first, end) as SQLite SQL with its values written in.
QString ddlExpression(ExecutionContext &context, const QList<Token> &tokens, int first, int end);

// A DEFAULT's value [first, end) as SQLite SQL: a constant as it is, an expression (NEWID(),
// DATEADD(day, 1, GETDATE()), 1 + 2) in parentheses. A subquery is 1046, a column or variable 128,
// as on the server.
QString defaultValueSql(ExecutionContext &context, const QList<Token> &tokens, int first, int end);

// The DEFAULTs of columns that are expressions (ColumnDef::defaultFirst) translated into
// defaultValue.
void translateDefaults(ExecutionContext &context, const QList<Token> &tokens, QList<ColumnDef> &columns);

// Gives each computed column of columns its type, nullability (as the server derives them for its
// expression) and SQLite SQL: read from its expression over the table from (one that has the
// columns the expressions read); without from over a scratch table of
// the other columns (a table being created). A computed column whose type cannot be told is
// refused (40517); a PERSISTED one of a nondeterministic expression is 4936 where the table's own
// name is given (table), else refused.
struct ComputedSource
{
    QString name;       // as T-SQL names it ("[dbo].[t]")
    QString sqliteName; // as SQLite does ("main.t_12")
    QString table = {}; // as the server's messages name it ("t")
};
void typeComputedColumns(ExecutionContext &context, const QList<Token> &tokens, QList<ColumnDef> &columns,
                         const ComputedSource &from = {});

} // namespace localdb
