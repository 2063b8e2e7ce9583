// The scalar built-ins of the string, mathematical and metadata families and the STDEV/VAR
// aggregates, on the examples of the T-SQL reference: values, result types, NULL and an error of
// each family with the server's number and line.

#include "BatchCases.h"
#include "LocalDbFixture.h"

#include <QDateTime>

using namespace localdb;

namespace {

// A case and the types of the columns of its last result set ("int,float,nvarchar"); "" for a case
// whose batch fails or whose types other cases show.
struct ScalarCase
{
    QueryCase outcome;
    const char *types = "";
};

QString typeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Int:
        return QStringLiteral("int");
    case ColumnType::BigInt:
        return QStringLiteral("bigint");
    case ColumnType::Float:
        return QStringLiteral("float");
    case ColumnType::Decimal:
        return QStringLiteral("decimal");
    case ColumnType::NVarChar:
        return QStringLiteral("nvarchar");
    case ColumnType::VarBinary:
        return QStringLiteral("varbinary");
    default:
        return QStringLiteral("other");
    }
}

const ScalarCase kCases[] = {
    // Strings
    {{"PATINDEX finds a pattern and its wildcards",
      "SELECT PATINDEX('%ter%', 'interesting data') AS a, PATINDEX('%en_ure%', 'please ensure the door is locked') "
      "AS b, PATINDEX('%[^ 0-9A-Za-z]%', 'Please ensure the door is locked!') AS c, PATINDEX('%xyz%', 'abc') AS d, "
      "PATINDEX('ab%', 'ABC') AS e, PATINDEX(NULL, 'abc') AS n",
      {"cols a,b,c,d,e,n", "row 3,8,33,0,1,NULL"}},
     "int,int,int,int,int,nvarchar"},
    {{"STR rounds, right-justifies and gives asterisks when the number does not fit",
      "SELECT STR(123.45, 6, 1) AS a, STR(123.45, 2, 2) AS b, STR(FLOOR(123.45), 8, 3) AS c, STR(1234567.89, 7, 2) "
      "AS d, STR(1234567.89, 6, 2) AS e, STR(123.45, 6, 2) AS f, STR(2.5) AS g, STR(NULL) AS n",
      {"cols a,b,c,d,e,f,g,n", "row  123.5,**, 123.000,1234568,******,123.45,         3,NULL"}},
     "nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar"},
    {{"LEN, DATALENGTH, CHARINDEX and PATINDEX count in bigint in a (max) value",
      "DECLARE @m varchar(max) = 'abc', @n nvarchar(max) = N'xy', @b varbinary(max) = 0x0102, @s varchar(10) = 'q'\n"
      "SELECT LEN(@m) AS a, DATALENGTH(@n) AS b, CHARINDEX('b', @m) AS c, PATINDEX('%y%', @n) AS d, LEN(@s) AS e, "
      "DATALENGTH(@b) AS f, CHARINDEX(@m, 'abc') AS g INTO Counts\nSELECT * FROM Counts\n"
      "SELECT name, TYPE_NAME(system_type_id) AS t FROM sys.columns WHERE object_id = OBJECT_ID('Counts') ORDER BY name",
      {"(1 rows)", "cols a,b,c,d,e,f,g", "row 3,4,2,2,1,2,1", "cols name,t", "row a,bigint", "row b,bigint", "row c,bigint",
       "row d,bigint", "row e,int", "row f,bigint", "row g,int"}},
     ""},
    {{"SOUNDEX and DIFFERENCE",
      "SELECT SOUNDEX('Smith') AS a, SOUNDEX('Smythe') AS b, SOUNDEX('Blotchet-Halls') AS c, "
      "DIFFERENCE('Smithers', 'Smythers') AS d, DIFFERENCE('Anothers', 'Brothers') AS e, DIFFERENCE('Green', "
      "'Greene') AS f, DIFFERENCE('Blotchet-Halls', 'Greene') AS g, DIFFERENCE('Jeff', 'Geoffe') AS h, SOUNDEX(NULL) "
      "AS n",
      {"cols a,b,c,d,e,f,g,h,n", "row S530,S530,B432,4,2,4,0,3,NULL"}},
     "nvarchar,nvarchar,nvarchar,int,int,int,int,int,nvarchar"},
    {{"ASCII, CHAR, NCHAR and UNICODE",
      "DECLARE @nstring nchar(12) = N'Åkergatan 24'\n"
      "SELECT ASCII('A') AS a, ASCII('b') AS b, ASCII('!') AS c, CHAR(65) AS d, CHAR(128) AS euro, CHAR(256) AS e, "
      "UNICODE(@nstring) AS u, NCHAR(UNICODE(@nstring)) AS f, ASCII('') AS g, UNICODE(NULL) AS n",
      {"cols a,b,c,d,euro,e,u,f,g,n", "row 65,98,33,A,€,NULL,197,Å,NULL,NULL"}},
     "int,int,int,nvarchar,nvarchar,nvarchar,int,nvarchar,nvarchar,nvarchar"},
    {{"QUOTENAME with its quote characters",
      "SELECT QUOTENAME('abc[]def') AS a, QUOTENAME('what''s', '''') AS b, QUOTENAME('x', '(') AS c, "
      "QUOTENAME('x', '>') AS d, QUOTENAME('a\"b', '\"') AS e, QUOTENAME('x', 'z') AS f, QUOTENAME(REPLICATE('a', "
      "129)) AS g, LEN(QUOTENAME(REPLICATE('a', 128))) AS h",
      {"cols a,b,c,d,e,f,g,h", "row [abc[]]def],'what''s',(x),<x>,\"a\"\"b\",NULL,NULL,130"}},
     ""},
    {{"PARSENAME gives the parts of a qualified name from the right",
      "SELECT PARSENAME('srv.db.dbo.tbl', 1) AS a, PARSENAME('srv.db.dbo.tbl', 2) AS b, "
      "PARSENAME('srv.db.dbo.tbl', 3) AS c, PARSENAME('srv.db.dbo.tbl', 4) AS d, PARSENAME('srv.db.dbo.tbl', 5) AS e, "
      "PARSENAME('srv.db.dbo.tbl', 0) AS f, PARSENAME('dbo.tbl', 3) AS g, PARSENAME('192.168.0.1', 4) AS h, "
      "PARSENAME(NULL, 1) AS n, PARSENAME('a.b', NULL) AS m",
      {"cols a,b,c,d,e,f,g,h,n,m", "row tbl,dbo,db,srv,NULL,NULL,NULL,192,NULL,NULL"}},
     "nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar,nvarchar"},
    {{"PARSENAME reads delimited parts and answers NULL for empty parts and names that do not read",
      "SELECT PARSENAME('[a.b].c', 2) AS a, PARSENAME('[a.b].c', 1) AS b, PARSENAME('\"x\"\"y\".z', 2) AS c, "
      "PARSENAME('[a]]b]', 1) AS d, PARSENAME('AdventureWorks..Person', 2) AS e, "
      "PARSENAME('AdventureWorks..Person', 3) AS f, PARSENAME('a.b.c.d.e', 1) AS g, PARSENAME('a.', 2) AS h, "
      "PARSENAME('[a.b', 1) AS i, PARSENAME('[a]x.b', 1) AS j, PARSENAME('', 1) AS k, "
      "DATALENGTH(PARSENAME('s.tbl', 1)) AS l",
      {"cols a,b,c,d,e,f,g,h,i,j,k,l", "row a.b,c,x\"y,a]b,NULL,AdventureWorks,NULL,NULL,NULL,NULL,NULL,6"}},
     ""},
    {{"DATALENGTH of a built-in's value is its type's size: datetime 8, datetime2(7) 8, uniqueidentifier 16",
      "SELECT DATALENGTH(GETDATE()) AS a, DATALENGTH(GETUTCDATE()) AS b, DATALENGTH(CURRENT_TIMESTAMP) AS c, "
      "DATALENGTH(SYSDATETIME()) AS d, DATALENGTH(SYSUTCDATETIME()) AS e, DATALENGTH(NEWID()) AS f, "
      "DATALENGTH(DATEADD(day, 1, GETDATE())) AS g",
      {"cols a,b,c,d,e,f,g", "row 8,8,8,8,8,16,8"}},
     ""},
    {{"SYSDATETIMEOFFSET is a datetimeoffset(7) of the clock SYSDATETIME and SYSUTCDATETIME read",
      "SELECT DATALENGTH(SYSDATETIMEOFFSET()) AS a, "
      "IIF(ABS(DATEDIFF(millisecond, CAST(SYSDATETIMEOFFSET() AS datetime2), SYSDATETIME())) < 1000, 1, 0) AS b, "
      "IIF(ABS(DATEDIFF(millisecond, CONVERT(datetime2, SWITCHOFFSET(SYSDATETIMEOFFSET(), '+00:00')), "
      "SYSUTCDATETIME())) < 1000, 1, 0) AS c, LEN(CONVERT(nvarchar(40), SYSDATETIMEOFFSET())) AS d, "
      "LEN(CAST(SYSDATETIMEOFFSET() AS nvarchar(40))) - CHARINDEX('.', CAST(SYSDATETIMEOFFSET() AS nvarchar(40))) "
      "AS e, DATEPART(tzoffset, SWITCHOFFSET(SYSDATETIMEOFFSET(), '-05:30')) AS f",
      {"cols a,b,c,d,e,f", "row 10,1,1,34,14,-330"}},
     "int,int,int,int,int,int"},
    {{"HASHBYTES with each algorithm",
      "SELECT HASHBYTES('MD4', 'abc') AS a, HASHBYTES('MD5', 'abc') AS b, HASHBYTES('SHA', 'abc') AS c, "
      "HASHBYTES('SHA1', 'abc') AS d, HASHBYTES('SHA2_256', 'abc') AS e, HASHBYTES('sha2_512', 'abc') AS f",
      {"cols a,b,c,d,e,f",
       "row 0xA448017AAF21D8525FC10AE87AA6729D,0x900150983CD24FB0D6963F7D28E17F72,"
       "0xA9993E364706816ABA3E25717850C26C9CD0D89D,0xA9993E364706816ABA3E25717850C26C9CD0D89D,"
       "0xBA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD,"
       "0xDDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643CE"
       "80E2A9AC94FA54CA49F"}},
     "varbinary,varbinary,varbinary,varbinary,varbinary,varbinary"},
    {{"HASHBYTES hashes the bytes of the value's type",
      "DECLARE @v varchar(10) = 'abc', @n nvarchar(10) = N'abc', @c char(5) = 'abc', @b varbinary(8) = 0x616263\n"
      "SELECT HASHBYTES('MD5', N'abc') AS a, HASHBYTES('MD5', @n) AS b, HASHBYTES('MD5', @v) AS c, "
      "HASHBYTES('MD5', @c) AS d, HASHBYTES('MD5', @b) AS e, HASHBYTES('MD5', CAST('abc' AS varbinary(3))) AS f, "
      "HASHBYTES('MD5', '') AS g",
      {"cols a,b,c,d,e,f,g",
       "row 0xCE1473CF80C6B3FDA8E3DFC006ADC315,0xCE1473CF80C6B3FDA8E3DFC006ADC315,0x900150983CD24FB0D6963F7D28E17F72,"
       "0xE064EB42184B85B78176EB3BA2462C24,0x900150983CD24FB0D6963F7D28E17F72,0x900150983CD24FB0D6963F7D28E17F72,"
       "0xD41D8CD98F00B204E9800998ECF8427E"}},
     ""},
    {{"HASHBYTES of columns, converted to hexadecimal digits, NULL and an unknown algorithm",
      "SELECT HASHBYTES('SHA1', name) AS a, HASHBYTES('SHA1', code) AS b, "
      "CONVERT(char(32), HASHBYTES('MD5', code), 2) AS c, DATALENGTH(HASHBYTES('SHA2_512', code)) AS d, "
      "HASHBYTES('MD5', nick) AS e, HASHBYTES('NOPE', code) AS f, HASHBYTES(NULL, code) AS g, "
      "HASHBYTES('MD5', NULL) AS h FROM People WHERE id = 1",
      {"cols a,b,c,d,e,f,g,h",
       "row 0xDA3489FF24B08CCCCACF35D4B5633E1459621EE9,0xDA23614E02469A0D7C7BD1BDAB5C9C474B1904DC,"
       "187EF4436122D1CC2F40DC2B92F0EBA0,64,0x4144E195F46DE78A3623DA7364D04F11,NULL,NULL,NULL"}},
     ""},
    {{"DATALENGTH counts bytes by the declared type",
      "DECLARE @v varchar(20) = 'abcd', @n nvarchar(20) = N'abcd'\n"
      "SELECT DATALENGTH(N'abc') AS a, DATALENGTH('abc') AS b, DATALENGTH(@v) AS c, DATALENGTH(@n) AS d, "
      "DATALENGTH(1) AS e, DATALENGTH(CAST(1 AS bigint)) AS f, DATALENGTH(CAST('ab' AS nchar(5))) AS g, "
      "DATALENGTH(@v + 'x') AS h, DATALENGTH(NULL) AS n",
      {"cols a,b,c,d,e,f,g,h,n", "row 6,3,4,8,4,8,10,5,NULL"}},
     "int,int,int,int,int,int,int,int,nvarchar"},
    {{"DATALENGTH of the varchar built-ins and of nvarchar ones",
      "SELECT DATALENGTH(SPACE(5)) AS a, DATALENGTH(CHAR(65)) AS b, DATALENGTH(STR(5)) AS c, "
      "DATALENGTH(SOUNDEX('Smith')) AS d, DATALENGTH(NCHAR(65)) AS e, DATALENGTH(REPLICATE(N'a', 3)) AS f",
      {"cols a,b,c,d,e,f", "row 5,1,10,4,2,6"}},
     ""},
    {{"DATALENGTH of STUFF, TRANSLATE, CONCAT_WS and STRING_AGG follows their arguments' texts",
      "SELECT DATALENGTH(STUFF('abc', 1, 1, 'z')) AS a, DATALENGTH(TRANSLATE('abc', 'a', 'b')) AS b, "
      "DATALENGTH(CONCAT_WS(',', 'a', 'b')) AS c, DATALENGTH(STRING_AGG('a', ',')) AS d, "
      "DATALENGTH(STUFF(N'abc', 1, 1, 'z')) AS e, DATALENGTH(CONCAT_WS(',', 'a', N'b')) AS f, "
      "DATALENGTH(STRING_AGG(1, ',')) AS g",
      {"cols a,b,c,d,e,f,g", "row 3,3,3,1,6,6,2"}},
     ""},
    {{"REPLICATE, REPLACE and CONCAT of a varchar(max) stay varchar(max); SPACE stops at 8,000 blanks",
      "DECLARE @m varchar(max) = 'ab', @n nvarchar(max) = N'ab'\n"
      "SELECT DATALENGTH(REPLICATE(@m, 5000)) AS a, DATALENGTH(REPLACE(@m, 'a', 'x')) AS b, "
      "DATALENGTH(CONCAT(@m, 'x')) AS c, DATALENGTH(REPLACE(@m, 'a', N'x')) AS d, DATALENGTH(REPLICATE(@n, 2)) AS e, "
      "DATALENGTH(CONCAT(@m, N'x')) AS f, DATALENGTH(SPACE(9000)) AS g, DATALENGTH(REPLICATE('a', 9000)) AS h",
      {"cols a,b,c,d,e,f,g,h", "row 10000,2,3,4,8,6,8000,8000"}},
     ""},
    {{"a binary argument counts as the integer it converts to",
      "SELECT NCHAR(0x263A) AS a, CHAR(0x41) AS b, NCHAR(0x00000041) AS c",
      {"cols a,b,c", "row \u263A,A,A"}},
     ""},
    {{"DATALENGTH of the columns of a table",
      "SELECT name, DATALENGTH(name) AS bytes, DATALENGTH(p.code) AS code, DATALENGTH(id) AS id FROM People p "
      "WHERE id = 1",
      {"cols name,bytes,code,id", "row Bob,6,2,4"}},
     "nvarchar,int,int,int"},
    {{"DATALENGTH of columns of fixed size and of ntext",
      "CREATE TABLE Kinds (c char(10), t ntext, m money, d date, n decimal(9, 2), w decimal(20, 2))\n"
      "INSERT INTO Kinds VALUES ('ab', N'xyz', 1, '2026-12-14', 1.5, 2.5)\n"
      "CREATE TABLE #k (c char(10), t ntext, v varchar(9))\nINSERT INTO #k VALUES ('ab', N'xyz', 'abc')\n"
      "SELECT DATALENGTH(c) AS c, DATALENGTH(t) AS t, DATALENGTH(m) AS m, DATALENGTH(d) AS d, DATALENGTH(n) AS n, "
      "DATALENGTH(w) AS w FROM Kinds\n"
      "SELECT DATALENGTH(c) AS c, DATALENGTH(t) AS t, DATALENGTH(v) AS v FROM #k",
      {"(1 rows)", "(1 rows)", "cols c,t,m,d,n,w", "row 10,6,8,3,5,13", "cols c,t,v", "row 10,6,3"}},
     ""},
    {{"DATALENGTH of time, datetime2 and datetimeoffset follows their fractional digits",
      "CREATE TABLE Stamps (a datetime2(0), b datetime2(4), c datetime2, t time(0), o datetimeoffset(0))\n"
      "INSERT INTO Stamps VALUES ('2024-01-01 10:00:01.5', '2024-01-01', '2024-01-01', '10:00', '2024-01-01')\n"
      "DECLARE @v datetime2(2) = '2024-01-01'\n"
      "SELECT DATALENGTH(a) AS a, DATALENGTH(b) AS b, DATALENGTH(c) AS c, DATALENGTH(t) AS t, DATALENGTH(o) AS o, "
      "DATALENGTH(@v) AS v, a AS shown FROM Stamps",
      {"(1 rows)", "cols a,b,c,t,o,v,shown", "row 6,7,8,3,8,6,2024-01-01 10:00:02"}},
     ""},
    {{"DATALENGTH of the columns of an UPDATE's table",
      "UPDATE People SET dept = DATALENGTH(code) + DATALENGTH(name) WHERE id = 1\n"
      "SELECT dept FROM People WHERE id = 1",
      {"(1 rows)", "cols dept", "row 8"}},
     ""},
    {{"FORMATMESSAGE with a message text",
      "SELECT FORMATMESSAGE('Hello %s!', 'TEST') AS a, FORMATMESSAGE('Signed int %i, %d %i, %d, %+i, %+d, %+i, %+d', "
      "5, -5, 50, -50, -11, -11, 11, 11) AS b",
      {"cols a,b", "row Hello TEST!,Signed int 5, -5 50, -50, -11, -11, +11, +11"}},
     "nvarchar,nvarchar"},
    {{"FORMATMESSAGE of a message number no message has is NULL; one the server may hold is refused",
      "SELECT FORMATMESSAGE(208, 'x') AS low, FORMATMESSAGE(60001, 7) AS added\nSELECT FORMATMESSAGE(20009, 'a', 'b') "
      "AS held",
      {"cols low,added", "row NULL,NULL"},
      40517,
      2,
      "Keyword or statement option 'FORMATMESSAGE with a message number' is not supported in this version of SQL "
      "Server."}},
    {{"FORMATMESSAGE refuses a text argument for %d",
      "SELECT FORMATMESSAGE('%s is %d', 'five', '5') AS m",
      {},
      40517,
      1,
      "Keyword or statement option 'FORMATMESSAGE with argument 2 of a type its conversion does not take' is not "
      "supported in this version of SQL Server."}},
    {{"CHAR of a text that is no number",
      "SELECT 1 AS x\nSELECT CHAR('x') AS c",
      {"cols x", "row 1"},
      245,
      2,
      "Conversion failed when converting the varchar value 'x' to data type int."}},
    {{"REPLICATE of a count that is no number",
      "SELECT 1 AS x\nSELECT REPLICATE('ab', 'a') AS r",
      {"cols x", "row 1"},
      245,
      2,
      "Conversion failed when converting the varchar value 'a' to data type int."}},
    {{"LEFT of a length that is no number", "SELECT LEFT('abc', 'x') AS l", {}, 245, 1,
      "Conversion failed when converting the varchar value 'x' to data type int."}},
    {{"RIGHT of a length with a fraction written as text", "SELECT RIGHT('abc', '1.5') AS r", {}, 245, 1,
      "Conversion failed when converting the varchar value '1.5' to data type int."}},
    {{"SUBSTRING of a start that is no number", "SELECT SUBSTRING('abc', 'b', 1) AS s", {}, 245, 1,
      "Conversion failed when converting the varchar value 'b' to data type int."}},
    {{"STUFF of a length that is no number", "SELECT STUFF('abc', 1, 'q', 'z') AS s", {}, 245, 1,
      "Conversion failed when converting the varchar value 'q' to data type int."}},
    {{"CHARINDEX of a start that is no number", "SELECT CHARINDEX('a', 'abc', 'z') AS c", {}, 245, 1,
      "Conversion failed when converting the varchar value 'z' to data type int."}},
    {{"SPACE of a count that is no number", "SELECT SPACE('n') AS s", {}, 245, 1,
      "Conversion failed when converting the varchar value 'n' to data type int."}},
    {{"counts and positions written as whole numbers in text are read as numbers",
      "SELECT REPLICATE('ab', '3') AS r, LEFT('abcdef', ' 2 ') AS l, SUBSTRING('abcdef', '3', '2') AS s, "
      "STUFF('abc', '2', '1', 'X') AS t, CHARINDEX('b', 'abcb', '3') AS c, SPACE('2') + '|' AS p",
      {"cols r,l,s,t,c,p", "row ababab,ab,cd,aXc,4,  |"}}},

    // Mathematics
    {{"POWER of floats",
      "DECLARE @input1 float, @input2 float\nSET @input1 = 2\nSET @input2 = 2.5\n"
      "SELECT POWER(@input1, 3) AS Result1, POWER(@input2, 3) AS Result2",
      {"cols Result1,Result2", "row 8,15.625"}},
     "float,float"},
    {{"POWER answers in the type of its first argument",
      "SELECT POWER(CAST(2.0 AS float), -100.0) AS FloatResult, POWER(2, -100.0) AS IntegerResult, "
      "POWER(CAST(2.0 AS int), -100.0) AS IntegerResult2, POWER(2.0, -100.0) AS Decimal1Result, POWER(2, 10) AS i, "
      "POWER(2.5, 2) AS d, POWER(NULL, 2) AS n",
      {"cols FloatResult,IntegerResult,IntegerResult2,Decimal1Result,i,d,n",
       "row 7.888609052210118e-31,0,0,0.0,1024,6.3,NULL"}},
     "float,int,int,decimal,int,decimal,nvarchar"},
    {{"POWER beyond int",
      "SELECT POWER(2, 31) AS p",
      {},
      232,
      1,
      "Arithmetic overflow error for type int, value = 2147483648.000000."}},
    {{"SQRT, SQUARE, EXP, LOG, LOG10 and PI",
      "SELECT SQRT(16) AS a, SQUARE(3) AS b, EXP(0) AS c, LOG(10) AS d, LOG(8, 2) AS e, LOG10(100) AS f, PI() AS g, "
      "SQRT(NULL) AS n",
      {"cols a,b,c,d,e,f,g,n", "row 4,9,1,2.302585092994046,3,2,3.141592653589793,NULL"}},
     "float,float,float,float,float,float,float,nvarchar"},
    {{"SIGN, DEGREES and RADIANS keep their argument's type",
      "SELECT SIGN(-5) AS a, SIGN(0) AS b, SIGN(CAST(2.5 AS float)) AS c, DEGREES(PI() / 2) AS d, RADIANS(180) AS e, "
      "RADIANS(180.0) AS f, RADIANS(1e-307) AS g, SIGN(NULL) AS n",
      {"cols a,b,c,d,e,f,g,n", "row -1,0,1,90,3,3.1,0,NULL"}},
     "int,int,float,float,int,decimal,float,nvarchar"},
    {{"SIN, COS, TAN, COT, ASIN, ACOS, ATAN and ATN2",
      "SELECT SIN(PI() / 2) AS a, COS(0) AS b, TAN(0) AS c, ROUND(COT(PI() / 4), 12) AS d, ASIN(1) AS e, "
      "ACOS(1) AS f, ATAN(1) AS g, ATN2(1, 1) AS h",
      {"cols a,b,c,d,e,f,g,h", "row 1,1,0,1,1.5707963267948966,0,0.7853981633974483,0.7853981633974483"}},
     "float,float,float,float,float,float,float,float"},
    {{"SQRT of a negative number",
      "SELECT SQRT(4) AS ok\nSELECT SQRT(-1) AS x",
      {"cols ok", "row 2"},
      3623,
      2,
      "An invalid floating point operation occurred."}},
    {{"LOG of zero", "SELECT LOG(0) AS x", {}, 3623, 1, "An invalid floating point operation occurred."}},
    {{"ASIN outside -1 to 1", "SELECT ASIN(2) AS x", {}, 3623, 1, "An invalid floating point operation occurred."}},
    {{"RAND gives the same numbers after the same seed",
      "DECLARE @a float = RAND(5)\nDECLARE @b float = RAND()\nDECLARE @c float = RAND(5)\nDECLARE @d float = RAND()\n"
      "SELECT IIF(@a = @c AND @b = @d AND @a <> @b, 1, 0) AS same, IIF(@a >= 0 AND @a < 1 AND RAND() < 1, 1, 0) AS "
      "unit, IIF(RAND(7) = RAND(7), 1, 0) AS again",
      {"cols same,unit,again", "row 1,1,1"}},
     "int,int,int"},

    // Aggregates
    {{"STDEV, STDEVP, VAR and VARP",
      "DECLARE @t TABLE (x int)\nINSERT INTO @t VALUES (2), (4), (4), (4), (5), (5), (7), (9), (NULL)\n"
      "SELECT STDEV(x) AS s, STDEVP(x) AS sp, VAR(x) AS v, VARP(x) AS vp, VAR(DISTINCT x) AS vd FROM @t",
      {"(9 rows)", "cols s,sp,v,vp,vd", "row 2.138089935299395,2,4.571428571428571,4,7.3", kNullsEliminated, "(1 rows)"}},
     "float,float,float,float,float"},
    {{"STDEV and VAR of one value are NULL, the population forms 0",
      "SELECT STDEV(id) AS s, STDEVP(id) AS sp, VAR(id) AS v, VARP(id) AS vp FROM People WHERE id = 1",
      {"cols s,sp,v,vp", "row NULL,0,NULL,0"}},
     ""},
    {{"STDEV, STDEVP, VAR and VARP over partitions and over moving frames",
      "DECLARE @t TABLE (id int, g char(1), x int)\nINSERT INTO @t VALUES (1, 'a', 2), (2, 'a', 4), (3, 'a', 4), (4, "
      "'a', 4), (5, 'a', 5), (6, 'a', 5), (7, 'a', 7), (8, 'a', 9), (9, 'b', 1), (10, 'b', NULL), (11, 'b', 3), (12, "
      "'c', 6)\n"
      "SELECT id, STDEVP(x) OVER (PARTITION BY g) AS sp, VARP(x) OVER (PARTITION BY g) AS vp, VAR(x) OVER (PARTITION "
      "BY g) AS v, STDEV(x) OVER (PARTITION BY g ORDER BY id ROWS 1 PRECEDING) AS pair, VAR(x) OVER (ORDER BY id ROWS "
      "BETWEEN 1 FOLLOWING AND 2 FOLLOWING) AS ahead, VAR(x) OVER (PARTITION BY g ORDER BY id) AS running FROM @t "
      "ORDER BY id",
      {"(12 rows)", "cols id,sp,vp,v,pair,ahead,running", "row 1,2,4,4.571428571428571,NULL,0,NULL",
       "row 2,2,4,4.571428571428571,1.4142135623730951,0,2", "row 3,2,4,4.571428571428571,0,0.5,1.3333333333333333",
       "row 4,2,4,4.571428571428571,0,0,1", "row 5,2,4,4.571428571428571,0.7071067811865476,2,1.2",
       "row 6,2,4,4.571428571428571,0,2,1.2", "row 7,2,4,4.571428571428571,1.4142135623730951,32,2.2857142857142856",
       "row 8,2,4,4.571428571428571,1.4142135623730951,NULL,4.571428571428571", "row 9,1,1,2,NULL,NULL,NULL",
       "row 10,1,1,2,NULL,4.5,NULL", "row 11,1,1,2,NULL,NULL,2", "row 12,0,0,NULL,NULL,NULL,NULL", kNullsEliminated, "(12 rows)"}},
     "int,float,float,float,float,float,float"},
    {{"CHECKSUM_AGG is the exclusive or of the values, NULL for none",
      "SELECT CHECKSUM_AGG(x) AS a, CHECKSUM_AGG(DISTINCT x) AS d FROM (VALUES (100), (100), (100), (99), (99), (98), "
      "(98), (95), (95), (95)) t(x)\nSELECT CHECKSUM_AGG(x) AS e FROM (VALUES (2), (3), (4), (5)) t(x)\n"
      "SELECT CHECKSUM_AGG(x) AS n FROM (VALUES (1)) t(x) WHERE x > 1\n"
      "SELECT x, CHECKSUM_AGG(x) OVER (ORDER BY x ROWS 1 PRECEDING) AS w FROM (VALUES (0), (2), (4), (6)) t(x) ORDER BY x",
      {"cols a,d", "row 59,58", "cols e", "row 0", "cols n", "row NULL", "cols x,w", "row 0,0", "row 2,2", "row 4,6",
       "row 6,2"}},
     ""},
    {{"CHECKSUM_AGG of a bigint is refused",
      "SELECT CHECKSUM_AGG(x) AS a FROM (VALUES (CAST(1 AS bigint))) t(x)", {}, 40517, 1,
      "Keyword or statement option 'CHECKSUM_AGG of a bigint' is not supported in this version of SQL Server."},
     ""},
    {{"STDEV of texts that are no numbers",
      "SELECT STDEV(name) AS s FROM People",
      {},
      8114,
      1,
      "Error converting data type varchar to float."}},

    // Checks, hashes and identifiers
    {{"ISNUMERIC and ISDATE",
      "SELECT ISNUMERIC('12.5') AS a, ISNUMERIC('abc') AS b, ISNUMERIC('$') AS c, ISNUMERIC('+') AS d, "
      "ISNUMERIC('1e5') AS e, ISNUMERIC(42) AS f, ISNUMERIC('') AS g, ISNUMERIC(NULL) AS h, "
      "ISDATE('2009-05-12 10:19:41.177') AS i, ISDATE('xyz') AS j, ISDATE(NULL) AS k",
      {"cols a,b,c,d,e,f,g,h,i,j,k", "row 1,0,1,1,1,1,0,0,1,0,0"}},
     "int,int,int,int,int,int,int,int,int,int,int"},
    {{"CHECKSUM ignores case and trailing spaces, BINARY_CHECKSUM does not",
      "SELECT IIF(CHECKSUM('abc', 1) = CHECKSUM('ABC ', 1), 1, 0) AS a, IIF(BINARY_CHECKSUM('abc') = "
      "BINARY_CHECKSUM('ABC'), 1, 0) AS b, IIF(CHECKSUM(1, 2) = CHECKSUM(2, 1), 1, 0) AS c, IIF(CHECKSUM(name) = "
      "CHECKSUM(UPPER(name)), 1, 0) AS d FROM People WHERE id = 1",
      {"cols a,b,c,d", "row 1,0,0,1"}},
     "int,int,int,int"},
    {{"CHECKSUM(*) hashes every column of the query's tables",
      "DECLARE @t TABLE (id int, name nvarchar(20), dept int, nick nvarchar(5), code varchar(4))\n"
      "INSERT INTO @t SELECT * FROM People\n"
      "UPDATE @t SET dept = 9 WHERE id = 2\n"
      "SELECT p.id, IIF(CHECKSUM(*) = CHECKSUM(p.id, p.name, p.dept, p.nick, p.code), 1, 0) AS same_as_listed, "
      "IIF((SELECT BINARY_CHECKSUM(*) FROM @t t WHERE t.id = p.id) = BINARY_CHECKSUM(*), 1, 0) AS unchanged "
      "FROM People p ORDER BY p.id",
      {"(3 rows)", "(1 rows)", "cols id,same_as_listed,unchanged", "row 1,1,1", "row 2,1,0", "row 3,1,1"}},
     ""},
    {{"CHECKSUM(*) of a derived table",
      "SELECT CHECKSUM(*) AS c FROM (SELECT 1 AS x) AS d",
      {},
      40517,
      1,
      "Keyword or statement option 'CHECKSUM(*) of a derived table, view or function' is not supported in this "
      "version of SQL Server."}},
    {{"NEWID is a new upper-case uniqueidentifier each time",
      "DECLARE @g nvarchar(36) = NEWID()\n"
      "SELECT LEN(NEWID()) AS l, IIF(NEWID() = NEWID(), 1, 0) AS same, IIF(BINARY_CHECKSUM(@g) = "
      "BINARY_CHECKSUM(UPPER(@g)), 1, 0) AS upper_case",
      {"cols l,same,upper_case", "row 36,0,1"}},
     ""},

    // Metadata
    {{"OBJECT_NAME, COL_NAME, COL_LENGTH, TYPE_NAME and TYPE_ID",
      "SELECT OBJECT_NAME(OBJECT_ID('People')) AS o, COL_NAME(OBJECT_ID('People'), 2) AS c, COL_LENGTH('People', "
      "'name') AS l, COL_LENGTH('People', 'id') AS li, COL_LENGTH('People', 'nope') AS ln, TYPE_NAME(56) AS t, "
      "TYPE_ID('nvarchar') AS ti, OBJECT_NAME(-5) AS n, TYPE_NAME(NULL) AS tn",
      {"cols o,c,l,li,ln,t,ti,n,tn", "row People,name,40,4,NULL,int,231,NULL,NULL"}},
     "nvarchar,nvarchar,int,int,nvarchar,nvarchar,int,nvarchar,nvarchar"},
    {{"DB_ID, USER_ID and the login functions agree with their names",
      "SELECT DB_NAME(DB_ID()) AS d, IIF(DB_ID('KovraTest') = DB_ID(), 1, 0) AS same, DB_ID('NoSuchDb') AS nd, "
      "USER_NAME(USER_ID()) AS u, USER_ID('dbo') AS uid, IIF(SUSER_NAME() = SUSER_SNAME(), 1, 0) AS sn, "
      "IIF(SUSER_NAME(SUSER_ID()) = SUSER_SNAME(), 1, 0) AS si, IIF(SUSER_SID() = SUSER_SID(SUSER_SNAME()), 1, 0) "
      "AS ss, SUSER_SID('nobody') AS sx, OBJECT_NAME(OBJECT_ID('People'), DB_ID()) AS o",
      {"cols d,same,nd,u,uid,sn,si,ss,sx,o", "row KovraTest,1,NULL,dbo,1,1,1,1,NULL,People"}},
     ""},
    {{"DATABASE_PRINCIPAL_ID of the session's user, of public, of a role and of no principal",
      "CREATE ROLE auditors\nSELECT DATABASE_PRINCIPAL_ID() AS me, DATABASE_PRINCIPAL_ID('public') AS pub, "
      "IIF(DATABASE_PRINCIPAL_ID('auditors') = USER_ID('auditors'), 1, 0) AS r, DATABASE_PRINCIPAL_ID('nobody') AS n",
      {"cols me,pub,r,n", "row 1,0,1,NULL"}},
     ""},
    {{"ORIGINAL_LOGIN is the session's login, @@SPID its number from 51, the same all session long",
      "DECLARE @s int = @@SPID\nSELECT IIF(ORIGINAL_LOGIN() = SUSER_SNAME(), 1, 0) AS ol, IIF(@@SPID >= 51 AND @@SPID = @s, "
      "1, 0) AS spid",
      {"cols ol,spid", "row 1,1"}},
     ""},
    {{"HOST_NAME and APP_NAME",
      "SELECT IIF(LEN(HOST_NAME()) > 0, 1, 0) AS h, IIF(APP_NAME() IS NULL, 0, 1) AS a",
      {"cols h,a", "row 1,1"}},
     ""},
    {{"SCOPE_IDENTITY and IDENT_CURRENT after an INSERT",
      "CREATE TABLE Numbered (id int IDENTITY(1, 1) PRIMARY KEY, v nvarchar(10) NOT NULL)\n"
      "SELECT SCOPE_IDENTITY() AS before_insert\n"
      "INSERT INTO Numbered (v) VALUES (N'a'), (N'b')\n"
      "INSERT INTO People VALUES (9, N'Di', 2, NULL, 'zz')\n"
      "SELECT SCOPE_IDENTITY() AS s, IDENT_CURRENT('Numbered') AS c, IDENT_SEED('Numbered') AS seed, "
      "IDENT_INCR('Numbered') AS incr, IDENT_SEED('People') AS none, IDENT_CURRENT('NoSuchTable') AS missing",
      {"cols before_insert", "row NULL", "(2 rows)", "(1 rows)", "cols s,c,seed,incr,none,missing",
       "row 2,2,1,1,NULL,NULL"}},
     ""},
    {{"SCOPE_IDENTITY is the scope's own: a procedure's INSERT leaves the caller's",
      "CREATE TABLE Numbered (id int IDENTITY(1, 1), v int)\n"
      "INSERT INTO Numbered (v) VALUES (1)\n"
      "EXEC ('INSERT INTO Numbered (v) VALUES (2), (3); SELECT SCOPE_IDENTITY() AS inner_scope')\n"
      "SELECT SCOPE_IDENTITY() AS outer_scope, IDENT_CURRENT('Numbered') AS c",
      {"(1 rows)", "(2 rows)", "cols inner_scope", "row 3", "cols outer_scope,c", "row 1,3"}},
     ""},
    {{"SCOPE_IDENTITY is not the identity a trigger inserts",
      "CREATE TABLE Numbered (id int IDENTITY, v int)\nCREATE TABLE Audit (n int IDENTITY, what int)\n"
      "INSERT INTO Audit (what) VALUES (0), (0), (0), (0), (0)\n"
      "EXEC ('CREATE TRIGGER Numbered_audit ON Numbered AFTER INSERT AS INSERT INTO Audit (what) SELECT v FROM "
      "inserted')\n"
      "INSERT INTO Numbered (v) VALUES (7)\n"
      "SELECT SCOPE_IDENTITY() AS s, IDENT_CURRENT('Audit') AS audit",
      {"(5 rows)", "(1 rows)", "(1 rows)", "cols s,audit", "row 1,6"}},
     ""},
    {{"SCOPE_IDENTITY after INSERT ... EXEC",
      "CREATE TABLE Numbered (id int IDENTITY, v int)\n"
      "INSERT INTO Numbered (v) EXEC ('SELECT 5 UNION ALL SELECT 6')\n"
      "SELECT SCOPE_IDENTITY() AS s",
      {"(2 rows)", "cols s", "row 2"}},
     ""},
    {{"COLUMNPROPERTY",
      "CREATE TABLE Numbered (id int IDENTITY, v nvarchar(10) NOT NULL, d decimal(9, 2))\n"
      "SELECT COLUMNPROPERTY(OBJECT_ID('Numbered'), 'id', 'IsIdentity') AS a, COLUMNPROPERTY(OBJECT_ID('Numbered'), "
      "'v', 'IsIdentity') AS b, COLUMNPROPERTY(OBJECT_ID('Numbered'), 'v', 'AllowsNull') AS c, "
      "COLUMNPROPERTY(OBJECT_ID('Numbered'), 'd', 'AllowsNull') AS d, COLUMNPROPERTY(OBJECT_ID('Numbered'), 'v', "
      "'ColumnId') AS e, COLUMNPROPERTY(OBJECT_ID('Numbered'), 'v', 'Precision') AS f, "
      "COLUMNPROPERTY(OBJECT_ID('Numbered'), 'd', 'Precision') AS g, COLUMNPROPERTY(OBJECT_ID('Numbered'), 'd', "
      "'Scale') AS h, COLUMNPROPERTY(OBJECT_ID('Numbered'), 'v', 'Nope') AS i, COLUMNPROPERTY(OBJECT_ID('Numbered'), "
      "'nope', 'AllowsNull') AS j",
      {"cols a,b,c,d,e,f,g,h,i,j", "row 1,0,0,1,2,10,9,2,NULL,NULL"}},
     ""},
    {{"DATABASEPROPERTYEX and SERVERPROPERTY",
      "SELECT DATABASEPROPERTYEX('KovraTest', 'Status') AS s, DATABASEPROPERTYEX('KovraTest', 'Updateability') AS "
      "u, DATABASEPROPERTYEX('KovraTest', 'Nope') AS n, DATABASEPROPERTYEX('NoSuchDb', 'Status') AS m, "
      "SERVERPROPERTY('ProductVersion') AS v, SERVERPROPERTY('IsIntegratedSecurityOnly') AS i, "
      "SERVERPROPERTY('Nope') AS x, DATABASEPROPERTYEX('KovraTest', 'Collation') AS c, SERVERPROPERTY('Collation') "
      "AS sc, IIF(@@SERVERNAME = SERVERPROPERTY('ServerName'), LEFT(@@SERVERNAME, 9), NULL) AS sn",
      {"cols s,u,n,m,v,i,x,c,sc,sn",
       "row ONLINE,READ_WRITE,NULL,NULL,8.00.2039,0,NULL,SQL_Latin1_General_CP1_CI_AS,SQL_Latin1_General_CP1_CI_AS,"
       "(localdb)"}},
     ""},
    {{"TYPE_NAME of a text that is no number",
      "SELECT TYPE_NAME('int') AS t",
      {},
      245,
      1,
      "Conversion failed when converting the varchar value 'int' to data type int."}},
    {{"HASHBYTES with MD2, which the embedded server does not compute, names itself",
      "SELECT 1 AS x\nSELECT HASHBYTES('MD2', 'abc') AS h",
      {"cols x", "row 1"},
      40517,
      2,
      "Keyword or statement option 'HASHBYTES with the MD2 algorithm' is not supported in this version of SQL "
      "Server."}},
    {{"HASHBYTES of a number names itself",
      "SELECT 1 AS x\nSELECT HASHBYTES('MD5', id) AS h FROM People",
      {"cols x", "row 1"},
      40517,
      2,
      "Keyword or statement option 'HASHBYTES of a value of type int' is not supported in this version of SQL "
      "Server."}},
    {{"A built-in the embedded server does not run names itself",
      "SELECT 1 AS x\nSELECT HOST_ID() AS h",
      {"cols x", "row 1"},
      40517,
      2,
      "Keyword or statement option 'the built-in function HOST_ID' is not supported in this version of SQL Server."}},
    // PARSE and TRY_PARSE
    {{"PARSE reads the reference's date and money examples",
      "SELECT PARSE('Monday, 13 December 2010' AS datetime2 USING 'en-US') AS a, "
      "PARSE(N'\u20ac345,98' AS money USING 'de-DE') AS b, PARSE('12/16/2010' AS datetime2) AS c",
      {"cols a,b,c", "row 2010-12-13 00:00:00.0000000,345.9800,2010-12-16 00:00:00.0000000"}},
     ""},
    {{"PARSE reads numbers with the culture's separators and a sign",
      "SELECT PARSE('100.00' AS int) AS a, PARSE('1.234,5' AS decimal(10,2) USING 'de-DE') AS c, "
      "PARSE('-2,5e3' AS float USING 'fr-FR') AS d, PARSE('1,234,567' AS int USING 'en-GB') AS e, "
      "PARSE('1.5' AS int USING 'de-DE') AS f, PARSE('42-' AS int) AS g",
      {"cols a,c,d,e,f,g", "row 100,1234.50,-2500,1234567,15,-42"}},
     "int,decimal,float,int,int,int"},
    {{"PARSE reads money with the culture's currency symbol and its negative forms",
      "SELECT PARSE('$1,234.56' AS money USING 'en-US') AS a, PARSE(N'(\u00a312.50)' AS money USING 'en-GB') AS b, "
      "PARSE(N'-3,5 \u20ac' AS smallmoney USING 'de-DE') AS c, PARSE('7' AS money) + 1 AS d",
      {"cols a,b,c,d", "row 1234.5600,-12.5000,-3.5000,8.0000"}},
     ""},
    {{"PARSE reads each culture's short and long dates",
      "SELECT PARSE('13/12/2010 14:30' AS datetime USING 'en-GB') AS a, "
      "PARSE('Montag, 13. Dezember 2010' AS date USING 'de-DE') AS b, PARSE('13.12.2010' AS date USING 'de-DE') AS c, "
      "PARSE(N'lundi 13 d\u00e9cembre 2010' AS date USING 'fr-FR') AS d, PARSE('December 13, 2010' AS date) AS e, "
      "PARSE('12/13/2010 1:05 PM' AS datetime2) AS f",
      {"cols a,b,c,d,e,f",
       "row 2010-12-13 14:30:00.000,2010-12-13,2010-12-13,2010-12-13,2010-12-13,2010-12-13 13:05:00.0000000"}},
     ""},
    {{"the English cultures read a month's abbreviation, before or after the day, with or without the comma",
      "SELECT TRY_PARSE('Jan 6 2024' AS date USING 'en-US') AS a, PARSE('Monday, Jan 8, 2024' AS date) AS b, "
      "PARSE('6 Sep 2024' AS date USING 'en-GB') AS c, PARSE('January 6 2024' AS date USING 'en-GB') AS d, "
      "TRY_PARSE('Feb 30 2024' AS date) AS e",
      {"cols a,b,c,d,e", "row 2024-01-06,2024-01-08,2024-09-06,2024-01-06,NULL"}},
     ""},
    {{"PARSE reads ISO dates, a time and an offset of UTC where the text gives none",
      "SET DATEFORMAT dmy\n"
      "SELECT PARSE('2010-05-03 10:00' AS datetime) AS a, PARSE('10:20:30' AS time) AS b, "
      "PARSE('2010-12-13T10:20:30.5' AS datetimeoffset) AS c, PARSE('2010-12-13 08:00 +01:00' AS datetimeoffset) AS d",
      {"cols a,b,c,d",
       "row 2010-05-03 10:00:00.000,10:20:30.0000000,2010-12-13 10:20:30.5000000 +00:00,"
       "2010-12-13 08:00:00.0000000 +01:00"}},
     ""},
    {{"PARSE without a culture reads in the session language's",
      "SET LANGUAGE british\n"
      "SELECT PARSE('5/3/2010' AS date) AS a, PARSE('1,5' AS decimal(3,1) USING 'de-DE') AS b",
      {"msg 5703/10: Changed language setting to British.", "cols a,b", "row 2010-03-05,1.5"}},
     ""},
    {{"TRY_PARSE is NULL for a text that does not parse into the type",
      "DECLARE @none nvarchar(10) = NULL\n"
      "SELECT TRY_PARSE('Jabberwokkie' AS datetime2 USING 'en-US') AS a, TRY_PARSE('300' AS tinyint) AS b, "
      "TRY_PARSE('1.5' AS int) AS c, TRY_PARSE('Tuesday, 13 December 2010' AS date) AS d, "
      "TRY_PARSE('2010-02-30' AS date) AS e, TRY_PARSE('3000000000' AS int) AS f, TRY_PARSE('abc' AS money) AS g, "
      "TRY_PARSE(' -1,234 ' AS bigint) AS h, PARSE(@none AS int) AS n",
      {"cols a,b,c,d,e,f,g,h,n", "row NULL,NULL,NULL,NULL,NULL,NULL,NULL,-1234,NULL"}},
     ""},
    {{"PARSE of a text that is no value of the type is error 9819",
      "SELECT 1 AS x\nSELECT PARSE('13/12/2010' AS date USING 'en-US') AS d",
      {"cols x", "row 1"},
      9819,
      2,
      "Error converting string value '13/12/2010' into data type date using culture 'en-US'."}},
    {{"PARSE with a culture no server knows is error 9818, TRY_PARSE too",
      "SELECT 1 AS x\nSELECT TRY_PARSE('1' AS int USING 'not a culture') AS d",
      {"cols x", "row 1"},
      9818,
      2,
      "The culture parameter 'not a culture' provided in the function call is not supported."}},
    {{"PARSE refuses a number whose grouping it does not read with certainty",
      "SELECT 1 AS x\nSELECT PARSE('1 234' AS int USING 'fr-FR') AS d",
      {"cols x", "row 1"},
      40517,
      2,
      "Keyword or statement option 'PARSE of the number '1 234' in the culture 'fr-FR'' is not supported in this "
      "version of SQL Server."}},
    {{"PARSE refuses a type it does not read into",
      "SELECT 1 AS x\nSELECT PARSE('1' AS varchar(10)) AS d",
      {"cols x", "row 1"},
      40517,
      2,
      "Keyword or statement option 'PARSE into the type varchar(10)' is not supported in this version of SQL Server."}},    // GREATEST and LEAST
    {{"GREATEST and LEAST of constants answer the type of highest precedence at its scale",
      "SELECT GREATEST('6.62', 3.1415, N'7') AS GreatestVal, LEAST('6.62', 3.1415, N'7') AS LeastVal",
      {"cols GreatestVal,LeastVal", "row 7.0000,3.1415"}},
     "decimal,decimal"},
    {{"GREATEST and LEAST of texts compare under the default collation",
      "SELECT GREATEST('Glacier', N'Joshua Tree', 'Mount Rainier') AS g, LEAST('Glacier', N'Joshua Tree', 'Mount "
      "Rainier') AS l, GREATEST('abc', 'ABD') AS ci, LEAST('b', 'C') AS cl, GREATEST(name, N'Bo') AS col FROM People "
      "WHERE id = 1",
      {"cols g,l,ci,cl,col", "row Mount Rainier,Glacier,ABD,b,Bob"}},
     "nvarchar,nvarchar,nvarchar,nvarchar,nvarchar"},
    {{"GREATEST and LEAST pass over NULLs and answer NULL when all are",
      "SELECT GREATEST(NULL, 3, NULL) AS a, LEAST(NULL, NULL) AS b, GREATEST(CAST(NULL AS int), NULL) AS c, "
      "LEAST(nick, N'b') AS d, GREATEST(2) AS e FROM People ORDER BY id",
      {"cols a,b,c,d,e", "row 3,NULL,NULL,a,2", "row 3,NULL,NULL,b,2", "row 3,NULL,NULL,b,2"}}},
    {{"GREATEST and LEAST of columns, constants and variables",
      "CREATE TABLE dbo.Studies (VarX varchar(10) NOT NULL, Correlation decimal(4, 3) NULL);\n"
      "INSERT INTO dbo.Studies VALUES ('Var1', 0.2), ('Var2', 0.825), ('Var3', 0.61);\n"
      "DECLARE @PredictionA decimal(2, 1) = 0.7, @PredictionB decimal(3, 1) = 0.65, @VarX decimal(4, 3) = 0.59;\n"
      "SELECT VarX, Correlation FROM dbo.Studies WHERE Correlation > GREATEST(@PredictionA, @PredictionB);\n"
      "SELECT VarX, Correlation FROM dbo.Studies WHERE Correlation < LEAST(@PredictionA, @PredictionB) ORDER BY VarX;\n"
      "SELECT VarX, Correlation, GREATEST(Correlation, 0, @VarX) AS GreatestVar FROM dbo.Studies ORDER BY VarX",
      {"(3 rows)", "cols VarX,Correlation", "row Var2,0.825", "cols VarX,Correlation", "row Var1,0.200", "row Var3,0.610",
       "cols VarX,Correlation,GreatestVar", "row Var1,0.200,0.590", "row Var2,0.825,0.825", "row Var3,0.610,0.610"}}},
    {{"LEAST of smallmoney values and an int answers smallmoney",
      "CREATE TABLE products (prod_id int IDENTITY(1,1), listprice smallmoney NULL);\n"
      "INSERT INTO products VALUES (14.99), (49.99), (24.99);\nDECLARE @PriceX smallmoney = 19.99;\n"
      "SELECT LEAST(listprice, 40, @PriceX) AS LeastPrice INTO Prices FROM products;\n"
      "SELECT LeastPrice FROM Prices ORDER BY LeastPrice;\n"
      "SELECT TYPE_NAME(system_type_id) AS t FROM sys.columns WHERE object_id = OBJECT_ID('Prices')",
      {"(3 rows)", "(3 rows)", "cols LeastPrice", "row 14.9900", "row 19.9900", "row 19.9900", "cols t", "row smallmoney"}}},
    {{"GREATEST and LEAST compare exact numbers by value and integers in the type of highest precedence",
      "SELECT GREATEST(CAST(12345678901234567.5 AS decimal(38, 1)), 99999999999999999) AS a, "
      "LEAST(CAST(12345678901234567.5 AS decimal(38, 1)), 9) AS b, GREATEST(CAST(1 AS bit), 5) AS c, "
      "GREATEST(MAX(dept), 1.5) AS d FROM People",
      {"cols a,b,c,d", "row 99999999999999999.0,9.0,5,2.0"}},
     "decimal,decimal,int,decimal"},
    {{"GREATEST and LEAST of dates of one type",
      "DECLARE @p TABLE (Name varchar(20), SellStartDate datetime, DiscontinuedDate datetime, ModifiedDate datetime);\n"
      "INSERT INTO @p VALUES ('Touring Pedal', '2007-07-01', NULL, '2009-05-16 16:34:29.027'), ('Touring Tire', "
      "'2007-07-01', NULL, '2007-06-01');\n"
      "SELECT Name, GREATEST(SellStartDate, DiscontinuedDate, ModifiedDate) AS LatestDate, LEAST(SellStartDate, "
      "DiscontinuedDate, ModifiedDate) AS EarliestDate FROM @p WHERE GREATEST(SellStartDate, DiscontinuedDate, "
      "ModifiedDate) >= '2007-01-01' ORDER BY Name",
      {"(2 rows)", "cols Name,LatestDate,EarliestDate", "row Touring Pedal,2009-05-16 16:34:29.027,2007-07-01 00:00:00.000",
       "row Touring Tire,2007-07-01 00:00:00.000,2007-06-01 00:00:00.000"}}},
    {{"GREATEST and LEAST of a date and texts read the texts as the date's type",
      "DECLARE @b TABLE (s datetime2(0), e datetime2(0));\n"
      "INSERT INTO @b VALUES ('2024-09-02 07:00', '2024-09-02 10:30'), ('2024-09-02 16:00', '2024-09-02 19:00');\n"
      "SELECT GREATEST(s, '2024-09-02 08:00') AS f, LEAST(e, '20240902 17:00', NULL) AS t, DATEDIFF(minute, "
      "GREATEST(s, '2024-09-02 08:00'), LEAST(e, '20240902 17:00')) AS inside FROM @b ORDER BY s",
      {"(2 rows)", "cols f,t,inside", "row 2024-09-02 08:00:00,2024-09-02 10:30:00,150",
       "row 2024-09-02 16:00:00,2024-09-02 17:00:00,60"}}},
    {{"GREATEST of no argument", "SELECT GREATEST()", {}, 189, 1, "The greatest function requires 1 to 254 arguments."}},
    {{"CONCAT_WS of too few arguments stops the batch before anything runs",
      "PRINT 'first'\nSELECT CONCAT_WS(',', 'a')", {}, 189, 2, "The concat_ws function requires 3 to 254 arguments."}},
    {{"TRANSLATE of two arguments", "SELECT TRANSLATE('a', 'b')", {}, 174, 1,
      "The translate function requires 3 argument(s)."}},
    {{"LEAST of a text that is no number beside a number",
      "SELECT LEAST(1, 'x')",
      {},
      245,
      1,
      "Conversion failed when converting the varchar value 'x' to data type int."}},
    {{"GREATEST of xml values is refused",
      "DECLARE @x xml = '<a/>';\nSELECT GREATEST(@x, @x)",
      {},
      40517,
      2,
      "Keyword or statement option 'GREATEST or LEAST over xml values' is not supported in this version of SQL Server."}},
};

