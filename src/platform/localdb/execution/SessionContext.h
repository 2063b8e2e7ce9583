#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/execution/Tokens.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace localdb {

class ExecutionContext;
struct ProcedureArgument;
class Variables;

// What a session keeps for itself beside its options: SET CONTEXT_INFO's 128 bytes, which
// CONTEXT_INFO() gives back (NULL until set), and the key-value pairs of sp_set_session_context,
// which SESSION_CONTEXT(N'key') gives back as sql_variant (NULL for a key never set). Both outlive
// the procedure or trigger that set them and end with the session. Values whose answer this
// engine cannot give exactly are refused (40517): a SET CONTEXT_INFO of anything but a binary
// constant or a binary or varbinary variable holding at most 128 bytes, a session value of
// another type than the integer and character types, a key written in another letter case than
// the one it was set with.
class SessionContext
{
public:
    static SessionContext &of(ExecutionContext &context);

    // SET CONTEXT_INFO value, the token at `value` (a constant or a variable).
    static void setContextInfo(ExecutionContext &context, const Token &value, const Variables &variables);
    // CONTEXT_INFO(): the value padded with zeros to 128 bytes; null before any SET CONTEXT_INFO.
    static QVariant contextInfo(ExecutionContext &context);

    static bool isProcedure(const QString &name);
    // The parameters of sp_set_session_context in order, lower-case (SystemProcedures::bind).
    static QStringList parameters(const QString &name);
    // Runs sp_set_session_context: 15664 for a key set read-only before.
    static void run(ExecutionContext &context, const QList<ProcedureArgument> &arguments, int line);

private:
    struct Entry
    {
        QString key; // as it was set
        QVariant value;
        bool readOnly = false;
    };
    static void setValue(ExecutionContext &context, const QString &key, const ProcedureArgument *value,
                         bool readOnly, int line);
    friend struct SessionContextCalls;

    std::optional<QByteArray> m_contextInfo;
    QHash<QString, Entry> m_values; // by lower-case key
};

// Registers SESSION_CONTEXT (kv_session_context) on the context's connection.
void registerSessionContextFunctions(ExecutionContext &context);

} // namespace localdb
