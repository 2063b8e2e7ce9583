#include "ScriptFixture.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobShared.h"
#include "core/scripts/ScriptSearchJob.h"
#include "platform/dataaccess/DataAccessErrors.h"
#include "platform/serverservices/SqlServerSession.h"
#include "support/QtPrinters.h"
#include "support/ThrownError.h"

namespace {
QString proc(const QString &name, const QString &body = QStringLiteral("SELECT 1 AS one"))
{
    return QStringLiteral("CREATE PROCEDURE dbo.%1 AS %2").arg(name, body);
}
} // namespace

class TimeFrameSearch : public ScriptFixture
{
protected:
    std::shared_ptr<KOVRAVersionedItem> storedAt(const QDateTime &when, const QString &name)
    {
        m_clock->set(when);
        return stored(QStringLiteral("StoredProcedures"), name, proc(name));
    }
    void changedAt(const QDateTime &when, const std::shared_ptr<KOVRAVersionedItem> &object, const QString &body)
    {
        m_clock->set(when);
        changed(object, proc(object->Name(), body));
    }
    void deletedAt(const QDateTime &when, const std::shared_ptr<KOVRAVersionedItem> &object)
    {
        m_clock->set(when);
        ASSERT_TRUE(object->DeleteItem());
    }
    // name, action and version of each entry, sorted.
    QStringList found() const
    {
        QStringList out;
        for (const auto &e : m_creator.ObjectsToScript())
            out << QStringLiteral("%1 %2 v%3")
                       .arg(e->ScriptObject()->Name())
                       .arg(int(e->Action()))
                       .arg(e->VersionNumber());
        out.sort();
        return out;
    }
    // The frame from the 3rd to the 6th of March, both midnight.
    ScriptTimeFrame frame() const { return {at(3, 0), at(6, 0), false}; }
};

TEST_F(TimeFrameSearch, ClassifiesObjectsByTheirVersionsInsideTheFrame)
{
    const auto old = storedAt(at(1, 9), QStringLiteral("Old"));
    changedAt(at(4, 9), old, QStringLiteral("SELECT 2 AS two"));
    storedAt(at(4, 10), QStringLiteral("Fresh"));
    const auto gone = storedAt(at(1, 9), QStringLiteral("Gone"));
    changedAt(at(4, 11), gone, QStringLiteral("SELECT 3 AS three"));
    deletedAt(at(4, 12), gone);
    const auto brief = storedAt(at(4, 13), QStringLiteral("Brief"));
    deletedAt(at(4, 14), brief);
    storedAt(at(1, 9), QStringLiteral("Untouched"));
    storedAt(at(3, 0), QStringLiteral("AtStart"));
    storedAt(at(6, 0), QStringLiteral("AtEnd"));
    storedAt(at(6, 0, 0, 1), QStringLiteral("Late"));
    const auto twice = storedAt(at(5, 9), QStringLiteral("Twice"));
    changedAt(at(5, 9), twice, QStringLiteral("SELECT 4 AS four"));
    m_clock->set(at(10, 9));

    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    ASSERT_EQ(search.FindTimeFrameObjects(frame()), ScriptObjectSearch::Outcome::Found);
    // Actions: 1 create, 2 alter, 3 drop, 4 created and deleted inside the frame. Of two versions
    // made in the same second the first of the date summary is taken: the history lists the newer first.
    EXPECT_EQ(found(), (QStringList{"AtEnd 1 v1", "AtStart 1 v1", "Brief 4 v1", "Fresh 1 v1", "Gone 3 v2", "Old 2 v2",
                                    "Twice 1 v2"}));
    EXPECT_EQ(stepTexts().first(), QStringLiteral("Step 1 - Find all Stored Procedures"));
    EXPECT_EQ(stepTexts().mid(4, 2), (QStringList{"Step 5 - Find all deleted Stored Procedures",
                                                  "Step 6 - Find all deleted User Defined Functions"}));
    EXPECT_EQ(stepTexts().last(), QStringLiteral("Step 10 - Create VSS time line"));
    EXPECT_EQ(m_steps.StepStatus(9), QStringLiteral("Completed"));

    // With "today" the frame ends now, whatever the until date says.
    m_clock->set(at(20, 9));
    storedAt(at(20, 8, 59), QStringLiteral("Recent"));
    ASSERT_EQ(search.FindTimeFrameObjects({at(20, 0), at(1, 0), true}), ScriptObjectSearch::Outcome::Found);
    EXPECT_EQ(found(), (QStringList{"Recent 1 v1"}));
}

