/*
 * Creates version stores, either as a data file or as a schema on a server, and manages their
 * users. Create and CreateOnServer follow the same order: check the administrator's name, let
 * NewStoreFile adopt an earlier run or write a pending ini, build the schema and first
 * administrator in one transaction, then finish the ini. Constructing a VssStoreAdmin opens the
 * store, checks its schema and logs in. Its user methods then run each change in a transaction,
 * calling the server's op_ functions on a server and writing the users table directly for a data
 * file. Check opens its own connection from the ini path and needs no login.
 */
#include "platform/versionstore/VssStoreAdmin.h"

#include "platform/versionstore/ItemName.h"
#include "platform/versionstore/NewStoreFile.h"
#include "platform/versionstore/ServerRules.h"
#include "platform/versionstore/ServerSchema.h"
#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/StoreSchema.h"
#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {
const QLatin1String kDataFileName("kovra-store.db");

// Refuses an empty name, white space at either end, more than 64 UTF-16 units, any character below
// 0x20, DEL, and the comma. For example, " ann" and "a,b" both raise kInvalidName.
void checkUserName(const QString &name)
{
    if (name.isEmpty() || name.trimmed() != name || name.size() > 64)
        VssError::raise(VssError::kInvalidName, QStringLiteral("'%1' is not a valid user name").arg(name));
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char(',') || c == QLatin1Char('\x7f'))
            VssError::raise(VssError::kInvalidName, QStringLiteral("'%1' is not a valid user name").arg(name));
}

// Users are matched by ItemName::key, not by spelling. A removed user with the same key is revived
// in place, keeping its id and taking the new spelling, hash and admin flag. A live user with that
// key raises kUserExists.
void insertUser(StoreConnection &db, const QString &name, const QString &hash, bool admin)
{
    auto q = db.query("SELECT id, removed FROM users WHERE name_key = ?1");
    q.bind(1, ItemName::key(name));
    if (q.step()) {
        if (!q.integer(1))
            VssError::raise(VssError::kUserExists, QStringLiteral("The user '%1' exists already").arg(name));
        const qint64 id = q.integer(0);
        db.query("UPDATE users SET name = ?1, pwhash = ?2, is_admin = ?3, removed = 0 WHERE id = ?4")
            .bind(1, name)
            .bind(2, hash)
            .bind(3, admin ? 1 : 0)
            .bind(4, id)
            .run();
        return;
    }
    db.query("INSERT INTO users(name, name_key, pwhash, is_admin) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, name)
        .bind(2, ItemName::key(name))
        .bind(3, hash)
        .bind(4, admin ? 1 : 0)
        .run();
}

// The first administrator and the settings of a new store, with the id its "srcsafe.ini" names.
void setUpNewStore(StoreConnection &db, const QString &storeId, const QString &adminName, const QString &hash,
                   bool multipleCheckouts)
{
    insertUser(db, adminName, hash, true);
    // This only updates an existing multiple_checkouts row, so the setting lands only where the
    // schema created that row. store_id is inserted as a new row.
    db.query("UPDATE settings SET value = ?1 WHERE key = 'multiple_checkouts'")
        .bind(1, QString::fromLatin1(multipleCheckouts ? "1" : "0"))
        .run();
    db.query("INSERT INTO settings(key, value) VALUES ('store_id', ?1)").bind(1, storeId).run();
}

// The hash of a store user's password; the store refuses to go on without one.
QString hashOf(const QString &password, PasswordHash::Cost cost)
{
    const std::optional<QString> hash = PasswordHash::make(password, cost);
    if (!hash)
        VssError::raise(VssError::kStoreFailure, QStringLiteral("Not enough memory to protect the password"));
    return *hash;
}
} // namespace

QString VssStoreAdmin::Create(const QString &folder, const QString &adminName, const QString &adminPassword,
                              bool multipleCheckouts, PasswordHash::Cost cost)
{
    checkUserName(adminName);
    const QString dataPath = QDir(folder).filePath(kDataFileName);
    // A file store is described by a data path and no server. When NewStoreFile reports the store
    // as adopted, finish() answers at once: no hash is made and no data file is touched.
    NewStoreFile ini(folder, dataPath, std::nullopt, QString());
    if (ini.adopted())
        return ini.finish();
    // The hash is made before writePending, so a failed hash leaves no pending ini behind.
    const QString hash = hashOf(adminPassword, cost);
    ini.writePending();
    {
        // The schema and the first administrator commit together, so a failure rolls back both.
        // Write-ahead logging is switched on only after that commit.
        StoreConnection db(dataPath, true);
        StoreTransaction tx(db);
        StoreSchema::create(db);
        setUpNewStore(db, ini.storeId(), adminName, hash, multipleCheckouts);
        tx.commit();
        db.useWriteAheadLog();
    }
    // The ini file takes its name last: a store without it cannot be opened, so a failure above
    // leaves nothing a user could pick, and a run again finishes or redoes this one.
    return ini.finish();
}

