#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/DecimalStorage.h"
#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/BodySyntax.h"
#include "platform/localdb/constraints/ConstraintDdl.h"
#include "platform/localdb/constraints/ConstraintErrors.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/ddl/FunctionBodies.h"
#include "platform/localdb/types/ExactNumerics.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/dml/CascadedTriggers.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/KeptTableVariables.h"
#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/execution/TableVariables.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/SequenceUses.h"
#include "platform/localdb/execution/RaiserrorText.h"
#include "platform/localdb/security/Security.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/catalogue/SystemProcedures.h"
#include "platform/localdb/execution/ApplicationLocks.h"
#include "platform/localdb/execution/SessionContext.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/dml/Triggers.h"
#include "platform/localdb/dml/JoinViewUpdates.h"
#include "platform/localdb/types/ValueFormats.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/types/SqlTypes.h"
#include "platform/localdb/query/GroupingCheck.h"
#include "platform/localdb/execution/UserMessages.h"
#include "platform/tsql/SyntaxChecker.h"

#include <cmath>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>
#include <sqlite3.h>
#include <utility>

namespace localdb {

namespace {

// A write that may compare under an accent-insensitive collation runs inside a savepoint of its
// own. SQLite cannot end it midway (that would roll back the whole transaction), so a letter whose
// order is not known is refused once it has run, and the savepoint undoes its change. Until a
// statement has named such a collation, no write pays for the savepoint.
void runRefusableWrite(ExecutionContext &context, int line, BatchResult &result, const std::function<void()> &write)
{
    if (!accentlessCollationsPrepared()) {
        write();
        return;
    }
    std::optional<WriteTransaction> undo(std::in_place, context.db());
    const qsizetype before = result.items.size();
    write();
    if (const char32_t letter = takeUncertainLetter()) {
        // The statement failed: it counts no rows.
        if (result.items.size() > before && result.items.last().kind == ResultItem::RowCount)
            result.items.removeLast();
        context.rowCount = 0;
        raise(Messages::notSupported(line, uncertainLetterRefusal(letter)));
    }
    // (a trigger's ROLLBACK, or its commit of the commit group, has ended the savepoint already)
    if (context.db().inTransaction())
        undo->commit();
}

// Whether the query (tokens of a SELECT) gives a row.
bool rowsFound(ExecutionContext &context, const Variables *variables, const QList<Token> &query)
{
    QueryTranslator translator(context, query, variables);
    auto rows = context.db().prepare(translator.translateSelect(0, int(query.size())).sql);
    translator.bindTo(rows);
    return rows.step();
}

// INSERT, UPDATE or DELETE of an inline table-valued function's rows (UPDATE dbo.f(1) SET ...)
// changes the table under the function's query; the embedded server does not run it. An INSERT's
// parentheses after its target are the function's arguments where they start with no column name.
void refuseFunctionTarget(const QList<Token> &tokens, int verb, int end)
{
    int k = dmlTargetStart(tokens, verb, end);
    while (k + 2 < end && tokens[k].isNamePart() && tokens[k + 1].isOperator("."))
        k += 2;
    const bool insert = tokens[verb].isWord("INSERT");
    const bool arguments = k + 1 < end && tokens[k].isNamePart() && tokens[k + 1].isOperator("(") &&
                           (!insert || (k + 2 < end && !tokens[k + 2].isNamePart() &&
                                        !tokens[k + 2].isOperator("(") && !tokens[k + 2].isWord("SELECT") &&
                                        !tokens[k + 2].isWord("WITH")));
    if (arguments)
        raise(Messages::notSupported(tokens[verb].line,
                                     tokens[verb].text.toUpper() + QStringLiteral(" of an inline table-valued function")));
}

// The scales the columns of query's result show: per select-list item, or with a "*" per column
// name of the sources whose scales are kept.
QList<int> resultScales(const QueryTranslator::Query &query, SqliteStatement &statement)
{
    if (!query.hasStar || query.starScales)
        return query.columnScales;
    QList<int> scales;
    if (query.starColumnScales.isEmpty())
        return scales;
    for (int c = 0; c < statement.columnCount(); ++c)
        scales << query.starColumnScales.value(statement.columnName(c).toLower(), -1);
    return scales;
}

// Rethrows the error being handled; a server error raised outside any statement's knowledge (a
// value read from a row) takes line, the statement's.
[[noreturn]] void rethrowOnLine(int line)
{
    try {
        throw;
    } catch (const ServerError &e) {
        if (e.message().line != 0 || !e.message().procedure.isEmpty())
            throw;
        ServerMessage m = e.message();
        m.line = line;
        throw ServerError(m, e.partial(), e.position());
    }
}

// The server's words for an INSERT that names a column the table lacks or gives a row of another
// width. Returns for any other message.
void raiseIfInsertShape(const QString &msg, int line)
{
    // A table variable's SQLite table has a name of several words.
    static const QRegularExpression noColumn(QStringLiteral("^table .+? has no column named (.+)$"));
    static const QRegularExpression rowWidth(QStringLiteral("^table .+ has \\d+ columns but \\d+ values were supplied$"));
    static const QRegularExpression listWidth(QStringLiteral("^(\\d+) values for (\\d+) columns$"));
    if (auto m = noColumn.match(msg); m.hasMatch())
        raise(Messages::invalidColumnName(line, m.captured(1)));
    if (msg == QLatin1String("all VALUES must have the same number of terms"))
        raise(Messages::error(10709, 16, line,
                              QStringLiteral("The number of columns for each row in a table value constructor must be "
                                             "the same.")));
    if (rowWidth.match(msg).hasMatch())
        raise(Messages::error(213, 16, line,
                              QStringLiteral("Column name or number of supplied values does not match table definition.")));
    if (auto m = listWidth.match(msg); m.hasMatch()) {
        const bool fewerValues = m.captured(1).toInt() < m.captured(2).toInt();
        raise(Messages::error(fewerValues ? 109 : 110, 15, line,
                              QStringLiteral("There are %1 columns in the INSERT statement than values specified in the "
                                             "VALUES clause. The number of values in the VALUES clause must match the "
                                             "number of columns specified in the INSERT statement.")
                                  .arg(fewerValues ? QStringLiteral("more") : QStringLiteral("fewer"))));
    }
}

// The statement a NOT NULL refusal names: the verb of a DML statement, past a WITH's common
// table expressions. ALTER TABLE ... ALTER COLUMN (altersColumn) writes the rows again under the
// column's new definition: an UPDATE.
QString failingVerb(const QList<Token> &tokens, const Statement &s, bool altersColumn)
{
    if (altersColumn)
        return QStringLiteral("UPDATE");
    int depth = 0;
    for (int i = s.first; i < s.end; ++i) {
        const Token &t = tokens[i];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && (t.isWord("UPDATE") || t.isWord("MERGE")))
            return QStringLiteral("UPDATE");
        else if (depth == 0 && t.isWord("INSERT"))
            break;
    }
    return QStringLiteral("INSERT");
}

// SQLite's complaints about the translated text itself (msg, the first line of its message): the
// built-ins' own errors (Builtins.h), names it does not know and constructs the embedded server
// does not run. Returns for any other message.
void raiseIfUntranslated(const QString &msg, int line, const Token &last)
{
    static const QRegularExpression builtin(QStringLiteral("^kv_error (\\d+) (\\d+) (.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.+)$"));
    static const QRegularExpression ambiguous(QStringLiteral("^ambiguous column name: (.+)$"));
    static const QRegularExpression near(QStringLiteral("^near \"(.*)\": syntax error$"));
    static const QRegularExpression noFunction(QStringLiteral("^no such function: (.+)$"));
    static const QRegularExpression inModule(QStringLiteral("^kv_error_in (\\d+) (\\d+) (\\d+) ([^\\x1f]*)\\x1f([^\\x1f]*)\\x1f(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    if (auto m = builtin.match(msg); m.hasMatch())
        raise(Messages::error(m.captured(1).toInt(), m.captured(2).toInt(), line, m.captured(3)));
    if (auto m = inModule.match(msg); m.hasMatch()) {
        ServerMessage error = Messages::error(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                              m.captured(6));
        error.schema = m.captured(4);
        error.procedure = m.captured(5);
        raise(error);
    }
    if (auto m = noColumn.match(msg); m.hasMatch())
        raise(Messages::invalidColumnName(line, m.captured(1).section(u'.', -1)));
    if (auto m = ambiguous.match(msg); m.hasMatch())
        raise(Messages::ambiguousColumnName(line, m.captured(1).section(u'.', -1)));
    // The grammar checker accepted the statement, so SQLite's syntax complaint about our translation
    // marks a construct the embedded server does not run.
    if (auto m = near.match(msg); m.hasMatch()) {
        QString word = m.captured(1);
        if (word.size() >= 2 && word.startsWith(u'"') && word.endsWith(u'"'))
            word = word.mid(1, word.size() - 2);
        raise(Messages::notSupported(line, word));
    }
    // SQLite's sums and ABS of 64-bit integers: the server's bigint overflow.
    if (msg == QLatin1String("integer overflow"))
        raise(Messages::expressionOverflow(line, QStringLiteral("bigint")));
    if (msg == QLatin1String("incomplete input"))
        raise(Messages::notSupported(line, last.text));
    static const QRegularExpression token(QStringLiteral("^unrecognized token: \"(.*)\"$"));
    if (auto m = token.match(msg); m.hasMatch())
        raise(Messages::notSupported(line, m.captured(1)));
    static const QRegularExpression collation(QStringLiteral("^no such collation sequence: (.+)$"));
    if (auto m = collation.match(msg); m.hasMatch())
        raise(Messages::notSupported(line, QStringLiteral("COLLATE ") + m.captured(1)));
    static const QRegularExpression arguments(
        QStringLiteral("^wrong number of arguments to function (?:kv_)?(\\w+)\\(\\)$"));
    if (auto m = arguments.match(msg); m.hasMatch())
        raise(Messages::notSupported(line, m.captured(1).toUpper() + QStringLiteral(" with these arguments")));
    if (msg.startsWith(QLatin1String("cannot ATTACH database within transaction")))
        raise(Messages::notSupported(line, QStringLiteral("another database's tables inside a transaction")));
    if (auto m = noFunction.match(msg); m.hasMatch())
        raise(Messages::error(195, 15, line,
                              QStringLiteral("'%1' is not a recognized built-in function name.").arg(m.captured(1))));
}

// The engine's own limits on nesting and on the size of one statement: the server's errors for a
// statement nested too deeply and for one too complex to plan. Returns for any other message.
void raiseIfOverLimits(const QString &msg, int line)
{
    if (msg == QLatin1String("parser stack overflow"))
        raise(Messages::error(191, 15, line,
                              QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query "
                                             "or break it up into smaller queries.")));
    if (msg.startsWith(QLatin1String("Expression tree is too large")) ||
        msg.startsWith(QLatin1String("too many terms in compound SELECT")) ||
        msg.startsWith(QLatin1String("too many terms in ORDER BY")) ||
        msg.startsWith(QLatin1String("too many columns in result set")) ||
        msg.startsWith(QLatin1String("too many SQL variables")))
        raise(Messages::error(
            8623, 16, line,
            QStringLiteral("The query processor ran out of internal resources and could not produce a query plan. "
                           "This is a rare event and only expected for extremely complex queries or queries that "
                           "reference a very large number of tables or partitions. Please simplify the query. If "
                           "you believe you have received this message in error, contact Customer Support Services "
                           "for more information.")));
}

// A NULL refused by a NOT NULL column: 515, the table named as the server names it, and the
// statement's verb (INSERT or UPDATE). Returns for any other message.
void raiseIfNullRefused(ExecutionContext &context, const QString &msg, int line, const QString &verb)
{
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: t_(\\d+)\\.(.+)$"));
    // Temporary tables are tempdb's; a table variable's table is its name and a number.
    static const QRegularExpression tempNotNull(
        QStringLiteral("^NOT NULL constraint failed: ([#@][^. ]*)[^.]*\\.(.+)$"));
    QString tableName;
    QString column;
    if (auto m = notNull.match(msg); m.hasMatch()) {
        // An explicit NULL for an identity column (under IDENTITY_INSERT) is its own error.
        if (const auto identity =
                identityColumnOf(context.db(), QStringLiteral("main"), QStringLiteral("t_") + m.captured(1));
            identity && !identity->key.isEmpty() && identity->column == m.captured(2))
            raise(Messages::error(339, 16, line,
                                  QStringLiteral("DEFAULT or NULL are not allowed as explicit identity values.")));
        const auto table = context.catalogue().findObject(m.captured(1).toLongLong());
        tableName = QStringLiteral("%1.%2.%3")
                        .arg(context.database(), context.catalogue().schemaName(table ? table->uid : 1),
                             table ? table->name : m.captured(1));
        column = m.captured(2);
    } else if (auto t = tempNotNull.match(msg); t.hasMatch()) {
        tableName = t.captured(1).startsWith(u'#') ? QStringLiteral("tempdb.dbo.") + t.captured(1) : t.captured(1);
        column = t.captured(2);
    }
    if (!tableName.isEmpty())
        raise(Messages::error(515, 16, line,
                              QStringLiteral("Cannot insert the value NULL into column '%1', table '%2'; column does "
                                             "not allow nulls. %3 fails.")
                                  .arg(column, tableName, verb)));
}

// Whether an INSERT takes its rows from a query rather than VALUES.
bool insertsQueryRows(const QList<Token> &tokens, const Statement &s)
{
    if (!tokens[s.first].isWord("INSERT"))
        return false;
    bool query = false;
    topLevel(tokens, s.first, s.end, [&](int k) {
        if (!tokens[k].isWord("VALUES") && !tokens[k].isWord("SELECT"))
            return true;
        query = tokens[k].isWord("SELECT");
        return false;
    });
    return query;
}

// 109 or 110 (the VALUES clause's count of values) of an INSERT whose rows come from a query: 120 or 121.
[[noreturn]] void raiseAsSelectListWidth(const ServerMessage &m)
{
    const bool fewer = m.number == 109; // more columns than values
    raise(Messages::error(fewer ? 120 : 121, 15, m.line,
                          QStringLiteral("The select list for the INSERT statement contains %1 items than the insert "
                                         "list. The number of SELECT values must match the number of INSERT columns.")
                              .arg(fewer ? QStringLiteral("fewer") : QStringLiteral("more"))));
}

// SQLite's "2nd ORDER BY term out of range" of the statement's own ORDER BY: 108 with the position
// written there, when that term is a number.
void raiseIfOrderPositionOutOfRange(const QList<Token> &tokens, const Statement &s, const QString &msg, int line)
{
    static const QRegularExpression outOfRange(
        QStringLiteral("^(\\d+)(?:st|nd|rd|th) ORDER BY term out of range - should be between 1 and \\d+$"));
    const QRegularExpressionMatch m = outOfRange.match(msg);
    if (!m.hasMatch())
        return;
    int term = m.captured(1).toInt();
    int depth = 0;
    int k = s.first;
    for (; k + 1 < s.end; ++k) {
        depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
        if (depth == 0 && tokens[k].isWord("ORDER") && tokens[k + 1].isWord("BY"))
            break;
    }
    for (k += 2; k < s.end && term > 1; ++k) {
        depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
        if (depth == 0 && tokens[k].isOperator(","))
            --term;
    }
    if (k >= s.end || tokens[k].kind != TokenKind::Integer)
        return;
    raise(Messages::error(108, 16, line,
                          QStringLiteral("The ORDER BY position number %1 is out of range of the number of items in "
                                         "the select list.")
                              .arg(tokens[k].text)));
}

// SQLite's complaint about a translated statement, as the server would word it; verb is the
// statement's (INSERT or UPDATE) for a NOT NULL refusal. A MERGE's broken constraint is the MERGE
// statement's, whichever of its actions broke it.
[[noreturn]] void raiseFromSqlite(ExecutionContext &context, const SqliteError &e, int line, const Token &last,
                                  const QString &verb, bool merge = false)
{
    // A statement ended by Session::interrupt fails with SQLITE_INTERRUPT; so does one that
    // compared a character whose order under an accent-insensitive collation is not known.
    if (const char32_t letter = takeUncertainLetter())
        raise(Messages::notSupported(line, uncertainLetterRefusal(letter)));
    if (context.interruptRequested.load())
        raise(Messages::queryCancelled(line));
    // (a function's body ended so ends its caller's statement with SQLite's message)
    if ((e.code() == SQLITE_INTERRUPT || e.message() == QLatin1String("interrupted")) && lastUncertainLetter() != 0)
        raise(Messages::notSupported(line, uncertainLetterRefusal(lastUncertainLetter())));
    // The first line: what follows it is ConstraintDiagnosis's findings.
    const QString msg = e.message().section(u'\n', 0, 0);
    raiseIfUntranslated(msg, line, last);
    raiseIfOverLimits(msg, line);
    if (const auto constraint =
            constraintError(context, e.code(), e.message(), line, merge ? QStringLiteral("MERGE") : QString()))
        raise(*constraint);
    static const QRegularExpression nonDeterministic(QStringLiteral("^non-deterministic (?:use|function)"));
    if (nonDeterministic.match(msg).hasMatch())
        raise(Messages::notSupported(line, QStringLiteral("CHECK constraint calling this function")));
    raiseIfNullRefused(context, msg, line, verb);
    raiseIfInsertShape(msg, line);
    raiseStorageFailure(e.code(), msg, context.database(), line);
}

// Past the grammar check, a syntax complaint of the engine's own simpler readers marks a construct
// that the embedded server does not run: it is reported as such. Other errors pass unchanged.
[[noreturn]] void raiseAsUnsupported(const ServerError &e)
{
    if (e.message().severity == 15 && (e.message().number == 102 || e.message().number == 156))
        raise(Messages::notSupported(e.message().line, Messages::nearWhat(e.message())));
    throw e;
}

QString setOptionValue(const QList<Token> &tokens, const Statement &s, int *optionIndex)
{
    *optionIndex = s.first + 1;
    if (s.end - s.first < 3)
        return {};
    return tokens[s.end - 1].text.toUpper();
}

// Points the session's SCOPE_IDENTITY() at a scope's value while the scope runs.
class IdentityScope
{
public:
    IdentityScope(ExecutionContext &context, QVariant *value)
        : m_context(context), m_previous(std::exchange(context.scopeIdentity, value))
    {}
    ~IdentityScope() { m_context.scopeIdentity = m_previous; }
    IdentityScope(const IdentityScope &) = delete;
    IdentityScope &operator=(const IdentityScope &) = delete;

private:
    ExecutionContext &m_context;
    QVariant *m_previous;
};

// A decimal or money value assigned to a text variable too short for the text it writes (its
// decimals included) is 8115, as CAST answers it; value is what the expression gave, text what
// it became. Only a text that does not fit asks the translator for the expression's type.
void requireDecimalTextFits(ExecutionContext &context, const QList<Token> &tokens, Variables *variables, int from,
                            int to, const QVariant &value, const QVariant &text, const ResolvedType &target)
{
    if (value.isNull() || text.typeId() != QMetaType::QString || target.length < 0)
        return;
    const int chars = target.length / (target.type->wide ? 2 : 1);
    if (text.toString().size() <= chars)
        return;
    if (QueryTranslator(context, tokens, variables).numberText(from, to).form !=
        QueryTranslator::NumberText::Form::Decimals)
        return;
    raise(Messages::error(8115, 16, tokens[from].line,
                          QStringLiteral("Arithmetic overflow error converting numeric to data type %1.")
                              .arg(QLatin1String(target.type->name))));
}

} // namespace

BatchExecutor::BatchExecutor(ExecutionContext &context, const QString &batch) : m_context(context), m_batch(batch)
{}

BatchExecutor::~BatchExecutor()
{
    dropTableVariables(m_ownVariables);
}

void BatchExecutor::dropTableVariables(const Variables &variables)
{
    // Table variables end with their batch or procedure.
    for (const QString &table : variables.tables()) {
        if (m_context.scratchTables.contains(table)) // a function's return table, read by its caller
            continue;
        try {
            m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        } catch (const SqliteError &) {
            // Its name is not used again: a table left behind goes with the session's file.
        }
    }
}

QList<Statement> BatchExecutor::parse()
{
    CheckedBatch checked = checkBatchSyntax(m_batch, m_context.quotedIdentifier);
    m_context.batchQuotedIdentifier = m_context.quotedIdentifier;
    m_tokens = std::move(checked.tokens);
    m_tree = std::move(checked.tree);
    m_context.quotedIdentifier = checked.quotedIdentifier;
    // The top-level statements parsed while PARSEONLY is off run.
    QList<Statement> statements;
    for (const int node : m_tree.statements(tsql::SyntaxTree::root())) {
        if (!m_context.parseOnly)
            statements << statementOf(m_tree, m_tokens, node);
        const tsql::SyntaxNode &statement = m_tree[node];
        for (int i = statement.first; i < statement.end; ++i) {
            if (std::as_const(m_tokens)[i].isWord("SET")) {
                if (const auto setting = tsql::onOffSetting(m_tokens, i, "PARSEONLY"))
                    m_context.parseOnly = *setting;
            }
        }
    }
    try {
        for (Statement &s : statements)
            checkStatement(s);
    } catch (const ServerError &e) {
        raiseAsUnsupported(e);
    }
    return statements;
}

void BatchExecutor::runOnTokens(QList<Token> tokens, const std::function<void(const Statement &)> &run)
{
    CheckedBatch own = checkTokenSyntax(std::move(tokens));
    std::swap(m_tokens, own.tokens);
    std::swap(m_tree, own.tree);
    struct Restore
    {
        BatchExecutor &executor;
        CheckedBatch &own;
        ~Restore()
        {
            std::swap(executor.m_tokens, own.tokens);
            std::swap(executor.m_tree, own.tree);
        }
    } restore{*this, own};
    run(statementOf(m_tree, m_tokens, m_tree.statements(tsql::SyntaxTree::root()).at(0)));
}

void BatchExecutor::check()
{
    parse();
}

BatchResult BatchExecutor::runAll()
{
    BatchResult result;
    const IdentityScope identityScope(m_context, &m_scopeIdentity);
    bool parsed = false; // a syntax error leaves the transaction as it was, XACT_ABORT or not
    try {
        const QList<Statement> statements = parse();
        checkDeclaredOnce(statements);
        parsed = true;
        checkCompiledNames(statements, *m_variables, CompileScope::AfterFirstStatement);
        runOutermost(statements, result);
    } catch (const ServerError &e) {
        if (m_context.xactAbort && parsed)
            abortTransaction();
        const qsizetype position = result.items.size();
        for (const ServerMessage &m : followUps(e))
            addMessage(result, m);
        throw ServerError(e.message(), result, position);
    }
    return result;
}

void BatchExecutor::abortTransaction()
{
    if (m_context.tranCount == 0)
        return;
    m_context.tranCount = 0;
    m_context.transactionDoomed = false;
    m_context.savepoints.clear();
    try {
        KeptTableVariables(m_context.db()).rollback(QStringLiteral("ROLLBACK"));
    } catch (const SqliteError &) {
        // SQLite already ended it.
    }
}

void BatchExecutor::runTransaction(const Statement &s)
{
    // The user's transaction is one SQLite transaction; the statements inside it are savepoints
    // (WriteTransaction). Nested BEGINs only count, as on the server; the outermost one's name is
    // the one ROLLBACK may give.
    const Token &verb = m_tokens[s.first];
    const int line = verb.line;
    // A name written out is limited to 32 characters; the server's error for a longer one is not
    // reproduced here.
    const bool tran = s.first + 1 < s.end &&
                      (m_tokens[s.first + 1].isWord("TRAN") || m_tokens[s.first + 1].isWord("TRANSACTION"));
    const int named = s.first + (tran ? 2 : 1);
    if (named < s.end && m_tokens[named].isNamePart() && m_tokens[named].value().size() > 32)
        raise(Messages::notSupported(m_tokens[named].line, QStringLiteral("a transaction or savepoint name longer than "
                                                                          "32 characters")));
    if (verb.isWord("SAVE")) {
        runSave(s);
        return;
    }
    int k = s.first + 1;
    if (k < s.end && (m_tokens[k].isWord("TRAN") || m_tokens[k].isWord("TRANSACTION")))
        ++k;
    const Token *name = k < s.end && (m_tokens[k].isNamePart() || isVariable(m_tokens[k])) &&
                                !m_tokens[k].isWord("WITH") && !m_tokens[k].isWord("WORK")
                            ? &m_tokens[k]
                            : nullptr;
    if (verb.isWord("BEGIN")) {
        // Under IMPLICIT_TRANSACTIONS, BEGIN TRANSACTION opens the implicit one and nests in it.
        if (m_context.tranCount == 0 && m_context.implicitTransactions)
            beginImplicitTransaction();
        if (m_context.tranCount == 0) {
            ApplicationLocks::transactionBegins(m_context);
            m_context.commitGroup(); // the user's transaction is SQLite's own
            m_context.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
            m_context.transactionName = !name ? QString() : isVariable(*name) ? evaluate(k, k + 1).toString().left(32)
                                                                              : name->value();
        }
        ++m_context.tranCount;
        m_context.rowCount = 0; // BEGIN and COMMIT TRANSACTION leave @@ROWCOUNT at 0
        return;
    }
    if (verb.isWord("COMMIT")) {
        if (m_context.tranCount == 0)
            raise(Messages::error(3902, 16, line,
                                  QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN "
                                                 "TRANSACTION.")));
        if (m_context.transactionDoomed)
            raise(Messages::uncommittable(line));
        if (--m_context.tranCount == 0) {
            m_context.db().exec(QStringLiteral("COMMIT"));
            m_context.savepoints.clear();
        }
        m_context.rowCount = 0;
        return;
    }
    if (m_context.tranCount == 0)
        raise(Messages::error(3903, 16, line,
                              QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN "
                                             "TRANSACTION.")));
    // ROLLBACK TRANSACTION savepoint undoes the work since SAVE TRANSACTION and keeps the
    // transaction open; a name that is neither a savepoint nor the transaction's leaves it open too.
    // An uncommittable transaction can only be rolled back whole.
    if (name) {
        // Savepoint and transaction names compare case-sensitively, whatever the collation.
        const QString written = isVariable(*name) ? evaluate(k, k + 1).toString().left(32) : name->value();
        const auto at = std::find(m_context.savepoints.crbegin(), m_context.savepoints.crend(), written);
        if (at != m_context.savepoints.crend() && m_context.transactionDoomed)
            raise(Messages::error(3931, 16, line,
                                  QStringLiteral("The current transaction cannot be committed and cannot be rolled "
                                                 "back to a savepoint. Roll back the entire transaction.")));
        if (m_context.transactionDoomed) {
            abortTransaction();
            return;
        }
        if (at != m_context.savepoints.crend()) {
            const qsizetype index = m_context.savepoints.crend() - at - 1;
            ApplicationLocks::rolledBackTo(m_context, index);
            KeptTableVariables(m_context.db()).rollback(QStringLiteral("ROLLBACK TO kv_save_%1").arg(index));
            m_context.savepoints.erase(at.base(), m_context.savepoints.cend());
            return;
        }
        if (m_context.transactionName && *m_context.transactionName != written)
            raise(Messages::error(6401, 16, line,
                                  QStringLiteral("Cannot roll back %1. No transaction or savepoint of that name was "
                                                 "found.")
                                      .arg(written)));
    }
    abortTransaction();
}

