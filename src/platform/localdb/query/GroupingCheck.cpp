#include "platform/localdb/query/GroupingCheck.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/query/AggregateNames.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/tsql/Keywords.h"

#include <QScopeGuard>
#include <QSet>
#include <QStringList>

#include <optional>
#include <sqlite3.h>

namespace localdb {

namespace {

struct Range
{
    int first = 0;
    int end = 0;
};

// A column reference as written: [qualifier .] column, where the qualifier may have parts of its own.
struct ColumnReference
{
    QString qualifier; // as written, "" when unqualified
    QString lastQualifierPart;
    QString column;
    int line = 0;
};

bool isReserved(const Token &t)
{
    return t.kind == TokenKind::Word && tsql::isReservedKeyword(t.upper.toStdString());
}

// A GROUP BY item that is a bare name the select list gives an item: its token, and the FROM
// clause's sources [from, fromEnd).
struct GroupedAlias
{
    int name = 0;
    int from = 0;
    int fromEnd = 0;
};

class GroupingCheck
{
public:
    GroupingCheck(const QList<Token> &tokens, int first, int end) : m_tokens(tokens), m_first(first), m_end(end) {}

    void run()
    {
        if (!m_tokens[m_first].isWord("SELECT") || !readClauses())
            return;
        const QList<Range> items = commaSeparated(m_list);
        refuseMisplacedAggregates();
        refuseConstantGroups();
        refuseNestedAggregates(m_list);
        if (m_orderBy)
            refuseNestedAggregates(*m_orderBy);
        if (!m_groupBy && !m_having && !anyAggregate(m_list))
            return;
        readGroupedNames();
        readSources();
        QSet<QString> columns; // the select list's plain columns
        QSet<QString> aliases; // and the names it gives its items
        for (const Range &item : items) {
            readShownNames(item, columns, aliases);
            refuseUngroupedColumns(valueOfItem(item), 8120, {},
                                   QStringLiteral("Column '%1' is invalid in the select list because it is not "
                                                  "contained in either an aggregate function or the GROUP BY clause."));
        }
        const QSet<QString> shownNames = aliases | columns; // what ORDER BY may name
        m_itemNames = aliases - columns;
        if (m_having)
            refuseUngroupedColumns(*m_having, 8121, {},
                                   QStringLiteral("Column '%1' is invalid in the HAVING clause because it is not "
                                                  "contained in either an aggregate function or the GROUP BY clause."));
        if (!m_orderBy)
            return;
        for (const Range item : commaSeparated(*m_orderBy)) {
            refuseUngroupedColumns(withoutDirection(item), 8127, shownNames,
                                   QStringLiteral("Column \"%1\" is invalid in the ORDER BY clause because it is "
                                                  "not contained in either an aggregate function or the GROUP BY "
                                                  "clause."));
        }
    }

    // HAVING without GROUP BY over a select list without aggregates whose first item is a constant
    // written alone: the query's rows are one group, which the translation makes SQLite see.
    bool constantsOfOneGroup()
    {
        if (!m_tokens[m_first].isWord("SELECT") || !readClauses() || !m_having || m_groupBy || anyAggregate(m_list))
            return false;
        Range value = valueOfItem(commaSeparated(m_list).value(0)); // [AS] alias after it
        if (value.end - value.first >= 2 && m_tokens[value.end - 1].isNamePart())
            value.end -= m_tokens[value.end - 2].isWord("AS") ? 2 : 1;
        return value.end == value.first + 1 && (isNumber(m_tokens[value.first]) || isString(m_tokens[value.first]));
    }

    QList<GroupedAlias> groupedAliases()
    {
        if (!m_tokens[m_first].isWord("SELECT") || !readClauses() || !m_groupBy || !m_from)
            return {};
        QSet<QString> columns;
        QSet<QString> aliases;
        for (const Range &item : commaSeparated(m_list))
            readShownNames(item, columns, aliases);
        QList<GroupedAlias> found;
        for (const Range &item : commaSeparated(*m_groupBy)) {
            if (item.end - item.first == 1 && m_tokens[item.first].isNamePart() &&
                aliases.contains(m_tokens[item.first].value().toUpper()))
                found << GroupedAlias{item.first, m_from->first, m_from->end};
        }
        return found;
    }

private:
    // An ORDER BY item without its ASC or DESC.
    Range withoutDirection(Range item) const
    {
        if (item.end - item.first > 1 && (m_tokens[item.end - 1].isWord("ASC") || m_tokens[item.end - 1].isWord("DESC")))
            --item.end;
        return item;
    }

