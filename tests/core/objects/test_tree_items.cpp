#include "ObjectModelFixture.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATables.h"
#include "core/objects/KOVRATriggers.h"
#include "core/objects/KOVRAViews.h"
#include "platform/base/KovraError.h"
#include "support/QtPrinters.h"

using TreeItems = ObjectModelFixture;

TEST_F(TreeItems, FullListingReloadsThenAddsNodesWithTheirEvents)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    exec(QStringLiteral("CREATE PROCEDURE dbo.P2 AS SELECT 2"));
    const KOVRADBTItems nodes = m_db->GetItemInfo(QStringLiteral("StoredProcedures"));
    EXPECT_EQ(m_events.events, (QStringList{"R StoredProcedures 0/4", "R StoredProcedures 2/4",
                                            "R StoredProcedures 4/4", "C StoredProcedures", "A StoredProcedures 0/2",
                                            "A StoredProcedures 1/2", "A StoredProcedures 2/2", "C StoredProcedures"}));
    EXPECT_EQ(texts(nodes), (QStringList{"P1", "P2"}));
    for (const auto &node : nodes) {
        EXPECT_EQ(node->Tag(), QStringLiteral("StoredProcedure"));
        EXPECT_EQ(node->ImageName(), QStringLiteral("STOREDPROCEDURE:VSSBROKEN"));
        ASSERT_EQ(node->Children().Count(), 1);
        const auto child = node->Children().FirstChild();
        EXPECT_EQ(child->Key(), node->Key() + QStringLiteral("_tmp"));
        EXPECT_EQ(child->Text(), QString());
        EXPECT_EQ(child->Tag(), QStringLiteral("temp"));
    }
}

TEST_F(TreeItems, CancelAtAnyAddingEventGivesAnEmptyList)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1"));
    exec(QStringLiteral("CREATE PROCEDURE dbo.P2 AS SELECT 2"));
    for (const char *at :
         {"A StoredProcedures 0/2", "A StoredProcedures 1/2", "A StoredProcedures 2/2", "R StoredProcedures 2/4"}) {
        m_events.events.clear();
        m_events.cancelAt = QLatin1String(at);
        EXPECT_EQ(m_db->GetItemInfo(QStringLiteral("StoredProcedures")).Count(), 0) << at;
        EXPECT_EQ(m_events.events.last(), QLatin1String(at)) << "no CompletedCurrentStatus after a cancel";
    }
}