int BatchExecutor::runBody(const QString &procedure, const QList<Token> &tokens, int bodyFirst, Variables &parameters,
                           BatchResult &result, BodyErrors errors)
{
    m_variables = &parameters;
    m_procedure = procedure;
    m_bodyErrors = errors;
    m_scopeIdentity = QVariant(); // each run of a module is a scope of its own
    const IdentityScope identityScope(m_context, &m_scopeIdentity);
    struct BodyEnd
    {
        BatchExecutor &executor;
        Variables &parameters;
        ~BodyEnd()
        {
            executor.dropTableVariables(parameters);
            executor.m_variables = &executor.m_ownVariables;
        }
    } bodyEnd{*this, parameters};
    try {
        // A body that runs again (a function called per row) is read once, from the tokens it was
        // read into under the QUOTED_IDENTIFIER setting it was created with.
        if (m_tokens.isEmpty()) {
            CheckedBatch module = checkTokenSyntax(tokens);
            m_tokens = std::move(module.tokens);
            m_tree = std::move(module.tree);
            const int routine = m_tree[tsql::SyntaxTree::root()].firstChild;
            const int body = routine < 0 ? -1 : m_tree.clause(routine, tsql::ClauseKind::Body);
            if (body >= 0) {
                for (const Statement &s : statementsOf(m_tree, m_tokens, body)) {
                    if (s.first >= bodyFirst)
                        m_body << s;
                }
            }
        }
        runOutermost(m_body, result);
    } catch (const ServerError &e) {
        ServerMessage m = e.message();
        nameModule(m);
        // The messages that follow the error (the other columns a statement lacks) are the
        // module's too.
        BatchResult partial = e.partial();
        for (ResultItem &item : partial.items) {
            if (e.position() == 0 && item.kind == ResultItem::Message)
                nameModule(item.message);
        }
        throw ServerError(m, partial, e.position());
    }
    return m_returnStatus;
}

