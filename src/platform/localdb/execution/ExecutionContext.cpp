#include "platform/localdb/execution/ExecutionContext.h"

#include "platform/localdb/builtins/SqlFunctions.h"
#include "platform/localdb/dml/KeptTableVariables.h"
#include "platform/localdb/execution/CommittedSync.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/DecimalStorage.h"
#include "platform/localdb/types/RowVersion.h"

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/mman.h>
#include <utility>

namespace localdb {

namespace {

// Set once, before the process's first connection, by tuneSqliteForScripts.
std::atomic<bool> statementJournalsInOnePiece{false};

} // namespace

bool tuneSqliteForScripts()
{
    if (sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 1 << 20) != SQLITE_OK)
        return false;
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // The pages a group session keeps (its 2 MiB cache, see openCommitGroup) and master's few
    // come from one pool in blocks that ask for huge pages: allocated one by one, each new page
    // was fresh memory that the system mapped on first touch. Caches beyond the pool, and pages
    // larger than 4 KiB, take ordinary memory as before.
    int header = 0;
    if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) == SQLITE_OK) {
        constexpr size_t kBlock = size_t(2) << 20;
        constexpr int kPages = 900;
        const size_t slot = (4096 + size_t(header) + 7) / 8 * 8;
        const size_t bytes = (slot * kPages + kBlock - 1) / kBlock * kBlock;
        // Kept for the life of the process: SQLite reads the pool until it ends.
        if (void *pool = std::aligned_alloc(kBlock, bytes)) {
            madvise(pool, bytes, MADV_HUGEPAGE); // advice only
            sqlite3_config(SQLITE_CONFIG_PAGECACHE, pool, int(slot), int(bytes / slot));
        }
    }
    statementJournalsInOnePiece = true;
    return true;
}

ExecutionContext::ExecutionContext(Instance instance, LoginInfo login)
    : m_instance(std::move(instance)), m_login(std::move(login))
{}

qint64 ExecutionContext::nextSessionNumber()
{
    static std::atomic<qint64> sessions{51};
    return sessions.fetch_add(1);
}

ExecutionContext::~ExecutionContext()
{
    // The held commits are commits: they are made as the session ends.
    if (m_groupOpen && !m_groupDoomed && m_db && m_db->inTransaction() && tranCount == 0) {
        try {
            m_db->exec(QStringLiteral("COMMIT"));
        } catch (const std::exception &) {
            // SQLite rolls the transaction back when the connection closes.
        }
    }
    if (!m_db || globalTempTables.isEmpty())
        return;
    // The session's global temporary tables end with it; its private file goes with m_tempFile.
    try {
        if (m_db->inTransaction())
            m_db->exec(QStringLiteral("ROLLBACK"));
        const QString schema = globalTempSchema(0);
        for (const QString &name : std::as_const(globalTempTables))
            m_db->exec(QStringLiteral("DROP TABLE IF EXISTS ") + schema + u'.' + sqliteIdentifier(name));
    } catch (const std::exception &) {
        // Another session keeps the file busy: the tables stay until a session drops them.
    }
}

void ExecutionContext::useDatabase(const QString &database, int line)
{
    const auto found = m_instance.findDatabase(database);
    if (!found) {
        if (line > 0)
            raise(Messages::databaseNotFound(line, database));
        raise(Messages::cannotOpenDatabase(database));
    }
    // The connection to the database left goes away with its log maybe unsynced: what the
    // session committed there (the commit group too) is forced to disk first, as syncCommitted
    // promises.
    if (m_db)
        syncCommitted();
    auto db = std::make_unique<SqliteConnection>(found->second, false);
    Catalogue::addMissingIndexes(*db);
    addMissingDecimalRounding(*db);
    addMissingRowVersion(*db);
    // Checked every few thousand virtual-machine steps: a non-zero answer ends the running
    // statement with SQLITE_INTERRUPT.
    sqlite3_progress_handler(
        db->handle(), 4000,
        [](void *context) { return static_cast<ExecutionContext *>(context)->interruptRequested.load() ? 1 : 0; },
        this);
    // The session's temporary tables follow it into the new database.
    if (!m_tempFile) {
        m_tempFile = std::make_unique<QTemporaryFile>();
        if (!m_tempFile->open())
            throw SqliteError(SQLITE_CANTOPEN, QStringLiteral("cannot create the file of temporary tables"));
    }
    auto attach = db->prepare(QStringLiteral("ATTACH DATABASE ? AS kv_temp"));
    attach.bind(1, m_tempFile->fileName());
    attach.run();
    m_db = std::move(db);
    m_database = found->first;
    m_attached.clear();
    m_globalAttached = false;
    m_groupTuned = false;
    registeredFunctions.clear();
    m_objectTypeQuery = nullptr;
    registerSqlFunctions(*this);
    upgradeTextOrder(*m_db, QStringLiteral("main"));
    addMissingDateStorage(*m_db);
}

std::optional<QString> ExecutionContext::schemaFor(const QString &database)
{
    if (database.isEmpty() || database.compare(m_database, Qt::CaseInsensitive) == 0)
        return QStringLiteral("main");
    const QString key = database.toLower();
    auto it = m_attached.constFind(key);
    if (it != m_attached.constEnd())
        return it.value();
    const auto found = m_instance.findDatabase(database);
    if (!found)
        return std::nullopt;
    // The alias is ours; the path goes in as a bound value.
    commitGroup(); // SQLite attaches outside a transaction only
    const QString alias = QStringLiteral("kv_db%1").arg(m_attached.size() + 1);
    auto attach = m_db->prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias));
    attach.bind(1, found->second);
    attach.run();
    upgradeTextOrder(*m_db, alias);
    m_attached.insert(key, alias);
    return alias;
}

