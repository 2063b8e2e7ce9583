// INSERT, UPDATE and DELETE on a view with an INSTEAD OF trigger, in BatchExecutor.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/query/AggregateNames.h"
#include "platform/localdb/query/ModuleQuery.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/ViewBinding.h"
#include "platform/localdb/dml/Triggers.h"

#include <QSet>

namespace localdb {

namespace {

// SELECT [TOP ...] alias.rowid AS kv_r FROM <a view's FROM, WHERE and ORDER BY [from, end)>, where
// table is its table as QueryTranslator::userTable answered it: the rowids of the rows the view
// shows.
QList<Token> rowidQuery(const QList<Token> &tokens, int select, int from, int end, const QString &table)
{
    const QString alias = table.contains(QLatin1String(" AS ")) ? table.section(QStringLiteral(" AS "), 1)
                                                                  : sqliteIdentifier(tokens[from + 1].value());
    const Token &at = tokens[select];
    QList<Token> query{madeKeyword(at, QStringLiteral("SELECT"))};
    query << tokens.mid(select + 1, topClauseEnd(tokens, select + 1, end) - (select + 1));
    query << QList<Token>{madeToken(at, TokenKind::QuotedName,
                                 u'[' + QString(alias.mid(1, alias.size() - 2)).replace(u']', QStringLiteral("]]")) + u']'),
                       madeToken(at, TokenKind::Operator, QStringLiteral(".")),
                       madeToken(at, TokenKind::Word, QStringLiteral("rowid")), madeKeyword(at, QStringLiteral("AS")),
                       madeToken(at, TokenKind::Word, QStringLiteral("kv_r"))};
    query << tokens.mid(from, end - from);
    return query;
}

// The name an expression item [first, end) of a select list gives itself (name = expression,
// expression [AS] name); empty for none.
QString computedItemName(const QList<Token> &tokens, int first, int end)
{
    if (end - first >= 3 && (tokens[first].isNamePart() || tokens[first].kind == TokenKind::String) &&
        tokens[first + 1].isOperator("="))
        return tokens[first].value();
    if (end - first < 2)
        return {};
    const Token &last = tokens[end - 1];
    const Token &before = tokens[end - 2];
    const bool name = (last.isNamePart() && !last.reserved) || last.kind == TokenKind::String;
    const bool aliased = before.isWord("AS") || before.isOperator(")") || before.isNamePart() || isLiteral(before.kind);
    return name && aliased && !before.isOperator(".") ? last.value() : QString();
}

// Whether [first, end) calls an aggregate other than over a window (the query's rows grouped).
bool aggregatesRows(const QList<Token> &tokens, int first, int end)
{
    for (int k = first; k + 1 < end; ++k) {
        if (!isAggregateName(tokens[k]) || !tokens[k + 1].isOperator("("))
            continue;
        int close = end;
        topLevel(tokens, k + 1, end, [&](int at) { return (close = at, false); });
        if (close >= end || !tokens[close].isWord("OVER"))
            return true;
    }
    return false;
}

// The table alias each plain column item of a view's select list [first, from) comes from, by
// the name the view shows it with (alias.column [[AS] name]); an item of another form is left out.
QHash<QString, QString> itemAliases(const QList<Token> &tokens, int first, int from)
{
    QHash<QString, QString> aliases;
    for (const auto &[a, b] : commaSeparated(tokens, first, from)) {
        if (b - a < 3 || !tokens[a].isNamePart() || !tokens[a + 1].isOperator(".") || !tokens[a + 2].isNamePart())
            continue;
        const int named = b - a == 3                                 ? a + 2
                          : b - a == 4                               ? a + 3
                          : b - a == 5 && tokens[a + 3].isWord("AS") ? a + 4
                                                                     : -1;
        if (named >= 0 && tokens[named].isNamePart())
            aliases.insert(tokens[named].value().toLower(), tokens[a].value().toLower());
    }
    return aliases;
}

// The columns of a view an UPDATE's SET list [set, end) or an INSERT's column list at list
// writes; empty where they are not told apart (an INSERT without a list writes them all).
QStringList writtenColumns(const QList<Token> &tokens, int at, int end)
{
    QStringList columns;
    if (at >= end)
        return columns;
    if (tokens[at].isWord("SET")) {
        topLevel(tokens, at + 1, end, [&](int k) {
            if (tokens[k].isWord("FROM") || tokens[k].isWord("WHERE") || tokens[k].isWord("OUTPUT") ||
                tokens[k].isWord("OPTION"))
                return false;
            if (tokens[k].isAssignment() && k > at + 1 && tokens[k - 1].isNamePart())
                columns << tokens[k - 1].value().toLower();
            return true;
        });
    } else if (tokens[at].isOperator("(")) {
        const int close = closingParenthesis(tokens, at, end);
        for (const auto &[a, b] : commaSeparated(tokens, at + 1, close < 0 ? end : close)) {
            if (b - a == 1 && tokens[a].isNamePart())
                columns << tokens[a].value().toLower();
        }
    }
    return columns;
}

// What of a view's query [select, end) decides whether a change through it is an error: where its
// FROM is, whether it joins tables, groups its rows, or has another form (TOP, a set operator, a
// derived table ...) left to the refusal.
struct ViewShape
{
    int from = -1;
    bool joined = false;
    bool grouped = false;
    bool other = false;
};

ViewShape viewShape(const QList<Token> &tokens, int select, int end)
{
    ViewShape shape;
    bool clauses = false; // past FROM's tables: a comma there separates items, not tables
    topLevel(tokens, select + 1, end, [&](int k) {
        const Token &t = tokens[k];
        if (shape.from < 0 && t.isWord("FROM"))
            shape.from = k;
        else if (t.isWord("DISTINCT") || (t.isWord("GROUP") && k + 1 < end && tokens[k + 1].isWord("BY")))
            shape.grouped = true;
        else if (t.isWord("TOP") || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") ||
                 t.isWord("APPLY") || t.isWord("PIVOT") || t.isWord("UNPIVOT"))
            shape.other = true;
        else if (t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("HAVING") || t.isWord("ORDER"))
            clauses = true;
        else if (shape.from >= 0 && !clauses && (t.isWord("JOIN") || t.isOperator(",")))
            shape.joined = true;
        return true;
    });
    shape.other = shape.other || shape.from < 0 || shape.from + 1 >= end || tokens[shape.from + 1].isOperator("(");
    return shape;
}

// Whether a change through a join view (its query's tokens, select list [first, from)) writing the
// statement's columns (stmt's s, the view's name ending at nameEnd) reaches two of its tables:
// DELETE always, UPDATE and INSERT when the columns they write come from two of them.
bool reachesTwoTables(ExecutionContext &context, const ObjectInfo &view, const QList<Token> &tokens, int first,
                      int from, const QList<Token> &stmt, const Statement &s, int nameEnd)
{
    const Token &verb = stmt[s.first];
    if (verb.isWord("DELETE"))
        return true;
    const QHash<QString, QString> aliases = itemAliases(tokens, first, from);
    QStringList written = writtenColumns(stmt, nameEnd, s.end);
    if (written.isEmpty() && verb.isWord("INSERT") && !(nameEnd < s.end && stmt[nameEnd].isOperator("(")))
        for (const ColumnDef &c : context.catalogue().columns(view.id))
            written << c.name;
    QSet<QString> tables;
    for (const QString &column : written) {
        if (!aliases.contains(column.toLower()))
            return false; // a column the view computes, or one of a form not followed here
        tables.insert(aliases.value(column.toLower()));
    }
    return tables.size() > 1;
}

// A change through a view (named name at the statement s of stmt, its name ending at nameEnd)
// that the server answers with an error rather than a change of its table: 4403 for a view that
// groups its rows, 4405 for one that joins tables where the change would reach two of them.
void raiseIfNotUpdatable(ExecutionContext &context, const ObjectInfo &view, const QList<Token> &stmt,
                         const Statement &s, int nameEnd, const QString &name)
{
    const QString text = context.catalogue().text(view.id).value_or(QString());
    const QList<Token> tokens = tokenize(text, context.catalogue().quotedIdentifier(view.id));
    const ModuleHeader header = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);
    const int end = viewQueryEnd(tokens, header.bodyFirst, int(tokens.size()));
    const int select = header.bodyFirst;
    if (select >= end || !tokens[select].isWord("SELECT") || !header.columnNames.isEmpty())
        return;
    const ViewShape shape = viewShape(tokens, select, end);
    const int line = stmt[s.first].line;
    if (shape.grouped && !shape.other)
        raise(Messages::error(4403, 16, line,
                              QStringLiteral("Cannot update the view or function '%1' because it contains aggregates, "
                                             "or a DISTINCT or GROUP BY clause, or PIVOT or UNPIVOT operator.")
                                  .arg(name)));
    if (shape.joined && !shape.other && !aggregatesRows(tokens, select + 1, shape.from) &&
        reachesTwoTables(context, view, tokens, select + 1, shape.from, stmt, s, nameEnd))
        raise(Messages::error(4405, 16, line,
                              QStringLiteral("View or function '%1' is not updatable because the modification "
                                             "affects multiple base tables.")
                                  .arg(name)));
}

// The names of the items a view's query of rows as they are (no grouping, DISTINCT or set
// operation, refused as such) computes (b + 1 AS c, c = b + 1), lower case: no statement can set
// them, whatever tables the query joins.
QSet<QString> derivedViewItems(ExecutionContext &context, const ObjectInfo &view)
{
    const QString text = context.catalogue().text(view.id).value_or(QString());
    const QList<Token> tokens = tokenize(text, context.catalogue().quotedIdentifier(view.id));
    const ModuleHeader header = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);
    const int end = viewQueryEnd(tokens, header.bodyFirst, int(tokens.size()));
    QSet<QString> derived;
    if (!header.columnNames.isEmpty() || header.bodyFirst >= end || !tokens[header.bodyFirst].isWord("SELECT"))
        return derived;
    const int listFirst = topClauseEnd(tokens, header.bodyFirst + 1, end);
    int from = end;
    bool rows = true;
    topLevel(tokens, listFirst, end, [&](int k) {
        const Token &t = tokens[k];
        if (from == end && t.isWord("FROM"))
            from = k;
        rows = rows && !(t.isWord("DISTINCT") || t.isWord("GROUP") || t.isWord("HAVING") || t.isWord("UNION") ||
                         t.isWord("EXCEPT") || t.isWord("INTERSECT") || t.isWord("PIVOT") || t.isWord("UNPIVOT"));
        return rows;
    });
    if (!rows || aggregatesRows(tokens, listFirst, from))
        return derived;
    for (const auto &[a, b] : commaSeparated(tokens, listFirst, from)) {
        int last = a;
        while (last + 2 < b && tokens[last + 1].isOperator(".") && tokens[last + 2].isNamePart())
            last += 2;
        int after = last + 1; // past [AS] alias, a column's other name
        if (after < b && tokens[after].isWord("AS"))
            ++after;
        const bool column = tokens[a].isNamePart() && (after == b || (after + 1 == b && tokens[after].isNamePart()));
        const QString name = column ? QString() : computedItemName(tokens, a, b);
        if (!name.isEmpty())
            derived.insert(name.toLower());
    }
    return derived;
}