void BatchExecutor::checkStatement(Statement &s)
{
    switch (s.kind) {
    case Statement::Create:
    case Statement::Alter:
    case Statement::Drop:
        checkSequenceUsesInModule(m_tokens, s.first, s.end);
        DdlExecutor(m_context, m_batch, m_tokens, m_tree).check(s);
        break;
    case Statement::If:
    case Statement::While:
    case Statement::Block:
    case Statement::TryCatch:
        for (Statement &c : s.children)
            checkStatement(c);
        break;
    case Statement::Set: {
        int option = 0;
        const QString value = setOptionValue(m_tokens, s, &option);
        if (isVariable(m_tokens[option]))
            break;
        if (s.end - s.first < 3)
            raise(Messages::syntaxNear(m_tokens[s.end - 1]));
        break;
    }
    case Statement::Permission: {
        const bool previous = m_context.parseOnly;
        m_context.parseOnly = true;
        Security(m_context).permission(m_tokens, s);
        m_context.parseOnly = previous;
        break;
    }
    case Statement::Use:
        if (s.end - s.first != 2 || !m_tokens[s.first + 1].isNamePart())
            raise(Messages::syntaxNear(m_tokens[qMin(s.first + 1, s.end - 1)]));
        break;
    case Statement::Print:
        if (s.end - s.first < 2)
            raise(Messages::syntaxNear(m_tokens[s.first]));
        break;
    case Statement::Return: // a batch has no caller to give a status to
        if (s.end > s.first + 1)
            raise(Messages::error(178, 15, m_tokens[s.first].line,
                                  QStringLiteral("A RETURN statement with a return value cannot be used in this "
                                                 "context.")));
        break;
    case Statement::Unsupported:
        if (m_tokens[s.first].isWord("WAITFOR"))
            checkWaitfor(s);
        break;
    default:
        break;
    }
}

BatchExecutor::Flow BatchExecutor::dispatch(const Statement &s, BatchResult &result)
{
    const int line = m_tokens[s.first].line;
    m_statementLine = line;
    ++m_statementSerial;
    try {
        if (const std::optional<Flow> flow = runControlFlow(s, result))
            return *flow;
        runSimpleStatement(s, result);
        if (const char32_t letter = takeUncertainLetter())
            raise(Messages::notSupported(line, uncertainLetterRefusal(letter)));
    } catch (const SqliteError &e) {
        // A statement resolved only as it runs reports each column it lacks, as the pre-check does.
        if ((s.kind == Statement::Select || s.kind == Statement::Dml) && namesMissingColumn(e.message())) {
            if (const QList<ServerMessage> missing = missingColumns(s); !missing.isEmpty())
                raiseFollowedBy(missing.first(), missing.mid(1));
            if (const QList<ServerMessage> unbound = unboundQualifiers(s, e.message()); !unbound.isEmpty())
                raiseFollowedBy(unbound.first(), unbound.mid(1));
        }
        if (s.kind == Statement::Select)
            raiseIfOrderPositionOutOfRange(m_tokens, s, e.message().section(u'\n', 0, 0), line);
        try {
            raiseFromSqlite(m_context, e, line, m_tokens[s.end - 1], failingVerb(m_tokens, s, altersColumn(s)),
                            s.syntax == tsql::StatementKind::Merge);
        } catch (const ServerError &width) {
            const int number = width.message().number;
            if ((number == 109 || number == 110) && insertsQueryRows(m_tokens, s))
                raiseAsSelectListWidth(width.message());
            throw;
        }
    } catch (const ServerError &e) {
        // A statement of its own (not one holding others, nor an EXEC, whose batches and bodies
        // answer for themselves) that our readers cannot follow.
        if (s.kind == Statement::If || s.kind == Statement::While || s.kind == Statement::Block ||
            s.kind == Statement::Exec || s.kind == Statement::TryCatch || s.kind == Statement::Throw)
            throw;
        raiseAsUnsupported(e);
    }
    return Flow::Next;
}

std::optional<BatchExecutor::Flow> BatchExecutor::runControlFlow(const Statement &s, BatchResult &result)
{
    switch (s.kind) {
    case Statement::If: {
        const std::optional<bool> holds = conditionOf(s, result);
        m_context.rowCount = 0; // an IF leaves @@ROWCOUNT 0 for the statements it leads to
        if (!holds)
            return Flow::Next;
        if (*holds)
            return runStatement(s.children[0], result);
        if (s.children.size() > 1)
            return runStatement(s.children[1], result);
        return Flow::Next;
    }
    case Statement::While:
        return runWhile(s, result);
    case Statement::Block:
        return runStatements(s.children, result);
    case Statement::Return:
        runReturn(s, result);
        return Flow::Return;
    case Statement::TryCatch:
        return runTryCatch(s, result);
    case Statement::Break:
        return Flow::Break;
    case Statement::Continue:
        return Flow::Continue;
    case Statement::Label:
        return Flow::Next;
    case Statement::Goto:
        return runGoto(s);
    default:
        return std::nullopt;
    }
}

