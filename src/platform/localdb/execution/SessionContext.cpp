#include "platform/localdb/execution/SessionContext.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/catalogue/SystemProcedures.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/types/SqlTypes.h"

#include <sqlite3.h>

namespace localdb {

namespace {

constexpr int kContextInfoSize = 128;
constexpr int kKeySize = 128;      // bytes of a sysname
constexpr int kValueSize = 8000;   // bytes of a value

[[noreturn]] void refuse(int line, const QString &what)
{
    raise(Messages::notSupported(line, what));
}

// The integer and character types, whose values a session value holds and gives back as written.
bool keptAsWritten(const ResolvedType &type)
{
    switch (type.type->column) {
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
    case ColumnType::Char:
    case ColumnType::VarChar:
    case ColumnType::NChar:
    case ColumnType::NVarChar:
        return type.userType == 0;
    default:
        return false;
    }
}

// The bytes a character value takes, as the server counts them for the 8,000-byte limit.
qsizetype valueBytes(const QVariant &value, bool wide)
{
    if (value.typeId() != QMetaType::QString)
        return 8;
    return wide ? value.toString().size() * 2 : value.toString().toUtf8().size();
}

} // namespace

SessionContext &SessionContext::of(ExecutionContext &context)
{
    if (!context.sessionContext)
        context.sessionContext = std::make_shared<SessionContext>();
    return *context.sessionContext;
}

void SessionContext::setContextInfo(ExecutionContext &context, const Token &value, const Variables &variables)
{
    QByteArray bytes;
    if (value.kind == TokenKind::Binary) {
        bytes = binaryConstantBytes(value);
    } else if (isVariable(value)) {
        const Variable *v = variables.find(value.text);
        if (!v)
            raise(Messages::error(137, 15, value.line,
                                  QStringLiteral("Must declare the scalar variable \"%1\".").arg(value.text)));
        const ColumnType type = v->type.type->column;
        if ((type != ColumnType::Binary && type != ColumnType::VarBinary) || v->type.userType != 0)
            refuse(value.line, QStringLiteral("SET CONTEXT_INFO of a variable of another type than binary or varbinary"));
        if (v->value.isNull())
            refuse(value.line, QStringLiteral("SET CONTEXT_INFO of a NULL value"));
        bytes = v->value.toByteArray();
    } else {
        refuse(value.line, QStringLiteral("SET CONTEXT_INFO of another value than a binary constant or variable"));
    }
    if (bytes.size() > kContextInfoSize)
        refuse(value.line, QStringLiteral("SET CONTEXT_INFO of more than 128 bytes"));
    // The session keeps a binary(128): a shorter value is padded with zeros on the right.
    of(context).m_contextInfo = bytes.leftJustified(kContextInfoSize, '\0');
}

QVariant SessionContext::contextInfo(ExecutionContext &context)
{
    if (!context.sessionContext || !context.sessionContext->m_contextInfo)
        return QVariant();
    return *context.sessionContext->m_contextInfo;
}

bool SessionContext::isProcedure(const QString &name)
{
    return name.compare(QLatin1String("sp_set_session_context"), Qt::CaseInsensitive) == 0;
}

QStringList SessionContext::parameters(const QString &name)
{
    if (!isProcedure(name))
        return {};
    return {QStringLiteral("@key"), QStringLiteral("@value"), QStringLiteral("@read_only")};
}

void SessionContext::run(ExecutionContext &context, const QList<ProcedureArgument> &arguments, int line)
{
    const QString name = QStringLiteral("sp_set_session_context");
    for (const ProcedureArgument &a : arguments)
        if (a.isDefault)
            refuse(line, name + QStringLiteral(" with a DEFAULT argument"));
    SystemProcedures::bind(name, arguments); // 8144 and 8145, as the server checks them
    const ProcedureArgument *key = nullptr;
    const ProcedureArgument *value = nullptr;
    const ProcedureArgument *readOnly = nullptr;
    const QStringList names = parameters(name);
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const qsizetype at = arguments[k].parameter.isEmpty() ? k : names.indexOf(arguments[k].parameter.toLower());
        (at == 0 ? key : at == 1 ? value : readOnly) = &arguments[k];
    }
    if (!key || key->value.isNull() || key->number || key->value.typeId() != QMetaType::QString)
        refuse(line, name + QStringLiteral(" without a key of text"));
    bool flag = false; // @read_only
    if (readOnly) {
        bool whole = false;
        const qint64 n = readOnly->value.toLongLong(&whole);
        if (readOnly->value.isNull() || !whole || (n != 0 && n != 1))
            refuse(line, name + QStringLiteral(" with a @read_only other than 0 or 1"));
        flag = n == 1;
    }
    setValue(context, key->value.toString(), value, flag, line);
}

