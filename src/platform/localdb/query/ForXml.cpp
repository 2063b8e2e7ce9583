// SELECT ... FOR XML PATH: the rows of a query as one XML text, built by SQLite from the query's
// rows in their order (kv_xml_row per row, joined by group_concat), so that the STUFF((SELECT ','
// + name ... FOR XML PATH('')), 1, 1, '') idiom of joining a column's values gives the server's text.
// The PATH, RAW and AUTO modes (RAW and AUTO with ELEMENTS) with ROOT and TYPE are built, AUTO over
// one table, whose rows it writes as RAW does under the table's name; the other modes and
// directives, column paths with nesting and values whose XML form differs from their text (dates,
// floats, binaries) are refused by name (40517) rather than written in a form the server would
// not give.
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/XmlDocument.h"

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

// The text of a column's value in the XML; nullopt (after setting the error) for a value the
// server writes in another form than its text.
std::optional<QString> valueText(sqlite3_context *ctx, sqlite3_value *value, int scale)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        if (scale >= 0)
            return QString::number(sqlite3_value_double(value), 'f', scale);
        break;
    case SQLITE_TEXT: return argumentValue(value).toString();
    default: break;
    }
    resultError(ctx, Messages::notSupported(0, QStringLiteral("FOR XML of a float or binary value")));
    return std::nullopt;
}

// kv_xml_row(row element, [node, scale, value] ...): one row's XML. node is "@name" for an
// attribute, "name" for an element, "" for a text; a NULL value writes nothing.
void xmlRow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const QString row = argumentValue(argv[0]).toString();
    QString attributes;
    QString content;
    for (int a = 1; a + 2 < argc; a += 3) {
        if (sqlite3_value_type(argv[a + 2]) == SQLITE_NULL)
            continue;
        const std::optional<QString> text = valueText(ctx, argv[a + 2], int(sqlite3_value_int(argv[a + 1])));
        if (!text)
            return;
        const QString node = argumentValue(argv[a]).toString();
        if (node.startsWith(u'@'))
            attributes += u' ' + node.mid(1) + QStringLiteral("=\"") + xmlEscaped(*text, true) + u'"';
        else if (node.isEmpty())
            content += xmlEscaped(*text, false);
        else
            content += u'<' + node + u'>' + xmlEscaped(*text, false) + QStringLiteral("</") + node + u'>';
    }
    if (row.isEmpty())
        resultValue(ctx, content);
    else if (content.isEmpty())
        resultValue(ctx, u'<' + row + attributes + QStringLiteral("/>"));
    else
        resultValue(ctx, u'<' + row + attributes + u'>' + content + QStringLiteral("</") + row + u'>');
}

} // namespace

void registerForXml(sqlite3 *db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "kv_xml_row", -1, pure, nullptr, xmlRow, nullptr, nullptr, nullptr);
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
        else
            raise(Messages::notSupported(option.line, QStringLiteral("FOR XML ") + option.text.toUpper()));
    }
    if (i < to && !m_tokens[i].isOperator(";"))
        raise(Messages::syntaxNear(m_tokens[i]));
    if (clause.raw && clause.row.isEmpty())
        raise(Messages::notSupported(mode.line, QStringLiteral("FOR XML RAW without a row element name")));
    return clause;
}

QueryTranslator::ForValue QueryTranslator::forValueOf(const std::optional<ResolvedType> &type, ForFormat format,
                                                      int line) const
{
    // Values whose form there is not their text (floats in E notation, binaries in base64, dates
    // with a "T" in XML) are not built.
    const QString clause = format == ForFormat::Json ? QStringLiteral("FOR JSON") : QStringLiteral("FOR XML");
    const ColumnType c = type && type->type ? type->type->column : ColumnType::Int;
    const bool date = c == ColumnType::DateTime || c == ColumnType::SmallDateTime ||
                      (type && type->type && isDateType(QString::fromLatin1(type->type->name)));
    if (c == ColumnType::Float || c == ColumnType::Real || c == ColumnType::Binary || c == ColumnType::VarBinary ||
        c == ColumnType::Image || c == ColumnType::SqlVariant || (date && format == ForFormat::Xml))
        raise(Messages::notSupported(line, clause + QStringLiteral(" of a %1 value").arg(type->type->name)));
    return c == ColumnType::Bit ? ForValue::Bit : date ? ForValue::Date : ForValue::Text;
}

int QueryTranslator::shownScale(const std::optional<ResolvedType> &type)
{
    const ColumnType column = type && type->type ? type->type->column : ColumnType::Int;
    return column == ColumnType::Decimal ? type->xscale : column == ColumnType::Money ? 4 : -1;
}

bool QueryTranslator::isJsonItem(int from, int to) const
{
    // A subquery FOR JSON, or JSON_QUERY: its JSON goes into the outer text as it stands.
    if (to - from >= 3 && m_tokens[from].isOperator("(") && closingParenthesis(from, to) == to - 1) {
        const int forAt = forClauseAt(from + 1, to - 1);
        return forAt >= 0 && m_tokens[forAt + 1].isWord("JSON");
    }
    return to - from >= 3 && m_tokens[from].isWord("JSON_QUERY") && m_tokens[from + 1].isOperator("(") &&
           closingParenthesis(from + 1, to) == to - 1;
}

QList<QueryTranslator::ForValue> QueryTranslator::forItemValues(int from, int forAt, ForFormat format,
                                                                QList<int> *scales)
{
    // XML or JSON nested unescaped is not built.
    const int line = m_tokens[forAt].line;
    const QString clause = QStringLiteral("FOR ") + m_tokens[forAt + 1].text.toUpper();
    QList<ForValue> values;
    for (const auto &[itemFrom, itemTo] : firstSelectItems(from, forAt)) {
        int exprEnd = itemTo;
        const QString name = itemName(itemFrom, itemTo, &exprEnd);
        const int exprFrom =
            exprEnd == itemTo && itemTo - itemFrom >= 3 && m_tokens[itemFrom + 1].isOperator("=") && !name.isEmpty()
                ? itemFrom + 2
                : itemFrom;
        if (format == ForFormat::Json && isJsonItem(exprFrom, exprEnd)) {
            values << ForValue::Json;
            if (scales)
                *scales << -1;
            continue;
        }
        if (forClauseAt(itemFrom, itemTo) >= 0 || (itemTo > itemFrom && forClauseAt(itemFrom + 1, itemTo - 1) >= 0))
            raise(Messages::notSupported(line, clause + QStringLiteral(" nested in ") + clause));
        const std::optional<ResolvedType> type = exprFrom < exprEnd ? expressionType(exprFrom, exprEnd) : std::nullopt;
        values << forValueOf(type, format, line);
        if (scales)
            *scales << shownScale(type);
    }
    return values;
}

QString QueryTranslator::forXmlQuery(int from, int forAt, int to, ForXmlClause *clauseOut)
{
    if (m_tokens[forAt + 1].isWord("JSON"))
        return forJsonQuery(from, forAt, to);
    ForXmlClause clause = forXmlClause(forAt, to);
    if (clause.automatic)
        clause.row = autoElementName(from, forAt);
    if (clauseOut)
        *clauseOut = clause;
    const int line = m_tokens[forAt].line;
    forItemValues(from, forAt, ForFormat::Xml);
    Query inner;
    const QString innerSql = emitRange(from, forAt, true, &inner);
    if (inner.hasStar)
        raise(Messages::notSupported(line, QStringLiteral("FOR XML with SELECT *")));
    QStringList columns;
    QStringList arguments{parameter(xmlName(clause.row))};
    bool pastAttributes = false;
    for (int c = 0; c < inner.columnNames.size(); ++c) {
        const QString name = inner.columnNames[c];
        columns << QStringLiteral("c%1").arg(c);
        QString node;
        if (clause.raw) {
            // RAW writes each column under its own name: names that PATH reads as paths are kept
            // out rather than written otherwise.
            if (name.isEmpty() || name.startsWith(u'@') || name.contains(u'/') || name.contains(u'(') ||
                name.contains(u':') || name == QLatin1String("*"))
                raise(Messages::notSupported(line, QStringLiteral("FOR XML %1 column name '%2'")
                                                       .arg(clause.automatic ? QStringLiteral("AUTO")
                                                                             : QStringLiteral("RAW"),
                                                            name)));
            node = clause.elements ? xmlName(name) : u'@' + xmlName(name);
        } else if (name.startsWith(u'@')) {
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
            node = u'@' + xmlName(name.mid(1));
        } else {
            pastAttributes = true;
            if (name.contains(u'/') || name.contains(u'(') || name.contains(u':')) {
                if (name != QLatin1String("text()") && name != QLatin1String("node()"))
                    raise(Messages::notSupported(line, QStringLiteral("FOR XML PATH column name '%1'").arg(name)));
            } else if (!name.isEmpty() && name != QLatin1String("*")) {
                node = xmlName(name);
            }
        }
        arguments << parameter(node) << QString::number(inner.columnScales.value(c, -1)) << columns.last();
    }
    QString value = QStringLiteral("group_concat(kv_xml_row(") + arguments.join(QStringLiteral(", ")) +
                    QStringLiteral("), '')");
    if (!clause.root.isEmpty())
        value = parameter(u'<' + xmlName(clause.root) + u'>') + QStringLiteral(" || ") + value + QStringLiteral(" || ") +
                parameter(QStringLiteral("</") + xmlName(clause.root) + u'>');
    return aggregatedRows(innerSql, int(columns.size()), value);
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