bool BatchExecutor::startsImplicitTransaction(const Statement &s) const
{
    // Statements that change data or objects, grant or revoke, open or fetch a cursor, or read a
    // table; a SELECT of no table opens none.
    switch (s.kind) {
    case Statement::Create:
    case Statement::Alter:
    case Statement::Drop:
    case Statement::Dml:
    case Statement::Permission:
        return true;
    case Statement::Select:
        for (int k = s.first; k < s.end; ++k) {
            if (m_tokens[k].isWord("FROM"))
                return true;
        }
        return false;
    default:
        return s.syntax == tsql::StatementKind::Open || s.syntax == tsql::StatementKind::Fetch ||
               s.syntax == tsql::StatementKind::Merge;
    }
}

void BatchExecutor::beginImplicitTransaction()
{
    ApplicationLocks::transactionBegins(m_context);
    m_context.commitGroup(); // the user's transaction is SQLite's own
    m_context.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_context.transactionName = QString();
    m_context.tranCount = 1;
}

void BatchExecutor::runSimpleStatement(const Statement &s, BatchResult &result)
{
    refuseWriteWhenDoomed(s);
    if (m_context.implicitTransactions && m_context.tranCount == 0 && startsImplicitTransaction(s))
        beginImplicitTransaction();
    switch (s.kind) {
    case Statement::Select: {
        const qsizetype before = result.items.size();
        runSelect(s, result);
        showCounts(before, result);
        countAfterWarning(before, result);
        break;
    }
    case Statement::Create:
        checkModuleNames(s);
        DdlExecutor(m_context, m_batch, m_tokens, m_tree).create(s);
        break;
    case Statement::Alter:
        checkModuleNames(s);
        DdlExecutor(m_context, m_batch, m_tokens, m_tree).alter(s);
        break;
    case Statement::Drop:
        DdlExecutor(m_context, m_batch, m_tokens, m_tree).drop(s);
        break;
    case Statement::Exec:
        runExec(s, result);
        break;
    case Statement::Set:
        m_assignmentAsksNulls = false;
        runSet(s, result);
        warnOfEliminatedNulls(std::exchange(m_assignmentAsksNulls, false), m_tokens[s.first].line, result);
        break;
    case Statement::Use:
        runUse(s, result);
        break;
    case Statement::Print:
        runPrint(s, result);
        break;
    case Statement::Dml:
        // The rows of an OUTPUT clause are counted as a query's are (runOutputSelect); a trigger's
        // queries as its SET NOCOUNT says.
        runRefusableWrite(m_context, m_tokens[s.first].line, result, [&] { runDml(s, result); });
        break;
    case Statement::Permission:
        runPermission(s);
        break;
    case Statement::Declare:
        m_assignmentAsksNulls = false;
        runDeclare(s);
        warnOfEliminatedNulls(std::exchange(m_assignmentAsksNulls, false), m_tokens[s.first].line, result);
        break;
    case Statement::Raiserror:
        runRaiserror(s, result);
        break;
    case Statement::Transaction:
        runTransaction(s);
        break;
    case Statement::Throw:
        runThrow(s);
        break;
    default:
        runOtherStatement(s, result);
        break;
    }
}

void BatchExecutor::runOtherStatement(const Statement &s, BatchResult &result)
{
    const qsizetype before = result.items.size();
    if (runCursorStatement(s, result)) {
        showCounts(before, result);
        return;
    }
    if (s.syntax == tsql::StatementKind::Merge) {
        bool merged = false;
        runRefusableWrite(m_context, m_tokens[s.first].line, result, [&] { merged = runMerge(s, result); });
        if (merged)
            return;
    }
    if (m_tokens[s.first].isWord("DBCC")) {
        runDbcc(s, result);
        return;
    }
    if (m_tokens[s.first].isWord("WAITFOR")) {
        runWaitfor(s);
        return;
    }
    // A checkpoint writes the database's pages to disk, which SQLite does as each change commits:
    // for the owner nothing is left to do, and the server says nothing.
    if (s.syntax == tsql::StatementKind::Checkpoint && m_context.userName() == QLatin1String("dbo"))
        return;
    if (s.syntax == tsql::StatementKind::UpdateStatistics) {
        DdlExecutor(m_context, m_batch, m_tokens, m_tree).updateStatistics(s);
        return;
    }
    QString what = m_tokens[s.first].text.toUpper();
    if (s.first + 1 < s.end && (m_tokens[s.first + 1].isWord("TRAN") || m_tokens[s.first + 1].isWord("TRANSACTION")))
        what += QStringLiteral(" TRANSACTION");
    else if (what == QLatin1String("WITH"))
        what += QStringLiteral(" (common table expression)");
    else if (s.syntax == tsql::StatementKind::ExecuteAs)
        what = QStringLiteral("EXECUTE AS");
    raise(Messages::notSupported(m_tokens[s.first].line, what));
}

BatchExecutor::Flow BatchExecutor::runWhile(const Statement &s, BatchResult &result)
{
    // A loop runs until its condition ends it or the user cancels (Session::interrupt).
    while (conditionOf(s, result).value_or(false)) {
        if (m_context.interruptRequested.load())
            raise(Messages::queryCancelled(m_tokens[s.first].line));
        const Flow flow = runStatement(s.children[0], result);
        if (flow == Flow::Break)
            break;
        if (flow == Flow::Return || flow == Flow::Goto)
            return flow;
    }
    return Flow::Next;
}

void BatchExecutor::runSelect(const Statement &s, BatchResult &result)
{
    if (runCommonTableDml(s, result))
        return;
    if (const int into = selectInto(s); into >= 0) {
        runSelectInto(s, into, result);
        return;
    }
    const std::optional<RunningSelect> running = runningSelect(s);
    QueryTranslator translator(m_context, running ? running->tokens : m_tokens, m_variables);
    static std::atomic<qint64> runningStatements{0};
    if (running)
        translator.assignsRunning(++runningStatements, running->variableSlots);
    const QueryTranslator::Query query = running ? translator.translateSelect(0, int(running->tokens.size()))
                                                 : translator.translateSelect(s.first, s.end);
    // SQLite would refuse a subquery of several columns in its own words; the server's is 116.
    m_targetIdentity.reset(); // read afresh for each statement: a batch may alter its table
    checkSingleColumnSubqueries(m_tokens, s.first, s.end);
    checkSequenceUses(m_tokens, s.first, s.end);
    // Translated texts differ with every statement, so they are compiled per use, not cached.
    // Names are bound before grouping is checked: a missing column is 207, not 8120. SQLite
    // refuses an aggregate of an aggregate itself, so the check also answers a refusal of another kind.
    auto statement = [&] {
        try {
            return m_context.db().prepare(rowCountLimited(query.sql));
        } catch (const SqliteError &e) {
            if (!namesMissingColumn(e.message()))
                checkGrouping(m_tokens, s.first, s.end);
            throw;
        }
    }();
    if (const std::optional<ServerMessage> alias = groupedAliasError(m_context, m_variables, m_tokens, s.first, s.end))
        raise(*alias);
    checkGrouping(m_tokens, s.first, s.end);
    translator.bindTo(statement);
    forgetEliminatedNulls(query.eliminatesNulls);
    const int assigned = int(query.targets.count(QString()));
    if (query.hasStar || assigned == query.targets.size()) {
        flushResultSets(result, m_context.rowSink);
        // Rows sent before an error (530 of a recursive expression, 8134 ...) reach the client.
        ResultItem partial;
        ResultItem item;
        try {
            item = readResultSet(statement, query.columnNames, m_context.rowSink, resultScales(query, statement),
                                 &partial);
        } catch (...) {
            if (!partial.rows.isEmpty() || partial.rowsAffected > 0) {
                partial.countShown = false; // the statement did not complete: no count
                result.items << partial;
            }
            rethrowOnLine(m_tokens[s.first].line);
        }
        m_context.rowCount = item.rowsAffected;
        result.items << item;
        warnOfEliminatedNulls(query.eliminatesNulls, m_tokens[s.first].line, result);
        return;
    }
    if (assigned != 0)
        raise(Messages::error(141, 15, m_tokens[s.first].line,
                              QStringLiteral("A SELECT statement that assigns a value to a variable must not be "
                                             "combined with data-retrieval operations.")));
    // SELECT @v = ...: each row assigns in turn, so the last row's values stay.
    const ResultItem rows = readResultSet(statement, query.columnNames);
    for (const QVariantList &row : rows.rows) {
        for (int c = 0; c < query.targets.size(); ++c) {
            const Variable *target = m_variables->find(query.targets[c]);
            m_variables->assign(query.targets[c],
                                target && target->type.type
                                    ? assignedValue(rows.columns.value(c).type, row[c], target->type.type->column,
                                                    m_tokens[s.first].line)
                                    : row[c],
                                m_tokens[s.first].line);
        }
    }
    m_context.rowCount = rows.rows.size();
    warnOfEliminatedNulls(query.eliminatesNulls, m_tokens[s.first].line, result);
}

QVariant BatchExecutor::scalar(const QString &sql, const QueryTranslator &translator)
{
    auto q = m_context.db().cached(sql);
    translator.bindTo(q);
    return stepScalar(q);
}

QVariant BatchExecutor::stepScalar(SqliteStatement &q)
{
    if (!q.step())
        return {};
    switch (q.columnStorage(0)) {
    case 5: // SQLITE_NULL
        return {};
    case 1: // SQLITE_INTEGER
        return q.integer(0);
    case 2: // SQLITE_FLOAT
        return q.real(0);
    case 4: // SQLITE_BLOB
        return q.blob(0);
    default:
        return q.text(0);
    }
}

QVariant BatchExecutor::evaluate(int from, int to, const std::optional<ResolvedType> &target)
{
    return reusedScalar(from, to, ExpressionForm::Value, [&](QueryTranslator &translator) {
        if (target)
            translator.refuseImplicitConversion(from, to, target);
        return QStringLiteral("SELECT ") + translator.translateExpression(from, to);
    });
}

bool BatchExecutor::evaluateCondition(const Statement &s)
{
    try {
        return conditionValue(s);
    } catch (const SqliteError &e) {
        // An error our functions raise inside SQLite (8134 ...) is the condition's own, on its line.
        raiseFromSqlite(m_context, e, m_tokens[s.first].line, m_tokens[s.conditionEnd - 1],
                        failingVerb(m_tokens, s, altersColumn(s)));
    }
}

bool BatchExecutor::conditionValue(const Statement &s)
{
    return reusedScalar(s.first + 1, s.conditionEnd, ExpressionForm::Condition, [&](QueryTranslator &translator) {
               checkSingleColumnSubqueries(m_tokens, s.first, s.conditionEnd);
               QString condition;
               try {
                   condition = translator.translateExpression(s.first + 1, s.conditionEnd);
               } catch (const ServerError &e) {
                   raiseAsUnsupported(e);
               }
               return QStringLiteral("SELECT CASE WHEN ") + condition + QStringLiteral(" THEN 1 ELSE 0 END");
           }).toInt() == 1;
}

void BatchExecutor::addMessage(BatchResult &result, const ServerMessage &message)
{
    ResultItem item;
    item.kind = ResultItem::Message;
    item.message = message;
    result.items << item;
}

