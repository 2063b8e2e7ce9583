#include "core/mainwindow/TreeTexts.h"

#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
TemplateValues values(const QString &table, const QString &owner)
{
    TemplateValues v;
    v.now = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 59));
    v.vssUser = QStringLiteral("anna");
    v.sqlLogin = QStringLiteral("(Windows authentication)");
    v.table = table;
    v.owner = owner;
    return v;
}
} // namespace

TEST(ExpandTemplate, FillsEveryPlaceholderCaseSensitively)
{
    const QString text = QStringLiteral("-- <DATE> <TIME> by <DONEBYVSS>/<DONEBYSQL>\n"
                                        "CREATE TRIGGER tr ON <TABLEWITHOWNER> -- <TABLE> of <TABLEOWNER>\n"
                                        "-- again <DATE>, not <date>");
    EXPECT_EQ(ExpandTemplate(text, values(QStringLiteral("Orders"), QStringLiteral("dbo"))),
              QStringLiteral("-- 07.03.2026 09:05 by anna/(Windows authentication)\n"
                             "CREATE TRIGGER tr ON dbo.Orders -- Orders of dbo\n"
                             "-- again 07.03.2026, not <date>"));
    EXPECT_EQ(ExpandTemplate(QStringLiteral("[<TABLEWITHOWNER>][<TABLE>][<TABLEOWNER>]"), values(QString(), QString())),
              QStringLiteral("[][][]"));
    EXPECT_EQ(ExpandTemplate(QStringLiteral("<TABLEWITHOWNER>"), values(QStringLiteral("Orders"), QString())),
              QStringLiteral("Orders"));
}

TEST(ExpandTemplate, ValuesAreNotExpandedAgain)
{
    // A table whose name holds a placeholder keeps it: each placeholder is filled once.
    EXPECT_EQ(ExpandTemplate(QStringLiteral("<TABLE> / <TABLEOWNER>"),
                             values(QStringLiteral("x<TABLEOWNER>"), QStringLiteral("<DATE>"))),
              QStringLiteral("x<TABLEOWNER> / <DATE>"));
}

TEST(Progress, PercentRoundsHalvesToEven)
{
    const struct
    {
        qint32 current, total;
        int percent;
    } cases[] = {{1, 3, 33}, {1, 2, 50},  {1, 8, 12}, {3, 8, 38},  {5, 8, 62}, {7, 8, 88},
                 {0, 5, 0},  {5, 5, 100}, {2, 3, 67}, {1, 200, 0}, {3, 200, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(ProgressPercent(c.current, c.total), c.percent) << c.current << " of " << c.total;
    EXPECT_FALSE(ProgressPercent(1, 0));
    EXPECT_FALSE(ProgressPercent(1, -3));
}

TEST(Progress, TextsNameThePhaseAndKind)
{
    EXPECT_EQ(ProgressText(ProgressPhase::Retrieve, QStringLiteral("Stored Procedures"), 1, 2),
              QStringLiteral("Getting - Stored Procedures: 50%"));
    EXPECT_EQ(ProgressText(ProgressPhase::Adding, QStringLiteral("Views"), 3, 8),
              QStringLiteral("Adding - Views: 38%"));
    EXPECT_FALSE(ProgressText(ProgressPhase::Adding, QStringLiteral("Views"), 0, 0));
}

TEST(DeleteQuestion, NamesTheObjectInBrackets)
{
    EXPECT_EQ(BracketedObjectName(QStringLiteral("dbo"), QStringLiteral("MyProc")), QStringLiteral("[dbo].[MyProc]"));
    EXPECT_EQ(BracketedObjectName(QString(), QStringLiteral("MyProc")), QStringLiteral("[MyProc]"));
}

TEST(SupportMail, LinkIsEncodedAndDecodesToTheTexts)
{
    const QString link = SupportMailLink(QStringLiteral("help@example.org"), MailKind::BugReport, 1);
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:help@example.org?Subject="))) << link.toStdString();
    EXPECT_FALSE(link.contains(QLatin1Char(' '))) << link.toStdString();
    EXPECT_FALSE(link.contains(QLatin1Char('('))) << link.toStdString();
    const QUrlQuery query(QUrl(link, QUrl::StrictMode));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
              QStringLiteral("Bug Report - Importance: HIGH"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Body"), QUrl::FullyDecoded),
              QStringLiteral("(Please write the bug details here. The more detail the better and a screen shot is "
                             "also always welcome.)"));

    const QUrlQuery feature(QUrl(SupportMailLink(QStringLiteral("help@example.org"), MailKind::FeatureRequest, 3)));
    EXPECT_EQ(feature.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
              QStringLiteral("Feature Request - Importance: Low"));
    EXPECT_EQ(ImportanceWord(2), QStringLiteral("Normal"));
    EXPECT_EQ(ImportanceWord(4), QString());
}
