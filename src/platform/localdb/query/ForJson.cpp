// SELECT ... FOR JSON PATH | AUTO: the rows of a query as one JSON text, built by SQLite from the
// query's rows in their order (kv_json_row per row, joined by group_concat). PATH nests the
// properties of dotted aliases ('a.b'); AUTO over one table writes each column as a property.
// NULLs are left out unless INCLUDE_NULL_VALUES; ROOT('name') and WITHOUT_ARRAY_WRAPPER change the
// wrapper. Dates and times are written in their ISO form. AUTO over joined tables nests each
// table's rows (kv_json_auto, ForJsonAuto.cpp). Binaries are written in base64; values whose JSON
// form is not their text (floats) are refused by name (40517).
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/JsonText.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/NestedRows.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/types/ValueFormats.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

namespace localdb {

namespace {

// Separates the parts of a property's path in kv_json_row's arguments.
constexpr char16_t kPathSeparator = 0x1F;

QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '/': out += QStringLiteral("\\/"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

// A decimal's exact digits (its storage's text beyond 15 digits) at scale; nullopt for a text
// that is no such number.
std::optional<QString> decimalDigits(const QString &text, int scale)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]*)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const qsizetype point = text.indexOf(u'.');
    const qsizetype shown = point < 0 ? 0 : text.size() - point - 1;
    if (shown > scale)
        return std::nullopt;
    return (point < 0 && scale > 0 ? text + u'.' : text) + QString(scale - shown, u'0');
}

// The JSON of a column's value; nullopt (after setting the error) for one the server writes in
// another form than its text.
std::optional<QString> jsonValue(sqlite3_context *ctx, sqlite3_value *value, ForValue form, int scale)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL: return QStringLiteral("null");
    case SQLITE_INTEGER:
        if (form == ForValue::Bit)
            return sqlite3_value_int64(value) != 0 ? QStringLiteral("true") : QStringLiteral("false");
        [[fallthrough]];
    case SQLITE_FLOAT:
        if (const std::optional<QString> number = scaledNumber(value, scale))
            return number;
        break;
    case SQLITE_BLOB:
        // Base64 holding "/" is not built: whether the server escapes it there is not known.
        if (const QByteArray base64 = argumentValue(value).toByteArray().toBase64();
            form == ForValue::Binary && !base64.contains('/'))
            return jsonString(QString::fromLatin1(base64));
        break;
    case SQLITE_TEXT:
        if (form == ForValue::Json)
            return argumentValue(value).toString();
        if (form == ForValue::Date)
            return jsonString(ValueFormats::isoDateTime(argumentValue(value).toString()));
        // A decimal or money value kept as its digits is a number still.
        if (form == ForValue::Text && scale >= 0) {
            if (const std::optional<QString> digits = decimalDigits(argumentValue(value).toString(), scale))
                return digits;
        }
        return jsonString(argumentValue(value).toString());
    default: break;
    }
    resultError(ctx, Messages::notSupported(0, QStringLiteral("FOR JSON of a float value or a binary one whose base64 holds a slash")));
    return std::nullopt;
}

// Writes the properties of one row, opening a nested object for the leading parts of a path only
// when a value is written under it.
class JsonRow
{
public:
    void write(const QStringList &path, const QString &value)
    {
        const QStringList parent = path.mid(0, path.size() - 1);
        qsizetype common = 0;
        while (common < m_open.size() && common < parent.size() && m_open[common] == parent[common])
            ++common;
        while (m_open.size() > common)
            close();
        while (m_open.size() < parent.size()) {
            property(parent[m_open.size()]);
            m_text += u'{';
            m_open << parent[m_open.size()];
            m_written << false;
        }
        property(path.last());
        m_text += value;
    }
    QString finish()
    {
        while (!m_open.isEmpty())
            close();
        return m_text + u'}';
    }

private:
    void property(const QString &key)
    {
        if (m_written.last())
            m_text += u',';
        m_written.last() = true;
        m_text += jsonString(key) + u':';
    }
    void close()
    {
        m_text += u'}';
        m_open.removeLast();
        m_written.removeLast();
    }

    QString m_text = QStringLiteral("{");
    QStringList m_open;
    QList<bool> m_written{false};
};

// kv_json_row(include nulls, [path, form, scale, value] ...): one row's object.
void jsonRow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool includeNulls = sqlite3_value_int(argv[0]) != 0;
    JsonRow row;
    for (int a = 1; a + 3 < argc; a += 4) {
        if (!includeNulls && sqlite3_value_type(argv[a + 3]) == SQLITE_NULL)
            continue;
        const std::optional<QString> value =
            jsonValue(ctx, argv[a + 3], ForValue(sqlite3_value_int(argv[a + 1])), sqlite3_value_int(argv[a + 2]));
        if (!value)
            return;
        row.write(argumentValue(argv[a]).toString().split(QChar(kPathSeparator)), *value);
    }
    resultValue(ctx, row.finish());
}

