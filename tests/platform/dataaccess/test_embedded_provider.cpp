#include "platform/dataaccess/Connection.h"
#include "platform/dataaccess/DataAccessErrors.h"
#include "platform/localdb/LocalDb.h"

#include "platform/dataaccess/ScopedDataHome.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The embedded provider behind Connection, on a private data folder.
class EmbeddedProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        localdb::createInstanceIfMissing(QStringLiteral("(localdb)\\unit"));
        localdb::createDatabase(QStringLiteral("(localdb)\\unit"), QStringLiteral("Db1"));
        m_conn.Open(QStringLiteral("Driver={SQL Server};Server=(localdb)\\unit;Database=Db1;Trusted_Connection=yes;"));
    }

    ScopedDataHome m_data;
    Connection m_conn;
};

} // namespace

TEST_F(EmbeddedProviderTest, SeveralResultSetsAndMessagesInOrder)
{
    ASSERT_TRUE(m_conn.IsEmbedded());
    Recordset rs = m_conn.Execute(QStringLiteral("PRINT 'first'\nSELECT 1 AS One, NULL AS Nothing, '' AS Empty\n"
                                                 "SELECT name FROM sysobjects WHERE name = 'sysobjects'"));
    ASSERT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(QStringLiteral("one")).Value.toInt(), 1);
    EXPECT_TRUE(rs.Fields(QStringLiteral("NOTHING")).Value.isNull());
    EXPECT_FALSE(rs.Fields(QStringLiteral("empty")).Value.isNull());
    EXPECT_EQ(rs.Fields(QStringLiteral("empty")).Value.toString(), QString());
    ASSERT_TRUE(rs.NextRecordset());
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(QStringLiteral("NAME")).Value.toString(), QStringLiteral("sysobjects"));
    EXPECT_FALSE(rs.NextRecordset());
    ASSERT_EQ(rs.Messages().size(), 1);
    EXPECT_EQ(rs.Messages().first().description(), DataAccess::serverMessagePrefix() + QStringLiteral("first"));
    EXPECT_EQ(m_conn.Errors().size(), 1);
}

TEST_F(EmbeddedProviderTest, ServerErrorIsACommandErrorWithItsNumber)
{
    try {
        m_conn.Execute(QStringLiteral("PRINT 'before'\nSELECT * FROM NoSuchTable"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kCommandError);
        EXPECT_EQ(e.nativeError(), 208);
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02"));
        EXPECT_EQ(e.source(), DataAccess::errorSource());
        EXPECT_TRUE(e.description().startsWith(DataAccess::serverMessagePrefix())) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("NoSuchTable")));
    }
    // Every record of the failed command: the message sent before the error, then the error.
    ASSERT_EQ(m_conn.Errors().size(), 2);
    EXPECT_TRUE(m_conn.Errors().at(0).description().endsWith(QStringLiteral("before")));
    EXPECT_EQ(m_conn.Errors().at(1).nativeError(), 208);
    EXPECT_TRUE(m_conn.IsOpen());
}

TEST_F(EmbeddedProviderTest, DetachedAfterClose)
{
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT name FROM sysobjects ORDER BY name"));
    const qint64 count = rs.RecordCount();
    ASSERT_GT(count, 1);
    m_conn.Close();
    qint64 seen = 0;
    for (; !rs.IsEOF(); rs.MoveNext())
        ++seen;
    EXPECT_EQ(seen, count);
    EXPECT_THROW(m_conn.Execute(QStringLiteral("SELECT 1")), KovraError);
}

