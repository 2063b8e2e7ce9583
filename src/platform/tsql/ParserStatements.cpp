#include "platform/tsql/Parser.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tsql {

namespace {

// SET options that take ON or OFF.
bool isOnOffOption(const QString &u)
{
    static const char *const options[] = {"ANSI_DEFAULTS",
                                          "ANSI_NULL_DFLT_OFF",
                                          "ANSI_NULL_DFLT_ON",
                                          "ANSI_NULLS",
                                          "ANSI_PADDING",
                                          "ANSI_WARNINGS",
                                          "ARITHABORT",
                                          "ARITHIGNORE",
                                          "CONCAT_NULL_YIELDS_NULL",
                                          "CURSOR_CLOSE_ON_COMMIT",
                                          "FMTONLY",
                                          "FORCEPLAN",
                                          "IMPLICIT_TRANSACTIONS",
                                          "NOCOUNT",
                                          "NOEXEC",
                                          "NUMERIC_ROUNDABORT",
                                          "PARSEONLY",
                                          "QUOTED_IDENTIFIER",
                                          "REMOTE_PROC_TRANSACTIONS",
                                          "SHOWPLAN_ALL",
                                          "SHOWPLAN_TEXT",
                                          "SHOWPLAN_XML",
                                          "XACT_ABORT",
                                          "NO_BROWSETABLE",
                                          "XACT_ABORT"};
    for (const char *option : options) {
        if (u == QLatin1StringView(option))
            return true;
    }
    return false;
}

// SET options that take a value.
// Words that begin a permission name.
bool isPermissionWord(const QString &u)
{
    static const char *const words[] = {
        "SELECT",  "INSERT",      "UPDATE",     "DELETE",    "EXECUTE",  "EXEC",         "REFERENCES",
        "ALL",     "ALTER",       "CONTROL",    "TAKE",      "VIEW",     "CREATE",       "BACKUP",
        "CONNECT", "IMPERSONATE", "SHOWPLAN",   "SUBSCRIBE", "UNMASK",   "AUTHENTICATE", "CHECKPOINT",
        "RECEIVE", "SEND",        "ADMINISTER", "KILL",      "SHUTDOWN", "EXTERNAL",     "UNSAFE"};
    for (const char *word : words) {
        if (u == QLatin1StringView(word))
            return true;
    }
    return false;
}

// Permission words followed by more words of the same permission.
bool opensLongPermission(const QString &u)
{
    return u == u"ALL" || u == u"ALTER" || u == u"TAKE" || u == u"VIEW" || u == u"CREATE" || u == u"BACKUP" ||
           u == u"CONNECT" || u == u"SUBSCRIBE" || u == u"ADMINISTER" || u == u"EXTERNAL" || u == u"UNSAFE";
}

// Words that continue a permission whose first word also stands alone: CONTROL SERVER, SELECT ALL
// USER SECURABLES, EXECUTE ANY EXTERNAL SCRIPT, IMPERSONATE ANY LOGIN, KILL DATABASE CONNECTION,
// AUTHENTICATE SERVER.
bool continuesPermission(const QString &u)
{
    return u == u"SERVER" || u == u"ALL" || u == u"ANY" || u == u"DATABASE";
}

bool isValueOption(const QString &u)
{
    return u == u"DATEFORMAT" || u == u"DATEFIRST" || u == u"LANGUAGE" || u == u"LOCK_TIMEOUT" ||
           u == u"DEADLOCK_PRIORITY" || u == u"CONTEXT_INFO" || u == u"QUERY_GOVERNOR_COST_LIMIT";
}

} // namespace

