// CROSS APPLY and OUTER APPLY in QueryTranslator.
//
// SQLite has no lateral join, but the arguments of a table-valued function may read the columns of
// the tables to its left, and json_each is one: the right side runs as a correlated subquery per
// row of the left side, its rows gathered into a JSON array of arrays, which json_each turns back
// into rows (an empty array: none, so OUTER APPLY's LEFT JOIN gives the NULL row). A column of the
// right side, alias.column (or column alone), reads its place in the row's array. JSON keeps texts,
// integers, reals and NULL as they are; a binary value cannot go through it.

#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/FunctionCall.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <sqlite3.h>

namespace localdb {

int enclosingSelect(const QList<Token> &tokens, int at); // QueryTranslator.cpp
bool namesUnknownColumn(sqlite3 *db, const QString &sql); // TopClause.cpp

namespace {

// Whether the SQL text before `at` leaves no parenthesis open (quoted text and names aside): a
// LIMIT there ends the query itself, not one of its subqueries.
bool outsideParentheses(const QString &sql, qsizetype at)
{
    int depth = 0;
    QChar quote;
    for (qsizetype k = 0; k < at; ++k) {
        const QChar c = sql[k];
        if (!quote.isNull())
            quote = c == quote ? QChar() : quote; // a doubled quote closes and opens again
        else if (c == u'\'' || c == u'"' || c == u'[')
            quote = c == u'[' ? QChar(u']') : c;
        else
            depth += c == u'(' ? 1 : c == u')' ? -1 : 0;
    }
    return depth == 0 && quote.isNull();
}

// The count of TOP (n) WITH TIES that ends an APPLY's query whose rows read a column on the
// APPLY's left, taken off the query as takeOuterRowCount does. Empty where there is none.
QString takeOuterTiesCount(sqlite3 *db, QString &rows)
{
    static const QLatin1String kTies(" LIMIT CASE WHEN ");
    for (qsizetype at = rows.indexOf(kTies); at >= 0; at = rows.indexOf(kTies, at + 1)) {
        if (!outsideParentheses(rows, at))
            continue;
        const QString count = rows.mid(at + 7); // past " LIMIT "
        if (!namesUnknownColumn(db, QStringLiteral("SELECT ") + count))
            return {};
        rows.truncate(at);
        return count;
    }
    return {};
}

// The count of TOP (n) that ends an APPLY's query and reads a column on the APPLY's left, taken
// off the query: SQLite's LIMIT sees no column of an outer query, so the APPLY numbers the
// query's rows in their order and keeps as many. Empty where there is none.
QString takeOuterRowCount(sqlite3 *db, QString &rows, int line)
{
    static const QLatin1String kLimit(" LIMIT kv_top_rows((");
    const qsizetype at = rows.lastIndexOf(kLimit);
    if (at < 0)
        return takeOuterTiesCount(db, rows);
    const QString count = rows.mid(at + 7); // past " LIMIT "
    if (!namesUnknownColumn(db, QStringLiteral("SELECT ") + count))
        return {};
    int depth = 0;
    for (qsizetype k = at + kLimit.size() - 2; k < rows.size(); ++k) {
        depth += rows[k] == u'(' ? 1 : rows[k] == u')' ? -1 : 0;
        if (depth == 0 && k + 1 < rows.size()) // the LIMIT is not the query's last words
            raise(Messages::notSupported(line, QStringLiteral("TOP of a column of an outer query")));
    }
    rows.truncate(at);
    return count;
}


// The one source a "*" or "alias.*" item [itemStart, itemEnd) of the query whose SELECT stands at
// select reads: the name's parts, and whether it is called (a table-valued function). Nothing
// where the FROM clause joins other sources, reads a derived table, or the alias names none.
struct StarSource
{
    QStringList parts;
    bool called = false;
    int line = 0;
};

std::optional<StarSource> starSource(const QList<Token> &tokens, int select, int end, int itemStart, int itemEnd)
{
    int from = -1;
    topLevel(tokens, select + 1, end, [&](int k) {
        from = tokens[k].isWord("FROM") ? k : -1;
        return from < 0;
    });
    StarSource source;
    int a = from + 1;
    for (; from >= 0 && a < end && tokens[a].isNamePart(); a += 2) {
        source.parts << tokens[a].value();
        if (a + 1 >= end || !tokens[a + 1].isOperator(".")) {
            ++a;
            break;
        }
    }
    if (source.parts.isEmpty() || source.parts.last().startsWith(u'#') || source.parts.last().startsWith(u'@'))
        return std::nullopt;
    source.line = tokens[from].line;
    source.called = a < end && tokens[a].isOperator("(");
    if (source.called)
        a = closingParenthesis(tokens, a, end) + 1;
    QString alias = source.parts.last();
    if (a < end && tokens[a].isWord("AS"))
        ++a;
    if (a < end && tokens[a].isNamePart() && !tokens[a].reserved)
        alias = tokens[a++].value();
    const bool alone = a >= end || tokens[a].isWord("WHERE") || tokens[a].isWord("ORDER") ||
                       tokens[a].isWord("GROUP") || tokens[a].isWord("OPTION");
    const bool named = itemEnd - itemStart == 1 || alias.compare(tokens[itemStart].value(), Qt::CaseInsensitive) == 0;
    return alone && named ? std::optional(source) : std::nullopt;
}

} // namespace

QStringList QueryTranslator::selectItemNames(int select, int end)
{
    // SELECT [ALL | DISTINCT] [TOP (n) [PERCENT] [WITH TIES]] items FROM ...: the items' names.
    int k = select + 1;
    if (k < end && (m_tokens[k].isWord("ALL") || m_tokens[k].isWord("DISTINCT")))
        ++k;
    if (k < end && m_tokens[k].isWord("TOP")) {
        k = m_tokens[k + 1].isOperator("(") ? closingParenthesis(k + 1, end) + 1 : k + 2;
        if (k < end && m_tokens[k].isWord("PERCENT"))
            ++k;
        if (k + 1 < end && m_tokens[k].isWord("WITH") && m_tokens[k + 1].isWord("TIES"))
            k += 2;
    }
    QStringList names;
    int itemStart = k;
    auto item = [&](int itemEnd) {
        if (m_tokens[itemEnd - 1].isOperator("*")) {
            // A "*" over the query's one table, view or table-valued function: its columns.
            const auto source = starSource(m_tokens, select, end, itemStart, itemEnd);
            const auto object = source ? m_context.catalogue().resolve(source->parts) : std::nullopt;
            const bool table = object && !source->called &&
                               (object->xtype == QLatin1String("U") || object->xtype == QLatin1String("V"));
            if (!table && !(object && source->called))
                raise(Messages::notSupported(m_tokens[itemEnd - 1].line, QStringLiteral("APPLY of a query with *")));
            if (table) {
                for (const ColumnDef &c : m_context.catalogue().columns(object->id))
                    names << c.name;
            } else {
                names << userFunctionColumns(source->parts, source->line, m_applyAlias);
            }
            itemStart = itemEnd + 1;
            return;
        }
        int exprEnd = itemEnd;
        const QString name = itemName(itemStart, itemEnd, &exprEnd);
        if (name.isEmpty())
            raise(Messages::error(8155, 16, m_tokens[itemStart].line,
                                  QStringLiteral("No column name was specified for column %1 of '%2'.")
                                      .arg(names.size() + 1)
                                      .arg(m_applyAlias)));
        names << name;
        itemStart = itemEnd + 1;
    };
    for (int depth = 0; k < end; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && t.isOperator(","))
            item(k);
        else if (depth == 0 && (t.isWord("FROM") || t.isWord("INTO") || t.isWord("WHERE") || t.isWord("UNION")))
            break;
    }
    item(k);
    return names;
}

