#include "platform/tsql/Parser.h"

namespace tsql {

StatementKind Parser::parseCreate()
{
    const int line = cur().line;
    expectWord("CREATE");
    if (acceptWord("OR")) {
        expectWord("ALTER");
        if (!isWord("PROC") && !isWord("PROCEDURE") && !isWord("VIEW") && !isWord("FUNCTION") && !isWord("TRIGGER"))
            fail();
    }
    if (isWord("PROC") || isWord("PROCEDURE") || isWord("VIEW") || isWord("FUNCTION") || isWord("TRIGGER"))
        return parseRoutine(false, line);
    if (acceptWord("TABLE")) {
        parseCreateTable();
        return StatementKind::CreateTable;
    }
    if (isWord("UNIQUE") || isWord("CLUSTERED") || isWord("NONCLUSTERED") || isWord("INDEX")) {
        parseCreateIndex();
        return StatementKind::CreateIndex;
    }
    if (acceptWord("USER")) {
        parseCreateUser();
        return StatementKind::CreateUser;
    }
    if (acceptWord("LOGIN")) {
        parseCreateLogin();
        return StatementKind::CreateLogin;
    }
    if (isWord("DEFAULT") || isWord("RULE")) {
        // Bound defaults and rules: CREATE DEFAULT name AS value, CREATE RULE name AS condition.
        // Like routines they must open their batch.
        const bool rule = isWord("RULE");
        requireBatchStart(rule ? "CREATE RULE" : "CREATE DEFAULT", line);
        advance();
        parseObjectName();
        expectWord("AS");
        if (rule)
            parseCondition();
        else
            parseScalar();
        expectEndOfBatch();
        return rule ? StatementKind::CreateRule : StatementKind::CreateDefault;
    }
    if (acceptWord("TYPE")) {
        parseCreateType();
        return StatementKind::CreateType;
    }
    if (acceptWord("STATISTICS")) { // CREATE STATISTICS name ON table (columns) [WITH options]
        parseIdentifier();
        expectWord("ON");
        parseObjectName();
        parseNameList();
        if (acceptWord("WHERE"))
            parseCondition();
        if (acceptWord("WITH")) {
            do {
                if (cur().kind != TokenKind::Word)
                    fail();
                while (cur().kind == TokenKind::Word || isLiteral(cur().kind))
                    advance();
            } while (acceptOp(","));
        }
        return StatementKind::CreateStatistics;
    }
    if (acceptWord("SYNONYM")) {
        parseObjectName();
        expectWord("FOR");
        parseObjectName();
        return StatementKind::CreateSynonym;
    }
    const bool role = acceptWord("ROLE");
    if (!role) {
        if (isWord("SCHEMA"))
            requireBatchStart("CREATE SCHEMA", line);
        expectWord("SCHEMA");
    }
    parseIdentifier();
    if (acceptWord("AUTHORIZATION"))
        parseIdentifier();
    return role ? StatementKind::CreateRole : StatementKind::CreateSchema;
}

// CREATE TYPE name FROM base type [NULL | NOT NULL] or CREATE TYPE name AS TABLE (columns)
void Parser::parseCreateType()
{
    parseObjectName();
    if (acceptWord("AS")) {
        expectWord("TABLE");
        parseTableElements();
        return;
    }
    expectWord("FROM");
    parseDataType();
    if (acceptWord("NOT"))
        expectWord("NULL");
    else
        acceptWord("NULL");
}

StatementKind Parser::parseAlter()
{
    const int line = cur().line;
    expectWord("ALTER");
    if (isWord("PROC") || isWord("PROCEDURE") || isWord("VIEW") || isWord("FUNCTION") || isWord("TRIGGER"))
        return parseRoutine(true, line);
    if (acceptWord("TABLE")) {
        parseAlterTable();
        return StatementKind::AlterTable;
    }
    if (acceptWord("INDEX")) {
        if (!acceptWord("ALL"))
            parseIdentifier();
        expectWord("ON");
        parseObjectName();
        if (!acceptWord("REBUILD") && !acceptWord("REORGANIZE"))
            expectWord("DISABLE");
        parseStorageClauses();
        return StatementKind::AlterIndex;
    }
    if (acceptWord("SCHEMA")) { // ALTER SCHEMA s TRANSFER [class::]object
        parseIdentifier();
        expectWord("TRANSFER");
        if (cur().kind == TokenKind::Word && isOp("::", 1)) {
            advance();
            advance();
        }
        parseObjectName();
        return StatementKind::AlterSchema;
    }
    expectWord("ROLE");
    parseIdentifier();
    if (!acceptWord("ADD"))
        expectWord("DROP");
    expectWord("MEMBER");
    parseIdentifier();
    return StatementKind::AlterRole;
}

// DROP kind [IF EXISTS] name [, name ...]; DROP INDEX name ON table or table.index.
StatementKind Parser::parseDrop()
{
    expectWord("DROP");
    static const char *const kinds[] = {"TABLE",   "PROC", "PROCEDURE", "VIEW",   "FUNCTION", "TRIGGER",
                                        "INDEX",   "USER", "ROLE",      "SCHEMA", "TYPE",     "SYNONYM",
                                        "DEFAULT", "RULE", "SEQUENCE",  "LOGIN"};
    bool known = false;
    for (const char *kind : kinds)
        known = known || isWord(kind);
    if (!known)
        fail();
    const bool index = isWord("INDEX");
    advance();
    if (isWord("IF") && isWord("EXISTS", 1)) {
        advance();
        advance();
    }
    do {
        parseObjectName();
        if (index && acceptWord("ON"))
            parseObjectName();
    } while (acceptOp(","));
    return StatementKind::Drop;
}

// DBCC command [(arguments)] [WITH option, ...]
StatementKind Parser::parseDbcc()
{
    expectWord("DBCC");
    if (cur().kind != TokenKind::Word)
        fail();
    advance();
    if (isOp("("))
        skipBalanced();
    if (acceptWord("WITH")) {
        do {
            parseIdentifier();
        } while (acceptOp(","));
    }
    return StatementKind::Dbcc;
}

// ENABLE | DISABLE TRIGGER {name, ... | ALL} ON {table | DATABASE | ALL SERVER}
StatementKind Parser::parseTriggerSwitch()
{
    const bool enable = isWord("ENABLE");
    advance();
    expectWord("TRIGGER");
    parseNameOrAll();
    expectWord("ON");
    if (acceptWord("ALL"))
        expectWord("SERVER");
    else if (!acceptWord("DATABASE"))
        parseObjectName();
    return enable ? StatementKind::EnableTrigger : StatementKind::DisableTrigger;
}

// ALL, or a list of names.
void Parser::parseNameOrAll()
{
    if (acceptWord("ALL"))
        return;
    do {
        parseObjectName();
    } while (acceptOp(","));
}

StatementKind Parser::parseTruncate()
{
    expectWord("TRUNCATE");
    expectWord("TABLE");
    parseObjectName();
    return StatementKind::Truncate;
}

void Parser::parseCreateTable()
{
    parseObjectName();
    parseTableElements();
    parseStorageClauses();
    if (acceptWord("TEXTIMAGE_ON")) {
        if (cur().kind != TokenKind::Word && cur().kind != TokenKind::QuotedName)
            fail();
        advance();
    }
}

// (column or constraint, ...) of CREATE TABLE, DECLARE @t TABLE and RETURNS @t TABLE; a trailing
// comma before the closing parenthesis is accepted, as SQL Server does.
void Parser::parseTableElements()
{
    expectOp("(");
    parseTableElement();
    while (acceptOp(",")) {
        if (isOp(")"))
            break;
        parseTableElement();
    }
    expectOp(")");
}

void Parser::parseTableElement()
{
    if (isWord("CONSTRAINT") || isWord("PRIMARY") || isWord("UNIQUE") || isWord("FOREIGN") || isWord("CHECK")) {
        parseTableConstraint();
        return;
    }
    if (acceptWord("INDEX")) {
        parseIdentifier();
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        parseIndexColumns();
        return;
    }
    parseColumnDefinition();
}

// name type [options] or name AS expression [PERSISTED [NOT NULL]] (computed column).
void Parser::parseColumnDefinition()
{
    parseIdentifier();
    if (acceptWord("AS")) {
        parseScalar();
    } else {
        parseDataType();
    }
    while (parseColumnConstraint()) {
    }
}

// One option of a column definition; false when none follows.
bool Parser::parseColumnConstraint()
{
    if (acceptWord("COLLATE")) {
        parseIdentifier();
        return true;
    }
    if (acceptWord("NULL") || acceptWord("ROWGUIDCOL") || acceptWord("SPARSE") || acceptWord("FILESTREAM") ||
        acceptWord("PERSISTED"))
        return true;
    if (acceptWord("NOT")) {
        if (!acceptWord("NULL")) {
            expectWord("FOR");
            expectWord("REPLICATION");
        }
        return true;
    }
    if (acceptWord("INDEX")) { // an index on this column alone
        parseIdentifier();
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        return true;
    }
    if (acceptWord("IDENTITY")) {
        if (acceptOp("(")) {
            for (int i = 0; i < 2; ++i) {
                if (i == 1)
                    expectOp(",");
                acceptOp("-");
                if (cur().kind != TokenKind::Integer && cur().kind != TokenKind::Decimal)
                    fail();
                advance();
            }
            expectOp(")");
        }
        return true;
    }
    if (acceptWord("CONSTRAINT")) {
        parseIdentifier();
        if (!isWord("PRIMARY") && !isWord("UNIQUE") && !isWord("FOREIGN") && !isWord("REFERENCES") &&
            !isWord("CHECK") && !isWord("DEFAULT"))
            fail();
    }
    if (acceptWord("DEFAULT")) {
        parseScalar();
        if (isWord("WITH") && isWord("VALUES", 1)) {
            advance();
            advance();
        }
        return true;
    }
    if (acceptWord("PRIMARY")) {
        expectWord("KEY");
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        parseStorageClauses();
        return true;
    }
    if (acceptWord("UNIQUE")) {
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        parseStorageClauses();
        return true;
    }
    if (acceptWord("FOREIGN")) {
        expectWord("KEY");
        if (!isWord("REFERENCES"))
            fail();
    }
    if (isWord("REFERENCES")) {
        parseReferences();
        return true;
    }
    if (acceptWord("CHECK")) {
        parseCheckCondition();
        return true;
    }
    return false;
}

// After CHECK: [NOT FOR REPLICATION] (condition)
void Parser::parseCheckCondition()
{
    acceptNotForReplication();
    expectOp("(");
    parseCondition();
    expectOp(")");
}

// NOT FOR REPLICATION, when it follows.
void Parser::acceptNotForReplication()
{
    if (isWord("NOT") && isWord("FOR", 1)) {
        advance();
        advance();
        expectWord("REPLICATION");
    }
}

// [CONSTRAINT name] PRIMARY KEY | UNIQUE | FOREIGN KEY | CHECK | DEFAULT ... FOR column
void Parser::parseTableConstraint()
{
    if (acceptWord("CONSTRAINT"))
        parseIdentifier();
    if (acceptWord("PRIMARY") || acceptWord("UNIQUE")) {
        if (m_tokens[m_pos - 1].upper == u"PRIMARY")
            expectWord("KEY");
        if (!acceptWord("CLUSTERED"))
            acceptWord("NONCLUSTERED");
        parseIndexColumns();
        parseStorageClauses();
    } else if (acceptWord("FOREIGN")) {
        expectWord("KEY");
        parseNameList();
        parseReferences();
    } else if (acceptWord("CHECK")) {
        parseCheckCondition();
    } else {
        expectWord("DEFAULT");
        parseScalar();
        expectWord("FOR");
        parseIdentifier();
        if (isWord("WITH") && isWord("VALUES", 1)) {
            advance();
            advance();
        }
    }
}

// REFERENCES table [(columns)] [ON DELETE | ON UPDATE action ...] [NOT FOR REPLICATION]
void Parser::parseReferences()
{
    expectWord("REFERENCES");
    parseObjectName();
    if (isOp("("))
        parseNameList();
    while (isWord("ON") && (isWord("DELETE", 1) || isWord("UPDATE", 1))) {
        advance();
        advance();
        if (acceptWord("NO")) {
            expectWord("ACTION");
        } else if (acceptWord("SET")) {
            if (!acceptWord("NULL"))
                expectWord("DEFAULT");
        } else {
            expectWord("CASCADE");
        }
    }
    acceptNotForReplication();
}

// (column [ASC | DESC], ...)
void Parser::parseIndexColumns()
{
    expectOp("(");
    do {
        parseIdentifier();
        if (!acceptWord("ASC"))
            acceptWord("DESC");
    } while (acceptOp(","));
    expectOp(")");
}

// [WITH (options) | WITH FILLFACTOR = n] [ON filegroup | ON scheme(column)]
void Parser::parseStorageClauses()
{
    if (isWord("WITH") && isOp("(", 1)) {
        advance();
        skipBalanced();
    } else if (isWord("WITH") && isWord("FILLFACTOR", 1)) {
        advance();
        advance();
        expectOp("=");
        if (cur().kind != TokenKind::Integer)
            fail();
        advance();
    }
    if (isWord("ON") && (at(1).kind == TokenKind::Word || at(1).kind == TokenKind::QuotedName) &&
        !isWord("DELETE", 1) && !isWord("UPDATE", 1)) {
        advance();
        advance();
        if (isOp("("))
            parseNameList();
    }
}

void Parser::parseAlterTable()
{
    parseObjectName();
    if (acceptWord("WITH")) {
        if (!acceptWord("CHECK"))
            expectWord("NOCHECK");
    }
    if (acceptWord("ADD")) {
        do {
            parseTableElement();
        } while (acceptOp(","));
    } else if (acceptWord("DROP")) {
        do {
            if (!acceptWord("COLUMN"))
                acceptWord("CONSTRAINT");
            if (isWord("IF") && isWord("EXISTS", 1)) {
                advance();
                advance();
            }
            parseIdentifier();
        } while (acceptOp(","));
    } else if (acceptWord("ALTER")) {
        expectWord("COLUMN");
        parseIdentifier();
        parseDataType();
        if (acceptWord("COLLATE"))
            parseIdentifier();
        if (!acceptWord("NULL") && acceptWord("NOT"))
            expectWord("NULL");
    } else if (acceptWord("CHECK") || acceptWord("NOCHECK")) {
        expectWord("CONSTRAINT");
        parseNameOrAll();
    } else {
        if (!acceptWord("ENABLE"))
            expectWord("DISABLE");
        expectWord("TRIGGER");
        parseNameOrAll();
    }
}

// [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON table (columns) [INCLUDE (columns)]
// [WHERE condition] [WITH (options)] [ON filegroup]
void Parser::parseCreateIndex()
{
    acceptWord("UNIQUE");
    if (!acceptWord("CLUSTERED"))
        acceptWord("NONCLUSTERED");
    expectWord("INDEX");
    parseIdentifier();
    expectWord("ON");
    parseObjectName();
    parseIndexColumns();
    if (acceptWord("INCLUDE"))
        parseNameList();
    if (acceptWord("WHERE"))
        parseCondition();
    parseStorageClauses();
}

// CREATE LOGIN name {WITH PASSWORD = 'secret' [HASHED] [MUST_CHANGE] [, option = value ...] |
// FROM WINDOWS [WITH DEFAULT_DATABASE = db, ...]}
void Parser::parseCreateLogin()
{
    parseIdentifier();
    if (acceptWord("FROM"))
        expectWord("WINDOWS");
    else if (!isWord("WITH"))
        fail();
    if (!acceptWord("WITH"))
        return;
    do {
        parseIdentifier();
        expectOp("=");
        if (cur().kind == TokenKind::String || cur().kind == TokenKind::NString || cur().kind == TokenKind::Binary)
            advance();
        else if (!acceptWord("ON") && !acceptWord("OFF"))
            parseIdentifier();
        while (acceptWord("HASHED") || acceptWord("MUST_CHANGE")) {
        }
    } while (acceptOp(","));
}

// CREATE USER name [FOR | FROM LOGIN login | WITHOUT LOGIN] [WITH DEFAULT_SCHEMA = schema, ...]
void Parser::parseCreateUser()
{
    parseIdentifier();
    if (acceptWord("FOR") || acceptWord("FROM")) {
        expectWord("LOGIN");
        parseIdentifier();
    } else if (acceptWord("WITHOUT")) {
        expectWord("LOGIN");
    }
    if (acceptWord("WITH")) {
        do {
            parseIdentifier();
            expectOp("=");
            if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString)
                parseIdentifier();
            else
                advance();
        } while (acceptOp(","));
    }
}

} // namespace tsql
