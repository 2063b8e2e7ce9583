// ORDER BY and GROUP BY items under the server's default collation. A column sorts and groups by
// the collation it was declared with (KV_CI unless it names another), but SQLite gives the result of
// a function or an operator (UPPER(x), LEFT(x, 1), x + '') no collation, so such texts would sort
// and group byte by byte, upper case before lower. The server keeps the collation through them: here
// each such item is compared under its column's collation (UPPER(x), LEFT(x, 1)), else KV_CI.
// Numbers compare the same under any collation.

#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/types/CollationOrder.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Tokens.h"

#include <QSet>

namespace localdb {

bool isQueryKeyword(const Token &t);

namespace {

// Whether tokens [from, to) are a column, an alias or a position: what keeps its own collation.
bool plainItem(const QList<Token> &tokens, int from, int to)
{
    if (to - from == 1)
        return tokens[from].isNamePart() || isNumber(tokens[from]);
    for (int k = from; k < to; ++k) {
        const bool name = (k - from) % 2 == 0;
        if (name ? !tokens[k].isNamePart() : !tokens[k].isOperator("."))
            return false;
    }
    return (to - from) % 2 == 1;
}

bool endsClause(const Token &t, bool grouping)
{
    for (const char *w : {"OFFSET", "OPTION", "FOR", "UNION", "EXCEPT", "INTERSECT", "WINDOW"})
        if (t.isWord(w))
            return true;
    return t.isOperator(";") || (grouping && (t.isWord("HAVING") || t.isWord("ORDER")));
}

bool hasCollate(const QList<Token> &tokens, int from, int to)
{
    for (int k = from; k < to; ++k)
        if (tokens[k].isWord("COLLATE"))
            return true;
    return false;
}

// The items of the select list of the query whose ORDER BY or GROUP BY is at clause: each item's
// expression and the name it goes by ("" for none). The first SELECT at the clause's depth holds
// them (the first query of a UNION names the columns).
struct SelectItem
{
    int from = 0;
    int to = 0;
    QString name;
};

SelectItem selectItem(const QList<Token> &tokens, int s, int e)
{
    if (e - s >= 3 && tokens[s].isNamePart() && tokens[s + 1].isOperator("=") && !isVariable(tokens[s]))
        return {s + 2, e, tokens[s].value()};
    if (e - s >= 3 && tokens[e - 1].isNamePart() && tokens[e - 2].isWord("AS"))
        return {s, e - 2, tokens[e - 1].value()};
    if (e - s >= 2 && tokens[e - 1].isNamePart() && !isQueryKeyword(tokens[e - 1]) &&
        tokens[e - 2].kind != TokenKind::Operator && !tokens[e - 2].isWord("FOR")) // not NEXT VALUE FOR s
        return {s, e - 1, tokens[e - 1].value()};
    if (e - s >= 2 && tokens[e - 1].isNamePart() && tokens[e - 2].isOperator(")"))
        return {s, e - 1, tokens[e - 1].value()};
    return {s, e, tokens[e - 1].isNamePart() ? tokens[e - 1].value() : QString()};
}

QList<SelectItem> selectItems(const QList<Token> &tokens, int from, int clause)
{
    int select = -1;
    for (int k = clause - 1, depth = 0; k >= from && depth >= 0; --k) {
        if (tokens[k].isOperator(")"))
            ++depth;
        else if (tokens[k].isOperator("("))
            --depth;
        else if (depth == 0 && tokens[k].isWord("SELECT"))
            select = k;
    }
    QList<SelectItem> items;
    if (select < 0)
        return items;
    int k = select + 1;
    if (k < clause && (tokens[k].isWord("DISTINCT") || tokens[k].isWord("ALL")))
        ++k;
    if (k < clause && tokens[k].isWord("TOP")) { // TOP n or TOP (n) [PERCENT] [WITH TIES]
        k += k + 1 < clause && tokens[k + 1].isOperator("(") ? 4 : 2;
        k += k < clause && tokens[k].isWord("PERCENT") ? 1 : 0;
        k += k + 1 < clause && tokens[k].isWord("WITH") && tokens[k + 1].isWord("TIES") ? 2 : 0;
    }
    for (int start = k, depth = 0; k <= clause; ++k) {
        const bool end = k == clause || (depth == 0 && (tokens[k].isWord("FROM") || tokens[k].isWord("INTO") ||
                                                        tokens[k].isWord("WHERE") || tokens[k].isWord("UNION") ||
                                                        tokens[k].isWord("GROUP") || tokens[k].isWord("ORDER")));
        if (!end && tokens[k].isOperator("("))
            ++depth;
        else if (!end && tokens[k].isOperator(")"))
            --depth;
        if ((end || (depth == 0 && tokens[k].isOperator(","))) && k > start)
            items << selectItem(tokens, start, k);
        if (end)
            break;
        if (depth == 0 && tokens[k].isOperator(","))
            start = k + 1;
    }
    return items;
}

} // namespace

bool QueryTranslator::needsCollation(int from, int clause, int itemFrom, int itemTo) const
{
    if (hasCollate(m_tokens, itemFrom, itemTo))
        return false;
    if (!plainItem(m_tokens, itemFrom, itemTo))
        return true;
    if (itemTo - itemFrom != 1)
        return false;
    // A position or an alias sorts as the select-list item it names.
    const QList<SelectItem> items = selectItems(m_tokens, from, clause);
    const Token &t = m_tokens[itemFrom];
    for (qsizetype k = 0; k < items.size(); ++k) {
        const SelectItem &item = items[k];
        const bool named = isNumber(t) ? t.text.toLongLong() == k + 1
                                       : item.name.compare(t.value(), Qt::CaseInsensitive) == 0;
        if (named)
            return !hasCollate(m_tokens, item.from, item.to) && !plainItem(m_tokens, item.from, item.to);
    }
    return false;
}

QPair<int, int> QueryTranslator::orderedExpression(int from, int clause, int itemFrom, int itemTo) const
{
    if (itemTo - itemFrom != 1)
        return {itemFrom, itemTo};
    const QList<SelectItem> items = selectItems(m_tokens, from, clause);
    const Token &t = m_tokens[itemFrom];
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (isNumber(t) ? t.text.toLongLong() == k + 1 : items[k].name.compare(t.value(), Qt::CaseInsensitive) == 0)
            return {items[k].from, items[k].to};
    }
    return {itemFrom, itemTo};
}

