// MERGE of BatchExecutor.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/dml/Triggers.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/GroupingCheck.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/SequenceUses.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/DecimalStorage.h"
#include "platform/localdb/types/SqlTypes.h"
#include "platform/tsql/Keywords.h"

#include <QSet>
#include <sqlite3.h>
#include <algorithm>
#include <optional>

namespace localdb {

namespace {

// One WHEN clause: which rows it takes, its extra condition and its action, as token ranges.
struct MergeClause
{
    enum class Rows { Matched, NotMatchedByTarget, NotMatchedBySource };
    Rows rows = Rows::Matched;
    int conditionFirst = -1; // AND condition: [conditionFirst, conditionEnd)
    int conditionEnd = -1;
    int action = 0; // UPDATE, DELETE or INSERT
    int end = 0;
};

// The index of the ")" that closes the "(" at open; -1 when none does before to.
// Gives the columns of the source's rows the names its alias lists: 8158 and 8159 when the counts
// differ, as on the server.
void nameSourceColumns(ExecutionContext &context, const QString &table, const QStringList &names, const QString &alias,
                       int line)
{
    QStringList columns;
    {
        auto q = context.db().prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" LIMIT 0"));
        for (int c = 0; c < q.columnCount(); ++c)
            columns << q.columnName(c);
    }
    if (columns.size() != names.size())
        raise(Messages::error(
            columns.size() > names.size() ? 8158 : 8159, 15, line,
            QStringLiteral("'%1' has %2 columns than were specified in the column list.")
                .arg(alias, columns.size() > names.size() ? QStringLiteral("more") : QStringLiteral("fewer"))));
    // Through temporary names first: a new name may be an old one of another column.
    for (int c = 0; c < columns.size(); ++c)
        context.db().exec(
            QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                .arg(table, sqliteIdentifier(columns[c]), sqliteIdentifier(QStringLiteral("kv_c%1").arg(c))));
    for (int c = 0; c < columns.size(); ++c)
        context.db().exec(
            QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                .arg(table, sqliteIdentifier(QStringLiteral("kv_c%1").arg(c)), sqliteIdentifier(names[c])));
}

const char *const kMatchedTwice =
    "The MERGE statement attempted to UPDATE or DELETE the same row more than once. This happens when a target row "
    "matches more than one source row. A MERGE statement cannot UPDATE/DELETE the same row of the target table "
    "multiple times. Refine the ON clause to ensure a target row matches at most one source row, or use the GROUP "
    "BY clause to group the source rows.";

// A row some clause took: its target row (rowid, 0 for none), its source row (kv_row, 0 for
// none) and the clause.
struct ChosenRow
{
    qint64 target;
    qint64 source;
    int clause;
};

} // namespace

// One MERGE statement: where its parts stand among the tokens, then the tables it fills as it runs.
struct MergePlan
{
    int statement = 0; // the MERGE
    int line = 0;
    int end = 0;               // the statement's end, before its semicolons
    std::optional<qint64> top; // TOP (n)
    int usingAt = -1;
    int onAt = -1;
    int outputAt = -1; // -1 without OUTPUT
    QList<int> whens;
    QList<Token> target;
    QString targetAlias;
    QString targetRows; // a condition that keeps to the target's rows (of a common table expression)
    QString sourceAlias;
    QStringList sourceColumns; // the names a derived source's alias gives its columns
    int sourceEnd = -1;        // where the source ends: its column list's "(", else ON
    int derivedClose = -1;     // the ")" of a derived source
    QList<MergeClause> clauses;
    // The copy of the source's rows (a table variable of the scope) as the actions name it:
    // "@kv_merge_n AS alias".
    QString sourceVariable;
    QList<Token> source;
    QList<ChosenRow> chosen;
    QString chosenTable; // the chosen rows as a table (target, source, clause)
    QString targetTable; // the target's SQLite table
    // With OUTPUT: the target's columns ("t.a, t.b"), and the tables of the rows each action took
    // (per chosen row the action and the source row; the target's rows before and after).
    QString targetList;
    QString outputRows;
    QString insertedRows;
    QString deletedRows;
};

