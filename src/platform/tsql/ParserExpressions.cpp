#include "platform/tsql/Parser.h"

#include <QHash>

namespace tsql {

namespace {

bool isBinaryOperator(TokenKind kind, QStringView text)
{
    return kind == TokenKind::Operator && text.size() == 1 && isArithmeticOperator(text[0]);
}

bool isUnaryOperator(TokenKind kind, QStringView text)
{
    return kind == TokenKind::Operator && (text == u"-" || text == u"+" || text == u"~");
}

// Reserved keywords that still begin an expression: built-in functions and niladic functions.
bool isExpressionKeyword(const QString &u)
{
    return u == u"NULL" || u == u"CASE" || u == u"CONVERT" || u == u"TRY_CONVERT" || u == u"COALESCE" ||
           u == u"NULLIF" || u == u"LEFT" || u == u"RIGHT" || u == u"CURRENT_TIMESTAMP" || u == u"CURRENT_USER" ||
           u == u"SESSION_USER" || u == u"SYSTEM_USER" || u == u"USER" || u == u"IDENTITYCOL" || u == u"CURRENT_DATE";
}

} // namespace

// Built-in functions the checker knows more of than their names: the number of arguments they take
// (least -1: not checked here), and whether they exist only over a window ordered by ORDER BY
// (ranking, distribution and offset functions).
struct Parser::BuiltIn
{
    const char *function; // in capitals
    int least;
    int most;
    bool orderedWindow;
};

const Parser::BuiltIn *Parser::builtInOf(const QString &u)
{
    static constexpr BuiltIn builtIns[] = {
        {"ABS", 1, 1, false},         {"CEILING", 1, 1, false},      {"CHARINDEX", 2, 3, false},
        {"CONCAT", 2, 254, false},    {"CONCAT_WS", 3, 254, false},  {"DIFFERENCE", 2, 2, false},
        {"QUOTENAME", 1, 2, false},   {"SOUNDEX", 1, 1, false},      {"STRING_ESCAPE", 2, 2, false},
        {"TRANSLATE", 3, 3, false},   {"DATALENGTH", 1, 1, false},   {"DATEADD", 3, 3, false},
        {"DATEDIFF", 3, 3, false},    {"DATEDIFF_BIG", 3, 3, false}, {"DATEFROMPARTS", 3, 3, false},
        {"DATENAME", 2, 2, false},    {"DATEPART", 2, 2, false},     {"DAY", 1, 1, false},
        {"EOMONTH", 1, 2, false},     {"FLOOR", 1, 1, false},        {"GETDATE", 0, 0, false},
        {"GETUTCDATE", 0, 0, false},  {"ISNULL", 2, 2, false},       {"ISNUMERIC", 1, 1, false},
        {"LEFT", 2, 2, false},        {"LEN", 1, 1, false},          {"LOWER", 1, 1, false},
        {"MONTH", 1, 1, false},       {"NEWID", 0, 0, false},        {"NULLIF", 2, 2, false},
        {"PATINDEX", 2, 2, false},    {"POWER", 2, 2, false},        {"REPLACE", 3, 3, false},
        {"REPLICATE", 2, 2, false},   {"REGEXP_LIKE", 2, 3, false},   {"REVERSE", 1, 1, false},      {"RIGHT", 2, 2, false},
        {"ROUND", 2, 3, false},       {"SIGN", 1, 1, false},         {"SPACE", 1, 1, false},
        {"SQRT", 1, 1, false},        {"STUFF", 4, 4, false},        {"SUBSTRING", 2, 3, false},
        {"SYSDATETIME", 0, 0, false}, {"UPPER", 1, 1, false},        {"YEAR", 1, 1, false},
        {"ROW_NUMBER", -1, 0, true},  {"RANK", -1, 0, true},         {"DENSE_RANK", -1, 0, true},
        {"NTILE", -1, 0, true},       {"LAG", -1, 0, true},          {"LEAD", -1, 0, true},
        {"FIRST_VALUE", -1, 0, true}, {"LAST_VALUE", -1, 0, true},   {"CUME_DIST", -1, 0, true},
        {"PERCENT_RANK", -1, 0, true},
        {"OPENJSON", 1, 2, false},    {"JSON_MODIFY", 3, 3, false},  {"ISJSON", 1, 2, false},
        {"VECTOR_DISTANCE", 3, 3, false}, {"REGEXP_REPLACE", 2, 6, false}, {"REGEXP_SUBSTR", 2, 6, false},
        {"REGEXP_INSTR", 2, 7, false}, {"REGEXP_COUNT", 2, 4, false}};
    static const QHash<QString, const BuiltIn *> byName = [] {
        QHash<QString, const BuiltIn *> names;
        for (const BuiltIn &b : builtIns)
            names.insert(QString::fromLatin1(b.function), &b);
        return names;
    }();
    return byName.value(u);
}

namespace {

bool isFunctionKeyword(const QString &u)
{
    return u == u"CONVERT" || u == u"TRY_CONVERT" || u == u"COALESCE" || u == u"NULLIF" || u == u"LEFT" ||
           u == u"RIGHT";
}

} // namespace

// "=", a compound assignment (+=, -=, ...) or the string one, ||=.
bool Parser::isAssignment(int ahead) const
{
    return isAssignmentOperator(at(ahead).kind, text(at(ahead))) || isJoinedOp("|", "|=", ahead);
}

void Parser::expectAssignment()
{
    if (!isAssignment())
        fail();
    if (isOp("|"))
        advance();
    advance();
}

// Two operator tokens written without space between them, read as one operator: || << >> ||=.
bool Parser::isJoinedOp(const char *first, const char *second, int ahead) const
{
    return isOp(first, ahead) && isOp(second, ahead + 1) && at(ahead).end() == at(ahead + 1).offset;
}

bool Parser::isComparison() const
{
    const TokenRecord &t = cur();
    if (t.kind != TokenKind::Operator)
        return false;
    const QStringView s = text(t);
    return s == u"=" || s == u"<" || s == u">" || s == u"<=" || s == u">=" || s == u"<>" || s == u"!=" || s == u"!<" ||
           s == u"!>";
}

bool Parser::startsScalar() const
{
    const TokenRecord &t = cur();
    switch (t.kind) {
    case TokenKind::Word:
        if (!t.reserved)
            return !isWord("THROW");
        // UPDATE, LEFT and the like begin an expression only as function calls: "RETURN" before
        // "UPDATE t SET ..." ends without a value.
        return isExpressionKeyword(upper(t)) && (isOp("(", 1) || !isFunctionKeyword(upper(t)));
    case TokenKind::Operator:
        return text(t) == u"(" || isUnaryOperator(t.kind, text(t));
    case TokenKind::End:
        return false;
    default:
        return true;
    }
}

// A scalar expression: operands joined by arithmetic, string and bitwise operators. Operator
// precedence does not change what is accepted, so the operands are read left to right.
void Parser::parseScalar()
{
    while (isUnaryOperator(cur().kind, text(cur())))
        advance();
    parsePrimary();
    continueScalar();
}

// The rest of a scalar expression whose first operand has been read.
void Parser::continueScalar()
{
    while (true) {
        if (acceptWord("COLLATE")) {
            parseIdentifier();
            continue;
        }
        if (isWord("AT") && isWord("TIME", 1) && isWord("ZONE", 2)) {
            advance();
            advance();
            advance();
            parsePrimary();
            continue;
        }
        const TokenRecord &t = cur();
        if (t.kind != TokenKind::Operator || t.length != 1)
            return;
        const QChar op = text(t)[0];
        if ((op == u'<' || op == u'>' || op == u'|') &&
            (isJoinedOp("<", "<") || isJoinedOp(">", ">") || isJoinedOp("|", "|"))) // shifts, || concatenation
            advance();
        else if (!isBinaryOperator(t.kind, text(t)))
            return;
        advance();
        while (isUnaryOperator(cur().kind, text(cur())))
            advance();
        parsePrimary();
    }
}

void Parser::parseScalarList()
{
    do {
        parseScalar();
    } while (acceptOp(","));
}

void Parser::checkNumericPrecision(const TokenRecord &t) const
{
    // A constant is read as numeric(p, s), whose precision is at most 38 digits (leading zeros of
    // its whole part are none of them).
    const QStringView text = this->text(t);
    const qsizetype dot = text.indexOf(u'.');
    QStringView whole = dot < 0 ? text : text.left(dot);
    while (whole.startsWith(u'0'))
        whole = whole.mid(1);
    const qsizetype digits = whole.size() + (dot < 0 ? 0 : text.size() - dot - 1);
    if (digits > 38)
        failWith(1007,
                 QStringLiteral("The number '%1' is out of the range for numeric representation (maximum precision 38).")
                     .arg(text),
                 t.line);
}

void Parser::parsePrimary()
{
    const Nesting nesting(*this);
    const TokenRecord &t = cur();
    if (isLiteral(t.kind) || t.kind == TokenKind::SystemVariable) {
        if (t.kind == TokenKind::Integer || t.kind == TokenKind::Decimal)
            checkNumericPrecision(t);
        advance();
        // $IDENTITY and $ROWGUID name a table's identity and row-guid columns; the lexer reads the
        // "$" as an empty money constant.
        if (t.kind == TokenKind::Money && t.length == 1 && (isWord("IDENTITY") || isWord("ROWGUID")) &&
            t.end() == cur().offset)
            advance();
        return;
    }
    switch (t.kind) {
    case TokenKind::Variable:
        advance();
        // methods and properties of an xml or CLR variable: @doc.value('(/a)[1]', 'int'), @g.Lat
        if (isOp(".") && isName(1)) {
            advance();
            parseNameOrCall();
        }
        return;
    case TokenKind::QuotedName:
        parseNameOrCall();
        return;
    case TokenKind::Operator:
        if (isOp("{")) {
            parseOdbcEscape();
            return;
        }
        if (isOp(".") && (isName(1) || isOp(".", 1))) { // ..t.c: a name with empty leading parts
            parseNameOrCall();
            return;
        }
        if (isOp("$") && (at(1).kind == TokenKind::Integer || at(1).kind == TokenKind::Decimal)) { // $ 5
            advance();
            advance();
            return;
        }
        if (isJoinedOp("$", "-") || isJoinedOp("$", "+")) { // money with its sign after the currency: $-1.5
            advance();
            advance();
            if ((cur().kind != TokenKind::Integer && cur().kind != TokenKind::Decimal) ||
                m_tokens[m_pos - 1].end() != cur().offset)
                fail();
            advance();
            return;
        }
        if (!isOp("("))
            fail();
        advance();
        if (startsQuery())
            parseSubquery();
        else
            parseScalar();
        expectOp(")");
        parseMethodCalls();
        return;
    case TokenKind::Word:
        break;
    default: // the end of the batch
        fail();
    }
    if (!t.reserved) {
        if (isWord("NEXT") && isWord("VALUE", 1) && isWord("FOR", 2)) {
            advance();
            advance();
            advance();
            parseObjectName();
            if (isWord("OVER"))
                parseOver();
            return;
        }
        parseNameOrCall();
        return;
    }
    const QString u = upper(t);
    if (u == u"NULL" || u == u"CURRENT_TIMESTAMP" || u == u"CURRENT_USER" || u == u"SESSION_USER" ||
        u == u"SYSTEM_USER" || u == u"IDENTITYCOL" || u == u"CURRENT_DATE") {
        advance();
        return;
    }
    // PRECISION is reserved for DOUBLE PRECISION, yet a column of that name (sys.columns.precision)
    // is read without brackets where an expression stands.
    if (u == u"PRECISION" && !isOp("(", 1) && !isOp(".", 1)) {
        advance();
        return;
    }
    if (u == u"USER") {
        advance();
        if (acceptOp("("))
            expectOp(")");
        return;
    }
    if (u == u"IDENTITY" && isOp("(", 1)) { // IDENTITY(type [, seed, increment]) of SELECT ... INTO
        advance();
        advance();
        parseDataType();
        if (acceptOp(",")) {
            parseScalar();
            expectOp(",");
            parseScalar();
        }
        expectOp(")");
        return;
    }
    if (u == u"CASE") {
        parseCase();
        return;
    }
    if (u == u"CONVERT" || u == u"TRY_CONVERT") {
        parseConvert();
        parseMethodCalls();
        return;
    }
    if (u == u"COALESCE" || u == u"NULLIF" || u == u"LEFT" || u == u"RIGHT") {
        advance();
        checkArgumentCount(t, builtInOf(u), parseCallArguments(u));
        return;
    }
    fail();
}

// A column reference, a dotted name, or a call of a built-in or user function (with its OVER or
// WITHIN GROUP clause), followed by any xml method calls: doc.nodes('/a').
void Parser::parseNameOrCall()
{
    const TokenRecord &first = cur();
    if (first.kind == TokenKind::Word && isOp("(", 1) &&
        (isWord("CAST") || isWord("TRY_CAST") || isWord("PARSE") || isWord("TRY_PARSE"))) {
        parseCast();
        parseMethodCalls();
        return;
    }
    const QString function = first.kind == TokenKind::Word ? upper(first) : QString();
    const int start = m_pos;
    parseObjectName();
    if (acceptOp("::")) { // a static member of a type: geography::Point(...), t::m
        parseIdentifier();
        if (isOp("("))
            parseCallArguments(QString());
        parseMethodCalls();
        return;
    }
    if (!isOp("("))
        return;
    // A one-part name: dbo.RANK() is a user function.
    const BuiltIn *builtIn = first.kind == TokenKind::Word && m_tokens.isOperator(m_tokens.record(start + 1), "(")
                                 ? builtInOf(function)
                                 : nullptr;
    const bool distinct = isWord("DISTINCT", 1);
    const int count = parseCallArguments(function);
    checkArgumentCount(first, builtIn, count);
    if ((isWord("IGNORE") || isWord("RESPECT")) && isWord("NULLS", 1)) { // FIRST_VALUE(...) IGNORE NULLS
        advance();
        advance();
    }
    bool graphPath = false;
    if (acceptWord("WITHIN")) {
        expectWord("GROUP");
        expectOp("(");
        graphPath = acceptWord("GRAPH"); // the aggregate of a SHORTEST_PATH's nodes
        if (graphPath)
            expectWord("PATH");
        else
            parseOrderBy();
        expectOp(")");
    }
    const bool ordered = builtIn && builtIn->orderedWindow && !graphPath;
    if (distinct && isWord("OVER"))
        failWith(10759, QStringLiteral("Use of DISTINCT is not allowed with the OVER clause."), cur().line);
    if (!isWord("OVER")) {
        if (ordered)
            failWith(10753, QStringLiteral("The function '%1' must have an OVER clause.").arg(text(first)), first.line);
    } else if (!parseOver() && ordered) {
        failWith(4112, QStringLiteral("The function '%1' must have an OVER clause with ORDER BY.").arg(text(first)),
                 first.line);
    }
    parseMethodCalls();
}

// xml method calls on a value: .value('.', 'int'), .query('/a'), ...
void Parser::parseMethodCalls()
{
    while (isOp(".") && isName(1)) { // .method(...) or .property
        advance();
        advance();
        if (isOp("("))
            parseCallArguments(QString());
    }
}

// ( [DISTINCT | ALL] argument, ... ) or (*). IIF takes a condition first.
int Parser::parseCallArguments(const QString &function)
{
    if (const int special = parseSpecialArguments(function); special >= 0)
        return special;
    expectOp("(");
    if (acceptOp(")"))
        return 0;
    if (acceptOp("*")) {
        expectOp(")");
        return 1;
    }
    if (function == u"COUNT" && isName() && isOp(".", 1) && isOp("*", 2)) { // COUNT(e.*), over a graph path
        advance();
        advance();
        advance();
        expectOp(")");
        return 1;
    }
    if (function == u"IIF") {
        parseCondition();
        expectOp(",");
        parseScalar();
        expectOp(",");
        parseScalar();
        expectOp(")");
        return 3;
    }
    if (!acceptWord("DISTINCT"))
        acceptWord("ALL");
    int count = 0;
    do {
        if (!acceptWord("DEFAULT")) // a user function's parameter default
            parseScalar();
        ++count;
    } while (acceptOp(","));
    expectOp(")");
    return count;
}

// A built-in function called with a number of arguments it does not take: 174 for a fixed number,
// 189 for a range. The function is named in lower case, as SQL Server does.
void Parser::checkArgumentCount(const TokenRecord &function, const BuiltIn *builtIn, int count) const
{
    if (!builtIn || builtIn->least < 0 || (count >= builtIn->least && count <= builtIn->most))
        return;
    const QString name = upper(function).toLower();
    if (builtIn->least == builtIn->most)
        failWith(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(name).arg(builtIn->least),
                 function.line);
    failWith(
        189,
        QStringLiteral("The %1 function requires %2 to %3 arguments.").arg(name).arg(builtIn->least).arg(builtIn->most),
        function.line);
}

// (  [LEADING | TRAILING | BOTH] [characters FROM] string )
void Parser::parseTrim()
{
    expectOp("(");
    const bool side = (isWord("LEADING") || isWord("TRAILING") || isWord("BOTH")) && !isOp(")", 1) && !isOp(",", 1);
    if (side)
        advance();
    if (!side || !acceptWord("FROM")) {
        parseScalar();
        if (acceptWord("FROM"))
            parseScalar();
        else if (side)
            fail();
    } else {
        parseScalar();
    }
    expectOp(")");
}

// JSON_OBJECT(key : value, ... [NULL | ABSENT ON NULL] [RETURNING json]), JSON_ARRAY(value, ... [NULL |
// ABSENT ON NULL] [RETURNING json]), JSON_ARRAYAGG(value [ORDER BY ...] [NULL | ABSENT ON NULL]
// [RETURNING json]), JSON_OBJECTAGG(key : value [NULL | ABSENT ON NULL] [RETURNING json]).
void Parser::parseJsonConstructor(const QString &function)
{
    expectOp("(");
    const auto atNullClause = [this] { return (isWord("NULL") || isWord("ABSENT")) && isWord("ON", 1); };
    if (!isOp(")") && !atNullClause()) {
        do {
            parseScalar();
            if (function == u"JSON_OBJECT" || function == u"JSON_OBJECTAGG") {
                expectOp(":");
                parseScalar();
            }
        } while (function != u"JSON_ARRAYAGG" && function != u"JSON_OBJECTAGG" && acceptOp(","));
        if (function == u"JSON_ARRAYAGG" && isWord("ORDER"))
            parseOrderBy();
    }
    if (atNullClause()) {
        advance();
        advance();
        expectWord("NULL");
    }
    if (acceptWord("RETURNING"))
        expectWord("JSON");
    expectOp(")");
}

// ODBC escapes: {fn function(...)}, {d 'date'}, {t 'time'}, {ts 'timestamp'}, {guid 'guid'}.
void Parser::parseOdbcEscape()
{
    expectOp("{");
    if (acceptWord("FN")) {
        if (cur().kind == TokenKind::Word && cur().reserved && isOp("(", 1)) { // {fn CONVERT(a, SQL_VARCHAR)}
            advance();
            parseCallArguments(QString());
        } else {
            parseNameOrCall();
        }
    } else {
        if (!acceptWord("D") && !acceptWord("T") && !acceptWord("TS"))
            expectWord("GUID");
        if (cur().kind != TokenKind::String)
            fail();
        advance();
    }
    expectOp("}");
}

// OVER window name, or OVER ( [window name] [PARTITION BY ...] [ORDER BY ...] [frame] ). False
// when the window is known to have no ORDER BY.
bool Parser::parseOver()
{
    expectWord("OVER");
    if (isName()) {
        advance();
        return true;
    }
    expectOp("(");
    const bool ordered = parseWindowDefinition();
    expectOp(")");
    return ordered;
}

// The inside of a window's parentheses, here and in the WINDOW clause. False when the window is
// known to have no ORDER BY (a window it refines by name may have one).
bool Parser::parseWindowDefinition()
{
    bool ordered = false;
    if (isName() && !isWord("PARTITION") && !isWord("ROWS") && !isWord("RANGE")) {
        advance(); // the window this one refines
        ordered = true;
    }
    if (acceptWord("PARTITION")) {
        expectWord("BY");
        parseScalarList();
    }
    if (isWord("ORDER")) {
        parseOrderBy();
        ordered = true;
    }
    if (acceptWord("ROWS") || acceptWord("RANGE")) {
        const bool between = acceptWord("BETWEEN");
        for (int bound = 0; bound < (between ? 2 : 1); ++bound) {
            if (bound == 1)
                expectWord("AND");
            if (acceptWord("UNBOUNDED")) {
                if (!acceptWord("PRECEDING"))
                    expectWord("FOLLOWING");
            } else if (acceptWord("CURRENT")) {
                expectWord("ROW");
            } else {
                if (cur().kind != TokenKind::Integer)
                    fail();
                advance();
                if (!acceptWord("PRECEDING"))
                    expectWord("FOLLOWING");
            }
        }
    }
    return ordered;
}

// CASE input WHEN value THEN result ... [ELSE result] END, or CASE WHEN condition THEN ... END.
void Parser::parseCase()
{
    expectWord("CASE");
    const bool searched = isWord("WHEN");
    if (!searched)
        parseScalar();
    if (!isWord("WHEN"))
        fail();
    while (acceptWord("WHEN")) {
        if (searched)
            parseCondition();
        else
            parseScalar();
        expectWord("THEN");
        parseScalar();
    }
    if (acceptWord("ELSE"))
        parseScalar();
    expectWord("END");
}

// CAST(expr AS type), TRY_CAST(...), PARSE(expr AS type [USING culture]), TRY_PARSE(...).
void Parser::parseCast()
{
    const bool parse = upper(cur()).endsWith(u"PARSE");
    advance();
    expectOp("(");
    parseScalar();
    expectWord("AS");
    parseDataType();
    if (parse && acceptWord("USING"))
        parseScalar();
    expectOp(")");
}

// CONVERT(type, expr [, style]) and TRY_CONVERT(...).
void Parser::parseConvert()
{
    advance();
    expectOp("(");
    parseDataType();
    expectOp(",");
    parseScalar();
    if (acceptOp(","))
        parseScalar();
    expectOp(")");
}

// A search condition: predicates joined by AND and OR, each optionally negated with NOT.
void Parser::parseCondition()
{
    while (acceptWord("NOT")) {
    }
    parsePredicate();
    continueCondition();
}

void Parser::continueCondition()
{
    while (acceptWord("AND") || acceptWord("OR")) {
        while (acceptWord("NOT")) {
        }
        parsePredicate();
    }
}

// True at UPDATE(column), the trigger's test whether a column was assigned: a condition of its own.
bool Parser::isUpdatedColumnTest() const
{
    return isWord("UPDATE") && isOp("(", 1);
}

void Parser::parsePredicate()
{
    if (isUpdatedColumnTest()) {
        advance();
        parseNameList();
        return;
    }
    if (acceptWord("EXISTS")) {
        expectOp("(");
        parseSubquery();
        expectOp(")");
        return;
    }
    if (acceptWord("CONTAINS") || acceptWord("FREETEXT")) {
        skipBalanced();
        return;
    }
    if (isWord("REGEXP_LIKE") && isOp("(", 1)) { // a condition of its own: (text, pattern [, flags])
        const TokenRecord &function = cur();
        advance();
        checkArgumentCount(function, builtInOf(QStringLiteral("REGEXP_LIKE")), parseCallArguments(QString()));
        return;
    }
    if (isWord("MATCH") && isOp("(", 1)) {
        parseGraphMatch();
        return;
    }
    if (isOp("(") && !startsQuery(1)) {
        advance();
        const bool condition = parseConditionOrScalar();
        expectOp(")");
        if (condition)
            return;
        continueScalar();
    } else {
        parseScalar();
    }
    parsePredicateTail(true);
}

// After a scalar expression: a comparison, [NOT] BETWEEN / IN / LIKE, or IS [NOT] NULL. When
// required and absent, the expression stood where a condition belongs (message 4145).
bool Parser::parsePredicateTail(bool required)
{
    if (isComparison()) {
        advance();
        if (acceptWord("ALL") || acceptWord("ANY") || acceptWord("SOME")) {
            expectOp("(");
            parseSubquery();
            expectOp(")");
        } else {
            parseScalar();
        }
        return true;
    }
    if (acceptWord("IS")) {
        acceptWord("NOT");
        if (acceptWord("DISTINCT")) {
            expectWord("FROM");
            parseScalar();
        } else {
            expectWord("NULL");
        }
        return true;
    }
    const bool negated = isWord("NOT") && (isWord("BETWEEN", 1) || isWord("IN", 1) || isWord("LIKE", 1));
    if (negated)
        advance();
    if (acceptWord("BETWEEN")) {
        parseScalar();
        expectWord("AND");
        parseScalar();
        return true;
    }
    if (acceptWord("IN")) {
        expectOp("(");
        if (startsQuery())
            parseSubquery();
        else
            parseScalarList();
        expectOp(")");
        return true;
    }
    if (acceptWord("LIKE")) {
        parseScalar();
        if (acceptWord("ESCAPE"))
            parseScalar();
        return true;
    }
    if (!required)
        return false;
    const Token &t = m_tokens[atEnd() && m_pos > 0 ? m_pos - 1 : m_pos];
    if (atEnd() && m_lexError)
        fail();
    failWith(4145,
             QStringLiteral("An expression of non-boolean type specified in a context where a condition is "
                            "expected, near '%1'.")
                 .arg(t.kind == TokenKind::Word ? t.text : t.value()),
             t.line);
}

// Inside parentheses that may hold either a condition or a scalar expression. True when it was a
// condition.
bool Parser::parseConditionOrScalar()
{
    const Nesting nesting(*this);
    if (isWord("NOT") || isWord("EXISTS") || isUpdatedColumnTest()) {
        parseCondition();
        return true;
    }
    if (isOp("(") && !startsQuery(1)) {
        advance();
        const bool inner = parseConditionOrScalar();
        expectOp(")");
        if (inner) {
            continueCondition();
            return true;
        }
        continueScalar();
    } else {
        parseScalar();
    }
    if (!parsePredicateTail(false))
        return false;
    continueCondition();
    return true;
}

} // namespace tsql
