#include "ObjectOperationsFixture.h"
#include "core/model/KOVRAPermissions.h"

namespace {

class Permissions : public ObjectOperationsFixture
{
protected:
    void SetUp() override
    {
        ObjectOperationsFixture::SetUp();
        exec(QStringLiteral("CREATE PROCEDURE dbo.P AS SELECT 1 AS one"));
        exec(QStringLiteral("CREATE ROLE sales"));
        exec(QStringLiteral("CREATE USER ben WITHOUT LOGIN"));
    }
    std::shared_ptr<KOVRAPermissions> read(const QString &name, qint16 mode, bool quick, qint32 show = 0)
    {
        return KOVRAPermissions::ReadFor(m_sql, idOf(name), mode, quick, show);
    }
    static QStringList names(const KOVRAPermissions &list)
    {
        QStringList out;
        for (const auto &p : list)
            out << p->Name();
        return out;
    }
    static QStringList lines(const QString &script) { return script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
    // "Grant", "Deny", "Grant_WGO" per action of a grantee, as sp_helprotect reports them.
    QStringList protectRows(const QString &object, const QString &grantee)
    {
        QStringList out;
        try {
            auto rs = m_sql->OpenRecordset(QStringLiteral("EXECUTE sp_helprotect N'%1', N'%2'").arg(object, grantee));
            for (; rs && !rs->IsEOF(); rs->MoveNext())
                out << rs->Value(QStringLiteral("ProtectType")).toString().trimmed() + QLatin1Char(' ') +
                           rs->Value(QStringLiteral("Action")).toString().trimmed();
        } catch (const KovraError &) {
            // no rows
        }
        return out;
    }
};

} // namespace

TEST_F(Permissions, QuickListHoldsOnlyGranteesWithRights)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO sales"));
    auto list = read(QStringLiteral("P"), 1, true);
    ASSERT_EQ(names(*list), QStringList{"sales"});
    const auto &sales = list->Item(QStringLiteral("SALES"));
    EXPECT_TRUE(sales->IsRole());
    EXPECT_FALSE(sales->IsOwner());
    EXPECT_EQ(sales->HasExecute(), 1);
    EXPECT_EQ(
        sales->HasSelect() + sales->HasInsert() + sales->HasUpdate() + sales->HasDelete() + sales->HasReferences(), 0);
    EXPECT_EQ(list->CreateScript(), QStringLiteral("GRANT EXECUTE ON [dbo].[P] TO [sales]\r\n"));
    EXPECT_THROW(list->Item(QStringLiteral("nobody")), KovraError);
}

TEST_F(Permissions, QuickListOfAnObjectWithoutRightsIsEmpty)
{
    auto list = read(QStringLiteral("P"), 1, true);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->CreateScript(), QString());
}

TEST_F(Permissions, FullListOffersPublicCreatedRolesAndEveryUserOnce)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO sales"));
    exec(QStringLiteral("EXECUTE sp_addrolemember N'sales', N'ben'"));
    auto list = read(QStringLiteral("P"), 1, false);
    const QStringList got = names(*list);
    for (const char *expected : {"public", "sales", "ben", "dbo"})
        EXPECT_TRUE(got.contains(QLatin1String(expected))) << expected;
    EXPECT_FALSE(got.contains(QStringLiteral("db_owner"))) << "fixed roles hold no object rights";
    EXPECT_EQ(got.count(QStringLiteral("ben")), 1) << "one record per user, whatever its roles";
    EXPECT_TRUE(list->Item(QStringLiteral("dbo"))->IsOwner());
    EXPECT_TRUE(list->Item(QStringLiteral("public"))->IsRole());
    EXPECT_FALSE(list->Item(QStringLiteral("ben"))->IsRole());

    const QStringList script = lines(list->CreateScript());
    EXPECT_TRUE(script.contains(QStringLiteral("GRANT EXECUTE ON [dbo].[P] TO [sales]")));
    EXPECT_TRUE(script.contains(QStringLiteral("REVOKE EXECUTE ON [dbo].[P] TO [public]")));
    EXPECT_TRUE(script.contains(QStringLiteral("REVOKE EXECUTE ON [dbo].[P] TO [ben]")));
    EXPECT_FALSE(list->CreateScript().contains(QStringLiteral("TO [dbo]"))) << "nothing for the owner";
    EXPECT_EQ(script.size(), got.size() - 1);
}