namespace {

// The target, tokens [first, usingAt), without its table hints, and the name its columns are
// qualified with.
void readMergeTarget(const QList<Token> &tokens, int first, MergePlan &plan)
{
    for (int t = first; t < plan.usingAt; ++t) {
        if (tokens[t].isWord("WITH") && t + 1 < plan.usingAt && tokens[t + 1].isOperator("(")) {
            while (t < plan.usingAt && !tokens[t].isOperator(")"))
                ++t;
            continue;
        }
        if (tokens[t].isNamePart() && !tokens[t].isWord("AS"))
            plan.targetAlias = tokens[t].value();
        plan.target << tokens[t];
    }
}

// The last token of a source that calls a function at t (name ( ... ) [WITH ( ... )], as OPENJSON
// with its columns), else t.
int pastFunctionCall(const QList<Token> &tokens, int t, int onAt)
{
    int k = t;
    while (k + 2 < onAt && tokens[k + 1].isOperator(".") && tokens[k + 2].isNamePart())
        k += 2;
    if (k + 1 >= onAt || !tokens[k].isNamePart() || !tokens[k + 1].isOperator("("))
        return t;
    k = closingParenthesis(tokens, k + 1, onAt);
    if (k > 0 && k + 2 < onAt && tokens[k + 1].isWord("WITH") && tokens[k + 2].isOperator("("))
        k = closingParenthesis(tokens, k + 2, onAt);
    return k > 0 ? k : t;
}

// The declared type of the source's computed column c (named name) where it is a decimal,
// numeric or money, so that its values show its scale (declared as a table's column is: a value
// kept as its exact digits in a column of no affinity); else "".
QString computedDecimal(const QueryTranslator::Query &query, int c, const QString &name)
{
    const std::optional<ResolvedType> type =
        query.hasStar ? query.starColumnTypes.value(name.toLower()) : query.itemTypes.value(c);
    if (!type || !(type->type->column == ColumnType::Decimal || type->type->column == ColumnType::Money))
        return {};
    const QString declared = QString::fromLatin1(type->type->name) +
                             (keepsExactDigits(*type) ? QStringLiteral(" blob") : QString());
    if (type->type->column == ColumnType::Money)
        return declared;
    return declared + QStringLiteral("(%1,%2)").arg(type->xprec).arg(type->xscale);
}

// The COLLATE clause of the source's text column c (named name): the collation of the table
// column it reads as it is, the database's for a text the source computes, so that the clauses
// compare the copy's texts as they compare the source's (case aside under the default); "" for
// other columns.
QString sourceCollation(const SqliteStatement &q, const QueryTranslator::Query &query, int c, const QString &name)
{
    sqlite3_stmt *handle = q.handle();
    const char *schema = sqlite3_column_database_name(handle, c);
    const char *table = sqlite3_column_table_name(handle, c);
    const char *origin = sqlite3_column_origin_name(handle, c);
    const char *collation = nullptr;
    if (schema && table && origin &&
        sqlite3_table_column_metadata(sqlite3_db_handle(handle), schema, table, origin, nullptr, &collation, nullptr,
                                      nullptr, nullptr) == SQLITE_OK)
        return collation && qstrcmp(collation, "BINARY") != 0 ? QStringLiteral(" COLLATE ") + QString::fromUtf8(collation)
                                                              : QString();
    const std::optional<ResolvedType> type =
        query.hasStar ? query.starColumnTypes.value(name.toLower()) : query.itemTypes.value(c);
    return type && type->type && SqlTypes::isText(type->type->column) ? QStringLiteral(" COLLATE KV_CI") : QString();
}

// The column list of a table to copy the rows of query into, each column declared with the type
// of the column it comes from where it comes from one.
QString typedColumns(SqliteConnection &db, const QueryTranslator::Query &query, const QueryTranslator &translator)
{
    // The source's columns declared with the types of the columns they come from, so that the
    // actions convert a datetime, a decimal or a float as they convert one of a table (SQLite's
    // CREATE TABLE ... AS keeps only affinities). A column the source computes has no type, but
    // for a decimal's, which keeps its scale (OPENJSON's WITH columns, CAST).
    auto q = db.prepare(query.sql);
    translator.bindTo(q);
    sqlite3_stmt *statement = q.handle();
    QStringList columns;
    QSet<QString> names;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        QString name = QString::fromUtf8(sqlite3_column_name(statement, c));
        // A name twice (a join's SELECT *) is told apart as SQLite's CREATE TABLE ... AS tells it.
        for (int n = 1; names.contains(name.toLower()); ++n)
            name = QString::fromUtf8(sqlite3_column_name(statement, c)) + u':' + QString::number(n);
        names.insert(name.toLower());
        const char *declared = sqlite3_column_decltype(statement, c);
        QString type = declared ? QString::fromUtf8(declared) : computedDecimal(query, c, name);
        columns << sqliteIdentifier(name) + (type.isEmpty() ? QString() : u' ' + type) + sourceCollation(q, query, c, name);
    }
    return u'(' + columns.join(QStringLiteral(", ")) + u')';
}

// The source: a table, a table variable, a function's rows or a derived table, with its alias; a
// derived source may name its columns: (query or VALUES ...) AS alias (a, b).
void readMergeSource(const QList<Token> &tokens, MergePlan &plan)
{
    const int onAt = plan.onAt;
    plan.sourceEnd = onAt;
    int t = plan.usingAt + 1;
    if (tokens[t].isOperator("(")) {
        plan.derivedClose = closingParenthesis(tokens, t, onAt);
        t = plan.derivedClose;
    } else {
        t = pastFunctionCall(tokens, t, onAt);
    }
    for (++t; t < onAt; ++t) {
        if (!tokens[t].isOperator("("))
            continue;
        if (plan.derivedClose < 0)
            raise(Messages::notSupported(tokens[t].line, QStringLiteral("MERGE source with a column list")));
        plan.sourceEnd = t;
        for (++t; t < onAt && !tokens[t].isOperator(")"); ++t) {
            if (tokens[t].isNamePart())
                plan.sourceColumns << tokens[t].value();
        }
        break;
    }
    for (t = plan.sourceEnd - 1; t > plan.usingAt && (tokens[t].isNamePart() || isVariable(tokens[t])); --t) {
        if (!tokens[t].isWord("AS")) {
            plan.sourceAlias = tokens[t].value();
            break;
        }
    }
}

// The WHEN clauses that begin at whens, the last ending at clausesEnd.
QList<MergeClause> readMergeClauses(const QList<Token> &tokens, const QList<int> &whens, int clausesEnd)
{
    QList<MergeClause> clauses;
    for (int w = 0; w < whens.size(); ++w) {
        MergeClause c;
        c.end = w + 1 < whens.size() ? whens[w + 1] : clausesEnd;
        int t = whens[w] + 1;
        if (tokens[t].isWord("NOT")) {
            t += 2; // NOT MATCHED
            c.rows = MergeClause::Rows::NotMatchedByTarget;
            if (tokens[t].isWord("BY")) {
                if (tokens[t + 1].isWord("SOURCE"))
                    c.rows = MergeClause::Rows::NotMatchedBySource;
                t += 2;
            }
        } else {
            ++t; // MATCHED
        }
        int then = -1;
        topLevel(tokens, t, c.end, [&](int x) {
            if (!tokens[x].isWord("THEN"))
                return true;
            then = x;
            return false;
        });
        if (then < 0)
            raise(Messages::syntaxNear(tokens[c.end - 1]));
        if (tokens[t].isWord("AND")) {
            c.conditionFirst = t + 1;
            c.conditionEnd = then;
        }
        c.action = then + 1;
        clauses << c;
    }
    return clauses;
}

