#include "platform/versionstore/StoreSchema.h"

#include "platform/versionstore/ServerSchema.h"
#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/VssError.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

// users     - the store's own accounts. Names compare without regard to case through name_key
//             (the case-folded name); the hash is libsodium's crypto_pwhash string (salt and cost
//             included). A removed user keeps its row so history still names it, but has no hash
//             and cannot log in.
// settings  - store-wide rules, one text value per key ("multiple_checkouts": "1" or "0").
// items     - the project tree. The root project "$" has no parent. type 0 is a project, 1 a
//             file. Among the live children of one project a name occurs once (name_key is the
//             case-folded name); any number of deleted items may share it. latest is the number
//             of the item's newest version, kept with every version added, so that a listing
//             needs no look into the history.
// versions  - the history of every item, numbered from 1 per item. content holds the whole text
//             of a file version (NULL for label and project versions: their text is the nearest
//             earlier content). content_hash is the SHA-256 of content (NULL with it), checked
//             whenever the text is read, so a damaged file never passes off a wrong text as a
//             version (layout 2). name is the item's name when the version was made.
// checkouts - who holds which file, one row per user and file; the store may allow several users
//             on one file, never one user twice.
const char *const kSchema = R"sql(
CREATE TABLE users (
    id       INTEGER PRIMARY KEY,
    name     TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,
    pwhash   TEXT,
    is_admin INTEGER NOT NULL DEFAULT 0,
    removed  INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE settings (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE items (
    id        INTEGER PRIMARY KEY,
    parent_id INTEGER REFERENCES items(id),
    name      TEXT NOT NULL,
    name_key  TEXT NOT NULL,
    type      INTEGER NOT NULL CHECK (type IN (0, 1)),
    deleted   INTEGER NOT NULL DEFAULT 0,
    deleted_seq INTEGER NOT NULL DEFAULT 0,
    latest    INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX items_live_name ON items(parent_id, name_key) WHERE deleted = 0;
CREATE INDEX items_by_parent ON items(parent_id, name_key);
CREATE TABLE versions (
    item_id       INTEGER NOT NULL REFERENCES items(id),
    number        INTEGER NOT NULL,
    user_id       INTEGER NOT NULL REFERENCES users(id),
    action        TEXT NOT NULL,
    made_at       INTEGER NOT NULL,
    comment       TEXT NOT NULL DEFAULT '',
    label         TEXT NOT NULL DEFAULT '',
    label_comment TEXT NOT NULL DEFAULT '',
    name          TEXT NOT NULL,
    content       BLOB,
    content_hash  BLOB,
    PRIMARY KEY (item_id, number)
) WITHOUT ROWID;
CREATE TABLE checkouts (
    item_id    INTEGER NOT NULL REFERENCES items(id),
    user_id    INTEGER NOT NULL REFERENCES users(id),
    local_path TEXT NOT NULL,
    comment    TEXT NOT NULL DEFAULT '',
    made_at    INTEGER NOT NULL,
    seq        INTEGER NOT NULL,
    PRIMARY KEY (item_id, user_id)
) WITHOUT ROWID;
CREATE INDEX checkouts_by_user ON checkouts(user_id);
INSERT INTO items(id, parent_id, name, name_key, type) VALUES (1, NULL, '$', '$', 0);
INSERT INTO settings(key, value) VALUES ('multiple_checkouts', '0');
)sql";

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
    StoreTransaction tx(db);
    db.exec(QString::fromLatin1(kSchema));
    db.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(kVersion));
    tx.commit();
    db.useWriteAheadLog();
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
