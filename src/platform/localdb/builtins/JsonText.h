#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace localdb {

// A member of a JSON object or array: its key (an array's index as text) and its value as written.
struct JsonMember
{
    QString key;
    QString text;
};

// One step of a JSON path: a member name or an array index.
struct JsonPathStep
{
    QString key;
    int index = -1;
};

// A JSON path: its mode and steps.
struct JsonPathSpec
{
    bool strict = false;
    QList<JsonPathStep> steps;
};

// "[lax|strict] $.name.\"quoted name\"[3]" read; 13607 for a bad path (JsonBuiltins.cpp).
JsonPathSpec parseJsonPath(const QString &text);
// The span [from, to) of the value the steps name in json, checked as JSON first (13609); nullopt
// where there is none (JsonBuiltins.cpp).
std::optional<std::pair<qsizetype, qsizetype>> jsonValueSpan(const QString &json, const QList<JsonPathStep> &steps);
// A text as a JSON string with the server's escapes, "/" included (ForJson.cpp).
QString jsonStringLiteral(const QString &text);
// A value as FOR JSON writes it in the form given (ForJson.cpp; ForValue is QueryTranslator.h's);
// nullopt, the error set on ctx, for one it does not write (a float without a scale, a binary).
enum class ForValue;
std::optional<QString> forJsonValue(sqlite3_context *ctx, sqlite3_value *value, ForValue form, int scale);

// The SQLite subtype of a value that is JSON text (JSON_QUERY's and JSON_MODIFY's answers): passed
// straight to JSON_MODIFY it goes in as JSON, not as a text.
constexpr unsigned int kJsonSubtype = 'J';
// Registers kv_json_modify (JsonModify.cpp).
void registerJsonModify(sqlite3 *db);
// Registers kv_json_object, kv_json_array, kv_isjson(text, constraint) and kv_json_path_exists
// (JsonConstructors.cpp).
void registerJsonConstructors(sqlite3 *db);

// The text of a JSON string as written (quotes and escapes included).
QString decodedJsonString(const QString &written);
// The members of the object or array at path ("[lax|strict] $...") in json (JsonBuiltins.cpp):
// none where a lax path names nothing; 13609 for text that is no JSON, 13607 for a bad path, 13608
// where a strict one names nothing, 13611 where it names a scalar.
// container, when given, receives the object's or array's text as written.
QList<JsonMember> openJsonMembers(const QString &json, const QString &path, QString *container = nullptr);

} // namespace localdb
