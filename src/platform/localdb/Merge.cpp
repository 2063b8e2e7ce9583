// MERGE of BatchExecutor.

#include "platform/localdb/BatchExecutor.h"

#include "platform/localdb/ExecutionContext.h"
#include "platform/localdb/Messages.h"
#include "platform/localdb/QueryResult.h"
#include "platform/localdb/QueryTranslator.h"
#include "platform/localdb/SqliteConnection.h"
#include "platform/localdb/SqliteQuoting.h"
#include "platform/localdb/SyntheticTokens.h"
#include "platform/localdb/TempTables.h"
#include "platform/localdb/Triggers.h"
#include "platform/localdb/WriteTransaction.h"

#include <QSet>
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

// Tokens [first, end) at the top level: outside parentheses and CASE ... END.
template <typename Visit> void topLevel(const QList<Token> &tokens, int first, int end, Visit visit)
{
    int depth = 0;
    int cases = 0;
    for (int k = first; k < end; ++k) {
        const Token &t = tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (t.isWord("CASE"))
            ++cases;
        else if (t.isWord("END") && cases > 0)
            --cases;
        else if (depth == 0 && cases == 0 && !visit(k))
            return;
    }
}

const char *const kMatchedTwice =
    "The MERGE statement attempted to UPDATE or DELETE the same row more than once. This happens when a target row "
    "matches more than one source row. A MERGE statement cannot UPDATE/DELETE the same row of the target table "
    "multiple times. Refine the ON clause to ensure a target row matches at most one source row, or use the GROUP "
    "BY clause to group the source rows.";

} // namespace

