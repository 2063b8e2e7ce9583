// The scalar built-ins whose calls QueryTranslator writes with what it knows of their arguments'
// declared types (DATALENGTH, HASHBYTES, POWER, DEGREES, RADIANS, SIGN) or of the session (RAND,
// SCOPE_IDENTITY).

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/SessionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/query/FunctionCall.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/RowVersion.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QRegularExpression>
#include <QtEndian>

namespace localdb {

namespace {

// FORMAT formats a number or a date or time. A text, a binary or a uniqueidentifier argument is
// refused before the statement runs, as on the server (8116); a bit or a sql_variant, whose answer
// is not one to confirm, as not supported. Nothing for the other types or an unknown one.
void checkFormattedValue(const Token &call, const std::optional<ResolvedType> &type)
{
    if (!type || !type->type)
        return;
    const SqlType &t = *type->type;
    const bool refused = SqlTypes::isText(t.column) || t.column == ColumnType::Binary ||
                         t.column == ColumnType::VarBinary || t.column == ColumnType::Image ||
                         t.column == ColumnType::UniqueIdentifier;
    if (refused) {
        const QString name = t.xusertype == 256 ? QStringLiteral("nvarchar") : QString::fromLatin1(t.name);
        raise(Messages::error(8116, 16, call.line,
                              QStringLiteral("Argument data type %1 is invalid for argument 1 of format function.").arg(name)));
    }
    if (t.column == ColumnType::Bit || t.column == ColumnType::SqlVariant)
        raise(Messages::notSupported(call.line, QStringLiteral("FORMAT of a value of type ") + QString::fromLatin1(t.name)));
}

const SqlType &typeNamed(const char *name)
{
    return *SqlTypes::find(QString::fromLatin1(name));
}

// SQL_VARIANT_PROPERTY of a value of this type for BaseType, Precision, Scale or MaxLength: what
// the value converted to sql_variant keeps. Nothing for the types a sql_variant cannot hold, for a
// sql_variant itself, whose base type the engine does not keep, and for TotalBytes and Collation.
std::optional<QVariant> variantProperty(const ResolvedType &t, const QString &property)
{
    const QString name = QString::fromLatin1(t.type->name);
    const ColumnType c = t.type->column;
    if (c == ColumnType::SqlVariant || c == ColumnType::Text || c == ColumnType::NText || c == ColumnType::Image ||
        t.type->xtype == 189 || t.type->xtype == 241 || t.length < 0)
        return std::nullopt;
    if (property == QLatin1String("BASETYPE"))
        return t.type->xtype == 231 ? QStringLiteral("nvarchar") : name;
    // Left untold: a decimal's MaxLength. The date and time types tell the digits they show and
    // their fractional seconds, as their declared types keep them (datetime2(7): 27 and 7).
    if (property == QLatin1String("MAXLENGTH") && c != ColumnType::Decimal)
        return t.length;
    const bool known = property == QLatin1String("PRECISION") || property == QLatin1String("SCALE");
    if (!known)
        return std::nullopt;
    return property == QLatin1String("SCALE") ? t.xscale : t.xprec;
}

// Whether tokens [from, to) are an arithmetic expression at their top: a binary + - * / or %
// outside any parentheses or CASE.
bool isArithmetic(const QList<Token> &tokens, int from, int to)
{
    int depth = 0;
    for (int k = from; k < to; ++k) {
        const Token &t = tokens[k];
        if (t.isOperator("(") || t.isWord("CASE"))
            ++depth;
        else if (t.isOperator(")") || t.isWord("END"))
            --depth;
        else if (depth == 0 && k > from &&
                 (t.isOperator("+") || t.isOperator("-") || t.isOperator("*") || t.isOperator("/") ||
                  t.isOperator("%")) &&
                 (tokens[k - 1].kind != TokenKind::Operator || tokens[k - 1].isOperator(")")))
            return true;
    }
    return false;
}

// SQL_VARIANT_PROPERTY(value, 'property') for a constant property, the value of the given type. A
// decimal's base type is decimal or numeric as declared and numeric for a constant or the result
// of arithmetic: told only for these, and a column or variable read as it is.
std::optional<QVariant> variantProperty(const QList<Token> &tokens, const QList<std::pair<int, int>> &args,
                                        const std::optional<ResolvedType> &type)
{
    const auto [from, to] = args[0];
    if (!type || args[1].second - args[1].first != 1 || !isString(tokens[args[1].first]))
        return std::nullopt;
    const QString property = tokens[args[1].first].value().toUpper();
    const bool decimal = type->type->column == ColumnType::Decimal && type->type->xtype != 60 && type->type->xtype != 122;
    if (!decimal || property != QLatin1String("BASETYPE"))
        return variantProperty(*type, property);
    const bool constant = tokens[from].kind == TokenKind::Decimal || tokens[from].kind == TokenKind::Integer;
    if ((to - from == 1 && constant) || isArithmetic(tokens, from, to))
        return QStringLiteral("numeric");
    const bool column = (to - from == 1 && tokens[from].kind != TokenKind::Integer) ||
                        (to - from == 3 && tokens[from + 1].isOperator("."));
    return column ? variantProperty(*type, property) : std::nullopt;
}

// The bytes a value of a type of fixed size takes; 0 for the types whose values vary in size.
int fixedSize(const ResolvedType &t)
{
    switch (t.type->column) {
    case ColumnType::Decimal:
        if (t.type->xtype == 60 || t.type->xtype == 122) // money, smallmoney
            return t.type->length;
        return t.xprec <= 9 ? 5 : t.xprec <= 19 ? 9 : t.xprec <= 28 ? 13 : 17;
    case ColumnType::Money:
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
    case ColumnType::Bit:
    case ColumnType::Float:
    case ColumnType::Real:
    case ColumnType::SmallDateTime:
    case ColumnType::UniqueIdentifier:
        return t.type->length;
    case ColumnType::DateTime:
        // time, datetime2 and datetimeoffset take 3 to 5 bytes for the time of day by their digits
        if ((t.type->xtype == 41 || t.type->xtype == 42 || t.type->xtype == 43) && t.length > 0)
            return t.length;
        return t.type->length;
    case ColumnType::Char:
    case ColumnType::NChar:
    case ColumnType::Binary:
        return t.type->variable && t.length > 0 ? t.length : 0;
    default:
        return 0;
    }
}

// Text of two bytes a character: nchar, nvarchar, ntext (and sysname).
bool isWideText(const ResolvedType &t)
{
    const ColumnType c = t.type->column;
    return c == ColumnType::NChar || c == ColumnType::NVarChar || c == ColumnType::NText;
}

} // namespace

QString QueryTranslator::moneyConstant(const Token &t)
{
    // The number goes as text, so that no double stands between its digits and the four decimals.
    return castToNumber(parameter(tsql::moneyNumber(t.text)), *literalType(t), QStringLiteral("numeric"));
}

std::optional<ResolvedType> QueryTranslator::literalType(const Token &t) const
{
    switch (t.kind) {
    case TokenKind::String:
        return SqlTypes::resolve(typeNamed("varchar"), {int(qMax<qsizetype>(1, t.value().size()))});
    case TokenKind::NString:
        return SqlTypes::resolve(typeNamed("nvarchar"), {int(qMax<qsizetype>(1, t.value().size()))});
    case TokenKind::Integer: {
        bool ok = false;
        const qint64 v = t.text.toLongLong(&ok);
        if (ok && v <= 2147483647) {
            ResolvedType type = SqlTypes::resolve(typeNamed("int"), {});
            type.xprec = int(qMax<qsizetype>(1, t.text.size())); // its digits, for decimal arithmetic
            return type;
        }
        return SqlTypes::resolve(typeNamed("decimal"), {int(t.text.size()), 0});
    }
    case TokenKind::Decimal: {
        // 0.1 is numeric(1, 1), 12.50 numeric(4, 2): leading zeros are no digits of it.
        const qsizetype dot = t.text.indexOf(u'.');
        const int scale = dot < 0 ? 0 : int(t.text.size() - dot - 1);
        QString whole = dot < 0 ? t.text : t.text.left(dot);
        while (whole.startsWith(u'0'))
            whole.remove(0, 1);
        return SqlTypes::resolve(typeNamed("decimal"), {qMin(38, qMax(1, int(whole.size()) + scale)), scale});
    }
    case TokenKind::Float:
        return SqlTypes::resolve(typeNamed("float"), {});
    case TokenKind::Money:
        return SqlTypes::resolve(typeNamed("money"), {});
    case TokenKind::Binary:
        return SqlTypes::resolve(typeNamed("varbinary"), {int(qMax<qsizetype>(1, (t.text.size() - 2 + 1) / 2))});
    default:
        return std::nullopt;
    }
}

namespace {

// A word that begins a clause or a statement, or joins tables: no table's name or alias.
bool isClauseWord(const Token &t)
{
    for (const char *w :
         {"WHERE",   "GROUP",  "ORDER", "HAVING", "ON",    "UNION", "EXCEPT", "INTERSECT", "JOIN",    "INNER",
          "LEFT",    "RIGHT",  "FULL",  "CROSS",  "OUTER", "WITH",  "OPTION", "FOR",       "SELECT",  "INSERT",
          "UPDATE",  "DELETE", "SET",   "IF",     "ELSE",  "BEGIN", "END",    "RETURN",    "DECLARE", "EXEC",
          "EXECUTE", "PRINT",  "WHILE", "AS",     "APPLY", "PIVOT", "UNPIVOT"})
        if (t.isWord(w))
            return true;
    return false;
}

} // namespace

// The SELECT (or UPDATE, DELETE) that holds token at: back to the nearest one at at's level or
// an outer one. -1 when another statement comes first: the token is in none of these.
int statementAround(const QList<Token> &tokens, int at)
{
    for (int k = at - 1, depth = 0; k >= 0; --k) {
        const Token &t = tokens[k];
        if (t.isOperator(")"))
            ++depth;
        else if (t.isOperator("(") && depth > 0)
            --depth;
        else if (depth == 0 && (t.isWord("SELECT") || t.isWord("UPDATE") || t.isWord("DELETE")))
            return k;
        else if (depth == 0 && (t.isOperator(";") || t.isWord("DECLARE") || t.isWord("PRINT") || t.isWord("IF") ||
                                t.isWord("WHILE") || t.isWord("RETURN") || t.isWord("EXEC") || t.isWord("EXECUTE")))
            return -1;
    }
    return -1;
}

namespace {

// Whether a table follows token t, the k-th of the statement that begins at select: the statement's
// target (DELETE FROM t: FROM names it next), or a source after FROM, JOIN or a FROM list's comma.
// inFrom follows whether k is in a FROM list.
bool tableFollows(const Token &t, int k, int select, bool &inFrom)
{
    if (k == select && (t.isWord("UPDATE") || t.isWord("DELETE")))
        return true;
    if (t.isWord("FROM") || t.isWord("JOIN")) {
        inFrom = true;
        return true;
    }
    if (inFrom && t.isOperator(","))
        return true;
    if (t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER") || t.isWord("HAVING") || t.isWord("ON"))
        inFrom = false;
    return false;
}

// name [. name ...] [AS] [alias] at n: the name's parts as written and the alias. false for a
// function's rows (name(...)), whose columns are unknown here.
bool readTableName(const QList<Token> &tokens, int n, QStringList &parts, QString &alias)
{
    const int end = int(tokens.size());
    parts << tokens[n].value();
    ++n;
    while (n + 1 < end && tokens[n].isOperator(".") && (tokens[n + 1].isNamePart() || tokens[n + 1].isOperator("."))) {
        if (tokens[n + 1].isOperator(".")) {
            parts << QString();
            ++n;
            continue;
        }
        parts << tokens[n + 1].value();
        n += 2;
    }
    if (n < end && tokens[n].isOperator("("))
        return false;
    if (n < end && tokens[n].isWord("AS"))
        ++n;
    if (n < end && tokens[n].isNamePart() && !isClauseWord(tokens[n]) && !isVariable(tokens[n]))
        alias = tokens[n].value();
    return true;
}

// Whether token at stands in a row of a VALUES list ((VALUES (a), (b)) AS x(v)): a row sees the
// queries around its derived table, never that table's own columns.
bool inValuesRow(const QList<Token> &tokens, int at)
{
    int k = at - 1;
    for (int depth = 0; k >= 0; --k) {
        depth += tokens[k].isOperator(")") ? 1 : tokens[k].isOperator("(") ? -1 : 0;
        if (depth < 0)
            break;
    }
    // Back over the rows before this one to the VALUES that begins the list.
    for (--k; k >= 0 && tokens[k].isOperator(","); --k) {
        if (k == 0 || !tokens[k - 1].isOperator(")"))
            return false;
        for (int depth = 0; --k >= 0;) {
            depth += tokens[k].isOperator(")") ? 1 : tokens[k].isOperator("(") ? -1 : 0;
            if (depth == 0)
                break;
        }
    }
    return k >= 0 && tokens[k].isWord("VALUES");
}

} // namespace

QList<QueryTranslator::ScopeTable> QueryTranslator::tablesAround(int at, bool *complete)
{
    if (complete)
        *complete = true;
    auto incomplete = [&] {
        if (complete)
            *complete = false;
    };
    QList<ScopeTable> tables;
    const int select = statementAround(m_tokens, at);
    if (select < 0)
        return tables;
    const int end = int(m_tokens.size());
    bool inFrom = false;
    for (int k = select, depth = 0; k < end; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("(")) {
            ++depth;
            continue;
        }
        if (t.isOperator(")")) {
            if (--depth < 0)
                break;
            continue;
        }
        if (depth > 0)
            continue;
        if (t.isOperator(";") || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") ||
            (k > select + 1 && (t.isWord("SELECT") || t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") ||
                                t.isWord("IF") || t.isWord("WHILE") || t.isWord("RETURN"))))
            break;
        if (!tableFollows(t, k, select, inFrom) || k + 1 >= end)
            continue;
        int n = k + 1;
        // UPDATE TOP (n) [PERCENT] t, DELETE TOP (n) t: the target follows the row limit.
        if (k == select && m_tokens[n].isWord("TOP") && n + 1 < end && m_tokens[n + 1].isOperator("(")) {
            n = closingParenthesis(n + 1, end) + 1;
            if (n <= 0 || n >= end)
                continue;
            if (m_tokens[n].isWord("PERCENT"))
                ++n;
            if (n >= end || m_tokens[n].isWord("FROM"))
                continue; // DELETE TOP (n) FROM t: FROM names it
            k = n - 1;
        }
        const Token &first = m_tokens[n];
        if (!(first.isNamePart() || first.kind == TokenKind::Variable) || isClauseWord(first)) {
            if (!(k == select && first.isWord("FROM")))
                incomplete(); // a derived table
            continue;
        }
        ScopeTable table;
        if (readTableName(m_tokens, n, table.parts, table.alias))
            table.sqliteName = scopeTableName(table.parts, isVariable(first), first.line);
        if (table.sqliteName.isEmpty())
            incomplete();
        else
            tables << table;
    }
    return tables;
}

QList<QueryTranslator::NamedColumn> QueryTranslator::tableColumns(const QString &sqliteName, const QString &column)
{
    // One statement per kind of table: a null column lists them all, in their order.
    const qsizetype dot = sqliteName.indexOf(u'.');
    QString name = sqliteName.mid(dot + 1);
    if (name.startsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    const QVariant only = column.isNull() ? QVariant() : QVariant(column);
    QList<NamedColumn> columns;
    try {
        if (sqliteName.startsWith(QLatin1String("main.t_"))) {
            // A user table's columns are in the catalogue, with the precision of their decimals.
            auto q = m_context.db().cached(QStringLiteral("SELECT CASE WHEN xusertype >= 257 THEN xtype ELSE xusertype END, length, "
                                                           "xprec, xscale, name FROM syscolumns WHERE id = ?1 AND "
                                                           "(?2 IS NULL OR name = ?2 COLLATE NOCASE) ORDER BY colid"));
            q.bind(1, name.mid(2).toLongLong()).bind(2, only);
            while (q.step()) {
                const SqlType *type = SqlTypes::findByUserType(int(q.integer(0)));
                columns << NamedColumn{q.text(4), type ? std::optional<ResolvedType>(ResolvedType{
                                                             type, int(q.integer(1)), int(q.integer(2)), int(q.integer(3))})
                                                       : std::nullopt};
            }
            return columns;
        }
        auto q = m_context.db().cached(QStringLiteral("SELECT type, name FROM pragma_table_xinfo(?1, ?2) WHERE (?3 IS NULL "
                                                       "OR name = ?3 COLLATE NOCASE) AND hidden IN (0, 2, 3) ORDER BY cid"));
        q.bind(1, name).bind(2, sqliteName.left(dot)).bind(3, only);
        while (q.step()) {
            QString decl = q.text(0);
            if (decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) // an identity column
                decl = QStringLiteral("int");
            columns << NamedColumn{q.text(1), SqlTypes::fromDeclared(decl)};
        }
    } catch (const std::exception &) {
        return {};
    }
    return columns;
}

QueryTranslator::TableColumn QueryTranslator::tableColumn(const QString &sqliteName, const QString &column)
{
    const QList<NamedColumn> found = column.isEmpty() ? QList<NamedColumn>() : tableColumns(sqliteName, column);
    return found.isEmpty() ? TableColumn{} : TableColumn{true, found.first().type};
}

QString QueryTranslator::scopeTableName(const QStringList &parts, bool variable, int line)
{
    const QString name = parts.last();
    try {
        if (variable)
            return m_variables ? m_variables->table(name) : QString();
        if (parts.size() == 1 && m_shared->commonTables.contains(name.toLower()))
            return QString();
        if (parts.size() == 1 && m_context.commonTableStandIns.contains(name.toLower()))
            return m_context.commonTableStandIns.value(name.toLower()); // its rows, taken before the statement
        if (TempTables::isTemporary(name))
            return TempTables::exists(m_context, name, line) ? TempTables::sqliteName(m_context, name, line)
                                                             : QString();
        if (parts.size() <= 2 || parts[0].isEmpty() ||
            parts[0].compare(m_context.database(), Qt::CaseInsensitive) == 0) {
            QStringList resolved = parts;
            if (resolved.size() == 3)
                resolved.removeFirst();
            const auto object = m_context.catalogue().resolve(resolved);
            if (object && object->xtype.trimmed() == QLatin1String("U"))
                return QStringLiteral("main.t_%1").arg(object->id);
        }
    } catch (const ServerError &) {
        // A name that does not resolve here: its columns are not known either.
    }
    return QString();
}

std::optional<ResolvedType> QueryTranslator::columnType(int from, int to)
{
    // [[database.]owner.][table.]column
    QStringList parts;
    for (int k = from; k < to; ++k) {
        if ((k - from) % 2 == 0) {
            if (!m_tokens[k].isNamePart())
                return std::nullopt;
            parts << m_tokens[k].value();
        } else if (!m_tokens[k].isOperator(".")) {
            return std::nullopt;
        }
    }
    if (parts.isEmpty() || (to - from) % 2 == 0)
        return std::nullopt;
    const QString column = parts.takeLast();
    const QString qualifier = parts.isEmpty() ? QString() : parts.last();
    std::optional<ResolvedType> found;
    int matches = 0;
    for (const ScopeTable &table : tablesAround(from)) {
        if (!qualifier.isEmpty() &&
            !(table.alias.isEmpty() ? table.parts.last().compare(qualifier, Qt::CaseInsensitive) == 0
                                    : table.alias.compare(qualifier, Qt::CaseInsensitive) == 0))
            continue;
        const TableColumn c = tableColumn(table.sqliteName, column);
        if (!c.exists)
            continue;
        // A name several tables have (INSERT t SELECT c FROM t) is typed where they agree.
        const bool same = c.type && found && c.type->type == found->type && c.type->length == found->length &&
                          c.type->xprec == found->xprec && c.type->xscale == found->xscale;
        if (matches == 0 || !same)
            found = matches == 0 ? c.type : std::nullopt;
        ++matches;
    }
    if (matches == 0) {
        const std::optional<ResolvedType> derived = derivedColumnType(from, to);
        return derived ? derived : outerColumnType(qualifier, column, from);
    }
    return found;
}

std::optional<ResolvedType> QueryTranslator::outerColumnType(const QString &qualifier, const QString &column, int at)
{
    // A correlated subquery's or APPLY's reference to a table of a query around it. A name without
    // a qualifier is the nearest query's that has it, in one table only; a query with a derived
    // table (whose columns are not listed here) on the way may have it too, and nothing is told.
    bool complete = true;
    if (qualifier.isEmpty()) {
        tablesAround(at, &complete);
        if (!complete && !inValuesRow(m_tokens, at))
            return std::nullopt;
    }
    for (int select = statementAround(m_tokens, at); select > 0; select = statementAround(m_tokens, select)) {
        std::optional<ResolvedType> found;
        int matches = 0;
        for (const ScopeTable &table : tablesAround(select, &complete)) {
            const QString &name = table.alias.isEmpty() ? table.parts.last() : table.alias;
            if (!qualifier.isEmpty() && name.compare(qualifier, Qt::CaseInsensitive) != 0)
                continue;
            const TableColumn c = tableColumn(table.sqliteName, column);
            if (!qualifier.isEmpty())
                return c.exists ? c.type : std::nullopt;
            found = c.exists ? c.type : found;
            matches += c.exists ? 1 : 0;
        }
        if (matches > 0 || (qualifier.isEmpty() && !complete))
            return matches == 1 ? found : std::nullopt;
    }
    return std::nullopt;
}

std::optional<ResolvedType> QueryTranslator::userFunctionType(int from, int to)
{
    QStringList parts;
    int k = from;
    for (; k < to && m_tokens[k].isNamePart(); k += 2) {
        parts << m_tokens[k].value();
        if (k + 1 >= to || !m_tokens[k + 1].isOperator("."))
            break;
    }
    ++k;
    // A one-part name is a built-in; the owner is named for a user's function.
    if (parts.size() < 2 || k >= to || !m_tokens[k].isOperator("(") || closingParenthesis(k, to) != to - 1)
        return std::nullopt;
    const auto object = m_context.catalogue().resolve(parts);
    if (!object || object->xtype != QLatin1String("FN"))
        return std::nullopt;
    const FunctionCall::Declaration declaration = FunctionCall::declaration(m_context, object->id);
    if (declaration.header.returnColumns.isEmpty())
        return std::nullopt;
    return declaration.header.returnColumns.first().type;
}

std::optional<ResolvedType> QueryTranslator::systemVariableType(const Token &t)
{
    // The counters and states the server keeps as integers: compared with a text, the text
    // converts to their type.
    if (t.kind != TokenKind::SystemVariable)
        return std::nullopt;
    static const QSet<QString> integers = wordSet(QStringLiteral(
        "@@ROWCOUNT @@TRANCOUNT @@ERROR @@NESTLEVEL @@FETCH_STATUS @@CURSOR_ROWS @@PROCID @@LOCK_TIMEOUT @@OPTIONS"));
    const QString name = t.text.toUpper();
    if (integers.contains(name))
        return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("int")), {});
    if (name == QLatin1String("@@SPID"))
        return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("smallint")), {});
    if (name == QLatin1String("@@DATEFIRST"))
        return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("tinyint")), {});
    return std::nullopt;
}