// The combinations of WHEN clauses the server accepts: one WHEN NOT MATCHED [BY TARGET]; at most two
// WHEN MATCHED (and two WHEN NOT MATCHED BY SOURCE), the first with a search condition, one of them
// an UPDATE and the other a DELETE. Other combinations, which the server refuses in words not
// known here, are refused by name (40517) rather than run.
void checkMergeClauses(const QList<Token> &tokens, const QList<MergeClause> &clauses, const QList<int> &whens)
{
    using Rows = MergeClause::Rows;
    for (const Rows rows : {Rows::Matched, Rows::NotMatchedByTarget, Rows::NotMatchedBySource}) {
        const QString kind = rows == Rows::Matched              ? QStringLiteral("WHEN MATCHED")
                             : rows == Rows::NotMatchedByTarget ? QStringLiteral("WHEN NOT MATCHED [BY TARGET]")
                                                                : QStringLiteral("WHEN NOT MATCHED BY SOURCE");
        const int most = rows == Rows::NotMatchedByTarget ? 1 : 2;
        QList<int> taking;
        for (int c = 0; c < clauses.size(); ++c) {
            if (clauses[c].rows == rows)
                taking << c;
        }
        QString refused;
        if (taking.size() > most)
            refused = QStringLiteral("MERGE with more than %1 %2 clause%3")
                          .arg(most == 1 ? QStringLiteral("one") : QStringLiteral("two"), kind,
                               most == 1 ? QString() : QStringLiteral("s"));
        else if (taking.size() == 2 && clauses[taking[0]].conditionFirst < 0)
            refused = QStringLiteral("MERGE with a second %1 clause after one without a search condition").arg(kind);
        else if (taking.size() == 2 && tokens[clauses[taking[0]].action].upper ==
                                           tokens[clauses[taking[1]].action].upper)
            refused = QStringLiteral("MERGE with two %1 clauses of the same action").arg(kind);
        if (!refused.isEmpty())
            raise(Messages::notSupported(tokens[whens[taking.last()]].line, refused));
    }
}

// CASE WHEN (condition) THEN clause ... ELSE -1 END over the clauses that take these rows; -1
// alone when none does. at: the token the made tokens report.
QList<Token> clauseChoice(const QList<Token> &tokens, const QList<MergeClause> &clauses, const Token &at,
                          MergeClause::Rows rows)
{
    QList<Token> choice{madeToken(at, TokenKind::Word, QStringLiteral("CASE"))};
    for (int c = 0; c < clauses.size(); ++c) {
        if (clauses[c].rows != rows)
            continue;
        choice << madeToken(at, TokenKind::Word, QStringLiteral("WHEN"));
        if (clauses[c].conditionFirst >= 0)
            choice << madeToken(at, TokenKind::Operator, QStringLiteral("("))
                   << tokens.mid(clauses[c].conditionFirst, clauses[c].conditionEnd - clauses[c].conditionFirst)
                   << madeToken(at, TokenKind::Operator, QStringLiteral(")"));
        else
            choice << madeToken(at, TokenKind::Integer, QStringLiteral("1"))
                   << madeToken(at, TokenKind::Operator, QStringLiteral("="))
                   << madeToken(at, TokenKind::Integer, QStringLiteral("1"));
        choice << madeToken(at, TokenKind::Word, QStringLiteral("THEN"))
               << madeToken(at, TokenKind::Integer, QString::number(c));
    }
    const QList<Token> none{madeToken(at, TokenKind::Operator, QStringLiteral("-")),
                            madeToken(at, TokenKind::Integer, QStringLiteral("1"))};
    if (choice.size() == 1)
        return none;
    choice << madeToken(at, TokenKind::Word, QStringLiteral("ELSE")) << none
           << madeToken(at, TokenKind::Word, QStringLiteral("END"));
    return choice;
}

// The target or source rows (column "target" or "source") the clause took, as a subquery.
QString takenRows(const MergePlan &plan, const QString &column, int clause)
{
    return QStringLiteral("(SELECT %1 FROM ").arg(column) + plan.chosenTable +
           QStringLiteral(" WHERE clause = %1)").arg(clause);
}

// Where the list of the OUTPUT clause at output ends: at its INTO, else at the statement's end.
int mergeOutputListEnd(const QList<Token> &tokens, int output, int end)
{
    int listEnd = end;
    topLevel(tokens, output + 1, end, [&](int t) {
        if (!tokens[t].isWord("INTO"))
            return true;
        listEnd = t;
        return false;
    });
    return listEnd;
}

// A second OUTPUT clause after one with INTO (OUTPUT ... INTO t OUTPUT ...), which sends the rows
// too: its OUTPUT word, else end.
int mergeSecondOutput(const QList<Token> &tokens, int output, int end)
{
    int second = end;
    topLevel(tokens, mergeOutputListEnd(tokens, output, end), end, [&](int t) {
        if (!tokens[t].isWord("OUTPUT"))
            return true;
        second = t;
        return false;
    });
    return second;
}

// The ON condition compares the target's columns with the source's as written: two columns of
// different collations are 468 there, before any row is read. The condition is read here over the
// source as the statement names it, where each column's collation is declared (the copy's texts
// compare by it, but a computed text's there is the database's); any other error is left to the
// statement (a common table expression is not in these tokens).
void checkOnCollations(ExecutionContext &context, const Variables *variables, const QList<Token> &tokens,
                       const MergePlan &plan)
{
    const Token &at = tokens[plan.usingAt];
    QList<Token> select{madeToken(at, TokenKind::Word, QStringLiteral("SELECT")),
                        madeToken(at, TokenKind::Integer, QStringLiteral("1")),
                        madeToken(at, TokenKind::Word, QStringLiteral("FROM"))};
    select << plan.target << madeToken(at, TokenKind::Word, QStringLiteral("JOIN"))
           << tokens.mid(plan.usingAt + 1, plan.whens.first() - plan.usingAt - 1);
    try {
        QueryTranslator(context, select, variables).translateSelect(0, int(select.size()));
    } catch (const ServerError &e) {
        if (e.message().number == 468)
            throw;
    }
}

} // namespace

