// The assignments of an UPDATE's SET list that SQLite has no form for: compound ones
// (column += value, -=, *=, /=, %=, &=, |=, ^=) become column = column + (value), and variable
// ones (@v = value, @v = column = value) are taken out of the UPDATE. A variable takes the value
// of the last row the statement changes, its expression read over the rows before they change (as
// the server reads it: @v = column gives the old value, @v = column = value the value written), so
// they are assigned by a SELECT @v = ... over the same rows run just before the UPDATE. An
// assignment that reads a variable the list assigns (the running total, SET @t = @t + n) depends
// on the order of the rows and is refused (40517) rather than answered with another value.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/ddl/TokenText.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/dml/Triggers.h"
#include "platform/localdb/query/QueryTranslator.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace localdb {

namespace {

struct SetItem
{
    int first = 0;
    int end = 0;
};

// One past the last token of the statement's clause of kind (its SET list, its OUTPUT clause) as
// the grammar read it; -1 for none.
int clauseEnd(const tsql::SyntaxTree &tree, const Statement &s, tsql::ClauseKind kind)
{
    if (s.node < 0)
        return -1;
    const int clause = tree.clause(s.node, kind);
    return clause < 0 ? -1 : tree[clause].end;
}

QList<SetItem> setItems(const QList<Token> &tokens, int from, int to)
{
    QList<SetItem> items;
    int itemFrom = from;
    topLevel(tokens, from, to, [&](int k) {
        if (tokens[k].isOperator(",")) {
            items.append({itemFrom, k});
            itemFrom = k + 1;
        }
        return true;
    });
    items.append({itemFrom, to});
    return items;
}

// The assignment operator of an item: its index, past a column's (possibly qualified) name or a
// variable; -1 when there is none.
int assignmentAt(const QList<Token> &tokens, const SetItem &item)
{
    int k = item.first;
    if (k < item.end && isVariable(tokens[k])) {
        ++k;
    } else {
        if (k >= item.end || !tokens[k].isNamePart())
            return -1;
        ++k;
        while (k + 1 < item.end && tokens[k].isOperator(".") && tokens[k + 1].isNamePart())
            k += 2;
    }
    return k < item.end && tokens[k].isAssignment() ? k : -1;
}

// Whether an item is the .WRITE method of a column: column.WRITE (value, offset, length).
bool callsWrite(const QList<Token> &tokens, const SetItem &item)
{
    int k = item.first;
    while (k + 2 < item.end && tokens[k].isNamePart() && tokens[k + 1].isOperator("."))
        k += 2;
    return k > item.first && k + 1 < item.end && tokens[k].isWord("WRITE") && tokens[k + 1].isOperator("(");
}

// The tokens of text, placed at `at` so that errors name at's line.
QList<Token> placedTokens(const Token &at, const QString &text)
{
    QList<Token> out;
    for (Token t : tokenize(text)) {
        if (t.kind == TokenKind::End)
            continue;
        t.line = at.line;
        t.offset = at.offset;
        out << t;
    }
    return out;
}

// column.WRITE (value, offset, length) of an UPDATE without FROM or TOP, as column = the value
// it leaves: offset characters (bytes) kept, length of them replaced by value (to the end for a
// NULL length), value appended for a NULL offset. What the server fails or truncates (a NULL
// column or value, an offset past the end, a negative offset or length) is refused when one of
// the rows the UPDATE changes holds it; so are other columns than (max) ones.
struct WriteCall
{
    QString column, value, offset, length;
};

std::optional<WriteCall> writeCall(const QList<Token> &tokens, const SetItem &item)
{
    if (item.first + 3 >= item.end || !tokens[item.first + 1].isOperator(".") || !tokens[item.first + 3].isOperator("(") ||
        !tokens[item.end - 1].isOperator(")"))
        return std::nullopt;
    QList<int> commas;
    topLevel(tokens, item.first + 4, item.end - 1, [&](int k) {
        if (tokens[k].isOperator(","))
            commas << k;
        return true;
    });
    if (commas.size() != 2 || commas[0] == item.first + 4 || commas[1] == commas[0] + 1 ||
        commas[1] + 1 == item.end - 1)
        return std::nullopt;
    auto arg = [&](int from, int to) { return u'(' + tokensText(tokens, from, to) + u')'; };
    return WriteCall{tokens[item.first].text, arg(item.first + 4, commas[0]), arg(commas[0] + 1, commas[1]),
                     arg(commas[1] + 1, item.end - 1)};
}

QString writtenValue(const WriteCall &w)
{
    const QString &c = w.column;
    return QStringLiteral("%1 = CASE WHEN %3 IS NULL THEN %1 + %2 ELSE SUBSTRING(%1, 1, %3) + %2 + CASE WHEN %4 "
                          "IS NULL THEN SUBSTRING(%1, 1, 0) ELSE SUBSTRING(%1, %3 + %4 + 1, 2147483647) END END")
        .arg(c, w.value, w.offset, w.length);
}

QString unwritableRows(const WriteCall &w)
{
    return QStringLiteral("%1 IS NULL OR %2 IS NULL OR %3 < 0 OR %4 < 0 OR (%3 > 0 AND DATALENGTH(SUBSTRING(%1, %3, "
                          "1)) = 0)")
        .arg(w.column, w.value, w.offset, w.length);
}

// column op= value as column = column op (value), at tokens [first, end) of the item.
QList<Token> expandCompound(const QList<Token> &tokens, int first, int op, int end)
{
    QList<Token> out = tokens.mid(first, op - first);
    const Token &at = tokens[op];
    out << madeToken(at, TokenKind::Operator, QStringLiteral("="));
    out << tokens.mid(first, op - first);
    out << madeToken(at, TokenKind::Operator, at.text.left(at.text.size() - 1));
    out << madeToken(at, TokenKind::Operator, QStringLiteral("("));
    out << tokens.mid(op + 1, end - op - 1);
    out << madeToken(at, TokenKind::Operator, QStringLiteral(")"));
    return out;
}

bool readsAny(const QList<Token> &expression, const QSet<QString> &variables)
{
    for (const Token &t : expression) {
        if (t.kind == TokenKind::Variable && variables.contains(t.text.toLower()))
            return true;
    }
    return false;
}

// The rewritten assignment of column.WRITE (...) at the item [first, end) of the SET list of s.
QList<Token> writeAssignment(ExecutionContext &context, Variables *variables, const tsql::SyntaxTree &tree,
                             const QList<Token> &tokens, const Statement &s, int set, int first, int end)
{
    const Token &at = tokens[first];
    const std::optional<WriteCall> w = writeCall(tokens, SetItem{first, end});
    const int where = clauseStart(tree, s, tsql::ClauseKind::Where);
    if (!w || tokens[s.first + 1].isWord("TOP") || clauseStart(tree, s, tsql::ClauseKind::From) >= 0 ||
        (where >= 0 && tokens[where + 1].isWord("CURRENT")))
        raise(Messages::notSupported(at.line, QStringLiteral("UPDATE SET column.WRITE")));
    const QString target = tokensText(tokens, s.first + 1, set);
    const QList<Token> typed = placedTokens(at, QStringLiteral("SELECT %1 FROM %2").arg(w->column, target));
    QueryTranslator typing(context, typed, variables);
    typing.translateSelect(0, int(typed.size()));
    const QueryTranslator::ColumnFacts facts = typing.columnFacts(0, int(typed.size()), 1).value(0);
    if (!facts.column || !facts.type || !facts.type->type || facts.type->length != -1)
        raise(Messages::notSupported(at.line, QStringLiteral("UPDATE SET column.WRITE of other than a (max) column")));
    QString condition = unwritableRows(*w);
    if (where >= 0) {
        int whereEnd = s.end;
        for (int k = where; k < s.end; ++k) {
            if (tokens[k].isWord("OPTION") || tokens[k].isOperator(";")) {
                whereEnd = k;
                break;
            }
        }
        condition = u'(' + tokensText(tokens, where + 1, whereEnd) + QStringLiteral(") AND (") + condition + u')';
    }
    const QList<Token> check =
        placedTokens(at, QStringLiteral("SELECT TOP (1) 1 FROM %1 WHERE %2").arg(target, condition));
    QueryTranslator translator(context, check, variables);
    auto rows = context.db().prepare(translator.translateSelect(0, int(check.size())).sql);
    translator.bindTo(rows);
    if (rows.step())
        raise(Messages::notSupported(at.line, QStringLiteral("UPDATE SET column.WRITE of a NULL value, a NULL value "
                                                             "written or an offset or length out of range")));
    return placedTokens(at, writtenValue(*w));
}

} // namespace