QString QueryTranslator::itemCollation(int from, int clause, int itemFrom, int itemTo)
{
    // A datetimeoffset sorts and groups by its instant, a text under the collation its column
    // gives it (LEFT(x, 1) as x), else the default one.
    const QPair<int, int> ordered = orderedExpression(from, clause, itemFrom, itemTo);
    if (isInstantType(typeOf(ordered.first, ordered.second)))
        return QStringLiteral("KV_DTO");
    const LabelledCollation own = expressionCollation(ordered.first, ordered.second);
    if (own.label == CollationLabel::None)
        raise(Messages::notSupported(m_tokens[itemFrom].line, QStringLiteral("ordering or grouping by a text of two collations")));
    return own.collation.isEmpty() ? defaultCollation(ordered.first, ordered.second) : own.collation;
}

std::optional<QString> QueryTranslator::collatedItems(int &i, int from, int to)
{
    const bool grouping = m_tokens[i].isWord("GROUP");
    const int first = i + 2;
    if (first < to && (m_tokens[first].isWord("ROLLUP") || m_tokens[first].isWord("CUBE") ||
                       m_tokens[first].isWord("GROUPING") || m_tokens[first].isWord("ALL")))
        return std::nullopt;
    QStringList items;
    int start = first;
    int depth = 0;
    int k = first;
    const auto item = [&](int end) {
        int exprEnd = end;
        QString direction;
        if (exprEnd > start && (m_tokens[exprEnd - 1].isWord("ASC") || m_tokens[exprEnd - 1].isWord("DESC")))
            direction = u' ' + m_tokens[--exprEnd].text.toUpper();
        const bool collate = needsCollation(from, i, start, exprEnd);
        if (const std::optional<QString> key = grouping ? std::nullopt : exactSortKey(from, i, start, exprEnd)) {
            items << *key + direction;
            start = end + 1;
            return;
        }
        QString sql = emitRange(start, exprEnd, false, nullptr);
        if (grouping)
            sql = groupingKey(sql, start, exprEnd);
        items << (collate ? u'(' + sql + QStringLiteral(") COLLATE ") + itemCollation(from, i, start, exprEnd) : sql) +
                     direction;
        start = end + 1;
    };
    for (; k < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")") && --depth < 0)
            break;
        else if (depth == 0 && t.isOperator(","))
            item(k);
        else if (depth == 0 && endsClause(t, grouping))
            break;
    }
    item(k);
    i = k;
    return (grouping ? QStringLiteral("GROUP BY ") : QStringLiteral("ORDER BY ")) + items.join(QStringLiteral(", "));
}

} // namespace localdb

