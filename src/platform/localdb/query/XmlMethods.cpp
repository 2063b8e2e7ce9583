// The methods of the xml type in QueryTranslator: value(), query() and exist() on a variable, a
// column or a FOR XML ..., TYPE subquery, written as the kv_xml_ built-ins (XmlBuiltins.cpp) with
// the path as a constant and the sql:variable / sql:column values it reads as further arguments;
// nodes() in FROM and APPLY as the rows of json_each over kv_xml_nodes' references.
#include "platform/localdb/builtins/XmlPath.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QRegularExpression>

namespace localdb {

bool isQueryKeyword(const Token &t);

namespace {

bool isXmlMethod(const Token &t)
{
    return t.isWord("VALUE") || t.isWord("QUERY") || t.isWord("EXIST") || t.isWord("NODES") || t.isWord("MODIFY");
}

bool isComparison(const Token &t)
{
    return t.isOperator("=") || t.isOperator("<>") || t.isOperator("!=") || t.isOperator("<") || t.isOperator(">") ||
           t.isOperator("<=") || t.isOperator(">=") || t.isOperator("!<") || t.isOperator("!>") || t.isWord("LIKE") ||
           t.isWord("IN") || t.isWord("BETWEEN");
}

// A path read when the statement is translated: its errors name the method's line.
std::unique_ptr<XmlPath> readPath(const QString &text, int line)
{
    try {
        return std::make_unique<XmlPath>(text);
    } catch (const ServerError &e) {
        ServerMessage m = e.message();
        m.line = line;
        raise(m);
    }
}

// The path inside value()'s count(path) or sum(path) (function says which), a null text for
// another path.
QString aggregatedPath(const QString &text, QString *function)
{
    static const QRegularExpression aggregated(QStringLiteral("^\\s*(count|sum)\\s*\\((.*)\\)\\s*$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = aggregated.match(text);
    *function = m.captured(1);
    return m.hasMatch() ? m.captured(2) : QString();
}

// The path as a string literal of its own, at the place of the literal it came from.
Token pathLiteral(const Token &at, const QString &path)
{
    Token literal = at;
    literal.kind = TokenKind::String;
    literal.text = u'\'' + QString(path).replace(u'\'', QStringLiteral("''")) + u'\'';
    return literal;
}

} // namespace

int QueryTranslator::xmlMethodDot(int i, int to) const
{
    const Token &t = m_tokens[i];
    int k = i + 1;
    if ((t.isWord("CAST") || t.isWord("CONVERT")) && k < to && m_tokens[k].isOperator("(")) {
        k = closingParenthesis(k, to) + 1; // CAST(... AS xml).method(...)
        if (k <= i + 1)
            return -1;
    } else if (!isVariable(t)) {
        if (!t.isNamePart() || isQueryKeyword(t))
            return -1;
        while (k + 2 < to && m_tokens[k].isOperator(".") && m_tokens[k + 1].isNamePart() &&
               !m_tokens[k + 2].isOperator("("))
            k += 2;
    }
    const bool call = k + 2 < to && m_tokens[k].isOperator(".") && isXmlMethod(m_tokens[k + 1]) &&
                      m_tokens[k + 2].isOperator("(");
    return call ? k : -1;
}

std::optional<ResolvedType> QueryTranslator::xmlMethodType(int from, int to)
{
    int dot = xmlMethodDot(from, to);
    if (dot < 0 && m_tokens[from].isOperator("(")) { // (SELECT ... FOR XML ..., TYPE).method(...)
        const int close = closingParenthesis(from, to);
        if (close > from && close + 2 < to && m_tokens[close + 1].isOperator(".") &&
            isXmlMethod(m_tokens[close + 2]))
            dot = close + 1;
    }
    if (dot < 0 || closingParenthesis(dot + 2, to) != to - 1)
        return std::nullopt;
    const Token &method = m_tokens[dot + 1];
    if (method.isWord("EXIST"))
        return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("bit")), {});
    if (method.isWord("QUERY"))
        return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("xml")), {});
    if (method.isWord("VALUE") && to - dot == 7 && isString(m_tokens[dot + 5]))
        return typeOfWritten(m_tokens[dot + 5].value().remove(u' '));
    return std::nullopt;
}

std::optional<QString> QueryTranslator::xmlMethodCall(int &i, int to)
{
    const int dot = xmlMethodDot(i, to);
    if (dot < 0)
        return std::nullopt;
    const Token &t = m_tokens[i];
    if (isVariable(t)) {
        const Variable *v = m_variables ? m_variables->find(t.text) : nullptr;
        if (v && !SqlTypes::isXml(v->type))
            raise(Messages::notSupported(t.line, QStringLiteral("a method of a %1 variable").arg(v->type.type->name)));
    }
    m_xmlTarget = true;
    const QString target = isVariable(t) ? variable(t) : emitRange(i, dot, false, nullptr);
    m_xmlTarget = false;
    i = dot;
    return xmlMethod(target, i, to);
}

QString QueryTranslator::xmlPathCall(const QString &function, const QString &target, const Token &path,
                                     const QString &method)
{
    if (!isString(path))
        raise(Messages::error(8172, 16, path.line,
                              QStringLiteral("The argument 1 of the XML data type method \"%1\" must be a string "
                                             "literal.")
                                  .arg(method)));
    const std::unique_ptr<XmlPath> read = readPath(path.value(), path.line);
    if (method == QLatin1String("value") && !read->isSingleton())
        raise(Messages::error(2389, 16, path.line,
                              QStringLiteral("XQuery [value()]: 'value()' requires a singleton (or empty sequence), "
                                             "found operand of type 'xdt:untypedAtomic *'")));
    QStringList arguments = {target, parameter(path.value())};
    for (const XmlPath::External &x : read->externals()) {
        if (!x.column) {
            arguments << variable(madeToken(path, TokenKind::Variable, x.name));
            continue;
        }
        const QStringList parts = x.name.split(u'.');
        if (const std::optional<QString> column = applyColumn(parts)) {
            arguments << *column;
            continue;
        }
        QStringList quoted;
        for (const QString &p : parts)
            quoted << sqliteIdentifier(p);
        arguments << quoted.join(u'.');
    }
    return function + u'(' + arguments.join(QStringLiteral(", ")) + u')';
}

QString QueryTranslator::xmlMethod(const QString &target, int &i, int to)
{
    const Token &method = m_tokens[i + 1];
    const QString name = method.text.toLower();
    const int open = i + 2;
    const int close = closingParenthesis(open, to);
    if (name == QLatin1String("modify") || name == QLatin1String("nodes"))
        raise(Messages::notSupported(method.line, QStringLiteral("the xml %1 method here").arg(name)));
    if (!isXmlMethod(method))
        raise(Messages::notSupported(method.line, QStringLiteral("the xml method %1").arg(method.text)));
    const QList<QPair<int, int>> arguments = callArguments(open, close);
    const int wanted = name == QLatin1String("value") ? 2 : 1;
    for (int a = 0; a < arguments.size(); ++a) {
        if (arguments[a].second - arguments[a].first != 1 || !isString(m_tokens[arguments[a].first]))
            raise(Messages::error(8172, 16, method.line,
                                  QStringLiteral("The argument %1 of the XML data type method \"%2\" must be a "
                                                 "string literal.")
                                      .arg(a + 1)
                                      .arg(name)));
    }
    if (arguments.size() != wanted)
        raise(Messages::syntaxNear(m_tokens[close]));
    i = close + 1;
    const Token &path = m_tokens[arguments[0].first];
    if (name == QLatin1String("exist"))
        return xmlPathCall(QStringLiteral("kv_xml_exist"), target, path, name);
    if (name == QLatin1String("query") && readPath(path.value(), path.line)->endsInAttribute())
        raise(Messages::notSupported(method.line, QStringLiteral("an attribute selected by the xml query method")));
    if (name == QLatin1String("query"))
        return xmlPathCall(QStringLiteral("kv_xml_query"), target, path, name);
    // count(path): the number of nodes the path selects; sum(path): their values as numbers added,
    // read as a number only (the text the server writes of a double is not built).
    QString function;
    const QString aggregated = isString(path) ? aggregatedPath(path.value(), &function) : QString();
    const QString type = m_tokens[arguments[1].first].value().remove(u' ');
    const SqlType *read = SqlTypes::find(type.section(u'(', 0, 0));
    if (function == QLatin1String("sum") && (!read || !SqlTypes::isNumber(read->column)))
        raise(Messages::notSupported(method.line, QStringLiteral("XQuery sum() read as %1").arg(type)));
    const QString call = aggregated.isNull() ? xmlPathCall(QStringLiteral("kv_xml_value"), target, path, name)
                                             : xmlPathCall(QStringLiteral("kv_xml_") + function, target,
                                                           pathLiteral(path, aggregated), function);
    if (const std::optional<QString> converted = textAsType(call, type))
        return *converted;
    raise(Messages::notSupported(method.line, QStringLiteral("the xml value method into %1").arg(type)));
}

bool QueryTranslator::xmlNodesNames(int i, int to, QString *alias, QString *column) const
{
    const int dot = xmlMethodDot(i, to);
    if (dot < 0 || !m_tokens[dot + 1].isWord("NODES"))
        return false;
    const Token &method = m_tokens[dot + 1];
    const int close = closingParenthesis(dot + 2, to);
    if (close != dot + 4)
        raise(Messages::error(8172, 16, method.line,
                              QStringLiteral("The argument 1 of the XML data type method \"nodes\" must be a string "
                                             "literal.")));
    // AS alias(column): both are required.
    int k = close + 1;
    k += k < to && m_tokens[k].isWord("AS") ? 1 : 0;
    if (k + 3 >= to || !m_tokens[k].isNamePart() || !m_tokens[k + 1].isOperator("(") ||
        !m_tokens[k + 2].isNamePart() || !m_tokens[k + 3].isOperator(")"))
        raise(Messages::syntaxNear(m_tokens[qMin(k, to - 1)]));
    *alias = m_tokens[k].value();
    *column = m_tokens[k + 2].value();
    return true;
}

