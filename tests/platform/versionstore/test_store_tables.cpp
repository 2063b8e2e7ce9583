#include "StoreFixture.h"

#include "platform/postgres/Connection.h"
#include "platform/versionstore/StoreIni.h"
#include "support/QtPrinters.h"

#include <sqlite3.h>

namespace {

// This list's order fixes the order of the sections in both layouts, so `fileLayout` and
// `serverLayout` must both iterate it.
const QStringList kTables = {QStringLiteral("checkouts"), QStringLiteral("items"), QStringLiteral("settings"),
                             QStringLiteral("users"), QStringLiteral("versions")};

// What a column holds, in words both dialects share.
QString kindOf(QString type)
{
    // SQLite reports a declared type as it was written, so the type is lowered first. For example,
    // SQLite's "INTEGER" and PostgreSQL's "bigint" both become "number", and "BLOB" and "bytea"
    // both become "bytes"; any other type, such as "text", passes through lowercased.
    type = type.toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("bigint"))
        return QStringLiteral("number");
    if (type == QLatin1String("blob") || type == QLatin1String("bytea"))
        return QStringLiteral("bytes");
    return type;
}

// Every row of a query on the data file, its columns joined by "|".
QStringList rowsOf(sqlite3 *db, const QString &sql)
{
    QStringList rows;
    sqlite3_stmt *statement = nullptr;
    // A statement that fails to prepare yields a single "error: …" row, so the failure surfaces as
    // a layout mismatch instead of an empty result.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i)));
        rows << columns.join(QLatin1Char('|'));
    }
    sqlite3_finalize(statement);
    return rows;
}

// The tables of a data file: columns in order (name, kind, whether they may be empty), then its
// keys, unique columns, indexes and references, sorted.
QStringList fileLayout(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList layout;
    for (const QString &table : kTables) {
        QStringList keys;
        QStringList primary;
        for (const QString &row : rowsOf(db, QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            const QStringList c = row.split(QLatin1Char('|')); // cid|name|type|notnull|default|pk
            // A nonzero pk field marks a primary key column. Such columns are written as "not
            // null" even when SQLite reports notnull 0, because PostgreSQL always makes primary
            // key columns not null.
            const bool key = c[5] != QLatin1String("0");
            layout << QStringLiteral("%1.%2 %3 %4")
                          .arg(table, c[1], kindOf(c[2]), c[3] == QLatin1String("1") || key ? "not null" : "null");
            if (key)
                primary << c[1];
        }
        // Key columns are joined in the table's column order. For versions this gives "versions
        // primary key (item_id,number)".
        keys << QStringLiteral("%1 primary key (%2)").arg(table, primary.join(QLatin1Char(',')));
        for (const QString &row : rowsOf(db, QStringLiteral("PRAGMA index_list(%1)").arg(table))) {
            const QStringList i = row.split(QLatin1Char('|')); // seq|name|unique|origin|partial
            QStringList columns;
            for (const QString &c : rowsOf(db, QStringLiteral("PRAGMA index_info(%1)").arg(i[1])))
                columns << c.section(QLatin1Char('|'), 2);
            // Origin "u" is a UNIQUE constraint and "c" is a CREATE INDEX. Origin "pk" is skipped
            // because the primary key was already listed from `table_info`.
            if (i[3] == QLatin1String("u"))
                keys << QStringLiteral("%1 unique (%2)").arg(table, columns.join(QLatin1Char(',')));
            else if (i[3] == QLatin1String("c"))
                keys << QStringLiteral("%1 index %2 (%3)%4%5")
                            .arg(table, i[1], columns.join(QLatin1Char(',')),
                                 i[2] == QLatin1String("1") ? QStringLiteral(" unique") : QString(),
                                 i[4] == QLatin1String("1") ? QStringLiteral(" partial") : QString());
        }
        for (const QString &row : rowsOf(db, QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table))) {
            const QStringList f = row.split(QLatin1Char('|')); // id|seq|table|from|to|...
            keys << QStringLiteral("%1.%2 references %3(%4)").arg(table, f[3], f[2], f[4]);
        }
        keys.sort();
        layout << keys;
    }
    sqlite3_close(db);
    return layout;
}