class ScalarBuiltins : public LocalDbFixture, public ::testing::WithParamInterface<ScalarCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE People (id int PRIMARY KEY, name nvarchar(20), dept int, nick nvarchar(5), "
                           "code varchar(4))"));
        run(QStringLiteral("INSERT INTO People VALUES (1, N'Bob', 1, N'a', 'ab'), (2, N'Ann', 2, NULL, NULL), "
                           "(3, N'Cy', 1, N'c', 'c')"));
    }
};

// The cases that give the types of their result.
class ScalarBuiltinTypes : public ScalarBuiltins
{
};

std::vector<ScalarCase> typedCases()
{
    std::vector<ScalarCase> cases;
    for (const ScalarCase &c : kCases) {
        if (*c.types)
            cases.push_back(c);
    }
    return cases;
}

} // namespace

TEST_P(ScalarBuiltins, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam().outcome);
}

TEST_P(ScalarBuiltinTypes, AnswerTheTypesOfTheReference)
{
    const ScalarCase &c = GetParam();
    const BatchResult r = m_session->execute(QString::fromUtf8(c.outcome.batch));
    const ResultItem *last = nullptr;
    for (const ResultItem &item : r.items) {
        if (item.kind == ResultItem::ResultSet)
            last = &item;
    }
    ASSERT_NE(last, nullptr);
    QStringList types;
    for (const Column &column : last->columns)
        types << typeName(column.type);
    EXPECT_EQ(types.join(u','), QString::fromUtf8(c.types));
}

