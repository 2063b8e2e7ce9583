#include "platform/localdb/security/Security.h"

#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <algorithm>

namespace localdb {

namespace {

struct Right
{
    const char *word;   // as written in GRANT
    const char *action; // as sp_helprotect reports it
    int code;           // sysprotects.action
};

const Right kRights[] = {{"EXECUTE", "Execute", 224}, {"SELECT", "Select", 193}, {"INSERT", "Insert", 195},
                         {"UPDATE", "Update", 197},   {"DELETE", "Delete", 196}, {"REFERENCES", "References", 26}};

const Right *rightNamed(const Token &t)
{
    for (const Right &r : kRights) {
        if (t.isWord(r.word) || (t.isWord("EXEC") && r.code == 224))
            return &r;
    }
    return nullptr;
}

const Right *rightCoded(int code)
{
    for (const Right &r : kRights) {
        if (r.code == code)
            return &r;
    }
    return nullptr;
}

// The rights an object of the kind can carry.
QList<int> rightsOf(const QString &xtype)
{
    if (xtype == QLatin1String("P"))
        return {224};
    if (xtype == QLatin1String("FN"))
        return {224, 26};
    if (xtype == QLatin1String("U") || xtype == QLatin1String("V") || xtype == QLatin1String("IF") ||
        xtype == QLatin1String("TF"))
        return {193, 195, 197, 196, 26};
    return {};
}

ServerMessage inProcedure(ServerMessage m, const char *procedure)
{
    m.procedure = QString::fromLatin1(procedure);
    return m;
}

ResultItem resultSet(const QList<Column> &columns)
{
    ResultItem item;
    item.kind = ResultItem::ResultSet;
    item.columns = columns;
    return item;
}

// 15151 for a principal, schema or object the database has not; what: "drop the user 'ann'".
[[noreturn]] void raiseMissing(int line, const QString &what)
{
    raise(Messages::error(
        15151, 16, line,
        QStringLiteral("Cannot %1, because it does not exist or you do not have permission.").arg(what)));
}

// A principal's or a schema's name at i, which has one part; i moves past it.
QString singlePartName(DefinitionParser &p, int &i)
{
    const QStringList name = p.name(i);
    if (name.size() != 1)
        p.failAt(i - 1);
    return name[0];
}

Column text(const char *name, int size)
{
    return Column{QString::fromLatin1(name), ColumnType::NVarChar, size, true};
}

Column number(const char *name, ColumnType type = ColumnType::SmallInt)
{
    return Column{QString::fromLatin1(name), type, 0, true};
}

} // namespace

bool Security::hasProcedure(const QString &name)
{
    static const QStringList names = {QStringLiteral("sp_helprotect"),   QStringLiteral("sp_helprole"),
                                      QStringLiteral("sp_helpuser"),     QStringLiteral("sp_addrole"),
                                      QStringLiteral("sp_adduser"),      QStringLiteral("sp_grantdbaccess"),
                                      QStringLiteral("sp_addrolemember"), QStringLiteral("sp_droprolemember")};
    return names.contains(name, Qt::CaseInsensitive);
}

void Security::runProcedure(const QString &name, const QVariantList &arguments, int line, BatchResult &result)
{
    const QString n = name.toLower();
    auto arg = [&](int i) {
        return i < arguments.size() && !arguments[i].isNull() ? arguments[i].toString() : QString();
    };
    auto required = [&](int count, const char *parameter) {
        if (arguments.size() < count || arguments[count - 1].isNull())
            raise(Messages::error(201, 16, line,
                                  QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not "
                                                 "supplied.")
                                      .arg(n, QString::fromLatin1(parameter))));
    };
    if (n == QLatin1String("sp_helprotect")) {
        helpRotect(arguments, line, result);
    } else if (n == QLatin1String("sp_helprole")) {
        helpRole(arguments, line, result);
    } else if (n == QLatin1String("sp_helpuser")) {
        helpUser(arguments, line, result);
    } else if (n == QLatin1String("sp_addrole")) {
        required(1, "@rolename");
        addRole(arg(0), line);
    } else if (n == QLatin1String("sp_adduser")) {
        required(1, "@loginame");
        addUser(arg(1).isEmpty() ? arg(0) : arg(1), arg(0), line);
        if (!arg(2).isEmpty())
            addRoleMember(arg(2), arg(1).isEmpty() ? arg(0) : arg(1), line);
    } else if (n == QLatin1String("sp_grantdbaccess")) {
        required(1, "@loginame");
        addUser(arg(1).isEmpty() ? arg(0) : arg(1), arg(0), line);
    } else if (n == QLatin1String("sp_addrolemember")) {
        required(2, "@membername");
        addRoleMember(arg(0), arg(1), line);
    } else if (n == QLatin1String("sp_droprolemember")) {
        required(2, "@membername");
        dropRoleMember(arg(0), arg(1), line);
    }
}

