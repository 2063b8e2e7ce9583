#include "platform/dataaccess/Connection.h"
#include "platform/dataaccess/DataAccessErrors.h"

#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The ODBC provider's mechanics, exercised through the driver manager against the SQLite ODBC
// driver on a private database file.
class OdbcOnSqlite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_text =
            QStringLiteral("Driver={SQLite3};Database=") + m_dir.filePath(QStringLiteral("t.db")) + QLatin1Char(';');
        m_conn.Open(m_text);
        m_conn.Execute(QStringLiteral("CREATE TABLE people (id INTEGER, Name TEXT, note TEXT)"));
        m_conn.Execute(QStringLiteral("INSERT INTO people VALUES (1, 'Ann', NULL)"));
        m_conn.Execute(QStringLiteral("INSERT INTO people VALUES (2, 'Ben', '')"));
        m_conn.Execute(QStringLiteral("INSERT INTO people VALUES (3, 'Cy', 'x')"));
    }

    QTemporaryDir m_dir;
    QString m_text;
    Connection m_conn;
};

} // namespace

TEST_F(OdbcOnSqlite, ReadsRowsWithExactCountAndCaseInsensitiveNames)
{
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT id, Name, note FROM people ORDER BY id"));
    ASSERT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 3);
    QStringList names;
    QList<int> ids;
    while (!rs.IsEOF()) {
        names << rs.Fields(QStringLiteral("NAME")).Value.toString();
        ids << rs.Fields(QStringLiteral("Id")).Value.toInt();
        rs.MoveNext();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Ben"), QStringLiteral("Cy")}));
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
}

TEST_F(OdbcOnSqlite, NullIsDistinctFromEmptyText)
{
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT note FROM people ORDER BY id"));
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_TRUE(rs.Fields(QStringLiteral("note")).Value.isNull());
    rs.MoveNext();
    const QVariant empty = rs.Fields(QStringLiteral("note")).Value;
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.toString(), QString());
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(QStringLiteral("note")).Value.toString(), QStringLiteral("x"));
}

TEST_F(OdbcOnSqlite, RecordsetStaysReadableAfterTheConnectionCloses)
{
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT Name FROM people WHERE id >= 2 ORDER BY id"));
    m_conn.Close();
    EXPECT_FALSE(m_conn.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields(QStringLiteral("name")).Value.toString(), QStringLiteral("Ben"));
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(QStringLiteral("name")).Value.toString(), QStringLiteral("Cy"));
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_THROW(rs.Fields(QStringLiteral("name")), KovraError);
    EXPECT_THROW(m_conn.Execute(QStringLiteral("SELECT 1")), KovraError);
}

TEST_F(OdbcOnSqlite, RowsAffectedAndClosedRecordsetForStatementsWithoutRows)
{
    Recordset rs = m_conn.Execute(QStringLiteral("UPDATE people SET note = 'y' WHERE id < 3"));
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(rs.RecordsAffected(), 2);
    try {
        rs.IsEOF();
        FAIL() << "a closed record set must not be readable";
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kObjectClosed);
    }
}

TEST_F(OdbcOnSqlite, SingleStatementEndsAfterItsOnlyResultSet)
{
    // The SQLite driver takes one statement per command, so the result-set loop ends after the
    // first; several result sets are covered against the embedded server and a real one.
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT Name FROM people WHERE id = 1"));
    ASSERT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_FALSE(rs.NextRecordset());
    EXPECT_FALSE(rs.IsOpen());
}

TEST_F(OdbcOnSqlite, TextsKeepEveryCharacter)
{
    const QString odd = QStringLiteral("Gr\u00fc\u00dfe \u20ac 'quoted' ") + QString(5000, QLatin1Char('x'));
    QString sqlText = odd;
    sqlText.replace(QLatin1Char('\''), QLatin1String("''"));
    m_conn.Execute(QStringLiteral("INSERT INTO people VALUES (4, '") + sqlText + QStringLiteral("', NULL)"));
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT Name FROM people WHERE id = 4"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(QStringLiteral("Name")).Value.toString(), odd);
}