bool BatchExecutor::runMerge(const Statement &s, BatchResult &result)
{
    // MERGE [INTO] target [AS alias] USING source [AS alias] ON condition WHEN ... ;
    // The source's rows are copied first; then each target and source row is given the first
    // clause that takes it, and each clause's action runs as one statement over its rows.
    if (!m_tokens[s.first].isWord("MERGE"))
        return false;
    const int line = m_tokens[s.first].line;
    int end = s.end;
    while (end > s.first + 1 && m_tokens[end - 1].isOperator(";"))
        --end;
    int k = s.first + 1;
    if (m_tokens[k].isWord("TOP"))
        raise(Messages::notSupported(line, QStringLiteral("MERGE TOP")));
    if (m_tokens[k].isWord("INTO"))
        ++k;
    int usingAt = -1;
    int onAt = -1;
    QList<int> whens;
    topLevel(m_tokens, k, end, [&](int t) {
        if (usingAt < 0 && m_tokens[t].isWord("USING"))
            usingAt = t;
        else if (usingAt >= 0 && onAt < 0 && m_tokens[t].isWord("ON"))
            onAt = t;
        else if (onAt >= 0 && m_tokens[t].isWord("WHEN"))
            whens << t;
        else if (onAt >= 0 && m_tokens[t].isWord("OUTPUT"))
            raise(Messages::notSupported(m_tokens[t].line, QStringLiteral("OUTPUT clause of MERGE")));
        return true;
    });
    if (usingAt < 0 || onAt < 0 || whens.isEmpty())
        raise(Messages::syntaxNear(m_tokens[end - 1]));

    // The target without its table hints, and the name its columns are qualified with.
    QList<Token> target;
    QString targetAlias;
    for (int t = k; t < usingAt; ++t) {
        if (m_tokens[t].isWord("WITH") && t + 1 < usingAt && m_tokens[t + 1].isOperator("(")) {
            while (t < usingAt && !m_tokens[t].isOperator(")"))
                ++t;
            continue;
        }
        if (m_tokens[t].isNamePart() && !m_tokens[t].isWord("AS"))
            targetAlias = m_tokens[t].value();
        target << m_tokens[t];
    }
    // The source: a table, a table variable or a derived table, with its alias.
    QString sourceAlias;
    {
        int t = usingAt + 1;
        if (m_tokens[t].isOperator("(")) {
            for (int depth = 0; t < onAt; ++t) {
                if (m_tokens[t].isOperator("("))
                    ++depth;
                else if (m_tokens[t].isOperator(")") && --depth == 0)
                    break;
            }
        }
        for (++t; t < onAt; ++t) {
            if (m_tokens[t].isOperator("("))
                raise(Messages::notSupported(m_tokens[t].line, QStringLiteral("MERGE source with a column list")));
        }
        for (t = onAt - 1; t > usingAt && (m_tokens[t].isNamePart() || isVariable(m_tokens[t])); --t) {
            if (!m_tokens[t].isWord("AS")) {
                sourceAlias = m_tokens[t].value();
                break;
            }
        }
    }

    // The clauses.
    QList<MergeClause> clauses;
    for (int w = 0; w < whens.size(); ++w) {
        MergeClause c;
        c.end = w + 1 < whens.size() ? whens[w + 1] : end;
        int t = whens[w] + 1;
        if (m_tokens[t].isWord("NOT")) {
            t += 2; // NOT MATCHED
            c.rows = MergeClause::Rows::NotMatchedByTarget;
            if (m_tokens[t].isWord("BY")) {
                if (m_tokens[t + 1].isWord("SOURCE"))
                    c.rows = MergeClause::Rows::NotMatchedBySource;
                t += 2;
            }
        } else {
            ++t; // MATCHED
        }
        int then = -1;
        topLevel(m_tokens, t, c.end, [&](int x) {
            if (!m_tokens[x].isWord("THEN"))
                return true;
            then = x;
            return false;
        });
        if (then < 0)
            raise(Messages::syntaxNear(m_tokens[c.end - 1]));
        if (m_tokens[t].isWord("AND")) {
            c.conditionFirst = t + 1;
            c.conditionEnd = then;
        }
        c.action = then + 1;
        clauses << c;
    }

    // The source's rows, in a table variable of the scope.
    const Token &at = m_tokens[usingAt];
    const QString sourceVariable = QStringLiteral("@kv_merge_%1").arg(s.first);
    QString sourceTable = m_variables->table(sourceVariable);
    if (sourceTable.isEmpty()) {
        sourceTable = TempTables::variableTable(m_context, sourceVariable);
        m_variables->declareTable(sourceVariable, sourceTable, -100000 - s.first, line);
    }
    {
        QList<Token> select{madeToken(at, TokenKind::Word, QStringLiteral("SELECT")),
                            madeToken(at, TokenKind::Operator, QStringLiteral("*")),
                            madeToken(at, TokenKind::Word, QStringLiteral("FROM"))};
        select << m_tokens.mid(usingAt + 1, onAt - usingAt - 1);
        QueryTranslator translator(m_context, select, m_variables);
        const QString sql = translator.translateSelect(0, int(select.size())).sql;
        m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + sourceTable);
        auto create = m_context.db().prepare(QStringLiteral("CREATE TABLE ") + sourceTable + QStringLiteral(" AS ") + sql);
        translator.bindTo(create);
        create.run();
        // SQLite's UPDATE ... FROM does not see the rowids of its FROM tables: the source's rows
        // carry their number as a column.
        m_context.db().exec(QStringLiteral("ALTER TABLE ") + sourceTable + QStringLiteral(" ADD COLUMN kv_row INTEGER"));
        m_context.db().exec(QStringLiteral("UPDATE ") + sourceTable + QStringLiteral(" SET kv_row = rowid"));
    }
    const QList<Token> source{madeToken(at, TokenKind::Variable, sourceVariable),
                              madeToken(at, TokenKind::Word, QStringLiteral("AS")),
                              madeToken(at, TokenKind::Word, sourceAlias)};
    // CASE WHEN (condition) THEN clause ... ELSE -1 END over the clauses that take these rows.
    auto clauseChoice = [&](MergeClause::Rows rows) {
        QList<Token> choice{madeToken(at, TokenKind::Word, QStringLiteral("CASE"))};
        for (int c = 0; c < clauses.size(); ++c) {
            if (clauses[c].rows != rows)
                continue;
            choice << madeToken(at, TokenKind::Word, QStringLiteral("WHEN"));
            if (clauses[c].conditionFirst >= 0)
                choice << madeToken(at, TokenKind::Operator, QStringLiteral("("))
                       << m_tokens.mid(clauses[c].conditionFirst, clauses[c].conditionEnd - clauses[c].conditionFirst)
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
    };
    const QString ta = sqliteIdentifier(targetAlias);
    const QString sa = sqliteIdentifier(sourceAlias);
    // SELECT rowids, the clause chosen FROM ...: the rowids are SQLite's, named past the translator.
    auto rowsOf = [&](const QString &rowids, const QList<Token> &choice, const QList<Token> &from) {
        QueryTranslator translator(m_context, choice, m_variables);
        const QString choiceSql = translator.translateExpression(0, int(choice.size()));
        QueryTranslator fromTranslator(m_context, from, m_variables);
        const QString fromSql = fromTranslator.translateExpression(0, int(from.size()));
        auto q = m_context.db().prepare(QStringLiteral("SELECT ") + rowids + QStringLiteral(", ") + choiceSql + u' ' +
                                        fromSql);
        translator.bindTo(q);
        fromTranslator.bindTo(q);
        return readResultSet(q, {}).rows;
    };
    const Token selectWord = madeToken(at, TokenKind::Word, QStringLiteral("SELECT"));
    const Token fromWord = madeToken(at, TokenKind::Word, QStringLiteral("FROM"));

    // (target row, source row, clause) for every row some clause takes.
    struct Chosen
    {
        qint64 target;
        qint64 source;
        int clause;
    };
    QList<Chosen> chosen;
    QSet<qint64> matchedTargets;
    QSet<qint64> matchedSources;
    {
        QList<Token> from{fromWord};
        from << target << madeToken(at, TokenKind::Word, QStringLiteral("JOIN")) << source
             << m_tokens.mid(onAt, whens.first() - onAt);
        QSet<qint64> updated;
        for (const QVariantList &row :
             rowsOf(ta + QStringLiteral(".rowid, ") + sa + QStringLiteral(".kv_row"),
                    clauseChoice(MergeClause::Rows::Matched), from)) {
            matchedTargets.insert(row[0].toLongLong());
            matchedSources.insert(row[1].toLongLong());
            if (row[2].toInt() < 0)
                continue;
            if (updated.contains(row[0].toLongLong()))
                raise(Messages::error(8672, 16, line, QString::fromLatin1(kMatchedTwice)));
            updated.insert(row[0].toLongLong());
            chosen << Chosen{row[0].toLongLong(), row[1].toLongLong(), row[2].toInt()};
        }
    }
    for (const auto rows : {MergeClause::Rows::NotMatchedByTarget, MergeClause::Rows::NotMatchedBySource}) {
        if (std::none_of(clauses.cbegin(), clauses.cend(), [&](const MergeClause &c) { return c.rows == rows; }))
            continue;
        const bool bySource = rows == MergeClause::Rows::NotMatchedBySource;
        QList<Token> from{fromWord};
        from << (bySource ? target : source);
        for (const QVariantList &row :
             rowsOf(bySource ? ta + QStringLiteral(".rowid") : sa + QStringLiteral(".kv_row"), clauseChoice(rows), from)) {
            const qint64 id = row[0].toLongLong();
            if (row[1].toInt() < 0 || (bySource ? matchedTargets : matchedSources).contains(id))
                continue;
            chosen << Chosen{bySource ? id : 0, bySource ? 0 : id, row[1].toInt()};
        }
    }

    // The actions, one statement per clause over the rows it took.
    WriteTransaction tx(m_context.db());
    const QString chosenTable = TempTables::variableTable(m_context, QStringLiteral("@kv_merge_rows"));
    m_context.db().exec(QStringLiteral("CREATE TABLE ") + chosenTable +
                        QStringLiteral(" (target INTEGER, source INTEGER, clause INTEGER)"));
    m_context.scratchTables << chosenTable; // dropped when the statement ends
    {
        auto insert = m_context.db().prepare(QStringLiteral("INSERT INTO ") + chosenTable + QStringLiteral(" VALUES (?1, ?2, ?3)"));
        for (const Chosen &c : std::as_const(chosen)) {
            insert.bind(1, c.target).bind(2, c.source).bind(3, qint64(c.clause));
            insert.run();
            insert.reset();
        }
    }
    qint64 changed = 0;
    for (int c = 0; c < clauses.size(); ++c) {
        const MergeClause &clause = clauses[c];
        const Token &verb = m_tokens[clause.action];
        const QString taken = QStringLiteral("(SELECT %1 FROM ") + chosenTable + QStringLiteral(" WHERE clause = %2)");
        QueryTranslator targetTranslator(m_context, target, m_variables);
        int t = 0;
        const QString targetSql = targetTranslator.userTable(t, int(target.size()));
        QList<Token> tokens;
        std::optional<QueryTranslator> translator;
        QString sql;
        if (verb.isWord("DELETE")) {
            sql = QStringLiteral("DELETE FROM ") + targetSql + QStringLiteral(" WHERE ") + ta +
                  QStringLiteral(".rowid IN ") + taken.arg(QStringLiteral("target")).arg(c);
        } else if (verb.isWord("UPDATE")) {
            // SET column = value, ...: the columns unqualified, as SQLite's SET names them.
            for (int x = clause.action + 1; x < clause.end; ++x) {
                const bool assignmentStart = x == clause.action + 2 || (x > clause.action + 2 && m_tokens[x - 1].isOperator(","));
                if (assignmentStart && x + 2 < clause.end && m_tokens[x + 1].isOperator(".") && m_tokens[x + 2].isNamePart())
                    x += 2;
                tokens << m_tokens[x];
            }
            const bool matched = clause.rows == MergeClause::Rows::Matched;
            if (matched)
                tokens << fromWord << source;
            translator.emplace(m_context, tokens, m_variables);
            sql = QStringLiteral("UPDATE ") + targetSql + u' ' + translator->translateExpression(0, int(tokens.size()));
            if (matched)
                sql += QStringLiteral(", %1 AS kv_chosen WHERE kv_chosen.clause = %2 AND %3.rowid = kv_chosen.target AND "
                                      "%4.kv_row = kv_chosen.source")
                           .arg(chosenTable)
                           .arg(c)
                           .arg(ta, sa);
            else
                sql += QStringLiteral(" WHERE ") + ta + QStringLiteral(".rowid IN ") + taken.arg(QStringLiteral("target")).arg(c);
        } else {
            // INSERT [(columns)] VALUES (values): the values selected from the source rows taken.
            int x = clause.action + 1;
            QStringList columns;
            if (m_tokens[x].isOperator("(")) {
                for (++x; x < clause.end && !m_tokens[x].isOperator(")"); ++x) {
                    if (m_tokens[x].isNamePart())
                        columns << sqliteIdentifier(m_tokens[x].value());
                }
                ++x;
            }
            if (!m_tokens[x].isWord("VALUES"))
                raise(Messages::notSupported(m_tokens[x].line, QStringLiteral("MERGE ... INSERT DEFAULT VALUES")));
            int close = clause.end - 1;
            while (close > x && !m_tokens[close].isOperator(")"))
                --close;
            tokens << selectWord << m_tokens.mid(x + 2, close - x - 2) << fromWord << source;
            translator.emplace(m_context, tokens, m_variables);
            sql = QStringLiteral("INSERT INTO ") + targetSql.section(QStringLiteral(" AS "), 0, 0) +
                  (columns.isEmpty() ? QString() : QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')') +
                  u' ' + translator->translateSelect(0, int(tokens.size())).sql + QStringLiteral(" WHERE ") + sa +
                  QStringLiteral(".kv_row IN ") + taken.arg(QStringLiteral("source")).arg(c);
        }
        // Each action is a statement of its own for the triggers: they fire once per action.
        WriteTransaction step(m_context.db());
        StatementTriggers triggers(m_context, sql, line);
        auto q = m_context.db().prepare(sql);
        if (translator)
            translator->bindTo(q);
        q.run();
        changed += triggers.fire(m_context.db().changes(), result);
        step.commit();
    }
    tx.commit();
    reportRowCount(changed, result);
    return true;
}

} // namespace localdb
