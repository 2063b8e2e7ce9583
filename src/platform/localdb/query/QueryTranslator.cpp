#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/CatalogueViews.h"
#include "platform/localdb/catalogue/ObjectTypeProperties.h"
#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/OptionBits.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/query/FunctionCall.h"
#include "platform/localdb/query/GroupingCheck.h"
#include "platform/localdb/query/ModuleQuery.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/ConversionChart.h"
#include "platform/localdb/types/ExactNumerics.h"
#include "platform/localdb/types/RowVersion.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QScopeGuard>
#include <QSet>
#include <utility>
#include <sqlite3.h>

namespace localdb {

bool warnsOfNulls(const Token &t); // NullElimination.cpp
ServerMessage columnListMismatch(const QString &alias, qsizetype listed, qsizetype columns,
                                 int line); // DerivedColumnList.cpp
int unclosedBefore(const QList<Token> &tokens, int at); // QueryArithmetic.cpp

// The SELECT of the innermost query around the token at `at`; -1 for none. Apply.cpp reads it too.
int enclosingSelect(const QList<Token> &tokens, int at)
{
    int select = at - 1;
    for (int depth = 0; select >= 0; --select) {
        if (tokens[select].isOperator(")"))
            ++depth;
        else if (tokens[select].isOperator("("))
            depth = qMax(0, depth - 1);
        else if (depth == 0 && tokens[select].isWord("SELECT"))
            break;
    }
    return select;
}

// A word of the query grammar (not a name); QueryArithmetic.cpp reads it too.
bool isQueryKeyword(const Token &t)
{
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w :
             {"SELECT",   "FROM",      "WHERE",  "AND",     "OR",     "NOT",   "IN",     "IS",    "NULL",
              "LIKE",     "BETWEEN",   "EXISTS", "AS",      "ON",     "INNER", "LEFT",   "RIGHT", "OUTER",
              "FULL",     "CROSS",     "JOIN",   "ORDER",   "BY",     "GROUP", "HAVING", "ASC",   "DESC",
              "DISTINCT", "UNION",     "ALL",    "CASE",    "WHEN",   "THEN",  "ELSE",   "END",   "ESCAPE",
              "EXCEPT",   "INTERSECT", "TOP",    "COLLATE", "VALUES", "SET",   "DEFAULT"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return t.kind == TokenKind::Word && words.contains(t.text.toUpper());
}

namespace {

// The ")" that closes the "(" at open; to for none before to.
int closingAfter(const QList<Token> &tokens, int open, int to)
{
    int close = open + 1;
    for (int depth = 0; close < to; ++close) {
        if (tokens[close].isOperator("("))
            ++depth;
        else if (tokens[close].isOperator(")") && --depth < 0)
            break;
    }
    return close;
}

// ((query) UNION (query)) in a derived table, IN list or subquery: for the "(" at open of one of
// its queries, the "(" around the whole compound; -1 for any other "(". Only a "(" that opens the
// compound or follows its operator starts a query of it: (SELECT 1) after = is a value.
int nestedUnionParent(const QList<Token> &tokens, int from, int open, int to)
{
    if (open <= from || open + 1 >= to || !tokens[open + 1].isWord("SELECT"))
        return -1;
    const auto joins = [&](int k) {
        return k > from && k < to &&
               (tokens[k].isWord("UNION") || tokens[k].isWord("EXCEPT") || tokens[k].isWord("INTERSECT"));
    };
    const int close = closingAfter(tokens, open, to);
    const bool afterOperator = joins(open - 1) || (tokens[open - 1].isWord("ALL") && joins(open - 2));
    if (close >= to || !(afterOperator || (tokens[open - 1].isOperator("(") && joins(close + 1))))
        return -1;
    const int parent = unclosedBefore(tokens, open);
    return parent >= from ? parent : -1;
}

// Whether the name alone at `at` is a column of a table of its own query (the innermost SELECT
// around it) where that query brings in no APPLY source: the name binds there, never to a column
// of the same name of an APPLY elsewhere in the statement (SUM(Days) in a derived table beside
// CROSS APPLY (VALUES ...) k(Kind, Days)).
template <typename Sources>
bool boundInOwnQuery(const QList<Token> &tokens, int at, const QString &name, Sources sources, Catalogue catalogue,
                     const QHash<QString, QStringList> &applyColumns)
{
    const int select = enclosingSelect(tokens, at);
    if (select < 0)
        return false;
    bool found = false;
    for (const auto &source : sources(select).sources) {
        if (source.applied || applyColumns.contains(source.key))
            return false;
        const auto object = source.parts.isEmpty() ? std::nullopt : catalogue.resolve(source.parts);
        if (!object)
            continue;
        for (const ColumnDef &c : catalogue.columns(object->id))
            found = found || c.name.compare(name, Qt::CaseInsensitive) == 0;
    }
    return found;
}

// Whether an APPLY of the statement can be seen from the name at `at`: one whose query (the
// parentheses around it, or the whole statement) holds the name. An APPLY inside a derived table
// brings its columns to that table's query only, not to the query reading the derived table.
bool applySeenFrom(const QList<Token> &tokens, int at)
{
    for (int k = 1; k < tokens.size(); ++k) {
        if (!tokens[k].isWord("APPLY") || !(tokens[k - 1].isWord("CROSS") || tokens[k - 1].isWord("OUTER")))
            continue;
        const int open = unclosedBefore(tokens, k);
        if (open < 0 || (open < at && closingAfter(tokens, open, int(tokens.size())) > at))
            return true;
    }
    return false;
}

// The operators that compare two values.
bool isComparisonOperator(const Token &t)
{
    for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"})
        if (t.isOperator(op))
            return true;
    return false;
}

// Whether the sign at k has no operand before it (-x, not a - x).
bool unaryAt(const QList<Token> &tokens, int k, int from)
{
    return k == from || isQueryKeyword(tokens[k - 1]) ||
           (tokens[k - 1].kind == TokenKind::Operator && !tokens[k - 1].isOperator(")"));
}

// The SQLite function that runs a server built-in, or nothing. Only the built-ins listed here
// reach SQLite: every other SQLite function (randomblob, sqlite_version, load_extension, ...) must
// stay out of reach of a query, as it is on the server.
std::optional<QString> functionName(const QString &name)
{
    const QString upper = name.toUpper();
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m = {
            {QStringLiteral("OBJECT_ID"), QStringLiteral("kv_object_id")},
            {QStringLiteral("OBJECTPROPERTY"), QStringLiteral("kv_objectproperty")},
            {QStringLiteral("OBJECTPROPERTYEX"), QStringLiteral("kv_objectpropertyex")},
            {QStringLiteral("USER_NAME"), QStringLiteral("kv_user_name")},
            // A principal's id whether user or role, as USER_ID answers it.
            {QStringLiteral("DATABASE_PRINCIPAL_ID"), QStringLiteral("kv_user_id")},
            {QStringLiteral("DB_NAME"), QStringLiteral("kv_db_name")},
            {QStringLiteral("SUSER_SNAME"), QStringLiteral("kv_suser_sname")},
            // No EXECUTE AS: the session's login is the one it logged in with.
            {QStringLiteral("ORIGINAL_LOGIN"), QStringLiteral("kv_suser_sname")},
            {QStringLiteral("GETDATE"), QStringLiteral("kv_getdate")},
            // DateBuiltins.cpp
            {QStringLiteral("GETUTCDATE"), QStringLiteral("kv_getutcdate")},
            {QStringLiteral("SYSDATETIME"), QStringLiteral("kv_sysdatetime")},
            {QStringLiteral("SYSUTCDATETIME"), QStringLiteral("kv_sysutcdatetime")},
            {QStringLiteral("SYSDATETIMEOFFSET"), QStringLiteral("kv_sysdatetimeoffset")},
            {QStringLiteral("ISNULL"), QStringLiteral("ifnull")},
            {QStringLiteral("LEN"), QStringLiteral("kv_len")},
            // Collation.cpp
            {QStringLiteral("UPPER"), QStringLiteral("kv_upper")},
            {QStringLiteral("LOWER"), QStringLiteral("kv_lower")},
            {QStringLiteral("REPLACE"), QStringLiteral("kv_replace")},
            {QStringLiteral("SUBSTRING"), QStringLiteral("kv_substring")}, // TextBuiltins.cpp
            // Built-ins the engine runs with functions of its own (Builtins.cpp).
            {QStringLiteral("CONCAT"), QStringLiteral("kv_concat")},
            {QStringLiteral("CHOOSE"), QStringLiteral("kv_choose")},
            {QStringLiteral("DATEFROMPARTS"), QStringLiteral("kv_datefromparts")},
            {QStringLiteral("EOMONTH"), QStringLiteral("kv_eomonth")},
            {QStringLiteral("FORMAT"), QStringLiteral("kv_format")},
        };
        // TextBuiltins.cpp
        for (const char *text :
             {"CONCAT_WS", "TRANSLATE", "LEFT", "RIGHT", "CHARINDEX", "REPLICATE", "REVERSE", "STUFF", "SPACE"})
            m.insert(QString::fromLatin1(text), QStringLiteral("kv_") + QString::fromLatin1(text).toLower());
        // Builtins.cpp
        // DateBuiltins.cpp
        for (const char *parts : {"DATETIMEFROMPARTS", "SMALLDATETIMEFROMPARTS", "DATETIME2FROMPARTS",
                                  "DATETIMEOFFSETFROMPARTS", "TIMEFROMPARTS"})
            m.insert(QString::fromLatin1(parts), QStringLiteral("kv_") + QString::fromLatin1(parts).toLower());
        for (const char *part : {"YEAR", "MONTH", "DAY", "CEILING", "FLOOR"})
            m.insert(QString::fromLatin1(part), QStringLiteral("kv_") + QString::fromLatin1(part).toLower());
        m.insert(QStringLiteral("COUNT_BIG"), QStringLiteral("COUNT"));
        // StringBuiltins.cpp, MathBuiltins.cpp and MetadataFunctions.cpp (RAND, SCOPE_IDENTITY,
        // DATALENGTH, HASHBYTES, POWER, DEGREES, RADIANS and SIGN are written by ScalarCalls.cpp).
        const QStringList scalars =
            QStringLiteral("PATINDEX STR SOUNDEX DIFFERENCE ASCII CHAR NCHAR UNICODE QUOTENAME PARSENAME ISNUMERIC ISDATE "
                           "CHECKSUM BINARY_CHECKSUM NEWID FORMATMESSAGE SQRT SQUARE EXP LOG LOG10 PI SIN COS TAN "
                           "COT ASIN ACOS ATAN ATN2 STDEV STDEVP VAR VARP CHECKSUM_AGG OBJECT_NAME COL_NAME COL_LENGTH "
                           "OBJECT_DEFINITION OBJECT_SCHEMA_NAME SCHEMA_NAME SCHEMA_ID "
                           "TYPE_NAME TYPE_ID DB_ID USER_ID SUSER_SID SUSER_NAME SUSER_ID HOST_NAME APP_NAME "
                           "IDENT_CURRENT IDENT_SEED IDENT_INCR COLUMNPROPERTY DATABASEPROPERTYEX SERVERPROPERTY "
                           "COLLATIONPROPERTY ISJSON JSON_VALUE JSON_QUERY JSON_MODIFY JSON_PATH_EXISTS STRING_ESCAPE "
                           "CURSOR_STATUS INDEXPROPERTY INDEX_COL APPLOCK_MODE APPLOCK_TEST IS_MEMBER IS_ROLEMEMBER HAS_PERMS_BY_NAME "
                           "SESSION_CONTEXT")
                .split(u' ');
        for (const QString &scalar : scalars)
            m.insert(scalar, QStringLiteral("kv_") + scalar.toLower());
        // Built-ins SQLite runs under the server's name with the server's meaning.
        for (const char *same : {"COUNT", "SUM", "MIN", "MAX", "AVG", "ABS", "ROUND", "LTRIM",
                                 "RTRIM", "COALESCE", "NULLIF", "CAST", "IIF", "TRIM"})
            m.insert(QString::fromLatin1(same), QString::fromLatin1(same));
        return m;
    }();
    const auto found = map.constFind(upper);
    if (found == map.constEnd())
        return std::nullopt;
    return *found;
}

// Server built-ins this engine does not run: refused as not supported, where any other name is
// not a built-in at all.
bool isUnsupportedBuiltIn(const QString &name)
{
    static const QSet<QString> names = wordSet(QStringLiteral("IS_SRVROLEMEMBER HAS_DBACCESS PERMISSIONS HOST_ID "
                           "PERCENTILE_CONT PERCENTILE_DISC "
                           "ERROR_MESSAGE ERROR_NUMBER ERROR_SEVERITY ERROR_STATE ERROR_LINE ERROR_PROCEDURE "
                           "XACT_STATE ROWCOUNT_BIG "
                           "CURRENT_TIMEZONE CURRENT_TIMEZONE_ID COMPRESS DECOMPRESS "
                           "INDEXKEY_PROPERTY STATS_DATE TYPEPROPERTY "
                           "FILE_ID FILE_NAME FILEGROUP_NAME APPROX_COUNT_DISTINCT CONNECTIONPROPERTY "
                           "EVENTDATA LOGINPROPERTY ORIGINAL_DB_NAME "
                           "ENCRYPTBYPASSPHRASE DECRYPTBYPASSPHRASE PWDENCRYPT PWDCOMPARE"));
    return names.contains(name.toUpper());
}

// The call of a function of the given name, as the server answers it: the SQLite name, or 195 for
// a name that is no built-in and 40517 for a built-in this engine does not run.
QString builtInCall(const Token &t)
{
    if (t.kind == TokenKind::Word) {
        // A column's DEFAULT of NEWSEQUENTIALID() alone is made by the DDL (DdlExpressions.cpp).
        if (t.isWord("NEWSEQUENTIALID")) {
            ServerMessage m = Messages::error(
                302, 16, t.line,
                QStringLiteral("The newsequentialid() built-in function can only be used in a DEFAULT expression for "
                               "a column of type 'uniqueidentifier' in a CREATE TABLE or ALTER TABLE statement. It "
                               "cannot be combined with other operators to form a complex scalar expression."));
            m.state = 0;
            raise(m);
        }
        if (const auto name = functionName(t.text))
            return *name;
        // SELECT ... INTO takes the IDENTITY function out of its list before it gets here.
        if (t.isWord("IDENTITY"))
            raise(Messages::error(177, 15, t.line,
                                  QStringLiteral("The IDENTITY function can only be used when the SELECT statement "
                                                 "has an INTO clause.")));
        if (isUnsupportedBuiltIn(t.text))
            raise(Messages::notSupported(t.line, QStringLiteral("the built-in function ") + t.text.toUpper()));
        // A comparison with ANY or SOME (subquery) reads like a call here; it is no function.
        if (t.isWord("ANY") || t.isWord("SOME"))
            raise(Messages::notSupported(t.line, t.upper + QStringLiteral(" (subquery)")));
        // A full-text predicate: this engine keeps no full-text catalogue or index.
        if (t.isWord("CONTAINS") || t.isWord("FREETEXT"))
            raise(Messages::notSupported(t.line, t.upper + QStringLiteral(" (full-text search)")));
    }
    raise(Messages::error(195, 15, t.line,
                          QStringLiteral("'%1' is not a recognized built-in function name.").arg(t.value())));
}

// Names that stand for a value without parentheses.
QString niladic(const QString &word)
{
    const QString upper = word.toUpper();
    if (upper == QLatin1String("USER") || upper == QLatin1String("CURRENT_USER") ||
        upper == QLatin1String("SESSION_USER"))
        return QStringLiteral("kv_user_name()");
    if (upper == QLatin1String("SYSTEM_USER"))
        return QStringLiteral("kv_suser_sname()");
    if (upper == QLatin1String("CURRENT_TIMESTAMP"))
        return QStringLiteral("kv_getdate()");
    return {};
}

// The tables of one SELECT while emitRange writes it, as SQLite names them ("main.sysobjects
// AS \"so\""; "" for a derived table), and whether its FROM clause is complete (WHERE, ON or
// HAVING came): only then does a column name bind to those tables.
struct SelectScope
{
    int depth = 0;
    bool fromComplete = false;
    QStringList tables;
    QString limit; // the TOP of a subquery, written before its closing parenthesis
    // The clause being written: window functions may stand in the select list and ORDER BY only.
    enum Clause { List, From, Where, GroupBy, Having, OrderBy } clause = List;
};

// A comparison of a type property with 1, read as a filter on sysobjects.xtype: the qualifier to
// write before xtype ("" or "\"so\".") and the property, which names the types.
struct TypeFilter
{
    QString qualifier;
    const ObjectTypeProperty *property = nullptr;
};

// "OBJECTPROPERTY(id, N'IsView') = 1" at i, where id is the id column of the current database's
// sysobjects read by the innermost SELECT, and the comparison stands alone between AND, OR, NOT,
// WHERE and their kind (so that nothing binds tighter to either side): the row's own type answers
// it. i moves past the "1". nullopt, with i unmoved, for anything else.
std::optional<TypeFilter> objectTypeFilter(const QList<Token> &tokens, int &i, int from, int to,
                                           const QList<SelectScope> &scopes)
{
    if (scopes.isEmpty() || !scopes.last().fromComplete || !tokens[i].isWord("OBJECTPROPERTY"))
        return std::nullopt;
    // OBJECTPROPERTY ( [q .] id , 'property' ) = 1
    int k = i + 1;
    auto at = [&](int n) -> const Token * { return n < to ? &tokens[n] : nullptr; };
    if (!at(k) || !at(k)->isOperator("("))
        return std::nullopt;
    QString qualifier;
    if (at(k + 2) && at(k + 2)->isOperator(".")) {
        if (!at(k + 1)->isNamePart() || at(k + 1)->isOperator("."))
            return std::nullopt;
        qualifier = at(k + 1)->value();
        k += 2;
    }
    ++k;
    if (!at(k) || !at(k)->isNamePart() || at(k)->value().compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (!at(k + 1) || !at(k + 1)->isOperator(",") || !at(k + 2) || !isString(*at(k + 2)) || !at(k + 3) ||
        !at(k + 3)->isOperator(")") || !at(k + 4) || !at(k + 4)->isOperator("=") || !at(k + 5) ||
        at(k + 5)->kind != TokenKind::Integer || at(k + 5)->text != QLatin1String("1"))
        return std::nullopt;
    const ObjectTypeProperty *property = objectTypeProperty(at(k + 2)->value());
    if (!property)
        return std::nullopt;
    const int end = k + 6;
    const Token *before = i > from ? &tokens[i - 1] : nullptr;
    const Token *after = at(end);
    auto isAny = [](const Token *t, std::initializer_list<const char *> words) {
        for (const char *w : words) {
            if (t->isWord(w))
                return true;
        }
        return false;
    };
    if (!before || !(isAny(before, {"WHERE", "AND", "OR", "NOT", "ON", "HAVING", "WHEN"}) || before->isOperator("(")))
        return std::nullopt;
    if (after && !(isAny(after, {"AND", "OR", "THEN", "ORDER", "GROUP", "HAVING", "UNION", "EXCEPT", "INTERSECT"}) ||
                   after->isOperator(")") || after->isOperator(";")))
        return std::nullopt;
    // The column binds to sysobjects when that is the SELECT's only table (id unqualified) or the
    // table the qualifier names.
    static const QString catalogue = QStringLiteral("main.sysobjects");
    const QStringList &tables = scopes.last().tables;
    TypeFilter filter{QString(), property};
    if (qualifier.isEmpty()) {
        if (tables.size() != 1 || !(tables[0] == catalogue || tables[0].startsWith(catalogue + QStringLiteral(" AS "))))
            return std::nullopt;
    } else {
        const QString quoted = sqliteIdentifier(qualifier);
        bool found = false;
        for (const QString &t : tables) {
            if (t.compare(catalogue + QStringLiteral(" AS ") + quoted, Qt::CaseInsensitive) == 0 ||
                (t == catalogue && qualifier.compare(QLatin1String("sysobjects"), Qt::CaseInsensitive) == 0))
                found = true;
        }
        if (!found)
            return std::nullopt;
        filter.qualifier = quoted + u'.';
    }
    i = end;
    return filter;
}

} // namespace

QueryTranslator::QueryTranslator(ExecutionContext &context, const QList<Token> &tokens, const Variables *variables)
    : m_context(context), m_tokens(tokens), m_variables(variables), m_shared(&m_ownShared)
{}

QueryTranslator::QueryTranslator(ExecutionContext &context, const QList<Token> &tokens, Shared *shared)
    : m_context(context), m_tokens(tokens), m_shared(shared)
{}

void QueryTranslator::bindTo(SqliteStatement &statement) const
{
    // Values the statement does not read (an argument of a function whose body leaves its
    // parameter out) come after the last one it reads: SQLite refuses to bind those.
    const int count = qMin(int(m_shared->bindings.size()), sqlite3_bind_parameter_count(statement.handle()));
    for (int i = 0; i < count; ++i)
        statement.bind(i + 1, m_shared->bindings.at(i));
}

QString QueryTranslator::parameter(const QVariant &value)
{
    m_shared->bindings.append(value);
    m_shared->bindingTokens.append(-1);
    return u'?' + QString::number(m_shared->bindings.size());
}

QVariant QueryTranslator::variableValue(ExecutionContext &context, const Variables *variables, const Token &t)
{
    const QString upper = t.text.toUpper();
    if (upper == QLatin1String("@@ROWCOUNT"))
        return context.rowCount;
    if (upper == QLatin1String("@@ERROR"))
        return qint64(context.lastError);
    if (upper == QLatin1String("@@TRANCOUNT"))
        return qint64(context.tranCount);
    if (upper == QLatin1String("@@NESTLEVEL"))
        return qint64(context.nestLevel);
    if (upper == QLatin1String("@@PROCID"))
        return context.procId;
    if (upper == QLatin1String("@@FETCH_STATUS"))
        return qint64(context.fetchStatus);
    if (upper == QLatin1String("@@CURSOR_ROWS")) {
        if (!context.cursorRows)
            raise(Messages::notSupported(t.line, QStringLiteral("@@CURSOR_ROWS of a dynamic cursor over an ordered query")));
        return *context.cursorRows;
    }
    if (upper == QLatin1String("@@DATEFIRST"))
        return qint64(context.dateFirst);
    if (upper == QLatin1String("@@OPTIONS"))
        return sessionOptionBits(context, t.line);
    if (upper == QLatin1String("@@LOCK_TIMEOUT")) {
        if (!context.lockTimeout)
            raise(Messages::notSupported(t.line, QStringLiteral("@@LOCK_TIMEOUT after a module that set LOCK_TIMEOUT")));
        return qint64(*context.lockTimeout);
    }
    if (upper == QLatin1String("@@LANGUAGE"))
        return context.british ? QStringLiteral("British") : QStringLiteral("us_english");
    if (upper == QLatin1String("@@IDENTITY"))
        return context.lastIdentity;
    if (upper == QLatin1String("@@SPID"))
        return context.spid;
    if (upper == QLatin1String("@@DBTS"))
        return lastRowVersion(context.db());
    // The language level this server implements (CREATE FUNCTION included), in the form of the
    // version text SQL Server gives, so that clients can decide what the server accepts.
    if (upper == QLatin1String("@@VERSION"))
        return QStringLiteral("KOVRA embedded SQL Server - 8.00.2039 (SQLite)");
    if (upper == QLatin1String("@@SERVERNAME")) // as SERVERPROPERTY('ServerName') names the instance
        return context.instance().serverName();
    if (t.text.startsWith(QLatin1String("@@")))
        raise(Messages::notSupported(t.line, t.text));
    const Variable *v = variables ? variables->find(t.text) : nullptr;
    if (!v)
        raise(Messages::error(137, 15, t.line, QStringLiteral("Must declare the scalar variable \"%1\".").arg(t.text)));
    return v->value;
}

QString QueryTranslator::variable(const Token &t)
{
    if (m_parameterSql) {
        if (const auto it = m_parameterSql->constFind(t.text.toLower()); it != m_parameterSql->cend())
            return *it;
    }
    QString p = parameter(variableValue(m_context, m_variables, t));
    if (const auto slot = m_runningSlots.constFind(t.text.toLower()); slot != m_runningSlots.cend())
        p = QStringLiteral("kv_running(%1, %2, %3)").arg(m_runningStatement).arg(*slot).arg(p);
    // Which token the value came from, so that the text can run again with the variable's next value.
    if (m_shared == &m_ownShared && &t >= m_tokens.constData() && &t < m_tokens.constData() + m_tokens.size())
        m_shared->bindingTokens.last() = int(&t - m_tokens.constData());
    else
        m_shared->reusable = false;
    const Variable *v = m_variables ? m_variables->find(t.text) : nullptr;
    return v ? instantOrdered(p, v->type) : p;
}

std::optional<QVariant> QueryTranslator::sessionFunction(const QString &name) const
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("XACT_STATE"))
        return qint64(m_context.tranCount == 0 ? 0 : m_context.transactionDoomed ? -1 : 1);
    if (upper == QLatin1String("ROWCOUNT_BIG")) // @@ROWCOUNT as a bigint
        return m_context.rowCount;
    if (!upper.startsWith(QLatin1String("ERROR_")))
        return std::nullopt;
    // Outside CATCH the ERROR_ functions answer NULL.
    const ServerMessage *e = m_context.caughtErrors.isEmpty() ? nullptr : &m_context.caughtErrors.last();
    if (upper == QLatin1String("ERROR_NUMBER"))
        return e ? QVariant(qint64(e->number)) : QVariant();
    if (upper == QLatin1String("ERROR_MESSAGE"))
        return e ? QVariant(e->text) : QVariant();
    if (upper == QLatin1String("ERROR_SEVERITY"))
        return e ? QVariant(qint64(e->severity)) : QVariant();
    if (upper == QLatin1String("ERROR_STATE"))
        return e ? QVariant(qint64(e->state)) : QVariant();
    if (upper == QLatin1String("ERROR_LINE"))
        return e ? QVariant(qint64(e->line)) : QVariant();
    if (upper == QLatin1String("ERROR_PROCEDURE")) {
        if (!e || e->procedure.isEmpty())
            return QVariant();
        return e->schema.isEmpty() ? e->procedure : e->schema + u'.' + e->procedure;
    }
    return std::nullopt;
}

