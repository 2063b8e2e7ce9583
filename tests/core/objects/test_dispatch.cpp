#include "ObjectModelFixture.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATables.h"
#include "core/objects/KOVRATriggers.h"
#include "core/objects/KOVRAViews.h"
#include "platform/base/KovraError.h"
#include "support/QtPrinters.h"

using Dispatch = ObjectModelFixture;

TEST_F(Dispatch, StartGivesTheRootsWithFunctionsWhenTheServerAcceptsThem)
{
    const KOVRADBTItems roots = m_db->GetItemInfo(QStringLiteral("Start"));
    EXPECT_EQ(keys(roots), (QStringList{"StoredProcedures", "Tables", "UserDefinedFunctions", "Views"}));
    EXPECT_EQ(texts(roots), (QStringList{"Stored Procedures", "Tables", "User Defined Functions", "Views"}));
    for (const auto &root : roots) {
        EXPECT_EQ(root->Tag(), root->Key());
        EXPECT_EQ(root->ImageName(), root->Key().toUpper());
        ASSERT_EQ(root->Children().Count(), 1);
        EXPECT_EQ(root->Children().FirstChild()->Key(), root->Key() + QStringLiteral("_tmp"));
        EXPECT_EQ(root->Children().FirstChild()->Tag(), QStringLiteral("temp"));
    }
}

TEST_F(Dispatch, StartLeavesFunctionsOutWhenTheServerRefusesThem)
{
    // The probe's own function already exists, so the server refuses to create it.
    exec(QStringLiteral("CREATE FUNCTION udfCheck_SQL_SERVER_VERSION () RETURNS INT AS BEGIN RETURN 1 END"));
    EXPECT_EQ(keys(m_db->GetItemInfo(QStringLiteral("Start"))), (QStringList{"StoredProcedures", "Tables", "Views"}));
    EXPECT_EQ(keys(m_db->AvailableEditableObjects()), (QStringList{"StoredProcedures", "Views", "Triggers"}));
    EXPECT_EQ(keys(m_db->GetItemsForNewMenu()),
              (QStringList{"StoredProcedure", "UserDefinedFunction", "View", "Trigger"}));
    EXPECT_EQ(keys(m_db->GetItemsForSyncronisation()),
              (QStringList{"StoredProcedures", "UserDefinedFunctions", "Views", "Triggers"}));
    const auto other = m_db->SetupAvailableEditableObjectsForAnotherDB(m_sql);
    ASSERT_EQ(other.size(), 4);
    EXPECT_EQ(other[0], nullptr);
    QStringList types;
    for (int i = 1; i < other.size(); ++i) {
        types << other[i]->ObjectType();
        EXPECT_TRUE(other[i]->CheckSQLOnly());
        EXPECT_EQ(other[i]->ActiveVSSConnection(), nullptr);
    }
    EXPECT_EQ(types, (QStringList{"StoredProcedures", "Triggers", "Views"}));
}

TEST_F(Dispatch, SecondSetReportsLikeTheFirst)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    const auto other = m_db->SetupAvailableEditableObjectsForAnotherDB(m_sql);
    bool cancel = false;
    other[1]->RefreshList(cancel);
    EXPECT_EQ(m_events.events, (QStringList{"R StoredProcedures 0/2", "R StoredProcedures 2/2", "C StoredProcedures"}));
    EXPECT_EQ(other[1]->Count(), 1);
}

TEST_F(Dispatch, NeutralAnswersForTagsNoCollectionClaims)
{
    for (const char *tag : {"temp", "", "Nothing", "storedprocedures"})
        EXPECT_EQ(m_db->GetItemInfo(QLatin1String(tag), QStringLiteral("I1")).Count(), 0) << tag;
    const KOVRAContextMenu menu = m_db->GetContextMenu(QStringLiteral("Permission"), QStringLiteral("P1"));
    EXPECT_EQ(menu.DisplayName, QString());
    EXPECT_FALSE(menu.Edit || menu.EditPermissions || menu.GetLatestVersion);
    EXPECT_EQ(m_db->GetObject(QStringLiteral("Views"), QStringLiteral("I1")), nullptr);
    EXPECT_FALSE(m_db->CanOpenObject(QStringLiteral("StoredProcedures"), QStringLiteral("I1")));
    OperationNotices notices;
    EXPECT_EQ(m_db->RefreshItem(QStringLiteral("Nothing"), QStringLiteral("I1"), notices), nullptr);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(m_db->GetObjectSubDisplayName(QStringLiteral("View")), QStringLiteral("View"));
}

