// Computed columns (name AS expression [PERSISTED]): their values, the types the server derives for
// them, what cannot be written into them, and what they keep from being dropped.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    {"computed columns take their values, in their place among the columns, with the server's types",
     "CREATE TABLE T (id int PRIMARY KEY, v int, c AS v * 2, price decimal(10,2), qty int, total AS price * qty "
     "PERSISTED, s varchar(5), u AS UPPER(s) + '!')\nINSERT T (id, v, price, qty, s) VALUES (1, 10, 2.50, 3, 'ab')\n"
     "INSERT T VALUES (2, 20, 1.10, 7, NULL)\nSELECT * FROM T ORDER BY total DESC\n"
     "SELECT name, is_computed, TYPE_NAME(system_type_id) AS t, precision, scale, max_length FROM sys.columns "
     "WHERE object_id = OBJECT_ID('T') AND is_computed = 1 ORDER BY column_id",
     {"(1 rows)", "(1 rows)", "cols id,v,c,price,qty,total,s,u", "row 2,20,40,1.10,7,7.70,NULL,NULL",
      "row 1,10,20,2.50,3,7.50,ab,AB!", "cols name,is_computed,t,precision,scale,max_length", "row c,1,int,10,0,4",
      "row total,1,decimal,21,2,13", "row u,1,varchar,0,0,6"}},
    {"a computed column follows its row in UPDATE, triggers and keys",
     "CREATE TABLE T (id int PRIMARY KEY, code varchar(9), k AS UPPER(code) UNIQUE)\nEXEC ('CREATE TRIGGER trT ON T "
     "AFTER UPDATE AS SELECT d.k AS old, i.k AS new FROM inserted i JOIN deleted d ON d.id = i.id')\n"
     "INSERT T (id, code) VALUES (1, 'ab'), (2, 'cd')\nUPDATE T SET code = 'xy' WHERE id = 1\n"
     "BEGIN TRY INSERT T (id, code) VALUES (3, 'CD') END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS n END CATCH\n"
     "SELECT COLUMNPROPERTY(OBJECT_ID('T'), 'k', 'IsComputed') AS c",
     {"(2 rows)", "cols old,new", "row AB,XY", "(1 rows)", "cols n", "row 2627", "cols c",
      "row 1"}},
    {"temporary tables, table variables and ALTER TABLE ADD take computed columns; OUTPUT reads them",
     "CREATE TABLE #x (a int, b AS a + 1)\nDECLARE @y TABLE (a decimal(5,1), b AS a * 2)\nCREATE TABLE T (id int)\n"
     "INSERT #x (a) VALUES (4)\nINSERT @y VALUES (1.5)\nINSERT T VALUES (7)\nALTER TABLE T ADD d AS id * 10\n"
     "SELECT (SELECT b FROM #x) AS x, (SELECT b FROM @y) AS y, d FROM T\n"
     "UPDATE T SET id = 8 OUTPUT deleted.d AS o, inserted.d AS n",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols x,y,d", "row 5,3.0,70", "cols o,n", "row 70,80"}},
    {"SELECT INTO copies a computed column's values into a column of its own",
     "CREATE TABLE T (v int, c AS v * 2)\nINSERT T (v) VALUES (1)\nSELECT * INTO C FROM T\n"
     "INSERT C (v, c) VALUES (5, 99)\nSELECT v, c FROM C ORDER BY v\n"
     "SELECT is_computed FROM sys.columns WHERE object_id = OBJECT_ID('C') AND name = 'c'",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols v,c", "row 1,2", "row 5,99", "cols is_computed", "row 0"}},
    {"UPDATE of a computed column is 271", "CREATE TABLE T (v int, c AS v * 2)\nUPDATE T SET c = 5", {}, 271, 2,
     "The column \"c\" cannot be modified because it is either a computed column or is the result of a UNION "
     "operator."},
    {"INSERT into a computed column is 271", "CREATE TABLE T (v int, c AS v * 2)\nINSERT T (v, c) VALUES (1, 2)", {},
     271, 2,
     "The column \"c\" cannot be modified because it is either a computed column or is the result of a UNION "
     "operator."},
    {"a column a computed column reads cannot be dropped",
     "CREATE TABLE T (id int, v int, c AS v * 2)\nALTER TABLE T DROP COLUMN v",
     {"msg 4922/16: ALTER TABLE DROP COLUMN v failed because one or more objects access this column."}, 5074, 2,
     "The column 'c' is dependent on column 'v'."},
    {"a calendar's computed columns: DATEPART of parts DATEFIRST does not move, EOMONTH and DATEFROMPARTS as dates",
     "CREATE TABLE Cal (d date PRIMARY KEY, q AS DATEPART(quarter, d), iw AS DATEPART(iso_week, d), doy AS "
     "DATEPART(dayofyear, d), me AS EOMONTH(d), ms AS DATEFROMPARTS(YEAR(d), MONTH(d), 1))\n"
     "INSERT Cal (d) VALUES ('2024-12-30'), ('2024-02-10')\nSELECT * FROM Cal ORDER BY d\n"
     "SELECT name, TYPE_NAME(system_type_id) AS t FROM sys.columns WHERE object_id = OBJECT_ID('Cal') AND "
     "is_computed = 1 ORDER BY column_id",
     {"(2 rows)", "cols d,q,iw,doy,me,ms", "row 2024-02-10,1,6,41,2024-02-29,2024-02-01",
      "row 2024-12-30,4,1,365,2024-12-31,2024-12-01", "cols name,t", "row q,int", "row iw,int", "row doy,int",
      "row me,date", "row ms,date"}},
    {"CHECKSUM and BINARY_CHECKSUM columns are int, of the values the functions give",
     "CREATE TABLE T (a nvarchar(30), s decimal(10,2), c AS CHECKSUM(a, s), b AS BINARY_CHECKSUM(a))\n"
     "INSERT T (a, s) VALUES (N'x', 1.5)\nSELECT name, TYPE_NAME(system_type_id) AS t, max_length FROM sys.columns "
     "WHERE object_id = OBJECT_ID('T') AND is_computed = 1 ORDER BY column_id\n"
     "SELECT CASE WHEN c = CHECKSUM(a, s) AND b = BINARY_CHECKSUM(N'x') THEN 1 ELSE 0 END AS same FROM T",
     {"(1 rows)", "cols name,t,max_length", "row c,int,4", "row b,int,4", "cols same", "row 1"}},
    {"a computed column of the weekday, which SET DATEFIRST moves, is refused",
     "CREATE TABLE Cal (d date, wd AS DATEPART(weekday, d))", {}, 40517, 1,
     "Keyword or statement option 'computed column of a nondeterministic function' is not supported in this "
     "version of SQL Server."},
    {"a computed column of the clock is refused rather than failing on every read",
     "CREATE TABLE T (dob date, age AS DATEDIFF(year, dob, GETDATE()))", {}, 40517, 1,
     "Keyword or statement option 'computed column of a nondeterministic function' is not supported in this "
     "version of SQL Server."},
    {"a computed column of a schema-bound scalar function is refused by its name, not as nondeterministic",
     "EXEC('CREATE FUNCTION dbo.Twice (@n int) RETURNS int WITH SCHEMABINDING AS BEGIN RETURN @n * 2 END')\n"
     "CREATE TABLE T (n int, t AS dbo.Twice(n) PERSISTED)", {}, 40517, 2,
     "Keyword or statement option 'scalar user-defined function in a computed column' is not supported in this "
     "version of SQL Server."},
    {"a PERSISTED column of the weekday, which SET DATEFIRST moves, is 4936",
     "CREATE TABLE Cal (d date, wd AS DATEPART(weekday, d) PERSISTED)", {}, 4936, 1,
     "Computed column 'wd' in table 'Cal' cannot be persisted because the column is non-deterministic."},
    {"a PERSISTED column of the clock added by ALTER TABLE is 4936",
     "CREATE TABLE T (dob date)\nALTER TABLE T ADD age AS DATEDIFF(year, dob, GETDATE()) PERSISTED", {}, 4936, 2,
     "Computed column 'age' in table 'T' cannot be persisted because the column is non-deterministic."},
};

class ComputedColumns : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

} // namespace

TEST_P(ComputedColumns, ActAsOnTheServer)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, ComputedColumns, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });

// The server compiles a batch whole before it runs: a computed column written to by a table that
// exists is 271 before the batch's first statement has run.
TEST_F(LocalDbFixture, ComputedColumnWrittenIsRefusedBeforeTheBatchRuns)
{
    m_session->execute(QStringLiteral("CREATE TABLE T (v int, c AS v * 2)"));
    for (const char *write : {"UPDATE T SET v = 1, c = 2", "INSERT T (v, c) VALUES (1, 2)"}) {
        const QByteArray batch = QByteArray("CREATE TABLE Log (n int)\nINSERT Log VALUES (1)\n") + write;
        expectOutcome(*m_session, {write, batch.constData(), {}, 271, 3,
                                   "The column \"c\" cannot be modified because it is either a computed column or "
                                   "is the result of a UNION operator."});
        const BatchResult created = m_session->execute(QStringLiteral("SELECT COUNT(*) AS n FROM sys.tables WHERE name = 'Log'"));
        EXPECT_EQ(summary(created), QStringList({"cols n", "row 0"})) << write;
    }
}