// A text literal or a variable of a character type: "+" next to it joins texts.
bool QueryTranslator::isTextOperand(int i) const
{
    if (i < 0 || i >= m_tokens.size())
        return false;
    const Token &t = m_tokens[i];
    if (isString(t))
        return true;
    if (!isVariable(t) || !m_variables)
        return false;
    const Variable *v = m_variables->find(t.text);
    return v && Variables::isText(v->type);
}

namespace {
// The name the server gives the column of a FOR XML or FOR JSON query's result, after XML or JSON.
constexpr const char *kForColumnSuffix = "_F52E2B61-18A1-11d1-B105-00805F49916B";
} // namespace

QueryTranslator::Query QueryTranslator::translateSelect(int from, int to)
{
    Query q;
    QString with;
    // OPTION (MAXRECURSION n) of the statement holds for the recursive expressions of the views
    // and inline functions it reads too, which have no OPTION clause of their own.
    if (m_shared->views.isEmpty())
        m_shared->maxRecursion = maxRecursionOption(from, to);
    if (from < to && m_tokens[from].isWord("WITH")) {
        with = commonTableExpressions(from, to);
        if (from >= to || !m_tokens[from].isWord("SELECT"))
            raise(Messages::notSupported(m_tokens[qMin(from, to - 1)].line,
                                         QStringLiteral("WITH (common table expression) before ") +
                                             m_tokens[qMin(from, to - 1)].text.toUpper()));
    }
    if (std::optional<Query> grouped = groupingSetsQuery(from, to)) {
        grouped->sql.prepend(with);
        return *grouped;
    }
    if (const int forAt = forClauseAt(from, to); forAt >= 0) {
        // One row of the XML or JSON (none for no rows), under the name the server gives that column.
        const QString column = (m_tokens[forAt + 1].isWord("JSON") ? QStringLiteral("JSON") : QStringLiteral("XML")) +
                               QString::fromLatin1(kForColumnSuffix);
        q.sql = with + QStringLiteral("SELECT v AS ") + sqliteIdentifier(column) + QStringLiteral(" FROM (") +
                forXmlQuery(from, forAt, to) + QStringLiteral(") WHERE v IS NOT NULL");
        q.columnNames = {column};
        q.targets = {QString()};
        q.columnScales = {-1};
        return q;
    }
    checkDistinctOrder(from, to);
    q.sql = with + emitRange(from, to, true, &q);
    completeScales(q, from, to);
    q.eliminatesNulls = m_shared->eliminatesNulls;
    return q;
}

QString QueryTranslator::commonTablePrefix(int &i, int to, QStringList *names)
{
    m_shared->maxRecursion = maxRecursionOption(i, to);
    const qsizetype before = m_shared->commonTables.size();
    const QString sql = commonTableExpressions(i, to);
    *names = m_shared->commonTables.mid(before);
    return sql;
}

QString QueryTranslator::commonTableExpressions(int &i, int to)
{
    QStringList parts;
    ++i;
    if (i < to && m_tokens[i].isWord("XMLNAMESPACES"))
        raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("WITH XMLNAMESPACES")));
    for (;;) {
        if (i + 2 >= to || !m_tokens[i].isNamePart())
            raise(Messages::syntaxNear(m_tokens[qMin(i, to - 1)]));
        const QString name = m_tokens[i].value();
        m_shared->commonTables << name.toLower();
        QString part = sqliteIdentifier(name);
        ++i;
        QStringList columns;
        QStringList listed; // the column list's names as written
        if (m_tokens[i].isOperator("(")) {
            for (++i; i < to && !m_tokens[i].isOperator(")"); ++i) {
                if (m_tokens[i].isNamePart())
                    listed << m_tokens[i].value();
                if (m_tokens[i].isNamePart())
                    columns << sqliteIdentifier(m_tokens[i].value());
                else if (!m_tokens[i].isOperator(","))
                    raise(Messages::syntaxNear(m_tokens[i]));
            }
            part += u'(' + columns.join(QStringLiteral(", ")) + u')';
            ++i;
        }
        if (i + 1 >= to || !m_tokens[i].isWord("AS") || !m_tokens[i + 1].isOperator("("))
            raise(Messages::syntaxNear(m_tokens[qMin(i, to - 1)]));
        const int open = i + 1;
        int close = open;
        for (int depth = 0; close < to; ++close) {
            if (m_tokens[close].isOperator("("))
                ++depth;
            else if (m_tokens[close].isOperator(")") && --depth == 0)
                break;
        }
        if (close >= to)
            raise(Messages::syntaxNear(m_tokens[to - 1]));
        if (listed.isEmpty())
            checkNamedColumns(open + 1, close, name, m_tokens[close].line);
        else
            checkUniqueColumns(listed, name, m_tokens[close].line);
        // A column list names each column of the query's first SELECT (8158, 8159).
        if (!listed.isEmpty() && m_tokens[open + 1].isWord("SELECT")) {
            const QList<std::pair<int, int>> items = selectListItems(open + 1, close);
            if (!items.isEmpty() && items.size() != listed.size() && !hasStarItem(open + 2, items.last().second))
                raise(columnListMismatch(name, listed.size(), items.size(), m_tokens[close].line));
        }
        if (readsItself(name, open + 1, close)) {
            checkRecursiveUnion(name, open + 1, close);
            checkRecursiveMembers(name, open + 1, close);
            keepAnchorTypes(name, listed, open + 1, close);
            part = recursiveExpression(name, columns, open + 1, close, parts);
        } else {
            // As a query of its own: TOP and its ORDER BY pick the expression's rows (SQLite's LIMIT).
            // A query grouped by ROLLUP, CUBE or GROUPING SETS is written as the union of its sets.
            const std::optional<Query> grouped = groupingSetsQuery(open + 1, close);
            part += QStringLiteral(" AS (") + (grouped ? grouped->sql : emitRange(open + 1, close, true, nullptr)) + u')';
            QStringList itemNames;
            QList<int> precisions;
            SourceTypes types;
            // The items of its query are typed by their own sources (a view it reads).
            keepQuerySources(open + 1, close);
            QList<int> scales = queryScales(open + 1, close, &itemNames, &precisions, &types);
            if (listed.isEmpty())
                addStarColumns(open + 1, close, itemNames, scales, precisions, types);
            keepSourceScales({name}, listed.isEmpty() ? itemNames : listed, scales, precisions, types);
        }
        parts << part;
        i = close + 1;
        if (i < to && m_tokens[i].isOperator(",")) {
            ++i;
            continue;
        }
        break;
    }
    return QStringLiteral("WITH RECURSIVE ") + parts.join(QStringLiteral(", ")) + u' ';
}

QString QueryTranslator::translateExpression(int from, int to)
{
    // The SELECT of an INSERT that compares its rows (UNION, DISTINCT ...) is written as a query of
    // its own, whose select list compares them under the default collation.
    if (from < to && m_tokens[from].isWord("SELECT") && comparesRows(from, to)) {
        Query rows;
        return emitRange(from, to, true, &rows);
    }
    return emitRange(from, to, false, nullptr);
}

QString QueryTranslator::qualifiedName(int &i, int to, QStringList *parts)
{
    parts->clear();
    parts->append(m_tokens[i].value());
    ++i;
    while (i < to && m_tokens[i].isOperator(".")) {
        if (i + 1 < to && m_tokens[i + 1].isNamePart()) {
            parts->append(m_tokens[i + 1].value());
            i += 2;
        } else if (i + 1 < to && m_tokens[i + 1].isOperator(".")) {
            parts->append(QString()); // db..name
            ++i;
        } else if (i + 1 < to && m_tokens[i + 1].isOperator("*")) {
            break;
        } else {
            raise(Messages::syntaxNear(m_tokens[i]));
        }
    }
    return parts->join(u'.');
}

QString QueryTranslator::viewQuery(qint64 id, int line)
{
    // A view reads as its query, translated afresh each time so it follows later changes of the
    // tables it reads.
    const std::optional<ModuleQuery> module = readModuleQuery(m_context, id, QStringLiteral("V"));
    if (!module)
        return QStringLiteral("SELECT NULL");
    const auto &[tokens, header, first, end] = *module;
    if (m_shared->views.isEmpty())
        m_shared->line = line;
    if (m_shared->views.contains(id)) {
        const auto view = m_context.catalogue().findObject(id);
        raise(Messages::error(4429, 16, m_shared->line,
                              QStringLiteral("View or function '%1' contains a self-reference. Views or functions "
                                             "cannot reference themselves directly or indirectly.")
                                  .arg(view ? view->name : QString::number(id))));
    }
    m_shared->views.append(id);
    QueryTranslator body(m_context, tokens, m_shared);
    const Query q = body.translateSelect(first, end);
    m_shared->views.removeLast();
    const QStringList names = header.columnNames.isEmpty() ? q.columnNames : header.columnNames;
    const auto view = m_context.catalogue().findObject(id);
    if (view)
        keepModuleColumns(body, {view->name}, names, q.columnScales, first, end);
    if (header.columnNames.isEmpty())
        return view ? asCreated(*view, q, line) : q.sql;
    // CREATE VIEW v (a, b) AS ...: its columns go by the names of the list.
    return renamedColumns(id, header.columnNames, {}, q.sql);
}

QString QueryTranslator::asCreated(const ObjectInfo &view, const Query &q, int line)
{
    // A view shows the columns it was created with (or last refreshed to), whatever its tables
    // have gained since: its query's columns by position under the names kept for the view. Where
    // the query now has fewer, the view cannot be read until sp_refreshview.
    QStringList kept;
    auto columns = m_context.db().cached(
        QStringLiteral("SELECT name FROM syscolumns WHERE id = ?1 AND number = 0 ORDER BY colid"));
    columns.bind(1, view.id);
    while (columns.step())
        kept << columns.text(0);
    if (kept.isEmpty() || kept == q.columnNames)
        return q.sql;
    // The columns of a query with "*" items are those of the query SQLite compiles (afresh: a
    // cached statement tells the columns of the tables it was compiled against).
    QStringList current;
    try {
        auto statement = m_context.db().prepare(q.sql);
        for (int c = 0; c < statement.columnCount(); ++c)
            current << statement.columnName(c);
    } catch (const SqliteError &) {
        return q.sql; // the outer statement reports what fails here
    }
    if (current == kept)
        return q.sql;
    if (current.size() < kept.size())
        raiseViewColumnsLost(view.name, line);
    QStringList extra;
    for (qsizetype c = kept.size(); c < current.size(); ++c)
        extra << QStringLiteral("kv_unseen_%1").arg(c);
    return renamedColumns(view.id, kept, extra, q.sql);
}

QString QueryTranslator::renamedColumns(qint64 id, const QStringList &names, const QStringList &unseen,
                                        const QString &sql)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << sqliteIdentifier(name);
    const QString named = QStringLiteral("kv_view_%1").arg(id);
    const QString shown = quoted.join(QStringLiteral(", "));
    return QStringLiteral("WITH %1 (%2) AS (%3) SELECT %4 FROM %1")
        .arg(named, (quoted + unseen).join(QStringLiteral(", ")), sql, unseen.isEmpty() ? QStringLiteral("*") : shown);
}

QString QueryTranslator::userTable(int &i, int to)
{
    const Token &first = m_tokens[i];
    const QString table = tableReference(i, to);
    // The views whose rows can change reach here as their table (BatchExecutor::viewStandIn).
    if (table.startsWith(u'('))
        raise(Messages::notSupported(
            first.line, QStringLiteral("INSERT, UPDATE or DELETE of a view other than of one table's columns")));
    if (!table.contains(QLatin1String(".t_")) && !table.startsWith(QLatin1String("kv_temp.")) &&
        !table.startsWith(QLatin1String("kv_global.")))
        raise(
            Messages::error(259, 16, first.line, QStringLiteral("Ad hoc updates to system catalogs are not allowed.")));
    return table;
}

std::optional<QString> QueryTranslator::temporaryTable(int &i, int to)
{
    const Token &first = m_tokens[i];
    if (isVariable(first)) {
        const QString table = m_variables ? m_variables->table(first.text) : QString();
        if (table.isEmpty())
            raise(Messages::error(1087, 15, first.line,
                                  QStringLiteral("Must declare the table variable \"%1\".").arg(first.text)));
        ++i;
        return table;
    }
    if (!first.isNamePart() || !TempTables::isTemporary(first.value()) ||
        (i + 1 < to && m_tokens[i + 1].isOperator(".")))
        return std::nullopt;
    const QString name = first.value();
    if (!TempTables::exists(m_context, name, first.line))
        raise(Messages::invalidObjectName(first.line, name));
    ++i;
    return TempTables::sqliteName(m_context, name, first.line);
}

QString QueryTranslator::tableReference(int &i, int to)
{
    m_shared->reusable = false; // a table's name may stand for another table later
    if (const std::optional<QString> rows = rowSourceReference(i, to))
        return *rows;
    const Token &first = m_tokens[i];
    QStringList parts;
    const QString written = qualifiedName(i, to, &parts);
    if (parts.size() > 3)
        raise(Messages::invalidObjectName(first.line, written));
    const QString name = parts.last();
    const QString owner = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
    const QString database = parts.size() == 3 ? parts[0] : QString();
    const QString lower = name.toLower();
    QString result;
    QString defaultAlias;
    // master's table of numbers and codes, which scripts read as a tally: not one this server keeps.
    if (lower == QLatin1String("spt_values") && database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0)
        raise(Messages::notSupported(first.line, QStringLiteral("the system table master.dbo.spt_values")));
    if (lower == QLatin1String("syslogins") || lower == QLatin1String("sysdatabases")) {
        if (!database.isEmpty() && !m_context.schemaFor(database))
            raise(Messages::invalidObjectName(first.line, written));
        result = m_context.masterSchema() + u'.' + lower;
    } else {
        // tempdb's catalogue describes the session's temporary tables; this server keeps none for them.
        if (database.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0 && isCatalogueViewOwner(owner))
            raise(Messages::notSupported(first.line, QStringLiteral("the catalogue view ") + written));
        const auto schema = m_context.schemaFor(database);
        if (!schema)
            raise(Messages::invalidObjectName(first.line, written));
        static const QSet<QString> catalogue = {QStringLiteral("sysobjects"), QStringLiteral("syscolumns"),
                                                QStringLiteral("syscomments"), QStringLiteral("sysusers"),
                                                QStringLiteral("systypes")};
        if (catalogue.contains(lower)) {
            result = *schema + u'.' + lower;
        } else if (isCatalogueViewOwner(owner)) {
            const QString view = catalogueViewQuery(m_context, owner, name, *schema,
                                                    database.isEmpty() ? m_context.database() : database);
            if (view.isEmpty())
                raise(Messages::notSupported(first.line, QStringLiteral("the catalogue view ") + written));
            result = u'(' + view + u')';
            defaultAlias = sqliteIdentifier(name);
        } else {
            // Columns qualified with the table's name (Orders.id) need it as the alias.
            result = storedTableReference(first, {name, owner, *schema, written}, i, to);
            defaultAlias = sqliteIdentifier(name);
        }
    }
    return result + aliasAndHints(i, to, defaultAlias);
}