    // The names a select-list item shows: a plain column's, and an alias given to it.
    void readShownNames(Range item, QSet<QString> &columns, QSet<QString> &aliases) const
    {
        QString alias;
        if (const std::optional<ColumnReference> ref = itemReference(item, alias))
            columns.insert(ref->column.toUpper());
        if (const int last = item.end - 1; item.end - item.first >= 2 && !m_tokens[last - 1].isOperator(".") &&
                                           (m_tokens[last].isNamePart() || isString(m_tokens[last])))
            aliases.insert(m_tokens[last].value().toUpper()); // an expression's alias
        if (item.end - item.first >= 3 && m_tokens[item.first + 1].isOperator("="))
            aliases.insert(m_tokens[item.first].value().toUpper()); // alias = expression
        if (!alias.isEmpty())
            aliases.insert(alias.toUpper());
    }

    // The clauses at the statement's own level; false for a query the check leaves alone.
    bool readClauses()
    {
        int depth = 0;
        int listStart = m_first + 1;
        int *open = nullptr; // the end of the clause being read
        int listEnd = m_end;
        int groupEnd = m_end;
        int orderEnd = m_end;
        std::optional<int> group;
        std::optional<int> order;
        for (int k = m_first + 1; k < m_end; ++k) {
            const Token &t = m_tokens[k];
            if (t.isOperator("(")) {
                ++depth;
                continue;
            }
            if (t.isOperator(")")) {
                --depth;
                continue;
            }
            if (depth != 0)
                continue;
            if (t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") || t.isWord("INTO") || isStar(k))
                return false;
            const bool clause = (t.isWord("FROM") && !m_tokens[k - 1].isWord("DISTINCT")) || t.isWord("WHERE") ||
                                t.isWord("HAVING") || t.isWord("OPTION") || t.isWord("OFFSET") ||
                                (t.isWord("FOR") && k + 1 < m_end &&
                                 (m_tokens[k + 1].isWord("XML") || m_tokens[k + 1].isWord("JSON") ||
                                  m_tokens[k + 1].isWord("BROWSE"))) ||
                                t.isWord("WINDOW") ||
                                ((t.isWord("GROUP") || t.isWord("ORDER")) && k + 1 < m_end && m_tokens[k + 1].isWord("BY"));
            if (!clause)
                continue;
            if (open)
                *open = k;
            open = nullptr;
            if (listEnd == m_end)
                listEnd = k;
            if (t.isWord("FROM")) {
                m_from = Range{k + 1, m_end};
                open = &m_from->end;
            } else if (t.isWord("GROUP")) {
                if (k + 2 < m_end && m_tokens[k + 2].isWord("ALL"))
                    return false;
                group = k + 2;
                open = &groupEnd;
            } else if (t.isWord("ORDER")) {
                order = k + 2;
                open = &orderEnd;
            } else if (t.isWord("HAVING")) {
                m_having = Range{k + 1, m_end};
                open = &m_having->end;
            } else if (t.isWord("WHERE")) {
                m_where = Range{k + 1, m_end};
                open = &m_where->end;
            }
        }
        if (group)
            m_groupBy = Range{*group, groupEnd};
        if (order)
            m_orderBy = Range{*order, orderEnd};
        // SELECT [ALL | DISTINCT] [TOP (n) | TOP n [PERCENT] [WITH TIES]]
        if (listStart < listEnd && (m_tokens[listStart].isWord("ALL") || m_tokens[listStart].isWord("DISTINCT")))
            ++listStart;
        if (listStart < listEnd && m_tokens[listStart].isWord("TOP")) {
            ++listStart;
            listStart = m_tokens[listStart].isOperator("(") ? closing(listStart) + 1 : listStart + 1;
            if (listStart < listEnd && m_tokens[listStart].isWord("PERCENT"))
                ++listStart;
            if (listStart + 1 < listEnd && m_tokens[listStart].isWord("WITH") && m_tokens[listStart + 1].isWord("TIES"))
                listStart += 2;
        }
        m_list = Range{listStart, listEnd};
        return listStart < listEnd;
    }

    // A * that stands for all columns, not a multiplication: nothing operand-like follows it.
    bool isStar(int k) const
    {
        if (!m_tokens[k].isOperator("*"))
            return false;
        if (k + 1 >= m_end || m_tokens[k + 1].isOperator(","))
            return true;
        const Token &next = m_tokens[k + 1];
        return isReserved(next) && !next.isWord("CASE") && !(k + 2 < m_end && m_tokens[k + 2].isOperator("("));
    }

    int closing(int open) const
    {
        int depth = 0;
        for (int k = open; k < m_end; ++k) {
            if (m_tokens[k].isOperator("("))
                ++depth;
            else if (m_tokens[k].isOperator(")") && --depth == 0)
                return k;
        }
        return m_end - 1;
    }

    QList<Range> commaSeparated(Range r) const
    {
        QList<Range> items;
        int depth = 0;
        int start = r.first;
        for (int k = r.first; k < r.end; ++k) {
            if (m_tokens[k].isOperator("("))
                ++depth;
            else if (m_tokens[k].isOperator(")"))
                --depth;
            else if (depth == 0 && m_tokens[k].isOperator(",")) {
                items << Range{start, k};
                start = k + 1;
            }
        }
        items << Range{start, r.end};
        return items;
    }

    // An aggregate of this query (not of a subquery, not a window function) in the range.
    bool anyAggregate(Range r) const { return firstAggregate(r) >= 0; }

    // Where the first aggregate of this query in the range is named; -1 where there is none.
    int firstAggregate(Range r) const
    {
        for (int k = r.first; k < r.end; ++k) {
            const Token &t = m_tokens[k];
            if (t.isOperator("(") && k + 1 < r.end && m_tokens[k + 1].isWord("SELECT")) {
                k = closing(k);
                continue;
            }
            if (!isAggregateName(t) || k + 1 >= r.end || !m_tokens[k + 1].isOperator("(") ||
                (k > r.first && m_tokens[k - 1].isOperator(".")))
                continue;
            const int close = closing(k + 1);
            if (close + 1 < m_end && m_tokens[close + 1].isWord("OVER"))
                continue;
            return k;
        }
        return -1;
    }

    // An aggregate of this query in its WHERE clause is 147; one, or a subquery, in its GROUP BY
    // clause 144. HAVING without GROUP BY over a select list without aggregates is refused by name
    // unless its first item is a constant (constantsOfOneGroup): SQLite takes that query for no
    // grouped one, where the server gives its one row or none.
    void refuseMisplacedAggregates()
    {
        if (const int at = m_where ? firstAggregate(*m_where) : -1; at >= 0)
            raise(Messages::error(147, 15, m_tokens[at].line,
                                  QStringLiteral("An aggregate may not appear in the WHERE clause unless it is in a "
                                                 "subquery contained in a HAVING clause or a select list, and the "
                                                 "column being aggregated is an outer reference.")));
        if (m_groupBy) {
            int at = firstAggregate(*m_groupBy);
            for (int k = m_groupBy->first; at < 0 && k + 1 < m_groupBy->end; ++k)
                at = m_tokens[k].isOperator("(") && m_tokens[k + 1].isWord("SELECT") ? k : -1;
            if (at >= 0)
                raise(Messages::error(144, 15, m_tokens[at].line,
                                      QStringLiteral("Cannot use an aggregate or a subquery in an expression used for "
                                                     "the group by list of a GROUP BY clause.")));
        }
        if (m_having && !m_groupBy && !anyAggregate(m_list) && !constantsOfOneGroup())
            raise(Messages::notSupported(m_tokens[m_having->first - 1].line,
                                         QStringLiteral("HAVING without GROUP BY over a select list of no aggregate")));
    }

    // 130 for an aggregate (not a window function) over another aggregate or a subquery.
    void refuseNestedAggregates(Range r) const
    {
        for (int k = r.first; k < r.end; ++k) {
            if (m_tokens[k].isOperator("(") && k + 1 < r.end && m_tokens[k + 1].isWord("SELECT")) {
                k = closing(k);
                continue;
            }
            if (!isAggregateName(m_tokens[k]) || k + 1 >= r.end || !m_tokens[k + 1].isOperator("(") ||
                (k > r.first && m_tokens[k - 1].isOperator(".")))
                continue;
            const int close = closing(k + 1);
            if (close + 1 < m_end && m_tokens[close + 1].isWord("OVER"))
                continue;
            const Range arguments{k + 2, close};
            bool subquery = false;
            for (int a = arguments.first; a + 1 < arguments.end && !subquery; ++a)
                subquery = m_tokens[a].isOperator("(") && m_tokens[a + 1].isWord("SELECT");
            if (subquery || anyAggregate(arguments))
                raise(Messages::error(130, 16, m_tokens[k].line,
                                      QStringLiteral("Cannot perform an aggregate function on an expression "
                                                     "containing an aggregate or a subquery.")));
            k = close;
        }
    }

    // A GROUP BY item of constants and variables only (GROUP BY 1 groups by no column) is 164; the
    // empty set () is the grand total.
    void refuseConstantGroups() const
    {
        if (!m_groupBy)
            return;
        for (const Range &item : commaSeparated(*m_groupBy)) {
            bool name = false;
            bool value = false;
            for (int k = item.first; k < item.end; ++k) {
                const Token &t = m_tokens[k];
                name = name || t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName;
                value = value || !(t.isOperator("(") || t.isOperator(")"));
            }
            if (value && !name)
                raise(Messages::error(164, 15, m_tokens[item.first].line,
                                      QStringLiteral("Each GROUP BY expression must contain at least one column that "
                                                     "is not an outer reference.")));
        }
    }

    // What GROUP BY groups by: its bare columns by name, in capitals, and its other expressions as
    // written (qualifiers aside). A column named only inside a grouped expression passes where that
    // expression is written whole (GROUP BY YEAR(d) lets YEAR(d) be shown, not MONTH(d)).
    void readGroupedNames()
    {
        if (!m_groupBy)
            return;
        // What may end the clause without being grouped: ";", a view's WITH CHECK OPTION,
        // WITH ROLLUP or WITH CUBE.
        Range all = *m_groupBy;
        while (all.end > all.first && m_tokens[all.end - 1].isOperator(";"))
            --all.end;
        if (all.end - all.first > 3 && m_tokens[all.end - 3].isWord("WITH") && m_tokens[all.end - 2].isWord("CHECK") &&
            m_tokens[all.end - 1].isWord("OPTION"))
            all.end -= 3;
        if (all.end - all.first > 2 && m_tokens[all.end - 2].isWord("WITH") &&
            (m_tokens[all.end - 1].isWord("ROLLUP") || m_tokens[all.end - 1].isWord("CUBE")))
            all.end -= 2;
        readGroupingElements(all);
    }

    // The elements of a GROUP BY list [first, end): ROLLUP (...), CUBE (...), GROUPING SETS (...)
    // and parenthesized lists are read for the elements they hold.
    void readGroupingElements(Range r)
    {
        for (Range item : commaSeparated(r)) {
            if (item.end <= item.first)
                continue;
            const Token &head = m_tokens[item.first];
            int open = -1;
            if ((head.isWord("ROLLUP") || head.isWord("CUBE")) && item.end - item.first > 1)
                open = item.first + 1;
            else if (head.isWord("GROUPING") && item.end - item.first > 2 && m_tokens[item.first + 1].isWord("SETS"))
                open = item.first + 2;
            else if (head.isOperator("("))
                open = item.first;
            if (open >= 0 && m_tokens[open].isOperator("(") && closing(open) == item.end - 1) {
                readGroupingElements(Range{open + 1, item.end - 1});
                continue;
            }
            if (const std::optional<ColumnReference> ref = reference(item.first, item.end)) {
                m_grouped.insert(ref->column.toUpper());
                continue;
            }
            QStringList keys;
            for (int k = item.first; k < item.end; ++k) {
                if (!isQualifierPart(k, item.end))
                    keys << tokenKey(m_tokens[k]);
            }
            m_groupedExpressions << keys;
        }
    }

    // A name followed by "." (or the "." itself) within [.., end): what a qualifier adds to a column.
    bool isQualifierPart(int k, int end) const
    {
        if (m_tokens[k].isOperator("."))
            return k + 1 < end && m_tokens[k + 1].isNamePart();
        return m_tokens[k].isNamePart() && k + 2 < end && m_tokens[k + 1].isOperator(".") &&
               m_tokens[k + 2].isNamePart();
    }

    static QString tokenKey(const Token &t) { return t.isNamePart() ? t.value().toUpper() : t.text.toUpper(); }

    // The end of a grouped expression written whole from k within r; k where none starts there.
    int groupedExpressionEnd(int k, Range r) const
    {
        for (const QStringList &keys : m_groupedExpressions) {
            int at = k;
            qsizetype matched = 0;
            for (; at < r.end && matched < keys.size(); ++at) {
                if (isQualifierPart(at, r.end))
                    continue;
                if (tokenKey(m_tokens[at]) != keys[matched])
                    break;
                ++matched;
            }
            if (matched == keys.size())
                return at;
        }
        return k;
    }

    // The names the FROM clause's sources are known by, and the one source's name when alone.
    void readSources()
    {
        if (!m_from)
            return;
        int sources = 0;
        bool expectSource = true;
        for (int k = m_from->first; k < m_from->end; ++k) {
            const Token &t = m_tokens[k];
            if (t.isOperator("(") && !expectSource) {
                k = closing(k);
                continue;
            }
            if (t.isOperator(",") || t.isWord("JOIN") || t.isWord("APPLY")) {
                expectSource = true;
                continue;
            }
            if (!expectSource)
                continue;
            expectSource = false;
            ++sources;
            k = readSource(k);
        }
        m_singleSource = sources == 1;
    }

    // One source from k: a derived table or a named object with its alias; answers its last token.
    int readSource(int k)
    {
        QString written;
        if (m_tokens[k].isOperator("(")) {
            k = closing(k) + 1;
        } else {
            while (k < m_from->end && m_tokens[k].isNamePart() && !isReserved(m_tokens[k])) {
                written += m_tokens[k].value();
                if (k + 1 < m_from->end && m_tokens[k + 1].isOperator(".")) {
                    written += u'.';
                    k += 2;
                    continue;
                }
                ++k;
                break;
            }
            if (k < m_from->end && m_tokens[k].isOperator("(")) // a table-valued function's arguments
                k = closing(k) + 1;
        }
        QString alias = readAlias(k);
        // source PIVOT (...) [AS] alias: the rows are known by the last alias only.
        while (k + 2 < m_from->end && (m_tokens[k + 1].isWord("PIVOT") || m_tokens[k + 1].isWord("UNPIVOT")) &&
               m_tokens[k + 2].isOperator("(")) {
            k = closing(k + 2) + 1;
            alias = readAlias(k);
            written.clear();
        }
        const QString exposed = !alias.isEmpty() ? alias : written;
        m_exposed = exposed;
        if (!alias.isEmpty())
            m_sourceNames.insert(alias.toUpper());
        else if (!written.isEmpty())
            m_sourceNames.insert(written.section(u'.', -1).toUpper());
        return k;
    }

    // [AS] alias from k: the alias, k on its last token; "" with k before k where there is none.
    QString readAlias(int &k) const
    {
        if (k < m_from->end && m_tokens[k].isWord("AS"))
            ++k;
        if (k < m_from->end && m_tokens[k].isNamePart() && !isReserved(m_tokens[k]))
            return m_tokens[k].value();
        --k;
        return {};
    }

    // A select-list item that is a plain column reference: "column", "q.column", "column [AS] alias"
    // or "alias = column".
    std::optional<ColumnReference> itemReference(Range item, QString &alias) const
    {
        const int n = item.end - item.first;
        if (n >= 3 && m_tokens[item.first + 1].isOperator("=") &&
            (m_tokens[item.first].isNamePart() || isString(m_tokens[item.first]))) {
            alias = m_tokens[item.first].value();
            return reference(item.first + 2, item.end);
        }
        if (std::optional<ColumnReference> whole = reference(item.first, item.end))
            return whole;
        int aliasAt = item.end - 1;
        if (n < 2 || !(m_tokens[aliasAt].isNamePart() || isString(m_tokens[aliasAt])) || isReserved(m_tokens[aliasAt]))
            return std::nullopt;
        const int refEnd = m_tokens[aliasAt - 1].isWord("AS") ? aliasAt - 1 : aliasAt;
        std::optional<ColumnReference> ref = reference(item.first, refEnd);
        if (ref)
            alias = m_tokens[aliasAt].value();
        return ref;
    }

    // name [. name ...] filling [first, end) exactly.
    std::optional<ColumnReference> reference(int first, int end) const
    {
        if (end <= first || (end - first) % 2 == 0 || end - first > 7)
            return std::nullopt;
        QStringList parts;
        for (int k = first; k < end; ++k) {
            const Token &t = m_tokens[k];
            const bool name = (k - first) % 2 == 0;
            if (name ? (!t.isNamePart() || isReserved(t) || t.text.startsWith(u'#')) : !t.isOperator("."))
                return std::nullopt;
            if (name)
                parts << t.value();
        }
        ColumnReference ref;
        ref.column = parts.takeLast();
        ref.line = m_tokens[first].line;
        if (!parts.isEmpty()) {
            QStringList written;
            for (int k = first; k + 2 < end; k += 2)
                written << m_tokens[k].value();
            ref.qualifier = written.join(u'.');
            ref.lastQualifierPart = parts.last();
        }
        return ref;
    }

    // A select-list item without its "alias =" prefix.
    Range valueOfItem(Range item) const
    {
        if (item.end - item.first >= 3 && m_tokens[item.first + 1].isOperator("=") &&
            (m_tokens[item.first].isNamePart() || isString(m_tokens[item.first])))
            item.first += 2;
        return item;
    }

    // Every column the expression names outside aggregates, window functions and subqueries must be
    // grouped by; an unqualified name in `passing` (what ORDER BY may name of the select list) passes.
    void refuseUngroupedColumns(Range r, int number, const QSet<QString> &passing, const QString &text) const
    {
        for (int k = r.first; k < r.end; ++k) {
            const Token &t = m_tokens[k];
            if (const int grouped = groupedExpressionEnd(k, r); grouped > k) {
                k = grouped - 1;
                continue;
            }
            if (t.isWord("OVER") && k + 1 < r.end && m_tokens[k + 1].isOperator("(")) {
                refuseUngroupedWindow(k + 1, number, passing, text);
                k = closing(k + 1);
                continue;
            }
            if (const int close = windowGroupOrder(k, r); close > k) {
                for (const Range item : commaSeparated(Range{k + 5, close}))
                    refuseUngroupedColumns(withoutDirection(item), number, passing, text);
                k = close;
                continue;
            }
            if (const int skipped = notJudged(k, r); skipped > k) {
                k = skipped - 1;
                continue;
            }
            if (!t.isNamePart() || isReserved(t) || !operandPosition(k, r))
                continue;
            int chainEnd = k + 1;
            while (chainEnd + 1 < r.end && m_tokens[chainEnd].isOperator(".") && m_tokens[chainEnd + 1].isNamePart())
                chainEnd += 2;
            const std::optional<ColumnReference> ref = columnAt(k, chainEnd, r);
            k = chainEnd - 1;
            if (!ref || (ref->qualifier.isEmpty() && passing.contains(ref->column.toUpper())))
                continue;
            // An item's name is no column outside ORDER BY (SQLite would take it for the item).
            if (ref->qualifier.isEmpty() && m_itemNames.contains(ref->column.toUpper()) &&
                !m_grouped.contains(ref->column.toUpper()))
                raise(Messages::invalidColumnName(ref->line, ref->column));
            refuseUngrouped(*ref, number, text);
        }
    }

    // The ")" closing "WITHIN GROUP (ORDER BY ...)" at k when a window follows it (PERCENTILE_CONT,
    // PERCENTILE_DISC): that order is computed over the grouped rows like the window's own. k
    // itself otherwise (an aggregate's order, as STRING_AGG's, is not judged).
    int windowGroupOrder(int k, Range r) const
    {
        if (!m_tokens[k].isWord("WITHIN") || k + 4 >= r.end || !m_tokens[k + 1].isWord("GROUP") ||
            !m_tokens[k + 2].isOperator("(") || !m_tokens[k + 3].isWord("ORDER") || !m_tokens[k + 4].isWord("BY"))
            return k;
        const int close = closing(k + 2);
        return close + 1 < r.end && m_tokens[close + 1].isWord("OVER") ? close : k;
    }

    // The PARTITION BY and ORDER BY expressions of the window whose "(" is at open are judged as
    // the query's own; its frame (ROWS, RANGE) names no column.
    void refuseUngroupedWindow(int open, int number, const QSet<QString> &passing, const QString &text) const
    {
        const int close = closing(open);
        QList<int> marks; // where PARTITION BY, ORDER BY, ROWS and RANGE begin
        for (int k = open + 1, depth = 0; k < close; ++k) {
            const Token &t = m_tokens[k];
            depth += t.isOperator("(") ? 1 : t.isOperator(")") ? -1 : 0;
            if (depth == 0 && (t.isWord("PARTITION") || t.isWord("ORDER") || t.isWord("ROWS") || t.isWord("RANGE")))
                marks << k;
        }
        marks << close;
        for (qsizetype m = 0; m + 1 < marks.size(); ++m) {
            if (!m_tokens[marks[m]].isWord("PARTITION") && !m_tokens[marks[m]].isWord("ORDER"))
                continue;
            for (const Range item : commaSeparated(Range{marks[m] + 2, marks[m + 1]}))
                refuseUngroupedColumns(withoutDirection(item), number, passing, text);
        }
    }

    // The end of what starts at k and is not judged: a subquery, an aggregate's call (not its
    // arguments where it is a window function), a type name, a date part; k itself when there is
    // none.
    int notJudged(int k, Range r) const
    {
        const Token &t = m_tokens[k];
        const bool opens = k + 1 < r.end && m_tokens[k + 1].isOperator("(");
        const bool called = opens && !(k > r.first && m_tokens[k - 1].isOperator("."));
        if (t.isOperator("(") && k + 1 < r.end && m_tokens[k + 1].isWord("SELECT"))
            return closing(k) + 1;
        if (called && isAggregateName(t)) {
            const int close = closing(k + 1);
            return close + 1 < r.end && m_tokens[close + 1].isWord("OVER") ? k + 1 : close + 1;
        }
        if (t.isWord("OVER"))
            return k + 2; // OVER window_name
        if (t.isWord("WITHIN") && k + 2 < r.end && m_tokens[k + 1].isWord("GROUP") && m_tokens[k + 2].isOperator("("))
            return closing(k + 2) + 1;
        if (t.isWord("AS"))
            return typeEnd(k + 1, r);
        if (called && (t.isWord("CONVERT") || t.isWord("TRY_CONVERT")))
            return typeEnd(k + 2, r);
        static const QSet<QString> datePartFirst = {
            QStringLiteral("DATEADD"),  QStringLiteral("DATEDIFF"),  QStringLiteral("DATEDIFF_BIG"),
            QStringLiteral("DATEPART"), QStringLiteral("DATENAME"),  QStringLiteral("DATETRUNC"),
            QStringLiteral("DATE_BUCKET")};
        if (called && t.kind == TokenKind::Word && datePartFirst.contains(t.upper))
            return k + 3;
        return k;
    }

    // Past a type name written from k: name [. name] [(arguments)].
    int typeEnd(int k, Range r) const
    {
        while (k + 2 < r.end && m_tokens[k + 1].isOperator("."))
            k += 2;
        ++k;
        return k < r.end && m_tokens[k].isOperator("(") ? closing(k) + 1 : k;
    }

    // Where a value may start: the expression's beginning, after an operator, an opening
    // parenthesis, a comma or a keyword that takes an operand.
    bool operandPosition(int k, Range r) const
    {
        if (k == r.first)
            return true;
        const Token &before = m_tokens[k - 1];
        if (before.kind == TokenKind::Operator)
            return !before.isOperator(".") && !before.isOperator(")") && !before.isOperator("::");
        static const QSet<QString> introducing = {
            QStringLiteral("CASE"), QStringLiteral("WHEN"),    QStringLiteral("THEN"),  QStringLiteral("ELSE"),
            QStringLiteral("AND"),  QStringLiteral("OR"),      QStringLiteral("NOT"),   QStringLiteral("BETWEEN"),
            QStringLiteral("LIKE"), QStringLiteral("ESCAPE")};
        return before.kind == TokenKind::Word && introducing.contains(before.upper);
    }

    // The name [first, chainEnd) as a column: not a call, not a keyword's word (a name followed by a
    // name or constant other than the item's closing alias).
    std::optional<ColumnReference> columnAt(int first, int chainEnd, Range r) const
    {
        if (chainEnd < r.end) {
            const Token &next = m_tokens[chainEnd];
            if (next.isOperator("(") || next.isOperator("::"))
                return std::nullopt;
            const bool word = next.kind != TokenKind::Operator && !isReserved(next);
            if (word && chainEnd + 1 < r.end)
                return std::nullopt;
        }
        return reference(first, chainEnd);
    }

    void refuseUngrouped(const ColumnReference &ref, int number, const QString &text) const
    {
        if (m_grouped.contains(ref.column.toUpper()))
            return;
        QString shown;
        if (!ref.qualifier.isEmpty()) {
            // A qualifier that names none of this query's sources is an outer query's column.
            if (!m_sourceNames.contains(ref.lastQualifierPart.toUpper()))
                return;
            shown = ref.qualifier;
        } else {
            if (!m_singleSource || m_exposed.isEmpty())
                return;
            shown = m_exposed;
        }
        raise(Messages::error(number, 16, ref.line, text.arg(shown + u'.' + ref.column)));
    }

    const QList<Token> &m_tokens;
    int m_first;
    int m_end;
    Range m_list;
    std::optional<Range> m_from;
    std::optional<Range> m_groupBy;
    std::optional<Range> m_orderBy;
    std::optional<Range> m_having;
    std::optional<Range> m_where;
    QSet<QString> m_itemNames; // the aliases of the select list that name no column of it
    QSet<QString> m_grouped; // the bare columns GROUP BY names
    QList<QStringList> m_groupedExpressions; // its other expressions, token by token
    QSet<QString> m_sourceNames;
    QString m_exposed; // the single source's name as the server shows it
    bool m_singleSource = false;
};

} // namespace

void checkGrouping(const QList<Token> &tokens, int first, int end)
{
    GroupingCheck(tokens, first, end).run();
}

bool isOneGroupOfConstants(const QList<Token> &tokens, int first, int end)
{
    return GroupingCheck(tokens, first, end).constantsOfOneGroup();
}

std::optional<ServerMessage> groupedAliasError(ExecutionContext &context, const Variables *variables,
                                               const QList<Token> &tokens, int first, int end)
{
    for (const GroupedAlias &g : GroupingCheck(tokens, first, end).groupedAliases()) {
        const Token &name = tokens[g.name];
        QList<Token> probe{madeKeyword(name, QStringLiteral("SELECT")), name, madeKeyword(name, QStringLiteral("FROM"))};
        probe << tokens.mid(g.from, g.fromEnd - g.from);
        const ServerMessage missing =
            Messages::error(207, 16, name.line, QStringLiteral("Invalid column name '%1'.").arg(name.value()));
        try {
            QueryTranslator translator(context, probe, variables);
            const QString sql = translator.translateSelect(0, int(probe.size())).sql;
            // A double-quoted name SQLite cannot bind would otherwise read as a text.
            sqlite3 *db = context.db().handle();
            int quoted = 1;
            sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, -1, &quoted);
            sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
            const auto restore = qScopeGuard([&] { sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, quoted, nullptr); });
            context.db().prepare(sql);
        } catch (const SqliteError &e) {
            const QString message = e.message().section(u'\n', 0, 0);
            const QLatin1String noColumn("no such column: ");
            if (message.startsWith(noColumn) &&
                message.mid(noColumn.size()).section(u'.', -1).remove(u'"').compare(name.value(), Qt::CaseInsensitive) == 0)
                return missing;
        } catch (const ServerError &e) {
            // The statement itself compiles: the probe's only unknown can be the name.
            if (e.message().number == 207)
                return missing;
        }
    }
    return std::nullopt;
}

