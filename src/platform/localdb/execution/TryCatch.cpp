// The error handling of BatchExecutor: which errors let a batch go on, TRY...CATCH, THROW and
// SAVE TRANSACTION.

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/query/TableFunctions.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QSet>

#include <utility>

namespace localdb {

namespace {

// Errors that end only their statement on SQL Server: constraint violations, truncation, division
// by zero and arithmetic overflow, missing
// procedures and wrong arguments, objects that exist or cannot be dropped, unmatched COMMIT and
// ROLLBACK, SAVE TRANSACTION without a transaction.
bool endsOnlyTheStatement(int number)
{
    static const QSet<int> numbers = {266, 512, 515, 550, 8134, 8115, 220, 232, 544, 545, 547, 8101, 2601, 2627, 2628, 8152,
                                      2714, 3701, 3726, 4712, 2812, 201, 8143, 8144, 8145, 3902, 3903, 628, 3930, 3931, 6401,
                                      8107, 8102,
                                      // a MERGE that changes one target row twice
                                      8672,
                                      // a value missing for sp_executesql's parameter list, a text of its not
                                      // Unicode; cursors: exists, does not exist, not open, already open, ...,
                                      // read-only, on no row, column not FOR UPDATE
                                      8178, 214, 16915, 16916, 16917, 16905, 16911, 16924, 16950, 16929, 16931, 16932,
                                      16933,
                                      // a read-only key of sp_set_session_context set again
                                      15664,
                                      // DROP TABLE or DROP COLUMN of what a schema-bound module or a
                                      // constraint reads
                                      3729, 5074, 4922};
    return numbers.contains(number);
}

// Errors of name resolution (a missing table or column) end the scope they happen in: the batch,
// or the procedure, whose caller goes on; a CATCH of the same scope does not see them.
bool endsTheScope(int number)
{
    return number == 207 || number == 208;
}

// Errors that no CATCH handles: constructs the embedded server does not run, a cancelled batch, the
// loop guard.
bool isCatchable(const ServerMessage &m)
{
    return m.severity > 10 && m.severity < 20 && m.number != 40517 && m.number != 3617 && m.number != 0;
}

// A value that does not convert (a text read as a number, a date or a uniqueidentifier) ends the
// batch and rolls back the transaction it ran in, XACT_ABORT or not; inside TRY it leaves the
// transaction uncommittable. This holds where the error happens, not where THROW raises it again.
void endTransactionOnConversionError(ExecutionContext &context, const ServerMessage &error)
{
    static const QSet<int> numbers = {245, 241, 8114, 8169};
    if (numbers.contains(error.number))
        context.abortAsUnderXactAbort();
}

// An INSERT, UPDATE, DELETE or MERGE.
bool changesRows(const Statement &s)
{
    return s.syntax == tsql::StatementKind::Insert || s.syntax == tsql::StatementKind::Update ||
           s.syntax == tsql::StatementKind::Delete || s.syntax == tsql::StatementKind::Merge;
}

// Keeps a counter raised for the life of a scope.
class CountGuard
{
public:
    explicit CountGuard(int &count) : m_count(count) { ++m_count; }
    ~CountGuard() { --m_count; }
    CountGuard(const CountGuard &) = delete;
    CountGuard &operator=(const CountGuard &) = delete;

private:
    int &m_count;
};

} // namespace

BatchResult BatchExecutor::run()
{
    ++m_context.batchSerial;
    m_context.batchAborting = false;
    m_context.caughtErrors.clear();
    m_context.tryDepth = 0;
    // An error that ends the batch is thrown as it is, after everything else the batch gave.
    BatchResult result = runAll();
    if (m_context.transactionDoomed && m_context.tranCount > 0) {
        abortTransaction();
        addMessage(result, Messages::error(3998, 16, 1,
                                           QStringLiteral("Uncommittable transaction is detected at the end of the "
                                                          "batch. The transaction is rolled back.")));
    }
    for (qsizetype i = 0; i < result.items.size(); ++i) {
        const ResultItem &item = result.items[i];
        if (item.kind == ResultItem::Message && item.message.severity > 10) {
            const ServerMessage first = item.message;
            result.items.removeAt(i);
            throw ServerError(first, result, i);
        }
    }
    return result;
}

// Under SET NOEXEC ON a statement other than SET NOEXEC is passed over; a block that would set it
// again inside is refused, as whether its SET would act is not known without running the block.
bool BatchExecutor::passedOverUnderNoExec(const Statement &s) const
{
    if (!m_context.noExec)
        return false;
    if (s.kind == Statement::Set && s.first + 1 < s.end && m_tokens[s.first + 1].isWord("NOEXEC"))
        return false;
    for (int i = s.first; i < s.end; ++i) {
        if (m_tokens[i].isWord("NOEXEC"))
            raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("SET NOEXEC inside a block run under SET "
                                                                          "NOEXEC ON")));
    }
    return true;
}

