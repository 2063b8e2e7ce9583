// INSERT ... SELECT ... FROM (INSERT | UPDATE | DELETE | MERGE ... OUTPUT ...) AS alias of
// BatchExecutor: the inner statement runs as one with an OUTPUT list of its own, and the SELECT its
// OUTPUT clause would send becomes the derived table the outer INSERT reads.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/dml/Triggers.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QRegularExpression>

namespace localdb {

namespace {

bool changesData(const Token &t)
{
    return t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") || t.isWord("MERGE");
}

// The OUTPUT list's SELECT without the ORDER BY that keeps a MERGE's rows in order: a derived
// table takes none.
QList<Token> withoutOrder(QList<Token> select)
{
    for (int k = int(select.size()) - 2, depth = 0; k >= 0; --k) {
        if (select[k].isOperator(")"))
            ++depth;
        else if (select[k].isOperator("("))
            --depth;
        else if (depth == 0 && select[k].isWord("ORDER") && select[k + 1].isWord("BY"))
            return select.mid(0, k);
    }
    return select;
}

// The server takes the rows only into a table without triggers and outside any foreign key, and
// filters them by a WHERE without subqueries; it refuses the rest with errors of its own, which
// are not made here: refused by name.
void refuseNestedTarget(ExecutionContext &context, const QList<Token> &tokens, int first, int from, int end,
                        const Variables *variables)
{
    for (int k = from; k < end; ++k) {
        if (tokens[k].isWord("SELECT"))
            raise(Messages::notSupported(tokens[k].line, QStringLiteral("a subquery filtering a nested data "
                                                                        "change's rows")));
    }
    int at = tokens[first + 1].isWord("INTO") ? first + 2 : first + 1;
    if (isVariable(tokens[at]))
        return;
    int nameEnd = at + 1;
    while (nameEnd + 1 < from && tokens[nameEnd].isOperator("."))
        nameEnd += 2;
    const QString table = QueryTranslator(context, tokens, variables).userTable(at, nameEnd);
    static const QRegularExpression stored(QStringLiteral("^main\\.t_(\\d+)\\b"));
    const auto m = stored.match(table);
    if (!m.hasMatch())
        return;
    ConstraintCatalogue keys(context.db());
    bool related = !keys.referencing(m.captured(1).toLongLong()).isEmpty();
    for (const StoredConstraint &c : keys.ofTable(m.captured(1).toLongLong()))
        related = related || c.kind == QLatin1String("F");
    if (related || StatementTriggers::mayFire(context, QStringLiteral("INSERT INTO ") + m.captured(0)))
        raise(Messages::notSupported(tokens[first].line, QStringLiteral("the rows of a nested data change into a "
                                                                        "table with triggers or foreign keys")));
}

} // namespace

bool BatchExecutor::runNestedChange(const Statement &s, BatchResult &result)
{
    int from = -1;
    topLevel(m_tokens, s.first, s.end, [&](int t) {
        if (!m_tokens[t].isWord("FROM"))
            return true;
        from = t;
        return false;
    });
    if (from < 0 || from + 2 >= s.end || !m_tokens[from + 1].isOperator("(") || !changesData(m_tokens[from + 2]))
        return false;
    int close = from + 1;
    for (int depth = 0; close < s.end; ++close) {
        depth += m_tokens[close].isOperator("(") ? 1 : m_tokens[close].isOperator(")") ? -1 : 0;
        if (depth == 0)
            break;
    }
    NestedChange nested{
        m_tokens.mid(s.first, from + 1 - s.first), m_tokens.mid(close + 1, s.end - close - 1), false, 0, {}};
    QList<Token> inner = m_tokens.mid(from + 2, close - from - 2);
    const Token verb = inner.first();
    if (verb.isWord("MERGE")) // a MERGE statement ends with its semicolon
        inner << madeToken(inner.last(), TokenKind::Operator, QStringLiteral(";"));
    refuseNestedTarget(m_context, m_tokens, s.first, close + 1, s.end, m_variables);
    WriteTransaction tx(m_context.db()); // the change and the INSERT stand or fall together
    BatchResult changed;
    m_nestedChange = &nested;
    try {
        runOnTokens(std::move(inner), [&](const Statement &change) {
            if (!runMerge(change, changed))
                runDml(change, changed);
        });
    } catch (...) {
        m_nestedChange = nullptr;
        throw;
    }
    m_nestedChange = nullptr;
    if (!nested.ran)
        raise(Messages::notSupported(
            verb.line, QStringLiteral("a nested %1 statement without an OUTPUT list").arg(verb.text.toUpper())));
    tx.commit();
    // What the statements said (a trigger's PRINT) stays; the one count is the INSERT's.
    for (ResultItem &item : changed.items) {
        if (item.kind != ResultItem::RowCount)
            result.items << std::move(item);
    }
    for (ResultItem &item : nested.messages.items) {
        if (item.kind != ResultItem::RowCount)
            result.items << std::move(item);
    }
    reportRowCount(nested.inserted, result);
    return true;
}

void BatchExecutor::runNestedInsert(NestedChange &nested, QList<Token> select)
{
    const Token at = select.first();
    if (at.isWord("INSERT"))
        raise(Messages::notSupported(at.line, QStringLiteral("a nested data change with OUTPUT INTO")));
    QList<Token> insert = nested.prefix;
    insert << madeToken(at, TokenKind::Operator, QStringLiteral("(")) << withoutOrder(std::move(select))
           << madeToken(at, TokenKind::Operator, QStringLiteral(")")) << nested.suffix;
    runOnTokens(std::move(insert), [&](const Statement &statement) { runDml(statement, nested.messages); });
    nested.inserted = m_context.rowCount;
    nested.ran = true;
}

} // namespace localdb