void QueryTranslator::readApplyColumns(int from, int to)
{
    for (int k = from; k + 2 < to; ++k) {
        if (!(m_tokens[k].isWord("CROSS") || m_tokens[k].isWord("OUTER")) || !m_tokens[k + 1].isWord("APPLY"))
            continue;
        QString alias;
        QString column;
        const bool nodes = xmlNodesNames(k + 2, to, &alias, &column);
        const QStringList columns = nodes                                ? QStringList{column}
                                    : m_tokens[k + 2].isOperator("(") ? derivedApplyColumns(k, to, alias)
                                                                      : functionApplyColumns(k, to, alias);
        if (!alias.isEmpty())
            m_shared->applyColumns.insert(alias.toLower(), columns);
    }
    refuseSharedApplyAlias(from, to);
}

void QueryTranslator::refuseSharedApplyAlias(int from, int to)
{
    QHash<QString, QStringList> applied; // alias -> the columns of an APPLY source under it
    QSet<QString> others;
    const auto refuse = [&](int line, const QString &alias) {
        raise(Messages::notSupported(line, QStringLiteral("an APPLY alias '%1' that names another table source of "
                                                          "the statement").arg(alias)));
    };
    for (int k = from; k < to; ++k) {
        // A SELECT, or the SET list of an UPDATE with a FROM clause, before the sources.
        if (!m_tokens[k].isWord("SELECT") && !m_tokens[k].isWord("SET"))
            continue;
        for (const FromClause::Source &source : fromClause(k).sources) {
            if (source.key.isEmpty())
                continue;
            const QStringList columns = m_shared->applyColumns.value(source.key);
            if (source.applied ? (others.contains(source.key) ||
                                  (applied.contains(source.key) && applied.value(source.key) != columns))
                               : applied.contains(source.key))
                refuse(m_tokens[k].line, source.name);
            if (source.applied)
                applied.insert(source.key, columns);
            else
                others.insert(source.key);
        }
    }
}