void BatchExecutor::runExec(const Statement &s, BatchResult &result)
{
    int i = s.implicitExec ? s.first : s.first + 1;
    const int line = m_tokens[s.first].line;
    if (i >= s.end)
        raise(Messages::syntaxNear(m_tokens[s.end - 1]));
    const int end = execOptionsStart(s);
    if (m_tokens[i].isOperator("(")) {
        runExecuteString(i, end, result);
        return;
    }
    // EXEC @status = procedure ...
    QString statusVariable;
    if (isVariable(m_tokens[i]) && i + 2 < s.end && m_tokens[i + 1].isOperator("=")) {
        statusVariable = m_tokens[i].text;
        if (!m_variables->find(statusVariable))
            raise(Messages::error(137, 15, m_tokens[i].line,
                                  QStringLiteral("Must declare the scalar variable \"%1\".").arg(statusVariable)));
        i += 2;
    }
    const QStringList parts = execModuleName(i, s.end);
    // A function's body may name a procedure in EXEC (CREATE FUNCTION takes it), but running it is
    // refused: a function calls no procedure, and none of ours is an extended one it may call.
    if (m_bodyErrors == BodyErrors::EndTheBody)
        raise(Messages::error(557, 16, line,
                              QStringLiteral("Only functions and some extended stored procedures can be executed from "
                                             "within a function.")));
    const QList<ProcedureArgument> arguments = execArguments(i, end);
    const QString written = parts.join(u'.');
    int status = 0;
    if (parts.last().compare(QLatin1String("sp_executesql"), Qt::CaseInsensitive) == 0) {
        runExecuteSql(arguments, line, result);
    } else if (ApplicationLocks::isProcedure(parts.last())) {
        // Named with another database, it would lock a resource of that one.
        if (parts.size() >= 3 && !parts[parts.size() - 3].isEmpty() &&
            parts[parts.size() - 3].compare(m_context.database(), Qt::CaseInsensitive) != 0)
            raise(Messages::notSupported(line, QStringLiteral("EXEC of a procedure of another database")));
        status = ApplicationLocks::run(m_context, parts.last(), arguments, line, result);
    } else if (SessionContext::isProcedure(parts.last())) {
        SessionContext::run(m_context, arguments, line);
    } else if (UserMessages::isProcedure(parts.last())) {
        UserMessages::run(m_context, parts.last(), arguments, line);
    } else if (SystemProcedures::has(parts.last())) {
        SystemProcedures(m_context).run(parts.last(), SystemProcedures::bind(parts.last(), arguments), line, result);
    } else {
        // A module of another server or database is not this database's to run under its name.
        const bool notRun = SystemProcedures::isNotRun(parts.last());
        if (!notRun && parts.size() > 3)
            raise(Messages::notSupported(line, QStringLiteral("EXEC of a procedure on a linked server")));
        if (!notRun && parts.size() == 3 && !parts[0].isEmpty() &&
            parts[0].compare(m_context.database(), Qt::CaseInsensitive) != 0)
            raise(Messages::notSupported(line, QStringLiteral("EXEC of a procedure of another database")));
        const auto object = m_context.catalogue().resolve(parts);
        if (object && object->xtype == QLatin1String("FN")) {
            const QVariant answer = runScalarFunction(*object, arguments, line);
            if (!statusVariable.isEmpty())
                m_variables->assign(statusVariable, answer, line);
            return;
        }
        // A system procedure's name finds it before a procedure of the database unless the name
        // is qualified with a schema of the database.
        const bool system = parts.size() == 1 || parts.last(2).first().isEmpty() ||
                            parts.last(2).first().compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 ||
                            !object || object->xtype != QLatin1String("P");
        if (system && SystemProcedures::isNotRun(parts.last()))
            raise(Messages::notSupported(line, QStringLiteral("the system procedure ") + parts.last()));
        if (!object || object->xtype != QLatin1String("P"))
            raise(Messages::procedureNotFound(line, written));
        status = ProcedureCall(m_context, *object, *m_variables).run(arguments, line, result);
    }
    if (!statusVariable.isEmpty())
        m_variables->assign(statusVariable, qint64(status), line);
}

QStringList BatchExecutor::execModuleName(int &i, int end)
{
    // EXEC @name: the module the variable's text names, as written in a statement.
    if (isVariable(m_tokens[i])) {
        const Variable *v = m_variables->find(m_tokens[i].text);
        if (!v)
            raise(Messages::error(137, 15, m_tokens[i].line,
                                  QStringLiteral("Must declare the scalar variable \"%1\".").arg(m_tokens[i].text)));
        ++i;
        return Catalogue::splitName(v->value.toString());
    }
    QStringList parts;
    const int nameStart = i;
    parts << m_tokens[i].value();
    ++i;
    while (i + 1 < end && m_tokens[i].isOperator(".")) {
        if (m_tokens[i + 1].isOperator(".")) { // master..sp_helptext
            parts << QString();
            ++i;
            continue;
        }
        if (!m_tokens[i + 1].isNamePart())
            raise(Messages::syntaxNear(m_tokens[i + 1]));
        parts << m_tokens[i + 1].value();
        i += 2;
    }
    if (!m_tokens[nameStart].isNamePart())
        raise(Messages::syntaxNear(m_tokens[nameStart]));
    return parts;
}

int BatchExecutor::execOptionsStart(const Statement &s) const
{
    int depth = 0;
    for (int k = s.first + 1; k < s.end; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        if (depth > 0 || !t.isWord("WITH"))
            continue;
        // WITH RECOMPILE changes nothing here, nor does RESULT SETS UNDEFINED; other result set
        // shapes are not applied.
        for (int o = k + 1; o < s.end; ++o) {
            if (m_tokens[o].isWord("RESULT") && !(o + 2 < s.end && m_tokens[o + 2].isWord("UNDEFINED")))
                raise(Messages::notSupported(m_tokens[o].line, QStringLiteral("WITH RESULT SETS")));
        }
        return k;
    }
    return s.end;
}

QList<ProcedureArgument> BatchExecutor::execArguments(int i, int end)
{
    QList<ProcedureArgument> arguments;
    while (i < end) {
        ProcedureArgument a;
        a.line = m_tokens[i].line;
        if (isVariable(m_tokens[i]) && i + 1 < end && m_tokens[i + 1].isOperator("=")) {
            a.parameter = m_tokens[i].text;
            i += 2;
        }
        if (i >= end)
            raise(Messages::syntaxNear(m_tokens[end - 1]));
        const Token &v = m_tokens[i];
        if (v.isWord("NULL")) {
            a.value = QVariant();
        } else if (v.isWord("DEFAULT")) {
            a.isDefault = true;
        } else if (isString(v) || v.isNamePart()) {
            a.value = v.value();
            a.unicode = v.kind == TokenKind::NString;
        } else if (v.kind == TokenKind::Binary) {
            a.value = binaryConstantBytes(v);
        } else if (isNumber(v)) {
            a.value = v.text;
            a.number = true;
        } else if ((v.isOperator("-") || v.isOperator("+")) && i + 1 < end && isNumber(m_tokens[i + 1])) {
            a.value = QString((v.isOperator("-") ? QStringLiteral("-") : QString()) + m_tokens[++i].text);
            a.number = true;
        } else if (isVariable(v) && !m_variables->table(v.text).isEmpty()) { // for a table-valued parameter
            a.tableVariable = v.text;
            a.table = m_variables->table(v.text);
            a.tableType = m_variables->tableType(v.text);
        } else if (isVariable(v)) {
            const Variable *var = m_variables->find(v.text);
            if (!var)
                raise(Messages::error(137, 15, v.line,
                                      QStringLiteral("Must declare the scalar variable \"%1\".").arg(v.text)));
            a.value = var->value;
            a.type = var->type;
            if (i + 1 < end && (m_tokens[i + 1].isWord("OUTPUT") || m_tokens[i + 1].isWord("OUT")))
                a.outputVariable = v.text;
        } else {
            raise(Messages::syntaxNear(v));
        }
        ++i;
        if (i < end && (m_tokens[i].isWord("OUTPUT") || m_tokens[i].isWord("OUT")))
            ++i;
        if (i < end) {
            if (!m_tokens[i].isOperator(","))
                raise(Messages::syntaxNear(m_tokens[i]));
            ++i;
        }
        arguments << a;
    }
    return arguments;
}

void BatchExecutor::setDateFirst(const Statement &s)
{
    // SET DATEFIRST number | @variable: 1 (Monday) to 7 (Sunday).
    const Token &valueToken = m_tokens[s.end - 1];
    const qint64 day = setOptionNumber(s);
    if (day < 1 || day > 7)
        raise(Messages::error(2742, 16, valueToken.line, QStringLiteral("SET DATEFIRST %1 is out of range.").arg(day)));
    m_context.dateFirst = int(day);
    m_context.rowCount = 0;
}

// SET LOCK_TIMEOUT n (milliseconds, -1 to wait for ever): nothing here waits for a lock, so it
// changes only what @@LOCK_TIMEOUT and sp_getapplock's default time-out read.
static int lockTimeoutOf(const QList<Token> &tokens, const Statement &s)
{
    const Token &value = tokens[s.end - 1];
    const bool negative = s.end - s.first == 4 && tokens[s.first + 2].isOperator("-");
    bool ok = value.kind == TokenKind::Integer && (negative || s.end - s.first == 3);
    const qint64 n = ok ? value.text.toLongLong(&ok) : 0;
    if (!ok || (negative ? n != 1 : n > 2147483647))
        raise(Messages::notSupported(value.line, QStringLiteral("SET LOCK_TIMEOUT of a variable, an expression or a "
                                                                "number below -1 or past the int range")));
    return negative ? -1 : int(n);
}

void BatchExecutor::runSet(const Statement &s, BatchResult &result)
{
    int option = 0;
    const QString value = setOptionValue(m_tokens, s, &option);
    const Token &name = m_tokens[option];
    if (isVariable(name)) {
        runSetVariable(s);
        return;
    }
    const QString upper = name.text.toUpper();
    // PARSEONLY and QUOTED_IDENTIFIER acted when the batch was parsed (parse()).
    if (upper == QLatin1String("PARSEONLY"))
        return;
    if (upper == QLatin1String("CONTEXT_INFO")) {
        // SET CONTEXT_INFO takes one constant or variable.
        if (s.end - option != 2)
            raise(Messages::syntaxNear(m_tokens[s.end - 1]));
        SessionContext::setContextInfo(m_context, m_tokens[option + 1], *m_variables);
        return;
    }
    if (value != QLatin1String("ON") && value != QLatin1String("OFF")) {
        // Options with other values (DATEFORMAT, LANGUAGE, TRANSACTION ISOLATION LEVEL ...).
        static const QStringList valued = {QStringLiteral("DATEFORMAT"),   QStringLiteral("LANGUAGE"),
                                           QStringLiteral("TRANSACTION"),  QStringLiteral("DEADLOCK_PRIORITY"),
                                           QStringLiteral("LOCK_TIMEOUT"), QStringLiteral("TEXTSIZE"),
                                           QStringLiteral("ROWCOUNT"),     QStringLiteral("DATEFIRST")};
        if (!valued.contains(upper))
            raise(Messages::syntaxNear(m_tokens[s.end - 1]));
        if (upper == QLatin1String("ROWCOUNT"))
            setRowCount(s);
        if (upper == QLatin1String("DATEFIRST"))
            setDateFirst(s);
        if (upper == QLatin1String("DATEFORMAT"))
            setDateFormat(s);
        if (upper == QLatin1String("LANGUAGE"))
            setLanguage(s, result);
        if (upper == QLatin1String("TEXTSIZE"))
            setTextSize(s);
        if (upper == QLatin1String("LOCK_TIMEOUT")) {
            m_context.lockTimeout = lockTimeoutOf(m_tokens, s);
            m_context.rowCount = 0;
        }
        return;
    }
    setOnOffOptions(s, value == QLatin1String("ON"));
}

