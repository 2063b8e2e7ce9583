// Window functions as QueryTranslator reads them: the ranking, offset and value functions and the
// aggregates over an OVER clause, written as SQLite's window functions after the server's own
// checks. Named windows (the WINDOW clause) are written into each OVER clause that uses them, as
// SQL Server combines them (a window may refine one defined after it, and add a partition).

#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/QueryWindow.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <QSet>

namespace localdb {

namespace {

enum class Family { None, Ranking, Offset, Value, Aggregate };

Family familyOf(const QString &upper)
{
    static const QHash<QString, Family> families = {
        {QStringLiteral("ROW_NUMBER"), Family::Ranking}, {QStringLiteral("RANK"), Family::Ranking},
        {QStringLiteral("DENSE_RANK"), Family::Ranking}, {QStringLiteral("NTILE"), Family::Ranking},
        {QStringLiteral("CUME_DIST"), Family::Ranking},  {QStringLiteral("PERCENT_RANK"), Family::Ranking},
        {QStringLiteral("LAG"), Family::Offset},         {QStringLiteral("LEAD"), Family::Offset},
        {QStringLiteral("FIRST_VALUE"), Family::Value},  {QStringLiteral("LAST_VALUE"), Family::Value},
        {QStringLiteral("COUNT"), Family::Aggregate},    {QStringLiteral("COUNT_BIG"), Family::Aggregate},
        {QStringLiteral("SUM"), Family::Aggregate},      {QStringLiteral("AVG"), Family::Aggregate},
        {QStringLiteral("MIN"), Family::Aggregate},      {QStringLiteral("MAX"), Family::Aggregate},
        {QStringLiteral("STDEV"), Family::Aggregate},    {QStringLiteral("STDEVP"), Family::Aggregate},
        {QStringLiteral("VAR"), Family::Aggregate},      {QStringLiteral("VARP"), Family::Aggregate},
        {QStringLiteral("CHECKSUM_AGG"), Family::Aggregate},
    };
    return families.value(upper, Family::None);
}

// Aggregates of the server: a window function inside their argument is 4109.
bool isAggregate(const QString &upper)
{
    static const QSet<QString> names = {
        QStringLiteral("COUNT"),      QStringLiteral("COUNT_BIG"),   QStringLiteral("SUM"),
        QStringLiteral("AVG"),        QStringLiteral("MIN"),         QStringLiteral("MAX"),
        QStringLiteral("STRING_AGG"), QStringLiteral("STDEV"),       QStringLiteral("STDEVP"),
        QStringLiteral("VAR"),        QStringLiteral("VARP"),        QStringLiteral("CHECKSUM_AGG"),
        QStringLiteral("GROUPING"),   QStringLiteral("GROUPING_ID"), QStringLiteral("APPROX_COUNT_DISTINCT")};
    return names.contains(upper);
}

bool startsWindowPart(const Token &t)
{
    return t.isWord("PARTITION") || t.isWord("ORDER") || t.isWord("ROWS") || t.isWord("RANGE");
}

// The exact SUM or AVG of decimals or money (kv_dec_sum, kv_dec_avg, a money sum cast back to
// money) over a window; nothing for other aggregates, which SQLite's own functions answer.
std::optional<QString> exactOver(const QString &aggregate, const QString &window)
{
    const QString over = QStringLiteral(" OVER ") + window;
    if (aggregate.startsWith(QLatin1String("kv_dec_sum(")) || aggregate.startsWith(QLatin1String("kv_dec_avg(")))
        return aggregate + over;
    const QLatin1String money("kv_cast_dec(kv_dec_sum("), tail(", 19, 4, 'money', '')");
    if (!aggregate.startsWith(money) || !aggregate.endsWith(tail))
        return std::nullopt;
    const qsizetype from = QLatin1String("kv_cast_dec(").size();
    return aggregate.left(from) + aggregate.mid(from, aggregate.size() - from - tail.size()) + over + tail;
}

} // namespace

bool QueryTranslator::isWindowedCall(int i, int to) const
{
    const Token &t = m_tokens[i];
    if (t.kind != TokenKind::Word || familyOf(t.text.toUpper()) == Family::None || i + 1 >= to ||
        !m_tokens[i + 1].isOperator("("))
        return false;
    int k = i + 1;
    for (int depth = 0; k < to; ++k) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")") && --depth == 0)
            break;
    }
    ++k;
    if (k + 1 < to && (m_tokens[k].isWord("IGNORE") || m_tokens[k].isWord("RESPECT")) &&
        m_tokens[k + 1].isWord("NULLS"))
        k += 2;
    return k < to && m_tokens[k].isWord("OVER");
}

