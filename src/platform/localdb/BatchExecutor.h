#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/Statement.h"
#include "platform/localdb/Tokens.h"
#include "platform/localdb/Variables.h"

namespace localdb {

class ExecutionContext;
class QueryTranslator;
struct ProcedureArgument;

// Runs one batch on a session's context: checks the grammar and parses all of it first (a syntax
// error anywhere stops the batch before any statement runs, as on SQL Server), then runs the
// statements in order, collecting result sets, row counts and messages. The first failing
// statement ends the batch; what ran before it keeps its effect.
class BatchExecutor
{
public:
    BatchExecutor(ExecutionContext &context, const QString &batch);

    BatchResult run();
    // Parses and checks the batch without running it (SET PARSEONLY still takes effect).
    void check();
    // Runs the body of a stored procedure whose module text this executor holds, read into tokens
    // as it was created: the statements from token bodyFirst on, with the parameters as variables.
    // Appends what the body produces to result and answers the return status. Errors name the
    // procedure and the line in its text.
    int runBody(const QString &procedure, const QList<Token> &tokens, int bodyFirst, Variables &parameters,
                BatchResult &result);

private:
    // How a statement ends: on to the next, or out of the enclosing loop, round or body.
    enum class Flow { Next, Break, Continue, Return };

    // Checks the grammar of the whole batch, applies the settings that act when they are parsed
    // (SET QUOTED_IDENTIFIER, SET PARSEONLY) and reads the statements that are to run: those parsed
    // while PARSEONLY is off. What is parsed only is checked for syntax only, so nothing the
    // embedded server cannot run is refused there.
    QList<Statement> parse();
    void checkStatement(const Statement &s);
    Flow runStatement(const Statement &s, BatchResult &result);
    Flow runStatements(const QList<Statement> &statements, BatchResult &result);
    Flow runWhile(const Statement &s, BatchResult &result);
    void runSelect(const Statement &s, BatchResult &result);
    bool evaluateCondition(const Statement &s);
    void runExec(const Statement &s, BatchResult &result);
    QList<ProcedureArgument> execArguments(int i, int end);
    // Where EXEC's WITH options begin (s.end when there are none); refuses the ones not run.
    int execOptionsStart(const Statement &s) const;
    // EXEC ('...') and sp_executesql: the text runs as a batch of its own on the same session.
    void runNested(const QString &batch, BatchResult &result);
    void runSet(const Statement &s);
    void runSetVariable(const Statement &s);
    void runDeclare(const Statement &s);
    void runRaiserror(const Statement &s, BatchResult &result);
    void runReturn(const Statement &s);
    void runTransaction(const Statement &s);
    // Rolls the user's transaction back, if one is open.
    void abortTransaction();
    void runUse(const Statement &s, BatchResult &result);
    void runPrint(const Statement &s, BatchResult &result);
    void runDml(const Statement &s, BatchResult &result);
    void runPermission(const Statement &s);
    // The value of an expression, tokens [from, to).
    QVariant evaluate(int from, int to);
    QVariant scalar(const QString &sql, const QueryTranslator &translator);
    void addMessage(BatchResult &result, const ServerMessage &message);

    ExecutionContext &m_context;
    const QString m_batch;
    QList<Token> m_tokens;
    Variables m_ownVariables;
    Variables *m_variables = &m_ownVariables;
    int m_returnStatus = 0;
};

} // namespace localdb
