// Table-valued functions in the FROM clause of QueryTranslator.

#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/TableFunctions.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/DecimalStorage.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ExtendedProperties.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/constraints/ConstraintDdl.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/execution/TableVariables.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/query/FunctionCall.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

namespace localdb {

namespace {


// The token ranges of a call's arguments between its parentheses at open and close.
QList<std::pair<int, int>> argumentRanges(const QList<Token> &tokens, int open, int close)
{
    QList<std::pair<int, int>> arguments;
    int start = open + 1;
    for (int k = open + 1, depth = 0; k < close; ++k) {
        if (tokens[k].isOperator("("))
            ++depth;
        else if (tokens[k].isOperator(")"))
            --depth;
        else if (depth == 0 && tokens[k].isOperator(",")) {
            arguments.append({start, k});
            start = k + 1;
        }
    }
    if (close > open + 1)
        arguments.append({start, close});
    return arguments;
}

// Whether an argument reads a column of the query around the call (CROSS APPLY dbo.f(t.id)).
bool readsColumns(const QList<Token> &tokens, std::pair<int, int> argument)
{
    const auto [from, to] = argument;
    for (int k = from; k < to; ++k) {
        const Token &t = tokens[k];
        if (t.isNamePart() && !(k + 1 < to && tokens[k + 1].isOperator("(")) && !t.isWord("DEFAULT") &&
            !t.isWord("NULL"))
            return true;
    }
    return false;
}

// An inline function's rows where its arguments read columns of the query around the call: the
// arguments are computed in a derived table of their own, outside the body, and the body reads them
// there (parameter p as "cte"."kv_p<p>"). Written into the body, a column an argument names would
// be read as the body's own column wherever the body has a table or column of the same name. The
// body's rows pass through JSON, as an APPLY's rows do, to reach the query around it.
QString withArguments(const QString &body, const QStringList &names, const QString &table,
                      const QStringList &values)
{
    QStringList columns;
    QStringList exact; // each value whole through the JSON (floats keep all their digits)
    QStringList arguments;
    QStringList out;
    for (int p = 0; p < values.size(); ++p)
        arguments << QStringLiteral("%1 AS kv_p%2").arg(values[p]).arg(p);
    for (int c = 0; c < names.size(); ++c) {
        columns << QStringLiteral("kv_c%1").arg(c);
        exact << QStringLiteral("kv_json_exact(kv_c%1)").arg(c);
        // Texts come out of the JSON without their collation: they take the database's.
        out << QStringLiteral("json_extract(kv_row.value, '$[%1]') COLLATE KV_CI AS %2").arg(c).arg(sqliteIdentifier(names[c]));
    }
    return QStringLiteral("SELECT %1 FROM (SELECT %2) AS %3 JOIN json_each((WITH kv_body(%4) AS (%5) SELECT "
                          "json_group_array(json_array(%6)) FROM kv_body)) AS kv_row")
        .arg(out.join(QStringLiteral(", ")), arguments.join(QStringLiteral(", ")), table,
             columns.join(QStringLiteral(", ")), body, exact.join(QStringLiteral(", ")));
}

} // namespace

QString QueryTranslator::tableFunctionQuery(const ObjectInfo &function, int &i, int to, int line)
{
    // name(arguments): the body's query, read afresh like a view's, with each parameter standing
    // for the SQL of its argument (translated here, so its values are bound with the statement's).
    if (function.xtype == QLatin1String("TF") && columnArguments(i, to)) {
        // Arguments that read columns of the query around it: the body runs for each of its rows.
        const QString rows = tableFunctionRows(function.id, i, to, line);
        const QList<ColumnDef> returned = FunctionCall::declaration(m_context, function.id).header.returnColumns;
        QStringList columns;
        for (qsizetype c = 0; c < returned.size(); ++c) {
            // A text column compares under its declared collation, as the function's table would.
            const ColumnDef &r = returned[c];
            const bool text = r.type.type && SqlTypes::isText(r.type.type->column);
            const QString collation = !text ? QString()
                                      : QStringLiteral(" COLLATE ") +
                                            (r.collation.isEmpty() ? QStringLiteral("KV_CI") : r.collation);
            columns << QStringLiteral("json_extract(value, '$[%1]')%2 AS %3")
                           .arg(c)
                           .arg(collation, sqliteIdentifier(r.name));
        }
        return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM json_each(") +
               rows + u')';
    }
    const int close = closingParenthesis(i, to);
    const QList<std::pair<int, int>> arguments = argumentRanges(m_tokens, i, close);
    i = close + 1;
    const QString text = m_context.catalogue().text(function.id).value_or(QString());
    const QList<Token> tokens = tokenize(text, m_context.catalogue().quotedIdentifier(function.id));
    const ModuleHeader header = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);
    if (arguments.size() > header.parameters.size())
        raise(Messages::error(8144, 16, line,
                              QStringLiteral("Procedure or function %1 has too many arguments specified.")
                                  .arg(function.name)));
    if (m_shared->views.contains(function.id))
        raise(Messages::error(4429, 16, m_shared->line,
                              QStringLiteral("View or function '%1' contains a self-reference. Views or functions "
                                             "cannot reference themselves directly or indirectly.")
                                  .arg(function.name)));
    if (m_shared->views.isEmpty())
        m_shared->line = line;
    // A multi-statement function's arguments are computed on their own, before the statement;
    // in an inline function's body, where they may read its parameters, with the values the
    // statement binds.
    const bool inlined = function.xtype == QLatin1String("IF");
    QueryTranslator own(m_context, m_tokens, m_variables);
    QueryTranslator &caller = inlined || m_parameterSql ? *this : own;
    QueryTranslator body(m_context, tokens, caller.m_shared);
    const bool correlated = inlined && std::any_of(arguments.begin(), arguments.end(), [&](std::pair<int, int> a) {
                                return readsColumns(m_tokens, a);
                            });
    const QString argumentTable = QStringLiteral("kv_arguments%1").arg(m_shared->views.size());
    QStringList argumentValues;
    QHash<QString, QString> parameterSql;
    Variables tables; // of the table-valued parameters
    for (int p = 0; p < header.parameters.size(); ++p) {
        const ColumnDef &parameter = header.parameters[p];
        const bool given = p < arguments.size() && !(arguments[p].second == arguments[p].first + 1 &&
                                                     m_tokens[arguments[p].first].isWord("DEFAULT"));
        QString sql;
        if (given && UserTypes::isTableType(parameter.type)) {
            const Token &t = m_tokens[arguments[p].first];
            tables.lendTable(parameter.name, tableArgument(m_context, parameter, m_tokens, arguments[p], caller.m_variables),
                             parameter.type.userType, -1, t.line);
            argumentValues << QStringLiteral("NULL");
            continue;
        }
        // An argument takes its parameter's type, as an assignment to it would: a date parameter
        // holds its value in its type's form ('2024-09-02 10:30' as 2024-09-02 10:30:00), which
        // the body's comparisons with columns of that type read as it is.
        const auto argument = [&parameter](QueryTranslator &t, int from, int end) {
            if (storedDateType(parameter.type).isEmpty())
                return t.convertedTo(from, end, parameter.type);
            return t.asDate(from, end, t.expressionType(from, end), parameter.type);
        };
        if (given) {
            sql = argument(caller, arguments[p].first, arguments[p].second);
        } else if (parameter.defaultToken >= 0 && p < arguments.size()) { // DEFAULT: left out, it is 313
            int end = parameter.defaultToken + 1;
            if (tokens[parameter.defaultToken].isOperator("-") || tokens[parameter.defaultToken].isOperator("+"))
                ++end;
            sql = argument(body, parameter.defaultToken, end);
        } else {
            raise(Messages::error(313, 16, line,
                                  QStringLiteral("An insufficient number of arguments were supplied for the procedure "
                                                 "or function %1.")
                                      .arg(function.name)));
        }
        argumentValues << sql;
        // Only an argument that reads the query's columns is read from the arguments' table: the
        // others stay constants of the body, where TOP (@n) can use them.
        const bool fromTable = correlated && given && readsColumns(m_tokens, arguments[p]);
        parameterSql.insert(parameter.name.toLower(), fromTable ? QStringLiteral("%1.kv_p%2").arg(argumentTable).arg(p)
                                                                : u'(' + sql + u')');
    }
    if (!inlined)
        return caller.multiStatementQuery(function, tokens, header, parameterSql, tables, line);
    // The body reads each parameter as its argument's SQL (parameterSql), of the parameter's
    // declared type, which its expressions are typed by.
    for (qsizetype p = 0; p < header.parameters.size(); ++p) {
        if (!UserTypes::isTableType(header.parameters[p].type))
            tables.declare(header.parameters[p].name, header.parameters[p].type, int(p), line);
    }
    body.m_parameterSql = &parameterSql;
    body.m_variables = &tables;
    const auto [first, end] = inlineBodyQuery(tokens, header);
    m_shared->views.append(function.id);
    const Query q = body.translateSelect(first, end);
    m_shared->views.removeLast();
    QList<int> scales = q.columnScales;
    const QList<int> typed = body.queryScales(first, end, nullptr);
    for (qsizetype c = 0; c < scales.size() && c < typed.size(); ++c)
        scales[c] = scales[c] < 0 && typed[c] >= 0 ? typed[c] : scales[c];
    keepModuleColumns(body, {function.name}, q.columnNames, scales, first, end);
    body.m_variables = nullptr;
    body.m_types.clear();
    if (!correlated)
        return q.sql;
    if (q.hasStar || q.columnNames.isEmpty() || q.columnNames.contains(QString()))
        raise(Messages::notSupported(line, QStringLiteral("columns of the query around it as arguments of a "
                                                          "function whose columns are not named")));
    return withArguments(q.sql, q.columnNames, argumentTable, argumentValues);
}

std::pair<int, int> QueryTranslator::inlineBodyQuery(const QList<Token> &tokens, const ModuleHeader &header)
{
    // RETURN [(] select [)]
    int first = header.bodyFirst + 1;
    int end = int(tokens.size());
    while (end > first && tokens[end - 1].isOperator(";"))
        --end;
    if (first < end && tokens[first].isOperator("(")) {
        int depth = 0;
        int k = first;
        for (; k < end; ++k) {
            if (tokens[k].isOperator("("))
                ++depth;
            else if (tokens[k].isOperator(")") && --depth == 0)
                break;
        }
        if (k == end - 1) {
            ++first;
            --end;
        }
    }
    return {first, end};
}

QString QueryTranslator::multiStatementQuery(const ObjectInfo &function, const QList<Token> &tokens,
                                            const ModuleHeader &header, const QHash<QString, QString> &parameterSql,
                                            const Variables &tables, int line)
{
    // The function runs once, before the statement, with its arguments' values: its return table
    // is a table of the session's file that the statement reads.
    QStringList expressions;
    for (const ColumnDef &parameter : header.parameters)
        expressions << parameterSql.value(parameter.name.toLower(), QStringLiteral("NULL"));
    Variables parameters = tables;
    if (!expressions.isEmpty()) {
        // Arguments that read columns of the query around the call would need a run per row.
        auto q = [&] {
            try {
                return m_context.db().prepare(QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", ")));
            } catch (const SqliteError &e) {
                if (e.message().startsWith(QLatin1String("no such column")))
                    raise(Messages::notSupported(line, QStringLiteral("a multi-statement table-valued function "
                                                                      "with columns as arguments")));
                throw;
            }
        }();
        bindTo(q);
        const ResultItem values = readResultSet(q, {});
        for (int p = 0; p < header.parameters.size(); ++p) {
            const ColumnDef &parameter = header.parameters[p];
            if (UserTypes::isTableType(parameter.type))
                continue;
            parameters.declare(parameter.name, parameter.type, -1 - p, line);
            parameters.assign(parameter.name, values.rows.value(0).value(p), line);
        }
    }
    const QString table = prepareReturnTable(m_context, tokens, header, parameters, QString(), line);
    runTableFunctionBody(m_context, function.id, function.name, tokens, header, parameters, line);
    return QStringLiteral("SELECT * FROM ") + table;
}

