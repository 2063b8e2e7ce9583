// The arguments of a scalar user-defined function: each checked against its parameter's type by
// the conversion chart, and DEFAULT as an argument: dbo.f(1, DEFAULT) passes the second
// parameter's declared default, which a function call (unlike EXEC) never takes by itself; a table
// variable for a table-valued parameter passes its table's name.

#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/TableVariables.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/FunctionCall.h"
#include "platform/localdb/query/QueryTranslator.h"

namespace localdb {

std::optional<QString> QueryTranslator::userFunctionArguments(int &i, int to, const QString &sqliteName, int line)
{
    const int close = closingParenthesis(i, to);
    // The arguments [first, end) split at the commas outside parentheses.
    QList<std::pair<int, int>> arguments;
    bool anyDefault = false;
    int first = i + 1;
    int depth = 0;
    for (int k = i + 1; k <= close; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")") && k < close)
            --depth;
        if (depth > 0 || !(k == close || t.isOperator(",")))
            continue;
        if (k > first) {
            arguments.append({first, k});
            anyDefault = anyDefault || (k == first + 1 && m_tokens[first].isWord("DEFAULT"));
        }
        first = k + 1;
    }
    // A table variable goes to a table-valued parameter by its table's name (FunctionCall.h).
    bool anyTable = false;
    for (const auto &[a, b] : arguments)
        anyTable = anyTable || (b == a + 1 && isVariable(m_tokens[a]) && m_variables &&
                                !m_variables->table(m_tokens[a].text).isEmpty());
    const qint64 id = sqliteName.section(u'_', 2).toLongLong(); // kv_udf_<id>, kv_tvf_<id>
    const FunctionCall::Declaration declared = FunctionCall::declaration(m_context, id);
    // An argument its parameter takes only by CAST or CONVERT, or not at all, is refused here.
    for (qsizetype p = 0; p < arguments.size() && p < declared.header.parameters.size(); ++p) {
        const auto [a, b] = arguments[p];
        if (!(b == a + 1 && m_tokens[a].isWord("DEFAULT")))
            refuseImplicitConversion(a, b, declared.header.parameters[p].type);
    }
    if (!anyDefault && !anyTable)
        return std::nullopt;
    QueryTranslator body(m_context, declared.tokens, m_shared);
    QStringList sql;
    for (int p = 0; p < arguments.size(); ++p) {
        const auto [a, b] = arguments[p];
        const ColumnDef parameter = declared.header.parameters.value(p);
        if (UserTypes::isTableType(parameter.type)) {
            sql << sqliteLiteral(tableArgument(m_context, parameter, m_tokens, arguments[p], m_variables));
            continue;
        }
        if (!(b == a + 1 && m_tokens[a].isWord("DEFAULT"))) {
            sql << emitRange(a, b, false, nullptr);
            continue;
        }
        // Too many arguments are the call's own error (8144) when it runs.
        if (parameter.defaultToken < 0 && p < declared.header.parameters.size()) {
            Catalogue cat = m_context.catalogue();
            const auto function = cat.findObject(id);
            raise(Messages::error(313, 16, line,
                                  QStringLiteral("An insufficient number of arguments were supplied for the procedure "
                                                 "or function %1.")
                                      .arg(cat.schemaName(function ? function->uid : 1) + u'.' +
                                           (function ? function->name : QString()))));
        }
        if (parameter.defaultToken < 0) {
            sql << QStringLiteral("NULL");
            continue;
        }
        int end = parameter.defaultToken + 1;
        if (declared.tokens[parameter.defaultToken].isOperator("-") || declared.tokens[parameter.defaultToken].isOperator("+"))
            ++end;
        // The default converted to the parameter's type happens in the call, as for any argument.
        sql << body.translateExpression(parameter.defaultToken, end);
    }
    i = close + 1;
    return u'(' + sql.join(QStringLiteral(", ")) + u')';
}

} // namespace localdb
