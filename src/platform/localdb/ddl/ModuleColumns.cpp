// The columns a view or an inline table-valued function shows in syscolumns, sys.columns and
// INFORMATION_SCHEMA: read from its query when it is created, with the types and nullability the
// server derives for them.

#include "platform/localdb/ddl/DdlExecutor.h"

#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/execution/TableVariables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/ModuleQuery.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <sqlite3.h>

namespace localdb {

namespace {

// Whether the module's CREATE will be refused for a name already taken (2714), which the server
// reports before anything its query says.
bool nameTaken(ExecutionContext &context, const ModuleHeader &h)
{
    return !h.alter && !h.createOrAlter && context.catalogue().resolve(h.nameParts).has_value();
}

// Columns read from a module's query; an error reading them names the module, as the server's do.
template <typename Read>
QList<ColumnDef> ofModule(ExecutionContext &context, const ModuleHeader &h, Read read)
{
    try {
        return read();
    } catch (const ServerError &e) {
        if (nameTaken(context, h))
            return {};
        ServerMessage m = e.message();
        m.procedure = h.nameParts.value(h.nameParts.size() - 1);
        raise(m);
    }
}

} // namespace

QList<ColumnDef> DdlExecutor::viewColumns(const ModuleHeader &h, const Statement &s)
{
    const QList<ColumnDef> columns = ofModule(m_context, h, [&] {
        return queryColumns(h.bodyFirst, viewQueryEnd(m_tokens, h.bodyFirst, s.end), h.columnNames, nullptr);
    });
    checkColumnNames(columns, h, m_tokens[s.first].line);
    return columns;
}

void DdlExecutor::refreshViewColumns(ExecutionContext &context, const ObjectInfo &view, int line)
{
    const std::optional<ModuleQuery> module = readModuleQuery(context, view.id, QStringLiteral("V"));
    if (!module)
        return;
    const tsql::SyntaxTree none(tsql::SyntaxTree::Nodes::Discard);
    DdlExecutor ddl(context, QString(), module->tokens, none);
    QList<ColumnDef> columns;
    try {
        columns = ddl.queryColumns(module->first, module->end, module->header.columnNames, nullptr);
        ddl.checkColumnNames(columns, module->header, line);
    } catch (const ServerError &e) {
        // The server reads the view again in a procedure of its own, which the message names.
        ServerMessage m = e.message();
        m.procedure = QStringLiteral("sp_refreshsqlmodule_internal");
        m.schema.clear();
        m.line = line;
        raise(m);
    }
    WriteTransaction tx(context.db());
    context.catalogue().setColumns(view.id, columns, ObjectState::Existing);
    tx.commit();
}

QList<ColumnDef> DdlExecutor::inlineFunctionColumns(const ModuleHeader &h, const Statement &s)
{
    // The query after RETURN, its parameters typed as declared (their values do not matter: the
    // query is prepared, not run).
    // A table-valued parameter is an empty table of its type for the time of the reading.
    Variables parameters;
    const auto dropTables = qScopeGuard([&] {
        for (const QString &table : parameters.tables())
            m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    });
    try {
        for (qsizetype p = 0; p < h.parameters.size(); ++p) {
            const ColumnDef &parameter = h.parameters[p];
            const auto type = UserTypes::isTableType(parameter.type)
                                  ? UserTypes(m_context.db()).find(parameter.type.userType)
                                  : std::nullopt;
            if (type)
                declareTypedTable(m_context, parameters, parameter.name, *type, int(-1 - p), m_tokens[s.first].line);
            else
                parameters.declare(parameter.name, parameter.type, int(-1 - p), m_tokens[s.first].line);
        }
    } catch (const ServerError &) {
        return {}; // a name declared twice: the definition's own check reports it
    }
    const auto [first, end] = QueryTranslator::inlineBodyQuery(m_tokens.mid(0, s.end), h);
    const QList<ColumnDef> columns = ofModule(m_context, h, [&] { return queryColumns(first, end, {}, &parameters); });
    checkColumnNames(columns, h, m_tokens[s.first].line);
    return columns;
}

void DdlExecutor::checkColumnNames(const QList<ColumnDef> &columns, const ModuleHeader &h, int line)
{
    if (nameTaken(m_context, h))
        return;
    QStringList names;
    for (const ColumnDef &c : columns) {
        if (c.name.isEmpty())
            raise(Messages::error(4511, 16, line,
                                  QStringLiteral("Create View or Function failed because no column name was "
                                                 "specified for column %1.")
                                      .arg(c.colid)));
        names << c.name;
    }
    if (const std::optional<QString> name = repeatedName(names))
        raise(Messages::error(4506, 16, line,
                              QStringLiteral("Column names in each view or function must be unique. Column name "
                                             "'%1' in view or function '%2' is specified more than once.")
                                  .arg(*name, h.nameParts.value(h.nameParts.size() - 1))));
}

QList<ColumnDef> DdlExecutor::queryColumns(int first, int end, const QStringList &names, const Variables *variables)
{
    // Every column is listed: a column straight from a user table's column has that column's type
    // (SQLite names its origin), an expression the type the translator gives it. One whose type
    // cannot be told is listed as sql_variant; a query that cannot be read (a missing table) leaves
    // the module without columns rather than with guessed ones.
    QList<ColumnDef> columns;
    try {
        QueryTranslator translator(m_context, m_tokens, variables);
        const QueryTranslator::Query query = translator.translateSelect(first, end);
        auto statement = m_context.db().prepare(query.sql);
        const int n = statement.columnCount();
        const QList<QueryTranslator::ColumnFacts> facts = translator.columnFacts(first, end, n);
        for (int i = 0; i < n; ++i) {
            ColumnDef c;
            c.name = i < names.size()               ? names[i]
                     : i < query.columnNames.size() ? query.columnNames[i]
                                                    : statement.columnName(i);
            c.colid = i + 1;
            // A nameless column is kept for checkColumnNames to report.
            if (c.name.isEmpty()) {
                columns << c;
                continue;
            }
            const QueryTranslator::ColumnFacts item = facts.value(i);
            if (!originColumn(statement, i, facts.isEmpty() || item.column, c)) {
                c.type = item.type ? *item.type : SqlTypes::resolve(*SqlTypes::find(QStringLiteral("sql_variant")), {});
                c.nullable = item.nullable || !item.type;
            }
            c.nullable = c.nullable || item.outer;
            columns << c;
        }
    } catch (const ServerError &e) {
        // A name the query cannot resolve fails the CREATE, as on the server (views and inline
        // functions resolve their names when created); a construct the translator refuses waits
        // for the module's use.
        static const QSet<int> unresolved = {207, 208, 209, 4104};
        if (unresolved.contains(e.message().number))
            throw;
        return {};
    } catch (const SqliteError &e) {
        // A column its table no longer has (a view read again after the column was dropped).
        static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
        if (const auto m = noColumn.match(e.message()); m.hasMatch())
            raise(Messages::invalidColumnName(0, m.captured(1).section(u'.', -1)));
        return {};
    }
    return columns;
}

bool DdlExecutor::originColumn(SqliteStatement &statement, int i, bool lone, ColumnDef &c)
{
    sqlite3_stmt *handle = statement.handle();
    const char *table = sqlite3_column_table_name(handle, i);
    const char *origin = sqlite3_column_origin_name(handle, i);
    const QString tableName = QString::fromUtf8(table ? table : "");
    if (!lone || !origin || !tableName.startsWith(QLatin1String("t_")))
        return false;
    // A column of a user-defined type keeps it (and its system type in xtype).
    auto lookup = m_context.db().cached(QStringLiteral(
        "SELECT CASE WHEN xusertype >= 257 THEN xtype ELSE xusertype END, length, xprec, xscale, isnullable, "
        "CASE WHEN xusertype >= 257 THEN xusertype ELSE 0 END FROM syscolumns WHERE id = ? AND name = ?"));
    lookup.bind(1, tableName.mid(2).toLongLong()).bind(2, QString::fromUtf8(origin));
    const SqlType *type = lookup.step() ? SqlTypes::findByUserType(int(lookup.integer(0))) : nullptr;
    if (type) {
        c.type = ResolvedType{type, int(lookup.integer(1)), int(lookup.integer(2)), int(lookup.integer(3)),
                              int(lookup.integer(5))};
        c.nullable = lookup.integer(4) != 0;
    }
    lookup.reset();
    return type != nullptr;
}

} // namespace localdb
