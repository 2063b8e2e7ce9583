#include "ObjectModelFixture.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATriggers.h"
#include "core/objects/KOVRAUserDefinedFunctions.h"
#include "core/objects/KOVRAViews.h"
#include "support/QtPrinters.h"

using Reconciliation = ObjectModelFixture;

namespace {

QString procText(const QString &name)
{
    return QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 1").arg(name);
}

} // namespace

TEST_F(Reconciliation, ReloadReportsTwoStepsPerRowAndOnePerItem)
{
    for (const char *p : {"P1", "P2", "P3"})
        exec(procText(QLatin1String(p)));
    addItem(idOf(QStringLiteral("P1")) + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    addItem(idOf(QStringLiteral("P2")) + QStringLiteral(".sp"), procText(QStringLiteral("P2")));

    reloaded(QStringLiteral("StoredProcedures"));

    EXPECT_EQ(m_events.events, (QStringList{"R StoredProcedures 0/8", "R StoredProcedures 2/8",
                                            "R StoredProcedures 4/8", "R StoredProcedures 6/8",
                                            "R StoredProcedures 7/8", "R StoredProcedures 8/8", "C StoredProcedures"}));
    const auto sps = m_db->StoredProcedures();
    ASSERT_EQ(sps->Count(), 3);
    EXPECT_TRUE(sps->Item(idOf(QStringLiteral("P1")))->InVSS());
    EXPECT_FALSE(sps->Item(idOf(QStringLiteral("P3")))->InVSS());
    EXPECT_EQ(sps->Item(idOf(QStringLiteral("P3")))->Owner(), QStringLiteral("dbo"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(Reconciliation, EmptySidesReportOneEventAndComplete)
{
    reloaded(QStringLiteral("Views"));
    EXPECT_EQ(m_events.events, (QStringList{"R Views 0/0", "C Views"}));
    EXPECT_EQ(m_db->Views()->Count(), 0);
}

TEST_F(Reconciliation, ClosedConnectionLeavesTheListAlone)
{
    exec(procText(QStringLiteral("P1")));
    reloaded(QStringLiteral("StoredProcedures"));
    m_sql->CloseConnection();
    m_events.events.clear();
    bool cancel = true;
    m_db->StoredProcedures()->RefreshList(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(m_events.events.isEmpty());
    EXPECT_EQ(m_db->StoredProcedures()->Count(), 1);
}

TEST_F(Reconciliation, CancelAtTheFirstEventMarksEveryHeldObjectOnNeitherSide)
{
    exec(procText(QStringLiteral("P1")));
    addItem(idOf(QStringLiteral("P1")) + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    const auto sps = m_db->StoredProcedures();
    bool cancel = false;
    sps->RefreshList(cancel);
    ASSERT_TRUE(sps->Item(idOf(QStringLiteral("P1")))->InSQL());

    m_events.events.clear();
    m_events.cancelAt = QStringLiteral("R StoredProcedures 0/3");
    sps->RefreshList(cancel);
    EXPECT_TRUE(cancel) << "the listener's answer reaches the caller";
    EXPECT_EQ(m_events.events, QStringList{"R StoredProcedures 0/3"});
    const auto p1 = sps->Item(idOf(QStringLiteral("P1")));
    EXPECT_FALSE(p1->InSQL());
    EXPECT_FALSE(p1->InVSS());
}

TEST_F(Reconciliation, CheckSQLOnlyReadsTheServerAloneAndDropsStoreOnlyObjects)
{
    exec(procText(QStringLiteral("P1")));
    addItem(QStringLiteral("999.sp"), procText(QStringLiteral("Gone")));
    const auto sps = m_db->StoredProcedures();
    bool cancel = false;
    sps->RefreshList(cancel);
    ASSERT_EQ(sps->Count(), 2);
    sps->SetCheckSQLOnly(true);
    m_events.events.clear();
    sps->RefreshList(cancel);
    EXPECT_EQ(m_events.events, (QStringList{"R StoredProcedures 0/2", "R StoredProcedures 2/2", "C StoredProcedures"}));
    ASSERT_EQ(sps->Count(), 1);
    EXPECT_EQ(sps->Item(idOf(QStringLiteral("P1")))->Name(), QStringLiteral("P1"));
}

namespace {

// One kind of versioned object, for the tests that run on every kind.
struct KindCase
{
    const char *collectionType;
    const char *ext;
    const char *create; // %1 is the name
};

class OldStyleNames : public ObjectModelFixture, public ::testing::WithParamInterface<KindCase>
{
};

} // namespace

TEST_P(OldStyleNames, ItemsMoveToTheIdNamingWithTheirDescriptions)
{
    const KindCase k = GetParam();
    const QString ext = QLatin1String(k.ext);
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    exec(QString::fromLatin1(k.create).arg(QStringLiteral("Alpha")));
    exec(QString::fromLatin1(k.create).arg(QStringLiteral("Beta")));
    addItem(QStringLiteral("dbo.Alpha") + ext, QString::fromLatin1(k.create).arg(QStringLiteral("Alpha")));
    addItem(QStringLiteral("dbo.Alpha") + ext + QStringLiteral(".desc"), QStringLiteral("About Alpha"));
    addItem(QStringLiteral("Beta") + ext, QString::fromLatin1(k.create).arg(QStringLiteral("Beta")));
    addItem(QStringLiteral("dbo.Ghost") + ext, QString::fromLatin1(k.create).arg(QStringLiteral("Ghost")));

    const auto collection = reloaded(QLatin1String(k.collectionType));
    ASSERT_TRUE(collection);
    const QString alpha = idOf(QStringLiteral("Alpha"));
    const QString beta = idOf(QStringLiteral("Beta"));
    EXPECT_TRUE(storeHas(alpha + ext));
    EXPECT_TRUE(storeHas(alpha + ext + QStringLiteral(".desc")));
    EXPECT_FALSE(storeHas(QStringLiteral("dbo.Alpha") + ext));
    EXPECT_TRUE(storeHas(beta + ext)) << "a name without owner is looked up under dbo";
    EXPECT_TRUE(storeHas(QStringLiteral("dbo.Ghost") + ext)) << "no object: left aside, not renamed";
    EXPECT_EQ(collection->Count(), 2);
    for (const QString &id : {alpha, beta}) {
        const auto item = std::dynamic_pointer_cast<KOVRAVersionedItem>(collection->ItemObject(id));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->InSQL());
        EXPECT_TRUE(item->InVSS());
    }
    EXPECT_EQ(std::dynamic_pointer_cast<KOVRAVersionedItem>(collection->ItemObject(alpha))->Description(),
              QStringLiteral("About Alpha"));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, OldStyleNames,
                         ::testing::Values(KindCase{"StoredProcedures", ".sp", "CREATE PROCEDURE dbo.%1 AS SELECT 1"},
                                           KindCase{"Views", ".vw", "CREATE VIEW dbo.%1 AS SELECT 1 AS one"},
                                           KindCase{"UserDefinedFunctions", ".udf",
                                                    "CREATE FUNCTION dbo.%1 () RETURNS INT AS BEGIN RETURN 1 END"},
                                           KindCase{"Triggers", ".trg",
                                                    "CREATE TRIGGER dbo.%1 ON dbo.Orders FOR INSERT AS SELECT 1"}));

TEST_F(Reconciliation, RecreatedObjectIsFollowedToItsNewIdWithItsDescription)
{
    exec(procText(QStringLiteral("P1")));
    const QString oldId = idOf(QStringLiteral("P1"));
    addItem(oldId + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    addItem(oldId + QStringLiteral(".sp.desc"), QStringLiteral("Lists the orders"));
    exec(QStringLiteral("DROP PROCEDURE dbo.P1"));
    exec(QStringLiteral("CREATE TABLE dbo.Filler (id int)")); // the new object gets another id
    exec(procText(QStringLiteral("P1")));
    const QString newId = idOf(QStringLiteral("P1"));
    ASSERT_NE(newId, oldId);

    const KOVRADBTItems nodes = m_db->GetItemInfo(QStringLiteral("StoredProcedures"));
    EXPECT_EQ(keys(nodes), QStringList{QStringLiteral("I") + newId});
    EXPECT_TRUE(storeHas(newId + QStringLiteral(".sp")));
    EXPECT_FALSE(storeHas(oldId + QStringLiteral(".sp")));
    const auto p1 = m_db->StoredProcedures()->Item(newId);
    EXPECT_TRUE(p1->InSQL());
    EXPECT_TRUE(p1->InVSS());
    EXPECT_EQ(p1->Description(), QStringLiteral("Lists the orders"));
    EXPECT_EQ(nodes.Item(QStringLiteral("I") + newId)->ToolTipText(), QStringLiteral("Lists the orders"));
    EXPECT_FALSE(m_db->StoredProcedures()->ObjectIsOfThisType(oldId));
}

TEST_F(Reconciliation, ObjectRecreatedWhileTheListIsHeldIsFollowedToItsNewId)
{
    exec(procText(QStringLiteral("P1")));
    exec(procText(QStringLiteral("P2")));
    const QString oldId = idOf(QStringLiteral("P1"));
    const QString p2Id = idOf(QStringLiteral("P2"));
    addItem(oldId + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    addItem(oldId + QStringLiteral(".sp.desc"), QStringLiteral("Lists the orders"));
    addItem(p2Id + QStringLiteral(".sp"), procText(QStringLiteral("P2")));
    reloaded(QStringLiteral("StoredProcedures"));
    const auto p2 = m_db->StoredProcedures()->Item(p2Id);
    // While the list is held, P1 is dropped and created again, and P2 is dropped for good.
    exec(QStringLiteral("DROP PROCEDURE dbo.P1"));
    exec(QStringLiteral("DROP PROCEDURE dbo.P2"));
    exec(QStringLiteral("CREATE TABLE dbo.Filler (id int)"));
    exec(procText(QStringLiteral("P1")));
    const QString newId = idOf(QStringLiteral("P1"));
    ASSERT_NE(newId, oldId);

    const KOVRADBTItems nodes = m_db->GetItemInfo(QStringLiteral("StoredProcedures"));
    EXPECT_EQ(keys(nodes), (QStringList{QStringLiteral("I") + p2Id, QStringLiteral("I") + newId}));
    EXPECT_TRUE(storeHas(newId + QStringLiteral(".sp")));
    EXPECT_FALSE(storeHas(oldId + QStringLiteral(".sp")));
    const auto p1 = m_db->StoredProcedures()->Item(newId);
    EXPECT_TRUE(p1->InSQL());
    EXPECT_TRUE(p1->InVSS());
    EXPECT_EQ(p1->Description(), QStringLiteral("Lists the orders"));
    EXPECT_FALSE(m_db->StoredProcedures()->ObjectIsOfThisType(oldId));
    EXPECT_EQ(m_db->StoredProcedures()->Item(p2Id), p2) << "the store-only object keeps its item object";
    EXPECT_FALSE(p2->InSQL());
    EXPECT_TRUE(p2->InVSS());
    EXPECT_EQ(p2->Name(), QStringLiteral("P2"));
}

TEST_F(Reconciliation, RefusedRenameDoesNotMarkTheObjectPresentInTheStore)
{
    exec(procText(QStringLiteral("P1")));
    const QString oldId = idOf(QStringLiteral("P1"));
    addItem(oldId + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    benChecksOut(oldId + QStringLiteral(".sp"));
    exec(QStringLiteral("DROP PROCEDURE dbo.P1"));
    exec(QStringLiteral("CREATE TABLE dbo.Filler (id int)"));
    exec(procText(QStringLiteral("P1")));
    const QString newId = idOf(QStringLiteral("P1"));

    reloaded(QStringLiteral("StoredProcedures"));
    EXPECT_TRUE(storeHas(oldId + QStringLiteral(".sp")));
    const auto p1 = m_db->StoredProcedures()->Item(newId);
    EXPECT_TRUE(p1->InSQL());
    EXPECT_FALSE(p1->InVSS());
    EXPECT_EQ(p1->IconToUse(), QStringLiteral("STOREDPROCEDURE:VSSBROKEN"));
}

TEST_F(Reconciliation, ObjectCreatedBetweenTheTwoPassesDoesNotAbortTheReload)
{
    exec(procText(QStringLiteral("P1")));
    const QString oldId = idOf(QStringLiteral("P1"));
    addItem(oldId + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    exec(QStringLiteral("DROP PROCEDURE dbo.P1"));
    // The server pass has listed nothing; then P1 is created again before the store pass.
    m_events.onEvent = [this](const QString &text) {
        if (text == QLatin1String("R StoredProcedures 0/1")) {
            exec(QStringLiteral("CREATE TABLE dbo.Filler (id int)"));
            exec(procText(QStringLiteral("P1")));
        }
    };
    ASSERT_NO_THROW(reloaded(QStringLiteral("StoredProcedures")));
    const QString newId = idOf(QStringLiteral("P1"));
    EXPECT_EQ(m_events.events.last(), QStringLiteral("C StoredProcedures"));
    const auto p1 = m_db->StoredProcedures()->Item(newId);
    EXPECT_EQ(p1->Name(), QStringLiteral("P1"));
    EXPECT_EQ(p1->Owner(), QStringLiteral("dbo"));
    EXPECT_TRUE(p1->InSQL());
    EXPECT_TRUE(p1->InVSS());
    EXPECT_TRUE(storeHas(newId + QStringLiteral(".sp")));
}

namespace {

struct StoreOnlyCase
{
    const char *collectionType;
    const char *item;
    const char *text;
    const char *name;
    const char *owner;
};

class StoreOnlyObjects : public ObjectModelFixture, public ::testing::WithParamInterface<StoreOnlyCase>
{
};

} // namespace

TEST_P(StoreOnlyObjects, TakeNameAndOwnerFromTheirText)
{
    const StoreOnlyCase c = GetParam();
    addItem(QLatin1String(c.item), QLatin1String(c.text));
    const auto collection = reloaded(QLatin1String(c.collectionType));
    ASSERT_EQ(collection->Count(), 1);
    const auto item = std::dynamic_pointer_cast<KOVRAVersionedItem>(collection->ItemObject(QStringLiteral("I123")));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->DBID(), QStringLiteral("123"));
    EXPECT_EQ(item->Name(), QLatin1String(c.name));
    EXPECT_EQ(item->Owner(), QLatin1String(c.owner));
    EXPECT_FALSE(item->InSQL());
    EXPECT_TRUE(item->InVSS());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoreOnlyObjects,
    ::testing::Values(StoreOnlyCase{"UserDefinedFunctions", "123.udf", "-- nothing here", "123", ""},
                      StoreOnlyCase{"StoredProcedures", "123.sp", "CREATE PROCEDURE dbo.P1 AS SELECT 1", "P1", "dbo"},
                      StoreOnlyCase{"Triggers", "123.trg",
                                    "CREATE TRIGGER [sales].[trgA] ON Orders FOR INSERT AS SELECT 1", "trgA",
                                    "sales"}));

TEST_F(Reconciliation, NameWithAnApostropheIsLookedUpAsALiteral)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.[O'Hara] AS SELECT 1"));
    const QString id = idOf(QStringLiteral("O'Hara"));
    ASSERT_FALSE(id.isEmpty());
    addItem(QStringLiteral("123.sp"), QStringLiteral("CREATE PROCEDURE dbo.[O'Hara] AS SELECT 1"));
    ASSERT_NO_THROW(reloaded(QStringLiteral("StoredProcedures")));
    EXPECT_TRUE(storeHas(id + QStringLiteral(".sp")));
    EXPECT_TRUE(m_db->StoredProcedures()->Item(id)->InVSS());
}

TEST_F(Reconciliation, ManyStoreOnlyItemsAreEachFollowedOnlyToAnObjectOfTheirKind)
{
    // More items than one lookup takes, in between them the names of two procedures (listed under
    // ids they no longer have), of a view and of nothing at all.
    exec(procText(QStringLiteral("P1")));
    exec(procText(QStringLiteral("P2")));
    exec(QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    const QString p1 = idOf(QStringLiteral("P1"));
    const QString p2 = idOf(QStringLiteral("P2"));
    constexpr int kMissing = 450;
    for (int i = 0; i < kMissing; ++i)
        addItem(QString::number(900000000 + i) + QStringLiteral(".sp"), procText(QStringLiteral("Gone%1").arg(i)));
    addItem(QStringLiteral("800000001.sp"), procText(QStringLiteral("P1")));
    addItem(QStringLiteral("800000002.sp"), QStringLiteral("CREATE PROCEDURE dbo.V1 AS SELECT 1"));
    addItem(QStringLiteral("800000003.sp"), QStringLiteral("CREATE PROCEDURE [dbo].[P2] AS SELECT 2"));

    ASSERT_NO_THROW(reloaded(QStringLiteral("StoredProcedures")));
    const auto procedures = m_db->StoredProcedures();
    EXPECT_EQ(procedures->Count(), kMissing + 3);
    for (const QString &id : {p1, p2}) {
        EXPECT_TRUE(storeHas(id + QStringLiteral(".sp"))) << id.toStdString();
        EXPECT_TRUE(procedures->Item(id)->InSQL()) << id.toStdString();
        EXPECT_TRUE(procedures->Item(id)->InVSS()) << id.toStdString();
    }
    EXPECT_FALSE(storeHas(QStringLiteral("800000001.sp")));
    EXPECT_FALSE(storeHas(QStringLiteral("800000003.sp")));
    // A view is no procedure: its item stays where it is, an object of the store alone.
    EXPECT_TRUE(storeHas(QStringLiteral("800000002.sp")));
    EXPECT_FALSE(procedures->Item(QStringLiteral("800000002"))->InSQL());
    EXPECT_EQ(procedures->Item(QStringLiteral("800000002"))->Name(), QStringLiteral("V1"));
    for (const int i : {0, 199, 200, 449}) {
        const auto gone = procedures->Item(QString::number(900000000 + i));
        EXPECT_FALSE(gone->InSQL()) << i;
        EXPECT_TRUE(gone->InVSS()) << i;
        EXPECT_EQ(gone->Name(), QStringLiteral("Gone%1").arg(i));
    }
}

TEST_F(Reconciliation, ItemsWhoseNamesAreNoObjectIdAreLeftAside)
{
    // Signs, letters and an id beyond the int range name no object: nothing is built for them.
    for (const char *name : {"-5.sp", "+5.sp", "99999999999.sp", "5x.sp"})
        addItem(QLatin1String(name), QStringLiteral("-- no definition"));
    reloaded(QStringLiteral("StoredProcedures"));
    EXPECT_EQ(m_db->StoredProcedures()->Count(), 0);
    EXPECT_EQ(m_events.events.last(), QStringLiteral("C StoredProcedures"));
}

namespace {

// One kind's objects under two owners: the statements create "<prefix>A" owned by ben and
// "<prefix>B" owned by dbo.
struct OwnerCase
{
    const char *collectionType;
    const char *prefix;
    const char *forBen;
    const char *forDbo;
};

class ListedOwners : public ObjectModelFixture, public ::testing::WithParamInterface<OwnerCase>
{
};

} // namespace

TEST_P(ListedOwners, EveryObjectKeepsItsOwnOwner)
{
    const OwnerCase c = GetParam();
    exec(QStringLiteral("CREATE USER ben WITHOUT LOGIN"));
    exec(QStringLiteral("CREATE TABLE dbo.T (a int)"));
    exec(QStringLiteral("CREATE TABLE ben.T (a int)")); // a trigger is its table's owner's
    exec(QLatin1String(c.forBen));
    exec(QLatin1String(c.forDbo));
    const auto collection = reloaded(QLatin1String(c.collectionType));
    ASSERT_EQ(collection->Count(), 2);
    QStringList owners;
    for (const QString suffix : {QStringLiteral("A"), QStringLiteral("B")}) {
        const QString name = QLatin1String(c.prefix) + suffix;
        const QString id =
            m_sql->GetObjectID(name, suffix == QLatin1String("A") ? QStringLiteral("ben") : QStringLiteral("dbo"));
        ASSERT_FALSE(id.isEmpty()) << qPrintable(name);
        const auto item =
            std::dynamic_pointer_cast<KOVRAVersionedItem>(collection->ItemObject(QStringLiteral("I") + id));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Name(), name);
        owners << item->Owner();
    }
    EXPECT_EQ(owners, (QStringList{"ben", "dbo"}));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListedOwners,
                         ::testing::Values(OwnerCase{"StoredProcedures", "P", "CREATE PROCEDURE ben.PA AS SELECT 1",
                                                     "CREATE PROCEDURE dbo.PB AS SELECT 1"},
                                           OwnerCase{"Views", "V", "CREATE VIEW ben.VA AS SELECT 1 AS one",
                                                     "CREATE VIEW dbo.VB AS SELECT 1 AS one"},
                                           OwnerCase{"UserDefinedFunctions", "F",
                                                     "CREATE FUNCTION ben.FA() RETURNS int AS BEGIN RETURN 1 END",
                                                     "CREATE FUNCTION dbo.FB() RETURNS int AS BEGIN RETURN 1 END"},
                                           OwnerCase{"Triggers", "R",
                                                     "CREATE TRIGGER ben.RA ON ben.T FOR INSERT AS SELECT 1",
                                                     "CREATE TRIGGER dbo.RB ON dbo.T FOR INSERT AS SELECT 1"}));

// A rename the store refuses with an error during a reload shows nothing there: the reload goes on
// and keeps the error, and the database object hands it back once the reload has ended.
TEST_F(Reconciliation, StoreErrorsOfAReloadAreKeptAndHandedBackOnceItHasEnded)
{
    exec(procText(QStringLiteral("P1")));
    const QString oldId = idOf(QStringLiteral("P1"));
    addItem(oldId + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    exec(QStringLiteral("DROP PROCEDURE dbo.P1"));
    exec(QStringLiteral("CREATE TABLE dbo.Filler (id int)"));
    exec(procText(QStringLiteral("P1")));
    const QString newId = idOf(QStringLiteral("P1"));
    // The name the old item would move to is taken.
    addItem(newId + QStringLiteral(".sp"), procText(QStringLiteral("P1")));
    m_ui->clear();

    bool cancel = false;
    m_db->StoredProcedures()->RefreshList(cancel);
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "the reload itself shows nothing";
    const OperationNotices failures = m_db->StoredProcedures()->ReloadFailures();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].title, QStringLiteral("Could not Rename Item"));
    EXPECT_TRUE(failures[0].text.startsWith(QStringLiteral("An error ocuured while renaming the item '") + oldId +
                                            QStringLiteral(".sp' to '") + newId + QStringLiteral(".sp.\n(")))
        << failures[0].text.toStdString();
    EXPECT_EQ(failures[0].icon, NoticeIcon::Critical);
    EXPECT_TRUE(storeHas(oldId + QStringLiteral(".sp")));
    EXPECT_TRUE(m_db->StoredProcedures()->Item(newId)->InVSS());

    OperationNotices notices;
    m_db->GetObjectObjects(QStringLiteral("StoredProcedures"), notices);
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_EQ(notices, failures);
}