std::optional<ResolvedType> QueryTranslator::staticType(int from, int to)
{
    while (to - from >= 2 && m_tokens[from].isOperator("(") && closingParenthesis(from, to) == to - 1) {
        ++from;
        --to;
    }
    if (to - from == 1) {
        const Token &t = m_tokens[from];
        if (const auto system = systemVariableType(t))
            return system;
        if (isVariable(t)) {
            const Variable *v = m_variables ? m_variables->find(t.text) : nullptr;
            return v ? std::optional<ResolvedType>(v->type) : std::nullopt;
        }
        if (const auto literal = literalType(t))
            return literal;
    }
    if (to - from == 2 && m_tokens[from].isOperator("-") && isNumber(m_tokens[from + 1]))
        return literalType(m_tokens[from + 1]);
    // CAST(x AS type), TRY_CAST(x AS type), CONVERT(type, ...), TRY_CONVERT(type, ...), and
    // PARSE(x AS type [USING culture]) and TRY_PARSE
    if (to - from >= 4 && m_tokens[from + 1].isOperator("(") && closingParenthesis(from + 1, to) == to - 1) {
        const Token &word = m_tokens[from];
        int k = -1;
        if (word.isWord("CAST") || word.isWord("TRY_CAST") || word.isWord("PARSE") || word.isWord("TRY_PARSE")) {
            for (int a = to - 2, depth = 0; a > from + 1; --a) {
                if (m_tokens[a].isOperator(")"))
                    ++depth;
                else if (m_tokens[a].isOperator("("))
                    --depth;
                else if (depth == 0 && m_tokens[a].isWord("AS")) {
                    k = a + 1;
                    break;
                }
            }
        } else if (word.isWord("CONVERT") || word.isWord("TRY_CONVERT")) {
            k = from + 2;
        }
        if (k > 0 && k < to && m_tokens[k].isNamePart()) {
            if (const SqlType *type = SqlTypes::find(m_tokens[k].value())) {
                QList<int> args;
                if (k + 1 < to && m_tokens[k + 1].isOperator("(")) {
                    for (int a = k + 2; a < to && !m_tokens[a].isOperator(")"); ++a) {
                        if (m_tokens[a].isWord("MAX"))
                            args << -1;
                        else if (m_tokens[a].kind == TokenKind::Integer)
                            args << m_tokens[a].text.toInt();
                    }
                } else if (type->variable) {
                    args << 30; // CAST(x AS varchar): 30 characters
                }
                return SqlTypes::resolve(*type, args);
            }
        }
        return std::nullopt;
    }
    return columnType(from, to);
}

