// The scale a decimal column of a derived table, common table expression, VALUES list, view or
// inline function shows. SQLite reports no declared type for a column such a source computes, so
// 1.50 would come back as 1.5: the scales of each source's items are kept by the source's name
// and alias while the statement is written, and a select-list item that only names such a column
// takes its scale from there. A set operation answers the largest scale of its branches.
#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/types/SqlTypes.h"
#include "platform/localdb/types/ExactNumerics.h"

namespace localdb {

bool isQueryKeyword(const Token &t);

// A word that begins the batch's next statement: the FROM clause ended before it.
bool beginsStatement(const Token &t)
{
    for (const char *w : {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "SET", "IF", "ELSE", "BEGIN", "END",
                          "RETURN", "DECLARE", "EXEC", "EXECUTE", "PRINT", "WHILE", "TRUNCATE", "CREATE", "DROP",
                          "ALTER", "THROW", "RAISERROR", "GO"})
        if (t.isWord(w))
            return true;
    return false;
}

namespace {

// queryScales's answer for a set operation's column with an item of a type not known here.
constexpr int kUntoldScale = -4;

bool endsSelectList(const Token &t)
{
    return t.isWord("FROM") || t.isWord("INTO") || t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("HAVING") ||
           t.isWord("ORDER") || t.isWord("UNION") || t.isWord("INTERSECT") || t.isWord("EXCEPT") ||
           t.isWord("OPTION") || t.isWord("FOR") || t.isWord("WINDOW");
}

} // namespace

QList<std::pair<int, int>> QueryTranslator::selectListItems(int select, int end) const
{
    int k = select + 1;
    if (k < end && (m_tokens[k].isWord("ALL") || m_tokens[k].isWord("DISTINCT")))
        ++k;
    if (k < end && m_tokens[k].isWord("TOP")) {
        k = k + 1 < end && m_tokens[k + 1].isOperator("(") ? closingParenthesis(k + 1, end) + 1 : k + 2;
        if (k < end && m_tokens[k].isWord("PERCENT"))
            ++k;
        if (k + 1 < end && m_tokens[k].isWord("WITH") && m_tokens[k + 1].isWord("TIES"))
            k += 2;
    }
    QList<std::pair<int, int>> items;
    int itemStart = k;
    int listEnd = end;
    topLevel(m_tokens, k, end, [&](int at) {
        if (endsSelectList(m_tokens[at])) {
            listEnd = at;
            return false;
        }
        if (m_tokens[at].isOperator(",")) {
            items.append({itemStart, at});
            itemStart = at + 1;
        }
        return true;
    });
    if (listEnd > itemStart)
        items.append({itemStart, listEnd});
    return items;
}

bool QueryTranslator::isSetOperation(int from, int to) const
{
    bool joined = false;
    topLevel(m_tokens, from, to, [&](int at) {
        joined = m_tokens[at].isWord("UNION") || m_tokens[at].isWord("INTERSECT") || m_tokens[at].isWord("EXCEPT");
        return !joined;
    });
    return joined;
}

namespace {

// The precision of a decimal or money item's type; 0 for other items.
int itemPrecision(const std::optional<ResolvedType> &type)
{
    if (!type || !type->type)
        return 0;
    if (type->type->column == ColumnType::Money)
        return 19;
    return type->type->column == ColumnType::Decimal ? type->xprec : 0;
}

// A column's scale and precision after one more branch or row: wide enough for the digits before
// the point and the decimals of both, at most 38 digits.
void widen(int &scale, int &precision, int nextScale, int nextPrecision)
{
    if (precision > 0 && nextPrecision > 0)
        precision = qMin(38, qMax(precision - qMax(scale, 0), nextPrecision - qMax(nextScale, 0)) +
                                 qMax(scale, nextScale));
    else
        precision = 0;
    scale = qMax(scale, nextScale);
}

} // namespace

QList<int> QueryTranslator::queryScales(int from, int to, QStringList *names, QList<int> *precisions,
                                        SourceTypes *types)
{
    // Each SELECT at the top level of the query (the first and those after UNION, INTERSECT and
    // EXCEPT); names from the first.
    QList<int> scales;
    QList<bool> untold; // per column: an item neither the translator nor a kept scale can type
    int queries = 0;
    bool first = true;
    int select = from < to && m_tokens[from].isWord("SELECT") ? from : -1;
    topLevel(m_tokens, from, to, [&](int at) {
        if ((m_tokens[at].isWord("UNION") || m_tokens[at].isWord("INTERSECT") || m_tokens[at].isWord("EXCEPT")) &&
            select < 0) {
            int s = at + 1;
            if (s < to && m_tokens[s].isWord("ALL"))
                ++s;
            select = s < to && m_tokens[s].isWord("SELECT") ? s : -1;
        }
        if (at != select)
            return true;
        const QList<std::pair<int, int>> items = selectListItems(select, to);
        for (qsizetype c = 0; c < items.size(); ++c) {
            auto [itemStart, itemEnd] = items[c];
            int exprEnd = itemEnd;
            const QString name = itemName(itemStart, itemEnd, &exprEnd);
            if (exprEnd == itemEnd && itemEnd - itemStart >= 3 && m_tokens[itemStart + 1].isOperator("="))
                itemStart += 2;
            const bool star = m_tokens[exprEnd - 1].isOperator("*");
            const int scale = star ? -1 : shownScale(itemStart, exprEnd);
            const int precision = precisions && scale >= 0 ? itemPrecision(expressionType(itemStart, exprEnd)) : 0;
            if (types)
                keepItemType(*types, first ? -1 : c, star ? std::nullopt : expressionType(itemStart, exprEnd));
            const bool untyped = !star && scale < 0 && !expressionType(itemStart, exprEnd) &&
                                 !(exprEnd == itemStart + 1 && m_tokens[itemStart].isWord("NULL"));
            if (c >= untold.size())
                untold.resize(c + 1);
            untold[c] = untold[c] || untyped;
            if (first) {
                scales << scale;
                if (names)
                    *names << name;
                if (precisions)
                    *precisions << precision;
            } else if (c < scales.size()) {
                int widest = precisions ? (*precisions)[c] : 0;
                widen(scales[c], widest, scale, precision);
                if (precisions)
                    (*precisions)[c] = widest;
            }
        }
        first = false;
        ++queries;
        select = -1;
        return true;
    });
    if (queries < 2)
        return scales;
    combinedColumns(compoundNumberTypes(from, to, true), scales, precisions, types);
    // Another query's decimals would be a guess at such a column's type.
    for (qsizetype c = 0; c < scales.size() && c < untold.size(); ++c) {
        if (untold[c])
            scales[c] = kUntoldScale;
    }
    return scales;
}

void QueryTranslator::combinedColumns(const SourceTypes &compound, QList<int> &scales, QList<int> *precisions,
                                      SourceTypes *types)
{
    // A set operation's or VALUES list's column of numbers has the type of highest precedence
    // among its items, a decimal one wide enough for every item (combinedNumberType).
    for (qsizetype c = 0; c < compound.size() && c < scales.size(); ++c) {
        const std::optional<ResolvedType> &type = compound[c];
        const ColumnType column = type ? type->type->column : ColumnType::Int;
        if (type && (integerTypeOf(column) || column == ColumnType::Bit) && types && c < types->size() && !(*types)[c]) {
            // Integers beside NULLs or integers of other sizes: the integer type of highest precedence.
            (*types)[c] = SqlTypes::resolve(*type->type, {});
            continue;
        }
        if (column != ColumnType::Decimal && column != ColumnType::Money && column != ColumnType::Float)
            continue;
        scales[c] = column == ColumnType::Float ? -1 : type->xscale;
        if (column == ColumnType::Money)
            scales[c] = 4;
        if (precisions && c < precisions->size())
            (*precisions)[c] = itemPrecision(type);
        if (types && c < types->size())
            (*types)[c] = type;
    }
}

QList<int> QueryTranslator::valuesScales(int open, int close, QList<int> *precisions, SourceTypes *types)
{
    // (VALUES (a, b), (c, d)): per column, the largest scale of its rows' values.
    QList<int> scales;
    QList<int> widths;
    QList<SourceTypes> itemTypes; // per column, its rows' items
    QList<QList<bool>> itemNulls; // ... and which of them are NULL
    for (int row = open + 2; row < close; ++row) {
        if (!m_tokens[row].isOperator("("))
            continue;
        const int rowEnd = closingParenthesis(row, close);
        int itemStart = row + 1;
        int c = 0;
        const auto item = [&](int itemEnd) {
            const int scale = itemEnd > itemStart ? shownScale(itemStart, itemEnd) : -1;
            const int precision = scale >= 0 ? itemPrecision(expressionType(itemStart, itemEnd)) : 0;
            if (types)
                keepItemType(*types, c < scales.size() ? c : -1, expressionType(itemStart, itemEnd));
            if (c >= itemTypes.size()) {
                itemTypes.append(SourceTypes{});
                itemNulls.append(QList<bool>{});
            }
            itemTypes[c] << (itemEnd > itemStart ? expressionType(itemStart, itemEnd) : std::nullopt);
            itemNulls[c] << (itemEnd == itemStart + 1 && m_tokens[itemStart].isWord("NULL"));
            if (c < scales.size()) {
                widen(scales[c], widths[c], scale, precision);
            } else {
                scales << scale;
                widths << precision;
            }
            ++c;
            itemStart = itemEnd + 1;
        };
        topLevel(m_tokens, row + 1, rowEnd, [&](int at) {
            if (m_tokens[at].isOperator(","))
                item(at);
            return true;
        });
        item(rowEnd);
        row = rowEnd;
    }
    SourceTypes combined;
    for (qsizetype c = 0; c < itemTypes.size(); ++c)
        combined << (itemTypes[c].size() > 1 ? combinedNumberType(itemTypes[c], itemNulls[c]) : std::nullopt);
    combinedColumns(combined, scales, &widths, types);
    if (precisions)
        *precisions = widths;
    return scales;
}

void QueryTranslator::keepSourceScales(const QStringList &sourceNames, const QStringList &columns,
                                       const QList<int> &scales, const QList<int> &precisions, const SourceTypes &types,
                                       SourceText text)
{
    keepSourceTypes(sourceNames, columns, types, text);
    QHash<QString, int> byColumn;
    QHash<QString, int> precisionByColumn;
    for (qsizetype c = 0; c < columns.size() && c < scales.size(); ++c) {
        if (scales[c] >= 0 && !columns[c].isEmpty())
            byColumn.insert(columns[c].toLower(), scales[c]);
        if (scales[c] >= 0 && c < precisions.size() && precisions[c] > 0 && !columns[c].isEmpty())
            precisionByColumn.insert(columns[c].toLower(), precisions[c]);
    }
    if (byColumn.isEmpty())
        return;
    for (const QString &name : sourceNames) {
        if (name.isEmpty())
            continue;
        m_shared->sourceScales.insert(name.toLower(), byColumn);
        // A view's or function's precisions, kept before its select list was written, stay.
        if (!precisionByColumn.isEmpty() || !m_shared->sourcePrecisions.contains(name.toLower()))
            m_shared->sourcePrecisions.insert(name.toLower(), precisionByColumn);
    }
}

int QueryTranslator::sourceColumnScale(int from, int to) const
{
    // qualifier.column or column; for an unqualified name, the one source that has that column.
    const bool qualified = to - from == 3 && m_tokens[from + 1].isOperator(".");
    if (m_shared->sourceScales.isEmpty() || !(to - from == 1 || qualified) || !m_tokens[to - 1].isNamePart())
        return -1;
    const QString column = m_tokens[to - 1].value().toLower();
    if (qualified) {
        const auto source = m_shared->sourceScales.constFind(m_tokens[from].value().toLower());
        return source == m_shared->sourceScales.cend() ? -1 : source->value(column, -1);
    }
    int scale = -1;
    for (const QHash<QString, int> &columns : m_shared->sourceScales) {
        const int s = columns.value(column, -1);
        if (s >= 0 && scale >= 0 && s != scale)
            return -1; // two sources answer differently: no guess
        scale = qMax(scale, s);
    }
    return scale;
}

std::optional<ResolvedType> QueryTranslator::derivedColumnType(int from, int to)
{
    // A computed decimal item of (SELECT ...) alias has the item's own type; a column of a common
    // table expression, VALUES list, view or function the type, or the precision and scale, kept
    // for it.
    if (const auto item = derivedItem(from, to)) {
        const std::optional<ResolvedType> type = expressionType(item->first, item->second);
        if (type)
            return type;
    }
    if (const std::optional<ResolvedType> kept = sourceColumnType(from, to))
        return kept;
    const int scale = sourceColumnScale(from, to);
    if (scale < 0 || scale > 38)
        return std::nullopt;
    const QString column = m_tokens[to - 1].value().toLower();
    int precision = 0;
    if (to - from == 3) {
        precision = m_shared->sourcePrecisions.value(m_tokens[from].value().toLower()).value(column, 0);
    } else {
        for (const QHash<QString, int> &columns : m_shared->sourcePrecisions)
            precision = qMax(precision, columns.value(column, 0));
    }
    return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("decimal")), {precision > 0 ? precision : 38, scale});
}

void QueryTranslator::keepFromClauseScales(int at, ModuleColumns modules)
{
    // The select list is written before the FROM clause that follows it: the VALUES lists and
    // derived tables with a column list named there keep their columns' types first, so that an
    // expression over such a column is typed by them.
    const int end = int(m_tokens.size());
    if (at >= end || !m_tokens[at].isWord("FROM"))
        return;
    int sourceStart = at + 1;
    for (int k = at + 1; k < end; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator(")") || t.isOperator(";") || t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER") ||
            t.isWord("HAVING") || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") ||
            t.isWord("OPTION") || t.isWord("FOR") || t.isWord("WINDOW") || beginsStatement(t))
            return;
        const Token &before = m_tokens[k - 1];
        if (before.isWord("FROM") || before.isWord("JOIN") || before.isOperator(","))
            sourceStart = k;
        if (t.isWord("PIVOT") && k + 1 < end && m_tokens[k + 1].isOperator("(")) {
            // The pivot's columns take the types of its aggregates.
            const PivotQuery &pivot = pivotQuery(sourceStart, k, end);
            keepSourceScales({pivot.alias}, pivot.columns, pivot.scales, pivot.precisions, pivot.types);
            k = pivot.end - 1;
            continue;
        }
        if (t.isWord("UNPIVOT") && k + 1 < end && m_tokens[k + 1].isOperator("(")) {
            k = keepUnpivotTypes(sourceStart, k, end) - 1;
            continue;
        }
        if (t.isWord("GENERATE_SERIES") && k + 1 < end && m_tokens[k + 1].isOperator("(")) {
            keepSeriesTypes(k, end);
            k = closingParenthesis(k + 1, end);
            continue;
        }
        if (t.isWord("OPENJSON") && k + 1 < end && m_tokens[k + 1].isOperator("(")) {
            keepOpenJsonScales(k, end);
            k = closingParenthesis(k + 1, end);
            continue;
        }
        if (t.isNamePart() &&
            (before.isWord("FROM") || before.isWord("JOIN") || before.isWord("APPLY") || before.isOperator(","))) {
            const QString name = t.value().toLower();
            if (m_shared->sourceScales.contains(name) || m_shared->sourceTypes.contains(name))
                keepAliasScales(t.value(), k + 1, end); // a common table expression under an alias
            else if (modules == ModuleColumns::Read)
                k = keepModuleTypes(k, end); // a view or an inline function
            continue;
        }
        if (!t.isOperator("("))
            continue;
        const int open = k;
        k = closingParenthesis(open, end);
        if (open + 1 >= k)
            continue;
        if (m_tokens[open + 1].isWord("VALUES")) {
            int name = k + 1;
            if (name < end && m_tokens[name].isWord("AS"))
                ++name;
            if (name + 1 >= end || !m_tokens[name].isNamePart() || !m_tokens[name + 1].isOperator("("))
                continue;
            QStringList names;
            const int namesEnd = closingParenthesis(name + 1, end);
            for (int n = name + 2; n < namesEnd; ++n) {
                if (m_tokens[n].isNamePart())
                    names << m_tokens[n].value();
            }
            QList<int> precisions;
            SourceTypes types;
            const QList<int> scales = valuesScales(open, k, &precisions, &types);
            keepSourceScales({m_tokens[name].value()}, names, scales, precisions, types);
        } else if (!derivedColumnList(open, end)) { // keeps the types of its columns
            keepDerivedTableTypes(open, k, end);
        }
    }
}