int Security::nextUid(bool role)
{
    // A user's uid is never a schema's id (Schemas.h).
    if (!role)
        return nextPrincipalId(m_context.db());
    auto q = m_context.db().prepare(QStringLiteral("SELECT MAX(uid) FROM sysusers WHERE uid >= 16400"));
    q.step();
    return q.isNull(0) ? 16400 : int(q.integer(0)) + 1;
}

void Security::requireNewPrincipal(const QString &name, int line)
{
    if (m_context.catalogue().userId(name))
        raise(Messages::error(15023, 16, line,
                              QStringLiteral("User, group, or role '%1' already exists in the current "
                                             "database.")
                                  .arg(name)));
}

void Security::addUser(const QString &name, const QString &login, int line, const QString &defaultSchema)
{
    const QString master = m_context.masterSchema(); // attaching cannot happen inside a transaction
    WriteTransaction tx(m_context.db());
    requireNewPrincipal(name, line);
    QByteArray sid;
    if (!login.isEmpty()) {
        auto q = m_context.db().prepare(QStringLiteral("SELECT sid FROM %1.syslogins WHERE name = ?").arg(master));
        q.bind(1, login);
        if (!q.step())
            raise(Messages::error(15007, 16, line,
                                  QStringLiteral("'%1' is not a valid login or you do not have "
                                                 "permission.")
                                      .arg(login)));
        sid = q.blob(0);
    }
    auto ins = m_context.db().prepare(
        QStringLiteral("INSERT INTO sysusers (uid, name, sid, createdate, updatedate, hasdbaccess, islogin, issqluser) "
                       "VALUES (?, ?, ?, datetime('now'), datetime('now'), 1, ?, 1)"));
    const int uid = nextUid(false);
    ins.bind(1, qint64(uid)).bind(2, name);
    if (sid.isEmpty())
        ins.bindNull(3);
    else
        ins.bind(3, sid);
    ins.bind(4, qint64(sid.isEmpty() ? 0 : 1));
    ins.run();
    if (!defaultSchema.isEmpty())
        setDefaultSchema(uid, defaultSchema);
    tx.commit();
}

void Security::addRole(const QString &name, int line)
{
    WriteTransaction tx(m_context.db());
    requireNewPrincipal(name, line);
    const int uid = nextUid(true);
    auto ins = m_context.db().prepare(
        QStringLiteral("INSERT INTO sysusers (uid, name, createdate, updatedate, gid, issqlrole) "
                       "VALUES (?, ?, datetime('now'), datetime('now'), ?, 1)"));
    ins.bind(1, qint64(uid)).bind(2, name).bind(3, qint64(uid));
    ins.run();
    tx.commit();
}

void Security::addRoleMember(const QString &role, const QString &member, int line)
{
    Catalogue cat = m_context.catalogue();
    const auto roleId = cat.userId(role);
    const auto memberId = cat.userId(member);
    if (!roleId || *roleId < 16384)
        raise(Messages::error(15014, 16, line,
                              QStringLiteral("The role '%1' does not exist in the current database.").arg(role)));
    if (!memberId)
        raise(Messages::error(15410, 11, line,
                              QStringLiteral("User or role '%1' does not exist in this database.").arg(member)));
    setMembership(*memberId, *roleId, Membership::Add);
}

void Security::dropRoleMember(const QString &role, const QString &member, int line)
{
    Catalogue cat = m_context.catalogue();
    const auto roleId = cat.userId(role);
    const auto memberId = cat.userId(member);
    if (!roleId || *roleId < 16384 || !memberId)
        raise(Messages::notSupported(line, QStringLiteral("sp_droprolemember of a role or member the database has not")));
    setMembership(*memberId, *roleId, Membership::Drop);
}

void Security::setMembership(int memberUid, int roleUid, Membership change)
{
    WriteTransaction tx(m_context.db());
    auto q = m_context.db().prepare(change == Membership::Add
                                        ? QStringLiteral("INSERT OR IGNORE INTO sysmembers VALUES (?1, ?2)")
                                        : QStringLiteral("DELETE FROM sysmembers WHERE memberuid = ?1 AND groupuid = ?2"));
    q.bind(1, qint64(memberUid)).bind(2, qint64(roleUid));
    q.run();
    tx.commit();
}

