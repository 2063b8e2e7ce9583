// SELECT ... FOR XML PATH: the rows of a query as one XML text, built by SQLite from the query's
// rows in their order (kv_xml_row per row, joined by group_concat), so that the STUFF((SELECT ','
// + name ... FOR XML PATH('')), 1, 1, '') idiom of joining a column's values gives the server's text.
// The PATH, RAW and AUTO modes (RAW and AUTO with ELEMENTS) with ROOT and TYPE are built: AUTO over
// one table writes its rows as RAW does under the table's name, over inner joins it nests each
// table's rows (kv_xml_auto, ForJsonAuto.cpp). Dates and times are written
// in their XML Schema form (2024-01-02T03:04:05), money and decimals with their scale, and in PATH
// mode an xml value (a nested FOR XML ..., TYPE subquery) as XML and 'data()' columns as atomic
// values a blank apart. The other modes and directives,
// column paths with nesting and values whose XML form differs from their text (floats,
// datetimeoffset, binaries outside PATH mode, which writes them in base64) are refused by name
// (40517) rather than written in a form the server would not give.
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/NestedRows.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/ValueFormats.h"
#include "platform/localdb/types/XmlDocument.h"

#include <algorithm>
#include <memory>
#include <sqlite3.h>

namespace localdb {

bool isQueryKeyword(const Token &t);

namespace {

// What a column of a FOR XML PATH query becomes in each row's XML.
enum class XmlNode { Text, Element, Attribute };

// A column name as an XML name: characters a name cannot hold are written _xHHHH_, as the server does.
QString xmlName(const QString &name)
{
    QString out;
    for (int k = 0; k < name.size(); ++k) {
        const QChar c = name[k];
        const bool valid = c.isLetter() || c == u'_' || (k > 0 && (c.isDigit() || c == u'.' || c == u'-'));
        out += valid ? QString(c) : QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out.replace(QStringLiteral("_X"), QStringLiteral("_x"));
}

// Whether text holds a character XML cannot carry (a control character other than tab, line
// feed and carriage return, U+FFFE, U+FFFF).
bool holdsNonXmlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
    });
}

// The text of a column's value in the XML, escaped (markup for an XML value); nullopt (after
// setting the error) for a value the server writes in another form than its text, and for a text
// with a character XML cannot carry (the server's refusal of it is not built).
std::optional<QString> valueText(sqlite3_context *ctx, sqlite3_value *value, ForValue form, int scale, bool attribute)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (const std::optional<QString> number = scaledNumber(value, scale))
            return number;
        break;
    case SQLITE_BLOB:
        if (form == ForValue::Binary)
            return QString::fromLatin1(argumentValue(value).toByteArray().toBase64());
        break;
    case SQLITE_TEXT: {
        const QString text = argumentValue(value).toString();
        if (form == ForValue::Xml && text.isEmpty())
            break;
        if (form != ForValue::Xml && holdsNonXmlCharacter(text)) {
            resultError(ctx, Messages::notSupported(0, QStringLiteral("FOR XML of a text with a control character")));
            return std::nullopt;
        }
        return form == ForValue::Xml    ? text
               : form == ForValue::Date ? xmlEscaped(ValueFormats::isoDateTime(text), attribute)
                                        : xmlEscaped(text, attribute);
    }
    default: break;
    }
    resultError(ctx, Messages::notSupported(0, QStringLiteral("FOR XML of a float, binary or empty xml value")));
    return std::nullopt;
}

// The node of a 'data()' column: its value as an atomic value, a blank apart from the one before.
const QString kDataNode = QStringLiteral("data()");

// kv_xml_row(row element, [node, form, scale, value] ...): one row's XML. node is "@name" for an
// attribute, "name" for an element, "" for a text (or XML in place), kDataNode for an atomic value
// (every column's then); a NULL value writes nothing, where a NULL atomic value leaves a gap that is
// not built.
// Closes the open elements of nested column paths past the first kept ones.
void closeElements(QStringList &open, qsizetype kept, QString &content)
{
    while (open.size() > kept)
        content += QStringLiteral("</") + open.takeLast() + u'>';
}