QString prepareReturnTable(ExecutionContext &context, const QList<Token> &tokens, const ModuleHeader &header,
                           Variables &parameters, const QString &reused, int line)
{
    QString returned;
    int columnsAt = -1; // the "(" of RETURNS @name TABLE (...)
    for (int k = 0; k + 3 < header.bodyFirst && returned.isEmpty(); ++k) {
        if (tokens[k].isWord("RETURNS") && isVariable(tokens[k + 1])) {
            returned = tokens[k + 1].text;
            columnsAt = k + 3;
        }
    }
    QString table = reused;
    if (!table.isEmpty()) {
        // Emptied as a new table would be: its identity starts again from the seed.
        context.db().cached(QStringLiteral("DELETE FROM ") + table).run();
        if (const std::optional<IdentityColumn> identity = identityOfTarget(context.db(), table))
            resetIdentity(context, *identity);
    } else {
        // Its keys and checks hold as a table variable's do.
        DefinitionParser definition(tokens, header.bodyFirst);
        definition.tableColumns(columnsAt);
        const QStringList clauses =
            ConstraintDdl::inlineClauses(context, tokens, returned, header.returnColumns, definition.constraints());
        table = TempTables::variableTable(context, returned);
        context.db().exec(QStringLiteral("CREATE TABLE ") + table +
                          DdlExecutor::columnsSql(header.returnColumns, returned, clauses));
        addDecimalRounding(context.db(), table, header.returnColumns);
        addDateStorage(context.db(), table, header.returnColumns);
        context.scratchTables << table;
    }
    parameters.declareTable(returned, table, -1 - int(header.parameters.size()), line);
    return table;
}

