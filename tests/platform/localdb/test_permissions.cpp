#include "LocalDbFixture.h"

using namespace localdb;

// The permission list of the object model reads rights with sp_helprole, sp_helpuser and
// sp_helprotect and writes them with one GRANT, DENY or REVOKE per right and grantee, in the forms
// used here.

namespace {

class Permissions : public LocalDbFixture
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE PROCEDURE p AS SELECT 1"));
        run(QStringLiteral("CREATE TABLE t (a int)"));
        run(QStringLiteral("CREATE VIEW v AS SELECT a FROM t"));
        run(QStringLiteral("CREATE FUNCTION f (@x int) RETURNS int AS BEGIN RETURN @x END"));
        run(QStringLiteral("CREATE ROLE sales"));
        run(QStringLiteral("CREATE USER clerk WITHOUT LOGIN"));
        run(QStringLiteral("CREATE USER [o'neil] WITHOUT LOGIN"));
        run(QStringLiteral("EXEC sp_addrolemember 'sales', 'clerk'"));
    }

    // sp_helprotect's rows as "Grantee ProtectType Action Column"; "15330" when it reports nothing.
    QStringList protect(const QString &call)
    {
        try {
            const BatchResult r = m_session->execute(call);
            QStringList out;
            for (const QVariantList &row : r.items.at(0).rows)
                out << QStringList{row[2].toString(), row[4].toString(), row[5].toString(), row[6].toString()}.join(
                    u' ');
            return out;
        } catch (const ServerError &e) {
            return {QString::number(e.message().number)};
        }
    }
};

struct SaveCase
{
    const char *title;
    std::initializer_list<const char *> statements; // as the permission list writes them
    const char *read;                               // the sp_helprotect call that reads the object back
    std::initializer_list<const char *> rows;       // Grantee ProtectType Action Column, or the error number
};

const SaveCase kSaveCases[] = {
    {"execute granted to a role",
     {"GRANT EXECUTE ON [dbo].[p] TO [sales]"},
     "EXECUTE sp_helprotect '[dbo].[p]'",
     {"sales Grant Execute ."}},
    {"one grantee of the full list",
     {"GRANT EXECUTE ON [dbo].[p] TO [sales]"},
     "EXECUTE sp_helprotect '[dbo].[p]', 'sales'",
     {"sales Grant Execute ."}},
    {"a grantee holding nothing is an error",
     {"GRANT EXECUTE ON [dbo].[p] TO [sales]"},
     "EXECUTE sp_helprotect '[dbo].[p]', 'public'",
     {"15330"}},
    {"nothing on the object is an error",
     {"REVOKE EXECUTE ON [dbo].[p] TO [public]"},
     "EXECUTE sp_helprotect '[dbo].[p]'",
     {"15330"}},
    {"view saved right by right",
     {"DENY SELECT ON [dbo].[v] TO [clerk]", "REVOKE INSERT ON [dbo].[v] TO [clerk]",
      "GRANT UPDATE ON [dbo].[v] TO [clerk]", "REVOKE DELETE ON [dbo].[v] TO [clerk]",
      "REVOKE REFERENCES ON [dbo].[v] TO [clerk]"},
     "EXECUTE sp_helprotect '[dbo].[v]'",
     {"clerk Deny Select (All+New)", "clerk Grant Update (All+New)"}},
    {"grant with grant option",
     {"GRANT SELECT ON [dbo].[t] TO [sales] WITH GRANT OPTION"},
     "EXECUTE sp_helprotect '[dbo].[t]'",
     {"sales Grant_WGO Select (All+New)"}},
    {"grant option revoked keeps the grant",
     {"GRANT SELECT ON [dbo].[t] TO [sales] WITH GRANT OPTION",
      "REVOKE GRANT OPTION FOR SELECT ON [dbo].[t] TO [sales] CASCADE"},
     "EXECUTE sp_helprotect '[dbo].[t]'",
     {"sales Grant Select (All+New)"}},
    {"a later statement replaces the state",
     {"GRANT DELETE ON [dbo].[t] TO [public]", "DENY DELETE ON [dbo].[t] TO [public]",
      "GRANT INSERT ON [dbo].[t] TO [public]", "REVOKE INSERT ON [dbo].[t] TO [public]"},
     "EXECUTE sp_helprotect '[dbo].[t]', 'public'",
     {"public Deny Delete ."}},
    {"function rights",
     {"GRANT EXECUTE ON [dbo].[f] TO [sales]", "DENY REFERENCES ON [dbo].[f] TO [clerk]"},
     "EXECUTE sp_helprotect '[dbo].[f]'",
     {"clerk Deny References .", "sales Grant Execute ."}},
    {"grantee with an apostrophe",
     {"GRANT EXECUTE ON [dbo].[p] TO [o'neil]"},
     "EXECUTE sp_helprotect '[dbo].[p]', 'o''neil'",
     {"o'neil Grant Execute ."}},
};