// Opens the elements of the steps before a nested path's last ("a/b/c": a and b) that are not open
// already, closing those open elements whose path parts from it; the last step is the name left.
// nullopt where it would keep elements open across a NULL of another path (not built).
std::optional<QString> openElements(QStringList &open, const QString &node, bool afterNull, QString &content)
{
    QStringList steps = node.isEmpty() || node.startsWith(u'@') ? QStringList() : node.split(u'/');
    const QString last = steps.isEmpty() ? node : steps.takeLast();
    qsizetype kept = 0;
    while (kept < open.size() && kept < steps.size() && open[kept] == steps[kept])
        ++kept;
    if (afterNull && kept > 0)
        return std::nullopt;
    closeElements(open, kept, content);
    for (; kept < steps.size(); ++kept) {
        content += u'<' + steps[kept] + u'>';
        open << steps[kept];
    }
    return last;
}

void xmlRow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const QString row = argumentValue(argv[0]).toString();
    QString attributes;
    QString content;
    QStringList open;      // the elements of nested column paths open at this point
    bool afterNull = false; // a NULL of another path since they opened
    for (int a = 1; a + 3 < argc; a += 4) {
        QString node = argumentValue(argv[a]).toString();
        if (sqlite3_value_type(argv[a + 3]) == SQLITE_NULL) {
            if (node == kDataNode)
                return resultError(ctx, Messages::notSupported(0, QStringLiteral("FOR XML PATH data() of a NULL")));
            afterNull = afterNull || (!open.isEmpty() && node.section(u'/', 0, -2) != open.join(u'/'));
            continue;
        }
        if (node != kDataNode) {
            const std::optional<QString> last = openElements(open, node, afterNull, content);
            if (!last)
                return resultError(ctx, Messages::notSupported(0, QStringLiteral("FOR XML PATH nested column paths "
                                                                                 "apart around a NULL")));
            node = *last;
            afterNull = false;
        }
        const std::optional<QString> text = valueText(ctx, argv[a + 3], ForValue(sqlite3_value_int(argv[a + 1])),
                                                      sqlite3_value_int(argv[a + 2]), node.startsWith(u'@'));
        if (!text)
            return;
        if (node.startsWith(u'@'))
            attributes += u' ' + node.mid(1) + QStringLiteral("=\"") + *text + u'"';
        else if (node.isEmpty())
            content += *text;
        else if (node == kDataNode)
            content += (content.isEmpty() ? QString() : QStringLiteral(" ")) + *text;
        else
            content += u'<' + node + u'>' + *text + QStringLiteral("</") + node + u'>';
    }
    closeElements(open, 0, content);
    if (row.isEmpty())
        resultValue(ctx, content);
    else if (content.isEmpty())
        resultValue(ctx, u'<' + row + attributes + QStringLiteral("/>"));
    else
        resultValue(ctx, u'<' + row + attributes + u'>' + content + QStringLiteral("</") + row + u'>');
}

// kv_xml_auto(levels, [element] * levels, [level, node, form, scale, value] ...): FOR XML AUTO over
// joined tables. Each table's columns make a level, written in an element named after the table
// and nested as NestedRows.h tells.
struct XmlAutoNode
{
    QString attributes;
    QString content;
    QList<XmlAutoNode> children;
};

struct XmlAutoRows : NestedRows<XmlAutoNode>
{
    QStringList elements;
};

QString xmlAutoText(const XmlAutoNode &node, const QStringList &elements, int level)
{
    QString inside = node.content;
    for (const XmlAutoNode &child : node.children)
        inside += xmlAutoText(child, elements, level + 1);
    const QString &name = elements.value(level);
    if (inside.isEmpty())
        return u'<' + name + node.attributes + QStringLiteral("/>");
    return u'<' + name + node.attributes + u'>' + inside + QStringLiteral("</") + name + u'>';
}

void xmlAutoStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    XmlAutoRows *rows = aggregateState<XmlAutoRows>(ctx, true);
    if (!rows)
        return;
    const int levels = sqlite3_value_int(argv[0]);
    int a = 1;
    for (rows->elements.clear(); a < levels + 1; ++a)
        rows->elements << argumentValue(argv[a]).toString();
    QList<XmlAutoNode> nodes(levels);
    QStringList keys(levels);
    for (; a + 4 < argc; a += 5) {
        const int level = sqlite3_value_int(argv[a]);
        if (sqlite3_value_type(argv[a + 4]) == SQLITE_NULL) {
            keys[level] += QStringLiteral("\x1F");
            continue;
        }
        const QString node = argumentValue(argv[a + 1]).toString();
        const std::optional<QString> text = valueText(ctx, argv[a + 4], ForValue(sqlite3_value_int(argv[a + 2])),
                                                      sqlite3_value_int(argv[a + 3]), node.startsWith(u'@'));
        if (!text)
            return;
        keys[level] += *text + QStringLiteral("\x1E");
        if (node.startsWith(u'@'))
            nodes[level].attributes += u' ' + node.mid(1) + QStringLiteral("=\"") + *text + u'"';
        else
            nodes[level].content += u'<' + node + u'>' + *text + QStringLiteral("</") + node + u'>';
    }
    rows->add(nodes, keys);
}

void xmlAutoFinal(sqlite3_context *ctx)
{
    const std::unique_ptr<XmlAutoRows> rows(aggregateState<XmlAutoRows>(ctx, false));
    if (!rows || rows->roots.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    QString text;
    for (const XmlAutoNode &root : std::as_const(rows->roots))
        text += xmlAutoText(root, rows->elements, 0);
    resultValue(ctx, text);
}

} // namespace

void registerForXml(sqlite3 *db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "kv_xml_row", -1, pure, nullptr, xmlRow, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_xml_auto", -1, SQLITE_UTF8, nullptr, nullptr, xmlAutoStep, xmlAutoFinal,
                               nullptr);
}

int QueryTranslator::forClauseAt(int from, int to) const
{
    int depth = 0;
    for (int k = from; k + 1 < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && t.isWord("FOR") && (m_tokens[k + 1].isWord("XML") || m_tokens[k + 1].isWord("JSON")))
            return k;
    }
    return -1;
}

QList<QPair<int, int>> QueryTranslator::firstSelectItems(int from, int to) const
{
    int i = from + 1;
    if (i < to && (m_tokens[i].isWord("DISTINCT") || m_tokens[i].isWord("ALL")))
        ++i;
    if (i + 1 < to && m_tokens[i].isWord("TOP")) {
        i = m_tokens[i + 1].isOperator("(") ? closingParenthesis(i + 1, to) + 1 : i + 2;
        if (i < to && m_tokens[i].isWord("PERCENT"))
            ++i;
        if (i + 1 < to && m_tokens[i].isWord("WITH") && m_tokens[i + 1].isWord("TIES"))
            i += 2;
    }
    QList<QPair<int, int>> items;
    int depth = 0;
    int start = i;
    for (; i < to; ++i) {
        const Token &t = m_tokens[i];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && t.isOperator(",")) {
            items.append({start, i});
            start = i + 1;
        } else if (depth == 0 && (t.isWord("FROM") || t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER") ||
                                  t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") ||
                                  t.isWord("HAVING") || t.isWord("FOR"))) {
            break;
        }
    }
    items.append({start, i});
    return items;
}

