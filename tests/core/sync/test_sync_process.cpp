#include "SyncFixture.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobShared.h"
#include "core/sync/SyncCompareJob.h"
#include "support/StoreDamage.h"

#include <QFile>
#include <utility>

using SyncCompare = SyncFixture;

TEST_F(SyncCompare, ListsEveryObjectThatIsOnOneSideOnlyOrDiffersInKindOrder)
{
    EXPECT_EQ(rows(compare()).join('\n'), (QStringList{
                                               "sql StoredProcedure 111 dbo.P_differ Stored Procedure",
                                               "sql StoredProcedure 100 dbo.P_sqlonly Stored Procedure",
                                               "store StoredProcedure 010 dbo.P_storeonly Stored Procedure",
                                               "sql UserDefinedFunction 111 dbo.F_differ User Defined Function",
                                               "sql UserDefinedFunction 100 dbo.F_sqlonly User Defined Function",
                                               "store UserDefinedFunction 010 dbo.F_storeonly User Defined Function",
                                               "sql View 111 dbo.V_differ View",
                                               "sql View 100 dbo.V_sqlonly View",
                                               "store View 010 dbo.V_storeonly View",
                                               "sql Trigger 111 dbo.T_differ Trigger",
                                               "sql Trigger 100 dbo.T_sqlonly Trigger",
                                               "store Trigger 010 dbo.T_storeonly Trigger",
                                           })
                                              .join('\n'));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(SyncCompare, TwoStepsPerKindEachEndingCompleted)
{
    RecordingSink sink;
    SyncProcess run(*m_db, sink);
    QStringList lines;
    for (const SyncStep &s : run.Steps())
        lines << s.key() + QLatin1Char('|') + s.text;
    EXPECT_EQ(lines, (QStringList{
                         "SQLVSSStoredProcedures|Find Stored Procedures in SQL and VSS",
                         "COMPStoredProcedures|Compare Stored Procedures content",
                         "SQLVSSUserDefinedFunctions|Find User Defined Functions in SQL and VSS",
                         "COMPUserDefinedFunctions|Compare User Defined Functions content",
                         "SQLVSSViews|Find Views in SQL and VSS",
                         "COMPViews|Compare Views content",
                         "SQLVSSTriggers|Find Triggers in SQL and VSS",
                         "COMPTriggers|Compare Triggers content",
                     }));
    // Small slices: the run hands control back between objects and still ends complete.
    int slices = 0;
    while (run.RunSlice(0))
        ++slices;
    EXPECT_GT(slices, 8);
    EXPECT_EQ(run.state(), SyncProcess::State::Completed);
    EXPECT_EQ(run.Problems().size(), 12);
    for (int step = 0; step < 8; ++step) {
        const QString prefix = QString::number(step) + QLatin1Char(' ');
        QStringList mine;
        for (const QString &s : sink.statuses)
            if (s.startsWith(prefix))
                mine << s.mid(prefix.size());
        ASSERT_FALSE(mine.isEmpty()) << step;
        EXPECT_EQ(mine.first(), QStringLiteral("Processing"));
        EXPECT_EQ(mine.last(), QStringLiteral("Completed"));
    }
    EXPECT_EQ(sink.lastImage, SyncStepImage::Completed);
    EXPECT_EQ(sink.statuses.filter(QStringLiteral("7 Progress: 100%")).size(), 1)
        << "the triggers' compare step reaches 100% once per object count";
}

TEST_F(SyncCompare, EqualTextsAndObjectsInNeitherPlaceAreNotListed)
{
    // Every kind's "_same" object matches on both sides; dropping the only-in-SQL objects and
    // removing the store-only items leaves only the differing ones.
    for (const Kind &k : kinds()) {
        exec(QStringLiteral("DROP %1 dbo.%2_sqlonly")
                 .arg(k.prefix == "P"   ? "PROCEDURE"
                      : k.prefix == "F" ? "FUNCTION"
                      : k.prefix == "V" ? "VIEW"
                                        : "TRIGGER",
                      k.prefix));
    }
    for (int id = 900001; id <= 900004; ++id)
        for (const Kind &k : kinds())
            if (storeHas(QString::number(id) + k.ext))
                ASSERT_NO_THROW(m_vss->RemoveItem(QString::number(id) + k.ext));
    const QStringList listed = rows(compare());
    EXPECT_EQ(listed.size(), 4);
    EXPECT_TRUE(listed.filter(QStringLiteral("_same")).isEmpty());
    EXPECT_EQ(listed.filter(QStringLiteral(" 111 ")).size(), 4);
}

TEST_F(SyncCompare, CancelStopsTheRunDuringAReload)
{
    RecordingSink sink;
    sink.cancelAfter = 3; // the first reload's progress events ask too
    SyncProcess run(*m_db, sink);
    run.RunToEnd();
    EXPECT_EQ(run.state(), SyncProcess::State::Cancelled);
    EXPECT_TRUE(sink.statuses.filter(QStringLiteral("Completed")).isEmpty());
}

TEST_F(SyncCompare, ProgressOutsideItsRangeLeavesTheBarValue)
{
    RecordingSink sink;
    SyncProcess run(*m_db, sink);
    run.UpdateStepProgress(1, 2, 0);
    EXPECT_EQ(sink.bar, QStringLiteral("1/2 50%"));
    run.UpdateStepProgress(0, 8, 0);
    EXPECT_EQ(sink.bar, QStringLiteral("1/8 ")) << "the maximum follows, the value stays";
    run.UpdateStepProgress(5, 0, 0);
    EXPECT_EQ(sink.bar, QStringLiteral("1/8 ")) << "a total of 0 leaves the maximum";
    run.UpdateStepProgress(1, 8, 0);
    EXPECT_EQ(sink.bar, QStringLiteral("1/8 12%")) << "12.5 rounds to the even 12";
    run.UpdateStepProgress(3, 8, 0);
    EXPECT_EQ(sink.bar, QStringLiteral("3/8 38%")) << "37.5 rounds to the even 38";
}

// The compare reads the store's texts straight from the store, yet leaves the working copies as
// reading through them left them: each one the item's latest text, read-only, whether it was
// missing, stale or writable before; the user's own checked-out copy keeps its edits.
TEST_F(SyncCompare, LeavesEveryWorkingCopyAsReadingThroughItDid)
{
    const QString staleItem = idOf(QStringLiteral("P_same")) + QStringLiteral(".sp");
    const QString missingItem = idOf(QStringLiteral("F_same")) + QStringLiteral(".udf");
    const QString writableItem = idOf(QStringLiteral("T_same")) + QStringLiteral(".trg");
    const QString mineItem = idOf(QStringLiteral("V_differ")) + QStringLiteral(".vw");
    const QString stale = m_vss->GetItemFileName(staleItem);
    const QString missing = m_vss->GetItemFileName(missingItem);
    const QString writable = m_vss->GetItemFileName(writableItem);
    const QString mine = m_vss->GetItemFileName(mineItem);
    auto writeFile = [](const QString &path, const QByteArray &bytes) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    auto readFile = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    };
    auto readOnly = [](const QString &path) { return !(QFile::permissions(path) & QFileDevice::WriteOwner); };

    writeFile(stale, "-- an older text");
    QFile::remove(missing);
    writeFile(writable, m_vss->ItemText(writableItem).toUtf8());
    ASSERT_TRUE(m_vss->CheckOut(mineItem));
    writeFile(mine, "-- my edits");

    const QStringList listed = rows(compare());
    EXPECT_EQ(listed.size(), 12);
    EXPECT_EQ(listed.filter(QStringLiteral("dbo.V_differ")).value(0).section(u' ', 2, 2), QStringLiteral("111"));
    for (const auto &[path, item] :
         {std::pair{stale, staleItem}, std::pair{missing, missingItem}, std::pair{writable, writableItem}}) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_EQ(readFile(path), m_vss->ItemText(item));
        EXPECT_TRUE(readOnly(path));
    }
    EXPECT_EQ(readFile(mine), QStringLiteral("-- my edits"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

// A store text the compare cannot read is handed back as the store words it, in the order met,
// never told by the compare itself; the text reads as none, so the object is listed as differing.
TEST_F(SyncCompare, AStoreTextThatCannotBeReadIsHandedBackNotTold)
{
    const QString item = procedure(QStringLiteral("P_differ"))->DBID() + QStringLiteral(".sp");
    ASSERT_GT(spoilStoredText(dataFile(), item), 0);
    OperationNotice storeError;
    try {
        m_vss->LatestItemContent(item);
        FAIL() << "the spoilt text was read";
    } catch (const StoreItemError &e) {
        storeError = OperationNotice{e.description(), NoticeIcon::Critical, e.title()};
    }
    m_ui->clear();
    RecordingSink sink;
    SyncProcess run(*m_db, sink);
    run.RunToEnd();
    EXPECT_EQ(run.state(), SyncProcess::State::Completed);
    EXPECT_EQ(run.Notices(), OperationNotices{storeError});
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_TRUE(rows(run.Problems()).contains(QStringLiteral("sql StoredProcedure 111 dbo.P_differ Stored Procedure")));
}

// What the store refuses while a kind's list is reloaded (a store-only view's text it cannot hand
// out) is handed back among the compare's own notices in the order met: the procedures' compare
// comes before the views' reload. Neither the run nor the compare job tells it; the job hands the
// same notices back in its result, and the view is listed all the same, under its id.
TEST_F(SyncCompare, StoreRefusalsOfTheReloadsAreHandedBackInTheOrderMet)
{
    const QString procedureItem = procedure(QStringLiteral("P_differ"))->DBID() + QStringLiteral(".sp");
    const OperationNotices expected{spoiledText(procedureItem), spoiledText(QStringLiteral("900003.vw"))};
    ASSERT_NE(expected[0].text, expected[1].text);
    m_ui->clear();
    const MessagesRefused refused(*m_ui);
    {
        RecordingSink sink;
        SyncProcess run(*m_db, sink);
        run.RunToEnd();
        EXPECT_EQ(run.state(), SyncProcess::State::Completed);
        EXPECT_EQ(run.Notices(), expected);
        EXPECT_TRUE(rows(run.Problems()).contains(QStringLiteral("store View 010 900003 View")))
            << rows(run.Problems()).join('\n').toStdString();
    }
    JobContext context(std::make_shared<JobShared>(nullptr, 0));
    const SyncProblems problems =
        SyncCompareJob::Run(context, OwnObjectModel::LoginsOf(*m_db), SyncCompareJob::InitialSteps(*m_db));
    EXPECT_EQ(problems.notices, expected);
    EXPECT_EQ(problems.size(), 12);
}