class SavedPermissions : public Permissions, public ::testing::WithParamInterface<SaveCase>
{
};

} // namespace

TEST_P(SavedPermissions, ReadBackAsWritten)
{
    const SaveCase &c = GetParam();
    for (const char *statement : c.statements)
        run(QString::fromUtf8(statement));
    QStringList expected;
    for (const char *row : c.rows)
        expected << QString::fromUtf8(row);
    EXPECT_EQ(protect(QString::fromUtf8(c.read)), expected);
}

INSTANTIATE_TEST_SUITE_P(Rights, SavedPermissions, ::testing::ValuesIn(kSaveCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(Permissions, GranteeSourcesOfTheFullList)
{
    // sp_helprole: public (0), the fixed roles (16384 to 16393), roles made in the database from 16400.
    const BatchResult roles = run(QStringLiteral("EXECUTE sp_helprole"));
    ASSERT_EQ(roles.items.size(), 1);
    QStringList names;
    for (const Column &c : roles.items[0].columns)
        names << c.name;
    EXPECT_EQ(names, (QStringList{"RoleName", "RoleId", "IsAppRole"}));
    QStringList offered; // what the full list takes: id 0 or from 16400
    for (const QVariantList &row : roles.items[0].rows) {
        const int id = row[1].toInt();
        if (id == 0 || id >= 16400)
            offered << row[0].toString();
    }
    EXPECT_EQ(offered, (QStringList{"public", "sales"}));
    EXPECT_EQ(texts(roles.items[0].rows[1]), (QStringList{"db_owner", "16384", "0"}));

    // sp_helpuser: one row per role membership, a user's rows together.
    const BatchResult users = run(QStringLiteral("EXECUTE sp_helpuser"));
    names.clear();
    for (const Column &c : users.items[0].columns)
        names << c.name;
    EXPECT_EQ(names, (QStringList{"UserName", "RoleName", "LoginName", "DefDBName", "DefSchemaName", "UserID", "SID"}));
    QStringList rows;
    for (const QVariantList &row : users.items[0].rows)
        rows << row[0].toString() + u'/' + row[1].toString();
    EXPECT_EQ(rows, (QStringList{"clerk/sales", "dbo/db_owner", "o'neil/public"}));

    // The owner holds no rows of its own; statements about the owner are refused.
    EXPECT_EQ(protect(QStringLiteral("EXECUTE sp_helprotect '[dbo].[p]', 'dbo'")), QStringList{"15330"});
    EXPECT_EQ(fail(QStringLiteral("REVOKE EXECUTE ON [dbo].[p] TO [dbo]")).number, 15150);
}

TEST_F(Permissions, ObjectNameQueryOfThePermissionList)
{
    const QString id = idOf(QStringLiteral("v"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT so.name AS [ObjectName], su.name AS [OwnerName] FROM sysobjects so "
                                        "INNER JOIN sysusers su ON so.uid = su.uid WHERE so.id = ") +
                         id)),
              (QList<QStringList>{{"v", "dbo"}}));
    EXPECT_TRUE(rows(QStringLiteral("SELECT so.name AS [ObjectName], su.name AS [OwnerName] FROM sysobjects so INNER "
                                    "JOIN sysusers su ON so.uid = su.uid WHERE so.id = 42"))
                    .isEmpty());
}
