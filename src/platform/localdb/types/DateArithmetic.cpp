// + and - with dates as the server types them: a datetime or smalldatetime takes a number as days
// (and a fraction of one) after 1900-01-01, so @d + 1 is the next day, and two of them add and
// subtract as such numbers; a text beside one is read as a datetime ('12:00' is half a day). The
// newer date and time types refuse numbers (206) and any date type refuses * / % (8117). The
// values are computed by kv_datearith (DateBuiltins.cpp).

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/SqlTypes.h"

namespace localdb {

namespace {

enum class Side { Other, Number, Text, DayDate, NewDate };

QString nameOf(const std::optional<ResolvedType> &t)
{
    return t && t->type ? QString::fromLatin1(t->type->name) : QString();
}

Side sideOf(const std::optional<ResolvedType> &t)
{
    if (!t || !t->type)
        return Side::Other;
    const QString name = nameOf(t);
    if (name == QLatin1String("datetime") || name == QLatin1String("smalldatetime"))
        return Side::DayDate;
    if (isDateType(name))
        return Side::NewDate;
    if (SqlTypes::isNumber(t->type->column))
        return Side::Number;
    switch (t->type->column) {
    case ColumnType::Char:
    case ColumnType::VarChar:
    case ColumnType::NChar:
    case ColumnType::NVarChar:
        return Side::Text;
    default:
        return Side::Other;
    }
}

} // namespace

QString arithmeticOperatorName(const Token &op)
{
    return op.isOperator("+")   ? QStringLiteral("add")
           : op.isOperator("-") ? QStringLiteral("subtract")
           : op.isOperator("*") ? QStringLiteral("multiply")
           : op.isOperator("/") ? QStringLiteral("divide")
                                : QStringLiteral("modulo");
}

namespace {

// The date type of the result, or an error the server gives for these operands; nullopt where no
// date takes part.
std::optional<ResolvedType> resultType(const Token &op, const std::optional<ResolvedType> &a,
                                       const std::optional<ResolvedType> &b)
{
    const Side x = sideOf(a);
    const Side y = sideOf(b);
    const bool dateA = x == Side::DayDate || x == Side::NewDate;
    const bool dateB = y == Side::DayDate || y == Side::NewDate;
    if (!dateA && !dateB)
        return std::nullopt;
    const std::optional<ResolvedType> &date = dateA ? a : b;
    if (!op.isOperator("+") && !op.isOperator("-"))
        raise(Messages::error(8117, 16, op.line,
                              QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                                  .arg(nameOf(date), arithmeticOperatorName(op))));
    if (x == Side::NewDate || y == Side::NewDate) {
        if ((x == Side::Number || y == Side::Number))
            raise(Messages::error(206, 16, op.line,
                                  QStringLiteral("Operand type clash: %1 is incompatible with %2")
                                      .arg(nameOf(a), nameOf(b))));
        if (x == y)
            raise(Messages::error(8117, 16, op.line,
                                  QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                                      .arg(nameOf(date), arithmeticOperatorName(op))));
        raise(Messages::notSupported(op.line, QStringLiteral("date arithmetic of %1 and %2").arg(nameOf(a), nameOf(b))));
    }
    const auto usable = [](Side s) { return s == Side::DayDate || s == Side::Number || s == Side::Text; };
    if (!usable(x) || !usable(y))
        raise(Messages::notSupported(op.line, QStringLiteral("date arithmetic with ") + op.text));
    if (dateA && dateB && nameOf(b) == QLatin1String("datetime"))
        return b;
    return date;
}

// How kv_datearith is told an operand's type: a date type's name; a text is read as a datetime;
// NULL for a number.
QString hint(const std::optional<ResolvedType> &t)
{
    switch (sideOf(t)) {
    case Side::DayDate:
        return u'\'' + nameOf(t) + u'\'';
    case Side::Text:
        return QStringLiteral("'datetime'");
    default:
        return QStringLiteral("NULL");
    }
}

} // namespace

std::optional<ResolvedType> dateArithmeticType(const Token &op, const std::optional<ResolvedType> &a,
                                               const std::optional<ResolvedType> &b)
{
    try {
        return resultType(op, a, b);
    } catch (const ServerError &) {
        return std::nullopt; // the SQL written for the same operands throws
    }
}

std::optional<QString> dateArithmeticSql(const Token &op, const std::optional<ResolvedType> &a,
                                         const std::optional<ResolvedType> &b, const QString &left,
                                         const QString &right)
{
    if (!resultType(op, a, b))
        return std::nullopt;
    return QStringLiteral("kv_datearith(%1, %2, %3, %4, %5)")
        .arg(op.isOperator("-") ? 1 : 0)
        .arg(left, right, hint(a), hint(b));
}

} // namespace localdb