void Security::alterRole(const QList<Token> &tokens, const Statement &s)
{
    // ALTER ROLE role {ADD | DROP} MEMBER name; WITH NAME = new is not run here.
    DefinitionParser p(tokens, s.end);
    int i = s.first + 2;
    const QString role = p.name(i).join(u'.');
    const int line = tokens[s.first].line;
    if (p.at(i).isWord("WITH"))
        raise(Messages::notSupported(line, QStringLiteral("ALTER ROLE ... WITH NAME")));
    const bool add = p.at(i).isWord("ADD");
    ++i;
    p.expectWords(i, {"MEMBER"});
    const QString member = p.name(i).join(u'.');
    const auto missing = [&](const QString &what) { raiseMissing(line, what); };
    Catalogue cat = m_context.catalogue();
    const auto roleId = cat.userId(role);
    if (!roleId || *roleId < 16384)
        missing(QStringLiteral("alter the role '%1'").arg(role));
    const auto memberId = cat.userId(member);
    if (!memberId)
        missing(QStringLiteral("%1 the principal '%2'").arg(QLatin1String(add ? "add" : "drop"), member));
    setMembership(*memberId, *roleId, add ? Membership::Add : Membership::Drop);
}

void Security::dropPrincipal(const QList<Token> &tokens, const Statement &s)
{
    DefinitionParser p(tokens, s.end);
    int i = s.first + 1;
    const bool role = p.at(i).isWord("ROLE");
    ++i;
    const bool ifExists = p.at(i).isWord("IF");
    if (ifExists)
        p.expectWords(i, {"IF", "EXISTS"});
    const QStringList name{singlePartName(p, i)};
    if (i < s.end)
        p.failAt(i);
    if (m_context.parseOnly)
        return;
    const int line = tokens[s.first].line;
    const auto uid = m_context.catalogue().userId(name[0]);
    // Roles are numbered from 16384 (the fixed ones below 16400), users below.
    if (!uid || (*uid >= 16384) != role) {
        if (ifExists)
            return;
        raiseMissing(line, QStringLiteral("drop the %1 '%2'").arg(QLatin1String(role ? "role" : "user"), name[0]));
    }
    if (*uid < 5 || (*uid >= 16384 && *uid < 16400))
        raise(Messages::notSupported(line, QStringLiteral("DROP %1 of a fixed %2")
                                               .arg(QLatin1String(role ? "ROLE" : "USER"),
                                                    QLatin1String(role ? "role" : "user"))));
    WriteTransaction tx(m_context.db());
    requireNoSchema(*uid, line);
    if (role) {
        auto members = m_context.db().prepare(QStringLiteral("SELECT 1 FROM sysmembers WHERE groupuid = ?"));
        members.bind(1, qint64(*uid));
        if (members.step())
            raise(Messages::error(15144, 16, line,
                                  QStringLiteral("The role has members. It must be empty before it can be dropped.")));
    }
    for (const char *sql : {"DELETE FROM sysmembers WHERE memberuid = ?", "DELETE FROM sysprotects WHERE uid = ?",
                            "DELETE FROM sysusers WHERE uid = ?"}) {
        auto q = m_context.db().prepare(QString::fromLatin1(sql));
        q.bind(1, qint64(*uid));
        q.run();
    }
    // A later user may take the uid: it must not inherit this one's default schema or rights.
    for (const char *table : {"kovra_default_schemas", "kovra_schema_permissions"}) {
        auto kept = m_context.db().prepare(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
        kept.bind(1, QString::fromLatin1(table));
        if (kept.step())
            m_context.db().exec(QStringLiteral("DELETE FROM %1 WHERE uid = %2").arg(QLatin1String(table)).arg(*uid));
    }
    tx.commit();
}

void Security::requireNoSchema(int uid, int line)
{
    SqliteConnection &db = m_context.db();
    // A schema of kovra_schemas that took the user's uid is owned by its principal_id alone.
    const QString schemas = hasSchemaTable(db) ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM kovra_schemas WHERE "
                                                                "schema_id = ?1) UNION ALL SELECT 1 FROM "
                                                                "kovra_schemas WHERE principal_id = ?1")
                                               : QString();
    auto q = db.prepare(QStringLiteral("SELECT 1 FROM sysobjects WHERE uid = ?1%1").arg(schemas));
    q.bind(1, qint64(uid));
    if (q.step())
        raise(Messages::error(15138, 16, line,
                              QStringLiteral("The database principal owns a schema in the database, and cannot be "
                                             "dropped.")));
}