int QueryTranslator::dataLengthSize(int from, int to)
{
    if (const auto type = staticType(from, to)) {
        if (const int size = fixedSize(*type))
            return size;
        if (SqlTypes::isText(type->type->column))
            return isWideText(*type) ? -2 : -1;
        return 0;
    }
    // A date the date arithmetic types by its form (CURRENT_TIMESTAMP, DATEADD(...)).
    if (const QString date = dateTypeHint(from, to); !date.isEmpty() && date != QLatin1String("string")) {
        if (const auto type = typeOfWritten(date); type && fixedSize(*type))
            return fixedSize(*type);
    }
    // A built-in whose type is known (SPACE, CHAR, STR ... are varchar; NEWID a uniqueidentifier).
    if (const auto type = typeOf(from, to); type && type->type) {
        if (const int size = fixedSize(*type))
            return size;
        if (SqlTypes::isText(type->type->column))
            return isWideText(*type) ? -2 : -1;
    }
    // An expression: its text is nvarchar when any text in it is (nvarchar outranks varchar),
    // varchar when every text in it is.
    bool narrow = false;
    for (int k = from; k < to; ++k) {
        const Token &t = m_tokens[k];
        std::optional<ResolvedType> type;
        if (isString(t) || isVariable(t)) {
            type = staticType(k, k + 1);
        } else if (t.isNamePart() && !(k + 1 < to && m_tokens[k + 1].isOperator("(")) &&
                   !(k > from && m_tokens[k - 1].isOperator("."))) {
            int end = k + 1;
            while (end + 1 < to && m_tokens[end].isOperator(".") && m_tokens[end + 1].isNamePart())
                end += 2;
            type = columnType(k, end);
        }
        if (type && SqlTypes::isText(type->type->column)) {
            if (isWideText(*type))
                return -2;
            narrow = true;
        }
    }
    return narrow ? -1 : 0;
}

