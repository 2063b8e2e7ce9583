#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kTableFunctionCases[] = {
    {"an inline function in FROM with constant and variable arguments",
     "DECLARE @min int = 2\nSELECT f.name, f.qty FROM dbo.fnItemsAbove(@min) AS f ORDER BY f.name\nSELECT name FROM "
     "fnItemsAbove(4)",
     {"cols name,qty", "row c,5", "row d,3", "cols name", "row c"}},
    {"an inline function joined to a table, its default parameter taken",
     "SELECT i.id, n.name FROM Items i JOIN dbo.fnNamed(DEFAULT) n ON n.id = i.id WHERE i.qty IS NULL",
     {"cols id,name", "row 2,b"}},
    {"an inline function calling another, read in a subquery and a common table expression",
     "WITH big AS (SELECT * FROM dbo.fnBig())\nSELECT (SELECT COUNT(*) FROM fnItemsAbove(0)) AS n, (SELECT MIN(name) "
     "FROM big) AS m",
     {"cols n,m", "row 3,c"}},
    {"too few arguments",
     "SELECT * FROM dbo.fnItemsAbove()",
     {},
     313,
     1,
     "An insufficient number of arguments were supplied for the procedure or function fnItemsAbove."},
    {"a parameter with a default left out is too few arguments: a function takes its default by DEFAULT only",
     "SELECT * FROM dbo.fnNamed()",
     {},
     313,
     1,
     "An insufficient number of arguments were supplied for the procedure or function fnNamed."},
    {"too many arguments",
     "SELECT * FROM dbo.fnItemsAbove(1, 2)",
     {},
     8144,
     1,
     "Procedure or function fnItemsAbove has too many arguments specified."},
    {"CROSS APPLY calls an inline function per row with the row's columns",
     "SELECT i.name, f.name AS other FROM Items i CROSS APPLY dbo.fnItemsAbove(i.qty + 2) AS f ORDER BY i.name, f.name",
     {"cols name,other", "row a,c", "row a,d", "row d,c"}},
    {"an APPLY argument naming a table the function reads too is read from the row around the call",
     "SELECT Items.name, f.name AS other FROM Items CROSS APPLY dbo.fnItemsAbove(Items.qty + 2) AS f ORDER BY "
     "Items.name, f.name\nSELECT Items.name, f.qty FROM Items OUTER APPLY dbo.fnItemsAbove(Items.qty + 4) f ORDER BY "
     "Items.id",
     {"cols name,other", "row a,c", "row a,d", "row d,c", "cols name,qty", "row a,5", "row b,NULL", "row c,NULL",
      "row d,NULL"}},
    {"an APPLY's inline function takes its TOP from a variable argument beside a column argument",
     "EXEC('CREATE FUNCTION dbo.fnTopAbove(@min int, @n int) RETURNS TABLE AS RETURN (SELECT TOP (@n) name FROM Items "
     "WHERE qty > @min ORDER BY qty DESC)')\nDECLARE @k int = 0\nSELECT i.name, f.name AS other FROM Items i CROSS "
     "APPLY dbo.fnTopAbove(i.qty, @k + 1) AS f ORDER BY i.name, f.name",
     {"cols name,other", "row a,c", "row d,c"}},
    {"floats and reals keep every digit through an APPLY and an inline function of the row's column",
     "EXEC('CREATE FUNCTION dbo.fnThird(@n int) RETURNS TABLE AS RETURN (SELECT CAST(0.1 AS float) * 3 * @n AS f)')\n"
     "SELECT x.f, x.r, t.f AS g FROM (VALUES (1)) k(n) CROSS APPLY (SELECT CAST(0.1 AS float) * 3 * k.n AS f, "
     "CAST(0.1 AS real) AS r) x CROSS APPLY dbo.fnThird(k.n) t",
     {"cols f,r,g", "row 0.30000000000000004,0.1,0.30000000000000004"}},
    {"a subquery reads an inline function of the row's column where the function reads the same table",
     "SELECT name, (SELECT COUNT(*) FROM dbo.fnItemsAbove(Items.qty)) AS n FROM Items ORDER BY id",
     {"cols name,n", "row a,3", "row b,0", "row c,1", "row d,2"}},
    {"the key of a multi-statement function's table holds inside its body",
     "BEGIN TRY\n  SELECT v FROM dbo.fnKeyed(2)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, ERROR_PROCEDURE() AS "
     "p, ERROR_LINE() AS l\nEND CATCH",
     {"cols n,p,l", "row 2627,dbo.fnKeyed,6"}},
    {"an error inside a multi-statement function ends the statement that reads it, not the batch",
     "SELECT v FROM dbo.fnInverse(0)\nPRINT 'goes on'",
     {"msg 0/0: goes on"},
     8134,
     5,
     "Divide by zero error encountered.",
     "fnInverse"},
    {"OUTER APPLY keeps the rows of a derived table's empty answer, its TOP and ORDER BY per row",
     "SELECT i.name, x.bigger, x.diff FROM Items i OUTER APPLY (SELECT TOP (1) j.name AS bigger, j.qty - i.qty AS diff "
     "FROM Items j WHERE j.qty > i.qty ORDER BY j.qty) AS x ORDER BY i.id",
     {"cols name,bigger,diff", "row a,d,2", "row b,NULL,NULL", "row c,NULL,NULL", "row d,c,2"}},
    {"the * of an APPLY's query over one table or table-valued function stands for its columns",
     "SELECT i.name, x.* FROM Items i OUTER APPLY (SELECT TOP (1) * FROM Items j WHERE j.qty > i.qty ORDER BY j.qty) x "
     "ORDER BY i.id\nSELECT i.id, g.* FROM Items i CROSS APPLY (SELECT f.* FROM dbo.fnItemsAbove(i.qty) f WHERE f.name > "
     "i.name) g ORDER BY i.id, g.name",
     {"cols name,id,name,qty", "row a,4,d,3", "row b,NULL,NULL,NULL", "row c,NULL,NULL,NULL", "row d,3,c,5",
      "cols id,name,qty", "row 1,c,5", "row 1,d,3"}},
    {"texts of STRING_SPLIT, of an APPLY's query and of functions read per row compare under the database's collation",
     "EXEC('CREATE FUNCTION dbo.fnNames (@q int) RETURNS @t TABLE (nm nvarchar(20)) AS BEGIN INSERT @t SELECT name FROM "
     "Items WHERE qty >= @q RETURN END')\nSELECT COUNT(*) AS n FROM STRING_SPLIT('a,B', ',') WHERE value = 'b'\n"
     "SELECT i.id FROM Items i CROSS APPLY (SELECT j.name FROM Items j WHERE j.id = i.id) x WHERE x.name = N'C'\n"
     "SELECT i.id FROM Items i CROSS APPLY dbo.fnItemsAbove(i.qty) f WHERE f.name = N'D' ORDER BY i.id\n"
     "SELECT i.id FROM Items i CROSS APPLY dbo.fnNames(i.qty) f WHERE f.nm = N'C' ORDER BY i.id",
     {"cols n", "row 1", "cols id", "row 3", "cols id", "row 1", "row 4", "cols id", "row 1", "row 3", "row 4"}},
    {"CROSS APPLY of STRING_SPLIT over a column, and of a multi-statement function with constant arguments",
     "SELECT t.name, s.value FROM (SELECT 'a' AS name, 'x,y' AS tags UNION ALL SELECT 'b', 'z') t CROSS APPLY "
     "STRING_SPLIT(t.tags, ',') s ORDER BY t.name, s.value\nSELECT i.name, v FROM Items i CROSS APPLY "
     "dbo.fnTwice(10) AS w WHERE i.qty = 5 ORDER BY v",
     {"cols name,value", "row a,x", "row a,y", "row b,z", "cols name,v", "row c,10", "row c,20"}},
    {"APPLY after APPLY reads the columns of the one before, named alone",
     "SELECT i.name, total FROM Items i CROSS APPLY (SELECT i.qty * 2 AS twice) AS a CROSS APPLY (SELECT a.twice + 1 "
     "AS total) AS b WHERE total > 5 ORDER BY total DESC",
     {"cols name,total", "row c,11", "row d,7"}},
    {"a column of a table beside an APPLY, named alone, is the table's, named as a column of the APPLY's carrier "
     "(id, value) or not",
     "SELECT id, s.value FROM Items CROSS APPLY STRING_SPLIT('p,q', ',') s WHERE id = 3 ORDER BY id, s.value\n"
     "SELECT id, x FROM Items CROSS APPLY (VALUES (qty), (id * 10)) AS t (x) WHERE id = 1 ORDER BY x",
     {"cols id,value", "row 3,p", "row 3,q", "cols id,x", "row 1,1", "row 1,10"}},
    {"a column named alone in a derived table beside an APPLY is its own table's, whatever the APPLY's columns",
     "PRINT 'x'\nSELECT s.name, k.qty FROM (SELECT name, SUM(qty) AS total FROM Items WHERE qty > 0 GROUP BY name) s "
     "CROSS APPLY (VALUES (s.total * 2)) AS k (qty) WHERE s.name = 'c'",
     {"msg 0/0: x", "cols name,qty", "row c,10"}},
    {"a column named alone outside a derived table that holds an APPLY is the derived table's",
     "SELECT COUNT(x) AS c FROM (SELECT p.x FROM Items i CROSS APPLY (VALUES (i.name)) p (x)) d",
     {"cols c", "row 4"}},
    {"a derived table of values written with the columns of the row around it",
     "SELECT name, (SELECT MAX(x) FROM (VALUES (id), (qty)) AS t (x)) AS most FROM Items WHERE qty IS NOT NULL "
     "ORDER BY name",
     {"cols name,most", "row a,1", "row c,5", "row d,4"}},
    {"SELECT * with APPLY shows each source's columns in the FROM clause's order",
     "SELECT * FROM Items i CROSS APPLY (SELECT i.qty * 2 AS twice) AS a OUTER APPLY dbo.fnItemsAbove(i.qty + 3) f "
     "WHERE i.id IN (1, 3) ORDER BY i.id",
     {"cols id,name,qty,twice,name,qty", "row 1,a,1,2,c,5", "row 3,c,5,10,NULL,NULL"}},
    {"APPLY of a derived table with a nameless column",
     "SELECT x.* FROM Items i\nCROSS APPLY (SELECT i.qty * 2) AS x",
     {},
     8155,
     2,
     "No column name was specified for column 1 of 'x'."},
    {"APPLY of a multi-statement function with a column argument runs it for each row with that row's values",
     "SELECT i.name, w.v FROM Items i\nCROSS APPLY dbo.fnTwice(i.qty) AS w ORDER BY i.id, w.v",
     {"cols name,v", "row a,1", "row a,2", "row b,NULL", "row b,NULL", "row c,5", "row c,10", "row d,3", "row d,6"}},
    {"each row's run of a multi-statement function starts a new return table: its identity from the seed, its "
     "decimals at their scale, none for OUTER APPLY",
     "EXEC('CREATE FUNCTION dbo.fnShares (@n int) RETURNS @t TABLE (r int IDENTITY(1, 1), share decimal(5, 2)) AS "
     "BEGIN WHILE @n > 0 BEGIN INSERT @t (share) VALUES (1.0 / @n) SET @n -= 1 END RETURN END')\n"
     "SELECT i.name, f.r, f.share FROM Items i OUTER APPLY dbo.fnShares(i.qty) f WHERE i.id IN (1, 2, 4) "
     "ORDER BY i.id, f.r",
     {"cols name,r,share", "row a,1,1.00", "row b,NULL,NULL", "row d,1,0.33", "row d,2,0.50", "row d,3,1.00"}},
    {"an error in a row's run of a multi-statement function under APPLY ends the statement, not the batch",
     "SELECT i.name, w.v FROM Items i CROSS APPLY dbo.fnInverse(i.qty - 1) AS w WHERE i.id = 1\nPRINT 'goes on'",
     {"msg 0/0: goes on"},
     8134,
     5,
     "Divide by zero error encountered.",
     "fnInverse"},
    {"a multi-statement function read in a subquery with a column of the query around it runs for each row",
     "SELECT i.name,\n  (SELECT MAX(w.v) FROM dbo.fnTwice(i.qty) AS w) AS most FROM Items i ORDER BY i.id",
     {"cols name,most", "row a,2", "row b,NULL", "row c,10", "row d,6"}},
    {"STRING_SPLIT gives the substrings, empty ones included",
     "SELECT value FROM STRING_SPLIT('red,,blue,', ',')\nSELECT COUNT(*) AS n FROM STRING_SPLIT(NULL, ',')",
     {"cols value", "row red", "row ", "row blue", "row ", "cols n", "row 0"}},
    {"STRING_SPLIT refuses a separator of other than one character",
     "SELECT value FROM STRING_SPLIT('a,b', ',')\nSELECT value FROM STRING_SPLIT('a,,b', ',,')",
     {"cols value", "row a", "row b"}, 214, 2,
     "Procedure expects parameter 'separator' of type 'nchar(1)/nvarchar(1)'."},
    {"STRING_SPLIT with ordinals, joined to a table",
     "DECLARE @list nvarchar(50) = N'c a'\nSELECT s.ordinal, i.qty FROM STRING_SPLIT(@list, ' ', 1) AS s JOIN Items i "
     "ON i.name = s.value ORDER BY s.ordinal",
     {"cols ordinal,qty", "row 1,5", "row 2,1"}},
    {"APPLY of an inline function whose query starts with WITH reads the last query's columns",
     "EXEC('CREATE FUNCTION dbo.Pieces (@list varchar(20)) RETURNS TABLE AS RETURN WITH T(N) AS (SELECT value FROM "
     "GENERATE_SERIES(1, 20)), S AS (SELECT 1 AS p UNION ALL SELECT N + 1 FROM T WHERE N <= LEN(@list) AND "
     "SUBSTRING(@list, N, 1) = '','') SELECT n = ROW_NUMBER() OVER (ORDER BY p), item = SUBSTRING(@list, p, "
     "ISNULL(NULLIF(CHARINDEX('','', @list, p), 0) - p, 20)) FROM S')\n"
     "SELECT r.id, s.n, s.item FROM (VALUES (1, 'a,bb,'), (2, 'x')) r(id, txt) CROSS APPLY dbo.Pieces(r.txt) s "
     "ORDER BY r.id, s.n",
     {"cols id,n,item", "row 1,1,a", "row 1,2,bb", "row 1,3,", "row 2,1,x"}},
    {"STRING_SPLIT's enable_ordinal 0 gives no ordinal in an APPLY; a variable there is refused",
     "SELECT t.v, s.value FROM (VALUES ('a;b')) t(v) CROSS APPLY STRING_SPLIT(t.v, ';', 0) s ORDER BY s.value\n"
     "DECLARE @o int = 1\nSELECT value FROM STRING_SPLIT('a;b', ';', @o)",
     {"cols v,value", "row a;b,a", "row a;b,b"}, 40517, 3,
     "Keyword or statement option 'STRING_SPLIT with an enable_ordinal other than the constant 0, 1 or NULL' is not "
     "supported in this version of SQL Server."},
    {"STRING_AGG ... WITHIN GROUP over an APPLY reads the APPLY's columns named alone",
     "CREATE TABLE L (id int, line nvarchar(20))\nINSERT L VALUES (1, N'c,a,b'), (2, N'z')\n"
     "SELECT id, STRING_AGG(value, N'|') WITHIN GROUP (ORDER BY ordinal DESC) AS back FROM L CROSS APPLY "
     "STRING_SPLIT(line, N',', 1) GROUP BY id ORDER BY id",
     {"(2 rows)", "cols id,back", "row 1,b|a|c", "row 2,z"}},
    {"a common table expression's column named as the APPLY column inside it reads the expression's",
     "CREATE TABLE L (id int, line nvarchar(20))\nINSERT L VALUES (1, N'x;y'), (2, N'z')\n"
     ";WITH parts AS (SELECT l.id, s.ordinal * 10 AS ordinal, s.value FROM L AS l CROSS APPLY STRING_SPLIT(l.line, "
     "N';', 1) AS s)\nSELECT id, MAX(ordinal) AS o, MIN(value) AS first, SUM(CASE WHEN ordinal = 10 THEN 1 ELSE 0 "
     "END) AS tens FROM parts GROUP BY id ORDER BY id",
     {"(2 rows)", "cols id,o,first,tens", "row 1,20,x,1", "row 2,10,z,1"}},
    // GENERATE_SERIES: the reference's examples, and the series read in joins and APPLY.
    {"GENERATE_SERIES by the default step and by 5",
     "SELECT value FROM GENERATE_SERIES(1, 4)\nSELECT value FROM GENERATE_SERIES(1, 50, 20)\n"
     "SELECT * FROM GENERATE_SERIES(3, 1) AS s",
     {"cols value", "row 1", "row 2", "row 3", "row 4", "cols value", "row 1", "row 21", "row 41", "cols value",
      "row 3", "row 2", "row 1"}},
    {"GENERATE_SERIES of decimals keeps their scale and reaches stop exactly",
     "DECLARE @start decimal(2, 1) = 0.0, @stop decimal(2, 1) = 1.0, @step decimal(2, 1) = 0.3\n"
     "SELECT value FROM GENERATE_SERIES(@start, @stop, @step)\nSET @step = 0.1\nSELECT COUNT(*) AS n, MAX(value) AS "
     "last FROM GENERATE_SERIES(@start, @stop, @step)",
     {"cols value", "row 0.0", "row 0.3", "row 0.6", "row 0.9", "cols n,last", "row 11,1.0"}},
    {"GENERATE_SERIES with a step away from stop gives no rows",
     "SELECT COUNT(*) AS n FROM GENERATE_SERIES(10, 1, 3)\nSELECT COUNT(*) AS n FROM GENERATE_SERIES(1, 10, -3)",
     {"cols n", "row 0", "cols n", "row 0"}},
    {"GENERATE_SERIES in CROSS APPLY over a column, under TOP and in arithmetic",
     "SELECT i.name, g.value FROM Items i CROSS APPLY GENERATE_SERIES(1, i.qty) AS g WHERE i.qty < 4 ORDER BY "
     "i.name, g.value\nSELECT TOP 2 value * 2 AS d FROM GENERATE_SERIES(1, 2000000000) s",
     {"cols name,value", "row a,1", "row d,1", "row d,2", "row d,3", "cols d", "row 2", "row 4"}},
    {"GENERATE_SERIES of texts or of two types is refused",
     "SELECT value FROM GENERATE_SERIES(1, 2)\nSELECT value FROM GENERATE_SERIES('a', 'c')",
     {"cols value", "row 1", "row 2"}, 40517, 2,
     "Keyword or statement option 'GENERATE_SERIES of other than integers and decimals' is not supported in this "
     "version of SQL Server."},
    {"GENERATE_SERIES of bounds of two types is refused",
     "SELECT value FROM GENERATE_SERIES(1, 2.5)", {}, 40517, 1,
     "Keyword or statement option 'GENERATE_SERIES of arguments of two types' is not supported in this version of "
     "SQL Server."},
    {"GENERATE_SERIES of one argument is 189",
     "SELECT value FROM GENERATE_SERIES(1)", {}, 189, 1,
     "The generate_series function requires 2 to 3 arguments."},
    {"GENERATE_SERIES of a NULL bound is refused",
     "DECLARE @n int\nSELECT value FROM GENERATE_SERIES(1, @n)", {}, 40517, 2,
     "Keyword or statement option 'GENERATE_SERIES of NULL' is not supported in this version of SQL Server."},
    {"CONCAT_WS skips NULLs; TRANSLATE",
     "SELECT CONCAT_WS(', ', 'a', NULL, 'b', 3) AS w, CONCAT_WS('-', NULL, NULL) AS e, TRANSLATE('2*[3+4]', '[]', "
     "'()') AS t",
     {"cols w,e,t", "row a, b, 3,,2*(3+4)"}},
    {"LEFT, RIGHT, CHARINDEX, REPLICATE, REVERSE, STUFF, SPACE",
     "SELECT LEFT('abcdef', 2) AS l, RIGHT('abcdef', 3) AS r, RIGHT('ab', 0) AS r0, CHARINDEX('CD', 'abcdef') AS c, "
     "CHARINDEX('a', 'banana', 3) AS c3, CHARINDEX('z', 'abc') AS c0, REPLICATE('ab', 3) AS rep, REVERSE('abc') AS "
     "rev, STUFF('abcdef', 2, 3, 'XY') AS st, '[' + SPACE(2) + ']' AS sp",
     {"cols l,r,r0,c,c3,c0,rep,rev,st,sp", "row ab,def,,3,4,0,ababab,cba,aXYef,[  ]"}},
    {"an inline function's decimal items over its parameters show their scale, in FROM and in APPLY",
     "SELECT a.y, a.z FROM dbo.fnScaled(2.5) a\nSELECT * FROM dbo.fnScaled(1)\n"
     "SELECT i.id, f.y, f.z FROM Items i CROSS APPLY dbo.fnScaled(i.qty) f WHERE i.id < 4 ORDER BY i.id",
     {"cols y,z", "row 5.000,2.5", "cols y,z", "row 2.000,1.0", "cols id,y,z", "row 1,2.000,1.0", "row 2,NULL,NULL",
      "row 3,10.000,5.0"}},
    {"an inline function passes its parameters to a multi-statement one; a parameter it leaves unread is taken",
     "EXEC('CREATE FUNCTION dbo.fnTwiceOver (@n int, @min int) RETURNS TABLE AS RETURN (SELECT v FROM "
     "dbo.fnTwice(@n + 1) WHERE v >= @min)')\n"
     "EXEC('CREATE FUNCTION dbo.fnIgnoring (@unused int) RETURNS TABLE AS RETURN (SELECT COUNT(*) AS n FROM Items)')\n"
     "DECLARE @x int = 3, @y int = 5\nSELECT v FROM dbo.fnTwiceOver(@x, @y) ORDER BY v\n"
     "SELECT n FROM dbo.fnIgnoring(@x)",
     {"cols v", "row 8", "cols n", "row 4"}},
    {"an inline function's arguments take their parameters' types, a decimal into an int cut, a text into a shorter one "
     "cut, an integer into a short text as *",
     "EXEC('CREATE FUNCTION dbo.fnTyped (@n int, @s varchar(3), @d decimal(5,2)) RETURNS TABLE AS RETURN SELECT @n AS "
     "n, @s AS s, @d AS d, @n / 2 AS half, @s + ''x'' AS sx')\n"
     "SELECT * FROM dbo.fnTyped(3.7, 'abcdef', 1.005)\nSELECT * FROM dbo.fnTyped('7', 12345, 2)\n"
     "SELECT t.x, f.n, f.d FROM (VALUES (2.5), (7.9)) t(x) CROSS APPLY dbo.fnTyped(t.x, 'abcdef', t.x) f",
     {"cols n,s,d,half,sx", "row 3,abc,1.01,1,abcx", "cols n,s,d,half,sx", "row 7,*,2.00,3,*x", "cols x,n,d",
      "row 2.5,2,2.50", "row 7.9,7,7.90"}},
    {"an inline function of a recursive expression reads the columns of the query around the call",
     "EXEC('CREATE FUNCTION dbo.fnChain (@n int) RETURNS TABLE AS RETURN WITH c AS (SELECT @n AS v UNION ALL SELECT "
     "v + 1 FROM c WHERE v < @n + 2) SELECT v FROM c')\n"
     "SELECT i.id, x.total FROM Items i CROSS APPLY (SELECT SUM(v) AS total FROM dbo.fnChain(i.id)) x WHERE i.id < 3 "
     "ORDER BY i.id",
     {"cols id,total", "row 1,6", "row 2,9"}},
    {"an inline function's parameter is typed in its body: GENERATE_SERIES of it runs",
     "EXEC('CREATE FUNCTION dbo.fnUpTo (@n int) RETURNS TABLE AS RETURN SELECT value AS v FROM GENERATE_SERIES(1, @n)')\n"
     "SELECT v FROM dbo.fnUpTo(3)",
     {"cols v", "row 1", "row 2", "row 3"}},
    {"an inline function's date parameters hold their arguments and defaults in the parameters' types",
     "CREATE TABLE dbo.Slots (ends datetime2(0));\nINSERT dbo.Slots VALUES ('2024-09-02 10:30');\n"
     "EXEC('CREATE FUNCTION dbo.fnEndingAfter (@from datetime2(0), @on date = ''20240902'') RETURNS TABLE AS RETURN "
     "SELECT ends, @from AS f, @on AS d FROM dbo.Slots WHERE ends > @from AND CAST(ends AS date) = @on')\n"
     "SELECT * FROM dbo.fnEndingAfter('2024-09-02 10:30', DEFAULT)\n"
     "SELECT * FROM dbo.fnEndingAfter('20240902 10:29:59.4', DEFAULT)",
     {"(1 rows)", "cols ends,f,d", "cols ends,f,d", "row 2024-09-02 10:30:00,2024-09-02 10:29:59,2024-09-02"}},
    {"LEFT with a negative length",
     "SELECT LEFT('abc', -1)",
     {},
     536,
     1,
     "Invalid length parameter passed to the left function."},
    {"TRANSLATE with lists of different lengths",
     "SELECT TRANSLATE('abc', 'ab', 'x')",
     {},
     9828,
     1,
     "The second and third arguments of the TRANSLATE built-in function must contain an equal number of characters."},
};