void BatchExecutor::runSetVariable(const Statement &s)
{
    // SET @v = expression, or a compound assignment (SET @v += expression).
    if (s.first + 3 < s.end && m_tokens[s.first + 3].isWord("CURSOR")) {
        declareCursor(s);
        return;
    }
    if (assignCursorVariable(s))
        return;
    const Token &name = m_tokens[s.first + 1];
    const Variable *v = m_variables->find(name.text);
    if (!v)
        raise(Messages::error(137, 15, name.line,
                              QStringLiteral("Must declare the scalar variable \"%1\".").arg(name.text)));
    const int k = s.first + 2;
    if (k + 1 < s.end && m_tokens[k].isOperator(".") && m_tokens[k + 1].isWord("MODIFY"))
        raise(Messages::notSupported(m_tokens[k + 1].line, QStringLiteral("the xml modify method")));
    const QString op = k < s.end && m_tokens[k].isAssignment() ? m_tokens[k].text.chopped(1) : QString();
    if (k >= s.end || !m_tokens[k].isAssignment() || k + 1 >= s.end)
        raise(Messages::syntaxNear(m_tokens[qMin(k, s.end - 1)]));
    const QVariant value = reusedScalar(s.first, s.end, ExpressionForm::Assignment, [&](QueryTranslator &translator) {
        QString sql = QStringLiteral("SELECT ");
        if (!op.isEmpty()) {
            const QString target = translator.translateExpression(s.first + 1, s.first + 2);
            const QString operand = u'(' + translator.translateExpression(k + 1, s.end) + u')';
            const bool joined = op == QLatin1String("+") && Variables::isText(v->type);
            if (joined && !m_context.concatNullYieldsNull)
                sql += QStringLiteral("kv_concat_nulls(%1, %2)").arg(target, operand);
            else if (op == QLatin1String("^")) // SQLite has no exclusive or
                sql += QStringLiteral("kv_xor(%1, %2)").arg(target, operand);
            else
                sql += target + (joined ? QStringLiteral(" || ") : u' ' + op + u' ') + operand;
        } else {
            if (Variables::isText(v->type)) // converted by asText, but refused as any other assignment
                translator.refuseImplicitConversion(k + 1, s.end, v->type);
            const std::optional<QString> written =
                Variables::isText(v->type) ? std::nullopt : translator.assignment(k + 1, s.end, v->type);
            sql += written ? *written : translator.translateExpression(k + 1, s.end);
        }
        return sql;
    });
    const bool toText = op.isEmpty() && Variables::isText(v->type);
    const QVariant assigned = toText ? asText(value, k + 1, s.end) : value;
    if (toText)
        requireDecimalTextFits(m_context, m_tokens, m_variables, k + 1, s.end, value, assigned, v->type);
    m_variables->assign(name.text, assigned, name.line);
    m_context.rowCount = 1;
}

void BatchExecutor::runDeclare(const Statement &s)
{
    // DECLARE @a [AS] type [NULL] [= expression] [, ...]
    if (!isVariable(m_tokens[s.first + 1])) {
        declareCursor(s);
        return;
    }
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 1;
    int ordinal = 0;
    for (;;) {
        const Token &name = p.at(i);
        if (!isVariable(name))
            raise(Messages::notSupported(name.line, QStringLiteral("DECLARE CURSOR")));
        const int declaredAt = i;
        ++i;
        if (p.at(i).isWord("AS"))
            ++i;
        if (p.at(i).isWord("TABLE") && declaredAt == s.first + 1) {
            declareTableVariable(p, declaredAt, i + 1, s.end);
            return;
        }
        if (p.at(i).isWord("CURSOR") && (i + 1 == s.end || m_tokens[i + 1].isOperator(","))) {
            // DECLARE @c CURSOR: a cursor variable, without a cursor until SET @c = CURSOR ...
            if (!m_cursors.contains(name.text.toLower()))
                m_cursors.insert(name.text.toLower(), nullptr);
            if (++i == s.end)
                return;
            ++i;
            continue;
        }
        if (p.at(i).isWord("TABLE") || p.at(i).isWord("CURSOR"))
            raise(Messages::notSupported(name.line, QStringLiteral("DECLARE of a %1 variable").arg(p.at(i).text)));
        const ResolvedType type = p.type(i, ++ordinal);
        if (UserTypes::isTableType(type)) { // DECLARE @t dbo.SomeTableType: a table variable, without a value
            declareTypedTable(m_context, *m_variables, name.text, *UserTypes(m_context.db()).find(type.userType),
                              declaredAt, name.line);
            if (i < s.end && m_tokens[i].isOperator(",")) {
                ++i;
                continue;
            }
            if (i < s.end)
                p.failAt(i);
            return;
        }
        m_variables->declare(name.text, type, declaredAt, name.line);
        if (i < s.end && m_tokens[i].isWord("NULL")) // nullable, as every variable is here
            ++i;
        if (i < s.end && m_tokens[i].isOperator("="))
            i = assignDeclared(name, type, i, s.end);
        // A DECLARE without a value that runs again (in a loop) leaves the variable as it is: it
        // declares, it does not assign.
        if (i < s.end && m_tokens[i].isOperator(",")) {
            ++i;
            continue;
        }
        if (i < s.end)
            p.failAt(i);
        break;
    }
}

void BatchExecutor::declareTableVariable(DefinitionParser &p, int declaredAt, int i, int end)
{
    // DECLARE @t TABLE (columns): a table of the session's temporary file.
    const Token &name = p.at(declaredAt);
    const QString table = TempTables::variableTable(m_context, name.text);
    if (m_variables->declareTable(name.text, table, declaredAt, name.line))
        createVariableTable(m_context, m_tokens, i, end, name.text, table);
}

int BatchExecutor::assignDeclared(const Token &name, const ResolvedType &type, int i, int to)
{
    int end = i + 1;
    int depth = 0;
    while (end < to && !(depth == 0 && m_tokens[end].isOperator(","))) {
        if (m_tokens[end].isOperator("("))
            ++depth;
        else if (m_tokens[end].isOperator(")"))
            --depth;
        ++end;
    }
    const QVariant value = Variables::isText(type) ? evaluate(i + 1, end, type) : evaluateInto(i + 1, end, type);
    const QVariant assigned = Variables::isText(type) ? asText(value, i + 1, end) : value;
    if (Variables::isText(type))
        requireDecimalTextFits(m_context, m_tokens, m_variables, i + 1, end, value, assigned, type);
    m_variables->assign(name.text, assigned, name.line);
    return end;
}

void BatchExecutor::refuseRaiserrorArguments(const QList<QPair<int, int>> &arguments, int line)
{
    if (arguments.isEmpty())
        return;
    QList<Token> items{madeKeyword(m_tokens[arguments.first().first], QStringLiteral("SELECT"))};
    for (const auto &[first, end] : arguments) {
        if (items.size() > 1)
            items << madeToken(m_tokens[first], TokenKind::Operator, QStringLiteral(","));
        items << m_tokens.mid(first, end - first);
    }
    QueryTranslator translator(m_context, items, m_variables);
    translator.typeItems();
    static const QSet<QString> taken = {QStringLiteral("tinyint"), QStringLiteral("smallint"), QStringLiteral("int"),
                                        QStringLiteral("bigint"),  QStringLiteral("char"),     QStringLiteral("varchar"),
                                        QStringLiteral("nchar"),   QStringLiteral("nvarchar"), QStringLiteral("sysname"),
                                        QStringLiteral("binary"),  QStringLiteral("varbinary")};
    // The server refuses a number of another type by its name (a literal such as 2.5 is numeric);
    // any other type, or an expression whose type name is not sure, is refused by name here.
    static const QSet<QString> numbers = {QStringLiteral("decimal"), QStringLiteral("numeric"), QStringLiteral("float"),
                                          QStringLiteral("real")};
    const QList<std::optional<ResolvedType>> types = translator.translateSelect(0, int(items.size())).itemTypes;
    for (int k = 0; k < types.size() && k < arguments.size(); ++k) {
        const std::optional<ResolvedType> &type = types[k];
        if (!type || taken.contains(QString::fromLatin1(type->type->name)))
            continue;
        const auto [first, end] = arguments[k];
        const bool alone = end == first + 1 && (isNumber(m_tokens[first]) || isVariable(m_tokens[first]));
        QString name = QString::fromLatin1(type->type->name);
        if (alone && isNumber(m_tokens[first]) && name == QLatin1String("decimal"))
            name = QStringLiteral("numeric");
        if (alone && numbers.contains(name))
            raise(Messages::error(2748, 16, line,
                                  QStringLiteral("Cannot specify %1 data type (parameter %2) as a substitution parameter.")
                                      .arg(name)
                                      .arg(k + 4)));
        raise(Messages::notSupported(line, QStringLiteral("RAISERROR with an argument of type %1").arg(name)));
    }
}

void BatchExecutor::runRaiserror(const Statement &s, BatchResult &result)
{
    // RAISERROR (message, severity, state [, argument ...]) [WITH option [, ...]]
    const int line = m_tokens[s.first].line;
    int i = s.first + 1;
    if (i >= s.end || !m_tokens[i].isOperator("("))
        raise(Messages::notSupported(line, QStringLiteral("RAISERROR without parentheses")));
    QList<QPair<int, int>> ranges;
    int depth = 0;
    int start = i + 1;
    int k = i + 1;
    for (; k < s.end; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("(")) {
            ++depth;
        } else if (t.isOperator(")")) {
            if (depth-- == 0)
                break;
        } else if (depth == 0 && t.isOperator(",")) {
            ranges << qMakePair(start, k);
            start = k + 1;
        }
    }
    ranges << qMakePair(start, k);
    if (ranges.size() < 3)
        raise(Messages::syntaxNear(m_tokens[qMin(k, s.end - 1)]));
    if (ranges.size() > 23)
        raise(Messages::notSupported(line, QStringLiteral("RAISERROR with more than 20 arguments")));
    refuseRaiserrorArguments(ranges.mid(3), line);
    QVariantList values;
    for (const auto &range : std::as_const(ranges))
        values << evaluate(range.first, range.second);
    const int severity = values[1].toInt();
    const int state = values[2].toInt() < 0 ? 1 : values[2].toInt(); // a negative state is 1
    if (state > 255)
        raise(Messages::notSupported(line, QStringLiteral("RAISERROR with a state above 255")));
    bool withLog = false;
    bool setError = false;
    for (int w = k + 1; w < s.end; ++w) {
        withLog = withLog || m_tokens[w].isWord("LOG");
        setError = setError || m_tokens[w].isWord("SETERROR");
    }
    if (withLog && !m_context.login().sysadmin) {
        ServerMessage refused = Messages::error(
            2778, 16, line, QStringLiteral("Only System Administrator can specify WITH LOG option for RAISERROR command."));
        refused.state = 2;
        raise(refused);
    }
    if (severity > 18 && !withLog)
        raise(Messages::error(2754, 16, line,
                              QStringLiteral("Error severity levels greater than 18 can only be specified by members "
                                             "of the sysadmin role, using the WITH LOG option.")));
    qint64 number = 50000;
    QString format = values[0].toString();
    if (isNumber(m_tokens[ranges[0].first]) || values[0].typeId() == QMetaType::LongLong) {
        // A message sp_addmessage added, under the severity RAISERROR gives.
        number = values[0].toLongLong();
        const auto added = number > 50000 ? UserMessages::find(m_context.db().handle(), number) : std::nullopt;
        if (!added)
            raiseMessageNumber(number, severity, state, line);
        if (severity < 0)
            raise(Messages::notSupported(line, QStringLiteral("RAISERROR of an added message with a negative severity")));
        format = added->text;
    }
    int mismatch = 0;
    const QString text = formatRaiserror(format, values.mid(3), &mismatch);
    if (mismatch > 0)
        raise(Messages::error(2786, 16, line,
                              QStringLiteral("The data type of substitution parameter %1 does not match the expected "
                                             "type of the format specification.")
                                  .arg(mismatch)));
    if (mismatch != 0)
        raise(Messages::notSupported(line, formatRefusal(QStringLiteral("RAISERROR"), mismatch)));
    ServerMessage m = Messages::error(int(number), qBound(0, severity, 25), line, text);
    m.state = state;
    m_context.rowCount = 0;
    if (m.severity <= 10) {
        addMessage(result, m);
        // WITH SETERROR sets @@ERROR whatever the severity.
        m_context.errorWithoutFailing = setError ? m.number : 0;
        return;
    }
    // Only a CATCH reads the mark: outside TRY the batch goes on after RAISERROR.
    m_context.raiserrorInFlight = m_context.tryDepth > 0 && m_context.runningTriggers.isEmpty();
    raise(m);
}

