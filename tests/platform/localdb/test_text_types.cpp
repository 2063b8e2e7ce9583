// Lengths and the default collation of texts, as the server answers them.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define KOVRA_NAMES                                                                                                   \
    "CREATE TABLE Names (name varchar(20), code char(4))\n"                                                          \
    "INSERT INTO Names VALUES ('bob', 'a'), ('Bob  ', 'b'), ('ann', 'c'), (N'\u00c9mile', 'd'), ('emile', 'e'), "    \
    "('a%b', 'f'), ('Carl', 'g')\n"

const QueryCase kLengths[] = {
    {"CAST to a shorter text cuts it, char pads it",
     "SELECT CAST('abcdef' AS varchar(3)) AS v, CAST(N'abcdef' AS nvarchar(2)) AS n, CAST('ab' AS char(4)) + '|' AS c",
     {"cols v,n,c", "row abc,ab,ab  |"}},
    {"assignment to a shorter variable cuts it",
     "DECLARE @v varchar(3) = 'abcdef', @c char(3) = 'a'\nSELECT @v AS v, @c + '|' AS c",
     {"cols v,c", "row abc,a  |"}},
    {"text built-ins read a decimal, money or datetime as CAST to a text writes it",
     "DECLARE @d datetime = '2024-03-05 14:30', @m money = 2.5\n"
     "SELECT LEN(CAST(1.50 AS decimal(5, 2))) AS l, LEFT(@d, 6) AS d, LEN(@d) AS n, REVERSE(@m) AS r, "
     "REPLACE(CAST(10.50 AS decimal(6, 2)), '.', ';') AS p, CHARINDEX('0', CAST(1.50 AS decimal(5, 2))) AS c",
     {"cols l,d,n,r,p,c", "row 4,Mar  5,19,05.2,10;50,4"}},
    {"LEN ignores trailing blanks, DATALENGTH counts bytes",
     "SELECT LEN('abc  ') AS l, LEN(N'  a') AS m, DATALENGTH('abc  ') AS d, DATALENGTH(N'abc') AS n",
     {"cols l,m,d,n", "row 3,3,5,6"}},
    {"INSERT of a text too long for its column",
     "CREATE TABLE Short (a varchar(3), b nchar(2))\nINSERT INTO Short VALUES ('abc  ', N'xy')\nINSERT INTO Short "
     "VALUES ('abcdef', N'x')",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."}, 2628, 3,
     "String or binary data would be truncated in table 'KovraTest.dbo.Short', column 'a'. Truncated value: 'abc'."},
    {"UPDATE to a text too long for its column",
     "CREATE TABLE Short (a varchar(3))\nINSERT INTO Short VALUES ('ab')\nUPDATE Short SET a = a + 'zz'",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     2628, 3,
     "String or binary data would be truncated in table 'KovraTest.dbo.Short', column 'a'. Truncated value: 'abz'."},
    {"an UPDATE to a binary too long for its column is refused by name",
     "CREATE TABLE Bytes (b varbinary(2))\nINSERT INTO Bytes (b) VALUES (0x0102)\nUPDATE Bytes SET b = 0x010203",
     {"(1 rows)"}, 40517, 3,
     "Keyword or statement option 'a binary value longer than its column' is not supported in this version of SQL "
     "Server."},
    {"and so is an INSERT of one into a binary(n) column",
     "CREATE TABLE Bytes (f binary(2))\nINSERT INTO Bytes (f) VALUES (0x010203)", {}, 40517, 2,
     "Keyword or statement option 'a binary value longer than its column' is not supported in this version of SQL "
     "Server."},
    {"a varchar column keeps the characters of code page 1252 and refuses others by name",
     "CREATE TABLE City (name varchar(20), n nvarchar(20))\nINSERT INTO City VALUES (N'K\u00f6ln \u20ac', "
     "N'\u041c\u043e\u0441\u043a\u0432\u0430')\nSELECT name, DATALENGTH(name) AS d, n FROM City\n"
     "INSERT INTO City (name) VALUES (N'\u041c\u043e\u0441\u043a\u0432\u0430')",
     {"(1 rows)", "cols name,d,n", "row K\u00f6ln \u20ac,6,\u041c\u043e\u0441\u043a\u0432\u0430"}, 40517, 4,
     "Keyword or statement option 'a character outside code page 1252 in a char, varchar or text value' "
     "is not supported in this version of SQL Server."},
    {"and so do a char and a varchar(max) column, on UPDATE too",
     "CREATE TABLE T (c char(3), m varchar(max))\nINSERT INTO T VALUES ('ab', 'x')\nUPDATE T SET c = UPPER(c)\n"
     "UPDATE T SET m = m + N'\u6771'",
     {"(1 rows)", "(1 rows)"}, 40517, 4,
     "Keyword or statement option 'a character outside code page 1252 in a char, varchar or text value' "
     "is not supported in this version of SQL Server."},
    {"CAST of a Unicode text to varchar keeps the characters of code page 1252 and refuses others by name",
     "SELECT CAST(N'K\u00f6ln \u20ac' AS varchar(10)) AS k, CONVERT(char(3), N'\u00e9') + '|' AS c\n"
     "SELECT CAST(N'\u041c\u043e\u0441\u043a\u0432\u0430' AS varchar(10)) AS m",
     {"cols k,c", "row K\u00f6ln \u20ac,\u00e9  |"}, 40517, 2,
     "Keyword or statement option 'a character outside code page 1252 in a char, varchar or text value' "
     "is not supported in this version of SQL Server."},
    {"a varchar variable keeps the characters of code page 1252 and refuses others by name",
     "DECLARE @v varchar(10) = N'K\u00f6ln', @n nvarchar(10) = N'\u6771'\nSELECT @v AS v, @n AS n\nSET @v = @n",
     {"cols v,n", "row K\u00f6ln,\u6771"}, 40517, 3,
     "Keyword or statement option 'a character outside code page 1252 in a char, varchar or text value' "
     "is not supported in this version of SQL Server."},
    {"a text literal without N keeps the characters of code page 1252 and refuses others by name",
     "SELECT 'K\u00f6ln \u2013 \u20ac' AS k, N'\u0130' AS n\nSELECT LOWER('\u0130') AS u",
     {"cols k,n", "row K\u00f6ln \u2013 \u20ac,\u0130"}, 40517, 2,
     "Keyword or statement option 'a character outside code page 1252 in a char, varchar or text value' "
     "is not supported in this version of SQL Server."},
    {"INSERT into a temporary table of a text too long",
     "CREATE TABLE #s (a nvarchar(2))\nINSERT INTO #s VALUES (N'abc')",
     {"msg 3621/0: The statement has been terminated."}, 2628, 2,
     "String or binary data would be truncated in table 'tempdb.dbo.#s', column 'a'. Truncated value: 'ab'."},
    {"under SET ANSI_WARNINGS OFF a text too long for its column is cut silently",
     "CREATE TABLE Short (a varchar(3), b nvarchar(2))\nCREATE TABLE Src (x varchar(9))\nINSERT INTO Src VALUES "
     "('qrstuvw')\nSET ANSI_WARNINGS OFF\nINSERT INTO Short VALUES ('abcdef', N'xyz')\nUPDATE Short SET b = N'pqrs'\n"
     "INSERT INTO Short SELECT x, x FROM Src\nINSERT INTO Short EXEC ('SELECT ''123456'', N''789''')\n"
     "SELECT a, b FROM Short ORDER BY a\nSET ANSI_WARNINGS ON\nINSERT INTO Short VALUES ('abcdef', N'x')",
     {"(1 rows)", "(1 rows)", "(1 rows)", "(1 rows)", "(1 rows)", "cols a,b", "row 123,78", "row abc,pq", "row qrs,qr",
      "msg 3621/0: The statement has been terminated."},
     2628, 11,
     "String or binary data would be truncated in table 'KovraTest.dbo.Short', column 'a'. Truncated value: 'abc'."},
    {"under SET ANSI_WARNINGS OFF a MERGE of a text too long for its column is refused",
     "CREATE TABLE Short (a varchar(3))\nSET ANSI_WARNINGS OFF\nMERGE Short USING (SELECT 'abcdef' AS s) AS src ON 1 = "
     "0\nWHEN NOT MATCHED THEN INSERT (a) VALUES (src.s);",
     {}, 40517, 3,
     "Keyword or statement option 'SET ANSI_WARNINGS OFF with a text longer than its column written by this "
     "statement' is not supported in this version of SQL Server."},
    {"comparisons ignore trailing blanks",
     "SELECT CASE WHEN 'abc' = 'abc  ' THEN 1 ELSE 0 END AS eq, CASE WHEN 'abc' < 'abc  ' THEN 1 ELSE 0 END AS lt",
     {"cols eq,lt", "row 1,0"}},
    {"a column keeps its length: blanks beyond it are dropped, char pads inside expressions too",
     "CREATE TABLE Kept (c char(4), v varchar(3), n nchar(3))\nINSERT INTO Kept VALUES ('ab', 'abc   ', N'x')\n"
     "CREATE TABLE #k (c char(3))\nINSERT INTO #k VALUES ('a')\n"
     "SELECT c + '|' AS c, v + '|' AS v, n + '|' AS n, LEN(c) AS l, DATALENGTH(v) AS dv, (SELECT c + '|' FROM #k) "
     "AS t FROM Kept WHERE c = 'ab' AND c LIKE 'ab'",
     {"(1 rows)", "(1 rows)", "cols c,v,n,l,dv,t", "row ab  |,abc|,x  |,2,3,a  |"}},
    {"REPLICATE, REPLACE and CONCAT of texts that are not (max) stop at 8,000 bytes",
     "DECLARE @s varchar(10) = 'abc', @m varchar(max) = 'ab', @n nvarchar(5) = N'xy'\n"
     "SELECT LEN(REPLICATE('ab', 5000)) AS a, LEN(REPLICATE(@n, 3000)) AS b, LEN(REPLICATE(@m, 5000)) AS c, "
     "LEN(REPLICATE(0, 9000)) AS d, LEN(REPLACE(REPLICATE(@s, 3000), 'c', 'cc')) AS e, "
     "LEN(REPLACE(@m + REPLICATE(@m, 5000), 'a', 'aa')) AS f, LEN(CONCAT(REPLICATE('a', 5000), REPLICATE('b', 5000))) "
     "AS g, LEN(CONCAT(@m, REPLICATE('b', 8000))) AS h, LEN(CONCAT(REPLICATE(@n, 1500), @n, NULL, 7)) AS i",
     {"cols a,b,c,d,e,f,g,h,i", "row 8000,4000,10000,8000,8000,15003,8000,8002,3003"}},
    {"+ of two texts that are not (max) stops at 8,000 bytes; beside a max one it goes on",
     "DECLARE @c varchar(8000) = REPLICATE('c', 8000), @a nvarchar(4000) = REPLICATE(N'a', 4000), @m varchar(max) = "
     "'m'\nCREATE TABLE Wide (v varchar(6000), n nvarchar(3000))\nINSERT INTO Wide VALUES (REPLICATE('v', 6000), "
     "REPLICATE(N'n', 3000))\nSELECT LEN(@c + 'tail') AS a, LEN(@a + @a) AS b, LEN(v + v) AS c, LEN(n + v) AS d, "
     "LEN(v + @m + v) AS e, RIGHT(@c + 'x', 2) AS f, LEN(n + N'1234') AS g FROM Wide",
     {"(1 rows)", "cols a,b,c,d,e,f,g", "row 8000,4000,8000,4000,12001,cc,3004"}},
    {"+ of texts that are not (max) stops at 8,000 bytes, 4,000 nvarchar characters, whatever takes the result",
     "DECLARE @c varchar(5000) = REPLICATE('c', 5000), @d varchar(5000) = REPLICATE('d', 5000), @sql nvarchar(max)\n"
     "SET @sql = N'SELECT ' + @c\nSELECT LEN(@c + @d) AS a, LEN(@sql) AS b, LEN(CAST(@c AS varchar(max)) + @d) AS c, "
     "LEN(@c + @d + CAST('m' AS varchar(max))) AS d, SUBSTRING(@c + @d, 8000, 2) AS e",
     {"cols a,b,c,d,e", "row 8000,4000,10000,8001,d"}},
    {"REPLICATE, REPLACE and CONCAT answer varchar unless a text they take is nvarchar",
     "SELECT DATALENGTH(REPLICATE('a', 3)) AS a, DATALENGTH(REPLICATE(N'a', 3)) AS b, DATALENGTH(CONCAT('a', 'b')) AS "
     "c, DATALENGTH(CONCAT('a', N'b')) AS d, DATALENGTH(REPLACE('abc', 'b', N'x')) AS e",
     {"cols a,b,c,d,e", "row 3,6,2,4,6"}},
    {"an integer too long for a text variable is * there, 8115 in a Unicode one",
     "DECLARE @s varchar(2), @c char(3), @ok varchar(5), @n nvarchar(2)\nSET @s = 12345\nSET @c = 1234\nSET @ok = 42\n"
     "SELECT @s AS s, @c + '|' AS c, @ok AS ok\nSET @n = 123",
     {"cols s,c,ok", "row *,*  |,42"}, 8115, 6,
     "Arithmetic overflow error converting expression to data type nvarchar."},
};