QueryTranslator::Window QueryTranslator::readWindow(int open, int close) const
{
    Window w;
    int k = open + 1;
    if (k < close && m_tokens[k].isNamePart() && !startsWindowPart(m_tokens[k])) {
        w.base = m_tokens[k].value();
        w.baseToken = k;
        ++k;
    }
    // The end of the part that begins at k: the next part's keyword at this depth, or close.
    auto partEnd = [&](int from, bool frameOnly) {
        int depth = 0;
        for (int e = from; e < close; ++e) {
            if (m_tokens[e].isOperator("("))
                ++depth;
            else if (m_tokens[e].isOperator(")"))
                --depth;
            else if (depth == 0 &&
                     (m_tokens[e].isWord("ROWS") || m_tokens[e].isWord("RANGE") ||
                      (!frameOnly && m_tokens[e].isWord("ORDER") && e + 1 < close && m_tokens[e + 1].isWord("BY"))))
                return e;
        }
        return close;
    };
    if (k + 1 < close && m_tokens[k].isWord("PARTITION") && m_tokens[k + 1].isWord("BY")) {
        w.partitionFrom = k + 2;
        w.partitionTo = partEnd(k + 2, false);
        k = w.partitionTo;
    }
    if (k + 1 < close && m_tokens[k].isWord("ORDER") && m_tokens[k + 1].isWord("BY")) {
        w.orderFrom = k + 2;
        w.orderTo = partEnd(k + 2, true);
        k = w.orderTo;
    }
    if (k < close && (m_tokens[k].isWord("ROWS") || m_tokens[k].isWord("RANGE"))) {
        w.frameFrom = k;
        w.frameTo = close;
        k = close;
    }
    if (k != close)
        raise(Messages::syntaxNear(m_tokens[k]));
    return w;
}

QHash<QString, QueryTranslator::Window> QueryTranslator::namedWindows(int at) const
{
    // The SELECT of the query the OVER clause at belongs to (out of the parentheses of the
    // expressions around the call, CAST( or ISNULL(, up to a subquery's) ...
    int start = 0;
    int depth = 0;
    for (int k = at - 1; k >= 0; --k) {
        const Token &t = m_tokens[k];
        if (t.isOperator(")")) {
            ++depth;
        } else if (t.isOperator("(")) {
            if (depth == 0 && k + 1 < at && m_tokens[k + 1].isWord("SELECT")) {
                start = k + 1;
                break;
            }
            depth = qMax(depth - 1, 0);
        } else if (depth == 0 && t.isWord("SELECT")) {
            start = k;
            break;
        }
    }
    // ... and its WINDOW clause.
    QHash<QString, Window> windows;
    depth = 0;
    for (int k = start; k < m_tokens.size(); ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("(")) {
            ++depth;
            continue;
        }
        if (t.isOperator(")")) {
            if (depth-- == 0)
                break;
            continue;
        }
        if (depth != 0)
            continue;
        if (t.isOperator(";") || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") ||
            (k > start && t.isWord("SELECT")))
            break;
        if (!(t.isWord("WINDOW") && k + 3 < m_tokens.size() && m_tokens[k + 1].isNamePart() &&
              m_tokens[k + 2].isWord("AS") && m_tokens[k + 3].isOperator("(")))
            continue;
        for (int d = k + 1; d + 3 < m_tokens.size() && m_tokens[d].isNamePart() && m_tokens[d + 1].isWord("AS") &&
                            m_tokens[d + 2].isOperator("(");) {
            const int close = closingParenthesis(d + 2, int(m_tokens.size()));
            const QString key = m_tokens[d].value().toLower();
            if (windows.contains(key))
                raise(Messages::error(16211, 15, m_tokens[d].line,
                                      QStringLiteral("Cannot repeat window name in the WINDOW clause.")));
            Window w = readWindow(d + 2, close);
            w.named = true;
            windows.insert(key, w);
            if (close + 1 >= m_tokens.size() || !m_tokens[close + 1].isOperator(","))
                break;
            d = close + 2;
        }
        break;
    }
    return windows;
}