// The column the statement at first sets or inserts into that derived names, or nullptr: an
// UPDATE's SET items (column = ..., alias.column = ...), an INSERT's column list at nameEnd.
const Token *derivedTarget(const QList<Token> &tokens, int first, int nameEnd, int end, const QSet<QString> &derived)
{
    const Token *found = nullptr;
    if (tokens[first].isWord("INSERT")) {
        if (nameEnd >= end || !tokens[nameEnd].isOperator("("))
            return nullptr;
        const int close = closingParenthesis(tokens, nameEnd, end);
        for (const auto &[a, b] : commaSeparated(tokens, nameEnd + 1, close < 0 ? end : close)) {
            if (!found && b - a == 1 && derived.contains(tokens[a].value().toLower()))
                found = &tokens[a];
        }
        return found;
    }
    int set = nameEnd;
    while (set < end && !tokens[set].isWord("SET"))
        ++set;
    topLevel(tokens, set + 1, end, [&](int k) {
        const Token &t = tokens[k];
        if (t.isWord("FROM") || t.isWord("WHERE") || t.isWord("OUTPUT") || t.isWord("OPTION"))
            return false;
        if (t.isAssignment() && k > set + 1 && tokens[k - 1].isNamePart() &&
            derived.contains(tokens[k - 1].value().toLower()))
            found = &tokens[k - 1];
        return found == nullptr;
    });
    return found;
}

} // namespace

