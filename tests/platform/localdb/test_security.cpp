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

TEST_F(Security, SqlLoginMapsToItsDatabaseUser)
{
    createLogin(QStringLiteral("(localdb)"), QStringLiteral("Tester"), QStringLiteral("pw"));
    run(QStringLiteral("CREATE USER tester_user FOR LOGIN Tester"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT su.name AS [DatabaseUserName] FROM [dbo].[sysusers] su INNER JOIN "
                                        "[master].[dbo].[syslogins] sl ON su.sid = sl.sid WHERE LOWER(sl.name) =  "
                                        "'tester'"))),
              (QList<QStringList>{{"tester_user"}}));
    ConnectOptions options;
    options.login = QStringLiteral("tester");
    options.password = QStringLiteral("pw");
    options.database = QStringLiteral("KovraTest");
    auto session = Session::open(options);
    const BatchResult r = session->execute(QStringLiteral("SELECT USER_NAME()"));
    EXPECT_EQ(r.items[0].rows[0][0].toString(), QStringLiteral("tester_user"));
    EXPECT_EQ(fail(QStringLiteral("CREATE USER again FOR LOGIN nobody")).number, 15007);
}
