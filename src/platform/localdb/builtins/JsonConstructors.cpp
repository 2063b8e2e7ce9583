// JSON_OBJECT('key': value, ... [NULL ON NULL | ABSENT ON NULL]), JSON_ARRAY(value, ... [NULL ON NULL |
// ABSENT ON NULL]), ISJSON(text, VALUE | ARRAY | OBJECT | SCALAR) and JSON_PATH_EXISTS(text, path).
// The constructors write each value as FOR JSON writes a column's (ForJson.cpp): a number as its
// digits, a bit as true or false, a date in its ISO form, a text escaped, and the JSON of a nested
// JSON_OBJECT, JSON_ARRAY, JSON_QUERY or FOR JSON subquery as it is. How each value is written is
// told from its expression here, when the call is translated, and passed to kv_json_object and
// kv_json_array beside the value. JSON_OBJECT's default is NULL ON NULL, JSON_ARRAY's ABSENT ON NULL.
// What the server's pages leave open is refused by name (40517): a key that is NULL, no text or
// given twice, RETURNING json, a path with wildcards, JSON_PATH_EXISTS of a text that is no JSON.

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/JsonText.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <string>

namespace localdb {

namespace {

// kv_json_object(absent on null, [key, form, scale, value] ...)
void jsonObject(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool absent = sqlite3_value_int(argv[0]) != 0;
    QStringList members;
    QSet<QString> keys;
    for (int a = 1; a + 3 < argc; a += 4) {
        const int keyType = sqlite3_value_type(argv[a]);
        if (keyType != SQLITE_TEXT)
            return resultError(
                ctx, Messages::notSupported(0, keyType == SQLITE_NULL
                                                   ? QStringLiteral("JSON_OBJECT with a NULL key")
                                                   : QStringLiteral("JSON_OBJECT with a key that is no text")));
        const QString key = argumentValue(argv[a]).toString();
        if (keys.contains(key))
            return resultError(
                ctx, Messages::notSupported(0, QStringLiteral("JSON_OBJECT with the key '%1' twice").arg(key)));
        keys.insert(key);
        if (absent && sqlite3_value_type(argv[a + 3]) == SQLITE_NULL)
            continue;
        const std::optional<QString> value =
            forJsonValue(ctx, argv[a + 3], ForValue(sqlite3_value_int(argv[a + 1])), sqlite3_value_int(argv[a + 2]));
        if (!value)
            return;
        members << jsonStringLiteral(key) + u':' + *value;
    }
    resultValue(ctx, u'{' + members.join(u',') + u'}');
}

// kv_json_array(absent on null, [form, scale, value] ...)
void jsonArray(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool absent = sqlite3_value_int(argv[0]) != 0;
    QStringList elements;
    for (int a = 1; a + 2 < argc; a += 3) {
        if (absent && sqlite3_value_type(argv[a + 2]) == SQLITE_NULL)
            continue;
        const std::optional<QString> value =
            forJsonValue(ctx, argv[a + 2], ForValue(sqlite3_value_int(argv[a])), sqlite3_value_int(argv[a + 1]));
        if (!value)
            return;
        elements << *value;
    }
    resultValue(ctx, u'[' + elements.join(u',') + u']');
}

// kv_isjson(text, 'VALUE' | 'ARRAY' | 'OBJECT' | 'SCALAR'): 1 where the text is one JSON value of
// that kind (SCALAR: a number or a string), else 0; NULL for a NULL text.
void isJsonOfType(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // The text inside brackets parses as an array of one element only where it is one JSON value.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson((u'[' + argumentValue(argv[0]).toString() + u']').toUtf8(), &error);
    const QString constraint = argumentValue(argv[1]).toString();
    const QJsonArray values = document.array();
    const QJsonValue value = values.isEmpty() ? QJsonValue() : values.first();
    const bool one = error.error == QJsonParseError::NoError && values.size() == 1;
    const bool kind = constraint == QLatin1String("VALUE")    ? true
                      : constraint == QLatin1String("ARRAY")  ? value.isArray()
                      : constraint == QLatin1String("OBJECT") ? value.isObject()
                                                              : value.isDouble() || value.isString();
    sqlite3_result_int(ctx, one && kind ? 1 : 0);
}

// The path JSON_PATH_EXISTS tests. The function is documented to raise no error, and what it
// answers for a text that is no path, or one with wildcards, is not: those are refused (40517).
JsonPathSpec existsPath(const QString &text)
{
    try {
        return parseJsonPath(text);
    } catch (const ServerError &) {
        raise(Messages::notSupported(0, text.contains(u'*')
                                            ? QStringLiteral("JSON_PATH_EXISTS with a wildcard in the path")
                                            : QStringLiteral("JSON_PATH_EXISTS with a text that is no JSON path")));
    }
}

// kv_json_path_exists(text, path): 1 where the path names a value in the text, else 0; NULL for a
// NULL text.
void jsonPathExists(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    try {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL)
            raise(Messages::notSupported(0, QStringLiteral("JSON_PATH_EXISTS with a NULL path")));
        const JsonPathSpec path = existsPath(argumentValue(argv[1]).toString());
        const QString json = argumentValue(argv[0]).toString();
        std::optional<std::pair<qsizetype, qsizetype>> span;
        try {
            span = jsonValueSpan(json, path.steps);
        } catch (const ServerError &) { // 13609: the text is no JSON object or array
            raise(Messages::notSupported(0,
                                         QStringLiteral("JSON_PATH_EXISTS of a text that is no JSON object or array")));
        }
        sqlite3_result_int(ctx, span ? 1 : 0);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// kv_json_exact(x): a value json_array keeps whole: a float as the shortest text that reads back
// as the same float (SQLite's own JSON writes 15 digits, 0.30000000000000004 as 0.3), with a point
// or exponent so that it reads back as a float, given as JSON; any other value as it is.
void jsonExact(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const double value = sqlite3_value_double(argv[0]);
    if (sqlite3_value_type(argv[0]) != SQLITE_FLOAT || !std::isfinite(value)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer - 2, value);
    std::string text(buffer, r.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    sqlite3_result_text(ctx, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_result_subtype(ctx, kJsonSubtype);
}

} // namespace

void registerJsonConstructors(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_json_object", -1, jsonObject},
        {"kv_json_array", -1, jsonArray},
        {"kv_isjson", 2, isJsonOfType},
        {"kv_json_path_exists", 2, jsonPathExists},
        {"kv_json_exact", 1, jsonExact},
    };
    registerScalarFunctions(db, functions);
}

bool QueryTranslator::isJsonConstructor(int from, int to) const
{
    return to - from >= 3 && (m_tokens[from].isWord("JSON_OBJECT") || m_tokens[from].isWord("JSON_ARRAY")) &&
           m_tokens[from + 1].isOperator("(") && closingParenthesis(from + 1, to) == to - 1;
}

QString QueryTranslator::jsonMemberValue(const Token &function, int from, int to)
{
    ForValue form = ForValue::Json;
    int scale = -1;
    if (!isJsonConstructor(from, to) && !nestedForValue(from, to, ForFormat::Json)) {
        const std::optional<ResolvedType> type = expressionType(from, to);
        form = forValueOf(type, ForFormat::Json, function.line, function.upper);
        scale = type ? shownScale(type) : shownScale(from, to);
    }
    return QStringLiteral("%1, %2, %3").arg(int(form)).arg(scale).arg(emitRange(from, to, false, nullptr));
}

QString QueryTranslator::jsonObjectMember(const Token &function, int from, int to)
{
    int colon = from;
    for (int depth = 0; colon < to && !(depth == 0 && m_tokens[colon].isOperator(":")); ++colon) {
        if (m_tokens[colon].isOperator("("))
            ++depth;
        else if (m_tokens[colon].isOperator(")"))
            --depth;
    }
    if (colon == from || colon >= to - 1)
        raise(Messages::syntaxNear(m_tokens[qMin(colon, to - 1)]));
    const std::optional<ResolvedType> key = expressionType(from, colon);
    if (key && key->type && !SqlTypes::isText(key->type->column))
        raise(Messages::notSupported(
            function.line,
            QStringLiteral("JSON_OBJECT with a key of type %1").arg(QString::fromLatin1(key->type->name))));
    return emitRange(from, colon, false, nullptr) + QStringLiteral(", ") + jsonMemberValue(function, colon + 1, to);
}

std::optional<QString> QueryTranslator::jsonConstructorCall(const Token &function, int open, int close)
{
    const bool object = function.isWord("JSON_OBJECT");
    int end = close;
    if (end - 2 > open && m_tokens[end - 2].isWord("RETURNING"))
        raise(Messages::notSupported(function.line, function.upper + QStringLiteral(" ... RETURNING json")));
    // JSON_OBJECT writes a NULL as null unless told otherwise, JSON_ARRAY leaves it out.
    bool absent = !object;
    if (end - 3 > open && (m_tokens[end - 3].isWord("NULL") || m_tokens[end - 3].isWord("ABSENT")) &&
        m_tokens[end - 2].isWord("ON") && m_tokens[end - 1].isWord("NULL")) {
        absent = m_tokens[end - 3].isWord("ABSENT");
        end -= 3;
    }
    QStringList sql{absent ? QStringLiteral("1") : QStringLiteral("0")};
    for (const auto &[from, to] : callArguments(open, end)) {
        if (from >= to)
            raise(Messages::syntaxNear(m_tokens[to]));
        sql << (object ? jsonObjectMember(function, from, to) : jsonMemberValue(function, from, to));
    }
    return (object ? QStringLiteral("kv_json_object(") : QStringLiteral("kv_json_array(")) +
           sql.join(QStringLiteral(", ")) + u')';
}

std::optional<QString> QueryTranslator::isJsonCall(int open, int close)
{
    const QList<QPair<int, int>> args = callArguments(open, close);
    if (args.size() != 2)
        return std::nullopt;
    const Token &constraint = m_tokens[args[1].first];
    const QString upper = constraint.value().toUpper();
    if (args[1].second - args[1].first != 1 || constraint.kind != TokenKind::Word ||
        !QStringList{QStringLiteral("VALUE"), QStringLiteral("ARRAY"), QStringLiteral("OBJECT"),
                     QStringLiteral("SCALAR")}
             .contains(upper))
        raise(Messages::notSupported(constraint.line,
                                     QStringLiteral("ISJSON with the type constraint ") + constraint.text));
    return QStringLiteral("kv_isjson(%1, '%2')").arg(emitRange(args[0].first, args[0].second, false, nullptr), upper);
}

} // namespace localdb
