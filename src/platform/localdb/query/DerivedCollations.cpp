// The collation a column of a derived table, common table expression or view keeps: the one of
// the select-list item that makes it, as the server labels it (a COLLATE clause is explicit, a
// column's declared collation implicit, a literal's or variable's the default). LIKE, CHARINDEX,
// REPLACE, PATINDEX and the texts UPPER, LEFT ... answer decide their letter case by it at
// translation time, so it is told here from the tokens of the source's query (a view's from its
// definition), not from SQLite, which keeps it only for its own comparisons.
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/query/ModuleQuery.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/query/DeclaredCollation.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/types/SqlTypes.h"

namespace localdb {

bool isQueryKeyword(const Token &t);
int unclosedBefore(const QList<Token> &tokens, int at); // QueryArithmetic.cpp
int statementAround(const QList<Token> &tokens, int at);
bool beginsStatement(const Token &t);

namespace {

// Views read inside views, and sources inside sources, this deep are read no further.
constexpr int kCollationNesting = 16;

bool comparesTexts(const Token &t)
{
    for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"})
        if (t.isOperator(op))
            return true;
    return false;
}

// A source's name and the alias after it: [AS] alias at k.
QString aliasAt(const QList<Token> &tokens, int k, int end)
{
    if (k < end && tokens[k].isWord("AS"))
        ++k;
    return k < end && tokens[k].isNamePart() && !isQueryKeyword(tokens[k]) && !isVariable(tokens[k])
               ? tokens[k].value()
               : QString();
}

// The position of column among the names of a column list (open at open), -1 when not there.
int listedPosition(const QList<Token> &tokens, int open, int close, const QString &column)
{
    int position = 0;
    for (int k = open + 1; k < close; ++k) {
        if (tokens[k].isOperator(","))
            ++position;
        else if (tokens[k].value().compare(column, Qt::CaseInsensitive) == 0)
            return position;
    }
    return -1;
}

} // namespace

QueryTranslator::LabelledCollation QueryTranslator::combinedCollation(const LabelledCollation &a,
                                                                      const LabelledCollation &b, int line)
{
    if (a.label != b.label)
        return a.label > b.label ? a : b;
    if (a.label == CollationLabel::Default || sameCollation(a.collation, b.collation))
        return a;
    raise(Messages::notSupported(line, QStringLiteral("a column whose queries give it different collations")));
}

QueryTranslator::LabelledCollation QueryTranslator::unresolvedCollation(const LabelledCollation &a,
                                                                       const LabelledCollation &b,
                                                                       const QString &operation)
{
    LabelledCollation none;
    none.label = CollationLabel::None;
    none.met[0] = a.collation;
    none.met[1] = b.collation;
    none.operation = operation;
    return none;
}

bool QueryTranslator::differentColumns(const LabelledCollation &a, const LabelledCollation &b)
{
    return a.label == CollationLabel::Implicit && b.label == CollationLabel::Implicit &&
           !sameCollation(a.collation, b.collation);
}

QueryTranslator::LabelledCollation QueryTranslator::choiceCollation(int from, int to)
{
    // CASE ... END: its results; ISNULL, COALESCE, GREATEST, LEAST: their arguments; IIF, CHOOSE: their values.
    QList<QPair<int, int>> choices;
    if (m_tokens[from].isWord("CASE") && caseEnd(from, to) == to - 1) {
        choices = caseResults(from, to - 1);
    } else if (to - from >= 4 && m_tokens[from + 1].isOperator("(") && closingParenthesis(from + 1, to) == to - 1 &&
               (m_tokens[from].isWord("ISNULL") || m_tokens[from].isWord("COALESCE") || m_tokens[from].isWord("IIF") ||
                m_tokens[from].isWord("GREATEST") || m_tokens[from].isWord("LEAST") || m_tokens[from].isWord("CHOOSE"))) {
        choices = callArguments(from + 1, to - 1);
        if ((m_tokens[from].isWord("IIF") || m_tokens[from].isWord("CHOOSE")) && !choices.isEmpty())
            choices.removeFirst();
    }
    // ISNULL answers its first argument's type; columns of two collations there stay refused.
    const bool chosen = !m_tokens[from].isWord("ISNULL");
    LabelledCollation own;
    for (const auto &[choiceFrom, choiceTo] : choices) {
        const LabelledCollation next = expressionCollation(choiceFrom, choiceTo);
        own = chosen && differentColumns(own, next) ? unresolvedCollation(own, next, QStringLiteral("CASE"))
                                                    : combinedCollation(own, next, m_tokens[from].line);
    }
    return own;
}

QueryTranslator::LabelledCollation QueryTranslator::joinedCollation(int from, int to)
{
    // a + b + ... of texts: the operands' collation; two columns of different collations give
    // the joined text none.
    LabelledCollation own;
    for (int k = from; k < to;) {
        const int end = operandEnd(k, to);
        if (end <= k || (end < to && !m_tokens[end].isOperator("+")))
            return {};
        const LabelledCollation next = expressionCollation(k, end);
        if (differentColumns(own, next))
            own = unresolvedCollation(own, next, QStringLiteral("add"));
        else if (next.label == own.label && own.label == CollationLabel::Explicit && !sameCollation(next.collation, own.collation))
            return {};
        else
            own = next.label > own.label ? next : own;
        k = end + 1;
    }
    return own;
}

QueryTranslator::LabelledCollation QueryTranslator::expressionCollation(int from, int to)
{
    while (to - from >= 2 && m_tokens[from].isOperator("(") && closingParenthesis(from, to) == to - 1) {
        ++from;
        --to;
    }
    if (from >= to)
        return {};
    if (to - from >= 3 && m_tokens[to - 2].isWord("COLLATE"))
        return {namedCollation(from, to - 2), CollationLabel::Explicit};
    if (m_tokens[from].isWord("SELECT")) {
        // A subquery as a value: its column's collation and label.
        CollationLabel label = CollationLabel::Default;
        const std::optional<QString> item = queryColumnCollation(from, to, QString(), 0, &label);
        if (!item || item->isEmpty() || label == CollationLabel::None)
            return {};
        return {*item, label};
    }
    if (to - from >= 4 && (m_tokens[from].isWord("MIN") || m_tokens[from].isWord("MAX")) &&
        m_tokens[from + 1].isOperator("(") && closingParenthesis(from + 1, to) == to - 1) {
        // MIN(x) and MAX(x) answer one of x's values, under x's collation.
        const bool quantifier = m_tokens[from + 2].isWord("DISTINCT") || m_tokens[from + 2].isWord("ALL");
        return expressionCollation(from + (quantifier ? 3 : 2), to - 1);
    }
    if (const int close = collatedTextCall(from, to); close == to - 1) {
        // UPPER(x), LEFT(x, n) ...: the collation of the argument that has one.
        LabelledCollation own;
        for (const auto &[argFrom, argTo] : callArguments(from + 1, close))
            own = combinedCollation(own, expressionCollation(argFrom, argTo), m_tokens[from].line);
        return own;
    }
    if (m_tokens[from].isWord("CASE") || m_tokens[from].isWord("ISNULL") || m_tokens[from].isWord("COALESCE") ||
        m_tokens[from].isWord("IIF") || m_tokens[from].isWord("GREATEST") || m_tokens[from].isWord("LEAST") ||
        m_tokens[from].isWord("CHOOSE"))
        return choiceCollation(from, to);
    if (arithmeticEnd(from, to) == to)
        return joinedCollation(from, to);
    const QString declared = columnCollation(from, to);
    if (declared.isEmpty() || declared.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0)
        return {};
    return {declared, CollationLabel::Implicit};
}

std::optional<QString> QueryTranslator::queryColumnCollation(int from, int to, const QString &column, int position,
                                                             CollationLabel *label)
{
    // The first SELECT at the top level of [from, to) (past a WITH list) names the column, or has
    // it at position; each SELECT after a UNION, INTERSECT or EXCEPT adds its item there.
    std::optional<LabelledCollation> combined;
    bool branch = true;
    const int line = m_tokens[from].line;
    topLevel(m_tokens, from, to, [&](int at) {
        const Token &t = m_tokens[at];
        if (t.isWord("UNION") || t.isWord("INTERSECT") || t.isWord("EXCEPT")) {
            branch = true;
            return true;
        }
        if (!t.isWord("SELECT") || !branch)
            return true;
        branch = false;
        const QList<std::pair<int, int>> items = selectListItems(at, to);
        if (!combined) {
            for (qsizetype c = 0; position < 0 && c < items.size(); ++c) {
                int exprEnd = items[c].second;
                if (itemName(items[c].first, items[c].second, &exprEnd).compare(column, Qt::CaseInsensitive) == 0)
                    position = int(c);
            }
            if (position < 0 && !column.isEmpty() && items.size() == 1 && m_tokens[items[0].second - 1].isOperator("*")) {
                // SELECT * (or t.*): the column of the SELECT's own sources.
                const QString qualifier = items[0].second - items[0].first == 3 ? m_tokens[items[0].first].value() : QString();
                const std::optional<QString> own = namedColumnCollation(at + 1, qualifier, column);
                combined = own ? LabelledCollation{*own, own->isEmpty() ? CollationLabel::Default : CollationLabel::Implicit}
                               : LabelledCollation{};
                return true;
            }
            if (position < 0 || position >= items.size())
                return false;
            combined = LabelledCollation{};
        }
        if (position >= items.size())
            return true;
        auto [itemFrom, itemTo] = items[position];
        int exprEnd = itemTo;
        itemName(itemFrom, itemTo, &exprEnd);
        if (exprEnd - itemFrom >= 3 && m_tokens[itemFrom + 1].isOperator("=") && exprEnd == itemTo)
            itemFrom += 2; // name = expression
        combined = combinedCollation(*combined, expressionCollation(itemFrom, exprEnd), line);
        return true;
    });
    if (!combined)
        return std::nullopt;
    if (label)
        *label = combined->label;
    return combined->collation;
}

std::optional<QString> QueryTranslator::commonTableCollation(int reference, const QString &name,
                                                             const QString &column)
{
    // WITH name [(columns)] AS (query) [, ...]: the nearest before the reference at reference (the
    // batch's earlier statements may have expressions of the same name).
    const int end = int(m_tokens.size());
    for (int k = reference - 1; k >= 1; --k) {
        const Token &before = m_tokens[k - 1];
        if (!(before.isWord("WITH") || before.isOperator(",")) || m_tokens[k].value().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        int as = k + 1;
        const int list = m_tokens[as].isOperator("(") ? as : -1;
        if (list >= 0)
            as = closingParenthesis(list, end) + 1;
        if (as + 1 >= end || !m_tokens[as].isWord("AS") || !m_tokens[as + 1].isOperator("("))
            continue;
        const int close = closingParenthesis(as + 1, end);
        if (list >= 0) {
            const int position = listedPosition(m_tokens, list, as - 1, column);
            return position < 0 ? std::nullopt : queryColumnCollation(as + 2, close, QString(), position);
        }
        return queryColumnCollation(as + 2, close, column, -1);
    }
    return std::nullopt;
}

QString QueryTranslator::commonTableColumnCollation(int reference, const QString &name, const QString &column)
{
    const std::optional<QString> own = commonTableCollation(reference, name, column);
    return own && !own->isEmpty() && own->compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0
               ? *own
               : QStringLiteral("KV_CI");
}

std::optional<QString> QueryTranslator::moduleCollation(const QStringList &parts, const QString &column,
                                                        const QString &xtype)
{
    std::optional<ObjectInfo> object;
    try {
        object = m_context.catalogue().resolve(parts);
    } catch (const ServerError &) {
        return std::nullopt;
    }
    if (!object || object->xtype.trimmed() != xtype)
        return std::nullopt;
    const std::optional<ModuleQuery> module = readModuleQuery(m_context, object->id, xtype);
    if (!module)
        return std::nullopt;
    const auto &[tokens, header, first, bodyEnd] = *module;
    QueryTranslator body(m_context, tokens);
    body.m_collationDepth = m_collationDepth + 1;
    if (!header.columnNames.isEmpty()) {
        int position = -1;
        for (qsizetype c = 0; c < header.columnNames.size() && position < 0; ++c)
            position = header.columnNames[c].compare(column, Qt::CaseInsensitive) == 0 ? int(c) : -1;
        return position < 0 ? std::nullopt : body.queryColumnCollation(first, bodyEnd, QString(), position);
    }
    return body.queryColumnCollation(first, bodyEnd, column, -1);
}

std::optional<QString> QueryTranslator::collatedCase(int &i, int to)
{
    // A CASE answering a text compares under its results' collation: SQLite gives a CASE none.
    const int end = caseEnd(i, to);
    if (end < 0)
        return std::nullopt;
    const std::optional<ResolvedType> type = typeOf(i, end + 1);
    if (!type || !type->type || !SqlTypes::isText(type->type->column))
        return std::nullopt;
    // (CASE ... END) COLLATE name: the clause decides, even between columns of two collations.
    int after = end + 1;
    while (after < m_tokens.size() && m_tokens[after].isOperator(")"))
        ++after;
    const bool collated = after + 1 < m_tokens.size() && m_tokens[after].isWord("COLLATE");
    const QString collation = collated ? QString() : comparedCollation(i, end + 1);
    const int outer = m_bareCase;
    m_bareCase = i;
    const QString sql = emitRange(i, end + 1, false, nullptr);
    m_bareCase = outer;
    i = end + 1;
    return collated ? u'(' + sql + u')' : u'(' + sql + QStringLiteral(" COLLATE ") + collation + u')';
}

namespace {

[[noreturn]] void raiseConflict(const Token &t, const QString &first, const QString &second)
{
    const QString operation = t.isOperator("=") || t.isWord("IN")        ? QStringLiteral("equal to")
                              : t.isOperator("<>") || t.isOperator("!=") ? QStringLiteral("not equal to")
                              : t.isOperator("<")                        ? QStringLiteral("less than")
                              : t.isOperator(">")                        ? QStringLiteral("greater than")
                              : t.isOperator("<=") ? QStringLiteral("less than or equal to")
                                                   : QStringLiteral("greater than or equal to");
    ServerMessage conflict = Messages::error(
        468, 16, t.line,
        QStringLiteral("Cannot resolve the collation conflict between \"%1\" and \"%2\" in the %3 operation.")
            .arg(first, second, operation));
    conflict.state = 9;
    raise(conflict);
}

} // namespace

void QueryTranslator::checkCollationConflict(int from, int leftEnd, int op, int to)
{
    const LabelledCollation left = expressionCollation(from, leftEnd);
    if (left.label == CollationLabel::Explicit ||
        (left.label == CollationLabel::Default && !mayMeetCollations(op + 1, to)))
        return;
    const LabelledCollation right = expressionCollation(op + 1, to);
    if (right.label == CollationLabel::Explicit)
        return;
    // A text of no collation compares under none: the conflict it carries is named.
    const LabelledCollation &none = left.label == CollationLabel::None ? left : right;
    if (none.label == CollationLabel::None)
        raiseConflict(m_tokens[op], serverCollationName(none.met[1]), serverCollationName(none.met[0]));
    if (left.label != CollationLabel::Implicit || right.label != CollationLabel::Implicit)
        return;
    // Collations compared alike here may be two on the server (SQL_Latin1_General_CP1_CI_AS and
    // Latin1_General_CI_AS): two columns declared with them conflict all the same.
    // A subquery's one column, and MIN or MAX of a column, carry the column's declared collation.
    const auto declared = [this](auto &self, int f, int t) -> std::optional<QString> {
        while (t - f >= 2 && m_tokens[f].isOperator("(") && closingParenthesis(f, t) == t - 1) {
            ++f;
            --t;
        }
        if (f < t && m_tokens[f].isWord("SELECT")) {
            const QList<std::pair<int, int>> items = selectListItems(f, t);
            int exprEnd = items.size() == 1 ? items[0].second : -1;
            if (exprEnd < 0)
                return std::nullopt;
            itemName(items[0].first, items[0].second, &exprEnd);
            return self(self, items[0].first, exprEnd);
        }
        if (t - f >= 4 && (m_tokens[f].isWord("MIN") || m_tokens[f].isWord("MAX")) && m_tokens[f + 1].isOperator("("))
            return self(self, f + 2, t - 1);
        return declaredCollationName(
            m_tokens, f, t, [this](int at) { return tablesAround(at); },
            [this](int at, const QString &q, const QString &c) { return scopeColumns(at, q, c); },
            [this](qint64 id, const QString &c) { return catalogueCollationName(m_context.db(), id, c); });
    };
    const std::optional<QString> first = declared(declared, from, leftEnd);
    const std::optional<QString> second = declared(declared, op + 1, to);
    if (!sameCollation(right.collation, left.collation))
        raiseConflict(m_tokens[op], second.value_or(serverCollationName(right.collation)),
                      first.value_or(serverCollationName(left.collation)));
    if (first && second && first->compare(*second, Qt::CaseInsensitive) != 0)
        raiseConflict(m_tokens[op], *second, *first);
}

void QueryTranslator::checkExplicitConflict(int collate, int to)
{
    // x COLLATE a op y COLLATE b: two COLLATE clauses naming different collations leave the
    // comparison none.
    int bare = 0;
    const int end = collatedOperandEnd(collate + 3, to, &bare);
    if (end < 0 || end == bare)
        return;
    const auto named = [&](int k) {
        return m_tokens[k].isWord("DATABASE_DEFAULT") ? serverCollationName(QStringLiteral("KV_CI")) : m_tokens[k].value();
    };
    const QString left = named(collate + 1);
    const QString right = named(end - 1);
    if (left.compare(right, Qt::CaseInsensitive) != 0)
        raiseConflict(m_tokens[collate + 2], right, left);
}

QString QueryTranslator::textCollation(int from, int to)
{
    // A concatenation of no collation may be measured (LEN(a + b)); a choice between columns of two
    // collations is refused where it is written, unless a caller raised the server's error first.
    const LabelledCollation own = expressionCollation(from, to);
    if (own.label == CollationLabel::None && own.operation == QLatin1String("CASE"))
        raise(Messages::notSupported(m_tokens[from].line, QStringLiteral("a text chosen from columns of two collations")));
    return own.collation.isEmpty() ? defaultCollation(from, to) : own.collation;
}

QString QueryTranslator::comparedCollation(int from, int to)
{
    const QString own = textCollation(from, to);
    return expressionCollation(from, to).label == CollationLabel::Default ? besideCollation(from, to, own) : own;
}

int QueryTranslator::comparedBefore(int from) const
{
    // x op [from], x [NOT] BETWEEN [from], x [NOT] BETWEEN y AND [from], x [NOT] IN (..., [from]:
    // where x ends; -1 for none.
    if (from < 2)
        return -1;
    const Token &t = m_tokens[from - 1];
    if (t.isWord("AND")) {
        const int y = operandBefore(from - 1);
        if (y < 2 || y >= from - 1 || !m_tokens[y - 1].isWord("BETWEEN"))
            return -1;
        return m_tokens[y - 2].isWord("NOT") ? y - 2 : y - 1;
    }
    int at = -1;
    if (comparesTexts(t) || t.isWord("BETWEEN"))
        at = from - 1;
    else if (t.isOperator("(") || t.isOperator(","))
        at = unclosedBefore(m_tokens, from) - 1;
    if (at < 1 || !(at == from - 1 || m_tokens[at].isWord("IN")))
        return -1;
    return m_tokens[at - 1].isWord("NOT") ? at - 1 : at;
}

QString QueryTranslator::besideCollation(int from, int to, const QString &own)
{
    // A constant's or a variable's text (a CAST of one, NULLIF over one) gives way to a column's
    // collation or a COLLATE clause on the other side. SQLite takes the collation written first
    // of the two, so the one that decides is written on this side too.
    const int end = int(m_tokens.size());
    LabelledCollation other;
    if (to + 1 < end && comparesTexts(m_tokens[to])) {
        const int otherEnd = collatedOperandEnd(to + 1, end);
        if (otherEnd > to + 1)
            other = expressionCollation(to + 1, otherEnd);
    } else if (const int before = comparedBefore(from); before > 0) {
        const int otherFrom = operandBefore(before);
        if (otherFrom < before)
            other = expressionCollation(otherFrom, before);
    }
    return other.label == CollationLabel::Implicit || other.label == CollationLabel::Explicit ? other.collation : own;
}

QString QueryTranslator::namedCollation(int from, int collate)
{
    // A SQL_ collation compares a Unicode text by Windows' rules, as the default one does.
    const QString named = sqliteCollation(m_tokens[collate + 1].value(), m_tokens[collate + 1].line);
    const bool sql = named == QLatin1String("KV_CI") || named == QLatin1String("KV_SQL_CS") ||
                     named == QLatin1String("KV_CI_AI");
    return sql && from < collate ? unicodeCollationOf(from, collate, named) : named;
}

QString QueryTranslator::unicodeCollationOf(int from, int to, const QString &collation)
{
    return defaultCollation(from, to) == QLatin1String("KV_CI_W") ? unicodeCollation(collation) : collation;
}

int QueryTranslator::operandBefore(int end) const
{
    // x, a.b.c, f(...), (...) ending just before end.
    int k = end - 1;
    if (k < 0)
        return end;
    if (m_tokens[k].isOperator(")")) {
        for (int depth = 0; k >= 0; --k) {
            if (m_tokens[k].isOperator(")"))
                ++depth;
            else if (m_tokens[k].isOperator("(") && --depth == 0)
                break;
        }
        return k > 0 && m_tokens[k - 1].kind == TokenKind::Word && !isQueryKeyword(m_tokens[k - 1]) ? k - 1 : qMax(k, 0);
    }
    while (k >= 2 && m_tokens[k].isNamePart() && m_tokens[k - 1].isOperator(".") && m_tokens[k - 2].isNamePart())
        k -= 2;
    return k;
}

QString QueryTranslator::defaultCollation(int from, int to)
{
    if (to - from == 1 && (isString(m_tokens[from]) || isVariable(m_tokens[from])))
        return wideOperand(from) ? QStringLiteral("KV_CI_W") : QStringLiteral("KV_CI");
    const std::optional<ResolvedType> type = typeOf(from, to);
    return type && type->type && type->type->wide ? QStringLiteral("KV_CI_W") : QStringLiteral("KV_CI");
}

bool QueryTranslator::wideOperand(int i) const
{
    const Token &t = m_tokens[i];
    if (t.kind == TokenKind::NString)
        return true;
    const Variable *v = isVariable(t) && m_variables ? m_variables->find(t.text) : nullptr;
    return v && v->type.type && v->type.type->wide;
}

std::optional<QString> QueryTranslator::derivedTableCollation(int open, const QString &qualifier,
                                                              const QString &column)
{
    // (SELECT ...) [AS] alias [(columns)] at open.
    const int end = int(m_tokens.size());
    const int close = closingParenthesis(open, end);
    if (open + 1 >= close || !(m_tokens[open + 1].isWord("SELECT") || m_tokens[open + 1].isWord("WITH")))
        return std::nullopt;
    const QString alias = aliasAt(m_tokens, close + 1, end);
    if (!qualifier.isEmpty() && alias.compare(qualifier, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    int list = close + 1 + (close + 1 < end && m_tokens[close + 1].isWord("AS") ? 1 : 0) + (alias.isEmpty() ? 0 : 1);
    if (list < end && m_tokens[list].isOperator("(")) {
        const int position = listedPosition(m_tokens, list, closingParenthesis(list, end), column);
        return position < 0 ? std::nullopt : queryColumnCollation(open + 1, close, QString(), position);
    }
    return queryColumnCollation(open + 1, close, column, -1);
}

std::optional<QString> QueryTranslator::namedSourceCollation(int k, const QString &qualifier, const QString &column)
{
    // [owner.]name [AS alias] at k: a common table expression of these tokens, else a view.
    QStringList parts{m_tokens[k].value()};
    const int end = int(m_tokens.size());
    int n = k + 1;
    for (; n + 1 < end && m_tokens[n].isOperator(".") && m_tokens[n + 1].isNamePart(); n += 2)
        parts << m_tokens[n + 1].value();
    const bool call = n < end && m_tokens[n].isOperator("(");
    if (call)
        n = closingParenthesis(n, end) + 1;
    const QString alias = aliasAt(m_tokens, n, end);
    if (!qualifier.isEmpty() && (alias.isEmpty() ? parts.last() : alias).compare(qualifier, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (call)
        return moduleCollation(parts, column, QStringLiteral("IF"));
    if (parts.size() == 1 && !parts.first().startsWith(u'#')) {
        const QString key = parts.first().toLower();
        if (m_resolvingCommonTables.contains(key))
            return std::nullopt; // a recursive expression's own rows: its first query decides
        m_resolvingCommonTables << key;
        const std::optional<QString> own = commonTableCollation(k, parts.first(), column);
        m_resolvingCommonTables.removeLast();
        if (own)
            return own;
    }
    if (parts.first().startsWith(u'#') || parts.first().startsWith(u'@') || parts.size() > 2)
        return std::nullopt;
    return moduleCollation(parts, column, QStringLiteral("V"));
}

std::optional<QString> QueryTranslator::sourceCollation(int at, const QString &qualifier, const QString &column)
{
    // The sources after FROM, JOIN and a FROM list's comma of the statement that holds at; a
    // column that two of them have is ambiguous (the statement's reading reports it).
    const int select = statementAround(m_tokens, at);
    if (select < 0 || m_collationDepth >= kCollationNesting)
        return std::nullopt;
    ++m_collationDepth;
    std::optional<QString> found;
    int matches = 0;
    bool inFrom = false;
    const int end = int(m_tokens.size());
    topLevel(m_tokens, select + 1, end, [&](int k) {
        const Token &t = m_tokens[k];
        if (t.isOperator(";") || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") || beginsStatement(t))
            return false;
        if (t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER") || t.isWord("HAVING") || t.isWord("ON"))
            inFrom = false;
        const bool source = t.isWord("FROM") || t.isWord("JOIN") || t.isWord("APPLY") || (inFrom && t.isOperator(","));
        inFrom = inFrom || t.isWord("FROM");
        if (!source || k + 1 >= end)
            return true;
        const Token &first = m_tokens[k + 1];
        std::optional<QString> own;
        if (first.isOperator("("))
            own = derivedTableCollation(k + 1, qualifier, column);
        else if (first.isNamePart() && !isVariable(first) && !isQueryKeyword(first))
            own = namedSourceCollation(k + 1, qualifier, column);
        if (own) {
            found = own;
            ++matches;
        }
        return true;
    });
    if (matches == 0 && select > 0) {
        // A column of the query around a subquery (a correlated reference, an APPLY's).
        int open = select - 1;
        for (int depth = 0; open >= 0; --open) {
            if (m_tokens[open].isOperator(")"))
                ++depth;
            else if (m_tokens[open].isOperator("(") && --depth < 0)
                break;
        }
        if (open >= 0)
            found = namedColumnCollation(open, qualifier, column);
        matches = found ? 1 : 0;
    }
    --m_collationDepth;
    return matches == 1 ? found : std::nullopt;
}

std::optional<QString> catalogueCollationName(SqliteConnection &db, qint64 table, const QString &column)
{
    auto q = db.cached(QStringLiteral("SELECT collation FROM syscolumns WHERE id = ?1 AND name = ?2 COLLATE NOCASE"));
    q.bind(1, table).bind(2, column);
    std::optional<QString> name;
    if (q.step())
        name = q.isNull(0) ? QString() : q.text(0);
    q.reset();
    return name;
}

} // namespace localdb
