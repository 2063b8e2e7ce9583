// PIVOT and UNPIVOT: the columns PIVOT leaves alone group its rows, each IN name becomes a column
// of the aggregate over the rows holding it (under the default collation); UNPIVOT turns columns
// into rows and leaves out those whose value is NULL.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    {"PIVOT groups by the columns it leaves alone",
     "SELECT yr, [Q1], [Q2], [Q3] FROM Sales PIVOT (SUM(amount) FOR qtr IN ([Q1], [Q2], [Q3])) AS p ORDER BY yr",
     {"cols yr,Q1,Q2,Q3", "row 2023,15,20,NULL", "row 2024,7,NULL,NULL", kNullsEliminated, "(2 rows)"}},
    {"PIVOT of a derived table without other columns gives one row",
     "SELECT * FROM (SELECT qtr, amount FROM Sales) AS s PIVOT (COUNT(amount) FOR qtr IN ([Q1], [Q2], [Q3])) p",
     {"cols Q1,Q2,Q3", "row 3,1,0", kNullsEliminated, "(1 rows)"}},
    {"PIVOT on numbers with AVG of integers",
     "SELECT p.* FROM (SELECT yr, qtr, amount FROM Sales) s PIVOT (AVG(amount) FOR yr IN ([2023], [2024])) AS p "
     "ORDER BY qtr",
     {"cols qtr,2023,2024", "row Q1,7,7", "row Q2,20,NULL", "row Q3,NULL,NULL", kNullsEliminated, "(3 rows)"}},
    {"PIVOT's result joins other tables",
     "SELECT p.yr, p.[Q1] + n.k AS v FROM Sales PIVOT (MAX(amount) FOR qtr IN ([Q1])) AS p JOIN (SELECT 2024 AS yr, "
     "100 AS k) n ON n.yr = p.yr",
     {"cols yr,v", "row 2024,107", kNullsEliminated, "(1 rows)"}},
    {"money and decimals keep their types: AVG of money is money, SUM of a decimal keeps its scale",
     "SELECT 'avg' AS k, [0], [1] FROM (SELECT days, cost FROM Costs) s PIVOT (AVG(cost) FOR days IN ([0], [1])) p\n"
     "SELECT * FROM (SELECT days, price FROM Costs) s PIVOT (SUM(price) FOR days IN ([0], [1], [2])) p",
     {"cols k,0,1", "row avg,3.2942,116.9900", kNullsEliminated, "(1 rows)", "cols 0,1,2", "row 0.30,1.25,NULL",
      kNullsEliminated, "(1 rows)"}},
    {"a variable in the source",
     "DECLARE @d int = 1\nSELECT * FROM (SELECT days, cost FROM Costs WHERE days >= @d) s PIVOT (MAX(cost) FOR days "
     "IN ([1])) p",
     {"cols 1", "row 223.8800"}},
    {"a pivot's decimal column keeps its type in an expression under ROLLUP",
     "SELECT days, SUM(a) + 0 AS a FROM (SELECT days, price, CASE WHEN days = 0 THEN 'a' ELSE 'b' END AS k FROM "
     "Costs) s PIVOT (SUM(price) FOR k IN ([a], [b])) p GROUP BY ROLLUP (days) ORDER BY GROUPING(days), days",
     {"cols days,a", "row 0,0.30", "row 1,NULL", "row NULL,0.30", kNullsEliminated, "(3 rows)"}},
    {"a pivot's column neither grouped nor aggregated is 8120, named by the pivot's alias",
     "SELECT yr, [Q1] FROM Sales PIVOT (SUM(amount) FOR qtr IN ([Q1], [Q2])) AS p GROUP BY yr",
     {},
     8120,
     1,
     "Column 'p.Q1' is invalid in the select list because it is not contained in either an aggregate function or the "
     "GROUP BY clause."},
    {"a column FOR names that the source has not is one 207",
     "SELECT * FROM (SELECT yr, qtr, amount FROM Sales) s\nPIVOT (SUM(amount) FOR quarter IN ([Q1], [Q2])) AS p",
     {},
     207,
     2,
     "Invalid column name 'quarter'."},
    {"PIVOT of a common table expression, after another one, reads its definition",
     "WITH n AS (SELECT 1 AS k), c (y, q, a) AS (SELECT yr, qtr, amount FROM Sales)\nSELECT * FROM c PIVOT "
     "(SUM(a) FOR q IN ([Q1], [Q2])) p ORDER BY y",
     {"cols y,Q1,Q2", "row 2023,15,20", "row 2024,7,NULL", kNullsEliminated, "(2 rows)"}},
    {"PIVOT of a derived table reading a recursive common table expression",
     "WITH r AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM r WHERE n < 3)\nSELECT * FROM (SELECT n % 2 AS odd, n FROM r) "
     "s PIVOT (SUM(n) FOR odd IN ([0], [1])) p",
     {"cols 0,1", "row 2,4", kNullsEliminated, "(1 rows)"}},
    {"PIVOT of a common table expression under TOP WITH TIES",
     "WITH s AS (SELECT yr, qtr, amount FROM Sales)\nSELECT TOP (1) WITH TIES * FROM s PIVOT (SUM(amount) FOR qtr IN "
     "([Q1], [Q2])) p ORDER BY [Q1]",
     {"cols yr,Q1,Q2", "row 2024,7,NULL", kNullsEliminated, "(1 rows)"}},
    {"UNPIVOT of a common table expression",
     "WITH w AS (SELECT id, a, b FROM Wide)\nSELECT u.col, u.val FROM w UNPIVOT (val FOR col IN (a, b)) u ORDER BY "
     "id, col",
     {"cols col,val", "row a,10", "row a,30", "row b,40"}},
    {"UNPIVOT leaves out NULL values",
     "SELECT * FROM Wide UNPIVOT (val FOR col IN (a, b)) AS u ORDER BY id, col",
     {"cols id,c,col,val", "row 1,x,a,10", "row 2,y,a,30", "row 2,y,b,40"}},
    {"UNPIVOT of a derived table, grouped",
     "SELECT u.col, SUM(u.val) AS total FROM (SELECT id, a, b FROM Wide) w UNPIVOT (val FOR col IN (a, b)) u GROUP "
     "BY u.col ORDER BY u.col",
     {"cols col,total", "row a,40", "row b,40"}},
    {"UNPIVOT's value column keeps the listed columns' money and decimal types",
     "SELECT k, v FROM (SELECT days, cost AS c1, cost AS c2 FROM Costs WHERE price = 1.25) s UNPIVOT (v FOR k IN (c1, "
     "c2)) u ORDER BY k\nSELECT AVG(v) AS a FROM (SELECT price AS p1, price AS p2 FROM Costs) s UNPIVOT (v FOR k IN "
     "(p1, p2)) u",
     {"cols k,v", "row c1,223.8800", "row c2,223.8800", "cols a", "row 0.516666"}},
    {"UNPIVOT of columns of different types fails the batch before it runs",
     "SELECT 1 AS a\nSELECT * FROM Wide UNPIVOT (v FOR k IN (a, c)) AS u",
     {},
     8167,
     2,
     "The type of column \"c\" conflicts with the type of other columns specified in the UNPIVOT list."},
};

class Pivot : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Sales (yr int, qtr varchar(2), amount int)\n"
                           "INSERT INTO Sales VALUES (2023, 'Q1', 10), (2023, 'Q2', 20), (2023, 'Q1', 5), "
                           "(2024, 'q1', 7), (2024, 'Q3', NULL)\n"
                           "CREATE TABLE Wide (id int, a int, b int, c varchar(3))\n"
                           "INSERT INTO Wide VALUES (1, 10, NULL, 'x'), (2, 30, 40, 'y')\n"
                           "CREATE TABLE Costs (days int, cost money, price decimal(10,2))\n"
                           "INSERT INTO Costs VALUES (0, 5.0885, 0.10), (0, 1.5, 0.20), (1, 223.88, 1.25), "
                           "(1, 10.1, NULL)"));
    }
};

} // namespace

TEST_P(Pivot, TurnsColumnsAndRows)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Pivot, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });
