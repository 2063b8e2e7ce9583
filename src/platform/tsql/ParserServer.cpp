#include "platform/tsql/Parser.h"

// The server and security objects of CREATE, ALTER and DROP that hold no code: keys and
// certificates, credentials, external data sources, tables, file formats and models, event
// sessions, Service Broker objects, Resource Governor pools and groups, server roles, audits and
// security policies; and the server statements SHUTDOWN and SETUSER. Their many settings are read
// by one rule (parseSetting) that checks their shape, not their words: the engine's own list of
// words changes with each release and edition.
namespace tsql {

namespace {

bool isUnit(QStringView u)
{
    static const char *const units[] = {"KB",      "MB",    "GB",   "TB",    "PERCENT", "MS",    "SECONDS",
                                        "MINUTES", "HOURS", "DAYS", "WEEKS", "MONTHS",  "YEARS", "ROWS"};
    for (const char *unit : units) {
        if (u == QLatin1StringView(unit))
            return true;
    }
    return false;
}

} // namespace

// After "=": a constant (signed), a variable, a word (ON, OFF, NULL, AES_256), a dotted name, or a
// parenthesised group; then a range's end (0 TO 3), a unit (10 MB, 30 SECONDS) and the settings of
// the value in parentheses (ON (FILENAME = '...')) where they follow.
void Parser::parseSettingValue(SettingList form)
{
    const auto single = [this] {
        if (isOp("(")) {
            skipBalanced();
            return;
        }
        acceptOp("-");
        if (isLiteral(cur().kind) || cur().kind == TokenKind::Variable) {
            advance();
            return;
        }
        if (cur().kind != TokenKind::Word && cur().kind != TokenKind::QuotedName)
            fail();
        advance();
        while (acceptOp(".")) {
            if (!isName())
                fail();
            advance();
        }
    };
    single();
    if (acceptWord("TO"))
        single();
    // Inside parentheses a value may run on in words (ENCRYPTION = REQUIRED ALGORITHM AES); after a
    // bare WITH the next word starts the next clause.
    while (form == SettingList::Parenthesised && cur().kind == TokenKind::Word && !cur().reserved &&
           !isUnit(m_tokens[m_pos].upper))
        advance();
    if (cur().kind == TokenKind::Word && isUnit(m_tokens[m_pos].upper))
        advance();
    if (isOp("("))
        parseSettingList(SettingList::Parenthesised);
}

// One setting: its words (one or more, reserved ones too: IDENTITY = 'x', ENCRYPTION BY PASSWORD =
// 'x', EXECUTE AS SELF, AFFINITY SCHEDULER = AUTO), then "=" and a value or its own list in
// parentheses. A setting of words alone (ACTIVATION (DROP)) stands only inside parentheses.
void Parser::parseSetting(SettingList form)
{
    if (cur().kind != TokenKind::Word)
        fail();
    while (cur().kind == TokenKind::Word)
        advance();
    if (cur().kind == TokenKind::String || cur().kind == TokenKind::NString) { // EXECUTE AS 'user'
        advance();
        return;
    }
    if (acceptOp("=")) {
        parseSettingValue(form);
        return;
    }
    if (isOp("(")) {
        parseSettingList(SettingList::Parenthesised);
        return;
    }
    if (form == SettingList::Bare || (!isOp(",") && !isOp(")")))
        fail();
}

// setting, ... in parentheses or, after WITH, without them.
void Parser::parseSettingList(SettingList form)
{
    const Nesting nesting(*this);
    if (form == SettingList::Parenthesised)
        expectOp("(");
    do {
        parseSetting(form);
    } while (acceptOp(","));
    if (form == SettingList::Parenthesised)
        expectOp(")");
}

// WITH (settings) when it follows.
void Parser::acceptWithSettings()
{
    if (isWord("WITH") && isOp("(", 1)) {
        advance();
        parseSettingList(SettingList::Parenthesised);
    }
}

// [AUTHORIZATION owner]
void Parser::acceptAuthorization()
{
    if (acceptWord("AUTHORIZATION"))
        parseIdentifier();
}

// Whether the words after CREATE, ALTER or DROP name one of the objects of this file.
bool Parser::startsServerObject() const
{
    static const char *const single[] = {"CERTIFICATE", "CREDENTIAL", "QUEUE",    "AGGREGATE",
                                         "CONTRACT",    "ROUTE",      "ENDPOINT", "SERVICE"};
    for (const char *word : single) {
        if (isWord(word))
            return true;
    }
    if (isWord("MASTER") || isWord("SYMMETRIC") || isWord("ASYMMETRIC"))
        return isWord("KEY", 1);
    if (isWord("EXTERNAL"))
        return !isWord("NAME", 1);
    if (isWord("EVENT"))
        return isWord("SESSION", 1);
    if (isWord("RESOURCE"))
        return isWord("POOL", 1) || isWord("GOVERNOR", 1);
    if (isWord("WORKLOAD"))
        return isWord("GROUP", 1);
    if (isWord("SERVER"))
        return isWord("ROLE", 1) || isWord("CONFIGURATION", 1) || isWord("AUDIT", 1);
    if (isWord("DATABASE"))
        return (isWord("SCOPED", 1) && isWord("CREDENTIAL", 2)) || (isWord("ENCRYPTION", 1) && isWord("KEY", 2)) ||
               (isWord("AUDIT", 1) && isWord("SPECIFICATION", 2));
    if (isWord("COLUMN"))
        return isWord("MASTER", 1) || isWord("ENCRYPTION", 1);
    if (isWord("MESSAGE"))
        return isWord("TYPE", 1);
    if (isWord("REMOTE"))
        return isWord("SERVICE", 1);
    if (isWord("BROKER"))
        return isWord("PRIORITY", 1);
    if (isWord("APPLICATION"))
        return isWord("ROLE", 1);
    if (isWord("SECURITY"))
        return isWord("POLICY", 1);
    if (isWord("PARTITION"))
        return isWord("FUNCTION", 1) || isWord("SCHEME", 1);
    return false;
}

// The object after CREATE, ALTER or DROP (read already); startsServerObject() holds.
StatementKind Parser::parseServerObject(AdminVerb verb)
{
    const bool create = verb == AdminVerb::Create;
    const bool alter = verb == AdminVerb::Alter;
    const StatementKind kind =
        create ? StatementKind::CreateServerObject : (alter ? StatementKind::AlterServerObject : StatementKind::Drop);
    if (verb == AdminVerb::Drop) {
        parseDropServerObject();
        return kind;
    }
    if (parseKeyObject(verb))
        return kind;
    if (acceptWord("EXTERNAL")) {
        parseExternalObject(verb);
        return kind;
    }
    if (acceptWord("EVENT")) {
        parseEventSession(verb);
        return kind;
    }
    if (isWord("PARTITION")) { // ALTER PARTITION FUNCTION f () {SPLIT | MERGE} RANGE (value); ALTER PARTITION SCHEME s
                               // NEXT USED [group]
        if (create)
            return parseCreatePartition();
        advance();
        if (acceptWord("FUNCTION")) {
            parseIdentifier();
            expectOp("(");
            expectOp(")");
            if (!acceptWord("SPLIT"))
                expectWord("MERGE");
            expectWord("RANGE");
            expectOp("(");
            parseScalar();
            expectOp(")");
            return kind;
        }
        expectWord("SCHEME");
        parseIdentifier();
        expectWord("NEXT");
        expectWord("USED");
        if (isName())
            parseIdentifier();
        return kind;
    }
    if (acceptWord("QUEUE")) {
        // CREATE QUEUE name [WITH settings] [ON {filegroup | [DEFAULT]}]; ALTER QUEUE name {WITH settings |
        // REBUILD [WITH (settings)] | REORGANIZE [WITH (settings)] | MOVE TO {filegroup | [DEFAULT]}}
        parseObjectName();
        if (alter && (acceptWord("REBUILD") || acceptWord("REORGANIZE"))) {
            acceptWithSettings();
            return kind;
        }
        if (alter && acceptWord("MOVE")) {
            expectWord("TO");
            parseIdentifier();
            return kind;
        }
        if (acceptWord("WITH"))
            parseSettingList(SettingList::Bare);
        else if (alter)
            fail();
        if (create && acceptWord("ON")) {
            if (!acceptWord("DEFAULT"))
                parseIdentifier();
        }
        return kind;
    }
    if (acceptWord(
            "AGGREGATE")) { // CREATE AGGREGATE name (@p [AS] type, ...) RETURNS type EXTERNAL NAME assembly[.class]
        if (alter)
            fail();
        parseObjectName();
        expectOp("(");
        do {
            if (cur().kind != TokenKind::Variable)
                fail();
            advance();
            acceptWord("AS");
            parseDataType();
        } while (acceptOp(","));
        expectOp(")");
        expectWord("RETURNS");
        parseDataType();
        expectWord("EXTERNAL");
        expectWord("NAME");
        parseIdentifier();
        if (acceptOp("."))
            parseIdentifier();
        return kind;
    }
    if (acceptWord("RESOURCE")) {
        if (acceptWord("GOVERNOR")) {
            // ALTER RESOURCE GOVERNOR {DISABLE | RECONFIGURE | RESET STATISTICS | WITH (settings)}
            if (!alter)
                fail();
            if (acceptWord("RESET")) {
                expectWord("STATISTICS");
            } else if (!acceptWord("DISABLE") && !acceptWord("RECONFIGURE")) {
                expectWord("WITH");
                parseSettingList(SettingList::Parenthesised);
            }
            return kind;
        }
        expectWord("POOL"); // RESOURCE POOL name [WITH (settings)]
        parseIdentifier();
        acceptWithSettings();
        return kind;
    }
    if (acceptWord("WORKLOAD")) { // WORKLOAD GROUP name [WITH (settings)] [USING {pool | [default]} [, EXTERNAL pool]]
        expectWord("GROUP");
        parseIdentifier();
        acceptWithSettings();
        if (acceptWord("USING")) {
            if (!acceptWord("EXTERNAL"))
                parseIdentifier();
            else
                parseIdentifier();
            if (acceptOp(",")) {
                expectWord("EXTERNAL");
                parseIdentifier();
            }
        }
        return kind;
    }
    if (acceptWord("SERVER")) {
        if (acceptWord("CONFIGURATION")) { // ALTER SERVER CONFIGURATION SET option words and values
            if (!alter)
                fail();
            expectWord("SET");
            parseServerConfiguration();
            return kind;
        }
        if (acceptWord("AUDIT")) {
            parseAudit(verb, AuditScope::Server);
            return kind;
        }
        expectWord("ROLE");
        parseRoleTail(verb);
        return kind;
    }
    if (acceptWord("DATABASE")) { // DATABASE AUDIT SPECIFICATION
        expectWord("AUDIT");
        parseAudit(verb, AuditScope::Database);
        return kind;
    }
    if (acceptWord("APPLICATION")) { // APPLICATION ROLE name WITH settings
        expectWord("ROLE");
        parseIdentifier();
        expectWord("WITH");
        parseSettingList(SettingList::Bare);
        return kind;
    }
    if (acceptWord("SECURITY")) {
        expectWord("POLICY");
        parseSecurityPolicy(verb);
        return kind;
    }
    parseBrokerObject(verb);
    return kind;
}

// name [AUTHORIZATION owner] of CREATE SERVER ROLE; name {ADD | DROP} MEMBER login | WITH NAME = new
// of ALTER SERVER ROLE.
void Parser::parseRoleTail(AdminVerb verb)
{
    parseIdentifier();
    if (verb == AdminVerb::Create) {
        acceptAuthorization();
        return;
    }
    if (acceptWord("WITH")) {
        expectWord("NAME");
        expectOp("=");
        parseIdentifier();
        return;
    }
    if (!acceptWord("ADD"))
        expectWord("DROP");
    expectWord("MEMBER");
    parseIdentifier();
}

// EXTERNAL DATA SOURCE | FILE FORMAT | TABLE | MODEL | LANGUAGE | LIBRARY | RESOURCE POOL, after CREATE or ALTER.
void Parser::parseExternalObject(AdminVerb verb)
{
    const bool alter = verb == AdminVerb::Alter;
    if (acceptWord("TABLE")) {
        // CREATE EXTERNAL TABLE name (columns) WITH (settings) [AS query], or name [(names)] WITH (...) AS query
        if (alter)
            fail();
        parseObjectName();
        if (isOp("(")) {
            if (isName(1) && (isOp(",", 2) || isOp(")", 2)))
                parseNameList();
            else
                parseTableElements(TableUse::Declared);
        }
        expectWord("WITH");
        parseSettingList(SettingList::Parenthesised);
        if (acceptWord("AS")) {
            m_into = IntoUse::Refused;
            parseQueryExpression();
        }
        return;
    }
    if (acceptWord("DATA")) {
        expectWord("SOURCE");
    } else if (acceptWord("FILE")) {
        expectWord("FORMAT");
    } else if (acceptWord("RESOURCE")) {
        expectWord("POOL");
    } else if (!acceptWord("MODEL") && !acceptWord("LANGUAGE")) {
        expectWord("LIBRARY");
    }
    const bool codeFiles = m_tokens[m_pos - 1].upper == u"LANGUAGE" || m_tokens[m_pos - 1].upper == u"LIBRARY";
    parseIdentifier();
    if (codeFiles) {
        // CREATE EXTERNAL LANGUAGE | LIBRARY name [AUTHORIZATION owner] FROM (settings), ... [WITH (settings)];
        // ALTER ... name [AUTHORIZATION owner] {SET | ADD | REMOVE} (settings) [WITH (settings)]
        acceptAuthorization();
        if (!alter || !(acceptWord("SET") || acceptWord("ADD") || acceptWord("REMOVE")))
            expectWord("FROM");
        do {
            parseSettingList(SettingList::Parenthesised);
        } while (acceptOp(","));
        acceptWithSettings();
        return;
    }
    if (alter &&
        acceptWord("SET")) { // ALTER EXTERNAL DATA SOURCE name SET settings; ALTER EXTERNAL MODEL name SET (settings)
        parseSettingList(isOp("(") ? SettingList::Parenthesised : SettingList::Bare);
        return;
    }
    acceptAuthorization();
    expectWord("WITH");
    parseSettingList(SettingList::Parenthesised);
}

// EVENT SESSION name ON {SERVER | DATABASE} followed by events, targets and settings; ALTER EVENT
// SESSION also takes DROP EVENT | DROP TARGET name and STATE = START | STOP.
void Parser::parseEventSession(AdminVerb verb)
{
    expectWord("SESSION");
    parseIdentifier();
    expectWord("ON");
    if (!acceptWord("SERVER"))
        expectWord("DATABASE");
    if (verb == AdminVerb::Alter && acceptWord("STATE")) {
        expectOp("=");
        if (!acceptWord("START"))
            expectWord("STOP");
        return;
    }
    bool any = false;
    do {
        if (verb == AdminVerb::Alter && acceptWord("DROP")) {
            if (!acceptWord("EVENT"))
                expectWord("TARGET");
            parseObjectName();
            any = true;
            continue;
        }
        if (!isWord("ADD")) {
            if (!any)
                fail();
            break;
        }
        advance();
        any = true;
        const bool event = acceptWord("EVENT");
        if (!event)
            expectWord("TARGET");
        parseObjectName();
        if (!acceptOp("("))
            continue;
        // ( [SET field = value, ...] [ACTION (names)] [WHERE predicate] ); a target takes SET only.
        if (acceptWord("SET"))
            parseSettingList(SettingList::Bare);
        if (event && acceptWord("ACTION")) {
            expectOp("(");
            do {
                parseObjectName();
            } while (acceptOp(","));
            expectOp(")");
        }
        if (event && acceptWord("WHERE")) {
            // The predicate compares event fields and calls predicate functions: read to its ")".
            if (isOp(")"))
                fail();
            skipOptionValue();
        }
        expectOp(")");
    } while (acceptOp(",") || isWord("ADD") || (verb == AdminVerb::Alter && isWord("DROP")));
    acceptWithSettings();
}

// SERVER AUDIT name [TO {FILE (settings) | APPLICATION_LOG | SECURITY_LOG | URL | EXTERNAL_MONITOR}]
// [WITH (settings)] [WHERE condition] (ALTER also: REMOVE WHERE, MODIFY NAME = new); SERVER | DATABASE
// AUDIT SPECIFICATION name [FOR SERVER AUDIT a] [{ADD | DROP} (group or action), ...] [WITH (STATE = ON)].
void Parser::parseAudit(AdminVerb verb, AuditScope scope)
{
    if (scope == AuditScope::Database || acceptWord("SPECIFICATION")) {
        if (scope == AuditScope::Database)
            expectWord("SPECIFICATION");
        parseIdentifier();
        if (acceptWord("FOR")) {
            expectWord("SERVER");
            expectWord("AUDIT");
            parseIdentifier();
        }
        while (acceptWord("ADD") || acceptWord("DROP")) {
            skipBalanced();
            acceptOp(",");
        }
        acceptWithSettings();
        return;
    }
    parseIdentifier();
    if (verb == AdminVerb::Alter && acceptWord("REMOVE")) {
        expectWord("WHERE");
        return;
    }
    if (verb == AdminVerb::Alter && acceptWord("MODIFY")) {
        expectWord("NAME");
        expectOp("=");
        parseIdentifier();
        return;
    }
    if (acceptWord("TO")) {
        if (acceptWord("FILE") || acceptWord("URL")) {
            if (isOp("("))
                parseSettingList(SettingList::Parenthesised);
        } else if (!acceptWord("APPLICATION_LOG") && !acceptWord("SECURITY_LOG")) {
            expectWord("EXTERNAL_MONITOR");
        }
    } else if (verb == AdminVerb::Create) {
        fail();
    }
    acceptWithSettings();
    if (acceptWord("WHERE"))
        parseCondition();
}

// SECURITY POLICY name {ADD | ALTER} [FILTER | BLOCK] PREDICATE f(arguments) ON table [{AFTER | BEFORE}
// {INSERT | UPDATE | DELETE}] | DROP [FILTER | BLOCK] PREDICATE ON table, ... [WITH (settings)] [NOT
// FOR REPLICATION]; ALTER may change only its settings.
void Parser::parseSecurityPolicy(AdminVerb verb)
{
    parseObjectName();
    bool any = false;
    do {
        const bool add = isWord("ADD");
        const bool drop = verb == AdminVerb::Alter && isWord("DROP");
        if (!add && !drop && !(verb == AdminVerb::Alter && isWord("ALTER")))
            break;
        advance();
        any = true;
        if (!acceptWord("FILTER"))
            acceptWord("BLOCK");
        expectWord("PREDICATE");
        if (!drop) {
            parseObjectName();
            parseCallArguments(QString());
        }
        expectWord("ON");
        parseObjectName();
        if (acceptWord("AFTER")) {
            if (!acceptWord("INSERT"))
                expectWord("UPDATE");
        } else if (acceptWord("BEFORE")) {
            if (!acceptWord("UPDATE"))
                expectWord("DELETE");
        }
    } while (acceptOp(","));
    if (!any && verb == AdminVerb::Create)
        fail();
    if (isWord("WITH") && isOp("(", 1)) {
        acceptWithSettings();
    } else if (!any) {
        if (!isWord("NOT"))
            fail();
    }
    if (acceptWord("NOT")) {
        expectWord("FOR");
        expectWord("REPLICATION");
    }
}

// ALTER SERVER CONFIGURATION SET: PROCESS AFFINITY {CPU | NUMANODE} = {AUTO | ranges}, DIAGNOSTICS LOG
// {ON | OFF | PATH | MAX_SIZE | MAX_FILES ...}, FAILOVER CLUSTER PROPERTY name = value, HADR CLUSTER
// CONTEXT = {'name' | LOCAL}, BUFFER POOL EXTENSION {ON (settings) | OFF}, SOFTNUMA {ON | OFF},
// MEMORY_OPTIMIZED ..., HARDWARE_OFFLOAD ..., SUSPEND_FOR_SNAPSHOT_BACKUP ..., EXTERNAL AUTHENTICATION ...
void Parser::parseServerConfiguration()
{
    static const char *const groups[] = {"PROCESS",
                                         "DIAGNOSTICS",
                                         "FAILOVER",
                                         "HADR",
                                         "BUFFER",
                                         "SOFTNUMA",
                                         "MEMORY_OPTIMIZED",
                                         "HARDWARE_OFFLOAD",
                                         "SUSPEND_FOR_SNAPSHOT_BACKUP",
                                         "EXTERNAL"};
    bool known = false;
    for (const char *group : groups)
        known = known || isWord(group);
    if (!known)
        fail();
    advance();
    skipSettingWords({"ON", "OFF", "TO", "FILE", "DEFAULT"});
}

// Words, names, constants, "=", "," and parenthesised groups up to the next statement: the clauses
// whose words change with each release (server configuration, availability groups). A reserved word
// ends them unless `reserved` holds it (CREATE also stands after GRANT or DENY); none read is refused.
void Parser::skipSettingWords(std::initializer_list<const char *> reserved)
{
    bool any = false;
    while (true) {
        if (cur().kind == TokenKind::Word && cur().reserved) {
            bool allowed =
                isWord("CREATE") && (m_tokens[m_pos - 1].upper == u"GRANT" || m_tokens[m_pos - 1].upper == u"DENY");
            for (const char *word : reserved)
                allowed = allowed || isWord(word);
            if (!allowed)
                break;
        } else if (cur().kind != TokenKind::Word && cur().kind != TokenKind::QuotedName && !isLiteral(cur().kind) &&
                   !isOp("=") && !isOp(",") && !isOp("(")) {
            break;
        }
        if (isOp("("))
            skipBalanced();
        else
            advance();
        any = true;
    }
    if (!any)
        fail();
}

// Service Broker objects after CREATE or ALTER: MESSAGE TYPE, CONTRACT, SERVICE, ROUTE, REMOTE
// SERVICE BINDING, BROKER PRIORITY; and ENDPOINT.
void Parser::parseBrokerObject(AdminVerb verb)
{
    const bool create = verb == AdminVerb::Create;
    if (acceptWord("MESSAGE")) { // MESSAGE TYPE name [AUTHORIZATION o] [VALIDATION = {NONE | EMPTY | WELL_FORMED_XML |
                                 // VALID_XML WITH SCHEMA COLLECTION s}]
        expectWord("TYPE");
        parseIdentifier();
        if (create)
            acceptAuthorization();
        if (acceptWord("VALIDATION")) {
            expectOp("=");
            if (acceptWord("VALID_XML")) {
                expectWord("WITH");
                expectWord("SCHEMA");
                expectWord("COLLECTION");
                parseObjectName();
            } else if (!acceptWord("NONE") && !acceptWord("EMPTY")) {
                expectWord("WELL_FORMED_XML");
            }
        } else if (!create) {
            fail();
        }
        return;
    }
    if (acceptWord("CONTRACT")) { // CONTRACT name [AUTHORIZATION o] ({type | [DEFAULT]} SENT BY {INITIATOR | TARGET |
                                  // ANY}, ...)
        if (!create)
            fail();
        parseIdentifier();
        acceptAuthorization();
        expectOp("(");
        do {
            if (!acceptWord("DEFAULT"))
                parseIdentifier();
            expectWord("SENT");
            expectWord("BY");
            if (!acceptWord("INITIATOR") && !acceptWord("TARGET"))
                expectWord("ANY");
        } while (acceptOp(","));
        expectOp(")");
        return;
    }
    if (acceptWord("SERVICE")) {
        // CREATE SERVICE name [AUTHORIZATION o] ON QUEUE q [(contract, ...)]; ALTER SERVICE name [ON QUEUE q]
        // [({ADD | DROP} CONTRACT c, ...)]
        parseIdentifier();
        if (create)
            acceptAuthorization();
        const bool queue = acceptWord("ON");
        if (queue) {
            expectWord("QUEUE");
            parseObjectName();
        } else if (create) {
            fail();
        }
        if (acceptOp("(")) {
            do {
                if (!create) {
                    if (!acceptWord("ADD"))
                        expectWord("DROP");
                    expectWord("CONTRACT");
                }
                if (!acceptWord("DEFAULT"))
                    parseIdentifier();
            } while (acceptOp(","));
            expectOp(")");
        } else if (!create && !queue) {
            fail();
        }
        return;
    }
    if (acceptWord("ROUTE")) { // ROUTE name [AUTHORIZATION o] WITH settings
        parseIdentifier();
        if (create)
            acceptAuthorization();
        expectWord("WITH");
        parseSettingList(SettingList::Bare);
        return;
    }
    if (acceptWord("REMOTE")) { // REMOTE SERVICE BINDING name [AUTHORIZATION o] [TO SERVICE 'name'] WITH USER = u [,
                                // ANONYMOUS = ON]
        expectWord("SERVICE");
        expectWord("BINDING");
        parseIdentifier();
        if (create) {
            acceptAuthorization();
            expectWord("TO");
            expectWord("SERVICE");
            expectString();
        }
        expectWord("WITH");
        parseSettingList(SettingList::Bare);
        return;
    }
    if (acceptWord("BROKER")) { // BROKER PRIORITY name FOR CONVERSATION [SET (settings)]
        expectWord("PRIORITY");
        parseIdentifier();
        expectWord("FOR");
        expectWord("CONVERSATION");
        if (acceptWord("SET"))
            parseSettingList(SettingList::Parenthesised);
        return;
    }
    // ENDPOINT name [AUTHORIZATION login] [STATE = state] AS protocol (settings) FOR payload (settings)
    expectWord("ENDPOINT");
    parseIdentifier();
    if (create)
        acceptAuthorization();
    if (acceptWord("STATE")) {
        expectOp("=");
        parseIdentifier();
    }
    if (acceptWord("AS")) {
        parseIdentifier();
        parseSettingList(SettingList::Parenthesised);
    } else if (create) {
        fail();
    }
    if (acceptWord("FOR")) {
        parseIdentifier();
        parseSettingList(SettingList::Parenthesised);
    } else if (create) {
        fail();
    }
}

// DROP of the objects of this file: one name, never qualified by a database; DROP SYMMETRIC |
// ASYMMETRIC KEY name [REMOVE PROVIDER KEY], DROP EVENT SESSION name ON {SERVER | DATABASE}, DROP
// SECURITY POLICY [IF EXISTS] name, DROP MASTER KEY and DROP DATABASE ENCRYPTION KEY without a name.
void Parser::parseDropServerObject()
{
    if (isWord("MASTER") || (isWord("DATABASE") && isWord("ENCRYPTION", 1))) {
        if (acceptWord("DATABASE"))
            expectWord("ENCRYPTION");
        else
            advance();
        expectWord("KEY");
        return;
    }
    const bool key = isWord("SYMMETRIC") || isWord("ASYMMETRIC");
    const bool event = isWord("EVENT");
    const bool qualified =
        isWord("QUEUE") || isWord("AGGREGATE") || isWord("SECURITY") || isWord("EXTERNAL") || isWord("PARTITION");
    if (acceptWord("EXTERNAL")) {
        if (!acceptWord("TABLE") && !acceptWord("MODEL") && !acceptWord("LANGUAGE") && !acceptWord("LIBRARY")) {
            if (acceptWord("DATA"))
                expectWord("SOURCE");
            else if (acceptWord("FILE"))
                expectWord("FORMAT");
            else {
                expectWord("RESOURCE");
                expectWord("POOL");
            }
        }
    } else if (acceptWord("REMOTE")) {
        expectWord("SERVICE");
        expectWord("BINDING");
    } else if (acceptWord("SERVER") || acceptWord("DATABASE")) {
        const bool database = m_tokens[m_pos - 1].upper == u"DATABASE";
        if (acceptWord("AUDIT")) {
            if (database || isWord("SPECIFICATION"))
                expectWord("SPECIFICATION");
        } else if (database) {
            expectWord("SCOPED");
            expectWord("CREDENTIAL");
        } else {
            expectWord("ROLE");
        }
    } else if (acceptWord("COLUMN")) {
        if (!acceptWord("MASTER"))
            expectWord("ENCRYPTION");
        expectWord("KEY");
    } else {
        advance(); // the first word, checked by startsServerObject
        if (key || m_tokens[m_pos - 1].upper == u"BROKER" || m_tokens[m_pos - 1].upper == u"APPLICATION" ||
            m_tokens[m_pos - 1].upper == u"SECURITY" || m_tokens[m_pos - 1].upper == u"RESOURCE" ||
            m_tokens[m_pos - 1].upper == u"WORKLOAD" || m_tokens[m_pos - 1].upper == u"MESSAGE" ||
            m_tokens[m_pos - 1].upper == u"EVENT" || m_tokens[m_pos - 1].upper == u"PARTITION") {
            if (cur().kind != TokenKind::Word)
                fail();
            advance(); // KEY, PRIORITY, ROLE, POLICY, POOL, GROUP, TYPE, SESSION, FUNCTION, SCHEME
        }
    }
    if (isWord("IF") && isWord("EXISTS", 1)) {
        advance();
        advance();
    }
    do {
        if (qualified)
            parseObjectName();
        else
            parseIdentifier();
    } while (qualified && acceptOp(","));
    if (key && acceptWord("REMOVE")) {
        expectWord("PROVIDER");
        expectWord("KEY");
    }
    if (event) {
        expectWord("ON");
        if (!acceptWord("SERVER"))
            expectWord("DATABASE");
    }
}

// The text and image statements: READTEXT table.column pointer offset size [HOLDLOCK]; WRITETEXT
// [BULK] table.column pointer [WITH LOG] data; UPDATETEXT [BULK] table.column pointer {NULL | offset}
// {NULL | length} [WITH LOG] [data | table.column pointer].
StatementKind Parser::parseTextStatement()
{
    const auto operand = [this] { // a constant, a variable or NULL
        if (!isLiteral(cur().kind) && cur().kind != TokenKind::Variable && !isWord("NULL"))
            fail();
        advance();
    };
    const QString verb = upper(cur());
    advance();
    if (verb != u"READTEXT")
        acceptWord("BULK");
    parseObjectName();
    operand(); // the text pointer
    if (verb == u"READTEXT") {
        operand();
        operand();
        acceptWord("HOLDLOCK");
        return StatementKind::TextData;
    }
    if (verb == u"UPDATETEXT") {
        operand();
        operand();
    }
    if (acceptWord("WITH"))
        expectWord("LOG");
    if (verb == u"WRITETEXT") {
        operand();
    } else if (isName()) {
        parseObjectName();
        operand();
    } else if (isLiteral(cur().kind) || cur().kind == TokenKind::Variable || isWord("NULL")) {
        operand();
    }
    return StatementKind::TextData;
}

// SHUTDOWN [WITH NOWAIT]; SETUSER ['user' [WITH NORESET]]
StatementKind Parser::parseServerStatement()
{
    if (acceptWord("SHUTDOWN")) {
        if (acceptWord("WITH"))
            expectWord("NOWAIT");
        return StatementKind::Shutdown;
    }
    expectWord("SETUSER");
    if (cur().kind == TokenKind::String || cur().kind == TokenKind::NString) {
        advance();
        if (acceptWord("WITH"))
            expectWord("NORESET");
    }
    return StatementKind::SetUser;
}

} // namespace tsql
