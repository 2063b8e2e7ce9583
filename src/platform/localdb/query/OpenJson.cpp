// OPENJSON(json [, path]) in FROM with its default columns key, value and type: one row per member
// of the object or array at the path, in their order, each value as written (a number keeps its
// digits, an object or array its text, a string is decoded); with a WITH clause of columns, one
// row per element of the array at the path (or for the object there), each column the JSON_VALUE
// (JSON_QUERY for AS JSON) of its path in it, converted to its type. kv_openjson and
// kv_openjson_items gather the rows into a JSON array that SQLite's json_each walks; a decimal or
// money column, a float, bit, fixed-length text or date one converts its value's text as CAST does.
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/JsonText.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <sqlite3.h>

namespace localdb {

bool isQueryKeyword(const Token &t);

namespace {

// OPENJSON's type column for a value as written.
enum class OpenJsonType { Null = 0, String = 1, Number = 2, Boolean = 3, Array = 4, Object = 5 };

OpenJsonType typeOf(const QString &text)
{
    if (text == QLatin1String("null"))
        return OpenJsonType::Null;
    if (text.startsWith(u'"'))
        return OpenJsonType::String;
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return OpenJsonType::Boolean;
    if (text.startsWith(u'['))
        return OpenJsonType::Array;
    if (text.startsWith(u'{'))
        return OpenJsonType::Object;
    return OpenJsonType::Number;
}

// kv_openjson(json, path): [[key, value, type], ...] of the members at path.
void openJson(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        resultValue(ctx, QStringLiteral("[]"));
        return;
    }
    try {
        const QString path = argc > 1 ? argumentValue(argv[1]).toString() : QStringLiteral("$");
        QJsonArray rows;
        for (const JsonMember &m : openJsonMembers(argumentValue(argv[0]).toString(), path)) {
            const OpenJsonType type = typeOf(m.text);
            const QJsonValue value = type == OpenJsonType::Null     ? QJsonValue(QJsonValue::Null)
                                     : type == OpenJsonType::String ? QJsonValue(decodedJsonString(m.text))
                                                                    : QJsonValue(m.text);
            rows.append(QJsonArray{m.key, value, int(type)});
        }
        resultValue(ctx, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// kv_openjson_items(json, path): the texts, as written, of the rows of OPENJSON ... WITH: each
// element of the array at path, or the object at path as one row.
void openJsonItems(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        resultValue(ctx, QStringLiteral("[]"));
        return;
    }
    try {
        const QString path = argc > 1 ? argumentValue(argv[1]).toString() : QStringLiteral("$");
        QString container;
        QJsonArray items;
        for (const JsonMember &m : openJsonMembers(argumentValue(argv[0]).toString(), path, &container))
            items.append(m.text);
        if (container.startsWith(u'{'))
            items = QJsonArray{container};
        resultValue(ctx, QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

} // namespace

void registerOpenJson(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_openjson", 1, openJson},
        {"kv_openjson", 2, openJson},
        {"kv_openjson_items", 1, openJsonItems},
        {"kv_openjson_items", 2, openJsonItems},
    };
    registerScalarFunctions(db, functions);
}

QString QueryTranslator::openJsonQuery(int &i, int to)
{
    const int open = i + 1;
    const int close = closingParenthesis(open, to);
    QStringList arguments;
    for (const auto &[from, end] : callArguments(open, close))
        arguments << emitRange(from, end, false, nullptr);
    if (arguments.isEmpty() || arguments.size() > 2)
        raise(Messages::syntaxNear(m_tokens[close]));
    i = close + 1;
    if (i + 1 < to && m_tokens[i].isWord("WITH") && m_tokens[i + 1].isOperator("("))
        return QStringLiteral("(SELECT ") + openJsonColumns(i, to) +
               QStringLiteral(" FROM json_each(kv_openjson_items(") + arguments.join(QStringLiteral(", ")) +
               QStringLiteral(")) ORDER BY id)");
    return QStringLiteral("(SELECT json_extract(value, '$[0]') AS \"key\", json_extract(value, '$[1]') AS \"value\", "
                          "json_extract(value, '$[2]') AS \"type\" FROM json_each(kv_openjson(") +
           arguments.join(QStringLiteral(", ")) + QStringLiteral(")) ORDER BY id)");
}

QString QueryTranslator::openJsonColumns(int &i, int to)
{
    const int close = closingParenthesis(i + 1, to);
    QStringList columns;
    int k = i + 2;
    while (k < close) {
        const Token &name = m_tokens[k];
        if (!name.isNamePart())
            raise(Messages::syntaxNear(name));
        ++k;
        QString written;
        typeName(k, close, &written);
        QString path = QStringLiteral("$.\"") + name.value() + u'"';
        if (k < close && isString(m_tokens[k]))
            path = m_tokens[k++].value();
        const bool asJson = k + 1 < close && m_tokens[k].isWord("AS") && m_tokens[k + 1].isWord("JSON");
        if (asJson)
            k += 2;
        const QString type = written.section(u'(', 0, 0).toLower();
        const QString size = written.section(u'(', 1).chopped(written.contains(u'(') ? 1 : 0).toLower();
        // Path $ reads the element itself, a scalar one included: the element goes into an array so
        // that a number or string is no document of its own.
        const QString mode = path.simplified().toLower().section(u' ', 0, -2);
        const bool whole = path.simplified().section(u' ', -1) == QLatin1String("$") &&
                           (mode.isEmpty() || mode == QLatin1String("lax") || mode == QLatin1String("strict"));
        const QString at =
            parameter(whole ? (mode.isEmpty() ? QString() : mode + u' ') + QStringLiteral("$[0]") : path);
        const QString value = whole ? QStringLiteral("'[' || value || ']'") : QStringLiteral("value");
        QString sql;
        if (asJson) {
            if (type != QLatin1String("nvarchar") || size != QLatin1String("max"))
                raise(Messages::error(13618, 16, name.line,
                                      QStringLiteral("AS JSON option can be specified only for column of "
                                                     "nvarchar(max) type in WITH clause.")));
            sql = QStringLiteral("kv_json_query(%1, %2)").arg(value, at);
        } else if (const std::optional<QString> converted =
                       textAsType(QStringLiteral("kv_json_value(%1, %2)").arg(value, at), written)) {
            if (openJsonExactType(type, size))
                checkOpenJsonStar(i, name.line, type);
            sql = *converted;
        } else {
            raise(Messages::notSupported(name.line, QStringLiteral("OPENJSON WITH a %1 column").arg(type)));
        }
        // A text column compares under the database's collation.
        if (QStringList{"varchar", "nvarchar", "char", "nchar"}.contains(type))
            sql = u'(' + sql + QStringLiteral(" COLLATE KV_CI)");
        columns << sql + QStringLiteral(" AS ") + sqliteIdentifier(name.value());
        if (k < close && m_tokens[k].isOperator(","))
            ++k;
        else if (k < close)
            raise(Messages::syntaxNear(m_tokens[k]));
    }
    i = close + 1;
    return columns.join(QStringLiteral(", "));
}

std::optional<QString> QueryTranslator::textAsType(const QString &value, const QString &written)
{
    const QString type = written.section(u'(', 0, 0).toLower();
    const QString size = written.section(u'(', 1).chopped(written.contains(u'(') ? 1 : 0).toLower();
    if (type == QLatin1String("varchar") || type == QLatin1String("nvarchar")) {
        if (size == QLatin1String("max"))
            return value;
        return QStringLiteral("substr(%1, 1, %2)").arg(value).arg(size.isEmpty() ? 1 : size.toInt());
    }
    if (const int integer = QStringList{"int", "bigint", "smallint", "tinyint"}.indexOf(type); integer >= 0)
        return QStringLiteral("kv_cast_int(%1, %2, 'nvarchar')").arg(value).arg(integer);
    // The value's text converted as CAST converts an nvarchar: rounded to the scale, 8115 where it
    // does not fit, 8114 where it is no number.
    if (const std::optional<ResolvedType> exact = openJsonExactType(type, size))
        return castToNumber(value, *exact, QStringLiteral("nvarchar"));
    // float, real, bit, char, nchar and the date types: as CAST converts an nvarchar (a
    // datetime's as its reader reads a text).
    static const QStringList converted = {"float", "real", "bit", "char", "nchar", "date", "time", "datetime2",
                                          "datetimeoffset", "datetime", "smalldatetime"};
    if (!converted.contains(type))
        return std::nullopt;
    if (isDateType(type))
        return convertedToDate(value, written.toLower(), DateSource::Text);
    return QStringLiteral("kv_convert(%1, %2, NULL)").arg(value, parameter(written.toLower()));
}

std::optional<ResolvedType> QueryTranslator::openJsonExactType(const QString &type, const QString &size)
{
    if (type != QLatin1String("decimal") && type != QLatin1String("numeric") && type != QLatin1String("money") &&
        type != QLatin1String("smallmoney"))
        return std::nullopt;
    QList<int> arguments;
    for (const QString &a : size.split(u',', Qt::SkipEmptyParts))
        arguments << a.trimmed().toInt();
    return SqlTypes::resolve(*SqlTypes::find(type), arguments);
}

void QueryTranslator::checkOpenJsonStar(int with, int line, const QString &type)
{
    // SELECT * FROM OPENJSON (...) WITH (...) inside a derived table or common table expression:
    // the outer query would not know such a column's scale (1.50 would show as 1.5).
    int k = with - 1;
    for (int depth = 0; k >= 0; --k) {
        depth += m_tokens[k].isOperator(")") ? 1 : m_tokens[k].isOperator("(") ? -1 : 0;
        if (depth < 0 || (depth == 0 && m_tokens[k].isWord("SELECT")))
            break;
    }
    if (k <= 0 || !m_tokens[k].isWord("SELECT") || !m_tokens[k - 1].isOperator("("))
        return;
    for (int j = k + 1, depth = 0; j + 1 < with && !(depth == 0 && m_tokens[j].isWord("FROM")); ++j) {
        depth += m_tokens[j].isOperator("(") ? 1 : m_tokens[j].isOperator(")") ? -1 : 0;
        if (depth == 0 && m_tokens[j].isOperator("*") && (m_tokens[j + 1].isOperator(",") || m_tokens[j + 1].isWord("FROM")))
            raise(Messages::notSupported(line, QStringLiteral("OPENJSON WITH a %1 column read through * in a subquery")
                                                   .arg(type)));
    }
}

void QueryTranslator::keepOpenJsonScales(int call, int end)
{
    // OPENJSON (...) WITH (name type [path] [AS JSON], ...) [[AS] alias]: its columns keep their
    // types (exact ones their scales) under the alias, as a derived table's do.
    int with = closingParenthesis(call + 1, end) + 1;
    if (with <= call + 1 || with + 1 >= end || !m_tokens[with].isWord("WITH") || !m_tokens[with + 1].isOperator("("))
        return;
    const int close = closingParenthesis(with + 1, end);
    if (close < 0)
        return;
    // Without an alias the columns are known under the function's name.
    const QString alias = sourceAlias(close + 1, end).value_or(m_tokens[call].value());
    QStringList names;
    QList<int> scales;
    QList<int> precisions;
    SourceTypes types;
    for (int k = with + 2; k < close;) {
        const int name = k++;
        QString written;
        typeName(k, close, &written);
        const std::optional<ResolvedType> exact =
            openJsonExactType(written.section(u'(', 0, 0).toLower(),
                              written.section(u'(', 1).chopped(written.contains(u'(') ? 1 : 0));
        names << m_tokens[name].value();
        scales << (exact ? exact->xscale : -1);
        precisions << (exact ? exact->xprec : 0);
        types << (exact ? exact : SqlTypes::fromDeclared(written)); // char(3) is 3 bytes, float a float
        while (k < close && !m_tokens[k].isOperator(","))
            ++k;
        ++k;
    }
    keepSourceScales({alias}, names, scales, precisions, types, SourceText::Declared);
}

QStringList QueryTranslator::openJsonColumnNames()
{
    return {QStringLiteral("key"), QStringLiteral("value"), QStringLiteral("type")};
}

} // namespace localdb
