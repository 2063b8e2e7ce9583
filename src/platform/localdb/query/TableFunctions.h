#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QString>
#include <QtGlobal>

namespace localdb {

class ExecutionContext;
class Variables;
struct ModuleHeader;

// A multi-statement function's return table (RETURNS @name TABLE (...)), declared among
// parameters under its name: made for the statement (and dropped when it ends), or, when reused
// names the one an earlier run of the same statement made, emptied as a new one would be.
QString prepareReturnTable(ExecutionContext &context, const QList<Token> &tokens, const ModuleHeader &header,
                           Variables &parameters, const QString &reused, int line);
// Runs the body of the multi-statement function id (name, tokens, header) with its parameters:
// its rows go to the table prepareReturnTable declared; its first error ends it and the statement.
void runTableFunctionBody(ExecutionContext &context, qint64 id, const QString &name, const QList<Token> &tokens,
                          const ModuleHeader &header, Variables &parameters, int line);

// The tables that hold the rows of the multi-statement table-valued functions a statement reads
// (ExecutionContext::scratchTables): they are filled while the statement is translated and dropped
// when the statement that made them ends.
class StatementScratch
{
public:
    explicit StatementScratch(ExecutionContext &context);
    ~StatementScratch();
    StatementScratch(const StatementScratch &) = delete;
    StatementScratch &operator=(const StatementScratch &) = delete;

private:
    ExecutionContext &m_context;
    qsizetype m_first; // the statement's tables are those from here on
};

} // namespace localdb