std::optional<QString> QueryTranslator::rowSourceReference(int &i, int to)
{
    QString nodesAlias, nodesColumn;
    const int nodesAt = i;
    if (const std::optional<QString> nodes = xmlNodesSource(i, to, &nodesAlias, &nodesColumn)) {
        refuseXmlNodeStar(nodesAt, nodesColumn);
        i += m_tokens[i].isWord("AS") ? 5 : 4; // past AS alias(column)
        return u'(' + *nodes + QStringLiteral(") AS ") + sqliteIdentifier(nodesAlias);
    }
    const Token &first = m_tokens[i];
    const bool single = first.isNamePart() && !(i + 1 < to && m_tokens[i + 1].isOperator("."));
    if (single && m_context.commonTableStandIns.contains(first.value().toLower())) {
        ++i;
        return m_context.commonTableStandIns.value(first.value().toLower()) +
               aliasAndHints(i, to, sqliteIdentifier(first.value()));
    }
    // A table variable's SQLite table has another name: columns qualified [@t].x need @t as the alias.
    const QString variableAlias = isVariable(first) ? sqliteIdentifier(first.text) : QString();
    if (auto temporary = temporaryTable(i, to))
        return *temporary + aliasAndHints(i, to, variableAlias);
    if (single && m_shared->commonTables.contains(first.value().toLower())) {
        ++i;
        // In its own body a recursive expression reads its inner form, the one with the levels.
        if (m_shared->recursiveName == first.value().toLower())
            return sqliteIdentifier(QStringLiteral("kv_rec_") + first.value()) +
                   aliasAndHints(i, to, sqliteIdentifier(first.value()));
        return sqliteIdentifier(first.value()) + aliasAndHints(i, to, QString());
    }
    if (!first.isNamePart() || isQueryKeyword(first))
        raise(Messages::syntaxNear(first));
    const bool call = i + 1 < to && m_tokens[i + 1].isOperator("(");
    if (first.isWord("OPENJSON") && call) {
        const QString rows = openJsonQuery(i, to);
        return rows + aliasAndHints(i, to, sqliteIdentifier(first.text));
    }
    if (first.isWord("OPENXML") && call)
        raise(Messages::notSupported(first.line, first.text.toUpper()));
    if (const int k = first.isWord("SYS") && i + 3 < to && m_tokens[i + 1].isOperator(".") ? i + 2 : i;
        m_tokens[k].isWord("FN_LISTEXTENDEDPROPERTY") && k + 1 < to && m_tokens[k + 1].isOperator("(")) {
        i = k + 1;
        const QString list = u'(' + extendedPropertyList(i, to) + u')';
        return list + aliasAndHints(i, to, sqliteIdentifier(m_tokens[k].text));
    }
    if (first.isWord("GENERATE_SERIES") && call) {
        ++i;
        const QString series = u'(' + generateSeriesQuery(i, to) + u')';
        return series + aliasAndHints(i, to, sqliteIdentifier(first.text));
    }
    if (first.isWord("STRING_SPLIT") && call) {
        ++i;
        const QString split = u'(' + stringSplitQuery(i, to) + u')';
        return split + aliasAndHints(i, to, sqliteIdentifier(first.text));
    }
    return std::nullopt;
}

QString QueryTranslator::storedTableReference(const Token &first, const StoredName &stored, int &i, int to)
{
    // Its row in the database's sysobjects: a user table's rows live in the SQLite table t_<id>.
    qint64 id = 0;
    QString xtype;
    {
        const auto uid =
            stored.owner.isEmpty() ? std::optional<int>(1) : schemaIdIn(m_context.db(), stored.schema, stored.owner);
        if (!uid)
            raise(Messages::invalidObjectName(first.line, stored.written));
        auto q = m_context.db().cached(
            QStringLiteral("SELECT o.id, o.xtype FROM %1.sysobjects o WHERE o.name = ?1 AND o.uid = ?2")
                .arg(stored.schema));
        q.bind(1, stored.name).bind(2, qint64(*uid));
        if (!q.step())
            raise(Messages::invalidObjectName(first.line, stored.written));
        id = q.integer(0);
        xtype = q.text(1).trimmed();
    }
    if (xtype == QLatin1String("U"))
        return stored.schema + QStringLiteral(".t_%1").arg(id);
    if (xtype == QLatin1String("V") && stored.schema == QLatin1String("main")) {
        const QString result = u'(' + viewQuery(id, first.line) + u')';
        keepAliasScales(stored.name, i, to);
        return result;
    }
    if ((xtype == QLatin1String("IF") || xtype == QLatin1String("TF")) && stored.schema == QLatin1String("main") &&
        i < to && m_tokens[i].isOperator("(")) {
        const QString result = u'(' + tableFunctionQuery(ObjectInfo{id, stored.name, xtype}, i, to, first.line) + u')';
        keepAliasScales(stored.name, i, to);
        return result;
    }
    raise(Messages::notSupported(first.line, QStringLiteral("SELECT from a function or another database's view")));
}

namespace {

// A table hint the server takes without WITH when it stands alone: FROM t (NOLOCK).
bool isBareTableHint(const Token &t)
{
    static const QSet<QString> hints = {
        QStringLiteral("NOLOCK"),       QStringLiteral("READUNCOMMITTED"), QStringLiteral("UPDLOCK"),
        QStringLiteral("REPEATABLEREAD"), QStringLiteral("SERIALIZABLE"),  QStringLiteral("READCOMMITTED"),
        QStringLiteral("TABLOCK"),      QStringLiteral("TABLOCKX"),        QStringLiteral("PAGLOCK"),
        QStringLiteral("ROWLOCK"),      QStringLiteral("NOWAIT"),          QStringLiteral("READPAST"),
        QStringLiteral("XLOCK"),        QStringLiteral("SNAPSHOT"),        QStringLiteral("NOEXPAND")};
    return t.isNamePart() && hints.contains(t.text.toUpper());
}

} // namespace

QString QueryTranslator::aliasAndHints(int &i, int to, const QString &defaultAlias)
{
    QString result;
    // Alias: AS name, or a plain name that is not a keyword.
    if (i < to && m_tokens[i].isWord("AS") && i + 1 < to) {
        ++i;
        result += QStringLiteral(" AS ") + sqliteIdentifier(m_tokens[i].value());
        ++i;
    } else if (i < to && m_tokens[i].isNamePart() && !isQueryKeyword(m_tokens[i]) && !m_tokens[i].isWord("WITH") &&
               !m_tokens[i].isWord("EXEC") && !m_tokens[i].isWord("EXECUTE") && !m_tokens[i].isWord("OUTPUT") &&
               !m_tokens[i].isWord("FOR") && !m_tokens[i].isWord("OPTION") && !m_tokens[i].isWord("PIVOT") &&
               !m_tokens[i].isWord("UNPIVOT") &&
               !(m_tokens[i].isWord("WINDOW") && i + 2 < to && m_tokens[i + 1].isNamePart() &&
                 m_tokens[i + 2].isWord("AS"))) {
        result += QStringLiteral(" AS ") + sqliteIdentifier(m_tokens[i].value());
        ++i;
    } else if (!defaultAlias.isEmpty()) {
        result += QStringLiteral(" AS ") + defaultAlias;
    }
    // Table hints, WITH (NOLOCK, INDEX(x)), change no result here. NOEXPAND names a view's index,
    // which no view has here (CREATE INDEX on a view is refused): the server fails such a read.
    if (i + 1 < to && m_tokens[i].isWord("WITH") && m_tokens[i + 1].isOperator("(")) {
        int depth = 0;
        for (++i; i < to; ++i) {
            if (m_tokens[i].isWord("NOEXPAND"))
                raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("the NOEXPAND table hint")));
            if (m_tokens[i].isOperator("("))
                ++depth;
            else if (m_tokens[i].isOperator(")") && --depth == 0)
                break;
        }
        ++i;
    } else if (i + 2 < to && m_tokens[i].isOperator("(") && m_tokens[i + 2].isOperator(")") &&
               isBareTableHint(m_tokens[i + 1])) {
        // The older form without WITH, which the server takes for one of these hints alone.
        if (m_tokens[i + 1].isWord("NOEXPAND"))
            raise(Messages::notSupported(m_tokens[i + 1].line, QStringLiteral("the NOEXPAND table hint")));
        i += 3;
    }
    return result;
}

int QueryTranslator::numberStyle(int from, int style, int end, const QString &typeText)
{
    // A money or float value written as text: style 0 is the form without a style. Styles 1 and 2
    // of a float (8 and 16 digits in scientific notation) are written by floatStyleText, since
    // kv_convert no longer knows the value was a float; its other styles are not written.
    if (style < 0 || end != style + 2 || m_tokens[style + 1].kind != TokenKind::Integer)
        return style;
    const QString target = typeText.trimmed().toLower();
    if (!(target.startsWith(QLatin1String("varchar")) || target.startsWith(QLatin1String("nvarchar")) ||
          target.startsWith(QLatin1String("char")) || target.startsWith(QLatin1String("nchar"))))
        return style;
    const std::optional<ResolvedType> source = expressionType(from, style);
    const ColumnType column = source && source->type ? source->type->column : ColumnType::Int;
    const bool floating = column == ColumnType::Float || column == ColumnType::Real;
    // Only money and float have number styles: a decimal or an integer converts as by CAST.
    if (source && source->type && (column == ColumnType::Decimal || integerTypeOf(column) || column == ColumnType::Bit))
        return -1;
    if (!floating && column != ColumnType::Money)
        return style;
    const int number = m_tokens[style + 1].text.toInt();
    if (number == 0)
        return -1;
    if (floating && number != 1 && number != 2)
        raise(Messages::notSupported(m_tokens[style + 1].line,
                                     QStringLiteral("CONVERT of float or real to text with style %1").arg(number)));
    return style;
}

void QueryTranslator::refuseTimeStyle(int from, int style, int end, const QString &typeText)
{
    // A time written in a style of dates, and a time, datetime2 or datetimeoffset in a style that
    // writes milliseconds after a colon (9, 13, 14 and 109, 113, 114), have no form here that is
    // sure to be the server's with their longer fractions; a time of day alone (8, 108) is written,
    // and a time(3) in 14 and 114.
    if (style < 0 || end != style + 2 || m_tokens[style + 1].kind != TokenKind::Integer ||
        !typeText.trimmed().contains(QLatin1String("char"), Qt::CaseInsensitive))
        return;
    const std::optional<ResolvedType> source = expressionType(from, style);
    if (!source || !source->type)
        return;
    const QLatin1String name(source->type->name);
    const bool time = name == QLatin1String("time");
    if (!time && name != QLatin1String("datetime2") && name != QLatin1String("datetimeoffset"))
        return;
    const int number = m_tokens[style + 1].text.toInt();
    const bool colonMilliseconds = number % 100 == 9 || number % 100 == 13 || number % 100 == 14;
    // A time(3) has milliseconds alone: 14 and 114 write them as they are (hh:mi:ss:mmm).
    if (time && source->xscale == 3 && number % 100 == 14)
        return;
    if (colonMilliseconds || (time && number != 8 && number != 108))
        raise(Messages::notSupported(m_tokens[style + 1].line,
                                     QStringLiteral("CONVERT of %1 to text with style %2").arg(name).arg(number)));
}

