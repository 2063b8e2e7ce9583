// GREATEST and LEAST as QueryTranslator writes them: every value converted to the arguments' type
// of highest precedence (commonType, as CASE and COALESCE take it; a decimal with room for every
// argument's integral digits and scale), then kv_extreme (Extremes.cpp) picks the greatest or least
// of those that are not NULL, texts compared under their collation, exact numbers by value. Dates
// are compared as the forms they are kept in, which sort as the values do, where all are of one
// date type, a text among them read as that type; a mix of date types, or of dates and other
// values, is refused rather than compared by a conversion this engine does not make the server's way.

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/types/SqlTypes.h"

namespace localdb {

namespace {

// Types GREATEST and LEAST are not run over here: those the server does not compare (text, ntext,
// image, xml, sql_variant), and those it orders in ways of its own (uniqueidentifier, binary,
// datetimeoffset by instant).
bool refusedType(const ResolvedType &type)
{
    const ColumnType c = type.type->column;
    return c == ColumnType::Text || c == ColumnType::NText || c == ColumnType::Image || c == ColumnType::SqlVariant ||
           c == ColumnType::UniqueIdentifier || c == ColumnType::Binary || c == ColumnType::VarBinary ||
           qstrcmp(type.type->name, "xml") == 0 || qstrcmp(type.type->name, "datetimeoffset") == 0;
}

bool isDateType(const ResolvedType &type)
{
    return type.type->column == ColumnType::DateTime || type.type->column == ColumnType::SmallDateTime;
}

} // namespace

std::optional<ResolvedType> QueryTranslator::extremeType(const QList<QPair<int, int>> &args, int line)
{
    std::optional<ResolvedType> date;
    bool others = false;
    for (const auto &argument : args) {
        if (isNullConstant(argument))
            continue;
        const std::optional<ResolvedType> type = expressionType(argument.first, argument.second);
        if (!type || !type->type)
            raise(Messages::notSupported(line, QStringLiteral("GREATEST or LEAST over a value of a type not known here")));
        if (refusedType(*type))
            raise(Messages::notSupported(
                line, QStringLiteral("GREATEST or LEAST over %1 values").arg(QString::fromLatin1(type->type->name))));
        if (SqlTypes::isText(type->type->column))
            continue; // a text meets a date in the date's type, others in the common type
        if (!isDateType(*type)) {
            others = true;
        } else if (date && (date->type != type->type || date->xscale != type->xscale)) {
            raise(Messages::notSupported(line, QStringLiteral("GREATEST or LEAST over dates of different types")));
        } else {
            date = type;
        }
    }
    if (date && others)
        raise(Messages::notSupported(line, QStringLiteral("GREATEST or LEAST over dates and values of other types")));
    return date ? date : commonType(args);
}

QString QueryTranslator::typedExtreme(int open, int close)
{
    const Token &word = m_tokens[open - 1];
    const QList<QPair<int, int>> args = callArguments(open, close);
    if (args.isEmpty() || args.size() > 254)
        raise(Messages::error(
            189, 15, word.line,
            QStringLiteral("The %1 function requires 1 to 254 arguments.").arg(word.text.toLower())));
    const std::optional<ResolvedType> type = extremeType(args, word.line);
    if (!type || !type->type)
        return QStringLiteral("NULL"); // every argument the NULL constant
    const ColumnType c = type->type->column;
    const bool text = SqlTypes::isText(c);
    const QString order = text                                                 ? textCollation(open - 1, close + 1)
                          : c == ColumnType::Decimal || c == ColumnType::Money ? QStringLiteral("KV_DEC")
                                                                               : QString();
    const bool date = isDateType(*type);
    QStringList values;
    for (const auto &[from, to] : args)
        values << (date && !isNullConstant({from, to}) ? asDate(from, to, expressionType(from, to), *type)
                                                       : convertedTo(from, to, type));
    // SQLite passes a function at most 127 arguments: a longer list goes by parts.
    const QString head = QStringLiteral("kv_extreme(%1, '%2', ").arg(word.isWord("GREATEST") ? 1 : 0).arg(order);
    while (values.size() > 100) {
        const QString part = head + values.mid(0, 100).join(QStringLiteral(", ")) + u')';
        values = QStringList{part} + values.mid(100);
    }
    const QString sql = head + values.join(QStringLiteral(", ")) + u')';
    // A text answered compares under its arguments' collation (SQLite gives a function's none).
    return text ? QStringLiteral("(%1 COLLATE %2)").arg(sql, order) : sql;
}

} // namespace localdb