void BatchExecutor::checkViewBinds(const ObjectInfo &view, const QString &written, int line)
{
    // A view whose query no longer binds cannot be changed through, as it cannot be read.
    auto version = m_context.db().query("PRAGMA schema_version");
    const qint64 now = version.step() ? version.integer(0) : -1;
    const QPair<QString, qint64> key(m_context.db().path(), view.id);
    if (now >= 0 && m_boundViews.value(key, -1) == now)
        return;
    if (const auto errors = viewBindingErrors(m_context, view, written, line))
        raiseFollowedBy(errors->first(), errors->mid(1));
    m_boundViews.insert(key, now);
}

std::optional<QString> BatchExecutor::viewStandIn(const Statement &s, int &i, int end)
{
    // The statement does not reach the view's tables: it runs on a copy of the view's rows (of
    // its columns only, for INSERT), whose changes the capture of StatementTriggers hands to the
    // trigger as inserted and deleted and then drops.
    const Token &verb = m_tokens[s.first];
    if (i >= end || !m_tokens[i].isNamePart() || TempTables::isTemporary(m_tokens[i].value()))
        return std::nullopt;
    QStringList parts{m_tokens[i].value()};
    int k = i + 1;
    while (k + 1 < end && m_tokens[k].isOperator(".") && m_tokens[k + 1].isNamePart()) {
        parts << m_tokens[k + 1].value();
        k += 2;
    }
    const auto view = m_context.catalogue().resolve(parts);
    if (!view || view->xtype != QLatin1String("V"))
        return std::nullopt;
    checkViewBinds(*view, parts.join(u'.'), m_tokens[i].line);
    if (!StatementTriggers::insteadOfView(m_context, view->id, verb.upper)) {
        // No INSTEAD OF trigger (or the statement is its own): the change goes to the view's table.
        const int nameEnd = k;
        auto base = viewBaseTable(*view, verb, parts.last(),
                                  verb.isWord("INSERT") && !(nameEnd < end && m_tokens[nameEnd].isOperator("(")));
        if (base)
            i = nameEnd;
        if (!base && (verb.isWord("UPDATE") || verb.isWord("INSERT"))) {
            // The server refuses a change of a computed item before it looks at the view's tables.
            if (const Token *t = derivedTarget(m_tokens, s.first, nameEnd, end, derivedViewItems(m_context, *view)))
                raise(Messages::error(4406, 16, t->line,
                                      QStringLiteral("Update or insert of view or function '%1' failed because it "
                                                     "contains a derived or constant field.")
                                          .arg(parts.last())));
        }
        if (!base)
            raiseIfNotUpdatable(m_context, *view, m_tokens, s, nameEnd, parts.last());
        return base;
    }

    const Token &at = m_tokens[i];
    QList<Token> select{madeToken(at, TokenKind::Word, QStringLiteral("SELECT")),
                        madeToken(at, TokenKind::Operator, QStringLiteral("*")),
                        madeToken(at, TokenKind::Word, QStringLiteral("FROM"))};
    select << m_tokens.mid(i, k - i);
    QueryTranslator translator(m_context, select, m_variables);
    QString rows = translator.translateSelect(0, int(select.size())).sql;
    if (verb.isWord("INSERT"))
        rows = QStringLiteral("SELECT * FROM (") + rows + QStringLiteral(") LIMIT 0");

    const QString variable = QStringLiteral("@kv_view_%1").arg(s.first);
    QString table = m_variables->table(variable);
    if (table.isEmpty()) {
        table = TempTables::variableTable(m_context, variable);
        m_variables->declareTable(variable, table, -500000 - s.first, at.line);
    }
    m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    auto create = m_context.db().prepare(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" AS ") + rows);
    translator.bindTo(create);
    create.run();
    m_context.viewStandIns.insert(table, view->id);
    i = k;
    // The view's name stays the name its columns are qualified with.
    return verb.isWord("INSERT") ? table : table + QStringLiteral(" AS ") + sqliteIdentifier(parts.last());
}

