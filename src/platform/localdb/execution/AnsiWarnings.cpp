// SET ANSI_WARNINGS ON: a statement whose aggregates passed over a NULL is followed by the warning
// 8153.
// SET ANSI_WARNINGS OFF: a text too long for its column is cut to the column's length where an
// INSERT or UPDATE writes it, silently; divide by zero and arithmetic overflow end the batch under
// SET ARITHABORT ON, and give NULL with a warning under ARITHABORT OFF, which is not done here.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/builtins/Builtins.h"

#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QRegularExpression>

namespace localdb {

void BatchExecutor::cutTextsToColumns(const QString &sql)
{
    // The target follows "INSERT INTO " or "UPDATE ". Its text columns carry their length in the
    // check kv_fits_length("column", length, ...) (DdlExecutor::columnsSql); every row that was
    // there before fits, so a longer value is one this statement wrote.
    static const QRegularExpression verb(QStringLiteral("^(?:INSERT INTO|UPDATE) "));
    const auto m = verb.match(sql);
    const auto table = m.hasMatch() ? tableOfTarget(sql.mid(m.capturedLength())) : std::nullopt;
    if (!table)
        return;
    const QString schema = sqliteIdentifier(table->first);
    auto q = m_context.db().prepare(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ?1")
                                        .arg(schema));
    q.bind(1, table->second);
    if (!q.step())
        return;
    static const QRegularExpression check(QStringLiteral("kv_fits_length\\((\"(?:[^\"]|\"\")+\"), (\\d+),"));
    const QString definition = q.text(0);
    for (auto it = check.globalMatch(definition); it.hasNext();) {
        const auto c = it.next();
        m_context.db().exec(QStringLiteral("UPDATE %1.%2 SET %3 = substr(%3, 1, %4) WHERE length(%3) > %4")
                                .arg(schema, sqliteIdentifier(table->second), c.captured(1), c.captured(2)));
    }
}

void BatchExecutor::checkArithmeticSettings(const ServerMessage &error)
{
    static const QSet<int> arithmetic = {8134, 8115, 220, 232};
    if (m_context.ansiWarnings || !arithmetic.contains(error.number))
        return;
    if (m_context.arithAbort.value_or(false)) {
        // The error ends the batch, and rolls back the transaction it happened in.
        abortTransaction();
        m_context.batchAborting = true;
        return;
    }
    raise(Messages::notSupported(error.line, QStringLiteral("divide by zero or arithmetic overflow under SET "
                                                            "ANSI_WARNINGS OFF without SET ARITHABORT ON")));
}

void BatchExecutor::forgetEliminatedNulls(bool asked)
{
    if (asked && m_context.ansiWarnings)
        nullsWereEliminated(m_context.db());
}

void BatchExecutor::warnOfEliminatedNulls(bool asked, int line, BatchResult &result)
{
    if (asked && m_context.ansiWarnings && nullsWereEliminated(m_context.db()) &&
        std::exchange(m_nullsWarnedSerial, m_statementSerial) != m_statementSerial)
        addMessage(result, Messages::info(8153, line,
                                          QStringLiteral("Warning: Null value is eliminated by an aggregate or "
                                                         "other SET operation."),
                                          10));
}

void BatchExecutor::countAfterWarning(qsizetype from, BatchResult &result)
{
    // A query's warning stands between its rows and its count, as the server sends them.
    if (result.items.size() != from + 2)
        return;
    ResultItem &rows = result.items[from];
    const ResultItem &warning = result.items[from + 1];
    if (rows.kind != ResultItem::ResultSet || !rows.countShown || warning.kind != ResultItem::Message ||
        warning.message.number != 8153)
        return;
    rows.countShown = false;
    ResultItem count;
    count.kind = ResultItem::RowCount;
    count.rowsAffected = rows.rowsAffected;
    result.items << count;
}

} // namespace localdb