QueryTranslator::Window QueryTranslator::resolvedWindow(Window w, const QHash<QString, Window> &named,
                                                        QStringList &chain) const
{
    if (w.base.isEmpty())
        return w;
    const QString key = w.base.toLower();
    const int line = m_tokens[w.baseToken].line;
    const auto found = named.constFind(key);
    // A definition that names itself does not see its own name.
    if (found == named.constEnd() || (!chain.isEmpty() && chain.last() == key))
        raise(Messages::error(5362, 15, line, QStringLiteral("Window '%1' is undefined.").arg(w.base)));
    if (chain.contains(key))
        raise(Messages::error(5365, 15, line, QStringLiteral("Cyclic window references are not permitted.")));
    chain << key;
    const Window base = resolvedWindow(*found, named, chain);
    chain.removeLast();
    if ((w.partitionFrom >= 0 && base.partitionFrom >= 0) || (w.orderFrom >= 0 && base.orderFrom >= 0) ||
        (w.frameFrom >= 0 && base.frameFrom >= 0))
        raise(Messages::error(4123, 15, line,
                              QStringLiteral("Window element in OVER clause can not also be specified in WINDOW "
                                             "clause.")));
    if (w.partitionFrom < 0) {
        w.partitionFrom = base.partitionFrom;
        w.partitionTo = base.partitionTo;
    }
    if (w.orderFrom < 0) {
        w.orderFrom = base.orderFrom;
        w.orderTo = base.orderTo;
    }
    if (w.frameFrom < 0) {
        w.frameFrom = base.frameFrom;
        w.frameTo = base.frameTo;
    }
    w.base.clear();
    w.named = true;
    return w;
}

QString QueryTranslator::windowSql(const Window &w)
{
    QStringList parts;
    if (w.partitionFrom >= 0)
        parts << QStringLiteral("PARTITION BY ") + groupingKeys(w.partitionFrom, w.partitionTo);
    if (w.orderFrom >= 0)
        parts << QStringLiteral("ORDER BY ") + windowOrderSql(w);
    if (w.frameFrom >= 0)
        parts << windowFrameSql(w);
    return u'(' + parts.join(u' ') + u')';
}

QString QueryTranslator::windowOrderSql(const Window &w)
{
    // Each item: an expression, not a select-list position nor another constant.
    QStringList items;
    int depth = 0;
    int start = w.orderFrom;
    for (int k = w.orderFrom; k <= w.orderTo; ++k) {
        if (k < w.orderTo && m_tokens[k].isOperator("("))
            ++depth;
        else if (k < w.orderTo && m_tokens[k].isOperator(")"))
            --depth;
        if (k < w.orderTo && !(depth == 0 && m_tokens[k].isOperator(",")))
            continue;
        int end = k;
        if (end - 1 > start && (m_tokens[end - 1].isWord("ASC") || m_tokens[end - 1].isWord("DESC")))
            --end;
        if (end - start == 1) {
            const Token &t = m_tokens[start];
            if (t.kind == TokenKind::Integer)
                raise(Messages::error(5308, 16, t.line,
                                      QStringLiteral("Windowed functions, aggregates and NEXT VALUE FOR functions "
                                                     "do not support integer indices as ORDER BY clause "
                                                     "expressions.")));
            if (isString(t) || isNumber(t) || t.isWord("NULL"))
                raise(Messages::error(5309, 16, t.line,
                                      QStringLiteral("Windowed functions, aggregates and NEXT VALUE FOR functions "
                                                     "do not support constants as ORDER BY clause expressions.")));
        }
        if (const std::optional<QString> key = exactKey(start, end))
            items << *key + (end < k ? u' ' + m_tokens[end].text.toUpper() : QString());
        else
            items << emitRange(start, k, false, nullptr);
        start = k + 1;
    }
    return items.join(QStringLiteral(", "));
}