TEST_F(TimeFrameSearch, ObjectCreatedAndDeletedInsideTheFrameAloneIsNothingToScript)
{
    const auto brief = storedAt(at(4, 13), QStringLiteral("Brief"));
    deletedAt(at(4, 14), brief);
    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    EXPECT_EQ(search.FindTimeFrameObjects(frame()), ScriptObjectSearch::Outcome::NothingFound);
    EXPECT_EQ(m_steps.StepStatus(m_steps.CurrentRow()), QStringLiteral("No Objects Found!"));
    EXPECT_EQ(m_steps.StepKey(m_steps.CurrentRow()), QStringLiteral("END"));
}

// The time-frame search job lists the deleted objects too: one whose stored text the store refuses
// is handed back as the store's error, once, and the search goes on to its end, so that its answer
// is never taken for whole in silence; the job tells nothing itself.
TEST_F(TimeFrameSearch, TheJobHandsBackADeletedObjectsTextTheStoreRefuses)
{
    const auto gone = storedAt(at(1, 0), QStringLiteral("Gone"));
    const OperationNotice storeError = spoiled(gone);
    deletedAt(at(4, 0), gone);
    const ScriptSearchJob::Result result = runSearchJob(ScriptType::TimeFrame, frame());
    EXPECT_FALSE(result.error) << result.error->text.toStdString();
    EXPECT_EQ(result.notices, OperationNotices{storeError});
}

TEST(TimeFrameBounds, BothBoundsBelongToTheFrameToTheSecond)
{
    const QDateTime from(QDate(2026, 3, 3), QTime(0, 0));
    const QDateTime until(QDate(2026, 3, 6), QTime(0, 0));
    const ScriptTimeFrame frame{from, until, false};
    const QDateTime now(QDate(2026, 3, 4), QTime(12, 0));
    auto in = [&](const QDateTime &d) {
        return ScriptObjectSearch::IsDateInTimeFrame(KOVRAVSS::DateText(d), frame, now);
    };
    EXPECT_TRUE(in(from));
    EXPECT_TRUE(in(until));
    EXPECT_FALSE(in(from.addSecs(-1)));
    EXPECT_FALSE(in(until.addSecs(1)));
    EXPECT_FALSE(ScriptObjectSearch::IsDateInTimeFrame(QStringLiteral("soon"), frame, now));
    const ScriptTimeFrame today{from, from, true};
    EXPECT_TRUE(ScriptObjectSearch::IsDateInTimeFrame(KOVRAVSS::DateText(now.addSecs(-60)), today, now));
    EXPECT_FALSE(ScriptObjectSearch::IsDateInTimeFrame(KOVRAVSS::DateText(now.addSecs(1)), today, now));
}

class CompareSearch : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        localdb::createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Other"));
        ASSERT_NO_THROW(m_other.OpenConnection({.server = QStringLiteral("(localdb)"),
                                                .database = QStringLiteral("Other"),
                                                .authentication = SQLAuthentication::Windows}));
    }
    OtherDatabaseLogin other() const
    {
        return {QStringLiteral("(localdb)"), QString(), QString(), true, QStringLiteral("Other")};
    }

    KOVRASQL m_other;
};

