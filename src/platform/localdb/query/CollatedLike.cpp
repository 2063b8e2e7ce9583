// LIKE under a case-sensitive or binary collation: one named with COLLATE on either side, or the
// collation the matched column (or the pattern's column) was declared with. like() matches without
// regard to case unless the pattern is marked (kv_case_pattern, Collation.cpp).

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <sqlite3.h>

namespace localdb {

int statementAround(const QList<Token> &tokens, int at); // ScalarCalls.cpp
int unclosedBefore(const QList<Token> &tokens, int at);  // QueryArithmetic.cpp

int QueryTranslator::collatedOperandEnd(int k, int to, int *bare) const
{
    int end = operandEnd(k, to);
    if (end < 0 && k < to && m_tokens[k].isNamePart()) {
        // A column or a call followed by COLLATE: operandEnd takes none.
        end = k + 1;
        while (end + 1 < to && m_tokens[end].isOperator(".") && m_tokens[end + 1].isNamePart())
            end += 2;
        if (end < to && m_tokens[end].isOperator("("))
            end = closingParenthesis(end, to) + 1;
        if (end >= to || !m_tokens[end].isWord("COLLATE"))
            return -1;
    }
    if (end < 0)
        return -1;
    *bare = end;
    if (end + 1 < to && m_tokens[end].isWord("COLLATE"))
        end += 2;
    return end;
}

QString QueryTranslator::columnCollation(int from, int to)
{
    QStringList parts;
    for (int k = from; k < to; ++k) {
        if ((k - from) % 2 == 0 ? !m_tokens[k].isNamePart() || isVariable(m_tokens[k])
                                : !m_tokens[k].isOperator("."))
            return QString();
        if ((k - from) % 2 == 0)
            parts << m_tokens[k].value();
    }
    if (parts.isEmpty() || (to - from) % 2 == 0)
        return QString();
    const QString column = parts.takeLast();
    return namedColumnCollation(from, parts.isEmpty() ? QString() : parts.last(), column).value_or(QString());
}

std::optional<QString> QueryTranslator::namedColumnCollation(int at, const QString &qualifier, const QString &column)
{
    const QList<ScopeColumn> found = scopeColumns(at, qualifier, column);
    if (!found.isEmpty())
        return found.size() == 1 ? std::optional<QString>(found.first().collation) : std::nullopt;
    const std::optional<QString> own = sourceCollation(at, qualifier, column);
    const int statement = own || qualifier.isEmpty() ? -1 : statementAround(m_tokens, at);
    if (statement < 0)
        return own;
    // alias.column where no source of the subquery is that alias: a column of a query around it.
    for (const FromClause::Source &source : fromClause(statement).sources) {
        if (source.key == qualifier.toLower())
            return own;
    }
    const int open = unclosedBefore(m_tokens, statement);
    return open > 0 ? namedColumnCollation(open, qualifier, column) : own;
}

QList<QueryTranslator::ScopeColumn> QueryTranslator::scopeColumns(int at, const QString &qualifier,
                                                                 const QString &column)
{
    QList<ScopeColumn> found;
    for (const ScopeTable &table : tablesAround(at)) {
        const QString &name = table.alias.isEmpty() ? table.parts.last() : table.alias;
        if (!qualifier.isEmpty() && name.compare(qualifier, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype dot = table.sqliteName.indexOf(u'.');
        QString bare = table.sqliteName.mid(dot + 1);
        if (bare.startsWith(u'"'))
            bare = bare.mid(1, bare.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        const char *collation = nullptr;
        int notNull = 0;
        if (sqlite3_table_column_metadata(m_context.db().handle(), table.sqliteName.left(dot).toUtf8().constData(),
                                          bare.toUtf8().constData(), column.toUtf8().constData(), nullptr,
                                          &collation, &notNull, nullptr, nullptr) != SQLITE_OK)
            continue;
        found << ScopeColumn{collation ? QString::fromUtf8(collation) : QString(), notNull != 0};
    }
    return found;
}

void QueryTranslator::refuseUncollatedLike(int i, int to)
{
    // a + b LIKE ... where a and b are columns of two collations: the text has none to match under.
    const int chainEnd = arithmeticEnd(i, to);
    if (chainEnd < 0 || chainEnd + 1 >= to)
        return;
    const int like = chainEnd + (m_tokens[chainEnd].isWord("NOT") ? 1 : 0);
    if (m_tokens[like].isWord("LIKE") && expressionCollation(i, chainEnd).label == CollationLabel::None)
        raise(Messages::error(446, 16, m_tokens[like].line,
                              QStringLiteral("Cannot resolve collation conflict for like operation.")));
}

LetterCase QueryTranslator::likeLetterCase(int from, int leftBare, int leftEnd, int pattern, int patternBare,
                                           int patternEnd)
{
    // A COLLATE clause decides; else the matched column's collation, else the pattern's column's.
    if (leftEnd > leftBare)
        return letterCaseOf(sqliteCollation(m_tokens[leftBare + 1].value(), m_tokens[leftBare + 1].line));
    if (patternEnd > patternBare)
        return letterCaseOf(sqliteCollation(m_tokens[patternBare + 1].value(), m_tokens[patternBare + 1].line));
    const LetterCase matched = letterCaseOf(expressionCollation(from, leftBare).collation);
    return matched != LetterCase::Insensitive ? matched
                                              : letterCaseOf(expressionCollation(pattern, patternBare).collation);
}

namespace {

// Whether a LIKE pattern [from, to) may hold a range ([a-c]): anything but a constant without one.
bool mayHoldRange(const QList<Token> &tokens, int from, int to)
{
    return to - from != 1 || !isString(tokens[from]) || tokens[from].value().contains(u'[');
}

} // namespace

std::optional<QString> QueryTranslator::caseSensitiveLike(int &i, int to)
{
    refuseUncollatedLike(i, to);
    int leftBare = 0;
    int leftEnd = collatedOperandEnd(i, to, &leftBare);
    // a + 'x' LIKE ...: the text a chain makes, under the collation it takes from its columns
    if (const int chainEnd = arithmeticEnd(i, to); chainEnd > leftEnd && chainEnd + 1 < to &&
                                                   (m_tokens[chainEnd].isWord("LIKE") || m_tokens[chainEnd].isWord("NOT")))
        leftBare = leftEnd = chainEnd;
    if (leftEnd <= i || leftEnd + 1 >= to)
        return std::nullopt;
    const bool negated = m_tokens[leftEnd].isWord("NOT");
    const int like = leftEnd + (negated ? 1 : 0);
    if (!m_tokens[like].isWord("LIKE") || like + 1 >= to)
        return std::nullopt;
    int patternBare = 0;
    const int patternEnd = collatedOperandEnd(like + 1, to, &patternBare);
    if (patternEnd <= like + 1)
        return std::nullopt;
    const LetterCase letters = likeLetterCase(i, leftBare, leftEnd, like + 1, patternBare, patternEnd);
    // Under an accent-insensitive collation (named, else either side's) accents are passed over.
    const auto named = [&](int bare, int end) {
        return end > bare && accentInsensitive(sqliteCollation(m_tokens[bare + 1].value(), m_tokens[bare + 1].line));
    };
    const bool accents = leftEnd > leftBare || patternEnd > patternBare
                             ? named(leftBare, leftEnd) || (leftEnd == leftBare && named(patternBare, patternEnd))
                             : accentInsensitive(expressionCollation(i, leftBare).collation) ||
                                   accentInsensitive(expressionCollation(like + 1, patternBare).collation);
    if (letters == LetterCase::Insensitive && !accents)
        return std::nullopt;
    QString pattern = emitRange(like + 1, patternBare, false, nullptr);
    const auto wide = [](const std::optional<ResolvedType> &type) { return type && type->type && type->type->wide; };
    const bool unicode = wide(expressionType(i, leftBare)) || wide(expressionType(like + 1, patternBare));
    if (unicode)
        pattern = QStringLiteral("kv_unicode_pattern(%1)").arg(pattern);
    // Under SQL_Latin1_General_CP1_CS_AS a non-Unicode range holds the letters in its order, upper
    // case first ([a-c] holds B, b, C, c but not A): the ranges kept here are lower case first.
    // The collation that decides, as likeLetterCase finds it.
    const QString column = expressionCollation(i, leftBare).collation;
    const QString governing =
        leftEnd > leftBare         ? sqliteCollation(m_tokens[leftBare + 1].value(), m_tokens[leftBare + 1].line)
        : patternEnd > patternBare ? sqliteCollation(m_tokens[patternBare + 1].value(), m_tokens[patternBare + 1].line)
        : letterCaseOf(column) != LetterCase::Insensitive ? column
                                                          : expressionCollation(like + 1, patternBare).collation;
    if (!unicode && governing == QLatin1String("KV_SQL_CS") && mayHoldRange(m_tokens, like + 1, patternBare))
        raise(Messages::notSupported(m_tokens[like].line, QStringLiteral("LIKE with a pattern that may hold a range "
                                                                         "under SQL_Latin1_General_CP1_CS_AS")));
    const QString sql = emitRange(i, leftBare, false, nullptr) +
                        (negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) +
                        QStringLiteral("kv_case_pattern(%1, %2)")
                            .arg(pattern, letters == LetterCase::CodePoint ? QStringLiteral("1")
                                          : accents                           ? QStringLiteral("2")
                                                                              : QStringLiteral("0"));
    i = patternEnd;
    return sql;
}

} // namespace localdb
