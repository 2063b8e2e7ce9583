#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kRowLimitCases[] = {
    {"OFFSET skips rows, FETCH NEXT takes some",
     "SELECT id FROM Pages ORDER BY id OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY",
     {"cols id", "row 2", "row 3"}},
    {"OFFSET alone takes every row after the skipped ones",
     "SELECT id FROM Pages ORDER BY id DESC OFFSET 3 ROW",
     {"cols id", "row 2", "row 1"}},
    {"paging with variables and expressions",
     "DECLARE @page int = 2, @size int = 2\nSELECT id FROM Pages ORDER BY id OFFSET (@page - 1) * @size ROWS FETCH "
     "FIRST @size ROWS ONLY",
     {"cols id", "row 3", "row 4"}},
    {"past the end there are no rows",
     "SELECT id FROM Pages ORDER BY id OFFSET 10 ROWS FETCH NEXT 1 ROW ONLY",
     {"cols id"}},
    {"OFFSET in a derived table and after a UNION",
     "SELECT x.id FROM (SELECT id FROM Pages ORDER BY id OFFSET 4 ROWS) x\nSELECT id FROM Pages UNION ALL SELECT id "
     "FROM Pages ORDER BY id OFFSET 7 ROWS",
     {"cols id", "row 5", "cols id", "row 4", "row 5", "row 5"}},
    {"a negative offset",
     "DECLARE @o int = -1\nSELECT id FROM Pages ORDER BY id OFFSET @o ROWS",
     {},
     10742,
     2,
     "The offset specified in a OFFSET clause may not be negative."},
    {"a fetch of no rows",
     "DECLARE @n int = 0\nPRINT 'before'\nSELECT id FROM Pages ORDER BY id OFFSET 0 ROWS FETCH NEXT @n ROWS ONLY",
     {"msg 0/0: before"},
     10744,
     3,
     "The number of rows provided for a FETCH clause must be greater then zero."},
    {"an offset of a fraction of a row is refused, not cut to a whole one",
     "SELECT id FROM Pages ORDER BY id OFFSET 1.5 ROWS",
     {},
     40517,
     1,
     "Keyword or statement option 'OFFSET or FETCH of a fraction of a row' is not supported in this version of SQL "
     "Server."},
    {"SET ROWCOUNT limits SELECT until SET ROWCOUNT 0",
     "SET ROWCOUNT 2\nSELECT id FROM Pages ORDER BY id DESC\nDECLARE @n int = 1, @last int\nSET ROWCOUNT @n\nSELECT "
     "@last = id FROM Pages ORDER BY id\nSET ROWCOUNT 0\nSELECT COUNT(*) AS n, @last AS last FROM Pages",
     {"cols id", "row 5", "row 4", "cols n,last", "row 5,1"}},
    {"SET ROWCOUNT set in a procedure ends with it",
     "EXEC uspFirst\nSELECT COUNT(*) AS n FROM Pages WHERE id IN (SELECT id FROM Pages)",
     {"cols id", "row 1", "cols n", "row 5"}},
    {"SET ROWCOUNT limits UPDATE, DELETE, INSERT and SELECT INTO; a statement's own TOP overrides it",
     "SET ROWCOUNT 2\nUPDATE Pages SET id = id + 10\nINSERT INTO Pages VALUES (21), (22), (23)\nINSERT INTO Pages "
     "SELECT id + 100 FROM Pages\nSELECT * INTO #copy FROM Pages\nSET ROWCOUNT 1\nDELETE TOP (2) FROM Pages WHERE "
     "id > 10 AND id < 20\nDELETE FROM Pages WHERE id > 20 AND id < 30\nSET ROWCOUNT 0\nSELECT COUNT(*) AS n, "
     "SUM(CASE WHEN id > 100 THEN 1 ELSE 0 END) AS copied, (SELECT COUNT(*) FROM #copy) AS kept FROM Pages",
     {"(2 rows)", "(2 rows)", "(2 rows)", "(2 rows)", "(2 rows)", "(1 rows)", "cols n,copied,kept", "row 6,2,2"}},
    {"UPDATE TOP and DELETE TOP change that many of the rows their WHERE selects",
     "DELETE TOP (2) FROM Pages WHERE id > 1\nDECLARE @n int = 1\nUPDATE TOP (@n) Pages SET id = -id WHERE id > 1\n"
     "UPDATE TOP (0) Pages SET id = 0\nSELECT COUNT(*) AS n, SUM(CASE WHEN id = 1 THEN 1 ELSE 0 END) AS one, "
     "SUM(CASE WHEN id < 0 THEN 1 ELSE 0 END) AS negative FROM Pages",
     {"(2 rows)", "(1 rows)", "(0 rows)", "cols n,one,negative", "row 3,1,1"}},
    {"the WHERE of UPDATE TOP and DELETE TOP reads a text as the date its column compares with",
     "CREATE TABLE Due (id int, at datetime2(0))\nINSERT INTO Due VALUES (1, '2026-01-05T09:00'), (2, "
     "'2026-01-05T15:00'), (3, '2026-01-05T10:00')\nUPDATE TOP (5) Due SET id = -id WHERE at < '2026-01-05T14:00'\n"
     "DELETE TOP (5) Due WHERE at > '2026-01-05T14:00'\nSELECT id FROM Due ORDER BY at",
     {"(3 rows)", "(2 rows)", "(1 rows)", "cols id", "row -1", "row -3"}},
    {"INSERT TOP inserts that many of its source's rows, a share of them rounded up, over SET ROWCOUNT",
     "CREATE TABLE Copy (id int)\nINSERT TOP (2) INTO Copy SELECT id FROM Pages\nSET ROWCOUNT 1\n"
     "INSERT TOP (30) PERCENT Copy (id) SELECT id FROM Pages\nSET ROWCOUNT 0\nINSERT TOP (1) Copy VALUES (7), (8)\n"
     "SELECT COUNT(*) AS n FROM Copy",
     {"(2 rows)", "(2 rows)", "(1 rows)", "cols n", "row 5"}},
    {"the SELECT TOP of an INSERT with a column list takes its own rows",
     "CREATE TABLE Named (n int IDENTITY, id int, label varchar(10))\n"
     "INSERT INTO Named (id, label) SELECT TOP (2) id, CAST(id AS varchar(10)) FROM Pages ORDER BY id DESC\n"
     "INSERT INTO Named (label) SELECT TOP (1) id FROM Pages ORDER BY id\n"
     "INSERT INTO Named (label, id) SELECT TOP (1) 'x', 9 FROM Pages UNION ALL SELECT 'y', 8\n"
     "SELECT id, label FROM Named ORDER BY n",
     {"(2 rows)", "(1 rows)", "(2 rows)", "cols id,label", "row 5,5", "row 4,4", "row NULL,1", "row 9,x", "row 8,y"}},
    {"DELETE TOP PERCENT takes the share of the rows, rounded up",
     "DECLARE @p float = 30\nDELETE TOP (@p) PERCENT FROM Pages\nSELECT COUNT(*) AS n FROM Pages",
     {"(2 rows)", "cols n", "row 3"}},
    {"a negative TOP count is 1014",
     "DECLARE @n int = -1\nDELETE TOP (@n) Pages",
     {},
     1014,
     2,
     "A TOP or FETCH clause contains an invalid value."},
    {"a fraction as TOP count is 1060",
     "UPDATE TOP (1.5) Pages SET id = id",
     {},
     1060,
     1,
     "The number of rows provided for a TOP or FETCH clauses row count parameter must be an integer."},
    {"TOP in an IN list, an EXISTS, a subquery read as a value, a derived table and a common table expression",
     "SELECT id FROM Pages WHERE id IN (SELECT TOP 2 id FROM Pages ORDER BY id DESC)\n"
     "SELECT (SELECT TOP (1) id FROM Pages ORDER BY id DESC) AS last\n"
     "SELECT a.id FROM Pages a WHERE EXISTS (SELECT TOP 1 1 FROM Pages b WHERE b.id = a.id + 3)\n"
     "SELECT x.id FROM (SELECT TOP (2) id FROM Pages ORDER BY id) x\n"
     ";WITH c AS (SELECT TOP 1 id FROM Pages ORDER BY id DESC) SELECT id FROM c",
     {"cols id", "row 4", "row 5", "cols last", "row 5", "cols id", "row 1", "row 2", "cols id", "row 1", "row 2",
      "cols id", "row 5"}},
    {"a correlated subquery takes its TOP of each outer row's rows",
     "SELECT a.id, (SELECT TOP 1 b.id FROM Pages b WHERE b.id < a.id ORDER BY b.id DESC) AS before FROM Pages a "
     "WHERE a.id < 3",
     {"cols id,before", "row 1,NULL", "row 2,1"}},
    {"TOP PERCENT, WITH TIES, a variable and a subquery as the count of a subquery's TOP",
     "CREATE TABLE Tied (id int, g int)\nINSERT INTO Tied VALUES (1, 1), (2, 1), (3, 2)\n"
     "DECLARE @n int = 2, @p float = 40\n"
     "SELECT id FROM Tied WHERE g IN (SELECT TOP 1 WITH TIES g FROM Tied ORDER BY g)\n"
     "SELECT x.id FROM (SELECT TOP (@p) PERCENT id FROM Pages ORDER BY id DESC) x\n"
     "SELECT COUNT(*) AS n FROM (SELECT TOP (@n + 1) id FROM Pages) x\n"
     "SELECT x.id FROM (SELECT TOP (SELECT MAX(g) FROM Tied) id FROM Pages ORDER BY id) x\n"
     "SELECT TOP ((SELECT COUNT(*) FROM Pages) - 4) id FROM Pages ORDER BY id DESC",
     {"(3 rows)", "cols id", "row 1", "row 2", "cols id", "row 5", "row 4", "cols n", "row 3", "cols id", "row 1",
      "row 2", "cols id", "row 5"}},
    {"a negative TOP count of a query is 1014",
     "DECLARE @n int = -1\nSELECT TOP (@n) id FROM Pages",
     {},
     1014,
     2,
     "A TOP or FETCH clause contains an invalid value."},
    {"a TOP count that is NULL is 1014",
     "DECLARE @n int\nSELECT id FROM Pages WHERE id IN (SELECT TOP (@n) id FROM Pages)",
     {},
     1014,
     2,
     "A TOP or FETCH clause contains an invalid value."},
    {"a fraction as TOP count of a subquery is 1060",
     "SELECT x.id FROM (SELECT TOP (1.5) id FROM Pages) x",
     {},
     1060,
     1,
     "The number of rows provided for a TOP or FETCH clauses row count parameter must be an integer."},
    {"a share over 100 in a variable is 1031",
     "DECLARE @p float = 140\nSELECT TOP (@p) PERCENT id FROM Pages",
     {},
     1031,
     2,
     "Percent values must be between 0 and 100."},
    {"WITH TIES in a correlated subquery is refused",
     "SELECT a.id, (SELECT TOP 1 WITH TIES b.id FROM Pages b WHERE b.id = a.id ORDER BY b.id) AS same FROM Pages a",
     {},
     40517,
     1,
     "Keyword or statement option 'TOP ... PERCENT or WITH TIES in a correlated subquery' is not supported in this "
     "version of SQL Server."},
    {"TOP of a column of an outer query is refused in a subquery",
     "SELECT a.id FROM Pages a WHERE 2 IN (SELECT TOP (a.id) b.id FROM Pages b ORDER BY b.id)",
     {},
     40517,
     1,
     "Keyword or statement option 'TOP of a column of an outer query' is not supported in this version of SQL "
     "Server."},
    {"TOP of a column of an outer query in an APPLY takes that many rows for each row on the left",
     "SELECT a.id, x.id FROM Pages a\nCROSS APPLY (SELECT TOP (a.id) b.id FROM Pages b ORDER BY b.id DESC) x WHERE "
     "a.id <= 2 ORDER BY a.id, x.id\nSELECT a.id, x.id AS b FROM Pages a OUTER APPLY (SELECT TOP (a.id - 1) b.id FROM "
     "Pages b WHERE b.id > a.id ORDER BY b.id) x WHERE a.id <= 2 ORDER BY a.id",
     {"cols id,id", "row 1,5", "row 2,4", "row 2,5", "cols id,b", "row 1,NULL", "row 2,3"}},
    {"WITH TIES in a correlated APPLY takes, for each row on the left, the rows tying with the last",
     "SELECT a.id, x.id FROM Pages a\nCROSS APPLY (SELECT TOP (1) WITH TIES b.id FROM Pages b WHERE b.id >= a.id ORDER "
     "BY b.id / 2) x WHERE a.id <= 2 ORDER BY a.id, x.id\nSELECT a.id, x.id AS b FROM Pages a OUTER APPLY (SELECT TOP "
     "(2) WITH TIES b.id FROM Pages b WHERE b.id > a.id ORDER BY b.id / 2 DESC) x WHERE a.id >= 3 ORDER BY a.id, b",
     {"cols id,id", "row 1,1", "row 2,2", "row 2,3", "cols id,b", "row 3,4", "row 3,5", "row 4,5", "row 5,NULL"}},
    {"PERCENT in a correlated APPLY is refused by name",
     "SELECT a.id, x.id FROM Pages a\nCROSS APPLY (SELECT TOP (50) PERCENT b.id FROM Pages b WHERE b.id >= a.id ORDER "
     "BY b.id) x",
     {},
     40517,
     2,
     "Keyword or statement option 'TOP ... PERCENT in a correlated APPLY' is not supported in this version of SQL "
     "Server."},
    {"TOP of a variable in a subquery and an APPLY",
     "DECLARE @n int = 2\nSELECT COUNT(*) AS n FROM Pages a WHERE a.id IN (SELECT TOP (@n) id FROM Pages ORDER BY id)\n"
     "SELECT a.id, x.id AS b FROM Pages a CROSS APPLY (SELECT TOP (@n - 1) b.id FROM Pages b WHERE b.id > a.id ORDER "
     "BY b.id) x WHERE a.id > 3",
     {"cols n", "row 2", "cols id,b", "row 4,5"}},
    {"TOP of the first query of a UNION, EXCEPT or INTERSECT limits that query alone",
     "SELECT TOP 2 id FROM Pages UNION ALL SELECT 9 ORDER BY id;\n"
     "(SELECT TOP 2 id FROM Pages ORDER BY id DESC) UNION ALL SELECT 9 ORDER BY id;\n"
     "SELECT 0 AS z UNION ALL (SELECT TOP 1 id FROM Pages ORDER BY id DESC) UNION (SELECT TOP (2) id FROM Pages "
     "ORDER BY id) ORDER BY z;\n"
     "(SELECT TOP 1 WITH TIES id FROM Pages ORDER BY id DESC) EXCEPT (SELECT 1)",
     {"cols id", "row 1", "row 2", "row 9", "cols id", "row 4", "row 5", "row 9", "cols z", "row 0", "row 1", "row 2",
      "row 5", "cols id", "row 5"}},
    {"a text of the first query of a UNION with TOP converts to the other query's number",
     "SELECT TOP 1 'a' AS x FROM Pages UNION SELECT 1",
     {},
     245,
     1,
     "Conversion failed when converting the varchar value 'a' to data type int."},
    {"TOP of a later query of a UNION is refused",
     "SELECT 1 AS a UNION ALL SELECT TOP 1 id FROM Pages",
     {},
     40517,
     1,
     "Keyword or statement option 'TOP of a later query of a UNION' is not supported in this version of SQL Server."},
    {"DELETE TOP with a FROM clause deletes that many of the rows the join selects",
     "CREATE TABLE Gone (id int)\nINSERT INTO Gone VALUES (2), (3), (4)\n"
     "DELETE TOP (2) p FROM Pages p JOIN Gone g ON g.id = p.id\nSELECT COUNT(*) AS n FROM Pages WHERE id IN (2, 3, 4)\n"
     "DELETE TOP (50) PERCENT FROM Pages FROM Pages JOIN Gone ON Gone.id = Pages.id\n"
     "SELECT COUNT(*) AS n FROM Pages\nSET ROWCOUNT 1\nDELETE p FROM Pages p WHERE p.id > 0\nSET ROWCOUNT 0\n"
     "SELECT COUNT(*) AS n FROM Pages",
     {"(3 rows)", "(2 rows)", "cols n", "row 1", "(1 rows)", "cols n", "row 2", "(1 rows)", "cols n", "row 1"}},
    {"UPDATE TOP with a FROM clause changes that many of the rows the join selects",
     "UPDATE TOP (1) p SET id = 0 FROM Pages p\nCREATE TABLE Gone (id int)\nINSERT INTO Gone VALUES (2), (3), (4)\n"
     "UPDATE TOP (2) p SET id = -g.id FROM Pages p JOIN Gone g ON g.id = p.id\n"
     "DECLARE @m int = 7\nUPDATE TOP (50) PERCENT Pages SET id = @m FROM Pages JOIN Gone ON Gone.id = Pages.id WHERE "
     "Pages.id > 0\nSELECT SUM(CASE WHEN id = 0 THEN 1 ELSE 0 END) AS zero, SUM(CASE WHEN id < 0 THEN 1 ELSE 0 END) "
     "AS negative, SUM(CASE WHEN id = 7 THEN 1 ELSE 0 END) AS seven FROM Pages\n"
     "SET ROWCOUNT 1\nUPDATE p SET id = 8 FROM Pages p WHERE p.id > 4 OR p.id = 0\nSET ROWCOUNT 0\n"
     "SELECT COUNT(*) AS n, SUM(CASE WHEN id = 8 THEN 1 ELSE 0 END) AS eight FROM Pages",
     {"(1 rows)", "(3 rows)", "(2 rows)", "(1 rows)", "cols zero,negative,seven", "row 1,2,1", "(1 rows)",
      "cols n,eight", "row 5,1"}},
    {"UPDATE TOP with a FROM clause without the updated table is refused",
     "CREATE TABLE Gone (id int)\nUPDATE TOP (1) Pages SET id = 0 FROM Gone WHERE Gone.id = Pages.id",
     {},
     40517,
     2,
     "Keyword or statement option 'UPDATE TOP ... FROM' is not supported in this version of SQL Server."},
};

class RowLimits : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Pages (id int PRIMARY KEY)\nINSERT INTO Pages VALUES (1), (2), (3), (4), "
                           "(5)"));
        run(QStringLiteral("CREATE PROCEDURE uspFirst AS\nSET ROWCOUNT 1\nSELECT id FROM Pages ORDER BY id"));
    }
};

} // namespace

TEST_P(RowLimits, LimitAsTheServerDoes)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, RowLimits, ::testing::ValuesIn(kRowLimitCases),
                         [](const auto &info) { return testName(info.param.title); });
