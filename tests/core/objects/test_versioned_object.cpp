#include "ObjectOperationsFixture.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobShared.h"
#include "core/model/ObjectStoreJob.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATrigger.h"
#include "core/objects/KOVRAUserDefinedFunctions.h"
#include "core/objects/KOVRAViews.h"
#include "platform/base/Clock.h"
#include "platform/base/KovraError.h"
#include "support/QtPrinters.h"
#include "support/ThrownError.h"

#include <QDir>
#include <QFile>

using VersionedObject = ObjectModelFixture;

TEST(VersionedObjectConstants, DropScriptQuotesNamesAndKeepsTheKindsWords)
{
    KOVRAStoredProcedure sp;
    sp.SetOwner(QStringLiteral("dbo"));
    sp.SetName(QStringLiteral("uspA"));
    EXPECT_EQ(sp.DropScript(),
              QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[uspA]') AND "
                             "OBJECTPROPERTY(id, N'IsProcedure') = 1) \r\n\t DROP PROCEDURE [dbo].[uspA]"));
    KOVRAUserDefinedFunction f;
    f.SetName(QStringLiteral("it's]odd"));
    EXPECT_EQ(
        f.DropScript(),
        QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[it''s]]odd]') AND xtype IN "
                       "(N'FN', N'IF', N'TF') ) \r\n\t DROP FUNCTION [it's]]odd]"));
    KOVRAView v;
    EXPECT_EQ(v.ObjectType(), QStringLiteral("View"));
    EXPECT_EQ(v.ParentObjectType(), QStringLiteral("Views"));
    EXPECT_EQ(v.TreeParentObjectType(), QStringLiteral("Views"));
    EXPECT_EQ(v.TreeParentObjectKey(), QStringLiteral("Views"));
    EXPECT_EQ(v.DocumentMiddleName(), QStringLiteral("Fields"));
    EXPECT_EQ(v.IconToUse(true), QStringLiteral("VIEW"));
    EXPECT_TRUE(sp.Object().ObjectPermissionExecuteOnly());
    EXPECT_TRUE(f.Object().ObjectPermissionExecAndRefOnly());
    EXPECT_FALSE(v.Object().ObjectPermissionExecuteOnly() || v.Object().ObjectPermissionExecAndRefOnly());
    KOVRATrigger t;
    EXPECT_FALSE(t.HasPermissions());
    EXPECT_EQ(t.ParentTableDBID(), QString());
    EXPECT_EQ(sp.Object().Parse().size(), 2);
}

TEST(VersionedObjectConstants, ItemsOfOneKindShareTheConstantsAndASetterChangesOnlyItsOwn)
{
    KOVRAStoredProcedure a;
    KOVRAStoredProcedure b;
    KOVRAView v;
    EXPECT_EQ(a.Object().Kind(), b.Object().Kind());
    EXPECT_NE(a.Object().Kind(), v.Object().Kind());

    a.Object().SetIconPrefix(QStringLiteral("OTHER:"));
    EXPECT_EQ(a.Object().IconPrefix(), QStringLiteral("OTHER:"));
    EXPECT_EQ(b.Object().IconPrefix(), QStringLiteral("STOREDPROCEDURE:"));
    EXPECT_NE(a.Object().Kind(), b.Object().Kind());
    // The copy keeps every other constant of the kind.
    EXPECT_EQ(a.Object().DropSQL2(), b.Object().DropSQL2());
    EXPECT_EQ(a.Object().Parse(), b.Object().Parse());
    EXPECT_TRUE(a.Object().ObjectPermissionExecuteOnly());
    KOVRAStoredProcedure c;
    EXPECT_EQ(c.Object().IconPrefix(), QStringLiteral("STOREDPROCEDURE:"));
}

namespace {

// State flags and who holds the check-out ("me" is the connection's user anna).
struct StateCase
{
    bool isNew, inSQL, inVSS;
    const char *holder;
    const char *icon;
    const char *menu; // the actions set, in the menu's field order
};

class StateIcons : public ObjectModelFixture, public ::testing::WithParamInterface<StateCase>
{
};

} // namespace

