// UPDATE ... FROM, DELETE ... FROM and INSERT ... EXEC of BatchExecutor.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/Triggers.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QScopedValueRollback>
#include <optional>
#include <utility>

namespace localdb {

namespace {

bool isJoinWord(const Token &t)
{
    return t.isWord("JOIN") || t.isWord("INNER") || t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("FULL") ||
           t.isWord("CROSS") || t.isWord("OUTER");
}

// One table of a FROM list: tokens [first, end) with its name in [first, nameEnd); joinStart is
// where the JOIN words or the comma before it begin (first for the first table).
struct TableRef
{
    int joinStart = 0;
    int first = 0;
    int nameEnd = 0;
    int end = 0;
    QString written; // the alias, else the name's last part
};

QList<TableRef> tableRefs(const QList<Token> &tokens, int from, int to)
{
    QList<TableRef> refs;
    int k = from;
    int joinStart = from;
    while (k < to) {
        TableRef r;
        r.joinStart = joinStart;
        r.first = k;
        if (tokens[k].isOperator("(")) {
            int depth = 0;
            for (; k < to; ++k) {
                if (tokens[k].isOperator("("))
                    ++depth;
                else if (tokens[k].isOperator(")") && --depth == 0)
                    break;
            }
            ++k;
        } else {
            while (k < to && (tokens[k].isNamePart() || tokens[k].isOperator(".") || isVariable(tokens[k]))) {
                r.written = tokens[k].isOperator(".") ? r.written : tokens[k].value();
                ++k;
                if (k < to && !tokens[k].isOperator(".") && !tokens[k - 1].isOperator("."))
                    break;
            }
        }
        r.nameEnd = k;
        if (k < to && tokens[k].isWord("AS"))
            ++k;
        if (k < to && tokens[k].isNamePart() && !isJoinWord(tokens[k]) && !tokens[k].isWord("ON") &&
            !tokens[k].isWord("WITH") && !tokens[k].isWord("WHERE")) {
            r.written = tokens[k].value();
            ++k;
        }
        // A derived table's column list: (VALUES ...) AS s (a, b).
        if (k < to && tokens[k].isOperator("(") && tokens[r.first].isOperator("(")) {
            while (k < to && !tokens[k].isOperator(")"))
                ++k;
            ++k;
        }
        if (k + 1 < to && tokens[k].isWord("WITH") && tokens[k + 1].isOperator("(")) {
            while (k < to && !tokens[k].isOperator(")"))
                ++k;
            ++k;
        }
        r.end = k;
        refs << r;
        // On to the next table: after a comma or the JOIN words, past any ON condition.
        int depth = 0;
        while (k < to && !(depth == 0 && (tokens[k].isOperator(",") || isJoinWord(tokens[k])))) {
            if (tokens[k].isOperator("("))
                ++depth;
            else if (tokens[k].isOperator(")"))
                --depth;
            ++k;
        }
        joinStart = k;
        while (k < to && (tokens[k].isOperator(",") || isJoinWord(tokens[k])))
            ++k;
    }
    return refs;
}

Token syntheticToken(const Token &at, TokenKind kind, const char *text)
{
    Token t = at;
    t.kind = kind;
    t.text = QString::fromLatin1(text);
    t.upper = t.text;
    t.reserved = kind == TokenKind::Word;
    return t;
}

// The SET list [set, from) with the column names unqualified: SQLite's SET names columns of the
// target.
QList<Token> unqualifiedSetList(const QList<Token> &tokens, int set, int from)
{
    QList<Token> list;
    int depth = 0;
    for (int k = set; k < from; ++k) {
        if (tokens[k].isOperator("("))
            ++depth;
        else if (tokens[k].isOperator(")"))
            --depth;
        const bool assignmentStart = depth == 0 && (k == set + 1 || tokens[k - 1].isOperator(","));
        if (assignmentStart) {
            int name = k;
            while (name + 2 < from && tokens[name + 1].isOperator(".") && tokens[name + 2].isNamePart())
                name += 2;
            k = name;
        }
        list << tokens[k];
    }
    return list;
}

// What an UPDATE ... FROM reads besides its target: the token ranges of the other tables, and the
// ON condition [condition, conditionEnd) of the target's inner join with the second, if any.
struct UpdateSources
{
    QList<QPair<int, int>> rest;
    int condition = -1;
    int conditionEnd = -1;
};

// The sources after the target when the FROM list names it first (refs[0]): the second table
// joined by a comma or an inner join; 40517 for an outer join of the target.
UpdateSources sourcesAfterTarget(const QList<Token> &tokens, const QList<TableRef> &refs, int fromEnd)
{
    UpdateSources sources;
    if (refs.size() < 2)
        return sources;
    const TableRef &second = refs[1];
    const Token &join = tokens[second.joinStart];
    if (join.isOperator(",")) {
        sources.rest << qMakePair(second.first, fromEnd);
    } else if (join.isWord("JOIN") || (join.isWord("INNER") && tokens[second.joinStart + 1].isWord("JOIN"))) {
        if (second.end >= fromEnd || !tokens[second.end].isWord("ON"))
            raise(Messages::syntaxNear(tokens[qMin(second.end, fromEnd - 1)]));
        sources.condition = second.end + 1;
        sources.conditionEnd = refs.size() > 2 ? refs[2].joinStart : fromEnd;
        sources.rest << qMakePair(second.first, second.end) << qMakePair(sources.conditionEnd, fromEnd);
    } else {
        raise(Messages::notSupported(join.line, QStringLiteral("UPDATE ... FROM with an outer join of the "
                                                               "updated table")));
    }
    return sources;
}

// FROM the other tables and WHERE (the join's condition) AND (the statement's, after where; -1
// for none), appended to the SET list.
void appendUpdateSources(QList<Token> &tokens, const QList<Token> &all, const Token &at, const UpdateSources &sources,
                         int where, int end)
{
    if (!sources.rest.isEmpty() && sources.rest[0].first < sources.rest[0].second) {
        tokens << syntheticToken(at, TokenKind::Word, "FROM");
        for (const auto &range : sources.rest)
            tokens << all.mid(range.first, range.second - range.first);
    }
    if (sources.condition < 0 && where < 0)
        return;
    tokens << syntheticToken(at, TokenKind::Word, "WHERE");
    if (sources.condition >= 0) {
        tokens << syntheticToken(at, TokenKind::Operator, "(")
               << all.mid(sources.condition, sources.conditionEnd - sources.condition)
               << syntheticToken(at, TokenKind::Operator, ")");
        if (where >= 0)
            tokens << syntheticToken(at, TokenKind::Word, "AND");
    }
    if (where >= 0)
        tokens << syntheticToken(at, TokenKind::Operator, "(") << all.mid(where + 1, end - where - 1)
               << syntheticToken(at, TokenKind::Operator, ")");
}

} // namespace

void BatchExecutor::runUpdateFrom(const Statement &s, int target, int set, int from, const DmlRowLimit &limit,
                                  BatchResult &result)
{
    const int where = clauseStart(m_tree, s, tsql::ClauseKind::Where);
    const int fromEnd = where < 0 ? s.end : where;
    const QString written = m_tokens[set - 1].value();
    const QList<TableRef> refs = tableRefs(m_tokens, from + 1, fromEnd);
    QList<Token> tokens = unqualifiedSetList(m_tokens, set, from);
    QueryTranslator targetTranslator(m_context, m_tokens, m_variables);
    QString targetSql;
    UpdateSources sources;
    auto matches = [&](const TableRef &r) { return r.written.compare(written, Qt::CaseInsensitive) == 0; };
    if (!refs.isEmpty() && matches(refs[0])) {
        int k = refs[0].first;
        targetSql = targetTranslator.userTable(k, refs[0].end);
        sources = sourcesAfterTarget(m_tokens, refs, fromEnd);
    } else {
        refuseLimitedJoin(s, limit);
        for (const TableRef &r : refs) {
            if (matches(r))
                raise(Messages::notSupported(m_tokens[r.first].line,
                                             QStringLiteral("UPDATE ... FROM with the updated table joined after "
                                                            "the first table")));
        }
        int k = target;
        targetSql = targetTranslator.userTable(k, set);
        sources.rest << qMakePair(from + 1, fromEnd);
    }
    appendUpdateSources(tokens, m_tokens, m_tokens[from], sources, where, s.end);
    // Under a limit the join's FROM and WHERE follow, read by the same translator: the target's
    // rows the join selects, as many as the limit lets the statement change.
    const int statementEnd = int(tokens.size());
    tokens << m_tokens.mid(from, s.end - from);
    QueryTranslator translator(m_context, tokens, m_variables);
    QString sql = QStringLiteral("UPDATE ") + targetSql + u' ' + translator.translateExpression(0, statementEnd);
    if (limit.top || limit.rowCount > 0) {
        const QString rowid = sqliteIdentifier(written) + QStringLiteral(".rowid");
        const QString rows = QStringLiteral("SELECT ") + rowid + u' ' +
                             translator.translateExpression(statementEnd, int(tokens.size()));
        sql += (sources.condition >= 0 || where >= 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + rowid +
               QStringLiteral(" IN (") + rows + rowLimitClause(limit, rows) + u')';
    }
    runWrite(sql, translator, RowCountReport::Shown, result);
}

void BatchExecutor::runDeleteFrom(const Statement &s, int target, int from, const DmlRowLimit &limit,
                                  BatchResult &result)
{
    const int where = clauseStart(m_tree, s, tsql::ClauseKind::Where);
    const QString written = m_tokens[from - 1].value();
    if (target + 1 != from && !(target + 3 == from && m_tokens[target + 1].isOperator(".")))
        raise(Messages::syntaxNear(m_tokens[from]));
    for (const TableRef &r : tableRefs(m_tokens, from + 1, where < 0 ? s.end : where)) {
        if (r.written.compare(written, Qt::CaseInsensitive) != 0)
            continue;
        QueryTranslator targetTranslator(m_context, m_tokens, m_variables);
        int k = r.first;
        const QString table = targetTranslator.userTable(k, r.nameEnd);
        QueryTranslator translator(m_context, m_tokens, m_variables);
        const QString rows = QStringLiteral("SELECT %1.rowid %2")
                                 .arg(sqliteIdentifier(written), translator.translateExpression(from, s.end));
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE rowid IN (%2%3)")
                                .arg(table, rows, rowLimitClause(limit, rows));
        runWrite(sql, translator, RowCountReport::Shown, result);
        return;
    }
    raise(Messages::error(4104, 16, m_tokens[target].line,
                          QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(written)));
}

void BatchExecutor::returnedColumns(const QString &insert, Returning &returning)
{
    // No row came: the target's columns, from "INSERT INTO target [(columns)]", for an OUTPUT of no rows.
    const auto table = tableOfTarget(insert.mid(QStringLiteral("INSERT INTO ").size()));
    if (!table)
        return;
    auto q = m_context.db().prepare(QStringLiteral("SELECT * FROM ") + sqliteIdentifier(table->first) + u'.' +
                                    sqliteIdentifier(table->second) + QStringLiteral(" LIMIT 0"));
    readReturning(q, returning);
}

void BatchExecutor::runInsertExec(const Statement &s, const QString &insert, int exec, BatchResult &result)
{
    // The EXEC's result sets are captured, not sent: the client sees only its messages and counts.
    Statement call = s;
    call.kind = Statement::Exec;
    call.first = exec;
    call.implicitExec = false;
    BatchResult captured;
    const RowSink sink = std::exchange(m_context.rowSink, RowSink());
    try {
        runExec(call, captured);
    } catch (...) {
        m_context.rowSink = sink;
        throw;
    }
    m_context.rowSink = sink;
    QList<QVariantList> rows;
    for (ResultItem &item : captured.items) {
        if (item.kind == ResultItem::ResultSet)
            rows << item.rows;
        else
            result.items << item;
    }
    qint64 inserted = 0;
    commitGroupBeforeTriggers(insert);
    WriteTransaction tx(m_context.db());
    StatementTriggers triggers(m_context, insert, m_tokens[s.first].line);
    const QScopedValueRollback<bool> cutting(m_context.cutTexts, !m_context.ansiWarnings);
    for (const QVariantList &row : std::as_const(rows)) {
        QStringList marks;
        for (int c = 0; c < row.size(); ++c)
            marks << QStringLiteral("?%1").arg(c + 1);
        std::optional<SqliteStatement> statement;
        try {
            statement.emplace(m_context.db().prepare(insert + QStringLiteral(" VALUES (") +
                                                     marks.join(QStringLiteral(", ")) + u')' +
                                                     (m_returning ? QStringLiteral(" RETURNING *") : QString())));
        } catch (const SqliteError &) {
            raise(Messages::error(213, 16, m_tokens[s.first].line,
                                  QStringLiteral("Column name or number of supplied values does not match table "
                                                 "definition.")));
        }
        for (int c = 0; c < row.size(); ++c)
            statement->bind(c + 1, row[c]);
        if (m_returning)
            readReturning(*statement, *m_returning); // OUTPUT: the row as it was written
        else
            statement->run();
        ++inserted;
    }
    if (m_returning && m_returning->columns.isEmpty())
        returnedColumns(insert, *m_returning);
    if (m_context.cutTexts)
        cutTextsToColumns(insert);
    // "INSERT INTO target ...": its identity value, before the triggers insert theirs
    if (inserted > 0) {
        const QString table = insert.mid(QStringLiteral("INSERT INTO ").size());
        noteIdentity(table, identityOfTarget(m_context.db(), table));
    }
    inserted = triggers.fire(inserted, result);
    tx.commit();
    reportRowCount(inserted, result);
}

} // namespace localdb
