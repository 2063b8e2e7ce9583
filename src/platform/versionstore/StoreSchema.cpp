#include "platform/versionstore/StoreSchema.h"

#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/StoreTransaction.h"
#include "platform/versionstore/VssError.h"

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
//             earlier content). name is the item's name when the version was made.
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
    return q.next() ? int(q.integer(0)) : 0;
}

} // namespace

void StoreSchema::create(StoreConnection &db)
{
    StoreTransaction tx(db);
    db.exec(QString::fromLatin1(kSchema));
    db.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(kVersion));
    tx.commit();
}

void StoreSchema::check(StoreConnection &db)
{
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
}
