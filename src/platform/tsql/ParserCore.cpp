#include "platform/tsql/Parser.h"

#include <algorithm>

namespace tsql {

Parser::Parser(const TokenList &tokens, const std::optional<SyntaxError> &lexError, SyntaxTree::Nodes nodes)
    : m_tokens(tokens), m_lexError(lexError), m_last(int(tokens.size()) - 1), m_tree(nodes)
{
    // Counted first, so that neither list is copied as it grows: a batch may hold millions.
    size_t count = 0;
    for (int i = 0; i < m_last; ++i)
        count += m_tokens.isOperator(m_tokens.record(i), "(") ? 1 : 0;
    m_parentheses.reserve(count);
    // A batch's tree has about a node for every two tokens.
    m_tree.reserve(m_last / 2 + 2);
    std::vector<int> open; // positions in m_parentheses
    open.reserve(count);
    for (int i = 0; i < m_last; ++i) {
        const TokenRecord &t = m_tokens.record(i);
        if (m_tokens.isOperator(t, "(")) {
            open.push_back(int(m_parentheses.size()));
            m_parentheses.push_back({i, m_last, i + 1});
        } else if (m_tokens.isOperator(t, ")") && !open.empty()) {
            m_parentheses[size_t(open.back())].closing = i;
            open.pop_back();
        }
    }
    // A "(" right after another is that one's successor in the list.
    for (size_t k = m_parentheses.size(); k-- > 1;) {
        if (m_parentheses[k - 1].open + 1 == m_parentheses[k].open)
            m_parentheses[k - 1].inner = m_parentheses[k].inner;
    }
}

const Parser::Parenthesis *Parser::parenthesisAt(int index) const
{
    const auto found = std::lower_bound(m_parentheses.begin(), m_parentheses.end(), index,
                                        [](const Parenthesis &p, int i) { return p.open < i; });
    return found != m_parentheses.end() && found->open == index ? &*found : nullptr;
}

std::optional<SyntaxError> Parser::parse()
{
    try {
        bool terminated = true;
        while (true) {
            while (acceptOp(";"))
                terminated = true;
            if (atEnd())
                break;
            BatchStatement statement;
            statement.firstToken = m_pos;
            statement.line = cur().line;
            m_firstStatement = m_statements.isEmpty();
            m_terminated = terminated;
            statement.kind = parseStatement();
            acceptOp(";");
            terminated = followsSemicolon();
            statement.lastToken = m_pos - 1;
            statement.offset = m_tokens.record(statement.firstToken).offset;
            statement.length = m_tokens.record(statement.lastToken).end() - statement.offset;
            m_statements.append(statement);
        }
        m_tree.close(SyntaxTree::root(), m_pos);
        checkGotoTargets();
    } catch (const Failure &failure) {
        return failure.error;
    }
    return m_lexError;
}

// Every GOTO of the batch must name a label of the batch (133), wherever the label stands.
void Parser::checkGotoTargets() const
{
    for (const int target : m_gotos) {
        const TokenRecord &t = m_tokens.record(target);
        if (!m_labels.contains(upper(t)))
            failWith(133,
                     QStringLiteral("A GOTO statement references the label '%1' but the label has not been declared.")
                         .arg(m_tokens.value(t)),
                     t.line);
    }
}

const TokenRecord &Parser::at(int ahead) const
{
    return m_tokens.record(std::min(m_pos + ahead, m_last));
}

Parser::Nesting::Nesting(Parser &parser) : m_parser(parser)
{
    if (++parser.m_nesting > kMaxNesting)
        parser.failWith(191,
                        QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or "
                                       "break it up into smaller queries."),
                        parser.cur().line);
}

Parser::Branch::Branch(Parser &parser, NodeKind kind, ClauseKind clause, int first)
    : m_parser(parser), m_index(parser.m_tree.open(kind, parser.m_node, first < 0 ? parser.m_pos : first)),
      m_parent(parser.m_node)
{
    parser.m_tree.at(m_index).clause = clause;
    parser.m_node = m_index;
}

Parser::Branch::~Branch()
{
    m_parser.m_tree.close(m_index, m_parser.m_pos);
    m_parser.m_node = m_parent;
}

bool Parser::followsSemicolon() const
{
    return m_pos > 0 && m_tokens.isOperator(m_tokens.record(m_pos - 1), ";");
}

void Parser::advance()
{
    if (m_pos < m_last)
        ++m_pos;
}

bool Parser::isWord(const char *upper, int ahead) const
{
    return m_tokens.isWord(at(ahead), upper);
}