// DECLARE @v [AS] type [= value], @t [AS] TABLE (...), @c CURSOR, ...; or DECLARE name CURSOR ...
StatementKind Parser::parseDeclare()
{
    expectWord("DECLARE");
    if (isName() && (isWord("CURSOR", 1) || isWord("INSENSITIVE", 1) || isWord("SCROLL", 1))) {
        advance();
        const bool insensitive = acceptWord("INSENSITIVE");
        const bool scroll = acceptWord("SCROLL");
        expectWord("CURSOR");
        parseCursorRest(insensitive || scroll ? CursorForm::Iso : CursorForm::Transact);
        return StatementKind::Declare;
    }
    do {
        if (cur().kind != TokenKind::Variable)
            fail();
        m_tableName = m_pos;
        advance();
        acceptWord("AS");
        if (acceptWord("TABLE")) {
            parseTableElements(TableUse::Declared);
        } else if (!acceptWord("CURSOR")) {
            parseDataType();
            if (acceptWord("NOT"))
                expectWord("NULL");
            else
                acceptWord("NULL");
            if (acceptOp("="))
                parseScalar();
        }
    } while (acceptOp(","));
    return StatementKind::Declare;
}

// After CURSOR: options, FOR query, then FOR READ ONLY or FOR UPDATE [OF columns].
void Parser::parseCursorRest(CursorForm form)
{
    // Each option belongs to one group (scope, scrolling, kind, concurrency, warning); a group is
    // given once, and a word no group holds is refused where it stands.
    static const std::initializer_list<const char *> groups[] = {
        {"LOCAL", "GLOBAL"},
        {"FORWARD_ONLY", "SCROLL"},
        {"STATIC", "KEYSET", "DYNAMIC", "FAST_FORWARD"},
        {"READ_ONLY", "SCROLL_LOCKS", "OPTIMISTIC"},
        {"TYPE_WARNING"}};
    bool given[std::size(groups)] = {};
    while (form != CursorForm::Iso && cur().kind == TokenKind::Word && !cur().reserved) {
        const QString word = upper(cur());
        std::size_t group = 0;
        while (group < std::size(groups) &&
               std::none_of(groups[group].begin(), groups[group].end(),
                            [&word](const char *w) { return word == QLatin1StringView(w); }))
            ++group;
        if (group == std::size(groups) || std::exchange(given[group], true))
            fail();
        advance();
    }
    expectWord("FOR");
    parseQueryExpression(QueryUse::Routine);
    parseCursorUpdatability();
}

StatementKind Parser::parseSet()
{
    expectWord("SET");
    if (cur().kind == TokenKind::Variable) {
        advance();
        if (acceptOp(".")) { // a method call, @doc.modify('...'), or a property of a CLR type, @p.X = 1
            parseIdentifier();
            if (isOp("(")) {
                parseCallArguments(QString());
                return StatementKind::Set;
            }
            expectOp("=");
            parseScalar();
            return StatementKind::Set;
        }
        expectAssignment();
        if (acceptWord("CURSOR"))
            parseCursorRest(CursorForm::Transact);
        else
            parseScalar();
        return StatementKind::Set;
    }
    if (acceptWord("TRANSACTION")) {
        expectWord("ISOLATION");
        expectWord("LEVEL");
        if (acceptWord("READ")) {
            if (!acceptWord("COMMITTED"))
                expectWord("UNCOMMITTED");
        } else if (acceptWord("REPEATABLE")) {
            expectWord("READ");
        } else if (!acceptWord("SNAPSHOT")) {
            expectWord("SERIALIZABLE");
        }
        return StatementKind::Set;
    }
    if (acceptWord("IDENTITY_INSERT")) {
        parseObjectName();
        if (!acceptWord("ON"))
            expectWord("OFF");
        return StatementKind::Set;
    }
    if (acceptWord("ROWCOUNT") || acceptWord("TEXTSIZE")) {
        if (cur().kind != TokenKind::Integer && cur().kind != TokenKind::Variable)
            fail();
        advance();
        return StatementKind::Set;
    }
    if (acceptWord("STATISTICS")) {
        do {
            if (!acceptWord("IO") && !acceptWord("TIME") && !acceptWord("XML"))
                expectWord("PROFILE");
        } while (acceptOp(","));
        if (!acceptWord("ON"))
            expectWord("OFF");
        return StatementKind::Set;
    }
    if (cur().kind != TokenKind::Word)
        fail();
    if (acceptWord("FIPS_FLAGGER")) { // SET FIPS_FLAGGER {'ENTRY' | 'FULL' | 'INTERMEDIATE' | OFF}
        if (!acceptWord("OFF"))
            expectString();
        return StatementKind::Set;
    }
    if (isValueOption(upper(cur()))) {
        advance();
        acceptOp("-");
        if (cur().kind != TokenKind::Word && cur().kind != TokenKind::Variable && !isLiteral(cur().kind))
            fail();
        advance();
        return StatementKind::Set;
    }
    do {
        if (cur().kind != TokenKind::Word)
            fail();
        if (!isOnOffOption(upper(cur())))
            failWith(195, QStringLiteral("'%1' is not a recognized SET option.").arg(text(cur())), cur().line);
        advance();
    } while (acceptOp(","));
    if (!acceptWord("ON"))
        expectWord("OFF");
    return StatementKind::Set;
}