void SessionContext::setValue(ExecutionContext &context, const QString &key, const ProcedureArgument *value,
                              bool readOnly, int line)
{
    const QString name = QStringLiteral("sp_set_session_context");
    if (key.size() * 2 > kKeySize)
        refuse(line, name + QStringLiteral(" of a key longer than 128 bytes"));
    QVariant kept;
    if (value && !value->value.isNull()) {
        if (value->number) {
            bool whole = false;
            const qint64 n = value->value.toString().toLongLong(&whole);
            if (!whole || n != qint64(qint32(n)))
                refuse(line, name + QStringLiteral(" of a number other than an int"));
            kept = n;
        } else if (value->type && !keptAsWritten(*value->type)) {
            refuse(line, name + QStringLiteral(" of a value of another type than the integer and character types"));
        } else if (!value->type && value->value.typeId() != QMetaType::QString) {
            refuse(line, name + QStringLiteral(" of a value of another type than the integer and character types"));
        } else {
            kept = value->value;
        }
        const bool wide = value->unicode || (value->type && (value->type->type->column == ColumnType::NVarChar ||
                                                             value->type->type->column == ColumnType::NChar));
        if (valueBytes(kept, wide) > kValueSize)
            refuse(line, name + QStringLiteral(" of a value longer than 8,000 bytes"));
    }
    SessionContext &session = of(context);
    const auto existing = session.m_values.constFind(key.toLower());
    if (existing != session.m_values.cend()) {
        if (existing->key != key)
            refuse(line, name + QStringLiteral(" of a key set before in another letter case"));
        if (existing->readOnly) {
            ServerMessage m = Messages::error(15664, 16, 1,
                                              QStringLiteral("Cannot set key '%1' in the session context. The key has "
                                                             "been set as read_only for this session.")
                                                  .arg(key));
            m.procedure = name;
            raise(m);
        }
    }
    // A NULL value frees the key.
    if (kept.isNull() && readOnly)
        refuse(line, name + QStringLiteral(" of a NULL value read-only"));
    if (kept.isNull())
        session.m_values.remove(key.toLower());
    else
        session.m_values.insert(key.toLower(), Entry{key, kept, readOnly});
}

// SESSION_CONTEXT(N'key'): the value set for the key, NULL for a key never set.
struct SessionContextCalls
{
    static void value(sqlite3_context *ctx, int, sqlite3_value **argv)
    {
        guarded(ctx, [&] {
            auto &context = *static_cast<ExecutionContext *>(sqlite3_user_data(ctx));
            const QVariant key = argumentValue(argv[0]);
            if (key.isNull() || !context.sessionContext)
                return resultValue(ctx, QVariant());
            const auto &values = context.sessionContext->m_values;
            const auto found = values.constFind(key.toString().toLower());
            if (found == values.cend())
                return resultValue(ctx, QVariant());
            if (found->key != key.toString())
                raise(Messages::notSupported(0, QStringLiteral("SESSION_CONTEXT of a key set in another letter case")));
            resultValue(ctx, found->value);
        });
    }
};

void registerSessionContextFunctions(ExecutionContext &context)
{
    static const ScalarFunction functions[] = {
        {"kv_session_context", 1, SessionContextCalls::value, Determinism::Volatile}};
    registerScalarFunctions(context.db().handle(), functions, &context);
}

} // namespace localdb
