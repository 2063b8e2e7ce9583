// Comparisons and conversions where a date or time value takes part. Date columns and variables
// keep their values in the form the server shows their type (DateStorage.h), which sorts as the
// values do; in a comparison a value of another type converts to the date type of higher
// precedence first, as the server's type precedence says: '20240103' compared with a datetime
// column is 2024-01-03 00:00:00.000, not a text. A datetime or smalldatetime is a number of days
// after 1900-01-01 to the numeric types; the other date and time types are no number at all.

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/ExactNumerics.h"

namespace localdb {

bool isQueryKeyword(const Token &t);

namespace {

// The date and time types by rising precedence (time lowest, datetimeoffset highest); -1 for others.
int datePrecedence(const std::optional<ResolvedType> &type)
{
    if (!type || !type->type)
        return -1;
    static const char *const order[] = {"time", "date", "smalldatetime", "datetime", "datetime2", "datetimeoffset"};
    for (int k = 0; k < int(std::size(order)); ++k)
        if (qstrcmp(type->type->name, order[k]) == 0)
            return k;
    return -1;
}

bool isNumber(const std::optional<ResolvedType> &type)
{
    return type && type->type && SqlTypes::isNumber(type->type->column);
}

// datetime and smalldatetime convert from and to numbers (days after 1900-01-01); the other date
// and time types do not.
bool takesNumbers(const std::optional<ResolvedType> &type)
{
    const int p = datePrecedence(type);
    return p == 2 || p == 3;
}

} // namespace

[[noreturn]] void operandTypeClash(const ResolvedType &a, const ResolvedType &b, int line)
{
    raise(Messages::error(206, 16, line,
                          QStringLiteral("Operand type clash: %1 is incompatible with %2")
                              .arg(QLatin1String(a.type->name), QLatin1String(b.type->name))));
}

std::optional<ResolvedType> QueryTranslator::dateComparisonType(const std::optional<ResolvedType> &a,
                                                                const std::optional<ResolvedType> &b, int line)
{
    const int pa = datePrecedence(a);
    const int pb = datePrecedence(b);
    if (pa < 0 && pb < 0)
        return std::nullopt;
    if ((pa >= 0 && !takesNumbers(a) && isNumber(b)) || (pb >= 0 && !takesNumbers(b) && isNumber(a)))
        operandTypeClash(*a, *b, line);
    return pa >= pb ? a : b;
}

QString QueryTranslator::convertedToDate(const QString &sql, const QString &stored, DateSource source)
{
    // A text met by a datetime or smalldatetime is read as their reader reads it (kv_convert_text).
    const QString name = stored.section(u'(', 0, 0);
    if (source == DateSource::Text && (name == QLatin1String("datetime") || name == QLatin1String("smalldatetime")))
        return QStringLiteral("kv_convert_text(%1, %2)").arg(sql, parameter(stored));
    return QStringLiteral("kv_convert(%1, %2, NULL)").arg(sql, parameter(stored));
}

QString QueryTranslator::asDate(int from, int to, const std::optional<ResolvedType> &own, const ResolvedType &target)
{
    const QString sql = emitRange(from, to, false, nullptr);
    const QString type = storedDateType(target);
    if (own && storedDateType(*own) == type)
        return sql;
    const bool text = own && own->type && SqlTypes::isText(own->type->column);
    return convertedToDate(sql, type, text ? DateSource::Text : DateSource::Other);
}

std::optional<ResolvedType> QueryTranslator::dateResultType(const QList<QPair<int, int>> &results)
{
    std::optional<ResolvedType> target;
    for (const auto &[from, to] : results) {
        if (to - from == 1 && m_tokens[from].isWord("NULL"))
            continue;
        const std::optional<ResolvedType> type = expressionType(from, to);
        if (isNumber(type))
            return std::nullopt;
        if (datePrecedence(type) > datePrecedence(target))
            target = type;
    }
    return target;
}

QStringList QueryTranslator::compoundDateTypes(int from, int to)
{
    QStringList dates;
    for (const QList<QPair<int, int>> &items : compoundColumns(from, to)) {
        const std::optional<ResolvedType> date = dateResultType(items);
        dates << (date ? storedDateType(*date) : QString());
    }
    return dates;
}

QString QueryTranslator::compoundDateItem(const QString &sql, int from, int to, const QString &date)
{
    const std::optional<ResolvedType> own = expressionType(from, to);
    if (!own || !own->type || storedDateType(*own) == date)
        return sql;
    return convertedToDate(sql, date, SqlTypes::isText(own->type->column) ? DateSource::Text : DateSource::Other);
}

std::optional<QString> QueryTranslator::dateChoice(const Token &word, const QList<QPair<int, int>> &args)
{
    // ISNULL answers in its first argument's type, COALESCE in the highest of its arguments'; when
    // that is a date type every argument is converted to it, so that a text given in its place
    // shows as that type does (COALESCE(@datetime, '2024-01-01') is 2024-01-01 00:00:00.000).
    QList<std::optional<ResolvedType>> types;
    std::optional<ResolvedType> target;
    for (const auto &[from, to] : args) {
        const bool null = to - from == 1 && m_tokens[from].isWord("NULL");
        types << (null ? std::nullopt : expressionType(from, to));
        if (isNumber(types.last()) && word.isWord("COALESCE"))
            return std::nullopt;
        const bool first = types.size() == 1;
        if ((first || word.isWord("COALESCE")) && datePrecedence(types.last()) > datePrecedence(target))
            target = types.last();
    }
    if (!target)
        return std::nullopt;
    QStringList written;
    for (qsizetype k = 0; k < args.size(); ++k) {
        const auto [from, to] = args[k];
        const bool null = to - from == 1 && m_tokens[from].isWord("NULL");
        written << (null ? QStringLiteral("NULL") : asDate(from, to, types[k], *target));
    }
    return (word.isWord("ISNULL") ? QStringLiteral("ifnull(") : QStringLiteral("COALESCE(")) +
           written.join(QStringLiteral(", ")) + u')';
}

std::optional<QString> QueryTranslator::dateComparison(int from, int op, int to)
{
    const std::optional<ResolvedType> a = expressionType(from, op);
    const std::optional<ResolvedType> b = expressionType(op + 1, to);
    if (isNumber(a) || isNumber(b)) {
        // datetime against a number: written by convertedComparison; other dates are refused.
        dateComparisonType(a, b, m_tokens[op].line);
        return std::nullopt;
    }
    const std::optional<ResolvedType> target = dateComparisonType(a, b, m_tokens[op].line);
    if (!target)
        return std::nullopt;
    const Token &o = m_tokens[op];
    // datetimeoffset values compare by their instants (KV_DTO), variables and expressions too.
    const QString collation = target->type && target->type->xtype == 43 ? QStringLiteral(" COLLATE KV_DTO") : QString();
    return asDate(from, op, a, *target) + collation + u' ' + (o.isOperator("!=") ? QStringLiteral("<>") : o.text) +
           u' ' + asDate(op + 1, to, b, *target);
}

void QueryTranslator::refuseNumberToDate(int from, int to, const QString &written)
{
    const std::optional<ResolvedType> source = expressionType(from, to);
    const SqlType *target = SqlTypes::find(written.section(u'(', 0, 0).trimmed());
    if (!isNumber(source) || !target || datePrecedence(SqlTypes::resolve(*target, {})) < 0 ||
        takesNumbers(SqlTypes::resolve(*target, {})))
        return;
    raise(Messages::error(529, 16, m_tokens[from].line,
                          QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.")
                              .arg(to - from == 1 && m_tokens[from].kind == TokenKind::Decimal
                                       ? QStringLiteral("numeric") // a literal such as 1.5
                                       : QString::fromLatin1(source->type->name),
                                   QLatin1String(target->name))));
}

std::optional<QString> QueryTranslator::dateToNumber(int from, int to, const ResolvedType &target)
{
    const std::optional<ResolvedType> source = expressionType(from, to);
    const int p = datePrecedence(source);
    if (p < 0 || !isNumber(target))
        return std::nullopt;
    const QString sourceName = QString::fromLatin1(source->type->name);
    if (!takesNumbers(source))
        raise(Messages::error(529, 16, m_tokens[from].line,
                              QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.")
                                  .arg(sourceName, QLatin1String(target.type->name))));
    if (target.type->column == ColumnType::Bit)
        return std::nullopt;
    // The server counts a datetime's time in three-hundredths of a second: a day holds 25,920,000.
    const QString days = QStringLiteral("(round(kv_datediff_big('millisecond', '1900-01-01', %1, 'datetime', %2) * "
                                        "0.3) / 25920000.0)")
                             .arg(emitRange(from, to, false, nullptr), parameter(sourceName));
    switch (target.type->column) {
    case ColumnType::Float:
    case ColumnType::Real:
        return days;
    case ColumnType::Decimal:
    case ColumnType::Money: {
        const bool money = target.type->column == ColumnType::Money;
        return QStringLiteral("kv_cast_dec(%1, %2, %3, %4, %5)")
            .arg(days)
            .arg(money ? (target.type->xtype == 122 ? 10 : 19) : target.xprec)
            .arg(money ? 4 : target.xscale)
            .arg(parameter(money ? QString::fromLatin1(target.type->name) : QStringLiteral("numeric")),
                 parameter(sourceName));
    }
    default: {
        // To an integer the day rounds: noon and later is the next day.
        const int range = int(integerTypeOf(target.type->column).value_or(IntegerType::Int));
        return QStringLiteral("kv_cast_int(floor(%1 + 0.5), %2, %3)").arg(days).arg(range).arg(parameter(sourceName));
    }
    }
}

QList<QPair<int, int>> QueryTranslator::inListItems(int leftEnd, int to, int &close)
{
    // [NOT] IN (values) at leftEnd: the values, close at the ")"; close -1 for a subquery.
    const int open = leftEnd + (m_tokens[leftEnd].isWord("NOT") ? 2 : 1);
    close = -1;
    if (open + 1 >= to || !m_tokens[open].isOperator("(") || m_tokens[open + 1].isWord("SELECT") ||
        m_tokens[open + 1].isWord("WITH"))
        return {};
    close = closingParenthesis(open, to);
    return callArguments(open, close);
}

QString QueryTranslator::inListSql(const QString &value, int leftEnd, const QStringList &written) const
{
    return value + (m_tokens[leftEnd].isWord("NOT") ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
           written.join(QStringLiteral(", ")) + u')';
}

std::optional<QString> QueryTranslator::dateIn(int &i, int leftEnd, int to)
{
    const std::optional<ResolvedType> value = expressionType(i, leftEnd);
    if (datePrecedence(value) < 0)
        return std::nullopt;
    int close = -1;
    const QList<QPair<int, int>> items = inListItems(leftEnd, to, close);
    if (close < 0) {
        // x IN (subquery) of texts or of another date type: its values in the type both compare as.
        const bool negated = m_tokens[leftEnd].isWord("NOT");
        const int open = leftEnd + (negated ? 2 : 1);
        const int end = open + 1 < to && m_tokens[open].isOperator("(") && m_tokens[open + 1].isWord("SELECT")
                            ? closingParenthesis(open, to)
                            : -1;
        const std::optional<ResolvedType> item = end < 0 ? std::nullopt : subqueryType(open + 1, end);
        const bool text = item && item->type && SqlTypes::isText(item->type->column);
        if (!text && (datePrecedence(item) < 0 || storedDateType(*item) == storedDateType(*value)))
            return std::nullopt;
        const ResolvedType target = *dateComparisonType(value, item, m_tokens[open].line);
        const QString sql = QStringLiteral("%1%2 %3 (WITH kv_in(kv_v) AS (%4) SELECT %5 FROM kv_in)")
                                .arg(asDate(i, leftEnd, value, target),
                                     target.type->xtype == 43 ? QStringLiteral(" COLLATE KV_DTO") : QString(),
                                     negated ? QStringLiteral("NOT IN") : QStringLiteral("IN"),
                                     emitRange(open + 1, end, false, nullptr),
                                     convertedToDate(QStringLiteral("kv_v"), storedDateType(target),
                                                     text ? DateSource::Text : DateSource::Other));
        i = end + 1;
        return sql;
    }
    std::optional<ResolvedType> target = value;
    QList<std::optional<ResolvedType>> types;
    for (const auto &[from, end] : items) {
        types << expressionType(from, end);
        if (isNumber(types.last()))
            dateComparisonType(value, types.last(), m_tokens[from].line);
        target = dateComparisonType(target, types.last(), m_tokens[from].line);
        if (isNumber(types.last()))
            return std::nullopt; // a datetime among numbers: compared as SQLite compares them
    }
    QStringList written;
    for (int k = 0; k < items.size(); ++k)
        written << asDate(items[k].first, items[k].second, types[k], *target);
    const QString sql = inListSql(asDate(i, leftEnd, value, *target), leftEnd, written);
    i = close + 1;
    return sql;
}

std::optional<QString> QueryTranslator::dateBetween(int &i, int leftEnd, int to)
{
    const std::optional<ResolvedType> value = expressionType(i, leftEnd);
    if (datePrecedence(value) < 0)
        return std::nullopt;
    const bool negated = m_tokens[leftEnd].isWord("NOT");
    const int low = leftEnd + (negated ? 2 : 1);
    const int lowEnd = operandEnd(low, to);
    if (lowEnd < 0 || lowEnd >= to || !m_tokens[lowEnd].isWord("AND"))
        return std::nullopt;
    const int highEnd = operandEnd(lowEnd + 1, to);
    if (highEnd < 0 || (highEnd < to && !m_tokens[highEnd].isWord("AND") && !m_tokens[highEnd].isWord("OR") &&
                        !m_tokens[highEnd].isOperator(")") && !isQueryKeyword(m_tokens[highEnd])))
        return std::nullopt;
    const int line = m_tokens[leftEnd].line;
    const std::optional<ResolvedType> lowType = expressionType(low, lowEnd);
    const std::optional<ResolvedType> highType = expressionType(lowEnd + 1, highEnd);
    std::optional<ResolvedType> target = dateComparisonType(value, lowType, line);
    target = dateComparisonType(target, highType, line);
    if (isNumber(lowType) || isNumber(highType))
        return std::nullopt; // a datetime between numbers: compared as SQLite compares them
    const QString sql = asDate(i, leftEnd, value, *target) +
                        (negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) +
                        asDate(low, lowEnd, lowType, *target) + QStringLiteral(" AND ") +
                        asDate(lowEnd + 1, highEnd, highType, *target);
    i = highEnd;
    return sql;
}

} // namespace localdb
