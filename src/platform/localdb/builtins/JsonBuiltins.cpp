// ISJSON, JSON_VALUE, JSON_QUERY and STRING_ESCAPE. The answers are pieces of the JSON text as it
// is written (a number keeps its digits, an object its blanks), so the text is walked here rather
// than rebuilt from a parsed document; Qt's parser only checks that it is well formed.

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/JsonText.h"

#include "platform/localdb/execution/Messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>
#include <sqlite3.h>

namespace localdb {

namespace {

using PathStep = JsonPathStep;
using JsonPath = JsonPathSpec;

[[noreturn]] void badPath(const QString &path, qsizetype at)
{
    const QChar c = at < path.size() ? path[at] : QChar();
    raise(Messages::error(13607, 16, 0,
                          QStringLiteral("JSON path is not properly formatted. Unexpected character '%1' is found at "
                                         "position %2.")
                              .arg(c)
                              .arg(at)));
}

// "[lax|strict] $.name.\"quoted name\"[3]"
JsonPath parsePath(const QString &text)
{
    JsonPath path;
    QString p = text.trimmed();
    for (const QLatin1String mode : {QLatin1String("strict "), QLatin1String("lax ")}) {
        if (p.startsWith(mode, Qt::CaseInsensitive)) {
            path.strict = mode == QLatin1String("strict ");
            p = p.mid(mode.size()).trimmed();
        }
    }
    if (!p.startsWith(u'$'))
        badPath(p, 0);
    qsizetype i = 1;
    while (i < p.size()) {
        PathStep step;
        if (p[i] == u'.' && i + 1 < p.size() && p[i + 1] == u'"') {
            const qsizetype close = p.indexOf(u'"', i + 2);
            if (close < 0)
                badPath(p, p.size());
            step.key = p.mid(i + 2, close - i - 2);
            i = close + 1;
        } else if (p[i] == u'.') {
            qsizetype end = i + 1;
            while (end < p.size() && (p[end].isLetterOrNumber() || p[end] == u'_' || p[end] == u'$'))
                ++end;
            if (end == i + 1)
                badPath(p, end);
            step.key = p.mid(i + 1, end - i - 1);
            i = end;
        } else if (p[i] == u'[') {
            const qsizetype close = p.indexOf(u']', i);
            bool ok = false;
            step.index = close < 0 ? -1 : p.mid(i + 1, close - i - 1).trimmed().toInt(&ok);
            if (!ok || step.index < 0)
                badPath(p, i + 1);
            i = close + 1;
        } else {
            badPath(p, i);
        }
        path.steps << step;
    }
    return path;
}

// Walks a well-formed JSON text (QJsonDocument checked it) by position.
class JsonCursor
{
public:
    explicit JsonCursor(const QString &text) : m_text(text) {}

    // The span [from, to) of the value the steps name, nullopt when there is none.
    std::optional<std::pair<qsizetype, qsizetype>> find(const QList<PathStep> &steps)
    {
        m_at = 0;
        blanks();
        for (const PathStep &step : steps) {
            if (!enter(step))
                return std::nullopt;
        }
        const qsizetype from = m_at;
        skipValue();
        return std::make_pair(from, m_at);
    }

    // The members of the object or array opening at from: keys (an array's indexes as text) and
    // the texts of their values as written.
    QList<JsonMember> members(qsizetype from)
    {
        QList<JsonMember> out;
        m_at = from;
        const QChar open = m_text[m_at++];
        for (int n = 0;; ++n) {
            blanks();
            if (m_at >= m_text.size() || m_text[m_at] == u'}' || m_text[m_at] == u']')
                return out;
            JsonMember member{QString::number(n), QString()};
            if (open == u'{') {
                member.key = stringAt();
                blanks();
                ++m_at; // ':'
                blanks();
            }
            const qsizetype value = m_at;
            skipValue();
            member.text = m_text.mid(value, m_at - value);
            out << member;
            blanks();
            if (m_at < m_text.size() && m_text[m_at] == u',')
                ++m_at;
        }
    }

private:
    bool enter(const PathStep &step)
    {
        const QChar open = m_text[m_at];
        if ((open == u'{') != (step.index < 0) || (open != u'{' && open != u'['))
            return false;
        ++m_at;
        for (int n = 0;; ++n) {
            blanks();
            if (m_text[m_at] == u'}' || m_text[m_at] == u']')
                return false;
            if (open == u'{') {
                const QString key = stringAt();
                blanks();
                ++m_at; // ':'
                blanks();
                if (key == step.key)
                    return true;
            } else if (n == step.index) {
                return true;
            }
            skipValue();
            blanks();
            if (m_text[m_at] == u',')
                ++m_at;
        }
    }
    QString stringAt()
    {
        const qsizetype from = m_at;
        skipValue();
        return decodedJsonString(m_text.mid(from, m_at - from));
    }
    void skipValue()
    {
        int depth = 0;
        bool inString = false;
        for (; m_at < m_text.size(); ++m_at) {
            const QChar c = m_text[m_at];
            if (inString) {
                if (c == u'\\')
                    ++m_at;
                else if (c == u'"' && (inString = false, depth == 0)) {
                    ++m_at;
                    return;
                }
                continue;
            }
            if (c == u'"')
                inString = true;
            else if (c == u'{' || c == u'[')
                ++depth;
            else if (c == u'}' || c == u']') {
                if (depth == 0)
                    return;
                if (--depth == 0) {
                    ++m_at;
                    return;
                }
            } else if (depth == 0 && (c == u',' || c.isSpace()))
                return;
        }
    }
    void blanks()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }

    const QString &m_text;
    qsizetype m_at = 0;
};

// The text checked as JSON: 13609 when it is not well formed.
void checkJson(const QString &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError)
        return;
    // JSON text is an object or an array: a text that starts otherwise ('1', 'abc') is refused at
    // its first character.
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (at < text.size() && text[at] != u'{' && text[at] != u'[')
        error.offset = int(text.left(at).toUtf8().size());
    at = qMin<qsizetype>(QString::fromUtf8(text.toUtf8().left(error.offset)).size(), text.size());
    raise(Messages::error(
        13609, 16, 0,
        QStringLiteral("JSON text is not properly formatted. Unexpected character '%1' is found at position %2.")
            .arg(at < text.size() ? text[at] : QChar())
            .arg(at)));
}

enum class Wanted { Scalar, Container };

// The span of the value at path in json, checked as a whole first; nullopt where a lax path finds
// nothing, 13608 where a strict one does not.
std::optional<std::pair<qsizetype, qsizetype>> valueAt(const QString &json, const JsonPath &path)
{
    checkJson(json);
    const auto span = JsonCursor(json).find(path.steps);
    if (!span && path.strict)
        raise(Messages::error(13608, 16, 0, QStringLiteral("Property cannot be found on the specified JSON path.")));
    return span;
}

// JSON_VALUE and JSON_QUERY: the piece of json at path, NULL in lax mode where there is none of the
// kind wanted; in strict mode 13608, 13623 and 13624.
QVariant jsonPiece(const QString &json, const QString &pathText, Wanted wanted)
{
    const JsonPath path = parsePath(pathText);
    const auto span = valueAt(json, path);
    if (!span)
        return QVariant();
    const QString piece = json.mid(span->first, span->second - span->first);
    const bool container = piece.startsWith(u'{') || piece.startsWith(u'[');
    if (container != (wanted == Wanted::Container)) {
        if (path.strict && wanted == Wanted::Scalar)
            raise(Messages::error(13623, 16, 0,
                                  QStringLiteral("Scalar value cannot be found in the specified JSON path.")));
        if (path.strict)
            raise(Messages::error(13624, 16, 0,
                                  QStringLiteral("Object or array cannot be found in the specified JSON path.")));
        return QVariant();
    }
    if (container || piece == QLatin1String("null"))
        return container ? QVariant(piece) : QVariant();
    const QString value =
        piece.startsWith(u'"') ? decodedJsonString(piece) : piece; // a number, true or false as written
    // JSON_VALUE answers nvarchar(4000).
    if (value.size() <= 4000)
        return value;
    if (path.strict)
        raise(Messages::error(13625, 16, 0,
                              QStringLiteral("String value in the specified JSON path would be truncated.")));
    return QVariant();
}

} // namespace

JsonPathSpec parseJsonPath(const QString &text)
{
    return parsePath(text);
}

std::optional<std::pair<qsizetype, qsizetype>> jsonValueSpan(const QString &json, const QList<JsonPathStep> &steps)
{
    checkJson(json);
    return JsonCursor(json).find(steps);
}

QString decodedJsonString(const QString &written)
{
    return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(written).toUtf8()).array().at(0).toString();
}

QList<JsonMember> openJsonMembers(const QString &json, const QString &pathText, QString *container)
{
    const auto span = valueAt(json, parsePath(pathText));
    if (!span)
        return {};
    const QChar first = json[span->first];
    if (first != u'{' && first != u'[')
        raise(Messages::error(13611, 16, 0,
                              QStringLiteral("Value referenced by JSON path is not an array or object and cannot be "
                                             "opened with OPENJSON.")));
    if (container)
        *container = json.mid(span->first, span->second - span->first);
    return JsonCursor(json).members(span->first);
}

namespace {

void isJson(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QJsonDocument document = QJsonDocument::fromJson(argumentValue(argv[0]).toString().toUtf8());
    sqlite3_result_int(ctx, document.isObject() || document.isArray() ? 1 : 0);
}

template <Wanted wanted> void jsonFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    try {
        const QString path = argc > 1 ? argumentValue(argv[1]).toString() : QStringLiteral("$");
        resultValue(ctx, jsonPiece(argumentValue(argv[0]).toString(), path, wanted));
        // JSON_QUERY's text is JSON that JSON_MODIFY takes as it is, not as a text to quote.
        if (wanted == Wanted::Container)
            sqlite3_result_subtype(ctx, kJsonSubtype);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// STRING_ESCAPE(text, 'json'): the text as it stands between the quotes of a JSON string.
void stringEscape(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    if (argumentValue(argv[1]).toString().compare(QLatin1String("json"), Qt::CaseInsensitive) != 0)
        return resultError(ctx, Messages::notSupported(0, QStringLiteral("STRING_ESCAPE of a type other than 'json'")));
    const QString quoted = jsonStringLiteral(argumentValue(argv[0]).toString());
    resultValue(ctx, quoted.mid(1, quoted.size() - 2));
}

} // namespace

void registerJsonBuiltins(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_string_escape", 2, stringEscape},
        {"kv_isjson", 1, isJson},
        {"kv_json_value", 2, jsonFunction<Wanted::Scalar>},
        {"kv_json_query", 1, jsonFunction<Wanted::Container>},
        {"kv_json_query", 2, jsonFunction<Wanted::Container>},
    };
    registerScalarFunctions(db, functions);
    registerJsonModify(db);
    registerJsonConstructors(db);
}

} // namespace localdb
