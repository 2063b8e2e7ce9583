#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kUserTypeCases[] = {
    {"a table variable of a table type takes its columns and defaults",
     "DECLARE @x dbo.IdList\nINSERT INTO @x (Id, Name) VALUES (2, N'b'), (1, N'a')\nSELECT Id, Name, Qty FROM @x ORDER "
     "BY Id",
     {"(2 rows)", "cols Id,Name,Qty", "row 1,a,1", "row 2,b,1"}},
    {"a table type's identity numbers the rows of each of its variables, declared in a list",
     "CREATE TYPE dbo.Lines AS TABLE (n int IDENTITY(10, 5), v varchar(3))\nDECLARE @k int = 1, @a dbo.Lines, @b "
     "Lines\nINSERT @a (v) VALUES ('x'), ('y')\nINSERT @b (v) VALUES ('z')\nSELECT n, v FROM @a UNION ALL SELECT n, v "
     "FROM @b ORDER BY v",
     {"(2 rows)", "(1 rows)", "cols n,v", "row 10,x", "row 15,y", "row 10,z"}},
    {"UPDATE and DELETE change it as any table variable",
     "DECLARE @x dbo.IdList\nINSERT @x VALUES (1, N'a', 2), (2, N'b', 3)\nUPDATE @x SET Qty = Qty * 10 WHERE Id = "
     "2\nDELETE FROM @x WHERE Id = 1\nSELECT Id, Qty FROM @x",
     {"(2 rows)", "(1 rows)", "(1 rows)", "cols Id,Qty", "row 2,30"}},
    {"a procedure reads a table-valued parameter passed by name and by position",
     "DECLARE @x dbo.IdList\nINSERT @x (Id, Qty) VALUES (1, 2), (2, 5)\nEXEC dbo.usp_Sum @ids = @x\nEXEC usp_Sum @x",
     {"(2 rows)", "cols n,total", "row 2,7", "cols n,total", "row 2,7"}},
    {"a table-valued parameter given no argument is an empty table",
     "EXEC dbo.usp_Sum",
     {"cols n,total", "row 0,NULL"}},
    {"sp_executesql passes a table variable to a parameter of its list",
     "DECLARE @x dbo.IdList\nINSERT @x (Id) VALUES (7), (3)\nEXEC sp_executesql N'SELECT MAX(Id) AS m FROM @t', N'@t "
     "dbo.IdList READONLY', @t = @x",
     {"(2 rows)", "cols m", "row 7"}},
    {"a type of a schema CREATE SCHEMA made names its schema in variables, parameters and sys.types",
     "EXEC('CREATE SCHEMA app')\nCREATE TYPE app.Line AS TABLE (Sku varchar(10) NOT NULL, Qty int NOT NULL)\n"
     "EXEC('CREATE PROCEDURE app.AddLines @l app.Line READONLY AS SELECT COUNT(*) AS n, SUM(Qty) AS q FROM @l')\n"
     "DECLARE @l app.Line\nINSERT @l VALUES ('A', 2), ('B', 3)\nEXEC app.AddLines @l\n"
     "SELECT s.name AS s, t.name AS t FROM sys.types t JOIN sys.schemas s ON s.schema_id = t.schema_id WHERE t.name = "
     "'Line'",
     {"(2 rows)", "cols n,q", "row 2,5", "cols s,t", "row app,Line"}},
    {"a procedure passes its table-valued parameter on to another",
     "DECLARE @x dbo.IdList\nINSERT @x (Id, Qty) VALUES (5, 4)\nEXEC usp_Outer @x",
     {"(1 rows)", "cols n,total", "row 1,4"}},
    {"an inline function reads a table-valued parameter",
     "DECLARE @x dbo.IdList\nINSERT @x (Id, Name) VALUES (1, N'a'), (2, NULL)\nSELECT Id, Name FROM dbo.fnNamed(@x)",
     {"(2 rows)", "cols Id,Name", "row 1,a"}},
    {"a multi-statement function reads a table-valued parameter",
     "DECLARE @x dbo.IdList\nINSERT @x (Id) VALUES (3), (1)\nSELECT v FROM dbo.fnDoubled(@x) ORDER BY v",
     {"(2 rows)", "cols v", "row 2", "row 6"}},
    {"a scalar function takes a table-valued parameter in a query and in EXEC",
     "DECLARE @x dbo.IdList, @n int\nINSERT @x (Id, Qty) VALUES (1, 4), (2, 6)\nSELECT dbo.fnTotal(@x) AS t\nEXEC @n = "
     "dbo.fnTotal @x\nSELECT @n AS n",
     {"(2 rows)", "cols t", "row 10", "cols n", "row 10"}},
    {"a number is no argument of a scalar function's table-valued parameter",
     "SELECT dbo.fnTotal(3) AS t",
     {},
     206,
     1,
     "Operand type clash: int is incompatible with IdList"},
    {"a function that inserts into its table-valued parameter",
     "CREATE FUNCTION dbo.fnBad (@ids dbo.IdList READONLY)\nRETURNS @t TABLE (v int)\nAS\nBEGIN\n  INSERT INTO @ids "
     "(Id) VALUES (1)\n  RETURN\nEND",
     {},
     10700,
     5,
     "The table-valued parameter \"@ids\" is READONLY and cannot be modified."},
    {"a number is no argument of a function's table-valued parameter",
     "SELECT * FROM dbo.fnNamed(1)",
     {},
     206,
     1,
     "Operand type clash: int is incompatible with IdList"},
    {"a table variable of another shape is no argument of a table type",
     "DECLARE @t TABLE (Id int)\nEXEC usp_Sum @t",
     {},
     206,
     0,
     "Operand type clash: table is incompatible with IdList",
     "usp_Sum"},
    {"a table variable is no value for a scalar parameter",
     "DECLARE @x dbo.IdList\nEXEC usp_Phone @x",
     {},
     137,
     2,
     "Must declare the scalar variable \"@x\"."},
    {"a dynamic batch cannot change its table-valued parameter",
     "DECLARE @x dbo.IdList\nEXEC sp_executesql N'INSERT INTO @t (Id) VALUES (1)', N'@t dbo.IdList READONLY', @t = @x",
     {},
     10700,
     1,
     "The table-valued parameter \"@t\" is READONLY and cannot be modified."},
    {"an alias type's length cuts a variable's value and a parameter's argument",
     "DECLARE @p dbo.Phone = '0123456789012345678901234'\nSELECT @p AS p, LEN(@p) AS n\nEXEC usp_Phone "
     "'abcdefghijklmnopqrstuvwxyz'",
     {"cols p,n", "row 01234567890123456789,20", "cols p,n", "row abcdefghijklmnopqrst,20"}},
    {"an alias of char pads as char does",
     "DECLARE @c Code = 'ab'\nSELECT '[' + @c + ']' AS c",
     {"cols c", "row [ab ]"}},
    {"a column of an alias type declared NOT NULL refuses NULL unless it says NULL",
     "CREATE TABLE Contacts (id int, phone dbo.Phone, mobile dbo.Phone NULL)\nINSERT Contacts (id, phone) VALUES (1, "
     "'555')\nINSERT Contacts (id, mobile) VALUES (2, '777')",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     515,
     3,
     "Cannot insert the value NULL into column 'phone', table 'KovraTest.dbo.Contacts'; column does not allow nulls. "
     "INSERT fails."},
    {"sys.columns shows an alias column's user type, its system type and its length",
     "CREATE TABLE Contacts (id int, phone dbo.Phone, code Code)\nSELECT TYPE_NAME(user_type_id) AS u, "
     "TYPE_NAME(system_type_id) AS s, max_length, is_nullable FROM sys.columns WHERE object_id = "
     "OBJECT_ID('Contacts') ORDER BY column_id",
     {"cols u,s,max_length,is_nullable", "row int,int,4,1", "row Phone,varchar,20,0", "row Code,char,3,1"}},
    {"a column of an alias type reads as its system type in expressions, views and column properties",
     "CREATE TABLE Contacts (id int, phone dbo.Phone)\nINSERT Contacts VALUES (1, '555')\nEXEC ('CREATE VIEW vContacts "
     "AS SELECT phone FROM Contacts')\nSELECT phone + '-1' AS p, COL_LENGTH('Contacts', 'phone') AS l, "
     "COLUMNPROPERTY(OBJECT_ID('Contacts'), 'phone', 'Precision') AS c FROM Contacts\nSELECT "
     "TYPE_NAME(user_type_id) AS u, max_length FROM sys.columns WHERE object_id = OBJECT_ID('vContacts')",
     {"(1 rows)", "cols p,l,c", "row 555-1,20,20", "cols u,max_length", "row Phone,20"}},
    {"INFORMATION_SCHEMA.COLUMNS names an alias column's type as its domain",
     "CREATE TABLE Contacts (id int, phone dbo.Phone)\nSELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
     "DOMAIN_SCHEMA, DOMAIN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Contacts' ORDER BY "
     "ORDINAL_POSITION",
     {"cols COLUMN_NAME,DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,DOMAIN_SCHEMA,DOMAIN_NAME", "row id,int,NULL,NULL,NULL",
      "row phone,varchar,20,dbo,Phone"}},
    {"sys.types lists the user-defined types after the system ones",
     "SELECT name, system_type_id, user_type_id, schema_id, is_user_defined, is_table_type, max_length, is_nullable "
     "FROM sys.types WHERE is_user_defined = 1 ORDER BY user_type_id",
     {"cols name,system_type_id,user_type_id,schema_id,is_user_defined,is_table_type,max_length,is_nullable",
      "row IdList,243,257,1,1,1,-1,0", "row Phone,167,258,1,1,0,20,0", "row Code,175,259,1,1,0,3,1"}},
    {"sys.table_types, TYPE_ID and TYPE_NAME",
     "SELECT name, user_type_id, is_table_type FROM sys.table_types\nSELECT TYPE_ID('dbo.IdList') AS a, "
     "TYPE_NAME(TYPE_ID('Phone')) AS b, TYPE_ID('int') AS c, TYPE_ID('sys.IdList') AS d, TYPE_ID('Nope') AS e",
     {"cols name,user_type_id,is_table_type", "row IdList,257,1", "cols a,b,c,d,e", "row 257,Phone,56,NULL,NULL"}},
    {"sys.columns shows a table type's columns under its type_table_object_id until the type is dropped",
     "SELECT c.name, c.column_id, TYPE_NAME(c.system_type_id) AS t, c.max_length, c.is_nullable FROM sys.table_types tt "
     "JOIN sys.columns c ON c.object_id = tt.type_table_object_id ORDER BY c.column_id\nCREATE TYPE dbo.Pair AS TABLE "
     "(a int)\nDECLARE @id int = (SELECT type_table_object_id FROM sys.table_types WHERE name = 'Pair')\nDROP TYPE "
     "dbo.Pair\nSELECT COUNT(*) AS n FROM sys.columns WHERE object_id = @id",
     {"cols name,column_id,t,max_length,is_nullable", "row Id,1,int,4,0", "row Name,2,nvarchar,100,1",
      "row Qty,3,int,4,0", "cols n", "row 0"}},
    {"sys.parameters shows a table-valued parameter's type and READONLY",
     "SELECT p.name, TYPE_NAME(p.user_type_id) AS t, p.system_type_id, p.is_readonly FROM sys.parameters p WHERE "
     "p.object_id IN (OBJECT_ID('usp_Sum'), OBJECT_ID('usp_Phone')) ORDER BY p.object_id",
     {"cols name,t,system_type_id,is_readonly", "row @ids,IdList,243,1", "row @p,Phone,167,0"}},
    {"a parameter of a table type without READONLY",
     "CREATE PROCEDURE usp_Bad @ids dbo.IdList AS SELECT 1",
     {},
     352,
     1,
     "The table-valued parameter \"@ids\" must be declared with the READONLY option."},
    {"READONLY on a parameter of no table type",
     "CREATE PROCEDURE usp_Bad @n int READONLY AS SELECT 1",
     {},
     346,
     1,
     "The parameter \"@n\" can not be declared READONLY since it is not a table-valued parameter."},
    {"a procedure that deletes from its table-valued parameter",
     "CREATE PROCEDURE usp_Bad @ids dbo.IdList READONLY AS\nSELECT 1\nDELETE FROM @ids WHERE Id = 1",
     {},
     10700,
     3,
     "The table-valued parameter \"@ids\" is READONLY and cannot be modified."},
    {"a procedure that updates its table-valued parameter by the name FROM gives it",
     "CREATE PROCEDURE usp_Bad @ids dbo.IdList READONLY AS\nUPDATE i SET Qty = 2 FROM @ids AS i",
     {},
     10700,
     2,
     "The table-valued parameter \"@ids\" is READONLY and cannot be modified."},
    {"a type of a schema that has none of that name",
     "DECLARE @p dbo.Phone\nDECLARE @q dbo.Nope",
     {},
     2715,
     2,
     "Column, parameter, or variable #1: Cannot find data type dbo.Nope."},
    {"a column cannot be of a table type",
     "CREATE TABLE Bad (id int, ids dbo.IdList)",
     {},
     350,
     1,
     "The column \"ids\" does not have a valid data type. A column cannot be of a user-defined table type."},
    {"a type name that is taken",
     "CREATE TYPE dbo.Phone FROM int",
     {},
     219,
     1,
     "The type 'dbo.Phone' already exists, or you do not have permission to create it."},
    {"dropping a type a procedure parameter is of",
     "DROP TYPE dbo.IdList",
     {},
     3732,
     1,
     "Cannot drop type 'dbo.IdList' because it is being referenced by object 'usp_Sum'. There may be other objects "
     "that reference this type."},
    {"dropping a type a column is of",
     "CREATE TABLE Contacts (id int, code Code)\nDROP TYPE Code",
     {},
     3732,
     2,
     "Cannot drop type 'Code' because it is being referenced by object 'Contacts'. There may be other objects that "
     "reference this type."},
    {"dropping a type that does not exist, with and without IF EXISTS",
     "DROP TYPE IF EXISTS dbo.Nope\nDROP TYPE dbo.Nope",
     {},
     218,
     2,
     "Could not find the type 'dbo.Nope' because it does not exist or you do not have permission."},
    {"a dropped type is gone and its name free again",
     "CREATE TYPE dbo.Spare FROM int\nDROP TYPE dbo.Spare\nSELECT TYPE_ID('dbo.Spare') AS t\nCREATE TYPE dbo.Spare FROM "
     "bigint\nDECLARE @s Spare = 5000000000\nSELECT @s AS s",
     {"cols t", "row NULL", "cols s", "row 5000000000"}},
    {"sp_addtype makes an alias type as CREATE TYPE does, its NOT NULL kept",
     "EXEC sp_addtype isbn, 'varchar(5)', 'NOT NULL'\nEXEC ('CREATE TABLE Books (i isbn, n int,)')\nEXEC ('INSERT "
     "Books (n) VALUES (1)')",
     {"msg 3621/0: The statement has been terminated."},
     515,
     1,
     "Cannot insert the value NULL into column 'i', table 'KovraTest.dbo.Books'; column does not allow nulls. INSERT "
     "fails."},
    {"sp_droptype drops it; a physical type that is no type is refused",
     "EXEC sp_addtype isbn, 'varchar(5)'\nEXEC ('DECLARE @i isbn = ''123456'' SELECT @i AS i')\nEXEC sp_droptype "
     "'isbn'\nSELECT TYPE_ID('isbn') AS t\nEXEC sp_addtype t2, 'int; DROP TABLE Books'",
     {"cols i", "row 12345", "cols t", "row NULL"},
     40517,
     5,
     "Keyword or statement option 'sp_addtype with these arguments' is not supported in this version of SQL Server."},
    {"a sequential default rises row by row",
     "CREATE TABLE G (id int IDENTITY, g uniqueidentifier NOT NULL ROWGUIDCOL DEFAULT NEWSEQUENTIALID())\nINSERT G "
     "DEFAULT VALUES\nINSERT G DEFAULT VALUES\nINSERT G DEFAULT VALUES\nSELECT id FROM G ORDER BY g DESC",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols id", "row 3", "row 2", "row 1"}},
    {"NEWSEQUENTIALID outside a column's DEFAULT is 302; in parentheses there it runs",
     "CREATE TABLE G (g uniqueidentifier DEFAULT ((NEWSEQUENTIALID())))\nINSERT G DEFAULT VALUES\n"
     "SELECT COUNT(g) AS n FROM G\nSELECT NEWSEQUENTIALID() AS g",
     {"(1 rows)", "cols n", "row 1"},
     302,
     4,
     "The newsequentialid() built-in function can only be used in a DEFAULT expression for a column of type "
     "'uniqueidentifier' in a CREATE TABLE or ALTER TABLE statement. It cannot be combined with other operators to "
     "form a complex scalar expression."},
};