static QString actions(const KOVRAContextMenu &m)
{
    QStringList on;
    const std::pair<const char *, bool> flags[] = {{"Edit", m.Edit},
                                                   {"Rename", m.Rename},
                                                   {"Delete", m.Delete},
                                                   {"AddToVSS", m.AddToVSS},
                                                   {"AddToSQL", m.AddToSQL},
                                                   {"DeleteFromVSS", m.DeleteFromVSS},
                                                   {"DeleteFromSQL", m.DeleteFromSQL},
                                                   {"EditPermissions", m.EditPermissions},
                                                   {"GetLatestVersion", m.GetLatestVersion},
                                                   {"CheckIn", m.CheckIn},
                                                   {"CheckOut", m.CheckOut},
                                                   {"UndoCheckout", m.UndoCheckout}};
    for (const auto &[name, set] : flags)
        if (set)
            on << QLatin1String(name);
    return on.join(QLatin1Char(' '));
}

TEST_P(StateIcons, IconAndMenuFollowTheState)
{
    const StateCase c = GetParam();
    KOVRAView v;
    v.SetActiveVSSConnection(m_vss);
    v.SetActiveDBConnection(m_sql);
    v.SetInSQL(c.inSQL);
    v.SetInVSS(c.inVSS);
    v.SetCheckedOutBy(QLatin1String(c.holder));
    if (c.isNew)
        v.SetIsNew(true);
    EXPECT_EQ(v.IconToUse(), QLatin1String(c.icon));
    EXPECT_EQ(actions(v.GetContextMenu()), QLatin1String(c.menu));
}

INSTANTIATE_TEST_SUITE_P(
    States, StateIcons,
    ::testing::Values(
        StateCase{true, true, true, "", "VIEW:NEW", "Edit Rename Delete EditPermissions GetLatestVersion CheckOut"},
        StateCase{false, false, false, "", "VIEW:SQLBROKEN",
                  "Edit Rename Delete EditPermissions GetLatestVersion CheckOut"},
        StateCase{false, false, true, "", "VIEW:SQLBROKEN", "AddToSQL DeleteFromVSS"},
        StateCase{false, true, false, "", "VIEW:VSSBROKEN", "AddToVSS DeleteFromSQL EditPermissions"},
        StateCase{false, true, true, "", "VIEW:CHECKEDIN",
                  "Edit Rename Delete EditPermissions GetLatestVersion CheckOut"},
        StateCase{false, true, true, "anna", "VIEW:CHECKEDOUT",
                  "Edit Rename Delete EditPermissions CheckIn UndoCheckout"},
        StateCase{false, true, true, "Ben", "VIEW:CHECKEDINOUT", "Edit Rename Delete EditPermissions GetLatestVersion"},
        StateCase{false, true, true, "ANNA", "VIEW:CHECKEDINOUT",
                  "Edit Rename Delete EditPermissions GetLatestVersion"}));