TEST_F(CompareSearch, ListsCreatedAlteredAndDroppedObjectsAndClosesTheConnection)
{
    stored(QStringLiteral("StoredProcedures"), QStringLiteral("Same"), proc(QStringLiteral("Same")));
    stored(QStringLiteral("StoredProcedures"), QStringLiteral("Differs"), proc(QStringLiteral("Differs")));
    stored(QStringLiteral("StoredProcedures"), QStringLiteral("OnlyHere"), proc(QStringLiteral("OnlyHere")));
    stored(QStringLiteral("StoredProcedures"), QStringLiteral("Orders"), proc(QStringLiteral("Orders")));
    m_other.ExecuteSQL(QStringLiteral("\r\n  ") + proc(QStringLiteral("Same")) + QStringLiteral("\r\n\r\n"));
    m_other.ExecuteSQL(proc(QStringLiteral("Differs"), QStringLiteral("SELECT 2 AS two")));
    m_other.ExecuteSQL(QStringLiteral("CREATE PROCEDURE DBO.ORDERS AS SELECT 1 AS one"));
    m_other.ExecuteSQL(proc(QStringLiteral("OnlyThere")));
    m_other.ExecuteSQL(QStringLiteral("CREATE VIEW dbo.OnlyThereView AS SELECT 1 AS one"));
    // Orders and ORDERS are one object (name and owner compare without letter case); their texts
    // differ in the name's letters, so it is altered rather than created and dropped.
    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    ASSERT_EQ(search.FindChangedObjects(other()), ScriptObjectSearch::Outcome::Found);
    EXPECT_EQ(entries(), (QStringList{"Differs 2", "OnlyHere 1", "Orders 2", "OnlyThere 3", "OnlyThereView 3"}));
    EXPECT_FALSE(m_creator.SQLConnection()->ConnectionOpen());
    EXPECT_EQ(m_creator.SQLConnection()->Database(), QStringLiteral("Other"));
    EXPECT_EQ(stepTexts().value(4), QStringLiteral("Step 5 - Open a Connection to specified Database"));
    EXPECT_EQ(stepTexts().last(), QStringLiteral("Step 11 - Close Connection to specified database"));

    // Made identical, the two databases give nothing to script.
    m_other.ExecuteSQL(QStringLiteral("DROP PROCEDURE dbo.OnlyThere"));
    m_other.ExecuteSQL(QStringLiteral("DROP VIEW dbo.OnlyThereView"));
    m_other.ExecuteSQL(QStringLiteral("DROP PROCEDURE dbo.Differs"));
    m_other.ExecuteSQL(QStringLiteral("DROP PROCEDURE dbo.ORDERS"));
    m_other.ExecuteSQL(proc(QStringLiteral("Differs")));
    m_other.ExecuteSQL(proc(QStringLiteral("OnlyHere")));
    m_other.ExecuteSQL(proc(QStringLiteral("Orders")));
    EXPECT_EQ(search.FindChangedObjects(other()), ScriptObjectSearch::Outcome::NothingFound);
}

// A stored text the store cannot hand out compares as no text: the object is altered, and the
// store's error is handed back for the window, never shown by the search. The next search starts
// without it.
TEST_F(CompareSearch, AStoredTextThatCannotBeReadIsHandedBackAndTheObjectAltered)
{
    stored(QStringLiteral("StoredProcedures"), QStringLiteral("Same"), proc(QStringLiteral("Same")));
    const auto broken = stored(QStringLiteral("StoredProcedures"), QStringLiteral("Broken"), proc(QStringLiteral("Broken")));
    m_other.ExecuteSQL(proc(QStringLiteral("Same")));
    m_other.ExecuteSQL(proc(QStringLiteral("Broken")));
    const OperationNotice storeError = spoiled(broken);
    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    {
        const MessagesRefused refused(*m_ui);
        ASSERT_EQ(search.FindChangedObjects(other()), ScriptObjectSearch::Outcome::Found);
    }
    EXPECT_EQ(entries(), QStringList{"Broken 2"});
    EXPECT_EQ(search.notices(), OperationNotices{storeError});
    EXPECT_TRUE(storeError.text.contains(broken->ScriptItemName())) << storeError.text.toStdString();

    ASSERT_EQ(search.FindAllObjects(), ScriptObjectSearch::Outcome::Found);
    EXPECT_TRUE(search.notices().isEmpty());
}