TEST_F(Permissions, FiltersTakeRolesOrUsers)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO sales"));
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO ben"));
    for (const auto &list : {read(QStringLiteral("P"), 1, false, 1), read(QStringLiteral("P"), 1, true, 1)})
        for (const auto &p : *list)
            EXPECT_TRUE(p->IsRole()) << p->Name().toStdString();
    for (const auto &list : {read(QStringLiteral("P"), 1, false, 2), read(QStringLiteral("P"), 1, true, 2)})
        for (const auto &p : *list)
            EXPECT_FALSE(p->IsRole()) << p->Name().toStdString();
    EXPECT_EQ(names(*read(QStringLiteral("P"), 1, true, 1)), QStringList{"sales"});
    EXPECT_EQ(names(*read(QStringLiteral("P"), 1, true, 2)), QStringList{"ben"});
}

TEST_F(Permissions, ViewRightsRoundTripThroughGrantDenyAndRevoke)
{
    exec(QStringLiteral("CREATE TABLE dbo.T (a int)"));
    exec(QStringLiteral("CREATE VIEW dbo.V AS SELECT a FROM dbo.T"));
    exec(QStringLiteral("DENY SELECT ON dbo.V TO ben"));
    exec(QStringLiteral("GRANT UPDATE ON dbo.V TO ben"));
    auto list = read(QStringLiteral("V"), 0, false);
    const auto ben = list->Item(QStringLiteral("ben"));
    EXPECT_EQ(ben->HasSelect(), 2);
    EXPECT_EQ(ben->HasUpdate(), 1);
    EXPECT_EQ(ben->HasInsert(), 0);
    QStringList benLines;
    for (const QString &line : lines(list->CreateScript()))
        if (line.endsWith(QStringLiteral("TO [ben]")))
            benLines << line.section(QLatin1Char(' '), 0, 1);
    EXPECT_EQ(benLines,
              (QStringList{"DENY SELECT", "REVOKE INSERT", "GRANT UPDATE", "REVOKE DELETE", "REVOKE REFERENCES"}));

    ben->SetHasSelect(1);
    ben->SetHasUpdate(0);
    ben->SetHasDelete(2);
    list->Item(QStringLiteral("sales"))->SetHasInsert(1);
    ASSERT_TRUE(list->Save());
    auto again = read(QStringLiteral("V"), 0, true);
    EXPECT_EQ(names(*again), (QStringList{"ben", "sales"}));
    const auto ben2 = again->Item(QStringLiteral("ben"));
    EXPECT_EQ((QList<qint32>{ben2->HasSelect(), ben2->HasInsert(), ben2->HasUpdate(), ben2->HasDelete(),
                             ben2->HasReferences()}),
              (QList<qint32>{1, 0, 0, 2, 0}));
    EXPECT_EQ(again->Item(QStringLiteral("sales"))->HasInsert(), 1);
}

TEST_F(Permissions, GrantWithGrantOptionIsAGrantAndSurvivesSaving)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO ben WITH GRANT OPTION"));
    auto list = read(QStringLiteral("P"), 1, true);
    const auto ben = list->Item(QStringLiteral("ben"));
    EXPECT_EQ(ben->HasExecute(), 1);
    EXPECT_TRUE(ben->HasGrantOption(KOVRAPermission::Execute));
    ASSERT_TRUE(list->Save());
    EXPECT_EQ(protectRows(QStringLiteral("[dbo].[P]"), QStringLiteral("ben")), QStringList{"Grant_WGO Execute"});

    ben->SetHasExecute(0);
    ASSERT_TRUE(list->Save());
    EXPECT_EQ(protectRows(QStringLiteral("[dbo].[P]"), QStringLiteral("ben")), QStringList());
}

TEST_F(Permissions, SaveOfAnUnknownObjectDoesNothing)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO ben"));
    auto list = read(QStringLiteral("P"), 1, true);
    list->Item(QStringLiteral("ben"))->SetHasExecute(2);
    for (const char *id : {"999999", "1; DROP PROCEDURE dbo.P", ""}) {
        list->SetDatabaseID(QLatin1String(id));
        EXPECT_FALSE(list->Save()) << id;
        EXPECT_EQ(list->CreateScript(), QString()) << id;
    }
    EXPECT_EQ(protectRows(QStringLiteral("[dbo].[P]"), QStringLiteral("ben")), QStringList{"Grant Execute"});
}

