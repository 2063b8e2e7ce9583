#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace localdb {

struct ColumnDef;
class SqliteConnection;

// A column's trigger lives in its table's schema and names the table without it: of a table as
// SQLite names it ("main.t_12", "kv_temp.\"#t 3\""), the schema with its dot and the bare name.
inline std::pair<QString, QString> triggerSchemaAndName(const QString &table)
{
    const qsizetype dot = table.indexOf(u'.');
    return {dot < 0 ? QString() : table.left(dot + 1), dot < 0 ? table : table.mid(dot + 1)};
}

// What a session adds to the tables of a database made by an earlier release as it opens it
// (DecimalStorage.h, DateStorage.h).

// The columns of user tables whose system type (syscolumns.xtype) is one of xtypes, a list of our
// own numbers ("60, 106"), and that have no trigger named insertTrigger(bare table name "t_12",
// column name): each with its table's id.
QList<std::pair<qint64, ColumnDef>>
columnsWithoutTrigger(SqliteConnection &db, const char *xtypes,
                      const std::function<QString(const QString &bare, const QString &column)> &insertTrigger);
// Runs upgrade in a write transaction without waiting for another session's write: a database that
// is busy or read-only is left as it is, for the next session that opens it.
void upgradeWithoutWaiting(SqliteConnection &db, const std::function<void()> &upgrade);

} // namespace localdb
