#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <optional>

namespace localdb {

class ExecutionContext;
class Variables;

// One argument of an EXEC, as written: a constant or a variable, optionally named (@p = value),
// DEFAULT, and OUTPUT when a variable is to receive the parameter's final value.
struct ProcedureArgument
{
    QString parameter; // "@p" of "@p = value", "" when positional
    QVariant value;
    std::optional<ResolvedType> type; // a variable's: a text parameter takes its value as CAST writes it
    bool number = false;              // a number constant, its value the text written (2.50 stays 2.50)
    bool unicode = false;             // an N'...' constant
    bool isDefault = false;
    QString outputVariable; // the caller's variable of "@v OUTPUT"
    int line = 1;
    // A table variable of the caller (for a table-valued parameter): its name, SQLite table and
    // user-defined table type (0 for DECLARE @t TABLE).
    QString tableVariable;
    QString table;
    int tableType = 0;
};

struct ModuleHeader;

// The arguments of an EXEC bound to a module's declared parameters (a procedure's, or those of
// sp_executesql's parameter list): by position, then by name; missing ones take their declared
// default. name is the module's name in messages.
class ParameterBinding
{
public:
    // context makes the table of a table-valued parameter given no argument (empty).
    ParameterBinding(const ModuleHeader &header, const QList<Token> &tokens, const QString &name,
                     ExecutionContext *context = nullptr)
        : m_header(header), m_tokens(tokens), m_name(name), m_context(context)
    {}
    // Declares every parameter in parameters and assigns it its argument or default; calls
    // missing (which throws) for a parameter without either. Throws 119, 8144, 8145, 8143.
    // Answers, per argument, the index of the parameter it fills.
    QList<int> bind(const QList<ProcedureArgument> &arguments, int line, Variables &parameters,
                    const std::function<void(const ColumnDef &)> &missing) const;
    // Copies the OUTPUT parameters back to the caller's variables named "@v OUTPUT".
    void copyOutputs(const QList<ProcedureArgument> &arguments, const QList<int> &targets, const Variables &parameters,
                     Variables &caller) const;

private:
    int target(const ProcedureArgument &arg, int position) const;
    void assignArgument(Variables &parameters, const ColumnDef &parameter, const ProcedureArgument &arg) const;
    // A table-valued parameter takes the caller's table variable of its type (206 for another
    // argument); without one it is an empty table of its type.
    void lendTable(Variables &parameters, const ColumnDef &parameter, const ProcedureArgument &arg, int p) const;
    void emptyTable(Variables &parameters, const ColumnDef &parameter, int p, int line) const;

    const ModuleHeader &m_header;
    const QList<Token> &m_tokens;
    QString m_name;
    ExecutionContext *m_context;
};

// EXEC of a user stored procedure: binds the arguments to the parameters (by position, then by
// name; missing ones take their declared default), runs the body with the parameters as its
// variables, copies OUTPUT parameters back to the caller's variables and answers the return
// status. Errors inside the procedure carry its name and the line within its text.
class ProcedureCall
{
public:
    ProcedureCall(ExecutionContext &context, const ObjectInfo &procedure, Variables &callerVariables)
        : m_context(context), m_procedure(procedure), m_caller(callerVariables)
    {}

    // Throws ServerError (201, 8144, 8145, 217, and whatever the body raises), with the results the
    // body produced before the error in its partial result.
    int run(const QList<ProcedureArgument> &arguments, int line, BatchResult &result);

    // The nesting limit of procedures calling procedures, as on SQL Server.
    static constexpr int kMaxNesting = 32;

private:
    ExecutionContext &m_context;
    ObjectInfo m_procedure;
    Variables &m_caller;
};

} // namespace localdb