INSTANTIATE_TEST_SUITE_P(Batches, ScalarBuiltins, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.outcome.title); });
INSTANTIATE_TEST_SUITE_P(Batches, ScalarBuiltinTypes, ::testing::ValuesIn(typedCases()),
                         [](const auto &info) { return testName(info.param.outcome.title); });

TEST_F(LocalDbFixture, SysDateTimeOffsetCarriesTheMachinesOffset)
{
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const auto r = rows(QStringLiteral("SELECT DATEPART(tzoffset, SYSDATETIMEOFFSET()) AS a, "
                                       "RIGHT(CONVERT(nvarchar(40), SYSDATETIMEOFFSET()), 6) AS b"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toInt(), offset);
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    EXPECT_EQ(r[0][1].toString(), QStringLiteral("%1%2:%3")
                                      .arg(sign)
                                      .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
                                      .arg(std::abs(offset) % 60, 2, 10, QChar(u'0')));
}

TEST_F(LocalDbFixture, GreatestAndLeastTakeUpTo254Arguments)
{
    // 254 values, 1 to 254 but NULL at 200, go by parts past SQLite's limit of arguments.
    QStringList values;
    for (int k = 1; k <= 254; ++k)
        values << (k == 200 ? QStringLiteral("NULL") : QString::number(k));
    const auto r = rows(QStringLiteral("SELECT GREATEST(%1) AS g, LEAST(%1) AS l").arg(values.join(u',')));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0][0].toInt(), 254);
    EXPECT_EQ(r[0][1].toInt(), 1);
    values << QStringLiteral("255");
    const ServerMessage e = fail(QStringLiteral("SELECT LEAST(%1)").arg(values.join(u',')));
    EXPECT_EQ(e.number, 189);
    EXPECT_EQ(e.text, QStringLiteral("The least function requires 1 to 254 arguments."));
}
