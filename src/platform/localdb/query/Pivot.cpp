// PIVOT and UNPIVOT: the table source before the clause becomes a derived table SQLite can run.
//   source PIVOT (agg(value) FOR column IN ([a], [b])) AS p
//     -> (SELECT <other columns>, agg(CASE WHEN column = N'a' THEN value END) AS [a], ...
//         FROM source GROUP BY <other columns>) AS p, translated as a query of its own so that the
//         aggregates take their types (money, decimals) and the comparison its collation
//   source UNPIVOT (value FOR column IN (a, b)) AS u
//     -> the source's rows once per listed column (name in `column`, its value in `value`), the
//        other columns kept, rows whose value is NULL left out.

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QRegularExpression>

namespace localdb {

namespace {

struct PivotClause
{
    QString aggregate; // upper case; PIVOT only
    QString value;     // the aggregated column (PIVOT) or the new value column (UNPIVOT)
    QString column;    // the column FOR names
    QStringList items; // the IN list
};

bool isPlainName(const Token &t)
{
    return t.isNamePart() && t.kind != TokenKind::String && t.kind != TokenKind::NString;
}

QString quotedList(const QStringList &names, const QString &prefix = QString())
{
    QStringList out;
    for (const QString &n : names)
        out << prefix + sqliteIdentifier(n);
    return out.join(QStringLiteral(", "));
}

// PIVOT (aggregate(value) FOR column IN (items)) or UNPIVOT (value FOR column IN (items)) from the
// word at, whose parentheses close at close.
PivotClause readPivotClause(const QList<Token> &tokens, int at, int close)
{
    const Token &word = tokens[at];
    int k = at + 2;
    auto expectName = [&]() -> QString {
        if (k >= close || !isPlainName(tokens[k]))
            raise(Messages::syntaxNear(tokens[qMin(k, close)]));
        return tokens[k++].value();
    };
    auto expect = [&](bool ok) {
        if (!ok)
            raise(Messages::syntaxNear(tokens[qMin(k, close)]));
        ++k;
    };
    PivotClause p;
    if (!word.isWord("UNPIVOT")) {
        p.aggregate = expectName().toUpper();
        static const QStringList aggregates = {QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"),
                                               QStringLiteral("MAX"), QStringLiteral("COUNT"),
                                               QStringLiteral("COUNT_BIG")};
        if (!aggregates.contains(p.aggregate))
            raise(Messages::notSupported(word.line, QStringLiteral("PIVOT with ") + p.aggregate));
        expect(tokens[k].isOperator("("));
        p.value = expectName();
        while (k < close && tokens[k].isOperator(".")) { // a qualified column: its name counts
            ++k;
            p.value = expectName();
        }
        expect(tokens[k].isOperator(")"));
    } else {
        p.value = expectName();
    }
    expect(tokens[k].isWord("FOR"));
    p.column = expectName();
    expect(tokens[k].isWord("IN"));
    expect(tokens[k].isOperator("("));
    for (;;) {
        p.items << expectName();
        if (!tokens[k].isOperator(","))
            break;
        ++k;
    }
    expect(tokens[k].isOperator(")"));
    if (k != close)
        raise(Messages::syntaxNear(tokens[k]));
    return p;
}

// UNPIVOT: per source row and item a row of the kept columns, the item's name and its value
// (none where the value is NULL).
QString unpivotQuery(const PivotClause &p, const QStringList &kept, const QString &source, const QString &alias)
{
    QStringList names;
    QStringList cases;
    for (int n = 0; n < p.items.size(); ++n) {
        names << QStringLiteral("SELECT %1 AS kv_i, %2 AS kv_n").arg(n).arg(sqliteLiteral(p.items[n]));
        cases << QStringLiteral("WHEN %1 THEN kv_s.%2").arg(n).arg(sqliteIdentifier(p.items[n]));
    }
    const QString keptColumns = kept.isEmpty() ? QString() : quotedList(kept, QStringLiteral("kv_s.")) + u',';
    return QStringLiteral("(SELECT * FROM (SELECT %1 kv_k.kv_n AS %2, CASE kv_k.kv_i %3 END AS %4 FROM (SELECT * "
                          "FROM %5) AS kv_s CROSS JOIN (%6) AS kv_k) WHERE %4 IS NOT NULL) AS %7")
        .arg(keptColumns, sqliteIdentifier(p.column), cases.join(u' '), sqliteIdentifier(p.value), source,
             names.join(QStringLiteral(" UNION ALL ")), alias);
}

// A name written [name], made at the place of at.
Token bracketedName(const Token &at, const QString &name)
{
    return madeToken(at, TokenKind::QuotedName, u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']');
}

// An IN list's name as the constant the pivoted column is compared with; it converts to the
// column's type as the server converts the list's values.
Token itemConstant(const Token &at, const QString &item)
{
    return madeToken(at, TokenKind::NString, QStringLiteral("N'") + QString(item).replace(u'\'', QStringLiteral("''")) + u'\'');
}

// name, name, ... of names, made at the place of at.
QList<Token> nameList(const Token &at, const QStringList &names)
{
    QList<Token> out;
    for (const QString &name : names) {
        if (!out.isEmpty())
            out << madeToken(at, TokenKind::Operator, QStringLiteral(","));
        out << bracketedName(at, name);
    }
    return out;
}

// SELECT <kept>, agg(CASE WHEN column = N'item' THEN value END) AS [item], ... FROM <source>
// [GROUP BY <kept>]: per group of the kept columns a row with the aggregate of each item.
QList<Token> pivotSelect(const Token &at, const PivotClause &p, const QStringList &kept, const QList<Token> &source)
{
    const auto op = [&](const char *text) { return madeToken(at, TokenKind::Operator, QString::fromLatin1(text)); };
    const auto word = [&](const char *text) { return madeKeyword(at, QString::fromLatin1(text)); };
    QList<Token> select{word("SELECT")};
    select << nameList(at, kept);
    for (const QString &item : p.items) {
        if (select.size() > 1)
            select << op(",");
        select << madeToken(at, TokenKind::Word, p.aggregate) << op("(") << word("CASE") << word("WHEN")
               << bracketedName(at, p.column) << op("=") << itemConstant(at, item) << word("THEN")
               << bracketedName(at, p.value) << word("END") << op(")") << word("AS") << bracketedName(at, item);
    }
    select << word("FROM") << source;
    if (!kept.isEmpty())
        select << word("GROUP") << word("BY") << nameList(at, kept);
    return select;
}

// The alias the server requires after the clause at i, whose parentheses close at close; i moves
// past it.
QString clauseAlias(const QList<Token> &tokens, int &i, int close, int to)
{
    i = close + 1;
    if (i < to && tokens[i].isWord("AS"))
        ++i;
    if (i >= to || !isPlainName(tokens[i]))
        raise(Messages::syntaxNear(tokens[qMin(i, to - 1)]));
    return tokens[i++].value();
}

// The columns of a source that the clause does not name: those that group PIVOT's rows or that
// UNPIVOT keeps beside its two.
QStringList keptColumns(const QStringList &columns, const QStringList &removed)
{
    QStringList kept;
    for (const QString &c : columns) {
        if (!removed.contains(c, Qt::CaseInsensitive))
            kept << c;
    }
    return kept;
}

// The common table expressions before sourceStart that the source [sourceStart, sourceEnd) reads
// (a name of the statement's, alone or inside a derived table): the range [WITH, end of its list)
// of the statement, or {-1, -1} when the source reads none.
std::pair<int, int> definingCommonTables(const QList<Token> &tokens, int sourceStart, int sourceEnd,
                                         const QStringList &names)
{
    QStringList read;
    for (int k = sourceStart; k < sourceEnd; ++k) {
        if (isPlainName(tokens[k]) && names.contains(tokens[k].value().toLower()))
            read << tokens[k].value();
    }
    if (read.isEmpty())
        return {-1, -1};
    // One past the parentheses that open at k.
    const auto pastParentheses = [&](int k) {
        for (int depth = 0; k < sourceStart; ++k) {
            depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
            if (depth == 0)
                return k + 1;
        }
        return sourceStart;
    };
    // A WITH of another kind (WITH TIES, WITH ROLLUP in an expression's query) is passed over.
    for (int w = sourceStart - 1; w >= 0; --w) {
        if (!tokens[w].isWord("WITH") || !isPlainName(tokens[w + 1]))
            continue;
        // name [(columns)] AS (query) [, ...]
        bool defines = false;
        bool list = true;
        int k = w + 1;
        while (list && k < sourceStart && isPlainName(tokens[k])) {
            defines = defines || read.contains(tokens[k].value(), Qt::CaseInsensitive);
            if (tokens[++k].isOperator("("))
                k = pastParentheses(k);
            list = k + 1 < sourceStart && tokens[k].isWord("AS") && tokens[k + 1].isOperator("(");
            if (list)
                k = pastParentheses(k + 1);
            if (!list || k >= sourceStart || !tokens[k].isOperator(","))
                break;
            ++k;
        }
        if (list)
            return defines ? std::pair(w, k) : std::pair(-1, -1);
    }
    return {-1, -1};
}

} // namespace

QString QueryTranslator::unpivotTable(int &i, int to, const QString &source, int sourceStart)
{
    const QStringList columns = tableSourceColumns(sourceStart, i);
    const int close = closingParenthesis(i + 1, to);
    const PivotClause p = readPivotClause(m_tokens, i, close);
    const QString alias = sqliteIdentifier(clauseAlias(m_tokens, i, close, to));
    return unpivotQuery(p, keptColumns(columns, p.items), source, alias);
}

int QueryTranslator::keepUnpivotTypes(int sourceStart, int unpivot, int end)
{
    const int close = closingParenthesis(unpivot + 1, end);
    const PivotClause p = readPivotClause(m_tokens, unpivot, close);
    int after = unpivot;
    const QString alias = clauseAlias(m_tokens, after, close, end);
    // The source's columns, typed by a query that names each of them.
    const Token &at = m_tokens[unpivot];
    const QStringList columns = tableSourceColumns(sourceStart, unpivot);
    QList<Token> select{madeKeyword(at, QStringLiteral("SELECT"))};
    select << nameList(at, columns) << madeKeyword(at, QStringLiteral("FROM"))
           << m_tokens.mid(sourceStart, unpivot - sourceStart);
    QueryTranslator typed(m_context, select, m_shared);
    typed.m_variables = m_variables;
    typed.m_parameterSql = m_parameterSql;
    typed.typeItems();
    const qsizetype bindings = m_shared->bindings.size();
    const SourceTypes sourceTypes = typed.translateSelect(0, int(select.size())).itemTypes;
    dropBindingsFrom(bindings);
    const auto typeOf = [&](const QString &name) {
        const qsizetype c = columns.indexOf(name, Qt::CaseInsensitive);
        return c >= 0 ? sourceTypes.value(c) : std::nullopt;
    };
    // The listed columns share one type, the value column's.
    const std::optional<ResolvedType> value = typeOf(p.items.first());
    for (const QString &item : p.items) {
        const std::optional<ResolvedType> type = typeOf(item);
        if (value && type && !(type->type == value->type && type->length == value->length &&
                               type->xprec == value->xprec && type->xscale == value->xscale))
            raise(Messages::error(8167, 16, at.line,
                                  QStringLiteral("The type of column \"%1\" conflicts with the type of other columns "
                                                 "specified in the UNPIVOT list.")
                                      .arg(item)));
    }
    QStringList names = keptColumns(columns, p.items);
    SourceTypes types;
    for (const QString &name : std::as_const(names))
        types << typeOf(name);
    names << p.column << p.value;
    types << SqlTypes::resolve(*SqlTypes::find(QStringLiteral("nvarchar")), {128}) << value;
    QList<int> scales;
    QList<int> precisions;
    for (const std::optional<ResolvedType> &type : std::as_const(types)) {
        const ColumnType column = type && type->type ? type->type->column : ColumnType::Int;
        scales << (column == ColumnType::Decimal ? type->xscale : column == ColumnType::Money ? 4 : -1);
        precisions << (column == ColumnType::Decimal ? type->xprec : 0);
    }
    keepSourceScales({alias}, names, scales, precisions, types);
    return after;
}

QStringList QueryTranslator::tableSourceColumns(int sourceStart, int end)
{
    const Token &at = m_tokens[end];
    QList<Token> select{madeKeyword(at, QStringLiteral("SELECT")), madeToken(at, TokenKind::Operator, QStringLiteral("*")),
                        madeKeyword(at, QStringLiteral("FROM"))};
    select << m_tokens.mid(sourceStart, end - sourceStart);
    // A common table expression of the statement is read through its definition.
    if (const auto [with, listEnd] = definingCommonTables(m_tokens, sourceStart, end, m_shared->commonTables);
        with >= 0)
        select = m_tokens.mid(with, listEnd - with) + select;
    // The statement's names (its common table expressions) hold; the parameters written go again.
    QueryTranslator star(m_context, select, m_shared);
    star.m_variables = m_variables;
    star.m_parameterSql = m_parameterSql;
    const qsizetype bindings = m_shared->bindings.size();
    const Query query = star.translateSelect(0, int(select.size()));
    dropBindingsFrom(bindings);
    QStringList columns;
    try {
        auto q = m_context.db().prepare(query.sql + QStringLiteral(" LIMIT 0"));
        for (int c = 0; c < q.columnCount(); ++c)
            columns << q.columnName(c);
    } catch (const SqliteError &) {
        raise(Messages::notSupported(at.line, at.text.toUpper() + QStringLiteral(" of this table source")));
    }
    return columns;
}

const QueryTranslator::PivotQuery &QueryTranslator::pivotQuery(int sourceStart, int pivot, int to)
{
    const Token *key = &m_tokens[pivot];
    if (const auto kept = m_shared->pivots.constFind(key); kept != m_shared->pivots.cend())
        return *kept;
    const int close = closingParenthesis(pivot + 1, to);
    const PivotClause p = readPivotClause(m_tokens, pivot, close);
    PivotQuery made;
    int end = pivot;
    made.alias = clauseAlias(m_tokens, end, close, to);
    made.end = end;
    const QStringList kept = keptColumns(tableSourceColumns(sourceStart, pivot), {p.value, p.column});
    const QList<Token> select =
        pivotSelect(m_tokens[pivot], p, kept, m_tokens.mid(sourceStart, pivot - sourceStart));
    QueryTranslator grouped(m_context, select, m_shared);
    grouped.m_variables = m_variables;
    grouped.m_parameterSql = m_parameterSql;
    grouped.typeItems();
    const Query query = grouped.translateSelect(0, int(select.size()));
    made.sql = u'(' + query.sql + QStringLiteral(") AS ") + sqliteIdentifier(made.alias);
    made.columns = query.columnNames;
    made.scales = query.columnScales;
    // The columns keep their types, so that an expression over one is typed by it.
    made.types = query.itemTypes;
    for (const std::optional<ResolvedType> &type : std::as_const(made.types))
        made.precisions << (type && type->type && type->type->column == ColumnType::Decimal ? type->xprec : 0);
    return *m_shared->pivots.insert(key, made);
}

void QueryTranslator::dropBindingsFrom(qsizetype count)
{
    m_shared->bindings.resize(qMin(count, m_shared->bindings.size()));
    m_shared->bindingTokens.resize(qMin(count, m_shared->bindingTokens.size()));
}

} // namespace localdb
