// INSERT and UPDATE ... OUTPUT inserted of a timestamp (rowversion) column: the version the
// statement gave the row, read back after the trigger that gives it (RowVersion.h) ran.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QRegularExpression>

namespace localdb {

namespace {

bool isTimestamp(const QString &declaredType)
{
    return declaredType.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString BatchExecutor::rowVersionTable(const QString &sql) const
{
    static const QRegularExpression target(
        QStringLiteral(R"(^(?:INSERT INTO|UPDATE) (main\.t_\d+|kv_temp\.("(?:[^"]|"")*"))[ (])"));
    const QRegularExpressionMatch m = target.match(sql);
    if (!m.hasMatch())
        return {};
    auto q = m_context.db().prepare(QStringLiteral("SELECT * FROM ") + m.captured(1) + QStringLiteral(" LIMIT 0"));
    for (int c = 0; c < q.columnCount(); ++c) {
        if (isTimestamp(q.columnDeclType(c)))
            return m.captured(1);
    }
    return {};
}

void BatchExecutor::readRowVersions(const QString &table, Returning &returning, bool keepRowid) const
{
    QList<int> versions;
    QStringList names;
    for (int c = 1; c < returning.columns.size(); ++c) {
        if (isTimestamp(returning.declaredTypes[c])) {
            versions << c;
            names << sqliteIdentifier(returning.columns[c]);
        }
    }
    if (!versions.isEmpty()) {
        auto q = m_context.db().prepare(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                                        QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE rowid = ?"));
        for (QVariantList &row : returning.rows) {
            q.bind(1, row[0]);
            if (q.step()) {
                for (int k = 0; k < versions.size(); ++k)
                    row[versions[k]] = q.isNull(k) ? QVariant() : QVariant(q.blob(k));
            }
            q.reset();
        }
    }
    if (keepRowid)
        return;
    returning.columns.removeFirst();
    returning.declaredTypes.removeFirst();
    for (QVariantList &row : returning.rows)
        row.removeFirst();
}

} // namespace localdb