QueryTranslator::ForXmlClause QueryTranslator::forXmlClause(int forAt, int to) const
{
    ForXmlClause clause;
    const Token &mode = m_tokens[qMin(forAt + 2, to - 1)];
    if (forAt + 2 >= to || !(mode.isWord("PATH") || mode.isWord("RAW") || mode.isWord("AUTO")))
        raise(Messages::notSupported(mode.line, QStringLiteral("FOR XML ") + mode.text.toUpper()));
    clause.raw = mode.isWord("RAW") || mode.isWord("AUTO");
    clause.automatic = mode.isWord("AUTO");
    int i = forAt + 3;
    auto nameArgument = [&](const QString &otherwise) {
        if (i + 2 < to && m_tokens[i].isOperator("(") && isString(m_tokens[i + 1]) && m_tokens[i + 2].isOperator(")")) {
            i += 3;
            return m_tokens[i - 2].value();
        }
        return otherwise;
    };
    clause.row = clause.automatic ? QStringLiteral("row") : nameArgument(QStringLiteral("row"));
    while (i + 1 < to && m_tokens[i].isOperator(",")) {
        const Token &option = m_tokens[i + 1];
        i += 2;
        if (option.isWord("ROOT"))
            clause.root = nameArgument(QStringLiteral("root"));
        else if (option.isWord("TYPE"))
            clause.typed = true;
        else if (option.isWord("ELEMENTS") && !(i < to && (m_tokens[i].isWord("XSINIL") || m_tokens[i].isWord("ABSENT"))))
            clause.elements = true; // PATH's columns are elements anyway
        else if (option.isWord("ELEMENTS"))
            raise(Messages::notSupported(option.line, QStringLiteral("FOR XML ELEMENTS ") + m_tokens[i].text.toUpper()));
        else
            raise(Messages::notSupported(option.line, QStringLiteral("FOR XML ") + option.text.toUpper()));
    }
    if (i < to && !m_tokens[i].isOperator(";"))
        raise(Messages::syntaxNear(m_tokens[i]));
    if (clause.raw && clause.row.isEmpty())
        raise(Messages::notSupported(mode.line, QStringLiteral("FOR XML RAW without a row element name")));
    return clause;
}

QString QueryTranslator::forXmlNode(const ForXmlClause &clause, const QString &name, ForValue form,
                                    bool &pastAttributes, int line) const
{
    // RAW writes each column under its own name: names that PATH reads as paths are kept out
    // rather than written otherwise, as are XML values, which it would nest.
    const QString mode = clause.automatic ? QStringLiteral("AUTO") : clause.raw ? QStringLiteral("RAW") : QStringLiteral("PATH");
    if (clause.raw && form == ForValue::Xml)
        raise(Messages::notSupported(line, QStringLiteral("FOR XML %1 of an xml value").arg(mode)));
    // RAW and AUTO write a binary in base64 only under BINARY BASE64, which is not built.
    if (clause.raw && form == ForValue::Binary)
        raise(Messages::notSupported(line, QStringLiteral("FOR XML %1 of a binary value").arg(mode)));
    if (clause.raw) {
        if (name.isEmpty() || name.startsWith(u'@') || name.contains(u'/') || name.contains(u'(') ||
            name.contains(u':') || name == QLatin1String("*"))
            raise(Messages::notSupported(line, QStringLiteral("FOR XML %1 column name '%2'").arg(mode, name)));
        return clause.elements ? xmlName(name) : u'@' + xmlName(name);
    }
    const bool attribute = name.startsWith(u'@');
    // PATH: an XML value goes in as it stands, in an element of its column's name or in place.
    if (form == ForValue::Xml && (attribute || name == QLatin1String("text()")))
        raise(Messages::notSupported(line, QStringLiteral("FOR XML PATH column name '%1' of an xml value").arg(name)));
    if (attribute) {
        if (name.contains(u'/') || name.size() == 1)
            raise(Messages::notSupported(line, QStringLiteral("FOR XML PATH column name '%1'").arg(name)));
        if (pastAttributes)
            raise(Messages::error(6852, 16, line,
                                  QStringLiteral("Attribute-centric column '%1' must not come after a "
                                                 "non-attribute-centric sibling in XML hierarchy in FOR XML PATH.")
                                      .arg(name)));
        if (clause.row.isEmpty())
            raise(Messages::error(6864, 16, line,
                                  QStringLiteral("Row tag omission (empty row tag name) cannot be used with "
                                                 "attribute-centric FOR XML serialization.")));
        return u'@' + xmlName(name.mid(1));
    }
    pastAttributes = true;
    if (name == kDataNode) {
        if (form == ForValue::Xml)
            raise(Messages::notSupported(line, QStringLiteral("FOR XML PATH column name 'data()' of an xml value")));
        return kDataNode;
    }
    // a/b/c: elements nested in the row, the columns after it with the same first steps inside them.
    if (name.contains(u'/') && !name.contains(u'(') && !name.contains(u':') && !name.contains(u'@')) {
        QStringList steps = name.split(u'/');
        if (!steps.contains(QString())) {
            for (QString &step : steps)
                step = xmlName(step);
            return steps.join(u'/');
        }
    }
    if (name.contains(u'/') || name.contains(u'(') || name.contains(u':')) {
        if (name != QLatin1String("text()") && name != QLatin1String("node()"))
            raise(Messages::notSupported(line, QStringLiteral("FOR XML PATH column name '%1'").arg(name)));
        return QString();
    }
    return name.isEmpty() || name == QLatin1String("*") ? QString() : xmlName(name);
}