bool BatchExecutor::runRewrittenUpdate(const Statement &s, BatchResult &result)
{
    const int set = clauseStart(m_tree, s, tsql::ClauseKind::Set);
    if (set < 0)
        return false;
    const int listEnd = clauseEnd(m_tree, s, tsql::ClauseKind::Set);
    if (listEnd <= set)
        return false;
    QList<QList<Token>> columns;   // the column assignments, rewritten
    QList<QList<Token>> variables; // @v = value, for the SELECT that assigns them
    QSet<QString> assigned;
    bool rewritten = false;
    for (const SetItem &item : setItems(m_tokens, set + 1, listEnd)) {
        const int op = assignmentAt(m_tokens, item);
        if (op < 0 && callsWrite(m_tokens, item)) {
            columns << writeAssignment(m_context, m_variables, m_tree, m_tokens, s, set, item.first, item.end);
            rewritten = true;
            continue;
        }
        if (op < 0)
            return false; // what the translator reports
        const Token &first = m_tokens[item.first];
        const bool compound = m_tokens[op].text != QLatin1String("=");
        if (!isVariable(first)) {
            columns << (compound ? expandCompound(m_tokens, item.first, op, item.end)
                                 : m_tokens.mid(item.first, item.end - item.first));
            rewritten = rewritten || compound;
            continue;
        }
        rewritten = true;
        assigned.insert(first.text.toLower());
        // @v = column = value: the column takes the value, and so does the variable.
        int value = op + 1;
        if (!compound && value + 2 < item.end && m_tokens[value].isNamePart() && m_tokens[value + 1].isOperator("=")) {
            columns << m_tokens.mid(value, item.end - value);
            value += 2;
        }
        QList<Token> assignment{first, madeToken(first, TokenKind::Operator, QStringLiteral("="))};
        assignment << (compound ? expandCompound(m_tokens, item.first, op, item.end).mid(2)
                                : m_tokens.mid(value, item.end - value));
        variables << assignment;
    }
    if (!rewritten)
        return false;
    for (const QList<Token> &list : std::as_const(columns)) {
        if (readsAny(list, assigned))
            raise(Messages::notSupported(m_tokens[set].line, QStringLiteral("UPDATE SET reading a variable it assigns")));
    }
    for (const QList<Token> &list : std::as_const(variables)) {
        if (readsAny(list.mid(2), assigned))
            raise(Messages::notSupported(m_tokens[set].line, QStringLiteral("UPDATE SET reading a variable it assigns")));
    }
    if (columns.isEmpty())
        refuseUnfiredTriggers(s, set);
    if (!variables.isEmpty())
        assignUpdateVariables(s, set, listEnd, variables);
    if (columns.isEmpty()) {
        // Only variables: the statement changes nothing, and counts the rows it read.
        reportRowCount(m_context.rowCount, result);
        return true;
    }
    QList<Token> update = m_tokens.mid(s.first, set + 1 - s.first);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            update << madeToken(m_tokens[set], TokenKind::Operator, QStringLiteral(","));
        update << columns[c];
    }
    update << m_tokens.mid(listEnd, s.end - listEnd);
    runOnTokens(std::move(update), [&](const Statement &inner) { runDml(inner, result); });
    return true;
}