QString QueryTranslator::windowFrameSql(const Window &w)
{
    // ROWS|RANGE bound, or ROWS|RANGE BETWEEN bound AND bound; a bound is UNBOUNDED PRECEDING,
    // UNBOUNDED FOLLOWING, CURRENT ROW or an unsigned integer with PRECEDING or FOLLOWING.
    const bool range = m_tokens[w.frameFrom].isWord("RANGE");
    int k = w.frameFrom + 1;
    const bool between = k < w.frameTo && m_tokens[k].isWord("BETWEEN");
    if (between)
        ++k;
    QStringList words{range ? QStringLiteral("RANGE") : QStringLiteral("ROWS")};
    if (between)
        words << QStringLiteral("BETWEEN");
    // Each bound's place: 0 UNBOUNDED PRECEDING, 1 n PRECEDING, 2 CURRENT ROW, 3 n FOLLOWING,
    // 4 UNBOUNDED FOLLOWING.
    int ranks[2] = {0, 0};
    for (int bound = 0; bound < (between ? 2 : 1); ++bound) {
        if (bound == 1) {
            if (k >= w.frameTo || !m_tokens[k].isWord("AND"))
                raise(Messages::syntaxNear(m_tokens[qMin(k, w.frameTo)]));
            words << QStringLiteral("AND");
            ++k;
        }
        if (k + 1 >= w.frameTo)
            raise(Messages::syntaxNear(m_tokens[qMin(k, w.frameTo)]));
        const Token &first = m_tokens[k];
        const Token &second = m_tokens[k + 1];
        const bool preceding = second.isWord("PRECEDING");
        if (first.isWord("CURRENT") && second.isWord("ROW")) {
            ranks[bound] = 2;
        } else if (first.isWord("UNBOUNDED") && (preceding || second.isWord("FOLLOWING"))) {
            ranks[bound] = preceding ? 0 : 4;
        } else if (first.kind == TokenKind::Integer && (preceding || second.isWord("FOLLOWING"))) {
            if (range)
                raise(Messages::error(4194, 16, first.line,
                                      QStringLiteral("RANGE is only supported with UNBOUNDED and CURRENT ROW "
                                                     "window frame delimiters.")));
            ranks[bound] = preceding ? 1 : 3;
        } else {
            raise(Messages::syntaxNear(first));
        }
        // The short form names the frame's start: it cannot follow the current row.
        if (!between && ranks[0] > 2)
            raise(Messages::syntaxNear(second));
        words << (first.kind == TokenKind::Integer ? first.text : first.text.toUpper()) << second.text.toUpper();
        k += 2;
    }
    if (k != w.frameTo)
        raise(Messages::syntaxNear(m_tokens[k]));
    if (between && ranks[1] < ranks[0]) // the frame would end before it begins
        raise(Messages::error(4193, 16, m_tokens[w.frameFrom].line,
                              QStringLiteral("'BETWEEN ... FOLLOWING AND ... PRECEDING' is not a valid window frame "
                                             "and cannot be used with the OVER clause.")));
    return words.join(u' ');
}

void QueryTranslator::checkWindowPlace(int name) const
{
    const Token &t = m_tokens[name];
    if (!m_windowsAllowed)
        raise(Messages::error(4108, 15, t.line,
                              QStringLiteral("Windowed functions can only appear in the SELECT or ORDER BY clauses.")));
    // Not inside an aggregate's argument nor another window function's (its arguments or its OVER
    // clause), within the same query.
    int depth = 0;
    for (int k = name - 1; k >= 0; --k) {
        const Token &c = m_tokens[k];
        if (c.isOperator(")")) {
            ++depth;
        } else if (c.isOperator("(")) {
            if (depth > 0) {
                --depth;
                continue;
            }
            const Token *before = k > 0 ? &m_tokens[k - 1] : nullptr;
            if (before && before->kind == TokenKind::Word &&
                (before->isWord("OVER") || isAggregate(before->upper) || familyOf(before->upper) != Family::None))
                raise(Messages::error(4109, 16, t.line,
                                      QStringLiteral("Windowed functions cannot be used in the context of another "
                                                     "windowed function or aggregate.")));
        } else if (depth == 0 && c.isWord("SELECT")) {
            return;
        }
    }
}

