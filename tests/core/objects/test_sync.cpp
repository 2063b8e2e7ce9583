#include "ObjectOperationsFixture.h"
#include "core/connections/StoreErrorNotices.h"

#include <functional>

namespace {

class Sync : public ObjectOperationsFixture
{
protected:
    // A stored procedure known from a store item only: id 501, no object in the database.
    std::shared_ptr<KOVRAStoredProcedure> storeOnly(const QString &text, const QString &name)
    {
        addItem(QStringLiteral("501.sp"), text);
        auto p = std::make_shared<KOVRAStoredProcedure>();
        p->SetActiveDBConnection(m_sql);
        p->SetActiveVSSConnection(m_vss);
        p->SetDBID(QStringLiteral("501"));
        p->SetName(name);
        p->SetOwner(QStringLiteral("dbo"));
        p->SetInVSS(true);
        m_ui->clear();
        return p;
    }
};

} // namespace

TEST_F(Sync, AddToTheStoreTakesTheServersText)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1 AS one"));
    auto p = procedure(QStringLiteral("P1"));
    ASSERT_FALSE(p->InVSS());
    ASSERT_TRUE(told([&] { return p->SyncAdd(SyncLocation::VersionStore); }));
    EXPECT_TRUE(p->InVSS());
    EXPECT_EQ(stored(p->DBID() + QStringLiteral(".sp")), serverText(QStringLiteral("P1")));
}