QString QueryTranslator::hashedLayout(int from, int to)
{
    if (to - from == 1 && m_tokens[from].isWord("NULL"))
        return QStringLiteral("'binary', 0");
    const std::optional<ResolvedType> type = typeOf(from, to);
    const std::optional<ColumnType> column = type && type->type ? std::optional(type->type->column) : std::nullopt;
    if (column == ColumnType::Char || column == ColumnType::VarChar)
        return QStringLiteral("'varchar', %1").arg(column == ColumnType::Char ? type->length : 0);
    if (column == ColumnType::NChar || column == ColumnType::NVarChar)
        return QStringLiteral("'nvarchar', %1").arg(column == ColumnType::NChar ? type->length / 2 : 0);
    if (column == ColumnType::Binary || column == ColumnType::VarBinary)
        return QStringLiteral("'binary', %1").arg(column == ColumnType::Binary ? type->length : 0);
    const QString what = column ? QStringLiteral("a value of type ") + QString::fromLatin1(type->type->name)
                                : QStringLiteral("a value of unknown type");
    raise(Messages::notSupported(m_tokens[from].line, QStringLiteral("HASHBYTES of ") + what));
}

QString QueryTranslator::numericKind(int from, int to)
{
    const auto type = staticType(from, to);
    if (!type)
        return {};
    switch (type->type->column) {
    case ColumnType::Int:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
        return QStringLiteral("int");
    case ColumnType::BigInt:
        return QStringLiteral("bigint");
    case ColumnType::Money:
        return QStringLiteral("money");
    case ColumnType::Decimal:
        if (type->type->xtype == 60 || type->type->xtype == 122)
            return QStringLiteral("money");
        return QStringLiteral("decimal %1").arg(type->xscale);
    default:
        return QStringLiteral("float");
    }
}

