#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define XML_COLUMN "cols XML_F52E2B61-18A1-11d1-B105-00805F49916B"
#define REFUSED(what) "Keyword or statement option '" what "' is not supported in this version of SQL Server."

// FOR XML PATH as the server writes it: a column's alias names its element, "@name" an attribute
// of the row element, an unnamed column is text; NULLs write nothing; texts are escaped.
const QueryCase kForXmlCases[] = {
    {"the concatenation idiom with TYPE and the value method",
     "SELECT STUFF((SELECT ',' + name FROM People ORDER BY name FOR XML PATH(''), TYPE).value('.', 'nvarchar(max)'), "
     "1, 1, '') AS list",
     {"cols list", "row Ann,Bob,Cy & Di"}},
    {"the value method of a TYPE subquery joined to texts before and after it",
     "SELECT N'(' + (SELECT ',' + name FROM People ORDER BY name FOR XML PATH(''), TYPE).value('.', 'nvarchar(max)') "
     "+ N')' AS list",
     {"cols list", "row (,Ann,Bob,Cy & Di)"}},
    {"the concatenation idiom without TYPE keeps the escapes",
     "SELECT STUFF((SELECT ',' + name FROM People ORDER BY id DESC FOR XML PATH('')), 1, 1, '') AS list",
     {"cols list", "row Cy &amp; Di,Bob,Ann"}},
    {"the value method's first text",
     "SELECT (SELECT ';' + city FROM People ORDER BY id FOR XML PATH(''), TYPE).value('(./text())[1]', "
     "'varchar(max)') AS list",
     {"cols list", "row ;Oslo;<Rome>"}},
    {"one element per named column, NULL left out",
     "SELECT id, city FROM People ORDER BY id FOR XML PATH('p')",
     {XML_COLUMN, "row <p><id>1</id><city>Oslo</city></p><p><id>2</id></p><p><id>3</id><city>&lt;Rome&gt;</city></p>"}},
    {"attributes, text() and a root around the default row element",
     "SELECT id AS '@id', name AS 'text()' FROM People WHERE id < 3 ORDER BY id FOR XML PATH, ROOT('people')",
     {XML_COLUMN, "row <people><row id=\"1\">Ann</row><row id=\"2\">Bob</row></people>"}},
    {"an unnamed column is the row's text", "SELECT 2 + 2 FOR XML PATH", {XML_COLUMN, "row <row>4</row>"}},
    {"an empty text is an empty element, an empty row closes itself",
     "SELECT '' AS e FOR XML PATH('')\nSELECT city FROM People WHERE id = 2 FOR XML PATH('r'), ROOT",
     {XML_COLUMN, "row <e></e>", XML_COLUMN, "row <root><r/></root>"}},
    {"a decimal keeps its scale",
     "SELECT CAST(1.5 AS decimal(5,2)) AS d FOR XML PATH('')",
     {XML_COLUMN, "row <d>1.50</d>"}},
    {"no rows give NULL as a value and no row as a result",
     "SELECT CASE WHEN (SELECT name FROM People WHERE id = 0 FOR XML PATH('')) IS NULL THEN 1 ELSE 0 END AS none\n"
     "SELECT name FROM People WHERE id = 0 FOR XML PATH",
     {"cols none", "row 1", XML_COLUMN}},
    {"into a variable",
     "DECLARE @s nvarchar(max)\nSET @s = (SELECT name + ';' FROM People ORDER BY id FOR XML PATH(''))\nPRINT @s",
     {"msg 0/0: Ann;Bob;Cy &amp; Di;"}},
    {"an attribute after an element is 6852",
     "SELECT 1 AS x\nSELECT name, id AS '@id' FROM People FOR XML PATH",
     {"cols x", "row 1"},
     6852,
     2,
     "Attribute-centric column '@id' must not come after a non-attribute-centric sibling in XML hierarchy in FOR XML "
     "PATH."},
    {"an attribute without a row element is 6864",
     "SELECT id AS '@id' FROM People FOR XML PATH('')",
     {},
     6864,
     1,
     "Row tag omission (empty row tag name) cannot be used with attribute-centric FOR XML serialization."},
    {"dates and times in the XML Schema form, the fraction only where it is not zero",
     "SELECT CAST('2024-01-02 03:04:05.12' AS datetime) AS '@ms', CAST('2024-01-02' AS date) AS d, "
     "CAST('2024-01-02 03:04:05' AS datetime) AS dt, CAST('2024-01-02 03:04:29' AS smalldatetime) AS sd, "
     "CAST('2024-01-02 03:04:05.1234567' AS datetime2) AS d2, CAST('03:04:05' AS time) AS t FOR XML PATH",
     {XML_COLUMN, "row <row ms=\"2024-01-02T03:04:05.120\"><d>2024-01-02</d><dt>2024-01-02T03:04:05</dt><sd>"
                  "2024-01-02T03:04:00</sd><d2>2024-01-02T03:04:05.1234567</d2><t>03:04:05</t></row>"}},
    {"money shows four decimals, a table's column too",
     "CREATE TABLE Prices (p money, q smallmoney)\nINSERT Prices VALUES (2.5, 3)\n"
     "SELECT p, q, CAST(2 AS decimal(4,1)) AS d FROM Prices FOR XML RAW",
     {"(1 rows)", XML_COLUMN, "row <row p=\"2.5000\" q=\"3.0000\" d=\"2.0\"/>"}},
    {"a star writes every column under its name and type, a derived table's too",
     "SELECT * FROM People WHERE id < 3 ORDER BY id FOR XML PATH('p')\n"
     "SELECT * FROM (SELECT id, CAST('2024-01-02' AS datetime) AS d FROM People WHERE id = 1) x FOR XML RAW('x')",
     {XML_COLUMN, "row <p><id>1</id><name>Ann</name><city>Oslo</city></p><p><id>2</id><name>Bob</name></p>",
      XML_COLUMN, "row <x id=\"1\" d=\"2024-01-02T00:00:00\"/>"}},
    {"a nested FOR XML with TYPE goes in as XML, without TYPE as an escaped text",
     "SELECT p.id AS '@id', (SELECT q.name FROM People q WHERE q.id <= p.id ORDER BY q.id FOR XML PATH('n'), TYPE), "
     "(SELECT q.city FROM People q WHERE q.id = p.id FOR XML PATH('c'), TYPE) AS cs, "
     "(SELECT q.name FROM People q WHERE q.id = p.id FOR XML PATH('t')) AS s "
     "FROM People p WHERE p.id < 3 ORDER BY p.id FOR XML PATH('p'), ROOT('ps')",
     {XML_COLUMN, "row <ps><p id=\"1\"><n><name>Ann</name></n><cs><c><city>Oslo</city></c></cs><s>&lt;t&gt;&lt;name&gt;"
                  "Ann&lt;/name&gt;&lt;/t&gt;</s></p><p id=\"2\"><n><name>Ann</name></n><n><name>Bob</name></n><cs><c/>"
                  "</cs><s>&lt;t&gt;&lt;name&gt;Bob&lt;/name&gt;&lt;/t&gt;</s></p></ps>"}},
    {"a datetimeoffset is refused, not written in another form",
     "SELECT CAST('2024-01-02 03:04:05 +01:00' AS datetimeoffset) AS d FOR XML PATH",
     {},
     40517,
     1,
     REFUSED("FOR XML of a datetimeoffset value")},
    {"a star whose columns cannot be typed alone is refused",
     "WITH c AS (SELECT id FROM People) SELECT * FROM c FOR XML PATH",
     {},
     40517,
     1,
     REFUSED("FOR XML with SELECT * over an outer query or a common table expression")},
    {"an xml value in RAW is refused, not escaped",
     "SELECT (SELECT name FROM People FOR XML PATH, TYPE) AS x FOR XML RAW",
     {},
     40517,
     1,
     REFUSED("FOR XML RAW of an xml value")},
    {"an attribute at the end of a nested path is refused",
     "SELECT name AS 'a/@b' FROM People FOR XML PATH",
     {},
     40517,
     1,
     REFUSED("FOR XML PATH column name 'a/@b'")},
    {"a nested path groups the columns after it with the same first steps, a NULL writes nothing",
     "SELECT id AS '@id', name AS 'who/name', city AS 'who/city' FROM People ORDER BY id FOR XML PATH('p')\n"
     "SELECT 1 AS 'a/b', 2 AS 'x', 3 AS 'a/c/d', NULL AS 'n/m', 4 AS 'y' FOR XML PATH('')",
     {XML_COLUMN,
      "row <p id=\"1\"><who><name>Ann</name><city>Oslo</city></who></p><p id=\"2\"><who><name>Bob</name></who></p>"
      "<p id=\"3\"><who><name>Cy &amp; Di</name><city>&lt;Rome&gt;</city></who></p>",
      XML_COLUMN, "row <a><b>1</b></a><x>2</x><a><c><d>3</d></c></a><y>4</y>"}},
    {"RAW writes each column as an attribute of one row element",
     "SELECT id, city FROM People ORDER BY id FOR XML RAW",
     {XML_COLUMN, "row <row id=\"1\" city=\"Oslo\"/><row id=\"2\"/><row id=\"3\" city=\"&lt;Rome&gt;\"/>"}},
    {"RAW with a row name, ELEMENTS and ROOT writes elements",
     "SELECT id, city FROM People WHERE id < 3 ORDER BY id FOR XML RAW('p'), ELEMENTS, ROOT('ps')",
     {XML_COLUMN, "row <ps><p><id>1</id><city>Oslo</city></p><p><id>2</id></p></ps>"}},
    {"RAW of a column without a name is refused",
     "SELECT 2 + 2 FOR XML RAW",
     {},
     40517,
     1,
     REFUSED("FOR XML RAW column name ''")},
    {"AUTO of one table writes RAW rows under the table's name or alias",
     "SELECT id, city FROM People ORDER BY id FOR XML AUTO\n"
     "SELECT id, city FROM People AS p WHERE id < 3 ORDER BY id FOR XML AUTO, ELEMENTS, ROOT('ps')",
     {XML_COLUMN, "row <People id=\"1\" city=\"Oslo\"/><People id=\"2\"/><People id=\"3\" city=\"&lt;Rome&gt;\"/>",
      XML_COLUMN, "row <ps><p><id>1</id><city>Oslo</city></p><p><id>2</id></p></ps>"}},
    {"AUTO over joined tables nests each table's rows in elements named after it, merging equal parents in a row",
     "CREATE TABLE #o (id int, person int, st tinyint)\nINSERT #o VALUES (10, 1, 5), (11, 1, NULL), (12, 3, 2)\n"
     "SELECT p.id, p.city, o.id, o.st FROM People p JOIN #o AS o ON o.person = p.id ORDER BY p.id, o.id FOR XML AUTO\n"
     "SELECT People.name, Orders.id FROM People, #o Orders WHERE Orders.person = People.id ORDER BY Orders.id "
     "FOR XML AUTO, ELEMENTS, ROOT('r')\n"
     "SELECT a.id FROM People a JOIN People b ON b.id = a.id FOR XML AUTO",
     {"(3 rows)", XML_COLUMN,
      "row <p id=\"1\" city=\"Oslo\"><o id=\"10\" st=\"5\"/><o id=\"11\"/></p>"
      "<p id=\"3\" city=\"&lt;Rome&gt;\"><o id=\"12\" st=\"2\"/></p>",
      XML_COLUMN,
      "row <r><People><name>Ann</name><Orders><id>10</id></Orders><Orders><id>11</id></Orders></People>"
      "<People><name>Cy &amp; Di</name><Orders><id>12</id></Orders></People></r>"},
     40517,
     5,
     REFUSED("FOR XML AUTO over joined tables that name one table twice")},
    {"AUTO over joined tables names a schema-qualified table by its alias, even one equal to its name",
     "CREATE TABLE #o (id int, person int)\nINSERT #o VALUES (10, 2)\n"
     "SELECT People.id, o.id FROM dbo.People People JOIN #o o ON o.person = People.id FOR XML AUTO\n"
     "SELECT People.id, o.id FROM dbo.People JOIN #o o ON o.person = People.id FOR XML AUTO",
     {"(1 rows)", XML_COLUMN, "row <People id=\"2\"><o id=\"10\"/></People>"},
     40517,
     4,
     REFUSED("FOR XML AUTO over joined tables with a table named with its schema and no alias")},
    {"AUTO over an outer join is refused",
     "SELECT a.id FROM People a LEFT JOIN People b ON b.id = a.id FOR XML AUTO",
     {},
     40517,
     1,
     REFUSED("FOR XML AUTO over an outer join or APPLY")},
    {"the other modes are refused", "SELECT name FROM People FOR XML EXPLICIT", {}, 40517, 1,
     REFUSED("FOR XML EXPLICIT")},
    {"PATH writes binaries in base64, RAW without BINARY BASE64 is refused",
     "SELECT 0x0102FF AS '@b', 0x00 AS c FOR XML PATH('r')\nSELECT 0x0102FF AS b FOR XML RAW",
     {XML_COLUMN, "row <r b=\"AQL/\"><c>AA==</c></r>"},
     40517,
     2,
     REFUSED("FOR XML RAW of a binary value")},
    {"line breaks, tabs and quotes in elements and attributes",
     "SELECT 'a' + CHAR(13) + CHAR(10) + 'b' + CHAR(9) + '\"''<&>' AS e FOR XML PATH('')\n"
     "SELECT 'a' + CHAR(13) + CHAR(10) + 'b' + CHAR(9) + '\"''<&>' AS '@e' FOR XML PATH('r')",
     {XML_COLUMN, "row <e>a&#x0D;\nb\t\"'&lt;&amp;&gt;</e>", XML_COLUMN,
      "row <r e=\"a&#x0D;&#x0A;b&#x09;&quot;'&lt;&amp;&gt;\"/>"}},
    {"the concatenation idiom over a carriage return, with and without TYPE",
     "SELECT STUFF((SELECT ', ' + x FROM (VALUES ('a' + CHAR(13) + 'b'), ('c&d')) t(x) FOR XML PATH('')), 1, 2, '') "
     "AS s, STUFF((SELECT ', ' + x FROM (VALUES ('a' + CHAR(13) + 'b'), ('c&d')) t(x) FOR XML PATH(''), TYPE)"
     ".value('.', 'nvarchar(max)'), 1, 2, '') AS t",
     {"cols s,t", "row a&#x0D;b, c&amp;d,a\rb, c&d"}},
    {"a control character XML cannot carry is refused, not written",
     "SELECT 'a' + CHAR(1) AS e FOR XML PATH('')",
     {},
     40517,
     1,
     REFUSED("FOR XML of a text with a control character")},
    {"ELEMENTS XSINIL is refused by name",
     "SELECT id FROM People FOR XML RAW, ELEMENTS XSINIL",
     {},
     40517,
     1,
     REFUSED("FOR XML ELEMENTS XSINIL")},
    {"data() values a blank apart, from row to row without a row element",
     "SELECT name AS 'data()' FROM People ORDER BY id FOR XML PATH('')\n"
     "SELECT id AS 'data()', name AS 'data()' FROM People WHERE id < 3 ORDER BY id FOR XML PATH('r')\n"
     "SELECT id AS '@id', (SELECT q.id AS 'data()' FROM People q ORDER BY q.id FOR XML PATH('')) AS '@all' "
     "FROM People WHERE id = 1 FOR XML PATH('x')\n"
     "SELECT STUFF((SELECT ',' + name AS 'data()' FROM People ORDER BY id FOR XML PATH('')), 1, 1, '') AS s",
     {XML_COLUMN, "row Ann Bob Cy &amp; Di", XML_COLUMN, "row <r>1 Ann</r><r>2 Bob</r>", XML_COLUMN,
      "row <x id=\"1\" all=\"1 2 3\"/>", "cols s", "row Ann ,Bob ,Cy &amp; Di"}},
    {"data() beside other columns is refused",
     "SELECT id, name AS 'data()' FROM People FOR XML PATH('')",
     {},
     40517,
     1,
     REFUSED("FOR XML PATH data() beside other columns")},
    {"a TYPE query set to an xml variable is an xml value",
     "DECLARE @x xml\nSET @x = (SELECT id FROM People ORDER BY id FOR XML PATH('p'), TYPE)\n"
     "SELECT @x.value('(/p/id)[2]', 'int') AS second",
     {"cols second", "row 2"}},
    {"a NULL data() value is refused",
     "SELECT city AS 'data()' FROM People ORDER BY id FOR XML PATH('')",
     {},
     40517,
     1,
     REFUSED("FOR XML PATH data() of a NULL")},
};

class ForXml : public PeopleCasesFixture
{
};

} // namespace

TEST_P(ForXml, WritesWhatTheServerWrites)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, ForXml, ::testing::ValuesIn(kForXmlCases),
                         [](const auto &info) { return testName(info.param.title); });