TEST_F(Sync, AddToTheServerCreatesTheObjectAndRenamesTheItemToItsId)
{
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.Gone AS SELECT 1 AS one");
    auto p = storeOnly(text, QStringLiteral("Gone"));
    ASSERT_TRUE(told([&] { return p->SyncAdd(SyncLocation::SQLServer); }));
    const QString id = idOf(QStringLiteral("Gone"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(p->InSQL());
    EXPECT_EQ(p->DBID(), id);
    EXPECT_TRUE(storeHas(id + QStringLiteral(".sp")));
    EXPECT_FALSE(storeHas(QStringLiteral("501.sp")));
    EXPECT_EQ(serverText(QStringLiteral("Gone")), text);
}

TEST_F(Sync, AddToTheServerBringsTheDescriptionToTheNewId)
{
    auto p = storeOnly(QStringLiteral("CREATE PROCEDURE dbo.Gone AS SELECT 1 AS one"), QStringLiteral("Gone"));
    addItem(QStringLiteral("501.sp.desc"), QStringLiteral("Lists one"));
    ASSERT_TRUE(told([&] { return p->SyncAdd(SyncLocation::SQLServer); }));
    const QString id = idOf(QStringLiteral("Gone"));
    ASSERT_EQ(p->DBID(), id);
    EXPECT_TRUE(storeHas(id + QStringLiteral(".sp.desc")));
    EXPECT_FALSE(storeHas(QStringLiteral("501.sp.desc")));
    EXPECT_EQ(p->Description(), QStringLiteral("Lists one"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(Sync, AddToTheServerOfATakenNameChangesNothing)
{
    auto p = storeOnly(QStringLiteral("CREATE PROCEDURE dbo.Dup AS SELECT 1 AS one"), QStringLiteral("Dup"));
    exec(QStringLiteral("CREATE PROCEDURE dbo.Dup AS SELECT 2 AS two"));
    QString description;
    try {
        exec(QStringLiteral("CREATE PROCEDURE dbo.Dup AS SELECT 1 AS one"));
    } catch (const KovraError &e) {
        description = e.description();
    }
    EXPECT_FALSE(told([&] { return p->SyncAdd(SyncLocation::SQLServer); }));
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text,
              QStringLiteral("Could not add the item dbo.Dup to SQL\r\n\r\nError Description: ") + description);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Item not added"));
    EXPECT_FALSE(p->InSQL());
    EXPECT_EQ(p->DBID(), QStringLiteral("501"));
    EXPECT_TRUE(storeHas(QStringLiteral("501.sp")));
}

TEST_F(Sync, ChangeCopiesOneSidesTextToTheOther)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    exec(QStringLiteral("ALTER PROCEDURE dbo.P1 AS SELECT 2 AS two"));
    ASSERT_TRUE(told([&] { return p->SyncChange(SyncLocation::VersionStore); }));
    EXPECT_EQ(stored(item), serverText(QStringLiteral("P1")));
    EXPECT_EQ(latestComment(item), QStringLiteral("Synchronization"));

    ASSERT_TRUE(m_vss->ChangeItemContent(item, QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 3 AS three")));
    ASSERT_TRUE(told([&] { return p->SyncChange(SyncLocation::SQLServer); }));
    EXPECT_EQ(serverText(QStringLiteral("P1")), QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 3 AS three"));
    EXPECT_FALSE(p->SQLAndVSSDiffer());
}

TEST_F(Sync, ChangeOfTheServerFromATextWithoutCreateIsRefused)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString before = serverText(QStringLiteral("P1"));
    ASSERT_TRUE(m_vss->ChangeItemContent(p->DBID() + QStringLiteral(".sp"), QStringLiteral("-- nothing here")));
    EXPECT_FALSE(told([&] { return p->SyncChange(SyncLocation::SQLServer); }));
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_TRUE(m_ui->lastMessage().text.startsWith(
        QStringLiteral("Could not change the item dbo.P1 in SQL\r\n\r\nError Description: ")));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Item not changed"));
    EXPECT_EQ(serverText(QStringLiteral("P1")), before);
}

TEST_F(Sync, RemoveFromEitherSide)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    EXPECT_TRUE(told([&] { return p->SyncRemove(SyncLocation::VersionStore); }));
    EXPECT_FALSE(storeHas(item));
    EXPECT_TRUE(m_vss->ItemIsDeleted(item));
    EXPECT_TRUE(told([&] { return p->SyncRemove(SyncLocation::SQLServer); }));
    EXPECT_EQ(idOf(QStringLiteral("P1")), QString());
}

TEST_F(Sync, NothingIsReportedDoneWithTheServerConnectionClosed)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    m_sql->CloseConnection();
    EXPECT_FALSE(told([&] { return p->SyncRemove(SyncLocation::SQLServer); }));
    EXPECT_FALSE(told([&] { return p->SyncChange(SyncLocation::SQLServer); }));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Item not changed"));
    ASSERT_NO_THROW(m_sql->OpenConnection({.server = QStringLiteral("(localdb)"),
                                           .database = QStringLiteral("Shop"),
                                           .authentication = SQLAuthentication::Windows}));
    EXPECT_FALSE(idOf(QStringLiteral("P1")).isEmpty()) << "still there";
}

TEST_F(Sync, OtherLocationsDoNothing)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    for (SyncLocation location : {SyncLocation(0), SyncLocation(3), SyncLocation(-1)}) {
        EXPECT_FALSE(told([&] { return p->SyncAdd(location); }));
        EXPECT_FALSE(told([&] { return p->SyncChange(location); }));
        EXPECT_FALSE(told([&] { return p->SyncRemove(location); }));
        EXPECT_EQ(p->GetContent(location, 1, true), QString());
    }
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_TRUE(storeHas(p->DBID() + QStringLiteral(".sp")));
}

TEST_F(Sync, ContentOfEitherSideAndVersion)
{
    const QString v1 = QStringLiteral("/* CREATE nothing */ CREATE PROCEDURE dbo.P1 AS SELECT 1 AS one");
    exec(v1);
    auto p = procedure(QStringLiteral("P1"));
    ASSERT_TRUE(told([&] { return p->SyncAdd(SyncLocation::VersionStore); }));
    const QString item = p->DBID() + QStringLiteral(".sp");
    const QString v2 = QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 2 AS two");
    ASSERT_TRUE(m_vss->ChangeItemContent(item, v2));
    EXPECT_EQ(p->GetContent(), v2);
    EXPECT_EQ(p->GetContent(SyncLocation::VersionStore, 1), v1);
    EXPECT_EQ(p->GetContent(SyncLocation::VersionStore, 1, true),
              QStringLiteral("/* CREATE nothing */ ALTER PROCEDURE dbo.P1 AS SELECT 1 AS one"));
    EXPECT_EQ(p->GetContent(SyncLocation::SQLServer, 2), v1) << "the live text; the version plays no part";
}

// The store's failures reach the object as errors; the object tells them as the store words them
// ("Could not get Item Content", "Could not remove Item"), and then its own message where it has
// one, in that order.
TEST_F(Sync, StoreFailuresAreToldAsTheStoreWordsThemThenAsTheObjectsOwn)
{
    const struct
    {
        const char *operation;
        std::function<bool(KOVRAStoredProcedure &)> run;
        QStringList titles;
    } cases[] = {
        {"add to SQL Server",
         [this](KOVRAStoredProcedure &p) { return told([&] { return p.SyncAdd(SyncLocation::SQLServer); }); },
         {"Could not get Item Content", "Item not added"}},
        {"change in SQL Server",
         [this](KOVRAStoredProcedure &p) { return told([&] { return p.SyncChange(SyncLocation::SQLServer); }); },
         {"Could not get Item Content", "Item not changed"}},
        {"remove from the store",
         [this](KOVRAStoredProcedure &p) { return told([&] { return p.SyncRemove(SyncLocation::VersionStore); }); },
         {"Could not remove Item"}},
        {"read a version",
         [this](KOVRAStoredProcedure &p) {
             return told([&] {
                 // The read raises the store's error; its caller hands it back as a notice.
                 OperationOutcome outcome;
                 try {
                     outcome.done = !p.GetContent(SyncLocation::VersionStore, 1).isEmpty();
                 } catch (const StoreItemError &e) {
                     outcome.notices << StoreErrorNotice(e);
                 }
                 return outcome;
             });
         },
         {"Could not get Item Content"}},
        {"compare",
         [this](KOVRAStoredProcedure &p) {
             return told([&] {
                 // The store's text is read first (its error handed back); the server then has no
                 // object to give a text of.
                 OperationOutcome outcome;
                 EXPECT_THROW(p.SQLAndVSSDiffer(&outcome.notices), KovraError);
                 return outcome;
             });
         },
         {"Could not get Item Content"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        // The object believes in an item the store no longer has.
        auto p = storeOnly(QStringLiteral("CREATE PROCEDURE dbo.Gone AS SELECT 1 AS one"), QStringLiteral("Gone"));
        ASSERT_NO_THROW(m_vss->RemoveItem(QStringLiteral("501.sp")));
        m_ui->clear();
        EXPECT_FALSE(c.run(*p));
        EXPECT_EQ(titles(), c.titles);
        ASSERT_FALSE(m_ui->messages().isEmpty());
        EXPECT_TRUE(m_ui->messages().first().text.startsWith(QStringLiteral("An error ocuured while ")));
        EXPECT_TRUE(m_ui->messages().first().text.contains(QStringLiteral("'501.sp'")));
        EXPECT_EQ(m_ui->messages().first().style, Msg::OKOnly | Msg::Critical);
        EXPECT_EQ(idOf(QStringLiteral("Gone")), QString()) << "nothing created";
    }
}

// A removal the store refuses (another user holds the item) is told with the store's reason; the
// item and its working copy stay.
TEST_F(Sync, RemoveRefusedByTheStoreIsToldAndChangesNothing)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    benChecksOut(item);
    EXPECT_FALSE(told([&] { return p->SyncRemove(SyncLocation::VersionStore); }));
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Could not remove Item")});
    EXPECT_TRUE(m_ui->lastMessage().text.startsWith(
        QStringLiteral("An error ocuured while trying to remove the item '") + item + QStringLiteral("'.\n(")));
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("Ben")));
    EXPECT_TRUE(storeHas(item));
    EXPECT_TRUE(p->InVSS());
}