std::optional<QString> BatchExecutor::viewBaseTable(const ObjectInfo &view, const Token &verb, const QString &name,
                                                    bool listColumns)
{
    const QString text = m_context.catalogue().text(view.id).value_or(QString());
    const QList<Token> tokens = tokenize(text, m_context.catalogue().quotedIdentifier(view.id));
    const ModuleHeader header = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);
    bool checked = false;
    const int end = viewQueryEnd(tokens, header.bodyFirst, int(tokens.size()), &checked);
    if (!header.columnNames.isEmpty())
        return std::nullopt;
    const std::optional<QString> target =
        simpleSelectTarget(tokens, header.bodyFirst, end, verb, name, listColumns, checked);
    if (!target || !verb.isWord("INSERT") || target->contains(u' '))
        return target;
    // INSERT without a column list into a view of "*": the table's columns the view was created
    // with, by position, whatever the table has gained since.
    Catalogue cat = m_context.catalogue();
    const qsizetype shown = cat.columns(view.id).size();
    const QList<ColumnDef> columns = cat.columns(target->section(QStringLiteral(".t_"), 1).toLongLong());
    if (shown == 0 || shown == columns.size())
        return target;
    if (shown > columns.size())
        raiseViewColumnsLost(view.name, verb.line);
    QStringList written;
    for (qsizetype c = 0; c < shown; ++c)
        written << sqliteIdentifier(columns[c].name);
    return *target + QStringLiteral(" (") + written.join(QStringLiteral(", ")) + u')';
}

