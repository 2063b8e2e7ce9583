#include "LocalDbFixture.h"

#include "platform/localdb/Instance.h"

using namespace localdb;

namespace {

class Security : public LocalDbFixture
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE PROCEDURE uspA AS SELECT 1"));
        run(QStringLiteral("CREATE TABLE T1 (a int)"));
        run(QStringLiteral("CREATE ROLE sales"));
    }

    // A session of the SQL login Tester (password "pw"), mapped to the database user tester_user.
    std::unique_ptr<Session> openAsTester()
    {
        createLogin(QStringLiteral("(localdb)"), QStringLiteral("Tester"), QStringLiteral("pw"));
        run(QStringLiteral("CREATE USER tester_user FOR LOGIN Tester"));
        ConnectOptions options;
        options.login = QStringLiteral("tester");
        options.password = QStringLiteral("pw");
        options.database = QStringLiteral("KovraTest");
        return Session::open(options);
    }
};

} // namespace

TEST_F(Security, GrantedRightsAreReportedBySpHelprotect)
{
    run(QStringLiteral("GRANT EXECUTE ON [dbo].[uspA] TO [sales]"));
    EXPECT_EQ(texts(rows(QStringLiteral("EXECUTE sp_helprotect  '[dbo].[uspA]'"))),
              (QList<QStringList>{{"dbo", "uspA", "sales", "dbo", "Grant", "Execute", "."}}));
    EXPECT_EQ(texts(rows(QStringLiteral("EXECUTE sp_helprotect  '[dbo].[uspA]', 'sales'"))).size(), 1);

    ServerMessage m = fail(QStringLiteral("EXECUTE sp_helprotect  '[dbo].[uspA]', 'public'"));
    EXPECT_EQ(m.number, 15330);
    EXPECT_EQ(m.severity, 11);
    EXPECT_EQ(m.text, QStringLiteral("There are no matching rows on which to report."));

    run(QStringLiteral("DENY SELECT, UPDATE ON T1 TO public\nGRANT INSERT ON T1 TO sales WITH GRANT OPTION"));
    EXPECT_EQ(texts(rows(QStringLiteral("EXEC sp_helprotect 'T1'"))),
              (QList<QStringList>{{"dbo", "T1", "public", "dbo", "Deny", "Select", "(All+New)"},
                                  {"dbo", "T1", "public", "dbo", "Deny", "Update", "(All+New)"},
                                  {"dbo", "T1", "sales", "dbo", "Grant_WGO", "Insert", "."}}));

    run(QStringLiteral(
        "GRANT SELECT ON T1 TO public\nREVOKE UPDATE ON T1 FROM public\nREVOKE INSERT ON T1 FROM sales CASCADE"));
    EXPECT_EQ(texts(rows(QStringLiteral("EXEC sp_helprotect 'T1'"))),
              (QList<QStringList>{{"dbo", "T1", "public", "dbo", "Grant", "Select", "(All+New)"}}));
}

TEST_F(Security, PermissionStatementsThatTheServerRefuses)
{
    struct Case
    {
        const char *statement;
        int number;
        const char *text;
    };
    const Case cases[] = {
        {"GRANT EXECUTE ON T1 TO sales", 4606, "Granted or revoked privilege EXECUTE is not compatible with object."},
        {"GRANT SELECT ON uspA TO sales", 4606, "Granted or revoked privilege SELECT is not compatible with object."},
        {"GRANT EXECUTE ON uspNone TO sales", 15151,
         "Cannot find the object 'uspNone', because it does not exist or you do not have permission."},
        {"GRANT EXECUTE ON uspA TO nobody", 15151,
         "Cannot find the user 'nobody', because it does not exist or you do not have permission."},
        {"REVOKE EXECUTE ON uspA TO dbo", 15150,
         "Cannot grant, deny, or revoke permissions to sa, dbo, entity owner, information_schema, sys, or yourself."},
        {"GRANT EXECUTE ON uspA TO sales WITH GRANT OPTION\nDENY EXECUTE ON uspA TO sales", 4611,
         "To revoke or deny grantable privileges, specify the CASCADE option."},
        {"GRANT SELECT ON T1 TO sales WITH GRANT OPTION\nREVOKE SELECT ON T1 FROM sales", 4611,
         "To revoke or deny grantable privileges, specify the CASCADE option."},
        {"CREATE USER clerk WITHOUT LOGIN\nALTER ROLE sales ADD MEMBER clerk\nDROP ROLE sales", 15144,
         "The role has members. It must be empty before it can be dropped."},
        {"DROP USER sales", 15151, "Cannot drop the user 'sales', because it does not exist or you do not have permission."},
    };
    for (const Case &c : cases) {
        const ServerMessage m = fail(QString::fromUtf8(c.statement));
        EXPECT_EQ(m.number, c.number) << c.statement;
        EXPECT_EQ(m.text, QString::fromUtf8(c.text)) << c.statement;
    }
    EXPECT_EQ(fail(QStringLiteral("GRANT EXECUTE ON uspA")).text, QStringLiteral("Incorrect syntax near 'uspA'."));
}

