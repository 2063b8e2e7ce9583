// Schemas of a database's own: CREATE SCHEMA, DROP SCHEMA, ALTER SCHEMA ... TRANSFER, objects of
// every kind made, used and listed in a schema beside dbo's, and the errors of each.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    // Objects in a schema of their own.
    {"a table of the same name in two schemas keeps its own rows and a one-part name is dbo's",
     "SELECT id, item FROM sales.Orders\nSELECT id, item FROM Orders\nSELECT OBJECT_SCHEMA_NAME(OBJECT_ID("
     "'sales.Orders')) AS s, OBJECT_SCHEMA_NAME(OBJECT_ID('Orders')) AS d, CASE WHEN OBJECT_ID('sales.Orders') = "
     "OBJECT_ID('KovraTest.sales.Orders') AND OBJECT_ID('sales.Orders') <> OBJECT_ID('dbo.Orders') THEN 1 END AS apart",
     {"cols id,item", "row 1,pen", "cols id,item", "row 2,ink", "cols s,d,apart", "row sales,dbo,1"}},
    {"procedures, functions, views, triggers and sequences run by their two-part names",
     "EXEC sales.usp_count\nSELECT sales.fn_twice(21) AS f, (SELECT COUNT(*) FROM sales.vOrders) AS v\n"
     "INSERT INTO sales.Orders VALUES (3, 'cap')\nSELECT NEXT VALUE FOR sales.seq AS s",
     {"cols n", "row 1", "cols f,v", "row 42,1", "msg 0/0: sales.Orders written", "(1 rows)", "cols s", "row 100"}},
    {"a constraint name of another schema is free in dbo, and each table's check names its schema",
     "CREATE TABLE dbo.Other (id int CONSTRAINT PK_Orders PRIMARY KEY)\nINSERT dbo.Other VALUES (1)\n"
     "SELECT SCHEMA_NAME(schema_id) AS s, name FROM sys.objects WHERE name = 'PK_Orders' ORDER BY 1\n"
     "INSERT sales.Orders VALUES (1, 'dup')",
     {"(1 rows)", "cols s,name", "row dbo,PK_Orders", "row sales,PK_Orders",
      "msg 3621/0: The statement has been terminated."},
     2627,
     4,
     "Violation of PRIMARY KEY constraint 'PK_Orders'. Cannot insert duplicate key in object 'sales.Orders'. The "
     "duplicate key value is (1)."},
    {"a table's length check names its schema",
     "INSERT sales.Orders VALUES (5, 'toolong')",
     {"msg 3621/0: The statement has been terminated."},
     2628,
     1,
     "String or binary data would be truncated in table 'KovraTest.sales.Orders', column 'item'. Truncated value: "
     "'toolo'."},
    {"altering and dropping objects of a schema leave dbo's of the same name",
     "ALTER TABLE sales.Orders ADD note int NULL\nDROP VIEW sales.vOrders\nDROP TABLE sales.Orders\n"
     "SELECT id FROM Orders\nSELECT OBJECT_ID('sales.Orders') AS gone",
     {"cols id", "row 2", "cols gone", "row NULL"}},
    // The catalogue.
    {"sys.schemas numbers new schemas from 5 and SCHEMA_ID and SCHEMA_NAME answer them",
     "EXEC ('CREATE SCHEMA hr')\nSELECT name, schema_id, principal_id FROM sys.schemas WHERE schema_id BETWEEN 1 AND "
     "16383 ORDER BY schema_id\nSELECT SCHEMA_ID('hr') AS h, SCHEMA_NAME(5) AS n, SCHEMA_ID('nowhere') AS x",
     {"cols name,schema_id,principal_id", "row dbo,1,1", "row guest,2,2", "row INFORMATION_SCHEMA,3,3", "row sys,4,4",
      "row sales,5,1", "row hr,6,1", "cols h,n,x", "row 6,sales,NULL"}},
    {"sys.objects, sys.tables and the INFORMATION_SCHEMA views give each object its schema",
     "SELECT SCHEMA_NAME(o.schema_id) AS s, o.name, o.type FROM sys.objects o WHERE o.schema_id = SCHEMA_ID('sales') "
     "ORDER BY o.name\nSELECT TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES ORDER BY 1, 2\n"
     "SELECT ROUTINE_SCHEMA, ROUTINE_NAME FROM INFORMATION_SCHEMA.ROUTINES ORDER BY 2\n"
     "SELECT COUNT(*) AS n FROM sys.tables WHERE schema_id = SCHEMA_ID('sales')",
     {"cols s,name,type", "row sales,fn_twice,FN", "row sales,Orders,U ", "row sales,PK_Orders,PK", "row sales,seq,SO",
      "row sales,trOrders,TR", "row sales,usp_count,P ", "row sales,vOrders,V ",
      "cols TABLE_SCHEMA,TABLE_NAME,TABLE_TYPE", "row dbo,Orders,BASE TABLE", "row sales,Orders,BASE TABLE",
      "row sales,vOrders,VIEW", "cols ROUTINE_SCHEMA,ROUTINE_NAME", "row sales,fn_twice", "row sales,usp_count",
      "cols n", "row 1"}},
    {"the idiom of a schema made once by dynamic SQL",
     "IF SCHEMA_ID('hr') IS NULL EXEC ('CREATE SCHEMA hr')\nIF SCHEMA_ID('hr') IS NULL EXEC ('CREATE SCHEMA hr')\n"
     "SELECT COUNT(*) AS n FROM sys.schemas WHERE name = 'hr'",
     {"cols n", "row 1"}},
    {"a schema owned by a user takes that user as its principal",
     "CREATE USER ann WITHOUT LOGIN\nEXEC ('CREATE SCHEMA ledger AUTHORIZATION ann')\nCREATE TABLE ledger.T (a int)\n"
     "SELECT CASE WHEN principal_id = USER_ID('ann') THEN 1 END AS owned FROM sys.schemas WHERE name = 'ledger'\n"
     "SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('ledger.T')) AS s",
     {"cols owned", "row 1", "cols s", "row ledger"}},
    {"the owner of a schema owns its objects: no permission is granted to it",
     "CREATE USER ann WITHOUT LOGIN\nEXEC ('CREATE SCHEMA ledger AUTHORIZATION ann')\nCREATE TABLE ledger.T (a int)\n"
     "GRANT SELECT ON ledger.T TO ann",
     {},
     15150,
     4,
     "Cannot grant, deny, or revoke permissions to sa, dbo, entity owner, information_schema, sys, or yourself."},
    {"a user that owns a schema cannot be dropped",
     "CREATE USER ann WITHOUT LOGIN\nEXEC ('CREATE SCHEMA ledger AUTHORIZATION ann')\nDROP USER ann",
     {},
     15138,
     3,
     "The database principal owns a schema in the database, and cannot be dropped."},
    {"a user is dropped from under dbo's schema of its name, which stays",
     "CREATE USER bob WITHOUT LOGIN\nEXEC ('CREATE SCHEMA bob')\nCREATE TABLE bob.T (a int)\nDROP USER bob\n"
     "SELECT SCHEMA_NAME(schema_id) AS s FROM sys.tables WHERE name = 'T'\n"
     "SELECT COUNT(*) AS n FROM sys.database_principals WHERE name = 'bob'",
     {"cols s", "row bob", "cols n", "row 0"}},
    // CREATE SCHEMA's errors.
    {"CREATE SCHEMA after another statement is 111",
     "SELECT 1 AS one\nCREATE SCHEMA hr",
     {},
     111,
     2,
     "'CREATE SCHEMA' must be the first statement in a query batch."},
    {"a schema that exists is 2714",
     "CREATE SCHEMA sales",
     {},
     2714,
     1,
     "There is already an object named 'sales' in the database."},
    {"a fixed schema exists too",
     "CREATE SCHEMA dbo",
     {},
     2714,
     1,
     "There is already an object named 'dbo' in the database."},
    {"an owner that is not there is 15151",
     "CREATE SCHEMA hr AUTHORIZATION nobody",
     {},
     15151,
     1,
     "Cannot find the user 'nobody', because it does not exist or you do not have permission."},
    {"a table made with the schema is refused by name",
     "CREATE SCHEMA hr CREATE TABLE t (a int)",
     {},
     40517,
     1,
     "Keyword or statement option 'CREATE SCHEMA with CREATE TABLE' is not supported in this version of SQL Server."},
    {"a table in a schema that is not there is 2760",
     "CREATE TABLE nowhere.T (a int)",
     {},
     2760,
     1,
     "The specified schema name \"nowhere\" either does not exist or you do not have permission to use it."},
    // DROP SCHEMA.
    {"an empty schema is dropped and its name is free again",
     "EXEC ('CREATE SCHEMA hr')\nDROP SCHEMA hr\nSELECT SCHEMA_ID('hr') AS gone\nEXEC ('CREATE SCHEMA hr')\n"
     "SELECT COUNT(*) AS n FROM sys.schemas WHERE name = 'hr'",
     {"cols gone", "row NULL", "cols n", "row 1"}},
    {"a schema that holds an object is 3729 naming it",
     "EXEC ('CREATE SCHEMA hr')\nCREATE TABLE hr.Staff (a int)\nDROP SCHEMA hr",
     {},
     3729,
     3,
     "Cannot drop schema 'hr' because it is being referenced by object 'Staff'."},
    {"a schema that is not there is 3701 unless IF EXISTS",
     "DROP SCHEMA IF EXISTS nowhere\nDROP SCHEMA nowhere",
     {},
     3701,
     2,
     "Cannot drop the schema 'nowhere', because it does not exist or you do not have permission."},
    {"a fixed schema is not dropped",
     "DROP SCHEMA guest",
     {},
     40517,
     1,
     "Keyword or statement option 'DROP SCHEMA of a fixed schema' is not supported in this version of SQL Server."},
    // ALTER SCHEMA ... TRANSFER.
    {"a transferred table keeps its id, rows and key",
     "DECLARE @id int = OBJECT_ID('sales.Orders')\nDROP TABLE dbo.Orders\nALTER SCHEMA dbo TRANSFER "
     "OBJECT::sales.Orders\n"
     "SELECT CASE WHEN OBJECT_ID('dbo.Orders') = @id THEN 1 END AS kept, OBJECT_ID('sales.Orders') AS old\n"
     "SELECT id, item FROM Orders\nSELECT SCHEMA_NAME(schema_id) AS s, name FROM sys.objects WHERE parent_object_id = "
     "@id AND type = 'PK'\nINSERT Orders VALUES (9, 'toolong')",
     {"cols kept,old", "row 1,NULL", "cols id,item", "row 1,pen", "cols s,name", "row dbo,PK_Orders",
      "msg 3621/0: The statement has been terminated."},
     2628,
     7,
     "String or binary data would be truncated in table 'KovraTest.dbo.Orders', column 'item'. Truncated value: "
     "'toolo'."},
    {"a transferred object's permissions go",
     "CREATE USER ann WITHOUT LOGIN\nGRANT SELECT ON sales.vOrders TO ann\nEXEC sp_helprotect 'sales.vOrders'\n"
     "ALTER SCHEMA dbo TRANSFER sales.vOrders\nEXEC sp_helprotect 'dbo.vOrders'",
     {"cols Owner,Object,Grantee,Grantor,ProtectType,Action,Column",
      "row sales,vOrders,ann,dbo,Grant,Select,(All+New)"},
     15330,
     5,
     "There are no matching rows on which to report.",
     "sp_helprotect"},
    {"a transferred procedure runs by its new name and keeps its text as written",
     "ALTER SCHEMA dbo TRANSFER sales.usp_count\nEXEC dbo.usp_count\nSELECT definition FROM sys.sql_modules WHERE "
     "object_id = OBJECT_ID('dbo.usp_count')",
     {"cols n", "row 1", "cols definition",
      "row CREATE PROCEDURE sales.usp_count AS SELECT COUNT(*) AS n FROM "
      "sales.Orders"}},
    {"a name the target schema holds is 15530",
     "ALTER SCHEMA dbo TRANSFER sales.Orders",
     {},
     15530,
     1,
     "The object with name \"Orders\" already exists."},
    {"a trigger is not transferred on its own",
     "ALTER SCHEMA dbo TRANSFER sales.trOrders",
     {},
     15347,
     1,
     "Cannot transfer an object that is owned by a parent object."},
    {"a target schema that is not there is 15151",
     "ALTER SCHEMA nowhere TRANSFER sales.Orders",
     {},
     15151,
     1,
     "Cannot find the schema 'nowhere', because it does not exist or you do not have permission."},
    {"an object that is not there is 15151",
     "ALTER SCHEMA dbo TRANSFER sales.Nothing",
     {},
     15151,
     1,
     "Cannot find the object 'sales.Nothing', because it does not exist or you do not have permission."},
};