StatementKind Parser::parseIf()
{
    expectWord("IF");
    {
        const Branch condition(*this, NodeKind::Clause, ClauseKind::Condition);
        parseCondition();
    }
    parseBlockOrStatement();
    if (acceptWord("ELSE"))
        parseBlockOrStatement();
    return StatementKind::If;
}

StatementKind Parser::parseWhile()
{
    expectWord("WHILE");
    {
        const Branch condition(*this, NodeKind::Clause, ClauseKind::Condition);
        parseCondition();
    }
    ++m_loopDepth;
    parseBlockOrStatement();
    --m_loopDepth;
    return StatementKind::While;
}

// BEGIN ... END (at least one statement), BEGIN ATOMIC WITH (options) ... END, BEGIN TRY ... END TRY
// BEGIN CATCH ... END CATCH, or BEGIN [DISTRIBUTED] TRAN[SACTION] [name] [WITH MARK ['description']].
StatementKind Parser::parseBegin()
{
    expectWord("BEGIN");
    const bool distributed = acceptWord("DISTRIBUTED");
    if (acceptWord("TRAN") || acceptWord("TRANSACTION")) {
        if (isName() || cur().kind == TokenKind::Variable)
            advance();
        if (!distributed && acceptWord("WITH")) {
            expectWord("MARK");
            if (cur().kind == TokenKind::String || cur().kind == TokenKind::NString)
                advance();
        }
        return StatementKind::BeginTransaction;
    }
    if (distributed)
        fail();
    if (isWord("ATOMIC") && isWord("WITH", 1)) { // the body of a natively compiled procedure
        advance();
        advance();
        skipBalanced();
    } else if (acceptWord("TRY")) {
        {
            const Branch block(*this, NodeKind::Clause, ClauseKind::Try, m_pos - 2);
            if (parseStatementList(true) == 0)
                fail();
            expectWord("END");
            expectWord("TRY");
        }
        const Branch block(*this, NodeKind::Clause, ClauseKind::Catch);
        expectWord("BEGIN");
        expectWord("CATCH");
        ++m_catchDepth;
        parseStatementList(true);
        --m_catchDepth;
        expectWord("END");
        expectWord("CATCH");
        return StatementKind::TryCatch;
    }
    if (parseStatementList(true) == 0)
        fail();
    expectWord("END");
    return StatementKind::Block;
}

StatementKind Parser::parseReturn()
{
    expectWord("RETURN");
    if (startsScalar())
        parseScalar();
    return StatementKind::Return;
}