TEST_F(Dispatch, RefreshOfRootsAndFoldersDoesNotReload)
{
    OperationNotices notices;
    auto folder = m_db->RefreshItem(QStringLiteral("Triggers"), QStringLiteral("T12"), notices);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Key(), QStringLiteral("T12"));
    EXPECT_EQ(folder->Tag(), QStringLiteral("Triggers"));
    EXPECT_EQ(folder->ImageName(), QStringLiteral("TRIGGERS"));
    auto root = m_db->RefreshItem(QStringLiteral("Views"), QStringLiteral("anything"), notices);
    EXPECT_EQ(root->Key(), QStringLiteral("Views"));
    EXPECT_EQ(root->Text(), QStringLiteral("Views"));
    EXPECT_TRUE(m_events.events.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(Dispatch, RefreshOfAnObjectMissingOnOneSideDropsItFromItsCollection)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    const QString id = idOf(QStringLiteral("P1"));
    m_db->GetObjectObjects(QStringLiteral("StoredProcedures"));
    ASSERT_TRUE(m_db->CanOpenObject(QStringLiteral("StoredProcedure"), QStringLiteral("I") + id));
    EXPECT_EQ(m_db->GetObjectType(QStringLiteral("I") + id), QStringLiteral("StoredProcedure"));
    OperationNotices notices;
    const auto node = m_db->RefreshItem(QStringLiteral("StoredProcedure"), QStringLiteral("I") + id, notices);
    ASSERT_TRUE(node);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(node->RemoveItem()) << "not in the store";
    EXPECT_EQ(node->Key(), QStringLiteral("I") + id);
    EXPECT_FALSE(m_db->CanOpenObject(QStringLiteral("StoredProcedure"), QStringLiteral("I") + id));
    EXPECT_THROW(m_db->GetObject(QStringLiteral("StoredProcedure"), QStringLiteral("I") + id), KovraError);
}

TEST_F(Dispatch, RefreshOfARecreatedTableRekeysIt)
{
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    const QString oldId = idOf(QStringLiteral("Orders"));
    m_db->GetObjectObjects(QStringLiteral("Tables"));
    exec(QStringLiteral("DROP TABLE dbo.Orders"));
    exec(QStringLiteral("CREATE TABLE dbo.Filler (id int)"));
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    const QString newId = idOf(QStringLiteral("Orders"));
    OperationNotices notices;
    const auto node = m_db->RefreshItem(QStringLiteral("Table"), QStringLiteral("I") + oldId, notices);
    EXPECT_EQ(node->KeyChanged(), oldId);
    EXPECT_EQ(node->Key(), QStringLiteral("I") + newId);
    EXPECT_FALSE(node->RemoveItem());
    EXPECT_TRUE(m_db->Tables()->IsTable(newId));
    EXPECT_FALSE(m_db->Tables()->IsTable(oldId));
    exec(QStringLiteral("DROP TABLE dbo.Orders"));
    const auto gone = m_db->RefreshItem(QStringLiteral("Table"), QStringLiteral("T") + newId, notices);
    EXPECT_TRUE(gone->RemoveItem());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(m_db->Tables()->Count(), 0);
}

TEST_F(Dispatch, ObjectFieldsByIdOrTreeKey)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 @a int, @b varchar(20) AS SELECT @a"));
    const QString id = idOf(QStringLiteral("P1"));
    m_db->GetObjectObjects(QStringLiteral("StoredProcedures"));
    QStringList byId;
    for (const auto &f : m_db->GetObjectFields(id))
        byId << f->Name();
    QStringList byKey;
    for (const auto &f : m_db->GetObjectFields(QStringLiteral("I") + id))
        byKey << f->Name();
    EXPECT_EQ(byId, (QStringList{"@a", "@b"}));
    EXPECT_EQ(byKey, byId);
    EXPECT_EQ(m_db->GetObjectFields(QStringLiteral("I999999")).Count(), 0);
}

TEST_F(Dispatch, MakingAProjectCurrentRebuildsTheCollections)
{
    const auto before = m_db->StoredProcedures();
    m_db->SetProject(m_project);
    EXPECT_NE(m_db->StoredProcedures(), before);
    bool cancel = false;
    before->RefreshList(cancel);
    EXPECT_TRUE(m_events.events.isEmpty()) << "the replaced collection is no longer heard";
    m_db->StoredProcedures()->RefreshList(cancel);
    EXPECT_FALSE(m_events.events.isEmpty());
}

