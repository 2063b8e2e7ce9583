// UPDATE ... OUTPUT deleted.: SQLite's RETURNING gives only the new values of the rows an UPDATE
// changes, so a TEMP trigger copies each row's old values, under its rowid, into a table of the
// session before the row changes; the OUTPUT list then reads it as deleted beside the returned rows.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QRegularExpression>

namespace localdb {

QString BatchExecutor::copyOldRows(const QString &sql, const Returning &returning)
{
    static const QRegularExpression target(QStringLiteral(R"(^UPDATE (main\.t_\d+|kv_temp\.("(?:[^"]|"")*")) )"));
    const QRegularExpressionMatch m = target.match(sql);
    if (!m.hasMatch())
        raise(Messages::notSupported(m_statementLine, QStringLiteral("OUTPUT deleted of an UPDATE of this target")));
    const QString table = m.captured(1);
    QStringList columns;
    QStringList declared; // with their declared types, which tell how the values show
    QStringList values;
    {
        auto q = m_context.db().prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" LIMIT 0"));
        for (int c = 0; c < q.columnCount(); ++c) {
            columns << sqliteIdentifier(q.columnName(c));
            declared << columns.last() + u' ' + q.columnDeclType(c);
            values << QStringLiteral("OLD.") + columns.last();
        }
    }
    m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + returning.oldRowsTable);
    m_context.db().exec(QStringLiteral("CREATE TABLE ") + returning.oldRowsTable + QStringLiteral(" (") +
                        declared.join(QStringLiteral(", ")) + u')');
    // A TEMP trigger may watch a table of any schema; its body names its own table unqualified.
    const QString trigger = QStringLiteral("temp.kv_output_old");
    const QString unqualified = returning.oldRowsTable.mid(returning.oldRowsTable.indexOf(u'.') + 1);
    m_context.db().exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + trigger);
    // The table's own triggers write a row again (a decimal rounded to its scale): its first old
    // values are the ones kept.
    m_context.db().exec(QStringLiteral("CREATE TEMP TRIGGER kv_output_old BEFORE UPDATE ON %1 BEGIN INSERT OR IGNORE INTO "
                                       "%2 (rowid, %3) VALUES (OLD.rowid, %4); END")
                            .arg(table, unqualified, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    return trigger;
}

} // namespace localdb