int QueryTranslator::aggregateOfSourceScale(int from, int to)
{
    // MIN, MAX and SUM of such a column show its scale, AVG at least 6 decimals.
    const Token &name = m_tokens[from];
    const bool average = name.isWord("AVG");
    if (!(average || name.isWord("MIN") || name.isWord("MAX") || name.isWord("SUM")) || to - from < 4 ||
        !m_tokens[from + 1].isOperator("(") || closingParenthesis(from + 1, to) != to - 1)
        return -1;
    const int scale = sourceColumnScale(from + 2, to - 1);
    return average && scale >= 0 ? qMax(scale, 6) : scale;
}

namespace {

// The type of a window function that answers in one type whatever its argument: the numbers of
// the ranking functions and COUNT_BIG a bigint, the distributions and spreads a float.
const char *windowFunctionType(const Token &name)
{
    if (name.isWord("ROW_NUMBER") || name.isWord("RANK") || name.isWord("DENSE_RANK") || name.isWord("NTILE") ||
        name.isWord("COUNT_BIG"))
        return "bigint";
    if (name.isWord("CUME_DIST") || name.isWord("PERCENT_RANK") || name.isWord("STDEV") || name.isWord("STDEVP") ||
        name.isWord("VAR") || name.isWord("VARP"))
        return "float";
    return nullptr;
}

} // namespace