QString VssStoreAdmin::CreateOnServer(const QString &folder, const ServerStore &server, const QString &adminName,
                                     const QString &adminPassword, bool multipleCheckouts, PasswordHash::Cost cost,
                                     const QString &serverPassword)
{
    checkUserName(adminName);
    NewStoreFile ini(folder, QString(), server, serverPassword);
    if (ini.adopted())
        return ini.finish();
    const QString hash = hashOf(adminPassword, cost);
    ini.writePending();
    {
        // grantLiveUsers runs after the first administrator is inserted and before the commit. It
        // therefore sees that user, and its grants commit or roll back together with the schema.
        StoreConnection db(server, serverPassword);
        StoreTransaction tx(db);
        ServerSchema::create(db, server);
        setUpNewStore(db, ini.storeId(), adminName, hash, multipleCheckouts);
        ServerRules::grantLiveUsers(db);
        tx.commit();
    }
    return ini.finish();
}

// Answers the user's id. On a data file the row is found by name key among users not removed. On a
// server, op_login() answers the connection's own user, so userName is not bound and the login
// role decides. Removed and unknown users fail the same way as a wrong password.
qint64 VssStoreAdmin::login(StoreConnection &db, const QString &iniPath, const QString &userName,
                            const QString &password, QString *storedName, bool *admin)
{
    // A server store hands a session only its own user's row: its login is that user's role.
    auto q = db.kind() == StoreConnection::Kind::Server
                 ? db.query("SELECT id, name, pwhash, is_admin FROM op_login()")
                 : db.query("SELECT id, name, pwhash, is_admin FROM users WHERE name_key = ?1 AND removed = 0");
    if (db.kind() == StoreConnection::Kind::File)
        q.bind(1, ItemName::key(userName));
    const bool found = q.step();
    // One answer for an unknown user and a wrong password: the message must not tell which
    // user names exist.
    if (!found || !PasswordHash::matches(q.text(2), password))
        VssError::raise(VssError::kBadLogin,
                        QStringLiteral("The user name or password is not valid for the version store '%1'")
                            .arg(QDir::toNativeSeparators(iniPath)));
    // The stored spelling can differ from the typed userName, since only their keys must match.
    if (storedName)
        *storedName = q.text(1);
    if (admin)
        *admin = q.integer(3) != 0;
    return q.integer(0);
}

// The schema is checked before the login, so no password is tested against a store whose schema
// check throws.
VssStoreAdmin::VssStoreAdmin(const QString &iniPath, const QString &userName, const QString &password)
{
    const StoreIni ini = StoreIni::read(iniPath);
    m_db = StoreConnection::open(ini, password, userName);
    StoreSchema::check(*m_db);
    m_userId = login(*m_db, iniPath, userName, password, &m_userName, &m_admin);
}

VssStoreAdmin::~VssStoreAdmin() = default;

// Collects problems rather than stopping at the first one. A KovraError from the schema check or a
// query ends the scan and is appended as the last problem. versionsChecked still reports how many
// texts were compared before that. The store is opened with an empty password.
QStringList VssStoreAdmin::Check(const QString &iniPath, qint64 *versionsChecked)
{
    const StoreIni ini = StoreIni::read(iniPath);
    const std::unique_ptr<StoreConnection> store = StoreConnection::open(ini, QString());
    StoreConnection &db = *store;
    QStringList problems;
    qint64 checked = 0;
    try {
        // A server keeps its own pages sound; a data file is checked page by page.
        if (db.kind() == StoreConnection::Kind::File) {
            // The number 100 caps how many problem lines SQLite reports; a sound file answers a
            // single "ok" row.
            auto q = db.query("PRAGMA integrity_check(100)");
            while (q.step()) {
                const QString line = q.text(0);
                if (line != QLatin1String("ok"))
                    problems.append(QStringLiteral("data file: %1").arg(line));
            }
        }
        StoreSchema::check(db);
        // The item paths are built by one recursive query rather than one per version.
        auto q = db.query("WITH RECURSIVE path(id, spec) AS ("
                          " SELECT id, '$' FROM items WHERE parent_id IS NULL"
                          " UNION ALL SELECT i.id, path.spec || '/' || i.name FROM items i JOIN path"
                          " ON i.parent_id = path.id)"
                          " SELECT v.number, v.content, v.content_hash, COALESCE(p.spec, '#' || v.item_id)"
                          " FROM versions v LEFT JOIN path p ON p.id = v.item_id"
                          " WHERE v.content IS NOT NULL ORDER BY v.item_id, v.number");
        while (q.step()) {
            ++checked;
            if (q.blob(2) != StoreSchema::contentHash(q.blob(1)))
                problems.append(QStringLiteral("version %1 of '%2': the text does not match its check value")
                                    .arg(q.integer(0))
                                    .arg(q.text(3)));
        }
    } catch (const KovraError &e) {
        problems.append(e.description());
    }
    if (versionsChecked)
        *versionsChecked = checked;
    return problems;
}