std::optional<QString> BatchExecutor::simpleSelectTarget(const QList<Token> &tokens, int select, int end,
                                                         const Token &verb, const QString &name, bool listColumns,
                                                         bool checkOption)
{
    // A query of one table whose select list names its columns as they are (or is *), with no
    // DISTINCT, grouping or join, changes its table's rows: INSERT writes the query's columns,
    // UPDATE and DELETE reach the rows the query shows (its WHERE, its TOP by its ORDER BY), kept
    // here as rowids the statement reads. Beside them UPDATE and DELETE read the items the query
    // computes (ROW_NUMBER() OVER (...) AS rn ...), which they cannot change.
    if (select >= end || !tokens[select].isWord("SELECT"))
        return std::nullopt;
    int from = -1;
    const int listFirst = topClauseEnd(tokens, select + 1, end);
    if (listFirst > select + 1 && checkOption)
        return std::nullopt; // the server refuses TOP beside WITH CHECK OPTION
    bool simple = true;
    bool pastFrom = false; // a comma after WHERE or ORDER BY separates conditions' or keys' items, not tables
    topLevel(tokens, listFirst, end, [&](int k) {
        const Token &t = tokens[k];
        if (from < 0 && t.isWord("FROM"))
            from = k;
        else if (from >= 0 && (t.isWord("WHERE") || t.isWord("ORDER")))
            pastFrom = true;
        else if (t.isWord("DISTINCT") || t.isWord("TOP") || t.isWord("GROUP") || t.isWord("HAVING") ||
                 t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") || t.isWord("JOIN") ||
                 t.isWord("APPLY") || t.isWord("PIVOT") || t.isWord("UNPIVOT") ||
                 (from >= 0 && !pastFrom && t.isOperator(",")))
            simple = false;
        return simple;
    });
    if (!simple || from < 0 || from + 1 >= end || tokens[from + 1].isOperator("("))
        return std::nullopt;
    const auto items = targetItems(tokens, listFirst, from);
    const bool reading = verb.isWord("UPDATE") || verb.isWord("DELETE");
    if (!items || (!items->computed.isEmpty() && !reading))
        return std::nullopt;
    QueryTranslator translator(m_context, tokens, m_variables);
    int t = from + 1;
    QString table;
    try {
        table = translator.userTable(t, end);
    } catch (const ServerError &) {
        return std::nullopt; // a view of a view or of the catalogue: refused where the statement names it
    }
    const QString baseName = table.section(QStringLiteral(" AS "), 0, 0); // a table variable's name has a space
    if (checkOption && !verb.isWord("DELETE"))
        refuseRowsOutside(rowidQuery(tokens, select, from, end, table), verb, baseName);
    if (verb.isWord("INSERT"))
        return listColumns && !items->star
                   ? baseName + QStringLiteral(" (") + items->columns.join(QStringLiteral(", ")) + u')'
                   : baseName;
    if (!items->computed.isEmpty())
        return computedItemsTarget(tokens, select, from, end, table, *items, verb, name);

    // The rowids of the query's rows.
    const QString kept = keptTargetRows(rowidQuery(tokens, select, from, end, table), false);
    m_viewRows = QStringLiteral("rowid IN (SELECT kv_r FROM ") + kept + u')';
    return baseName + QStringLiteral(" AS ") + sqliteIdentifier(name);
}