TEST_F(Dispatch, RenameAndDeleteGoThroughTheKindsCollection)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    const QString key = QStringLiteral("I") + idOf(QStringLiteral("P1"));
    m_db->GetObjectObjects(QStringLiteral("StoredProcedures"));
    ASSERT_TRUE(m_db->StoredProcedures()->Item(key)->SyncAdd(SyncLocation::VersionStore));
    ASSERT_TRUE(m_db->RenameItem(QStringLiteral("StoredProcedure"), key, QStringLiteral("P2")));
    const QString renamed = QStringLiteral("I") + idOf(QStringLiteral("P2"));
    EXPECT_EQ(idOf(QStringLiteral("P1")), QString());
    EXPECT_FALSE(m_db->CanOpenObject(QStringLiteral("StoredProcedure"), key));
    EXPECT_TRUE(m_db->CanOpenObject(QStringLiteral("StoredProcedure"), renamed)) << "re-keyed under the new id";
    EXPECT_EQ(m_db->GetItemInfo(QStringLiteral("Permission"), renamed).Count(), 0) << "nobody holds a right";
    ASSERT_TRUE(m_db->DeleteItem(QStringLiteral("StoredProcedure"), renamed));
    EXPECT_EQ(m_db->StoredProcedures()->Count(), 0);
    EXPECT_EQ(idOf(QStringLiteral("P2")), QString());
    EXPECT_THROW(m_db->NewItemOfType(QStringLiteral("Table")), KovraError);
    EXPECT_EQ(m_db->NewItemOfType(QStringLiteral("Nothing")), nullptr);
}

namespace {

// Grantees in list order: who, role?, kind's right set, then values (0 none, 1 grant, 2 deny).
struct PermissionCase
{
    const char *title;
    QList<KOVRAGranteeRights> grantees;
    QStringList expected; // "key text image" per node, children indented by ">"
};

class PermissionNodes : public ::testing::TestWithParam<PermissionCase>
{
};

} // namespace

static QStringList flatten(const KOVRADBTItems &items, const QString &indent = QString())
{
    QStringList out;
    for (const auto &i : items) {
        out << indent + i->Key() + QLatin1Char(' ') + i->Text() + QLatin1Char(' ') + i->ImageName();
        out << flatten(i->Children(), indent + QLatin1Char('>'));
    }
    return out;
}

TEST_P(PermissionNodes, NumberGranteesWithRightsAndRightsAcrossGrantees)
{
    EXPECT_EQ(flatten(KOVRADatabase::BuildPermissionItems(QStringLiteral("7"), GetParam().grantees)),
              GetParam().expected);
}

static KOVRAGranteeRights executeRight(const char *name, qint16 execute, bool role = false)
{
    KOVRAGranteeRights g;
    g.Name = QLatin1String(name);
    g.IsRole = role;
    g.HasExecuteOnly = true;
    g.Execute = execute;
    return g;
}

static KOVRAGranteeRights table(const char *name, qint16 select, qint16 update, qint16 references)
{
    KOVRAGranteeRights g;
    g.Name = QLatin1String(name);
    g.Select = select;
    g.Update = update;
    g.References = references;
    return g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionNodes,
    ::testing::Values(PermissionCase{"procedure",
                                     {executeRight("A", 0), executeRight("B", 1), executeRight("C", 2, true)},
                                     {"P7_value1 B PERMISSION:USER", ">P7_value1_1 EXECUTE PERMISSION:GRANT",
                                      "P7_value2 C PERMISSION:ROLE", ">P7_value2_2 EXECUTE PERMISSION:DENY"}},
                      PermissionCase{"table",
                                     {table("public", 1, 2, 0), table("ann", 0, 0, 1)},
                                     {"P7_value1 public PERMISSION:USER", ">P7_value1_1 SELECT PERMISSION:GRANT",
                                      ">P7_value1_2 UPDATE PERMISSION:DENY", "P7_value2 ann PERMISSION:USER",
                                      ">P7_value2_3 REFERENCES PERMISSION:GRANT"}},
                      PermissionCase{"nobody", {executeRight("A", 0)}, {}}),
    [](const auto &info) { return std::string(info.param.title); });

TEST_F(Dispatch, GranteeNodesOfTheEmbeddedServer)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    exec(QStringLiteral("CREATE ROLE sales"));
    exec(QStringLiteral("CREATE USER ben WITHOUT LOGIN"));
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P1 TO sales"));
    exec(QStringLiteral("DENY EXECUTE ON dbo.P1 TO ben"));
    const QString id = idOf(QStringLiteral("P1"));
    m_db->GetObjectObjects(QStringLiteral("StoredProcedures"));
    QStringList expected{QStringLiteral("P%1_value1 ben PERMISSION:USER").arg(id),
                         QStringLiteral(">P%1_value1_1 EXECUTE PERMISSION:DENY").arg(id),
                         QStringLiteral("P%1_value2 sales PERMISSION:ROLE").arg(id),
                         QStringLiteral(">P%1_value2_2 EXECUTE PERMISSION:GRANT").arg(id)};
    EXPECT_EQ(flatten(m_db->GetItemInfo(QStringLiteral("Permission"), QStringLiteral("I") + id)), expected);
    m_db->SetShowPermissionsInDBT(1);
    EXPECT_EQ(flatten(m_db->GetItemInfo(QStringLiteral("Permission"), QStringLiteral("I") + id)),
              (QStringList{QStringLiteral("P%1_value1 sales PERMISSION:ROLE").arg(id),
                           QStringLiteral(">P%1_value1_1 EXECUTE PERMISSION:GRANT").arg(id)}))
        << "roles only";
}