// kv_json_auto(include nulls, levels, [name] * (levels - 1), [level, path, form, scale, value] ...):
// FOR JSON AUTO over joined tables. Each table's columns make a level, its objects nested as
// NestedRows.h tells; a level's objects below the first make an array named by that level's table
// (its alias). The objects of the first level, joined by commas.
struct AutoNode
{
    QString properties;
    QList<AutoNode> children;
};

struct AutoRows : NestedRows<AutoNode>
{
    QStringList names;
};

QString autoText(const AutoNode &node, const QStringList &names, int level)
{
    QString text = u'{' + node.properties;
    if (!node.children.isEmpty()) {
        QStringList children;
        for (const AutoNode &child : node.children)
            children << autoText(child, names, level + 1);
        if (!node.properties.isEmpty())
            text += u',';
        text += jsonString(names.value(level)) + QStringLiteral(":[") + children.join(u',') + u']';
    }
    return text + u'}';
}

void jsonAutoStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    AutoRows *state = aggregateState<AutoRows>(ctx, true);
    if (!state)
        return;
    AutoRows &rows = *state;
    const bool includeNulls = sqlite3_value_int(argv[0]) != 0;
    const int levels = sqlite3_value_int(argv[1]);
    int a = 2;
    for (rows.names.clear(); a < levels + 1; ++a)
        rows.names << argumentValue(argv[a]).toString();
    QList<AutoNode> nodes(levels);
    QStringList keys(levels);
    for (; a + 4 < argc; a += 5) {
        const int level = sqlite3_value_int(argv[a]);
        const std::optional<QString> value =
            jsonValue(ctx, argv[a + 4], ForValue(sqlite3_value_int(argv[a + 2])), sqlite3_value_int(argv[a + 3]));
        if (!value)
            return;
        keys[level] += *value + QChar(kPathSeparator);
        if (!includeNulls && sqlite3_value_type(argv[a + 4]) == SQLITE_NULL)
            continue;
        QString &properties = nodes[level].properties;
        if (!properties.isEmpty())
            properties += u',';
        properties += jsonString(argumentValue(argv[a + 1]).toString()) + u':' + *value;
    }
    rows.add(nodes, keys);
}

