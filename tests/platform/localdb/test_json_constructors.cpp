// JSON_OBJECT and JSON_ARRAY write their values as FOR JSON writes a column's, nested JSON as it is;
// JSON_OBJECT keeps a NULL as null unless ABSENT ON NULL, JSON_ARRAY leaves it out unless NULL ON
// NULL. ISJSON with a type constraint and JSON_PATH_EXISTS; what the server leaves open is refused.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

// Pastes the refused feature's description into the fixed message the refused cases expect, by
// literal concatenation, so what must be a string literal; REFUSED("JSON_ARRAY ... RETURNING
// json") becomes a single literal that ends in "is not supported in this version of SQL Server."
#define REFUSED(what) "Keyword or statement option '" what "' is not supported in this version of SQL Server."
// A batch prefix that declares @jsonInfo, whose address array holds exactly two towns. Index [1]
// therefore exists and the strict path to [2] does not, which gives nested 1 and outside 0. The
// trailing newline pushes the SELECT appended after it onto the batch's second line.
#define PARIS_LONDON "DECLARE @jsonInfo NVARCHAR(MAX) = N'{\"info\":{\"address\":[{\"town\":\"Paris\"},{\"town\":\"London\"}]}}'\n"

// Each case holds a title, a batch, and the lines its outcome must print. A "cols" line lists the
// column names, and each "row" line joins one row's values with commas, writing a SQL NULL as
// NULL. A "(N rows)" line appears after the statements that fill a table without returning
// columns: the INSERT into #kv gives (2 rows), the five-row INSERT into #tab1 gives (5 rows), and
// SELECT INTO typed gives (1 rows). Refused cases give an empty list, then 40517, a number, and
// the message. In every refused case here that number matches the batch line of the refused
// statement. It is 2 where a DECLARE or the PARIS_LONDON line comes first, and 1 otherwise. The
// #kv case shows both NULL rules on one row: the row for b gives {"b":null} but only ["b"]. In the
// #tab1 case only ids 1 and 3 pass the SCALAR filter, which agrees with 'null' scoring 0 under
// SCALAR in the ISJSON case.
const QueryCase kCases[] = {
    {"JSON_OBJECT: an empty object, two keys, ABSENT ON NULL",
     "SELECT JSON_OBJECT() AS e, JSON_OBJECT('name':'value', 'type':1) AS two, "
     "JSON_OBJECT('name':'value', 'type':NULL ABSENT ON NULL) AS absent, JSON_OBJECT('name':NULL) AS kept",
     {"cols e,two,absent,kept", "row {},{\"name\":\"value\",\"type\":1},{\"name\":\"value\"},{\"name\":null}"}},
    {"JSON_OBJECT holding a JSON_ARRAY and a JSON_OBJECT",
     "SELECT JSON_OBJECT('name':'value', 'type':JSON_ARRAY(1, 2)) AS arr, "
     "JSON_OBJECT('name':'value', 'type':JSON_OBJECT('type_id':1, 'name':'a')) AS obj",
     {"cols arr,obj", "row {\"name\":\"value\",\"type\":[1,2]},{\"name\":\"value\",\"type\":{\"type_id\":1,\"name\":\"a\"}}"}},
    {"JSON_OBJECT of variables and expressions",
     "DECLARE @id_key nvarchar(10) = N'id', @id_value nvarchar(64) = NEWID()\n"
     "DECLARE @j nvarchar(max) = JSON_OBJECT('user_name':USER_NAME(), @id_key:@id_value, 'sid':(SELECT @@SPID))\n"
     "SELECT JSON_VALUE(@j, '$.user_name') AS name, CASE WHEN JSON_VALUE(@j, '$.id') = @id_value THEN 1 END AS id, "
     "CASE WHEN CAST(JSON_VALUE(@j, '$.sid') AS int) = @@SPID THEN 1 END AS sid, LEFT(@j, 25) AS start",
     {"cols name,id,sid,start", "row dbo,1,1,{\"user_name\":\"dbo\",\"id\":\""}},
    {"JSON_ARRAY: empty, four elements, NULL left out unless NULL ON NULL",
     "SELECT JSON_ARRAY() AS e, JSON_ARRAY('a', 1, 'b', 2) AS four, JSON_ARRAY('a', 1, 'b', NULL) AS absent, "
     "JSON_ARRAY('a', 1, NULL, 2 NULL ON NULL) AS kept",
     {"cols e,four,absent,kept", "row [],[\"a\",1,\"b\",2],[\"a\",1,\"b\"],[\"a\",1,null,2]"}},
    {"JSON_ARRAY holding a JSON_OBJECT and a JSON_ARRAY",
     "SELECT JSON_ARRAY('a', JSON_OBJECT('name':'value', 'type':1)) AS obj, "
     "JSON_ARRAY('a', JSON_OBJECT('name':'value', 'type':1), JSON_ARRAY(1, null, 2 NULL ON NULL)) AS both",
     {"cols obj,both", "row [\"a\",{\"name\":\"value\",\"type\":1}],[\"a\",{\"name\":\"value\",\"type\":1},[1,null,2]]"}},
    {"JSON_ARRAY of variables and expressions",
     "DECLARE @id_value nvarchar(64) = NEWID()\n"
     "DECLARE @j nvarchar(max) = JSON_ARRAY(1, @id_value, (SELECT @@SPID))\n"
     "SELECT JSON_VALUE(@j, '$[0]') AS one, CASE WHEN JSON_VALUE(@j, '$[1]') = @id_value THEN 1 END AS id, "
     "CASE WHEN CAST(JSON_VALUE(@j, '$[2]') AS int) = @@SPID THEN 1 END AS sid",
     {"cols one,id,sid", "row 1,1,1"}},
    {"values written as FOR JSON writes them",
     "SELECT JSON_ARRAY(CAST(1 AS bit), CAST(0 AS bit), CAST(2.5 AS decimal(4,2)), $3, CAST('2024-01-02 03:04:05' AS "
     "datetime), CAST('2024-01-02' AS date), 'a\"b/c\\d' + CHAR(9)) AS v",
     {"cols v", "row [true,false,2.50,3.0000,\"2024-01-02T03:04:05\",\"2024-01-02\",\"a\\\"b\\/c\\\\d\\t\"]"}},
    {"JSON_QUERY and FOR JSON subqueries nest as JSON, texts and variables as texts",
     "DECLARE @t nvarchar(20) = N'[1]'\n"
     "SELECT JSON_OBJECT('q':JSON_QUERY('[1, 2]'), 's':(SELECT 1 AS x FOR JSON PATH), 't':'[1]', 'v':@t, "
     "'k/\"':1) AS j",
     {"cols j", "row {\"q\":[1, 2],\"s\":[{\"x\":1}],\"t\":\"[1]\",\"v\":\"[1]\",\"k\\/\\\"\":1}"}},
    {"a decimal of more than 15 digits is a number",
     "SELECT JSON_ARRAY(CAST(12345678901234567.8 AS decimal(20,2)), CAST(-1 AS decimal(20,2))) AS d",
     {"cols d", "row [12345678901234567.80,-1.00]"}},
    {"a table's rows: keys and values from columns",
     "CREATE TABLE #kv (k varchar(10), v int)\nINSERT #kv VALUES ('a', 1), ('b', NULL)\n"
     "SELECT JSON_OBJECT(k:v) AS o, JSON_ARRAY(k, v) AS a FROM #kv ORDER BY k",
     {"(2 rows)", "cols o,a", "row {\"a\":1},[\"a\",1]", "row {\"b\":null},[\"b\"]"}},
    {"the constructors answer nvarchar(max), ISJSON and JSON_PATH_EXISTS int",
     "SELECT JSON_OBJECT('a':1) AS o, JSON_ARRAY(1) AS a, ISJSON('1', VALUE) AS i, JSON_PATH_EXISTS('{}', '$') AS p "
     "INTO typed\n"
     "SELECT name, TYPE_NAME(xtype) AS type, length FROM syscolumns WHERE id = OBJECT_ID('typed') ORDER BY colid",
     {"(1 rows)", "cols name,type,length", "row o,nvarchar,-1", "row a,nvarchar,-1", "row i,int,4", "row p,int,4"}},
    {"a NULL key", "SELECT JSON_OBJECT(NULL:1) AS j", {}, 40517, 1, REFUSED("JSON_OBJECT with a NULL key")},
    {"a key that is no text", "DECLARE @k int = 1\nSELECT JSON_OBJECT(@k:1) AS j", {}, 40517, 2,
     REFUSED("JSON_OBJECT with a key of type int")},
    {"a key given twice", "SELECT JSON_OBJECT('a':1, 'a':2) AS j", {}, 40517, 1,
     REFUSED("JSON_OBJECT with the key 'a' twice")},
    {"RETURNING json", "SELECT JSON_ARRAY(1 RETURNING json) AS j", {}, 40517, 1, REFUSED("JSON_ARRAY ... RETURNING json")},
    {"a float value", "SELECT JSON_OBJECT('f':CAST(1 AS float)) AS j", {}, 40517, 1,
     REFUSED("JSON_OBJECT of a float value")},
    {"a JSON_OBJECT in FOR JSON", "SELECT JSON_OBJECT('a':1) AS j FOR JSON PATH", {}, 40517, 1,
     REFUSED("FOR JSON of a JSON_OBJECT value")},
    {"a JSON_ARRAY in JSON_MODIFY", "SELECT JSON_MODIFY('{}', '$.a', JSON_ARRAY(1)) AS j", {}, 40517, 1,
     REFUSED("JSON_MODIFY with a JSON_ARRAY value")},
    {"ISJSON with each type constraint",
     "SELECT ISJSON('true', VALUE) AS t, ISJSON('test string', VALUE) AS bare, ISJSON('\"test string\"', SCALAR) AS s, "
     "ISJSON('[1]', ARRAY) AS a, ISJSON('{}', ARRAY) AS oa, ISJSON('{}', OBJECT) AS o, ISJSON('null', SCALAR) AS ns, "
     "ISJSON('6E7', SCALAR) AS num, ISJSON('TRUE', VALUE) AS caps, ISJSON('1,2', VALUE) AS two, ISJSON(NULL, VALUE) AS n",
     {"cols t,bare,s,a,oa,o,ns,num,caps,two,n", "row 1,0,1,1,0,1,0,1,0,0,NULL"}},
    {"rows whose column holds a JSON scalar",
     "CREATE TABLE #tab1 (id int, json_col nvarchar(50))\n"
     "INSERT #tab1 VALUES (1, N'123'), (2, N'{\"a\":1}'), (3, N'\"x\"'), (4, N'true'), (5, N'x')\n"
     "SELECT id, json_col FROM #tab1 WHERE ISJSON(json_col, SCALAR) = 1 ORDER BY id",
     {"(5 rows)", "cols id,json_col", "row 1,123", "row 3,\"x\""}},
    {"ISJSON with a constraint that is none", "SELECT ISJSON('1', 'VALUE') AS i", {}, 40517, 1,
     REFUSED("ISJSON with the type constraint 'VALUE'")},
    {"JSON_PATH_EXISTS of a path that is there and one that is not",
     PARIS_LONDON "SELECT JSON_PATH_EXISTS(@jsonInfo, '$.info.address') AS yes, "
     "JSON_PATH_EXISTS(@jsonInfo, '$.info.addresses') AS no, JSON_PATH_EXISTS(@jsonInfo, '$.info.address[1].town') "
     "AS nested, JSON_PATH_EXISTS(@jsonInfo, 'strict $.info.address[2]') AS outside, JSON_PATH_EXISTS(NULL, '$') AS n",
     {"cols yes,no,nested,outside,n", "row 1,0,1,0,NULL"}},
    {"JSON_PATH_EXISTS with a wildcard", PARIS_LONDON "SELECT JSON_PATH_EXISTS(@jsonInfo, '$.info.address[*].town')",
     {}, 40517, 2, REFUSED("JSON_PATH_EXISTS with a wildcard in the path")},
    {"JSON_PATH_EXISTS with a path that is no path", "SELECT JSON_PATH_EXISTS('{\"a\":1}', 'a')", {}, 40517, 1,
     REFUSED("JSON_PATH_EXISTS with a text that is no JSON path")},
    {"JSON_PATH_EXISTS of a text that is no JSON", "SELECT JSON_PATH_EXISTS('abc', '$.a')", {}, 40517, 1,
     REFUSED("JSON_PATH_EXISTS of a text that is no JSON object or array")},
};

// Binds the LocalDbFixture session to QueryCase parameters. It adds no members of its own, so each
// case's behaviour comes entirely from its kCases entry and expectOutcome.
class JsonConstructors : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

} // namespace

// One parameterised test body serves every entry in kCases, so a new case needs only a new array
// element and no new test.
TEST_P(JsonConstructors, AnswerAsTheServerDoes)
{
    // Runs the case's batch on the fixture's session and checks it against the expected lines, or
    // against the error number, line and message for a refused case. The cases that create tables,
    // such as typed, #kv and #tab1, rely on what this session keeps between their statements
    // within one batch.
    expectOutcome(*m_session, GetParam());
}

// Expands kCases into one test per element, named from its title through testName. GoogleTest
// rejects duplicate or invalid parameter names, so the titles must stay distinct after that
// conversion.
INSTANTIATE_TEST_SUITE_P(Batches, JsonConstructors, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });
