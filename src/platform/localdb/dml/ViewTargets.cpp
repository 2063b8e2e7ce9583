// INSERT, UPDATE and DELETE on a view with an INSTEAD OF trigger, in BatchExecutor.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/DefinitionParser.h"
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
#include "platform/localdb/dml/Triggers.h"

namespace localdb {

namespace {

// The end of SELECT's TOP clause at top (TOP n | TOP (n) [PERCENT] [WITH TIES]); top itself where
// there is none.
int topClauseEnd(const QList<Token> &tokens, int top, int end)
{
    if (top >= end || !tokens[top].isWord("TOP"))
        return top;
    int k = top + 1;
    if (k < end && tokens[k].isOperator("(")) {
        int close = end;
        topLevel(tokens, k, end, [&](int at) { return (close = at, false); });
        k = close;
    } else {
        ++k;
    }
    if (k < end && tokens[k].isWord("PERCENT"))
        ++k;
    if (k + 1 < end && tokens[k].isWord("WITH") && tokens[k + 1].isWord("TIES"))
        k += 2;
    return k;
}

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

} // namespace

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
    if (!StatementTriggers::insteadOfView(m_context, view->id, verb.upper)) {
        // No INSTEAD OF trigger (or the statement is its own): the change goes to the view's table.
        const int nameEnd = k;
        auto base = viewBaseTable(*view, verb, parts.last(),
                                  verb.isWord("INSERT") && !(nameEnd < end && m_tokens[nameEnd].isOperator("(")));
        if (base)
            i = nameEnd;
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
    return simpleSelectTarget(tokens, header.bodyFirst, end, verb, name, listColumns, checked);
}

std::optional<QString> BatchExecutor::simpleSelectTarget(const QList<Token> &tokens, int select, int end,
                                                         const Token &verb, const QString &name, bool listColumns,
                                                         bool checkOption)
{
    // A query of one table whose select list names its columns as they are (or is *), with no
    // DISTINCT, grouping or join, changes its table's rows: INSERT writes the query's columns,
    // UPDATE and DELETE reach the rows the query shows (its WHERE, its TOP by its ORDER BY), kept
    // here as rowids the statement reads.
    if (select >= end || !tokens[select].isWord("SELECT"))
        return std::nullopt;
    int from = -1;
    const int listFirst = topClauseEnd(tokens, select + 1, end);
    if (listFirst > select + 1 && checkOption)
        return std::nullopt; // the server refuses TOP beside WITH CHECK OPTION
    bool simple = true;
    topLevel(tokens, listFirst, end, [&](int k) {
        const Token &t = tokens[k];
        if (from < 0 && t.isWord("FROM"))
            from = k;
        else if (t.isWord("DISTINCT") || t.isWord("TOP") || t.isWord("GROUP") || t.isWord("HAVING") ||
                 t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") || t.isWord("JOIN") ||
                 t.isWord("APPLY") || t.isWord("PIVOT") || t.isWord("UNPIVOT") || (from >= 0 && t.isOperator(",")))
            simple = false;
        return simple;
    });
    if (!simple || from < 0 || from + 1 >= end || tokens[from + 1].isOperator("("))
        return std::nullopt;
    // Items: column or qualifier.column, nothing else; or * alone.
    QStringList columns;
    const bool star = from == listFirst + 1 && tokens[listFirst].isOperator("*");
    for (int k = listFirst; !star && k < from; k += 2) {
        int last = k;
        while (last + 2 < from && tokens[last + 1].isOperator(".") && tokens[last + 2].isNamePart())
            last += 2;
        if (!tokens[k].isNamePart() || !tokens[last].isNamePart() || tokens[last].reserved ||
            (last + 1 < from && !tokens[last + 1].isOperator(",")))
            return std::nullopt;
        columns << sqliteIdentifier(tokens[last].value());
        k = last;
    }
    QueryTranslator translator(m_context, tokens, m_variables);
    int t = from + 1;
    QString table;
    try {
        table = translator.userTable(t, end);
    } catch (const ServerError &) {
        return std::nullopt; // a view of a view or of the catalogue: refused where the statement names it
    }
    const QString baseName = table.section(u' ', 0, 0);
    if (checkOption && !verb.isWord("DELETE"))
        refuseRowsOutside(rowidQuery(tokens, select, from, end, table), verb, baseName);
    if (verb.isWord("INSERT"))
        return listColumns && !star ? baseName + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')'
                                    : baseName;

    // The rowids of the query's rows.
    const QList<Token> rowids = rowidQuery(tokens, select, from, end, table);
    QueryTranslator rowidTranslator(m_context, rowids, m_variables);
    const QString sql = rowidTranslator.translateSelect(0, int(rowids.size())).sql;
    const QString kept = TempTables::variableTable(m_context, QStringLiteral("@kv_view_rows"));
    m_context.scratchTables << kept; // dropped when the statement ends
    auto create = m_context.db().prepare(QStringLiteral("CREATE TABLE ") + kept + QStringLiteral(" AS ") + sql);
    rowidTranslator.bindTo(create);
    create.run();
    m_viewRows = QStringLiteral("rowid IN (SELECT kv_r FROM ") + kept + u')';
    return baseName + QStringLiteral(" AS ") + sqliteIdentifier(name);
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