BatchExecutor::Flow BatchExecutor::runStatement(const Statement &s, BatchResult &result)
{
    if (passedOverUnderNoExec(s))
        return Flow::Next;
    StatementScratch scratch(m_context);
    try {
        const Flow flow = dispatch(s, result);
        if (s.kind != Statement::If && s.kind != Statement::While && s.kind != Statement::Block &&
            s.kind != Statement::TryCatch)
            m_context.lastError = std::exchange(m_context.errorWithoutFailing, 0);
        return flow;
    } catch (const ServerError &e) {
        // A statement that failed affected no rows, whatever the one before it did.
        m_context.rowCount = 0;
        checkArithmeticSettings(e.message());
        if (s.kind != Statement::If && s.kind != Statement::While && s.kind != Statement::Block &&
            s.kind != Statement::TryCatch && s.kind != Statement::Throw && s.kind != Statement::Exec)
            endTransactionOnConversionError(m_context, e.message());
        if (!continuesAfter(s, e.message()))
            throw;
        reportStatementError(e, result, &s);
        return Flow::Next;
    }
}

std::optional<bool> BatchExecutor::conditionOf(const Statement &s, BatchResult &result)
{
    // An error in an IF's or a WHILE's own condition ends that statement only (the loop stops),
    // where the same error in a plain statement would: the batch goes on after it.
    // A condition that holds or fails without an error leaves @@ERROR at 0 for the statements it
    // leads to.
    try {
        const bool holds = evaluateCondition(s);
        m_context.lastError = 0;
        return holds;
    } catch (const ServerError &e) {
        checkArithmeticSettings(e.message());
        endTransactionOnConversionError(m_context, e.message());
        if (!continuesAfterError(e.message()))
            throw;
        reportStatementError(e, result);
        return std::nullopt;
    }
}

void BatchExecutor::nameModule(ServerMessage &m) const
{
    if (!m.procedure.isEmpty() || m_procedure.isEmpty() || m.fromDynamicBatch)
        return;
    m.procedure = m_procedure;
    // The module running is the one @@PROCID names; its schema is looked up only for an error.
    if (const std::optional<ObjectInfo> module = m_context.catalogue().findObject(m_context.procId))
        m.schema = m_context.catalogue().schemaName(module->uid);
}

void BatchExecutor::reportStatementError(const ServerError &e, BatchResult &result, const Statement *statement)
{
    ServerMessage m = e.message();
    nameModule(m);
    addMessage(result, m);
    for (const ServerMessage &after : followUps(e)) {
        m = after;
        nameModule(m);
        addMessage(result, m);
    }
    m_context.lastError = m.number;
    if (statement && terminatesTheChange(*statement, e.message().number)) {
        ServerMessage terminated = Messages::info(3621, m.line, QStringLiteral("The statement has been terminated."));
        terminated.state = 0;
        addMessage(result, terminated);
    }
}