class TableFunctions : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Items (id int IDENTITY(1, 1) PRIMARY KEY, name nvarchar(20) NOT NULL, qty "
                           "int NULL)\nINSERT INTO Items (name, qty) VALUES ('a', 1), ('b', NULL), ('c', 5), ('d', "
                           "3)"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnItemsAbove (@min int)\nRETURNS TABLE\nAS\nRETURN (SELECT name, qty "
                           "FROM Items WHERE qty >= @min)"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnNamed (@prefix nvarchar(10) = N'b')\nRETURNS TABLE\nAS\nRETURN "
                           "SELECT id, name FROM Items WHERE name LIKE @prefix + '%'"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnBig ()\nRETURNS TABLE\nAS\nRETURN SELECT name FROM "
                           "dbo.fnItemsAbove(5)"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnTwice (@n int)\nRETURNS @t TABLE (v int)\nAS\nBEGIN\n  INSERT INTO "
                           "@t VALUES (@n), (@n * 2)\n  RETURN\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnKeyed (@n int)\nRETURNS @t TABLE (v int PRIMARY KEY)"
                           "\nAS\nBEGIN\n  INSERT INTO @t VALUES (@n)\n  INSERT INTO @t VALUES (@n)\n  RETURN\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnScaled (@x decimal(6,3))\nRETURNS TABLE\nAS\nRETURN SELECT @x * 2 AS y, "
                           "CAST(@x AS decimal(8,1)) AS z"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnInverse (@n int)\nRETURNS @t TABLE (v int)\nAS\nBEGIN\n  INSERT INTO "
                           "@t VALUES (10 / @n)\n  INSERT INTO @t VALUES (5)\n  RETURN\nEND"));
    }
};

} // namespace

