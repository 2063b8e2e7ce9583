// The explicit conversions the server refuses whatever the value (error 529), before a row is
// read: a uniqueidentifier is no number and no date, xml converts only to and from texts and
// binary values, text and ntext are no numbers, image is neither a number nor a date, date and
// time do not convert into each other, and of the date and time types only datetime and
// smalldatetime convert from and to numbers.
// CAST and CONVERT check the chart; TRY_CAST and TRY_CONVERT too, since a conversion the chart
// forbids is an error for them as well, not NULL. Pairs the chart allows, and sources whose type
// the translator cannot tell, pass to the conversion itself.
//
// Assigned to a variable or column, a value of a pair of types the chart forbids is 206; a
// datetime or smalldatetime assigned to a number and a text to a binary value are 257, since
// they convert only by CAST or CONVERT.
//
// A uniqueidentifier becomes a text of its 36 characters, which a shorter text type does not cut
// as it cuts other texts: that is error 8170.

#include "platform/localdb/types/ConversionChart.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"

#include <QRegularExpression>

#include <string_view>

namespace localdb {

namespace {

// The groups of types the chart treats alike.
enum class Family { Number, OldDate, Date, Time, NewDateTime, Guid, Xml, LongText, Image, Other };

Family familyOf(const SqlType &type)
{
    const std::string_view name(type.name);
    if (name == "xml")
        return Family::Xml;
    if (name == "date")
        return Family::Date;
    if (name == "time")
        return Family::Time;
    if (name == "datetime2" || name == "datetimeoffset")
        return Family::NewDateTime;
    if (name == "datetime" || name == "smalldatetime")
        return Family::OldDate;
    if (type.column == ColumnType::UniqueIdentifier)
        return Family::Guid;
    if (type.column == ColumnType::Text || type.column == ColumnType::NText)
        return Family::LongText;
    if (type.column == ColumnType::Image)
        return Family::Image;
    return SqlTypes::isNumber(type.column) ? Family::Number : Family::Other;
}

bool isDate(Family f)
{
    return f == Family::OldDate || f == Family::Date || f == Family::Time || f == Family::NewDateTime;
}

// Whether the chart forbids converting a value of family a to family b.
bool forbidden(Family a, Family b)
{
    const auto either = [&](Family x, auto test) { return (a == x && test(b)) || (b == x && test(a)); };
    const auto numberOrDate = [](Family f) { return f == Family::Number || isDate(f); };
    if (either(Family::Guid, [&](Family f) { return numberOrDate(f) || f == Family::Xml; }))
        return true;
    if (either(Family::Xml, numberOrDate))
        return true;
    if (either(Family::LongText, [](Family f) { return f == Family::Number; }))
        return true;
    if (either(Family::Image, numberOrDate))
        return true;
    // Only datetime and smalldatetime take and give a number of days.
    if (either(Family::Number, [](Family f) { return isDate(f) && f != Family::OldDate; }))
        return true;
    return (a == Family::Date && b == Family::Time) || (a == Family::Time && b == Family::Date);
}

} // namespace

void refuseGuidWithNumber(const std::optional<ResolvedType> &a, const std::optional<ResolvedType> &b, int line)
{
    if (!a || !a->type || !b || !b->type)
        return;
    const bool guidFirst = familyOf(*a->type) == Family::Guid && familyOf(*b->type) == Family::Number;
    const bool guidSecond = familyOf(*b->type) == Family::Guid && familyOf(*a->type) == Family::Number;
    if (!guidFirst && !guidSecond)
        return;
    raise(Messages::error(206, 16, line,
                          QStringLiteral("Operand type clash: uniqueidentifier is incompatible with %1")
                              .arg(QLatin1String((guidFirst ? b : a)->type->name))));
}

void QueryTranslator::refuseForbiddenConversion(int from, int to, const QString &written)
{
    const std::optional<ResolvedType> source = expressionType(from, to);
    const SqlType *target = SqlTypes::find(written.section(u'(', 0, 0).trimmed());
    if (!source || !source->type || !target || !forbidden(familyOf(*source->type), familyOf(*target)))
        return;
    const bool literal = to - from == 1 && m_tokens[from].kind == TokenKind::Decimal; // 1.5 is a numeric
    raise(Messages::error(529, 16, m_tokens[from].line,
                          QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.")
                              .arg(literal ? QStringLiteral("numeric") : QString::fromLatin1(source->type->name),
                                   QLatin1String(target->name))));
}

void refuseAssignment(const SqlType &source, const QString &sourceName, const SqlType &target, int line)
{
    const Family a = familyOf(source);
    const Family b = familyOf(target);
    const QLatin1String targetName(target.name);
    if (forbidden(a, b))
        raise(Messages::error(206, 16, line,
                              QStringLiteral("Operand type clash: %1 is incompatible with %2").arg(sourceName, targetName)));
    const ColumnType s = source.column;
    const ColumnType t = target.column;
    const bool shortText = s == ColumnType::Char || s == ColumnType::VarChar || s == ColumnType::NChar ||
                           s == ColumnType::NVarChar;
    const bool textToBinary = shortText && a == Family::Other && (t == ColumnType::Binary || t == ColumnType::VarBinary);
    if (textToBinary || (a == Family::OldDate && b == Family::Number))
        raise(Messages::error(257, 16, line,
                              QStringLiteral("Implicit conversion from data type %1 to %2 is not allowed. Use the "
                                             "CONVERT function to run this query.")
                                  .arg(sourceName, targetName)));
}

void QueryTranslator::refuseImplicitConversion(int from, int to, const std::optional<ResolvedType> &target)
{
    const std::optional<ResolvedType> source = expressionType(from, to);
    if (!source || !source->type || !target || !target->type)
        return;
    const bool literal = to - from == 1 && m_tokens[from].kind == TokenKind::Decimal; // 1.5 is a numeric
    refuseAssignment(*source->type, literal ? QStringLiteral("numeric") : QString::fromLatin1(source->type->name),
                     *target->type, m_tokens[from].line);
}

QString QueryTranslator::guidText(const QString &sql, const ResolvedType &type, CastFailure failure)
{
    const int length = type.length < 0 ? -1 : type.type->wide ? type.length / 2 : type.length; // characters
    const bool fixed = type.type->column == ColumnType::Char || type.type->column == ColumnType::NChar;
    if (length < 0 || length >= 36)
        return QStringLiteral("kv_fit_text(%1, %2, %3)").arg(sql).arg(length < 0 ? 36 : length).arg(fixed ? 1 : 0);
    // The server's complaint for nchar and nvarchar is not known here: refused by name.
    const ServerMessage refused = type.type->wide ? Messages::notSupported(
                                                        0, QStringLiteral("CAST of a uniqueidentifier to %1(%2)")
                                                               .arg(QLatin1String(type.type->name))
                                                               .arg(length))
                                                  : Messages::error(8170, 16, 0,
                                                                    QStringLiteral("Insufficient result space to "
                                                                                   "convert uniqueidentifier value to "
                                                                                   "char."));
    const bool toNull = failure == CastFailure::Null && !type.type->wide;
    return QStringLiteral("kv_fit_text(%1, %2, %3, %4, %5)")
        .arg(sql)
        .arg(length)
        .arg(fixed ? 1 : 0)
        .arg(toNull ? QStringLiteral("NULL") : parameter(refused.text))
        .arg(refused.number);
}

std::optional<QString> guidFromText(const QString &text)
{
    static const QRegularExpression guid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const bool braced = text.size() >= 38 && text.startsWith(u'{') && text.at(37) == u'}';
    const QString digits = braced ? text.mid(1, 36) : text.left(36);
    if (!guid.match(digits).hasMatch())
        return std::nullopt;
    return digits.toUpper();
}

void refuseClrType(const QString &name, int line)
{
    static const QStringList clrTypes = {QStringLiteral("geography"), QStringLiteral("geometry"),
                                         QStringLiteral("hierarchyid")};
    if (clrTypes.contains(name, Qt::CaseInsensitive))
        raise(Messages::notSupported(line, QStringLiteral("data type ") + name.toLower()));
}

} // namespace localdb