namespace {

// WITH DEFAULT_SCHEMA = schema at i (verb: "CREATE USER" or "ALTER USER"); i moves past it. The
// other settings of a user are refused by name.
QString readDefaultSchema(DefinitionParser &p, const Statement &s, int &i, const char *verb)
{
    p.expectWords(i, {"WITH"});
    const Token &setting = p.at(i);
    if (!setting.isWord("DEFAULT_SCHEMA"))
        raise(Messages::notSupported(setting.line, QString::fromLatin1(verb) + QStringLiteral(" ... WITH ") +
                                                       setting.text.toUpper()));
    ++i;
    p.expectSymbol(i, "=");
    if (p.at(i).isWord("NULL"))
        raise(Messages::notSupported(setting.line, QString::fromLatin1(verb) + QStringLiteral(" ... WITH DEFAULT_SCHEMA = NULL")));
    const QString schema = singlePartName(p, i);
    if (i < s.end && p.at(i).isOperator(","))
        raise(Messages::notSupported(p.at(i).line, QString::fromLatin1(verb) + QStringLiteral(" with several settings")));
    return schema;
}

} // namespace

void Security::createPrincipal(const QList<Token> &tokens, const Statement &s)
{
    DefinitionParser p(tokens, s.end);
    int i = s.first + 1;
    const bool role = p.at(i).isWord("ROLE");
    ++i;
    const QStringList name{singlePartName(p, i)};
    const int line = tokens[s.first].line;
    if (role) {
        if (i < s.end && tokens[i].isWord("AUTHORIZATION")) {
            ++i;
            p.name(i);
        }
        if (i < s.end)
            p.failAt(i);
        addRole(name[0], line);
        return;
    }
    QString login = name[0];
    if (i < s.end && tokens[i].isWord("WITHOUT")) {
        p.expectWords(i, {"WITHOUT", "LOGIN"});
        login.clear();
    } else if (i < s.end && !tokens[i].isWord("WITH")) {
        if (!(tokens[i].isWord("FOR") || tokens[i].isWord("FROM")))
            p.failAt(i);
        ++i;
        p.expectWords(i, {"LOGIN"});
        login = p.name(i).join(u'.');
    }
    // A user given no default schema has dbo's.
    const QString schema = i < s.end ? readDefaultSchema(p, s, i, "CREATE USER") : QStringLiteral("dbo");
    if (i < s.end)
        p.failAt(i);
    addUser(name[0], login, line, schema);
}

void Security::alterUser(const QList<Token> &tokens, const Statement &s)
{
    DefinitionParser p(tokens, s.end);
    int i = s.first + 2;
    const QStringList name{singlePartName(p, i)};
    const QString schema = readDefaultSchema(p, s, i, "ALTER USER");
    if (i < s.end)
        p.failAt(i);
    if (m_context.parseOnly)
        return;
    const int line = tokens[s.first].line;
    const auto uid = m_context.catalogue().userId(name[0]);
    if (!uid || *uid >= 16384)
        raiseMissing(line, QStringLiteral("alter the user '%1'").arg(name[0]));
    if (*uid < 5)
        raise(Messages::notSupported(line, QStringLiteral("ALTER USER of a fixed user")));
    WriteTransaction tx(m_context.db());
    setDefaultSchema(*uid, schema);
    tx.commit();
}

void Security::setDefaultSchema(int uid, const QString &schema)
{
    m_context.db().exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_default_schemas (
    uid INTEGER PRIMARY KEY,            -- the user (sysusers.uid)
    name nvarchar(128) NOT NULL         -- the schema as written: it need not exist
))SQL"));
    auto q = m_context.db().prepare(QStringLiteral("INSERT OR REPLACE INTO kovra_default_schemas VALUES (?, ?)"));
    q.bind(1, qint64(uid)).bind(2, schema);
    q.run();
}

// A GRANT, DENY or REVOKE on an object, as written.
struct PermissionStatement
{
    const Token *verb = nullptr;
    bool grantOptionFor = false; // REVOKE GRANT OPTION FOR
    bool all = false;            // ALL [PRIVILEGES]
    QList<int> rights;           // the rights named (sysprotects.action)
    QStringList objectName;
    bool schema = false; // ON SCHEMA::name
    QStringList grantees;
    bool grantOption = false; // WITH GRANT OPTION
    bool cascade = false;     // CASCADE
};