void runTableFunctionBody(ExecutionContext &context, qint64 id, const QString &name, const QList<Token> &tokens,
                          const ModuleHeader &header, Variables &parameters, int line)
{
    if (context.nestLevel >= ProcedureCall::kMaxNesting)
        raise(Messages::nestingExceeded(line, ProcedureCall::kMaxNesting));
    ++context.nestLevel;
    const qint64 callerId = std::exchange(context.procId, id);
    const QScopedValueRollback<bool> nulls(context.ansiNulls, context.catalogue().ansiNulls(id));
    try {
        BatchExecutor body(context, context.catalogue().text(id).value_or(QString()));
        BatchResult ignored;
        body.runBody(name, tokens, header.bodyFirst, parameters, ignored,
                     BatchExecutor::BodyErrors::EndTheBody); // its first error ends it and the calling statement
    } catch (...) {
        --context.nestLevel;
        context.procId = callerId;
        throw;
    }
    --context.nestLevel;
    context.procId = callerId;
}

StatementScratch::StatementScratch(ExecutionContext &context)
    : m_context(context), m_first(context.scratchTables.size())
{}

StatementScratch::~StatementScratch()
{
    while (m_context.scratchTables.size() > m_first) {
        const QString table = m_context.scratchTables.takeLast();
        try {
            m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        } catch (const SqliteError &) {
            // Its name is not used again; it goes with the session's file.
        }
    }
}

