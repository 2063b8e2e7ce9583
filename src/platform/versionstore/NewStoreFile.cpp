#include "platform/versionstore/NewStoreFile.h"

#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {
[[noreturn]] void holdsAStore(const QString &folder)
{
    VssError::raise(
        VssError::kStoreExists,
        QStringLiteral("The folder '%1' holds a version store already").arg(QDir::toNativeSeparators(folder)));
}

bool sameServerStore(const ServerStore &a, const ServerStore &b)
{
    return a.host == b.host && a.port == b.port && a.database == b.database && a.schemaName() == b.schemaName() &&
           a.service == b.service;
}
} // namespace

NewStoreFile::NewStoreFile(const QString &folder, const QString &dataPath, const std::optional<ServerStore> &server,
                           const QString &serverPassword)
    : m_folder(folder), m_iniPath(QDir(folder).filePath(QString::fromLatin1(StoreIni::kFileName))),
      m_dataPath(dataPath), m_server(server), m_serverPassword(serverPassword)
{
    if (QFileInfo::exists(m_iniPath))
        holdsAStore(folder);
    if (!QDir().mkpath(folder))
        VssError::raise(VssError::kLocalFile,
                        QStringLiteral("The folder '%1' could not be created").arg(QDir::toNativeSeparators(folder)));
    const QString pending = pendingPath(m_iniPath);
    if (QFileInfo::exists(pending)) {
        // An earlier run of a command that makes a store was cut off.
        const StoreIni earlier = StoreIni::read(pending);
        if (!namesThisStore(earlier))
            VssError::raise(VssError::kStoreExists,
                            QStringLiteral("The folder '%1' holds the unfinished store file '%2' of another store: run "
                                           "the command that made it again to finish it, or remove that file")
                                .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(pending)));
        const QString committed = committedStoreId();
        if (!committed.isEmpty() && committed == earlier.storeId()) {
            m_storeId = committed;
            m_adopted = true;
            return;
        }
        if (!committed.isEmpty())
            holdsAStore(folder);
        // Nothing was committed: what the run left goes, and this run starts afresh.
        if (!m_dataPath.isEmpty())
            QFile::remove(m_dataPath);
        QFile::remove(pending);
    } else if (!m_dataPath.isEmpty() && QFileInfo::exists(m_dataPath)) {
        holdsAStore(folder);
    }
    m_storeId = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool NewStoreFile::namesThisStore(const StoreIni &pending) const
{
    if (m_server)
        return pending.server() && sameServerStore(*pending.server(), *m_server);
    return !pending.server() &&
           QFileInfo(pending.dataFilePath()).absoluteFilePath() == QFileInfo(m_dataPath).absoluteFilePath();
}

QString NewStoreFile::committedStoreId() const
{
    // A store without an id of its own is someone else's: "?" never matches a pending file's id.
    const QString foreign = QStringLiteral("?");
    if (m_server) {
        StoreConnection db(*m_server, m_serverPassword);
        auto q = db.query("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = ?1 AND tablename = 'settings'");
        q.bind(1, m_server->schemaName());
        if (!q.step())
            return QString();
        auto id = db.query("SELECT value FROM settings WHERE key = 'store_id'");
        return id.step() ? id.text(0) : foreign;
    }
    if (!QFileInfo::exists(m_dataPath))
        return QString();
    StoreConnection db(m_dataPath, false);
    // The data file is laid out in one transaction: a run killed before its commit leaves no table.
    auto tables = db.query("SELECT count(*) FROM sqlite_master");
    if (!tables.step() || tables.integer(0) == 0)
        return QString();
    auto id = db.query("SELECT value FROM settings WHERE key = 'store_id'");
    return id.step() ? id.text(0) : foreign;
}

void NewStoreFile::writePending()
{
    const QString pending = pendingPath(m_iniPath);
    if (m_server)
        StoreIni::write(pending, *m_server, m_storeId);
    else
        StoreIni::write(pending, QFileInfo(m_dataPath).fileName(), m_storeId);
}

QString NewStoreFile::finish()
{
    if (!QFile::rename(pendingPath(m_iniPath), m_iniPath))
        VssError::raise(
            VssError::kLocalFile,
            QStringLiteral("The store file '%1' could not be put in place").arg(QDir::toNativeSeparators(m_iniPath)));
    return m_iniPath;
}