QStringList QueryTranslator::derivedApplyColumns(int k, int to, QString &alias)
{
    int i = k + 2;
    QStringList columns;
    const int close = closingParenthesis(i, to);
    i = close + 1;
    if (i < to && m_tokens[i].isWord("AS"))
        ++i;
    alias = i < to && m_tokens[i].isNamePart() ? m_tokens[i].value() : QString();
    ++i;
    if (i < to && m_tokens[i].isOperator("(")) {
        for (++i; i < to && !m_tokens[i].isOperator(")"); ++i) {
            if (m_tokens[i].isNamePart())
                columns << m_tokens[i].value();
        }
    } else if (m_tokens[k + 3].isWord("SELECT")) {
        m_applyAlias = alias;
        columns = selectItemNames(k + 3, close);
    } else {
        raise(Messages::notSupported(m_tokens[k + 3].line, QStringLiteral("APPLY of this table source")));
    }
    return columns;
}

QStringList QueryTranslator::functionApplyColumns(int k, int to, QString &alias)
{
    int i = k + 2;
    QStringList columns;
    QStringList parts;
    int n = i;
    qualifiedName(n, to, &parts);
    if (n >= to || !m_tokens[n].isOperator("("))
        raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("APPLY of a table")));
    const int close = closingParenthesis(n, to);
    alias = parts.last();
    if (parts.size() == 1 && parts[0].compare(QLatin1String("STRING_SPLIT"), Qt::CaseInsensitive) == 0) {
        int commas = 0;
        int flag = -1; // the token after the second comma
        for (int a = n + 1, depth = 0; a < close; ++a) {
            if (m_tokens[a].isOperator("("))
                ++depth;
            else if (m_tokens[a].isOperator(")"))
                --depth;
            else if (depth == 0 && m_tokens[a].isOperator(",") && ++commas == 2)
                flag = a + 1;
        }
        columns << QStringLiteral("value");
        if (commas == 2 && flag + 1 == close && m_tokens[flag].kind == TokenKind::Integer && m_tokens[flag].text == u"1")
            columns << QStringLiteral("ordinal");
        i = close + 1;
    } else if (parts.size() == 1 && parts[0].compare(QLatin1String("GENERATE_SERIES"), Qt::CaseInsensitive) == 0) {
        columns << QStringLiteral("value");
        i = close + 1;
    } else if (parts.size() == 1 && parts[0].compare(QLatin1String("OPENJSON"), Qt::CaseInsensitive) == 0) {
        const bool with = close + 2 < to && m_tokens[close + 1].isWord("WITH") && m_tokens[close + 2].isOperator("(");
        columns = with ? openJsonWithColumnNames(close + 2, to) : openJsonColumnNames();
        i = with ? closingParenthesis(close + 2, to) + 1 : close + 1;
    } else {
        columns = userFunctionColumns(parts, m_tokens[i].line, alias);
        i = close + 1;
    }
    if (i < to && m_tokens[i].isWord("AS"))
        ++i;
    if (i < to && m_tokens[i].isNamePart() && !m_tokens[i].reserved)
        alias = m_tokens[i].value();
    return columns;
}

QStringList QueryTranslator::openJsonWithColumnNames(int open, int to)
{
    // WITH (name type [path] [AS JSON], ...): the first word of each definition.
    QStringList names;
    for (const auto &[first, end] : callArguments(open, closingParenthesis(open, to))) {
        if (first < end && m_tokens[first].isNamePart())
            names << m_tokens[first].value();
    }
    return names;
}