namespace {

// MIN_ACTIVE_ROWVERSION(), called at word.
QByteArray minActiveRowVersion(ExecutionContext &context, const Token &word)
{
    // Outside a transaction no version is active but the ones the running statement writes, the
    // first of which follows the database's last: the value is @@DBTS + 1 all through the
    // statement. Inside one it is the first version the transaction wrote, which is not kept.
    if (context.tranCount > 0)
        raise(Messages::notSupported(word.line, QStringLiteral("MIN_ACTIVE_ROWVERSION inside a transaction")));
    QByteArray bytes = lastRowVersion(context.db());
    qToBigEndian(qFromBigEndian<qint64>(bytes.constData()) + 1, bytes.data());
    return bytes;
}

} // namespace

std::optional<QString> QueryTranslator::scalarCall(int &i, int to)
{
    const Token &word = m_tokens[i];
    if (word.kind != TokenKind::Word || i + 1 >= to || !m_tokens[i + 1].isOperator("("))
        return std::nullopt;
    const QString name = word.text.toUpper();
    if (name == QLatin1String("FORMAT")) {
        const QList<std::pair<int, int>> args = scalarArguments(i + 1, closingParenthesis(i + 1, to));
        if (!args.isEmpty())
            checkFormattedValue(word, expressionType(args[0].first, args[0].second));
        return std::nullopt;
    }
    if (name == QLatin1String("SESSION_CONTEXT")) {
        // The key is a sysname: one of varchar, which the server may not take, is not answered.
        const QList<std::pair<int, int>> args = scalarArguments(i + 1, closingParenthesis(i + 1, to));
        if (args.size() != 1)
            raise(Messages::error(174, 15, word.line,
                                  QStringLiteral("The session_context function requires 1 argument(s).")));
        const auto type = expressionType(args[0].first, args[0].second);
        if (type && type->type && (type->type->column == ColumnType::Char || type->type->column == ColumnType::VarChar))
            raise(Messages::notSupported(word.line, QStringLiteral("SESSION_CONTEXT of a varchar key")));
        return std::nullopt;
    }
    static const QSet<QString> handled = {
        QStringLiteral("RAND"),  QStringLiteral("SCOPE_IDENTITY"), QStringLiteral("DATALENGTH"),
        QStringLiteral("POWER"), QStringLiteral("DEGREES"),        QStringLiteral("RADIANS"),
        QStringLiteral("SIGN"),  QStringLiteral("CHECKSUM"),       QStringLiteral("BINARY_CHECKSUM"),
        QStringLiteral("TRIGGER_NESTLEVEL"), QStringLiteral("HASHBYTES"), QStringLiteral("SQL_VARIANT_PROPERTY"),
        QStringLiteral("MIN_ACTIVE_ROWVERSION"), QStringLiteral("CONTEXT_INFO")};
    if (!handled.contains(name))
        return std::nullopt;
    const int close = closingParenthesis(i + 1, to);
    const QList<std::pair<int, int>> args = scalarArguments(i + 1, close);
    auto sql = [&](int a) { return emitRange(args[a].first, args[a].second, false, nullptr); };
    QString call;
    if (name == QLatin1String("RAND")) {
        // RAND() is read once per statement, as the server evaluates it once per query.
        if (args.isEmpty()) {
            m_shared->reusable = false;
            call = parameter(m_context.nextRandom());
        } else {
            call = QStringLiteral("kv_rand(") + sql(0) + u')';
        }
    } else if (name == QLatin1String("SCOPE_IDENTITY")) {
        m_shared->reusable = false;
        call = parameter(m_context.scopeIdentity ? *m_context.scopeIdentity : QVariant());
    } else if (name == QLatin1String("CONTEXT_INFO")) {
        if (!args.isEmpty())
            raise(Messages::error(174, 15, word.line, QStringLiteral("The context_info function requires 0 argument(s).")));
        // No statement sets it while a query runs: read once per statement.
        m_shared->reusable = false;
        call = parameter(SessionContext::contextInfo(m_context));
    } else if (name == QLatin1String("MIN_ACTIVE_ROWVERSION")) {
        m_shared->reusable = false;
        call = parameter(minActiveRowVersion(m_context, word));
    } else if (name == QLatin1String("TRIGGER_NESTLEVEL")) {
        // The triggers running inside each other, this one included.
        m_shared->reusable = false;
        call = args.isEmpty() ? parameter(qint64(m_context.runningTriggers.size())) : triggerNestLevel(word, args);
    } else if (name == QLatin1String("DATALENGTH")) {
        call = QStringLiteral("kv_datalength(%1, %2)").arg(sql(0)).arg(dataLengthSize(args[0].first, args[0].second));
    } else if (name == QLatin1String("SQL_VARIANT_PROPERTY")) {
        const auto value = args.size() == 2 ? variantProperty(m_tokens, args, expressionType(args[0].first, args[0].second))
                                            : std::nullopt;
        if (!value)
            raise(Messages::notSupported(word.line, QStringLiteral("SQL_VARIANT_PROPERTY with these arguments")));
        call = QStringLiteral("(CASE WHEN (%1) IS NULL THEN NULL ELSE %2 END)").arg(sql(0), parameter(*value));
    } else if (name == QLatin1String("HASHBYTES")) {
        if (args.size() != 2)
            raise(Messages::notSupported(word.line, QStringLiteral("HASHBYTES with these arguments")));
        call = QStringLiteral("kv_hashbytes(%1, %2, %3)").arg(sql(0), sql(1), hashedLayout(args[1].first, args[1].second));
    } else if (name == QLatin1String("POWER")) {
        call = QStringLiteral("kv_power(%1, %2, %3)")
                   .arg(sql(0), sql(1), parameter(numericKind(args[0].first, args[0].second)));
    } else if (name == QLatin1String("CHECKSUM") || name == QLatin1String("BINARY_CHECKSUM")) {
        if (!(args.size() == 1 && args[0].second - args[0].first == 1 && m_tokens[args[0].first].isOperator("*")))
            return std::nullopt;
        call = checksumOfRow(i, name);
    } else { // DEGREES, RADIANS, SIGN
        call = QStringLiteral("kv_%1(%2, %3)")
                   .arg(name.toLower(), sql(0), parameter(numericKind(args[0].first, args[0].second)));
    }
    i = close + 1;
    return call;
}