namespace {

// ALL [PRIVILEGES] or right [, right ...] at i; i moves past them.
void readRights(const DefinitionParser &p, const QList<Token> &tokens, const Statement &s, int &i,
                PermissionStatement &statement)
{
    const Token &verb = *statement.verb;
    if (p.at(i).isWord("ALL")) {
        statement.all = true;
        ++i;
        if (i < s.end && tokens[i].isWord("PRIVILEGES"))
            ++i;
        return;
    }
    for (;;) {
        const Right *r = rightNamed(p.at(i));
        if (!r) {
            if (p.at(i).kind == TokenKind::Word && !p.at(i).isWord("ON"))
                raise(Messages::notSupported(verb.line, verb.text.toUpper() + u' ' + p.at(i).text.toUpper()));
            p.failAt(i);
        }
        statement.rights << r->code;
        ++i;
        if (i < s.end && tokens[i].isOperator("("))
            raise(Messages::notSupported(verb.line, QStringLiteral("column permissions")));
        if (!p.at(i).isOperator(","))
            return;
        ++i;
    }
}

// ON [OBJECT::] name or ON SCHEMA::name, then TO (or FROM) at i; i moves past them. Statement
// permissions, other classes of securable and column permissions are refused by name.
void readPermissionObject(DefinitionParser &p, const QList<Token> &tokens, const Statement &s, int &i,
                          PermissionStatement &statement)
{
    const Token &verb = *statement.verb;
    const int line = verb.line;
    if (!p.at(i).isWord("ON"))
        raise(Messages::notSupported(line, verb.text.toUpper() + QStringLiteral(" of statement permissions")));
    ++i;
    if ((p.at(i).isWord("OBJECT") || p.at(i).isWord("SCHEMA")) && i + 1 < s.end && tokens[i + 1].isOperator("::")) {
        statement.schema = p.at(i).isWord("SCHEMA");
        i += 2;
    } else if (p.at(i).kind == TokenKind::Word && i + 1 < s.end && tokens[i + 1].isOperator("::")) {
        raise(Messages::notSupported(line, verb.text.toUpper() + QStringLiteral(" ON ") + p.at(i).text.toUpper() +
                                               QStringLiteral("::")));
    }
    statement.objectName = p.name(i);
    if (p.at(i).isOperator("("))
        raise(Messages::notSupported(line, QStringLiteral("column permissions")));
    if (!(p.at(i).isWord("TO") || p.at(i).isWord("FROM")))
        p.failAt(i);
    ++i;
}

// grantee [, grantee ...] at i, then WITH GRANT OPTION, CASCADE and AS name to the statement's end.
void readGrantees(DefinitionParser &p, const QList<Token> &tokens, const Statement &s, int &i,
                  PermissionStatement &statement)
{
    for (;;) {
        statement.grantees << p.name(i).join(u'.');
        if (!(i < s.end && tokens[i].isOperator(",")))
            break;
        ++i;
    }
    while (i < s.end) {
        if (tokens[i].isWord("WITH")) {
            p.expectWords(i, {"WITH", "GRANT", "OPTION"});
            statement.grantOption = true;
        } else if (tokens[i].isWord("CASCADE")) {
            statement.cascade = true;
            ++i;
        } else if (tokens[i].isWord("AS")) {
            ++i;
            p.name(i);
        } else {
            p.failAt(i);
        }
    }
}

PermissionStatement readPermission(const QList<Token> &tokens, const Statement &s)
{
    DefinitionParser p(tokens, s.end);
    PermissionStatement statement;
    statement.verb = &tokens[s.first];
    int i = s.first + 1;
    statement.grantOptionFor = statement.verb->isWord("REVOKE") && p.at(i).isWord("GRANT");
    if (statement.grantOptionFor)
        p.expectWords(i, {"GRANT", "OPTION", "FOR"});
    readRights(p, tokens, s, i, statement);
    readPermissionObject(p, tokens, s, i, statement);
    readGrantees(p, tokens, s, i, statement);
    return statement;
}

// The users and roles the permission goes to: 15151 for one that does not exist, 15150 for sa,
// dbo, the object's owner and the like.
QList<int> granteeIds(Catalogue &cat, const QStringList &grantees, int owner, int line)
{
    QList<int> uids;
    for (const QString &grantee : grantees) {
        const auto uid = cat.userId(grantee);
        if (!uid)
            raiseMissing(line, QStringLiteral("find the user '%1'").arg(grantee));
        if (*uid == 1 || *uid == 3 || *uid == owner)
            raise(Messages::error(15150, 16, line,
                                  QStringLiteral("Cannot grant, deny, or revoke permissions to sa, "
                                                 "dbo, entity owner, information_schema, sys, or "
                                                 "yourself.")));
        uids << *uid;
    }
    return uids;
}

// The table that keeps the rights of the statement's securable: an object's sysprotects, a
// schema's kovra_schema_permissions (of the same columns, id being the schema's).
const char *rightsTable(const PermissionStatement &statement)
{
    return statement.schema ? "kovra_schema_permissions" : "sysprotects";
}

// The schema SCHEMA::name grants on: 15151 for a name sys.schemas does not list; the server's own
// schemas sys and INFORMATION_SCHEMA are refused.
int grantedSchema(SqliteConnection &db, const PermissionStatement &statement)
{
    const int line = statement.verb->line;
    const QString name = statement.objectName.join(u'.');
    auto q = db.prepare(
        QStringLiteral("SELECT schema_id FROM (%1) WHERE name = ?1 COLLATE NOCASE").arg(catalogueSchemasQuery(db)));
    q.bind(1, name);
    if (statement.objectName.size() != 1 || !q.step())
        raiseMissing(line, QStringLiteral("find the schema '%1'").arg(name));
    const int id = int(q.integer(0));
    if (id == 3 || id == 4)
        raise(Messages::notSupported(line, statement.verb->text.toUpper() + QStringLiteral(" ON SCHEMA::") + name));
    if (statement.all)
        raise(Messages::notSupported(line, statement.verb->text.toUpper() + QStringLiteral(" ALL ON SCHEMA::")));
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_schema_permissions (
    id INTEGER NOT NULL,                -- the schema (sys.schemas.schema_id)
    uid INTEGER NOT NULL,               -- the grantee; action, protecttype and grantor as in sysprotects
    action INTEGER NOT NULL,
    protecttype INTEGER NOT NULL,
    grantor INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (id, uid, action)
))SQL"));
    return id;
}