QString QueryTranslator::stringSplitQuery(int &i, int to)
{
    const int close = closingParenthesis(i, to);
    const QList<std::pair<int, int>> arguments = argumentRanges(m_tokens, i, close);
    if (arguments.size() < 2 || arguments.size() > 3)
        raise(Messages::error(174, 15, m_tokens[i].line,
                              QStringLiteral("The STRING_SPLIT function requires 2 or 3 argument(s).")));
    const QString text = translateExpression(arguments[0].first, arguments[0].second);
    const Token &sep = m_tokens[arguments[1].first];
    if (arguments[1].second == arguments[1].first + 1 && isString(sep) && sep.value().size() != 1)
        raise(Messages::error(214, 16, sep.line,
                              QStringLiteral("Procedure expects parameter 'separator' of type 'nchar(1)/nvarchar(1)'.")));
    const QString separator = translateExpression(arguments[1].first, arguments[1].second);
    bool ordinal = false;
    if (arguments.size() == 3) {
        // enable_ordinal must be the constant 0 or 1 (or NULL); the server's error for another is
        // not given here.
        const auto &[from, end] = arguments[2];
        const Token &flag = m_tokens[from];
        if (end != from + 1 || !(flag.isWord("NULL") || (flag.kind == TokenKind::Integer &&
                                                          (flag.text == u"0" || flag.text == u"1"))))
            raise(Messages::notSupported(flag.line, QStringLiteral("STRING_SPLIT with an enable_ordinal other than "
                                                                   "the constant 0, 1 or NULL")));
        ordinal = flag.kind == TokenKind::Integer && flag.text == u"1";
    }
    i = close + 1;
    // The substrings compare under the text's collation: a column's own, else the database's.
    QString collation = columnCollation(arguments[0].first, arguments[0].second);
    if (collation.isEmpty())
        collation = QStringLiteral("KV_CI");
    // Each round cuts the next substring off the rest; a NULL rest ends it. A NULL text gives no rows.
    const QString next = QStringLiteral("instr(rest, sep)");
    return QStringLiteral("WITH RECURSIVE kv_split(value, rest, ordinal, sep) AS (SELECT NULL, CAST(%1 AS TEXT), 0, "
                          "CAST(%2 AS TEXT) WHERE %1 IS NOT NULL UNION ALL SELECT CASE WHEN %3 = 0 THEN rest ELSE "
                          "substr(rest, 1, %3 - 1) END, CASE WHEN %3 = 0 THEN NULL ELSE substr(rest, %3 + 1) END, "
                          "ordinal + 1, sep FROM kv_split WHERE rest IS NOT NULL AND length(sep) = 1) SELECT value "
                          "COLLATE %5 AS value%4 FROM kv_split WHERE ordinal > 0")
        .arg(text, separator, next, ordinal ? QStringLiteral(", ordinal") : QString(), collation);
}

QString QueryTranslator::extendedPropertyList(int &i, int to)
{
    const int close = closingParenthesis(i, to);
    const QList<std::pair<int, int>> ranges = argumentRanges(m_tokens, i, close);
    if (ranges.size() != 7)
        raise(Messages::error(216, 16, m_tokens[i].line,
                              QStringLiteral("Parameters were not supplied for the function '%1'.")
                                  .arg(QLatin1String("fn_listextendedproperty"))));
    QStringList arguments;
    for (const auto &[from, end] : ranges)
        arguments << (end == from + 1 && m_tokens[from].isWord("DEFAULT") ? QStringLiteral("NULL")
                                                                          : translateExpression(from, end));
    i = close + 1;
    return extendedPropertyListQuery(m_context, arguments);
}

} // namespace localdb
