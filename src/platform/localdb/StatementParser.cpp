#include "platform/localdb/StatementParser.h"

#include "platform/localdb/Messages.h"

namespace localdb {

namespace {

bool isStatementKeyword(const Token &t)
{
    if (t.kind != TokenKind::Word)
        return false;
    static const char *const words[] = {
        "SELECT", "INSERT", "UPDATE",   "DELETE",  "IF",       "ELSE",      "BEGIN",  "END",        "DROP",
        "CREATE", "ALTER",  "EXEC",     "EXECUTE", "SET",      "USE",       "PRINT",  "DECLARE",    "RETURN",
        "WHILE",  "GRANT",  "REVOKE",   "DENY",    "TRUNCATE", "RAISERROR", "COMMIT", "ROLLBACK",   "WITH",
        "GOTO",   "BREAK",  "CONTINUE", "WAITFOR", "OPEN",     "CLOSE",     "FETCH",  "DEALLOCATE", "THROW",
        "MERGE"};
    for (const char *w : words) {
        if (t.isWord(w))
            return true;
    }
    return false;
}

// Statements of T-SQL that the embedded server does not run and that are not in the list above
// (they cannot end another statement): at the start of a batch they are no procedure call.
bool isOtherStatementWord(const Token &t)
{
    if (t.kind != TokenKind::Word)
        return false;
    static const char *const words[] = {"MERGE",       "BULK",    "DBCC",     "CHECKPOINT", "KILL",      "REVERT",
                                        "RECONFIGURE", "SAVE",    "ENABLE",   "DISABLE",    "BACKUP",    "RESTORE",
                                        "SHUTDOWN",    "SETUSER", "READTEXT", "WRITETEXT",  "UPDATETEXT"};
    for (const char *w : words) {
        if (t.isWord(w))
            return true;
    }
    return false;
}

} // namespace

bool StatementParser::isModuleDefinition(int i, QString *what) const
{
    if (i + 1 >= m_tokens.size() || !(m_tokens[i].isWord("CREATE") || m_tokens[i].isWord("ALTER")))
        return false;
    const bool createOrAlter =
        m_tokens[i + 1].isWord("OR") && i + 3 < m_tokens.size() && m_tokens[i + 2].isWord("ALTER");
    const Token &kind = m_tokens[createOrAlter ? i + 3 : i + 1];
    QString word;
    if (kind.isWord("PROC") || kind.isWord("PROCEDURE"))
        word = QStringLiteral("PROCEDURE");
    else if (kind.isWord("VIEW"))
        word = QStringLiteral("VIEW");
    else if (kind.isWord("FUNCTION"))
        word = QStringLiteral("FUNCTION");
    else if (kind.isWord("TRIGGER"))
        word = QStringLiteral("TRIGGER");
    else
        return false;
    if (what)
        *what = m_tokens[i].text.toUpper() + u' ' + word;
    return true;
}

QList<Statement> StatementParser::parseBatch()
{
    return parseBody(0);
}

QList<Statement> StatementParser::parseBody(int from)
{
    return parseRange(from, int(m_tokens.size()));
}

QList<Statement> StatementParser::parseRange(int from, int to)
{
    QList<Statement> statements;
    int i = from;
    while (i < to) {
        if (m_tokens[i].isOperator(";")) {
            ++i;
            continue;
        }
        QString what;
        if (!statements.isEmpty() && isModuleDefinition(i, &what))
            raise(Messages::mustBeFirstInBatch(m_tokens[i].line, what));
        statements << parseStatement(i, to, statements.isEmpty() && from == 0);
    }
    return statements;
}

bool StatementParser::startsStatement(int i) const
{
    if (i + 1 < m_tokens.size() && m_tokens[i].isWord("SAVE"))
        return m_tokens[i + 1].isWord("TRAN") || m_tokens[i + 1].isWord("TRANSACTION");
    if (i >= m_tokens.size() || !isStatementKeyword(m_tokens[i]))
        return false;
    // WITH begins a statement only as a common table expression ("WITH name AS (", "WITH name (a,
    // b) AS (", "WITH XMLNAMESPACES ("); elsewhere it brings options and hints: WITH (NOLOCK),
    // WITH TIES, WITH ROLLUP, WITH CHECK, WITH VALUES, WITH RECOMPILE ...
    if (m_tokens[i].isWord("WITH"))
        return i + 2 < m_tokens.size() && m_tokens[i + 1].isNamePart() && !m_tokens[i + 1].isWord("CHECK") &&
               !m_tokens[i + 1].isWord("NOCHECK") && (m_tokens[i + 2].isWord("AS") || m_tokens[i + 2].isOperator("("));
    return true;
}

int StatementParser::simpleEnd(int i, int to, Statement::Kind kind) const
{
    int depth = 0;
    int caseDepth = 0;
    bool ownSet = kind == Statement::Dml && m_tokens[i].isWord("UPDATE");
    bool ownSelect = kind == Statement::Dml && m_tokens[i].isWord("INSERT");
    // WITH name AS (...) [, ...] and the statement the common table expressions serve.
    bool ownStatement = kind == Statement::Select && m_tokens[i].isWord("WITH");
    bool ownWith = kind == Statement::Raiserror; // RAISERROR (...) WITH NOWAIT
    for (int k = i + 1; k < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("(")) {
            ++depth;
        } else if (t.isOperator(")")) {
            if (--depth < 0)
                raise(Messages::syntaxNear(t));
        } else if (depth == 0) {
            if (t.isOperator(";"))
                return k;
            if (t.isWord("CASE")) {
                ++caseDepth;
                continue;
            }
            if (t.isWord("END") && caseDepth > 0) {
                --caseDepth;
                continue;
            }
            if (t.isWord("ELSE") && caseDepth > 0)
                continue; // CASE ... ELSE ... END
            if (kind == Statement::Drop && k == i + 2 && t.isWord("IF") && k + 1 < to &&
                m_tokens[k + 1].isWord("EXISTS"))
                continue; // DROP TABLE IF EXISTS t
            if (t.isWord("SET") && ownSet) {
                ownSet = false;
                continue;
            }
            if (ownStatement &&
                (t.isWord("SELECT") || t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE"))) {
                ownStatement = false;
                continue;
            }
            if (t.isWord("VALUES") && ownSelect) // INSERT ... VALUES: a later SELECT is a statement of its own
                ownSelect = false;
            if ((t.isWord("SELECT") || t.isWord("EXEC") || t.isWord("EXECUTE")) && ownSelect) {
                ownSelect = false;
                continue;
            }
            // ALTER TABLE t DROP COLUMN c, ALTER TABLE t ALTER COLUMN c ...: no new statement.
            if (kind == Statement::Alter && k + 1 < to && (t.isWord("DROP") || t.isWord("ALTER")) &&
                (m_tokens[k + 1].isWord("COLUMN") || m_tokens[k + 1].isWord("CONSTRAINT")))
                continue;
            if (t.isWord("WITH") && ownWith) {
                ownWith = false;
                continue;
            }
            if (t.isWord("SELECT") && k > 0 &&
                (m_tokens[k - 1].isWord("UNION") || m_tokens[k - 1].isWord("ALL") || m_tokens[k - 1].isWord("EXCEPT") ||
                 m_tokens[k - 1].isWord("INTERSECT")))
                continue;
            if (startsStatement(k))
                return k;
        }
    }
    if (depth > 0)
        raise(Messages::syntaxNear(m_tokens[to - 1]));
    return to;
}

// GRANT/DENY/REVOKE name rights that are also statement words (SELECT, INSERT, ...): the statement
// runs to the end of its grantee list.
int StatementParser::permissionEnd(int i, int to) const
{
    int k = i + 1;
    while (k < to && !m_tokens[k].isWord("TO") && !m_tokens[k].isWord("FROM"))
        ++k;
    if (k >= to)
        raise(Messages::syntaxNear(m_tokens[to - 1]));
    ++k;
    while (k < to) {
        if (!m_tokens[k].isNamePart())
            raise(Messages::syntaxNear(m_tokens[k]));
        ++k;
        if (k < to && m_tokens[k].isOperator(",")) {
            ++k;
            continue;
        }
        break;
    }
    while (k < to && !m_tokens[k].isOperator(";") && !startsStatement(k)) {
        if (k + 2 < to && m_tokens[k].isWord("WITH") && m_tokens[k + 1].isWord("GRANT"))
            k += 3; // WITH GRANT OPTION
        else
            ++k;
    }
    return k;
}

void StatementParser::parseCondition(Statement &s, int &k, int to)
{
    const int first = k;
    int depth = 0;
    while (k < to) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")"))
            --depth;
        else if (depth == 0 && startsStatement(k))
            break;
        ++k;
    }
    if (k >= to || k == first)
        raise(Messages::syntaxNear(m_tokens[qMin(k, to - 1)]));
    s.conditionEnd = k;
    QString what;
    if (isModuleDefinition(k, &what))
        raise(Messages::mustBeFirstInBatch(m_tokens[k].line, what));
    s.children << parseStatement(k, to, false);
}