QString QueryTranslator::windowedCall(int &i, int to)
{
    const Token &name = m_tokens[i];
    const QString upper = name.text.toUpper();
    const Family family = familyOf(upper);
    const int open = i + 1;
    const int close = closingParenthesis(open, to);
    int over = close + 1;
    if (m_tokens[over].isWord("IGNORE") || m_tokens[over].isWord("RESPECT")) {
        if (m_tokens[over].isWord("IGNORE"))
            raise(Messages::notSupported(m_tokens[over].line, QStringLiteral("IGNORE NULLS")));
        over += 2; // RESPECT NULLS is what the functions do
    }
    checkWindowPlace(i);
    checkAggregateOperand(open, close);
    if (family == Family::Aggregate && open + 1 < close && m_tokens[open + 1].isWord("DISTINCT"))
        raise(Messages::error(10759, 15, m_tokens[open + 1].line,
                              QStringLiteral("Use of DISTINCT is not allowed with the OVER clause.")));
    int end = over + 1;
    const Window w = callWindow(i, end, to);
    checkCallWindow(name, w, family == Family::Ranking || family == Family::Offset || family == Family::Value,
                    family == Family::Ranking || family == Family::Offset);

    // The call: SQLite's function of the same meaning, with the server's checks of its arguments.
    const QList<QPair<int, int>> arguments = callArguments(open, close);
    if (family == Family::Offset) {
        i = end;
        return offsetCall(upper.toLower(), arguments, w);
    }
    if (upper == QLatin1String("SUM") || upper == QLatin1String("AVG")) {
        const std::optional<QString> typed = typedAggregate(open, close);
        if (const std::optional<QString> exact = typed ? exactOver(*typed, windowSql(w)) : std::nullopt) {
            i = end;
            return *exact;
        }
    }
    QString call;
    if (upper == QLatin1String("NTILE") && arguments.size() == 1) {
        call = QStringLiteral("ntile(kv_ntile_groups(") +
               emitRange(arguments[0].first, arguments[0].second, false, nullptr) + QStringLiteral("))");
    } else if (const std::optional<QString> extreme =
                   upper == QLatin1String("MIN") || upper == QLatin1String("MAX") ? exactExtreme(open, close)
                                                                                  : std::nullopt) {
        call = *extreme;
    } else {
        // CHECKSUM_AGG, STDEV, STDEVP, VAR and VARP are window functions of ours (kv_checksum_agg,
        // kv_stdev_over ...), whose frames may move.
        const bool spread = upper.startsWith(QLatin1String("STDEV")) || upper.startsWith(QLatin1String("VAR"));
        const QString function = upper == QLatin1String("COUNT_BIG")      ? QStringLiteral("count")
                                 : upper == QLatin1String("CHECKSUM_AGG") ? QStringLiteral("kv_checksum_agg")
                                 : spread ? QStringLiteral("kv_") + upper.toLower() + QStringLiteral("_over")
                                          : upper.toLower();
        call = function + u'(' + emitRange(open + 1, close, false, nullptr) + u')';
    }
    QString sql = call + QStringLiteral(" OVER ") + windowSql(w);
    if ((upper == QLatin1String("SUM") || upper == QLatin1String("AVG")) && integerSum(open, close)) {
        // The sum of int, smallint and tinyint values is an int (8115 beyond), their average its
        // quotient truncated.
        const QString argument = call.mid(4, call.size() - 5); // avg(x) or sum(x)
        sql = QStringLiteral("kv_int(sum(%1) OVER %2, %3)").arg(argument, windowSql(w)).arg(int(IntegerType::Int));
        if (upper == QLatin1String("AVG"))
            sql = QStringLiteral("(%1 / count(%2) OVER %3)").arg(sql, argument, windowSql(w));
    } else if (upper == QLatin1String("AVG") && integerAverage(open, close)) {
        sql = QStringLiteral("CAST(") + sql + QStringLiteral(" AS INTEGER)"); // truncated, as the server's
    }
    i = end;
    return sql;
}

QueryTranslator::Window QueryTranslator::callWindow(int call, int &end, int to)
{
    // The window: OVER name, or OVER ( [name] [PARTITION BY ...] [ORDER BY ...] [frame] ).
    Window w;
    if (end < to && m_tokens[end].isOperator("(")) {
        const int windowClose = closingParenthesis(end, to);
        w = readWindow(end, windowClose);
        end = windowClose + 1;
    } else if (end < to && m_tokens[end].isNamePart()) {
        w.base = m_tokens[end].value();
        w.baseToken = end;
        ++end;
    } else {
        raise(Messages::syntaxNear(m_tokens[qMin(end, to - 1)]));
    }
    if (!w.base.isEmpty()) {
        QStringList chain;
        w = resolvedWindow(w, namedWindows(call), chain);
    }
    return w;
}