std::optional<ResolvedType> QueryTranslator::windowAggregateType(int from, int to)
{
    // SUM(x) OVER (...) answers in SUM(x)'s type, as MIN, MAX, AVG and COUNT do; LAG, LEAD,
    // FIRST_VALUE and LAST_VALUE in x's type (a default of LAG or LEAD converts to it).
    const Token &name = m_tokens[from];
    if (name.isWord("PERCENTILE_CONT") || name.isWord("PERCENTILE_DISC"))
        return percentileType(from, to);
    const bool offset = name.isWord("LAG") || name.isWord("LEAD") || name.isWord("FIRST_VALUE") ||
                        name.isWord("LAST_VALUE");
    const char *fixed = windowFunctionType(name);
    if (!(fixed || offset || name.isWord("SUM") || name.isWord("AVG") || name.isWord("MIN") || name.isWord("MAX") ||
          name.isWord("COUNT")) ||
        to - from < 5 || !m_tokens[from + 1].isOperator("("))
        return std::nullopt;
    const int close = closingParenthesis(from + 1, to);
    // OVER (...), or OVER a window the WINDOW clause names.
    const bool named = close + 3 == to && m_tokens[close + 2].isNamePart();
    if (close + 2 >= to || !m_tokens[close + 1].isWord("OVER") ||
        !(named || (m_tokens[close + 2].isOperator("(") && closingParenthesis(close + 2, to) == to - 1)))
        return std::nullopt;
    if (fixed)
        return SqlTypes::resolve(*SqlTypes::find(QString::fromLatin1(fixed)), {});
    if (offset) {
        const QList<QPair<int, int>> args = callArguments(from + 1, close);
        return args.isEmpty() ? std::nullopt : typeOf(args[0].first, args[0].second);
    }
    return callType(from, close + 1);
}

