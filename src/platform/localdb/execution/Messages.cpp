#include "platform/localdb/execution/Messages.h"

#include <QRegularExpression>
#include <QSet>

namespace localdb {

namespace Messages {

namespace {

// The state SQL Server reports with 8115, which tells the conversion that overflowed.
int overflowState(const QString &text)
{
    if (text.contains(QLatin1String("converting expression to")))
        return 2;
    if (text.endsWith(QLatin1String("to data type numeric.")))
        return text.contains(QLatin1String("converting float ")) || text.contains(QLatin1String("converting real "))
                   ? 6
                   : 8;
    static const QRegularExpression toText(QStringLiteral("converting numeric to data type n?(?:var)?char\\.$"));
    if (toText.match(text).hasMatch())
        return 5; // to a text too short
    return 1;
}

// The state the server reports with a message of this number: 1 unless it is known to differ.
int usualState(int number, const QString &text)
{
    switch (number) {
    case 195: // an unknown built-in function (an unknown SET option is state 1)
        return text.endsWith(QLatin1String("is not a recognized built-in function name.")) ? 10 : 1;
    case 201: // a parameter without a value
        return 4;
    case 2812: // no such procedure
        return 62;
    case 3701: // nothing of that name to drop
        return 5;
    case 220: // an integer value beyond a smaller integer type
    case 515: // NULL into a column without nulls
    case 8144: // too many arguments
    case 8146: // arguments for a procedure without parameters
    case 8162: // OUTPUT asked of a parameter that is none
    case 8169: // a text that is no uniqueidentifier
        return 2;
    case 242: // a date text out of its type's range
        return 3;
    case 1767: // a foreign key to no table
    case 1776: // a foreign key to columns that are no key
    case 1778: // a foreign key to a column of another type
    case 1785: // a foreign key whose action would cycle
        return 0;
    case 8115:
        return overflowState(text);
    default:
        return 1;
    }
}

} // namespace

ServerMessage error(int number, int severity, int line, const QString &text)
{
    ServerMessage m;
    m.number = number;
    m.severity = severity;
    m.state = usualState(number, text);
    m.line = line;
    m.text = text;
    return m;
}

ServerMessage info(int number, int line, const QString &text, int severity)
{
    return error(number, severity, line, text);
}

bool isReservedWord(const QString &word)
{
    static const QSet<QString> reserved = [] {
        QSet<QString> s;
        for (const char *w :
             {"ADD",       "ALL",        "ALTER",      "AND",      "ANY",     "AS",       "ASC",         "BEGIN",
              "BETWEEN",   "BREAK",      "BY",         "CASCADE",  "CASE",    "CHECK",    "CLOSE",       "COLUMN",
              "COMMIT",    "CONSTRAINT", "CONTINUE",   "CREATE",   "CROSS",   "CURRENT",  "CURSOR",      "DATABASE",
              "DECLARE",   "DEFAULT",    "DELETE",     "DENY",     "DESC",    "DISTINCT", "DROP",        "ELSE",
              "END",       "ESCAPE",     "EXCEPT",     "EXEC",     "EXECUTE", "EXISTS",   "FETCH",       "FOR",
              "FOREIGN",   "FROM",       "FULL",       "FUNCTION", "GOTO",    "GRANT",    "GROUP",       "HAVING",
              "IDENTITY",  "IF",         "IN",         "INDEX",    "INNER",   "INSERT",   "INTERSECT",   "INTO",
              "IS",        "JOIN",       "KEY",        "LEFT",     "LIKE",    "NOT",      "NULL",        "OF",
              "ON",        "OPEN",       "OR",         "ORDER",    "OUTER",   "PRIMARY",  "PRINT",       "PROC",
              "PROCEDURE", "RAISERROR",  "REFERENCES", "RETURN",   "REVOKE",  "RIGHT",    "ROLLBACK",    "SELECT",
              "SET",       "TABLE",      "THEN",       "TO",       "TOP",     "TRAN",     "TRANSACTION", "TRIGGER",
              "UNION",     "UNIQUE",     "UPDATE",     "USE",      "USER",    "VALUES",   "VIEW",        "WHEN",
              "WHERE",     "WHILE",      "WITH"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return reserved.contains(word.toUpper());
}

QString nearWhat(const ServerMessage &syntaxError)
{
    const QString &t = syntaxError.text;
    const qsizetype open = t.indexOf(u'\'');
    const qsizetype close = t.lastIndexOf(u'\'');
    return open >= 0 && close > open ? t.mid(open + 1, close - open - 1) : t;
}

ServerMessage floatOverflow(const QString &type, double value)
{
    return error(232, 16, 0,
                 QStringLiteral("Arithmetic overflow error for type %1, value = %2.").arg(type, QString::number(value, 'f', 6)));
}

ServerMessage expressionOverflow(int line, const QString &type)
{
    return error(8115, 16, line, QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(type));
}

ServerMessage syntaxNear(const Token &token)
{
    if (token.kind == TokenKind::Word && isReservedWord(token.text))
        return error(156, 15, token.line, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(token.text));
    return error(102, 15, token.line, QStringLiteral("Incorrect syntax near '%1'.").arg(token.text));
}

ServerMessage unclosedQuote(int line, const QString &rest)
{
    return error(105, 15, line, QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(rest));
}

ServerMessage missingEndComment(int line)
{
    return error(113, 15, line, QStringLiteral("Missing end comment mark '*/'."));
}

ServerMessage mustBeFirstInBatch(int line, const QString &what)
{
    return error(111, 15, line, QStringLiteral("'%1' must be the first statement in a query batch.").arg(what));
}

ServerMessage invalidObjectName(int line, const QString &name)
{
    return error(208, 16, line, QStringLiteral("Invalid object name '%1'.").arg(name));
}

ServerMessage invalidColumnName(int line, const QString &name)
{
    return error(207, 16, line, QStringLiteral("Invalid column name '%1'.").arg(name));
}

ServerMessage ambiguousColumnName(int line, const QString &name)
{
    return error(209, 16, line, QStringLiteral("Ambiguous column name '%1'.").arg(name));
}

ServerMessage nestingExceeded(int line, int limit)
{
    return error(217, 16, line,
                 QStringLiteral("Maximum stored procedure, function, trigger, or view nesting level exceeded (limit %1).")
                     .arg(limit));
}

ServerMessage objectExists(int line, const QString &name, NewObject kind)
{
    ServerMessage m =
        error(2714, 16, line, QStringLiteral("There is already an object named '%1' in the database.").arg(name));
    m.state = int(kind);
    return m;
}

ServerMessage cannotDrop(int line, const QString &kind, const QString &name)
{
    return error(3701, 11, line,
                 QStringLiteral("Cannot drop the %1 '%2', because it does not exist or you do not have permission.")
                     .arg(kind, name));
}

ServerMessage variableDeclaredTwice(int line, const QString &name)
{
    return error(134, 15, line,
                 QStringLiteral("The variable name '%1' has already been declared. Variable names must be unique within "
                                "a query batch or stored procedure.")
                     .arg(name));
}

ServerMessage procedureNotFound(int line, const QString &name)
{
    return error(2812, 16, line, QStringLiteral("Could not find stored procedure '%1'.").arg(name));
}

ServerMessage loginFailed(const QString &login)
{
    return error(18456, 14, 1, QStringLiteral("Login failed for user '%1'.").arg(login));
}

ServerMessage cannotOpenDatabase(const QString &database)
{
    return error(4060, 11, 1,
                 QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(database));
}

ServerMessage databaseNotFound(int line, const QString &database)
{
    return error(
        911, 16, line,
        QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(database));
}

ServerMessage serverNotFound()
{
    return error(17, 16, 0, QStringLiteral("SQL Server does not exist or access denied."));
}

ServerMessage notSupported(int line, const QString &what)
{
    return error(
        40517, 16, line,
        QStringLiteral("Keyword or statement option '%1' is not supported in this version of SQL Server.").arg(what));
}

ServerMessage uncommittable(int line)
{
    return error(3930, 16, line,
                 QStringLiteral("The current transaction cannot be committed and cannot support operations that write "
                                "to the log file. Roll back the transaction."));
}

ServerMessage queryCancelled(int line)
{
    return error(3617, 11, line, QStringLiteral("Query was cancelled by user."));
}

} // namespace Messages

void raise(const ServerMessage &message)
{
    throw ServerError(message);
}

void raiseStorageFailure(int sqliteCode, const QString &sqliteMessage, const QString &database, int line)
{
    switch (sqliteCode & 0xff) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        raise(Messages::error(1222, 16, line, QStringLiteral("Lock request time out period exceeded.")));
    case 7: // SQLITE_NOMEM
        raise(Messages::error(701, 17, line,
                              QStringLiteral("There is insufficient system memory in resource pool 'default' to run "
                                             "this query.")));
    case 8: // SQLITE_READONLY
        raise(Messages::error(3906, 16, line,
                              QStringLiteral("Failed to update database \"%1\" because the database is read-only.")
                                  .arg(database)));
    case 13: // SQLITE_FULL
        raise(Messages::error(1101, 17, line,
                              QStringLiteral("Could not allocate a new page for database '%1' because of "
                                             "insufficient disk space in filegroup 'PRIMARY'. Create the necessary "
                                             "space by dropping objects in the filegroup, adding additional files to "
                                             "the filegroup, or setting autogrowth on for existing files in the "
                                             "filegroup.")
                                  .arg(database)));
    default:
        break;
    }
    if (sqliteMessage.startsWith(QLatin1String("too many levels of trigger recursion")))
        raise(Messages::nestingExceeded(line, 32));
    static const QRegularExpression branchWidths(
        QStringLiteral("^SELECTs to the left and right of (?:UNION(?: ALL)?|INTERSECT|EXCEPT) do not have the same "
                       "number of result columns$"));
    if (branchWidths.match(sqliteMessage).hasMatch())
        raise(Messages::error(205, 16, line,
                              QStringLiteral("All queries combined using a UNION, INTERSECT or EXCEPT operator must have "
                                             "an equal number of expressions in their target lists.")));
    // SQLite sorts a compound by its result columns only, as the server does.
    static const QRegularExpression compoundOrder(
        QStringLiteral("^\\d+(?:st|nd|rd|th) ORDER BY term does not match any column in the result set$"));
    if (compoundOrder.match(sqliteMessage).hasMatch())
        raise(Messages::error(104, 16, line,
                              QStringLiteral("ORDER BY items must appear in the select list if the statement contains "
                                             "a UNION, INTERSECT or EXCEPT operator.")));
    // A subquery of several columns where one value is read (T-SQL has no row values); kv_s holds
    // the rows of a subquery read as a value (QueryTranslator::emitParenthesis).
    static const QRegularExpression severalColumns(
        QStringLiteral("^(?:sub-select returns \\d+ columns - expected 1|table kv_s has \\d+ values for 1 columns)$"));
    if (severalColumns.match(sqliteMessage).hasMatch())
        raise(Messages::error(116, 16, line,
                              QStringLiteral("Only one expression can be specified in the select list when the "
                                             "subquery is not introduced with EXISTS.")));
    if (sqliteMessage == QLatin1String("kv_timestamp_insert"))
        raise(Messages::error(273, 16, line,
                              QStringLiteral("Cannot insert an explicit value into a timestamp column. Use INSERT with "
                                             "a column list to exclude the timestamp column, or insert a DEFAULT "
                                             "into the timestamp column.")));
    if (sqliteMessage == QLatin1String("kv_timestamp_update"))
        raise(Messages::error(272, 16, line, QStringLiteral("Cannot update a timestamp column.")));
    if (sqliteMessage == QLatin1String("kv_check_option"))
        raise(Messages::error(550, 16, line,
                              QStringLiteral("The attempted insert or update failed because the target view either "
                                             "specifies WITH CHECK OPTION or spans a view that specifies WITH CHECK "
                                             "OPTION and one or more rows resulting from the operation did not "
                                             "qualify under the CHECK OPTION constraint.")));
    static const QRegularExpression sameCteName(QStringLiteral("^duplicate WITH table name: (.*)$"));
    if (const auto m = sameCteName.match(sqliteMessage); m.hasMatch())
        raise(Messages::error(239, 16, line,
                              QStringLiteral("Duplicate common table expression name '%1' was specified.")
                                  .arg(m.captured(1))));
    if (const std::optional<ServerMessage> computed = Messages::computedColumnWritten(line, sqliteMessage))
        raise(*computed);
    raise(Messages::notSupported(line, QStringLiteral("this statement on the embedded server's storage")));
}

std::optional<ServerMessage> Messages::computedColumnWritten(int line, const QString &sqliteMessage)
{
    static const QRegularExpression generated(
        QStringLiteral("^cannot (?:UPDATE|INSERT into) generated column \"(.*)\"$"));
    const auto m = generated.match(sqliteMessage);
    if (!m.hasMatch())
        return std::nullopt;
    return Messages::error(271, 16, line,
                           QStringLiteral("The column \"%1\" cannot be modified because it is either a computed "
                                          "column or is the result of a UNION operator.")
                               .arg(m.captured(1)));
}

void raiseFollowedBy(const ServerMessage &cause, const QList<ServerMessage> &followUps)
{
    BatchResult after;
    for (const ServerMessage &m : followUps) {
        ResultItem item;
        item.kind = ResultItem::Message;
        item.message = m;
        after.items << item;
    }
    throw ServerError(cause, after, 0);
}

QList<ServerMessage> followUps(const ServerError &error)
{
    QList<ServerMessage> messages;
    if (error.position() != 0)
        return messages;
    for (const ResultItem &item : error.partial().items) {
        if (item.kind == ResultItem::Message)
            messages << item.message;
    }
    return messages;
}

void raiseConstraintNotCreated(const ServerMessage &cause)
{
    ServerMessage after =
        Messages::error(1750, 16, cause.line, QStringLiteral("Could not create constraint or index. See previous errors."));
    after.state = 0;
    raiseFollowedBy(cause, {after});
}

void raiseViewColumnsLost(const QString &view, int line)
{
    raiseFollowedBy(Messages::error(4502, 16, line,
                                    QStringLiteral("View or function '%1' has more column names specified than "
                                                   "columns defined.")
                                        .arg(view)),
                    {Messages::error(4413, 16, line,
                                     QStringLiteral("Could not use view or function '%1' because of binding errors.")
                                         .arg(view))});
}

void raiseConstraintNotDropped(const ServerMessage &cause)
{
    ServerMessage after =
        Messages::error(3727, 16, cause.line, QStringLiteral("Could not drop constraint. See previous errors."));
    after.state = 0;
    raiseFollowedBy(cause, {after});
}

} // namespace localdb
