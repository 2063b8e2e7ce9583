#include "platform/localdb/constraints/IndexFilter.h"

#include "platform/localdb/constraints/CheckDefinition.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/types/SqlTypes.h"

namespace localdb {

namespace {

// Reads a filter's tokens [i, end) as the server's grammar for them: a conjunction of terms, each
// a comparison of a column with a constant or a conjunction in parentheses.
class FilterReader
{
public:
    FilterReader(ExecutionContext &context, const QList<Token> &tokens, int end, const IndexFilterTarget &target)
        : m_context(context), m_tokens(tokens), m_end(end), m_target(target)
    {}

    void conjunction(int &i)
    {
        term(i);
        while (i < m_end && m_tokens[i].isWord("AND"))
            term(++i);
    }

    [[noreturn]] void incorrect() const
    {
        raise(Messages::error(10735, 15, m_tokens[m_end - 1].line,
                              QStringLiteral("Incorrect WHERE clause for filtered index '%1' on table '%2'.")
                                  .arg(m_target.index, m_target.tableWritten)));
    }

private:
    const Token &at(int i) const
    {
        if (i >= m_end)
            incorrect();
        return m_tokens[i];
    }

    void term(int &i)
    {
        if (at(i).isOperator("(")) {
            conjunction(++i);
            if (!at(i).isOperator(")"))
                incorrect();
            ++i;
            return;
        }
        comparison(i);
    }

    void comparison(int &i);
    void constant(int &i, const ColumnDef &column);
    const ColumnDef &column(const Token &name) const;
    [[noreturn]] void unsupported(const Token &t, const QString &what) const
    {
        raise(Messages::notSupported(t.line, what));
    }

    ExecutionContext &m_context;
    const QList<Token> &m_tokens;
    int m_end;
    const IndexFilterTarget &m_target;
};

void FilterReader::comparison(int &i)
{
    const Token &name = at(i);
    if (!(name.kind == TokenKind::Word || name.kind == TokenKind::QuotedName) ||
        (name.kind == TokenKind::Word && Messages::isReservedWord(name.text)) ||
        (i + 1 < m_end && (m_tokens[i + 1].isOperator("(") || m_tokens[i + 1].isOperator("."))))
        incorrect();
    const ColumnDef &def = column(name);
    const Token &op = at(++i);
    if (op.isWord("IS")) {
        i += at(i + 1).isWord("NOT") ? 2 : 1;
        if (!at(i).isWord("NULL"))
            incorrect();
        ++i;
        return;
    }
    if (op.isWord("IN"))
        unsupported(op, QStringLiteral("IN in a filtered index's WHERE"));
    if (op.isOperator("!<") || op.isOperator("!>"))
        unsupported(op, op.text + QStringLiteral(" in a filtered index's WHERE"));
    static const char *const comparisons[] = {"=", "<>", "!=", ">", ">=", "<", "<="};
    if (std::none_of(std::begin(comparisons), std::end(comparisons), [&](const char *c) { return op.isOperator(c); }))
        incorrect();
    constant(++i, def);
}

// A constant of the column's kind: an integer for a number (0 or 1 for a bit), a decimal for a
// decimal, float or money column, a string for a text ('x' for char and varchar).
void FilterReader::constant(int &i, const ColumnDef &column)
{
    const bool sign = at(i).isOperator("-") || at(i).isOperator("+");
    const Token &value = at(sign ? i + 1 : i);
    if (value.isWord("NULL"))
        unsupported(value, QStringLiteral("a comparison with NULL in a filtered index's WHERE"));
    if (!isNumber(value) && !isString(value) && value.kind != TokenKind::Money)
        incorrect();
    const ColumnType type = column.type.type->column;
    const bool text = type == ColumnType::Char || type == ColumnType::VarChar || type == ColumnType::NChar ||
                      type == ColumnType::NVarChar;
    const bool fractional = type == ColumnType::Decimal || type == ColumnType::Float || type == ColumnType::Real ||
                            type == ColumnType::Money;
    bool fits = false;
    if (value.kind == TokenKind::Integer)
        fits = type == ColumnType::Bit ? !sign && (value.text == QLatin1String("0") || value.text == QLatin1String("1"))
                                       : SqlTypes::isNumber(type);
    else if (value.kind == TokenKind::Decimal)
        fits = fractional;
    else if (isString(value))
        fits = !sign && text && (value.kind == TokenKind::String || column.type.type->wide);
    if (!fits)
        unsupported(value, QStringLiteral("a filtered index's comparison of column '%1' with %2")
                               .arg(column.name, value.text));
    i += sign ? 2 : 1;
}

// The table's column of that name: 207 when it has none, 10609 for a computed one.
const ColumnDef &FilterReader::column(const Token &name) const
{
    const auto found = std::find_if(m_target.columns.begin(), m_target.columns.end(), [&](const ColumnDef &c) {
        return c.name.compare(name.value(), Qt::CaseInsensitive) == 0;
    });
    if (found == m_target.columns.end())
        raise(Messages::invalidColumnName(name.line, name.value()));
    auto computed = m_context.db().prepare(
        QStringLiteral("SELECT iscomputed FROM main.syscolumns WHERE id = ?1 AND name = ?2 COLLATE NOCASE"));
    computed.bind(1, m_target.table.id).bind(2, found->name);
    if (computed.step() && computed.integer(0) != 0)
        raise(Messages::error(10609, 16, name.line,
                              QStringLiteral("Filtered index '%1' cannot be created on table '%2' because the column "
                                             "'%3' in the filter expression is a computed column. Rewrite the filter "
                                             "expression so that it does not include this column.")
                                  .arg(m_target.index, m_target.tableWritten, found->name)));
    return *found;
}

// Where the filter's WHERE stands after from at depth 0, and where the filter ends (WITH, ON or
// end); -1 without one.
std::pair<int, int> filterRange(const QList<Token> &tokens, int from, int end)
{
    int depth = 0;
    int where = -1;
    for (int i = from; i < end; ++i) {
        const Token &t = tokens[i];
        depth += t.isOperator("(") ? 1 : t.isOperator(")") ? -1 : 0;
        if (depth != 0)
            continue;
        if (where < 0 && t.isWord("WHERE"))
            where = i;
        else if (where >= 0 && (t.isWord("WITH") || t.isWord("ON")))
            return {where, i};
    }
    return {where, end};
}

} // namespace

IndexFilter readIndexFilter(ExecutionContext &context, const QList<Token> &tokens, int from, int end,
                            const IndexFilterTarget &target)
{
    const auto [where, filterEnd] = filterRange(tokens, from, end);
    if (where < 0)
        return {};
    const int first = where + 1;
    FilterReader reader(context, tokens, filterEnd, target);
    if (first >= filterEnd)
        reader.incorrect();
    int i = first;
    reader.conjunction(i);
    if (i != filterEnd)
        reader.incorrect();
    return IndexFilter{ddlExpression(context, tokens, first, filterEnd), checkDefinition(tokens, first, filterEnd)};
}

} // namespace localdb
