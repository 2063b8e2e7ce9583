// ALTER TABLE on the constraints of a table that has rows: CHECK, FOREIGN KEY and DEFAULT added
// with or without checking the rows, constraints turned off and on (NOCHECK / CHECK CONSTRAINT),
// dropped, and what the catalogue views say of them.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const char *const kItemConflict =
    "The ALTER TABLE statement conflicted with the CHECK constraint \"CK_Item_qty\". The conflict occurred in "
    "database \"KovraTest\", table \"dbo.Item\", column 'qty'.";
const char *const kItemInsert =
    "The INSERT statement conflicted with the CHECK constraint \"CK_Item_qty\". The conflict occurred in database "
    "\"KovraTest\", table \"dbo.Item\", column 'qty'.";

const QueryCase kCases[] = {
    {"a default named in ALTER TABLE ADD of a column is a constraint the column cannot be dropped without",
     "ALTER TABLE Emp ADD bonus int CONSTRAINT DF_Emp_bonus DEFAULT 7\nSELECT name, type FROM sys.objects WHERE "
     "parent_object_id = OBJECT_ID('Emp') AND type = 'D'\nALTER TABLE Emp DROP COLUMN bonus",
     {"cols name,type", "row DF_Emp_bonus,D ",
      "msg 4922/16: ALTER TABLE DROP COLUMN bonus failed because one or more objects access this column."},
     5074,
     3,
     "The object 'DF_Emp_bonus' is dependent on column 'bonus'."},
    {"a default named in ALTER TABLE ADD of a column is dropped by its name, then the column",
     "ALTER TABLE Emp ADD bonus int CONSTRAINT DF_Emp_bonus DEFAULT 7\nINSERT INTO Emp (id) VALUES (3)\n"
     "ALTER TABLE Emp DROP CONSTRAINT DF_Emp_bonus\nALTER TABLE Emp DROP COLUMN bonus\nSELECT COUNT(*) AS n FROM "
     "sys.objects WHERE parent_object_id = OBJECT_ID('Emp') AND type = 'D'",
     {"(1 rows)", "cols n", "row 0"}},
    {"ADD CHECK checks the rows and adds nothing when one breaks it",
     "ALTER TABLE Dept ADD CONSTRAINT CK_Dept_budget CHECK (budget >= 0)\nINSERT INTO Dept VALUES (3, -7)\n"
     "SELECT COUNT(*) AS n FROM sysobjects WHERE name = 'CK_Dept_budget'",
     {"(1 rows)", "cols n", "row 0"},
     547,
     1,
     "The ALTER TABLE statement conflicted with the CHECK constraint \"CK_Dept_budget\". The conflict occurred in "
     "database \"KovraTest\", table \"dbo.Dept\", column 'budget'."},
    {"ADD CHECK over rows that keep it checks the new ones",
     "DELETE FROM Dept WHERE id = 2\nALTER TABLE Dept ADD CONSTRAINT CK_Dept_budget CHECK (budget >= 0)\n"
     "INSERT INTO Dept VALUES (3, -7)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     547,
     3,
     "The INSERT statement conflicted with the CHECK constraint \"CK_Dept_budget\". The conflict occurred in database "
     "\"KovraTest\", table \"dbo.Dept\", column 'budget'."},
    {"a CHECK calling a function of the new values alone checks each new row",
     "EXEC ('CREATE FUNCTION dbo.NotNegative (@v int) RETURNS bit AS BEGIN RETURN CASE WHEN @v >= 0 THEN 1 ELSE 0 END "
     "END')\nDELETE FROM Dept WHERE id = 2\nALTER TABLE Dept ADD CONSTRAINT CK_Dept_sign CHECK "
     "(dbo.NotNegative(budget) = 1)\nINSERT INTO Dept VALUES (3, -7)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     547,
     4,
     "The INSERT statement conflicted with the CHECK constraint \"CK_Dept_sign\". The conflict occurred in database "
     "\"KovraTest\", table \"dbo.Dept\", column 'budget'."},
    {"a CHECK calling a function that reads another table checks against it, a column named like this table aside",
     "EXEC ('CREATE FUNCTION dbo.Staff (@d int) RETURNS int AS BEGIN RETURN (SELECT COUNT(*) FROM dbo.Emp WHERE dept "
     "= @d) END')\nALTER TABLE Dept ADD CONSTRAINT CK_Dept_staff CHECK (dbo.Staff(id) < 2)\nINSERT INTO Emp VALUES "
     "(3, 3, 30)\nINSERT INTO Dept VALUES (3, 0)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     547,
     4,
     "The INSERT statement conflicted with the CHECK constraint \"CK_Dept_staff\". The conflict occurred in database "
     "\"KovraTest\", table \"dbo.Dept\", column 'id'."},
    {"a CHECK calling a function that reads the table itself is refused",
     "EXEC ('CREATE FUNCTION dbo.DeptRows (@id int) RETURNS int AS BEGIN RETURN (SELECT COUNT(*) FROM dbo.Dept WHERE "
     "id = @id) END')\nALTER TABLE Dept ADD CONSTRAINT CK_Dept_once CHECK (dbo.DeptRows(id) = 1)",
     {},
     40517,
     2,
     "Keyword or statement option 'a CHECK constraint whose function reads the constraint's own table' is not "
     "supported in this version of SQL Server."},
    {"WITH NOCHECK ADD keeps the rows that break it and is not trusted",
     "ALTER TABLE Dept WITH NOCHECK ADD CONSTRAINT CK_Dept_budget CHECK (budget >= 0)\nINSERT INTO Dept VALUES (3, 1)"
     "\nSELECT name, is_disabled, is_not_trusted, definition, parent_column_id FROM sys.check_constraints "
     "ORDER BY name\n"
     "SELECT COUNT(*) AS n FROM Dept WHERE budget < 0",
     {"(1 rows)", "cols name,is_disabled,is_not_trusted,definition,parent_column_id",
      "row CK_Dept_budget,0,1,([budget]>=(0)),2", "row CK_Item_qty,0,0,([qty]>(0)),2", "cols n", "row 1"}},
    {"ADD FOREIGN KEY checks the rows",
     "ALTER TABLE Emp ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept (id)",
     {},
     547,
     1,
     "The ALTER TABLE statement conflicted with the FOREIGN KEY constraint \"FK_Emp_Dept\". The conflict occurred in "
     "database \"KovraTest\", table \"dbo.Dept\", column 'id'."},
    {"a foreign key added WITH NOCHECK acts on later changes",
     "ALTER TABLE Emp WITH NOCHECK ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept ON DELETE CASCADE\n"
     "DELETE FROM Dept WHERE id = 1\nSELECT id FROM Emp\nSELECT name, OBJECT_NAME(referenced_object_id) AS ref, "
     "is_disabled, is_not_trusted, delete_referential_action_desc, update_referential_action_desc FROM "
     "sys.foreign_keys",
     {"(1 rows)", "cols id", "row 2", "cols name,ref,is_disabled,is_not_trusted,delete_referential_action_desc,"
      "update_referential_action_desc", "row FK_Emp_Dept,Dept,0,1,CASCADE,NO_ACTION"}},
    {"a foreign key added over rows that keep it refuses a missing key",
     "DELETE FROM Emp WHERE id = 2\nALTER TABLE Emp ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept\n"
     "INSERT INTO Emp VALUES (5, 9, 1)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     547,
     3,
     "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_Emp_Dept\". The conflict occurred in "
     "database \"KovraTest\", table \"dbo.Dept\", column 'id'."},
    {"NOCHECK CONSTRAINT lets rows in and CHECK CONSTRAINT checks only new ones",
     "ALTER TABLE Item NOCHECK CONSTRAINT CK_Item_qty\nINSERT INTO Item VALUES (1, -1)\n"
     "SELECT is_disabled, is_not_trusted FROM sys.check_constraints\nALTER TABLE Item CHECK CONSTRAINT CK_Item_qty\n"
     "SELECT is_disabled, is_not_trusted FROM sys.check_constraints\nINSERT INTO Item VALUES (2, -2)",
     {"(1 rows)", "cols is_disabled,is_not_trusted", "row 1,1", "cols is_disabled,is_not_trusted", "row 0,1",
      "msg 3621/0: The statement has been terminated."},
     547,
     6,
     kItemInsert},
    {"WITH CHECK CHECK CONSTRAINT checks the rows",
     "ALTER TABLE Item NOCHECK CONSTRAINT ALL\nINSERT INTO Item VALUES (1, -1)\n"
     "ALTER TABLE Item WITH CHECK CHECK CONSTRAINT ALL",
     {"(1 rows)"},
     547,
     3,
     kItemConflict},
    {"WITH CHECK CHECK CONSTRAINT makes the constraint trusted again",
     "ALTER TABLE Item NOCHECK CONSTRAINT CK_Item_qty\nALTER TABLE Item WITH CHECK CHECK CONSTRAINT CK_Item_qty\n"
     "SELECT is_disabled, is_not_trusted FROM sys.check_constraints",
     {"cols is_disabled,is_not_trusted", "row 0,0"}},
    {"OBJECTPROPERTY tells whether a constraint is turned off or not trusted",
     "ALTER TABLE Emp WITH NOCHECK ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept\n"
     "ALTER TABLE Item NOCHECK CONSTRAINT CK_Item_qty\nSELECT OBJECTPROPERTY(OBJECT_ID('FK_Emp_Dept'), "
     "'CnstIsNotTrusted') AS fk_nt, OBJECTPROPERTY(OBJECT_ID('FK_Emp_Dept'), 'CnstIsDisabled') AS fk_d, "
     "OBJECTPROPERTY(OBJECT_ID('CK_Item_qty'), 'CnstIsNotTrusted') AS ck_nt, OBJECTPROPERTY(OBJECT_ID('CK_Item_qty'), "
     "'CnstIsDisabled') AS ck_d\nALTER TABLE Item WITH CHECK CHECK CONSTRAINT CK_Item_qty\n"
     "SELECT OBJECTPROPERTY(OBJECT_ID('CK_Item_qty'), 'CnstIsNotTrusted') AS ck_nt, "
     "OBJECTPROPERTY(OBJECT_ID('CK_Item_qty'), 'CnstIsDisabled') AS ck_d",
     {"cols fk_nt,fk_d,ck_nt,ck_d", "row 1,0,1,1", "cols ck_nt,ck_d", "row 0,0"}},
    {"OBJECTPROPERTY tells a foreign key's cascading actions",
     "ALTER TABLE Emp WITH NOCHECK ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept ON DELETE CASCADE\n"
     "SELECT OBJECTPROPERTY(OBJECT_ID('FK_Emp_Dept'), 'CnstIsDeleteCascade') AS del, "
     "OBJECTPROPERTYEX(OBJECT_ID('FK_Emp_Dept'), 'CnstIsUpdateCascade') AS upd",
     {"cols del,upd", "row 1,0"}},
    {"a ROLLBACK undoes NOCHECK CONSTRAINT",
     "BEGIN TRAN\nALTER TABLE Item NOCHECK CONSTRAINT CK_Item_qty\nROLLBACK\nINSERT INTO Item VALUES (1, -1)",
     {"msg 3621/0: The statement has been terminated."},
     547,
     4,
     kItemInsert},
    {"DEFAULT ... FOR a column fills it where an INSERT leaves it out",
     "ALTER TABLE Emp ADD CONSTRAINT DF_Emp_pay DEFAULT 5 FOR pay\nINSERT INTO Emp (id, dept) VALUES (3, 1)\n"
     "SELECT pay FROM Emp WHERE id = 3\nSELECT xtype FROM sysobjects WHERE name = 'DF_Emp_pay'",
     {"(1 rows)", "cols pay", "row 5", "cols xtype", "row D "}},
    {"a column takes one DEFAULT",
     "ALTER TABLE Emp ADD DEFAULT 5 FOR pay\nALTER TABLE Emp ADD CONSTRAINT DF_two DEFAULT 6 FOR pay",
     {"msg 1750/16: Could not create constraint or index. See previous errors."},
     1781,
     2,
     "Column already has a DEFAULT bound to it."},
    {"a DEFAULT for a column the table does not have",
     "ALTER TABLE Emp ADD CONSTRAINT DF_x DEFAULT 5 FOR nothing",
     {"msg 1750/16: Could not create constraint or index. See previous errors."},
     1752,
     1,
     "Column 'nothing' in table 'Emp' is invalid for creating a default constraint."},
    {"DROP CONSTRAINT of a check, a foreign key and a default",
     "ALTER TABLE Emp WITH NOCHECK ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept\n"
     "ALTER TABLE Emp ADD CONSTRAINT DF_Emp_pay DEFAULT 5 FOR pay\n"
     "ALTER TABLE Emp DROP CONSTRAINT FK_Emp_Dept, DF_Emp_pay\nALTER TABLE Item DROP CONSTRAINT CK_Item_qty\n"
     "INSERT INTO Emp (id, dept) VALUES (7, 99)\nINSERT INTO Item VALUES (1, -1)\nSELECT pay FROM Emp WHERE id = 7\n"
     "SELECT COUNT(*) AS n FROM sysobjects WHERE xtype IN ('C', 'F', 'D')",
     {"(1 rows)", "(1 rows)", "cols pay", "row NULL", "cols n", "row 0"}},
    {"a DEFAULT named in CREATE TABLE is a constraint DROP CONSTRAINT finds",
     "CREATE TABLE Note (id int, kind int CONSTRAINT DF_Note_kind DEFAULT 3, tag varchar(5) CONSTRAINT DF_Note_tag "
     "DEFAULT 'x' NOT NULL)\n"
     "INSERT INTO Note (id) VALUES (1)\nSELECT xtype FROM sysobjects WHERE name = 'DF_Note_kind'\n"
     "ALTER TABLE Note DROP CONSTRAINT DF_Note_kind\nINSERT INTO Note (id) VALUES (2)\n"
     "SELECT id, kind, tag FROM Note ORDER BY id\nSELECT COUNT(*) AS n FROM sysobjects WHERE name LIKE 'DF_Note%'",
     {"(1 rows)", "cols xtype", "row D ", "(1 rows)", "cols id,kind,tag", "row 1,3,x", "row 2,NULL,x", "cols n",
      "row 1"}},
    {"DROP CONSTRAINT of a key lets its values repeat",
     "ALTER TABLE Dept DROP CONSTRAINT PK_Dept\nINSERT INTO Dept VALUES (1, 1)\nSELECT COUNT(*) AS n FROM Dept",
     {"(1 rows)", "cols n", "row 3"}},
    {"a key a foreign key references cannot be dropped",
     "ALTER TABLE Emp WITH NOCHECK ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept\n"
     "ALTER TABLE Dept DROP CONSTRAINT PK_Dept",
     {"msg 3727/16: Could not drop constraint. See previous errors."},
     3725,
     2,
     "The constraint 'PK_Dept' is being referenced by table 'Emp', foreign key constraint 'FK_Emp_Dept'."},
    {"DROP CONSTRAINT of a name that is none", "ALTER TABLE Dept DROP CONSTRAINT Nothing",
     {"msg 3727/16: Could not drop constraint. See previous errors."}, 3728, 1,
     "'Nothing' is not a constraint."},
    {"CATCH sees the 3727 that follows a constraint that cannot be dropped",
     "BEGIN TRY\n  ALTER TABLE Dept DROP CONSTRAINT Nothing\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_STATE() AS s\nEND CATCH",
     {"cols n,s", "row 3727,0"}},
    {"DROP CONSTRAINT IF EXISTS of a name that is none", "ALTER TABLE Dept DROP CONSTRAINT IF EXISTS Nothing", {}},
    {"ADD of a nullable column with a DEFAULT leaves the rows there NULL and gives new ones the default",
     "ALTER TABLE Dept ADD code int NULL DEFAULT 7\nINSERT INTO Dept (id, budget) VALUES (3, 0)\n"
     "SELECT id, code FROM Dept ORDER BY id",
     {"(1 rows)", "cols id,code", "row 1,NULL", "row 2,NULL", "row 3,7"}},
    {"ADD of a nullable column with a DEFAULT WITH VALUES gives the rows there the default",
     "ALTER TABLE Dept ADD code int NULL CONSTRAINT DF_Dept_code DEFAULT 7 WITH VALUES\n"
     "SELECT id, code FROM Dept ORDER BY id",
     {"cols id,code", "row 1,7", "row 2,7"}},
    {"ADD of a NOT NULL column with a DEFAULT gives the rows there the default",
     "ALTER TABLE Dept ADD code varchar(3) NOT NULL DEFAULT 'x'\nSELECT id, code FROM Dept ORDER BY id",
     {"cols id,code", "row 1,x", "row 2,x"}},
    {"a DEFAULT that is an expression is computed for each row an INSERT leaves it out of",
     "CREATE TABLE D (id int, g uniqueidentifier DEFAULT NEWID(), n int DEFAULT (1 + 2), s varchar(9) DEFAULT "
     "(UPPER('ab') + 'c'), d date DEFAULT (CONVERT(date, DATEADD(day, 1, '20240105'))), m decimal(6,2) DEFAULT "
     "(10.0 / 4), t datetime DEFAULT DATEADD(year, -1, GETDATE()))\nDECLARE @v TABLE (a int, b int DEFAULT (ABS(-4)))\n"
     "INSERT D (id) VALUES (1), (2)\nINSERT @v (a) VALUES (1)\n"
     "SELECT COUNT(DISTINCT g) AS ids, MIN(n) AS n, MIN(s) AS s, MIN(d) AS d, MIN(m) AS m, "
     "MIN(CASE WHEN t < GETDATE() THEN 1 ELSE 0 END) AS t, (SELECT b FROM @v) AS b FROM D",
     {"(2 rows)", "(1 rows)", "cols ids,n,s,d,m,t,b", "row 2,3,ABc,2024-01-06,2.50,1,4"}},
    {"ADD of a nullable column whose DEFAULT is an expression, WITH VALUES and without, and DEFAULT ... FOR",
     "ALTER TABLE Dept ADD code int NULL DEFAULT (2 * 3) WITH VALUES\nALTER TABLE Dept ADD tag char(2) NULL DEFAULT "
     "(LEFT('xyz', 2))\nALTER TABLE Dept ADD CONSTRAINT DF_Dept_budget DEFAULT (ABS(-9)) FOR budget\n"
     "INSERT INTO Dept (id) VALUES (3)\nSELECT id, budget, code, tag FROM Dept ORDER BY id",
     {"(1 rows)", "cols id,budget,code,tag", "row 1,100,6,NULL", "row 2,-5,6,NULL", "row 3,9,6,xy"}},
    {"a DEFAULT of NEXT VALUE FOR numbers the rows from the sequence",
     "CREATE SEQUENCE dbo.S START WITH 10 INCREMENT BY 5\nCREATE TABLE Q (id int DEFAULT (NEXT VALUE FOR dbo.S), v int)\n"
     "INSERT Q (v) VALUES (1), (2)\nSELECT id, v FROM Q ORDER BY v",
     {"(2 rows)", "cols id,v", "row 10,1", "row 15,2"}},
    {"two DEFAULTs of one sequence give a row one value, a column given a value taking none",
     "CREATE SEQUENCE dbo.S START WITH 1\nCREATE TABLE Q (a int DEFAULT NEXT VALUE FOR dbo.S, b int DEFAULT (NEXT "
     "VALUE FOR dbo.S * 10), v int)\nINSERT Q (v) VALUES (1), (2)\nINSERT Q (a, v) VALUES (100, 3)\nINSERT Q (v) "
     "VALUES (4)\nSELECT a, b, v FROM Q ORDER BY v",
     {"(2 rows)", "(1 rows)", "(1 rows)", "cols a,b,v", "row 1,10,1", "row 2,20,2", "row 100,30,3", "row 4,40,4"}},
    {"NEXT VALUE FOR as a DEFAULT without parentheses and added with DEFAULT ... FOR, shown by its two-part name",
     "CREATE SEQUENCE S START WITH 1\nCREATE TABLE Q (id int DEFAULT NEXT VALUE FOR S, v int)\n"
     "CREATE TABLE R (id bigint NOT NULL, v int)\nALTER TABLE R ADD CONSTRAINT DF_R_id DEFAULT NEXT VALUE FOR dbo.S FOR id\n"
     "INSERT Q (v) VALUES (1)\nINSERT R (v) VALUES (2)\nSELECT id, v FROM Q UNION ALL SELECT id, v FROM R ORDER BY v\n"
     "SELECT d.definition FROM sys.default_constraints d WHERE d.name = 'DF_R_id'",
     {"(1 rows)", "(1 rows)", "cols id,v", "row 1,1", "row 2,2", "cols definition", "row (NEXT VALUE FOR [dbo].[S])"}},
    {"a DEFAULT that names a column is 128", "CREATE TABLE B (a int, b int DEFAULT (a + 1))", {}, 128, 1,
     "The name \"a\" is not permitted in this context. Valid expressions are constants, constant expressions, and "
     "(in some contexts) variables. Column names are not permitted."},
    {"a DEFAULT with a subquery is 1046", "CREATE TABLE B (a int DEFAULT ((SELECT 1)))", {}, 1046, 1,
     "Subqueries are not allowed in this context. Only scalar expressions are allowed."},
    {"ALTER COLUMN converts the rows to the column's new type, length, scale and nullability",
     "CREATE TABLE A (id int, s varchar(10), n varchar(10), d decimal(6,3))\n"
     "INSERT A VALUES (1, 'abc', '12', 1.234), (2, NULL, '7', 2.55)\nALTER TABLE A ALTER COLUMN s varchar(50)\n"
     "ALTER TABLE A ALTER COLUMN n int NOT NULL\nALTER TABLE A ALTER COLUMN d decimal(6,1)\n"
     "INSERT A VALUES (3, REPLICATE('x', 40), 1, 1)\nSELECT id, LEN(s) AS s, n + 1 AS n, d FROM A ORDER BY id\n"
     "SELECT name, TYPE_NAME(system_type_id) AS t, max_length, scale, is_nullable FROM sys.columns WHERE "
     "object_id = OBJECT_ID('A') AND name <> 'id' ORDER BY column_id",
     {"(2 rows)", "(1 rows)", "cols id,s,n,d", "row 1,3,13,1.2", "row 2,NULL,8,2.6", "row 3,40,2,1.0",
      "cols name,t,max_length,scale,is_nullable", "row s,varchar,50,0,1", "row n,int,4,0,0", "row d,decimal,5,1,1"}},
    {"ALTER COLUMN refuses rows its new type cannot hold and keeps the column as it was",
     "CREATE TABLE A (s varchar(10))\nINSERT A VALUES ('abc'), (NULL)\n"
     "BEGIN TRY ALTER TABLE A ALTER COLUMN s varchar(2) END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS n END CATCH\n"
     "BEGIN TRY ALTER TABLE A ALTER COLUMN s int END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS n END CATCH\n"
     "BEGIN TRY ALTER TABLE A ALTER COLUMN s varchar(10) NOT NULL END TRY BEGIN CATCH SELECT ERROR_MESSAGE() AS m "
     "END CATCH\nSELECT max_length, is_nullable FROM sys.columns WHERE object_id = OBJECT_ID('A')\n"
     "INSERT A VALUES ('abcdefghij')",
     {"(2 rows)", "cols n", "row 2628", "cols n", "row 245", "cols m",
      "row Cannot insert the value NULL into column 's', table 'KovraTest.dbo.A'; column does not allow nulls. "
      "UPDATE fails.",
      "cols max_length,is_nullable", "row 10,1", "(1 rows)"}},
    {"ALTER COLUMN that meets a NULL or a longer text ends with the statement terminated, the batch going on",
     "CREATE TABLE A (s varchar(10))\nINSERT A VALUES ('abc'), (NULL)\nALTER TABLE A ALTER COLUMN s varchar(10) NOT "
     "NULL\nALTER TABLE A ALTER COLUMN s varchar(2) NULL\nSELECT max_length, is_nullable FROM sys.columns WHERE "
     "object_id = OBJECT_ID('A')",
     {"(2 rows)", "msg 3621/0: The statement has been terminated.",
      "msg 2628/16: String or binary data would be truncated in table 'KovraTest.dbo.A', column 's'. Truncated "
      "value: 'ab'.",
      "msg 3621/0: The statement has been terminated.", "cols max_length,is_nullable", "row 10,1"},
     515, 3,
     "Cannot insert the value NULL into column 's', table 'KovraTest.dbo.A'; column does not allow nulls. UPDATE "
     "fails."},
    {"ALTER COLUMN of a column a key reads", "ALTER TABLE Dept ALTER COLUMN id bigint NOT NULL",
     {"msg 4922/16: ALTER TABLE ALTER COLUMN id failed because one or more objects access this column."}, 5074, 1,
     "The object 'PK_Dept' is dependent on column 'id'."},
    {"a CHECK over two columns holds back the columns it reads, not the table's others",
     "ALTER TABLE Emp ADD CONSTRAINT CK_Emp_pay CHECK (pay >= dept)\nALTER TABLE Emp ADD note int NULL\n"
     "ALTER TABLE Emp DROP COLUMN note\nSELECT COUNT(*) AS n FROM sys.columns WHERE object_id = OBJECT_ID('Emp')\n"
     "ALTER TABLE Emp DROP COLUMN dept",
     {"cols n", "row 3", "msg 4922/16: ALTER TABLE DROP COLUMN dept failed because one or more objects access this column."},
     5074, 5, "The object 'CK_Emp_pay' is dependent on column 'dept'."},
    {"ALTER COLUMN of a column the table does not have", "ALTER TABLE Dept ALTER COLUMN nothing int", {}, 4924, 1,
     "ALTER TABLE ALTER COLUMN failed because column 'nothing' does not exist in table 'Dept'."},
    {"NOCHECK CONSTRAINT of a name that is none, then 4916", "ALTER TABLE Dept NOCHECK CONSTRAINT Nothing",
     {"msg 4916/16: Could not enable or disable the constraint. See previous errors."}, 4917, 1,
     "Constraint 'Nothing' does not exist."},
    {"NOCHECK CONSTRAINT of a key",
     "ALTER TABLE Dept NOCHECK CONSTRAINT PK_Dept",
     {},
     11415,
     1,
     "Object 'PK_Dept' cannot be disabled or enabled. This action applies only to foreign key and check "
     "constraints."},
    {"ALTER COLUMN may widen a column with a default, which stays",
     "ALTER TABLE Emp ADD note varchar(10) NULL CONSTRAINT DF_Emp_note DEFAULT 'x'\n"
     "ALTER TABLE Emp ALTER COLUMN note varchar(40) NULL\nINSERT INTO Emp (id) VALUES (3)\n"
     "SELECT e.note, c.max_length, d.name FROM Emp e CROSS JOIN sys.columns c JOIN sys.default_constraints d ON "
     "d.parent_object_id = c.object_id AND d.parent_column_id = c.column_id WHERE e.id = 3 AND c.object_id = "
     "OBJECT_ID('Emp')",
     {"(1 rows)", "cols note,max_length,name", "row x,40,DF_Emp_note"}},
    {"ALTER COLUMN may not change the type of a column with a default",
     "ALTER TABLE Emp ADD CONSTRAINT DF_Emp_pay DEFAULT 0 FOR pay\nALTER TABLE Emp ALTER COLUMN pay bigint",
     {"msg 4922/16: ALTER TABLE ALTER COLUMN pay failed because one or more objects access this column."},
     5074,
     2,
     "The object 'DF_Emp_pay' is dependent on column 'pay'."},
    {"ADD of a NOT NULL column without a DEFAULT to an empty table makes it NOT NULL",
     "CREATE TABLE E (id int)\nALTER TABLE E ADD req int NOT NULL\nINSERT INTO E (id, req) VALUES (1, 2)\n"
     "INSERT INTO E (id) VALUES (3)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     515,
     4,
     "Cannot insert the value NULL into column 'req', table 'KovraTest.dbo.E'; column does not allow nulls. INSERT "
     "fails."},
    {"ADD of a NOT NULL column without a DEFAULT to a table with rows is 4901",
     "ALTER TABLE Emp ADD req int NOT NULL",
     {},
     4901,
     1,
     "ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, or "
     "the column being added is an identity or timestamp column, or alternatively if none of the previous conditions "
     "are satisfied the table must be empty to allow addition of this column. Column 'req' cannot be added to "
     "non-empty table 'Emp' because it does not satisfy these conditions."},
    {"a primary key on a nullable column is 8111, then 1750",
     "CREATE TABLE P (a int NULL)\nALTER TABLE P ADD CONSTRAINT PK_P PRIMARY KEY (a)",
     {"msg 1750/16: Could not create constraint or index. See previous errors."},
     8111,
     2,
     "Cannot define PRIMARY KEY constraint on nullable column in table 'P'."},
    {"a unique constraint over duplicate rows is 1505, then 1750",
     "INSERT INTO Emp VALUES (3, 1, 10)\nALTER TABLE Emp ADD CONSTRAINT UQ_Emp_dept UNIQUE (dept)",
     {"(1 rows)", "msg 1750/16: Could not create constraint or index. See previous errors."},
     1505,
     2,
     "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name 'dbo.Emp' "
     "and the index name 'UQ_Emp_dept'. The duplicate key value is (1)."},
    {"a column added with its own FOREIGN KEY refuses a new row whose value has no parent",
     "ALTER TABLE Emp ADD home int NULL CONSTRAINT FK_Emp_home REFERENCES Dept (id)\nINSERT INTO Emp VALUES (3, 1, 5, 9)",
     {"msg 3621/0: The statement has been terminated."},
     547,
     2,
     "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_Emp_home\". The conflict occurred in "
     "database \"KovraTest\", table \"dbo.Dept\", column 'id'."},
    {"a column added with a DEFAULT and a CHECK the default breaks is not added",
     "ALTER TABLE Emp ADD grade int NOT NULL CONSTRAINT DF_Emp_grade DEFAULT 0 CONSTRAINT CK_Emp_grade CHECK (grade > 0)"
     "\nSELECT COL_LENGTH('Emp', 'grade') AS len",
     {"cols len", "row NULL"},
     547,
     1,
     "The ALTER TABLE statement conflicted with the CHECK constraint \"CK_Emp_grade\". The conflict occurred in "
     "database \"KovraTest\", table \"dbo.Emp\", column 'grade'."},
    {"a UNIQUE column added last in its statement finds the rows' NULLs duplicates",
     "ALTER TABLE Emp ADD code char(2) NULL CONSTRAINT UQ_Emp_code UNIQUE",
     {"msg 1750/16: Could not create constraint or index. See previous errors."},
     1505,
     1,
     "The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name 'dbo.Emp' "
     "and the index name 'UQ_Emp_code'. The duplicate key value is (<NULL>)."},
    {"a CHECK declared with an added column that reads another column is 8141",
     "ALTER TABLE Emp ADD bonus int NULL CONSTRAINT CK_Emp_bonus CHECK (bonus < pay)",
     {},
     8141,
     1,
     "Column CHECK constraint for column 'bonus' references another column, table 'Emp'."},
    {"ALTER COLUMN of a key column another table's foreign key references names the key, then the foreign key",
     "ALTER TABLE Emp WITH NOCHECK ADD CONSTRAINT FK_Emp_Dept FOREIGN KEY (dept) REFERENCES Dept (id)\n"
     "ALTER TABLE Dept ALTER COLUMN id bigint NOT NULL",
     {"msg 5074/16: The object 'FK_Emp_Dept' is dependent on column 'id'.",
      "msg 4922/16: ALTER TABLE ALTER COLUMN id failed because one or more objects access this column."},
     5074,
     2,
     "The object 'PK_Dept' is dependent on column 'id'."},
    {"a column added under a name the table has, in any case, is 2705",
     "ALTER TABLE Emp ADD extra int NULL, Pay int NULL",
     {},
     2705,
     1,
     "Column names in each table must be unique. Column name 'Pay' in table 'Emp' is specified more than once."},
    {"a default whose name is taken is 2714, then 1750",
     "ALTER TABLE Emp ADD CONSTRAINT DF_Emp_pay DEFAULT 0 FOR pay\nALTER TABLE Emp ADD CONSTRAINT DF_Emp_pay DEFAULT 0 "
     "FOR dept",
     {"msg 1750/16: Could not create constraint or index. See previous errors."},
     2714,
     2,
     "There is already an object named 'DF_Emp_pay' in the database."},
    {"DROP goes through a list of a constraint, then columns after COLUMN",
     "ALTER TABLE Emp ADD bonus int CONSTRAINT DF_Emp_bonus DEFAULT 7, note int\n"
     "ALTER TABLE Emp DROP CONSTRAINT DF_Emp_bonus, COLUMN bonus, note\n"
     "SELECT name FROM sys.columns WHERE object_id = OBJECT_ID('Emp') ORDER BY column_id",
     {"cols name", "row id", "row dept", "row pay"}},
    {"DROP COLUMN IF EXISTS passes over a column that is not there and drops the one that is",
     "ALTER TABLE Emp DROP COLUMN IF EXISTS nope, pay\n"
     "SELECT name FROM sys.columns WHERE object_id = OBJECT_ID('Emp') ORDER BY column_id",
     {"cols name", "row id", "row dept"}},
    {"a table's only column cannot be dropped",
     "CREATE TABLE One (x int)\nALTER TABLE One DROP COLUMN x",
     {},
     4923,
     2,
     "ALTER TABLE DROP COLUMN failed because 'x' is the only data column in table 'One'. A table must have at "
     "least one data column."},
    {"a column a schema-bound view reads cannot be altered",
     "EXEC ('CREATE VIEW dbo.vPay WITH SCHEMABINDING AS SELECT id, pay FROM dbo.Emp')\n"
     "ALTER TABLE Emp ALTER COLUMN pay bigint",
     {"msg 4922/16: ALTER TABLE ALTER COLUMN pay failed because one or more objects access this column."},
     5074,
     2,
     "The object 'vPay' is dependent on column 'pay'."},
    {"a column a schema-bound view reads cannot be dropped; one it does not read can",
     "EXEC ('CREATE VIEW dbo.vPay WITH SCHEMABINDING AS SELECT id, pay FROM dbo.Emp')\n"
     "ALTER TABLE Emp DROP COLUMN dept\nALTER TABLE Emp DROP COLUMN pay",
     {"msg 4922/16: ALTER TABLE DROP COLUMN pay failed because one or more objects access this column."},
     5074,
     3,
     "The object 'vPay' is dependent on column 'pay'."},
    {"a refused DROP TABLE and DROP COLUMN end only their statements, the batch going on",
     "EXEC ('CREATE VIEW dbo.vPay WITH SCHEMABINDING AS SELECT id, pay FROM dbo.Emp')\n"
     "DROP TABLE dbo.Emp\nALTER TABLE Emp DROP COLUMN pay\nSELECT COUNT(*) AS n FROM sys.columns WHERE object_id = "
     "OBJECT_ID('Emp')",
     {"msg 5074/16: The object 'vPay' is dependent on column 'pay'.",
      "msg 4922/16: ALTER TABLE DROP COLUMN pay failed because one or more objects access this column.", "cols n",
      "row 3"},
     3729,
     2,
     "Cannot DROP TABLE 'dbo.Emp' because it is being referenced by object 'vPay'."},
    {"a column a schema-bound view reads cannot be renamed",
     "EXEC ('CREATE VIEW dbo.vPay WITH SCHEMABINDING AS SELECT id, pay FROM dbo.Emp')\n"
     "EXEC sp_rename 'dbo.Emp.pay', 'wage', 'COLUMN'",
     {},
     15336,
     2,
     "Object 'dbo.Emp.pay' cannot be renamed because the object participates in enforced dependencies.",
     "sp_rename"},
    {"a table a schema-bound view reads cannot be renamed",
     "EXEC ('CREATE VIEW dbo.vPay WITH SCHEMABINDING AS SELECT id, pay FROM dbo.Emp')\n"
     "EXEC sp_rename 'dbo.Emp', 'Staff'",
     {},
     15336,
     2,
     "Object 'dbo.Emp' cannot be renamed because the object participates in enforced dependencies.",
     "sp_rename"},
};

class AlterConstraints : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Dept (id int CONSTRAINT PK_Dept PRIMARY KEY, budget int)\n"
                           "CREATE TABLE Emp (id int PRIMARY KEY, dept int, pay int)\n"
                           "CREATE TABLE Item (id int, qty int CONSTRAINT CK_Item_qty CHECK (qty > 0))\n"
                           "INSERT INTO Dept VALUES (1, 100), (2, -5)\n"
                           "INSERT INTO Emp VALUES (1, 1, 10), (2, 3, 20)"));
    }
};

} // namespace

TEST_P(AlterConstraints, ActAsOnTheServer)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, AlterConstraints, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });
