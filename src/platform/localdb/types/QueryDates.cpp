// DATEADD, DATEDIFF, DATEDIFF_BIG, DATEPART, DATENAME, DATETRUNC and DATE_BUCKET as
// QueryTranslator reads them: the
// datepart is a keyword, not an expression, and the date arguments carry their type to the
// functions of DateBuiltins.h.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/types/SqlTypes.h"

namespace localdb {

QList<QPair<int, int>> QueryTranslator::callArguments(int open, int close) const
{
    QList<QPair<int, int>> arguments;
    int depth = 0;
    int start = open + 1;
    for (int k = open + 1; k < close; ++k) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")"))
            --depth;
        else if (depth == 0 && m_tokens[k].isOperator(",")) {
            arguments.append({start, k});
            start = k + 1;
        }
    }
    if (close > open + 1)
        arguments.append({start, close});
    return arguments;
}

namespace {

// A date type as DateBuiltins.h names it ("datetime2(3)"); "string" for a character type; "" for
// any other.
QString dateTypeText(const SqlType &type, int scale)
{
    const QString name = QString::fromLatin1(type.name);
    if (name == QLatin1String("time") || name == QLatin1String("datetime2") || name == QLatin1String("datetimeoffset"))
        return QStringLiteral("%1(%2)").arg(name).arg(scale);
    if (name == QLatin1String("date") || name == QLatin1String("datetime") || name == QLatin1String("smalldatetime"))
        return name;
    if (SqlTypes::isText(type.column))
        return QStringLiteral("string");
    return {};
}

} // namespace

QString QueryTranslator::dateTypeHint(int from, int to)
{
    while (to - from >= 3 && m_tokens[from].isOperator("(") && closingParenthesis(from, to) == to - 1) {
        ++from;
        --to;
    }
    if (const std::optional<ResolvedType> zoned = zoneConversionType(from, to))
        return QStringLiteral("datetimeoffset(%1)").arg(zoned->xscale);
    if (to - from == 1) {
        const Token &t = m_tokens[from];
        if (isString(t))
            return QStringLiteral("string");
        if (t.isWord("CURRENT_TIMESTAMP"))
            return QStringLiteral("datetime");
        const bool parameter = m_parameterSql && m_parameterSql->contains(t.text.toLower());
        if (t.kind == TokenKind::Variable && m_variables && !parameter) {
            if (const Variable *v = m_variables->find(t.text))
                return dateTypeText(*v->type.type, v->type.xscale);
        }
        return {};
    }
    const Token &t = m_tokens[from];
    if (t.kind != TokenKind::Word || !m_tokens[from + 1].isOperator("(") || closingParenthesis(from + 1, to) != to - 1)
        return {};
    const QString name = t.text.toUpper();
    if (name == QLatin1String("GETDATE") || name == QLatin1String("GETUTCDATE"))
        return QStringLiteral("datetime");
    if (name == QLatin1String("SYSDATETIME") || name == QLatin1String("SYSUTCDATETIME"))
        return QStringLiteral("datetime2(7)");
    if (name == QLatin1String("SYSDATETIMEOFFSET"))
        return QStringLiteral("datetimeoffset(7)");
    if (name == QLatin1String("EOMONTH") || name == QLatin1String("DATEFROMPARTS"))
        return QStringLiteral("date");
    if (name == QLatin1String("DATETIMEFROMPARTS"))
        return QStringLiteral("datetime");
    if (name == QLatin1String("SMALLDATETIMEFROMPARTS"))
        return QStringLiteral("smalldatetime");
    const QList<QPair<int, int>> arguments = callArguments(from + 1, to - 1);
    // DATETIME2FROMPARTS, DATETIMEOFFSETFROMPARTS and TIMEFROMPARTS: of the precision their last
    // argument names.
    const bool datetime2 = name == QLatin1String("DATETIME2FROMPARTS") && arguments.size() == 8;
    const bool zoned = name == QLatin1String("DATETIMEOFFSETFROMPARTS") && arguments.size() == 10;
    if ((datetime2 || zoned || (name == QLatin1String("TIMEFROMPARTS") && arguments.size() == 5)) &&
        arguments.last().second - arguments.last().first == 1 &&
        m_tokens[arguments.last().first].kind == TokenKind::Integer)
        return (datetime2 ? QStringLiteral("datetime2(%1)")
                : zoned   ? QStringLiteral("datetimeoffset(%1)")
                          : QStringLiteral("time(%1)"))
            .arg(m_tokens[arguments.last().first].text);
    if (name == QLatin1String("DATEADD") && arguments.size() == 3) {
        const QString type = dateArgumentHint(arguments[2]);
        return type == QLatin1String("string") ? QStringLiteral("datetime") : type;
    }
    int k = -1; // the type's name
    const bool parse = name == QLatin1String("PARSE") || name == QLatin1String("TRY_PARSE");
    if ((name == QLatin1String("CAST") || name == QLatin1String("TRY_CAST") || parse) && arguments.size() == 1) {
        for (int a = to - 2; a > from + 2 && k < 0; --a) {
            if (m_tokens[a].isWord("AS"))
                k = a + 1;
        }
    } else if ((name == QLatin1String("CONVERT") || name == QLatin1String("TRY_CONVERT")) && arguments.size() >= 2) {
        k = from + 2;
    }
    if (k < 0 || !m_tokens[k].isNamePart())
        return {};
    const SqlType *type = SqlTypes::find(m_tokens[k].value());
    if (!type)
        return {};
    int scale = type->xscale;
    if (k + 3 < to && m_tokens[k + 1].isOperator("(") && isNumber(m_tokens[k + 2]) && m_tokens[k + 3].isOperator(")"))
        scale = m_tokens[k + 2].text.toInt();
    return dateTypeText(*type, scale);
}

std::optional<QPair<int, int>> QueryTranslator::dateCastOperand(int from, int to)
{
    while (to - from >= 3 && m_tokens[from].isOperator("(") && closingParenthesis(from, to) == to - 1) {
        ++from;
        --to;
    }
    const Token &t = m_tokens[from];
    if (to - from < 4 || t.kind != TokenKind::Word || !m_tokens[from + 1].isOperator("(") ||
        closingParenthesis(from + 1, to) != to - 1)
        return std::nullopt;
    const QString type = dateTypeHint(from, to);
    if (type.isEmpty() || type == QLatin1String("string"))
        return std::nullopt;
    const QList<QPair<int, int>> arguments = callArguments(from + 1, to - 1);
    if (t.isWord("CAST") && arguments.size() == 1) {
        for (int a = to - 2; a > from + 2; --a) {
            if (m_tokens[a].isWord("AS"))
                return QPair<int, int>(from + 2, a);
        }
    }
    if (t.isWord("CONVERT") && arguments.size() == 2)
        return arguments[1];
    return std::nullopt;
}

QString QueryTranslator::zoneOffsetCall(int &i, int to)
{
    // TODATETIMEOFFSET(value, offset) and SWITCHOFFSET(value, offset), with the value's type so
    // that the result keeps its precision; a datetimeoffset, they compare and sort by the instant
    // they name (KV_DTO).
    const Token &word = m_tokens[i];
    const QString function = word.text.toLower();
    const int close = closingParenthesis(i + 1, to);
    const QList<QPair<int, int>> arguments = callArguments(i + 1, close);
    if (arguments.size() != 2)
        raise(Messages::error(174, 15, word.line,
                              QStringLiteral("The %1 function requires 2 argument(s).").arg(function)));
    const QString type = dateArgumentHint(arguments[0]);
    const QString sql = QStringLiteral("(kv_%1((%2), (%3), %4) COLLATE KV_DTO)")
                            .arg(function, emitRange(arguments[0].first, arguments[0].second, false, nullptr),
                                 emitRange(arguments[1].first, arguments[1].second, false, nullptr),
                                 type.isEmpty() ? QStringLiteral("NULL") : parameter(type));
    i = close + 1;
    return sql;
}

QString QueryTranslator::datePartOf(const QPair<int, int> &argument, const QString &function)
{
    // The datepart is a keyword, read through parentheses: a string, a number, a variable or any
    // other expression is no datepart (1023), a word the server does not know is 155.
    int from = argument.first;
    int end = argument.second;
    while (end - from >= 3 && m_tokens[from].isOperator("(") && closingParenthesis(from, end) == end - 1) {
        ++from;
        --end;
    }
    const Token &first = m_tokens[from];
    bool dotted = end - from >= 3 && (end - from) % 2 == 1;
    for (int k = from; dotted && k < end; ++k)
        dotted = (k - from) % 2 == 0 ? m_tokens[k].isNamePart() : m_tokens[k].isOperator(".");
    if (dotted) {
        QStringList parts;
        for (int k = from; k < end; k += 2)
            parts << m_tokens[k].value();
        raise(Messages::error(155, 15, first.line,
                              QStringLiteral("'%1' is not a recognized %2 option.").arg(parts.join(u'.'), function)));
    }
    if (end - from != 1 || !first.isNamePart() || first.isWord("NULL"))
        raise(Messages::error(1023, 15, first.line,
                              QStringLiteral("Invalid parameter 1 specified for %1.").arg(function)));
    const std::optional<QString> datePart = DateParts::canonical(first.value());
    if (!datePart)
        raise(Messages::error(155, 15, first.line,
                              QStringLiteral("'%1' is not a recognized %2 option.").arg(first.value(), function)));
    return *datePart;
}

std::optional<QString> QueryTranslator::dateCall(int &i, int to)
{
    const Token &word = m_tokens[i];
    const QString name = word.text.toUpper();
    const bool add = name == QLatin1String("DATEADD");
    const bool diff = name == QLatin1String("DATEDIFF") || name == QLatin1String("DATEDIFF_BIG");
    const bool part = name == QLatin1String("DATEPART") || name == QLatin1String("DATENAME");
    if (word.kind == TokenKind::Word &&
        (name == QLatin1String("TODATETIMEOFFSET") || name == QLatin1String("SWITCHOFFSET")))
        return zoneOffsetCall(i, to);
    if (word.kind == TokenKind::Word && (name == QLatin1String("DATETRUNC") || name == QLatin1String("DATE_BUCKET")))
        return bucketCall(i, to);
    if (word.kind != TokenKind::Word || !(add || diff || part))
        return std::nullopt;
    const QString function = name.toLower();
    const int close = closingParenthesis(i + 1, to);
    const QList<QPair<int, int>> arguments = callArguments(i + 1, close);
    const int count = part ? 2 : 3;
    if (arguments.size() != count)
        raise(Messages::error(174, 15, word.line,
                              QStringLiteral("The %1 function requires %2 argument(s).").arg(function).arg(count)));
    const std::optional<QString> datePart = datePartOf(arguments[0], function);
    int written = arguments[0].first;
    while (m_tokens[written].isOperator("("))
        ++written;
    const Token &first = m_tokens[written];
    if (diff && (*datePart == QLatin1String("tzoffset") || *datePart == QLatin1String("iso_week")))
        raise(Messages::error(
            9806, 16, first.line,
            QStringLiteral("The datepart %1 is not supported by date function %2.").arg(first.value(), function)));
    QStringList sql;
    sql << parameter(*datePart);
    for (int a = 1; a < count; ++a) {
        // A date argument cast to a date type is read as that type by the function itself.
        const bool date = !add || a == 2;
        const std::optional<QPair<int, int>> operand =
            date ? dateCastOperand(arguments[a].first, arguments[a].second) : std::nullopt;
        const QPair<int, int> range = operand ? *operand : arguments[a];
        sql << u'(' + emitRange(range.first, range.second, false, nullptr) + u')';
    }
    // The type of each date argument (a column's or an expression's too: a datetime2(0) value has
    // the form of a datetime's), or NULL where the value's form tells it.
    for (int a = add ? 2 : 1; a < count; ++a) {
        const QString type = dateArgumentHint(arguments[a]);
        sql << (type.isEmpty() ? QStringLiteral("NULL") : parameter(type));
    }
    i = close + 1;
    // DATEPART of a part SET DATEFIRST does not move answers alike on every read: deterministic, so
    // that a computed column may hold it.
    const bool fixedPart = name == QLatin1String("DATEPART") && *datePart != QLatin1String("week") &&
                           *datePart != QLatin1String("weekday");
    return QStringLiteral("kv_%1%2(%3)")
        .arg(function, fixedPart ? QStringLiteral("_fixed") : QString(), sql.join(QStringLiteral(", ")));
}

QString QueryTranslator::dateArgumentHint(const QPair<int, int> &argument)
{
    const QString hint = dateTypeHint(argument.first, argument.second);
    if (!hint.isEmpty())
        return hint;
    const std::optional<ResolvedType> type = expressionType(argument.first, argument.second);
    return type && type->type ? dateTypeText(*type->type, type->xscale) : QString();
}

std::optional<ResolvedType> QueryTranslator::dateResultType(const QPair<int, int> &date, bool textAsDateTime2)
{
    const QString hint = dateArgumentHint(date);
    if (hint == QLatin1String("string"))
        return textAsDateTime2 ? std::optional(SqlTypes::resolve(*SqlTypes::find(QStringLiteral("datetime2")), {7}))
                               : std::nullopt;
    const SqlType *type = hint.isEmpty() ? nullptr : SqlTypes::find(hint.section(u'(', 0, 0));
    if (!type)
        return std::nullopt;
    return SqlTypes::resolve(*type, hint.contains(u'(') ? QList<int>{hint.section(u'(', 1).chopped(1).toInt()}
                                                        : QList<int>{});
}

std::optional<QString> QueryTranslator::bucketCall(int &i, int to)
{
    // DATETRUNC(datepart, date) and DATE_BUCKET(datepart, number, date [, origin]): kv_datetrunc
    // and kv_date_bucket of DateBuiltins.cpp, with the date's type.
    const Token &word = m_tokens[i];
    const bool bucket = word.isWord("DATE_BUCKET");
    const QString function = word.text.toLower();
    const int close = closingParenthesis(i + 1, to);
    const QList<QPair<int, int>> arguments = callArguments(i + 1, close);
    if (!bucket && arguments.size() != 2)
        raise(Messages::error(174, 15, word.line, QStringLiteral("The datetrunc function requires 2 argument(s).")));
    if (bucket && arguments.size() != 3 && arguments.size() != 4)
        raise(Messages::error(189, 15, word.line,
                              QStringLiteral("The date_bucket function requires 3 to 4 arguments.")));
    const QString part = datePartOf(arguments[0], function);
    const QPair<int, int> date = arguments[bucket ? 2 : 1];
    const QString hint = dateArgumentHint(date);
    QStringList sql{parameter(part)};
    for (const auto &[from, to] : arguments.mid(1))
        sql << u'(' + emitRange(from, to, false, nullptr) + u')';
    if (bucket) {
        static const QStringList parts = {QStringLiteral("day"),    QStringLiteral("week"),   QStringLiteral("month"),
                                          QStringLiteral("quarter"), QStringLiteral("year"),   QStringLiteral("hour"),
                                          QStringLiteral("minute"), QStringLiteral("second"), QStringLiteral("millisecond")};
        const auto refuse = [&](const QString &what) {
            raise(Messages::notSupported(word.line, QStringLiteral("DATE_BUCKET ") + what));
        };
        if (!parts.contains(part))
            refuse(QStringLiteral("by the datepart ") + part);
        if (hint.isEmpty() || hint == QLatin1String("string") || hint.startsWith(QLatin1String("datetimeoffset")))
            refuse(QStringLiteral("of a value that is not a date, time, datetime, smalldatetime or datetime2"));
        if (arguments.size() == 4 && dateArgumentHint(arguments[3]) != hint)
            refuse(QStringLiteral("with an origin of another type than its date"));
        sql << (arguments.size() == 3 ? QStringLiteral("NULL, 0") : QStringLiteral("1"));
    }
    if (!bucket)
        DateParts::checkTruncatable(part, hint, word.line);
    sql << (hint.isEmpty() ? QStringLiteral("NULL") : parameter(hint));
    i = close + 1;
    return QStringLiteral("kv_%1(%2)").arg(bucket ? QStringLiteral("date_bucket") : QStringLiteral("datetrunc"),
                                         sql.join(QStringLiteral(", ")));
}

} // namespace localdb
