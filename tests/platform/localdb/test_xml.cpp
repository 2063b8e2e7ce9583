#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define REFUSED(what) "Keyword or statement option '" what "' is not supported in this version of SQL Server."
#define NOT_SINGLETON                                                                                                  \
    "XQuery [value()]: 'value()' requires a singleton (or empty sequence), found operand of type "                   \
    "'xdt:untypedAtomic *'"
#define NOT_COMPARED "The xml data type cannot be compared or sorted, except when using the IS NULL operator."

// A document most cases read.
#define DOC                                                                                                            \
    "DECLARE @x xml = '<r a=\"7\"><i id=\"1\">10</i><i id=\"2\">20</i><i id=\"3\">30</i>"                              \
    "<n>x &amp; y</n><e></e><s><i id=\"4\">40</i></s></r>'\n"

// The xml type kept as text in the server's form, its methods over the paths they take, and the
// errors and refusals around them.
const QueryCase kXmlCases[] = {
    {"a value is kept in the server's form",
     "DECLARE @x xml = '<?xml version=\"1.0\"?><r a=''1''>  <e></e> <t>a &amp; b &gt; c</t><![CDATA[<d>]]></r>'\n"
     "SELECT @x AS x",
     {"cols x", "row <r a=\"1\"><e /><t>a &amp; b &gt; c</t>&lt;d&gt;</r>"}},
    {"a fragment of several top-level nodes and a text",
     "DECLARE @x xml = 'a<b/>c<d>1</d>'\nSELECT @x AS x, @x.value('(/d)[1]', 'int') AS d",
     {"cols x,d", "row a<b />c<d>1</d>,1"}},
    {"value() of singleton paths",
     DOC "SELECT @x.value('(/r/i)[1]', 'int') AS a, @x.value('/r[1]/i[2]', 'int') AS b, "
         "@x.value('(/r/i/@id)[3]', 'int') AS c, @x.value('(//n)[1]', 'nvarchar(20)') AS d, "
         "@x.value('(/r/@a)[1]', 'int') AS e, @x.value('(//i)[9]', 'int') AS f",
     {"cols a,b,c,d,e,f", "row 10,20,3,x & y,7,NULL"}},
    {"value() converts to the type named",
     "DECLARE @x xml = '<r><d>1.5</d><t>abcdef</t><b>1</b><f>2.5</f></r>'\n"
     "SELECT @x.value('(/r/d)[1]', 'decimal(5,2)') AS d, @x.value('(/r/t)[1]', 'varchar(3)') AS t, "
     "@x.value('(/r/b)[1]', 'bit') AS b, @x.value('(/r/f)[1]', 'float') AS f",
     {"cols d,t,b,f", "row 1.50,abc,1,2.5"}},
    {"value() of nothing and of a NULL document is NULL",
     DOC "DECLARE @none xml\n"
         "SELECT @x.value('(/r/zz)[1]', 'int') AS a, @none.value('(/r)[1]', 'int') AS b, "
         "@x.value('(/r/e)[1]', 'varchar(5)') AS c",
     {"cols a,b,c", "row NULL,NULL,"}},
    {"value() of a path of several nodes is 2389",
     DOC "SELECT @x.value('/r/i', 'int')",
     {},
     2389,
     2,
     NOT_SINGLETON},
    {"value() of an attribute under several elements is 2389",
     DOC "SELECT @x.value('/r/i/@id', 'int')",
     {},
     2389,
     2,
     NOT_SINGLETON},
    {"predicates on attributes and children, as texts and as numbers",
     DOC "SELECT @x.value('(/r/i[@id=\"2\"])[1]', 'int') AS a, @x.value('(/r/i[@id=3])[1]', 'int') AS b, "
         "@x.value('(/r/i[. > 15])[1]', 'int') AS c, @x.value('(/r/s[i=\"40\"]/i/@id)[1]', 'int') AS d, "
         "@x.value('(/r/i[@id!=\"1\"][2])[1]', 'int') AS e",
     {"cols a,b,c,d,e", "row 20,30,20,4,30"}},
    {"a value that is no number matches no number",
     "DECLARE @y xml = '<r><i id=\"x\">1</i><i id=\"5\">2</i><i id=\"05\">3</i></r>'\n"
     "SELECT @y.value('(/r/i[@id > 2])[1]', 'int') AS a, @y.value('(/r/i[@id = 5])[2]', 'int') AS b, "
     "@y.value('(/r/i[@id = \"5\"])[2]', 'int') AS c, @y.exist('/r/i[@id < 1]') AS d",
     {"cols a,b,c,d", "row 2,3,NULL,0"}},
    {"sql:variable and sql:column in predicates",
     DOC "DECLARE @id int = 2, @t varchar(5) = '3'\n"
         "SELECT @x.value('(/r/i[@id=sql:variable(\"@id\")])[1]', 'int') AS a, "
         "@x.value('(/r/i[@id=sql:variable(\"@t\")])[1]', 'int') AS b, "
         "@x.value('(/r/i[@id=sql:column(\"k\")])[1]', 'int') AS c FROM (SELECT 1 AS k) AS q",
     {"cols a,b,c", "row 20,30,10"}},
    {"exist() and query()",
     DOC "DECLARE @none xml\n"
         "SELECT @x.exist('/r/i[@id=2]') AS a, @x.exist('/r/zz') AS b, @none.exist('/r') AS c, "
         "@x.query('/r/i[position]') AS d, @x.query('/r/s/*') AS e, @x.query('//zz') AS f, "
         "@x.query('(/r/i)[1]/text()') AS g",
     {"cols a,b,c,d,e,f,g", "row 1,0,NULL,,<i id=\"4\">40</i>,,10"}},
    {"nodes() of a variable with relative paths per node",
     DOC "SELECT t.c.value('@id', 'int') AS id, t.c.value('.', 'int') AS v, t.c.value('../@a', 'int') AS a, "
         "t.c.value('text()[1]', 'varchar(5)') AS tx, t.c.exist('.[@id=2]') AS two, t.c.query('.') AS q "
         "FROM @x.nodes('//i') AS t(c) WHERE t.c.value('.', 'int') > 15",
     {"cols id,v,a,tx,two,q", "row 2,20,7,20,1,<i id=\"2\">20</i>", "row 3,30,7,30,0,<i id=\"3\">30</i>",
      "row 4,40,NULL,40,0,<i id=\"4\">40</i>"}},
    {"nodes() of a column in CROSS and OUTER APPLY, and of a node",
     "CREATE TABLE o (id int, doc xml)\n"
     "INSERT INTO o VALUES (1, '<o n=\"a\"><l q=\"2\"><p>x</p></l><l q=\"3\"><p>y</p><p>z</p></l></o>'), "
     "(2, '<o n=\"b\" />')\n"
     "SELECT o.id, l.c.value('@q', 'int') AS q, p.c.value('.', 'varchar(5)') AS p, "
     "l.c.value('../@n', 'varchar(5)') AS n FROM o CROSS APPLY o.doc.nodes('/o/l') AS l(c) "
     "CROSS APPLY l.c.nodes('p') AS p(c) ORDER BY o.id, q, p\n"
     "SELECT o.id, l.c.value('@q', 'int') AS q FROM o OUTER APPLY o.doc.nodes('/o/l[name]') AS l(c) ORDER BY o.id",
     {"(2 rows)", "cols id,q,p,n", "row 1,2,x,a", "row 1,3,y,a", "row 1,3,z,a", "cols id,q", "row 1,NULL",
      "row 2,NULL"}},
    {"ORDER BY an alias of the select list named like a column of the nodes' carrier (id, value)",
     "DECLARE @x xml = '<o id=\"2\"><l v=\"5\"/></o><o id=\"1\"><l v=\"7\"/><l v=\"6\"/></o>'\n"
     "SELECT o.c.value('@id', 'int') AS id, l.c.value('@v', 'int') AS value FROM @x.nodes('/o') AS o(c) "
     "CROSS APPLY o.c.nodes('l') AS l(c) ORDER BY id, value",
     {"cols id,value", "row 1,6", "row 1,7", "row 2,5"}},
    {"a parameter of type xml shredded",
     "EXEC sp_executesql N'SELECT i.c.value(''@v'', ''int'') AS v, i.c.value(''(k)[1]'', ''varchar(9)'') AS k "
     "FROM @list.nodes(''/l/i'') AS i(c)', N'@list xml', @list = '<l><i v=\"5\"><k>five</k></i><i v=\"6\"/></l>'",
     {"cols v,k", "row 5,five", "row 6,NULL"}},
    {"CAST and CONVERT between xml and texts",
     DOC "SELECT CAST(@x.query('/r/i[1]') AS nvarchar(max)) AS a, CAST('<a></a>' AS xml) AS b, "
         "CONVERT(xml, N'<b>1</b>') AS c",
     {"cols a,b,c", "row <i id=\"1\">10</i>,<a />,<b>1</b>"}},
    {"the methods of a value CAST to xml",
     "SELECT CAST(N'<a><b>x</b></a>' AS xml).value('(/a/b)[1]', 'varchar(5)') AS v, "
     "CONVERT(xml, '<a/>').exist('/a') AS e",
     {"cols v,e", "row x,1"}},
    {"FOR XML with TYPE gives an xml value",
     "SELECT (SELECT v AS '@id' FROM (VALUES (1), (2)) AS t(v) FOR XML PATH('e'), ROOT('r'), TYPE)"
     ".value('(/r/e/@id)[2]', 'int') AS second",
     {"cols second", "row 2"}},
    {"an unclosed element is 9400",
     "DECLARE @x xml\nSET @x = '<a>'",
     {},
     9400,
     2,
     "XML parsing: line 1, character 3, unexpected end of input"},
    {"a column refuses a text that is not well-formed",
     "CREATE TABLE d (doc xml)\nINSERT INTO d VALUES ('<a><b></a>')",
     {},
     9436,
     2,
     "XML parsing: line 1, character 10, end tag does not match start tag"},
    {"xml values are not compared",
     "DECLARE @x xml = '<a/>', @y xml = '<a/>'\nSELECT 1 WHERE @x = @y",
     {},
     305,
     2,
     NOT_COMPARED},
    {"xml columns are not sorted",
     "CREATE TABLE d (doc xml)\nSELECT doc FROM d ORDER BY doc",
     {},
     305,
     2,
     NOT_COMPARED},
    {"xml columns are not grouped",
     "CREATE TABLE d (doc xml)\nSELECT COUNT(*) AS n FROM d GROUP BY doc",
     {},
     305,
     2,
     NOT_COMPARED},
    {"a column of nodes() is read through its methods only",
     DOC "SELECT t.c FROM @x.nodes('/r/i') AS t(c)",
     {},
     493,
     2,
     "The column 'c' that was returned from the nodes() method cannot be used directly. It can only be used with "
     "one of the four XML data type methods, exist(), nodes(), query(), and value(), or in IS NULL and IS NOT NULL "
     "checks."},
    {"a column of nodes() in IS NOT NULL",
     DOC "SELECT COUNT(*) AS n FROM @x.nodes('//i') AS t(c) WHERE t.c IS NOT NULL",
     {"cols n", "row 4"}},
    {"the columns of nodes() read through *",
     DOC "SELECT * FROM @x.nodes('/r/i') AS t(c)",
     {},
     493,
     2,
     "The column 'c' that was returned from the nodes() method cannot be used directly. It can only be used with "
     "one of the four XML data type methods, exist(), nodes(), query(), and value(), or in IS NULL and IS NOT NULL "
     "checks."},
    {"nodes() outside FROM is refused",
     DOC "SELECT @x.nodes('/r/i')",
     {},
     40517,
     2,
     REFUSED("the xml nodes method here")},
    {"IS NULL of an xml value",
     "DECLARE @x xml\nSELECT CASE WHEN @x IS NULL THEN 'none' END AS n",
     {"cols n", "row none"}},
    {"the path of a method must be a literal",
     DOC "DECLARE @p nvarchar(20) = '(/r/i)[1]'\nSELECT @x.value(@p, 'int')",
     {},
     8172,
     3,
     "The argument 1 of the XML data type method \"value\" must be a string literal."},
    {"value() of count(path) is the number of nodes it selects",
     DOC "SELECT @x.value('count(/r/i)', 'int') AS a, @x.value('count(//i[@id > 2])', 'varchar(5)') AS b, "
         "@x.value('count(/r/z)', 'int') AS c",
     {"cols a,b,c", "row 3,2,0"}},
    {"value() of sum(path) adds the nodes' values, 0 for none; [last()] takes a step's last node",
     DOC "SELECT @x.value('sum(//i)', 'int') AS s, @x.value('sum(/r/i[@id > 1])', 'decimal(6,1)') AS d, "
         "@x.value('sum(/r/z)', 'int') AS z, @x.value('(/r/i)[last()]', 'int') AS l, "
         "@x.value('(/r/i[last()]/@id)[1]', 'int') AS li",
     {"cols s,d,z,l,li", "row 100,50.0,0,30,3"}},
    {"sum() read as a text is refused",
     DOC "SELECT @x.value('sum(/r/i)', 'varchar(10)')",
     {},
     40517,
     2,
     REFUSED("XQuery sum() read as varchar(10)")},
    {"a function in a path is refused",
     DOC "SELECT @x.value('max(/r/i)', 'int')",
     {},
     40517,
     2,
     REFUSED("XQuery function max()")},
    {"FLWOR is refused",
     DOC "SELECT @x.query('for $i in /r/i return $i')",
     {},
     40517,
     2,
     REFUSED("XQuery variables and FLWOR expressions")},
    {"a namespace prefix is refused",
     "DECLARE @x xml = '<r xmlns:p=\"u\"><p:i>1</p:i></r>'\nSELECT @x.value('(/r/p:i)[1]', 'int')",
     {},
     40517,
     2,
     REFUSED("XML namespaces (p:i)")},
    {"an axis is refused",
     DOC "SELECT @x.exist('/r/descendant::i')",
     {},
     40517,
     2,
     REFUSED("XQuery axis descendant::")},
    {"modify() in SET is refused",
     DOC "SET @x.modify('delete /r/i')",
     {},
     40517,
     2,
     REFUSED("the xml modify method")},
    {"WITH XMLNAMESPACES is refused",
     DOC ";WITH XMLNAMESPACES ('urn:a' AS a) SELECT @x.value('(/r/i)[1]', 'int')",
     {},
     40517,
     2,
     REFUSED("WITH XMLNAMESPACES")},
    {"query() of attributes is refused",
     DOC "SELECT @x.query('/r/i/@id')",
     {},
     40517,
     2,
     REFUSED("an attribute selected by the xml query method")},
    {"modify() is refused",
     DOC "SELECT @x.modify('delete /r/i')",
     {},
     40517,
     2,
     REFUSED("the xml modify method here")},
};

class Xml : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{};

} // namespace

TEST_P(Xml, AnswersAsTheServer)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Xml, ::testing::ValuesIn(kXmlCases),
                         [](const auto &info) { return testName(info.param.title); });
