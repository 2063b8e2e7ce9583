#include "platform/versionstore/StoreTables.h"

#include <QStringList>
#include <initializer_list>

namespace {

// What a column holds; each dialect names its own type for it.
enum class Kind {
    Id,      // the table's own id: SQLite's row id, a server identity (past the rows a new store holds)
    Ref,     // an id of another row, or a count that may grow past 32 bits
    Int,     // a small number: a flag, a kind, a version number
    Text,    // text
    NameKey, // a case-folded name compared as bytes, so listings come in the same order on both
    Blob     // bytes
};

struct Column
{
    const char *name;
    Kind kind;
    const char *rules; // NOT NULL, DEFAULT, UNIQUE, REFERENCES, CHECK: the same words in both dialects
};

struct Table
{
    const char *name;
    std::initializer_list<Column> columns;
    const char *primaryKey = nullptr; // a key of several columns; nullptr when the id is the key
    int firstServerId = 1;            // where the server's identity starts
};

// users     - the store's own accounts. Names compare without regard to case through name_key
//             (the case-folded name); the hash is libsodium's crypto_pwhash string (salt and cost
//             included). A removed user keeps its row so history still names it, but has no hash
//             and cannot log in. On a server store the user logs in as the role named name_key.
// settings  - store-wide rules, one text value per key ("multiple_checkouts": "1" or "0"; "store_id":
//             the id its "srcsafe.ini" names; on a server also the layout and its rules' version).
// items     - the project tree. The root project "$" has no parent. type 0 is a project, 1 a
//             file. Among the live children of one project a name occurs once (name_key is the
//             case-folded name); any number of deleted items may share it. latest is the number
//             of the item's newest version, kept with every version added, so that a listing
//             needs no look into the history.
// versions  - the history of every item, numbered from 1 per item. content holds the whole text
//             of a file version (NULL for label and project versions: their text is the nearest
//             earlier content). content_hash is the SHA-256 of content (NULL with it), checked
//             whenever the text is read, so a damaged store never passes off a wrong text as a
//             version (layout 2). name is the item's name when the version was made.
// checkouts - who holds which file, one row per user and file; the store may allow several users
//             on one file, never one user twice.
const Table kTables[] = {
    {"users",
     {{"id", Kind::Id, ""},
      {"name", Kind::Text, "NOT NULL"},
      {"name_key", Kind::NameKey, "NOT NULL UNIQUE"},
      {"pwhash", Kind::Text, ""},
      {"is_admin", Kind::Int, "NOT NULL DEFAULT 0"},
      {"removed", Kind::Int, "NOT NULL DEFAULT 0"}}},
    {"settings", {{"key", Kind::Text, "PRIMARY KEY"}, {"value", Kind::Text, "NOT NULL"}}},
    {"items",
     {{"id", Kind::Id, ""},
      {"parent_id", Kind::Ref, "REFERENCES items(id)"},
      {"name", Kind::Text, "NOT NULL"},
      {"name_key", Kind::NameKey, "NOT NULL"},
      {"type", Kind::Int, "NOT NULL CHECK (type IN (0, 1))"},
      {"deleted", Kind::Int, "NOT NULL DEFAULT 0"},
      {"deleted_seq", Kind::Ref, "NOT NULL DEFAULT 0"},
      {"latest", Kind::Int, "NOT NULL DEFAULT 0"}},
     nullptr,
     2},
    {"versions",
     {{"item_id", Kind::Ref, "NOT NULL REFERENCES items(id)"},
      {"number", Kind::Int, "NOT NULL"},
      {"user_id", Kind::Ref, "NOT NULL REFERENCES users(id)"},
      {"action", Kind::Text, "NOT NULL"},
      {"made_at", Kind::Ref, "NOT NULL"},
      {"comment", Kind::Text, "NOT NULL DEFAULT ''"},
      {"label", Kind::Text, "NOT NULL DEFAULT ''"},
      {"label_comment", Kind::Text, "NOT NULL DEFAULT ''"},
      {"name", Kind::Text, "NOT NULL"},
      {"content", Kind::Blob, ""},
      {"content_hash", Kind::Blob, ""}},
     "item_id, number"},
    {"checkouts",
     {{"item_id", Kind::Ref, "NOT NULL REFERENCES items(id)"},
      {"user_id", Kind::Ref, "NOT NULL REFERENCES users(id)"},
      {"local_path", Kind::Text, "NOT NULL"},
      {"comment", Kind::Text, "NOT NULL DEFAULT ''"},
      {"made_at", Kind::Ref, "NOT NULL"},
      {"seq", Kind::Ref, "NOT NULL"}},
     "item_id, user_id"},
};

// Indexes and first rows read the same in both dialects.
const char *const kIndexesAndRows = R"sql(
CREATE UNIQUE INDEX items_live_name ON items(parent_id, name_key) WHERE deleted = 0;
CREATE INDEX items_by_parent ON items(parent_id, name_key);
CREATE INDEX checkouts_by_user ON checkouts(user_id);
INSERT INTO items(id, parent_id, name, name_key, type) VALUES (1, NULL, '$', '$', 0);
INSERT INTO settings(key, value) VALUES ('multiple_checkouts', '0');
)sql";

QString typeOf(Kind kind, StoreTables::Dialect dialect, int firstServerId)
{
    const bool server = dialect == StoreTables::Dialect::Server;
    switch (kind) {
    case Kind::Id:
        if (!server)
            return QStringLiteral("INTEGER PRIMARY KEY");
        return firstServerId > 1 ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY (START WITH %1) PRIMARY KEY")
                                       .arg(firstServerId)
                                 : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    case Kind::Ref:
        return server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    case Kind::Int:
        return QStringLiteral("INTEGER");
    case Kind::Text:
        return QStringLiteral("TEXT");
    case Kind::NameKey:
        return server ? QStringLiteral("TEXT COLLATE \"C\"") : QStringLiteral("TEXT");
    case Kind::Blob:
        return server ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
    return QString();
}

QString createTable(const Table &table, StoreTables::Dialect dialect)
{
    QStringList lines;
    for (const Column &c : table.columns) {
        QString line =
            QStringLiteral("    %1 %2").arg(QLatin1String(c.name), typeOf(c.kind, dialect, table.firstServerId));
        if (*c.rules)
            line += QLatin1Char(' ') + QLatin1String(c.rules);
        lines << line;
    }
    if (table.primaryKey)
        lines << QStringLiteral("    PRIMARY KEY (%1)").arg(QLatin1String(table.primaryKey));
    // A table keyed by several columns is stored by that key in the data file: no row id beside it.
    const bool withoutRowId = table.primaryKey && dialect == StoreTables::Dialect::File;
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)%3;\n")
        .arg(QLatin1String(table.name), lines.join(QStringLiteral(",\n")),
             withoutRowId ? QStringLiteral(" WITHOUT ROWID") : QString());
}

} // namespace

QString StoreTables::layout(Dialect dialect)
{
    QString sql;
    for (const Table &table : kTables)
        sql += createTable(table, dialect);
    return sql + QLatin1String(kIndexesAndRows);
}