void BatchExecutor::runReturn(const Statement &s, BatchResult &result)
{
    m_returnValue = QVariant();
    if (s.end > s.first + 1) {
        // A procedure's status is an int, converted as SET converts into one (RETURN 2.7 is 2,
        // RETURN 'x' is 245); a function's value takes its declared type where it is called.
        static const ResolvedType status = SqlTypes::resolve(*SqlTypes::find(QStringLiteral("int")), {});
        const bool procedure = m_bodyErrors != BodyErrors::EndTheBody;
        m_returnValue = procedure ? Variables::convert(status, evaluateInto(s.first + 1, s.end, status),
                                                       m_tokens[s.first].line)
                                  : evaluate(s.first + 1, s.end);
        m_returnStatus = m_returnValue.toInt();
        // A procedure's status is never NULL: the caller gets 0 and is told so. (A function's
        // NULL is its value; what its body reports goes nowhere.)
        if (m_returnValue.isNull() && !m_procedure.isEmpty())
            addMessage(result, Messages::info(0, m_tokens[s.first].line,
                                              QStringLiteral("The '%1' procedure attempted to return a status of NULL, "
                                                             "which is not allowed. A status of 0 will be returned "
                                                             "instead.")
                                                  .arg(m_procedure)));
    }
}

void BatchExecutor::runUse(const Statement &s, BatchResult &result)
{
    const Token &name = m_tokens[s.first + 1];
    // Another database is another SQLite file: the open transaction could not follow.
    if (m_context.tranCount > 0)
        raise(Messages::notSupported(name.line, QStringLiteral("USE inside a transaction")));
    m_context.useDatabase(name.value(), name.line);
    m_context.rowCount = 0;
    addMessage(result,
               Messages::info(5701, name.line,
                              QStringLiteral("Changed database context to '%1'.").arg(m_context.database()), 10));
}

QVariant BatchExecutor::evaluateInto(int from, int to, const ResolvedType &type)
{
    return reusedScalar(from, to, ExpressionForm::Assignment, [&](QueryTranslator &translator) {
        const std::optional<QString> written = translator.assignment(from, to, type);
        return QStringLiteral("SELECT ") + (written ? *written : translator.translateExpression(from, to));
    });
}

QVariant BatchExecutor::asText(const QVariant &value, int from, int to)
{
    // The value of a datetime is kept in its ISO form: as a text it reads as style 0 writes it. The
    // expression is typed only for a value of that shape ('2024-01-03 13:05:00.000'): loops that
    // assign other texts pay nothing for it. A decimal or money value keeps its decimals (2.50), a
    // float reads in its six digits (3.14159). A fraction of a type the translator cannot tell
    // might be either: guessing would write a wrong text, so it is refused.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong) {
        using Form = QueryTranslator::NumberText::Form;
        const QueryTranslator::NumberText number = QueryTranslator(m_context, m_tokens, m_variables).numberText(from, to);
        if (number.form == Form::Decimals)
            return exact::shown(value, number.scale);
        if (number.form == Form::Float)
            return ValueFormats::floatText(value.toDouble());
        if (number.form == Form::Unknown && value.typeId() == QMetaType::Double)
            raise(Messages::notSupported(m_tokens[from].line,
                                         QStringLiteral("a number of a type not known here assigned to a text")));
        return value;
    }
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    const bool shaped = (text.size() == 19 || text.size() == 23) && text[4] == u'-' && text[10] == u' ' &&
                        text[13] == u':';
    if (!shaped || !QueryTranslator(m_context, m_tokens, m_variables).isStyleZeroDate(from, to))
        return value;
    return ValueFormats::convert(value, QStringLiteral("nvarchar(max)"), 100);
}

void BatchExecutor::runPrint(const Statement &s, BatchResult &result)
{
    QVariant v = asText(evaluate(s.first + 1, s.end), s.first + 1, s.end);
    // A decimal or money value prints with its decimals (3.50, not 3.5).
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) {
        const int scale = QueryTranslator(m_context, m_tokens, m_variables).textScale(s.first + 1, s.end);
        if (scale >= 0)
            v = exact::shown(v, scale);
    }
    QString text = v.isNull() ? QString() : v.toString();
    // The server cuts a message at 4000 characters of a Unicode text and 8000 of another.
    if (text.size() > 4000) {
        const std::optional<int> most =
            QueryTranslator(m_context, m_tokens, m_variables).printedLength(s.first + 1, s.end);
        if (!most)
            raise(Messages::notSupported(m_tokens[s.first].line,
                                         QStringLiteral("PRINT of more than 4000 characters of a text of unknown type")));
        text.truncate(*most);
    }
    m_context.rowCount = 0;
    addMessage(result, Messages::info(0, m_tokens[s.first].line, text));
}

void BatchExecutor::runDml(const Statement &s, BatchResult &result)
{
    checkSingleColumnSubqueries(m_tokens, s.first, s.end);
    checkSequenceUses(m_tokens, s.first, s.end);
    const Token &verb = m_tokens[s.first];
    if (verb.isWord("UPDATE") || verb.isWord("DELETE") || verb.isWord("INSERT"))
        refuseFunctionTarget(m_tokens, s.first, s.end);
    if (verb.isWord("UPDATE") && runRewrittenUpdate(s, result))
        return;
    if (verb.isWord("INSERT") && runNestedChange(s, result))
        return;
    QueryTranslator translator(m_context, m_tokens, m_variables);
    {
        const int exec = clauseStart(m_tree, s, tsql::ClauseKind::Execute);
        const int output = clauseStart(m_tree, s, tsql::ClauseKind::Output);
        if (output >= 0 && (exec < 0 || output < exec)) {
            runOutput(s, output, result);
            return;
        }
    }
    // WHERE CURRENT OF cursor: the statement without it, on the cursor's row.
    int end = s.end;
    for (int k = s.first; k + 2 < s.end; ++k) {
        if (m_tokens[k].isWord("WHERE") && m_tokens[k + 1].isWord("CURRENT") && m_tokens[k + 2].isWord("OF"))
            end = k;
    }
    QString target;
    // A view's stand-in is dropped from the session's list when the statement ends.
    struct StandIns
    {
        ExecutionContext &context;
        ~StandIns()
        {
            context.viewStandIns.clear();
            for (const QString &name : std::exchange(context.statementTriggers, {})) {
                try {
                    context.db().exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + name);
                } catch (const std::exception &) {
                    // The session's file is gone: its triggers went with it.
                }
            }
        }
    } standIns{m_context};
    m_viewRows.clear();
    m_computedTarget = {};
    std::optional<QString> sql;
    if (verb.isWord("INSERT"))
        sql = dmlInsertSql(s, translator, target, result);
    else if (verb.isWord("UPDATE"))
        sql = dmlUpdateSql(s, translator, end, target, result);
    else if (verb.isWord("DELETE"))
        sql = dmlDeleteSql(s, translator, end, target, result);
    else
        sql = truncateSql(s, translator);
    if (!sql)
        return; // it ran as a statement of its own kind
    if (end < s.end) {
        if (target.isEmpty())
            raise(Messages::syntaxNear(m_tokens[end + 1]));
        // The rowid comes from the cursor's own rows, never from the statement's text.
        *sql += QStringLiteral(" WHERE rowid = ") + QString::number(currentOf(s.first, end, s.end, target));
    }
    try {
        runWrite(*sql, translator, verb.isWord("TRUNCATE") ? RowCountReport::Hidden : RowCountReport::Shown, result);
    } catch (const SqliteError &e) {
        if (const int width = std::exchange(m_implicitInsertWidth, 0); width > 0)
            raiseIfImplicitWidth(e.message(), width, s);
        throw;
    }
    m_implicitInsertWidth = 0;
}

int BatchExecutor::dmlToken(const Statement &s, int k) const
{
    if (k >= s.end)
        raise(Messages::syntaxNear(m_tokens[s.end - 1]));
    return k;
}

QString BatchExecutor::dmlTarget(const Statement &s, QueryTranslator &translator, int &k, int to)
{
    if (k < to && isVariable(m_tokens[k]) && m_variables->isReadOnly(m_tokens[k].text))
        raise(readOnlyParameter(m_tokens[k].text, m_tokens[k].line));
    if (auto cte = commonTableTarget(s, k, to))
        return *cte;
    if (auto standIn = viewStandIn(s, k, to))
        return *standIn;
    return translator.userTable(k, to);
}

std::optional<QString> BatchExecutor::dmlInsertSql(const Statement &s, QueryTranslator &translator, QString &target,
                                                   BatchResult &result)
{
    int i = s.first + 1;
    const int top = dmlToken(s, i);
    const DmlRowLimit limit = dmlRowLimit(i, s.end);
    if (m_tokens[dmlToken(s, i)].isWord("INTO"))
        ++i;
    dmlToken(s, i);
    if (!limit.top && clauseStart(m_tree, s, tsql::ClauseKind::Output) < 0) {
        // Into the columns of one table of a view that joins tables: that table's INSERT.
        if (auto joined = joinViewInsert(m_context, m_tokens, s.first, i, s.end)) {
            if (!joined->rowids.isEmpty())
                refuseRowsOutside(joined->rowids, m_tokens[s.first], joined->table);
            runOnTokens(std::move(joined->update), [&](const Statement &inner) { runDml(inner, result); });
            return std::nullopt;
        }
    }
    target = dmlTarget(s, translator, i, s.end);
    dmlToken(s, i);
    checkIdentityInsert(s, i, target);
    const QStringList implicit = implicitInsertColumns(s, i, target);
    writeInsertDefaults(s, i, target, implicit, translator);
    QStringList quoted;
    for (const QString &c : implicit)
        quoted << sqliteIdentifier(c);
    const QString sql = QStringLiteral("INSERT INTO ") + target + u' ' +
                        (implicit.isEmpty() ? QString() : u'(' + quoted.join(QStringLiteral(", ")) + QStringLiteral(") "));
    if (const int exec = clauseStart(m_tree, s, tsql::ClauseKind::Execute); exec >= 0) {
        if (m_context.rowCountLimit > 0)
            raise(Messages::notSupported(m_tokens[exec].line, QStringLiteral("INSERT ... EXEC under SET ROWCOUNT")));
        if (limit.top)
            raise(Messages::notSupported(m_tokens[top].line, QStringLiteral("INSERT TOP ... EXEC")));
        m_implicitInsertWidth = 0;
        runInsertExec(s, sql + translator.translateExpression(i, exec), exec, result);
        return std::nullopt;
    }
    m_insertTarget = target;
    return sql + limitedInsertRows(translator, dmlToken(s, i), s.end, target, limit, implicit);
}

