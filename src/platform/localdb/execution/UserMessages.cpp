#include "platform/localdb/execution/UserMessages.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QHash>
#include <QVariant>

#include <sqlite3.h>

namespace localdb {

namespace {

[[noreturn]] void refuse(int line, const QString &what)
{
    raise(Messages::notSupported(line, what));
}

// The arguments by parameter (lower case, without "@"), positional ones in the procedure's order.
QHash<QString, QVariant> bound(const QString &name, const QList<ProcedureArgument> &arguments, int line)
{
    static const QStringList add = {QStringLiteral("msgnum"), QStringLiteral("severity"), QStringLiteral("msgtext"),
                                    QStringLiteral("lang"),   QStringLiteral("with_log"), QStringLiteral("replace")};
    static const QStringList drop = {QStringLiteral("msgnum"), QStringLiteral("lang")};
    const QStringList &names = name.compare(QLatin1String("sp_addmessage"), Qt::CaseInsensitive) == 0 ? add : drop;
    QHash<QString, QVariant> values;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const ProcedureArgument &a = arguments[k];
        const QString parameter = a.parameter.isEmpty() ? names.value(k) : a.parameter.mid(1).toLower();
        if (a.isDefault || !names.contains(parameter))
            refuse(line, name + QStringLiteral(" with an argument it does not take here"));
        values.insert(parameter, a.value);
    }
    const QVariant lang = values.value(QStringLiteral("lang"));
    if (!lang.isNull() && lang.toString().compare(QLatin1String("us_english"), Qt::CaseInsensitive) != 0)
        refuse(line, name + QStringLiteral(" of another language than us_english"));
    return values;
}

void ensureTable(ExecutionContext &context)
{
    context.db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS kovra_messages (message_id INTEGER PRIMARY KEY, "
                                     "severity INTEGER NOT NULL, text TEXT NOT NULL)"));
}

void addMessage(ExecutionContext &context, const QHash<QString, QVariant> &values, int line)
{
    bool whole = false;
    const qint64 number = values.value(QStringLiteral("msgnum")).toLongLong(&whole);
    const qint64 severity = values.value(QStringLiteral("severity")).toLongLong();
    const QVariant text = values.value(QStringLiteral("msgtext"));
    if (!whole || number <= 50000 || number > 2147483647)
        refuse(line, QStringLiteral("sp_addmessage of a number up to 50000"));
    if (severity < 1 || severity > 25 || text.isNull())
        refuse(line, QStringLiteral("sp_addmessage without a severity from 1 to 25 and a text"));
    const QVariant log = values.value(QStringLiteral("with_log"));
    if (!log.isNull() && log.toString().compare(QLatin1String("FALSE"), Qt::CaseInsensitive) != 0)
        refuse(line, QStringLiteral("sp_addmessage WITH_LOG"));
    const QVariant replace = values.value(QStringLiteral("replace"));
    const bool replacing = !replace.isNull() && replace.toString().compare(QLatin1String("replace"),
                                                                           Qt::CaseInsensitive) == 0;
    if (!replacing && !replace.isNull())
        refuse(line, QStringLiteral("sp_addmessage with a @replace other than 'replace'"));
    ensureTable(context);
    if (!replacing && UserMessages::find(context.db().handle(), number))
        refuse(line, QStringLiteral("sp_addmessage of a number added before, without @replace"));
    context.db()
        .cached(QStringLiteral("INSERT OR REPLACE INTO kovra_messages (message_id, severity, text) VALUES (?, ?, ?)"))
        .bind(1, number)
        .bind(2, severity)
        .bind(3, text.toString())
        .run();
}

void dropMessage(ExecutionContext &context, const QHash<QString, QVariant> &values, int line)
{
    const qint64 number = values.value(QStringLiteral("msgnum")).toLongLong();
    if (!UserMessages::find(context.db().handle(), number))
        refuse(line, QStringLiteral("sp_dropmessage of a message never added"));
    context.db().cached(QStringLiteral("DELETE FROM kovra_messages WHERE message_id = ?")).bind(1, number).run();
}

} // namespace

bool UserMessages::isProcedure(const QString &name)
{
    return name.compare(QLatin1String("sp_addmessage"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("sp_dropmessage"), Qt::CaseInsensitive) == 0;
}

void UserMessages::run(ExecutionContext &context, const QString &name, const QList<ProcedureArgument> &arguments,
                       int line)
{
    if (context.tranCount > 0)
        refuse(line, name + QStringLiteral(" inside a transaction"));
    if (!context.login().sysadmin)
        refuse(line, name + QStringLiteral(" from a login that is not sysadmin"));
    const QHash<QString, QVariant> values = bound(name, arguments, line);
    if (name.compare(QLatin1String("sp_addmessage"), Qt::CaseInsensitive) == 0)
        addMessage(context, values, line);
    else
        dropMessage(context, values, line);
}

std::optional<UserMessage> UserMessages::find(sqlite3 *db, qint64 number)
{
    sqlite3_stmt *q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT severity, text FROM kovra_messages WHERE message_id = ?", -1, &q, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(q);
        return std::nullopt; // no message was ever added
    }
    sqlite3_bind_int64(q, 1, number);
    std::optional<UserMessage> found;
    if (sqlite3_step(q) == SQLITE_ROW)
        found = UserMessage{sqlite3_column_int(q, 0),
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q, 1)))};
    sqlite3_finalize(q);
    return found;
}

} // namespace localdb
