// SELECT ... INTO of BatchExecutor: a new table (user or temporary) from a query's columns.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace localdb {

namespace {

// The type of a new table's column: the declared type of the column it comes from ("nvarchar(40)"),
// else what the first row holds (int for an empty result or NULL, as on the server).
ResolvedType columnType(const SqliteStatement &query, int column, bool hasRow)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z_0-9]*)(?:\\s+blob)?\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = re.match(query.columnDeclType(column)); m.hasMatch()) {
        if (const SqlType *type = SqlTypes::find(m.captured(1))) {
            QList<int> args;
            if (!m.captured(2).isEmpty())
                args << (m.captured(2).compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ? -1
                                                                                               : m.captured(2).toInt());
            if (!m.captured(3).isEmpty())
                args << m.captured(3).toInt();
            return SqlTypes::resolve(*type, args);
        }
    }
    const char *name = "int";
    QList<int> args;
    switch (hasRow ? query.columnStorage(column) : SQLITE_NULL) {
    case SQLITE_FLOAT:
        name = "float";
        break;
    case SQLITE_TEXT:
        name = "nvarchar";
        args << -1;
        break;
    case SQLITE_BLOB:
        name = "varbinary";
        args << -1;
        break;
    default:
        break;
    }
    return SqlTypes::resolve(*SqlTypes::find(QString::fromLatin1(name)), args);
}

} // namespace

int BatchExecutor::selectInto(const Statement &s) const
{
    return clauseStart(m_tree, s, tsql::ClauseKind::Into);
}

void BatchExecutor::runSelectInto(const Statement &s, int into, BatchResult &result)
{
    // The query without "INTO name" is translated on tokens of its own.
    const int line = m_tokens[into].line;
    const int clause = m_tree.clause(m_tree.child(s.node, tsql::NodeKind::QueryBlock), tsql::ClauseKind::Into);
    const tsql::SyntaxNode &name = m_tree[m_tree.child(clause, tsql::NodeKind::Name)];
    const QStringList parts = tsql::SyntaxTree::nameParts(m_tokens, name);
    if (name.end != m_tree[clause].end)
        raise(Messages::notSupported(line, QStringLiteral("SELECT ... INTO ... ON a filegroup")));
    if (parts.size() > 3)
        raise(Messages::notSupported(line, QStringLiteral("SELECT ... INTO a table of another server")));
    const int nameEnd = name.end;
    QList<Token> tokens = m_tokens.mid(0, into);
    tokens << m_tokens.mid(nameEnd, s.end - nameEnd);
    QueryTranslator translator(m_context, tokens, m_variables);
    const QueryTranslator::Query query = translator.translateSelect(s.first, int(tokens.size()));
    if (query.targets.count(QString()) != query.targets.size())
        raise(Messages::error(141, 15, line,
                              QStringLiteral("A SELECT statement that assigns a value to a variable must not be "
                                             "combined with data-retrieval operations.")));

    WriteTransaction tx(m_context.db());
    QList<ColumnDef> columns;
    {
        auto select = m_context.db().prepare(query.sql);
        translator.bindTo(select);
        const bool hasRow = select.step();
        for (int c = 0; c < select.columnCount(); ++c) {
            ColumnDef def;
            def.name = query.hasStar ? select.columnName(c) : query.columnNames.value(c);
            if (def.name.isEmpty())
                raise(Messages::error(1038, 15, line,
                                      QStringLiteral("An object or column name is missing or empty. For SELECT INTO "
                                                     "statements, verify each column has a name. For other "
                                                     "statements, look for empty alias names. Aliases defined as "
                                                     "\"\" or [] are not allowed. Change the alias to a valid "
                                                     "name.")));
            def.type = columnType(select, c, hasRow);
            def.colid = c + 1;
            columns << def;
        }
    }
    DdlExecutor(m_context, m_batch, m_tokens, m_tree).createTable(parts, columns, line);
    int target = into + 1;
    QueryTranslator names(m_context, m_tokens, m_variables);
    const QString table = names.userTable(target, nameEnd);
    auto insert = m_context.db().prepare(QStringLiteral("INSERT INTO ") + table + u' ' + rowCountLimited(query.sql));
    translator.bindTo(insert);
    insert.run();
    const qint64 changed = m_context.db().changes();
    tx.commit();
    reportRowCount(changed, result);
}

} // namespace localdb