void checkSingleColumnSubqueries(const QList<Token> &tokens, int first, int end)
{
    static const QSet<QString> comparisons = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                              QStringLiteral("<"), QStringLiteral(">"),  QStringLiteral("<="),
                                              QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>")};
    for (int k = first + 2; k + 1 < end; ++k) {
        const Token &before = tokens[k - 1];
        if (!tokens[k].isOperator("(") || !tokens[k + 1].isWord("SELECT") ||
            !(before.isWord("IN") || (before.kind == TokenKind::Operator && comparisons.contains(before.text))))
            continue;
        // The subquery's own select list: up to its FROM, its FOR XML or FOR JSON clause (whose
        // options a comma parts) or its end, commas at its own depth.
        int depth = 0;
        int items = 1;
        for (int s = k + 2; s < end; ++s) {
            const Token &t = tokens[s];
            if (t.isOperator("("))
                ++depth;
            else if (t.isOperator(")") && depth-- == 0)
                break;
            else if (depth == 0 && (t.isWord("FROM") || t.isWord("UNION") || t.isWord("EXCEPT") ||
                                    t.isWord("INTERSECT") || t.isWord("WHERE") || t.isWord("INTO") ||
                                    t.isWord("FOR")))
                break;
            else if (depth == 0 && t.isOperator(","))
                ++items;
        }
        if (items > 1)
            raise(Messages::error(116, 16, tokens[k + 1].line,
                                  QStringLiteral("Only one expression can be specified in the select list when the "
                                                 "subquery is not introduced with EXISTS.")));
    }
}

} // namespace localdb