class UserTypes : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TYPE dbo.IdList AS TABLE (Id int NOT NULL PRIMARY KEY, Name nvarchar(50) NULL, Qty "
                           "int NOT NULL DEFAULT 1 CHECK (Qty > 0))"));
        run(QStringLiteral("CREATE TYPE dbo.Phone FROM varchar(20) NOT NULL"));
        run(QStringLiteral("CREATE TYPE Code FROM char(3)"));
        run(QStringLiteral("CREATE PROCEDURE dbo.usp_Sum @ids dbo.IdList READONLY AS SELECT COUNT(*) AS n, SUM(Qty) "
                           "AS total FROM @ids"));
        run(QStringLiteral("CREATE PROCEDURE dbo.usp_Phone @p dbo.Phone AS SELECT @p AS p, LEN(@p) AS n"));
        run(QStringLiteral("CREATE PROCEDURE dbo.usp_Outer @list IdList READONLY AS EXEC dbo.usp_Sum @list"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnNamed (@ids dbo.IdList READONLY)\nRETURNS TABLE\nAS\nRETURN SELECT Id, "
                           "Name FROM @ids WHERE Name IS NOT NULL"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnTotal (@ids dbo.IdList READONLY)\nRETURNS int\nAS\nBEGIN\n  RETURN "
                           "(SELECT SUM(Qty) FROM @ids)\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnDoubled (@ids dbo.IdList READONLY)\nRETURNS @t TABLE (v int)\nAS\n"
                           "BEGIN\n  INSERT INTO @t SELECT Id * 2 FROM @ids\n  RETURN\nEND"));
    }
};

} // namespace

