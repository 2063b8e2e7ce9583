#include "platform/localdb/StatementParser.h"

#include "platform/localdb/Messages.h"

namespace localdb {

namespace {

bool isStatementKeyword(const Token &t)
{
    if (t.type != Token::Word)
        return false;
    static const char *const words[] = {
        "SELECT", "INSERT", "UPDATE",   "DELETE",  "IF",       "ELSE",      "BEGIN",  "END",       "DROP",
        "CREATE", "ALTER",  "EXEC",     "EXECUTE", "SET",      "USE",       "PRINT",  "DECLARE",   "RETURN",
        "WHILE",  "GRANT",  "REVOKE",   "DENY",    "TRUNCATE", "RAISERROR", "COMMIT", "ROLLBACK",  "WITH",
        "GOTO",   "BREAK",  "CONTINUE", "WAITFOR", "OPEN",     "CLOSE",     "FETCH",  "DEALLOCATE"};
    for (const char *w : words) {
        if (t.is(w))
            return true;
    }
    return false;
}

// Statements of T-SQL that the embedded server does not run and that are not in the list above
// (they cannot end another statement): at the start of a batch they are no procedure call.
bool isOtherStatementWord(const Token &t)
{
    if (t.type != Token::Word)
        return false;
    static const char *const words[] = {"THROW",   "MERGE",       "BULK",    "DBCC",     "CHECKPOINT", "KILL",
                                        "REVERT",  "RECONFIGURE", "SAVE",    "ENABLE",   "DISABLE",    "BACKUP",
                                        "RESTORE", "SHUTDOWN",    "SETUSER", "READTEXT", "WRITETEXT",  "UPDATETEXT"};
    for (const char *w : words) {
        if (t.is(w))
            return true;
    }
    return false;
}

} // namespace

bool StatementParser::isModuleDefinition(int i, QString *what) const
{
    if (i + 1 >= m_tokens.size() || !(m_tokens[i].is("CREATE") || m_tokens[i].is("ALTER")))
        return false;
    const Token &kind = m_tokens[i + 1];
    QString word;
    if (kind.is("PROC") || kind.is("PROCEDURE"))
        word = QStringLiteral("PROCEDURE");
    else if (kind.is("VIEW"))
        word = QStringLiteral("VIEW");
    else if (kind.is("FUNCTION"))
        word = QStringLiteral("FUNCTION");
    else if (kind.is("TRIGGER"))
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
    QList<Statement> statements;
    int i = from;
    const int to = int(m_tokens.size());
    while (i < to) {
        if (m_tokens[i].isSymbol(";")) {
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
    if (i >= m_tokens.size() || !isStatementKeyword(m_tokens[i]))
        return false;
    // WITH begins a statement only as a common table expression ("WITH name AS (", "WITH name (a,
    // b) AS (", "WITH XMLNAMESPACES ("); elsewhere it brings options and hints: WITH (NOLOCK),
    // WITH TIES, WITH ROLLUP, WITH CHECK, WITH VALUES, WITH RECOMPILE ...
    if (m_tokens[i].is("WITH"))
        return i + 2 < m_tokens.size() && m_tokens[i + 1].isName() && !m_tokens[i + 1].is("CHECK") &&
               !m_tokens[i + 1].is("NOCHECK") && (m_tokens[i + 2].is("AS") || m_tokens[i + 2].isSymbol("("));
    return true;
}

int StatementParser::simpleEnd(int i, int to, Statement::Kind kind) const
{
    int depth = 0;
    int caseDepth = 0;
    bool ownSet = kind == Statement::Dml && m_tokens[i].is("UPDATE");
    bool ownSelect = kind == Statement::Dml && m_tokens[i].is("INSERT");
    bool ownWith = kind == Statement::Raiserror; // RAISERROR (...) WITH NOWAIT
    for (int k = i + 1; k < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isSymbol("(")) {
            ++depth;
        } else if (t.isSymbol(")")) {
            if (--depth < 0)
                raise(Messages::syntaxNear(t));
        } else if (depth == 0) {
            if (t.isSymbol(";"))
                return k;
            if (t.is("CASE")) {
                ++caseDepth;
                continue;
            }
            if (t.is("END") && caseDepth > 0) {
                --caseDepth;
                continue;
            }
            if (t.is("ELSE") && caseDepth > 0)
                continue; // CASE ... ELSE ... END
            if (kind == Statement::Drop && k == i + 2 && t.is("IF") && k + 1 < to && m_tokens[k + 1].is("EXISTS"))
                continue; // DROP TABLE IF EXISTS t
            if (t.is("SET") && ownSet) {
                ownSet = false;
                continue;
            }
            if (t.is("VALUES") && ownSelect) // INSERT ... VALUES: a later SELECT is a statement of its own
                ownSelect = false;
            if (t.is("SELECT") && ownSelect) {
                ownSelect = false;
                continue;
            }
            // ALTER TABLE t DROP COLUMN c, ALTER TABLE t ALTER COLUMN c ...: no new statement.
            if (kind == Statement::Alter && k + 1 < to && (t.is("DROP") || t.is("ALTER")) &&
                (m_tokens[k + 1].is("COLUMN") || m_tokens[k + 1].is("CONSTRAINT")))
                continue;
            if (t.is("WITH") && ownWith) {
                ownWith = false;
                continue;
            }
            if (t.is("SELECT") && k > 0 &&
                (m_tokens[k - 1].is("UNION") || m_tokens[k - 1].is("ALL") || m_tokens[k - 1].is("EXCEPT") ||
                 m_tokens[k - 1].is("INTERSECT")))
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
    while (k < to && !m_tokens[k].is("TO") && !m_tokens[k].is("FROM"))
        ++k;
    if (k >= to)
        raise(Messages::syntaxNear(m_tokens[to - 1]));
    ++k;
    while (k < to) {
        if (!m_tokens[k].isName())
            raise(Messages::syntaxNear(m_tokens[k]));
        ++k;
        if (k < to && m_tokens[k].isSymbol(",")) {
            ++k;
            continue;
        }
        break;
    }
    while (k < to && !m_tokens[k].isSymbol(";") && !startsStatement(k)) {
        if (k + 2 < to && m_tokens[k].is("WITH") && m_tokens[k + 1].is("GRANT"))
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
        if (m_tokens[k].isSymbol("("))
            ++depth;
        else if (m_tokens[k].isSymbol(")"))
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

Statement StatementParser::parseStatement(int &i, int to, bool firstInBatch)
{
    Statement s;
    s.first = i;
    const Token &t = m_tokens[i];
    if (isModuleDefinition(i)) {
        s.kind = t.is("CREATE") ? Statement::Create : Statement::Alter;
        s.end = to;
        i = to;
        return s;
    }
    if (t.is("IF") || t.is("WHILE")) {
        s.kind = t.is("IF") ? Statement::If : Statement::While;
        int k = i + 1;
        parseCondition(s, k, to);
        if (s.kind == Statement::If) {
            while (k < to && m_tokens[k].isSymbol(";"))
                ++k;
            if (k < to && m_tokens[k].is("ELSE")) {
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
    if (t.is("BEGIN") && !(i + 1 < to && (m_tokens[i + 1].is("TRAN") || m_tokens[i + 1].is("TRANSACTION")))) {
        s.kind = Statement::Block;
        int k = i + 1;
        while (k < to && !m_tokens[k].is("END")) {
            if (m_tokens[k].isSymbol(";")) {
                ++k;
                continue;
            }
            s.children << parseStatement(k, to, false);
        }
        if (k >= to)
            raise(Messages::syntaxNear(m_tokens[to - 1]));
        s.end = k + 1;
        i = k + 1;
        return s;
    }
    if (t.is("ELSE") || t.is("END"))
        raise(Messages::syntaxNear(t));
    if (t.is("SELECT") || (t.isSymbol("(") && i + 1 < to && m_tokens[i + 1].is("SELECT")))
        s.kind = Statement::Select;
    else if (t.is("DROP"))
        s.kind = Statement::Drop;
    else if (t.is("CREATE") || t.is("ALTER"))
        s.kind = t.is("CREATE") ? Statement::Create : Statement::Alter;
    else if (t.is("EXEC") || t.is("EXECUTE"))
        s.kind = Statement::Exec;
    else if (t.is("SET"))
        s.kind = Statement::Set;
    else if (t.is("USE"))
        s.kind = Statement::Use;
    else if (t.is("PRINT"))
        s.kind = Statement::Print;
    else if (t.is("INSERT") || t.is("UPDATE") || t.is("DELETE") || t.is("TRUNCATE"))
        s.kind = Statement::Dml;
    else if ((t.is("BEGIN") && i + 1 < to && (m_tokens[i + 1].is("TRAN") || m_tokens[i + 1].is("TRANSACTION"))) ||
             t.is("COMMIT") || t.is("ROLLBACK"))
        s.kind = Statement::Transaction;
    else if (t.is("DECLARE"))
        s.kind = Statement::Declare;
    else if (t.is("RAISERROR"))
        s.kind = Statement::Raiserror;
    else if (t.is("RETURN"))
        s.kind = Statement::Return;
    else if (t.is("BREAK"))
        s.kind = Statement::Break;
    else if (t.is("CONTINUE"))
        s.kind = Statement::Continue;
    else if (t.is("GRANT") || t.is("DENY") || t.is("REVOKE")) {
        s.kind = Statement::Permission;
        s.end = permissionEnd(i, to);
        i = s.end;
        return s;
    } else if (isStatementKeyword(t))
        s.kind = Statement::Unsupported;
    else if (isOtherStatementWord(t))
        s.kind = Statement::Unsupported;
    else if (firstInBatch && t.isName()) {
        s.kind = Statement::Exec;
        s.implicitExec = true;
    } else
        raise(Messages::syntaxNear(t));
    s.end = simpleEnd(i, to, s.kind);
    i = s.end;
    return s;
}

} // namespace localdb