bool Parser::acceptWord(const char *upper)
{
    if (!isWord(upper))
        return false;
    advance();
    return true;
}

void Parser::expectWord(const char *upper)
{
    if (!acceptWord(upper))
        fail();
}

bool Parser::isOp(const char *op, int ahead) const
{
    return m_tokens.isOperator(at(ahead), op);
}

bool Parser::acceptOp(const char *op)
{
    if (!isOp(op))
        return false;
    advance();
    return true;
}

void Parser::expectOp(const char *op)
{
    if (!acceptOp(op))
        fail();
}

bool Parser::isName(int ahead) const
{
    const TokenRecord &t = at(ahead);
    return (t.kind == TokenKind::Word && !t.reserved) || t.kind == TokenKind::QuotedName;
}

// A string constant, 'text' or N'text'.
void Parser::expectString()
{
    if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString)
        fail();
    advance();
}

void Parser::fail() const
{
    if (atEnd()) {
        if (m_lexError)
            throw Failure{*m_lexError};
        // The batch stopped short: SQL Server names the last token it read, keyword or not.
        const Token &last = m_tokens[std::max(m_pos - 1, 0)];
        failWith(102, QStringLiteral("Incorrect syntax near '%1'.").arg(last.value()), last.line);
    }
    const Token &t = m_tokens[m_pos];
    if (t.kind == TokenKind::Word && t.reserved)
        failWith(156, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(t.text), t.line);
    failWith(102, QStringLiteral("Incorrect syntax near '%1'.").arg(t.value()), t.line);
}

void Parser::failWith(int number, const QString &text, int line) const
{
    throw Failure{SyntaxError{number, 15, 1, line, text}};
}

// For statements that must open their batch, called with the object keyword current. After
// another statement of the batch or of a routine body (a second CREATE PROCEDURE where a GO was
// forgotten) SQL Server answers 111 on the line of CREATE; inside a block (IF, WHILE, BEGIN ...
// END) its grammar has no place for them at all, so the object keyword is the syntax error.
void Parser::requireBatchStart(const char *statement, int line) const
{
    if (m_blockDepth > 0)
        fail();
    if (m_depth > 0 || !m_firstStatement)
        failWith(111,
                 QStringLiteral("'%1' must be the first statement in a query batch.").arg(QLatin1StringView(statement)),
                 line);
}

// Skips a parenthesised group whose contents this checker does not analyse (query hints, index
// options), requiring the parentheses to balance.
void Parser::skipBalanced()
{
    expectOp("(");
    int depth = 1;
    while (depth > 0) {
        if (atEnd())
            fail();
        if (isOp("("))
            ++depth;
        else if (isOp(")"))
            --depth;
        advance();
    }
}

// Parses the statements of a block or routine body, each with an optional semicolon. Stops at the
// end of the batch or, when untilEndKeyword is set, before END. Returns how many were read.
int Parser::parseStatementList(bool untilEndKeyword)
{
    ++m_depth;
    if (untilEndKeyword)
        ++m_blockDepth;
    int count = 0;
    bool terminated = true;
    while (true) {
        while (acceptOp(";"))
            terminated = true;
        if (atEnd() || (untilEndKeyword && isWord("END") && !isWord("CONVERSATION", 1)))
            break;
        m_terminated = terminated;
        parseStatement();
        terminated = followsSemicolon(); // IF and WHILE take their statement's semicolon
        ++count;
    }
    if (untilEndKeyword)
        --m_blockDepth;
    --m_depth;
    return count;
}

// The single statement that IF, ELSE and WHILE control.
void Parser::parseBlockOrStatement()
{
    ++m_depth;
    ++m_blockDepth;
    m_terminated = true;
    parseStatement();
    acceptOp(";");
    --m_blockDepth;
    --m_depth;
}

StatementKind Parser::parseStatement()
{
    const Branch node(*this, NodeKind::Statement);
    const StatementKind kind = parseStatementBody();
    m_tree.at(node.index()).statement = kind;
    return kind;
}

