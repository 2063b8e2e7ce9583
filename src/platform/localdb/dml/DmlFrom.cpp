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
#include <algorithm>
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
    QString name;    // the name's last part (empty for a derived table)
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
        if (!tokens[r.first].isOperator("("))
            r.name = r.written;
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

// How the FROM list names the target written after UPDATE or DELETE: that name where a table goes
// by it; else the alias of the one table of that name (UPDATE t ... FROM t AS a); 8154 where two
// tables of that name have aliases.
QString targetInFrom(const QList<TableRef> &refs, const QString &written, int line)
{
    QString alias;
    for (const TableRef &r : refs) {
        if (r.written.compare(written, Qt::CaseInsensitive) == 0)
            return written;
        if (r.name.compare(written, Qt::CaseInsensitive) != 0)
            continue;
        if (!alias.isEmpty())
            raise(Messages::error(8154, 16, line, QStringLiteral("The table '%1' is ambiguous.").arg(written)));
        alias = r.written;
    }
    return alias.isEmpty() ? written : alias;
}

// Where FROM holds the target under an alias, the table's own name names nothing in [from, end):
// a column qualified by it is 4104, unless the name stands alone elsewhere (a subquery's FROM).
void refuseHiddenQualifier(const QList<Token> &tokens, int from, int end, const QList<TableRef> &refs,
                           const QString &name, const QString &alias)
{
    if (alias.compare(name, Qt::CaseInsensitive) == 0)
        return;
    const auto inRef = [&](int k) {
        return std::any_of(refs.begin(), refs.end(), [k](const TableRef &r) { return k >= r.first && k < r.nameEnd; });
    };
    int qualified = -1;
    for (int k = from; k < end; ++k) {
        if (!tokens[k].isNamePart() || tokens[k].value().compare(name, Qt::CaseInsensitive) != 0 ||
            tokens[k - 1].isOperator(".") || inRef(k))
            continue;
        if (!(k + 2 < end && tokens[k + 1].isOperator(".") && tokens[k + 2].isNamePart()))
            return;
        if (qualified < 0)
            qualified = k;
    }
    if (qualified >= 0)
        raise(Messages::error(4104, 16, tokens[qualified].line,
                              QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound.")
                                  .arg(tokens[qualified].value(), tokens[qualified + 2].value())));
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

// What an UPDATE ... FROM reads besides its target: the token ranges of the other tables ({-1,
// -1} for a comma written between two), and the ON conditions [first, end) of the inner joins
// after the target, which go to the WHERE clause.
struct UpdateSources
{
    QList<QPair<int, int>> rest;
    QList<QPair<int, int>> conditions;
};

// The ON condition of refs[i], an inner join, for the WHERE clause; 102 where none follows it.
QPair<int, int> innerJoinCondition(const QList<Token> &tokens, const QList<TableRef> &refs, qsizetype i, int fromEnd)
{
    const TableRef &r = refs[i];
    if (r.end >= fromEnd || !tokens[r.end].isWord("ON"))
        raise(Messages::syntaxNear(tokens[qMin(r.end, fromEnd - 1)]));
    return {r.end + 1, i + 1 < refs.size() ? refs[i + 1].joinStart : fromEnd};
}

bool isInnerJoin(const QList<Token> &tokens, const TableRef &r)
{
    const Token &join = tokens[r.joinStart];
    return join.isWord("JOIN") || (join.isWord("INNER") && tokens[r.joinStart + 1].isWord("JOIN"));
}

// The sources after the target when the FROM list names it first (refs[0]). SQLite's FROM clause
// of an UPDATE cannot read the target in its ON conditions: each inner join's condition goes to
// the WHERE clause, the join becoming a comma; 40517 for an outer join of the target, or one whose
// condition reads the target (written) after the second table.
UpdateSources sourcesAfterTarget(const QList<Token> &tokens, const QList<TableRef> &refs, int fromEnd,
                                 const QString &written)
{
    UpdateSources sources;
    if (refs.size() < 2)
        return sources;
    const Token &join = tokens[refs[1].joinStart];
    if (join.isOperator(",")) {
        sources.rest << qMakePair(refs[1].first, fromEnd);
        return sources;
    }
    if (!isInnerJoin(tokens, refs[1]))
        raise(Messages::notSupported(join.line, refs[1].joinStart + 1 < fromEnd &&
                                                        tokens[refs[1].joinStart + 1].isWord("APPLY")
                                                    ? QStringLiteral("UPDATE ... FROM with APPLY after the updated table")
                                                    : QStringLiteral("UPDATE ... FROM with an outer join of the "
                                                                     "updated table")));
    sources.conditions << innerJoinCondition(tokens, refs, 1, fromEnd);
    sources.rest << qMakePair(refs[1].first, refs[1].end);
    for (qsizetype i = 2; i < refs.size(); ++i) {
        const int next = i + 1 < refs.size() ? refs[i + 1].joinStart : fromEnd;
        if (!isInnerJoin(tokens, refs[i])) {
            for (int k = refs[i].end; k + 1 < next; ++k) {
                if (tokens[k].isNamePart() && tokens[k + 1].isOperator(".") &&
                    tokens[k].value().compare(written, Qt::CaseInsensitive) == 0)
                    raise(Messages::notSupported(tokens[k].line, QStringLiteral("UPDATE ... FROM with an outer join "
                                                                                "on the updated table's columns")));
            }
            sources.rest << qMakePair(refs[i].joinStart, next);
            continue;
        }
        sources.conditions << innerJoinCondition(tokens, refs, i, fromEnd);
        sources.rest << qMakePair(-1, -1) << qMakePair(refs[i].first, refs[i].end);
    }
    return sources;
}

bool isLeftJoin(const QList<Token> &tokens, const TableRef &r)
{
    const Token &join = tokens[r.joinStart];
    return join.isWord("LEFT") && (tokens[r.joinStart + 1].isWord("JOIN") ||
                                   (tokens[r.joinStart + 1].isWord("OUTER") && tokens[r.joinStart + 2].isWord("JOIN")));
}

bool isApply(const QList<Token> &tokens, const TableRef &r, int fromEnd)
{
    return r.joinStart + 1 < fromEnd && tokens[r.joinStart + 1].isWord("APPLY");
}

// Whether the sources after the target (refs[0]) need the target's row inside them: the first is a
// LEFT JOIN or an APPLY, or a later one of these reads the target (written). No RIGHT or FULL join
// may follow, as it would bring rows without the target's.
bool joinsReadTargetRow(const QList<Token> &tokens, const QList<TableRef> &refs, int fromEnd, const QString &written)
{
    bool reads = false;
    for (qsizetype i = 1; i < refs.size(); ++i) {
        const Token &join = tokens[refs[i].joinStart];
        if (join.isWord("RIGHT") || join.isWord("FULL"))
            return false;
        if (!isLeftJoin(tokens, refs[i]) && !isApply(tokens, refs[i], fromEnd))
            continue;
        const int next = i + 1 < refs.size() ? refs[i + 1].joinStart : fromEnd;
        reads = reads || i == 1;
        for (int k = refs[i].joinStart; k + 1 < next && !reads; ++k)
            reads = tokens[k].isNamePart() && tokens[k + 1].isOperator(".") &&
                    tokens[k].value().compare(written, Qt::CaseInsensitive) == 0;
    }
    return reads;
}

// UPDATE t SET c = e FROM t LEFT JOIN ... [WHERE w]: SQLite's FROM cannot read the target in an
// ON condition, so each value becomes a subquery over the joins that reads the target's row
// (c = (SELECT e FROM (SELECT 1 AS kv_one) AS kv_target_row LEFT JOIN ... WHERE w)), and the rows to change are those for
// which the joins and w find a row. As on the server, a target row that the joins match more than
// once takes one of the matches. [set, from) is the SET list, written without qualifiers.
QList<Token> outerJoinUpdate(const QList<Token> &all, const QList<Token> &setList, const TableRef &firstJoin,
                             int fromEnd, int where, int end)
{
    const Token &at = all[firstJoin.joinStart];
    QList<Token> sources{syntheticToken(at, TokenKind::Word, "FROM"), syntheticToken(at, TokenKind::Operator, "("),
                         syntheticToken(at, TokenKind::Word, "SELECT"), syntheticToken(at, TokenKind::Integer, "1"),
                         syntheticToken(at, TokenKind::Word, "AS"), syntheticToken(at, TokenKind::Word, "kv_one"),
                         syntheticToken(at, TokenKind::Operator, ")"), syntheticToken(at, TokenKind::Word, "AS"),
                         syntheticToken(at, TokenKind::Word, "kv_target_row")};
    sources << all.mid(firstJoin.joinStart, fromEnd - firstJoin.joinStart);
    if (where >= 0)
        sources << all.mid(where, end - where);
    const auto subquery = [&](const QList<Token> &items) {
        return QList<Token>{syntheticToken(at, TokenKind::Operator, "("), syntheticToken(at, TokenKind::Word, "SELECT"),
                            syntheticToken(at, TokenKind::Word, "TOP"), syntheticToken(at, TokenKind::Integer, "1")}
               << items << sources << syntheticToken(at, TokenKind::Operator, ")");
    };
    QList<Token> tokens{setList[0]};
    int depth = 0;
    int start = 1;
    for (int k = 1; k <= setList.size(); ++k) {
        if (k < setList.size() && setList[k].isOperator("("))
            ++depth;
        else if (k < setList.size() && setList[k].isOperator(")"))
            --depth;
        if (k < setList.size() && !(depth == 0 && setList[k].isOperator(",")))
            continue;
        // One assignment [start, k): a column, its operator, the value.
        if (start + 2 > k || isVariable(setList[start]) ||
            !isAssignmentOperator(setList[start + 1].kind, setList[start + 1].text))
            raise(Messages::notSupported(setList[start].line,
                                         QStringLiteral("UPDATE ... FROM with an outer join of the updated table")));
        tokens << setList.mid(start, 2) << subquery(setList.mid(start + 2, k - start - 2));
        if (k < setList.size())
            tokens << setList[k];
        start = k + 1;
    }
    tokens << syntheticToken(at, TokenKind::Word, "WHERE") << syntheticToken(at, TokenKind::Word, "EXISTS")
           << subquery({syntheticToken(at, TokenKind::Integer, "1")});
    return tokens;
}

// FROM the other tables and WHERE (the joins' conditions) AND (the statement's, after where; -1
// for none), appended to the SET list.
void appendUpdateSources(QList<Token> &tokens, const QList<Token> &all, const Token &at, const UpdateSources &sources,
                         int where, int end)
{
    if (!sources.rest.isEmpty() && sources.rest[0].first < sources.rest[0].second) {
        tokens << syntheticToken(at, TokenKind::Word, "FROM");
        for (const auto &range : sources.rest) {
            if (range.first < 0)
                tokens << syntheticToken(at, TokenKind::Operator, ",");
            else
                tokens << all.mid(range.first, range.second - range.first);
        }
    }
    QList<QPair<int, int>> conditions = sources.conditions;
    if (where >= 0)
        conditions << qMakePair(where + 1, end);
    for (qsizetype c = 0; c < conditions.size(); ++c) {
        tokens << syntheticToken(at, TokenKind::Word, c == 0 ? "WHERE" : "AND")
               << syntheticToken(at, TokenKind::Operator, "(")
               << all.mid(conditions[c].first, conditions[c].second - conditions[c].first)
               << syntheticToken(at, TokenKind::Operator, ")");
    }
}

} // namespace

void BatchExecutor::runUpdateFrom(const Statement &s, int target, int set, int from, const DmlRowLimit &limit,
                                  BatchResult &result)
{
    const int where = clauseStart(m_tree, s, tsql::ClauseKind::Where);
    const int fromEnd = where < 0 ? s.end : where;
    const QList<TableRef> refs = tableRefs(m_tokens, from + 1, fromEnd);
    const QString written = targetInFrom(refs, m_tokens[set - 1].value(), m_tokens[target].line);
    refuseHiddenQualifier(m_tokens, from, s.end, refs, m_tokens[set - 1].value(), written);
    QueryTranslator targetTranslator(m_context, m_tokens, m_variables);
    QString targetSql;
    UpdateSources sources;
    // The rewritten statement begins with UPDATE and the target as the FROM list names it, read by
    // the translator only where it looks up the columns around a token (a.k = b.k compares under
    // the target's declared collation): the SQL written begins at the SET list.
    QList<Token> tokens{syntheticToken(m_tokens[s.first], TokenKind::Word, "UPDATE")};
    auto matches = [&](const TableRef &r) { return r.written.compare(written, Qt::CaseInsensitive) == 0; };
    if (refs.size() > 1 && matches(refs[0]) && joinsReadTargetRow(m_tokens, refs, fromEnd, written)) {
        refuseLimitedJoin(s, limit);
        int k = refs[0].first;
        targetSql = targetTranslator.userTable(k, refs[0].end);
        const QList<Token> rewritten =
            outerJoinUpdate(m_tokens, unqualifiedSetList(m_tokens, set, from), refs[1], fromEnd, where, s.end);
        QueryTranslator translator(m_context, rewritten, m_variables);
        const QString sql =
            QStringLiteral("UPDATE ") + targetSql + u' ' + translator.translateExpression(0, int(rewritten.size()));
        runWrite(sql, translator, RowCountReport::Shown, result);
        return;
    }
    if (!refs.isEmpty() && matches(refs[0])) {
        int k = refs[0].first;
        targetSql = targetTranslator.userTable(k, refs[0].end);
        tokens << m_tokens.mid(refs[0].first, refs[0].end - refs[0].first);
        sources = sourcesAfterTarget(m_tokens, refs, fromEnd, written);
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
        tokens << m_tokens.mid(target, set - target);
        sources.rest << qMakePair(from + 1, fromEnd);
    }
    const int setStart = int(tokens.size());
    tokens << unqualifiedSetList(m_tokens, set, from);
    appendUpdateSources(tokens, m_tokens, m_tokens[from], sources, where, s.end);
    // Under a limit the join's FROM and WHERE follow, read by the same translator: the target's
    // rows the join selects, as many as the limit lets the statement change. A ';' between keeps
    // them from the rewritten statement's tables.
    const int statementEnd = int(tokens.size());
    tokens << syntheticToken(m_tokens[from], TokenKind::Operator, ";") << m_tokens.mid(from, s.end - from);
    QueryTranslator translator(m_context, tokens, m_variables);
    // The SET list names the target's columns without a qualifier: their types are the target's.
    translator.assignsInto(targetSql);
    QString sql = QStringLiteral("UPDATE ") + targetSql + u' ' + translator.translateExpression(setStart, statementEnd);
    if (limit.top || limit.rowCount > 0) {
        const QString rowid = sqliteIdentifier(written) + QStringLiteral(".rowid");
        const QString rows = QStringLiteral("SELECT ") + rowid + u' ' +
                             translator.translateExpression(statementEnd + 1, int(tokens.size()));
        sql += (!sources.conditions.isEmpty() || where >= 0 ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + rowid +
               QStringLiteral(" IN (") + rows + rowLimitClause(limit, rows) + u')';
    }
    runWrite(sql, translator, RowCountReport::Shown, result);
}

void BatchExecutor::runDeleteFrom(const Statement &s, int target, int from, const DmlRowLimit &limit,
                                  BatchResult &result)
{
    const int where = clauseStart(m_tree, s, tsql::ClauseKind::Where);
    if (target + 1 != from && !(target + 3 == from && m_tokens[target + 1].isOperator(".")))
        raise(Messages::syntaxNear(m_tokens[from]));
    const QList<TableRef> refs = tableRefs(m_tokens, from + 1, where < 0 ? s.end : where);
    const QString written = targetInFrom(refs, m_tokens[from - 1].value(), m_tokens[target].line);
    refuseHiddenQualifier(m_tokens, from, s.end, refs, m_tokens[from - 1].value(), written);
    for (const TableRef &r : refs) {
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