bool BatchExecutor::runMerge(const Statement &s, BatchResult &result)
{
    // MERGE [INTO] target [AS alias] USING source [AS alias] ON condition WHEN ... ;
    // The source's rows are copied first; then each target and source row is given the first
    // clause that takes it, and each clause's action runs as one statement over its rows.
    if (!m_tokens[s.first].isWord("MERGE"))
        return false;
    checkSingleColumnSubqueries(m_tokens, s.first, s.end);
    checkSequenceUses(m_tokens, s.first, s.end);
    MergePlan plan = readMerge(s);
    checkOnCollations(m_context, m_variables, m_tokens, plan);
    copyMergeSource(plan);
    chooseMergeRows(plan);

    // The actions, one statement per clause over the rows it took.
    WriteTransaction tx(m_context.db());
    keepChosenRows(plan);
    prepareMergeOutput(plan);
    qint64 changed = 0;
    for (int c = 0; c < plan.clauses.size(); ++c)
        changed += runMergeAction(plan, c, result);
    const int second = plan.outputAt >= 0 ? mergeSecondOutput(m_tokens, plan.outputAt, plan.end) : plan.end;
    if (plan.outputAt >= 0)
        runMergeOutput(s.first, plan.outputAt, second, plan.sourceVariable, plan.sourceAlias, result);
    if (second < plan.end)
        runMergeOutput(s.first, second, plan.end, plan.sourceVariable, plan.sourceAlias, result);
    tx.commit();
    // OUTPUT rows sent to the client carry the statement's count themselves.
    const int lastOutput = second < plan.end ? second : plan.outputAt;
    if (plan.outputAt >= 0 && mergeOutputListEnd(m_tokens, lastOutput, plan.end) == plan.end)
        m_context.rowCount = changed;
    else
        reportRowCount(changed, result);
    return true;
}

MergePlan BatchExecutor::readMerge(const Statement &s)
{
    MergePlan plan;
    plan.statement = s.first;
    plan.line = m_tokens[s.first].line;
    int end = s.end;
    while (end > s.first + 1 && m_tokens[end - 1].isOperator(";"))
        --end;
    plan.end = end;
    int k = s.first + 1;
    // TOP (n) takes n of the rows the clauses chose, in no particular order, after the join.
    if (m_tokens[k].isWord("TOP")) {
        const int close =
            k + 1 < end && m_tokens[k + 1].isOperator("(") ? closingParenthesis(m_tokens, k + 1, end) : -1;
        if (close < 0)
            raise(Messages::syntaxNear(m_tokens[k + 1 < end ? k + 1 : k]));
        if (close + 1 < end && m_tokens[close + 1].isWord("PERCENT"))
            raise(Messages::notSupported(m_tokens[close + 1].line, QStringLiteral("MERGE TOP ... PERCENT")));
        plan.top = evaluate(k + 2, close).toLongLong();
        k = close + 1;
    }
    if (m_tokens[k].isWord("INTO"))
        ++k;
    topLevel(m_tokens, k, end, [&](int t) {
        if (plan.usingAt < 0 && m_tokens[t].isWord("USING"))
            plan.usingAt = t;
        else if (plan.usingAt >= 0 && plan.onAt < 0 && m_tokens[t].isWord("ON"))
            plan.onAt = t;
        else if (plan.onAt >= 0 && plan.outputAt < 0 && m_tokens[t].isWord("WHEN"))
            plan.whens << t;
        else if (plan.onAt >= 0 && plan.outputAt < 0 && m_tokens[t].isWord("OUTPUT"))
            plan.outputAt = t;
        return true;
    });
    if (plan.usingAt < 0 || plan.onAt < 0 || plan.whens.isEmpty())
        raise(Messages::syntaxNear(m_tokens[end - 1]));
    readMergeTarget(m_tokens, k, plan);
    readMergeSource(m_tokens, plan);
    plan.clauses = readMergeClauses(m_tokens, plan.whens, plan.outputAt >= 0 ? plan.outputAt : end);
    checkMergeClauses(m_tokens, plan.clauses, plan.whens);
    mergeCommonTable(s, k, plan);
    return plan;
}

void BatchExecutor::mergeCommonTable(const Statement &s, int targetAt, MergePlan &plan)
{
    // A common table expression as the target: its table under the expression's name (or the
    // alias), the rows limited to the expression's.
    const auto cte = commonTableMergeTarget(s, targetAt, plan.usingAt);
    if (!cte)
        return;
    QList<Token> target = cte->table;
    if (plan.target.size() == 1)
        target << madeKeyword(plan.target.first(), QStringLiteral("AS")) << plan.target.first();
    else
        target << plan.target.mid(1);
    plan.target = target;
    plan.targetRows = sqliteIdentifier(plan.targetAlias) + u'.' + cte->rows;
    // Without a column list an INSERT writes the expression's columns, which need not be the table's.
    for (const MergeClause &c : std::as_const(plan.clauses)) {
        if (!cte->allColumns && m_tokens[c.action].isWord("INSERT") && !m_tokens[c.action + 1].isOperator("("))
            raise(Messages::notSupported(m_tokens[c.action].line,
                                         QStringLiteral("MERGE ... INSERT without a column list of a common table "
                                                        "expression")));
    }
}

void BatchExecutor::copyMergeSource(MergePlan &plan)
{
    // The source's rows, in a table variable of the scope.
    const Token &at = m_tokens[plan.usingAt];
    plan.sourceVariable = QStringLiteral("@kv_merge_%1").arg(plan.statement);
    QString sourceTable = m_variables->table(plan.sourceVariable);
    if (sourceTable.isEmpty()) {
        sourceTable = TempTables::variableTable(m_context, plan.sourceVariable);
        m_variables->declareTable(plan.sourceVariable, sourceTable, -100000 - plan.statement, plan.line);
    }
    QList<Token> select;
    select << madeToken(at, TokenKind::Word, QStringLiteral("SELECT"))
           << madeToken(at, TokenKind::Operator, QStringLiteral("*"))
           << madeToken(at, TokenKind::Word, QStringLiteral("FROM"))
           << m_tokens.mid(plan.usingAt + 1, plan.onAt - plan.usingAt - 1);
    QueryTranslator translator(m_context, select, m_variables);
    // The decimal columns a function or a derived table computes keep their scales (their values
    // are no table's; a VALUES list's column takes the type of all its rows); "*" reads them by
    // name, as SELECT INTO does.
    translator.typeItems();
    const QueryTranslator::Query query = translator.translateSelect(0, int(select.size()));
    const QString &sql = query.sql;
    m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + sourceTable);
    m_context.db().exec(QStringLiteral("CREATE TABLE ") + sourceTable +
                        typedColumns(m_context.db(), query, translator));
    auto copy = m_context.db().prepare(QStringLiteral("INSERT INTO ") + sourceTable + u' ' + sql);
    translator.bindTo(copy);
    copy.run();
    if (!plan.sourceColumns.isEmpty())
        nameSourceColumns(m_context, sourceTable, plan.sourceColumns, plan.sourceAlias, m_tokens[plan.sourceEnd].line);
    // SQLite's UPDATE ... FROM does not see the rowids of its FROM tables: the source's rows
    // carry their number as a column.
    m_context.db().exec(QStringLiteral("ALTER TABLE ") + sourceTable + QStringLiteral(" ADD COLUMN kv_row INTEGER"));
    m_context.db().exec(QStringLiteral("UPDATE ") + sourceTable + QStringLiteral(" SET kv_row = rowid"));
    plan.source = {madeToken(at, TokenKind::Variable, plan.sourceVariable),
                   madeToken(at, TokenKind::Word, QStringLiteral("AS")),
                   madeToken(at, TokenKind::Word, plan.sourceAlias)};
}