TEST_F(OdbcOnSqlite, UnknownFieldAndReadingPastTheEndRaise)
{
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT Name FROM people WHERE id = 99"));
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_TRUE(rs.IsEOF());
    try {
        rs.Fields(QStringLiteral("Name"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kNoCurrentRecord);
    }
    try {
        rs.Fields(QStringLiteral("nosuch"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kItemNotFound);
    }
    EXPECT_THROW(rs.MoveNext(), KovraError);
}

// A field's value read by position without a copy answers as Fields does, errors included.
TEST_F(OdbcOnSqlite, FieldValueByPositionAnswersAsFields)
{
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT id, Name FROM people ORDER BY id"));
    ASSERT_GE(rs.RecordCount(), 2);
    for (; !rs.IsEOF(); rs.MoveNext())
        for (int i = 0; i < rs.FieldCount(); ++i)
            EXPECT_EQ(rs.FieldValue(i), rs.Fields(i).Value);
    const auto errorOf = [&](int index) {
        try {
            rs.FieldValue(index);
        } catch (const KovraError &e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf(0), DataAccess::kNoCurrentRecord);
    rs.MoveFirst();
    EXPECT_EQ(errorOf(2), DataAccess::kItemNotFound);
    EXPECT_EQ(errorOf(-1), DataAccess::kItemNotFound);
    EXPECT_EQ(errorOf(1), 0);
}

TEST_F(OdbcOnSqlite, CommandErrorCarriesEveryDiagnosticRecord)
{
    try {
        m_conn.Execute(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL() << "expected an error";
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kCommandError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("no_such_table"))) << e.description().toStdString();
        EXPECT_FALSE(e.sqlState().isEmpty());
        ASSERT_FALSE(m_conn.Errors().isEmpty());
        EXPECT_EQ(m_conn.Errors().first().description(), e.description());
    }
    // The connection stays usable.
    EXPECT_EQ(m_conn.Execute(QStringLiteral("SELECT id FROM people")).RecordCount(), 3);
}

TEST(OdbcConnect, RefusedConnectionKeepsTheDriversText)
{
    Connection conn;
    try {
        conn.Open(QStringLiteral("Driver={No Such Driver 42};Server=x;"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kConnectFailed);
        EXPECT_TRUE(e.description().startsWith(QLatin1String("[unixODBC]"))) << e.description().toStdString();
        EXPECT_FALSE(conn.Errors().isEmpty());
    }
    EXPECT_FALSE(conn.IsOpen());
}

TEST(OdbcConnect, RefusedFreeTdsConnectionReportsTheDriversReason)
{
    // Port 1 on the local host refuses at once; the login timeout keeps this from hanging even
    // where it does not.
    Connection conn;
    try {
        conn.Open(QStringLiteral("Driver={SQL Server};Server=127.0.0.1,1;Database=x;Uid=u;Pwd=p;"));
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), DataAccess::kConnectFailed);
        EXPECT_TRUE(e.description().startsWith(QLatin1String("[FreeTDS]"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QLatin1String("Unable to connect"))) << e.description().toStdString();
        EXPECT_TRUE(e.sqlState().startsWith(QLatin1String("08"))) << e.sqlState().toStdString();
        EXPECT_GE(conn.Errors().size(), 1);
    }
    EXPECT_FALSE(conn.IsOpen());
}

TEST_F(OdbcOnSqlite, StreamedRowsReachTheSinkAndTheRecordsetKeepsTheirCount)
{
    QList<QVariantList> received;
    int firsts = 0;
    const RowSink sink = [&](const QStringList &columns, QList<QVariantList> &rows, bool first) {
        EXPECT_EQ(columns, (QStringList{QStringLiteral("id"), QStringLiteral("Name")}));
        firsts += first ? 1 : 0;
        received += rows;
        return true;
    };
    Recordset rs = m_conn.Execute(QStringLiteral("SELECT id, Name FROM people ORDER BY id"), sink);
    EXPECT_EQ(received,
              (QList<QVariantList>{{1, QStringLiteral("Ann")}, {2, QStringLiteral("Ben")}, {3, QStringLiteral("Cy")}}));
    EXPECT_EQ(firsts, 1);
    ASSERT_NE(rs.currentTable(), nullptr);
    EXPECT_TRUE(rs.currentTable()->streamed);
    EXPECT_EQ(rs.currentTable()->streamedRows, 3);

    const RowSink stop = [](const QStringList &, QList<QVariantList> &, bool) { return false; };
    EXPECT_THROW(m_conn.Execute(QStringLiteral("SELECT id FROM people"), stop), KovraError);
    // The connection stays usable.
    EXPECT_EQ(m_conn.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM people")).Fields(0).Value.toInt(), 3);
}