// EXEC ('dynamic' + @sql), EXEC [@status =] procedure[;number] [arguments] [WITH options],
// EXECUTE AS ...
StatementKind Parser::parseExecute()
{
    advance();
    if (acceptOp("(")) {
        parseScalar();
        while (acceptOp(",")) // the values of the ? placeholders of a command run AT a linked server
            parseScalar();
        expectOp(")");
        if (acceptWord("AS")) {
            if (!acceptWord("LOGIN"))
                expectWord("USER");
            expectOp("=");
            parseScalar();
        }
        if (acceptWord("AT")) { // AT linked_server | AT DATA_SOURCE name
            if (isWord("DATA_SOURCE") && isName(1))
                advance();
            parseIdentifier();
        }
        parseExecuteOptions();
        return StatementKind::Execute;
    }
    if (isWord("AS"))
        return parseExecuteAs();
    if (cur().kind == TokenKind::Variable && isOp("=", 1)) {
        advance();
        advance();
    }
    if (cur().kind == TokenKind::Variable) {
        advance();
    } else {
        parseObjectName();
        if (isOp(";") && at(1).kind == TokenKind::Integer) { // one procedure of a numbered group
            advance();
            advance();
        }
    }
    parseExecuteArguments();
    parseExecuteOptions();
    return StatementKind::Execute;
}

// WITH RECOMPILE and/or RESULT SETS {UNDEFINED | NONE | (definition, ...)}, where a definition is
// (column type [COLLATE c] [NULL | NOT NULL], ...), AS OBJECT name, AS TYPE name or AS FOR XML.
void Parser::parseExecuteOptions()
{
    if (!isWord("WITH") || !(isWord("RECOMPILE", 1) || isWord("RESULT", 1)))
        return;
    advance();
    do {
        if (acceptWord("RECOMPILE"))
            continue;
        expectWord("RESULT");
        expectWord("SETS");
        if (acceptWord("UNDEFINED") || acceptWord("NONE"))
            continue;
        expectOp("(");
        do {
            if (acceptWord("AS")) {
                if (acceptWord("FOR")) {
                    expectWord("XML");
                } else {
                    if (!acceptWord("OBJECT"))
                        expectWord("TYPE");
                    parseObjectName();
                }
                continue;
            }
            expectOp("(");
            do {
                parseIdentifier();
                parseDataType();
                if (acceptWord("COLLATE"))
                    parseIdentifier();
                if (acceptWord("NOT"))
                    expectWord("NULL");
                else
                    acceptWord("NULL");
            } while (acceptOp(","));
            expectOp(")");
        } while (acceptOp(","));
        expectOp(")");
    } while (acceptOp(","));
}

// SQL Server runs a procedure named without EXEC when the call opens the batch ("sp_help t").
// Anywhere else a bare name is a syntax error.
StatementKind Parser::parseImplicitExecute()
{
    if (m_depth > 0 || !m_firstStatement)
        fail();
    m_tree.at(m_node).implicitExecute = true;
    parseObjectName();
    parseExecuteArguments();
    return StatementKind::Execute;
}

bool Parser::startsExecuteArgument() const
{
    // Read off the token's record: a token with texts of its own is not needed for its kind.
    const TokenRecord &t = cur();
    switch (t.kind) {
    case TokenKind::Word:
        return t.reserved ? (isWord("DEFAULT") || isWord("NULL")) : !isWord("THROW");
    case TokenKind::Operator:
        return (isOp("-") || isOp("+")) && isLiteral(at(1).kind);
    case TokenKind::End:
        return false;
    default:
        return true;
    }
}

// The arguments of a procedure call, if any. Once one is passed by name, all that follow must be
// (119).
void Parser::parseExecuteArguments()
{
    if (!startsExecuteArgument())
        return;
    bool named = false;
    int number = 0;
    do {
        ++number;
        const TokenRecord &argument = cur();
        if (parseExecuteArgument())
            named = true;
        else if (named)
            failWith(119,
                     QStringLiteral("Must pass parameter number %1 and subsequent parameters as '@name = value'. After "
                                    "the form '@name = value' has been used, all subsequent parameters must be passed "
                                    "in the form '@name = value'.")
                         .arg(number),
                     argument.line);
    } while (acceptOp(","));
}