QString ExecutionContext::globalTempSchema(int line)
{
    if (!m_globalAttached) {
        commitGroup(); // SQLite attaches outside a transaction only
        if (m_db->inTransaction())
            raise(Messages::notSupported(line, QStringLiteral("a first global temporary table inside a transaction")));
        // SQLite attaches with the flags the connection was opened with, which do not create files.
        QFile file(m_instance.folder() + QStringLiteral("/tempdb.sqlite"));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
        auto attach = m_db->prepare(QStringLiteral("ATTACH DATABASE ? AS kv_global"));
        attach.bind(1, file.fileName());
        attach.run();
        upgradeTextOrder(*m_db, QStringLiteral("kv_global"));
        m_globalAttached = true;
    }
    return QStringLiteral("kv_global");
}

void ExecutionContext::abortAsUnderXactAbort()
{
    if (tryDepth > 0) {
        if (tranCount > 0)
            transactionDoomed = true;
        return;
    }
    batchAborting = true;
    if (tranCount == 0)
        return;
    tranCount = 0;
    savepoints.clear();
    transactionDoomed = false;
    try {
        KeptTableVariables(db()).rollback(QStringLiteral("ROLLBACK"));
    } catch (const SqliteError &) {
        // SQLite already ended it.
    }
}

void ExecutionContext::syncCommitted()
{
    commitGroup();
    if (m_db)
        localdb::syncCommitted(m_db->handle());
}

void ExecutionContext::openCommitGroup()
{
    if (m_groupOpen) {
        if (!m_db->inTransaction())
            commitGroup(); // reports the group SQLite rolled back
        return;
    }
    if (!groupCommits || tranCount > 0 || isMaster() || m_db->inTransaction())
        return;
    if (!m_groupTuned) {
        // Each statement of the group is a savepoint whose journal SQLite keeps in a temporary
        // file once it outgrows its in-memory size (64 KiB unless the process set more), for the
        // rest of the transaction: one write per page per statement. Kept all in memory (1 KiB
        // pieces) when the process could not set a larger size.
        if (!statementJournalsInOnePiece)
            m_db->exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
        // A group rewrites most pages of a growing catalogue at every commit. Copied back into
        // the database after every 1,000 logged pages (SQLite's default), the log was checkpointed
        // (and the database file synced) at nearly every commit; up to 64 MiB of log it is done
        // far less often, and at the latest when the last connection closes. What was committed
        // is safe either way: syncCommitted syncs the log itself.
        m_db->exec(QStringLiteral("PRAGMA wal_autocheckpoint=16384"));
        // A run of batches writes page after page it does not read again. In a cache of 64 MiB
        // every one of them stayed, each a fresh allocation that the system had to map on first
        // touch (a third of a script's time went on page faults); in SQLite's default 2 MiB
        // (as its command-line tool keeps) their memory serves again once they are logged.
        m_db->exec(QStringLiteral("PRAGMA cache_size=-2000"));
        m_groupTuned = true;
    }
    m_db->exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_groupOpen = true;
}

void ExecutionContext::commitGroup()
{
    if (!m_groupOpen)
        return;
    m_groupOpen = false;
    const bool doomed = std::exchange(m_groupDoomed, false);
    if (doomed)
        abandonCommitGroup();
    if (doomed || !m_db->inTransaction())
        raise(Messages::error(50000, 16, 0,
                              QStringLiteral("The storage rolled back the batches run since the last sync: none "
                                             "of them took effect.")));
    m_db->exec(QStringLiteral("COMMIT"));
}

bool ExecutionContext::inCommitGroupOnly() const
{
    return m_groupOpen && tranCount == 0 && m_db && m_db->inTransaction();
}

void ExecutionContext::abandonCommitGroup()
{
    try {
        if (m_db && m_db->inTransaction())
            m_db->exec(QStringLiteral("ROLLBACK"));
    } catch (const std::exception &) {
        // Never committed: commitGroup tries once more and reports the group lost either way,
        // and a session that ends first leaves SQLite to roll it back as the connection closes.
        m_groupDoomed = true;
    }
}

QString ExecutionContext::masterSchema()
{
    return *schemaFor(QStringLiteral("master"));
}

QString ExecutionContext::userName()
{
    auto q = m_db->cached(QStringLiteral("SELECT name FROM sysusers WHERE sid = ?"));
    q.bind(1, m_login.sid);
    if (q.step())
        return q.text(0);
    return m_login.sysadmin ? QStringLiteral("dbo") : QStringLiteral("guest");
}

} // namespace localdb

namespace localdb {

sqlite3_stmt *ExecutionContext::objectTypeQuery()
{
    if (!m_objectTypeQuery)
        m_objectTypeQuery = m_db->cached(QStringLiteral("SELECT xtype, uid FROM sysobjects WHERE id = ?")).handle();
    return m_objectTypeQuery;
}

} // namespace localdb

namespace localdb {

void ExecutionContext::seedRandom(qint64 seed)
{
    m_random = quint64(seed) ^ 0x9E3779B97F4A7C15ull;
    m_randomSeeded = true;
}

double ExecutionContext::nextRandom()
{
    if (!m_randomSeeded)
        seedRandom(QDateTime::currentMSecsSinceEpoch() ^ (quintptr(this) << 16));
    // splitmix64: a well-spread sequence from any seed.
    quint64 z = (m_random += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

} // namespace localdb