TEST_F(Security, RolesAndUsersAreListed)
{
    run(QStringLiteral(
        "CREATE USER clerk WITHOUT LOGIN\nEXEC sp_addrolemember 'sales', 'clerk'\nEXEC sp_addrole 'audit'"));
    const auto roles = texts(rows(QStringLiteral("EXECUTE sp_helprole")));
    ASSERT_GE(roles.size(), 3);
    EXPECT_EQ(roles.first(), (QStringList{"public", "0", "0"}));
    EXPECT_EQ(roles[roles.size() - 2], (QStringList{"sales", "16400", "0"}));
    EXPECT_EQ(roles.last(), (QStringList{"audit", "16401", "0"}));

    const auto users = texts(rows(QStringLiteral("EXECUTE sp_helpuser")));
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].mid(0, 3), (QStringList{"clerk", "sales", "NULL"}));
    EXPECT_EQ(users[1].mid(0, 3), (QStringList{"dbo", "db_owner", Instance::osUserName()}));
}

TEST_F(Security, RoleMembersChangeByAlterRoleAndShowInTheCatalogueViews)
{
    run(QStringLiteral("CREATE USER clerk WITHOUT LOGIN\nALTER ROLE sales ADD MEMBER clerk\n"
                       "ALTER ROLE db_datareader ADD MEMBER clerk\nALTER ROLE sales ADD MEMBER clerk"));
    const QString members = QStringLiteral(
        "SELECT r.name, m.name FROM sys.database_role_members rm JOIN sys.database_principals r ON "
        "r.principal_id = rm.role_principal_id JOIN sys.database_principals m ON m.principal_id = "
        "rm.member_principal_id ORDER BY r.name, m.name");
    EXPECT_EQ(texts(rows(members)), (QList<QStringList>{{"db_datareader", "clerk"}, {"db_owner", "dbo"}, {"sales", "clerk"}}));
    run(QStringLiteral("ALTER ROLE db_datareader DROP MEMBER clerk"));
    EXPECT_EQ(texts(rows(members)), (QList<QStringList>{{"db_owner", "dbo"}, {"sales", "clerk"}}));

    // The usual guard of a deployment script, and the principals' kinds.
    EXPECT_EQ(texts(rows(QStringLiteral(
                  "SELECT name, type, type_desc, is_fixed_role, owning_principal_id FROM sys.database_principals "
                  "WHERE name IN ('clerk', 'sales', 'db_owner', 'dbo', 'public', 'sys') ORDER BY principal_id"))),
              (QList<QStringList>{{"public", "R", "DATABASE_ROLE", "0", "1"},
                                  {"dbo", "S", "SQL_USER", "0", "NULL"},
                                  {"sys", "S", "SQL_USER", "0", "NULL"},
                                  {"clerk", "S", "SQL_USER", "0", "NULL"},
                                  {"db_owner", "R", "DATABASE_ROLE", "1", "1"},
                                  {"sales", "R", "DATABASE_ROLE", "0", "1"}}));

    const struct
    {
        const char *batch;
        const char *text;
    } refusals[] = {
        {"ALTER ROLE nobody ADD MEMBER clerk",
         "Cannot alter the role 'nobody', because it does not exist or you do not have permission."},
        {"ALTER ROLE sales ADD MEMBER nobody",
         "Cannot add the principal 'nobody', because it does not exist or you do not have permission."},
        {"ALTER ROLE sales DROP MEMBER nobody",
         "Cannot drop the principal 'nobody', because it does not exist or you do not have permission."},
    };
    for (const auto &r : refusals) {
        const ServerMessage m = fail(QString::fromUtf8(r.batch));
        EXPECT_EQ(m.number, 15151) << r.batch;
        EXPECT_EQ(m.text, QString::fromUtf8(r.text));
    }
}

TEST_F(Security, DatabasePermissionsListGrantsDeniesAndTheUsersConnect)
{
    run(QStringLiteral("CREATE USER clerk WITHOUT LOGIN\nGRANT EXECUTE ON uspA TO sales\n"
                       "GRANT SELECT ON T1 TO clerk WITH GRANT OPTION\nDENY DELETE ON T1 TO clerk"));
    EXPECT_EQ(texts(rows(QStringLiteral(
                  "SELECT class_desc, COALESCE(OBJECT_NAME(major_id), ''), USER_NAME(grantee_principal_id), type, "
                  "permission_name, state, state_desc FROM sys.database_permissions ORDER BY 3, 5"))),
              (QList<QStringList>{{"DATABASE", "", "clerk", "CO  ", "CONNECT", "G", "GRANT"},
                                  {"OBJECT_OR_COLUMN", "T1", "clerk", "DL  ", "DELETE", "D", "DENY"},
                                  {"OBJECT_OR_COLUMN", "T1", "clerk", "SL  ", "SELECT", "W", "GRANT_WITH_GRANT_OPTION"},
                                  {"OBJECT_OR_COLUMN", "uspA", "sales", "EX  ", "EXECUTE", "G", "GRANT"}}));
}