void jsonAutoFinal(sqlite3_context *ctx)
{
    const std::unique_ptr<AutoRows> rows(aggregateState<AutoRows>(ctx, false));
    if (!rows || rows->roots.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    QStringList objects;
    for (const AutoNode &root : std::as_const(rows->roots))
        objects << autoText(root, rows->names, 0);
    resultValue(ctx, objects.join(u','));
}

bool isPrefix(const QStringList &shorter, const QStringList &longer)
{
    if (shorter.size() > longer.size())
        return false;
    for (qsizetype k = 0; k < shorter.size(); ++k) {
        if (shorter[k].compare(longer[k], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

void registerForJson(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "kv_json_row", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, jsonRow, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_json_auto", -1, SQLITE_UTF8, nullptr, nullptr, jsonAutoStep, jsonAutoFinal,
                               nullptr);
}

QueryTranslator::ForJsonClause QueryTranslator::forJsonClause(int forAt, int to) const
{
    ForJsonClause clause;
    const Token &mode = m_tokens[qMin(forAt + 2, to - 1)];
    if (forAt + 2 >= to || !(mode.isWord("PATH") || mode.isWord("AUTO")))
        raise(Messages::syntaxNear(mode));
    clause.automatic = mode.isWord("AUTO");
    int i = forAt + 3;
    while (i + 1 < to && m_tokens[i].isOperator(",")) {
        const Token &option = m_tokens[i + 1];
        i += 2;
        if (option.isWord("ROOT")) {
            clause.root = QStringLiteral("root");
            if (i + 2 < to && m_tokens[i].isOperator("(") && isString(m_tokens[i + 1]) &&
                m_tokens[i + 2].isOperator(")")) {
                clause.root = m_tokens[i + 1].value();
                i += 3;
            }
            if (clause.root.isEmpty())
                raise(Messages::notSupported(option.line, QStringLiteral("FOR JSON ROOT with an empty name")));
        } else if (option.isWord("INCLUDE_NULL_VALUES")) {
            clause.includeNulls = true;
        } else if (option.isWord("WITHOUT_ARRAY_WRAPPER")) {
            clause.unwrapped = true;
        } else {
            raise(Messages::syntaxNear(option));
        }
    }
    if (i < to && !m_tokens[i].isOperator(";"))
        raise(Messages::syntaxNear(m_tokens[i]));
    if (!clause.root.isEmpty() && clause.unwrapped)
        raise(Messages::notSupported(mode.line, QStringLiteral("FOR JSON ROOT with WITHOUT_ARRAY_WRAPPER")));
    return clause;
}

bool QueryTranslator::checkJsonAutoSource(int from, int forAt) const
{
    const int line = m_tokens[forAt].line;
    int depth = 0;
    bool inFrom = false;
    bool joined = false;
    for (int k = from; k < forAt; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && t.isWord("FROM"))
            inFrom = true;
        else if (depth == 0 && inFrom && t.isWord("APPLY"))
            raise(Messages::notSupported(line, QStringLiteral("FOR JSON AUTO over APPLY")));
        else if (depth == 0 && inFrom && (t.isWord("JOIN") || t.isOperator(",")))
            joined = true;
        else if (depth == 0 && (t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER")))
            break;
    }
    if (!inFrom)
        raise(Messages::error(13600, 16, line,
                              QStringLiteral("FOR JSON AUTO requires at least one table for generating JSON objects. "
                                             "Use FOR JSON PATH or add a FROM clause with a table name.")));
    return joined;
}

QString QueryTranslator::forJsonQuery(int from, int forAt, int to)
{
    const ForJsonClause clause = forJsonClause(forAt, to);
    const int line = m_tokens[forAt].line;
    const bool joined = clause.automatic && checkJsonAutoSource(from, forAt);
    QString innerSql;
    Query inner;
    const QList<ForValue> values = forColumns(from, forAt, ForFormat::Json, innerSql, inner);
    QList<QStringList> paths;
    QStringList arguments{clause.includeNulls ? QStringLiteral("1") : QStringLiteral("0")};
    for (int c = 0; c < inner.columnNames.size(); ++c) {
        const QString &name = inner.columnNames[c];
        if (name.isEmpty())
            raise(Messages::error(13605, 16, line,
                                  QStringLiteral("Column expressions and data sources without names or aliases "
                                                 "cannot be formatted as JSON text using FOR JSON clause. Add alias "
                                                 "to the unnamed column or table.")));
        const QStringList path = clause.automatic ? QStringList{name} : name.split(u'.');
        if (path.contains(QString()))
            raise(Messages::notSupported(line, QStringLiteral("FOR JSON PATH column name '%1'").arg(name)));
        // An object whose properties are not side by side would be written twice.
        for (qsizetype length = 1; length < path.size(); ++length) {
            const QStringList object = path.mid(0, length);
            const auto inside = [&](const QStringList &other) { return other.size() > length && isPrefix(object, other); };
            if (std::any_of(paths.begin(), paths.end(), inside) && !inside(paths.last()))
                raise(Messages::notSupported(line, QStringLiteral("FOR JSON PATH properties of one object apart")));
        }
        for (qsizetype p = 0; p < paths.size(); ++p) {
            if (isPrefix(paths[p], path) || isPrefix(path, paths[p]))
                raise(Messages::error(13601, 16, line,
                                      QStringLiteral("Property '%1' cannot be generated in JSON output due to a "
                                                     "conflict with another column name or alias. Use different "
                                                     "names and aliases for each column in SELECT list.")
                                          .arg(name)));
        }
        paths << path;
        arguments << parameter(path.join(QChar(kPathSeparator))) << QString::number(int(values.value(c)))
                  << QString::number(inner.columnScales.value(c, -1)) << QStringLiteral("c%1").arg(c);
    }
    QString value = joined ? jsonAutoAggregate(from, innerSql, arguments)
                           : QStringLiteral("group_concat(kv_json_row(") + arguments.join(QStringLiteral(", ")) +
                                 QStringLiteral("), ',')");
    if (!clause.unwrapped)
        value = QStringLiteral("'[' || ") + value + QStringLiteral(" || ']'");
    if (!clause.root.isEmpty())
        value = parameter(QStringLiteral("{") + jsonString(clause.root) + u':') + QStringLiteral(" || ") + value +
                QStringLiteral(" || '}'");
    return aggregatedRows(innerSql, int(inner.columnNames.size()), value);
}

QString jsonStringLiteral(const QString &text)
{
    return jsonString(text);
}

std::optional<QString> forJsonValue(sqlite3_context *ctx, sqlite3_value *value, ForValue form, int scale)
{
    return jsonValue(ctx, value, form, scale);
}

} // namespace localdb
