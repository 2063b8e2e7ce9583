#include "platform/localdb/execution/TableVariables.h"

#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/constraints/ConstraintDdl.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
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
    QList<ColumnDef> columns = p.tableColumns(i);
    if (i < end)
        p.failAt(i);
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

} // namespace localdb