void QueryTranslator::keepAliasScales(const QString &name, int i, int to)
{
    const QString source = name.toLower();
    if (i + 1 < to && m_tokens[i].isWord("AS"))
        ++i;
    if (i >= to || !m_tokens[i].isNamePart())
        return;
    const QString alias = m_tokens[i].value().toLower();
    for (auto *kept : {&m_shared->sourceTypes, &m_shared->sourceTextTypes}) {
        if (const auto types = kept->constFind(source); types != kept->cend())
            kept->insert(alias, *types);
    }
    const auto kept = m_shared->sourceScales.constFind(source);
    if (kept == m_shared->sourceScales.cend())
        return;
    m_shared->sourceScales.insert(alias, *kept);
    if (const auto precisions = m_shared->sourcePrecisions.constFind(source);
        precisions != m_shared->sourcePrecisions.cend())
        m_shared->sourcePrecisions.insert(alias, *precisions);
}

void QueryTranslator::starScales(Query &query, int from, int to)
{
    // SELECT * FROM (query) alias or (VALUES ...) alias(columns) alone: SQLite tells no declared
    // type for the derived table's columns, which show the scales of its items.
    if (!query.hasStar || query.itemRanges.size() != 1 || from + 4 >= to || !m_tokens[from].isWord("SELECT") ||
        !m_tokens[from + 1].isOperator("*") || !m_tokens[from + 2].isWord("FROM") || isSetOperation(from, to))
        return;
    if (pivotStarScales(query, from + 3, to) || !m_tokens[from + 3].isOperator("("))
        return;
    const int open = from + 3;
    const int close = closingParenthesis(open, to);
    int k = close + 1;
    k += k < to && m_tokens[k].isWord("AS") ? 1 : 0;
    k += k < to && m_tokens[k].isNamePart() && !isQueryKeyword(m_tokens[k]) ? 1 : 0;
    if (k < to && m_tokens[k].isOperator("("))
        k = closingParenthesis(k, to) + 1;
    const bool alone = k >= to || m_tokens[k].isOperator(";") || m_tokens[k].isWord("WHERE") ||
                       m_tokens[k].isWord("ORDER") || m_tokens[k].isWord("OPTION");
    if (close <= open + 1 || !alone)
        return;
    QList<int> scales = m_tokens[open + 1].isWord("VALUES")   ? valuesScales(open, close)
                        : m_tokens[open + 1].isWord("SELECT") ? queryScales(open + 1, close, nullptr)
                                                              : QList<int>();
    for (int &scale : scales)
        scale = scale == kUntoldScale ? -1 : scale;
    query.columnScales = scales;
    query.starScales = true;
}

