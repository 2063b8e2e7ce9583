// The types of value the server's aggregates take: SUM and AVG add numbers other than bit; MIN and
// MAX compare any value but a bit; CHECKSUM_AGG takes int values (others are refused as not run). Another operand is refused (8117) where the translator can tell
// its type, rather than summed or averaged by its digits.
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"

namespace localdb {

void QueryTranslator::checkAggregateOperand(int open, int close)
{
    const Token &name = m_tokens[open - 1];
    if (name.isWord("CHECKSUM_AGG"))
        return checkChecksumOperand(open, close);
    const bool adds = name.isWord("SUM") || name.isWord("AVG");
    if (!adds && !name.isWord("MIN") && !name.isWord("MAX"))
        return;
    int from = open + 1;
    if (from < close && (m_tokens[from].isWord("DISTINCT") || m_tokens[from].isWord("ALL")))
        ++from;
    const auto refuse = [&](const QString &typeName) {
        raise(Messages::error(8117, 16, name.line,
                              QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                                  .arg(typeName, name.text.toLower())));
    };
    // A NULL has no number type to add.
    if (adds && close == from + 1 && m_tokens[from].isWord("NULL"))
        refuse(QStringLiteral("NULL"));
    const std::optional<ResolvedType> type = from < close ? expressionType(from, close) : std::nullopt;
    if (!type || !type->type)
        return;
    const ColumnType column = type->type->column;
    if (column == ColumnType::Bit || (adds && !SqlTypes::isNumber(column)))
        refuse(QString::fromLatin1(type->type->name));
}

void QueryTranslator::checkChecksumOperand(int open, int close)
{
    // CHECKSUM_AGG adds int values by exclusive or; what it makes of another type is not told here.
    int from = open + 1;
    if (from < close && (m_tokens[from].isWord("DISTINCT") || m_tokens[from].isWord("ALL")))
        ++from;
    const std::optional<ResolvedType> type = from < close ? expressionType(from, close) : std::nullopt;
    const ColumnType column = type && type->type ? type->type->column : ColumnType::Int;
    const bool null = close == from + 1 && m_tokens[from].isWord("NULL");
    if (null || (column != ColumnType::Int && column != ColumnType::SmallInt && column != ColumnType::TinyInt))
        raise(Messages::notSupported(m_tokens[open - 1].line,
                                     QStringLiteral("CHECKSUM_AGG of a ") +
                                         (null ? QStringLiteral("NULL") : QString::fromLatin1(type->type->name))));
}

} // namespace localdb