StatementKind Parser::parseStatementBody()
{
    const Nesting nesting(*this);
    const Token &t = m_tokens[m_pos];
    if (isOp("(")) {
        m_into = IntoUse::First;
        parseQueryExpression();
        return StatementKind::Select;
    }
    if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
        fail();
    if (t.kind == TokenKind::Word && !t.reserved) {
        if (isOp(":", 1)) {
            const QString label = t.upper;
            if (m_labels.contains(label))
                failWith(132,
                         QStringLiteral("The label '%1' has already been declared. Label names must be unique within "
                                        "a query batch or stored procedure.")
                             .arg(t.text),
                         t.line);
            m_labels << label;
            advance();
            advance();
            return StatementKind::Label;
        }
        if (t.upper == u"THROW")
            return parseThrow();
        if (t.upper == u"RECEIVE" && !isOp("(", 1) && !isOp(".", 1))
            return parseReceive();
        if (t.upper == u"SEND" && isWord("ON", 1))
            return parseConversation();
        if ((t.upper == u"ENABLE" || t.upper == u"DISABLE") && isWord("TRIGGER", 1))
            return parseTriggerSwitch();
        if ((t.upper == u"MOVE" || t.upper == u"GET") && isWord("CONVERSATION", 1))
            return parseConversationControl();
        return parseImplicitExecute();
    }
    if (t.kind == TokenKind::QuotedName)
        return parseImplicitExecute();
    const QString &u = t.upper;
    if (u == u"SELECT") {
        m_into = IntoUse::First;
        parseQueryExpression();
        parseCursorUpdatability();
        return StatementKind::Select;
    }
    if (u == u"WITH") {
        // A common table expression after an unterminated statement: SQL Server cannot tell it from
        // a WITH clause of that statement and asks for the semicolon. Its message names the keyword
        // in small letters however it is written.
        if (!m_terminated && !isOp("(", 1))
            failWith(319,
                     QStringLiteral("Incorrect syntax near the keyword 'with'. If this statement is a common table "
                                    "expression, an xmlnamespaces clause or a change tracking context clause, the "
                                    "previous statement must be terminated with a semicolon."),
                     t.line);
        return parseWith();
    }
    if (u == u"INSERT")
        return parseInsert();
    if (u == u"UPDATE")
        return parseUpdate();
    if (u == u"DELETE")
        return parseDelete();
    if (u == u"MERGE")
        return parseMerge();
    if (u == u"DECLARE")
        return parseDeclare();
    if (u == u"SET")
        return parseSet();
    if (u == u"IF")
        return parseIf();
    if (u == u"WHILE")
        return parseWhile();
    if (u == u"BEGIN") {
        if (isWord("DIALOG", 1)) {
            advance();
            return parseBeginDialog();
        }
        if (isWord("CONVERSATION", 1) && isWord("TIMER", 2))
            return parseConversationControl();
        return parseBegin();
    }
    if (u == u"END" && isWord("CONVERSATION", 1))
        return parseConversation();
    if (u == u"BACKUP" || u == u"RESTORE") {
        if (isWord("MASTER", 1) || isWord("SERVICE", 1) || isWord("CERTIFICATE", 1) || isWord("SYMMETRIC", 1))
            return parseKeyBackup();
        return parseBackupOrRestore();
    }
    if (u == u"SHUTDOWN" || u == u"SETUSER")
        return parseServerStatement();
    if (u == u"READTEXT" || u == u"WRITETEXT" || u == u"UPDATETEXT")
        return parseTextStatement();
    if (u == u"ADD" && (isWord("SIGNATURE", 1) || isWord("COUNTER", 1)))
        return parseSignature(AdminVerb::Create);
    if ((u == u"OPEN" || u == u"CLOSE") &&
        (isWord("SYMMETRIC", 1) || isWord("MASTER", 1) || (u == u"CLOSE" && isWord("ALL", 1))))
        return parseKeyStatement();
    if (u == u"BREAK" || u == u"CONTINUE") {
        if (m_loopDepth == 0)
            failWith(u == u"BREAK" ? 135 : 136,
                     QStringLiteral("Cannot use a %1 statement outside the scope of a WHILE statement.").arg(u),
                     t.line);
        advance();
        return u == u"BREAK" ? StatementKind::Break : StatementKind::Continue;
    }
    if (u == u"RETURN")
        return parseReturn();
    if (u == u"GOTO") {
        advance();
        if (isName())
            m_gotos.push_back(m_pos);
        parseIdentifier();
        return StatementKind::Goto;
    }
    if (u == u"EXEC" || u == u"EXECUTE")
        return parseExecute();
    if (u == u"REVERT") {
        advance();
        if (isWord("WITH") && isWord("COOKIE", 1)) { // REVERT WITH COOKIE = @cookie
            advance();
            advance();
            expectOp("=");
            parseScalar();
        }
        return StatementKind::Revert;
    }
    if (u == u"PRINT") {
        advance();
        parseScalar();
        return StatementKind::Print;
    }
    if (u == u"RAISERROR")
        return parseRaiserror();
    if (u == u"COMMIT")
        return parseTransaction(StatementKind::Commit);
    if (u == u"ROLLBACK")
        return parseTransaction(StatementKind::Rollback);
    if (u == u"SAVE")
        return parseTransaction(StatementKind::Save);
    if (u == u"OPEN")
        return parseCursorStatement(StatementKind::Open);
    if (u == u"CLOSE")
        return parseCursorStatement(StatementKind::Close);
    if (u == u"DEALLOCATE")
        return parseCursorStatement(StatementKind::Deallocate);
    if (u == u"FETCH")
        return parseFetch();
    if (u == u"WAITFOR")
        return parseWaitFor();
    if (u == u"USE") {
        if (m_inRoutine) // a module runs in the database it belongs to
            failWith(154, QStringLiteral("a USE database statement is not allowed in a procedure, function or trigger."),
                     t.line);
        advance();
        parseIdentifier();
        return StatementKind::Use;
    }
    if (u == u"GRANT")
        return parsePermission(StatementKind::Grant);
    if (u == u"DENY")
        return parsePermission(StatementKind::Deny);
    if (u == u"REVOKE")
        return parsePermission(StatementKind::Revoke);
    if (u == u"CREATE")
        return parseCreate();
    if (u == u"ALTER")
        return parseAlter();
    if (u == u"DROP")
        return parseDrop();
    if (u == u"BULK") { // BULK INSERT table FROM 'file' [WITH (options)]
        advance();
        expectWord("INSERT");
        parseObjectName();
        expectWord("FROM");
        if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString)
            fail();
        advance();
        if (acceptWord("WITH"))
            skipBalanced();
        return StatementKind::BulkInsert;
    }
    if (u == u"TRUNCATE")
        return parseTruncate();
    if (u == u"DBCC")
        return parseDbcc();
    if (u == u"CHECKPOINT") {
        advance();
        if (cur().kind == TokenKind::Integer)
            advance();
        return StatementKind::Checkpoint;
    }
    if (u == u"RECONFIGURE") {
        advance();
        if (acceptWord("WITH"))
            expectWord("OVERRIDE");
        return StatementKind::Reconfigure;
    }
    if (u == u"KILL") {
        advance();
        if (acceptWord("QUERY")) { // KILL QUERY NOTIFICATION SUBSCRIPTION {ALL | id}
            expectWord("NOTIFICATION");
            expectWord("SUBSCRIPTION");
            if (!acceptWord("ALL")) {
                if (cur().kind != TokenKind::Integer)
                    fail();
                advance();
            }
            return StatementKind::Kill;
        }
        if (acceptWord("STATS")) // KILL STATS JOB id
            expectWord("JOB");
        if (cur().kind != TokenKind::Integer && cur().kind != TokenKind::String)
            fail();
        advance();
        if (isWord("WITH") && isWord("STATUSONLY", 1)) { // the progress of a rollback
            advance();
            advance();
        }
        return StatementKind::Kill;
    }
    fail();
}