class Schemas : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE SCHEMA sales"));
        run(QStringLiteral("CREATE TABLE sales.Orders (id int CONSTRAINT PK_Orders PRIMARY KEY, item varchar(5))\n"
                           "CREATE TABLE dbo.Orders (id int, item varchar(5))\n"
                           "INSERT sales.Orders VALUES (1, 'pen')\nINSERT dbo.Orders VALUES (2, 'ink')\n"
                           "CREATE SEQUENCE sales.seq START WITH 100"));
        run(QStringLiteral("CREATE PROCEDURE sales.usp_count AS SELECT COUNT(*) AS n FROM sales.Orders"));
        run(QStringLiteral("CREATE FUNCTION sales.fn_twice(@a int) RETURNS int AS BEGIN RETURN 2 * @a END"));
        run(QStringLiteral("CREATE VIEW sales.vOrders AS SELECT id, item FROM sales.Orders"));
        run(QStringLiteral(
            "CREATE TRIGGER sales.trOrders ON sales.Orders AFTER INSERT AS PRINT 'sales.Orders written'"));
    }
};

} // namespace

TEST_P(Schemas, AsTheServerKeepsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Schemas, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });

namespace {

class SchemaFiles : public LocalDbFixture
{
};

} // namespace

// The schema is kept in the database file: another session sees it and its objects.
TEST_F(SchemaFiles, SchemasOutliveTheSessionThatMadeThem)
{
    run(QStringLiteral("CREATE SCHEMA hr"));
    run(QStringLiteral("CREATE TABLE hr.Staff (id int)\nINSERT hr.Staff VALUES (7)"));
    m_session.reset();
    m_session = openTrusted();
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT SCHEMA_ID('hr'), OBJECT_SCHEMA_NAME(OBJECT_ID('hr.Staff')), "
                                        "(SELECT id FROM hr.Staff)"))),
              (QList<QStringList>{{"5", "hr", "7"}}));
    EXPECT_EQ(fail(QStringLiteral("CREATE SCHEMA hr")).number, 2714);
}