QList<QVariantList> BatchExecutor::mergeRows(const QString &rowids, const QList<Token> &choice,
                                             const QList<Token> &from, const QString &where)
{
    // SELECT rowids, the clause chosen FROM ...: the rowids are SQLite's, named past the translator.
    QueryTranslator translator(m_context, choice, m_variables);
    const QString choiceSql = translator.translateExpression(0, int(choice.size()));
    QueryTranslator fromTranslator(m_context, from, m_variables);
    const QString fromSql = fromTranslator.translateExpression(0, int(from.size()));
    auto q = m_context.db().prepare(QStringLiteral("SELECT ") + rowids + QStringLiteral(", ") + choiceSql + u' ' +
                                    fromSql + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    translator.bindTo(q);
    fromTranslator.bindTo(q);
    return readResultSet(q, {}).rows;
}

void BatchExecutor::chooseMergeRows(MergePlan &plan)
{
    // (target row, source row, clause) for every row some clause takes: first the pairs the ON
    // condition joins, then the rows of either side it left alone.
    const Token &at = m_tokens[plan.usingAt];
    const QString ta = sqliteIdentifier(plan.targetAlias);
    const QString sa = sqliteIdentifier(plan.sourceAlias);
    const Token fromWord = madeToken(at, TokenKind::Word, QStringLiteral("FROM"));
    QSet<qint64> matchedTargets;
    QSet<qint64> matchedSources;
    {
        QList<Token> from{fromWord};
        from << plan.target << madeToken(at, TokenKind::Word, QStringLiteral("JOIN")) << plan.source
             << m_tokens.mid(plan.onAt, plan.whens.first() - plan.onAt);
        QSet<qint64> updated;
        for (const QVariantList &row :
             mergeRows(ta + QStringLiteral(".rowid, ") + sa + QStringLiteral(".kv_row"),
                       clauseChoice(m_tokens, plan.clauses, at, MergeClause::Rows::Matched), from, plan.targetRows)) {
            matchedTargets.insert(row[0].toLongLong());
            matchedSources.insert(row[1].toLongLong());
            if (row[2].toInt() < 0)
                continue;
            if (updated.contains(row[0].toLongLong()))
                raise(Messages::error(8672, 16, plan.line, QString::fromLatin1(kMatchedTwice)));
            updated.insert(row[0].toLongLong());
            plan.chosen << ChosenRow{row[0].toLongLong(), row[1].toLongLong(), row[2].toInt()};
        }
    }
    for (const auto rows : {MergeClause::Rows::NotMatchedByTarget, MergeClause::Rows::NotMatchedBySource}) {
        if (std::none_of(plan.clauses.cbegin(), plan.clauses.cend(),
                         [&](const MergeClause &c) { return c.rows == rows; }))
            continue;
        const bool bySource = rows == MergeClause::Rows::NotMatchedBySource;
        QList<Token> from{fromWord};
        from << (bySource ? plan.target : plan.source);
        for (const QVariantList &row :
             mergeRows(bySource ? ta + QStringLiteral(".rowid") : sa + QStringLiteral(".kv_row"),
                       clauseChoice(m_tokens, plan.clauses, at, rows), from, bySource ? plan.targetRows : QString())) {
            const qint64 id = row[0].toLongLong();
            if (row[1].toInt() < 0 || (bySource ? matchedTargets : matchedSources).contains(id))
                continue;
            plan.chosen << ChosenRow{bySource ? id : 0, bySource ? 0 : id, row[1].toInt()};
        }
    }
    if (plan.top && plan.chosen.size() > *plan.top)
        plan.chosen.resize(qMax<qint64>(*plan.top, 0));
}

void BatchExecutor::keepChosenRows(MergePlan &plan)
{
    plan.chosenTable = TempTables::variableTable(m_context, QStringLiteral("@kv_merge_rows"));
    m_context.db().exec(QStringLiteral("CREATE TABLE ") + plan.chosenTable +
                        QStringLiteral(" (target INTEGER, source INTEGER, clause INTEGER)"));
    m_context.scratchTables << plan.chosenTable; // dropped when the statement ends
    auto insert = m_context.db().prepare(QStringLiteral("INSERT INTO ") + plan.chosenTable +
                                         QStringLiteral(" VALUES (?1, ?2, ?3)"));
    for (const ChosenRow &c : std::as_const(plan.chosen)) {
        insert.bind(1, c.target).bind(2, c.source).bind(3, qint64(c.clause));
        insert.run();
        insert.reset();
    }
}

QString BatchExecutor::mergeScratchTable(const QString &variable, int declaredAt, int line, const QString &definition)
{
    QString table = m_variables->table(variable);
    if (table.isEmpty()) {
        table = TempTables::variableTable(m_context, variable);
        m_variables->declareTable(variable, table, declaredAt, line);
    }
    m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    m_context.db().exec(QStringLiteral("CREATE TABLE ") + table + u' ' + definition);
    return table;
}

void BatchExecutor::prepareMergeOutput(MergePlan &plan)
{
    // OUTPUT reads the rows each action took from tables of its own: per chosen row (its number
    // in chosenTable) the action, the row's values before (deleted) and after (inserted), and the
    // source row.
    {
        QueryTranslator targetTranslator(m_context, plan.target, m_variables);
        int t = 0;
        plan.targetTable = targetTranslator.userTable(t, int(plan.target.size())).section(QStringLiteral(" AS "), 0, 0);
    }
    if (plan.outputAt < 0)
        return;
    // The rows' tables declare the target's column types, by which the list's expressions over
    // inserted.* and deleted.* are typed (a decimal's scale, money's).
    QStringList targetColumns;
    QStringList definitions;
    {
        auto q =
            m_context.db().prepare(QStringLiteral("SELECT * FROM ") + plan.targetTable + QStringLiteral(" LIMIT 0"));
        for (int c = 0; c < q.columnCount(); ++c) {
            targetColumns << sqliteIdentifier(q.columnName(c));
            definitions << targetColumns.last() + u' ' + q.columnDeclType(c);
        }
    }
    plan.targetList = QStringLiteral("t.") + targetColumns.join(QStringLiteral(", t."));
    const int statement = plan.statement;
    const QString rowsLike = u'(' + definitions.join(QStringLiteral(", ")) + QStringLiteral(", kv_n INTEGER)");
    plan.outputRows = mergeScratchTable(QStringLiteral("@kv_merge_output_%1").arg(statement), -200000 - statement,
                                        plan.line, QStringLiteral("(kv_n INTEGER, kv_action TEXT, kv_source INTEGER)"));
    plan.insertedRows = mergeScratchTable(QStringLiteral("@kv_merge_inserted_%1").arg(statement), -300000 - statement,
                                          plan.line, rowsLike);
    plan.deletedRows = mergeScratchTable(QStringLiteral("@kv_merge_deleted_%1").arg(statement), -400000 - statement,
                                         plan.line, rowsLike);
}

void BatchExecutor::keepMergeTargetRows(const MergePlan &plan, const QString &rowsTable, int clause)
{
    // The target's rows the clause took, as they are now, into rowsTable.
    m_context.db().exec(
        QStringLiteral("INSERT INTO %1 SELECT %2, ch.rowid FROM %3 AS ch JOIN %4 AS t ON t.rowid = "
                       "ch.target WHERE ch.clause = %5")
            .arg(rowsTable, plan.targetList, plan.chosenTable, plan.targetTable, QString::number(clause)));
}

qint64 BatchExecutor::runMergeAction(const MergePlan &plan, int c, BatchResult &result)
{
    const Token &verb = m_tokens[plan.clauses[c].action];
    const bool output = plan.outputAt >= 0;
    QueryTranslator targetTranslator(m_context, plan.target, m_variables);
    int t = 0;
    const QString targetSql = targetTranslator.userTable(t, int(plan.target.size()));
    qint64 lastRow = 0;
    if (output) {
        auto actions =
            m_context.db().prepare(QStringLiteral("INSERT INTO %1 SELECT rowid, ?1, source FROM %2 WHERE clause = ?2")
                                       .arg(plan.outputRows, plan.chosenTable));
        actions.bind(1, verb.upper).bind(2, qint64(c));
        actions.run();
        if (!verb.isWord("INSERT")) {
            keepMergeTargetRows(plan, plan.deletedRows, c);
        } else {
            auto q = m_context.db().prepare(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM ") + plan.targetTable);
            lastRow = q.step() ? q.integer(0) : 0;
        }
    }
    QList<Token> tokens;
    std::optional<QueryTranslator> translator;
    const QString sql = mergeActionSql(plan, c, targetSql, tokens, translator);
    // Each action is a statement of its own for the triggers: they fire once per action.
    WriteTransaction step(m_context.db());
    StatementTriggers triggers(m_context, sql, plan.line);
    auto q = m_context.db().prepare(sql);
    if (translator)
        translator->bindTo(q);
    q.run();
    const qint64 rows = m_context.db().changes();
    // SCOPE_IDENTITY() and @@IDENTITY answer the last row the INSERT gave, before triggers add theirs.
    if (verb.isWord("INSERT") && rows > 0) {
        const QString table = targetSql.section(QStringLiteral(" AS "), 0, 0);
        noteIdentity(table, identityOfTarget(m_context.db(), table));
    }
    if (output && verb.isWord("UPDATE")) {
        keepMergeTargetRows(plan, plan.insertedRows, c);
    } else if (output && verb.isWord("INSERT")) {
        // The new rows follow the last one, in the order of their source rows.
        m_context.db().exec(
            QStringLiteral("INSERT INTO %1 SELECT %2, ch.kv_n FROM (SELECT *, row_number() OVER (ORDER BY rowid) AS "
                           "kv_rn FROM %3 WHERE rowid > %4) AS t JOIN (SELECT rowid AS kv_n, row_number() OVER "
                           "(ORDER BY source) AS kv_rn FROM %5 WHERE clause = %6) AS ch ON ch.kv_rn = t.kv_rn")
                .arg(plan.insertedRows, plan.targetList, plan.targetTable, QString::number(lastRow), plan.chosenTable,
                     QString::number(c)));
    }
    const qint64 changed = triggers.fire(rows, result);
    step.commit();
    return changed;
}

QString BatchExecutor::mergeActionSql(const MergePlan &plan, int c, const QString &targetSql, QList<Token> &tokens,
                                      std::optional<QueryTranslator> &translator)
{
    const Token &verb = m_tokens[plan.clauses[c].action];
    if (verb.isWord("DELETE"))
        return QStringLiteral("DELETE FROM ") + targetSql + QStringLiteral(" WHERE ") +
               sqliteIdentifier(plan.targetAlias) + QStringLiteral(".rowid IN ") +
               takenRows(plan, QStringLiteral("target"), c);
    if (verb.isWord("UPDATE"))
        return mergeUpdateSql(plan, c, targetSql, tokens, translator);
    return mergeInsertSql(plan, c, targetSql, tokens, translator);
}

QString BatchExecutor::mergeUpdateSql(const MergePlan &plan, int c, const QString &targetSql, QList<Token> &tokens,
                                      std::optional<QueryTranslator> &translator)
{
    const MergeClause &clause = plan.clauses[c];
    // UPDATE target SET column = value, ...: the columns unqualified, as SQLite's SET names them.
    // The target's words are not written: they tell the translator where the source's columns are.
    tokens << madeToken(m_tokens[plan.usingAt], TokenKind::Word, QStringLiteral("UPDATE")) << plan.target;
    const int set = int(tokens.size());
    // Only a comma outside parentheses starts the next assignment: ISNULL(s.a, t.a) keeps its names.
    // A compound one (a += v) is written a = t.a + (v), t the target's alias.
    bool compound = false;
    for (int x = clause.action + 1, depth = 0; x < clause.end; ++x) {
        const bool assignmentStart =
            x == clause.action + 2 || (x > clause.action + 2 && depth == 0 && m_tokens[x - 1].isOperator(","));
        if (compound && depth == 0 && m_tokens[x].isOperator(",")) {
            tokens << madeToken(m_tokens[x], TokenKind::Operator, QStringLiteral(")"));
            compound = false;
        }
        depth += m_tokens[x].isOperator("(") ? 1 : m_tokens[x].isOperator(")") ? -1 : 0;
        if (assignmentStart && x + 2 < clause.end && m_tokens[x + 1].isOperator(".") && m_tokens[x + 2].isNamePart())
            x += 2;
        tokens << m_tokens[x];
        if (assignmentStart && x + 1 < clause.end && m_tokens[x + 1].isAssignment() && m_tokens[x + 1].text != u"=") {
            const Token &op = m_tokens[x + 1];
            const QString alias = u'[' + QString(plan.targetAlias).replace(u']', QStringLiteral("]]")) + u']';
            tokens << madeToken(op, TokenKind::Operator, QStringLiteral("="))
                   << madeToken(op, TokenKind::QuotedName, alias) << madeToken(op, TokenKind::Operator, QStringLiteral("."))
                   << m_tokens[x] << madeToken(op, TokenKind::Operator, op.text.left(op.text.size() - 1))
                   << madeToken(op, TokenKind::Operator, QStringLiteral("("));
            compound = true;
            ++x;
        }
    }
    if (compound)
        tokens << madeToken(m_tokens[clause.end - 1], TokenKind::Operator, QStringLiteral(")"));
    const bool matched = clause.rows == MergeClause::Rows::Matched;
    if (matched)
        tokens << madeToken(m_tokens[plan.usingAt], TokenKind::Word, QStringLiteral("FROM")) << plan.source;
    translator.emplace(m_context, tokens, m_variables);
    translator->assignsInto(targetSql);
    const QString sql =
        QStringLiteral("UPDATE ") + targetSql + u' ' + translator->translateExpression(set, int(tokens.size()));
    const QString ta = sqliteIdentifier(plan.targetAlias);
    if (matched)
        return sql + QStringLiteral(", %1 AS kv_chosen WHERE kv_chosen.clause = %2 AND %3.rowid = kv_chosen.target AND "
                                    "%4.kv_row = kv_chosen.source")
                         .arg(plan.chosenTable)
                         .arg(c)
                         .arg(ta, sqliteIdentifier(plan.sourceAlias));
    return sql + QStringLiteral(" WHERE ") + ta + QStringLiteral(".rowid IN ") +
           takenRows(plan, QStringLiteral("target"), c);
}

QString BatchExecutor::mergeInsertSql(const MergePlan &plan, int c, const QString &targetSql, QList<Token> &tokens,
                                      std::optional<QueryTranslator> &translator)
{
    // INSERT [(columns)] VALUES (values): the values selected from the source rows taken.
    const MergeClause &clause = plan.clauses[c];
    int x = clause.action + 1;
    QStringList columns;
    QStringList listed;
    if (m_tokens[x].isOperator("(")) {
        for (++x; x < clause.end && !m_tokens[x].isOperator(")"); ++x) {
            if (m_tokens[x].isNamePart()) {
                listed << m_tokens[x].value();
                columns << sqliteIdentifier(m_tokens[x].value());
            }
        }
        ++x;
    }
    if (!m_tokens[x].isWord("VALUES"))
        raise(Messages::notSupported(m_tokens[x].line, QStringLiteral("MERGE ... INSERT DEFAULT VALUES")));
    int close = clause.end - 1;
    while (close > x && !m_tokens[close].isOperator(")"))
        --close;
    const Token &at = m_tokens[plan.usingAt];
    tokens << madeToken(at, TokenKind::Word, QStringLiteral("SELECT")) << m_tokens.mid(x + 2, close - x - 2)
           << madeToken(at, TokenKind::Word, QStringLiteral("FROM")) << plan.source;
    const QString sa = sqliteIdentifier(plan.sourceAlias);
    const QString into =
        QStringLiteral("INSERT INTO ") + targetSql.section(QStringLiteral(" AS "), 0, 0) +
        (columns.isEmpty() ? QString() : QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')');
    const QString taken = takenRows(plan, QStringLiteral("source"), c);
    // Values written into texts or integers convert as an INSERT's do: the rows are read again
    // with their source row's number as the last item, which chooses and orders them.
    translator.emplace(m_context, tokens, m_variables);
    QueryTranslator::SourceTypes types = translator->targetColumnTypes(targetSql, listed);
    types << std::nullopt;
    const int valuesEnd = int(tokens.size() - plan.source.size()) - 1;
    const QList<Token> rowNumber = {madeToken(at, TokenKind::Operator, QStringLiteral(",")),
                                    madeToken(at, TokenKind::Word, plan.sourceAlias),
                                    madeToken(at, TokenKind::Operator, QStringLiteral(".")),
                                    madeToken(at, TokenKind::Word, QStringLiteral("kv_row"))};
    for (qsizetype k = rowNumber.size() - 1; k >= 0; --k)
        tokens.insert(valuesEnd, rowNumber[k]);
    translator.emplace(m_context, tokens, m_variables);
    if (const std::optional<QString> rows = translator->insertedQuery(0, int(tokens.size()), types)) {
        const QString row = QStringLiteral("c%1").arg(types.size() - 1);
        QStringList items;
        for (qsizetype v = 0; v + 1 < types.size(); ++v)
            items << QStringLiteral("c%1").arg(v);
        return into + QStringLiteral(" SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") +
               *rows + QStringLiteral(") WHERE ") + row + QStringLiteral(" IN ") + taken +
               QStringLiteral(" ORDER BY ") + row;
    }
    tokens.remove(valuesEnd, rowNumber.size());
    translator.emplace(m_context, tokens, m_variables);
    return into + u' ' + translator->translateSelect(0, int(tokens.size())).sql + QStringLiteral(" WHERE ") + sa +
           QStringLiteral(".kv_row IN ") + taken + QStringLiteral(" ORDER BY ") + sa + QStringLiteral(".kv_row");
}

} // namespace localdb

namespace localdb {

namespace {

// A word made at the place of at; the grammar reads these tokens again, so keywords keep their
// reserved mark.
Token outputWord(const Token &at, const QString &text)
{
    Token t = madeToken(at, TokenKind::Word, text);
    t.reserved = tsql::isReservedKeyword(t.upper.toStdString());
    return t;
}

Token outputOperator(const Token &at, const char *text)
{
    return madeToken(at, TokenKind::Operator, QString::fromLatin1(text));
}

// LEFT JOIN variable AS alias ON alias.column = kv_out.outColumn
void joinOutputRows(QList<Token> &select, const Token &at, const QString &variable, const QString &alias,
                    const char *column, const char *outColumn)
{
    select << outputWord(at, QStringLiteral("LEFT")) << outputWord(at, QStringLiteral("JOIN"))
           << madeToken(at, TokenKind::Variable, variable) << outputWord(at, QStringLiteral("AS"))
           << outputWord(at, alias) << outputWord(at, QStringLiteral("ON")) << outputWord(at, alias)
           << outputOperator(at, ".") << outputWord(at, QString::fromLatin1(column)) << outputOperator(at, "=")
           << outputWord(at, QStringLiteral("kv_out")) << outputOperator(at, ".")
           << outputWord(at, QString::fromLatin1(outColumn));
}

} // namespace

void BatchExecutor::runMergeOutput(int statement, int output, int end, const QString &sourceVariable,
                                   const QString &sourceAlias, BatchResult &result)
{
    // OUTPUT list [INTO target [(columns)]]: the list selected from the rows runMerge kept, with
    // $action the action's name and inserted.* / deleted.* / source.* the columns of their rows.
    const int listEnd = mergeOutputListEnd(m_tokens, output, end);
    const Token &at = m_tokens[output];
    const QString outputVariable = QStringLiteral("@kv_merge_output_%1").arg(statement);
    const QString insertedVariable = QStringLiteral("@kv_merge_inserted_%1").arg(statement);
    const QString deletedVariable = QStringLiteral("@kv_merge_deleted_%1").arg(statement);

    QList<Token> select;
    if (listEnd < end)
        select << outputWord(at, QStringLiteral("INSERT")) << m_tokens.mid(listEnd, end - listEnd);
    select << outputWord(at, QStringLiteral("SELECT"))
           << mergeOutputItems(output + 1, listEnd, {insertedVariable, deletedVariable, sourceVariable})
           << outputWord(at, QStringLiteral("FROM")) << madeToken(at, TokenKind::Variable, outputVariable)
           << outputWord(at, QStringLiteral("AS")) << outputWord(at, QStringLiteral("kv_out"));
    joinOutputRows(select, at, insertedVariable, QStringLiteral("inserted"), "kv_n", "kv_n");
    joinOutputRows(select, at, deletedVariable, QStringLiteral("deleted"), "kv_n", "kv_n");
    joinOutputRows(select, at, sourceVariable, sourceAlias, "kv_row", "kv_source");
    select << outputWord(at, QStringLiteral("ORDER")) << outputWord(at, QStringLiteral("BY"))
           << outputWord(at, QStringLiteral("kv_out")) << outputOperator(at, ".")
           << outputWord(at, QStringLiteral("kv_n"));
    runOutputSelect(std::move(select), result);
}

QList<Token> BatchExecutor::mergeOutputItems(int from, int to, const MergeOutputRows &rows)
{
    const Token &at = m_tokens[from - 1];
    QList<Token> items;
    for (int k = from; k < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isWord("$ACTION")) {
            items << outputWord(at, QStringLiteral("kv_out")) << outputOperator(at, ".")
                  << outputWord(at, QStringLiteral("kv_action"));
            const bool named = k + 1 < to && !m_tokens[k + 1].isOperator(",");
            if (!named)
                items << outputWord(at, QStringLiteral("AS"))
                      << madeToken(at, TokenKind::QuotedName, QStringLiteral("[$action]"));
            continue;
        }
        // name.*: the columns of the row it names, without the engine's own.
        if (t.isNamePart() && k + 2 < to && m_tokens[k + 1].isOperator(".") && m_tokens[k + 2].isOperator("*")) {
            const QString name = t.value();
            const QString variable = name.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0  ? rows.inserted
                                     : name.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0 ? rows.deleted
                                                                                                        : rows.source;
            const QStringList names = mergeRowColumns(variable);
            for (int c = 0; c < names.size(); ++c) {
                if (c > 0)
                    items << outputOperator(at, ",");
                items << t << outputOperator(at, ".")
                      << madeToken(at, TokenKind::QuotedName,
                                   u'[' + QString(names[c]).replace(u']', QStringLiteral("]]")) + u']');
            }
            k += 2;
            continue;
        }
        items << t;
    }
    return items;
}

QStringList BatchExecutor::mergeRowColumns(const QString &variable)
{
    QStringList names;
    auto q = m_context.db().prepare(QStringLiteral("SELECT * FROM ") + m_variables->table(variable) +
                                    QStringLiteral(" LIMIT 0"));
    for (int c = 0; c < q.columnCount(); ++c) {
        if (!q.columnName(c).startsWith(QLatin1String("kv_")))
            names << q.columnName(c);
    }
    return names;
}

} // namespace localdb
