#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/Statement.h"
#include "platform/localdb/Token.h"

namespace localdb {

class ExecutionContext;

// Runs one batch on a session's context: tokenizes and parses all of it first (a syntax error
// anywhere stops the batch before any statement runs, as on SQL Server), then runs the statements
// in order, collecting result sets, row counts and messages. The first failing statement ends the
// batch; what ran before it keeps its effect.
class BatchExecutor
{
public:
    BatchExecutor(ExecutionContext &context, const QString &batch);

    BatchResult run();
    // Parses and checks the batch without running it (SET PARSEONLY still takes effect).
    void check();

private:
    // The tsql grammar first (the server's first syntax error wins), then our own tokens.
    void checkGrammar();
    QList<Statement> parse();
    void checkStatement(const Statement &s);
    void runStatement(const Statement &s, BatchResult &result);
    void runSelect(const Statement &s, BatchResult &result);
    bool evaluateCondition(const Statement &s);
    void runExec(const Statement &s, BatchResult &result);
    // EXEC ('...') and sp_executesql: the text runs as a batch of its own on the same session.
    void runNested(const QString &batch, BatchResult &result);
    void runSet(const Statement &s, bool atParse);
    void runUse(const Statement &s, BatchResult &result);
    void runPrint(const Statement &s, BatchResult &result);
    void runDml(const Statement &s, BatchResult &result);
    void runPermission(const Statement &s);
    QVariant scalar(const QString &sql);

    ExecutionContext &m_context;
    const QString m_batch;
    QList<Token> m_tokens;
    QList<bool> m_runnable; // per top-level statement: false when parsed under SET PARSEONLY ON
};

} // namespace localdb