// A REVOKE or DENY without CASCADE of a right a grantee holds with the grant option raises 4611:
// what the grantee passed on would otherwise outlive it.
void requireCascade(SqliteConnection &db, const PermissionStatement &statement, qint64 objectId,
                    const QList<int> &uids)
{
    if (statement.cascade || statement.grantOptionFor || statement.verb->isWord("GRANT"))
        return;
    auto q = db.cached(QStringLiteral("SELECT 1 FROM %1 WHERE id = ? AND uid = ? AND action = ? AND "
                                      "protecttype = 204")
                           .arg(QLatin1String(rightsTable(statement))));
    for (int uid : uids) {
        for (int r : statement.rights) {
            q.bind(1, objectId).bind(2, qint64(uid)).bind(3, qint64(r));
            const bool held = q.step();
            q.reset();
            if (held)
                raise(Messages::error(4611, 16, statement.verb->line,
                                      QStringLiteral("To revoke or deny grantable privileges, specify the CASCADE "
                                                     "option.")));
        }
    }
}

} // namespace

void Security::permission(const QList<Token> &tokens, const Statement &s)
{
    PermissionStatement statement = readPermission(tokens, s);
    if (m_context.parseOnly)
        return;
    const int line = statement.verb->line;
    Catalogue cat = m_context.catalogue();
    if (statement.schema) {
        // The rights a schema takes are those of the objects in it.
        WriteTransaction tx(m_context.db());
        const int schema = grantedSchema(m_context.db(), statement);
        const QList<int> uids = granteeIds(cat, statement.grantees, schemaPrincipal(m_context.db(), schema), line);
        requireCascade(m_context.db(), statement, schema, uids);
        writePermissions(statement, schema, uids);
        tx.commit();
        return;
    }
    const auto object = cat.resolve(statement.objectName);
    if (!object)
        raiseMissing(line, QStringLiteral("find the object '%1'").arg(statement.objectName.last()));
    const QList<int> allowed = rightsOf(object->xtype);
    if (statement.all)
        statement.rights = allowed;
    for (int r : std::as_const(statement.rights)) {
        if (!allowed.contains(r))
            raise(Messages::error(4606, 16, line,
                                  QStringLiteral("Granted or revoked privilege %1 is not compatible with object.")
                                      .arg(QString::fromLatin1(rightCoded(r)->word))));
    }
    const QList<int> uids = granteeIds(cat, statement.grantees, schemaPrincipal(m_context.db(), object->uid), line);
    requireCascade(m_context.db(), statement, object->id, uids);
    writePermissions(statement, object->id, uids);
}