TEST_F(Security, ObjectsOfAnotherOwner)
{
    run(QStringLiteral("CREATE USER sales2 WITHOUT LOGIN"));
    run(QStringLiteral("CREATE PROCEDURE sales2.uspB AS SELECT 1"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT name FROM sysusers WHERE uid IN (SELECT uid FROM sysobjects WHERE id = "
                                        "OBJECT_ID('sales2.uspB'))"))),
              (QList<QStringList>{{"sales2"}}));
    EXPECT_TRUE(idOf(QStringLiteral("uspB")).isEmpty());
    run(QStringLiteral("CREATE PROCEDURE uspB AS SELECT 2")); // dbo.uspB beside sales2.uspB
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM sysobjects WHERE name =  'uspB'")).size(), 2);
    run(QStringLiteral("DROP PROCEDURE sales2.uspB"));
    EXPECT_FALSE(idOf(QStringLiteral("uspB")).isEmpty());
}

// RAISERROR ... WITH LOG is for sysadmins only, whatever the severity; the trusted login is one.
TEST_F(Security, RaiserrorWithLogNeedsASysadmin)
{
    run(QStringLiteral("RAISERROR('noted', 10, 1) WITH LOG"));
    auto session = openAsTester();
    try {
        session->execute(QStringLiteral("RAISERROR('noted', 10, 1) WITH LOG"));
        ADD_FAILURE() << "RAISERROR WITH LOG ran for a login that is no sysadmin";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 2778);
        EXPECT_EQ(e.message().state, 2);
        EXPECT_EQ(e.message().text,
                  QStringLiteral("Only System Administrator can specify WITH LOG option for RAISERROR command."));
    }
}

TEST_F(Security, SqlLoginMapsToItsDatabaseUser)
{
    auto session = openAsTester();
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT su.name AS [DatabaseUserName] FROM [dbo].[sysusers] su INNER JOIN "
                                        "[master].[dbo].[syslogins] sl ON su.sid = sl.sid WHERE LOWER(sl.name) =  "
                                        "'tester'"))),
              (QList<QStringList>{{"tester_user"}}));
    const BatchResult r = session->execute(QStringLiteral("SELECT USER_NAME()"));
    EXPECT_EQ(r.items[0].rows[0][0].toString(), QStringLiteral("tester_user"));
    EXPECT_EQ(fail(QStringLiteral("CREATE USER again FOR LOGIN nobody")).number, 15007);
}

// A user other than dbo is answered from its own memberships: IS_MEMBER through roles in between
// too, IS_ROLEMEMBER for the roles it holds itself.
TEST_F(Security, MembershipFunctionsAnswerForTheSessionsUser)
{
    createLogin(QStringLiteral("(localdb)"), QStringLiteral("Tester"), QStringLiteral("pw"));
    run(QStringLiteral("CREATE USER tester_user FOR LOGIN Tester\nCREATE ROLE app_readers\n"
                       "ALTER ROLE sales ADD MEMBER app_readers\nALTER ROLE app_readers ADD MEMBER tester_user"));
    ConnectOptions options;
    options.login = QStringLiteral("tester");
    options.password = QStringLiteral("pw");
    options.database = QStringLiteral("KovraTest");
    auto session = Session::open(options);
    const BatchResult r = session->execute(
        QStringLiteral("SELECT IS_MEMBER('app_readers') AS direct, IS_MEMBER('sales') AS nested, IS_MEMBER('db_owner') "
                       "AS owner, IS_MEMBER('nobody') AS none, IS_ROLEMEMBER('app_readers') AS mine, "
                       "IS_ROLEMEMBER('app_readers', 'tester_user') AS named"));
    EXPECT_EQ(summary(r), (QStringList{QStringLiteral("cols direct,nested,owner,none,mine,named"),
                                       QStringLiteral("row 1,1,0,NULL,1,1")}));
    for (const char *unknown : {"SELECT IS_ROLEMEMBER('db_owner')", "SELECT IS_ROLEMEMBER('sales')",
                                "SELECT HAS_PERMS_BY_NAME('T1', 'OBJECT', 'SELECT')"}) {
        try {
            session->execute(QString::fromUtf8(unknown));
            ADD_FAILURE() << unknown << " was answered";
        } catch (const ServerError &e) {
            EXPECT_EQ(e.message().number, 40517) << unknown;
        }
    }
}