QList<Statement> StatementParser::parseBlockBody(int &k, int to, const char *endWord)
{
    QList<Statement> statements;
    while (k < to && !(m_tokens[k].isWord("END") && (!endWord || (k + 1 < to && m_tokens[k + 1].isWord(endWord))))) {
        if (m_tokens[k].isOperator(";")) {
            ++k;
            continue;
        }
        statements << parseStatement(k, to, false);
    }
    if (k >= to)
        raise(Messages::syntaxNear(m_tokens[to - 1]));
    return statements;
}

Statement StatementParser::parseTryCatch(int &i, int to)
{
    Statement s;
    s.kind = Statement::TryCatch;
    s.first = i;
    int k = i;
    for (const char *part : {"TRY", "CATCH"}) {
        if (k + 1 >= to || !m_tokens[k].isWord("BEGIN") || !m_tokens[k + 1].isWord(part))
            raise(Messages::syntaxNear(m_tokens[qMin(k, to - 1)]));
        Statement block;
        block.kind = Statement::Block;
        block.first = k;
        k += 2;
        block.children = parseBlockBody(k, to, part);
        k += 2;
        block.end = k;
        s.children << block;
        while (k < to && m_tokens[k].isOperator(";"))
            ++k;
    }
    s.end = k;
    i = k;
    return s;
}