namespace localdb {

int QueryTranslator::collatedTextCall(int i, int to) const
{
    // The texts these answer keep the collation of their argument (the default one here): they
    // compare, sort, group and take MIN/MAX under it, as a column does.
    static const QSet<QString> texts = {
        QStringLiteral("UPPER"),   QStringLiteral("LOWER"),     QStringLiteral("LTRIM"),   QStringLiteral("RTRIM"),
        QStringLiteral("LEFT"),    QStringLiteral("RIGHT"),     QStringLiteral("SUBSTRING"), QStringLiteral("REPLACE"),
        QStringLiteral("REVERSE"), QStringLiteral("REPLICATE"), QStringLiteral("STUFF"),   QStringLiteral("CONCAT"),
        QStringLiteral("CONCAT_WS"), QStringLiteral("TRIM"), QStringLiteral("TRANSLATE")};
    const Token &t = m_tokens[i];
    if (t.kind != TokenKind::Word || !texts.contains(t.text.toUpper()) || i + 1 >= to ||
        !m_tokens[i + 1].isOperator("("))
        return -1;
    const int close = closingParenthesis(i + 1, to);
    return hasCollate(m_tokens, i + 2, close) ? -1 : close;
}

namespace {

// Whether a built-in's argument [from, to) names an accent-insensitive collation.
bool namesAccentInsensitive(const QList<Token> &tokens, int from, int to)
{
    for (int k = from; k + 1 < to; ++k)
        if (tokens[k].isWord("COLLATE") && accentInsensitive(sqliteCollation(tokens[k + 1].value(), tokens[k + 1].line)))
            return true;
    return false;
}

} // namespace

QString QueryTranslator::caseSensitiveCall(const QString &name, int i, int to)
{
    // CHARINDEX, REPLACE and PATINDEX with an argument under a case-sensitive or binary collation
    // (CHARINDEX('B', x COLLATE Latin1_General_CS_AS), or a column declared with one) search with
    // regard to case.
    // Other built-ins are refused under such a collation named in their arguments.
    static const QSet<QString> searching = {QStringLiteral("kv_charindex"), QStringLiteral("kv_replace"),
                                            QStringLiteral("kv_patindex")};
    const int close = closingParenthesis(i + 1, to);
    LetterCase letters = LetterCase::Insensitive;
    QString collation; // the one that decides
    for (int k = i + 2; k + 1 < close && letters == LetterCase::Insensitive; ++k)
        if (m_tokens[k].isWord("COLLATE")) {
            collation = sqliteCollation(m_tokens[k + 1].value(), m_tokens[k + 1].line);
            letters = letterCaseOf(collation);
        }
    // Under an accent-insensitive collation (named, or a searched argument's) no search is written.
    bool accents = namesAccentInsensitive(m_tokens, i + 2, close);
    for (const auto &[from, end] : searching.contains(name) ? callArguments(i + 1, close) : QList<QPair<int, int>>())
        accents = accents || accentInsensitive(expressionCollation(from, end).collation);
    if (accents && (name == QLatin1String("kv_charindex") || name == QLatin1String("kv_replace")))
        return name + QStringLiteral("_ai");
    if (accents)
        raise(Messages::notSupported(m_tokens[i].line, m_tokens[i].text.toUpper() +
                                                           QStringLiteral(" under an accent-insensitive collation")));
    if (!searching.contains(name)) {
        if (letters != LetterCase::Insensitive)
            raise(Messages::notSupported(m_tokens[i].line, m_tokens[i].text.toUpper() +
                                                               QStringLiteral(" under a case-sensitive collation")));
        return name;
    }
    const QList<QPair<int, int>> args = callArguments(i + 1, close);
    for (const auto &[from, end] : args) {
        // A text of no collation (two columns' collations met in a +) has nothing to search under.
        if (letters == LetterCase::Insensitive && expressionCollation(from, end).label == CollationLabel::None)
            raise(Messages::error(446, 16, m_tokens[i].line,
                                  QStringLiteral("Cannot resolve collation conflict for %1 operation.")
                                      .arg(m_tokens[i].text.toLower())));
        if (letters == LetterCase::Insensitive) {
            collation = expressionCollation(from, end).collation;
            letters = letterCaseOf(collation);
        }
    }
    if (letters == LetterCase::Insensitive)
        return unicodeSearch(name, args);
    // PATINDEX's ranges are kept lower case first: under SQL_Latin1_General_CP1_CS_AS a non-Unicode
    // text's hold upper case first ([a-z] holds Z, not A). A constant pattern without one is matched.
    const auto [patternFrom, patternTo] = args[0];
    const bool rangeFree = patternTo - patternFrom == 1 && isString(m_tokens[patternFrom]) &&
                           !m_tokens[patternFrom].value().contains(u'[');
    if (name == QLatin1String("kv_patindex") && collation == QLatin1String("KV_SQL_CS") && !rangeFree &&
        defaultCollation(patternFrom, patternTo) != QLatin1String("KV_CI_W") &&
        defaultCollation(args[1].first, args[1].second) != QLatin1String("KV_CI_W"))
        raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("PATINDEX with a pattern that may hold a range "
                                                                      "under SQL_Latin1_General_CP1_CS_AS")));
    return caseSearch(name, letters);
}

QString QueryTranslator::unicodeSearch(const QString &name, const QList<QPair<int, int>> &args)
{
    // CHARINDEX and REPLACE of a Unicode text, or of one under a Windows collation, find ß as ss,
    // æ as ae and œ as oe (kv_charindex_w, kv_replace_w).
    if (name == QLatin1String("kv_patindex"))
        return name;
    for (const auto &[from, end] : args) {
        const QString own = expressionCollation(from, end).collation;
        if ((own.isEmpty() ? defaultCollation(from, end) : own) == QLatin1String("KV_CI_W"))
            return name + QStringLiteral("_w");
    }
    return name;
}

QString QueryTranslator::caseSearch(const QString &name, LetterCase letters)
{
    if (name == QLatin1String("kv_patindex"))
        return letters == LetterCase::CodePoint ? QStringLiteral("kv_patindex_bin") : QStringLiteral("kv_patindex_cs");
    return name + QStringLiteral("_cs");
}

} // namespace localdb