QString QueryTranslator::convert(int &i, int to)
{
    // CONVERT(type, expression) reads as CAST(expression AS type); with a style, or as TRY_CONVERT,
    // it is our kv_convert or kv_try_convert.
    const Token &word = m_tokens[i];
    const bool tryConvert = word.isWord("TRY_CONVERT");
    int k = i + 2;
    QString typeText;
    QString typeSql = typeName(k, to, &typeText);
    if (k >= to || !m_tokens[k].isOperator(","))
        raise(Messages::syntaxNear(m_tokens[qMin(k, to - 1)]));
    const int from = k + 1;
    int depth = 0;
    int style = -1; // the comma before a style argument
    int end = from;
    for (; end < to; ++end) {
        if (m_tokens[end].isOperator("("))
            ++depth;
        else if (m_tokens[end].isOperator(")") && depth-- == 0)
            break;
        else if (depth == 0 && m_tokens[end].isOperator(",") && style < 0)
            style = end;
    }
    if (end >= to)
        raise(Messages::syntaxNear(m_tokens[to - 1]));
    i = end + 1;
    refuseForbiddenConversion(from, style < 0 ? end : style, typeText);
    if (style >= 0 && end == style + 2 && m_tokens[style + 1].isWord("NULL"))
        return QStringLiteral("NULL"); // a NULL style gives NULL, whatever the value
    if (typeText.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        return xmlConversion(from, style < 0 ? end : style, word, style < 0 ? -1 : style + 1);
    refuseNumberToDate(from, style < 0 ? end : style, typeText);
    refuseTimeStyle(from, style, end, typeText);
    if (std::optional<QString> binary = binaryConvert(from, style, end, typeText))
        return *binary;
    int shownStyle = numberStyle(from, style, end, typeText);
    if (shownStyle >= 0) {
        // From one date type to another, or one character type to another, a style changes nothing:
        // the value converts as by CAST (a text stays as it is written).
        const std::optional<ResolvedType> source = expressionType(from, style);
        const SqlType *sourceType = source ? source->type : nullptr;
        const SqlType *targetType = SqlTypes::find(typeText.section(u'(', 0, 0).trimmed());
        const auto isText = [](const SqlType *t) {
            return t && t->column >= ColumnType::Char && t->column <= ColumnType::NText;
        };
        // A datetime2's styles 21, 25 and 121 are its default form, CAST's: as many digits of a
        // second's fraction as its type keeps, none for datetime2(0).
        const int number = end == style + 2 && m_tokens[style + 1].kind == TokenKind::Integer
                               ? m_tokens[style + 1].text.toInt()
                               : -1;
        const bool defaultForm = isText(targetType) && sourceType && sourceType->xtype == 42 &&
                                 (number == 21 || number == 25 || number == 121);
        if ((isDateType(typeText) && sourceType && isDateType(QLatin1String(sourceType->name))) ||
            (isText(targetType) && isText(sourceType)) || defaultForm)
            shownStyle = -1;
    }
    const int valueEnd = style >= 0 && shownStyle < 0 ? style : end;
    style = shownStyle;
    const CastFailure failure = tryConvert ? CastFailure::Null : CastFailure::Error;
    if (std::optional<QString> scientific = floatStyleText(from, style, end, typeText, failure))
        return *scientific;
    if (style < 0 && tryConvert && !isDateType(typeText)) {
        if (std::optional<QString> text = tryTextCast(from, valueEnd, typeText))
            return *text;
    }
    if (style < 0 && !tryConvert && !isDateType(typeText)) {
        if (std::optional<QString> typed = typedCast(from, valueEnd, typeText))
            return *typed;
        return QStringLiteral("CAST(") + emitRange(from, valueEnd, false, nullptr) + QStringLiteral(" AS ") + typeSql +
               u')';
    }
    // A character value without a style goes to the datetime reader as such (kv_convert_text).
    std::optional<ResolvedType> sourceType = style < 0 ? expressionType(from, valueEnd) : std::nullopt;
    if (style < 0 && !sourceType)
        sourceType = derivedSetText(from, valueEnd); // a derived UNION's column of texts
    const SqlType *source = sourceType ? sourceType->type : nullptr;
    const QString target = typeText.section(u'(', 0, 0).toLower();
    if (source && source->column >= ColumnType::Char && source->column <= ColumnType::NText &&
        (target == QLatin1String("datetime") || target == QLatin1String("smalldatetime")))
        return QStringLiteral("%1(%2, %3)")
            .arg(tryConvert ? QStringLiteral("kv_try_convert_text") : QStringLiteral("kv_convert_text"),
                 emitRange(from, valueEnd, false, nullptr), parameter(typeText));
    const QString styleSql = style < 0 ? QStringLiteral("NULL") : convertStyle(from, style, end);
    QString converted = QStringLiteral("%1(%2, %3, %4)")
                            .arg(tryConvert ? QStringLiteral("kv_try_convert") : QStringLiteral("kv_convert"),
                                 emitRange(from, style < 0 ? valueEnd : style, false, nullptr), parameter(typeText),
                                 styleSql);
    // kv_convert reads a NULL style as none given; the server answers NULL for it.
    if (style >= 0 && !(end == style + 2 && m_tokens[style + 1].kind == TokenKind::Integer))
        converted = QStringLiteral("CASE WHEN (%1) IS NULL THEN NULL ELSE %2 END").arg(styleSql, converted);
    return instantOrdered(converted, typeOfWritten(typeText));
}

QString QueryTranslator::convertStyle(int from, int comma, int end)
{
    // A datetime's or smalldatetime's style 0 is the same as 100; kv_convert reads 0 as no style,
    // which keeps the value as it is (right for a text, whose style 0 changes nothing).
    const std::optional<ResolvedType> source = expressionType(from, comma);
    const bool oldDate = source && source->type && (source->type->xtype == 61 || source->type->xtype == 58);
    if (oldDate && end - comma == 2 && m_tokens[comma + 1].text == QLatin1String("0"))
        return QStringLiteral("100");
    // Money's style 126 writes it as style 2 does: four decimals, no commas.
    const bool money = source && source->type && source->type->column == ColumnType::Money;
    if (money && end - comma == 2 && m_tokens[comma + 1].text == QLatin1String("126"))
        return QStringLiteral("2");
    return emitRange(comma + 1, end, false, nullptr);
}

QString QueryTranslator::itemName(int from, int to, int *exprEnd)
{
    *exprEnd = to;
    const int n = to - from;
    if (n >= 3 && m_tokens[to - 2].isWord("AS")) {
        *exprEnd = to - 2;
        return m_tokens[to - 1].value();
    }
    if (n >= 3 && m_tokens[from + 1].isOperator("=") && (m_tokens[from].isNamePart() || isString(m_tokens[from]))) {
        return m_tokens[from].value();
    }
    if (n >= 2 && m_tokens[to - 1].isNamePart() && !isQueryKeyword(m_tokens[to - 1])) {
        const Token &prev = m_tokens[to - 2];
        // OVER w names a window, not the column; NEXT VALUE FOR s a sequence.
        if (((prev.isNamePart() && !isQueryKeyword(prev)) || isNumber(prev) || prev.kind == TokenKind::Money ||
             isString(prev) ||
             isVariable(prev) || prev.isWord("END") || prev.isWord("NULL") || prev.isOperator(")")) &&
            !prev.isWord("OVER") && !prev.isWord("FOR")) {
            *exprEnd = to - 1;
            return m_tokens[to - 1].value();
        }
    }
    // A plain column reference: its last part.
    bool simple =
        m_tokens[from].isNamePart() && !m_tokens[from].isWord("NULL") && niladic(m_tokens[from].text).isEmpty();
    for (int k = from + 1; simple && k < to; k += 2)
        simple = m_tokens[k].isOperator(".") && k + 1 < to && m_tokens[k + 1].isNamePart();
    if (simple && (n % 2) == 1)
        return m_tokens[to - 1].value();
    return {};
}

QString QueryTranslator::selectList(int from, int to, Query *query)
{
    keepFromClauseScales(to, moduleColumnsFor(from, to));
    QString out;
    int depth = 0;
    int itemStart = from;
    int index = 0;
    auto flush = [&](int end) {
        if (end <= itemStart)
            raise(Messages::syntaxNear(m_tokens[qMin(end, int(m_tokens.size()) - 1)]));
        const bool star =
            m_tokens[end - 1].isOperator("*") && (end - itemStart == 1 || m_tokens[end - 2].isOperator("."));
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        if (star && end - itemStart == 1 && !m_shared->applyColumns.isEmpty()) {
            // SQLite's "*" would show json_each's columns for an APPLY source: each source's
            // columns in the FROM clause's order instead.
            query->hasStar = true;
            query->itemRanges.append({0, 0});
            out += applyStar(from - 1);
        } else if (star) {
            query->hasStar = true;
            query->itemRanges.append({0, 0});
            out += emitRange(itemStart, end, false, nullptr);
        } else if (end - itemStart >= 3 && isVariable(m_tokens[itemStart]) && m_tokens[itemStart + 1].isOperator("=")) {
            // SELECT @v = expression: the value goes to the variable.
            query->targets << m_tokens[itemStart].text;
            query->columnNames << QString();
            query->columnScales << -1;
            query->itemRanges.append({0, 0});
            // A text variable takes a datetime, a decimal or a float as CAST writes it, an integer
            // one a float checked as the server checks it.
            const Variable *v = m_variables ? m_variables->find(m_tokens[itemStart].text) : nullptr;
            std::optional<QString> text = v ? assignment(itemStart + 2, end, v->type) : std::nullopt;
            // A decimal or money value too long for the text is 8115, as CAST answers it.
            if (v && Variables::isText(v->type) && v->type.length >= 0) {
                const std::optional<ResolvedType> source = expressionType(itemStart + 2, end);
                if (source && source->type &&
                    (source->type->column == ColumnType::Decimal || source->type->column == ColumnType::Money))
                    text = castToText(emitRange(itemStart + 2, end, false, nullptr), source, v->type, CastFailure::Error);
            }
            if (!text && v && Variables::isText(v->type) && !expressionType(itemStart + 2, end))
                text = QStringLiteral("kv_untyped_text(%1)").arg(emitRange(itemStart + 2, end, false, nullptr));
            QString value = text ? *text : emitRange(itemStart + 2, end, false, nullptr);
            if (const auto slot = m_runningSlots.constFind(m_tokens[itemStart].text.toLower());
                slot != m_runningSlots.cend())
                value = QStringLiteral("kv_assign(%1, %2, %3)").arg(m_runningStatement).arg(*slot).arg(value);
            out += value + QStringLiteral(" AS ") + sqliteIdentifier(namelessPrefix() + QString::number(index));
        } else {
            int exprEnd = end;
            QString name = itemName(itemStart, end, &exprEnd);
            int exprStart = itemStart;
            if (exprEnd == end && end - itemStart >= 3 && m_tokens[itemStart + 1].isOperator("=") && !name.isEmpty())
                exprStart = itemStart + 2;
            query->targets << QString();
            query->columnScales << shownScale(exprStart, exprEnd);
            query->itemRanges.append({exprStart, exprEnd});
            if (m_typeItems) {
                query->itemTypes.resize(query->itemRanges.size() - 1);
                query->itemTypes << expressionType(exprStart, exprEnd);
            }
            const QString item = compoundItem(emitRange(exprStart, exprEnd, false, nullptr), exprStart, exprEnd, index);
            QString written =
                m_rowsCompared || textItem(exprStart, exprEnd) ? rowComparedItem(item, exprStart, exprEnd) : item;
            if (m_rowsCompared) {
                const QString plain = std::exchange(written, binaryRowItem(written, exprStart, exprEnd));
                // An expression has no declared type to show the binary by.
                if (written != plain && !m_setOperation)
                    query->columnScales.last() = kBinaryValues;
            }
            out += written;
            query->columnNames << name;
            out += QStringLiteral(" AS ") +
                   sqliteIdentifier(name.isEmpty() ? namelessPrefix() + QString::number(index) : name);
        }
        ++index;
        itemStart = end + 1;
    };
    for (int i = from; i < to; ++i) {
        const Token &t = m_tokens[i];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && t.isOperator(","))
            flush(i);
    }
    flush(to);
    if (query->hasStar)
        query->besideStars = std::exchange(query->columnNames, {});
    return out;
}

namespace {

// Whether a parenthesised SELECT after this token is a value (not a table, an IN or EXISTS list, a
// common table expression or a part of a UNION).
bool takesValue(const Token &before)
{
    static const char *const operators[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>", "+", "-",
                                            "*", "/", "%", "&", "|", "^", "(", ","};
    for (const char *op : operators) {
        if (before.isOperator(op))
            return true;
    }
    return before.isWord("SELECT") || before.isWord("WHEN") || before.isWord("THEN") || before.isWord("ELSE") ||
           before.isWord("AND") || before.isWord("OR") || before.isWord("RETURN") || before.isWord("BETWEEN") ||
           before.isWord("DISTINCT") || before.isWord("LIKE") || before.isWord("WHERE") || before.isWord("HAVING") ||
           before.isWord("ON");
}

} // namespace

// Where the writing of one range stands: what is written so far and where the range is in the
// query's nesting. emitRange hands it from step to step.
struct QueryTranslator::EmitState
{
    int from = 0;
    int to = 0;
    bool outerSelect = false; // the range's first SELECT names the result's columns (query)
    Query *query = nullptr;
    // Outside its own SELECTs a range is where its caller is (a select-list item, a call's argument).
    bool windowsAllowed = false;
    QStringList out;
    QString limit;
    int depth = 0;
    // The depths whose FROM list is open, innermost last: there a comma introduces another table
    // source (a derived table too) until WHERE, ON, GROUP BY ... or the closing parenthesis.
    QList<int> fromLists;
    QHash<int, int> sourceStarts; // by depth: where in out the last table source of a FROM list begins
    QHash<int, int> sourceTokens;   // the same: its first token
    QHash<int, qsizetype> sourceBindings; // the same: the parameters written before it
    QList<SelectScope> scopes; // the SELECTs whose parentheses are open, innermost last
    QList<int> singleValues;   // the depths of the open subqueries used as values
    QStringList singleCollations; // the collation each of those compares its text under

    // The innermost open SELECT when it stands at the current depth, else null.
    SelectScope *scope() { return !scopes.isEmpty() && scopes.last().depth == depth ? &scopes.last() : nullptr; }
    bool inFromList() const { return !fromLists.isEmpty() && fromLists.last() == depth; }
    void endFromList()
    {
        if (inFromList())
            fromLists.removeLast();
    }
};

QString QueryTranslator::emitRange(int from, int to, bool outerSelect, Query *query)
{
    for (int k = from + 1; k < to; ++k) {
        if (m_tokens[k].isWord("APPLY")) {
            readApplyColumns(from, to);
            break;
        }
    }
    EmitState e;
    e.from = from;
    e.to = to;
    e.outerSelect = outerSelect;
    e.query = query;
    e.windowsAllowed = m_windowsAllowed;
    const auto restoreWindows = qScopeGuard([&] { m_windowsAllowed = e.windowsAllowed; });
    int i = from;
    while (i < to) {
        if (const auto written = m_shared->tokensWrittenAs.constFind(&m_tokens[i]);
            written != m_shared->tokensWrittenAs.cend()) {
            e.out << *written;
            ++i;
            continue;
        }
        followClause(e, i);
        if (emitClause(e, i) || emitTableSource(e, i) || emitZoneConversion(e, i) || emitParenthesis(e, i) ||
            emitOperand(e, i) || emitQueryWord(e, i) || emitCall(e, i))
            continue;
        emitName(e, i);
    }
    const QString sql = e.out.join(u' ') + e.limit;
    const std::optional<QString> checked = from > 0 ? nullCheckedArgument(from, to) : std::nullopt;
    return checked ? nullChecked(sql, *checked) : sql;
}

