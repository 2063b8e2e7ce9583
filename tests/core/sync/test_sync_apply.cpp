#include "SyncFixture.h"
#include "core/common/modFSO.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobShared.h"
#include "core/sync/SyncApply.h"
#include "core/sync/SyncApplyJob.h"
#include "core/sync/SyncResultRows.h"

#include <QDir>

class SyncApply : public SyncFixture
{
protected:
    int rowOf(const SyncResultRows &rows, const QString &name)
    {
        for (int r = 0; r < rows.count(); ++r)
            if (rows.row(r).name == QStringLiteral("dbo.") + name)
                return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    void choose(SyncResultRows &rows, const QString &name, SyncDirection d) { rows.SetDirection(rowOf(rows, name), d); }
    QStringList names(const SyncResultRows &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.count(); ++r)
            out << rows.row(r).name + QLatin1Char(' ') + rows.row(r).imageKey;
        return out;
    }
};

TEST_F(SyncApply, MixedDirectionsUpdateTheServerAndTheStore)
{
    SyncResultRows rows(compare());
    const QString sqlOnlyText = serverText(QStringLiteral("P_sqlonly"));
    const QString sqlOnlyId = idOf(QStringLiteral("P_sqlonly"));
    choose(rows, QStringLiteral("P_differ"), SyncDirection::MakeSQLLikeVSS);    // CNG:L
    choose(rows, QStringLiteral("P_sqlonly"), SyncDirection::MakeSQLLikeVSS);   // DEL:L
    choose(rows, QStringLiteral("P_storeonly"), SyncDirection::MakeSQLLikeVSS); // ADD:L
    choose(rows, QStringLiteral("F_differ"), SyncDirection::MakeVSSLikeSQL);    // CNG:R
    choose(rows, QStringLiteral("F_sqlonly"), SyncDirection::MakeVSSLikeSQL);   // ADD:R
    choose(rows, QStringLiteral("F_storeonly"), SyncDirection::MakeVSSLikeSQL); // DEL:R
    const SyncRemovalCount removals = CountRemovals(rows);
    EXPECT_EQ(removals.droppedFromSQL, 1);
    EXPECT_EQ(removals.removedFromVSS, 1);

    SyncApplyRun run(*m_db, rows);
    run.RunToEnd();
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    EXPECT_TRUE(run.anyApplied());
    EXPECT_EQ(run.processed(), 12);
    EXPECT_EQ(rows.count(), 6) << "only the rows without an action stay";
    EXPECT_TRUE(names(rows).filter(QStringLiteral("F_")).isEmpty());

    EXPECT_TRUE(serverText(QStringLiteral("P_differ")).contains(QStringLiteral("changed in the store")));
    EXPECT_TRUE(idOf(QStringLiteral("P_sqlonly")).isEmpty()) << "dropped";
    ASSERT_EQ(run.backups().size(), 1);
    EXPECT_EQ(ReadTextFile(run.backups().first(), false), sqlOnlyText) << "the dropped text is kept";
    EXPECT_TRUE(run.backups().first().contains(sqlOnlyId));
    EXPECT_FALSE(idOf(QStringLiteral("P_storeonly")).isEmpty()) << "created from the store";
    const QString fDiffer = idOf(QStringLiteral("F_differ")) + QStringLiteral(".udf");
    EXPECT_EQ(stored(fDiffer), serverText(QStringLiteral("F_differ")));
    EXPECT_EQ(latestComment(fDiffer), QStringLiteral("Synchronization"));
    EXPECT_TRUE(storeHas(idOf(QStringLiteral("F_sqlonly")) + QStringLiteral(".udf")));
    EXPECT_FALSE(storeHas(QStringLiteral("900002.udf")));

    // A second compare finds only what was left alone.
    const QStringList again = SyncFixture::rows(compare());
    EXPECT_EQ(again.filter(QStringLiteral("P_")).size(), 0);
    EXPECT_EQ(again.filter(QStringLiteral("F_")).size(), 0);
    EXPECT_EQ(again.size(), 6);
}

TEST_F(SyncApply, AFailingRowStaysWithItsDirectionAndIsRetried)
{
    // The store's text of P_storeonly no longer parses: creating it in SQL Server fails.
    ASSERT_TRUE(m_vss->ChangeItemContent(QStringLiteral("900001.sp"),
                                         QStringLiteral("CREATE PROCEDURE dbo.P_storeonly AS SELEC")));
    SyncResultRows rows(compare());
    choose(rows, QStringLiteral("P_differ"), SyncDirection::MakeVSSLikeSQL);
    choose(rows, QStringLiteral("P_storeonly"), SyncDirection::MakeSQLLikeVSS);
    choose(rows, QStringLiteral("V_differ"), SyncDirection::MakeVSSLikeSQL);
    m_ui->clear();

    SyncApplyRun run(*m_db, rows);
    run.RunToEnd();
    EXPECT_TRUE(run.anyApplied());
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "the run hands its notices back and shows nothing";
    ASSERT_EQ(run.notices().size(), 1);
    EXPECT_EQ(run.notices().last().title, QStringLiteral("Item not added"));
    EXPECT_EQ(run.notices().last().icon, NoticeIcon::Critical);
    EXPECT_FALSE(run.error());
    const int r = rowOf(rows, QStringLiteral("P_storeonly"));
    ASSERT_GE(r, 0);
    EXPECT_EQ(rows.GetRowDirection(r), SyncDirection::MakeSQLLikeVSS);
    EXPECT_EQ(rows.row(r).imageKey, QStringLiteral("ADD:L"));
    EXPECT_EQ(rowOf(rows, QStringLiteral("P_sqlonly")), r - 1) << "the rows above keep their order";
    EXPECT_EQ(rows.count(), 10);

    m_ui->clear();
    SyncApplyRun again(*m_db, rows);
    again.RunToEnd();
    EXPECT_FALSE(again.anyApplied());
    EXPECT_EQ(again.notices().size(), 1) << "the same action is tried again";
    EXPECT_EQ(rows.count(), 10);
}

