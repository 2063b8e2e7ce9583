#include "platform/versionstore/NewStoreFile.h"
#include "platform/versionstore/ServerRules.h"
#include "platform/versionstore/ServerSchema.h"
#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/StoreSchema.h"
#include "platform/versionstore/VssError.h"
#include "platform/versionstore/VssStoreAdmin.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

// Every row of the data file, table by table in an order the references allow (a project's id is
// always below its items'), written with the same ids, so history, check-outs and deleted items
// keep pointing where they did.
void copyRows(StoreConnection &from, StoreConnection &to)
{
    {
        auto q = from.query("SELECT id, name, name_key, pwhash, is_admin, removed FROM users ORDER BY id");
        while (q.step()) {
            auto w = to.query("INSERT INTO users(id, name, name_key, pwhash, is_admin, removed) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            w.bind(1, q.integer(0)).bind(2, q.text(1)).bind(3, q.text(2));
            q.isNull(3) ? w.bindNull(4) : w.bind(4, q.text(3));
            w.bind(5, q.integer(4)).bind(6, q.integer(5)).run();
        }
    }
    {
        auto q = from.query("SELECT value FROM settings WHERE key = 'multiple_checkouts'");
        if (q.step())
            to.query("UPDATE settings SET value = ?1 WHERE key = 'multiple_checkouts'").bind(1, q.text(0)).run();
    }
    {
        auto q = from.query("SELECT id, parent_id, name, name_key, type, deleted, deleted_seq, latest FROM items "
                            "ORDER BY id");
        while (q.step()) {
            if (q.isNull(1)) { // the root project exists already: it takes the copied history's count
                to.query("UPDATE items SET latest = ?1 WHERE id = 1").bind(1, q.integer(7)).run();
                continue;
            }
            to.query("INSERT INTO items(id, parent_id, name, name_key, type, deleted, deleted_seq, latest) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                .bind(1, q.integer(0))
                .bind(2, q.integer(1))
                .bind(3, q.text(2))
                .bind(4, q.text(3))
                .bind(5, q.integer(4))
                .bind(6, q.integer(5))
                .bind(7, q.integer(6))
                .bind(8, q.integer(7))
                .run();
        }
    }
    {
        auto q = from.query("SELECT item_id, number, user_id, action, made_at, comment, label, label_comment, name, "
                            "content, content_hash FROM versions ORDER BY item_id, number");
        while (q.step()) {
            auto w = to.query("INSERT INTO versions(item_id, number, user_id, action, made_at, comment, label, "
                              "label_comment, name, content, content_hash) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
            w.bind(1, q.integer(0)).bind(2, q.integer(1)).bind(3, q.integer(2)).bind(4, q.text(3));
            w.bind(5, q.integer(4)).bind(6, q.text(5)).bind(7, q.text(6)).bind(8, q.text(7)).bind(9, q.text(8));
            q.isNull(9) ? w.bindNull(10) : w.bind(10, q.blob(9));
            q.isNull(10) ? w.bindNull(11) : w.bind(11, q.blob(10));
            w.run();
        }
    }
    {
        auto q = from.query("SELECT item_id, user_id, local_path, comment, made_at, seq FROM checkouts");
        while (q.step())
            to.query("INSERT INTO checkouts(item_id, user_id, local_path, comment, made_at, seq) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                .bind(1, q.integer(0))
                .bind(2, q.integer(1))
                .bind(3, q.text(2))
                .bind(4, q.text(3))
                .bind(5, q.integer(4))
                .bind(6, q.integer(5))
                .run();
    }
    // New users and items go on after the copied ids.
    to.query("SELECT setval(pg_get_serial_sequence('items', 'id'), (SELECT MAX(id) FROM items))").run();
    to.query("SELECT setval(pg_get_serial_sequence('users', 'id'), (SELECT GREATEST(MAX(id), 1) FROM users))").run();
}

} // namespace

QString VssStoreAdmin::CopyToServer(const QString &fromIni, const QString &folder, const ServerStore &server,
                                    const QString &serverPassword)
{
    const StoreIni source = StoreIni::read(fromIni);
    if (source.server())
        VssError::raise(VssError::kNotAStore, QStringLiteral("'%1' names a server store; copy from a data file")
                                                  .arg(QDir::toNativeSeparators(fromIni)));
    NewStoreFile ini(folder, QString(), server, serverPassword);
    if (ini.adopted())
        return ini.finish();
    StoreConnection from(source.dataFilePath(), false);
    StoreSchema::check(from);
    {
        StoreConnection to(server, serverPassword);
        // One read state of the data file and one write transaction on the server: the copy is
        // whole or absent.
        from.beginRead();
        try {
            ini.writePending();
            StoreTransaction tx(to);
            ServerSchema::create(to, server);
            copyRows(from, to);
            to.query("INSERT INTO settings(key, value) VALUES ('store_id', ?1)").bind(1, ini.storeId()).run();
            ServerRules::grantLiveUsers(to);
            tx.commit();
        } catch (...) {
            from.endRead();
            throw;
        }
        from.endRead();
    }
    return ini.finish();
}

bool VssStoreAdmin::UpgradeServerStore(const QString &iniPath, const QString &serverPassword)
{
    const StoreIni ini = StoreIni::read(iniPath);
    if (!ini.server())
        VssError::raise(VssError::kNotAStore, QStringLiteral("'%1' names a data file store, which needs no upgrade")
                                                  .arg(QDir::toNativeSeparators(iniPath)));
    StoreConnection db(*ini.server(), serverPassword);
    return ServerRules::upgrade(db);
}

bool VssStoreAdmin::ServerNeedsPassword(const ServerStore &server)
{
    return StoreConnection::serverNeedsPassword(server);
}
