#include "platform/versionstore/StoreConnection.h"

#include "platform/postgres/Connection.h"
#include "platform/postgres/Error.h"
#include "platform/sqlite/Connection.h"
#include "platform/versionstore/ServerRules.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <sqlite3.h>

namespace {

// SQLite's refusals in the store's words: a busy file is another user's work, a damaged or foreign
// file is named as such, so that the user knows what to run or whom to ask.
class StoreFailures : public sqlite::FailurePolicy
{
public:
    [[noreturn]] void raise(sqlite::Stage stage, int code, const QString &message,
                            const QString &path) const override
    {
        const QString file = QDir::toNativeSeparators(path);
        if (stage == sqlite::Stage::Open)
            VssError::raise(VssError::kNotAStore,
                            QStringLiteral("The store's data file '%1' cannot be opened: %2").arg(file, message));
        QString why = message;
        switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            why = QStringLiteral("the store is busy with another user's work; try again");
            break;
        case SQLITE_CORRUPT:
            VssError::raise(VssError::kDamaged,
                            QStringLiteral("The version store's data file '%1' is damaged (%2); run 'kovra-store "
                                           "check' on the store to see what is affected")
                                .arg(file, why));
        case SQLITE_NOTADB:
            VssError::raise(VssError::kNotAStore, QStringLiteral("'%1' is not a version store (%2)").arg(file, why));
        default:
            break;
        }
        VssError::raise(VssError::kStoreFailure, QStringLiteral("%1: %2").arg(whatFailed(stage), why));
    }

private:
    static QString whatFailed(sqlite::Stage stage)
    {
        switch (stage) {
        case sqlite::Stage::Prepare:
            return QStringLiteral("The version store could not read its data file");
        case sqlite::Stage::Bind:
            return QStringLiteral("The version store could not take the value");
        default:
            return QStringLiteral("The version store could not complete the step");
        }
    }
};

const StoreFailures kStoreFailures;

// The refusals of the server store's own rules (the functions' SQLSTATEs of class KV).
qint32 ruleError(const QString &sqlState)
{
    static const QHash<QString, qint32> numbers = {
        {QStringLiteral("KV001"), VssError::kCheckedOut},    {QStringLiteral("KV002"), VssError::kNotCheckedOut},
        {QStringLiteral("KV003"), VssError::kNoRight},       {QStringLiteral("KV004"), VssError::kDeletedItem},
        {QStringLiteral("KV005"), VssError::kAlreadyExists}, {QStringLiteral("KV006"), VssError::kWrongType},
        {QStringLiteral("KV007"), VssError::kNotFound},      {QStringLiteral("KV008"), VssError::kUserExists},
        {QStringLiteral("KV009"), VssError::kInvalidName}};
    return numbers.value(sqlState, VssError::kStoreFailure);
}

pg::Parameters serverParameters(const ServerStore &server)
{
    return {{"host", server.host},
            {"port", server.port > 0 ? QString::number(server.port) : QString()},
            {"dbname", server.database},
            {"user", server.user},
            {"service", server.service},
            {"application_name", QStringLiteral("kovra")}};
}

} // namespace

StoreConnection::StoreConnection(const QString &path, bool create)
    : m_file(std::make_unique<sqlite::Connection>(path, create ? sqlite::OpenMode::Create : sqlite::OpenMode::Existing,
                                                  kStoreFailures)),
      m_shown(path)
{
    // The data file holds the users' password hashes: never readable by others. The group keeps
    // access, as a team shares a store on one machine through it; SQLite gives its journal the
    // same mode.
    if (create)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::WriteGroup);
    // 64 MiB: a large store's items and versions stay in memory.
    m_file->exec(QStringLiteral("PRAGMA cache_size = -65536"));
}

void StoreConnection::useWriteAheadLog()
{
    if (!m_file)
        return;
    m_file->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    m_file->exec(QStringLiteral("PRAGMA synchronous = FULL"));
}

StoreConnection::StoreConnection(const ServerStore &server, const QString &password)
    : m_shown(server.shown()), m_schema(server.schemaName()), m_serverUser(server.user)
{
    pg::Parameters parameters = serverParameters(server);
    try {
        if (!password.isEmpty() && pg::Connection::needsPassword(parameters))
            parameters.append({"password", password});
        m_server = std::make_unique<pg::Connection>(parameters);
        // The schema is bound as a value: the server quotes it, so a name never becomes SQL text.
        // pg_temp comes last, so that no temporary table stands in for a store table, here or in
        // the store's functions, which keep the path they were made with.
        m_server->query("SELECT set_config('search_path', quote_ident($1) || ', pg_temp', false)")
            .bind(1, server.schemaName())
            .run();
    } catch (const pg::Error &e) {
        serverFailed(e);
    }
}

StoreConnection::~StoreConnection() = default;

bool StoreConnection::serverNeedsPassword(const ServerStore &server)
{
    return pg::Connection::needsPassword(serverParameters(server));
}