std::optional<BatchExecutor::TargetItems> BatchExecutor::targetItems(const QList<Token> &tokens, int first, int from)
{
    TargetItems items;
    for (const auto &[a, b] : commaSeparated(tokens, first, from)) {
        if (a >= b)
            return std::nullopt;
        items.all.append({a, b});
        if (tokens[b - 1].isOperator("*") && (b - a == 1 || (b - a == 3 && tokens[a + 1].isOperator(".")))) {
            items.star = true;
            continue;
        }
        int last = a;
        while (last + 2 < b && tokens[last + 1].isOperator(".") && tokens[last + 2].isNamePart())
            last += 2;
        if (last + 1 == b && tokens[a].isNamePart() && tokens[last].isNamePart() && !tokens[last].reserved) {
            items.columns << sqliteIdentifier(tokens[last].value());
            continue;
        }
        const QString name = computedItemName(tokens, a, b);
        if (name.isEmpty() || aggregatesRows(tokens, a, b))
            return std::nullopt;
        items.computed.append({a, b});
        items.computedNames << name.toLower();
    }
    return items;
}

QString BatchExecutor::keptTargetRows(const QList<Token> &query, bool indexed)
{
    QueryTranslator translator(m_context, query, m_variables);
    const QString sql = translator.translateSelect(0, int(query.size())).sql;
    const QString kept = TempTables::variableTable(m_context, QStringLiteral("@kv_view_rows"));
    m_context.scratchTables << kept; // dropped when the statement ends
    auto create = m_context.db().prepare(QStringLiteral("CREATE TABLE ") + kept + QStringLiteral(" AS ") + sql);
    translator.bindTo(create);
    create.run();
    if (indexed)
        m_context.db().exec(QStringLiteral("CREATE INDEX ") + kept.chopped(1) + QStringLiteral("_r\" ON ") +
                            kept.section(u'.', -1) + QStringLiteral(" (kv_r)"));
    return kept;
}