void QueryTranslator::checkCallWindow(const Token &name, const Window &w, bool ordered, bool frameless) const
{
    if (ordered && w.orderFrom < 0) {
        if (w.named)
            raise(
                Messages::error(5366, 15, name.line,
                                QStringLiteral("The function '%1' must have an OVER clause or a WINDOW with ORDER BY.")
                                    .arg(name.text)));
        raise(Messages::error(
            4112, 15, name.line,
            QStringLiteral("The function '%1' must have an OVER clause with ORDER BY.").arg(name.text)));
    }
    if (w.frameFrom >= 0 && frameless)
        raise(Messages::error(10752, 15, name.line,
                              QStringLiteral("The function '%1' may not have a window frame.").arg(name.text)));
    if (w.frameFrom >= 0 && w.orderFrom < 0)
        raise(Messages::error(10756, 15, m_tokens[w.frameFrom].line,
                              QStringLiteral("Window frame with ROWS or RANGE must have an ORDER BY clause.")));
}

namespace {

// An integer, bit, decimal or money type: LAG's and LEAD's default is converted to it when the
// query is read, whatever the rows hold (an int value's default of 2.7 is 2 beside a NULL too).
bool exactNumeric(const std::optional<ResolvedType> &type)
{
    if (!type || !type->type)
        return false;
    const ColumnType column = type->type->column;
    return integerTypeOf(column) || column == ColumnType::Bit || column == ColumnType::Decimal ||
           column == ColumnType::Money;
}

} // namespace

QString QueryTranslator::offsetCall(const QString &function, const QList<QPair<int, int>> &arguments, const Window &w)
{
    QStringList sql;
    for (int a = 0; a < arguments.size() && (a < 2 || arguments.size() != 3); ++a) {
        const QString value = emitRange(arguments[a].first, arguments[a].second, false, nullptr);
        sql << (a == 1 ? QStringLiteral("kv_window_offset(") + value + u')' : value);
    }
    if (arguments.size() == 3) {
        // Past the partition's edge the default, in the type of the value: an exact number's type
        // known when the query is read, else the current row's value's; beside a date, in that date
        // type's form (a text default is read as that type reads it).
        const QString window = windowSql(w);
        const auto &[defaultFrom, defaultTo] = arguments[2];
        const std::optional<ResolvedType> date = dateResultType({arguments[0]});
        const std::optional<ResolvedType> own = expressionType(arguments[0].first, arguments[0].second);
        QString fallback;
        if (date)
            fallback = asDate(defaultFrom, defaultTo, expressionType(defaultFrom, defaultTo), *date);
        else if (exactNumeric(own))
            fallback = convertedTo(defaultFrom, defaultTo, own);
        else
            fallback =
                QStringLiteral("kv_as_type_of(%1, %2)").arg(emitRange(defaultFrom, defaultTo, false, nullptr), sql[0]);
        return QStringLiteral("(CASE WHEN %1(1, %2) OVER %3 IS NULL THEN %4 ELSE %1(%5, %2) OVER %3 END)")
            .arg(function, sql[1], window, fallback, sql[0]);
    }
    const QString call = function + u'(' + sql.join(QStringLiteral(", ")) + u')';
    return call + QStringLiteral(" OVER ") + windowSql(w);
}

bool QueryTranslator::integerSum(int open, int close)
{
    int from = open + 1;
    if (from < close && m_tokens[from].isWord("ALL"))
        ++from;
    const std::optional<ResolvedType> type = from < close ? expressionType(from, close) : std::nullopt;
    const ColumnType column = type && type->type ? type->type->column : ColumnType::Bit;
    return column == ColumnType::Int || column == ColumnType::SmallInt || column == ColumnType::TinyInt;
}

bool QueryTranslator::integerAverage(int open, int close)
{
    // AVG of integers answers an integer in the argument's type: the quotient truncated.
    int from = open + 1;
    if (from < close && m_tokens[from].isWord("ALL"))
        ++from;
    const std::optional<ResolvedType> type = from < close ? expressionType(from, close) : std::nullopt;
    if (!type || !type->type)
        return false;
    const ColumnType column = type->type->column;
    return column == ColumnType::Int || column == ColumnType::BigInt || column == ColumnType::SmallInt ||
           column == ColumnType::TinyInt;
}

