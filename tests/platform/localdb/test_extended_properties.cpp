// Extended properties: sp_addextendedproperty, sp_updateextendedproperty and
// sp_dropextendedproperty on the database, a schema, a table, its columns and index, and a
// procedure's parameter; what sys.extended_properties and fn_listextendedproperty list; the
// procedures' errors; and the properties' fate when their object is dropped or renamed.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

// Batch pieces the cases share (literals, so that they join with the rest of a case's batch).
#define TABLE_PROPERTY                                                                                                 \
    "EXEC sp_addextendedproperty N'MS_Description', N'Orders placed', N'SCHEMA', N'dbo', N'TABLE', N'Orders'\n"
#define COLUMN_PROPERTY                                                                                                \
    "EXEC sp_addextendedproperty @name = N'MS_Description', @value = N'Free text', @level0type = N'SCHEMA', "          \
    "@level0name = N'dbo', @level1type = N'TABLE', @level1name = N'Orders', @level2type = N'COLUMN', "                 \
    "@level2name = N'note'\n"
#define LIST_COLUMNS(table)                                                                                            \
    "SELECT objtype, objname, name, value FROM fn_listextendedproperty(NULL, 'SCHEMA', 'dbo', 'TABLE', '" table        \
    "', 'COLUMN', NULL) ORDER BY objname, name"
#define ORDERS_PROPERTIES(table)                                                                                       \
    "SELECT class, class_desc, minor_id, name, value FROM sys.extended_properties WHERE major_id = OBJECT_ID('" table  \
    "') ORDER BY minor_id, name"
// The error a TRY around a statement caught, as one row.
#define CAUGHT(statement)                                                                                              \
    "BEGIN TRY\n  " statement "\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, ERROR_SEVERITY() AS s, "          \
    "ERROR_PROCEDURE() AS p, ERROR_MESSAGE() AS m\nEND CATCH"

const char *const kCaution =
    "msg 15477/10: Caution: Changing any part of an object name could break scripts and stored procedures.";

