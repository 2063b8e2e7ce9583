#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/execution/Statement.h"
#include "platform/localdb/execution/Tokens.h"

namespace localdb {

class ExecutionContext;
struct PermissionStatement;

// Database users, roles and object permissions: GRANT, DENY and REVOKE on objects, CREATE USER and
// CREATE ROLE, and the system procedures that report and change them (sp_helprotect, sp_helprole,
// sp_helpuser, sp_addrole, sp_adduser, sp_grantdbaccess, sp_addrolemember, sp_droprolemember).
class Security
{
public:
    explicit Security(ExecutionContext &context) : m_context(context) {}

    // GRANT, DENY and REVOKE [GRANT OPTION FOR] of rights on an object.
    void permission(const QList<Token> &tokens, const Statement &s);
    // CREATE USER name [FOR | FROM LOGIN login | WITHOUT LOGIN] [WITH DEFAULT_SCHEMA = schema],
    // CREATE ROLE name [AUTHORIZATION x]
    void createPrincipal(const QList<Token> &tokens, const Statement &s);
    // ALTER USER name WITH DEFAULT_SCHEMA = schema: 15151 for a name that is no user of the
    // database; the fixed users and the other settings (NAME, LOGIN, PASSWORD ...) are refused.
    void alterUser(const QList<Token> &tokens, const Statement &s);
    // ALTER ROLE role ADD MEMBER name, ALTER ROLE role DROP MEMBER name (15151 for a role or a
    // member that does not exist).
    void alterRole(const QList<Token> &tokens, const Statement &s);
    // DROP USER [IF EXISTS] name, DROP ROLE [IF EXISTS] name: the principal goes with its role
    // memberships and the rights granted or denied to it. 15151 for a name that is no principal
    // of the kind, 15144 for a role with members, 15138 for a principal that owns a schema; the
    // fixed users and roles are refused (40517).
    void dropPrincipal(const QList<Token> &tokens, const Statement &s);

    static bool hasProcedure(const QString &name);
    void runProcedure(const QString &name, const QVariantList &arguments, int line, BatchResult &result);

private:
    // A user with its default schema as written (it need not exist yet); none for the users of
    // sp_adduser and sp_grantdbaccess, whose default schema is not kept.
    void addUser(const QString &name, const QString &login, int line, const QString &defaultSchema = QString());
    // Keeps the default schema a CREATE USER or ALTER USER gave the user.
    void setDefaultSchema(int uid, const QString &schema);
    void addRole(const QString &name, int line);
    void addRoleMember(const QString &role, const QString &member, int line);
    // sp_droprolemember: a role or member the database has not is refused (40517).
    void dropRoleMember(const QString &role, const QString &member, int line);
    // Writes or removes the sysmembers row of one membership (adding one twice, or removing one
    // that is not there, changes nothing).
    enum class Membership { Add, Drop };
    void setMembership(int memberUid, int roleUid, Membership change);
    void helpRotect(const QVariantList &arguments, int line, BatchResult &result);
    // sp_helprotect without an object, where rights on schemas (of the grantee) are kept: refused.
    void refuseSchemaRightsReport(const QString &grantee, int line);
    void helpRole(const QVariantList &arguments, int line, BatchResult &result);
    void helpUser(const QVariantList &arguments, int line, BatchResult &result);
    int nextUid(bool role);
    // The rows of sysprotects a GRANT, DENY or REVOKE of the object's rights writes for the users.
    void writePermissions(const PermissionStatement &statement, qint64 objectId, const QList<int> &uids);
    // Raises 15023 when a user or role of that name exists.
    void requireNewPrincipal(const QString &name, int line);
    // Raises 15138 when the principal owns a schema: one CREATE SCHEMA gave it, or objects live
    // under its own name.
    void requireNoSchema(int uid, int line);

    ExecutionContext &m_context;
};

} // namespace localdb
