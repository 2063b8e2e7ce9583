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
#include "platform/localdb/dml/JoinViewUpdates.h"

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

namespace {

// A name token for name, bracketed, at the place of at.
Token bracketedName(const Token &at, const QString &name)
{
    return madeToken(at, TokenKind::QuotedName, u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']');
}

// The table and column each plain column item of a view's select list [first, from) shows, by the
// name the view gives it (lower case): alias.column [[AS] name]; nullopt where an item is a star.
std::optional<QHash<QString, std::pair<QString, QString>>> itemSources(const QList<Token> &tokens, int first, int from)
{
    QHash<QString, std::pair<QString, QString>> sources;
    for (const auto &[a, b] : commaSeparated(tokens, first, from)) {
        if (a < b && tokens[b - 1].isOperator("*"))
            return std::nullopt;
        const QHash<QString, QString> alias = itemAliases(tokens, a, b);
        if (!alias.isEmpty())
            sources.insert(alias.begin().key(), {alias.begin().value(), tokens[a + 2].value()});
    }
    return sources;
}

// The name tokens [first, end) of the table a view's FROM clause [from, end) names alias (its
// alias, else its name's last part); nullopt where no table at the top of the clause has it.
std::optional<std::pair<int, int>> aliasedTable(const QList<Token> &tokens, int from, int end, const QString &alias)
{
    static const QSet<QString> notAlias = wordSet(QStringLiteral("LEFT RIGHT INNER FULL OUTER CROSS JOIN ON WITH"));
    std::optional<std::pair<int, int>> found;
    topLevel(tokens, from, end, [&](int k) {
        const Token &t = tokens[k];
        if (!(t.isWord("FROM") || t.isWord("JOIN") || t.isOperator(",")) || k + 1 >= end || !tokens[k + 1].isNamePart())
            return !(t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER"));
        int e = k + 2;
        while (e + 1 < end && tokens[e].isOperator(".") && tokens[e + 1].isNamePart())
            e += 2;
        int named = e < end && tokens[e].isWord("AS") ? e + 1 : e;
        const bool aliased = named < end && tokens[named].isNamePart() &&
                             !(tokens[named].kind == TokenKind::Word && notAlias.contains(tokens[named].upper));
        const QString name = aliased ? tokens[named].value() : tokens[e - 1].value();
        if (name.compare(alias, Qt::CaseInsensitive) == 0)
            found = std::pair(k + 1, e);
        return true;
    });
    return found;
}

// The tokens [first, end) of an UPDATE with each bare name of a view's column (columns, lower case)
// qualified by the view's name, so that the rewritten statement reads it from the view's rows and
// not from the table beside them; a subquery's names are its own and stay as written.
QList<Token> qualifiedViewColumns(const QList<Token> &stmt, int first, int end, const QSet<QString> &columns,
                                  const QString &view)
{
    QList<Token> out;
    for (int k = first; k < end; ++k) {
        const Token &t = stmt[k];
        if (t.isOperator("(") && k + 1 < end && stmt[k + 1].isWord("SELECT")) {
            const int close = closingParenthesis(stmt, k, end);
            const int last = close < 0 ? end - 1 : close;
            out << stmt.mid(k, last + 1 - k);
            k = last;
            continue;
        }
        const bool bare =
            t.isNamePart() && !(t.kind == TokenKind::Word && t.reserved) &&
            !(k > 0 && (stmt[k - 1].isOperator(".") || stmt[k - 1].isWord("AS") || stmt[k - 1].isWord("COLLATE"))) &&
            !(k + 1 < end && (stmt[k + 1].isOperator(".") || stmt[k + 1].isOperator("("))) &&
            columns.contains(t.value().toLower());
        if (bare)
            out << bracketedName(t, view) << madeToken(t, TokenKind::Operator, QStringLiteral("."));
        out << t;
    }
    return out;
}

// The view's tokens [first, end) placed on the line of at, for errors of the rewritten statement.
QList<Token> onLineOf(const QList<Token> &tokens, int first, int end, const Token &at)
{
    QList<Token> out = tokens.mid(first, end - first);
    for (Token &t : out)
        t.line = at.line;
    return out;
}

// SET's items [set + 1, setEnd) as assignments of the table's columns (sources), all of the one
// table they name (alias, set here); nullopt where an item sets something else or another table.
std::optional<QList<Token>> baseAssignments(const QList<Token> &stmt, int set, int setEnd, const QString &view,
                                            const QHash<QString, std::pair<QString, QString>> &sources,
                                            const QSet<QString> &columns, QString &alias)
{
    QList<Token> out;
    for (const auto &[a, b] : commaSeparated(stmt, set + 1, setEnd)) {
        int n = a;
        if (a + 2 < b && stmt[a + 1].isOperator(".")) {
            if (stmt[a].value().compare(view, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            n = a + 2;
        }
        if (n + 1 >= b || !stmt[n].isNamePart() || !stmt[n + 1].isAssignment())
            return std::nullopt;
        const auto source = sources.constFind(stmt[n].value().toLower());
        if (source == sources.constEnd() || (!alias.isEmpty() && alias.compare(source->first, Qt::CaseInsensitive)))
            return std::nullopt;
        alias = source->first;
        const Token &op = stmt[n + 1];
        if (!out.isEmpty())
            out << madeToken(op, TokenKind::Operator, QStringLiteral(","));
        out << bracketedName(stmt[n], source->second) << madeToken(op, TokenKind::Operator, QStringLiteral("="));
        const QList<Token> value = qualifiedViewColumns(stmt, n + 2, b, columns, view);
        if (op.text == QLatin1String("=")) {
            out << value;
            continue;
        }
        // column op= value: the view's value of the column, op, the value in parentheses.
        out << bracketedName(op, view) << madeToken(op, TokenKind::Operator, QStringLiteral(".")) << stmt[n]
            << madeToken(op, TokenKind::Operator, op.text.left(1))
            << madeToken(op, TokenKind::Operator, QStringLiteral("(")) << value
            << madeToken(op, TokenKind::Operator, QStringLiteral(")"));
    }
    return out;
}

// Whether SET's items [set + 1, setEnd) may give a row of the table alias different values from the
// view's rows it stands in: they read a column of another table, an item the view computes, or a
// subquery.
bool readsBesideTable(const QList<Token> &stmt, int set, int setEnd, const QSet<QString> &columns,
                      const QHash<QString, std::pair<QString, QString>> &sources, const QString &alias)
{
    for (int k = set + 1; k < setEnd; ++k) {
        const Token &t = stmt[k];
        if (t.isWord("SELECT"))
            return true;
        const QString name = t.isNamePart() ? t.value().toLower() : QString();
        if (columns.contains(name) && sources.value(name).first.compare(alias, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

// A view that joins tables without grouping them, as its definition's tokens keep it: its query's
// SELECT, FROM and end, whether it has WITH CHECK OPTION, the table and column of each of its plain
// column items (itemSources) and its columns' names (lower case).
struct JoinView
{
    QString name;
    QList<Token> tokens;
    int select = 0;
    int from = 0;
    int end = 0;
    bool checked = false;
    QHash<QString, std::pair<QString, QString>> sources;
    QSet<QString> columns;
};

// The join view stmt names at [target, nameEnd) for a statement of verb that no INSTEAD OF trigger
// takes; nullopt for any other target or view.
std::optional<JoinView> joinView(ExecutionContext &context, const QList<Token> &stmt, int target, int nameEnd,
                                 const char *verb)
{
    QStringList parts;
    int k = target;
    while (k < nameEnd && stmt[k].isNamePart()) {
        parts << stmt[k].value();
        k += k + 1 < nameEnd && stmt[k + 1].isOperator(".") ? 2 : 1;
    }
    if (parts.isEmpty() || k != nameEnd || TempTables::isTemporary(parts.first()))
        return std::nullopt;
    Catalogue cat = context.catalogue();
    const auto view = cat.resolve(parts);
    if (!view || view->xtype != QLatin1String("V") ||
        StatementTriggers::insteadOfView(context, view->id, QString::fromLatin1(verb)))
        return std::nullopt;
    JoinView v;
    v.name = parts.last();
    v.tokens = tokenize(cat.text(view->id).value_or(QString()), cat.quotedIdentifier(view->id));
    const ModuleHeader header = DefinitionParser(v.tokens, int(v.tokens.size())).moduleHeader(0);
    v.select = header.bodyFirst;
    v.end = viewQueryEnd(v.tokens, v.select, int(v.tokens.size()), &v.checked);
    if (v.select >= v.end || !v.tokens[v.select].isWord("SELECT") || !header.columnNames.isEmpty())
        return std::nullopt;
    const ViewShape shape = viewShape(v.tokens, v.select, v.end);
    v.from = shape.from;
    if (!shape.joined || shape.grouped || shape.other || aggregatesRows(v.tokens, v.select + 1, v.from))
        return std::nullopt;
    const auto sources = itemSources(v.tokens, v.select + 1, v.from);
    if (!sources)
        return std::nullopt;
    v.sources = *sources;
    for (const ColumnDef &c : cat.columns(view->id))
        v.columns.insert(c.name.toLower());
    return v;
}

// The name tokens of the table of v that alias names, where it is a user table; nullopt otherwise.
std::optional<std::pair<int, int>> baseTableOf(ExecutionContext &context, const JoinView &v, const QString &alias)
{
    const auto table = aliasedTable(v.tokens, v.from, v.end, alias);
    if (!table)
        return std::nullopt;
    QStringList parts;
    for (int t = table->first; t < table->second; t += 2)
        parts << v.tokens[t].value();
    const auto base = context.catalogue().resolve(parts);
    return base && base->xtype == QLatin1String("U") ? table : std::nullopt;
}

// WITH CHECK OPTION: the rowids of the rows of the table (its name tokens tableTokens, alias) v
// shows, and the table's SQLite name, into out.
void checkedRows(ExecutionContext &context, const JoinView &v, const QList<Token> &tableTokens, const Token &at,
                 const QString &alias, JoinViewUpdate &out)
{
    out.rowids << madeKeyword(at, QStringLiteral("SELECT")) << bracketedName(at, alias)
               << madeToken(at, TokenKind::Operator, QStringLiteral("."))
               << madeToken(at, TokenKind::Word, QStringLiteral("rowid")) << madeKeyword(at, QStringLiteral("AS"))
               << madeToken(at, TokenKind::Word, QStringLiteral("kv_r")) << onLineOf(v.tokens, v.from, v.end, at);
    int i = 0;
    out.table = QueryTranslator(context, tableTokens)
                    .userTable(i, int(tableTokens.size()))
                    .section(QStringLiteral(" AS "), 0, 0);
}

// UPDATE kv_t SET assignments FROM table AS kv_t JOIN (SELECT alias.rowid AS kv_r, <the view's
// items and clauses>) AS view ON view.kv_r = kv_t.rowid [WHERE ...]: each row of the table the view
// shows changes once, whatever rows of the other tables the join pairs it with. With repeats, also
// the query of the table's rows the view shows more than once (JoinViewUpdate::repeats).
JoinViewUpdate joinedUpdate(ExecutionContext &context, const QList<Token> &stmt, int where, int end, const JoinView &q,
                            std::pair<int, int> table, const QString &alias, const QList<Token> &assignments,
                            bool repeats)
{
    const Token &at = stmt[where < 0 ? end - 1 : where];
    const auto word = [&](const char *w) { return madeKeyword(at, QString::fromLatin1(w)); };
    const auto op = [&](const char *o) { return madeToken(at, TokenKind::Operator, QString::fromLatin1(o)); };
    const auto plain = [&](const char *w) { return madeToken(at, TokenKind::Word, QString::fromLatin1(w)); };
    const QString &view = q.name;
    const QSet<QString> &columns = q.columns;
    const QList<Token> rowid{bracketedName(at, alias), op("."), plain("rowid"), word("AS"), plain("kv_r")};
    const QList<Token> tableTokens = onLineOf(q.tokens, table.first, table.second, at);
    JoinViewUpdate out;
    out.update << word("UPDATE") << plain("kv_t") << word("SET") << assignments << word("FROM") << tableTokens
               << word("AS") << plain("kv_t") << word("JOIN");
    const qsizetype viewRows = out.update.size();
    out.update << op("(") << word("SELECT") << rowid << op(",") << onLineOf(q.tokens, q.select + 1, q.end, at)
               << op(")") << word("AS") << bracketedName(at, view);
    const qsizetype viewRowsEnd = out.update.size();
    out.update << word("ON") << bracketedName(at, view) << op(".") << plain("kv_r") << op("=") << plain("kv_t")
               << op(".") << plain("rowid");
    const qsizetype whereAt = out.update.size();
    if (where >= 0)
        out.update << stmt[where] << qualifiedViewColumns(stmt, where + 1, end, columns, view);
    if (repeats) {
        // SELECT TOP (1) 1 FROM (the view's rows) AS view [WHERE ...] GROUP BY view.kv_r HAVING COUNT(*) > 1
        out.repeats << word("SELECT") << word("TOP") << op("(")
                    << madeToken(at, TokenKind::Integer, QStringLiteral("1")) << op(")")
                    << madeToken(at, TokenKind::Integer, QStringLiteral("1")) << word("FROM");
        out.repeats << out.update.mid(viewRows, viewRowsEnd - viewRows);
        out.repeats << out.update.mid(whereAt);
        out.repeats << word("GROUP") << word("BY") << bracketedName(at, view) << op(".") << plain("kv_r")
                    << word("HAVING") << plain("COUNT") << op("(") << op("*") << op(")") << op(">")
                    << madeToken(at, TokenKind::Integer, QStringLiteral("1"));
    }
    if (q.checked)
        checkedRows(context, q, tableTokens, at, alias, out);
    return out;
}

} // namespace

std::optional<JoinViewUpdate> joinViewUpdate(ExecutionContext &context, const QList<Token> &stmt, int target, int set,
                                             int where, int end)
{
    const auto view = joinView(context, stmt, target, set, "UPDATE");
    if (!view)
        return std::nullopt;
    QString alias;
    const int setEnd = where < 0 ? end : where;
    const auto assignments = baseAssignments(stmt, set, setEnd, view->name, view->sources, view->columns, alias);
    const auto table = assignments ? baseTableOf(context, *view, alias) : std::nullopt;
    if (!table)
        return std::nullopt;
    const bool repeats = readsBesideTable(stmt, set, setEnd, view->columns, view->sources, alias);
    return joinedUpdate(context, stmt, where, end, *view, *table, alias, *assignments, repeats);
}

std::optional<JoinViewUpdate> joinViewInsert(ExecutionContext &context, const QList<Token> &stmt, int first, int target,
                                             int end)
{
    int list = target + 1;
    while (list + 1 < end && stmt[list].isOperator(".") && stmt[list + 1].isNamePart())
        list += 2;
    const int close = list < end && stmt[list].isOperator("(") ? closingParenthesis(stmt, list, end) : -1;
    const auto view = close > list ? joinView(context, stmt, target, list, "INSERT") : std::nullopt;
    if (!view)
        return std::nullopt;
    QString alias;
    QList<Token> named;
    for (const auto &[a, b] : commaSeparated(stmt, list + 1, close)) {
        const auto source = b - a == 1 ? view->sources.constFind(stmt[a].value().toLower()) : view->sources.constEnd();
        if (source == view->sources.constEnd() ||
            (!alias.isEmpty() && alias.compare(source->first, Qt::CaseInsensitive)))
            return std::nullopt;
        alias = source->first;
        if (!named.isEmpty())
            named << stmt[a - 1];
        named << bracketedName(stmt[a], source->second);
    }
    const auto table = alias.isEmpty() ? std::nullopt : baseTableOf(context, *view, alias);
    if (!table)
        return std::nullopt;
    const Token &at = stmt[target];
    const QList<Token> tableTokens = onLineOf(view->tokens, table->first, table->second, at);
    JoinViewUpdate out;
    out.update << stmt.mid(first, target - first) << tableTokens << stmt[list] << named << stmt.mid(close, end - close);
    if (view->checked)
        checkedRows(context, *view, tableTokens, at, alias, out);
    return out;
}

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