void Security::writePermissions(const PermissionStatement &statement, qint64 objectId, const QList<int> &uids)
{
    const Token &verb = *statement.verb;
    const QString table = QLatin1String(rightsTable(statement));
    WriteTransaction tx(m_context.db());
    const int protectType = verb.isWord("DENY") ? 206 : statement.grantOption ? 204 : 205;
    for (int uid : uids) {
        for (int r : statement.rights) {
            if (statement.grantOptionFor) {
                // Only the right to pass the right on goes: a grant with grant option stays a grant.
                auto q = m_context.db().cached(
                    QStringLiteral("UPDATE %1 SET protecttype = 205 WHERE id = ? AND uid = ? AND action = ? AND "
                                   "protecttype = 204")
                        .arg(table));
                q.bind(1, objectId).bind(2, qint64(uid)).bind(3, qint64(r));
                q.run();
            } else if (verb.isWord("REVOKE")) {
                auto q = m_context.db().cached(
                    QStringLiteral("DELETE FROM %1 WHERE id = ? AND uid = ? AND action = ?").arg(table));
                q.bind(1, objectId).bind(2, qint64(uid)).bind(3, qint64(r));
                q.run();
            } else {
                auto q = m_context.db().cached(QStringLiteral("INSERT OR REPLACE INTO %1 (id, uid, action, "
                                                              "protecttype, grantor) VALUES (?, ?, ?, ?, 1)")
                                                   .arg(table));
                q.bind(1, objectId).bind(2, qint64(uid)).bind(3, qint64(r)).bind(4, qint64(protectType));
                q.run();
            }
        }
    }
    tx.commit();
}

