#include "platform/tsql/Parser.h"

namespace tsql {

// CREATE or ALTER of a procedure, view, function or trigger, from the object word on. SQL Server
// requires these to open their batch (see requireBatchStart); the body runs to the end of the
// batch.
StatementKind Parser::parseRoutine(bool alter, int createLine)
{
    const bool procedure = isWord("PROC") || isWord("PROCEDURE");
    const bool view = isWord("VIEW");
    const bool function = isWord("FUNCTION");
    if (procedure)
        requireBatchStart(alter ? "ALTER PROCEDURE" : "CREATE PROCEDURE", createLine);
    else if (view)
        requireBatchStart(alter ? "ALTER VIEW" : "CREATE VIEW", createLine);
    else if (function)
        requireBatchStart(alter ? "ALTER FUNCTION" : "CREATE FUNCTION", createLine);
    else
        requireBatchStart(alter ? "ALTER TRIGGER" : "CREATE TRIGGER", createLine);
    advance();
    if (procedure) {
        parseProcedure();
        return alter ? StatementKind::AlterProcedure : StatementKind::CreateProcedure;
    }
    if (view) {
        parseView();
        return alter ? StatementKind::AlterView : StatementKind::CreateView;
    }
    if (function) {
        parseFunction();
        return alter ? StatementKind::AlterFunction : StatementKind::CreateFunction;
    }
    parseTrigger();
    return alter ? StatementKind::AlterTrigger : StatementKind::CreateTrigger;
}

// name [;number] [(] @parameter ... [)] [WITH options] [FOR REPLICATION] AS statements
void Parser::parseProcedure()
{
    parseObjectName();
    if (acceptOp(";")) {
        if (cur().kind != TokenKind::Integer)
            fail();
        advance();
    }
    const bool parenthesised = acceptOp("(");
    if (cur().kind == TokenKind::Variable) {
        do {
            parseParameter(false);
        } while (acceptOp(","));
    }
    if (parenthesised)
        expectOp(")");
    if (acceptWord("WITH"))
        parseRoutineOptions();
    if (acceptWord("FOR"))
        expectWord("REPLICATION");
    expectWord("AS");
    if (!acceptExternalName())
        parseRoutineBody();
}

// EXTERNAL NAME assembly.class.method, the body of a CLR module; false when none follows.
bool Parser::acceptExternalName()
{
    if (!isWord("EXTERNAL") || !isWord("NAME", 1))
        return false;
    advance();
    advance();
    parseIdentifier();
    for (int part = 1; part < 3 && acceptOp("."); ++part)
        parseIdentifier();
    expectEndOfBatch();
    return true;
}

// @name [AS] type [VARYING] [NULL | NOT NULL] [= default] [OUT | OUTPUT] [READONLY]; a default is
// a constant, NULL, DEFAULT or a bare word, never an expression.
void Parser::parseParameter(bool routineIsFunction)
{
    if (cur().kind != TokenKind::Variable)
        fail();
    advance();
    acceptWord("AS");
    if (!acceptWord("CURSOR"))
        parseDataType();
    acceptWord("VARYING");
    if (acceptWord("NOT"))
        expectWord("NULL");
    else
        acceptWord("NULL");
    if (acceptOp("=")) {
        if (!acceptWord("NULL") && !acceptWord("DEFAULT")) {
            if (!acceptOp("-"))
                acceptOp("+");
            if (isLiteral(cur().kind))
                advance();
            else
                parseIdentifier();
        }
    }
    if (!routineIsFunction && !acceptWord("OUTPUT"))
        acceptWord("OUT");
    acceptWord("READONLY");
}

// Options after WITH: RECOMPILE, ENCRYPTION, SCHEMABINDING, VIEW_METADATA, NATIVE_COMPILATION,
// EXECUTE AS ..., RETURNS NULL ON NULL INPUT, CALLED ON NULL INPUT, INLINE = ON | OFF.
void Parser::parseRoutineOptions()
{
    do {
        if (acceptWord("EXECUTE") || acceptWord("EXEC")) {
            expectWord("AS");
            if (cur().kind == TokenKind::String || cur().kind == TokenKind::NString)
                advance();
            else if (!acceptWord("CALLER") && !acceptWord("SELF"))
                expectWord("OWNER");
        } else if (acceptWord("RETURNS") || acceptWord("CALLED")) {
            if (m_tokens[m_pos - 1].upper == u"RETURNS")
                expectWord("NULL");
            expectWord("ON");
            expectWord("NULL");
            expectWord("INPUT");
        } else if (acceptWord("INLINE")) {
            expectOp("=");
            if (!acceptWord("ON"))
                expectWord("OFF");
        } else if (isName() && cur().kind == TokenKind::Word) {
            advance();
        } else {
            fail();
        }
    } while (acceptOp(","));
}

// At least one statement up to the end of the batch.
void Parser::parseRoutineBody()
{
    if (parseStatementList(false) == 0)
        fail();
}

// Nothing but semicolons may follow a view or function definition in its batch.
void Parser::expectEndOfBatch()
{
    while (acceptOp(";")) {
    }
    if (!atEnd())
        fail();
}

// name [(columns)] [WITH options] AS [WITH cte] query [WITH CHECK OPTION]
void Parser::parseView()
{
    parseObjectName();
    if (isOp("("))
        parseNameList();
    if (acceptWord("WITH"))
        parseRoutineOptions();
    expectWord("AS");
    if (isWord("WITH"))
        parseCommonTableExpressions();
    parseSubquery();
    if (acceptWord("WITH")) {
        expectWord("CHECK");
        expectWord("OPTION");
    }
    expectEndOfBatch();
}

// name ([@parameter ...]) RETURNS then one of
//   type [WITH options] [AS] BEGIN statements END                      (scalar)
//   TABLE [WITH options] [AS] RETURN [(] query [)]                     (inline table)
//   @t TABLE (columns) [WITH options] [AS] BEGIN statements END        (multi-statement table)
void Parser::parseFunction()
{
    parseObjectName();
    expectOp("(");
    if (cur().kind == TokenKind::Variable) {
        do {
            parseParameter(true);
        } while (acceptOp(","));
    }
    expectOp(")");
    expectWord("RETURNS");
    if (acceptWord("TABLE")) {
        if (acceptWord("WITH"))
            parseRoutineOptions();
        acceptWord("AS");
        expectWord("RETURN");
        if (isWord("WITH"))
            parseCommonTableExpressions();
        parseSubquery();
        expectEndOfBatch();
        return;
    }
    if (cur().kind == TokenKind::Variable) {
        advance();
        expectWord("TABLE");
        parseTableElements();
    } else {
        parseDataType();
    }
    if (acceptWord("WITH"))
        parseRoutineOptions();
    acceptWord("AS");
    if (acceptExternalName())
        return;
    expectWord("BEGIN");
    if (isWord("ATOMIC")) { // a natively compiled function's body
        advance();
        expectWord("WITH");
        skipBalanced();
    }
    if (parseStatementList(true) == 0)
        fail();
    expectWord("END");
    expectEndOfBatch();
}

// name ON table|view|DATABASE|ALL SERVER [WITH options] {FOR | AFTER | INSTEAD OF} events
// [WITH APPEND] [NOT FOR REPLICATION] AS statements
void Parser::parseTrigger()
{
    parseObjectName();
    expectWord("ON");
    bool ddl = true;
    if (acceptWord("ALL"))
        expectWord("SERVER");
    else if (!acceptWord("DATABASE"))
        ddl = false;
    if (!ddl)
        parseObjectName();
    if (acceptWord("WITH"))
        parseRoutineOptions();
    if (!acceptWord("FOR") && !acceptWord("AFTER")) {
        expectWord("INSTEAD");
        expectWord("OF");
    }
    QStringList actions;
    do {
        if (ddl) {
            parseIdentifier();
            continue;
        }
        const Token &action = m_tokens[m_pos];
        if (!acceptWord("INSERT") && !acceptWord("UPDATE"))
            expectWord("DELETE");
        if (actions.contains(action.upper))
            failWith(1034,
                     QStringLiteral("Syntax error: Duplicate specification of the action \"%1\" in the trigger "
                                    "declaration.")
                         .arg(action.upper),
                     action.line);
        actions << action.upper;
    } while (acceptOp(","));
    if (isWord("WITH") && isWord("APPEND", 1)) {
        advance();
        advance();
    }
    acceptNotForReplication();
    expectWord("AS");
    if (!acceptExternalName())
        parseRoutineBody();
}

} // namespace tsql