QStringList QueryTranslator::userFunctionColumns(const QStringList &parts, int line, const QString &alias)
{
    const auto function = m_context.catalogue().resolve(parts);
    if (!function || (function->xtype != QLatin1String("IF") && function->xtype != QLatin1String("TF")))
        raise(Messages::invalidObjectName(line, parts.join(u'.')));
    const QString text = m_context.catalogue().text(function->id).value_or(QString());
    const QList<Token> tokens = tokenize(text, m_context.catalogue().quotedIdentifier(function->id));
    const ModuleHeader header = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);
    QStringList columns;
    if (function->xtype == QLatin1String("TF")) {
        for (const ColumnDef &c : header.returnColumns)
            columns << c.name;
        return columns;
    }
    auto [first, end] = inlineBodyQuery(tokens, header);
    QueryTranslator body(m_context, tokens, m_shared);
    // WITH name [(columns)] AS (query) [, ...] SELECT ...: the columns are the last SELECT's.
    for (int k = first + 1; first < end && tokens[first].isWord("WITH") && k < end;) {
        if (k + 1 < end && tokens[k + 1].isOperator("("))
            k = body.closingParenthesis(k + 1, end) + 1; // the expression's column list
        else
            ++k;
        if (k + 1 >= end || !tokens[k].isWord("AS") || !tokens[k + 1].isOperator("("))
            break;
        k = body.closingParenthesis(k + 1, end) + 1;
        if (k < end && tokens[k].isOperator(","))
            ++k;
        else
            first = k;
    }
    if (first >= end || !tokens[first].isWord("SELECT"))
        raise(Messages::notSupported(line, QStringLiteral("APPLY of a function whose query starts with WITH")));
    body.m_applyAlias = alias;
    return body.selectItemNames(first, end);
}

QString QueryTranslator::applyReference(int &i, int to)
{
    // CROSS | OUTER APPLY source [AS] alias [(columns)] at i.
    const bool outer = m_tokens[i].isWord("OUTER");
    i += 2;
    if (i >= to)
        raise(Messages::syntaxNear(m_tokens[to - 1]));
    QString rows;
    QString gathered; // the rows as a JSON array of arrays, where they come so
    QString alias;
    QString perRowCount;
    ++m_shared->applySources; // names alone inside the source are its own tables' columns
    if (m_tokens[i].isOperator("(")) {
        const int close = closingParenthesis(i, to);
        // As a query of its own: TOP and ORDER BY there pick the rows for each left row.
        rows = emitRange(i + 1, close, true, nullptr);
        perRowCount = takeOuterRowCount(m_context.db().handle(), rows, m_tokens[i].line);
        i = close + 1;
    } else if (QString column; xmlMethodDot(i, to) >= 0 && m_tokens[xmlMethodDot(i, to) + 1].isWord("NODES")) {
        const int source = i;
        rows = *xmlNodesSource(i, to, &alias, &column);
        refuseXmlNodeStar(source, column);
    } else {
        QStringList parts;
        const int nameAt = i;
        int n = i;
        qualifiedName(n, to, &parts);
        alias = parts.last();
        if (parts.size() == 1 && parts[0].compare(QLatin1String("STRING_SPLIT"), Qt::CaseInsensitive) == 0) {
            i = n;
            rows = stringSplitQuery(i, to);
        } else if (parts.size() == 1 && parts[0].compare(QLatin1String("GENERATE_SERIES"), Qt::CaseInsensitive) == 0) {
            i = n;
            rows = generateSeriesQuery(i, to);
        } else if (parts.size() == 1 && parts[0].compare(QLatin1String("OPENJSON"), Qt::CaseInsensitive) == 0) {
            const QString query = openJsonQuery(i, to);
            rows = query.mid(1, query.size() - 2); // without its parentheses, as the other sources
        } else {
            const auto function = m_context.catalogue().resolve(parts);
            if (!function)
                raise(Messages::invalidObjectName(m_tokens[nameAt].line, parts.join(u'.')));
            if (function->xtype == QLatin1String("TF") && columnArguments(n, to)) {
                // Its body runs for each row of the left side, with that row's values.
                i = n;
                gathered = tableFunctionRows(function->id, i, to, m_tokens[nameAt].line);
            } else {
                i = n;
                rows = tableFunctionQuery(*function, i, to, m_tokens[nameAt].line);
            }
            keepAliasScales(function->name, i, to); // its decimals show their scales under the alias
        }
    }
    --m_shared->applySources;
    if (i < to && m_tokens[i].isWord("AS"))
        ++i;
    if (i < to && m_tokens[i].isNamePart() && !m_tokens[i].reserved) {
        alias = m_tokens[i].value();
        ++i;
    }
    if (i < to && m_tokens[i].isOperator("("))
        i = closingParenthesis(i, to) + 1;
    const QStringList columns = m_shared->applyColumns.value(alias.toLower());
    if (alias.isEmpty() || columns.isEmpty())
        raise(Messages::syntaxNear(m_tokens[qMin(i, to - 1)]));
    QStringList names;
    QStringList exact; // each value whole through the JSON (floats keep all their digits)
    for (int c = 0; c < columns.size(); ++c) {
        names << QStringLiteral("kv_c%1").arg(c);
        exact << QStringLiteral("kv_json_exact(kv_c%1)").arg(c);
    }
    const QString kept = perRowCount.isEmpty() ? QStringLiteral("kv_apply")
                                               : QStringLiteral("(SELECT *, row_number() OVER () AS kv_rn FROM "
                                                                "kv_apply) WHERE kv_rn <= ") +
                                                     perRowCount;
    if (gathered.isEmpty())
        gathered = QStringLiteral("(WITH kv_apply(%1) AS (%2) SELECT json_group_array(json_array(%3)) FROM %4)")
                       .arg(names.join(QStringLiteral(", ")), rows, exact.join(QStringLiteral(", ")), kept);
    gathered = QStringLiteral("json_each(") + gathered + u')';
    return (outer ? QStringLiteral("LEFT JOIN ") : QStringLiteral("JOIN ")) + gathered + QStringLiteral(" AS ") +
           sqliteIdentifier(alias) + (outer ? QStringLiteral(" ON 1") : QString());
}

