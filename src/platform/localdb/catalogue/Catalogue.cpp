#include "platform/localdb/catalogue/Catalogue.h"

#include <QSet>

#include "platform/localdb/catalogue/ComputedColumns.h"
#include "platform/localdb/catalogue/ExtendedProperties.h"

#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/types/ValueFormats.h"

#include <sqlite3.h>

namespace localdb {

std::optional<QString> repeatedName(const QStringList &names)
{
    QSet<QString> seen;
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        if (seen.contains(name.toLower()))
            return name;
        seen.insert(name.toLower());
    }
    return std::nullopt;
}

namespace {

constexpr int kApplicationId = 0x4B564C44; // "KVLD"
// 1: the first files; 2 (kTextOrderVersion): their indexes on texts order signs before digits.
constexpr int kSchemaVersion = kTextOrderVersion;

// The schema of every database file. Names, columns and meanings follow the system tables the
// system's queries read; text columns compare without regard to case, as the server's default
// collation does. Private tables start with kovra_.
const char *const kDatabaseSchema = R"SQL(
CREATE TABLE sysobjects (
    id INTEGER PRIMARY KEY,             -- object id, from kovra_sequence
    name nvarchar(128) COLLATE NOCASE NOT NULL,
    xtype char(2) NOT NULL,             -- P, V, FN, IF, TF, TR, U, S
    uid smallint NOT NULL DEFAULT 1,    -- schema (Schemas.h: sysusers.uid or kovra_schemas)
    info smallint NOT NULL DEFAULT 0,
    status int NOT NULL DEFAULT 0,
    base_schema_ver int NOT NULL DEFAULT 0,
    replinfo int NOT NULL DEFAULT 0,
    parent_obj int NOT NULL DEFAULT 0,  -- a trigger's table
    crdate datetime NOT NULL,
    ftcatid smallint NOT NULL DEFAULT 0,
    schema_ver int NOT NULL DEFAULT 0,
    stats_schema_ver int NOT NULL DEFAULT 0,
    type char(2) NOT NULL,
    userstat smallint NOT NULL DEFAULT 0,
    sysstat smallint NOT NULL DEFAULT 0,
    indexdel smallint NOT NULL DEFAULT 0,
    refdate datetime NOT NULL,
    version int NOT NULL DEFAULT 0,
    deltrig int NOT NULL DEFAULT 0,
    instrig int NOT NULL DEFAULT 0,
    updtrig int NOT NULL DEFAULT 0,
    seltrig int NOT NULL DEFAULT 0,
    category int NOT NULL DEFAULT 0,
    cache smallint NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX sysobjects_name ON sysobjects(name, uid);
CREATE INDEX sysobjects_parent ON sysobjects(parent_obj);
-- The lists of one kind of object, in name order, with what the lists and the owner query of a
-- kind read besides, so that they need no lookup per row (Catalogue::addMissingIndexes puts it in
-- older files, in place of their narrower sysobjects_type on (xtype, name)).
CREATE INDEX sysobjects_listing ON sysobjects(xtype, name, uid, category, parent_obj);

CREATE TABLE syscolumns (
    name nvarchar(128) COLLATE NOCASE,  -- '' for a scalar function's return value
    id int NOT NULL,
    xtype tinyint NOT NULL,
    typestat tinyint NOT NULL DEFAULT 0,
    xusertype smallint NOT NULL,
    length smallint NOT NULL,           -- bytes; -1 for (max)
    xprec tinyint NOT NULL,
    xscale tinyint NOT NULL,
    colid smallint NOT NULL,            -- order of columns and parameters; 0 for a return value
    xoffset smallint NOT NULL DEFAULT 0,
    bitpos tinyint NOT NULL DEFAULT 0,
    reserved tinyint NOT NULL DEFAULT 0,
    colstat smallint NOT NULL DEFAULT 0,
    cdefault int NOT NULL DEFAULT 0,
    domain int NOT NULL DEFAULT 0,
    number smallint NOT NULL DEFAULT 0,
    colorder smallint NOT NULL DEFAULT 0,
    autoval varbinary(255),
    offset smallint NOT NULL DEFAULT 0,
    collationid int,
    status tinyint NOT NULL DEFAULT 0,
    type tinyint NOT NULL DEFAULT 0,
    usertype smallint NOT NULL DEFAULT 0,
    printfmt varchar(255),
    prec smallint,
    scale int,
    iscomputed int NOT NULL DEFAULT 0,
    isoutparam int NOT NULL DEFAULT 0,
    isnullable int NOT NULL DEFAULT 1,
    collation nvarchar(128),
    PRIMARY KEY (id, number, colid)
);

CREATE TABLE syscomments (
    id int NOT NULL,
    number smallint NOT NULL DEFAULT 0,
    colid smallint NOT NULL,            -- chunks of 4000 characters, from 1
    status smallint NOT NULL DEFAULT 0,
    ctext varbinary(8000),
    texttype smallint NOT NULL DEFAULT 2,
    language smallint NOT NULL DEFAULT 0,
    encrypted bit NOT NULL DEFAULT 0,
    compressed bit NOT NULL DEFAULT 0,
    text nvarchar(4000),
    PRIMARY KEY (id, number, colid)
);

CREATE TABLE sysusers (
    uid smallint PRIMARY KEY,
    status smallint NOT NULL DEFAULT 0,
    name nvarchar(128) COLLATE NOCASE NOT NULL UNIQUE,
    sid varbinary(85),
    roles varbinary(2048),
    createdate datetime NOT NULL,
    updatedate datetime NOT NULL,
    altuid smallint,
    password varbinary(256),
    gid smallint NOT NULL DEFAULT 0,
    environ varchar(255),
    hasdbaccess int NOT NULL DEFAULT 0,
    islogin int NOT NULL DEFAULT 0,
    isntname int NOT NULL DEFAULT 0,
    isntgroup int NOT NULL DEFAULT 0,
    isntuser int NOT NULL DEFAULT 0,
    issqluser int NOT NULL DEFAULT 0,
    isaliased int NOT NULL DEFAULT 0,
    issqlrole int NOT NULL DEFAULT 0,
    isapprole int NOT NULL DEFAULT 0
);

CREATE TABLE systypes (
    name nvarchar(128) COLLATE NOCASE NOT NULL,
    xtype tinyint NOT NULL,
    status tinyint NOT NULL DEFAULT 0,
    xusertype smallint PRIMARY KEY,
    length smallint NOT NULL,
    xprec tinyint NOT NULL,
    xscale tinyint NOT NULL,
    tdefault int NOT NULL DEFAULT 0,
    domain int NOT NULL DEFAULT 0,
    uid smallint NOT NULL DEFAULT 4,
    reserved smallint NOT NULL DEFAULT 0,
    collationid int,
    usertype smallint,
    variable bit NOT NULL,
    allownulls bit NOT NULL DEFAULT 1,
    type tinyint NOT NULL,
    printfmt varchar(255),
    prec smallint,
    scale tinyint,
    collation nvarchar(128)
);

-- Object permissions: action 26 REFERENCES, 193 SELECT, 195 INSERT, 196 DELETE, 197 UPDATE,
-- 224 EXECUTE; protecttype 204 GRANT WITH GRANT OPTION, 205 GRANT, 206 DENY.
CREATE TABLE sysprotects (
    id int NOT NULL,
    uid smallint NOT NULL,
    action tinyint NOT NULL,
    protecttype tinyint NOT NULL,
    columns varbinary(8000),
    grantor smallint NOT NULL DEFAULT 1,
    PRIMARY KEY (id, uid, action)
);

-- Role memberships.
CREATE TABLE sysmembers (
    memberuid smallint NOT NULL,
    groupuid smallint NOT NULL,
    PRIMARY KEY (memberuid, groupuid)
);
INSERT INTO sysmembers VALUES (1, 16384);

-- Full text of every module (procedure, view, function, trigger) as submitted, and a trigger's
-- events.
CREATE TABLE kovra_modules (
    id INTEGER PRIMARY KEY,
    definition TEXT NOT NULL,
    on_insert INTEGER NOT NULL DEFAULT 0,
    on_update INTEGER NOT NULL DEFAULT 0,
    on_delete INTEGER NOT NULL DEFAULT 0
);

-- The object id sequence.
CREATE TABLE kovra_sequence (next INTEGER NOT NULL);
INSERT INTO kovra_sequence VALUES (1);
)SQL";

// The server-wide tables kept in master.
const char *const kMasterSchema = R"SQL(
CREATE TABLE syslogins (
    sid varbinary(85) PRIMARY KEY,
    status smallint NOT NULL DEFAULT 9,
    createdate datetime NOT NULL,
    updatedate datetime NOT NULL,
    accdate datetime NOT NULL,
    name nvarchar(128) COLLATE NOCASE NOT NULL UNIQUE,
    dbname nvarchar(128) NOT NULL DEFAULT 'master',
    password nvarchar(128),             -- always NULL: hashes live in kovra_login_secrets
    language nvarchar(128) NOT NULL DEFAULT 'us_english',
    denylogin int NOT NULL DEFAULT 0,
    hasaccess int NOT NULL DEFAULT 1,
    isntname int NOT NULL DEFAULT 0,
    isntgroup int NOT NULL DEFAULT 0,
    isntuser int NOT NULL DEFAULT 0,
    sysadmin int NOT NULL DEFAULT 0,
    securityadmin int NOT NULL DEFAULT 0,
    serveradmin int NOT NULL DEFAULT 0,
    setupadmin int NOT NULL DEFAULT 0,
    processadmin int NOT NULL DEFAULT 0,
    diskadmin int NOT NULL DEFAULT 0,
    dbcreator int NOT NULL DEFAULT 0,
    bulkadmin int NOT NULL DEFAULT 0,
    loginname nvarchar(128) NOT NULL
);

-- Salted password hashes (libsodium crypto_pwhash_str) of SQL logins.
CREATE TABLE kovra_login_secrets (
    sid BLOB PRIMARY KEY,
    hash TEXT NOT NULL
);

CREATE TABLE sysdatabases (
    name nvarchar(128) COLLATE NOCASE NOT NULL UNIQUE,
    dbid smallint PRIMARY KEY,
    sid varbinary(85),
    mode smallint NOT NULL DEFAULT 0,
    status int NOT NULL DEFAULT 0,
    status2 int NOT NULL DEFAULT 0,
    crdate datetime NOT NULL,
    reserved datetime NOT NULL,
    category int NOT NULL DEFAULT 0,
    cmptlevel tinyint NOT NULL DEFAULT 80,
    filename nvarchar(260) NOT NULL,   -- the database file, relative to the instance folder
    version smallint NOT NULL DEFAULT 539
);
)SQL";