bool BatchExecutor::terminatesTheChange(const Statement &s, int error) const
{
    // The errors met while an INSERT, UPDATE, DELETE or MERGE changes its rows undo its changes,
    // which the server says in a message of its own; so do those met while ALTER TABLE ALTER
    // COLUMN converts the rows there (a NULL where NOT NULL, a value that does not fit).
    static const QSet<int> numbers = {2627, 2601, 547, 515, 2628, 8152, 8134, 8115, 512, 220, 232, 550};
    static const QSet<int> conversions = {515, 2628, 8152, 8115, 220};
    return (changesRows(s) && numbers.contains(error)) || (altersColumn(s) && conversions.contains(error));
}

bool BatchExecutor::altersColumn(const Statement &s) const
{
    if (s.kind != Statement::Alter || s.first + 1 >= s.end || !m_tokens[s.first + 1].isWord("TABLE"))
        return false;
    for (int i = s.first + 2; i + 1 < s.end; ++i) {
        if (m_tokens[i].isWord("ALTER") && m_tokens[i + 1].isWord("COLUMN"))
            return true;
    }
    return false;
}

void BatchExecutor::refuseWriteWhenDoomed(const Statement &s) const
{
    if (!m_context.transactionDoomed || m_context.tranCount == 0)
        return;
    const bool writes =
        s.kind == Statement::Create || s.kind == Statement::Alter || s.kind == Statement::Drop || changesRows(s);
    if (!writes)
        return;
    const int k = dmlTargetStart(m_tokens, s.first, s.end);
    if (k < s.end && m_tokens[k].text.startsWith(u'@') && s.kind == Statement::Dml)
        return;
    raise(Messages::uncommittable(m_tokens[s.first].line));
}

bool BatchExecutor::continuesAfter(const Statement &s, const ServerMessage &error) const
{
    if (s.kind == Statement::If || s.kind == Statement::While || s.kind == Statement::Block ||
        s.kind == Statement::TryCatch || s.kind == Statement::Throw)
        return false;
    if (m_context.tryDepth > 0 || m_context.batchAborting || !isCatchable(error) ||
        m_bodyErrors == BodyErrors::EndTheBody)
        return false;
    if (s.kind == Statement::Raiserror)
        return true;
    if (m_context.xactAbort)
        return false;
    // An error that ended a called procedure's scope leaves its caller running.
    if (s.kind == Statement::Exec && !error.procedure.isEmpty() && endsTheScope(error.number))
        return true;
    return endsOnlyTheStatement(error.number);
}

bool BatchExecutor::continuesAfterError(const ServerMessage &error) const
{
    return m_context.tryDepth == 0 && !m_context.batchAborting && isCatchable(error) && !m_context.xactAbort &&
           m_bodyErrors == BodyErrors::AsBatch && endsOnlyTheStatement(error.number);
}

BatchExecutor::Flow BatchExecutor::runTryCatch(const Statement &s, BatchResult &result)
{
    ServerMessage caught;
    bool raiserror = false;
    try {
        CountGuard inTry(m_context.tryDepth);
        return runStatement(s.children[0], result);
    } catch (const ServerError &e) {
        raiserror = std::exchange(m_context.raiserrorInFlight, false);
        caught = e.message();
        // A name that does not resolve ends the scope it is in; only a CATCH of a calling scope
        // (around a procedure or a dynamic batch) sees it.
        if (!isCatchable(caught) ||
            (endsTheScope(caught.number) && caught.procedure.isEmpty() && !caught.fromDynamicBatch))
            throw;
        // Of an error the server follows with others (1785, then 1750), CATCH sees the last.
        if (const QList<ServerMessage> after = followUps(e); !after.isEmpty())
            caught = after.last();
        else
            result.items << e.partial().items;
    }
    nameModule(caught);
    m_context.batchAborting = false;
    m_context.lastError = caught.number;
    // XACT_ABORT dooms the transaction for any error but RAISERROR's.
    if (m_context.xactAbort && m_context.tranCount > 0 && !raiserror)
        m_context.transactionDoomed = true;
    m_context.caughtErrors.append(caught);
    try {
        const Flow flow = runStatement(s.children[1], result);
        m_context.caughtErrors.removeLast();
        return flow;
    } catch (...) {
        m_context.caughtErrors.removeLast();
        throw;
    }
}

