#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

struct ViewCase
{
    const char *title;
    const char *create;
    std::initializer_list<const char *> columns; // "name type length nullable", in colid order
};

const ViewCase kViewCases[] = {
    {"columns and aliases",
     "CREATE VIEW v AS SELECT id, customer AS who FROM Orders",
     {"id int 4 0", "who nvarchar 80 0"}},
    {"column list of the view",
     "CREATE VIEW v (x, y) AS SELECT id, total FROM dbo.Orders o",
     {"x int 4 0", "y money 8 1"}},
    {"star", "CREATE VIEW v AS SELECT * FROM Orders", {"id int 4 0", "customer nvarchar 80 0", "total money 8 1"}},
    {"through another view", "CREATE VIEW v AS SELECT who FROM Base", {"who nvarchar 80 0"}},
    {"arithmetic answers its result type and may be NULL",
     "CREATE VIEW v AS SELECT id, id + 1 AS n, id / 2.0 AS q, customer + 'x' AS c FROM Orders",
     {"id int 4 0", "n int 4 1", "q decimal 9 1", "c nvarchar 82 1"}},
    {"constants take no NULL, a NULL is an int that may be",
     "CREATE VIEW v AS SELECT 'k' AS d, N'ab' AS e, 12 AS i, 1.50 AS m, NULL AS z",
     {"d varchar 1 0", "e nvarchar 4 0", "i int 4 0", "m decimal 5 0", "z int 4 1"}},
    {"CAST names the type; calls may be NULL",
     "CREATE VIEW v AS SELECT CAST(total AS decimal(9, 2)) AS c, CAST(id AS varchar(12)) AS t, LEN(customer) AS l, "
     "UPPER(customer) AS u FROM Orders",
     {"c decimal 5 1", "t varchar 12 1", "l int 4 1", "u nvarchar 80 1"}},
    {"ISNULL takes no NULL where its replacement takes none, COALESCE and CASE follow their values",
     "CREATE VIEW v AS SELECT ISNULL(total, 0) AS i, COALESCE(total, 0) AS c, CASE WHEN id > 0 THEN 'a' ELSE 'bc' "
     "END AS k, CASE WHEN id > 0 THEN 1 END AS m FROM Orders",
     {"i money 8 0", "c money 8 1", "k varchar 2 0", "m int 4 1"}},
    {"the outer side of a join may be NULL",
     "CREATE VIEW v AS SELECT o.id, p.id AS pid, p.customer FROM Orders o LEFT JOIN Orders p ON p.id = o.id",
     {"id int 4 0", "pid int 4 1", "customer nvarchar 80 1"}},
    {"a union's column takes the longest text and its queries' NULLs",
     "CREATE VIEW v AS SELECT id, 'a' AS s, total FROM Orders UNION ALL SELECT 2, 'abc', NULL",
     {"id int 4 0", "s varchar 3 0", "total money 8 1"}},
    {"a star beside an expression", "CREATE VIEW v AS SELECT *, id * 2 AS d FROM Orders",
     {"id int 4 0", "customer nvarchar 80 0", "total money 8 1", "d int 4 1"}},
    {"the columns of alias.* on the outer side of a join may be NULL",
     "CREATE VIEW v AS SELECT p.*, o.id AS oid FROM Orders o LEFT JOIN Orders p ON p.id = o.id",
     {"id int 4 1", "customer nvarchar 80 1", "total money 8 1", "oid int 4 0"}},
    {"a text column of a common table expression keeps its type",
     "CREATE VIEW v AS WITH t AS (SELECT CAST(customer AS varchar(300)) AS path FROM Orders) SELECT path FROM t",
     {"path varchar 300 1"}},
    {"a column of another view keeps that view's type and nullability",
     "CREATE VIEW v AS SELECT COALESCE(id, 0) AS c, ISNULL(total, 0) AS i, COALESCE(total, id) AS t FROM Amounts",
     {"c int 4 0", "i money 8 0", "t money 8 1"}},
};

