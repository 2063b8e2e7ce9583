#pragma once

#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace localdb {

class ExecutionContext;
struct ProcedureArgument;

// The messages a user adds with sp_addmessage (numbers above 50000, us_english), which RAISERROR
// and FORMATMESSAGE of their number read. The server keeps them for the whole instance; here they
// are kept in the database's own table kovra_messages, so each database has its own. Any use whose
// answer is not sure here is refused (40517): another language, WITH_LOG, a number up to 50000,
// a severity outside 1 to 25, a message added twice without @replace, dropping one never added,
// either procedure inside a transaction or from a login that is not sysadmin.
struct UserMessage
{
    int severity = 0;
    QString text;
};

namespace UserMessages {

// Whether name is sp_addmessage or sp_dropmessage.
bool isProcedure(const QString &name);
void run(ExecutionContext &context, const QString &name, const QList<ProcedureArgument> &arguments, int line);
// The message added under number; nothing where none is.
std::optional<UserMessage> find(sqlite3 *db, qint64 number);

} // namespace UserMessages

} // namespace localdb