void BatchExecutor::runThrow(const Statement &s)
{
    // THROW [number, message, state]: severity 16; without arguments, inside CATCH, the caught
    // error again as it was. Either ends the batch unless a CATCH takes it.
    const int line = m_tokens[s.first].line;
    int end = s.end;
    while (end > s.first + 1 && m_tokens[end - 1].isOperator(";"))
        --end;
    if (end == s.first + 1) {
        if (m_context.caughtErrors.isEmpty())
            raise(Messages::error(10704, 15, line,
                                  QStringLiteral("To rethrow an error, a THROW statement must be used inside a CATCH "
                                                 "block. Insert the THROW statement inside a CATCH block, or add "
                                                 "error parameters to the THROW statement.")));
        m_context.batchAborting = true;
        throw ServerError(m_context.caughtErrors.last());
    }
    QList<QPair<int, int>> ranges;
    int depth = 0;
    int start = s.first + 1;
    for (int k = start; k < end; ++k) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")"))
            --depth;
        else if (depth == 0 && m_tokens[k].isOperator(",")) {
            ranges << qMakePair(start, k);
            start = k + 1;
        }
    }
    ranges << qMakePair(start, end);
    if (ranges.size() != 3)
        raise(Messages::syntaxNear(m_tokens[end - 1]));
    const qint64 number = evaluate(ranges[0].first, ranges[0].second).toLongLong();
    const QString text = evaluate(ranges[1].first, ranges[1].second).toString();
    // The message is an nvarchar(2048); where the server cuts a longer one is not known here.
    if (text.size() > 2048)
        raise(Messages::notSupported(line, QStringLiteral("THROW with a message longer than 2048 characters")));
    const qint64 state = evaluate(ranges[2].first, ranges[2].second).toLongLong();
    if (number < 50000)
        raise(Messages::error(35100, 16, line,
                              QStringLiteral("Error number %1 in the THROW statement is outside the valid range. "
                                             "Specify an error number in the valid range of 50000 to 2147483647.")
                                  .arg(number)));
    if (state < 0 || state > 255)
        raise(Messages::error(35101, 16, line,
                              QStringLiteral("State %1 in the THROW statement is outside the valid range. Specify a "
                                             "state in the valid range of 0 to 255.")
                                  .arg(state)));
    ServerMessage m = Messages::error(int(number), 16, line, text);
    m.state = int(state);
    nameModule(m);
    m_context.batchAborting = true;
    throw ServerError(m);
}

void BatchExecutor::runSave(const Statement &s)
{
    // SAVE TRAN[SACTION] name: a SQLite savepoint inside the user's transaction.
    const int line = m_tokens[s.first].line;
    const int k = s.first + 2;
    if (k >= s.end || !(m_tokens[k].isNamePart() || isVariable(m_tokens[k])))
        raise(Messages::syntaxNear(m_tokens[s.end - 1]));
    if (m_context.tranCount == 0)
        raise(Messages::error(628, 16, line,
                              QStringLiteral("Cannot issue SAVE TRANSACTION when there is no active transaction.")));
    // The server keeps 32 characters of a name held in a variable. SQLite's savepoint is named by
    // position: the server's names compare case-sensitively and may repeat.
    const QString name = isVariable(m_tokens[k]) ? evaluate(k, k + 1).toString().left(32) : m_tokens[k].value();
    m_context.db().exec(QStringLiteral("SAVEPOINT kv_save_%1").arg(m_context.savepoints.size()));
    m_context.savepoints << name;
}

} // namespace localdb