void QueryTranslator::followClause(EmitState &e, int i)
{
    const Token &t = m_tokens[i];
    if (SelectScope *scope = e.scope(); scope && t.kind == TokenKind::Word) {
        SelectScope::Clause &clause = scope->clause;
        if (t.isWord("FROM") && !(i > e.from && m_tokens[i - 1].isWord("DISTINCT"))) // not IS DISTINCT FROM
            clause = SelectScope::From;
        else if (t.isWord("WHERE"))
            clause = SelectScope::Where;
        else if (t.isWord("GROUP") && i + 1 < e.to && m_tokens[i + 1].isWord("BY"))
            clause = SelectScope::GroupBy;
        else if (t.isWord("HAVING"))
            clause = SelectScope::Having;
        else if (t.isWord("ORDER") && i + 1 < e.to && m_tokens[i + 1].isWord("BY"))
            clause = SelectScope::OrderBy;
    }
    m_windowsAllowed = e.scopes.isEmpty() ? e.windowsAllowed
                                          : e.scopes.last().clause == SelectScope::List ||
                                                e.scopes.last().clause == SelectScope::OrderBy;
    if (t.isWord("WHERE") || t.isWord("ORDER") || t.isWord("GROUP") || t.isWord("ON") || t.isWord("UNION") ||
        t.isWord("HAVING"))
        e.endFromList();
    if (SelectScope *scope = e.scope(); scope && (t.isWord("WHERE") || t.isWord("ON") || t.isWord("HAVING")))
        scope->fromComplete = true;
}

bool QueryTranslator::emitClause(EmitState &e, int &i)
{
    const Token &t = m_tokens[i];
    const int to = e.to;
    if (t.isWord("WINDOW") && e.scope() && i + 3 < to && m_tokens[i + 1].isNamePart() && m_tokens[i + 2].isWord("AS") &&
        m_tokens[i + 3].isOperator("(")) {
        // WINDOW name AS (...), ...: the windows are written into the OVER clauses that use them.
        ++i;
        while (i + 2 < to && m_tokens[i].isNamePart() && m_tokens[i + 1].isWord("AS") &&
               m_tokens[i + 2].isOperator("(")) {
            i = closingParenthesis(i + 2, to) + 1;
            if (i >= to || !m_tokens[i].isOperator(","))
                break;
            ++i;
        }
        e.endFromList();
        return true;
    }
    if ((t.isWord("ANY") || t.isWord("SOME") || t.isWord("ALL")) && i > e.from && i + 2 < to &&
        m_tokens[i - 1].kind == TokenKind::Operator && m_tokens[i + 1].isOperator("(") &&
        m_tokens[i + 2].isWord("SELECT")) {
        emitQuantifiedComparison(e, i);
        return true;
    }
    if (t.isWord("SELECT")) {
        emitSelect(e, i);
        return true;
    }
    if (t.isWord("OFFSET") && e.scope() && e.scope()->clause == SelectScope::OrderBy) {
        e.out << offsetFetch(i, to);
        return true;
    }
    if (t.isWord("IS")) { // IS [NOT] DISTINCT FROM: SQLite's null-safe IS NOT and IS
        const bool negated = i + 1 < to && m_tokens[i + 1].isWord("NOT");
        const int distinct = i + (negated ? 2 : 1);
        if (distinct + 1 < to && m_tokens[distinct].isWord("DISTINCT") && m_tokens[distinct + 1].isWord("FROM")) {
            e.out << (negated ? QStringLiteral("IS") : QStringLiteral("IS NOT"));
            i = distinct + 2;
            return true;
        }
    }
    if ((t.isWord("CROSS") || t.isWord("OUTER")) && i + 1 < to && m_tokens[i + 1].isWord("APPLY")) {
        e.out << applyReference(i, to);
        return true;
    }
    if ((t.isWord("ORDER") || t.isWord("GROUP")) && i + 1 < to && m_tokens[i + 1].isWord("BY") && e.scope()) {
        if (const std::optional<QString> items = collatedItems(i, e.from, to)) {
            e.out << *items;
            return true;
        }
    }
    return false;
}

int QueryTranslator::listEndInRange(int i, int bound) const
{
    // The end of the select list that begins at i: the clause after it, or the end of the query.
    int end = i;
    int d = 0;
    while (end < bound) {
        const Token &t = m_tokens[end];
        if (t.isOperator("("))
            ++d;
        else if (t.isOperator(")"))
            --d;
        else if (d == 0 && ((t.isWord("FROM") && !m_tokens[end - 1].isWord("DISTINCT")) || t.isWord("UNION") ||
                            t.isWord("INTERSECT") || t.isWord("EXCEPT") || t.isWord("ORDER") || t.isWord("WHERE") ||
                            (t.isWord("OPTION") && end + 1 < bound && m_tokens[end + 1].isOperator("(")) ||
                            (t.isWord("WINDOW") && end + 2 < bound && m_tokens[end + 1].isNamePart() &&
                             m_tokens[end + 2].isWord("AS"))))
            break;
        ++end;
    }
    return end;
}

int QueryTranslator::unionAt(int selectAt, int to) const
{
    int end = to;
    topLevel(m_tokens, selectAt + 1, to, [&](int k) {
        const Token &t = m_tokens[k];
        if (t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT"))
            end = k;
        return end == to && !t.isOperator(";");
    });
    return end;
}

int QueryTranslator::subqueryEnd(int selectAt, int to) const
{
    return closingAfter(m_tokens, selectAt - 1, to);
}

bool QueryTranslator::emitUnionMember(EmitState &e, int &i, int end)
{
    // Written as a query of its own, "SELECT * FROM (member)", its LIMIT limits it alone. The
    // member names the result's columns when it is the first.
    const bool first = e.outerSelect && e.depth == 0;
    const int parent = e.depth == 0 ? -1 : nestedUnionParent(m_tokens, e.from, i - 1, e.to);
    m_memberTypes = parent < 0 ? compoundNumberTypes(e.from, e.to)
                               : compoundNumberTypes(parent + 1, closingParenthesis(parent, e.to));
    e.out << QStringLiteral("SELECT * FROM (") + emitRange(i, end, first, first ? e.query : nullptr) + u')';
    e.outerSelect = e.outerSelect && !first;
    i = end;
    return true;
}

int QueryTranslator::intersectChainEnd(int from, int selectAt, int to) const
{
    const auto joins = [&](int k) { return m_tokens[k].isWord("UNION") || m_tokens[k].isWord("EXCEPT"); };
    const int before = selectAt - 1;
    if (before < from || !(joins(before) || (m_tokens[before].isWord("ALL") && before > from && joins(before - 1))))
        return -1;
    bool intersect = false;
    int d = 0;
    for (int k = selectAt + 1; k < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++d;
        else if (t.isOperator(")") && --d < 0)
            return intersect ? k : -1;
        else if (d == 0 && t.isWord("INTERSECT"))
            intersect = true;
        else if (d == 0 && (joins(k) || t.isWord("ORDER") || t.isWord("OPTION") || t.isWord("FOR") || t.isOperator(";")))
            return intersect ? k : -1;
    }
    return intersect ? to : -1;
}

void QueryTranslator::emitSelect(EmitState &e, int &i)
{
    const int selectAt = i;
    const int to = e.to;
    if (const int chainEnd = intersectChainEnd(e.from, selectAt, to); chainEnd >= 0) {
        if (e.depth == 0)
            m_memberTypes = compoundNumberTypes(e.from, e.to);
        e.out << QStringLiteral("SELECT * FROM (") + emitRange(i, chainEnd, false, nullptr) + u')';
        i = chainEnd;
        return;
    }
    if (e.depth == 0) {
        // SELECT [DISTINCT | ALL] TOP ... of the first query of a UNION, EXCEPT or INTERSECT.
        const int top = i + 1 < to && (m_tokens[i + 1].isWord("DISTINCT") || m_tokens[i + 1].isWord("ALL")) ? i + 2 : i + 1;
        if (top < to && m_tokens[top].isWord("TOP") && (e.outerSelect || selectAt == e.from)) {
            if (const int end = unionAt(selectAt, to); end < to) {
                emitUnionMember(e, i, end);
                return;
            }
        }
    }
    while (!e.scopes.isEmpty() && e.scopes.last().depth >= e.depth)
        e.scopes.removeLast(); // the SELECT before a UNION
    e.scopes.append({e.depth, false, {}, {}});
    m_windowsAllowed = true;
    e.out << QStringLiteral("SELECT");
    ++i;
    if (i < to && (m_tokens[i].isWord("DISTINCT") || m_tokens[i].isWord("ALL"))) {
        e.out << m_tokens[i].text.toUpper();
        ++i;
    }
    if (i < to && m_tokens[i].isWord("TOP")) {
        // The outermost query ends with the range; a subquery or derived table at its closing
        // parenthesis, where its LIMIT goes. A LIMIT there would limit a whole UNION: TOP of a later
        // query of one is refused.
        const bool first = e.depth == 0 ? e.outerSelect || selectAt == e.from
                                        : selectAt > e.from && m_tokens[selectAt - 1].isOperator("(");
        if (!first)
            raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("TOP of a later query of a UNION")));
        if (e.depth == 0) {
            const Token &top = m_tokens[i];
            e.limit = topLimit(i, e.from, to);
            // The query of an APPLY, run for each row on its left: a count of rows that reads a
            // column on the left is applied by the APPLY itself (applyReference), a share or the
            // ties are not.
            if (m_shared->applySources > 0 && e.limit.contains(QLatin1String("SELECT")) &&
                !e.limit.startsWith(QLatin1String(" LIMIT CASE WHEN "))) // WITH TIES: the APPLY counts them
                refuseOuterColumnLimit(top, e.limit);
        } else
            e.scopes.last().limit = subqueryTopLimit(i, selectAt, subqueryEnd(selectAt, to));
    }
    // The queries of a UNION, EXCEPT or INTERSECT at the top of the range convert their text
    // items to a number another query gives in that column; those of one in parentheses their
    // items of a column of exact numbers of more than 15 digits.
    const auto outerTypes = std::exchange(
        m_compoundTypes, e.depth != 0 ? exactCompoundTypes(selectAt)
                         : m_memberTypes ? *std::exchange(m_memberTypes, std::nullopt)
                                         : compoundNumberTypes(e.from, to));
    const auto outerDates = std::exchange(
        m_compoundDates, e.depth != 0 ? enclosingCompoundDates(selectAt) : compoundDateTypes(e.from, to));
    const auto restore = qScopeGuard([&] {
        m_compoundTypes = outerTypes;
        m_compoundDates = outerDates;
    });
    if (i < to && isOneGroupOfConstants(m_tokens, selectAt, e.depth == 0 ? to : subqueryEnd(selectAt, to)))
        // An aggregate in the first item makes SQLite take the rows for one group, as HAVING does.
        writeTokenAs(m_tokens[i], QStringLiteral("CASE WHEN COUNT(*) IS NULL THEN NULL ELSE %1 END")
                                      .arg(emitRange(i, i + 1, false, nullptr)));
    if (e.outerSelect && e.depth == 0 && e.query) {
        checkResultCollations(selectAt, to);
        const int end = listEndInRange(i, to);
        const bool rowsCompared = std::exchange(m_rowsCompared, comparesRows(selectAt, to));
        const bool setOperation = std::exchange(m_setOperation, m_rowsCompared && setOperationIn(selectAt, to));
        e.out << selectList(i, end, e.query);
        m_rowsCompared = rowsCompared;
        m_setOperation = setOperation;
        i = end;
        e.outerSelect = false; // later SELECTs (UNION, subqueries) keep their own names
        return;
    }
    if (e.depth == 0 && insertedQuery(selectAt))
        checkResultCollations(selectAt, to);
    // A derived table, common table expression or subquery that compares its rows compares them
    // under the default collation too.
    const int queryEnd = subqueryEnd(selectAt, to);
    const int end = listEndInRange(i, queryEnd);
    // A query after UNION, INTERSECT or EXCEPT has its rows compared too.
    const Token *before = selectAt > e.from ? &m_tokens[selectAt - 1] : nullptr;
    const bool joined = before && (before->isWord("UNION") || before->isWord("INTERSECT") || before->isWord("EXCEPT"));
    if (comparesRows(selectAt, queryEnd) || joined || !hasStarItem(i, end)) {
        Query items;
        const bool rowsCompared = std::exchange(m_rowsCompared, joined || comparesRows(selectAt, queryEnd));
        const bool setOperation =
            std::exchange(m_setOperation, joined || (m_rowsCompared && setOperationIn(selectAt, queryEnd)));
        e.out << selectList(i, end, &items);
        m_rowsCompared = rowsCompared;
        m_setOperation = setOperation;
        i = end;
    }
}

namespace {

// The OUTPUT rows of a data change read as a table, INSERT ... SELECT ... FROM (MERGE ... OUTPUT
// ...) AS x, are not read here: refused (40517) rather than misread.
void refuseNestedDataChange(const QList<Token> &tokens, int at, int to)
{
    if (at + 1 >= to || !tokens[at].isOperator("("))
        return;
    const Token &verb = tokens[at + 1];
    if (verb.isWord("INSERT") || verb.isWord("UPDATE") || verb.isWord("DELETE") || verb.isWord("MERGE"))
        raise(Messages::notSupported(verb.line, QStringLiteral("a nested %1 statement as a table source")
                                                    .arg(verb.text.toUpper())));
}

} // namespace