// The search job hands back what the store refused while the kinds were reloaded (a store-only
// view whose text it cannot read) before what the comparison met, as the search met them, and
// tells nothing itself.
TEST_F(CompareSearch, TheJobHandsBackTheReloadsRefusalsBeforeTheComparisonsNotices)
{
    const auto broken =
        stored(QStringLiteral("StoredProcedures"), QStringLiteral("Broken"), proc(QStringLiteral("Broken")));
    m_other.ExecuteSQL(proc(QStringLiteral("Broken")));
    addItem(QStringLiteral("700001.vw"), QStringLiteral("CREATE VIEW dbo.GoneView AS SELECT 1 AS one"));
    const OperationNotice reloadError = spoiledText(QStringLiteral("700001.vw"));
    const OperationNotice textError = spoiled(broken);
    const ScriptSearchJob::Result result = runSearchJob(ScriptType::CompareDatabase, ScriptTimeFrame(), other());
    EXPECT_FALSE(result.error) << result.error->text.toStdString();
    EXPECT_EQ(result.outcome, ScriptObjectSearch::Outcome::Found);
    EXPECT_EQ(result.notices, (OperationNotices{reloadError, textError}));
}

TEST_F(CompareSearch, FailedConnectionIsReportedAndLeavesItClosed)
{
    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    OtherDatabaseLogin login = other();
    login.database = QStringLiteral("Nowhere");
    EXPECT_EQ(search.FindChangedObjects(login), ScriptObjectSearch::Outcome::ConnectionFailed);
    const auto &error = search.connectionError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), DataAccess::kConnectFailed);
    EXPECT_FALSE(error->sqlState().isEmpty());
    EXPECT_FALSE(error->description().isEmpty());
    EXPECT_FALSE(error->description().startsWith(QLatin1String("[Microsoft]"))) << error->description().toStdString();
    EXPECT_FALSE(m_creator.SQLConnection()->ConnectionOpen());

    // The next comparison that opens the other database leaves no error of the last one behind.
    EXPECT_EQ(search.FindChangedObjects(other()), ScriptObjectSearch::Outcome::NothingFound);
    EXPECT_FALSE(search.connectionError());
}

TEST_F(CompareSearch, CancelWhileTheOtherDatabaseLoadsStopsAndClosesTheConnection)
{
    stored(QStringLiteral("StoredProcedures"), QStringLiteral("Here"), proc(QStringLiteral("Here")));
    for (int i = 0; i < 5; ++i)
        m_other.ExecuteSQL(proc(QStringLiteral("There%1").arg(i)));
    bool connectedWhenCancelled = false;
    m_steps.SetYieldHook([&] {
        if (m_steps.StepKey(m_steps.CurrentRow()).startsWith(QLatin1String("GETOBJECTS_OTHER_")) &&
            !m_steps.Cancelled()) {
            connectedWhenCancelled = m_creator.SQLConnection()->ConnectionOpen();
            m_steps.RequestCancel();
        }
    });
    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    EXPECT_EQ(search.FindChangedObjects(other()), ScriptObjectSearch::Outcome::Cancelled);
    EXPECT_TRUE(connectedWhenCancelled);
    EXPECT_FALSE(m_creator.SQLConnection()->ConnectionOpen());
    EXPECT_EQ(m_creator.ObjectsToScript().Count(), 0);
}