TEST_F(TreeItems, ViewCheckedOutByAnotherUserShowsItsStateAndHolder)
{
    exec(QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    exec(QStringLiteral("CREATE VIEW dbo.V2 AS SELECT 2 AS two"));
    const QString v1 = idOf(QStringLiteral("V1"));
    const QString v2 = idOf(QStringLiteral("V2"));
    addItem(v1 + QStringLiteral(".vw"), QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    addItem(v2 + QStringLiteral(".vw"), QStringLiteral("CREATE VIEW dbo.V2 AS SELECT 2 AS two"));
    benChecksOut(v2 + QStringLiteral(".vw"));

    m_db->SetShowOwnerNameInName(false);
    KOVRADBTItems nodes = m_db->GetItemInfo(QStringLiteral("Views"));
    EXPECT_EQ(texts(nodes), (QStringList{"V1", "V2 (Checked out by Ben)"}));
    EXPECT_EQ(nodes.Item(QStringLiteral("I") + v1)->ImageName(), QStringLiteral("VIEW:CHECKEDIN"));
    EXPECT_EQ(nodes.Item(QStringLiteral("I") + v2)->ImageName(), QStringLiteral("VIEW:CHECKEDINOUT"));
    m_db->SetShowOwnerNameInName(true);
    nodes = m_db->GetItemInfo(QStringLiteral("Views"));
    EXPECT_EQ(texts(nodes), (QStringList{"dbo.V1", "dbo.V2 (Checked out by Ben)"}));

    const KOVRADBTItems lines = m_db->GetItemInfo(QStringLiteral("View"), QStringLiteral("I") + v2);
    ASSERT_TRUE(lines.Contains(QStringLiteral("CHECKEDOUT") + v2));
    EXPECT_EQ(lines.Item(QStringLiteral("CHECKEDOUT") + v2)->Text(), QStringLiteral("Checked out by Ben"));
    EXPECT_EQ(lines.Item(QStringLiteral("CHECKEDOUT") + v2)->ImageName(), QStringLiteral("CHECKEDOUTBY"));
    EXPECT_TRUE(lines.Contains(QStringLiteral("P") + v2));
    EXPECT_FALSE(lines.Contains(QStringLiteral("NOTINVSS") + v2));

    const KOVRAContextMenu menu = m_db->GetContextMenu(QStringLiteral("View"), QStringLiteral("I") + v2);
    EXPECT_EQ(menu.DisplayName, QStringLiteral("V2"));
    EXPECT_TRUE(menu.Edit && menu.Rename && menu.Delete && menu.EditPermissions && menu.GetLatestVersion);
    EXPECT_FALSE(menu.CheckOut || menu.CheckIn || menu.UndoCheckout || menu.AddToVSS || menu.AddToSQL);
}

// The catalogue counts nchar/nvarchar lengths in bytes and (max) as -1; the type line shows the
// length as it was declared.
TEST_F(TreeItems, TypeLinesShowTheDeclaredLength)
{
    exec(QStringLiteral("CREATE TABLE dbo.People (a nvarchar(100), b nchar(3) NOT NULL, c varchar(20), d char(7), "
                        "e nvarchar(max), f varchar(max), g numeric(9, 3), h int, i varbinary(16))"));
    exec(QStringLiteral("CREATE PROCEDURE dbo.usp_AddPerson @Name nvarchar(100), @Code nchar(1), @Note nvarchar(max), "
                        "@Tag varchar(max), @Id int AS SELECT 1"));
    const struct
    {
        const char *object;
        const char *folder;
        const char *kind;
        QStringList types;
    } cases[] = {
        {"People", "Tables", "Table",
         {"nvarchar(100)", "nchar(3)", "varchar(20)", "char(7)", "nvarchar(max)", "varchar(max)", "numeric(9, 3)",
          "int", "varbinary"}},
        {"usp_AddPerson", "StoredProcedures", "StoredProcedure",
         {"nvarchar(100)", "nchar(1)", "nvarchar(max)", "varchar(max)", "int"}},
    };
    for (const auto &c : cases) {
        const QString id = idOf(QLatin1String(c.object));
        m_db->GetItemInfo(QLatin1String(c.folder));
        QStringList types;
        for (const auto &line : m_db->GetItemInfo(QLatin1String(c.kind), QStringLiteral("I") + id)) {
            if (line->Key().startsWith(QStringLiteral("F")))
                types << line->Children().FirstChild()->Text();
        }
        EXPECT_EQ(types, c.types) << c.object;
    }
}

TEST_F(TreeItems, TablesTriggersFolderListsItsTriggersWithTheirStatements)
{
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int NOT NULL, amount decimal(18, 2) NULL, note nvarchar(50))"));
    exec(QStringLiteral("CREATE TABLE dbo.Items (id int)"));
    exec(QStringLiteral("CREATE TRIGGER dbo.trgA ON dbo.Orders FOR INSERT, UPDATE AS SELECT 1"));
    exec(QStringLiteral("CREATE TRIGGER dbo.trgB ON dbo.Orders FOR DELETE AS SELECT 1"));
    exec(QStringLiteral("CREATE TRIGGER dbo.trgC ON dbo.Items FOR INSERT AS SELECT 1"));
    const QString orders = idOf(QStringLiteral("Orders"));
    const QString trgA = idOf(QStringLiteral("trgA"));
    const QString trgB = idOf(QStringLiteral("trgB"));

    const KOVRADBTItems tables = m_db->GetItemInfo(QStringLiteral("Tables"));
    EXPECT_EQ(texts(tables), (QStringList{"Items", "Orders"}));
    EXPECT_EQ(tables.Item(QStringLiteral("I") + orders)->ImageName(), QStringLiteral("TABLE"));
    EXPECT_EQ(tables.Item(QStringLiteral("I") + orders)->Tag(), QStringLiteral("Table"));

    const KOVRADBTItems lines = m_db->GetItemInfo(QStringLiteral("Table"), QStringLiteral("I") + orders);
    const QString folderKey = QStringLiteral("T") + orders;
    EXPECT_EQ(keys(lines), (QStringList{"F" + orders + "_field_1", "F" + orders + "_field_2", "F" + orders + "_field_3",
                                        "P" + orders, folderKey}));
    const auto amount = lines.Item(QStringLiteral("F") + orders + QStringLiteral("_field_2"));
    EXPECT_EQ(amount->Text(), QStringLiteral("amount"));
    EXPECT_EQ(texts(amount->Children()), (QStringList{"decimal(18, 2)", "Nullable"}));
    EXPECT_EQ(texts(lines.Item(QStringLiteral("F") + orders + QStringLiteral("_field_3"))->Children()).value(0),
              QStringLiteral("nvarchar(50)"));
    const auto folder = lines.Item(folderKey);
    EXPECT_EQ(folder->Text(), QStringLiteral("Triggers"));
    EXPECT_EQ(folder->Tag(), QStringLiteral("Triggers"));
    EXPECT_EQ(folder->ImageName(), QStringLiteral("TRIGGERS"));
    EXPECT_EQ(keys(folder->Children()), QStringList{folderKey + QStringLiteral("_tmp")});

    m_events.events.clear();
    const KOVRADBTItems triggers = m_db->GetItemInfo(QStringLiteral("Triggers"), folderKey);
    EXPECT_EQ(keys(triggers), (QStringList{"I" + trgA, "I" + trgB}));
    EXPECT_TRUE(m_events.events.contains(QStringLiteral("A Triggers 3/3"))) << "progress runs over all triggers";

    const KOVRADBTItems statementsA = m_db->GetItemInfo(QStringLiteral("Trigger"), QStringLiteral("I") + trgA);
    EXPECT_EQ(keys(statementsA), (QStringList{"INSERT" + trgA, "UPDATE" + trgA}));
    EXPECT_EQ(statementsA.Item(QStringLiteral("UPDATE") + trgA)->ImageName(), QStringLiteral("TRIGGER:UPDATE"));
    const KOVRADBTItems statementsB = m_db->GetItemInfo(QStringLiteral("Trigger"), QStringLiteral("I") + trgB);
    EXPECT_EQ(texts(statementsB), QStringList{"DELETE"});
    EXPECT_EQ(m_db->Triggers()->Item(trgA)->GetFields().Count(), 0);

    QString name, owner;
    EXPECT_TRUE(m_db->GetTableName(QString(), folderKey, name, owner));
    EXPECT_EQ(name, QStringLiteral("Orders"));
    EXPECT_EQ(owner, QStringLiteral("dbo"));
    EXPECT_FALSE(m_db->GetTableName(QString(), QStringLiteral("I") + trgA, name, owner));
    EXPECT_EQ(name, QString());
    EXPECT_EQ(owner, QString());
}

TEST_F(TreeItems, TriggerStatementsShowTheOwnerLineFirstUnlessOnlyFields)
{
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    exec(QStringLiteral("CREATE TRIGGER dbo.trgA ON dbo.Orders FOR INSERT AS SELECT 1"));
    const QString trgA = idOf(QStringLiteral("trgA"));
    bool cancel = false;
    m_db->Triggers()->RefreshList(cancel);
    const auto trigger = m_db->Triggers()->Item(trgA);
    EXPECT_EQ(keys(trigger->GetItemInfo({.bDisplayOwner = true})), (QStringList{"OWNER" + trgA, "INSERT" + trgA}));
    EXPECT_EQ(keys(trigger->GetItemInfo({.bDisplayOwner = true, .bOnlyFields = true})), QStringList{"INSERT" + trgA});
    EXPECT_EQ(trigger->ParentTableDBID(), idOf(QStringLiteral("Orders")));
}

TEST_F(TreeItems, DeletedItemsAreListedWithTheirTextsNames)
{
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    addItem(QStringLiteral("123.trg"), QStringLiteral("CREATE TRIGGER sales.trgA ON Orders FOR INSERT AS SELECT 1"));
    addItem(QStringLiteral("124.trg"), QStringLiteral("-- no definition"));
    addItem(QStringLiteral("dbo.trgOld.trg"), QStringLiteral("CREATE TRIGGER trgOld ON Orders FOR INSERT AS SELECT 1"));
    for (const char *name : {"123.trg", "124.trg", "dbo.trgOld.trg"})
        ASSERT_NO_THROW(m_vss->RemoveItem(QLatin1String(name)));
    m_db->SetShowOwnerNameInName(true);
    OperationNotices notices;
    const auto lists = m_db->GetObjectsForUndeleteing(QStringLiteral("Triggers"), notices);
    ASSERT_EQ(lists.size(), 2);
    ASSERT_TRUE(lists[1]);
    EXPECT_EQ(keys(*lists[1]), (QStringList{"I123", "I124"}));
    EXPECT_EQ(texts(*lists[1]), (QStringList{"sales.trgA on Orders", "124"}));
    EXPECT_EQ(m_db->Triggers()->Count(true), 2);
    EXPECT_EQ(m_db->Triggers()->Item(QStringLiteral("I123"), true)->Name(), QStringLiteral("trgA"));
    EXPECT_EQ(m_db->GetObjectsForUndeleteing(QStringLiteral("Tables"), notices).size(), 1);
    EXPECT_EQ(m_db->GetObjectsForUndeleteing(QString(), notices).size(), 5);
    // A text without a definition is read, not refused: the store had nothing to tell.
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(TreeItems, DeletedListingIsRebuiltEachTimeAndStopsOnCancel)
{
    for (const char *name : {"501.vw", "502.vw"}) {
        addItem(QLatin1String(name),
                QStringLiteral("CREATE VIEW dbo.V%1 AS SELECT 1 AS one").arg(QLatin1String(name).left(3)));
        ASSERT_NO_THROW(m_vss->RemoveItem(QLatin1String(name)));
    }
    const auto views = m_db->Views();
    ASSERT_TRUE(views->GetDeletedItems());
    EXPECT_EQ(views->Count(true), 2);
    EXPECT_EQ(views->Count(), 0) << "the main list is not touched";

    m_events.events.clear();
    m_events.cancelAt = QStringLiteral("R Views 1/2");
    EXPECT_EQ(views->GetDeletedItems(), nullptr);
    EXPECT_EQ(m_events.events, (QStringList{"R Views 0/2", "R Views 1/2"}));
    EXPECT_EQ(views->Count(true), 1) << "the objects built before the cancel stay";

    // The undelete creates the view again; the object leaves the deleted list.
    EXPECT_TRUE(m_db->UnDeleteItem(QStringLiteral("View"), QStringLiteral("I501")));
    EXPECT_FALSE(idOf(QStringLiteral("V501")).isEmpty());
    EXPECT_EQ(views->Count(true), 0);
    EXPECT_THROW(views->UnDeleteObject(QStringLiteral("I501")), KovraError) << "no longer listed";
}

TEST_F(TreeItems, NewObjectsComeFromTheirKindsCollection)
{
    const auto made = std::dynamic_pointer_cast<KOVRAView>(m_db->NewItemOfType(QStringLiteral("View")));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsNew());
    EXPECT_EQ(made->DBID(), QString());
    EXPECT_EQ(made->ParentCollection(), m_db->Views().get());
    EXPECT_TRUE(workingFileOf(*made).startsWith(m_vss->GeneralWorkingFolder() + QStringLiteral("View_")));
    EXPECT_TRUE(workingFileOf(*made).endsWith(QStringLiteral(".vw")));
    EXPECT_EQ(m_db->Views()->Count(), 0);
}
