#include "platform/versionstore/StoreSchema.h"

#include "platform/versionstore/ServerSchema.h"
#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/StoreTables.h"
#include "platform/versionstore/VssError.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

int pragmaValue(StoreConnection &db, const char *sql)
{
    auto q = db.query(sql);
    return q.step() ? int(q.integer(0)) : 0;
}

// Layout 1 to 2: every version's text gets its hash. The keys are read first and each text is
// hashed on its own, so the upgrade never holds the whole history in memory.
void addContentHashes(StoreConnection &db)
{
    db.exec(QStringLiteral("ALTER TABLE versions ADD COLUMN content_hash BLOB"));
    QList<std::pair<qint64, qint64>> keys;
    {
        auto q = db.query("SELECT item_id, number FROM versions WHERE content IS NOT NULL");
        while (q.step())
            keys.append({q.integer(0), q.integer(1)});
    }
    for (const auto &[item, number] : keys) {
        QByteArray content;
        {
            auto q = db.query("SELECT content FROM versions WHERE item_id = ?1 AND number = ?2");
            q.bind(1, item).bind(2, number);
            q.step();
            content = q.blob(0);
        }
        db.query("UPDATE versions SET content_hash = ?3 WHERE item_id = ?1 AND number = ?2")
            .bind(1, item)
            .bind(2, number)
            .bind(3, StoreSchema::contentHash(content))
            .run();
    }
}

// Brings an older layout up to this release's, in place and in one transaction. Another process
// may have done it meanwhile: the layout is read again under the write lock.
void upgrade(StoreConnection &db)
{
    StoreTransaction tx(db);
    const int version = pragmaValue(db, "PRAGMA user_version");
    if (version >= StoreSchema::kVersion)
        return;
    if (version < 2)
        addContentHashes(db);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(StoreSchema::kVersion));
    tx.commit();
}

} // namespace

QByteArray StoreSchema::contentHash(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

void StoreSchema::create(StoreConnection &db)
{
    db.exec(StoreTables::layout(StoreTables::Dialect::File));
    db.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(kVersion));
}

void StoreSchema::check(StoreConnection &db)
{
    if (db.kind() == StoreConnection::Kind::Server) {
        ServerSchema::check(db);
        return;
    }
    const int appId = pragmaValue(db, "PRAGMA application_id");
    if (appId != kApplicationId)
        VssError::raise(VssError::kNotAStore,
                        QStringLiteral("'%1' is not a version store").arg(QDir::toNativeSeparators(db.path())));
    const int version = pragmaValue(db, "PRAGMA user_version");
    if (version > kVersion)
        VssError::raise(VssError::kNewerStore,
                        QStringLiteral("The version store '%1' was made by a newer release of the program "
                                       "(layout %2; this release reads up to %3)")
                            .arg(QDir::toNativeSeparators(db.path()))
                            .arg(version)
                            .arg(kVersion));
    if (version < 1)
        VssError::raise(
            VssError::kNotAStore,
            QStringLiteral("'%1' is not a complete version store").arg(QDir::toNativeSeparators(db.path())));
    if (version < kVersion)
        upgrade(db);
    db.useWriteAheadLog();
}