TEST_P(UserTypes, BehaveAsTheServersDo)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, UserTypes, ::testing::ValuesIn(kUserTypeCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(UserTypes, ATableTypesKeyAndCheckHoldInItsVariables)
{
    const ServerMessage key = fail(QStringLiteral("DECLARE @x dbo.IdList\nINSERT @x (Id) VALUES (1), (1)"));
    EXPECT_EQ(key.number, 2627);
    EXPECT_TRUE(key.text.startsWith(QStringLiteral("Violation of PRIMARY KEY constraint"))) << key.text.toStdString();
    const ServerMessage check = fail(QStringLiteral("DECLARE @x dbo.IdList\nINSERT @x (Id, Qty) VALUES (1, 0)"));
    EXPECT_EQ(check.number, 547);
    const ServerMessage null = fail(QStringLiteral("DECLARE @x dbo.IdList\nINSERT @x (Name) VALUES (N'a')"));
    EXPECT_EQ(null.number, 515);
}

TEST_F(UserTypes, AreKeptInTheDatabaseFile)
{
    m_session = openTrusted();
    EXPECT_EQ(texts(rows(QStringLiteral("DECLARE @x IdList\nINSERT @x (Id) VALUES (4)\nEXEC usp_Sum @x"))),
              (QList<QStringList>{{"1", "1"}}));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*) FROM sys.types WHERE is_user_defined = 1"))),
              (QList<QStringList>{{"3"}}));
}

TEST_F(UserTypes, ADatabaseWithoutTableTypesListsNone)
{
    run(QStringLiteral("CREATE DATABASE Plain"));
    auto plain = openTrusted(QStringLiteral("Plain"));
    const BatchResult r = plain->execute(QStringLiteral("SELECT COUNT(*) FROM sys.table_types"));
    ASSERT_FALSE(r.items.isEmpty());
    EXPECT_EQ(texts(r.items.first().rows), (QList<QStringList>{{"0"}}));
}