QString QueryTranslator::forXmlQuery(int from, int forAt, int to, ForXmlClause *clauseOut)
{
    if (m_tokens[forAt + 1].isWord("JSON"))
        return forJsonQuery(from, forAt, to);
    ForXmlClause clause = forXmlClause(forAt, to);
    const bool joined = clause.automatic && xmlAutoJoins(from, forAt);
    if (clause.automatic && !joined)
        clause.row = autoElementName(from, forAt);
    if (clauseOut)
        *clauseOut = clause;
    QString innerSql;
    Query inner;
    const QList<ForValue> values = forColumns(from, forAt, ForFormat::Xml, innerSql, inner);
    QStringList arguments{parameter(xmlName(clause.row))};
    bool pastAttributes = false;
    int atomic = 0;
    for (int c = 0; c < inner.columnNames.size(); ++c) {
        const ForValue form = values.value(c, ForValue::Text);
        const QString node = forXmlNode(clause, inner.columnNames[c], form, pastAttributes, m_tokens[forAt].line);
        atomic += node == kDataNode ? 1 : 0;
        arguments << parameter(node) << QString::number(int(form)) << QString::number(inner.columnScales.value(c, -1))
                  << QStringLiteral("c%1").arg(c);
    }
    // Atomic values ('data()') are kept a blank apart, from row to row too where no element holds
    // them; beside other nodes their spacing is not built.
    if (atomic > 0 && atomic < inner.columnNames.size())
        raise(Messages::notSupported(m_tokens[forAt].line, QStringLiteral("FOR XML PATH data() beside other columns")));
    const QString separator = atomic > 0 && clause.row.isEmpty() ? QStringLiteral("' '") : QStringLiteral("''");
    QString value = joined ? xmlAutoAggregate(from, innerSql, arguments)
                           : QStringLiteral("group_concat(kv_xml_row(") + arguments.join(QStringLiteral(", ")) +
                                 QStringLiteral("), ") + separator + u')';
    if (!clause.root.isEmpty())
        value = parameter(u'<' + xmlName(clause.root) + u'>') + QStringLiteral(" || ") + value + QStringLiteral(" || ") +
                parameter(QStringLiteral("</") + xmlName(clause.root) + u'>');
    return aggregatedRows(innerSql, int(inner.columnNames.size()), value);
}