// [@parameter =] constant | @variable [OUTPUT] | bare name | DEFAULT | NULL. Expressions are not
// allowed as procedure arguments. True when the argument is passed by name.
bool Parser::parseExecuteArgument()
{
    const bool named = cur().kind == TokenKind::Variable && isOp("=", 1);
    if (named) {
        advance();
        advance();
    }
    if (acceptWord("DEFAULT") || acceptWord("NULL"))
        return named;
    if (cur().kind == TokenKind::Variable) {
        advance();
        if (!acceptWord("OUTPUT"))
            acceptWord("OUT");
        return named;
    }
    if (acceptOp("-") || acceptOp("+")) {
        if (!isLiteral(cur().kind))
            fail();
        advance();
        refuseOutputOfConstant();
        return named;
    }
    if (isLiteral(cur().kind)) {
        advance();
        refuseOutputOfConstant();
        return named;
    }
    if (cur().kind == TokenKind::SystemVariable || isName()) {
        advance();
        return named;
    }
    fail();
}

// A constant cannot receive an OUTPUT parameter's value: 179.
void Parser::refuseOutputOfConstant()
{
    if (isWord("OUTPUT") || isWord("OUT"))
        failWith(179, QStringLiteral("Cannot use the OUTPUT option when passing a constant to a stored procedure."),
                 cur().line);
}

// EXECUTE AS CALLER | USER = 'name' | LOGIN = 'name' [WITH NO REVERT | COOKIE INTO @cookie]
StatementKind Parser::parseExecuteAs()
{
    expectWord("AS");
    if (acceptWord("USER") || acceptWord("LOGIN")) {
        expectOp("=");
        if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString)
            fail();
        advance();
        if (acceptWord("WITH")) { // NO REVERT | COOKIE INTO @cookie
            if (acceptWord("COOKIE")) {
                expectWord("INTO");
                if (cur().kind != TokenKind::Variable)
                    fail();
                advance();
            } else {
                expectWord("NO");
                expectWord("REVERT");
            }
        }
    } else {
        expectWord("CALLER"); // SELF and OWNER name a module's context, never a statement's
    }
    return StatementKind::ExecuteAs;
}

// RAISERROR (message, severity, state [, argument ...]) [WITH NOWAIT | LOG | SETERROR, ...]
StatementKind Parser::parseRaiserror()
{
    expectWord("RAISERROR");
    expectOp("(");
    int count = 0;
    do {
        parseScalar();
        ++count;
    } while (acceptOp(","));
    if (count < 3)
        fail();
    expectOp(")");
    if (acceptWord("WITH")) {
        do {
            if (!acceptWord("NOWAIT") && !acceptWord("LOG"))
                expectWord("SETERROR");
        } while (acceptOp(","));
    }
    return StatementKind::Raiserror;
}

// THROW, or THROW number, message, state
StatementKind Parser::parseThrow()
{
    const TokenRecord &keyword = cur();
    expectWord("THROW");
    if (!startsScalar() && m_catchDepth == 0) // only the caught error can be thrown again
        failWith(10704,
                 QStringLiteral("To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the "
                                "THROW statement inside a CATCH block, or add error parameters to the THROW "
                                "statement."),
                 keyword.line);
    if (startsScalar()) {
        parseScalar();
        expectOp(",");
        parseScalar();
        expectOp(",");
        parseScalar();
    }
    return StatementKind::Throw;
}

