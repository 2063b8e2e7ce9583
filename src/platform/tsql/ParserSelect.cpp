#include "platform/tsql/Parser.h"

namespace tsql {

// True when a query begins `ahead` tokens on. A parenthesis may open a query term, as in
// ((SELECT 1) UNION (SELECT 2)), or a scalar operand, as in ((SELECT 1) + 1): the token after
// the matching parenthesis decides.
bool Parser::startsQuery(int ahead) const
{
    if (isWord("SELECT", ahead))
        return true;
    const int first = std::min(m_pos + ahead, m_last);
    const int inner = m_afterOpenRun[first];
    if (inner == first || !isWord("SELECT", inner - m_pos))
        return false;
    const int after = m_closing[first] + 1 - m_pos;
    return isWord("UNION", after) || isWord("EXCEPT", after) || isWord("INTERSECT", after) || isWord("ORDER", after) ||
           isOp(")", after);
}

// Query terms joined by UNION [ALL], EXCEPT and INTERSECT, then ORDER BY with OFFSET/FETCH,
// FOR XML/JSON/BROWSE and OPTION. FOR UPDATE and FOR READ ONLY are left to the cursor declaration.
void Parser::parseQueryExpression()
{
    parseQueryTerm();
    while (true) {
        if (acceptWord("UNION"))
            acceptWord("ALL");
        else if (!acceptWord("EXCEPT") && !acceptWord("INTERSECT"))
            break;
        parseQueryTerm();
    }
    if (isWord("ORDER")) {
        parseOrderBy();
        if (acceptWord("OFFSET")) {
            parseScalar();
            if (!acceptWord("ROWS"))
                expectWord("ROW");
            if (acceptWord("FETCH")) {
                if (!acceptWord("NEXT"))
                    expectWord("FIRST");
                parseScalar();
                if (!acceptWord("ROWS"))
                    expectWord("ROW");
                expectWord("ONLY");
            }
        }
    }
    if (isWord("FOR") && (isWord("XML", 1) || isWord("JSON", 1) || isWord("BROWSE", 1)))
        parseForClause();
    parseOptionClause();
}

void Parser::parseQueryTerm()
{
    const Nesting nesting(*this);
    if (acceptOp("(")) {
        parseQueryExpression();
        expectOp(")");
        return;
    }
    parseQueryBlock();
}

void Parser::parseQueryBlock()
{
    expectWord("SELECT");
    if (!acceptWord("ALL"))
        acceptWord("DISTINCT");
    if (isWord("TOP"))
        parseTop();
    do {
        parseSelectItem();
    } while (acceptOp(","));
    if (acceptWord("INTO"))
        parseObjectName();
    if (isWord("FROM"))
        parseFrom();
    if (acceptWord("WHERE"))
        parseCondition();
    if (acceptWord("GROUP")) {
        expectWord("BY");
        acceptWord("ALL");
        do {
            if (isWord("GROUPING") && isWord("SETS", 1)) {
                advance();
                advance();
                skipBalanced();
            } else {
                parseScalar();
            }
        } while (acceptOp(","));
        if (isWord("WITH") && (isWord("ROLLUP", 1) || isWord("CUBE", 1))) {
            advance();
            advance();
        }
    }
    if (acceptWord("HAVING"))
        parseCondition();
}

// TOP (expression) or TOP constant, then [PERCENT] [WITH TIES].
void Parser::parseTop()
{
    expectWord("TOP");
    if (acceptOp("(")) {
        parseScalar();
        expectOp(")");
    } else if (cur().kind == TokenKind::Integer || cur().kind == TokenKind::Decimal) {
        advance();
    } else {
        fail();
    }
    acceptWord("PERCENT");
    if (isWord("WITH") && isWord("TIES", 1)) {
        advance();
        advance();
    }
}

// *, name.*, @variable = expression, alias = expression, or expression [[AS] alias].
void Parser::parseSelectItem()
{
    if (acceptOp("*"))
        return;
    if (const int length = qualifiedStarLength()) {
        for (int i = 0; i < length; ++i)
            advance();
        return;
    }
    if (cur().kind == TokenKind::Variable && isAssignment(1)) {
        advance();
        advance();
        parseScalar();
        return;
    }
    if ((isName() || cur().kind == TokenKind::String) && isOp("=", 1)) {
        advance();
        advance();
        parseScalar();
        return;
    }
    parseScalar();
    parseAlias(true);
}

// The number of tokens of "name[.name...].*" at the current position, or 0.
int Parser::qualifiedStarLength() const
{
    if (!isName())
        return 0;
    int i = 1;
    while (isOp(".", i)) {
        if (isOp("*", i + 1))
            return i + 2;
        if (!isName(i + 1))
            return 0;
        i += 2;
    }
    return 0;
}

void Parser::parseFrom()
{
    expectWord("FROM");
    do {
        parseTableSource();
    } while (acceptOp(","));
}

void Parser::parseTableSource()
{
    parseTablePrimary();
    while (true) {
        if (acceptWord("PIVOT") || acceptWord("UNPIVOT")) {
            skipBalanced();
            parseAlias(false);
        } else if (!parseJoin()) {
            return;
        }
    }
}

// One join onto the table source read so far; false when none follows.
bool Parser::parseJoin()
{
    const Nesting nesting(*this);
    if ((isWord("CROSS") && isWord("JOIN", 1)) || ((isWord("CROSS") || isWord("OUTER")) && isWord("APPLY", 1))) {
        advance();
        advance();
        parseTablePrimary();
        return true;
    }
    bool qualified = false;
    if (acceptWord("INNER")) {
        qualified = true;
    } else if (acceptWord("LEFT") || acceptWord("RIGHT") || acceptWord("FULL")) {
        acceptWord("OUTER");
        qualified = true;
    }
    if (acceptWord("LOOP") || acceptWord("HASH") || acceptWord("MERGE") || acceptWord("REMOTE"))
        qualified = true;
    if (!isWord("JOIN")) {
        if (qualified)
            fail();
        return false;
    }
    advance();
    parseTablePrimary();
    // a JOIN b JOIN c ON ... ON ...: joins nested before this join's ON
    while (!isWord("ON") && parseJoin()) {
    }
    expectWord("ON");
    parseCondition();
    return true;
}

// A table, view, table variable, table-valued function, derived table, VALUES list or
// parenthesised join, with alias and table hints.
void Parser::parseTablePrimary()
{
    const Nesting nesting(*this);
    if (acceptOp("(")) {
        if (startsQuery() || isWord("VALUES")) {
            if (isWord("VALUES"))
                parseValues();
            else
                parseQueryExpression();
            expectOp(")");
            if (!parseAlias(false))
                fail();
            if (isOp("("))
                parseNameList();
            return;
        }
        parseTableSource();
        expectOp(")");
        return;
    }
    if (cur().kind == TokenKind::Variable) {
        advance();
        if (isOp(".")) { // @doc.nodes('/a') AS t(c)
            parseMethodCalls();
            if (parseAlias(false) && isOp("("))
                parseNameList();
            return;
        }
        parseAlias(false);
        return;
    }
    if (isWord("OPENXML") || isWord("OPENROWSET") || isWord("OPENQUERY") || isWord("OPENDATASOURCE") ||
        isWord("CONTAINSTABLE") || isWord("FREETEXTTABLE")) {
        advance();
        skipBalanced();
        if (isWord("WITH") && isOp("(", 1)) {
            advance();
            skipBalanced();
        }
        parseAlias(false);
        return;
    }
    acceptOp("::"); // FROM ::fn_name(...), the old form of a system table-valued function
    parseObjectName();
    if (isOp("(")) {
        parseCallArguments(QString());
        if (isWord("WITH") && isOp("(", 1)) { // OPENJSON(...) WITH (column definitions)
            advance();
            skipBalanced();
        }
        if (parseAlias(false) && isOp("("))
            parseNameList();
        return;
    }
    if (acceptWord("TABLESAMPLE")) { // TABLESAMPLE [SYSTEM] (n [PERCENT | ROWS]) [REPEATABLE (seed)]
        acceptWord("SYSTEM");
        skipBalanced();
        if (acceptWord("REPEATABLE"))
            skipBalanced();
    }
    parseAlias(false);
    if (isWord("WITH") && isOp("(", 1))
        parseTableHints();
}

// WITH (NOLOCK, INDEX(ix), ...)
void Parser::parseTableHints()
{
    expectWord("WITH");
    expectOp("(");
    do {
        if (cur().kind != TokenKind::Word)
            fail();
        advance();
        if (acceptOp("=")) {
            advance();
        } else if (isOp("(")) {
            skipBalanced();
        }
    } while (acceptOp(","));
    expectOp(")");
}

// ORDER BY expression [ASC | DESC], ...
void Parser::parseOrderBy()
{
    expectWord("ORDER");
    expectWord("BY");
    do {
        parseScalar();
        if (!acceptWord("ASC"))
            acceptWord("DESC");
    } while (acceptOp(","));
}

// FOR BROWSE, FOR XML mode[('element')] [, option ...], FOR JSON mode [, option ...]
void Parser::parseForClause()
{
    expectWord("FOR");
    if (acceptWord("BROWSE"))
        return;
    if (!acceptWord("XML"))
        expectWord("JSON");
    do {
        if (cur().kind != TokenKind::Word || cur().reserved)
            fail();
        while (cur().kind == TokenKind::Word && !cur().reserved)
            advance();
        if (acceptOp("(")) {
            if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString)
                fail();
            advance();
            expectOp(")");
        }
    } while (acceptOp(","));
}

// WITH name [(columns)] AS (query), ...
void Parser::parseCommonTableExpressions()
{
    expectWord("WITH");
    parseCommonTableExpressionList();
}

void Parser::parseCommonTableExpressionList()
{
    do {
        parseIdentifier();
        if (isOp("("))
            parseNameList();
        expectWord("AS");
        expectOp("(");
        parseQueryExpression();
        expectOp(")");
    } while (acceptOp(","));
}

// A statement that begins with common table expressions.
// A statement that begins with WITH XMLNAMESPACES (...) and/or common table expressions.
StatementKind Parser::parseWith()
{
    if (isWord("XMLNAMESPACES", 1)) {
        advance();
        advance();
        skipBalanced();
        if (acceptOp(","))
            parseCommonTableExpressionList();
    } else {
        parseCommonTableExpressions();
    }
    if (startsQuery()) {
        parseQueryExpression();
        return StatementKind::Select;
    }
    if (isWord("INSERT"))
        return parseInsert();
    if (isWord("UPDATE"))
        return parseUpdate();
    if (isWord("DELETE"))
        return parseDelete();
    if (isWord("MERGE"))
        return parseMerge();
    fail();
}

} // namespace tsql