void VssStoreAdmin::requireAdmin() const
{
    if (!m_admin)
        VssError::raise(VssError::kNoRight,
                        QStringLiteral("Only an administrator of the store may do this; '%1' is none").arg(m_userName));
}

qint64 VssStoreAdmin::userId(const QString &name)
{
    // Removed users count as absent here, so they raise kNotFound like unknown names.
    auto q = m_db->query("SELECT id FROM users WHERE name_key = ?1 AND removed = 0");
    q.bind(1, ItemName::key(name));
    if (!q.step())
        VssError::raise(VssError::kNotFound, QStringLiteral("The store has no user '%1'").arg(name));
    return q.integer(0);
}

void VssStoreAdmin::AddUser(const QString &name, const QString &password, bool admin, PasswordHash::Cost cost)
{
    // The right and the name are checked before the password is hashed, and the hash is made
    // outside the transaction. The server takes the admin flag as the text "true" or "false",
    // while the data file stores 1 or 0.
    requireAdmin();
    checkUserName(name);
    const QString hash = hashOf(password, cost);
    StoreTransaction tx(*m_db);
    if (m_db->kind() == StoreConnection::Kind::Server) {
        // The server checks the right again and makes the user's role a member of the store.
        m_db->query("SELECT op_add_user(?1, ?2, ?3, ?4)")
            .bind(1, name)
            .bind(2, ItemName::key(name))
            .bind(3, hash)
            .bind(4, QString::fromLatin1(admin ? "true" : "false"))
            .run();
    } else {
        insertUser(*m_db, name, hash, admin);
    }
    tx.commit();
}

void VssStoreAdmin::RemoveUser(const QString &name)
{
    requireAdmin();
    StoreTransaction tx(*m_db);
    // The user is looked up inside the transaction. The checks run in order: exists, is not the
    // caller, holds no check-out. A user holding 3 check-outs is refused with "still holds 3
    // check-out(s)".
    const qint64 id = userId(name);
    if (id == m_userId)
        VssError::raise(VssError::kNoRight, QStringLiteral("You cannot remove yourself"));
    auto q = m_db->query("SELECT COUNT(*) FROM checkouts WHERE user_id = ?1");
    q.bind(1, id);
    if (q.step() && q.integer(0) > 0)
        VssError::raise(VssError::kCheckedOut,
                        QStringLiteral("The user '%1' still holds %2 check-out(s)").arg(name).arg(q.integer(0)));
    // A data file keeps the row, marked removed, with its hash cleared and admin dropped. login
    // and userId then refuse it, and insertUser can later revive the name.
    if (m_db->kind() == StoreConnection::Kind::Server)
        m_db->query("SELECT op_remove_user(?1)").bind(1, ItemName::key(name)).run();
    else
        m_db->query("UPDATE users SET removed = 1, pwhash = NULL, is_admin = 0 WHERE id = ?1").bind(1, id).run();
    tx.commit();
}

void VssStoreAdmin::SetPassword(const QString &name, const QString &password, PasswordHash::Cost cost)
{
    // Users may set their own password without the admin right; setting another user's needs it.
    // The lookup happens before the transaction opens.
    const qint64 id = userId(name);
    if (id != m_userId)
        requireAdmin();
    const QString hash = hashOf(password, cost);
    StoreTransaction tx(*m_db);
    if (m_db->kind() == StoreConnection::Kind::Server)
        m_db->query("SELECT op_set_password(?1, ?2)").bind(1, ItemName::key(name)).bind(2, hash).run();
    else
        m_db->query("UPDATE users SET pwhash = ?1 WHERE id = ?2").bind(1, hash).bind(2, id).run();
    tx.commit();
}

QList<VssStoreAdmin::User> VssStoreAdmin::Users()
{
    QList<User> users;
    // Lists only live users, ordered by key, with their admin flag.
    auto q = m_db->query("SELECT name, is_admin FROM users WHERE removed = 0 ORDER BY name_key");
    while (q.step())
        users.append({q.text(0), q.integer(1) != 0});
    return users;
}