TEST_F(Permissions, GranteeNameWithApostropheAndBracket)
{
    exec(QStringLiteral("CREATE USER [o'brien] WITHOUT LOGIN"));
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO [o'brien]"));
    auto list = read(QStringLiteral("P"), 1, false);
    EXPECT_EQ(list->Item(QStringLiteral("o'brien"))->HasExecute(), 1);
    EXPECT_EQ(KOVRAPermissions::BuildStatement(KOVRAPermission::Execute, 1, QStringLiteral("[dbo].[P]"),
                                               QStringLiteral("a]b")),
              QStringLiteral("GRANT EXECUTE ON [dbo].[P] TO [a]]b]"));
}

TEST_F(Permissions, AFailurePartWayNamesTheStatementAndKeepsWhatRanBefore)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO sales"));
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO ben"));
    auto list = read(QStringLiteral("P"), 1, true);
    ASSERT_EQ(names(*list), (QStringList{"ben", "sales"}));
    list->Item(QStringLiteral("ben"))->SetHasExecute(2);
    list->Item(QStringLiteral("sales"))->SetName(QStringLiteral("ghost"));
    try {
        list->Save();
        ADD_FAILURE() << "the save went through";
    } catch (const KovraError &e) {
        EXPECT_TRUE(e.description().contains(
            QStringLiteral("The statement that failed: GRANT EXECUTE ON [dbo].[P] TO [ghost]")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("already in effect: 1 of 2")));
    }
    EXPECT_EQ(protectRows(QStringLiteral("[dbo].[P]"), QStringLiteral("ben")), QStringList{"Deny Execute"});
}

TEST(PermissionRecord, StatesAndStatements)
{
    KOVRAPermission p;
    EXPECT_FALSE(p.HasAnyPermissionSet());
    p.SetHasReferences(3);
    EXPECT_TRUE(p.HasAnyPermissionSet());
    for (qint32 state : {3, 4, -1})
        EXPECT_EQ(KOVRAPermissions::BuildStatement(KOVRAPermission::Select, state, QStringLiteral("[dbo].[V]"),
                                                   QStringLiteral("ben")),
                  QString());
    EXPECT_EQ(KOVRAPermissions::BuildStatement(KOVRAPermission::Delete, 0, QStringLiteral("[dbo].[V]"),
                                               QStringLiteral("ben"), true),
              QStringLiteral("REVOKE DELETE ON [dbo].[V] TO [ben] CASCADE"));
}

namespace {

// One grantee's rows of sp_helprotect, applied in order, and the states they leave.
struct ProtectRowsCase
{
    const char *title;
    QList<QStringList> rows; // Action, ProtectType, Column
    qint32 select, update, references;
};

class ProtectRows : public ::testing::TestWithParam<ProtectRowsCase>
{
};

} // namespace

TEST_P(ProtectRows, SetTheStates)
{
    KOVRAPermission record;
    QSet<int> objectWide;
    for (const QStringList &row : GetParam().rows)
        KOVRAPermissions::ReadProtectRow(record, row[0], row[1], row[2], objectWide);
    EXPECT_EQ(record.HasSelect(), GetParam().select);
    EXPECT_EQ(record.HasUpdate(), GetParam().update);
    EXPECT_EQ(record.HasReferences(), GetParam().references);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProtectRows,
    ::testing::Values(
        ProtectRowsCase{"grant and deny", {{"Select", "Grant", "(All+New)"}, {" update ", " Deny ", "."}}, 1, 2, 0},
        ProtectRowsCase{"grant with grant option", {{"Select", "Grant_WGO", "(All+New)"}}, 1, 0, 0},
        ProtectRowsCase{"unknown action and type", {{"Alter", "Grant", "."}, {"References", "Whatever", "."}}, 0, 0, 0},
        ProtectRowsCase{"some columns only", {{"Select", "Grant", "a"}, {"Update", "Deny", "b"}}, 3, 3, 0},
        ProtectRowsCase{"object and a column", {{"Select", "Deny", "(All+New)"}, {"Select", "Grant", "a"}}, 2, 0, 0},
        ProtectRowsCase{"later row wins", {{"Update", "Grant", "."}, {"Update", "Deny", "."}}, 0, 2, 0}),
    [](const auto &info) {
        QString name = QLatin1String(info.param.title);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST_F(Permissions, TableNodesShowTheFiveTableRights)
{
    exec(QStringLiteral("CREATE TABLE dbo.T (a int)"));
    exec(QStringLiteral("GRANT SELECT ON dbo.T TO ben"));
    exec(QStringLiteral("DENY DELETE ON dbo.T TO ben"));
    const QString id = idOf(QStringLiteral("T"));
    reloaded(QStringLiteral("Tables"));
    QStringList nodes;
    for (const auto &grantee : m_db->GetItemInfo(QStringLiteral("Permission"), QStringLiteral("P") + id)) {
        nodes << grantee->Key() + QLatin1Char(' ') + grantee->Text();
        for (const auto &right : grantee->Children())
            nodes << right->Key() + QLatin1Char(' ') + right->Text() + QLatin1Char(' ') + right->ImageName();
    }
    EXPECT_EQ(nodes, (QStringList{QStringLiteral("P%1_value1 ben").arg(id),
                                  QStringLiteral("P%1_value1_1 SELECT PERMISSION:GRANT").arg(id),
                                  QStringLiteral("P%1_value1_2 DELETE PERMISSION:DENY").arg(id)}));
}