TEST_F(SyncApply, ADropWithTheConnectionClosedFailsAndEndsTheRun)
{
    SyncResultRows rows(compare());
    choose(rows, QStringLiteral("P_sqlonly"), SyncDirection::MakeSQLLikeVSS);
    choose(rows, QStringLiteral("V_sqlonly"), SyncDirection::MakeSQLLikeVSS);
    const int r = rowOf(rows, QStringLiteral("P_sqlonly"));
    m_sql->CloseConnection();
    SyncApplyRun run(*m_db, rows);
    run.RunToEnd();
    EXPECT_FALSE(run.anyApplied());
    EXPECT_TRUE(run.stoppedByError());
    EXPECT_LT(run.processed(), 12);
    EXPECT_EQ(rows.count(), 12);
    EXPECT_EQ(rows.GetRowDirection(r), SyncDirection::MakeSQLLikeVSS);
    EXPECT_EQ(rows.GetRowDirection(rowOf(rows, QStringLiteral("V_sqlonly"))), SyncDirection::MakeSQLLikeVSS);
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "the run hands its error back and shows nothing";
    EXPECT_TRUE(run.notices().isEmpty());
    ASSERT_TRUE(run.error()) << "one error, and nothing was dropped";
    EXPECT_FALSE(run.error()->text.isEmpty());
    ASSERT_NO_THROW(m_sql->OpenConnection({.server = QStringLiteral("(localdb)"),
                                           .database = QStringLiteral("Shop"),
                                           .authentication = SQLAuthentication::Windows}));
    EXPECT_FALSE(idOf(QStringLiteral("P_sqlonly")).isEmpty());
}

TEST_F(SyncApply, ConfirmationCountsWhatEachSideLoses)
{
    SyncResultRows rows(compare());
    EXPECT_FALSE(CountRemovals(rows).any());
    rows.SetAllDirections(SyncDirection::MakeSQLLikeVSS);
    EXPECT_EQ(RemovalConfirmationText(CountRemovals(rows)),
              QStringLiteral("4 objects will be dropped from SQL Server. Their texts are saved in the working folder "
                             "first.\r\n\r\nDo you want to apply the specified changes?"));
    choose(rows, QStringLiteral("P_storeonly"), SyncDirection::MakeVSSLikeSQL);
    choose(rows, QStringLiteral("P_sqlonly"), SyncDirection::None);
    const SyncRemovalCount count = CountRemovals(rows);
    EXPECT_EQ(count.droppedFromSQL, 3);
    EXPECT_EQ(count.removedFromVSS, 1);
    EXPECT_TRUE(RemovalConfirmationText(count).contains(
        QStringLiteral("\r\n1 object will be removed from the version store.")));
}

TEST_F(SyncApply, CrLfLineEndingsSurviveCheckOutEditAndCheckIn)
{
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.Crlf\r\nAS\r\nSELECT 1 AS one\r\n");
    exec(text);
    auto p = procedure(QStringLiteral("Crlf"));
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->SyncAdd(SyncLocation::VersionStore));
    ASSERT_TRUE(p->CheckOut());
    const QString edited = ReadTextFile(workingFileOf(*p), false)
                               .replace(QStringLiteral("SELECT 1 AS one"), QStringLiteral("SELECT 2 AS two"));
    ASSERT_TRUE(edited.contains(QStringLiteral("\r\nSELECT 2 AS two\r\n"))) << "the working copy keeps CR LF";
    ASSERT_TRUE(p->CheckIn(edited));
    const QString item = p->DBID() + QStringLiteral(".sp");
    EXPECT_EQ(stored(item), edited);
    EXPECT_EQ(serverText(QStringLiteral("Crlf")), edited);
    EXPECT_FALSE(p->SQLAndVSSDiffer());
    EXPECT_TRUE(rows(compare()).filter(QStringLiteral("Crlf")).isEmpty());
}

// Without the compare's objects the apply job reads every kind on a model of its own first; what
// the store refused there comes back in its outcome, before what the rows met, and nothing is told.
TEST_F(SyncApply, TheJobsOwnReadingHandsBackWhatTheStoreRefused)
{
    const OperationNotice storeError = spoiledText(QStringLiteral("900001.sp"));
    SyncResultRows rows(compare());
    choose(rows, QStringLiteral("P_sqlonly"), SyncDirection::MakeVSSLikeSQL);
    m_ui->clear();
    const MessagesRefused refused(*m_ui);
    JobContext context(std::make_shared<JobShared>(nullptr, 0));
    const SyncApplyOutcome outcome = SyncApplyJob::Run(context, nullptr, OwnObjectModel::LoginsOf(*m_db), rows);
    EXPECT_EQ(outcome.notices, OperationNotices{storeError});
    EXPECT_FALSE(outcome.error) << outcome.error->text.toStdString();
    ASSERT_TRUE(outcome.objects);
    EXPECT_EQ(outcome.appliedRows, QList<int>{rowOf(rows, QStringLiteral("P_sqlonly"))});
    EXPECT_TRUE(storeHas(idOf(QStringLiteral("P_sqlonly")) + QStringLiteral(".sp")));
}
