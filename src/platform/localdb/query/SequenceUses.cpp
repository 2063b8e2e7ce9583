#include "platform/localdb/query/SequenceUses.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/AggregateNames.h"

namespace localdb {

namespace {

bool isNextValueFor(const QList<Token> &tokens, int k, int end)
{
    return k + 2 < end && tokens[k].isWord("NEXT") && tokens[k + 1].isWord("VALUE") && tokens[k + 2].isWord("FOR");
}

// What a NEXT VALUE FOR stands inside: an enclosing "(" opened by a query (a subquery, derived
// table or common table expression), the argument list of a function, or a CASE.
struct Enclosing
{
    enum class Kind { Query, Call, Case, Group } kind;
    QString name; // the function of a call, upper case
};

// The refusal for a NEXT VALUE FOR inside what encloses it, if that place is one the server forbids.
QString forbiddenEnclosure(const QList<Enclosing> &stack)
{
    static const QSet<QString> conditional = {QStringLiteral("CHOOSE"), QStringLiteral("COALESCE"),
                                              QStringLiteral("IIF"), QStringLiteral("ISNULL"),
                                              QStringLiteral("NULLIF")};
    for (const Enclosing &e : stack) {
        if (e.kind == Enclosing::Kind::Query)
            return QStringLiteral("NEXT VALUE FOR in a subquery, derived table or common table expression");
        if (e.kind == Enclosing::Kind::Case || (e.kind == Enclosing::Kind::Call && conditional.contains(e.name)))
            return QStringLiteral("NEXT VALUE FOR in CASE, CHOOSE, COALESCE, IIF, ISNULL or NULLIF");
        if (e.kind == Enclosing::Kind::Call && e.name == QLatin1String("AGGREGATE"))
            return QStringLiteral("NEXT VALUE FOR as an argument of an aggregate");
    }
    return {};
}

// The clause of the statement's own level a NEXT VALUE FOR at k stands in, as the server forbids
// it there; empty where it may stand (the select list, SET, VALUES).
QString forbiddenClause(const QList<Token> &tokens, int first, int k)
{
    for (int depth = 0; --k >= first;) {
        const Token &t = tokens[k];
        if (t.isOperator(")"))
            ++depth;
        else if (t.isOperator("("))
            --depth;
        if (depth != 0)
            continue;
        for (const char *clause : {"WHERE", "ON", "GROUP", "HAVING", "ORDER", "OUTPUT", "TOP"}) {
            if (t.isWord(clause))
                return QStringLiteral("NEXT VALUE FOR in the %1 clause")
                    .arg(t.isWord("GROUP") || t.isWord("ORDER") ? t.upper + QStringLiteral(" BY") : t.upper);
        }
        if (t.isWord("SELECT") || t.isWord("SET") || t.isWord("VALUES") || t.isWord("FROM"))
            return {};
    }
    return {};
}

// The refusal or error for the statement's own level: its operators and clauses that make the
// number of values taken unclear.
void checkStatementLevel(const QList<Token> &tokens, int first, int end, int line, bool over)
{
    bool nested = false;
    for (int k = first, depth = 0; k < end; ++k) {
        const Token &t = tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        const bool setOperator = t.isWord("DISTINCT") || t.isWord("UNION") || t.isWord("EXCEPT") ||
                                 t.isWord("INTERSECT");
        if (setOperator && depth == 0)
            raise(Messages::error(11721, 15, line,
                                  QStringLiteral("NEXT VALUE FOR function cannot be used directly in a statement that "
                                                 "uses a DISTINCT, UNION, UNION ALL, EXCEPT or INTERSECT operator.")));
        nested = nested || setOperator;
        if (depth == 0 && t.isWord("MERGE"))
            raise(Messages::notSupported(line, QStringLiteral("NEXT VALUE FOR in a MERGE statement")));
        if (depth == 0 && (t.isWord("TOP") || t.isWord("OFFSET")))
            raise(Messages::notSupported(line, QStringLiteral("NEXT VALUE FOR in a statement with TOP or OFFSET")));
        if (depth == 0 && !over && t.isWord("ORDER") && k + 1 < end && tokens[k + 1].isWord("BY"))
            raise(Messages::error(11723, 15, line,
                                  QStringLiteral("NEXT VALUE FOR function cannot be used directly in a statement that "
                                                 "contains an ORDER BY clause unless the OVER clause is specified.")));
    }
    if (nested)
        raise(Messages::notSupported(
            line, QStringLiteral("NEXT VALUE FOR in a statement with DISTINCT, UNION, EXCEPT or INTERSECT")));
}

} // namespace

void checkSequenceUsesInModule(const QList<Token> &tokens, int first, int end)
{
    int kind = first + 1;
    if (kind + 2 < end && tokens[kind].isWord("OR") && tokens[kind + 1].isWord("ALTER"))
        kind += 2;
    if (kind >= end || !(tokens[kind].isWord("VIEW") || tokens[kind].isWord("FUNCTION")))
        return;
    for (int k = kind; k < end; ++k) {
        if (isNextValueFor(tokens, k, end))
            raise(Messages::notSupported(tokens[k].line,
                                         QStringLiteral("NEXT VALUE FOR in a view or user-defined function")));
    }
}

void checkSequenceUses(const QList<Token> &tokens, int first, int end)
{
    QList<Enclosing> stack;
    for (int k = first; k < end; ++k) {
        const Token &t = tokens[k];
        if (t.isWord("CASE")) {
            stack << Enclosing{Enclosing::Kind::Case, {}};
        } else if (t.isWord("END") && !stack.isEmpty() && stack.last().kind == Enclosing::Kind::Case) {
            stack.removeLast();
        } else if (t.isOperator("(")) {
            const bool query = k + 1 < end && (tokens[k + 1].isWord("SELECT") || tokens[k + 1].isWord("VALUES") ||
                                               tokens[k + 1].isWord("WITH"));
            const Token *before = k > first ? &tokens[k - 1] : nullptr;
            if (query)
                stack << Enclosing{Enclosing::Kind::Query, {}};
            else if (before && isAggregateName(*before))
                stack << Enclosing{Enclosing::Kind::Call, QStringLiteral("AGGREGATE")};
            else if (before && before->kind == TokenKind::Word)
                stack << Enclosing{Enclosing::Kind::Call, before->upper};
            else
                stack << Enclosing{Enclosing::Kind::Group, {}};
        } else if (t.isOperator(")")) {
            while (!stack.isEmpty() && stack.last().kind == Enclosing::Kind::Case)
                stack.removeLast();
            if (!stack.isEmpty())
                stack.removeLast();
        } else if (isNextValueFor(tokens, k, end)) {
            QString refused = forbiddenEnclosure(stack);
            if (refused.isEmpty())
                refused = forbiddenClause(tokens, first, k);
            if (!refused.isEmpty())
                raise(Messages::notSupported(t.line, refused));
            int n = k + 4; // past NEXT VALUE FOR and the first part of the name
            while (n + 1 < end && tokens[n].isOperator(".") && tokens[n + 1].isNamePart())
                n += 2;
            checkStatementLevel(tokens, first, end, t.line, n < end && tokens[n].isWord("OVER"));
        }
    }
}

} // namespace localdb