void BatchExecutor::refuseUnfiredTriggers(const Statement &s, int set)
{
    // An UPDATE of variables only changes no row here, so the table's triggers would not fire.
    int target = s.first + 1;
    if (m_tokens[target].isWord("TOP"))
        topLevel(m_tokens, target + 1, set, [&](int k) { return (target = k, false); });
    if (m_tokens[target].isWord("PERCENT"))
        ++target;
    // UPDATE alias SET ... FROM table alias: the table the FROM list names so.
    const int from = clauseStart(m_tree, s, tsql::ClauseKind::From);
    int end = set;
    if (from >= 0 && target + 1 == set) {
        for (int k = from + 2; k < s.end; ++k) {
            const int name = m_tokens[k - 1].isWord("AS") ? k - 2 : k - 1;
            if (name > from && m_tokens[name].isNamePart() && !m_tokens[name].isWord("AS") &&
                m_tokens[k].isNamePart() && m_tokens[k].value().compare(m_tokens[target].value(), Qt::CaseInsensitive) == 0) {
                end = name + 1;
                target = name;
                while (target - 2 > from && m_tokens[target - 1].isOperator(".") && m_tokens[target - 2].isNamePart())
                    target -= 2;
                break;
            }
        }
    }
    QueryTranslator translator(m_context, m_tokens, m_variables);
    const QString table = translator.userTable(target, end);
    if (StatementTriggers::mayFire(m_context, QStringLiteral("UPDATE ") + table))
        raise(Messages::notSupported(m_tokens[s.first].line,
                                     QStringLiteral("UPDATE of variables only on a table with triggers")));
}