// A view or inline function resolves its query's names and names each column once when created.
const QueryCase kModuleQueryCases[] = {
    {"a missing table is 208 and no view is made",
     "CREATE VIEW v AS SELECT a FROM Missing",
     {},
     208,
     1,
     "Invalid object name 'Missing'.",
     "v"},
    {"a schema-bound view may multiply, count rows, trim and read its common tables by their names alone",
     "CREATE TABLE dbo.T (a int, s varchar(9))\nINSERT INTO dbo.T VALUES (2, 'xabx'), (3, 'b')\nEXEC ('CREATE VIEW "
     "dbo.vB WITH SCHEMABINDING AS WITH c AS (SELECT a * 2 AS d, TRIM(''x'' FROM s) AS t FROM dbo.T) SELECT c.d, c.t, "
     "(SELECT COUNT_BIG(*) FROM dbo.T) AS n FROM c')\nSELECT d, t, n FROM dbo.vB ORDER BY d",
     {"(2 rows)", "cols d,t,n", "row 4,ab,2", "row 6,b,2"}},
    {"a nameless column is 4511",
     "CREATE VIEW v AS SELECT 1 AS a, 2",
     {},
     4511,
     1,
     "Create View or Function failed because no column name was specified for column 2."},
    {"a name given twice in the query is 4506",
     "CREATE FUNCTION f() RETURNS TABLE AS RETURN SELECT 1 AS a, 2 AS A",
     {},
     4506,
     1,
     "Column names in each view or function must be unique. Column name 'A' in view or function 'f' is specified "
     "more than once."},
    {"a name given twice in the column list is 4506",
     "CREATE VIEW v (x, x) AS SELECT 1, 2",
     {},
     4506,
     1,
     "Column names in each view or function must be unique. Column name 'x' in view or function 'v' is specified "
     "more than once."},
    {"a taken name is reported before the query's errors",
     "CREATE VIEW Taken AS SELECT 1",
     {},
     2714,
     1,
     "There is already an object named 'Taken' in the database."},
};

// A view shows the columns it was created with, by position, until sp_refreshview reads its query
// again: a "*" does not follow its tables' later columns.
const QueryCase kKeptViewColumnCases[] = {
    {"a column the table gains is not shown",
     "CREATE TABLE T (a int, b int)\nINSERT T VALUES (1, 2)\nEXEC('CREATE VIEW v AS SELECT * FROM T')\n"
     "ALTER TABLE T ADD c int NULL\nSELECT * FROM v",
     {"(1 rows)", "cols a,b", "row 1,2"}},
    {"a view over that view keeps its own columns after sp_refreshview of the first",
     "CREATE TABLE T (a int, b int)\nINSERT T VALUES (1, 2)\nEXEC('CREATE VIEW v AS SELECT * FROM T')\n"
     "EXEC('CREATE VIEW w AS SELECT * FROM v')\nALTER TABLE T ADD c int NULL\nEXEC sp_refreshview 'dbo.v'\n"
     "SELECT * FROM v\nSELECT * FROM w\nSELECT COUNT(*) AS n FROM sys.columns WHERE object_id = OBJECT_ID('v')",
     {"(1 rows)", "cols a,b,c", "row 1,2,NULL", "cols a,b", "row 1,2", "cols n", "row 3"}},
    {"INSERT without a column list writes the columns the view shows",
     "CREATE TABLE T (a int, b int)\nEXEC('CREATE VIEW v AS SELECT * FROM T')\nALTER TABLE T ADD c int NULL\n"
     "INSERT v VALUES (1, 2)\nSELECT * FROM T",
     {"(1 rows)", "cols a,b,c", "row 1,2,NULL"}},
    {"a dropped and an added column shift the values under the kept names",
     "CREATE TABLE T (a int, b int, c int)\nINSERT T VALUES (1, 2, 3)\nEXEC('CREATE VIEW v AS SELECT * FROM T')\n"
     "ALTER TABLE T DROP COLUMN b\nALTER TABLE T ADD d int NULL\nSELECT * FROM v",
     {"(1 rows)", "cols a,b,c", "row 1,3,NULL"}},
    {"a dropped column is 4502, then 4413",
     "CREATE TABLE T (a int, b int)\nEXEC('CREATE VIEW v AS SELECT * FROM T')\nALTER TABLE T DROP COLUMN b\n"
     "SELECT * FROM v",
     {"msg 4413/16: Could not use view or function 'v' because of binding errors."},
     4502,
     4,
     "View or function 'v' has more column names specified than columns defined."},
    {"a column the view's query names, dropped, is 207 in the view, then 4413",
     "CREATE TABLE T (a int, b int)\nEXEC('CREATE VIEW v AS\nSELECT a,\n  b FROM T')\nALTER TABLE T DROP COLUMN b\n"
     "SELECT a FROM dbo.v",
     {"msg 4413/16: Could not use view or function 'dbo.v' because of binding errors."},
     207,
     3,
     "Invalid column name 'b'.",
     "v"},
    {"the columns a view misses are reported in the order the server binds its clauses",
     "CREATE TABLE T (a int, b int, c int)\nEXEC('CREATE VIEW v AS SELECT a,\n  b FROM T\nWHERE c > 0')\n"
     "ALTER TABLE T DROP COLUMN b, c\nSELECT a FROM dbo.v",
     {"msg 207/16: Invalid column name 'b'.",
      "msg 4413/16: Could not use view or function 'dbo.v' because of binding errors."},
     207,
     3,
     "Invalid column name 'c'.",
     "v"},
    {"a change through a view whose query names a dropped column is 207 in the view, then 4413",
     "CREATE TABLE T (a int, b int)\nEXEC('CREATE VIEW v AS SELECT a, b FROM T')\nALTER TABLE T DROP COLUMN b\n"
     "UPDATE dbo.v SET a = 1",
     {"msg 4413/16: Could not use view or function 'dbo.v' because of binding errors."},
     207,
     1,
     "Invalid column name 'b'.",
     "v"},
    {"sp_refreshview after a dropped column reads the view again",
     "CREATE TABLE T (a int, b int)\nINSERT T VALUES (1, 2)\nEXEC('CREATE VIEW v AS SELECT * FROM T')\n"
     "ALTER TABLE T DROP COLUMN b\nEXEC sp_refreshview v\nSELECT * FROM v",
     {"(1 rows)", "cols a", "row 1"}},
    {"sp_refreshview of a view whose query names a dropped column is 207 and leaves the view's columns as they were",
     "CREATE TABLE T (a int, b int)\nEXEC('CREATE VIEW v AS SELECT a, b FROM T')\nALTER TABLE T DROP COLUMN b\n"
     "EXEC sp_refreshview 'v'\nSELECT COUNT(*) AS n FROM sys.columns WHERE object_id = OBJECT_ID('v')",
     {"cols n", "row 2"},
     207,
     4,
     "Invalid column name 'b'.",
     "sp_refreshsqlmodule_internal"},
    {"sp_refreshview of a name that is no object is 15165",
     "EXEC sp_refreshview 'Nothing'",
     {},
     15165,
     1,
     "Could not find object 'Nothing' or you do not have permission.",
     "sp_refreshview"},
};

