// OPENJSON(json [, path]) in FROM with its default columns key, value and type: one row per member
// of the object or array at the path, in their order, each value as written (a number keeps its
// digits, an object or array its text, a string is decoded). kv_openjson gathers the rows into a
// JSON array that SQLite's json_each walks. A WITH clause of columns is refused (40517).
#include "platform/localdb/Builtins.h"
#include "platform/localdb/JsonText.h"
#include "platform/localdb/Messages.h"
#include "platform/localdb/QueryTranslator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <sqlite3.h>

namespace localdb {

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

} // namespace

void registerOpenJson(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_openjson", 1, openJson},
        {"kv_openjson", 2, openJson},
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
        raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("OPENJSON WITH")));
    return QStringLiteral("(SELECT json_extract(value, '$[0]') AS \"key\", json_extract(value, '$[1]') AS \"value\", "
                          "json_extract(value, '$[2]') AS \"type\" FROM json_each(kv_openjson(") +
           arguments.join(QStringLiteral(", ")) + QStringLiteral(")) ORDER BY id)");
}

} // namespace localdb
