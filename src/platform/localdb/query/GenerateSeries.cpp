// GENERATE_SERIES(start, stop [, step]): a table of one column, value, from start towards stop by
// step, in the type of start and stop. SQLite makes its rows with a recursive WITH, one at a time,
// so TOP or a join that needs only a few of them never makes the rest.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryRowLimits.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <sqlite3.h>

namespace localdb {

namespace {

// Decimals are stepped as doubles rounded to their scale: exact while they have 15 digits at most.
const int largestSteppedPrecision = 15;

// kv_series_step(start, stop, step): the step a series goes by, start towards stop by 1 where
// step is NULL (the argument left out). A NULL bound or step, or a step of 0, is refused: the
// server's answer to them is not one this engine can confirm.
void seriesStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const bool given = argc == 4 && sqlite3_value_int(argv[3]) != 0;
    for (int a = 0; a < 3; ++a) {
        if (sqlite3_value_type(argv[a]) == SQLITE_NULL && (a < 2 || given)) {
            resultError(ctx, Messages::notSupported(0, QStringLiteral("GENERATE_SERIES of NULL")));
            return;
        }
    }
    if (given && sqlite3_value_double(argv[2]) == 0) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("GENERATE_SERIES with a step of 0")));
        return;
    }
    if (given) {
        sqlite3_result_value(ctx, argv[2]);
        return;
    }
    sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) <= sqlite3_value_double(argv[1]) ? 1 : -1);
}

bool isExactNumber(const ResolvedType &type)
{
    return integerTypeOf(type.type->column).has_value() || type.type->column == ColumnType::Decimal;
}

bool sameSeriesType(const ResolvedType &a, const ResolvedType &b)
{
    return a.type == b.type && (a.type->column != ColumnType::Decimal || (a.xprec == b.xprec && a.xscale == b.xscale));
}

} // namespace

void registerSeriesFunctions(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_series_step", 4, seriesStep, Determinism::Deterministic},
    };
    registerScalarFunctions(db, functions);
}

ResolvedType QueryTranslator::seriesType(int open, int close)
{
    // Integers and decimals, all three arguments of one type (a decimal of one precision and
    // scale); other arguments are refused, as the server's answer to them is not one to confirm.
    const QList<QPair<int, int>> arguments = callArguments(open, close);
    if (arguments.size() < 2 || arguments.size() > 3)
        raise(Messages::error(189, 15, m_tokens[open].line,
                              QStringLiteral("The generate_series function requires 2 to 3 arguments.")));
    const Token &call = m_tokens[open - 1];
    std::optional<ResolvedType> first;
    for (const auto &[from, to] : arguments) {
        const std::optional<ResolvedType> type = expressionType(from, to);
        if (!type || !isExactNumber(*type))
            raise(Messages::notSupported(call.line, QStringLiteral("GENERATE_SERIES of other than integers and decimals")));
        if (first && !sameSeriesType(*first, *type))
            raise(Messages::notSupported(call.line, QStringLiteral("GENERATE_SERIES of arguments of two types")));
        first = first ? first : type;
    }
    if (first->type->column == ColumnType::Decimal && first->xprec > largestSteppedPrecision)
        raise(Messages::notSupported(call.line, QStringLiteral("GENERATE_SERIES of decimals of more than 15 digits")));
    return *first;
}

QString QueryTranslator::generateSeriesQuery(int &i, int to)
{
    // i at the call's "(": its values are start + n * step while they have not passed stop (a
    // decimal's rounded to its scale, as the type keeps it).
    const int close = closingParenthesis(i, to);
    const ResolvedType type = seriesType(i, close);
    const QList<QPair<int, int>> arguments = callArguments(i, close);
    const QString start = translateExpression(arguments[0].first, arguments[0].second);
    const QString stop = translateExpression(arguments[1].first, arguments[1].second);
    const bool stepGiven = arguments.size() == 3;
    const QString step = stepGiven ? translateExpression(arguments[2].first, arguments[2].second) : QStringLiteral("NULL");
    i = close + 1;
    const QString value = type.type->column == ColumnType::Decimal
                              ? QStringLiteral("round(a + (n + 1) * st, %1)").arg(type.xscale)
                              : QStringLiteral("value + st");
    return QStringLiteral("WITH RECURSIVE kv_series(value, a, b, st, n) AS (SELECT a, a, b, st, 0 FROM (SELECT %1 AS a, "
                          "%2 AS b, kv_series_step(%1, %2, %3, %4) AS st) WHERE (st > 0 AND a <= b) OR (st < 0 AND a >= b) "
                          "UNION ALL SELECT %5, a, b, st, n + 1 FROM kv_series WHERE (st > 0 AND %5 <= b) OR "
                          "(st < 0 AND %5 >= b)) SELECT value FROM kv_series")
        .arg(start, stop, step, stepGiven ? QStringLiteral("1") : QStringLiteral("0"), value);
}

void QueryTranslator::keepSeriesTypes(int call, int end)
{
    // GENERATE_SERIES (...) [[AS] alias]: its column keeps the bounds' type under the alias, else
    // under the function's name.
    const int close = closingParenthesis(call + 1, end);
    if (close < 0)
        return;
    const QString alias = sourceAlias(close + 1, end).value_or(m_tokens[call].value());
    const ResolvedType type = seriesType(call + 1, close);
    const bool decimal = type.type->column == ColumnType::Decimal;
    keepSourceScales({alias}, {QStringLiteral("value")}, {decimal ? type.xscale : -1},
                     {decimal ? type.xprec : 0}, {type});
}

} // namespace localdb
