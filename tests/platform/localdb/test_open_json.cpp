#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define REFUSED(what) "Keyword or statement option '" what "' is not supported in this version of SQL Server."

// OPENJSON with its default columns: a row per member of the object or array at the path, the
// value as written (numbers keep their digits, objects and arrays their text, strings decoded) and
// its type: 0 null, 1 string, 2 number, 3 true or false, 4 array, 5 object.
const QueryCase kOpenJsonCases[] = {
    {"a WITH column's text compares under the database's collation",
     "SELECT n FROM OPENJSON(N'[{\"n\": \"Abc\"}, {\"n\": \"x\"}]') WITH (n nvarchar(10)) WHERE n = N'aBC'",
     {"cols n", "row Abc"}},
    {"the members of an object",
     "SELECT [key], value, type FROM OPENJSON(N'{\"a\":1.50,\"b\":\"x\\\"y\",\"c\":true,\"d\":null,\"e\":[1, 2],"
     "\"f\":{\"g\" : 1}}')",
     {"cols key,value,type", "row a,1.50,2", "row b,x\"y,1", "row c,true,3", "row d,NULL,0", "row e,[1, 2],4",
      "row f,{\"g\" : 1},5"}},
    {"the elements of an array at a path",
     "SELECT * FROM OPENJSON('{\"list\":[\"x\",\"y\"]}', '$.list')",
     {"cols key,value,type", "row 0,x,1", "row 1,y,1"}},
    {"from a variable, filtered and summed",
     "DECLARE @j nvarchar(max) = N'[10, \"a\", 20, 30]'\nSELECT SUM(CAST(value AS int)) AS total, COUNT(*) AS n "
     "FROM OPENJSON(@j) AS j WHERE j.type = 2",
     {"cols total,n", "row 60,3"}},
    {"a lax path to nothing gives no rows",
     "SELECT COUNT(*) AS n FROM OPENJSON('{\"a\":1}', '$.b')",
     {"cols n", "row 0"}},
    {"a text that is no object or array is 13609 at its first character",
     "SELECT * FROM OPENJSON(' 12')", {}, 13609, 1,
     "JSON text is not properly formatted. Unexpected character '1' is found at position 1."},
    {"a strict path to nothing is 13608",
     "SELECT 1 AS x\nSELECT * FROM OPENJSON('{\"a\":1}', 'strict $.b')",
     {"cols x", "row 1"},
     13608,
     2,
     "Property cannot be found on the specified JSON path."},
    {"a path to a scalar is 13611",
     "SELECT * FROM OPENJSON('{\"a\":1}', '$.a')",
     {},
     13611,
     1,
     "Value referenced by JSON path is not an array or object and cannot be opened with OPENJSON."},
    {"WITH columns over the elements of an array",
     "DECLARE @json nvarchar(max) = N'{\"someObject\": {\"someArray\": [{\"k1\": 11, \"k2\": null, \"k3\": "
     "\"text\"}, {\"k1\": 21, \"k2\": \"text2\", \"k4\": { \"data\": \"text4\" }}, {\"k1\": 31, \"k2\": 32}, "
     "{\"k1\": 41, \"k2\": null, \"k4\": { \"data\": false }}]}}'\n"
     "SELECT * FROM OPENJSON(@json, N'lax $.someObject.someArray') WITH (k1 int, k2 varchar(100), col3 varchar(6) "
     "N'$.k3', col4 varchar(10) N'lax $.k4.data', col5 nvarchar(MAX) N'lax $.k4' AS JSON, array_element "
     "nvarchar(MAX) N'$' AS JSON)",
     {"cols k1,k2,col3,col4,col5,array_element",
      "row 11,NULL,text,NULL,NULL,{\"k1\": 11, \"k2\": null, \"k3\": \"text\"}",
      "row 21,text2,NULL,text4,{ \"data\": \"text4\" },{\"k1\": 21, \"k2\": \"text2\", \"k4\": { \"data\": "
      "\"text4\" }}",
      "row 31,32,NULL,NULL,NULL,{\"k1\": 31, \"k2\": 32}",
      "row 41,NULL,NULL,false,{ \"data\": false },{\"k1\": 41, \"k2\": null, \"k4\": { \"data\": false }}"}},
    {"WITH columns over one object, a text cut to its length",
     "SELECT name, age FROM OPENJSON(N'{\"name\": \"Johnathan\", \"age\": \"42\"}') WITH (name varchar(4), age "
     "smallint)",
     {"cols name,age", "row John,42"}},
    {"a text that is no number is 245",
     "SELECT * FROM OPENJSON(N'[{\"n\": \"x\"}]') WITH (n int)",
     {},
     245,
     1,
     "Conversion failed when converting the nvarchar value 'x' to data type int."},
    {"in CROSS APPLY over a table's rows",
     "CREATE TABLE #d (id int, j nvarchar(100))\nINSERT #d VALUES (1, N'[1, 2]'), (2, N'[{\"a\": \"x\"}]')\n"
     "SELECT d.id, o.[key], o.value FROM #d d CROSS APPLY OPENJSON(d.j) o ORDER BY d.id, o.[key]\n"
     "SELECT d.id, w.a FROM #d d CROSS APPLY OPENJSON(d.j) WITH (a varchar(5)) AS w WHERE d.id = 2",
     {"(2 rows)", "cols id,key,value", "row 1,0,1", "row 1,1,2", "row 2,0,{\"a\": \"x\"}", "cols id,a", "row 2,x"}},
    {"an UPDATE that joins OPENJSON members assigns a column named like an APPLY column, and an item named so",
     "CREATE TABLE #c (section varchar(9), name varchar(9), value nvarchar(20))\n"
     "INSERT #c VALUES ('db', 'timeout', N'30'), ('db', 'pool', N'5'), ('mail', 'port', N'25')\n"
     "DECLARE @in nvarchar(max) = N'{\"db\":{\"timeout\":45},\"mail\":{\"port\":\"587\"}}'\n"
     "UPDATE c SET value = q.value FROM #c c JOIN (SELECT s.[key] AS section, k.[key] AS name, k.value "
     "FROM OPENJSON(@in) s CROSS APPLY OPENJSON(s.value) k) q ON q.section = c.section AND q.name = c.name\n"
     "SELECT name, c.value AS was, value = k.value FROM #c c CROSS APPLY OPENJSON(N'[7]') k ORDER BY name",
     {"(3 rows)", "(2 rows)", "cols name,was,value", "row pool,5,7", "row port,587,7", "row timeout,45,7"}},
    {"an APPLY alias that also names another table source of the statement is refused",
     "DECLARE @in nvarchar(max) = N'{\"db\":{\"timeout\":45}}'\n"
     "SELECT k.value FROM (SELECT k.[key] AS name, k.value FROM OPENJSON(@in) s CROSS APPLY OPENJSON(s.value) k) k",
     {},
     40517,
     2,
     REFUSED("an APPLY alias 'k' that names another table source of the statement")},
    {"OPENJSON WITH in OUTER APPLY over an array of another OPENJSON's rows, decimals at their scale",
     "DECLARE @j nvarchar(max) = N'[{\"id\":1,\"items\":[{\"sku\":\"a\",\"qty\":2,\"p\":1.5},"
     "{\"sku\":\"b\",\"qty\":1,\"p\":2}]},{\"id\":2,\"items\":[]}]'\n"
     "SELECT o.id, i.sku, i.qty, i.p FROM OPENJSON(@j) WITH (id int, items nvarchar(max) AS JSON) AS o "
     "OUTER APPLY OPENJSON(o.items) WITH (sku varchar(5) '$.sku', qty int, p decimal(5,2)) i ORDER BY o.id, i.sku DESC",
     {"cols id,sku,qty,p", "row 1,b,1,2.00", "row 1,a,2,1.50", "row 2,NULL,NULL,NULL"}},
    {"WITH columns of decimal and money types round the values to their scale and keep it",
     "DECLARE @j nvarchar(max) = N'[{\"id\": 1, \"price\": 12.345, \"m\": 3.5}, {\"id\": 2, \"price\": \"7.1\", "
     "\"m\": 100}, {\"id\": 3, \"price\": null, \"m\": -0.00005}]'\n"
     "SELECT id, price, m, price * 2 AS twice FROM OPENJSON(@j) WITH (id int, price decimal(5,2), m money) AS j\n"
     "SELECT * FROM OPENJSON(@j) WITH (id int, price numeric(6,1) '$.price') WHERE id = 1",
     {"cols id,price,m,twice", "row 1,12.35,3.5000,24.70", "row 2,7.10,100.0000,14.20", "row 3,NULL,-0.0001,NULL",
      "cols id,price", "row 1,12.3"}},
    {"WITH columns of float, bit, char and date types convert the values as CAST does",
     "DECLARE @j nvarchar(max) = N'[{\"p\": 1.25, \"ok\": true, \"c\": \"ab\", \"d\": \"2024-01-05\", "
     "\"t\": \"2024-01-05T10:30:00.5\"}, {\"p\": 10, \"ok\": false, \"c\": \"xyz1\", \"d\": null}]'\n"
     "SELECT p * 2 AS p2, ok, c, DATALENGTH(c) AS l, d, t FROM OPENJSON(@j) WITH (p float, ok bit, c char(3), d date, "
     "t datetime) ORDER BY p",
     {"cols p2,ok,c,l,d,t", "row 2.5,1,ab ,3,2024-01-05,2024-01-05 10:30:00.500", "row 20,0,xyz,3,NULL,NULL"}},
    {"a decimal column keeps its scale under * and without an alias",
     "SELECT * FROM OPENJSON(N'[{\"p\": 1.5}, {\"p\": 2}]') WITH (p decimal(5,2))\n"
     "SELECT p + 1 AS q FROM OPENJSON(N'[{\"p\": 1.5}]') WITH (p decimal(5,2))",
     {"cols p", "row 1.50", "row 2.00", "cols q", "row 2.50"}},
    {"a decimal column read through * in a subquery is refused",
     "SELECT * FROM (SELECT * FROM OPENJSON(N'[{\"p\": 1.5}]') WITH (p decimal(5,2))) q",
     {},
     40517,
     1,
     REFUSED("OPENJSON WITH a decimal column read through * in a subquery")},
    {"a decimal too wide for its column is 8115",
     "SELECT * FROM OPENJSON(N'[{\"p\": 1234.5}]') WITH (p decimal(4,1))",
     {},
     8115,
     1,
     "Arithmetic overflow error converting nvarchar to data type numeric."},
    {"a text that is no number for a decimal column is 8114",
     "SELECT * FROM OPENJSON(N'[{\"p\": \"abc\"}]') WITH (p decimal(4,1))",
     {},
     8114,
     1,
     "Error converting data type nvarchar to numeric."},
    {"AS JSON needs nvarchar(max)",
     "SELECT * FROM OPENJSON(N'[]') WITH (o varchar(10) '$.o' AS JSON)",
     {},
     13618,
     1,
     "AS JSON option can be specified only for column of nvarchar(max) type in WITH clause."},
    {"the type of each kind of element of an array",
     "SELECT * FROM OPENJSON('[1,\"a\",true,null,[1],{},-2.5e1,false]')",
     {"cols key,value,type", "row 0,1,2", "row 1,a,1", "row 2,true,3", "row 3,NULL,0", "row 4,[1],4", "row 5,{},5",
      "row 6,-2.5e1,2", "row 7,false,3"}},
    {"a quoted step of a path, a key written twice and NULL text",
     "SELECT [key], value FROM OPENJSON(N'{\"path\":{\"to\":{\"sub-object\":[\"en-GB\", \"de-AT\"]}}}', "
     "'$.path.to.\"sub-object\"')\nSELECT * FROM OPENJSON('{\"a\":1,\"a\":\"x\"}')\nSELECT * FROM OPENJSON(NULL)",
     {"cols key,value", "row 0,en-GB", "row 1,de-AT", "cols key,value,type", "row a,1,2", "row a,x,1",
      "cols key,value,type"}},
    {"WITH columns at nested paths, a date converted and an object AS JSON",
     "DECLARE @json nvarchar(max) = N'[{\"Order\":{\"Number\":\"SO43659\",\"Date\":\"2011-05-31T00:00:00\"},"
     "\"AccountNumber\":\"AW29825\",\"Item\":{\"Price\":2024.9940,\"Quantity\":1}}]'\n"
     "SELECT * FROM OPENJSON(@json) WITH (Number varchar(200) '$.Order.Number', Date datetime '$.Order.Date', "
     "Customer varchar(200) '$.AccountNumber', Quantity int '$.Item.Quantity', [Order] nvarchar(MAX) AS JSON)",
     {"cols Number,Date,Customer,Quantity,Order",
      "row SO43659,2011-05-31 00:00:00.000,AW29825,1,{\"Number\":\"SO43659\",\"Date\":\"2011-05-31T00:00:00\"}"}},
    {"a WITH column at path $ reads each element of an array of scalars",
     "SELECT * FROM OPENJSON(N'{\"ids\":[3,\"7\",null]}', '$.ids') WITH (id int '$')\n"
     "SELECT * FROM OPENJSON(N'[\"a\\\"b\",{\"c\":1}]') WITH (s nvarchar(5) 'lax $', j nvarchar(max) '$' AS JSON)",
     {"cols id", "row NULL", "row 3", "row 7", "cols s,j", "row a\"b,NULL", "row NULL,{\"c\":1}"}},
};

class OpenJson : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{};

} // namespace

TEST_P(OpenJson, GivesTheMembers)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, OpenJson, ::testing::ValuesIn(kOpenJsonCases),
                         [](const auto &info) { return testName(info.param.title); });