std::optional<QString> BatchExecutor::dmlUpdateSql(const Statement &s, QueryTranslator &translator, int end,
                                                   QString &target, BatchResult &result)
{
    int i = s.first + 1;
    const DmlRowLimit limit = dmlRowLimit(i, end);
    const int set = clauseStart(m_tree, s, tsql::ClauseKind::Set);
    if (const int from = set < 0 ? -1 : clauseStart(m_tree, s, tsql::ClauseKind::From); from >= 0) {
        if (end < s.end)
            raise(Messages::notSupported(m_tokens[end].line, QStringLiteral("UPDATE ... FROM ... WHERE CURRENT OF")));
        runUpdateFrom(s, i, set, from, limit, result);
        return std::nullopt;
    }
    if (set >= 0 && !limit.top && end == s.end && clauseStart(m_tree, s, tsql::ClauseKind::Output) < 0) {
        // Through a view that joins tables, setting one table's columns: that table's UPDATE ... FROM.
        if (auto joined =
                joinViewUpdate(m_context, m_tokens, i, set, clauseStart(m_tree, s, tsql::ClauseKind::Where), end)) {
            if (!joined->repeats.isEmpty() && rowsFound(m_context, m_variables, joined->repeats))
                raise(Messages::notSupported(m_tokens[set].line,
                                             QStringLiteral("UPDATE through a join view that shows a row to change "
                                                            "more than once, with values read beside its table")));
            if (!joined->rowids.isEmpty())
                refuseRowsOutside(joined->rowids, m_tokens[s.first], joined->table);
            runOnTokens(std::move(joined->update), [&](const Statement &inner) { runDml(inner, result); });
            return std::nullopt;
        }
    }
    target = dmlTarget(s, translator, i, end);
    const QString sql = QStringLiteral("UPDATE ") + target + u' ';
    if (!m_tokens[dmlToken(s, i)].isWord("SET"))
        raise(Messages::syntaxNear(m_tokens[i]));
    const int where = clauseStart(m_tree, s, tsql::ClauseKind::Where);
    const int setEnd = where < 0 ? end : where;
    checkIdentityUpdate(i, setEnd, target);
    writeUpdateDefaults(i, setEnd, target, translator);
    if (!m_computedTarget.table.isEmpty()) {
        refuseComputedAssignment(i, setEnd);
        translator.readColumnsFrom(tsql::tokenValue(TokenKind::QuotedName, m_computedTarget.name).toLower(),
                                   m_computedTarget.names, QStringLiteral("kv_d"));
        if (limit.top || limit.rowCount > 0)
            raise(Messages::notSupported(m_tokens[s.first].line,
                                         QStringLiteral("UPDATE TOP or SET ROWCOUNT through a query that computes columns")));
        const QString set = translator.translateExpression(i, setEnd);
        return sql + set + QStringLiteral(" FROM ") + m_computedTarget.table + QStringLiteral(" AS kv_d WHERE ") +
               computedTargetCondition(translator, where, end);
    }
    return sql + translator.translateExpression(i, setEnd) + dmlRowCondition(translator, target, where, end, limit);
}

std::optional<QString> BatchExecutor::dmlDeleteSql(const Statement &s, QueryTranslator &translator, int end,
                                                   QString &target, BatchResult &result)
{
    int i = s.first + 1;
    const DmlRowLimit limit = dmlRowLimit(i, end);
    if (m_tokens[dmlToken(s, i)].isWord("FROM"))
        ++i;
    dmlToken(s, i);
    if (const int from = clauseStart(m_tree, s, tsql::ClauseKind::From); from >= 0) {
        if (end < s.end)
            raise(Messages::notSupported(m_tokens[end].line, QStringLiteral("DELETE ... FROM ... WHERE CURRENT OF")));
        runDeleteFrom(s, i, from, limit, result);
        return std::nullopt;
    }
    target = dmlTarget(s, translator, i, end);
    const QString sql = QStringLiteral("DELETE FROM ") + target;
    if (i < end && !m_tokens[i].isWord("WHERE"))
        raise(Messages::syntaxNear(m_tokens[i]));
    if (!m_computedTarget.table.isEmpty()) {
        // The WHERE reads the query's kept rows, computed items included.
        m_viewRows = computedTargetCondition(translator, i < end ? i : -1, end);
        return sql + dmlRowCondition(translator, target, -1, end, limit);
    }
    return sql + dmlRowCondition(translator, target, i < end ? i : -1, end, limit);
}

QString BatchExecutor::truncateSql(const Statement &s, QueryTranslator &translator)
{
    // TRUNCATE TABLE name
    const Token &verb = m_tokens[s.first];
    int i = s.first + 1;
    if (!m_tokens[dmlToken(s, i)].isWord("TABLE"))
        raise(Messages::syntaxNear(m_tokens[i]));
    ++i;
    dmlToken(s, i);
    for (int k = i; k < s.end; ++k) {
        if (m_tokens[k].isWord("WITH")) // WITH (PARTITIONS (...)): the embedded server has no partitions
            raise(Messages::notSupported(m_tokens[k].line, QStringLiteral("TRUNCATE TABLE ... WITH")));
    }
    const int name = i;
    const QString sql = QStringLiteral("DELETE FROM ") + translator.userTable(i, s.end);
    if (i < s.end)
        raise(Messages::syntaxNear(m_tokens[i]));
    int k = name;
    if (const auto table = m_context.catalogue().resolve(DefinitionParser(m_tokens, s.end).name(k)))
        ConstraintDdl::checkNotReferenced(m_context, *table, ConstraintDdl::Verb::Truncate, verb.line);
    // The identity counter starts again from the seed. Inside a transaction it goes on
    // counting: the counter is outside the transaction, and a ROLLBACK brings the rows back.
    if (const auto identity = identityOfTarget(m_context.db(), sql.mid(12)); identity && m_context.tranCount == 0)
        resetIdentity(m_context, *identity);
    return sql;
}

void BatchExecutor::runWrite(const QString &sql, const QueryTranslator &translator, RowCountReport report,
                             BatchResult &result)
{
    // TRUNCATE TABLE fires no triggers, nor does it reach other tables.
    CascadedTriggers cascaded(m_context, report == RowCountReport::Shown ? sql : QString(), m_statementLine);
    if (report == RowCountReport::Shown)
        commitGroupBeforeTriggers(sql, cascaded.any());
    WriteTransaction tx(m_context.db());
    // TRUNCATE TABLE fires no triggers.
    StatementTriggers triggers(m_context, report == RowCountReport::Shown ? sql : QString(), m_statementLine);
    const bool old = m_returning && !m_returning->oldRowsTable.isEmpty();
    const QString copier = old ? copyOldRows(sql, *m_returning) : QString();
    const auto dropCopier = qScopeGuard([&] {
        if (!copier.isEmpty())
            m_context.db().exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + copier);
    });
    const QString versioned = m_returning ? rowVersionTable(sql) : QString();
    const QString returning = old || !versioned.isEmpty() ? QStringLiteral(" RETURNING rowid AS kv_rowid, *")
                                                          : QStringLiteral(" RETURNING *");
    // Under SET ANSI_WARNINGS OFF a text longer than its column is written whole, then cut.
    const QScopedValueRollback<bool> cutting(m_context.cutTexts, !m_context.ansiWarnings);
    const QString written = m_returning ? sql + returning : sql;
    const auto run = [&](SqliteStatement &statement) {
        if (m_returning) {
            // A run again after a refusal reads the returned rows afresh.
            m_returning->columns.clear();
            m_returning->declaredTypes.clear();
            m_returning->rows.clear();
            readReturning(statement, *m_returning);
        } else {
            statement.run();
        }
    };
    std::optional<SqliteError> refusal;
    forgetEliminatedNulls(translator.eliminatesNulls());
    try {
        auto statement = m_context.db().cached(written);
        translator.bindTo(statement);
        run(statement);
    } catch (const SqliteError &e) {
        refusal = e;
    }
    // A duplicate key seen row by row may be gone by the statement's end (KeysAtStatementEnd.cpp).
    std::optional<qint64> rerun;
    if (refusal && !(rerun = rerunWithKeysAtEnd(written, translator, *refusal, run)))
        throw *refusal;
    if (!versioned.isEmpty())
        readRowVersions(versioned, *m_returning, old);
    // The identity value the INSERT gave its last row, read before the triggers insert theirs.
    if (const QString target = std::exchange(m_insertTarget, QString());
        !target.isEmpty() && m_context.db().changes() > 0)
        noteIdentity(target, targetIdentity(target));
    const qint64 direct = rerun ? *rerun : m_context.db().changes();
    if (m_context.cutTexts)
        cutTextsToColumns(sql);
    warnOfEliminatedNulls(translator.eliminatesNulls(), m_statementLine, result);
    cascaded.fire(result);
    const qint64 changed = triggers.fire(direct, result);
    tx.commit();
    if (report == RowCountReport::Shown) {
        reportRowCount(changed, result);
        return;
    }
    m_context.rowCount = changed;
}

void BatchExecutor::commitGroupBeforeTriggers(const QString &sql, bool cascadedTriggers)
{
    if (m_context.tranCount == 0 && (cascadedTriggers || StatementTriggers::mayFire(m_context, sql)))
        m_context.commitGroup();
}

void BatchExecutor::noteIdentity(const QString &target, const std::optional<IdentityColumn> &identity)
{
    // Rows into a table without identity make @@IDENTITY NULL, except a trigger's: after it the
    // value of the statement that fired it stays.
    if (!identity && m_context.runningTriggers.isEmpty())
        m_context.lastIdentity = QVariant();
    if (!identity)
        return;
    const auto id = identityInsertId(m_context.db(), target);
    const bool explicitValues = id && m_context.identityInsert.contains(*id);
    m_scopeIdentity = noteIdentityInsert(m_context, *identity, explicitValues);
    m_context.lastIdentity = m_scopeIdentity;
}

void BatchExecutor::showCounts(qsizetype from, BatchResult &result) const
{
    for (qsizetype k = from; k < result.items.size(); ++k)
        result.items[k].countShown = !m_context.noCount;
}

void BatchExecutor::reportRowCount(qint64 changed, BatchResult &result)
{
    m_context.rowCount = changed;
    if (m_context.noCount)
        return;
    ResultItem item;
    item.kind = ResultItem::RowCount;
    item.rowsAffected = changed;
    result.items << item;
}

void BatchExecutor::runPermission(const Statement &s)
{
    Security(m_context).permission(m_tokens, s);
}

} // namespace localdb