const QueryCase kCollation[] = {
    {"texts compare without regard to case but with accents",
     "DECLARE @a varchar(10) = 'BOB'\nSELECT CASE WHEN @a = 'bob' THEN 1 ELSE 0 END AS c, CASE WHEN N'\u00e9' = N'e' "
     "THEN 1 ELSE 0 END AS a",
     {"cols c,a", "row 1,0"}},
    {"string built-ins find and replace without regard to case",
     "SELECT REPLACE('aXbxc', 'x', '-') AS r, CHARINDEX('B', 'abc') AS c, PATINDEX('%[b-c]%', 'xxC') AS p",
     {"cols r,c,p", "row a-b-c,2,3"}},
    {"UPPER and LOWER beyond ASCII",
     "SELECT UPPER(N'Gr\u00fc\u00dfe') AS u, LOWER(N'\u00c0\u00c9\u00ce') AS l",
     {"cols u,l", "row GR\u00dc\u00dfE,\u00e0\u00e9\u00ee"}},
    {"columns compare, group and count distinct under the collation",
     KOVRA_NAMES "SELECT code FROM Names WHERE name = 'BOB' ORDER BY code\n"
                 "SELECT COUNT(*) AS n FROM (SELECT DISTINCT name FROM Names) AS d\n"
                 "SELECT name, COUNT(*) AS k FROM Names WHERE name LIKE 'b%' GROUP BY name",
     {"(7 rows)", "cols code", "row a   ", "row b   ", "cols n", "row 6", "cols name,k", "row bob,2"}},
    {"LIKE with ranges, sets and escapes",
     KOVRA_NAMES "SELECT name FROM Names WHERE name LIKE '[a-b]%' AND name NOT LIKE '[^a]%' ORDER BY name\n"
                 "SELECT name FROM Names WHERE name LIKE '%[%]%'\n"
                 "SELECT name FROM Names WHERE name LIKE 'a!%b' ESCAPE '!'",
     {"(7 rows)", "cols name", "row a%b", "row ann", "cols name", "row a%b", "cols name", "row a%b"}},
    {"an ESCAPE of two characters is an error",
     "SELECT CASE WHEN 'a%' LIKE 'a!%' ESCAPE '!' THEN 1 ELSE 0 END AS k\nSELECT 1 AS k WHERE 'abc' LIKE 'a%' ESCAPE "
     "'xy'",
     {"cols k", "row 1"}, 506, 2, "The invalid escape character \"xy\" was specified in a LIKE predicate."},
    {"a case-sensitive or binary COLLATE clause",
     KOVRA_NAMES "SELECT code FROM Names WHERE name COLLATE Latin1_General_CS_AS = 'bob'\n"
                 "SELECT code FROM Names WHERE name COLLATE Latin1_General_BIN = 'Bob' ORDER BY code",
     {"(7 rows)", "cols code", "row a   ", "cols code", "row b   "}},
    {"a column declared with a case-sensitive collation compares with it",
     "CREATE TABLE Cs (a varchar(10) COLLATE Latin1_General_CS_AS)\nINSERT INTO Cs VALUES ('Bob')\n"
     "SELECT COUNT(*) AS n FROM Cs WHERE a = 'bob'\nSELECT COUNT(*) AS n FROM Cs WHERE a = 'Bob  '",
     {"(1 rows)", "cols n", "row 0", "cols n", "row 1"}},
    {"IN, BETWEEN, ISNULL, COALESCE and a simple CASE of a variable compare under the collation",
     "DECLARE @v varchar(10) = 'ABC'\n"
     "SELECT CASE WHEN @v IN ('x', 'abc') THEN 1 ELSE 0 END AS i, CASE WHEN 'abc' NOT IN ('x', @v) THEN 1 ELSE 0 END "
     "AS n, CASE WHEN @v BETWEEN 'abb' AND 'abd' THEN 1 ELSE 0 END AS b, CASE WHEN ISNULL(@v, '') = 'abc' THEN 1 "
     "ELSE 0 END AS z, CASE WHEN COALESCE(NULL, @v) = 'abc' THEN 1 ELSE 0 END AS c, CASE @v WHEN 'abc' THEN 1 ELSE "
     "0 END AS w",
     {"cols i,n,b,z,c,w", "row 1,0,1,1,1,1"}},
    {"accented letters sort after their letter and before the next one",
     "CREATE TABLE Acc (v nvarchar(10))\nINSERT INTO Acc VALUES (N'f'), (N'\u00e9'), (N'E'), (N'eb'), (N'\u00e9a')\n"
     "SELECT v FROM Acc ORDER BY v\nSELECT MIN(v) AS lo, MAX(v) AS hi FROM Acc WHERE v <> N'E'\n"
     "SELECT STRING_AGG(v, ',') WITHIN GROUP (ORDER BY v DESC) AS s FROM Acc",
     {"(5 rows)", "cols v", "row E", "row \u00e9", "row \u00e9a", "row eb", "row f", "cols lo,hi", "row \u00e9,f",
      "cols s", "row f,eb,\u00e9a,\u00e9,E"}},
    {"CHARINDEX and REPLACE under a case-sensitive COLLATE clause",
     "SELECT CHARINDEX('B', 'abc' COLLATE Latin1_General_CS_AS) AS a, CHARINDEX('b', 'aBcb' COLLATE "
     "Latin1_General_BIN) AS b, REPLACE('aBcb' COLLATE Latin1_General_CS_AS, 'b', 'x') AS r",
     {"cols a,b,r", "row 0,4,aBcx"}},
    {"a Unicode LIKE counts the matched text's trailing blanks",
     "CREATE TABLE Padded (c char(30), n nchar(30))\nINSERT INTO Padded VALUES ('Robert King', 'Robert King')\n"
     "SELECT COUNT(*) AS k FROM Padded WHERE c LIKE '% King'\nSELECT COUNT(*) AS k FROM Padded WHERE n LIKE '% King'\n"
     "SELECT COUNT(*) AS k FROM Padded WHERE RTRIM(n) LIKE '% King' AND c NOT LIKE N'% King'\n"
     "SELECT CASE WHEN N'a%b ' LIKE N'a!%b' ESCAPE '!' THEN 1 ELSE 0 END AS u, CASE WHEN 'a%b ' LIKE 'a!%b' ESCAPE '!' "
     "THEN 1 ELSE 0 END AS a",
     {"(1 rows)", "cols k", "row 1", "cols k", "row 0", "cols k", "row 1", "cols u,a", "row 0,1"}},
    {"LIKE follows a case-sensitive or binary collation, named or declared",
     "CREATE TABLE CsLike (c varchar(10) COLLATE Latin1_General_CS_AS, n nvarchar(10) COLLATE Latin1_General_BIN2)\n"
     "INSERT INTO CsLike VALUES ('abc', N'abc'), ('ABC', N'ABC'), ('Abc', N'Abc')\n"
     "SELECT c FROM CsLike WHERE c LIKE 'a%'\nSELECT COUNT(*) AS k FROM CsLike WHERE n NOT LIKE N'A%'\n"
     "SELECT CASE WHEN 'abc' COLLATE Latin1_General_CS_AS LIKE 'ABC' THEN 1 ELSE 0 END AS a, CASE WHEN 'ABC' LIKE "
     "'abc' COLLATE Latin1_General_CS_AS THEN 1 ELSE 0 END AS b, CASE WHEN 'abc' LIKE 'ABC' THEN 1 ELSE 0 END AS d",
     {"(3 rows)", "cols c", "row abc", "cols k", "row 1", "cols a,b,d", "row 0,0,1"}},
    {"a range of letters under a case-sensitive collation runs in dictionary order, under a binary one by code",
     "SELECT CASE WHEN 'B' COLLATE Latin1_General_CS_AS LIKE '[a-c]' THEN 1 ELSE 0 END AS b, CASE WHEN 'C' COLLATE "
     "Latin1_General_CS_AS LIKE '[a-c]' THEN 1 ELSE 0 END AS c, CASE WHEN 'B' COLLATE Latin1_General_BIN LIKE "
     "'[a-c]' THEN 1 ELSE 0 END AS n, PATINDEX('%B%', 'abcB' COLLATE Latin1_General_CS_AS) AS p, PATINDEX('%[A-B]%', "
     "'xaB' COLLATE Latin1_General_BIN2) AS q",
     {"cols b,c,n,p,q", "row 1,0,0,4,3"}},
    {"a column's case-sensitive collation reaches CHARINDEX, REPLACE and PATINDEX",
     "CREATE TABLE CsFind (c varchar(10) COLLATE Latin1_General_CS_AS)\nINSERT INTO CsFind VALUES ('abcB')\n"
     "SELECT CHARINDEX('B', c) AS i, REPLACE(c, 'b', 'x') AS r, PATINDEX('%B%', c) AS p FROM CsFind\n"
     "SELECT COUNT(*) AS k FROM CsFind WHERE LOWER(c) = 'ABCB' OR UPPER(c) = 'abcb'",
     {"(1 rows)", "cols i,r,p", "row 4,axcB,4", "cols k", "row 0"}},
    {"a case-sensitive collation sorts lower case before upper case of a letter, a binary one by code",
     "CREATE TABLE CsSort (c varchar(10) COLLATE Latin1_General_CS_AS)\n"
     "INSERT INTO CsSort VALUES ('B'), ('ab'), ('a'), ('Aa'), ('b'), ('A')\n"
     "SELECT c FROM CsSort ORDER BY c\nSELECT MIN(c) AS lo, MAX(c) AS hi FROM CsSort\n"
     "SELECT c FROM CsSort WHERE LEN(c) = 1 ORDER BY c COLLATE Latin1_General_BIN2\n"
     "SELECT STRING_AGG(c, ',') WITHIN GROUP (ORDER BY c) AS s FROM CsSort WHERE LEN(c) = 1\n"
     "SELECT STRING_AGG(c, ',') WITHIN GROUP (ORDER BY c COLLATE Latin1_General_BIN DESC) AS b FROM CsSort WHERE "
     "LEN(c) = 1",
     {"(6 rows)", "cols c", "row a", "row A", "row Aa", "row ab", "row b", "row B", "cols lo,hi", "row a,B", "cols c",
      "row A", "row B", "row a", "row b", "cols s", "row a,A,b,B", "cols b", "row b,a,B,A"}},
    {"SQL_Latin1_General_CP1_CS_AS sorts upper case before lower case of a non-Unicode text, lower first of a Unicode "
     "one",
     "CREATE TABLE SqlCs (v varchar(10) COLLATE SQL_Latin1_General_CP1_CS_AS, n nvarchar(10) COLLATE "
     "SQL_Latin1_General_CP1_CS_AS)\nINSERT INTO SqlCs VALUES ('b', N'b'), ('A', N'A'), ('a', N'a'), ('aB', N'aB'), "
     "('Ab', N'Ab')\nSELECT v FROM SqlCs ORDER BY v\nSELECT n FROM SqlCs ORDER BY n\n"
     "SELECT MIN(v) AS lo, MAX(n) AS hi, (SELECT COUNT(*) FROM SqlCs WHERE v < 'a') AS lt, "
     "GREATEST('a' COLLATE SQL_Latin1_General_CP1_CS_AS, 'A') AS g FROM SqlCs\n"
     "SELECT c FROM (VALUES ('z'), ('Z'), ('y')) x(c) ORDER BY c COLLATE SQL_Latin1_General_CP1_CS_AS DESC",
     {"(5 rows)", "cols v", "row A", "row a", "row Ab", "row aB", "row b", "cols n", "row a", "row A", "row aB",
      "row Ab", "row b", "cols lo,hi,lt,g", "row A,b,1,a", "cols c", "row z", "row Z", "row y"}},
    {"a LIKE range or STRING_AGG order under SQL_Latin1_General_CP1_CS_AS over a non-Unicode text is refused",
     "CREATE TABLE SqlCs (v varchar(10) COLLATE SQL_Latin1_General_CP1_CS_AS)\nINSERT INTO SqlCs VALUES ('B')\n"
     "SELECT COUNT(*) AS k FROM SqlCs WHERE v LIKE 'B%' OR v LIKE N'[a-b]'\nSELECT COUNT(*) AS r FROM SqlCs WHERE v LIKE '[a-b]'",
     {"(1 rows)", "cols k", "row 1"}, 40517, 4,
     "Keyword or statement option 'LIKE with a pattern that may hold a range under SQL_Latin1_General_CP1_CS_AS' is "
     "not supported in this version of SQL Server."},
    {"PATINDEX with a range under SQL_Latin1_General_CP1_CS_AS over a non-Unicode text is refused",
     "CREATE TABLE SqlCs (v varchar(10) COLLATE SQL_Latin1_General_CP1_CS_AS)\nINSERT INTO SqlCs VALUES ('xA')\n"
     "SELECT PATINDEX('%A%', v) AS a, PATINDEX('%a%', v) AS b FROM SqlCs\nSELECT PATINDEX('%[a-z]%', v) AS c FROM SqlCs",
     {"(1 rows)", "cols a,b", "row 2,0"}, 40517, 4,
     "Keyword or statement option 'PATINDEX with a pattern that may hold a range under SQL_Latin1_General_CP1_CS_AS' "
     "is not supported in this version of SQL Server."},
    {"texts sort every sign before the digits and the digits before the letters",
     "CREATE TABLE Signs (v varchar(10))\n"
     "INSERT INTO Signs VALUES ('b'), ('aZ'), ('a9'), ('a~'), ('a'), ('1a'), ('_a'), ('b['), ('B0')\n"
     "SELECT v FROM Signs ORDER BY v\n"
     "SELECT MIN(v) AS lo, MAX(v) AS hi, (SELECT COUNT(*) FROM Signs WHERE v < 'a0') AS lt, (SELECT COUNT(*) FROM "
     "Signs WHERE v BETWEEN 'a' AND 'a9') AS bt, (SELECT COUNT(*) FROM Signs WHERE v > N'a~') AS gt FROM Signs",
     {"(9 rows)", "cols v", "row _a", "row 1a", "row a", "row a~", "row a9", "row aZ", "row b", "row b[", "row B0",
      "cols lo,hi,lt,bt,gt", "row _a,B0,4,3,5"}},
    {"a LIKE range holds what sorts between its ends",
     "CREATE TABLE Signs (v varchar(10))\n"
     "INSERT INTO Signs VALUES ('b'), ('aZ'), ('a9'), ('a~'), ('a'), ('1a'), ('_a'), ('b['), ('B0')\n"
     "SELECT (SELECT COUNT(*) FROM Signs WHERE v LIKE '[0-z]%') AS d, CASE WHEN 'b[' LIKE 'b[^0-z]' THEN 1 ELSE 0 "
     "END AS s, CASE WHEN '_' LIKE '[0-z]' THEN 1 ELSE 0 END AS u, CASE WHEN '\u00e9' LIKE '[a-f]' THEN 1 ELSE 0 END "
     "AS e, CASE WHEN N'\u00c9' LIKE N'[a-f]' THEN 1 ELSE 0 END AS n, CASE WHEN '5' LIKE '[!-~]' THEN 1 ELSE 0 END AS "
     "g, PATINDEX('%[0-9]%', 'a_~5') AS p",
     {"(9 rows)", "cols d,s,u,e,n,g,p", "row 8,1,0,1,1,0,4"}},
    {"Unicode texts and Windows collations pass hyphens and apostrophes over until all else is equal",
     "CREATE TABLE Words (n nvarchar(20), v varchar(20))\n"
     "INSERT INTO Words VALUES (N'abc-test1', 'abc-test1'), (N'co-op', 'co-op'), (N'abctest', 'abctest'), "
     "(N'car-s', 'car-s'), (N'coop', 'coop'), (N'abc-test', 'abc-test'), (N'cars', 'cars'), (N'abctest1', "
     "'abctest1'), (N'car''s', NULL)\n"
     "SELECT n FROM Words ORDER BY n\n"
     "SELECT v FROM Words WHERE v IS NOT NULL ORDER BY v COLLATE Latin1_General_CI_AS\n"
     "SELECT (SELECT COUNT(*) FROM Words WHERE n = N'COOP') AS e, COUNT(DISTINCT n) AS d, (SELECT STRING_AGG(n, '|') "
     "WITHIN GROUP (ORDER BY n) FROM Words WHERE n LIKE N'c%') AS s, (SELECT COUNT(*) FROM Words WHERE n < N'co-op') "
     "AS lt FROM Words",
     {"(9 rows)", "cols n", "row abctest", "row abc-test", "row abctest1", "row abc-test1", "row cars", "row car's",
      "row car-s", "row coop", "row co-op", "cols v", "row abctest", "row abc-test", "row abctest1", "row abc-test1",
      "row cars", "row car-s", "row coop", "row co-op", "cols e,d,s,lt", "row 1,9,cars|car's|car-s|coop|co-op,8"}},
    {"varchar texts weigh the hyphen as any other sign",
     "CREATE TABLE Words (v varchar(20))\n"
     "INSERT INTO Words VALUES ('abc-test1'), ('co-op'), ('abctest'), ('car-s'), ('coop'), ('abc-test'), ('cars'), "
     "('abctest1')\n"
     "SELECT v FROM Words ORDER BY v\nSELECT STRING_AGG(v, '|') WITHIN GROUP (ORDER BY v DESC) AS s FROM Words "
     "WHERE v LIKE 'co%'",
     {"(8 rows)", "cols v", "row abc-test", "row abc-test1", "row abctest", "row abctest1", "row car-s", "row cars",
      "row co-op", "row coop", "cols s", "row coop|co-op"}},
    {"a unique nvarchar key holds texts apart by a hyphen but not by case",
     "CREATE TABLE Coops (n nvarchar(20) CONSTRAINT UQ_Coop UNIQUE)\nINSERT INTO Coops VALUES (N'coop')\n"
     "INSERT INTO Coops VALUES (N'co-op')\nINSERT INTO Coops VALUES (N'CO-OP')",
     {"(1 rows)", "(1 rows)", "msg 3621/0: The statement has been terminated."}, 2627, 4,
     "Violation of UNIQUE KEY constraint 'UQ_Coop'. Cannot insert duplicate key in object 'dbo.Coops'. The "
     "duplicate key value is (CO-OP)."},
    {"GROUP BY, DISTINCT, COUNT(DISTINCT) and UNION tell case apart under a case-sensitive collation only",
     "CREATE TABLE CsGroups (c varchar(10) COLLATE Latin1_General_CS_AS, d varchar(10))\n"
     "INSERT INTO CsGroups VALUES ('a', 'a'), ('A', 'A'), ('b', 'b'), ('B', 'B'), ('a', 'a')\n"
     "SELECT c, COUNT(*) AS n FROM CsGroups GROUP BY c ORDER BY c\n"
     "SELECT COUNT(DISTINCT c) AS cs, COUNT(DISTINCT d) AS ci FROM CsGroups\n"
     "SELECT COUNT(*) AS k FROM (SELECT c FROM CsGroups UNION SELECT 'B') AS u\n"
     "SELECT COUNT(*) AS k FROM (SELECT DISTINCT d FROM CsGroups) AS u",
     {"(5 rows)", "cols c,n", "row a,2", "row A,1", "row b,1", "row B,1", "cols cs,ci", "row 4,2", "cols k", "row 4",
      "cols k", "row 2"}},
    {"a unique key under a case-sensitive collation holds 'A' and 'a', one under the default collation does not",
     "CREATE TABLE CaseKeys (cs varchar(10) COLLATE Latin1_General_CS_AS CONSTRAINT UQ_CaseCs UNIQUE, ci varchar(10) "
     "CONSTRAINT UQ_CaseCi UNIQUE)\nINSERT INTO CaseKeys VALUES ('A', 'A')\nINSERT INTO CaseKeys VALUES ('a', 'b')\n"
     "INSERT INTO CaseKeys VALUES ('x', 'a')",
     {"(1 rows)", "(1 rows)", "msg 3621/0: The statement has been terminated."}, 2627, 4,
     "Violation of UNIQUE KEY constraint 'UQ_CaseCi'. Cannot insert duplicate key in object 'dbo.CaseKeys'. The "
     "duplicate key value is (a)."},
    {"a binary key ignores trailing blanks but not case",
     "CREATE TABLE BinKeys (b varchar(10) COLLATE Latin1_General_BIN2 CONSTRAINT PK_BinKeys PRIMARY KEY)\n"
     "INSERT INTO BinKeys VALUES ('A'), ('a')\nINSERT INTO BinKeys VALUES ('a  ')",
     {"(2 rows)", "msg 3621/0: The statement has been terminated."}, 2627, 3,
     "Violation of PRIMARY KEY constraint 'PK_BinKeys'. Cannot insert duplicate key in object 'dbo.BinKeys'. The "
     "duplicate key value is (a  )."},
    {"a case-sensitive collation sorts signs and digits before letters too",
     "CREATE TABLE CsSigns (c varchar(10) COLLATE Latin1_General_CS_AS)\n"
     "INSERT INTO CsSigns VALUES ('b'), ('B'), ('_'), ('1'), ('a'), ('A1'), ('a_')\n"
     "SELECT c FROM CsSigns ORDER BY c\nSELECT CASE WHEN 'B' COLLATE Latin1_General_CS_AS LIKE '[0-b]' THEN 1 ELSE 0 "
     "END AS b, CASE WHEN '_' COLLATE Latin1_General_CS_AS LIKE '[0-b]' THEN 1 ELSE 0 END AS u",
     {"(7 rows)", "cols c", "row _", "row 1", "row a", "row a_", "row A1", "row b", "row B", "cols b,u", "row 0,0"}},
    {"COALESCE of NULL constants only is error 4127",
     "SELECT 1 AS a\nSELECT COALESCE(NULL, NULL) AS c", {"cols a", "row 1"}, 4127, 2,
     "At least one of the arguments to COALESCE must be an expression that is not the NULL constant."},
    {"NULLIF of the NULL constant is error 4151",
     "SELECT NULLIF(1, NULL) AS a\nSELECT NULLIF(NULL, 1) AS b", {"cols a", "row 1"}, 4151, 2,
     "The type of the first argument to NULLIF cannot be the NULL constant because the type of the first argument "
     "has to be known."},
    {"a case-sensitive, accent-insensitive collation is refused",
     "SELECT CASE WHEN 'a' COLLATE Latin1_General_CS_AI = 'A' THEN 1 ELSE 0 END AS c", {}, 40517, 1,
     "Keyword or statement option 'the collation Latin1_General_CS_AI' is not supported in this version of SQL "
     "Server."},
    {"accent-insensitive collations compare texts equal but for accents and case as equal",
     "SELECT CASE WHEN N'caf\u00e9' = N'CAFE' COLLATE Latin1_General_CI_AI THEN 1 ELSE 0 END AS a, "
     "CASE WHEN 'resume' < 'r\u00e9sum\u00e9' COLLATE SQL_Latin1_General_CP1_CI_AI THEN 1 ELSE 0 END AS b, "
     "CASE WHEN N'cote' <> N'c\u00f4t\u00e9' COLLATE Latin1_General_100_CI_AI THEN 1 ELSE 0 END AS c, "
     "CASE WHEN N'caf\u00e9' < N'cafes' COLLATE Latin1_General_CI_AI THEN 1 ELSE 0 END AS d",
     {"cols a,b,c,d", "row 1,0,0,1"}},
    {"a column of an accent-insensitive collation groups, counts, finds and orders without regard to accents",
     "CREATE TABLE Words (w nvarchar(20) COLLATE Latin1_General_CI_AI)\n"
     "INSERT INTO Words VALUES (N'cote'), (N'c\u00f4t\u00e9'), (N'Cote'), (N'resume'), (N'r\u00e9sum\u00e9'), "
     "(N'zebre')\n"
     "SELECT UPPER(LEFT(MIN(w), 1)) AS f, COUNT(*) AS n FROM Words GROUP BY w ORDER BY f\n"
     "SELECT COUNT(DISTINCT w) AS d, SUM(CASE WHEN w = N'COTE' THEN 1 ELSE 0 END) AS e, "
     "SUM(CASE WHEN w LIKE N'r_sum%' THEN 1 ELSE 0 END) AS l FROM Words",
     {"(6 rows)", "cols f,n", "row C,3", "row R,2", "row Z,1", "cols d,e,l", "row 3,3,2"}},
    {"a key of an accent-insensitive collation holds one of the texts equal but for accents",
     "CREATE TABLE Keys (k varchar(10) COLLATE SQL_Latin1_General_CP1_CI_AI CONSTRAINT PK_Keys PRIMARY KEY)\n"
     "INSERT INTO Keys VALUES ('resume')\nINSERT INTO Keys VALUES ('R\u00e9sum\u00e9')",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."}, 2627, 3,
     "Violation of PRIMARY KEY constraint 'PK_Keys'. Cannot insert duplicate key in object 'dbo.Keys'. The "
     "duplicate key value is (R\u00e9sum\u00e9)."},
    {"accent-insensitive collations: the columns' names, COLLATIONPROPERTY, LIKE of a text of another collation",
     "CREATE TABLE Named (a nvarchar(5) COLLATE Latin1_General_CI_AI, b varchar(5) COLLATE "
     "SQL_Latin1_General_CP1_CI_AI, c nvarchar(5) COLLATE Latin1_General_100_CI_AI)\n"
     "SELECT name, collation_name FROM sys.columns WHERE object_id = OBJECT_ID('Named') ORDER BY column_id\n"
     "SELECT COLLATIONPROPERTY('Latin1_General_CI_AI', 'ComparisonStyle') AS s, "
     "COLLATIONPROPERTY('Latin1_General_100_CI_AI', 'Version') AS v, "
     "CASE WHEN 'na\u00efve' LIKE 'NAIVE' COLLATE SQL_Latin1_General_CP1_CI_AI THEN 1 ELSE 0 END AS l",
     {"cols name,collation_name", "row a,Latin1_General_CI_AI", "row b,SQL_Latin1_General_CP1_CI_AI",
      "row c,Latin1_General_100_CI_AI", "cols s,v,l", "row 196611,2,1"}},
    {"columns of an accent-insensitive and an accent-sensitive collation conflict",
     "CREATE TABLE Mixed (a nvarchar(5) COLLATE Latin1_General_CI_AI, b nvarchar(5))\n"
     "SELECT COUNT(*) AS n FROM Mixed WHERE a = b", {}, 468, 2,
     "Cannot resolve the collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and "
     "\"Latin1_General_CI_AI\" in the equal to operation."},
    {"a letter whose order without accents is not known is refused under an accent-insensitive collation",
     "SELECT CASE WHEN N'\u00f8' = N'o' COLLATE Latin1_General_CI_AI THEN 1 ELSE 0 END AS c", {}, 40517, 1,
     "Keyword or statement option 'the character \u00f8 (U+00F8) under an accent-insensitive collation' is not "
     "supported in this version of SQL Server."},
    {"a function's body that meets a letter of unknown order under an accent-insensitive collation refuses its "
     "caller's statement",
     "CREATE TABLE Towns (n nvarchar(20) COLLATE Latin1_General_CI_AI)\nINSERT INTO Towns VALUES (N'\u0142\u00f3d\u017a')\n"
     "EXEC('CREATE FUNCTION dbo.Towns_named (@x nvarchar(20)) RETURNS int AS BEGIN RETURN (SELECT COUNT(*) FROM "
     "Towns WHERE n = @x) END')\nSELECT dbo.Towns_named(N'lodz') AS c",
     {"(1 rows)"}, 40517, 4,
     "Keyword or statement option 'the character \u0142 (U+0142) under an accent-insensitive collation' is not "
     "supported in this version of SQL Server."},
    {"CHARINDEX and REPLACE under an accent-insensitive collation find a text without regard to accents",
     "SELECT CHARINDEX(N'e', N'caf\u00e9' COLLATE Latin1_General_CI_AI) AS c, "
     "REPLACE(N'Cr\u00e8me br\u00fbl\u00e9e' COLLATE Latin1_General_CI_AI, N'E', N'x') AS r",
     {"cols c,r", "row 4,Crxmx br\u00fblxx"}},
    {"PATINDEX under an accent-insensitive collation is refused",
     "SELECT PATINDEX(N'%e%', N'caf\u00e9' COLLATE Latin1_General_CI_AI) AS c", {}, 40517, 1,
     "Keyword or statement option 'PATINDEX under an accent-insensitive collation' is not supported in this "
     "version of SQL Server."},
    {"COLLATE DATABASE_DEFAULT names the database's collation, in a column and in an expression",
     "CREATE TABLE DbDefault (n varchar(20) COLLATE DATABASE_DEFAULT, c varchar(20) COLLATE Latin1_General_CS_AS)\n"
     "INSERT INTO DbDefault VALUES ('a', 'a')\n"
     "SELECT COUNT(*) AS k FROM DbDefault WHERE n = 'A' AND c COLLATE DATABASE_DEFAULT = 'A'\n"
     "SELECT COUNT(*) AS k FROM DbDefault WHERE c COLLATE DATABASE_DEFAULT = n COLLATE SQL_Latin1_General_CP1_CI_AS\n"
     "SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID('DbDefault') AND name = 'n'",
     {"(1 rows)", "cols k", "row 1", "cols k", "row 1", "cols collation_name", "row SQL_Latin1_General_CP1_CI_AS"}},
    {"COLLATIONPROPERTY answers the code page, locale, comparison style and version of a Latin1_General collation",
     "SELECT COLLATIONPROPERTY('SQL_Latin1_General_CP1_CI_AS', 'CodePage') AS cp, COLLATIONPROPERTY("
     "'Latin1_General_CS_AS', 'LCID') AS lcid, COLLATIONPROPERTY('Latin1_General_CI_AS', 'ComparisonStyle') AS ci, "
     "COLLATIONPROPERTY('Latin1_General_CS_AS', 'ComparisonStyle') AS cs, COLLATIONPROPERTY('Latin1_General_BIN2', "
     "'ComparisonStyle') AS bn, COLLATIONPROPERTY('Latin1_General_100_CI_AS', 'Version') AS v, COLLATIONPROPERTY("
     "'Latin1_General_CI_AS', 'Version') AS w, COLLATIONPROPERTY('Latin1_General_CI_AS', 'Colour') AS x",
     {"cols cp,lcid,ci,cs,bn,v,w,x", "row 1252,1033,196609,196608,0,2,0,NULL"}},
    {"COLLATIONPROPERTY of another language's collation is refused",
     "SELECT COLLATIONPROPERTY('Turkish_CI_AS', 'CodePage') AS cp", {}, 40517, 1,
     "Keyword or statement option 'the collation Turkish_CI_AS' is not supported in this version of SQL Server."},
    {"another language's collation is refused: Turkish tells i from I",
     "SELECT CASE WHEN 'i' COLLATE Turkish_CI_AS = 'I' THEN 1 ELSE 0 END AS c", {}, 40517, 1,
     "Keyword or statement option 'the collation Turkish_CI_AS' is not supported in this version of SQL Server."},
    {"a column of another language's collation is refused: Danish sorts aa after z",
     "CREATE TABLE Danish (v varchar(10) COLLATE Danish_Norwegian_CI_AS)", {}, 40517, 1,
     "Keyword or statement option 'the collation Danish_Norwegian_CI_AS' is not supported in this version of SQL "
     "Server."},
    {"a UTF-8 collation is refused: its varchar texts hold other bytes",
     "SELECT DATALENGTH('\u00e9' COLLATE Latin1_General_100_CI_AS_SC_UTF8) AS n", {}, 40517, 1,
     "Keyword or statement option 'the collation Latin1_General_100_CI_AS_SC_UTF8' is not supported in this version "
     "of SQL Server."},
    {"Unicode texts and Windows collations read \u00df as ss, \u00e6 as ae and \u0153 as oe; varchar ones not",
     "DECLARE @n nvarchar(20) = N'STRASSE', @v varchar(20) = 'STRASSE'\n"
     "SELECT CASE WHEN N'Stra\u00dfe' = N'STRASSE' THEN 1 ELSE 0 END AS n, CASE WHEN 'Stra\u00dfe' = 'STRASSE' THEN 1 "
     "ELSE 0 END AS v, CASE WHEN N'\u00e6ble' = N'AEBLE' THEN 1 ELSE 0 END AS ae, CASE WHEN N'\u0152uvre' = 'oeuvre' "
     "THEN 1 ELSE 0 END AS oe, CASE WHEN 'Stra\u00dfe' COLLATE Latin1_General_CI_AS = 'STRASSE' THEN 1 ELSE 0 END AS "
     "w, CASE WHEN @n = N'stra\u00dfe' THEN 1 ELSE 0 END AS nv, CASE WHEN @v = 'stra\u00dfe' THEN 1 ELSE 0 END AS vv",
     {"cols n,v,ae,oe,w,nv,vv", "row 1,0,1,1,1,1,0"}},
    {"Unicode texts compare without regard to kana or width but with the voicing mark",
     "SELECT CASE WHEN N'\uFF71' = N'\u30A2' THEN 1 ELSE 0 END AS w, CASE WHEN N'\u3042' = N'\u30A2' THEN 1 ELSE 0 END "
     "AS k, CASE WHEN N'\uFF21\uFF22\uFF23' = N'abc' THEN 1 ELSE 0 END AS f, CASE WHEN N'\u30AB' = N'\u30AC' THEN 1 "
     "ELSE 0 END AS v, CASE WHEN N'\uFF76\uFF9E' = N'\u304C' THEN 1 ELSE 0 END AS h",
     {"cols w,k,f,v,h", "row 1,1,1,0,1"}},
    {"nvarchar columns compare, join and count distinct by Windows' rules, varchar columns not",
     "CREATE TABLE Streets (id int, n nvarchar(20), v varchar(20))\n"
     "INSERT INTO Streets VALUES (1, N'Stra\u00dfe', 'Stra\u00dfe'), (2, N'STRASSE', 'STRASSE'), (3, N'Strasse', "
     "'Strasse')\n"
     "SELECT (SELECT COUNT(*) FROM Streets WHERE n = N'strasse') AS nn, (SELECT COUNT(*) FROM Streets WHERE v = "
     "'strasse') AS vv, (SELECT COUNT(*) FROM Streets WHERE v = N'strasse') AS vn, COUNT(DISTINCT n) AS dn, "
     "COUNT(DISTINCT v) AS dv FROM Streets\n"
     "SELECT COUNT(*) AS j FROM Streets AS a JOIN Streets AS b ON a.n = b.n",
     {"(3 rows)", "cols nn,vv,vn,dn,dv", "row 3,2,3,1,2", "cols j", "row 9"}},
    {"CHARINDEX and REPLACE of Unicode texts find \u00df as ss, of varchar texts not",
     "SELECT CHARINDEX(N'ss', N'Stra\u00dfe') AS a, CHARINDEX(N'\u00df', N'STRASSE') AS b, CHARINDEX(N's', "
     "N'\u00df') AS c, CHARINDEX('ss', 'Stra\u00dfe') AS d, CHARINDEX(N'e', N'Stra\u00dfe', 6) AS e, "
     "REPLACE(N'Strasse und Stra\u00dfe', N'\u00df', N'_') AS r, REPLACE('Stra\u00dfe', 'ss', '_') AS v",
     {"cols a,b,c,d,e,r,v", "row 5,5,0,0,6,Stra_e und Stra_e,Stra\u00dfe"}},
    {"a Unicode LIKE that \u00df, \u00e6 or \u0153 could decide is refused, others answered",
     "SELECT CASE WHEN N'Stra\u00dfe' LIKE N'%e' THEN 1 ELSE 0 END AS a, CASE WHEN 'Stra\u00dfe' LIKE '%ss%' THEN 1 "
     "ELSE 0 END AS b\nSELECT CASE WHEN N'Stra\u00dfe' LIKE N'%ss%' THEN 1 ELSE 0 END AS c",
     {"cols a,b", "row 1,0"}, 40517, 2,
     "Keyword or statement option 'LIKE of a Unicode text with \u00df, \u00e6, \u0153, kana or full-width letters' is "
     "not supported in this version of SQL Server."},
    {"a LIKE pattern holding an emoji is refused, a text holding one is matched",
     "SELECT CASE WHEN N'x\U0001F600y' LIKE N'x%y' THEN 1 ELSE 0 END AS a\n"
     "SELECT CASE WHEN N'x\U0001F600y' LIKE N'%\U0001F600%' THEN 1 ELSE 0 END AS b",
     {"cols a", "row 1"}, 40517, 2,
     "Keyword or statement option 'LIKE or PATINDEX pattern holding a character beyond the Basic Multilingual Plane' "
     "is not supported in this version of SQL Server."},
    {"a PATINDEX pattern holding an emoji is refused",
     "SELECT PATINDEX(N'%\U0001F600%', N'ab\U0001F600') AS p", {}, 40517, 1,
     "Keyword or statement option 'LIKE or PATINDEX pattern holding a character beyond the Basic Multilingual Plane' "
     "is not supported in this version of SQL Server."},
    {"a SQL_ collation named over a Unicode text, and a VALUES list of Unicode texts, keep Windows' rules",
     "CREATE TABLE Streets (id int, n nvarchar(20))\nINSERT INTO Streets VALUES (1, N'Stra\u00dfe'), (2, N'STRASSE')\n"
     "SELECT (SELECT COUNT(*) FROM Streets WHERE n COLLATE SQL_Latin1_General_CP1_CI_AS = N'strasse') AS k, COUNT(DISTINCT "
     "n COLLATE SQL_Latin1_General_CP1_CI_AS) AS d, (SELECT COUNT(*) FROM (VALUES (N'Stra\u00dfe'), (N'STRASSE')) AS "
     "v (x) WHERE x = N'strasse') AS v FROM Streets\n"
     "SELECT id FROM Streets ORDER BY n COLLATE SQL_Latin1_General_CP1_CI_AS, id",
     {"(2 rows)", "cols k,d,v", "row 2,1,2", "cols id", "row 1", "row 2"}},
    {"a varchar column before IN or BETWEEN of Unicode texts compares as a Unicode text",
     "CREATE TABLE Streets (id int, v varchar(20))\nINSERT INTO Streets VALUES (1, 'Stra\u00dfe'), (2, 'STRASSE')\n"
     "SELECT (SELECT COUNT(*) FROM Streets WHERE v IN (N'strasse')) AS i, (SELECT COUNT(*) FROM Streets WHERE v IN "
     "('strasse') AND id > 0) AS a, (SELECT COUNT(*) FROM Streets WHERE v BETWEEN N'strasse' AND N'strasse') AS b, "
     "(SELECT COUNT(*) FROM Streets WHERE v NOT IN (N'strasse')) AS n",
     {"(2 rows)", "cols i,a,b,n", "row 2,1,2,0"}},
    {"a kana- or width-sensitive collation is refused",
     "SELECT CASE WHEN N'a' COLLATE Latin1_General_CI_AS_KS_WS = N'A' THEN 1 ELSE 0 END AS c", {}, 40517, 1,
     "Keyword or statement option 'the collation Latin1_General_CI_AS_KS_WS' is not supported in this version of SQL "
     "Server."},
    {"a unique nvarchar key holds Stra\u00dfe and STRASSE as one value",
     "CREATE TABLE Streets (n nvarchar(20) CONSTRAINT UQ_Street UNIQUE)\nINSERT INTO Streets VALUES "
     "(N'Stra\u00dfe')\nINSERT INTO Streets VALUES (N'STRASSE')",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."}, 2627, 3,
     "Violation of UNIQUE KEY constraint 'UQ_Street'. Cannot insert duplicate key in object 'dbo.Streets'. The "
     "duplicate key value is (STRASSE)."},
};

#undef KOVRA_NAMES

class TextTypes : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

} // namespace

TEST_P(TextTypes, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Lengths, TextTypes, ::testing::ValuesIn(kLengths),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Collation, TextTypes, ::testing::ValuesIn(kCollation),
                         [](const auto &info) { return testName(info.param.title); });
