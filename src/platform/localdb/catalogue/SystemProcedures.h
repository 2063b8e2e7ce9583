#pragma once

#include "platform/localdb/LocalDb.h"

#include <QVariant>

namespace localdb {

class ExecutionContext;
struct ProcedureArgument;

// The system stored procedures the embedded server answers.
class SystemProcedures
{
public:
    explicit SystemProcedures(ExecutionContext &context) : m_context(context) {}

    // True when name (the last part of the procedure name) is one of ours.
    static bool has(const QString &name);
    // True when name is one of the server's well-known system procedures that this server does not
    // run (sp_help, sp_who, sp_configure ...): an EXEC of one is refused as not supported rather
    // than answered as a procedure that does not exist.
    static bool isNotRun(const QString &name);
    // The arguments of an EXEC of one as run() takes them: in the order of its parameters, a named
    // argument in its parameter's place (8145 for a name it has not, 8144 for one too many, both the procedure's own),
    // NULL for DEFAULT and for one not given, a number constant as its number. A procedure whose parameters are not
    // listed here takes the values in the order written.
    static QVariantList bind(const QString &name, const QList<ProcedureArgument> &arguments);
    // Runs one; arguments are the values as passed (NULL as a null QVariant). line is the EXEC's.
    void run(const QString &name, const QVariantList &arguments, int line, BatchResult &result);

    // The definition split into the rows sp_helptext returns: a row ends after each line break,
    // and a line longer than 255 characters continues in further rows. The rows concatenate to
    // the exact text.
    static QStringList helpTextRows(const QString &definition);

private:
    static QVariant numberValue(const QString &text);
    // sp_addtype and sp_droptype (TypeProcedures.cpp).
    static bool isTypeProcedure(const QString &name);
    void runTypeProcedure(const QString &name, const QVariantList &arguments, int line, BatchResult &result);
    void helpText(const QVariantList &arguments, int line, BatchResult &result);
    // sp_refreshview: 201 without a name, 15165 for a name that is not a view of this database.
    void refreshView(const QVariantList &arguments, int line);

    ExecutionContext &m_context;
};

} // namespace localdb