TEST_P(TableFunctions, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, TableFunctions, ::testing::ValuesIn(kTableFunctionCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(TableFunctions, AProcedureReadsAnInlineFunctionWithItsParameter)
{
    run(QStringLiteral("CREATE PROCEDURE usp_Above @min int AS SELECT COUNT(*) AS n FROM dbo.fnItemsAbove(@min + 1)"));
    EXPECT_EQ(texts(rows(QStringLiteral("EXEC usp_Above 2"))), (QList<QStringList>{{"2"}}));
}

TEST_F(TableFunctions, AMultiStatementFunctionFillsTheTableItReturns)
{
    run(QStringLiteral("CREATE FUNCTION dbo.fnSeries (@n int, @step int = 1)\nRETURNS @t TABLE (i int NOT NULL, sq "
                       "int)\nAS\nBEGIN\n  DECLARE @k int = 1\n  WHILE @k <= @n\n  BEGIN\n    INSERT INTO @t VALUES "
                       "(@k, @k * @k)\n    SET @k = @k + @step\n  END\n  RETURN\nEND"));
    EXPECT_EQ(texts(rows(QStringLiteral("DECLARE @n int = 3\nSELECT i, sq FROM dbo.fnSeries(@n, DEFAULT) ORDER BY i"))),
              (QList<QStringList>{{"1", "1"}, {"2", "4"}, {"3", "9"}}));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT s.i, i.name FROM dbo.fnSeries(5, 2) s JOIN Items i ON i.qty = s.sq"))),
              (QList<QStringList>{{"1", "a"}}));
    // Called in a loop, each statement's copy of the rows goes when the statement ends.
    EXPECT_EQ(texts(rows(QStringLiteral("DECLARE @k int = 1, @total int = 0\nWHILE @k < 20\nBEGIN\n  SELECT @total = "
                                        "@total + SUM(sq) FROM dbo.fnSeries(@k, 1)\n  SET @k = @k + 1\nEND\nSELECT "
                                        "@total"))),
              (QList<QStringList>{{"13300"}}));
}