std::optional<QString> BatchExecutor::computedItemsTarget(const QList<Token> &tokens, int select, int from, int end,
                                                          const QString &table, const TargetItems &items,
                                                          const Token &verb, const QString &name)
{
    // The query's rows are kept with their rowids and what they compute: for DELETE every item
    // (the statement's WHERE reads them there, under the query's name), for UPDATE the computed
    // ones, joined to the table's rows by rowid (UPDATE ... FROM).
    const bool deleting = verb.isWord("DELETE");
    QList<Token> query = rowidQuery(tokens, select, from, end, table);
    const int fromAt = int(query.size()) - (end - from);
    QList<Token> read;
    for (const auto &[first, last] : deleting ? items.all : items.computed)
        read << madeToken(tokens[first], TokenKind::Operator, QStringLiteral(",")) << tokens.mid(first, last - first);
    query = query.mid(0, fromAt) + read + query.mid(fromAt);
    const QString kept = keptTargetRows(query, true);
    const QString baseName = table.section(QStringLiteral(" AS "), 0, 0); // a table variable's name has a space
    m_computedTarget = ComputedTarget{kept, items.computedNames, sqliteIdentifier(name), deleting};
    return baseName + QStringLiteral(" AS ") + (deleting ? QStringLiteral("kv_t") : sqliteIdentifier(name));
}

QString BatchExecutor::computedTargetCondition(QueryTranslator &translator, int where, int end)
{
    const ComputedTarget &target = m_computedTarget;
    const QString condition = where >= 0 && where + 1 < end ? translator.translateExpression(where + 1, end) : QString();
    if (!target.deleting)
        return QStringLiteral("kv_d.kv_r = %1.rowid").arg(target.name) +
               (condition.isEmpty() ? QString() : QStringLiteral(" AND (") + condition + u')');
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 AS %2 WHERE %2.kv_r = kv_t.rowid%3)")
        .arg(target.table, target.name, condition.isEmpty() ? QString() : QStringLiteral(" AND (") + condition + u')');
}

void BatchExecutor::refuseComputedAssignment(int set, int setEnd) const
{
    // SET column = ..., alias.column = ..., @v = column = ...: each column set.
    topLevel(m_tokens, set + 1, setEnd, [&](int k) {
        if (!m_tokens[k].isAssignment() || k == set + 1 || !m_tokens[k - 1].isNamePart())
            return true;
        if (m_computedTarget.names.contains(m_tokens[k - 1].value().toLower()))
            raise(Messages::error(4406, 16, m_tokens[k - 1].line,
                                  QStringLiteral("Update or insert of view or function '%1' failed because it "
                                                 "contains a derived or constant field.")
                                      .arg(tsql::tokenValue(TokenKind::QuotedName, m_computedTarget.name))));
        return true;
    });
}

void BatchExecutor::refuseRowsOutside(const QList<Token> &rowids, const Token &verb, const QString &table)
{
    QueryTranslator translator(m_context, rowids, m_variables);
    const QString sql = inlineBindings(translator.translateSelect(0, int(rowids.size())).sql, translator.bindings());
    static std::atomic<quint64> made{0};
    const QString name = QStringLiteral("kv_check_option_%1").arg(made.fetch_add(1));
    m_context.db().exec(QStringLiteral("CREATE TEMP TRIGGER %1 AFTER %2 ON %3 WHEN NOT EXISTS (SELECT 1 FROM (%4) "
                                       "AS kv_v WHERE kv_v.kv_r = NEW.rowid) BEGIN SELECT RAISE(ABORT, "
                                       "'kv_check_option'); END")
                            .arg(name, verb.isWord("INSERT") ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"),
                                 table, sql));
    m_context.statementTriggers << name;
}

} // namespace localdb
