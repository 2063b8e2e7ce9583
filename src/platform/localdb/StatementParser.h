#pragma once

#include "platform/localdb/Statement.h"
#include "platform/localdb/Tokens.h"

namespace localdb {

// Splits a batch's tokens into statements. T-SQL needs no separators, so a statement ends where
// the next one begins (a statement keyword outside parentheses) or at ";". A CREATE or ALTER of a
// procedure, view, function or trigger takes the rest of the batch and must come first (111).
// Throws ServerError for what does not form statements.
class StatementParser
{
public:
    explicit StatementParser(const QList<Token> &tokens) : m_tokens(tokens) {}
    QList<Statement> parseBatch();
    // The statements of tokens [from, size): a procedure's body.
    QList<Statement> parseBody(int from);
    // The statements of tokens [from, to), which hold whole statements of the batch.
    QList<Statement> parseRange(int from, int to);

    // True for CREATE/ALTER/CREATE OR ALTER PROC[EDURE], VIEW, FUNCTION, TRIGGER starting at i;
    // what gets the statement's words for messages ("CREATE PROCEDURE").
    bool isModuleDefinition(int i, QString *what = nullptr) const;

private:
    Statement parseStatement(int &i, int to, bool firstInBatch);
    // IF and WHILE: the condition up to the next statement keyword, then the statement it governs.
    void parseCondition(Statement &s, int &k, int to);
    // The statements of a block from k up to its END (END endWord when endWord is given); k stops
    // at that END.
    QList<Statement> parseBlockBody(int &k, int to, const char *endWord);
    // BEGIN TRY ... END TRY BEGIN CATCH ... END CATCH, from BEGIN at i.
    Statement parseTryCatch(int &i, int to);
    int simpleEnd(int i, int to, Statement::Kind kind) const;
    // The end of DECLARE name CURSOR ... FOR select [FOR READ ONLY | FOR UPDATE [OF columns]] at i
    // (Cursors.cpp).
    int cursorDeclarationEnd(int i, int to) const;
    int permissionEnd(int i, int to) const;
    bool startsStatement(int i) const;

    const QList<Token> &m_tokens;
};

} // namespace localdb
