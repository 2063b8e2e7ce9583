#include "platform/localdb/execution/TableVariables.h"

#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/constraints/ConstraintDdl.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/DecimalStorage.h"

namespace localdb {

void createVariableTable(ExecutionContext &context, const QList<Token> &tokens, int i, int end, const QString &name,
                         const QString &table)
{
    DefinitionParser p(tokens, end);
    p.acceptExpressions();
    const int open = i;
    QList<ColumnDef> columns = p.tableColumns(i);
    if (i < end)
        p.failAt(i);
    DdlExecutor::refuseUniqueInlineIndexes(tokens, open, i);
    translateDefaults(context, tokens, columns);
    typeComputedColumns(context, tokens, columns);
    context.db().exec(
        QStringLiteral("CREATE TABLE ") + table +
        DdlExecutor::columnsSql(columns, name, ConstraintDdl::inlineClauses(context, tokens, name, columns, p.constraints())));
    addDecimalRounding(context.db(), table, columns);
    addDateStorage(context.db(), table, columns);
    ConstraintDdl::addBinaryKeys(context, tokens, name, table, columns, p.constraints());
}

void declareTypedTable(ExecutionContext &context, Variables &variables, const QString &name, const UserType &type,
                       int declaredAt, int line)
{
    const QString table = TempTables::variableTable(context, name);
    if (!variables.declareTable(name, table, declaredAt, line, type.id))
        return;
    const QList<Token> tokens = tokenize(type.columns);
    createVariableTable(context, tokens, 0, int(tokens.size()), name, table);
}

QString tableArgument(ExecutionContext &context, const ColumnDef &parameter, const QList<Token> &tokens,
                      std::pair<int, int> argument, const Variables *caller)
{
    const Token &t = tokens[argument.first];
    const bool lone = argument.second == argument.first + 1;
    const bool variable = lone && isVariable(t) && caller;
    const QString table = variable ? caller->table(t.text) : QString();
    const int type = table.isEmpty() ? 0 : caller->tableType(t.text);
    if (!table.isEmpty() && type == parameter.type.userType)
        return table;
    UserTypes types(context.db());
    const auto other = type ? types.find(type) : std::nullopt;
    QString from = other ? other->name : QStringLiteral("table");
    const Variable *scalar = variable && table.isEmpty() ? caller->find(t.text) : nullptr;
    if (scalar)
        from = QString::fromLatin1(scalar->type.type->name);
    else if (lone && isNumber(t))
        from = t.text.contains(u'.') ? QStringLiteral("numeric") : QStringLiteral("int");
    else if (lone && isString(t))
        from = t.kind == TokenKind::NString ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    else if (table.isEmpty())
        raise(Messages::notSupported(t.line, QStringLiteral("an expression for a table-valued parameter")));
    const auto to = types.find(parameter.type.userType);
    raise(Messages::error(206, 16, t.line,
                          QStringLiteral("Operand type clash: %1 is incompatible with %2")
                              .arg(from, to ? to->name : QString())));
}

} // namespace localdb
