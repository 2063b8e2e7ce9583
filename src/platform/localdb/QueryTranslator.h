#pragma once

#include "platform/localdb/Token.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace localdb {

class ExecutionContext;

// Translates a T-SQL query (or an expression) into SQLite SQL over the catalogue tables: names are
// resolved to the catalogue or user tables of the right database, identifiers are re-quoted,
// N'...' literals become plain literals, the server's functions map to our SQL functions, and
// every select-list column gets the name SQL Server would give it. Throws ServerError (208, 137,
// 40517, syntax errors) for what cannot be translated.
class QueryTranslator
{
public:
    QueryTranslator(ExecutionContext &context, const QList<Token> &tokens);

    struct Query
    {
        QString sql;
        // Column names of the outer select list; "" for a nameless column. Empty when the list
        // holds a "*", whose names SQLite reports.
        QStringList columnNames;
        bool hasStar = false;
    };

    // tokens[from] is SELECT; to is one past the statement's last token.
    Query translateSelect(int from, int to);
    // Any expression (an IF condition, a PRINT argument).
    QString translateExpression(int from, int to);

    // The user table named at i (the target of INSERT, UPDATE or DELETE) as SQLite names it; i moves
    // past the name and any alias. Catalogue tables cannot be written (259).
    QString userTable(int &i, int to);

    // Column placeholder for a nameless column: SQLite needs a name, the result reports "".
    static QString namelessPrefix() { return QStringLiteral("kv_noname_"); }

private:
    QString emitRange(int from, int to, bool outerSelect, Query *query);
    QString tableReference(int &i, int to);
    QString viewQuery(qint64 id);
    QString selectList(int from, int to, Query *query);
    QString itemName(int from, int to, int *exprEnd);
    QString qualifiedName(int &i, int to, QStringList *parts);

    ExecutionContext &m_context;
    const QList<Token> &m_tokens;
};

} // namespace localdb