bool QueryTranslator::pivotStarScales(Query &query, int source, int to)
{
    // SELECT * FROM source PIVOT (...) alias alone: the pivot's columns show their aggregates' scales.
    int pivot = -1;
    topLevel(m_tokens, source, to, [&](int at) {
        const Token &t = m_tokens[at];
        if (t.isWord("PIVOT") && at + 1 < to && m_tokens[at + 1].isOperator("("))
            pivot = at;
        return pivot < 0 && !t.isWord("JOIN") && !t.isOperator(",") && !t.isWord("WHERE") && !t.isWord("APPLY");
    });
    if (pivot < 0)
        return false;
    const PivotQuery &made = pivotQuery(source, pivot, to);
    const int k = made.end;
    if (k < to && !m_tokens[k].isOperator(";") && !m_tokens[k].isWord("WHERE") && !m_tokens[k].isWord("ORDER") &&
        !m_tokens[k].isWord("OPTION"))
        return true;
    query.columnScales = made.scales;
    query.starScales = true;
    return true;
}

namespace {

// The lower-case names the sources of the FROM clause at fromAt go by (an alias, else the last part
// of the name), in order, up to the clause's end; a derived table counts under its alias.
QStringList fromSourceNames(const QList<Token> &tokens, int fromAt, int to)
{
    QStringList names;
    bool expectSource = true;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty())
            names << current.toLower();
        current.clear();
    };
    topLevel(tokens, fromAt + 1, to, [&](int at) {
        const Token &t = tokens[at];
        if (t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("HAVING") || t.isWord("ORDER") || t.isWord("UNION") ||
            t.isWord("EXCEPT") || t.isWord("INTERSECT") || t.isWord("OPTION") || t.isWord("FOR") ||
            t.isWord("WINDOW") || t.isOperator(";"))
            return false;
        if (t.isWord("JOIN") || t.isWord("APPLY") || t.isOperator(",")) {
            flush();
            expectSource = true;
        } else if (t.isWord("ON")) {
            flush();
            expectSource = false;
        } else if (expectSource && t.isNamePart() && !t.isWord("AS") && !t.reserved) {
            current = t.value(); // the name, then each later part or the alias replaces it
        }
        return true;
    });
    flush();
    return names;
}

} // namespace

QStringList QueryTranslator::starSources(int from, int to) const
{
    int fromAt = -1;
    QStringList covered; // the sources qualified stars name; empty with a bare "*"
    bool bare = false;
    topLevel(m_tokens, from + 1, to, [&](int at) {
        const Token &t = m_tokens[at];
        if (t.isWord("FROM")) {
            fromAt = at;
            return false;
        }
        const bool item = t.isOperator("*") && at + 1 < to &&
                          (m_tokens[at + 1].isOperator(",") || m_tokens[at + 1].isWord("FROM"));
        if (item && m_tokens[at - 1].isOperator(".") && m_tokens[at - 2].isNamePart())
            covered << m_tokens[at - 2].value().toLower();
        else if (item)
            bare = true;
        return true;
    });
    if (fromAt < 0)
        return {};
    QStringList sources = fromSourceNames(m_tokens, fromAt, to);
    if (!bare)
        sources.removeIf([&](const QString &source) { return !covered.contains(source); });
    return sources;
}