const QueryCase kCases[] = {
    {"a database without properties lists none",
     "SELECT COUNT(*) AS n FROM sys.extended_properties\nSELECT COUNT(*) AS n FROM "
     "fn_listextendedproperty(default, default, default, default, default, default, default)",
     {"cols n", "row 0", "cols n", "row 0"}},
    {"a table's and a column's properties show in sys.extended_properties with the column's id",
     TABLE_PROPERTY COLUMN_PROPERTY ORDERS_PROPERTIES("Orders"),
     {"cols class,class_desc,minor_id,name,value", "row 1,OBJECT_OR_COLUMN,0,MS_Description,Orders placed",
      "row 1,OBJECT_OR_COLUMN,2,MS_Description,Free text"}},
    {"fn_listextendedproperty lists the lowest level named, not the levels below or above it",
     TABLE_PROPERTY COLUMN_PROPERTY LIST_COLUMNS(
         "Orders") "\nSELECT objtype, objname, name, value FROM "
                   "sys.fn_listextendedproperty(default, 'schema', 'dbo', 'table', default, default, default)",
     {"cols objtype,objname,name,value", "row COLUMN,note,MS_Description,Free text", "cols objtype,objname,name,value",
      "row TABLE,Orders,MS_Description,Orders placed"}},
    {"named arguments may come in any order and a number keeps its number",
     "EXEC sp_addextendedproperty @level2name = 'qty', @level2type = 'COLUMN', @level1name = 'Orders', @level1type "
     "= 'TABLE', @level0name = 'dbo', @level0type = 'SCHEMA', @value = 42, @name = 'Scale'\n"
     "SELECT name, CAST(value AS int) * 2 AS twice FROM fn_listextendedproperty('Scale', 'SCHEMA', 'dbo', 'TABLE', "
     "'Orders', 'COLUMN', 'qty')",
     {"cols name,twice", "row Scale,84"}},
    {"numbers and texts listed together each keep their own value",
     "EXEC sp_addextendedproperty 'A', 1.5, 'SCHEMA', 'dbo', 'TABLE', 'Orders'\n"
     "EXEC sp_addextendedproperty 'B', 'text', 'SCHEMA', 'dbo', 'TABLE', 'Orders'\n"
     "EXEC sp_addextendedproperty 'C', -7, 'SCHEMA', 'dbo', 'TABLE', 'Orders'\n"
     "SELECT name, value FROM fn_listextendedproperty(NULL, 'SCHEMA', 'dbo', 'TABLE', 'Orders', NULL, NULL) ORDER BY "
     "name\nSELECT name, value FROM sys.extended_properties ORDER BY name DESC",
     {"cols name,value", "row A,1.5", "row B,text", "row C,-7", "cols name,value", "row C,-7", "row B,text",
      "row A,1.5"}},
    {"an update changes the value and a drop removes only the property named",
     TABLE_PROPERTY COLUMN_PROPERTY
     "EXEC sp_addextendedproperty 'Caption', 'Note', 'SCHEMA', 'dbo', 'TABLE', 'Orders', 'COLUMN', 'note'\n"
     "EXEC sp_updateextendedproperty 'Caption', 'Remark', 'SCHEMA', 'dbo', 'TABLE', 'Orders', 'COLUMN', 'note'\n"
     "EXEC sp_dropextendedproperty @name = 'MS_Description', @level0type = 'SCHEMA', @level0name = 'dbo', "
     "@level1type = 'TABLE', @level1name = 'Orders', @level2type = 'COLUMN', @level2name = 'note'\n" LIST_COLUMNS(
         "Orders") "\n" ORDERS_PROPERTIES("Orders"),
     {"cols objtype,objname,name,value", "row COLUMN,note,Caption,Remark", "cols class,class_desc,minor_id,name,value",
      "row 1,OBJECT_OR_COLUMN,0,MS_Description,Orders placed", "row 1,OBJECT_OR_COLUMN,2,Caption,Remark"}},
    {"the database's own property has no levels and is listed apart from the objects'",
     TABLE_PROPERTY "EXEC sp_addextendedproperty 'Version', '1.0'\nSELECT class, class_desc, major_id, minor_id, value "
                    "FROM sys.extended_properties WHERE name = 'Version'\nSELECT objtype, objname, name, value FROM "
                    "fn_listextendedproperty(NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
     {"cols class,class_desc,major_id,minor_id,value", "row 0,DATABASE,0,0,1.0", "cols objtype,objname,name,value",
      "row NULL,NULL,Version,1.0"}},
    {"a schema, a parameter and an index take properties of their classes",
     "EXEC sp_addextendedproperty 'P', 'schema', 'SCHEMA', 'dbo'\n"
     "EXEC sp_addextendedproperty 'P', 'parameter', 'SCHEMA', 'dbo', 'PROCEDURE', 'uspOrder', 'PARAMETER', '@id'\n"
     "EXEC sp_addextendedproperty 'P', 'index', 'SCHEMA', 'dbo', 'TABLE', 'Orders', 'INDEX', 'PK_Orders'\n"
     "SELECT class, class_desc, CASE major_id WHEN OBJECT_ID('uspOrder') THEN 'procedure' WHEN OBJECT_ID('Orders') "
     "THEN 'table' WHEN SCHEMA_ID('dbo') THEN 'dbo' END AS major, minor_id, value FROM sys.extended_properties "
     "ORDER BY class\nSELECT objtype, objname, value FROM fn_listextendedproperty('P', 'SCHEMA', 'dbo', 'PROCEDURE', "
     "'uspOrder', 'PARAMETER', NULL)",
     {"cols class,class_desc,major,minor_id,value", "row 2,PARAMETER,procedure,1,parameter",
      "row 3,SCHEMA,dbo,0,schema", "row 7,INDEX,table,1,index", "cols objtype,objname,value",
      "row PARAMETER,@id,parameter"}},
    {"dropping a table drops its properties and its columns', the database's stay",
     TABLE_PROPERTY COLUMN_PROPERTY "EXEC sp_addextendedproperty 'Version', '1.0'\nDROP TABLE Orders\n"
                                    "SELECT class, name FROM sys.extended_properties",
     {"cols class,name", "row 0,Version"}},
    {"dropping a procedure drops its parameters' properties",
     "EXEC sp_addextendedproperty 'P', 'parameter', 'SCHEMA', 'dbo', 'PROCEDURE', 'uspOrder', 'PARAMETER', '@id'\n"
     "DROP PROCEDURE uspOrder\nSELECT COUNT(*) AS n FROM sys.extended_properties",
     {"cols n", "row 0"}},
    {"a dropped column's properties go: a column added in its place has none",
     "EXEC sp_addextendedproperty 'Scale', 2, 'SCHEMA', 'dbo', 'TABLE', 'Orders', 'COLUMN', 'qty'\n"
     "ALTER TABLE Orders DROP COLUMN qty\nALTER TABLE Orders ADD amount int\n"
     "SELECT c.column_id, COUNT(p.name) AS n FROM sys.columns c LEFT JOIN sys.extended_properties p ON p.major_id = "
     "c.object_id AND p.minor_id = c.column_id WHERE c.object_id = OBJECT_ID('Orders') AND c.name = 'amount' GROUP BY "
     "c.column_id",
     {"cols column_id,n", "row 3,0", kNullsEliminated, "(1 rows)"}},
    {"renaming a table and a column keeps their properties under the new names",
     TABLE_PROPERTY COLUMN_PROPERTY "EXEC sp_rename 'Orders.note', 'remark', 'COLUMN'\nEXEC sp_rename 'Orders', "
                                    "'Sales'\n" LIST_COLUMNS("Sales") "\n" ORDERS_PROPERTIES("Sales"),
     {kCaution, kCaution, "cols objtype,objname,name,value", "row COLUMN,remark,MS_Description,Free text",
      "cols class,class_desc,minor_id,name,value", "row 1,OBJECT_OR_COLUMN,0,MS_Description,Orders placed",
      "row 1,OBJECT_OR_COLUMN,2,MS_Description,Free text"}},
    {"adding a property twice is 15233",
     COLUMN_PROPERTY CAUGHT(COLUMN_PROPERTY),
     {"cols n,s,p,m", "row 15233,16,sp_addextendedproperty,Property cannot be added. Property 'MS_Description' already "
                      "exists for 'dbo.Orders.note'."}},
    {"updating a property that is not there is 15217",
     CAUGHT("EXEC sp_updateextendedproperty 'Nope', 'x', 'SCHEMA', 'dbo', 'TABLE', 'Orders'"),
     {"cols n,s,p,m", "row 15217,16,sp_updateextendedproperty,Property cannot be updated or deleted. Property 'Nope' "
                      "does not exist for 'dbo.Orders'."}},
    {"dropping a property that is not there is 15217",
     TABLE_PROPERTY CAUGHT("EXEC sp_dropextendedproperty 'MS_Description', 'SCHEMA', 'dbo', 'TABLE', 'Orders', "
                           "'COLUMN', 'note'"),
     {"cols n,s,p,m", "row 15217,16,sp_dropextendedproperty,Property cannot be updated or deleted. Property "
                      "'MS_Description' does not exist for 'dbo.Orders.note'."}},
    {"a table that is not there is 15135",
     CAUGHT("EXEC sp_addextendedproperty 'P', 'x', 'SCHEMA', 'dbo', 'TABLE', 'Nowhere'"),
     {"cols n,s,p,m", "row 15135,16,sp_addextendedproperty,Object is invalid. Extended properties are not permitted on "
                      "'dbo.Nowhere', or the object does not exist."}},
    {"a column that is not there is 15135",
     CAUGHT("EXEC sp_addextendedproperty 'P', 'x', 'SCHEMA', 'dbo', 'TABLE', 'Orders', 'COLUMN', 'nosuch'"),
     {"cols n,s,p,m", "row 15135,16,sp_addextendedproperty,Object is invalid. Extended properties are not permitted on "
                      "'dbo.Orders.nosuch', or the object does not exist."}},
    {"a procedure named as a table is 15135",
     CAUGHT("EXEC sp_addextendedproperty 'P', 'x', 'SCHEMA', 'dbo', 'TABLE', 'uspOrder'"),
     {"cols n,s,p,m", "row 15135,16,sp_addextendedproperty,Object is invalid. Extended properties are not permitted on "
                      "'dbo.uspOrder', or the object does not exist."}},
    {"a name the procedure has no parameter for is 8145",
     CAUGHT("EXEC sp_addextendedproperty @name = 'P', @val = 'x'"),
     {"cols n,s,p,m",
      "row 8145,16,sp_addextendedproperty,@val is not a parameter for procedure sp_addextendedproperty."}},
};

#undef TABLE_PROPERTY
#undef COLUMN_PROPERTY
#undef LIST_COLUMNS
#undef ORDERS_PROPERTIES
#undef CAUGHT

class ExtendedProperties : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Orders (id int CONSTRAINT PK_Orders PRIMARY KEY, note varchar(20), qty int)"));
        run(QStringLiteral("CREATE PROCEDURE uspOrder @id int AS SELECT @id AS id"));
    }
};

} // namespace

TEST_P(ExtendedProperties, KeptAndListedAsTheServerDoes)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, ExtendedProperties, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });

// The properties are kept in the database file: another session reads them.
TEST_F(LocalDbFixture, ExtendedPropertiesAreKeptInTheDatabaseFile)
{
    run(QStringLiteral("CREATE TABLE Kept (a int)\nEXEC sp_addextendedproperty 'MS_Description', 'kept', 'SCHEMA', "
                       "'dbo', 'TABLE', 'Kept', 'COLUMN', 'a'"));
    m_session.reset();
    m_session = openTrusted();
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT objname, value FROM fn_listextendedproperty('MS_Description', "
                                        "'SCHEMA', 'dbo', 'TABLE', 'Kept', 'COLUMN', 'a')"))),
              (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("kept")}}));
}
