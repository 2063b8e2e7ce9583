#include "core/sync/SyncResultRows.h"

#include <gtest/gtest.h>

namespace {
SyncProblem problem(SyncProblemKind kind, const QString &name)
{
    SyncProblem p;
    p.DBID = QStringLiteral("1") + name;
    p.ObjectType = QStringLiteral("StoredProcedure");
    p.inSQL = kind != SyncProblemKind::VSSOnly;
    p.inVSS = kind != SyncProblemKind::SQLOnly;
    p.textsDiffer = kind == SyncProblemKind::TextsDiffer;
    p.displayName = QStringLiteral("dbo.") + name;
    p.kindDisplayName = QStringLiteral("Stored Procedure");
    return p;
}

SyncResultRows rowsOf(const QList<SyncProblemKind> &kinds)
{
    SyncProblems problems;
    for (int i = 0; i < kinds.size(); ++i)
        problems << problem(kinds.at(i), QStringLiteral("p%1").arg(i));
    return SyncResultRows(problems);
}

QStringList keys(const SyncResultRows &rows)
{
    QStringList out;
    for (int r = 0; r < rows.count(); ++r)
        out << rows.row(r).imageKey;
    return out;
}

constexpr auto SQLOnly = SyncProblemKind::SQLOnly;
constexpr auto VSSOnly = SyncProblemKind::VSSOnly;
constexpr auto Differ = SyncProblemKind::TextsDiffer;
constexpr auto L = SyncDirection::MakeSQLLikeVSS;
constexpr auto R = SyncDirection::MakeVSSLikeSQL;
} // namespace

TEST(SyncRows, NewRowsShowWhatEachSideHolds)
{
    const SyncResultRows rows = rowsOf({SQLOnly, VSSOnly, Differ});
    ASSERT_EQ(rows.count(), 3);
    EXPECT_EQ(rows.row(0).sqlName + "|" + rows.row(0).sqlKind + "|" + rows.row(0).vssName + "|" + rows.row(0).vssKind,
              QStringLiteral("dbo.p0|Stored Procedure||"));
    EXPECT_EQ(rows.row(1).sqlName + "|" + rows.row(1).vssName, QStringLiteral("|dbo.p1"));
    EXPECT_EQ(rows.row(2).sqlName + "|" + rows.row(2).vssName, QStringLiteral("dbo.p2|dbo.p2"));
    EXPECT_EQ(keys(rows), (QStringList{"NRM", "NRM", "NRM"}));
    EXPECT_EQ(rows.row(2).sqlColour, SyncColours::Black);
    EXPECT_EQ(rows.row(2).vssColour, SyncColours::White);
}

TEST(SyncRows, BlocksOfLikeRowsGetJoiningPieces)
{
    struct Case
    {
        QList<SyncProblemKind> kinds;
        QList<SyncDirection> directions;
        QStringList keys;
    };
    const Case cases[] = {
        {{Differ}, {L}, {"CNG:L"}},
        {{Differ, Differ}, {L, L}, {"CNG:L:R:LTR", "CNG:L:R:LBR"}},
        {{Differ, Differ, Differ}, {L, L, L}, {"CNG:L:R:LTR", "CNG:L:R:LR", "CNG:L:R:LBR"}},
        {{Differ, SQLOnly, Differ}, {L, L, L}, {"CNG:L", "DEL:L", "CNG:L"}},
        {{SQLOnly, SQLOnly}, {SyncDirection::None, SyncDirection::None}, {"NRM", "NRM"}},
        {{VSSOnly, VSSOnly, Differ}, {R, R, R}, {"DEL:R:G:LTR", "DEL:R:G:LBR", "CNG:R"}},
        {{SQLOnly, SQLOnly, SQLOnly}, {R, L, R}, {"ADD:R", "DEL:L", "ADD:R"}},
    };
    for (const Case &c : cases) {
        SyncResultRows rows = rowsOf(c.kinds);
        for (int r = 0; r < rows.count(); ++r)
            rows.SetDirection(r, c.directions.at(r));
        EXPECT_EQ(keys(rows), c.keys);
    }
}

TEST(SyncRows, ClicksChangeOneRowOrTheWholeRun)
{
    SyncResultRows rows = rowsOf({Differ, Differ, Differ, SQLOnly, Differ});
    EXPECT_EQ(rows.Click(0, SyncClickButton::Right), std::make_pair(0, 2))
        << "a right click on a row without action takes its run of actionless rows of the same kind";
    EXPECT_EQ(keys(rows), (QStringList{"CNG:L:R:LTR", "CNG:L:R:LR", "CNG:L:R:LBR", "NRM", "NRM"}));
    EXPECT_EQ(rows.Click(1, SyncClickButton::Right), std::make_pair(0, 2));
    EXPECT_EQ(keys(rows), (QStringList{"CNG:R:G:LTR", "CNG:R:G:LR", "CNG:R:G:LBR", "NRM", "NRM"}));
    EXPECT_EQ(rows.Click(3, SyncClickButton::Right), std::make_pair(3, 3)) << "neighbours of another kind";
    EXPECT_EQ(rows.Click(1, SyncClickButton::Left), std::make_pair(1, 1));
    EXPECT_EQ(keys(rows), (QStringList{"CNG:R", "NRM", "CNG:R", "DEL:L", "NRM"}));
    rows.Click(0, SyncClickButton::Right);
    EXPECT_EQ(rows.GetRowDirection(0), L) << "the right button never returns to none";
    rows.Click(2, SyncClickButton::Left);
    EXPECT_EQ(rows.GetRowDirection(2), SyncDirection::None);
}

TEST(SyncRows, DirectionsPreviewTheOutcomeInTheCells)
{
    SyncResultRows rows = rowsOf({SQLOnly, VSSOnly});
    rows.SetDirection(0, R);
    EXPECT_EQ(rows.row(0).vssName + "|" + rows.row(0).vssKind, QStringLiteral("dbo.p0|Stored Procedure"));
    EXPECT_EQ(rows.row(0).vssColour, SyncColours::BrightGreen);
    rows.SetDirection(0, SyncDirection::None);
    EXPECT_EQ(rows.row(0).vssName + rows.row(0).vssKind, QString());
    rows.SetDirection(0, L);
    EXPECT_EQ(rows.row(0).sqlColour, SyncColours::Red);
    EXPECT_EQ(rows.row(0).vssName, QString());

    rows.SetDirection(1, L);
    EXPECT_EQ(rows.row(1).sqlName + "|" + rows.row(1).sqlKind, QStringLiteral("dbo.p1|Stored Procedure"));
    EXPECT_EQ(rows.row(1).sqlColour, SyncColours::Green);
    rows.SetDirection(1, R);
    EXPECT_EQ(rows.row(1).sqlName + rows.row(1).sqlKind, QString());
    EXPECT_EQ(rows.row(1).vssColour, SyncColours::BrightRed);
    EXPECT_EQ(rows.row(1).vssName, QStringLiteral("dbo.p1"));
}

TEST(SyncRows, BulkDirectionAndRemovalKeepRowsConsistent)
{
    SyncResultRows rows = rowsOf({SQLOnly, VSSOnly, Differ});
    rows.SetAllDirections(L);
    EXPECT_EQ(keys(rows), (QStringList{"DEL:L", "ADD:L", "CNG:L"}));
    rows.RemoveRow(1);
    rows.RefreshArrows();
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.row(1).DBID, QStringLiteral("1p2"));
    EXPECT_EQ(rows.GetRowDirection(1), L);
}
