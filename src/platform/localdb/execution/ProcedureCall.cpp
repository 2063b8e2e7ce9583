#include "platform/localdb/execution/ProcedureCall.h"

#include "platform/localdb/dml/TempTables.h"

#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/execution/TableVariables.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/ConversionChart.h"
#include "platform/localdb/execution/SetOptionsScope.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <QRegularExpression>

namespace localdb {

namespace {

// An error of the call itself (its arguments, the transaction count it leaves) is the called
// procedure's, at its line 0, as the server reports it.
ServerMessage ofCall(ServerMessage m, const QString &procedure, const QString &schema)
{
    m.procedure = procedure;
    m.schema = schema;
    m.line = 0;
    return m;
}

// A parameter default as written in the header: a constant, NULL, or a name (taken as text).
QVariant defaultValue(const QList<Token> &tokens, int i)
{
    const Token &t = tokens[i];
    if (t.isWord("NULL"))
        return QVariant();
    if (t.isOperator("-") || t.isOperator("+")) {
        const QString digits = tokens[i + 1].text;
        return QVariant((t.isOperator("-") ? QStringLiteral("-") : QString()) + digits);
    }
    if (t.kind == TokenKind::Binary)
        return QVariant(binaryConstantBytes(t));
    if (isNumber(t))
        return QVariant(t.text);
    return QVariant(t.value());
}

bool isFloat(const std::optional<ResolvedType> &type)
{
    return type && type->type && (type->type->column == ColumnType::Float || type->type->column == ColumnType::Real);
}

bool isOldDate(const ResolvedType &type)
{
    return type.type && (type.type->column == ColumnType::DateTime || type.type->column == ColumnType::SmallDateTime);
}

// Whether an argument is a character value: a string constant or a text variable (a variable of a
// date type holds its value as a text too, but is no character value).
bool isCharacter(const ProcedureArgument &arg)
{
    if (arg.value.isNull() || arg.number || arg.value.typeId() != QMetaType::QString)
        return false;
    return !arg.type || Variables::isText(*arg.type);
}

// An argument as its parameter takes it: a variable's value into a text as CAST writes it, a float
// variable's into an integer as a float converts (232 beyond its range), a number constant with a
// fraction into another type as that number (2.7 into an int is 2).
QVariant argumentValue(const ProcedureArgument &arg, const ResolvedType &parameter)
{
    const bool text = Variables::isText(parameter);
    if (arg.type && text)
        return Variables::asText(*arg.type, arg.value);
    // A character value goes into a datetime or smalldatetime by their own reader, as CAST reads it.
    if (isOldDate(parameter) && isCharacter(arg))
        return QVariant(*characterDateCast(arg.value, storedDateType(parameter)));
    const std::optional<IntegerType> integer = parameter.type ? integerTypeOf(parameter.type->column) : std::nullopt;
    if (integer && isFloat(arg.type) && !arg.value.isNull()) {
        try {
            return QVariant(integerFromFloat(arg.value.toDouble(), *integer));
        } catch (const ServerError &e) {
            ServerMessage m = e.message();
            m.line = arg.line;
            raise(m);
        }
    }
    const QString written = arg.value.toString();
    // A whole number too long for a text parameter is written as CAST writes it ('*' in
    // varchar, 8115 for nvarchar), not cut.
    bool whole = false;
    const qint64 integral = written.toLongLong(&whole);
    if (arg.number && text && whole)
        return QVariant(integral);
    if (arg.number && !text && (written.contains(u'.') || written.contains(u'e', Qt::CaseInsensitive)))
        return QVariant(written.toDouble());
    return arg.value;
}

// The type of an argument where the conversion chart reads it: a variable's own, a constant's as
// written; nothing for NULL.
std::optional<std::pair<const SqlType *, QString>> argumentType(const ProcedureArgument &arg)
{
    const auto named = [](const char *name) {
        return std::optional<std::pair<const SqlType *, QString>>({SqlTypes::find(QLatin1String(name)), QLatin1String(name)});
    };
    if (arg.type && arg.type->type)
        return std::pair<const SqlType *, QString>(arg.type->type, QLatin1String(arg.type->type->name));
    if (arg.value.isNull())
        return std::nullopt;
    if (arg.number) {
        const QString written = arg.value.toString();
        if (written.contains(u'e', Qt::CaseInsensitive))
            return named("float");
        return named(written.contains(u'.') ? "numeric" : "int");
    }
    if (arg.value.typeId() == QMetaType::QString)
        return named(arg.unicode ? "nvarchar" : "varchar");
    return std::nullopt;
}

// Restores the nesting level and @@PROCID on every way out, and the SET options the procedure
// changed only for itself (SetOptionsScope).
class NestingGuard
{
public:
    NestingGuard(ExecutionContext &context, qint64 procedure)
        : m_context(context), m_options(context), m_callerId(context.procId)
    {
        ++m_context.nestLevel;
        m_context.procId = procedure;
        m_context.ansiNulls = context.catalogue().ansiNulls(procedure);
    }
    ~NestingGuard()
    {
        --m_context.nestLevel;
        m_context.procId = m_callerId;
    }
    NestingGuard(const NestingGuard &) = delete;
    NestingGuard &operator=(const NestingGuard &) = delete;

private:
    ExecutionContext &m_context;
    SetOptionsScope m_options;
    qint64 m_callerId;
};

// An output parameter's value as the caller's variable takes it back: into a text as CAST writes
// the parameter's type (a decimal at its scale, money with two decimals; 8115 where that is too
// long for the text), money into an integer rounded half away from zero as money converts; the
// variable's own assignment does the rest.
QVariant returnedValue(const ResolvedType &parameter, const ResolvedType &variable, const QVariant &value, int line)
{
    if (value.isNull() || !parameter.type || !variable.type)
        return value;
    if (Variables::isText(variable)) {
        const QVariant text = Variables::asText(parameter, value);
        const bool exact = parameter.type->column == ColumnType::Decimal || parameter.type->column == ColumnType::Money;
        if (exact && variable.length >= 0 &&
            text.toString().size() > variable.length / (variable.type->wide ? 2 : 1))
            raise(Messages::error(8115, 16, line,
                                  QStringLiteral("Arithmetic overflow error converting numeric to data type %1.")
                                      .arg(QLatin1String(variable.type->name))));
        return text;
    }
    if (parameter.type->column == ColumnType::Money && integerTypeOf(variable.type->column)) {
        if (const std::optional<ExactDecimal> whole = exact::parse(value.toString(), 0))
            return exact::toVariant(*whole);
    }
    return value;
}

} // namespace

QList<int> ParameterBinding::bind(const QList<ProcedureArgument> &arguments, int line, Variables &parameters,
                                  const std::function<void(const ColumnDef &)> &missing) const
{
    const QList<ColumnDef> &declared = m_header.parameters;
    QList<bool> supplied(declared.size(), false);
    for (int p = 0; p < declared.size(); ++p) {
        if (!UserTypes::isTableType(declared[p].type))
            parameters.declare(declared[p].name, declared[p].type, -1 - p, line);
    }
    QList<int> targets; // per argument, the parameter it fills
    bool named = false;
    for (int a = 0; a < arguments.size(); ++a) {
        const ProcedureArgument &arg = arguments[a];
        if (named && arg.parameter.isEmpty())
            raise(Messages::error(119, 15, arg.line,
                                  QStringLiteral("Must pass parameter number %1 and subsequent parameters as '@name = "
                                                 "value'. After the form '@name = value' has been used, all "
                                                 "subsequent parameters must be passed in the form '@name = value'.")
                                      .arg(a + 1)));
        named = named || !arg.parameter.isEmpty();
        const int p = target(arg, a);
        if (targets.contains(p))
            raise(Messages::error(8143, 16, arg.line,
                                  QStringLiteral("Parameter '%1' was supplied multiple times.").arg(declared[p].name)));
        targets << p;
        if (!arg.outputVariable.isEmpty() && !declared[p].output)
            raise(Messages::error(8162, 16, arg.line,
                                  QStringLiteral("The formal parameter \"%1\" was not declared as an OUTPUT parameter, "
                                                 "but the actual parameter passed in requested output.")
                                      .arg(declared[p].name)));
        if (arg.isDefault)
            continue;
        supplied[p] = true;
        if (UserTypes::isTableType(declared[p].type))
            lendTable(parameters, declared[p], arg, p);
        else
            assignArgument(parameters, declared[p], arg);
    }
    for (int p = 0; p < declared.size(); ++p) {
        if (supplied[p])
            continue;
        if (UserTypes::isTableType(declared[p].type)) {
            emptyTable(parameters, declared[p], p, line);
            continue;
        }
        if (declared[p].defaultToken < 0)
            missing(declared[p]);
        parameters.assign(declared[p].name, defaultValue(m_tokens, declared[p].defaultToken), line);
    }
    return targets;
}

// A value a parameter cannot take is 8114 naming both types (a variable's own type where the
// argument is one), where a conversion in an expression would be 245.
void ParameterBinding::assignArgument(Variables &parameters, const ColumnDef &parameter,
                                      const ProcedureArgument &arg) const
{
    if (!arg.tableVariable.isEmpty()) // a table variable is no scalar value
        raise(Messages::error(137, 15, arg.line,
                              QStringLiteral("Must declare the scalar variable \"%1\".").arg(arg.tableVariable)));
    if (const auto source = argumentType(arg); source && source->first && parameter.type.type)
        refuseAssignment(*source->first, source->second, *parameter.type.type, arg.line);
    try {
        parameters.assign(parameter.name, argumentValue(arg, parameter.type), arg.line);
    } catch (const ServerError &e) {
        // A text no date type or uniqueidentifier takes is 8114 too, naming the parameter's type.
        const int number = e.message().number;
        const QString dateType = storedDateType(parameter.type).section(u'(', 0, 0);
        const QString textType = arg.type ? QString::fromLatin1(arg.type->type->name)
                                          : QLatin1String(arg.unicode ? "nvarchar" : "varchar");
        if ((number == 241 || number == 242) && !dateType.isEmpty() && isCharacter(arg))
            raise(Messages::error(8114, 16, arg.line,
                                  QStringLiteral("Error converting data type %1 to %2.").arg(textType, dateType)));
        if (number == 8169 && isCharacter(arg))
            raise(Messages::error(8114, 16, arg.line,
                                  QStringLiteral("Error converting data type %1 to uniqueidentifier.").arg(textType)));
        static const QRegularExpression failed(
            QStringLiteral("^Conversion failed when converting the (\\S+) value '.*' to data type (\\S+)\\.$"),
            QRegularExpression::DotMatchesEverythingOption);
        // A number too wide for a decimal or integer parameter is 8114 from numeric too.
        static const QRegularExpression overflow(
            QStringLiteral("^Arithmetic overflow error converting numeric to data type (\\S+)\\.$"));
        if (const QRegularExpressionMatch o = overflow.match(e.message().text); number == 8115 && o.hasMatch())
            raise(Messages::error(8114, 16, arg.line,
                                  QStringLiteral("Error converting data type numeric to %1.").arg(o.captured(1))));
        const QRegularExpressionMatch m = failed.match(e.message().text);
        if (e.message().number != 245 || !m.hasMatch())
            throw;
        const QString from =
            arg.type && arg.type->type ? QString::fromLatin1(arg.type->type->name) : m.captured(1);
        raise(Messages::error(8114, 16, arg.line,
                              QStringLiteral("Error converting data type %1 to %2.").arg(from, m.captured(2))));
    }
}

void ParameterBinding::lendTable(Variables &parameters, const ColumnDef &parameter, const ProcedureArgument &arg,
                                 int p) const
{
    if (arg.table.isEmpty() || arg.tableType != parameter.type.userType) {
        if (arg.table.isEmpty() && arg.value.isNull() && !arg.type)
            raise(Messages::notSupported(arg.line, QStringLiteral("NULL for a table-valued parameter")));
        const auto typeName = [this](int id) {
            const auto type = m_context ? UserTypes(m_context->db()).find(id) : std::nullopt;
            return type ? type->name : QStringLiteral("table");
        };
        QString from = arg.table.isEmpty() ? QString() : typeName(arg.tableType);
        if (arg.table.isEmpty())
            from = arg.type ? QString::fromLatin1(arg.type->type->name)
                            : QString::fromLatin1(!arg.number                             ? "varchar"
                                                  : arg.value.toString().contains(u'.') ? "numeric"
                                                                                        : "int");
        raise(Messages::error(206, 16, arg.line,
                              QStringLiteral("Operand type clash: %1 is incompatible with %2")
                                  .arg(from, typeName(parameter.type.userType))));
    }
    parameters.lendTable(parameter.name, arg.table, arg.tableType, -1 - p, arg.line);
}

void ParameterBinding::emptyTable(Variables &parameters, const ColumnDef &parameter, int p, int line) const
{
    const auto type = m_context ? UserTypes(m_context->db()).find(parameter.type.userType) : std::nullopt;
    if (!type)
        raise(Messages::notSupported(line, QStringLiteral("a table-valued parameter here")));
    declareTypedTable(*m_context, parameters, parameter.name, *type, -1 - p, line);
}

int ParameterBinding::target(const ProcedureArgument &arg, int position) const
{
    const QList<ColumnDef> &declared = m_header.parameters;
    int p = arg.parameter.isEmpty() ? position : -1;
    for (int k = 0; p < 0 && k < declared.size(); ++k) {
        if (declared[k].name.compare(arg.parameter, Qt::CaseInsensitive) == 0)
            p = k;
    }
    if (arg.parameter.isEmpty() && p >= declared.size())
        raise(
            Messages::error(8144, 16, arg.line,
                            QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(m_name)));
    if (p < 0)
        raise(Messages::error(8145, 16, arg.line,
                              QStringLiteral("%1 is not a parameter for procedure %2.").arg(arg.parameter, m_name)));
    return p;
}

void ParameterBinding::copyOutputs(const QList<ProcedureArgument> &arguments, const QList<int> &targets,
                                   const Variables &parameters, Variables &caller) const
{
    for (int a = 0; a < arguments.size(); ++a) {
        const ProcedureArgument &arg = arguments[a];
        if (arg.outputVariable.isEmpty() || !m_header.parameters[targets[a]].output)
            continue;
        const Variable *value = parameters.find(m_header.parameters[targets[a]].name);
        const Variable *variable = caller.find(arg.outputVariable);
        caller.assign(arg.outputVariable,
                      !value ? QVariant() : variable ? returnedValue(value->type, variable->type, value->value, arg.line) : value->value,
                      arg.line);
    }
}

int ProcedureCall::run(const QList<ProcedureArgument> &arguments, int line, BatchResult &result)
{
    const QString name = m_procedure.name;
    if (m_context.nestLevel >= kMaxNesting)
        raise(Messages::nestingExceeded(line, kMaxNesting));
    const QString text = m_context.catalogue().text(m_procedure.id).value_or(QString());
    const QList<Token> tokens = tokenize(text, m_context.catalogue().quotedIdentifier(m_procedure.id));
    const ModuleHeader header = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);