// COMMIT / ROLLBACK [TRAN | TRANSACTION [name] | WORK], SAVE TRAN[SACTION] name; a COMMIT may end
// with WITH (DELAYED_DURABILITY = ON | OFF). THROW is no reserved word: after TRAN[SACTION] it is
// the transaction's name, and right after any other form of the statement it is out of place
// (THROW needs a ";" before it there).
StatementKind Parser::parseTransaction(StatementKind kind)
{
    advance();
    const bool tran = acceptWord("TRAN") || acceptWord("TRANSACTION");
    if (!tran) {
        if (kind == StatementKind::Save)
            fail();
        acceptWord("WORK");
    } else if (isName() || cur().kind == TokenKind::Variable) {
        advance();
    } else if (kind == StatementKind::Save) {
        fail();
    }
    if (isWord("THROW"))
        fail();
    if (kind == StatementKind::Commit && isWord("WITH") && isOp("(", 1)) {
        advance();
        advance();
        expectWord("DELAYED_DURABILITY");
        expectOp("=");
        if (!acceptWord("ON"))
            expectWord("OFF");
        expectOp(")");
    }
    return kind;
}

// [GLOBAL] cursor name, or a cursor variable.
void Parser::parseCursorName()
{
    acceptWord("GLOBAL");
    if (cur().kind == TokenKind::Variable)
        advance();
    else
        parseIdentifier();
}

// OPEN / CLOSE / DEALLOCATE [GLOBAL] cursor
StatementKind Parser::parseCursorStatement(StatementKind kind)
{
    advance();
    parseCursorName();
    return kind;
}

// FETCH [NEXT | PRIOR | FIRST | LAST | ABSOLUTE n | RELATIVE n] [FROM] [GLOBAL] cursor [INTO @v, ...]
StatementKind Parser::parseFetch()
{
    expectWord("FETCH");
    bool orientation = true;
    if (acceptWord("ABSOLUTE") || acceptWord("RELATIVE")) {
        acceptOp("-");
        if (cur().kind != TokenKind::Integer && cur().kind != TokenKind::Variable)
            fail();
        advance();
    } else if (!acceptWord("NEXT") && !acceptWord("PRIOR") && !acceptWord("FIRST") && !acceptWord("LAST")) {
        orientation = false;
    }
    if (orientation)
        expectWord("FROM");
    else
        acceptWord("FROM");
    parseCursorName();
    if (acceptWord("INTO")) {
        do {
            if (cur().kind != TokenKind::Variable)
                fail();
            advance();
        } while (acceptOp(","));
    }
    return StatementKind::Fetch;
}

// WAITFOR DELAY 'hh:mm:ss' | TIME 'hh:mm:ss' (or a variable), or WAITFOR (RECEIVE ... | GET
// CONVERSATION GROUP ...) [, TIMEOUT n]
StatementKind Parser::parseWaitFor()
{
    expectWord("WAITFOR");
    if (acceptOp("(")) {
        if (acceptWord("GET")) {
            expectWord("CONVERSATION");
            expectWord("GROUP");
            if (cur().kind != TokenKind::Variable)
                fail();
            advance();
            expectWord("FROM");
            parseObjectName();
        } else {
            parseReceive();
        }
        expectOp(")");
        if (acceptOp(",")) {
            expectWord("TIMEOUT");
            parseScalar();
        }
        return StatementKind::WaitFor;
    }
    if (!acceptWord("DELAY"))
        expectWord("TIME");
    if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString && cur().kind != TokenKind::Variable)
        fail();
    advance();
    return StatementKind::WaitFor;
}

// RECEIVE [TOP (n)] columns FROM queue [INTO @table] [WHERE condition]
StatementKind Parser::parseReceive()
{
    expectWord("RECEIVE");
    if (isWord("TOP"))
        parseTop();
    do {
        parseSelectItem();
    } while (acceptOp(","));
    expectWord("FROM");
    parseObjectName();
    if (acceptWord("INTO")) {
        if (cur().kind != TokenKind::Variable)
            fail();
        advance();
    }
    if (acceptWord("WHERE"))
        parseCondition();
    return StatementKind::Receive;
}