// The other database page's checks: the connection test opens the database and throws the
// driver's error; the login check logs in only and throws the sentence a user reads.
TEST_F(CompareSearch, OtherDatabaseChecksThrowTheirErrors)
{
    const QString missing = QStringLiteral("(localdb)\\missing");
    const struct
    {
        const char *name;
        OtherDatabaseLogin login;
        std::optional<qint32> connectionError; // the connection test's number, none when it opens
        std::optional<qint32> loginError;      // the login check's number, none when it passes
        QString loginText;
    } cases[] = {
        {"Opens", other(), {}, {}, {}},
        {"NoDatabase", {"(localdb)", {}, {}, true, "Nowhere"}, DataAccess::kConnectFailed, {}, {}},
        {"NoServer",
         {missing, {}, {}, true, "Other"},
         DataAccess::kConnectFailed,
         SqlServerSession::kServerNotFound,
         "SQL Server '(localdb)\\missing' does not exist or access denied."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto connection = thrownBy([&] { OtherDatabase::TestConnection(c.login); });
        ASSERT_EQ(connection.has_value(), c.connectionError.has_value());
        if (connection) {
            EXPECT_EQ(connection->number(), *c.connectionError);
            EXPECT_TRUE(connection->description().startsWith(QLatin1String("[Microsoft]")))
                << connection->description().toStdString();
        }
        const auto login = thrownBy([&] { OtherDatabase::CheckLogin(c.login); });
        ASSERT_EQ(login.has_value(), c.loginError.has_value());
        if (login) {
            EXPECT_EQ(login->number(), *c.loginError);
            EXPECT_EQ(login->description(), c.loginText);
        }
    }
}

TEST_F(ScriptFixture, AllObjectsAndCustomListTakeOnlyObjectsInSqlServer)
{
    stored(QStringLiteral("StoredProcedures"), QStringLiteral("Live"), proc(QStringLiteral("Live")));
    const auto gone =
        stored(QStringLiteral("StoredProcedures"), QStringLiteral("StoreOnly"), proc(QStringLiteral("StoreOnly")));
    exec(QStringLiteral("DROP PROCEDURE dbo.StoreOnly"));
    exec(QStringLiteral("CREATE VIEW dbo.V AS SELECT 1 AS one"));

    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    ASSERT_EQ(search.FindAllObjects(), ScriptObjectSearch::Outcome::Found);
    EXPECT_EQ(entries(), (QStringList{"Live 1", "V 1"}));
    EXPECT_EQ(stepTexts().last(), QStringLiteral("Step 5 - Prepare objects for scripting"));

    QList<CustomListEntry> lines;
    ASSERT_EQ(search.FindCustomListObjects(lines), ScriptObjectSearch::Outcome::Found);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].key, QStringLiteral("I") + idOf(QStringLiteral("V")));
    EXPECT_EQ(lines[1].tag, QStringLiteral("View"));
    EXPECT_EQ(lines[1].iconKey, QStringLiteral("VIEW"));
    EXPECT_EQ(lines[1].typeName, QStringLiteral("View"));
    EXPECT_EQ(m_creator.ObjectsToScript().Count(), 0);

    search.BuildCustomObjectList({{lines[1].tag, lines[1].key}});
    EXPECT_EQ(entries(), (QStringList{"V 1"}));
}

TEST_F(ScriptFixture, CancelDuringAReloadStopsTheSearch)
{
    for (int i = 0; i < 3; ++i)
        exec(proc(QStringLiteral("P%1").arg(i)));
    int yields = 0;
    m_steps.SetYieldHook([&] {
        if (++yields == 2)
            m_steps.RequestCancel();
    });
    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    EXPECT_EQ(search.FindAllObjects(), ScriptObjectSearch::Outcome::Cancelled);
    EXPECT_EQ(m_creator.ObjectsToScript().Count(), 0);
    EXPECT_EQ(m_steps.CurrentRow(), 0);
}