void QueryTranslator::starColumnScales(Query &query, int from, int to)
{
    auto keep = [&](const QString &name, int scale) {
        const auto kept = query.starColumnScales.constFind(name);
        const bool agreed = kept == query.starColumnScales.cend() || *kept == scale;
        query.starColumnScales.insert(name, agreed ? scale : -1);
    };
    // The items beside the stars: their names and scales are listed without the stars'.
    qsizetype c = 0;
    for (const auto &[first, last] : std::as_const(query.itemRanges)) {
        if (first == last || c >= query.besideStars.size() || c >= query.columnScales.size())
            continue;
        const int scale = query.columnScales[c] >= 0
                              ? query.columnScales[c]
                              : qMax(sourceColumnScale(first, last), aggregateOfSourceScale(first, last));
        if (!query.besideStars[c].isEmpty() && scale >= 0)
            keep(query.besideStars[c].toLower(), scale);
        ++c;
    }
    for (const QString &source : starSources(from, to)) {
        QHash<QString, int> scales = m_shared->sourceScales.value(source);
        const QHash<QString, ResolvedType> types = m_shared->sourceTypes.value(source);
        for (auto t = types.cbegin(); t != types.cend(); ++t) {
            const ColumnType column = t->type ? t->type->column : ColumnType::Int;
            if (!scales.contains(t.key()) && (column == ColumnType::Decimal || column == ColumnType::Money))
                scales.insert(t.key(), column == ColumnType::Money ? 4 : t->xscale);
        }
        for (auto c = scales.cbegin(); c != scales.cend(); ++c)
            keep(c.key(), c.value());
    }
}

void QueryTranslator::completeScales(Query &query, int from, int to)
{
    starScales(query, from, to);
    if (query.hasStar && !query.starScales)
        starColumnScales(query, from, to);
    if (query.hasStar && m_typeItems)
        starColumnTypes(query, from, to);
    // A set operation's branches widen the first's scales; a column of a view or function read in
    // the FROM clause (known once that was written) gives its scale now.
    bool setOperation = false;
    topLevel(m_tokens, from, to, [&](int at) {
        setOperation =
            m_tokens[at].isWord("UNION") || m_tokens[at].isWord("INTERSECT") || m_tokens[at].isWord("EXCEPT");
        return !setOperation;
    });
    const QList<int> widest = setOperation ? queryScales(from, to, nullptr) : QList<int>();
    const QList<std::optional<ResolvedType>> compound = setOperation ? compoundNumberTypes(from, to, true)
                                                                     : QList<std::optional<ResolvedType>>();
    for (qsizetype c = 0; c < query.columnScales.size(); ++c) {
        // A column of floats shows its values as floats, whatever the first query's item.
        const bool floats = c < compound.size() && compound[c] && compound[c]->type->column == ColumnType::Float;
        if (c < widest.size() && (widest[c] >= 0 || widest[c] == kUntoldScale || floats))
            query.columnScales[c] = floats || widest[c] == kUntoldScale ? -1 : qMax(query.columnScales[c], widest[c]);
        if (query.columnScales[c] == -1 && c < query.itemRanges.size())
            query.columnScales[c] = qMax(sourceColumnScale(query.itemRanges[c].first, query.itemRanges[c].second),
                                         aggregateOfSourceScale(query.itemRanges[c].first, query.itemRanges[c].second));
    }
}

} // namespace localdb

namespace localdb {

std::optional<ResolvedType> QueryTranslator::percentileType(int from, int to)
{
    if (to - from < 4 || !m_tokens[from + 1].isOperator("("))
        return std::nullopt;
    if (m_tokens[from].isWord("PERCENTILE_CONT"))
        return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("float")), {});
    const int close = closingParenthesis(from + 1, to);
    if (close < 0 || close + 5 >= to || !m_tokens[close + 3].isOperator("(") || !m_tokens[close + 5].isWord("BY"))
        return std::nullopt;
    int keyEnd = closingParenthesis(close + 3, to);
    if (keyEnd > close + 6 && (m_tokens[keyEnd - 1].isWord("ASC") || m_tokens[keyEnd - 1].isWord("DESC")))
        --keyEnd;
    return keyEnd > close + 6 ? typeOf(close + 6, keyEnd) : std::nullopt;
}

} // namespace localdb