Statement StatementParser::parseStatement(int &i, int to, bool firstInBatch)
{
    Statement s;
    s.first = i;
    const Token &t = m_tokens[i];
    if (isModuleDefinition(i)) {
        s.kind = t.isWord("CREATE") ? Statement::Create : Statement::Alter;
        s.end = to;
        i = to;
        return s;
    }
    if (t.isWord("IF") || t.isWord("WHILE")) {
        s.kind = t.isWord("IF") ? Statement::If : Statement::While;
        int k = i + 1;
        parseCondition(s, k, to);
        if (s.kind == Statement::If) {
            while (k < to && m_tokens[k].isOperator(";"))
                ++k;
            if (k < to && m_tokens[k].isWord("ELSE")) {
                ++k;
                if (k >= to)
                    raise(Messages::syntaxNear(m_tokens[to - 1]));
                s.children << parseStatement(k, to, false);
            }
        }
        s.end = k;
        i = k;
        return s;
    }
    if (t.isWord("BEGIN") && i + 1 < to && m_tokens[i + 1].isWord("TRY"))
        return parseTryCatch(i, to);
    if (t.isWord("BEGIN") &&
        !(i + 1 < to && (m_tokens[i + 1].isWord("TRAN") || m_tokens[i + 1].isWord("TRANSACTION")))) {
        s.kind = Statement::Block;
        int k = i + 1;
        s.children = parseBlockBody(k, to, nullptr);
        s.end = k + 1;
        i = k + 1;
        return s;
    }
    if (t.isWord("ELSE") || t.isWord("END"))
        raise(Messages::syntaxNear(t));
    if (t.isWord("SELECT") || (t.isOperator("(") && i + 1 < to && m_tokens[i + 1].isWord("SELECT")) ||
        (t.isWord("WITH") && startsStatement(i)))
        s.kind = Statement::Select;
    else if (t.isWord("DROP"))
        s.kind = Statement::Drop;
    else if (t.isWord("CREATE") || t.isWord("ALTER"))
        s.kind = t.isWord("CREATE") ? Statement::Create : Statement::Alter;
    else if (t.isWord("EXEC") || t.isWord("EXECUTE"))
        s.kind = Statement::Exec;
    else if (t.isWord("SET") && i + 3 < to && isVariable(m_tokens[i + 1]) && m_tokens[i + 2].isOperator("=") &&
             m_tokens[i + 3].isWord("CURSOR")) {
        s.kind = Statement::Set; // SET @cursor = CURSOR ... FOR select
        s.end = cursorDeclarationEnd(i, to);
        i = s.end;
        return s;
    } else if (t.isWord("SET"))
        s.kind = Statement::Set;
    else if (t.isWord("USE"))
        s.kind = Statement::Use;
    else if (t.isWord("PRINT"))
        s.kind = Statement::Print;
    else if (t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") || t.isWord("TRUNCATE"))
        s.kind = Statement::Dml;
    else if ((t.isWord("BEGIN") && i + 1 < to &&
              (m_tokens[i + 1].isWord("TRAN") || m_tokens[i + 1].isWord("TRANSACTION"))) ||
             t.isWord("COMMIT") || t.isWord("ROLLBACK") || (t.isWord("SAVE") && startsStatement(i)))
        s.kind = Statement::Transaction;
    else if (t.isWord("THROW"))
        s.kind = Statement::Throw;
    else if (t.isWord("DECLARE") && i + 1 < to && m_tokens[i + 1].isNamePart()) {
        s.kind = Statement::Declare; // DECLARE name CURSOR
        s.end = cursorDeclarationEnd(i, to);
        i = s.end;
        return s;
    } else if (t.isWord("DECLARE"))
        s.kind = Statement::Declare;
    else if (t.isWord("RAISERROR"))
        s.kind = Statement::Raiserror;
    else if (t.isWord("RETURN"))
        s.kind = Statement::Return;
    else if (t.isWord("BREAK"))
        s.kind = Statement::Break;
    else if (t.isWord("CONTINUE"))
        s.kind = Statement::Continue;
    else if (t.isWord("GRANT") || t.isWord("DENY") || t.isWord("REVOKE")) {
        s.kind = Statement::Permission;
        s.end = permissionEnd(i, to);
        i = s.end;
        return s;
    } else if (t.isWord("MERGE")) {
        // MERGE holds UPDATE, INSERT and DELETE actions of its own and ends with ";".
        s.kind = Statement::Unsupported;
        int k = i + 1;
        for (int depth = 0; k < to && !(depth == 0 && m_tokens[k].isOperator(";")); ++k) {
            if (m_tokens[k].isOperator("("))
                ++depth;
            else if (m_tokens[k].isOperator(")"))
                --depth;
        }
        s.end = k < to ? k + 1 : to;
        i = s.end;
        return s;
    } else if (isStatementKeyword(t))
        s.kind = Statement::Unsupported;
    else if (isOtherStatementWord(t))
        s.kind = Statement::Unsupported;
    else if (firstInBatch && t.isNamePart()) {
        s.kind = Statement::Exec;
        s.implicitExec = true;
    } else
        raise(Messages::syntaxNear(t));
    s.end = simpleEnd(i, to, s.kind);
    i = s.end;
    return s;
}

} // namespace localdb