namespace {

// Where the first table of a join in parentheses at open begins ("(" table JOIN ...), 0 where no
// such join opens there (a derived table, a VALUES list).
int joinInParentheses(const QList<Token> &tokens, int open, int to)
{
    if (open + 1 >= to || !tokens[open].isOperator("(") || !tokens[open + 1].isNamePart() ||
        tokens[open + 1].isWord("SELECT") || tokens[open + 1].isWord("WITH") || tokens[open + 1].isWord("VALUES"))
        return 0;
    for (int k = open + 1, depth = 0; k < to; ++k) {
        depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
        if (depth < 0)
            return 0;
        if (depth == 0 && (tokens[k].isWord("JOIN") || tokens[k].isWord("APPLY")))
            return open + 1;
    }
    return 0;
}

} // namespace

bool QueryTranslator::emitTableSource(EmitState &e, int &i)
{
    const Token &t = m_tokens[i];
    const int to = e.to;
    if (t.isWord("FROM") || t.isWord("JOIN")) {
        e.out << t.text.toUpper();
        ++i;
        e.sourceStarts[e.depth] = int(e.out.size());
        e.sourceTokens[e.depth] = i;
        e.sourceBindings[e.depth] = m_shared->bindings.size();
        refuseNestedDataChange(m_tokens, i, to);
        if (const int opens = joinInParentheses(m_tokens, i, to); opens > 0) {
            // FROM a JOIN (b JOIN c ON ...) ON ...: the "(" opens a join, whose first table is read
            // here as a FROM clause's would be; the joins in it are written by the steps after.
            ++e.depth;
            e.out << QStringLiteral("(");
            i = opens;
            const QString table = tableReference(i, to);
            if (SelectScope *scope = e.scope())
                scope->tables << table;
            e.out << table;
            return true;
        }
        const bool derived = i < to && m_tokens[i].isOperator("(");
        const std::optional<QString> values = derived ? valuesTable(i, to) : std::nullopt;
        // A derived table is written by the steps after this one, from its "(".
        const QString table = values || derived ? QString() : tableReference(i, to);
        if (SelectScope *scope = e.scope())
            scope->tables << table;
        if (t.isWord("FROM") && !e.inFromList())
            e.fromLists << e.depth;
        if (!(derived && !values))
            e.out << (values ? *values : table);
        return true;
    }
    if (t.isOperator(",") && e.inFromList()) {
        e.out << QStringLiteral(",");
        ++i;
        e.sourceStarts[e.depth] = int(e.out.size());
        e.sourceTokens[e.depth] = i;
        e.sourceBindings[e.depth] = m_shared->bindings.size();
        refuseNestedDataChange(m_tokens, i, to);
        const bool derived = i < to && m_tokens[i].isOperator("(");
        const std::optional<QString> values = valuesTable(i, to);
        const QString table = values || derived ? QString() : tableReference(i, to);
        if (SelectScope *scope = e.scope())
            scope->tables << table;
        if (!(derived && !values)) // a derived table is written by the steps after this one
            e.out << (values ? *values : table);
        return true;
    }
    return false;
}

bool QueryTranslator::emitParenthesis(EmitState &e, int &i)
{
    const Token &t = m_tokens[i];
    const int to = e.to;
    if (t.isOperator(")")) {
        if (const SelectScope *scope = e.scope())
            e.out << scope->limit;
        QString collated;
        if (!e.singleValues.isEmpty() && e.singleValues.last() == e.depth) {
            e.singleValues.removeLast();
            collated = e.singleCollations.takeLast();
            e.out << QStringLiteral(") LIMIT 2) SELECT kv_single_value(v) FROM kv_s");
        }
        --e.depth;
        while (!e.fromLists.isEmpty() && e.fromLists.last() > e.depth)
            e.fromLists.removeLast();
        while (!e.scopes.isEmpty() && e.scopes.last().depth > e.depth)
            e.scopes.removeLast();
        e.out << QStringLiteral(")");
        // SQLite gives a subquery's value no collation: its text compares as its column's does.
        if (!collated.isEmpty() && !(i + 1 < to && m_tokens[i + 1].isWord("COLLATE")))
            e.out << QStringLiteral(" COLLATE ") + collated;
        ++i;
        return true;
    }
    if (!t.isOperator("("))
        return false;
    // (a) * b + c: a chain that starts with a parenthesis is written whole with the server's
    // precedence, as one that starts with any other operand (emitOperand).
    if (startsOperand(e, i)) {
        if (const int end = arithmeticEnd(i, to); end > 0) {
            e.out << arithmetic(i, end);
            i = end;
            return true;
        }
    }
    // (binary) & n: the parenthesised binary converts to an integer as a bare one does.
    if (i + 1 < to && !m_tokens[i + 1].isWord("SELECT")) {
        if (const std::optional<QString> bitwise = bitwiseBinary(i, e.from, to)) {
            e.out << *bitwise;
            i = operandEnd(i, to);
            return true;
        }
    }
    if (e.depth == 0 && i + 1 < to && m_tokens[i + 1].isWord("SELECT")) {
        // (query) UNION ...: a query of a compound in parentheses, which SQLite does not take.
        const int close = closingParenthesis(i, to);
        const auto joins = [&](int k) {
            return k >= e.from && k < to &&
                   (m_tokens[k].isWord("UNION") || m_tokens[k].isWord("EXCEPT") || m_tokens[k].isWord("INTERSECT"));
        };
        // A query in parentheses after anything else (EXISTS, IN, =) is a subquery of the member
        // it stands in, even where a UNION follows it.
        const bool afterOperator = joins(i - 1) || (i - 1 > e.from && m_tokens[i - 1].isWord("ALL") && joins(i - 2));
        if ((afterOperator || i == e.from) && (joins(close + 1) || afterOperator)) {
            ++i;
            emitUnionMember(e, i, close);
            ++i; // past the ")"
            return true;
        }
    }
    if (e.depth > 0 && nestedUnionParent(m_tokens, e.from, i, to) >= 0) {
        const int close = closingParenthesis(i, to);
        ++i;
        emitUnionMember(e, i, close);
        ++i; // past the ")"
        return true;
    }
    if (const std::optional<QString> xml = forXmlSubquery(i, to)) {
        e.out << *xml;
        return true;
    }
    if (const std::optional<DerivedColumnList> list = derivedColumnList(i, to)) {
        // Written whole: the column list follows the closing parenthesis.
        e.out << list->opening + emitRange(i + 1, list->close, false, nullptr) + list->closing;
        i = list->listClose + 1;
        return true;
    }
    // A subquery used as a value gives one row at most (512): its rows pass one aggregate.
    const bool subquery = i + 1 < to && m_tokens[i + 1].isWord("SELECT");
    const bool single = subquery && (i == e.from ? !e.outerSelect : takesValue(m_tokens[i - 1])) &&
                        !e.inFromList();
    if (!single && subquery && emitGroupedSubquery(e, i))
        return true;
    ++e.depth;
    if (single) {
        e.singleValues << e.depth;
        // Its one item (past DISTINCT and TOP, without its alias): a column's collation, else the
        // database's.
        const int close = closingParenthesis(i, to);
        int first = i + 2;
        if (first < close && m_tokens[first].isWord("DISTINCT"))
            ++first;
        if (first < close && m_tokens[first].isWord("TOP"))
            first = topClauseEnd(m_tokens, first, close);
        int itemEnd = close;
        topLevel(m_tokens, first, close, [&](int k) {
            const bool ends = m_tokens[k].isOperator(",") || m_tokens[k].isWord("FROM");
            itemEnd = ends ? k : itemEnd;
            return !ends;
        });
        if (itemEnd - 2 > first && m_tokens[itemEnd - 2].isWord("AS"))
            itemEnd -= 2;
        // A computed value's collation gives way to a column's it is compared with, so that one
        // is left without its own there.
        const auto comparison = [&](int k) {
            for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"})
                if (k >= 0 && k < to && m_tokens[k].isOperator(op))
                    return true;
            return false;
        };
        const auto column = [&](int k) {
            return k >= 0 && k < to && m_tokens[k].isNamePart() && !isVariable(m_tokens[k]) &&
                   !isQueryKeyword(m_tokens[k]) && !(k + 1 < to && m_tokens[k + 1].isOperator("("));
        };
        const bool besideColumn = (comparison(i - 1) && column(i - 2)) || (comparison(close + 1) && column(close + 2));
        // Written before the comparison it begins: its column's collation meets the other operand's.
        if (comparison(close + 1)) {
            const int otherEnd = collatedOperandEnd(close + 2, to);
            if (otherEnd > close + 2)
                checkCollationConflict(i, close + 1, close + 1, otherEnd);
        }
        const QString own = columnCollation(first, itemEnd);
        e.singleCollations << (!own.isEmpty() ? own : besideColumn ? QString() : besideCollation(i, close + 1, QStringLiteral("KV_CI")));
    }
    e.out << (single ? QStringLiteral("(WITH kv_s(v) AS (SELECT * FROM (") : QStringLiteral("("));
    ++i;
    return true;
}

bool QueryTranslator::emitGroupedSubquery(EmitState &e, int &i)
{
    // A derived table or IN list grouped by ROLLUP, CUBE or GROUPING SETS, from its "(" at i. The
    // subquery may close past the range translated: then it is left as it is.
    int close = -1;
    for (int k = i + 1, d = 1; k < e.to && close < 0; ++k) {
        d += m_tokens[k].isOperator("(") ? 1 : m_tokens[k].isOperator(")") ? -1 : 0;
        close = d == 0 ? k : -1;
    }
    if (close <= i + 1)
        return false;
    const std::optional<Query> grouped = groupingSetsQuery(i + 1, close);
    if (!grouped)
        return false;
    e.out << u'(' + grouped->sql + u')';
    i = close + 1;
    return true;
}

bool QueryTranslator::startsOperand(const EmitState &e, int i) const
{
    if (i == e.from)
        return true;
    const Token &before = m_tokens[i - 1];
    return !(isNumber(before) || before.kind == TokenKind::Money || isString(before) || isVariable(before) ||
             before.isOperator(")") || (before.isNamePart() && !isQueryKeyword(before)));
}

bool QueryTranslator::emitZoneConversion(EmitState &e, int &i)
{
    // A value after a sign or an arithmetic operator that did not take it stays refused
    // (emitQueryWord); a comparison of the conversion converts the other side to its type.
    if (!startsOperand(e, i) ||
        (m_tokens[i].kind == TokenKind::Operator && !m_tokens[i].isOperator("(")))
        return false;
    if (i > e.from) {
        const Token &before = m_tokens[i - 1];
        for (const char *op : {"+", "-", "*", "/", "%", "&", "|", "^", "~"}) {
            if (before.isOperator(op))
                return false;
        }
    }
    const int end = atTimeZoneEnd(i, e.to);
    if (end < 0)
        return false;
    if (const std::optional<QString> compared = convertedComparison(i, e.to)) {
        e.out << *compared;
        return true;
    }
    e.out << zoneConversion(i, end);
    i = end;
    return true;
}

bool QueryTranslator::emitOperand(EmitState &e, int &i)
{
    const Token &t = m_tokens[i];
    const int from = e.from;
    const int to = e.to;
    if (t.isWord("CASE") || (t.isWord("IIF") && i + 1 < to && m_tokens[i + 1].isOperator("("))) {
        // A CASE (or the IIF standing for one) whose every result is the NULL constant has no type;
        // an absent ELSE is NULL too.
        QList<QPair<int, int>> results;
        if (t.isWord("IIF"))
            results = callArguments(i + 1, closingParenthesis(i + 1, to)).mid(1);
        else if (const int end = caseEnd(i, to); end > 0)
            results = caseResults(i, end);
        if (!results.isEmpty() && std::all_of(results.cbegin(), results.cend(),
                                              [&](const QPair<int, int> &r) { return isNullConstant(r); }))
            raise(Messages::error(8133, 16, t.line,
                                  QStringLiteral("At least one of the result expressions in a CASE specification "
                                                 "must be an expression other than the NULL constant.")));
    }
    if (const std::optional<QString> xml = xmlMethodCall(i, to)) {
        e.out << *xml;
        return true;
    }
    if (isVariable(t))
        refuseXmlComparison(i, to);
    if (startsOperand(e, i)) {
        if (const std::optional<QString> compared = convertedComparison(i, to)) {
            e.out << *compared;
            return true;
        }
        int chainEnd = 0;
        if (const std::optional<QString> chain = bitwiseChain(i, to, &chainEnd)) {
            e.out << *chain;
            i = chainEnd;
            return true;
        }
        // An operand with + - * / % after it: written with the server's result types.
        if (const int end = arithmeticEnd(i, to); end > 0) {
            e.out << arithmetic(i, end);
            i = end;
            return true;
        }
    }
    if (const std::optional<QString> bitwise = bitwiseBinary(i, from, to)) {
        e.out << *bitwise;
        i = operandEnd(i, to);
        return true;
    }
    if (isString(t)) {
        // A literal without N is varchar: its characters are those of the code page.
        if (t.kind == TokenKind::String)
            requireCodePage(t.value(), t.line);
        e.out << parameter(t.value());
    } else if (t.kind == TokenKind::Binary) {
        e.out << binaryConstant(t);
    } else if (t.kind == TokenKind::Money) {
        e.out << moneyConstant(t);
    } else if (isNumber(t)) {
        // A decimal constant of more digits than a double holds goes as its exact text, as does a
        // whole number beyond bigint (numeric(p, 0) on the server, where SQLite would read a REAL).
        bool whole = t.kind == TokenKind::Integer;
        if (whole)
            t.text.toLongLong(&whole);
        const bool exactText =
            (t.kind == TokenKind::Decimal && t.text.size() > 16) || (t.kind == TokenKind::Integer && !whole);
        // SQLite negates a text as a REAL: a sign before such a constant goes into its text.
        const bool negated = exactText && i > from && m_tokens[i - 1].isOperator("-") && !e.out.isEmpty() &&
                             e.out.last() == QLatin1String("-") && unaryAt(m_tokens, i - 1, from);
        if (negated)
            e.out.removeLast();
        e.out << (exactText ? parameter(negated ? u'-' + t.text : t.text) : t.text);
    } else if (isVariable(t)) {
        // A sql_variant variable compared is read through kv_variant_compared (VariantComparisons.cpp).
        const Variable *v = m_variables ? m_variables->find(t.text) : nullptr;
        const bool variant = v && v->type.type && v->type.type->column == ColumnType::SqlVariant &&
                             ((i + 1 < to && isComparisonOperator(m_tokens[i + 1])) ||
                              (i > from && isComparisonOperator(m_tokens[i - 1])));
        e.out << (variant ? QStringLiteral("kv_variant_compared(%1)").arg(variable(t)) : variable(t));
    } else if (const std::optional<QString> collated = collatedComparison(i, from, to)) {
        e.out << *collated;
        return true;
    } else if (t.kind == TokenKind::Operator) {
        int end = 0;
        if (t.isOperator("-") && unaryAt(m_tokens, i, from) && i + 1 < to && !isNumber(m_tokens[i + 1])) {
            if (const std::optional<QString> negated = negatedDecimal(i, to, &end)) {
                e.out << *negated;
                i = end;
                return true;
            }
        }
        if (t.isOperator("~") && i + 1 < to) {
            if (const std::optional<QString> complement = tinyintComplement(i, to, &end)) {
                e.out << *complement;
                i = end;
                return true;
            }
        }
        if (t.isOperator("+") && ((i > from && isTextOperand(i - 1)) || (i + 1 < to && isTextOperand(i + 1))))
            e.out << QStringLiteral("||"); // joining texts
        else if (t.isOperator("!<") || t.isOperator("!>"))
            e.out << (t.isOperator("!<") ? QStringLiteral(">=") : QStringLiteral("<="));
        else if (!t.isOperator(";"))
            e.out << t.text;
    } else {
        return false;
    }
    ++i;
    return true;
}