TEST_F(EmbeddedProviderTest, MissingInstanceIsRefusedLikeAnUnreachableServer)
{
    Connection other;
    try {
        other.Open(QStringLiteral("Driver={SQL Server};Server=(localdb)\\absent;Trusted_Connection=yes;"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kConnectFailed);
        EXPECT_EQ(e.sqlState(), QStringLiteral("08001"));
    }
    EXPECT_FALSE(other.IsOpen());
}

TEST_F(EmbeddedProviderTest, ParseOnlyAndDatabaseList)
{
    EXPECT_NO_THROW(m_conn.ParseOnly(QStringLiteral("SELECT 1")));
    EXPECT_THROW(m_conn.ParseOnly(QStringLiteral("PRINT")), KovraError);
    const QStringList dbs = m_conn.DatabaseNames();
    EXPECT_EQ(dbs.value(0), QStringLiteral("master"));
    EXPECT_TRUE(dbs.contains(QStringLiteral("Db1")));
}

TEST_F(EmbeddedProviderTest, RowsAffectedOverTheStatementsOfACommand)
{
    m_conn.Execute(QStringLiteral("CREATE TABLE T (a int NULL, b nvarchar(10) NULL)"));
    Recordset inserted = m_conn.Execute(QStringLiteral("INSERT INTO T (a, b) VALUES (1, 'x')\n"
                                                       "INSERT INTO T (a, b) VALUES (2, NULL)\n"
                                                       "INSERT INTO T (a, b) VALUES (3, '')"));
    EXPECT_FALSE(inserted.IsOpen());
    EXPECT_EQ(inserted.RecordsAffected(), 3);
    EXPECT_EQ(m_conn.Execute(QStringLiteral("UPDATE T SET a = a + 10 WHERE a > 1")).RecordsAffected(), 2);
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT a, b FROM T ORDER BY a"));
    ASSERT_EQ(rs.RecordCount(), 3);
    rs.MoveNext();
    EXPECT_TRUE(rs.Fields(QStringLiteral("B")).Value.isNull());
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(QStringLiteral("A")).Value.toInt(), 13);
    EXPECT_FALSE(rs.Fields(QStringLiteral("B")).Value.isNull());
}

TEST_F(EmbeddedProviderTest, StepsKeepTheServersOrderAndErrorsTheirLine)
{
    m_conn.Execute(QStringLiteral("CREATE TABLE T (i int)"));
    Recordset rs = m_conn.Execute(QStringLiteral("INSERT INTO T VALUES (1)\nSELECT i FROM T\nPRINT 'done'\n"
                                                 "UPDATE T SET i = 2"));
    QList<ResultStep::Kind> kinds;
    QList<qint64> values;
    for (const ResultStep &s : rs.Steps()) {
        kinds.append(s.kind);
        values.append(s.value);
    }
    EXPECT_EQ(kinds, (QList<ResultStep::Kind>{ResultStep::Kind::Count, ResultStep::Kind::Rows,
                                              ResultStep::Kind::Message, ResultStep::Kind::Count}));
    EXPECT_EQ(values, (QList<qint64>{1, 0, 0, 1}));
    try {
        m_conn.Execute(QStringLiteral("SELECT 1\n\nSELECT * FROM NoSuchTable"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.line(), 3);
    }
}

TEST_F(EmbeddedProviderTest, StreamedRowsReachTheSinkInTheOrderOfTheResultSets)
{
    QList<QStringList> firstColumns;
    qint64 rows = 0;
    const RowSink sink = [&](const QStringList &columns, QList<QVariantList> &chunk, bool first) {
        if (first)
            firstColumns.append(columns);
        rows += chunk.size();
        return true;
    };
    Recordset rs = m_conn.Execute(QStringLiteral("EXEC sp_helprole\nSELECT 1 AS x UNION ALL SELECT 2"), sink);
    ASSERT_EQ(firstColumns.size(), 2);
    EXPECT_EQ(firstColumns[0].first(), QStringLiteral("RoleName"));
    EXPECT_EQ(firstColumns[1], QStringList{QStringLiteral("x")});
    ASSERT_EQ(rs.Steps().size(), 2);
    ASSERT_TRUE(rs.NextRecordset());
    ASSERT_NE(rs.currentTable(), nullptr);
    EXPECT_TRUE(rs.currentTable()->streamed);
    EXPECT_EQ(rs.currentTable()->streamedRows, 2);
    EXPECT_TRUE(rs.currentTable()->rows.isEmpty());

    // A sink that answers false stops the command with an error.
    const RowSink stop = [](const QStringList &, QList<QVariantList> &, bool) { return false; };
    EXPECT_THROW(m_conn.Execute(QStringLiteral("SELECT 1 AS x"), stop), KovraError);
}