bool QueryTranslator::xmlAutoJoins(int select, int forAt) const
{
    bool inFrom = false;
    bool joined = false;
    for (int k = select, depth = 0; k < forAt; ++k) {
        const Token &t = m_tokens[k];
        depth += t.isOperator("(") ? 1 : t.isOperator(")") ? -1 : 0;
        if (depth != 0)
            continue;
        if (t.isWord("FROM"))
            inFrom = true;
        else if (inFrom && (t.isWord("LEFT") || t.isWord("RIGHT") || t.isWord("FULL") || t.isWord("APPLY")))
            raise(Messages::notSupported(m_tokens[forAt].line, QStringLiteral("FOR XML AUTO over an outer join or APPLY")));
        else if (inFrom && (t.isWord("JOIN") || t.isOperator(",")))
            joined = true;
        else if (t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER"))
            break;
    }
    return joined;
}

QString QueryTranslator::xmlAutoAggregate(int from, const QString &innerSql, const QStringList &rowArguments)
{
    const AutoLevels levels = autoLevels(from, innerSql, QStringLiteral("FOR XML AUTO"));
    QStringList arguments{QString::number(levels.names.size())};
    for (const QString &name : levels.names)
        arguments << parameter(xmlName(name));
    for (qsizetype c = 0; c < levels.ofColumns.size(); ++c)
        arguments << QString::number(levels.ofColumns[c]) << rowArguments.mid(1 + 4 * c, 4);
    return QStringLiteral("kv_xml_auto(") + arguments.join(QStringLiteral(", ")) + u')';
}

QString QueryTranslator::autoElementName(int select, int forAt) const
{
    // AUTO names each row's element after its table: the alias, else the name as written. A
    // query of one table is RAW under that name; joins nest elements, which is not built.
    const int line = m_tokens[forAt].line;
    int fromAt = -1;
    for (int k = select, depth = 0; k < forAt && fromAt < 0; ++k) {
        depth += m_tokens[k].isOperator("(") ? 1 : m_tokens[k].isOperator(")") ? -1 : 0;
        fromAt = depth == 0 && m_tokens[k].isWord("FROM") ? k : -1;
    }
    int k = fromAt + 1;
    if (fromAt < 0 || k >= forAt || !m_tokens[k].isNamePart())
        raise(Messages::notSupported(line, QStringLiteral("FOR XML AUTO of a query that reads no table")));
    QString name = m_tokens[k++].value();
    bool qualified = false;
    while (k + 1 < forAt && m_tokens[k].isOperator(".") && m_tokens[k + 1].isNamePart()) {
        name = m_tokens[k + 1].value();
        qualified = true;
        k += 2;
    }
    if (k < forAt && m_tokens[k].isWord("AS"))
        ++k;
    const bool aliased = k < forAt && m_tokens[k].isNamePart() && !isQueryKeyword(m_tokens[k]);
    if (aliased)
        name = m_tokens[k++].value();
    const bool alone = k >= forAt || m_tokens[k].isWord("WHERE") || m_tokens[k].isWord("ORDER") ||
                       m_tokens[k].isWord("GROUP") || m_tokens[k].isWord("HAVING");
    if (!alone || (qualified && !aliased))
        raise(Messages::notSupported(line, alone ? QStringLiteral("FOR XML AUTO of a table named with its schema")
                                                 : QStringLiteral("FOR XML AUTO over more than one table")));
    return name;
}

QString QueryTranslator::aggregatedRows(const QString &innerSql, int columnCount, const QString &value)
{
    QStringList columns;
    for (int c = 0; c < columnCount; ++c)
        columns << QStringLiteral("c%1").arg(c);
    // The query's rows reach group_concat in its ORDER BY: SQLite keeps the order of a subquery
    // that an aggregate reads.
    return QStringLiteral("WITH kv_rows(") + columns.join(QStringLiteral(", ")) + QStringLiteral(") AS (") + innerSql +
           QStringLiteral(") SELECT ") + value + QStringLiteral(" AS v FROM kv_rows");
}

std::optional<QString> QueryTranslator::forXmlSubquery(int &i, int to)
{
    if (i + 1 >= to || !m_tokens[i + 1].isWord("SELECT"))
        return std::nullopt;
    const int close = closingParenthesis(i, to);
    const int forAt = forClauseAt(i + 1, close);
    if (forAt < 0)
        return std::nullopt;
    ForXmlClause clause;
    QString sql = u'(' + forXmlQuery(i + 1, forAt, close, &clause) + u')';
    i = close + 1;
    // (... FOR XML ..., TYPE).value('.', 'nvarchar(max)') and the other methods of an xml value.
    if (i + 2 < to && m_tokens[i].isOperator(".") && m_tokens[i + 1].isNamePart() && m_tokens[i + 2].isOperator("(")) {
        if (!clause.typed)
            raise(Messages::notSupported(m_tokens[i + 1].line, QStringLiteral("a method of a text")));
        sql = xmlMethod(sql, i, to);
    }
    return sql;
}

} // namespace localdb
