// FOR JSON AUTO and FOR XML AUTO over joined tables in QueryTranslator: which table each column of
// the query comes from, as SQLite tells it of the prepared query, gives the column its level (the
// tables in the order their first columns stand in the select list); kv_json_auto (ForJson.cpp)
// and kv_xml_auto (ForXml.cpp) nest the rows.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <sqlite3.h>

namespace localdb {

namespace {

// A table as SQLite names it in a query's column metadata: its schema and bare name.
struct StoredTable
{
    QString schema;
    QString table;
    bool operator==(const StoredTable &) const = default;
};

StoredTable storedTable(const QString &qualified)
{
    // kv_temp."#t" or main.t_12
    const qsizetype dot = qualified.indexOf(u'.');
    QString table = qualified.mid(dot + 1);
    if (table.startsWith(u'"'))
        table = table.mid(1, table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return {qualified.left(dot), table};
}

} // namespace

QueryTranslator::AutoLevels QueryTranslator::autoLevels(int from, const QString &innerSql, const QString &clause)
{
    const int line = m_tokens[from].line;
    const auto refuse = [&](const QString &what) {
        raise(Messages::notSupported(line, clause + QStringLiteral(" over joined tables ") + what));
    };
    if (!m_tokens[from].isWord("SELECT"))
        refuse(QStringLiteral("of this query"));
    // The FROM clause's tables as SQLite names them, each under its alias.
    QList<std::pair<StoredTable, QString>> tables;
    for (const FromClause::Source &source : fromClause(from).sources) {
        if (source.parts.isEmpty())
            refuse(QStringLiteral("with a derived table"));
        // The server names a table its schema qualifies and no alias follows after both parts.
        if (source.parts.size() > 1 && !source.aliased)
            refuse(QStringLiteral("with a table named with its schema and no alias"));
        if (TempTables::isTemporary(source.parts.last())) {
            tables << std::pair{storedTable(TempTables::sqliteName(m_context, source.parts.last(), line)), source.name};
            continue;
        }
        const auto object = m_context.catalogue().resolve(source.parts);
        if (!object || object->xtype != QLatin1String("U"))
            refuse(QStringLiteral("with a view, a function or a table variable"));
        tables << std::pair{StoredTable{QStringLiteral("main"), QStringLiteral("t_%1").arg(object->id)}, source.name};
    }
    std::optional<SqliteStatement> query;
    try {
        query.emplace(m_context.db().prepare(innerSql));
    } catch (const std::exception &) {
        refuse(QStringLiteral("in a correlated subquery"));
    }
    AutoLevels levels;
    for (int c = 0; c < query->columnCount(); ++c) {
        const char *schema = sqlite3_column_database_name(query->handle(), c);
        const char *table = sqlite3_column_table_name(query->handle(), c);
        if (!schema || !table)
            refuse(QStringLiteral("of a computed column"));
        const StoredTable stored{QString::fromUtf8(schema), QString::fromUtf8(table)};
        QStringList aliases;
        for (const auto &[candidate, alias] : std::as_const(tables)) {
            if (candidate == stored)
                aliases << alias;
        }
        if (aliases.size() != 1)
            refuse(QStringLiteral("that name one table twice"));
        qsizetype level = levels.names.indexOf(aliases.first());
        if (level < 0) {
            level = levels.names.size();
            levels.names << aliases.first();
        }
        // A table's columns stand together: one that comes back after another table's would open
        // its object again.
        if (!levels.ofColumns.isEmpty() && level < levels.ofColumns.last())
            refuse(QStringLiteral("with a table's columns apart"));
        levels.ofColumns << int(level);
    }
    return levels;
}

QString QueryTranslator::jsonAutoAggregate(int from, const QString &innerSql, const QStringList &rowArguments)
{
    const AutoLevels levels = autoLevels(from, innerSql, QStringLiteral("FOR JSON AUTO"));
    QStringList arguments{rowArguments.first(), QString::number(levels.names.size())};
    for (qsizetype k = 1; k < levels.names.size(); ++k)
        arguments << parameter(levels.names[k]);
    for (qsizetype c = 0; c < levels.ofColumns.size(); ++c)
        arguments << QString::number(levels.ofColumns[c]) << rowArguments.mid(1 + 4 * c, 4);
    return QStringLiteral("kv_json_auto(") + arguments.join(QStringLiteral(", ")) + u')';
}

} // namespace localdb