class KeptViewColumns : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

class ModuleQueries : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Taken (a int)"));
    }
};

class ViewColumns : public LocalDbFixture, public ::testing::WithParamInterface<ViewCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Orders (id int NOT NULL, customer nvarchar(40) NOT NULL, total money NULL)"));
        run(QStringLiteral("CREATE VIEW Base AS SELECT customer AS who FROM Orders"));
        run(QStringLiteral("CREATE VIEW Amounts AS SELECT id, total FROM Orders"));
    }
};

} // namespace

TEST_P(ViewColumns, FillSyscolumnsWhereTheQueryResolves)
{
    const ViewCase &c = GetParam();
    run(QString::fromUtf8(c.create));
    QStringList expected;
    for (const char *column : c.columns)
        expected << QString::fromUtf8(column);
    QStringList actual;
    for (const QStringList &row :
         texts(rows(QStringLiteral("SELECT c.name, t.name, c.length, c.isnullable FROM syscolumns c JOIN systypes t ON "
                                   "t.xusertype = c.xusertype WHERE c.id = OBJECT_ID('v') ORDER BY c.colid"))))
        actual << row.join(u' ');
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewColumns, ::testing::ValuesIn(kViewCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_P(ModuleQueries, AreCheckedWhenCreated)
{
    expectOutcome(*m_session, GetParam());
    EXPECT_TRUE(idOf(QStringLiteral("v")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Views, ModuleQueries, ::testing::ValuesIn(kModuleQueryCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, DateAndTimeParametersFillSyscolumns)
{
    run(QStringLiteral("CREATE PROCEDURE p @d date, @t time(3), @x datetime2 = NULL OUTPUT, @o datetimeoffset AS "
                       "SELECT @d"));
    EXPECT_EQ(
        texts(rows(QStringLiteral("SELECT c.name, t.name, c.xscale, c.isoutparam FROM syscolumns c JOIN systypes t "
                                  "ON t.xusertype = c.xusertype WHERE c.id = OBJECT_ID('p') ORDER BY c.colid"))),
        (QList<QStringList>{{"@d", "date", "0", "0"},
                            {"@t", "time", "3", "0"},
                            {"@x", "datetime2", "7", "1"},
                            {"@o", "datetimeoffset", "7", "0"}}));
}

TEST_P(KeptViewColumns, AreThoseTheViewWasCreatedWith)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Views, KeptViewColumns, ::testing::ValuesIn(kKeptViewColumnCases),
                         [](const auto &info) { return testName(info.param.title); });