QString QueryTranslator::triggerNestLevel(const Token &word, const QList<std::pair<int, int>> &args)
{
    // The kind is two constants, 'AFTER' or 'IOT' and 'DML' or 'DDL'; the engine has no DDL
    // triggers, so none of those is running.
    auto constant = [&](int a) {
        const bool single = args[a].second - args[a].first == 1 && isString(m_tokens[args[a].first]);
        return single ? m_tokens[args[a].first].value().toUpper() : QString();
    };
    const QString type = args.size() == 3 ? constant(1) : QString();
    const QString category = args.size() == 3 ? constant(2) : QString();
    const bool known = args.size() == 1 || ((type == QLatin1String("AFTER") || type == QLatin1String("IOT")) &&
                                            (category == QLatin1String("DML") || category == QLatin1String("DDL")));
    if (!known)
        raise(Messages::notSupported(word.line, QStringLiteral("TRIGGER_NESTLEVEL with these arguments")));
    QStringList ids;
    for (const qint64 id : std::as_const(m_context.runningTriggers)) {
        const bool insteadOf = m_context.runningInsteadOf.contains(id);
        if (args.size() == 1 || (category == QLatin1String("DML") && insteadOf == (type == QLatin1String("IOT"))))
            ids << QString::number(id);
    }
    // How often the trigger object_id names is running, or all of them of the kind for 0; NULL
    // for NULL.
    return QStringLiteral("(SELECT CASE WHEN kv_n.id IS NULL THEN NULL ELSE (SELECT count(*) FROM json_each(%1) "
                          "WHERE kv_n.id = 0 OR value = kv_n.id) END FROM (SELECT (%2) AS id) AS kv_n)")
        .arg(parameter(u'[' + ids.join(u',') + u']'), emitRange(args[0].first, args[0].second, false, nullptr));
}