std::optional<QString> QueryTranslator::xmlNodesSource(int &i, int to, QString *alias, QString *column)
{
    if (!xmlNodesNames(i, to, alias, column))
        return std::nullopt;
    const int dot = xmlMethodDot(i, to);
    m_xmlTarget = true;
    const QString target = isVariable(m_tokens[i]) ? variable(m_tokens[i]) : emitRange(i, dot, false, nullptr);
    m_xmlTarget = false;
    const QString call = xmlPathCall(QStringLiteral("kv_xml_nodes"), target, m_tokens[dot + 3], QStringLiteral("nodes"));
    i = dot + 5;
    return QStringLiteral("SELECT value AS %1 FROM json_each(%2) ORDER BY id").arg(sqliteIdentifier(*column), call);
}

void QueryTranslator::refuseXmlComparison(int i, int to)
{
    // An xml value compared, sorted or grouped: refused as the server refuses it, IS NULL aside.
    const bool compared = (i + 1 < to && isComparison(m_tokens[i + 1])) ||
                          (i > 0 && (isComparison(m_tokens[i - 1]) || m_tokens[i - 1].isWord("BY")));
    if (!compared)
        return;
    const Token &t = m_tokens[i];
    bool xml = false;
    if (isVariable(t)) {
        const Variable *v = m_variables ? m_variables->find(t.text) : nullptr;
        xml = v && SqlTypes::isXml(v->type);
    } else {
        xml = SqlTypes::isXml(columnType(i, i + 1));
    }
    if (xml)
        raise(Messages::error(305, 16, t.line,
                              QStringLiteral("The xml data type cannot be compared or sorted, except when using the "
                                             "IS NULL operator.")));
}

QString QueryTranslator::xmlConversion(int from, int to, const Token &call, int style)
{
    if (call.isWord("TRY_CAST") || call.isWord("TRY_CONVERT"))
        raise(Messages::notSupported(call.line, call.text.toUpper() + QStringLiteral(" to xml")));
    if (style >= 0 && !(m_tokens[style].text == QLatin1String("0") && m_tokens[style + 1].isOperator(")")))
        raise(Messages::notSupported(call.line, QStringLiteral("CONVERT to xml with a style")));
    const QString value = emitRange(from, to, false, nullptr);
    return SqlTypes::isXml(expressionType(from, to)) ? value : QStringLiteral("kv_xml_check(%1)").arg(value);
}

namespace {

ServerMessage nodeColumnRead(const QString &column, int line)
{
    return Messages::error(493, 16, line,
                           QStringLiteral("The column '%1' that was returned from the nodes() method cannot be used "
                                          "directly. It can only be used with one of the four XML data type methods, "
                                          "exist(), nodes(), query(), and value(), or in IS NULL and IS NOT NULL "
                                          "checks.")
                               .arg(column));
}

} // namespace

void QueryTranslator::refuseXmlNodeStar(int source, const QString &column) const
{
    int select = source - 1;
    for (int depth = 0; select >= 0; --select) {
        depth += m_tokens[select].isOperator(")") ? 1 : m_tokens[select].isOperator("(") ? -1 : 0;
        if (depth < 0 || (depth == 0 && m_tokens[select].isWord("SELECT")))
            break;
    }
    for (int k = select + 1, depth = 0; select >= 0 && k < source; ++k) {
        depth += m_tokens[k].isOperator("(") ? 1 : m_tokens[k].isOperator(")") ? -1 : 0;
        const bool item = k > 0 && (m_tokens[k - 1].isWord("SELECT") || m_tokens[k - 1].isOperator(",") ||
                                    m_tokens[k - 1].isOperator("."));
        if (depth == 0 && m_tokens[k].isOperator("*") && item)
            raise(nodeColumnRead(column, m_tokens[k].line));
    }
}

void QueryTranslator::refuseXmlNodeColumn(const QStringList &parts, int next, int to)
{
    if (m_xmlTarget || parts.size() > 2 || (next < to && m_tokens[next].isWord("IS")))
        return;
    if (!m_xmlNodeColumns) {
        // ... .nodes('path') [AS] alias(column) anywhere in the statement.
        m_xmlNodeColumns.emplace();
        for (int k = 0; k + 6 < int(m_tokens.size()); ++k) {
            if (!m_tokens[k].isWord("NODES") || !m_tokens[k + 1].isOperator("(") || !m_tokens[k + 3].isOperator(")"))
                continue;
            const int a = k + 4 + (m_tokens[k + 4].isWord("AS") ? 1 : 0);
            if (a + 3 < int(m_tokens.size()) && m_tokens[a + 1].isOperator("(") && m_tokens[a + 3].isOperator(")")) {
                const QString column = m_tokens[a + 2].value().toLower();
                *m_xmlNodeColumns << m_tokens[a].value().toLower() + u'.' + column << column;
            }
        }
    }
    if (m_xmlNodeColumns->isEmpty() || !m_xmlNodeColumns->contains(parts.join(u'.').toLower()))
        return;
    raise(nodeColumnRead(parts.last(), m_tokens[qMax(0, next - 1)].line));
}

} // namespace localdb
