#include "platform/dataaccess/ConnectionText.h"
#include "platform/dataaccess/OdbcProvider.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char *text;
    const char *key;
    const char *value;
};

class ConnectionTextParse : public ::testing::TestWithParam<ParseCase>
{
};

} // namespace

TEST_P(ConnectionTextParse, ReadsValue)
{
    const ParseCase &c = GetParam();
    EXPECT_EQ(ConnectionText::parse(QString::fromUtf8(c.text)).value(QString::fromUtf8(c.key)),
              QString::fromUtf8(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConnectionTextParse,
    ::testing::Values(ParseCase{"Driver={SQL Server};Server=db1;Database=Sales;", "driver", "SQL Server"},
                      ParseCase{"Driver={SQL Server};Server=db1;Database=Sales;", "SERVER", "db1"},
                      ParseCase{"Uid=sa;Pwd={a;b}};c};Database=x;", "pwd", "a;b};c"},
                      ParseCase{"Uid=sa;Pwd={a;b}};c};Database=x;", "Database", "x"},
                      ParseCase{"Server=(localdb)\\dev;Trusted_Connection=yes", "trusted_connection", "yes"},
                      ParseCase{"junk;Server=s;", "Server", "s"}, ParseCase{"Server=s;", "Pwd", ""}));

namespace {

struct QuoteCase
{
    const char *value;
    const char *quoted;
};

class ConnectionTextQuote : public ::testing::TestWithParam<QuoteCase>
{
};

} // namespace

TEST_P(ConnectionTextQuote, BracesOnlyWhereNeeded)
{
    const QuoteCase &c = GetParam();
    EXPECT_EQ(ConnectionText::quoteValue(QString::fromUtf8(c.value)), QString::fromUtf8(c.quoted));
}

INSTANTIATE_TEST_SUITE_P(Values, ConnectionTextQuote,
                         ::testing::Values(QuoteCase{"plain", "plain"}, QuoteCase{"", ""}, QuoteCase{"a;b", "{a;b}"},
                                           QuoteCase{"a}b", "{a}}b}"}, QuoteCase{"{x", "{{x}"},
                                           QuoteCase{" lead", "{ lead}"}, QuoteCase{"trail ", "{trail }"},
                                           QuoteCase{"in side", "in side"}));

TEST(ConnectionText, RoundTripKeepsHostileValuesInTheirAttribute)
{
    ConnectionText t;
    t.set(QStringLiteral("Driver"), QStringLiteral("SQL Server"));
    t.set(QStringLiteral("Server"), QStringLiteral("db1"));
    t.set(QStringLiteral("Pwd"), QStringLiteral("x;Database=master;}{ "));
    const QString text = t.toString();
    EXPECT_TRUE(text.startsWith(QLatin1String("Driver={SQL Server};Server=db1;Pwd={")));
    const ConnectionText back = ConnectionText::parse(text);
    EXPECT_EQ(back.value(QStringLiteral("Pwd")), QStringLiteral("x;Database=master;}{ "));
    EXPECT_FALSE(back.contains(QStringLiteral("Database")));
    EXPECT_EQ(back.attributes().size(), 3);
}

TEST(OdbcDriverText, SqlServerDriverIsPinnedForFreeTds)
{
    bool freeTds = false;
    const QString text = OdbcProvider::driverConnectionText(
        ConnectionText::parse(QStringLiteral("Driver={SQL Server};Server=host,1500;Database=d;Uid=u;Pwd={p;w};")),
        &freeTds);
    ASSERT_TRUE(freeTds) << "the \"SQL Server\" driver must be the FreeTDS one";
    const ConnectionText t = ConnectionText::parse(text);
    EXPECT_EQ(t.value(QStringLiteral("TDS_Version")), QStringLiteral("7.4"));
    EXPECT_EQ(t.value(QStringLiteral("ClientCharset")), QStringLiteral("UTF-8"));
    EXPECT_EQ(t.value(QStringLiteral("Server")), QStringLiteral("host"));
    EXPECT_EQ(t.value(QStringLiteral("Port")), QStringLiteral("1500"));
    EXPECT_EQ(t.value(QStringLiteral("Pwd")), QStringLiteral("p;w"));
}

TEST(OdbcDriverText, OtherDriversAreLeftAlone)
{
    bool freeTds = true;
    const QString text = OdbcProvider::driverConnectionText(
        ConnectionText::parse(QStringLiteral("Driver={SQLite3};Database=/tmp/x,1;")), &freeTds);
    EXPECT_FALSE(freeTds);
    EXPECT_EQ(text, QStringLiteral("Driver={SQLite3};Database=/tmp/x,1;"));
}