void Parser::parseIdentifier()
{
    if (!isName())
        fail();
    checkIdentifierLength();
    advance();
}

// A name of more than 128 characters is refused (103), quoted or not.
void Parser::checkIdentifierLength() const
{
    constexpr int kMaxIdentifier = 128;
    const TokenRecord &t = cur();
    if (t.length <= kMaxIdentifier || !t.isNamePart())
        return;
    const QString name = m_tokens.value(t);
    if (name.size() > kMaxIdentifier)
        failWith(103,
                 QStringLiteral("The identifier that starts with '%1' is too long. Maximum length is %2.")
                     .arg(name.left(kMaxIdentifier))
                     .arg(kMaxIdentifier),
                 t.line);
}

// A dotted name of up to four names (server.database.schema.object); a middle one may be left
// empty (db..name).
void Parser::parseObjectName()
{
    const Branch name(*this, NodeKind::Name);
    if (!isOp(".") || !(isName(1) || isOp(".", 1))) // .t and ..t leave the leading parts empty
        parseIdentifier();
    for (int names = 1; names < 4 && isOp("."); ++names) {
        advance();
        // c.precision: the catalogue's column of that name, though PRECISION is reserved
        if (isWord("PRECISION") && !isOp(".", 1) && !isOp("(", 1))
            advance();
        else if (!isOp("."))
            parseIdentifier();
    }
}