void Security::refuseSchemaRightsReport(const QString &grantee, int line)
{
    // Whether and how the report lists rights given on schemas is not known here.
    auto kept = m_context.db().prepare(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kovra_schema_permissions'"));
    if (!kept.step())
        return;
    auto q = m_context.db().prepare(QStringLiteral(
        "SELECT 1 FROM kovra_schema_permissions p JOIN sysusers g ON g.uid = p.uid WHERE ?1 = '' OR g.name = ?1"));
    q.bind(1, grantee);
    if (q.step())
        raise(Messages::notSupported(line, QStringLiteral("sp_helprotect of a database holding rights on schemas")));
}

void Security::helpRotect(const QVariantList &arguments, int line, BatchResult &result)
{
    const QString name = arguments.value(0).isNull() ? QString() : arguments.value(0).toString();
    const QString grantee = arguments.value(1).isNull() ? QString() : arguments.value(1).toString();
    qint64 objectId = 0;
    if (!name.isEmpty()) {
        const auto object = m_context.catalogue().resolve(name);
        if (!object)
            raise(inProcedure(Messages::error(15009, 16, line,
                                              QStringLiteral("The object '%1' does not exist in database '%2' or is "
                                                             "invalid for this operation.")
                                                  .arg(name, m_context.database())),
                              "sp_helprotect"));
        objectId = object->id;
    } else {
        refuseSchemaRightsReport(grantee, line);
    }
    auto q = m_context.db().prepare(
        QStringLiteral(
            "SELECT ou.name, o.name, g.name, gr.name, p.protecttype, p.action, o.xtype FROM sysprotects p "
            "JOIN sysobjects o ON o.id = p.id JOIN %1 ou ON ou.uid = o.uid JOIN sysusers g ON g.uid = p.uid "
            "JOIN sysusers gr ON gr.uid = p.grantor WHERE (?1 = 0 OR p.id = ?1) AND (?2 = '' OR g.name = ?2) "
            "ORDER BY ou.name, o.name, g.name, gr.name")
            .arg(schemaOwnersRelation(m_context.db(), QStringLiteral("main"))));
    q.bind(1, objectId).bind(2, grantee);
    ResultItem item = resultSet({text("Owner", 128), text("Object", 128), text("Grantee", 128), text("Grantor", 128),
                                 text("ProtectType", 10), text("Action", 60), text("Column", 128)});
    while (q.step()) {
        const int type = int(q.integer(4));
        const Right *right = rightCoded(int(q.integer(5)));
        const QString xtype = q.text(6);
        const bool columns = (right->code == 193 || right->code == 197 || right->code == 26) &&
                             (xtype == QLatin1String("U") || xtype == QLatin1String("V"));
        item.rows << QVariantList{q.text(0),
                                  q.text(1),
                                  q.text(2),
                                  q.text(3),
                                  type == 206   ? QStringLiteral("Deny")
                                  : type == 204 ? QStringLiteral("Grant_WGO")
                                                : QStringLiteral("Grant"),
                                  QString::fromLatin1(right->action),
                                  columns ? QStringLiteral("(All+New)") : QStringLiteral(".")};
    }
    // The server orders the report by its columns as texts (ProtectType "Deny" before "Grant",
    // actions alphabetically).
    std::sort(item.rows.begin(), item.rows.end(), [](const QVariantList &a, const QVariantList &b) {
        for (int c = 0; c < a.size(); ++c) {
            const int order = a[c].toString().compare(b[c].toString(), Qt::CaseInsensitive);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
    if (item.rows.isEmpty())
        raise(inProcedure(
            Messages::error(15330, 11, line, QStringLiteral("There are no matching rows on which to report.")),
            "sp_helprotect"));
    item.rowsAffected = item.rows.size();
    result.items << item;
}

void Security::helpRole(const QVariantList &arguments, int line, BatchResult &result)
{
    const QString role = arguments.value(0).isNull() ? QString() : arguments.value(0).toString();
    auto q = m_context.db().prepare(QStringLiteral(
        "SELECT name, uid, isapprole FROM sysusers WHERE (issqlrole = 1 OR isapprole = 1) AND (?1 = '' OR name = ?1) "
        "ORDER BY uid"));
    q.bind(1, role);
    ResultItem item = resultSet({text("RoleName", 128), number("RoleId"), number("IsAppRole", ColumnType::Int)});
    while (q.step())
        item.rows << QVariantList{q.text(0), int(q.integer(1)), int(q.integer(2))};
    if (item.rows.isEmpty() && !role.isEmpty())
        raise(inProcedure(Messages::error(15409, 11, line, QStringLiteral("'%1' is not a role.").arg(role)),
                          "sp_helprole"));
    item.rowsAffected = item.rows.size();
    result.items << item;
}

void Security::helpUser(const QVariantList &arguments, int line, BatchResult &result)
{
    const QString user = arguments.value(0).isNull() ? QString() : arguments.value(0).toString();
    auto q = m_context.db().prepare(
        QStringLiteral("SELECT u.name, COALESCE(r.name, 'public'), l.name, l.dbname, u.uid, u.sid, %2 FROM sysusers u "
                       "LEFT JOIN sysmembers m ON m.memberuid = u.uid LEFT JOIN sysusers r ON r.uid = m.groupuid "
                       "LEFT JOIN %1.syslogins l ON l.sid = u.sid "
                       "WHERE u.issqlrole = 0 AND u.isapprole = 0 AND u.hasdbaccess = 1 AND (?1 = '' OR u.name = ?1) "
                       "ORDER BY u.name, 2")
            .arg(m_context.masterSchema(), defaultSchemaSql(m_context.db(), QStringLiteral("u"))));
    q.bind(1, user);
    ResultItem item = resultSet({text("UserName", 128), text("RoleName", 128), text("LoginName", 128),
                                 text("DefDBName", 128), text("DefSchemaName", 128), number("UserID"),
                                 Column{QStringLiteral("SID"), ColumnType::VarBinary, 85, true}});
    while (q.step()) {
        item.rows << QVariantList{q.text(0),
                                  q.text(1),
                                  q.isNull(2) ? QVariant() : QVariant(q.text(2)),
                                  q.isNull(3) ? QVariant() : QVariant(q.text(3)),
                                  q.isNull(6) ? q.text(0) : q.text(6),
                                  int(q.integer(4)),
                                  q.isNull(5) ? QVariant() : QVariant(q.blob(5))};
    }
    if (item.rows.isEmpty() && !user.isEmpty())
        raise(inProcedure(Messages::error(15198, 16, line,
                                          QStringLiteral("The name supplied (%1) is not a user, role, or aliased "
                                                         "login.")
                                              .arg(user)),
                          "sp_helpuser"));
    item.rowsAffected = item.rows.size();
    result.items << item;
}

} // namespace localdb