    Variables parameters;
    const ParameterBinding binding(header, tokens, name, &m_context);
    QList<int> targets;
    try {
        // A procedure without parameters given any argument ends the batch, where one given too
        // many ends the statement.
        if (header.parameters.isEmpty() && !arguments.isEmpty())
            raise(Messages::error(8146, 16, arguments[0].line,
                                  QStringLiteral("Procedure %1 has no parameters and arguments were supplied.").arg(name)));
        targets = binding.bind(arguments, line, parameters, [&](const ColumnDef &missing) {
            raise(Messages::error(201, 16, line,
                                  QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not "
                                                 "supplied.")
                                      .arg(name, missing.name)));
        });
    } catch (const ServerError &e) {
        const int number = e.message().number;
        if (number != 201 && number != 8144 && number != 8145 && number != 8146 && number != 8114 && number != 8162 && number != 206 &&
            number != 257)
            throw;
        raise(ofCall(e.message(), name, m_context.catalogue().schemaName(m_procedure.uid)));
    }

    int status = 0;
    const int tranCount = m_context.tranCount;
    {
        const bool callerAborts = m_context.xactAbort;
        NestingGuard nesting(m_context, m_procedure.id);
        const TempTables::LocalScope tempTables(m_context);
        BatchExecutor body(m_context, text);
        try {
            status = body.runBody(name, tokens, header.bodyFirst, parameters, result);
        } catch (const ServerError &) {
            if (m_context.xactAbort && !callerAborts && !m_context.raiserrorInFlight)
                m_context.abortAsUnderXactAbort();
            throw;
        }
    }
    binding.copyOutputs(arguments, targets, parameters, m_caller);
    if (m_context.tranCount != tranCount) {
        ServerMessage m = Messages::error(266, 16, line,
                                          QStringLiteral("Transaction count after EXECUTE indicates a mismatching "
                                                         "number of BEGIN and COMMIT statements. Previous count = %1, "
                                                         "current count = %2.")
                                              .arg(tranCount)
                                              .arg(m_context.tranCount));
        m.state = 2;
        raise(ofCall(m, name, m_context.catalogue().schemaName(m_procedure.uid)));
    }
    return status;
}

} // namespace localdb
