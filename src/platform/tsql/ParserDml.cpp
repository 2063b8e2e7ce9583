#include "platform/tsql/Parser.h"

namespace tsql {

// The table or table variable a data change writes to, with its table hints.
void Parser::parseDmlTarget()
{
    if (cur().kind == TokenKind::Variable) {
        advance();
    } else if ((isWord("OPENQUERY") || isWord("OPENROWSET")) && isOp("(", 1)) { // rows of a linked server
        parseRowsetArguments();
        return;
    } else if (isWord("OPENDATASOURCE") && isOp("(", 1)) {
        parseOpenDataSourceName();
    } else {
        parseTableName(3);
    }
    if (isWord("WITH") && isOp("(", 1))
        parseTableHints(HintTarget::DataChange);
}

StatementKind Parser::parseInsert()
{
    expectWord("INSERT");
    if (isWord("TOP"))
        parseTop(TopUse::DataChange);
    acceptWord("INTO");
    parseDmlTarget();
    // An inline table-valued function's arguments (INSERT INTO dbo.f(1) (a) VALUES ...): a list
    // that starts with no column name.
    if (isOp("(") && !startsQuery(1) && !isName(1))
        parseCallArguments(QString());
    if (isOp("(") && !startsQuery(1))
        parseNameList();
    if (isWord("OUTPUT"))
        parseOutput();
    if (isWord("VALUES")) {
        const Branch values(*this, NodeKind::Clause, ClauseKind::Values);
        parseValues();
    } else if (acceptWord("DEFAULT")) {
        expectWord("VALUES");
    } else if (isWord("EXEC") || isWord("EXECUTE")) {
        const Branch execute(*this, NodeKind::Clause, ClauseKind::Execute);
        parseExecute();
    } else if (startsQuery()) {
        parseQueryExpression();
    } else {
        fail();
    }
    return StatementKind::Insert;
}

// VALUES (row), (row), ... where a value may be DEFAULT.
void Parser::parseValues()
{
    expectWord("VALUES");
    do {
        expectOp("(");
        do {
            if (!acceptWord("DEFAULT"))
                parseScalar();
        } while (acceptOp(","));
        expectOp(")");
    } while (acceptOp(","));
}

// OUTPUT items [INTO target [(columns)]], possibly followed by a second OUTPUT clause.
void Parser::parseOutput()
{
    const Branch clause(*this, NodeKind::Clause, ClauseKind::Output);
    expectWord("OUTPUT");
    do {
        parseSelectItem();
    } while (acceptOp(","));
    if (acceptWord("INTO")) {
        if (cur().kind == TokenKind::Variable)
            advance();
        else
            parseObjectName();
        if (isOp("("))
            parseNameList();
        if (isWord("OUTPUT"))
            parseOutput();
    }
}

StatementKind Parser::parseUpdate()
{
    expectWord("UPDATE");
    if (isWord("STATISTICS"))
        return parseUpdateStatistics();
    if (isWord("TOP"))
        parseTop(TopUse::DataChange);
    parseDmlTarget();
    if (isOp("(")) // an inline table-valued function's rows: UPDATE dbo.f(1) SET ...
        parseCallArguments(QString());
    {
        const Branch set(*this, NodeKind::Clause, ClauseKind::Set);
        expectWord("SET");
        parseAssignments();
    }
    parseDmlTail();
    return StatementKind::Update;
}

// What UPDATE and DELETE share after their target: [OUTPUT ...] [FROM ...] [WHERE condition |
// WHERE CURRENT OF cursor] [OPTION (...)].
void Parser::parseDmlTail()
{
    if (isWord("OUTPUT"))
        parseOutput();
    if (isWord("FROM"))
        parseFrom();
    if (isWord("WHERE")) {
        const Branch where(*this, NodeKind::Clause, ClauseKind::Where);
        advance();
        if (isWord("CURRENT") && isWord("OF", 1)) {
            advance();
            advance();
            parseCursorName();
        } else {
            parseCondition();
        }
    }
    parseOptionClause();
}

// column = value, @variable = value, @variable = column = value; compound operators (+= ...) too.
void Parser::parseAssignments()
{
    do {
        if (cur().kind == TokenKind::Variable) {
            advance();
            expectAssignment();
            if (isName() && isOp("=", 1)) {
                advance();
                advance();
            }
        } else {
            const int start = m_pos;
            parseObjectName();
            if (m_pos > start + 1 && isOp("(")) { // a method: column.WRITE(...), doc.modify(...)
                parseCallArguments(QString());
                continue;
            }
            expectAssignment();
        }
        if (!acceptWord("DEFAULT"))
            parseScalar();
    } while (acceptOp(","));
}

StatementKind Parser::parseDelete()
{
    expectWord("DELETE");
    if (isWord("TOP"))
        parseTop(TopUse::DataChange);
    acceptWord("FROM");
    parseDmlTarget();
    if (isOp("(")) // an inline table-valued function's rows: DELETE FROM dbo.f(1)
        parseCallArguments(QString());
    parseDmlTail();
    return StatementKind::Delete;
}

// MERGE [INTO] target [[AS] alias] USING source ON condition WHEN ... THEN ...; SQL Server requires
// the terminating semicolon (message 10713), except of a MERGE whose OUTPUT rows a query reads.
StatementKind Parser::parseMerge(MergeUse use)
{
    expectWord("MERGE");
    if (isWord("TOP"))
        parseTop(TopUse::DataChange);
    acceptWord("INTO");
    parseDmlTarget();
    if (!isWord("USING"))
        parseAlias(false);
    expectWord("USING");
    parseTableSource();
    expectWord("ON");
    parseCondition();
    if (!isWord("WHEN"))
        fail();
    while (acceptWord("WHEN")) {
        // Rows without a match in the source are inserted; matched rows, and target rows without a
        // match in the source, are updated or deleted.
        bool inserts = false;
        if (acceptWord("NOT")) {
            expectWord("MATCHED");
            inserts = true;
            if (acceptWord("BY")) {
                if (!acceptWord("TARGET")) {
                    expectWord("SOURCE");
                    inserts = false;
                }
            }
        } else {
            expectWord("MATCHED");
            if (acceptWord("BY"))
                expectWord("SOURCE");
        }
        if (acceptWord("AND"))
            parseCondition();
        expectWord("THEN");
        if (!inserts && acceptWord("UPDATE")) {
            expectWord("SET");
            parseAssignments();
        } else if (!inserts) {
            expectWord("DELETE");
        } else {
            expectWord("INSERT");
            if (isOp("("))
                parseNameList();
            if (acceptWord("DEFAULT"))
                expectWord("VALUES");
            else
                parseValues();
        }
    }
    if (isWord("OUTPUT"))
        parseOutput();
    parseOptionClause();
    if (use == MergeUse::Statement && !isOp(";")) {
        if (atEnd() && m_lexError)
            fail();
        failWith(10713, QStringLiteral("A MERGE statement must be terminated by a semi-colon (;)."),
                 m_tokens[m_pos - 1].line);
    }
    return StatementKind::Merge;
}

// UPDATE STATISTICS table [statistics | (statistics, ...)] [WITH option, ...]
StatementKind Parser::parseUpdateStatistics()
{
    expectWord("STATISTICS");
    parseObjectName();
    if (isOp("("))
        parseNameList();
    else if (isName())
        advance();
    if (acceptWord("WITH"))
        parseStatisticsOptions();
    return StatementKind::UpdateStatistics;
}

// The options of CREATE and UPDATE STATISTICS: FULLSCAN, SAMPLE n {PERCENT | ROWS}, RESAMPLE [ON
// PARTITIONS (...)], NORECOMPUTE, option = value, ...
void Parser::parseStatisticsOptions()
{
    do {
        if (cur().kind != TokenKind::Word)
            fail();
        advance();
        if (acceptOp("=")) {
            if (!isLiteral(cur().kind) && cur().kind != TokenKind::Word)
                fail();
            advance();
        } else if (cur().kind == TokenKind::Integer || cur().kind == TokenKind::Decimal) {
            advance();
            if (!acceptWord("PERCENT"))
                expectWord("ROWS");
        }
        if (isWord("ON") && isWord("PARTITIONS", 1)) {
            advance();
            advance();
            skipBalanced();
        }
    } while (acceptOp(","));
}

} // namespace tsql