void QueryTranslator::notWindowFunction(int over) const
{
    // The function the OVER clause follows: the name before the "(" that matches the ")" before
    // OVER, passing a WITHIN GROUP (...) clause.
    int k = over - 1;
    for (;;) {
        int depth = 0;
        for (; k >= 0; --k) {
            if (m_tokens[k].isOperator(")"))
                ++depth;
            else if (m_tokens[k].isOperator("(") && --depth == 0)
                break;
        }
        if (k >= 2 && m_tokens[k - 1].isWord("GROUP") && m_tokens[k - 2].isWord("WITHIN") &&
            m_tokens[k - 3].isOperator(")")) {
            k -= 3;
            continue;
        }
        break;
    }
    const Token &name = m_tokens[qMax(0, k - 1)];
    raise(Messages::error(4113, 15, name.line,
                          QStringLiteral("The function '%1' is not a valid windowing function, and cannot be used "
                                         "with the OVER clause.")
                              .arg(name.value())));
}

} // namespace localdb

namespace localdb {

std::optional<QString> QueryTranslator::percentileCall(int &i, int to)
{
    // PERCENTILE_CONT (p) WITHIN GROUP (ORDER BY x [ASC | DESC]) OVER ([PARTITION BY ...]):
    // kv_percentile_cont(x, p, descending) over the partition, all of it.
    const Token &name = m_tokens[i];
    const bool continuous = name.isWord("PERCENTILE_CONT");
    if (!(continuous || name.isWord("PERCENTILE_DISC")) || i + 1 >= to || !m_tokens[i + 1].isOperator("("))
        return std::nullopt;
    const int close = closingParenthesis(i + 1, to);
    if (close < 0 || close + 5 >= to || !m_tokens[close + 1].isWord("WITHIN") || !m_tokens[close + 2].isWord("GROUP") ||
        !m_tokens[close + 3].isOperator("(") || !m_tokens[close + 4].isWord("ORDER") || !m_tokens[close + 5].isWord("BY"))
        return std::nullopt;
    const int groupClose = closingParenthesis(close + 3, to);
    int keyEnd = groupClose;
    const bool descending = keyEnd > close + 6 && m_tokens[keyEnd - 1].isWord("DESC");
    if (descending || (keyEnd > close + 6 && m_tokens[keyEnd - 1].isWord("ASC")))
        --keyEnd;
    const QString upper = name.text.toUpper();
    if (groupClose < 0 || groupClose + 1 >= to || !m_tokens[groupClose + 1].isWord("OVER"))
        raise(Messages::notSupported(name.line, upper + QStringLiteral(" without an OVER clause")));
    checkWindowPlace(i);
    checkPercentileKey(name, close + 6, keyEnd);
    int end = groupClose + 2;
    const Window w = callWindow(i, end, to);
    if (w.orderFrom >= 0 || w.frameFrom >= 0)
        raise(Messages::notSupported(name.line, upper + QStringLiteral(" with ORDER BY or a frame in its OVER clause")));
    const QString sql = QStringLiteral("kv_percentile_%1(%2, %3, %4) OVER ")
                            .arg(continuous ? QStringLiteral("cont") : QStringLiteral("disc"),
                                 emitRange(close + 6, keyEnd, false, nullptr), emitRange(i + 2, close, false, nullptr),
                                 descending ? QStringLiteral("1") : QStringLiteral("0")) +
                        windowSql(w);
    i = end;
    return sql;
}

void QueryTranslator::checkPercentileKey(const Token &name, int from, int to)
{
    // One key, a number (the values are ordered by their exact values here).
    for (int k = from, depth = 0; k < to; ++k) {
        depth += m_tokens[k].isOperator("(") ? 1 : m_tokens[k].isOperator(")") ? -1 : 0;
        if (depth == 0 && m_tokens[k].isOperator(","))
            raise(Messages::notSupported(name.line, name.text.toUpper() + QStringLiteral(" ordered by more than one key")));
    }
    const std::optional<ResolvedType> key = expressionType(from, to);
    if (!key || !key->type)
        return;
    const ColumnType c = key->type->column;
    const bool number = c == ColumnType::Bit || integerTypeOf(c) || c == ColumnType::Decimal || c == ColumnType::Money ||
                        c == ColumnType::Float || c == ColumnType::Real;
    if (!number)
        raise(Messages::notSupported(name.line, QStringLiteral("%1 ordered by a %2 value")
                                                    .arg(name.text.toUpper(), QString::fromLatin1(key->type->name))));
}

} // namespace localdb