bool QueryTranslator::emitQueryWord(EmitState &e, int &i)
{
    const Token &t = m_tokens[i];
    const int from = e.from;
    const int to = e.to;
    if (!t.isNamePart()) // a token none of the steps before writes
        raise(Messages::notSupported(t.line, t.text));
    if (t.isWord("AT") && i + 2 < to && m_tokens[i + 1].isWord("TIME") && m_tokens[i + 2].isWord("ZONE"))
        raise(Messages::notSupported(t.line, QStringLiteral("AT TIME ZONE")));
    if (t.isWord("OVER") && i > from && m_tokens[i - 1].isOperator(")"))
        notWindowFunction(i); // the window functions took their own OVER clauses
    if (const std::optional<QString> next = nextValueFor(i, to)) {
        e.out << *next;
        return true;
    }
    if (t.isWord("CASE") && i != m_bareCase) {
        if (const std::optional<QString> collated = collatedCase(i, to)) {
            e.out << *collated;
            return true;
        }
    }
    if (t.isWord("CASE")) {
        // Before collatedOperand: a simple CASE whose results convert is written whole.
        if (const std::optional<QString> typed = typedCase(i, to)) {
            e.out << *typed;
            return true;
        }
    }
    if (const std::optional<QString> collated = collatedOperand(i, to)) {
        e.out << *collated;
        return true;
    }
    if ((t.isWord("PIVOT") || t.isWord("UNPIVOT")) && i + 1 < to && m_tokens[i + 1].isOperator("(") &&
        e.sourceStarts.contains(e.depth)) {
        const int sourceStart = e.sourceStarts.value(e.depth);
        const QString source = e.out.mid(sourceStart).join(u' ');
        e.out.erase(e.out.begin() + sourceStart, e.out.end());
        if (t.isWord("PIVOT")) {
            // The pivot's own query reads the source again: what was written for it goes.
            dropBindingsFrom(e.sourceBindings.value(e.depth));
            const PivotQuery &pivot = pivotQuery(e.sourceTokens.value(e.depth), i, to);
            e.out << pivot.sql;
            i = pivot.end;
        } else {
            e.out << unpivotTable(i, to, source, e.sourceTokens.value(e.depth));
        }
        if (SelectScope *scope = e.scope(); scope && !scope->tables.isEmpty())
            scope->tables.last() = QString(); // its columns are the clause's, not the table's
        return true;
    }
    if (t.kind == TokenKind::Word &&
        (t.isWord("FOR") || t.isWord("OPTION") || t.isWord("PIVOT") || t.isWord("UNPIVOT"))) {
        const int at = i;
        unsupportedQueryClause(i, to);
        if (i != at)
            return true;
    }
    // LEFT( and RIGHT( are the string functions, not joins.
    const bool call = i + 1 < to && m_tokens[i + 1].isOperator("(");
    if (isQueryKeyword(t) && !(call && (t.isWord("LEFT") || t.isWord("RIGHT")))) {
        e.out << t.text.toUpper();
        ++i;
        return true;
    }
    if (const std::optional<TypeFilter> filter = objectTypeFilter(m_tokens, i, from, to, e.scopes)) {
        QStringList types;
        for (const char *xtype : filter->property->xtypes) {
            if (xtype)
                types << parameter(QString::fromLatin1(xtype));
        }
        e.out << u'(' + filter->qualifier + QStringLiteral("\"xtype\" IN (") + types.join(QStringLiteral(", ")) +
                     QStringLiteral("))");
        return true;
    }
    return false;
}

void QueryTranslator::emitQuantifiedComparison(EmitState &e, int &i)
{
    // x = ANY (subquery) is x IN (subquery) and x <> ALL (subquery) is x NOT IN (subquery), NULLs
    // included; the other comparisons with ANY, SOME or ALL are written with their value
    // (quantifiedComparison), and one whose value is not read here is not run.
    const Token &quantifier = m_tokens[i];
    const Token &op = m_tokens[i - 1];
    const QString written = e.out.isEmpty() ? QString() : e.out.last();
    if (quantifier.isWord("ALL") ? (op.isOperator("<>") || op.isOperator("!=")) && (written == op.text)
                                 : op.isOperator("=") && written == op.text) {
        e.out.last() = quantifier.isWord("ALL") ? QStringLiteral("NOT IN") : QStringLiteral("IN");
        ++i;
        return;
    }
    raise(Messages::notSupported(quantifier.line, op.text + u' ' + quantifier.upper + QStringLiteral(" (subquery)")));
}

bool QueryTranslator::emitCall(EmitState &e, int &i)
{
    const Token &t = m_tokens[i];
    const int to = e.to;
    const bool call = i + 1 < to && m_tokens[i + 1].isOperator("(");
    // A static member of a CLR type: hierarchyid::GetRoot(), geography::Point(...).
    if (t.kind == TokenKind::Word && i + 1 < to && m_tokens[i + 1].isOperator("::"))
        refuseClrType(t.text, t.line);
    if (const std::optional<QString> percentile = percentileCall(i, to)) {
        e.out << *percentile;
        return true;
    }
    if (isWindowedCall(i, to)) {
        e.out << windowedCall(i, to);
        return true;
    }
    if (call && i + 2 < to && m_tokens[i + 2].isWord("DISTINCT")) {
        if (const std::optional<QString> written = distinctBinaryAggregate(i, to)) {
            e.out << *written;
            return true;
        }
    }
    if (t.kind == TokenKind::Word && call) {
        if (const std::optional<QString> written = builtinCall(i, to)) {
            e.out << *written;
            return true;
        }
    }
    if (t.isWord("CONVERT") && call) {
        e.out << convert(i, to);
        return true;
    }
    if (t.kind == TokenKind::Word && call && i + 2 < to && m_tokens[i + 2].isOperator(")")) {
        if (const std::optional<QVariant> value = sessionFunction(t.text)) {
            m_shared->reusable = false;
            e.out << parameter(*value);
            i += 3;
            return true;
        }
    }
    if ((t.isWord("ROLLUP") || t.isWord("CUBE")) && call)
        raise(Messages::notSupported(t.line, QStringLiteral("GROUP BY ") + t.text.toUpper()));
    if (t.isWord("GROUPING") && i + 2 < to && m_tokens[i + 1].isWord("SETS") && m_tokens[i + 2].isOperator("("))
        raise(Messages::notSupported(t.line, QStringLiteral("GROUP BY GROUPING SETS")));
    if (const int close = collatedTextCall(i, to); close > 0) {
        // The answer keeps the collation of an argument that is a column declared with another.
        QString collation = QStringLiteral("KV_CI");
        for (const auto &[argFrom, argTo] : callArguments(i + 1, close))
            if (const QString own = columnCollation(argFrom, argTo); !own.isEmpty() && collation == u"KV_CI")
                collation = own;
        if (collation == u"KV_CI")
            collation = besideCollation(i, close + 1, collation);
        e.out << u'(' + caseSensitiveCall(builtInCall(t), i, to) + emitRange(i + 1, close + 1, false, nullptr) +
                     QStringLiteral(" COLLATE ") + collation + u')';
        i = close + 1;
        return true;
    }
    if (t.isNamePart() && call && warnsOfNulls(t) && !(i > e.from && m_tokens[i - 1].isWord("AS"))) {
        // Its argument written whole, so that one that may be NULL is noted (nullCheckedArgument).
        const int close = closingParenthesis(i + 1, to);
        int argument = i + 2;
        if (argument < close && (m_tokens[argument].isWord("DISTINCT") || m_tokens[argument].isWord("ALL")))
            ++argument;
        if (argument < close && !(close - argument == 1 && m_tokens[argument].isOperator("*"))) {
            e.out << builtInCall(t) + u'(' + (argument > i + 2 ? m_tokens[i + 2].text.toUpper() + u' ' : QString()) +
                         emitRange(argument, close, false, nullptr) + u')';
            i = close + 1;
            return true;
        }
    }
    if (t.isNamePart() && call) {
        // CAST(x AS nvarchar(10)): a type with its length, not a call.
        const bool type = t.kind == TokenKind::Word && i > e.from && m_tokens[i - 1].isWord("AS");
        e.out << (type ? t.text.toUpper() : caseSensitiveCall(builtInCall(t), i, to));
        ++i;
        return true;
    }
    if (t.kind == TokenKind::Word) {
        const QString value = niladic(t.text);
        if (!value.isEmpty()) {
            e.out << value;
            ++i;
            return true;
        }
    }
    return false;
}

void QueryTranslator::emitName(EmitState &e, int &i)
{
    const Token &t = m_tokens[i];
    const int to = e.to;
    refuseXmlComparison(i, to);
    QStringList parts;
    qualifiedName(i, to, &parts);
    refuseXmlNodeColumn(parts, i, to);
    if (parts.size() > 1 && i < to && m_tokens[i].isOperator("(")) {
        e.out << userFunction(parts, t.line);
        if (const std::optional<QString> arguments = userFunctionArguments(i, to, e.out.last(), t.line))
            e.out.last() += *arguments;
        return;
    }
    // A name alone before "=" after SET or a comma is the column an UPDATE assigns (or an item's
    // name), never a column of an APPLY source.
    const bool assigned = parts.size() == 1 && i > 1 && i < m_tokens.size() && m_tokens[i].isOperator("=") &&
                          (m_tokens[i - 2].isWord("SET") || m_tokens[i - 2].isOperator(","));
    const bool own = parts.size() == 1 && !m_shared->applyColumns.isEmpty() &&
                     (!applySeenFrom(m_tokens, i - 1) ||
                      boundInOwnQuery(m_tokens, i - 1, parts[0], [this](int select) { return fromClause(select); },
                                      m_context.catalogue(), m_shared->applyColumns));
    std::optional<QString> applied = assigned || own ? std::nullopt : applyColumn(parts);
    if (applied && parts.size() == 1)
        applied = applyColumnInScope(parts[0], i - 1);
    if (const std::optional<QString> column = applied) {
        e.out << *column;
        return;
    }
    if (const std::optional<QString> column = besideApplyColumn(parts, i - 1)) {
        e.out << *column;
        return;
    }
    if (const auto elsewhere = m_shared->columnsReadElsewhere.constFind(parts[0].toLower());
        parts.size() == 2 && elsewhere != m_shared->columnsReadElsewhere.constEnd() &&
        elsewhere->first.contains(parts[1].toLower())) {
        e.out << elsewhere->second + u'.' + sqliteIdentifier(parts[1]);
        return;
    }
    if (parts.size() == 1 && m_shared->applyColumns.contains(parts[0].toLower()) && i + 1 < to &&
        m_tokens[i].isOperator(".") && m_tokens[i + 1].isOperator("*")) {
        // alias.* of an APPLY source: each of its columns under its name.
        QStringList columns;
        for (const QString &c : m_shared->applyColumns.value(parts[0].toLower()))
            columns << *applyColumn({parts[0], c}) + QStringLiteral(" AS ") + sqliteIdentifier(c);
        e.out << columns.join(QStringLiteral(", "));
        i += 2;
        return;
    }
    // schema.table.column and schema.table.*: a table is known by its name without the schema in
    // the query written here, and a schema the database does not have leaves a name no table answers.
    const bool star = i + 1 < to && m_tokens[i].isOperator(".") && m_tokens[i + 1].isOperator("*");
    if (parts.size() == (star ? 2 : 3) && schemaIdIn(m_context.db(), QStringLiteral("main"), parts[0]))
        parts.removeFirst();
    QStringList quoted;
    for (const QString &p : parts)
        quoted << sqliteIdentifier(p);
    if (i < to && m_tokens[i].isOperator(".") && i + 1 < to && m_tokens[i + 1].isOperator("*")) {
        quoted << QStringLiteral("*");
        i += 2;
    }
    e.out << quoted.join(u'.');
}

} // namespace localdb
