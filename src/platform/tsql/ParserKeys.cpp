#include "platform/tsql/Parser.h"

// The keys, certificates and credentials of CREATE and ALTER, and their BACKUP and RESTORE; the
// settings they take are read by parseSetting (ParserServer.cpp).
namespace tsql {

// [lead] BY PASSWORD = 'secret', where lead is ENCRYPTION or DECRYPTION (nullptr: read already).
void Parser::expectPassword(const char *lead)
{
    if (lead)
        expectWord(lead);
    expectWord("BY");
    expectWord("PASSWORD");
    expectOp("=");
    expectString();
}

// After ENCRYPTION BY: PASSWORD = 'x' | CERTIFICATE c | SYMMETRIC KEY k | ASYMMETRIC KEY k, ...
void Parser::parseEncryptionBy()
{
    do {
        if (acceptWord("PASSWORD")) {
            expectOp("=");
            if (cur().kind != TokenKind::Variable)
                expectString();
            else
                advance();
            continue;
        }
        if (acceptWord("SYMMETRIC") || acceptWord("ASYMMETRIC"))
            expectWord("KEY");
        else
            expectWord("CERTIFICATE");
        parseIdentifier();
    } while (acceptOp(","));
}

// ACTIVE FOR BEGIN_DIALOG = {ON | OFF} of a certificate.
void Parser::expectActiveForDialogs()
{
    expectWord("ACTIVE");
    expectWord("FOR");
    expectWord("BEGIN_DIALOG");
    expectOp("=");
    if (!acceptWord("ON"))
        expectWord("OFF");
}

// [WITH [FORMAT = 'PFX',] PRIVATE KEY (settings)] after a certificate's file.
void Parser::acceptPrivateKeyFile()
{
    if (!acceptWord("WITH"))
        return;
    if (acceptWord("FORMAT")) {
        expectOp("=");
        expectString();
        expectOp(",");
    }
    expectWord("PRIVATE");
    expectWord("KEY");
    parseSettingList(SettingList::Parenthesised);
}

// MASTER KEY, SERVICE MASTER KEY, CERTIFICATE, SYMMETRIC KEY, ASYMMETRIC KEY, DATABASE ENCRYPTION
// KEY, [DATABASE SCOPED] CREDENTIAL and COLUMN MASTER | ENCRYPTION KEY after CREATE or ALTER; false
// when the words name none of them.
bool Parser::parseKeyObject(AdminVerb verb)
{
    const bool create = verb == AdminVerb::Create;
    const bool alter = verb == AdminVerb::Alter;
    // MASTER KEY and SERVICE MASTER KEY
    if (isWord("MASTER") || (isWord("SERVICE") && isWord("MASTER", 1))) {
        const bool service = acceptWord("SERVICE");
        expectWord("MASTER");
        expectWord("KEY");
        if (create) { // CREATE MASTER KEY [ENCRYPTION BY PASSWORD = 'x']
            if (service)
                fail();
            if (acceptWord("ENCRYPTION"))
                expectPassword(nullptr);
            return true;
        }
        // ALTER [SERVICE] MASTER KEY {[FORCE] REGENERATE [WITH ENCRYPTION BY PASSWORD = 'x'] | {ADD | DROP}
        // ENCRYPTION BY {SERVICE MASTER KEY | PASSWORD = 'x'} | WITH account and password settings}
        if (acceptWord("FORCE") || isWord("REGENERATE")) {
            expectWord("REGENERATE");
            if (acceptWord("WITH")) {
                if (!service) {
                    expectPassword("ENCRYPTION");
                } else {
                    parseSettingList(SettingList::Bare);
                }
            }
        } else if (acceptWord("ADD") || acceptWord("DROP")) {
            expectWord("ENCRYPTION");
            expectWord("BY");
            if (acceptWord("SERVICE")) {
                expectWord("MASTER");
                expectWord("KEY");
            } else {
                expectWord("PASSWORD");
                expectOp("=");
                expectString();
            }
        } else {
            expectWord("WITH");
            parseSettingList(SettingList::Bare);
        }
        return true;
    }
    if (acceptWord("CERTIFICATE")) {
        parseIdentifier();
        if (alter) { // REMOVE PRIVATE KEY | WITH PRIVATE KEY (settings) | WITH ACTIVE FOR BEGIN_DIALOG = ON
            if (acceptWord("REMOVE")) {
                expectWord("PRIVATE");
                expectWord("KEY");
                return true;
            }
            expectWord("WITH");
            if (acceptWord("PRIVATE")) {
                expectWord("KEY");
                parseSettingList(SettingList::Parenthesised);
                return true;
            }
            expectActiveForDialogs();
            return true;
        }
        acceptAuthorization();
        if (acceptWord("FROM")) { // ASSEMBLY a | [EXECUTABLE] FILE = 'x' | BINARY = 0x...
            if (acceptWord("ASSEMBLY")) {
                parseIdentifier();
            } else {
                if (!acceptWord("BINARY")) {
                    acceptWord("EXECUTABLE");
                    expectWord("FILE");
                }
                expectOp("=");
                if (cur().kind != TokenKind::Binary)
                    expectString();
                else
                    advance();
            }
            acceptPrivateKeyFile();
        } else {
            if (acceptWord("ENCRYPTION"))
                expectPassword(nullptr);
            expectWord("WITH");
            parseSettingList(SettingList::Bare); // SUBJECT = 'x', START_DATE = 'x', EXPIRY_DATE = 'x'
        }
        if (isWord("ACTIVE"))
            expectActiveForDialogs();
        return true;
    }
    if (acceptWord("SYMMETRIC")) {
        expectWord("KEY");
        parseIdentifier();
        if (alter) { // {ADD | DROP} ENCRYPTION BY mechanism, ...
            if (!acceptWord("ADD"))
                expectWord("DROP");
            expectWord("ENCRYPTION");
            expectWord("BY");
            parseEncryptionBy();
            return true;
        }
        acceptAuthorization();
        if (acceptWord("FROM")) {
            expectWord("PROVIDER");
            parseIdentifier();
        }
        const bool settings = acceptWord("WITH");
        if (settings)
            parseSettingList(SettingList::Bare); // ALGORITHM = AES_256, KEY_SOURCE = 'x', ...
        if (acceptWord("ENCRYPTION")) {
            expectWord("BY");
            parseEncryptionBy();
        } else if (!settings) {
            fail();
        }
        return true;
    }
    if (acceptWord("ASYMMETRIC")) {
        expectWord("KEY");
        parseIdentifier();
        if (alter) { // REMOVE PRIVATE KEY | WITH PRIVATE KEY (settings)
            if (acceptWord("REMOVE")) {
                expectWord("PRIVATE");
            } else {
                expectWord("WITH");
                expectWord("PRIVATE");
                expectWord("KEY");
                parseSettingList(SettingList::Parenthesised);
                return true;
            }
            expectWord("KEY");
            return true;
        }
        acceptAuthorization();
        if (acceptWord("FROM")) { // FILE = 'x' | EXECUTABLE FILE = 'x' | ASSEMBLY a | PROVIDER p
            if (acceptWord("ASSEMBLY") || acceptWord("PROVIDER")) {
                parseIdentifier();
            } else {
                acceptWord("EXECUTABLE");
                expectWord("FILE");
                expectOp("=");
                expectString();
            }
        }
        if (acceptWord("WITH"))
            parseSettingList(SettingList::Bare);
        if (acceptWord("ENCRYPTION"))
            expectPassword(nullptr);
        return true;
    }
    if (isWord("DATABASE") && isWord("ENCRYPTION", 1)) {
        // CREATE DATABASE ENCRYPTION KEY WITH ALGORITHM = a ENCRYPTION BY SERVER {CERTIFICATE |
        // ASYMMETRIC KEY} name; ALTER ... {REGENERATE WITH ALGORITHM = a | ENCRYPTION BY SERVER ...}
        advance();
        advance();
        expectWord("KEY");
        const bool regenerate = alter && acceptWord("REGENERATE");
        if (create || regenerate) {
            expectWord("WITH");
            expectWord("ALGORITHM");
            expectOp("=");
            parseIdentifier();
        }
        if (regenerate)
            return true;
        expectWord("ENCRYPTION");
        expectWord("BY");
        expectWord("SERVER");
        if (acceptWord("ASYMMETRIC"))
            expectWord("KEY");
        else
            expectWord("CERTIFICATE");
        parseIdentifier();
        return true;
    }
    if (acceptWord("CREDENTIAL") || (isWord("DATABASE") && isWord("SCOPED", 1))) {
        // [DATABASE SCOPED] CREDENTIAL name WITH IDENTITY = 'x' [, SECRET = 'x'] [FOR CRYPTOGRAPHIC PROVIDER p]
        if (acceptWord("DATABASE")) {
            expectWord("SCOPED");
            expectWord("CREDENTIAL");
        }
        parseIdentifier();
        expectWord("WITH");
        parseSettingList(SettingList::Bare);
        if (create && acceptWord("FOR")) {
            expectWord("CRYPTOGRAPHIC");
            expectWord("PROVIDER");
            parseIdentifier();
        }
        return true;
    }
    if (acceptWord("COLUMN")) {
        // COLUMN MASTER KEY name WITH (settings); COLUMN ENCRYPTION KEY name WITH VALUES (settings), ...;
        // ALTER COLUMN ENCRYPTION KEY name {ADD | DROP} VALUE (settings)
        const bool master = acceptWord("MASTER");
        if (!master)
            expectWord("ENCRYPTION");
        expectWord("KEY");
        parseIdentifier();
        if (alter) {
            if (master || (!acceptWord("ADD") && !acceptWord("DROP")))
                fail();
            expectWord("VALUE");
            parseSettingList(SettingList::Parenthesised);
            return true;
        }
        expectWord("WITH");
        if (master) {
            parseSettingList(SettingList::Parenthesised);
            return true;
        }
        expectWord("VALUES");
        do {
            parseSettingList(SettingList::Parenthesised);
        } while (acceptOp(","));
        return true;
    }
    return false;
}

// BACKUP | RESTORE [SERVICE] MASTER KEY, BACKUP CERTIFICATE and BACKUP | RESTORE SYMMETRIC KEY: TO or
// FROM {FILE | URL} = 'path' and the passwords, in the order SQL Server writes them.
StatementKind Parser::parseKeyBackup()
{
    const bool backup = isWord("BACKUP");
    advance();
    if (acceptWord("CERTIFICATE")) {
        if (!backup)
            fail();
        parseIdentifier();
        expectWord("TO");
        if (!acceptWord("FILE"))
            expectWord("URL");
        expectOp("=");
        expectString();
        acceptPrivateKeyFile();
        return backup ? StatementKind::Backup : StatementKind::Restore;
    }
    if (acceptWord("SYMMETRIC")) {
        expectWord("KEY");
        parseIdentifier();
    } else {
        acceptWord("SERVICE");
        expectWord("MASTER");
        expectWord("KEY");
    }
    expectWord(backup ? "TO" : "FROM");
    if (!acceptWord("FILE"))
        expectWord("URL");
    expectOp("=");
    expectString();
    if (!backup) {
        expectPassword("DECRYPTION");
    }
    if (acceptWord("ENCRYPTION")) {
        expectPassword(nullptr);
    } else if (backup) {
        fail();
    }
    if (!backup)
        acceptWord("FORCE");
    return backup ? StatementKind::Backup : StatementKind::Restore;
}

} // namespace tsql