TEST_F(VersionedObject, DescriptionsAreStoredBesideTheScriptItem)
{
    KOVRAView v;
    v.SetActiveVSSConnection(m_vss);
    v.SetDBID(QStringLiteral("42"));
    EXPECT_EQ(v.Description(), QString());
    v.SetDescription(QString());
    EXPECT_FALSE(storeHas(QStringLiteral("42.vw.desc"))) << "an empty description creates no item";
    v.SetDescription(QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(v.Description(), QStringLiteral("\r\n\r\n"));
    v.SetDescription(QStringLiteral("Totals per day"));
    EXPECT_EQ(v.Description(), QStringLiteral("Totals per day"));
    v.SetDescription(QString());
    EXPECT_TRUE(storeHas(QStringLiteral("42.vw.desc")));
    EXPECT_EQ(v.Description(), QString()) << "a blank reads as no description";
    benChecksOut(QStringLiteral("42.vw.desc"));
    v.SetDescription(QStringLiteral("Ignored"));
    EXPECT_EQ(v.Description(), QString());
    EXPECT_TRUE(m_ui->messages().isEmpty());
    v.SetDBID(QStringLiteral("../etc"));
    EXPECT_THROW(v.Description(), KovraError) << "only an object id names a store item";
}

TEST_F(VersionedObject, FieldsListParametersAndTheFunctionsReturnValue)
{
    exec(QStringLiteral("CREATE FUNCTION dbo.fnTax (@amount decimal(10, 2), @code char(3)) RETURNS int AS BEGIN "
                        "RETURN 1 END"));
    exec(QStringLiteral("CREATE PROCEDURE dbo.P1 @code varchar(20) AS SELECT @code"));
    bool cancel = false;
    m_db->UserDefinedFunctions()->RefreshList(cancel);
    m_db->StoredProcedures()->RefreshList(cancel);
    const auto fn = m_db->UserDefinedFunctions()->Item(idOf(QStringLiteral("fnTax")));
    QStringList lines;
    for (const auto &field : fn->GetFields()) {
        QStringList children;
        for (const auto &c : field->Children())
            children << c->Name();
        lines << field->Name() + QStringLiteral(": ") + children.join(QStringLiteral(", "));
    }
    EXPECT_TRUE(lines.contains(QStringLiteral("(Return Value): int"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("@amount: decimal(10, 2), Nullable")))
        << lines.join(QLatin1Char('|')).toStdString();
    for (const auto &field : fn->GetFields(false))
        EXPECT_EQ(field->Children().Count(), 1);
    const auto p1 = m_db->StoredProcedures()->Item(idOf(QStringLiteral("P1")));
    const KOVRADBTItems onlyFields = p1->GetItemInfo({.bDisplayOwner = true, .bOnlyFields = true});
    EXPECT_EQ(keys(onlyFields), QStringList{QStringLiteral("F") + p1->DBID() + QStringLiteral("_field_1")});
    EXPECT_EQ(keys(onlyFields.FirstChild()->Children()),
              (QStringList{"F" + p1->DBID() + "_field_1_1", "F" + p1->DBID() + "_field_1_2"}));
    const KOVRADBTItems full = p1->GetItemInfo({.bDisplayOwner = true});
    EXPECT_EQ(keys(full), (QStringList{"OWNER" + p1->DBID(), "F" + p1->DBID() + "_field_1", "P" + p1->DBID(),
                                       "NOTINVSS" + p1->DBID()}));
    EXPECT_EQ(keys(full.Item(QStringLiteral("P") + p1->DBID())->Children()),
              QStringList{QStringLiteral("P") + p1->DBID() + QStringLiteral("_temp")});
}

TEST_F(VersionedObject, StoreOnlyObjectShowsOneLine)
{
    addItem(QStringLiteral("123.sp"), QStringLiteral("CREATE PROCEDURE sales.P9 AS SELECT 1"));
    bool cancel = false;
    m_db->StoredProcedures()->RefreshList(cancel);
    const auto p = m_db->StoredProcedures()->Item(QStringLiteral("123"));
    EXPECT_EQ(keys(p->GetItemInfo({.bDisplayOwner = true, .bOnlyFields = true})),
              (QStringList{"OWNER123", "NOTINSQL123"}));
    EXPECT_EQ(p->GetItemInfo().FirstChild()->Text(), QStringLiteral("Item out of sync (not in SQL)"));
}

TEST_F(VersionedObject, RefreshFollowsAnObjectCreatedAgainAndReportsTheOldId)
{
    exec(QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    const QString oldId = idOf(QStringLiteral("V1"));
    addItem(oldId + QStringLiteral(".vw"), QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    addItem(oldId + QStringLiteral(".vw.desc"), QStringLiteral("One row"));
    bool cancel = false;
    m_db->Views()->RefreshList(cancel);
    exec(QStringLiteral("DROP VIEW dbo.V1"));
    exec(QStringLiteral("CREATE TABLE dbo.Filler (id int)"));
    exec(QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    const QString newId = idOf(QStringLiteral("V1"));

    OperationNotices notices;
    const auto node = m_db->RefreshItem(QStringLiteral("View"), QStringLiteral("I") + oldId, notices);
    ASSERT_TRUE(node);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(node->KeyChanged(), oldId);
    EXPECT_EQ(node->Key(), QStringLiteral("I") + newId);
    EXPECT_FALSE(node->RemoveItem());
    EXPECT_EQ(node->ToolTipText(), QStringLiteral("One row"));
    EXPECT_EQ(node->ImageName(), QStringLiteral("VIEW:CHECKEDIN"));
    EXPECT_TRUE(storeHas(newId + QStringLiteral(".vw")));
    EXPECT_TRUE(m_db->Views()->IsView(newId));
    EXPECT_FALSE(m_db->Views()->IsView(oldId));
}

TEST_F(VersionedObject, RefreshOfAnObjectGoneFromBothSidesEmptiesItsNames)
{
    exec(QStringLiteral("CREATE VIEW dbo.V1 AS SELECT 1 AS one"));
    bool cancel = false;
    m_db->Views()->RefreshList(cancel);
    const auto v = m_db->Views()->Item(idOf(QStringLiteral("V1")));
    exec(QStringLiteral("DROP VIEW dbo.V1"));
    OperationNotices notices;
    const auto node = v->Refresh(notices);
    EXPECT_TRUE(node->RemoveItem());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(v->Name(), QString());
    EXPECT_EQ(v->IconToUse(), QStringLiteral("VIEW:SQLBROKEN"));
}

TEST_F(VersionedObject, DatesAndSummaryComeFromTheHistory)
{
    // Both versions are stored in the same second, however busy the machine is.
    Clock::install(std::make_unique<FixedClock>(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9))));
    struct RestoreClock
    {
        ~RestoreClock() { Clock::install(nullptr); }
    } restoreClock;
    KOVRAView v;
    v.SetActiveVSSConnection(m_vss);
    v.SetDBID(QStringLiteral("42"));
    EXPECT_EQ(v.FirstDate(), QStringLiteral("2100.01.01"));
    EXPECT_EQ(v.LastDate(), QStringLiteral("1900.01.01"));
    EXPECT_EQ(v.DateSummary(), QList<QStringList>(4, QStringList{QString()}));
    addItem(QStringLiteral("42.vw"), QStringLiteral("CREATE VIEW dbo.V AS SELECT 1 AS one"));
    ASSERT_TRUE(m_vss->ChangeItemContent(
        QStringLiteral("42.vw"), QStringLiteral("CREATE VIEW dbo.V AS SELECT 2 AS two"), QStringLiteral("second")));
    const QList<QStringList> asc = v.DateSummary();
    ASSERT_EQ(asc[0].size(), 3);
    // Both versions carry the same second, so they keep the history's order, newest first.
    EXPECT_EQ(asc[3].mid(1), (QStringList{"2", "1"}));
    EXPECT_EQ(asc[2][1], QStringLiteral("second"));
    EXPECT_EQ(v.FirstDate(), asc[1][1]);
    EXPECT_EQ(v.LastDate(), asc[1][1]);
    EXPECT_FALSE(v.IsDeleted());
}

using ObjectStoreJob = ObjectOperationsFixture;

// An undo check-out or get-latest job takes its step and then gets the latest version; a working
// copy that cannot be written comes back in the result as the store's error (number and text), and
// the object's state is read all the same.
TEST_F(ObjectStoreJob, GettingTheLatestVersionHandsBackTheStoresError)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    const QString workingFile = m_vss->GetItemFileName(item);
    const struct
    {
        const char *name;
        StoreJobStep step;
        bool checkedOut;  // the item is checked out first
        bool blockedCopy; // a folder stands where the working copy goes
        bool done;
    } cases[] = {
        {"GetLatest", StoreJobStep::GetLatest, false, false, true},
        {"GetLatestBlocked", StoreJobStep::GetLatest, false, true, false},
        {"UndoCheckout", StoreJobStep::UndoCheckout, true, false, true},
    };
    // What getting the latest version into a blocked working copy throws.
    QFile::remove(workingFile);
    ASSERT_TRUE(QDir().mkpath(workingFile));
    KOVRAVSS probe;
    probe.OpenOwnConnection(m_vss->CurrentLogin());
    const auto expected = thrownBy([&] { probe.GetLatestVersion(item); });
    ASSERT_TRUE(expected);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(workingFile).removeRecursively();
        if (c.checkedOut)
            ASSERT_TRUE(m_vss->CheckOut(item));
        if (c.blockedCopy) {
            QFile::remove(workingFile);
            ASSERT_TRUE(QDir().mkpath(workingFile));
        }
        JobContext context(std::make_shared<JobShared>(nullptr, 0));
        const StoreJobResult result = RunStoreJob(context, p->Object().JobSubject(), c.step);
        EXPECT_EQ(result.done, c.done);
        EXPECT_EQ(result.latestError.has_value(), c.blockedCopy);
        if (c.blockedCopy && result.latestError) {
            EXPECT_EQ(result.latestError->code, JobErrorCode::Failed);
            EXPECT_EQ(result.latestError->number, expected->number());
            EXPECT_EQ(result.latestError->text, expected->description());
        }
        EXPECT_TRUE(result.state.has_value());
        EXPECT_EQ(m_vss->CheckedOutBy(item), QString());
        QDir(workingFile).removeRecursively();
    }
}
