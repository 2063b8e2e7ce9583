#include "platform/dataaccess/Connection.h"
#include "platform/dataaccess/DataAccessErrors.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Runs only when KOVRA_TEST_MSSQL holds the connection text of a real SQL Server.
class OdbcOnSqlServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString text = qEnvironmentVariable("KOVRA_TEST_MSSQL");
        if (text.isEmpty())
            GTEST_SKIP() << "KOVRA_TEST_MSSQL is not set";
        m_conn.Open(text);
    }
    Connection m_conn;
};

} // namespace

TEST_F(OdbcOnSqlServer, SeveralResultSetsRowCountsAndMessages)
{
    Recordset rs = m_conn.Execute(
        QStringLiteral("DECLARE @t TABLE (a int); INSERT INTO @t VALUES (1); INSERT INTO @t VALUES (2); PRINT 'done'; "
                       "SELECT a FROM @t ORDER BY a; SELECT NULL AS n, '' AS e"));
    ASSERT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields(QStringLiteral("A")).Value.toInt(), 1);
    ASSERT_TRUE(rs.NextRecordset());
    EXPECT_TRUE(rs.Fields(QStringLiteral("n")).Value.isNull());
    EXPECT_FALSE(rs.Fields(QStringLiteral("e")).Value.isNull());
    EXPECT_EQ(rs.RecordsAffected(), 2);
    ASSERT_FALSE(rs.Messages().isEmpty());
    EXPECT_TRUE(rs.Messages().first().description().endsWith(QLatin1String("done")));
}

TEST_F(OdbcOnSqlServer, ServerErrorHasTheDriverPrefix)
{
    try {
        m_conn.Execute(QStringLiteral("SELECT * FROM WHERE"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kCommandError);
        EXPECT_TRUE(e.description().startsWith(DataAccess::serverMessagePrefix())) << e.description().toStdString();
        EXPECT_EQ(e.nativeError(), 156);
    }
}

TEST_F(OdbcOnSqlServer, ParseOnlyDoesNotRun)
{
    EXPECT_NO_THROW(m_conn.ParseOnly(QStringLiteral("SELECT 1/0")));
    EXPECT_THROW(m_conn.ParseOnly(QStringLiteral("SELECT * FROM WHERE")), KovraError);
    EXPECT_EQ(m_conn.Execute(QStringLiteral("SELECT 1 AS x")).RecordCount(), 1);
}