bool QueryTranslator::columnArguments(int open, int to) const
{
    // A name among the arguments of a call at open that is no function's nor DEFAULT or NULL.
    const int close = closingParenthesis(open, to);
    for (int a = open + 1; a < close; ++a) {
        if (m_tokens[a].isNamePart() && !(a + 1 < close && m_tokens[a + 1].isOperator("(")) &&
            !m_tokens[a].isWord("DEFAULT") && !m_tokens[a].isWord("NULL"))
            return true;
    }
    return false;
}

QString QueryTranslator::tableFunctionRows(qint64 id, int &i, int to, int line)
{
    // kv_tvf_<id>(arguments): each argument converts to its parameter's type in the call, DEFAULT
    // passes the parameter's default (userFunctionArguments).
    const QString name = FunctionCall::tableRowsName(m_context, id);
    const int close = closingParenthesis(i, to);
    int k = i;
    if (const std::optional<QString> arguments = userFunctionArguments(k, to, name, line)) {
        i = k;
        return name + *arguments;
    }
    const QString sql = name + u'(' + emitRange(i + 1, close, false, nullptr) + u')';
    i = close + 1;
    return sql;
}

QString QueryTranslator::applyStar(int select)
{
    QStringList columns;
    for (const FromClause::Source &source : fromClause(select).sources) {
        const auto apply = m_shared->applyColumns.constFind(source.key);
        if (apply == m_shared->applyColumns.constEnd()) {
            columns << sqliteIdentifier(source.key) + QStringLiteral(".*");
            continue;
        }
        for (const QString &c : *apply)
            columns << *applyColumn({source.key, c}) + QStringLiteral(" AS ") + sqliteIdentifier(c);
    }
    return columns.join(QStringLiteral(", "));
}

std::optional<QString> QueryTranslator::applyColumn(const QStringList &parts) const
{
    if (m_shared->applyColumns.isEmpty() || parts.size() > 2)
        return std::nullopt;
    auto at = [&](const QString &alias, int index) {
        // A text comes out of the JSON without its collation: it takes the database's.
        return QStringLiteral("(json_extract(%1.value, '$[%2]') COLLATE KV_CI)").arg(sqliteIdentifier(alias)).arg(index);
    };
    if (parts.size() == 2) {
        const auto found = m_shared->applyColumns.constFind(parts[0].toLower());
        if (found == m_shared->applyColumns.constEnd())
            return std::nullopt;
        for (int c = 0; c < found->size(); ++c) {
            if (found->at(c).compare(parts[1], Qt::CaseInsensitive) == 0)
                return at(parts[0], c);
        }
        return std::nullopt;
    }
    if (m_shared->applySources > 0)
        return std::nullopt;
    for (auto it = m_shared->applyColumns.constBegin(); it != m_shared->applyColumns.constEnd(); ++it) {
        for (int c = 0; c < it->size(); ++c) {
            if (it->at(c).compare(parts[0], Qt::CaseInsensitive) == 0)
                return at(it.key(), c);
        }
    }
    return std::nullopt;
}