// The name of a table or view; more parts than maxPrefixes + 1 are refused (117).
void Parser::parseTableName(int maxPrefixes)
{
    const int first = m_pos;
    parseObjectName();
    int parts = 1;
    for (int i = first; i < m_pos; ++i)
        parts += m_tokens.isOperator(m_tokens.record(i), ".") ? 1 : 0;
    if (parts <= maxPrefixes + 1 && !(isOp(".") && (isName(1) || isOp(".", 1))))
        return;
    while (acceptOp(".")) {
        if (isName())
            advance();
    }
    QString name;
    for (int i = first; i < m_pos; ++i)
        name += m_tokens[i].isOperator(".") ? QStringLiteral(".") : m_tokens[i].value();
    failWith(
        117,
        QStringLiteral("The object name '%1' contains more than the maximum number of prefixes. The maximum is %2.")
            .arg(name)
            .arg(maxPrefixes),
        m_tokens[first].line);
}

// name [, name ...] in parentheses.
void Parser::parseNameList()
{
    expectOp("(");
    do {
        parseIdentifier();
    } while (acceptOp(","));
    expectOp(")");
}

void Parser::parseDataType()
{
    if (acceptWord("DOUBLE")) {
        expectWord("PRECISION");
        return;
    }
    const int first = m_pos;
    QString type;
    if (acceptWord("NATIONAL")) {
        if (!acceptWord("CHARACTER") && !acceptWord("CHAR"))
            fail();
        type = acceptWord("VARYING") ? QStringLiteral("nvarchar") : QStringLiteral("nchar");
    } else {
        parseObjectName();
        if (m_pos == first + 1)
            type = m_tokens.value(m_tokens.record(first)).toLower();
        if ((type == u"char" || type == u"character" || type == u"binary") && acceptWord("VARYING"))
            type = type == u"binary" ? QStringLiteral("varbinary") : QStringLiteral("varchar");
    }
    // A width on a type that takes none (int(10)) and MAX on a type of fixed length (char(max)) are
    // refused when the statement runs (2716, 2717), not when it is parsed.
    m_typeName = type;
    m_typeIsMax = false;
    if (acceptOp("(")) {
        if (acceptWord("MAX")) {
            m_typeIsMax = true;
        } else if (acceptWord("CONTENT") || acceptWord("DOCUMENT") || isName()) { // typed xml: xml([CONTENT] schemas)
            parseObjectName();
        } else {
            if (cur().kind != TokenKind::Integer)
                fail();
            checkTypeSize(type, cur());
            advance();
            if (acceptOp(",")) { // a scale, or the base type of a vector: vector(3, float16)
                if (cur().kind != TokenKind::Integer && !(type == u"vector" && cur().kind == TokenKind::Word))
                    fail();
                advance();
            }
        }
        expectOp(")");
    }
}

// A length over what the character and binary types hold is refused where it is written (131).
void Parser::checkTypeSize(const QString &type, const TokenRecord &size) const
{
    int most = 0;
    if (type == u"char" || type == u"varchar" || type == u"binary" || type == u"varbinary" || type == u"character")
        most = 8000;
    else if (type == u"nchar" || type == u"nvarchar")
        most = 4000;
    bool ok = false;
    const QString written = text(size).toString();
    const qlonglong length = written.toLongLong(&ok);
    if (most == 0 || (ok && length <= most))
        return;
    const QString what = m_columnName >= 0
                             ? QStringLiteral("column '%1'").arg(m_tokens.value(m_tokens.record(m_columnName)))
                             : QStringLiteral("type '%1'").arg(type);
    throw Failure{SyntaxError{131, 15, m_columnName >= 0 ? 2 : 3, size.line,
                              QStringLiteral("The size (%1) given to the %2 exceeds the maximum allowed for any data "
                                             "type (%3).")
                                  .arg(written, what)
                                  .arg(most)}};
}

// [AS] alias; a string alias only where SQL Server allows one (select lists). True when an alias
// was read.
bool Parser::parseAlias(bool allowString)
{
    if (isWord("WINDOW") && isName(1) && isWord("AS", 2)) // the WINDOW clause, not an alias
        return false;
    const bool as = acceptWord("AS");
    if (!as && isName() && isOp(":", 1) && !isOp(":", 2)) // a label after the statement: name:
        return false;
    if (isName() || (allowString && (cur().kind == TokenKind::String || cur().kind == TokenKind::NString))) {
        checkIdentifierLength();
        advance();
        return true;
    }
    if (as)
        fail();
    return false;
}

} // namespace tsql