void BatchExecutor::assignUpdateVariables(const Statement &s, int set, int listEnd,
                                          const QList<QList<Token>> &variables)
{
    // SELECT [TOP (n)] @v = value, ... FROM target [FROM ...] [WHERE ...]: the rows the UPDATE
    // changes, read before it changes them.
    const Token &at = m_tokens[set];
    QList<Token> select{madeKeyword(at, QStringLiteral("SELECT"))};
    int target = s.first + 1;
    if (m_tokens[target].isWord("TOP")) {
        topLevel(m_tokens, target + 1, set, [&](int k) {
            target = k;
            return false;
        });
        select << m_tokens.mid(s.first + 1, target - s.first - 1);
        if (m_tokens[target].isWord("PERCENT"))
            select << m_tokens[target++];
    }
    for (qsizetype v = 0; v < variables.size(); ++v) {
        if (v > 0)
            select << madeToken(at, TokenKind::Operator, QStringLiteral(","));
        select << variables[v];
    }
    int rest = listEnd;
    if (rest < s.end && m_tokens[rest].isWord("OUTPUT")) // the OUTPUT list reads no variable
        rest = std::max(rest + 1, clauseEnd(m_tree, s, tsql::ClauseKind::Output));
    if (rest >= s.end || !m_tokens[rest].isWord("FROM")) {
        select << madeKeyword(at, QStringLiteral("FROM"));
        select << m_tokens.mid(target, set - target);
    }
    for (int k = rest; k < s.end && !m_tokens[k].isWord("OPTION") && !m_tokens[k].isOperator(";"); ++k) {
        if (m_tokens[k].isWord("WHERE") && k + 1 < s.end && m_tokens[k + 1].isWord("CURRENT"))
            raise(Messages::notSupported(m_tokens[k].line, QStringLiteral("UPDATE SET @variable ... WHERE CURRENT OF")));
        select << m_tokens[k];
    }
    BatchResult ignored;
    runOnTokens(std::move(select), [&](const Statement &inner) { runSelect(inner, ignored); });
}

} // namespace localdb