std::optional<QString> QueryTranslator::applyColumnInScope(const QString &name, int at)
{
    bool enclosed = false; // whether a query around the name was found
    for (int k = at - 1, depth = 0; k >= 0; --k) {
        const Token &t = m_tokens[k];
        if (t.isOperator(")"))
            ++depth;
        else if (t.isOperator("("))
            depth = qMax(0, depth - 1);
        if (depth > 0 || !(t.isWord("SELECT") || t.isWord("SET")))
            continue;
        enclosed = true;
        for (const FromClause::Source &source : fromClause(k).sources) {
            const QStringList columns = source.applied ? m_shared->applyColumns.value(source.key) : QStringList();
            if (columns.contains(name, Qt::CaseInsensitive))
                return applyColumn({source.key, name});
        }
    }
    return enclosed ? std::nullopt : applyColumn({name});
}

std::optional<QString> QueryTranslator::besideApplyColumn(const QStringList &parts, int at)
{
    // json_each, which carries an APPLY's rows, has columns of its own (key, value, type, atom, id,
    // parent, fullkey, path): a column of the same name of a table beside it, written alone, is
    // written with that table's name so that SQLite does not find it twice.
    static const QStringList eachColumns{QStringLiteral("key"),  QStringLiteral("value"),  QStringLiteral("type"),
                                         QStringLiteral("atom"), QStringLiteral("id"),     QStringLiteral("parent"),
                                         QStringLiteral("fullkey"), QStringLiteral("path")};
    if (m_shared->applyColumns.isEmpty() || parts.size() != 1 || !eachColumns.contains(parts[0].toLower()) ||
        (at > 0 && m_tokens[at - 1].isWord("AS")))
        return std::nullopt;
    const int select = enclosingSelect(m_tokens, at);
    if (select < 0 || ordersBySelectAlias(select, at, parts[0]))
        return std::nullopt;
    QStringList having; // the sources beside an APPLY with such a column
    QStringList unknown; // the derived tables and temporary tables beside one
    bool applied = false;
    for (const FromClause::Source &source : fromClause(select).sources) {
        if (m_shared->applyColumns.contains(source.key)) {
            applied = true;
            continue;
        }
        const auto object = source.parts.isEmpty() ? std::nullopt : m_context.catalogue().resolve(source.parts);
        if (!object) {
            if (!source.name.isEmpty()) // a source the FROM clause does not read (xml nodes()) has none
                unknown << source.name;
            continue;
        }
        for (const ColumnDef &c : m_context.catalogue().columns(object->id)) {
            if (c.name.compare(parts[0], Qt::CaseInsensitive) == 0)
                having << source.name;
        }
    }
    if (applied && having.size() == 1)
        return sqliteIdentifier(having[0]) + u'.' + sqliteIdentifier(parts[0]);
    if (applied && having.isEmpty() && unknown.size() == 1)
        return sqliteIdentifier(unknown[0]) + u'.' + sqliteIdentifier(parts[0]);
    return std::nullopt;
}

bool QueryTranslator::ordersBySelectAlias(int select, int at, const QString &name)
{
    // In ORDER BY an alias of the select list is that item, not a source's column.
    bool ordering = false;
    for (int k = at - 1, depth = 0; k > select && !ordering; --k) {
        if (m_tokens[k].isOperator(")"))
            ++depth;
        else if (m_tokens[k].isOperator("("))
            depth = qMax(0, depth - 1);
        else if (depth == 0 && m_tokens[k].isWord("BY") && m_tokens[k - 1].isWord("ORDER"))
            ordering = true;
    }
    if (!ordering)
        return false;
    for (const auto &[first, end] : selectListItems(select, at)) {
        int exprEnd = end;
        const bool named = itemName(first, end, &exprEnd).compare(name, Qt::CaseInsensitive) == 0;
        if (named && exprEnd != end) // an alias, not a column's own name
            return true;
    }
    return false;
}

} // namespace localdb
