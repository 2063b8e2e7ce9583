#include "platform/localdb/query/FunctionCall.h"

#include "platform/localdb/catalogue/UserTypes.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/query/TableFunctions.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QScopedValueRollback>

#include <sqlite3.h>
#include <utility>

namespace localdb {

// A function's body as the session last read it.
struct FunctionBody
{
    QString text;
    QString name;        // for ERROR_PROCEDURE
    QString written;     // owner.name, for the messages about its arguments
    QList<Token> tokens; // read under the QUOTED_IDENTIFIER setting the function was created with
    ModuleHeader header;
    std::unique_ptr<BatchExecutor> executor;
    bool ansiNulls = true; // the SET ANSI_NULLS setting the function was created with
    bool running = false;  // a call of the function is under way (it calls itself)
    quint64 checkedIn = 0; // the batch that last compared the text with the catalogue
    QString returnTable;   // a multi-statement function's, for its runs per row of a statement
};

namespace FunctionCall {

namespace {

struct Registration
{
    ExecutionContext *context;
    qint64 id;
};

std::shared_ptr<FunctionBody> bodyOf(ExecutionContext &context, qint64 id)
{
    std::shared_ptr<FunctionBody> &body = context.functionBodies[id];
    if (body && body->checkedIn == context.batchSerial)
        return body;
    const QString text = context.catalogue().text(id).value_or(QString());
    if (body && body->text == text) {
        body->checkedIn = context.batchSerial;
        body->ansiNulls = context.catalogue().ansiNulls(id);
        return body;
    }
    body = std::make_shared<FunctionBody>();
    body->text = text;
    const auto object = context.catalogue().findObject(id);
    body->name = object ? object->name : QString::number(id);
    body->written = context.catalogue().schemaName(object ? object->uid : 1) + u'.' + body->name;
    body->tokens = tokenize(text, context.catalogue().quotedIdentifier(id));
    body->header = DefinitionParser(body->tokens, int(body->tokens.size())).moduleHeader(0);
    body->executor = std::make_unique<BatchExecutor>(context, text);
    body->checkedIn = context.batchSerial;
    body->ansiNulls = context.catalogue().ansiNulls(id);
    return body;
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int p = 0; p < argc; ++p) {
        if (sqlite3_value_type(argv[p]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// A table-valued parameter's argument: the table of a table variable, named by the call's
// translation (userFunctionArguments); any other value is 206.
QString tableParameter(ExecutionContext &context, const ColumnDef &parameter, sqlite3_value *value)
{
    const QVariant v = argumentValue(value);
    if (v.typeId() == QMetaType::QString && v.toString().startsWith(QLatin1String("kv_temp.")))
        return v.toString();
    const auto type = UserTypes(context.db()).find(parameter.type.userType);
    const int storage = sqlite3_value_type(value);
    const char *from = storage == SQLITE_INTEGER ? "int" : storage == SQLITE_FLOAT ? "float" : "varchar";
    raise(Messages::error(206, 16, 0,
                          QStringLiteral("Operand type clash: %1 is incompatible with %2")
                              .arg(QLatin1String(from), type ? type->name : QString())));
}

Variables parametersOf(ExecutionContext &context, const ModuleHeader &header, int argc, sqlite3_value **argv)
{
    Variables parameters;
    for (int p = 0; p < argc; ++p) {
        const ColumnDef &parameter = header.parameters[p];
        if (UserTypes::isTableType(parameter.type)) {
            parameters.lendTable(parameter.name, tableParameter(context, parameter, argv[p]), parameter.type.userType,
                                 -1 - p, 0);
            continue;
        }
        parameters.declare(parameter.name, parameter.type, -1 - p, 0);
        parameters.assign(parameter.name, argumentValue(argv[p]), 0);
    }
    return parameters;
}

// 313 for too few arguments, 8144 for too many.
void checkArgumentCount(const FunctionBody &body, int argc)
{
    const qsizetype expected = body.header.parameters.size();
    if (argc < expected)
        raise(Messages::error(313, 16, 0,
                              QStringLiteral("An insufficient number of arguments were supplied for the procedure or "
                                             "function %1.")
                                  .arg(body.written)));
    if (argc > expected)
        raise(Messages::error(
            8144, 16, 0, QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(body.written)));
}

QVariant call(ExecutionContext &context, qint64 id, int argc, sqlite3_value **argv)
{
    const std::shared_ptr<FunctionBody> body = bodyOf(context, id);
    const ModuleHeader &header = body->header;
    checkArgumentCount(*body, argc);
    if (context.nestLevel >= ProcedureCall::kMaxNesting)
        raise(Messages::nestingExceeded(0, ProcedureCall::kMaxNesting));
    if (header.nullOnNullInput && anyNull(argc, argv))
        return QVariant(); // the body does not run
    Variables parameters = parametersOf(context, header, argc, argv);
    // A function that calls itself runs its inner calls on executors of their own.
    std::unique_ptr<BatchExecutor> own;
    BatchExecutor *executor = body->executor.get();
    if (body->running) {
        own = std::make_unique<BatchExecutor>(context, body->text);
        executor = own.get();
    }
    struct Running
    {
        FunctionBody &body;
        ExecutionContext &context;
        bool wasRunning;
        qint64 callerId;
        bool callerAnsiNulls;
        ~Running()
        {
            body.running = wasRunning;
            --context.nestLevel;
            context.procId = callerId;
            context.ansiNulls = callerAnsiNulls;
        }
    } running{*body, context, body->running, std::exchange(context.procId, id),
              std::exchange(context.ansiNulls, body->ansiNulls)};
    body->running = true;
    ++context.nestLevel;
    BatchResult ignored;
    executor->runBody(body->name, body->tokens, header.bodyFirst, parameters, ignored,
                 BatchExecutor::BodyErrors::EndTheBody); // its first error ends it and the calling statement
    if (header.returnColumns.isEmpty())
        return executor->returnValue();
    return Variables::convert(header.returnColumns.first().type, executor->returnValue(), 0);
}

// A multi-statement function's rows for one row of an APPLY: its body runs with the arguments
// as its parameters; the rows of its return table come back as a JSON array of arrays, as APPLY
// reads them (Apply.cpp). The statement keeps one return table per function, emptied for each
// run (a new one for a run inside another run of the same function).
QString tableRows(ExecutionContext &context, qint64 id, int argc, sqlite3_value **argv)
{
    const std::shared_ptr<FunctionBody> body = bodyOf(context, id);
    const ModuleHeader &header = body->header;
    checkArgumentCount(*body, argc);
    Variables parameters = parametersOf(context, header, argc, argv);
    const bool reusable = !body->running && context.scratchTables.contains(body->returnTable);
    const QString table =
        prepareReturnTable(context, body->tokens, header, parameters, reusable ? body->returnTable : QString(), 0);
    if (!body->running)
        body->returnTable = table;
    const QScopedValueRollback<bool> running(body->running, true);
    runTableFunctionBody(context, id, body->name, body->tokens, header, parameters, 0);
    QStringList values;
    for (const ColumnDef &c : header.returnColumns)
        values << QStringLiteral("kv_json_exact(%1)").arg(sqliteIdentifier(c.name));
    auto q = context.db().cached(QStringLiteral("SELECT json_group_array(json_array(%1)) FROM %2")
                                      .arg(values.join(QStringLiteral(", ")), table));
    return q.step() ? q.text(0) : QStringLiteral("[]");
}

void tableRowsFromSqlite(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *r = static_cast<const Registration *>(sqlite3_user_data(ctx));
    try {
        const QByteArray json = tableRows(*r->context, r->id, argc, argv).toUtf8();
        sqlite3_result_text(ctx, json.constData(), int(json.size()), SQLITE_TRANSIENT);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    } catch (const SqliteError &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void callFromSqlite(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *r = static_cast<const Registration *>(sqlite3_user_data(ctx));
    try {
        resultValue(ctx, call(*r->context, r->id, argc, argv));
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    } catch (const SqliteError &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

Declaration declaration(ExecutionContext &context, qint64 id)
{
    const std::shared_ptr<FunctionBody> body = bodyOf(context, id);
    return Declaration{body->tokens, body->header};
}

namespace {

// Registers the function under name on the session's connection once; key tells the two kinds of
// SQLite function one user function may have apart.
QString registered(ExecutionContext &context, qint64 key, const QString &name, qint64 id,
                   void (*function)(sqlite3_context *, int, sqlite3_value **))
{
    if (!context.registeredFunctions.contains(key)) {
        sqlite3_create_function_v2(context.db().handle(), name.toLatin1().constData(), -1, SQLITE_UTF8,
                                   new Registration{&context, id}, function, nullptr, nullptr,
                                   [](void *p) { delete static_cast<Registration *>(p); });
        context.registeredFunctions.insert(key);
    }
    return name;
}

} // namespace

QString sqliteName(ExecutionContext &context, qint64 id)
{
    return registered(context, id, QStringLiteral("kv_udf_%1").arg(id), id, callFromSqlite);
}

QString tableRowsName(ExecutionContext &context, qint64 id)
{
    return registered(context, -id, QStringLiteral("kv_tvf_%1").arg(id), id, tableRowsFromSqlite);
}

} // namespace FunctionCall

} // namespace localdb