// The same of a server store's schema, read from the server's catalogue.
QStringList serverLayout(const ServerStore &server)
{
    // The connection uses the store's owner login, which can read the store's schema.
    pg::Connection db({{"host", server.host},
                       {"port", QString::number(server.port)},
                       {"dbname", server.database},
                       {"user", server.user}});
    QStringList layout;
    for (const QString &table : kTables) {
        auto columns = db.query("SELECT column_name, data_type, is_nullable FROM information_schema.columns "
                                "WHERE table_schema = $1 AND table_name = $2 ORDER BY ordinal_position");
        columns.bind(1, server.schemaName()).bind(2, table);
        while (columns.step())
            layout << QStringLiteral("%1.%2 %3 %4")
                          .arg(table, columns.text(0), kindOf(columns.text(1)),
                               columns.text(2) == QLatin1String("YES") ? "null" : "not null");
        QStringList keys;
        // Each row gives the index name, unique flag, primary flag, partial flag, its columns in
        // key order, and whether a constraint owns the index.
        auto indexes = db.query(
            "SELECT c.relname, ix.indisunique, ix.indisprimary, ix.indpred IS NOT NULL,"
            " (SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(ix.indkey) WITH ORDINALITY k(attnum, n)"
            "  JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum),"
            " EXISTS (SELECT 1 FROM pg_constraint co WHERE co.conindid = ix.indexrelid)"
            " FROM pg_index ix JOIN pg_class c ON c.oid = ix.indexrelid JOIN pg_class t ON t.oid = ix.indrelid"
            " JOIN pg_namespace n ON n.oid = t.relnamespace WHERE n.nspname = $1 AND t.relname = $2");
        indexes.bind(1, server.schemaName()).bind(2, table);
        while (indexes.step()) {
            const auto yes = [&](int col) { return indexes.text(col) == QLatin1String("t"); };
            // Primary is tested first because a primary key index is also owned by a constraint. A
            // remaining constraint-owned index is a UNIQUE constraint, which matches SQLite's "u"
            // origin; everything else is written like SQLite's "c" indexes.
            if (yes(2))
                keys << QStringLiteral("%1 primary key (%2)").arg(table, indexes.text(4));
            else if (yes(5))
                keys << QStringLiteral("%1 unique (%2)").arg(table, indexes.text(4));
            else
                keys << QStringLiteral("%1 index %2 (%3)%4%5")
                            .arg(table, indexes.text(0), indexes.text(4),
                                 yes(1) ? QStringLiteral(" unique") : QString(),
                                 yes(3) ? QStringLiteral(" partial") : QString());
        }
        auto references = db.query(
            "SELECT a.attname, ft.relname, fa.attname FROM pg_constraint co JOIN pg_class t ON t.oid = co.conrelid"
            " JOIN pg_namespace n ON n.oid = t.relnamespace JOIN pg_class ft ON ft.oid = co.confrelid"
            " JOIN pg_attribute a ON a.attrelid = co.conrelid AND a.attnum = co.conkey[1]"
            " JOIN pg_attribute fa ON fa.attrelid = co.confrelid AND fa.attnum = co.confkey[1]"
            " WHERE co.contype = 'f' AND n.nspname = $1 AND t.relname = $2");
        references.bind(1, server.schemaName()).bind(2, table);
        while (references.step())
            keys << QStringLiteral("%1.%2 references %3(%4)")
                        .arg(table, references.text(0), references.text(1), references.text(2));
        keys.sort();
        layout << keys;
    }
    return layout;
}

// Declaring the server kind makes the fixture's ini point at a server store; the file store is
// made separately inside the test.
class StoreTablesTest : public StoreFixture
{
protected:
    StoreKind kind() const override { return StoreKind::Server; }
};

} // namespace

// A data file and a server store, both made by this release, hold the same tables with the same
// columns in the same order, the same keys, unique columns, indexes and references.
TEST_F(StoreTablesTest, BothKindsOfStoreHoldTheSameColumnsAndKeys)
{
    const QString fileFolder = m_dir.filePath(QStringLiteral("file-store"));
    // The file store gets its own folder under the fixture's directory, and its data file is
    // kovra-store.db in that folder.
    VssStoreAdmin::Create(fileFolder, QStringLiteral("Admin"), kAdminPassword, false, PasswordHash::Cost::Minimal);
    const QStringList file = fileLayout(QDir(fileFolder).filePath(QStringLiteral("kovra-store.db")));
    const QStringList server = serverLayout(*StoreIni::read(m_ini).server());
    EXPECT_EQ(file, server);
    // The comparison reads what it means to: every table, the keys and the indexes.
    EXPECT_TRUE(file.contains(QStringLiteral("versions primary key (item_id,number)")))
        << file.join('\n').toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("users unique (name_key)")));
    EXPECT_TRUE(file.contains(QStringLiteral("items index items_live_name (parent_id,name_key) unique partial")));
    EXPECT_TRUE(file.contains(QStringLiteral("checkouts.user_id references users(id)")));
    EXPECT_TRUE(file.contains(QStringLiteral("versions.content_hash bytes null")));
}
