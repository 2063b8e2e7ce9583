// A derived table of rows written out: FROM (VALUES (...), (...)) [AS] alias (a, b). SQLite reads
// VALUES as a query whose columns are column1, column2 ...; they are given the names the alias lists,
// under the default collation (a literal has none in SQLite, so 'a' and 'A' would be two values).

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/DateStorage.h"

namespace localdb {

bool isQueryKeyword(const Token &t);

namespace {

// The number of values of the row whose parentheses are at open and close.
int rowWidth(const QList<Token> &tokens, int open, int close)
{
    int width = 1;
    topLevel(tokens, open + 1, close, [&](int k) {
        width += tokens[k].isOperator(",") ? 1 : 0;
        return true;
    });
    return width;
}

} // namespace

std::optional<QString> QueryTranslator::valuesTable(int &i, int to)
{
    if (!(i + 1 < to && m_tokens[i].isOperator("(") && m_tokens[i + 1].isWord("VALUES")))
        return std::nullopt;
    const int close = closingParenthesis(i, to);
    // The rows: each as wide as the first (10709).
    int width = -1;
    for (int k = i + 2; k < close; ++k) {
        if (!m_tokens[k].isOperator("("))
            continue;
        const int rowEnd = closingParenthesis(k, close);
        const int w = rowWidth(m_tokens, k, rowEnd);
        if (width >= 0 && w != width)
            raise(Messages::error(10709, 16, m_tokens[k].line,
                                  QStringLiteral("The number of columns for each row in a table value constructor "
                                                 "must be the same.")));
        width = w;
        k = rowEnd;
    }
    int k = close + 1;
    if (k < to && m_tokens[k].isWord("AS"))
        ++k;
    if (k >= to || !m_tokens[k].isNamePart() || isQueryKeyword(m_tokens[k]))
        raise(Messages::syntaxNear(m_tokens[qMin(k, to - 1)]));
    const QString alias = m_tokens[k].value();
    QStringList names;
    if (k + 1 < to && m_tokens[k + 1].isOperator("(")) {
        const int namesEnd = closingParenthesis(k + 1, to);
        for (int n = k + 2; n < namesEnd; ++n) {
            if (m_tokens[n].isNamePart())
                names << m_tokens[n].value();
        }
        k = namesEnd;
    }
    if (names.size() != width) {
        const bool fewer = names.size() < width;
        if (names.isEmpty())
            raise(Messages::error(8155, 16, m_tokens[close].line,
                                  QStringLiteral("No column name was specified for column 1 of '%1'.").arg(alias)));
        raise(Messages::error(fewer ? 8158 : 8159, 16, m_tokens[close].line,
                              QStringLiteral("'%1' has %2 columns than were specified in the column list.")
                                  .arg(alias, fewer ? QStringLiteral("more") : QStringLiteral("fewer"))));
    }
    checkUniqueColumns(names, alias, m_tokens[close].line);
    QList<int> precisions;
    SourceTypes types;
    const QList<int> scales = valuesScales(i, close, &precisions, &types);
    keepSourceScales({alias}, names, scales, precisions, types);
    QStringList columns;
    for (int c = 0; c < width; ++c) {
        const QString converted = valuesDateColumn(i, close, c, types);
        const bool instants = c < types.size() && isInstantType(types[c]);
        const bool wide = wideValues(i, close, c);
        columns << QStringLiteral("%1 COLLATE %2 AS %3")
                       .arg(converted)
                       .arg(instants ? QStringLiteral("KV_DTO") : wide ? QStringLiteral("KV_CI_W") : QStringLiteral("KV_CI"),
                            sqliteIdentifier(names[c]));
    }
    const QString rows = valuesRows(i, close);
    i = k + 1;
    return QStringLiteral("(SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + rows +
           QStringLiteral(")) AS ") + sqliteIdentifier(alias);
}

QString QueryTranslator::valuesRows(int open, int close)
{
    // SQLite names a VALUES column after a lone column reference in the first row (Q1, not
    // column1: a correlated FROM (VALUES (Q1), (Q2)) t(x) would lose its columns), so each value
    // of that row is written as an expression.
    int first = open + 2;
    while (first < close && !m_tokens[first].isOperator("("))
        ++first;
    const int firstEnd = closingParenthesis(first, close);
    QStringList values;
    for (const auto &[from, to] : callArguments(first, firstEnd))
        values << QStringLiteral("+(") + emitRange(from, to, false, nullptr) + u')';
    QString rows = QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + u')';
    if (firstEnd + 1 < close)
        rows += u' ' + emitRange(firstEnd + 1, close, false, nullptr);
    return rows;
}

QList<QPair<int, int>> QueryTranslator::valuesColumnItems(int open, int close, int column)
{
    QList<QPair<int, int>> columnItems;
    for (int row = open + 2; row < close; ++row) {
        if (!m_tokens[row].isOperator("("))
            continue;
        const int rowEnd = closingParenthesis(row, close);
        const QList<QPair<int, int>> items = callArguments(row, rowEnd);
        if (column < items.size())
            columnItems << items[column];
        row = rowEnd;
    }
    return columnItems;
}

bool QueryTranslator::wideValues(int open, int close, int column)
{
    // A column of a VALUES list one of whose rows gives it an nchar or nvarchar text.
    for (const auto &[from, to] : valuesColumnItems(open, close, column)) {
        if (defaultCollation(from, to) == QLatin1String("KV_CI_W"))
            return true;
    }
    return false;
}

QString QueryTranslator::valuesDateColumn(int open, int close, int column, SourceTypes &types)
{
    // A column where one row gives a date or time type and no row a number takes the type of
    // highest precedence among them: the other rows' texts are read as that type ('03/04/2024'
    // in a column of dates is 2024-03-04 under SET DATEFORMAT mdy), as the server converts them.
    const QString plain = QStringLiteral("column%1").arg(column + 1);
    const QList<QPair<int, int>> items = valuesColumnItems(open, close, column);
    const std::optional<ResolvedType> date = dateResultType(items);
    if (!date)
        return plain;
    const QString stored = storedDateType(*date);
    bool mixed = false;
    for (const auto &[from, to] : items) {
        const std::optional<ResolvedType> own = expressionType(from, to);
        mixed = mixed || (own && own->type && storedDateType(*own) != stored);
    }
    while (types.size() <= column)
        types << std::nullopt;
    types[column] = date;
    return mixed ? convertedToDate(plain, stored, DateSource::Text) : plain;
}

} // namespace localdb