// The rows every new database's catalogue starts with, step by step: the system types, the
// fixed users and roles (dbo is ownerSid), the system tables themselves.

void insertSystemTypes(SqliteConnection &db)
{
    auto ins = db.prepare(QStringLiteral(
        "INSERT INTO systypes (name, xtype, xusertype, length, xprec, xscale, usertype, variable, type, prec, "
        "scale) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const SqlType &t : SqlTypes::all()) {
        ins.bind(1, QString::fromLatin1(t.name)).bind(2, qint64(t.xtype)).bind(3, qint64(t.xusertype));
        ins.bind(4, qint64(t.length)).bind(5, qint64(t.xprec)).bind(6, qint64(t.xscale));
        ins.bind(7, qint64(t.xusertype)).bind(8, qint64(t.variable ? 1 : 0)).bind(9, qint64(t.xtype));
        ins.bind(10, qint64(t.xprec)).bind(11, qint64(t.xscale));
        ins.run();
    }
}

void insertFixedUsers(SqliteConnection &db, const QByteArray &ownerSid, const QString &now)
{
    struct U
    {
        int uid;
        const char *name;
        bool role;
    };
    const U users[] = {{0, "public", true},
                       {1, "dbo", false},
                       {2, "guest", false},
                       {3, "INFORMATION_SCHEMA", false},
                       {16384, "db_owner", true},
                       {16385, "db_accessadmin", true},
                       {16386, "db_securityadmin", true},
                       {16387, "db_ddladmin", true},
                       {16389, "db_backupoperator", true},
                       {16390, "db_datareader", true},
                       {16391, "db_datawriter", true},
                       {16392, "db_denydatareader", true},
                       {16393, "db_denydatawriter", true}};
    auto ins = db.prepare(QStringLiteral(
        "INSERT INTO sysusers (uid, name, sid, createdate, updatedate, gid, hasdbaccess, islogin, issqluser, "
        "issqlrole) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const U &u : users) {
        ins.bind(1, qint64(u.uid)).bind(2, QString::fromLatin1(u.name));
        if (u.uid == 1)
            ins.bind(3, ownerSid);
        else
            ins.bindNull(3);
        ins.bind(4, now).bind(5, now).bind(6, qint64(u.role ? u.uid : 0));
        ins.bind(7, qint64(u.uid == 1 ? 1 : 0)).bind(8, qint64(u.uid == 1 ? 1 : 0));
        ins.bind(9, qint64(u.uid == 1 ? 1 : 0)).bind(10, qint64(u.role ? 1 : 0));
        ins.run();
    }
}

void insertSystemTables(SqliteConnection &db, const QString &now)
{
    // With their well-known ids.
    struct S
    {
        int id;
        const char *name;
    };
    const S tables[] = {{1, "sysobjects"}, {3, "syscolumns"}, {4, "systypes"}, {6, "syscomments"}, {10, "sysusers"}};
    auto ins = db.prepare(QStringLiteral("INSERT INTO sysobjects (id, name, xtype, type, uid, crdate, refdate, category) "
                                         "VALUES (?, ?, 'S', 'S', 1, ?, ?, 2)"));
    for (const S &s : tables) {
        ins.bind(1, qint64(s.id)).bind(2, QString::fromLatin1(s.name)).bind(3, now).bind(4, now);
        ins.run();
    }
}

} // namespace

void Catalogue::createDatabaseSchema(SqliteConnection &db, const QByteArray &ownerSid, bool master)
{
    db.exec(QString::fromUtf8(kDatabaseSchema));
    if (master)
        db.exec(QString::fromUtf8(kMasterSchema));
    const QString now = ValueFormats::currentDateTimeText();
    insertSystemTypes(db);
    insertFixedUsers(db, ownerSid, now);
    insertSystemTables(db, now);
    db.exec(
        QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2;").arg(kApplicationId).arg(kSchemaVersion));
}

bool Catalogue::hasSchema(SqliteConnection &db)
{
    auto a = db.prepare(QStringLiteral("PRAGMA application_id"));
    const bool app = a.step() && a.integer(0) == kApplicationId;
    auto v = db.prepare(QStringLiteral("PRAGMA user_version"));
    return app && v.step() && v.integer(0) >= 1 && v.integer(0) <= kSchemaVersion;
}

void Catalogue::addMissingIndexes(SqliteConnection &db)
{
    if (db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'sysobjects_listing'"))
            .step())
        return;
    // No waiting for another session's write: the next session that opens the file adds it.
    sqlite3_busy_timeout(db.handle(), 0);
    try {
        WriteTransaction tx(db);
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sysobjects_listing ON sysobjects(xtype, name, uid, "
                               "category, parent_obj)"));
        db.exec(QStringLiteral("DROP INDEX IF EXISTS sysobjects_type"));
        tx.commit();
    } catch (const SqliteError &) {
        // Busy or read-only.
    }
    sqlite3_busy_timeout(db.handle(), SqliteConnection::kBusyTimeoutMs);
}

QStringList Catalogue::splitName(const QString &qualifiedName)
{
    QStringList parts;
    QString current;
    const QString s = qualifiedName.trimmed();
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            ++i;
            while (i < s.size()) {
                if (s[i] == close) {
                    if (i + 1 < s.size() && s[i + 1] == close) {
                        current += close;
                        i += 2;
                        continue;
                    }
                    break;
                }
                current += s[i++];
            }
        } else if (c == u'.') {
            parts << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current.trimmed();
    return parts;
}

std::optional<ObjectInfo> Catalogue::findObject(const QString &name, int uid)
{
    auto q = m_db.query("SELECT id, name, xtype, uid, parent_obj FROM sysobjects WHERE name = ? AND uid = ?");
    q.bind(1, name).bind(2, qint64(uid));
    if (!q.step())
        return std::nullopt;
    return ObjectInfo{q.integer(0), q.text(1), q.text(2), int(q.integer(3)), q.integer(4)};
}

std::optional<ObjectInfo> Catalogue::findObject(qint64 id)
{
    auto q = m_db.query("SELECT id, name, xtype, uid, parent_obj FROM sysobjects WHERE id = ?");
    q.bind(1, id);
    if (!q.step())
        return std::nullopt;
    return ObjectInfo{q.integer(0), q.text(1), q.text(2), int(q.integer(3)), q.integer(4)};
}

std::optional<ObjectInfo> Catalogue::resolve(const QString &qualifiedName)
{
    return resolve(splitName(qualifiedName));
}

std::optional<int> Catalogue::ownerOf(const QStringList &parts)
{
    if (parts.isEmpty() || parts.size() > 3 || parts.last().isEmpty())
        return std::nullopt;
    const QString ownerName = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
    if (!ownerName.isEmpty() && ownerName.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
        return schemaId(ownerName);
    return 1;
}

std::optional<ObjectInfo> Catalogue::resolve(const QStringList &parts)
{
    const auto uid = ownerOf(parts);
    if (!uid)
        return std::nullopt;
    return findObject(parts.last(), *uid);
}

std::optional<Catalogue::ObjectText> Catalogue::resolveWithText(const QStringList &parts)
{
    const auto uid = ownerOf(parts);
    if (!uid)
        return std::nullopt;
    // A module's definition is never NULL: a NULL here is an object without a module row.
    auto q = m_db.query("SELECT so.id, so.name, so.xtype, so.uid, so.parent_obj, m.definition FROM "
                        "sysobjects so LEFT JOIN kovra_modules m ON m.id = so.id WHERE so.name = ? "
                        "AND so.uid = ?");
    q.bind(1, parts.last()).bind(2, qint64(*uid));
    if (!q.step())
        return std::nullopt;
    ObjectText found{ObjectInfo{q.integer(0), q.text(1), q.text(2), int(q.integer(3)), q.integer(4)}, std::nullopt};
    if (!q.isNull(5))
        found.text = q.text(5);
    return found;
}

std::optional<int> Catalogue::userId(const QString &name)
{
    // dbo is one of the fixed users every database is made with, and cannot be dropped: no lookup
    // for the owner most names give.
    if (name.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
        return 1;
    auto q = m_db.query("SELECT uid FROM sysusers WHERE name = ?");
    q.bind(1, name);
    if (!q.step())
        return std::nullopt;
    return int(q.integer(0));
}

QString Catalogue::userName(int uid)
{
    auto q = m_db.cached(QStringLiteral("SELECT name FROM sysusers WHERE uid = ?"));
    q.bind(1, qint64(uid));
    return q.step() ? q.text(0) : QString();
}

qint64 Catalogue::allocateId(std::optional<qint64> *sequenceBefore)
{
    for (;;) {
        const qint64 id = nextId(sequenceBefore);
        // Whether the id is taken, without reading the object's texts.
        auto taken = m_db.query("SELECT 1 FROM sysobjects WHERE id = ?");
        taken.bind(1, id);
        if (!taken.step())
            return id;
    }
}

qint64 Catalogue::nextId(std::optional<qint64> *sequenceBefore)
{
    // Ids grow with the sequence from a base that looks like a server's: a run of CREATEs appends
    // to the end of the catalogue's id-keyed tables and indexes instead of touching a page
    // anywhere in them (which made every statement's undo journal and every commit several pages
    // larger). An odd step modulo 2^31 keeps them distinct; a collision with an id given out
    // differently by an older file is skipped, and small values are left to the system tables.
    //
    // The sequence is counted off in blocks that double within a transaction (1, 2, 4 ... 64
    // values): a transaction that creates one object takes one value as before, and a long run of
    // CREATEs in one transaction writes the sequence's row once per 64 objects instead of once per
    // object (each write copied the row's page into the statement's undo journal).
    constexpr qint64 kLargestBlock = 64;
    SqliteConnection::IdReservation &ids = m_db.idReservation();
    for (;;) {
        qint64 stored = 0;
        {
            auto q = m_db.query("SELECT next FROM kovra_sequence");
            q.step();
            stored = q.integer(0);
        }
        // A reservation whose write a savepoint undid is dropped; the values it gave out went back
        // with the objects that used them.
        const bool held = ids.limit != 0 && stored == ids.limit;
        if (!held || ids.next >= ids.limit) {
            const qint64 block = held ? std::min(2 * ids.block, kLargestBlock) : 1;
            // OR FAIL, as the single-row inserts below: the step cannot break a constraint, and
            // SQLite keeps no undo journal of the statement's own. (UPDATE ... RETURNING, one
            // statement for both, costs SQLite four times as much: it keeps the returned rows in a
            // table of their own.)
            auto q = m_db.query("UPDATE OR FAIL kovra_sequence SET next = next + ?");
            q.bind(1, block);
            q.run();
            if (sequenceBefore && !*sequenceBefore)
                *sequenceBefore = stored;
            ids = {stored, stored + block, block};
        }
        const qint64 seq = ids.next++;
        const qint64 id = (245575913LL + seq * 97LL) % 2147483648LL;
        if (id >= 1000)
            return id;
    }
}

bool Catalogue::isIdTaken(int refusalCode)
{
    return refusalCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

void Catalogue::restoreSequence(qint64 next)
{
    auto q = m_db.query("UPDATE OR FAIL kovra_sequence SET next = ?");
    q.bind(1, next);
    q.run();
    // The reservation no longer matches the stored value, as after a rollback: the next
    // allocateId starts a block of its own.
    m_db.idReservation() = {};
}

namespace {

// The bit of sysobjects.status set for a module created under SET QUOTED_IDENTIFIER OFF.
constexpr qint64 kQuotedIdentifierOff = 0x1000000;
// ... and under SET ANSI_NULLS OFF.
constexpr qint64 kAnsiNullsOff = 0x2000000;

} // namespace

// The catalogue's single-row INSERTs say OR FAIL: such an insert checks every constraint before
// it writes anything, so SQLite need not keep an undo journal of the statement's own (with ABORT it
// copies every page it touches, once more inside the caller's savepoint). An error still undoes the
// whole change: the caller's transaction rolls back.
void Catalogue::insertObject(const ObjectInfo &object, bool quotedIdentifier)
{
    const QString now = ValueFormats::currentDateTimeText();
    auto q = m_db.query("INSERT OR FAIL INTO sysobjects (id, name, xtype, type, uid, parent_obj, crdate, "
                        "refdate, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, object.id).bind(2, object.name).bind(3, object.xtype).bind(4, object.xtype);
    q.bind(5, qint64(object.uid)).bind(6, object.parentObj).bind(7, now).bind(8, now);
    q.bind(9, quotedIdentifier ? qint64(0) : kQuotedIdentifierOff);
    q.run();
}

void Catalogue::removeObject(qint64 id)
{
    QList<qint64> triggers;
    {
        auto q = m_db.cached(QStringLiteral("SELECT id FROM sysobjects WHERE parent_obj = ? AND xtype IN ('TR', 'PK', "
                                            "'UQ', 'C', 'F', 'D')"));
        q.bind(1, id);
        while (q.step())
            triggers << q.integer(0);
    }
    for (qint64 t : triggers)
        removeObject(t);
    for (const char *sql : {"DELETE FROM sysobjects WHERE id = ?", "DELETE FROM syscolumns WHERE id = ?",
                            "DELETE FROM sysprotects WHERE id = ?", "DELETE FROM syscomments WHERE id = ?",
                            "DELETE FROM kovra_modules WHERE id = ?"}) {
        auto q = m_db.cached(QString::fromLatin1(sql));
        q.bind(1, id);
        q.run();
    }
    removeExtendedProperties(m_db, id);
    removeComputedColumns(m_db, id);
}

QList<ColumnDef> Catalogue::columns(qint64 id)
{
    QList<ColumnDef> out;
    auto q = m_db.cached(QStringLiteral("SELECT name, xusertype, length, xprec, xscale, isnullable, xtype FROM syscolumns "
                                        "WHERE id = ? AND number = 0 ORDER BY colid"));
    q.bind(1, id);
    while (q.step()) {
        // A column of a user-defined type keeps its system type in xtype.
        const int userType = int(q.integer(1));
        const SqlType *type = SqlTypes::findByUserType(userType >= 257 ? int(q.integer(6)) : userType);
        if (!type)
            continue;
        ColumnDef c;
        c.name = q.text(0);
        c.type = ResolvedType{type, int(q.integer(2)), int(q.integer(3)), int(q.integer(4)), userType >= 257 ? userType : 0};
        c.nullable = q.integer(5) != 0;
        out << c;
    }
    return out;
}

void Catalogue::setText(qint64 id, const QString &text, const TriggerEvents &events, ObjectState state)
{
    {
        // A new object has no row to replace.
        auto q =
            m_db.query(state == ObjectState::New ? "INSERT OR FAIL INTO kovra_modules (id, definition, on_insert, "
                                                   "on_update, on_delete) VALUES (?, ?, ?, ?, ?)"
                                                 : "INSERT OR REPLACE INTO kovra_modules (id, definition, on_insert, "
                                                   "on_update, on_delete) VALUES (?, ?, ?, ?, ?)");
        q.bind(1, id).bind(2, text).bind(3, qint64(events.onInsert)).bind(4, qint64(events.onUpdate));
        q.bind(5, qint64(events.onDelete));
        q.run();
    }
    if (state == ObjectState::Existing) {
        auto q = m_db.query("DELETE FROM syscomments WHERE id = ?");
        q.bind(1, id);
        q.run();
    }
    auto ins = m_db.query("INSERT OR FAIL INTO syscomments (id, colid, text) VALUES (?, ?, ?)");
    int colid = 1;
    for (qsizetype pos = 0; pos < text.size(); pos += 4000, ++colid) {
        ins.bind(1, id).bind(2, qint64(colid)).bind(3, text.mid(pos, 4000));
        ins.run();
    }
}

void Catalogue::setStatusOff(qint64 id, qint64 bit, bool on)
{
    auto q = m_db.cached(QStringLiteral("UPDATE sysobjects SET status = CASE WHEN ? THEN status & ~? ELSE status | ? "
                                        "END WHERE id = ?"));
    q.bind(1, qint64(on)).bind(2, bit).bind(3, bit).bind(4, id);
    q.run();
}

void Catalogue::setQuotedIdentifier(qint64 id, bool on)
{
    setStatusOff(id, kQuotedIdentifierOff, on);
}

void Catalogue::setAnsiNulls(qint64 id, bool on)
{
    setStatusOff(id, kAnsiNullsOff, on);
}

bool Catalogue::ansiNulls(qint64 id)
{
    return statusOn(id, kAnsiNullsOff);
}

void Catalogue::setTriggerDisabled(qint64 id, bool disabled)
{
    auto q = m_db.cached(QStringLiteral("UPDATE sysobjects SET status = CASE WHEN ? THEN status | ? ELSE status & ~? "
                                        "END WHERE id = ?"));
    q.bind(1, qint64(disabled)).bind(2, kTriggerDisabled).bind(3, kTriggerDisabled).bind(4, id);
    q.run();
}

bool Catalogue::triggerDisabled(qint64 id)
{
    auto q = m_db.cached(QStringLiteral("SELECT status & ? FROM sysobjects WHERE id = ?"));
    q.bind(1, kTriggerDisabled).bind(2, id);
    return q.step() && q.integer(0) != 0;
}

bool Catalogue::statusOn(qint64 id, qint64 bit)
{
    auto q = m_db.cached(QStringLiteral("SELECT status & ? FROM sysobjects WHERE id = ?"));
    q.bind(1, bit).bind(2, id);
    return !q.step() || q.integer(0) == 0;
}

bool Catalogue::quotedIdentifier(qint64 id)
{
    return statusOn(id, kQuotedIdentifierOff);
}

std::optional<QString> Catalogue::text(qint64 id)
{
    auto q = m_db.cached(QStringLiteral("SELECT definition FROM kovra_modules WHERE id = ?"));
    q.bind(1, id);
    if (!q.step())
        return std::nullopt;
    return q.text(0);
}

TriggerEvents Catalogue::triggerEvents(qint64 id)
{
    auto q = m_db.cached(QStringLiteral("SELECT on_insert, on_update, on_delete FROM kovra_modules WHERE id = ?"));
    q.bind(1, id);
    if (!q.step())
        return {};
    return TriggerEvents{q.integer(0) != 0, q.integer(1) != 0, q.integer(2) != 0};
}

void Catalogue::setColumns(qint64 id, const QList<ColumnDef> &columns, ObjectState state)
{
    if (state == ObjectState::Existing) {
        auto q = m_db.cached(QStringLiteral("DELETE FROM syscolumns WHERE id = ?"));
        q.bind(1, id);
        q.run();
        removeComputedColumns(m_db, id);
    }
    for (const ColumnDef &c : columns)
        insertColumn(id, c);
}

void Catalogue::addColumn(qint64 id, ColumnDef column)
{
    auto q = m_db.cached(QStringLiteral("SELECT COALESCE(MAX(colid), 0) FROM syscolumns WHERE id = ?"));
    q.bind(1, id);
    q.step();
    column.colid = int(q.integer(0)) + 1;
    q.reset();
    insertColumn(id, column);
}

bool Catalogue::dropColumn(qint64 id, const QString &name)
{
    qint64 colid = 0;
    {
        auto q = m_db.cached(QStringLiteral("SELECT colid FROM syscolumns WHERE id = ? AND name = ?"));
        q.bind(1, id).bind(2, name);
        if (!q.step())
            return false;
        colid = q.integer(0);
    }
    auto q = m_db.cached(QStringLiteral("DELETE FROM syscolumns WHERE id = ? AND colid = ?"));
    q.bind(1, id).bind(2, colid);
    q.run();
    // A later column may take the same colid: the dropped one's properties go now.
    removeColumnExtendedProperties(m_db, id, colid);
    removeComputedColumns(m_db, id, colid);
    return true;
}

void Catalogue::insertColumn(qint64 id, const ColumnDef &c)
{
    auto ins = m_db.query(
        "INSERT OR FAIL INTO syscolumns (name, id, xtype, xusertype, length, xprec, xscale, colid, colorder, number, "
        "type, usertype, prec, scale, isoutparam, isnullable, collation, iscomputed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const SqlType &t = *c.type.type;
    const qint64 userType = c.type.userType ? c.type.userType : t.xusertype;
    ins.bind(1, c.name).bind(2, id).bind(3, qint64(t.xtype)).bind(4, userType);
    ins.bind(5, qint64(c.type.length)).bind(6, qint64(c.type.xprec)).bind(7, qint64(c.type.xscale));
    ins.bind(8, qint64(c.colid)).bind(9, qint64(c.colid)).bind(10, qint64(c.number)).bind(11, qint64(t.xtype));
    ins.bind(12, userType).bind(13, qint64(c.type.xprec)).bind(14, qint64(c.type.xscale));
    ins.bind(15, qint64(c.output ? 1 : 0)).bind(16, qint64(c.nullable ? 1 : 0));
    // A text's collation by name, the database's unless it was declared with another.
    if (SqlTypes::isText(t.column))
        ins.bind(17, c.collationName.isEmpty() ? QStringLiteral("SQL_Latin1_General_CP1_CI_AS") : c.collationName);
    else
        ins.bind(17, QVariant());
    ins.bind(18, qint64(c.computed() ? 1 : 0));
    ins.run();
    recordComputedColumn(m_db, id, c);
}

} // namespace localdb