// GRANT permissions [ON securable] TO principals [WITH GRANT OPTION] [AS principal]
// DENY permissions [ON securable] TO principals [CASCADE] [AS principal]
// REVOKE [GRANT OPTION FOR] permissions [ON securable] {TO | FROM} principals [CASCADE] [AS principal]
// The classes of securables a permission is given on, as in ON SCHEMA::s.
bool isSecurableClass(const QString &words)
{
    static const char *const classes[] = {
        "APPLICATION ROLE", "ASSEMBLY", "ASYMMETRIC KEY", "AVAILABILITY GROUP", "CERTIFICATE",
        "COLUMN ENCRYPTION KEY", "COLUMN MASTER KEY", "CONTRACT", "DATABASE", "DATABASE SCOPED CREDENTIAL",
        "ENDPOINT", "EXTERNAL DATA SOURCE", "EXTERNAL FILE FORMAT", "EXTERNAL LANGUAGE", "EXTERNAL MODEL",
        "FULLTEXT CATALOG", "FULLTEXT STOPLIST", "LOGIN", "MESSAGE TYPE", "OBJECT", "REMOTE SERVICE BINDING",
        "ROLE", "ROUTE", "SCHEMA", "SEARCH PROPERTY LIST", "SERVER ROLE", "SERVICE", "SYMMETRIC KEY", "TYPE",
        "USER", "XML SCHEMA COLLECTION"};
    return std::any_of(std::begin(classes), std::end(classes),
                       [&words](const char *c) { return words == QLatin1StringView(c); });
}

StatementKind Parser::parsePermission(StatementKind kind)
{
    advance();
    if (kind == StatementKind::Revoke && acceptWord("GRANT")) {
        expectWord("OPTION");
        expectWord("FOR");
    }
    parsePermissionList();
    if (acceptWord("ON")) {
        // the class of the securable, of up to four words: SCHEMA::s, XML SCHEMA COLLECTION::x
        for (int words = 1; words <= 4 && at(words - 1).kind == TokenKind::Word; ++words) {
            if (isOp("::", words)) {
                QStringList securable;
                for (int i = 0; i < words; ++i)
                    securable << upper(at(i));
                if (!isSecurableClass(securable.join(u' ')))
                    fail();
                for (int i = 0; i <= words; ++i)
                    advance();
                break;
            }
        }
        parseObjectName();
        if (isOp("("))
            parseNameList();
    }
    if (kind == StatementKind::Revoke && acceptWord("FROM")) {
    } else {
        expectWord("TO");
    }
    parsePrincipalList();
    if (kind == StatementKind::Grant && acceptWord("WITH")) {
        expectWord("GRANT");
        expectWord("OPTION");
    }
    if (kind != StatementKind::Grant)
        acceptWord("CASCADE");
    if (acceptWord("AS"))
        parseIdentifier();
    return kind;
}

// Permission names, each with an optional column list. A permission of one word (SELECT, EXECUTE,
// CONTROL, ...) stands alone; the words that open a longer name (CREATE TABLE, VIEW DEFINITION,
// ALTER ANY USER, ALL PRIVILEGES, CONTROL SERVER, ...) take the words that follow, up to ON, TO or
// FROM.
void Parser::parsePermissionList()
{
    do {
        const Token &first = m_tokens[m_pos];
        if (first.kind != TokenKind::Word || !isPermissionWord(first.upper))
            fail();
        advance();
        if (opensLongPermission(first.upper) ||
            (cur().kind == TokenKind::Word && continuesPermission(m_tokens.upper(cur())))) {
            while (cur().kind == TokenKind::Word && !isWord("ON") && !isWord("TO") && !isWord("FROM"))
                advance();
        }
        if (isOp("("))
            parseNameList();
    } while (acceptOp(","));
}

void Parser::parsePrincipalList()
{
    do {
        if (!acceptWord("PUBLIC"))
            parseIdentifier();
    } while (acceptOp(","));
}

} // namespace tsql