std::unique_ptr<StoreConnection> StoreConnection::open(const StoreIni &ini, const QString &password,
                                                       const QString &storeUser)
{
    if (ini.server()) {
        ServerStore server = *ini.server();
        if (!storeUser.isEmpty())
            server.user = ServerRules::roleOf(storeUser);
        return std::make_unique<StoreConnection>(server, password);
    }
    return std::make_unique<StoreConnection>(ini.dataFilePath(), false);
}

void StoreConnection::serverFailed(const pg::Error &e) const
{
    if (e.connectionLost())
        VssError::raise(VssError::kStoreFailure,
                        QStringLiteral("The version store's server %1 cannot be reached or stopped answering: %2")
                            .arg(m_shown, e.message()));
    if (e.sqlState() == QLatin1String("42P01") || e.sqlState() == QLatin1String("3F000"))
        VssError::raise(VssError::kNotAStore, QStringLiteral("%1 holds no version store (%2)").arg(m_shown, e.message()));
    if (e.sqlState().startsWith(QLatin1String("KV")))
        VssError::raise(ruleError(e.sqlState()), e.message());
    if (e.sqlState() == QLatin1String("42501"))
        VssError::raise(VssError::kNoRight,
                        QStringLiteral("The server refused the step: the store's rules allow a member no such "
                                       "change (%1)")
                            .arg(e.message()));
    if (e.sqlState().startsWith(QLatin1String("28")))
        VssError::raise(VssError::kBadLogin,
                        QStringLiteral("The server %1 refused the login: %2").arg(m_shown, e.message()));
    VssError::raise(VssError::kStoreFailure,
                    QStringLiteral("The version store could not complete the step: %1").arg(e.message()));
}

void StoreConnection::serverExec(const QString &sql)
{
    try {
        m_server->exec(sql);
    } catch (const pg::Error &e) {
        serverFailed(e);
    }
}

void StoreConnection::exec(const QString &sql)
{
    if (m_file)
        m_file->exec(sql);
    else
        serverExec(sql);
}

StoreStatement StoreConnection::query(const char *sql)
{
    return query(sql, sql);
}

StoreStatement StoreConnection::query(const char *fileSql, const char *serverSql)
{
    if (m_file)
        return StoreStatement(*this, m_file->query(fileSql));
    try {
        return StoreStatement(*this, m_server->query(serverSql));
    } catch (const pg::Error &e) {
        serverFailed(e);
    }
}

void StoreConnection::beginRead()
{
    if (m_file) {
        m_file->beginRead();
        return;
    }
    if (m_serverReadDepth++ > 0)
        return;
    try {
        resumeServerRead();
    } catch (...) {
        m_serverReadDepth = 0;
        throw;
    }
}

void StoreConnection::endRead()
{
    if (m_file) {
        m_file->endRead();
        return;
    }
    if (m_serverReadDepth == 0 || --m_serverReadDepth > 0)
        return;
    try {
        pauseServerRead();
    } catch (const std::exception &) {
        // A lost server ended the read transaction with the session.
    }
}

void StoreConnection::resumeServerRead()
{
    if (m_serverReadDepth > 0 && !m_server->inTransaction()) {
        serverExec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        m_serverSnapshotOpen = true;
    }
}

void StoreConnection::pauseServerRead()
{
    if (!m_serverSnapshotOpen)
        return;
    m_serverSnapshotOpen = false;
    if (m_server->inTransaction())
        serverExec(QStringLiteral("COMMIT"));
}

void StoreConnection::beginServerWrite()
{
    pauseServerRead();
    try {
        serverExec(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED"));
        // The writer lock of this store (its schema): held to the end of the transaction, so
        // writers queue as they do on a data file and each reads what the one before committed.
        // (The store's functions take the same lock: see ServerRules.)
        query("SELECT pg_advisory_xact_lock((19286::bigint << 32) "
              "| (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = current_schema())::bigint)")
            .run();
    } catch (...) {
        rollbackServerWrite();
        throw;
    }
}

void StoreConnection::commitServerWrite()
{
    serverExec(QStringLiteral("COMMIT"));
    try {
        resumeServerRead();
    } catch (const std::exception &) {
        // The next read runs in a transaction of its own then, as it would without a snapshot.
    }
}

void StoreConnection::rollbackServerWrite() noexcept
{
    try {
        if (m_server->inTransaction())
            m_server->exec(QStringLiteral("ROLLBACK"));
        resumeServerRead();
    } catch (const std::exception &) {
        // A lost server rolled back with the session.
    }
}

StoreTransaction::StoreTransaction(StoreConnection &db) : m_db(db)
{
    if (db.file())
        m_file.emplace(*db.file());
    else
        db.beginServerWrite();
}

StoreTransaction::~StoreTransaction()
{
    if (!m_done && !m_file)
        m_db.rollbackServerWrite();
}

void StoreTransaction::commit()
{
    if (m_file)
        m_file->commit();
    else
        m_db.commitServerWrite();
    m_done = true;
}