QList<std::pair<int, int>> QueryTranslator::scalarArguments(int open, int close) const
{
    // Split at the commas outside parentheses (the syntax check has counted them).
    QList<std::pair<int, int>> args;
    if (close > open + 1) {
        for (int k = open + 1, start = open + 1, depth = 0; k <= close; ++k) {
            if (k < close && m_tokens[k].isOperator("("))
                ++depth;
            else if (k < close && m_tokens[k].isOperator(")"))
                --depth;
            else if (k == close || (depth == 0 && m_tokens[k].isOperator(","))) {
                args.append({start, k});
                start = k + 1;
            }
        }
    }
    return args;
}

QString QueryTranslator::checksumOfRow(int i, const QString &name)
{
    // CHECKSUM(*): the columns of the tables of the FROM clause, in their order.
    bool complete = false;
    const QList<ScopeTable> tables = tablesAround(i, &complete);
    QStringList columns;
    for (const ScopeTable &table : tables) {
        const qsizetype dot = table.sqliteName.indexOf(u'.');
        QString sqliteTable = table.sqliteName.mid(dot + 1);
        if (sqliteTable.startsWith(u'"'))
            sqliteTable = sqliteTable.mid(1, sqliteTable.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const QString qualifier = !table.alias.isEmpty() ? sqliteIdentifier(table.alias)
                                  : table.sqliteName.startsWith(QLatin1String("main.t_"))
                                      ? sqliteIdentifier(table.parts.last())
                                      : table.sqliteName;
        auto q = m_context.db().prepare(QStringLiteral("SELECT name FROM pragma_table_xinfo(?1, ?2) WHERE hidden IN (0, 2, 3) ORDER BY cid"));
        q.bind(1, sqliteTable).bind(2, table.sqliteName.left(dot));
        while (q.step())
            columns << qualifier + u'.' + sqliteIdentifier(q.text(0));
    }
    if (!complete || columns.isEmpty())
        raise(Messages::notSupported(m_tokens[i].line, name + QStringLiteral("(*) of a derived table, view or function")));
    m_shared->reusable = false;
    return QStringLiteral("kv_%1(%2)").arg(name.toLower(), columns.join(QStringLiteral(", ")));
}

} // namespace localdb
