#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

// Values as the server's catalogue views give them for the objects SetUp creates.
const QueryCase kCatalogueViewCases[] = {
    {"sys.objects names every kind of user object with its schema",
     "SELECT o.name, o.type, o.type_desc, SCHEMA_NAME(o.schema_id) AS s, o.is_ms_shipped FROM sys.objects o WHERE "
     "o.parent_object_id = 0 ORDER BY o.name",
     {"cols name,type,type_desc,s,is_ms_shipped", "row Orders,U ,USER_TABLE,dbo,0",
      "row OrdersBig,V ,VIEW,dbo,0", "row uspAdd,P ,SQL_STORED_PROCEDURE,dbo,0",
      "row VAT,FN,SQL_SCALAR_FUNCTION,dbo,0"}},
    {"sys.procedures, sys.views and sys.tables filter sys.objects",
     "SELECT (SELECT name FROM sys.procedures) AS p, (SELECT name FROM sys.views) AS v, (SELECT name FROM sys.tables) "
     "AS t, (SELECT with_check_option FROM sys.views) AS co, (SELECT max_column_id_used FROM sys.tables) AS m",
     {"cols p,v,t,co,m", "row uspAdd,OrdersBig,Orders,1,4"}},
    {"sys.columns: max_length counts bytes, -1 for max",
     "SELECT name, column_id, TYPE_NAME(user_type_id) AS t, max_length, [precision], scale, is_nullable, is_identity, "
     "collation_name FROM sys.columns WHERE object_id = OBJECT_ID('dbo.Orders') ORDER BY column_id",
     {"cols name,column_id,t,max_length,precision,scale,is_nullable,is_identity,collation_name",
      "row id,1,int,4,10,0,0,1,NULL", "row code,2,nvarchar,20,0,0,0,0,SQL_Latin1_General_CP1_CI_AS",
      "row note,3,varchar,-1,0,0,1,0,SQL_Latin1_General_CP1_CI_AS", "row amount,4,decimal,5,8,2,1,0,NULL"}},
    {"sys.columns: the bytes and digits of a time type follow its fractional digits",
     "CREATE TABLE Times (a datetime2(3), b time(0), c datetimeoffset(2), d datetime2, e time(4))\n"
     "SELECT c.name, c.max_length, c.precision, c.scale FROM sys.columns c WHERE c.object_id = OBJECT_ID('Times') "
     "ORDER BY c.column_id",
     {"cols name,max_length,precision,scale", "row a,7,23,3", "row b,3,8,0", "row c,8,29,2", "row d,8,27,7",
      "row e,4,13,4"}},
    {"OBJECTPROPERTY tells a table's identity column and constraints, NULL for an object that is no table",
     "CREATE TABLE Plain (a int)\nSELECT OBJECTPROPERTY(OBJECT_ID('Orders'), 'TableHasIdentity') AS i, "
     "OBJECTPROPERTY(OBJECT_ID('Orders'), 'TableHasPrimaryKey') AS pk, OBJECTPROPERTY(OBJECT_ID('Orders'), "
     "'TableHasUniqueCnst') AS uq, OBJECTPROPERTY(OBJECT_ID('Orders'), 'TableHasCheckCnst') AS ck, "
     "OBJECTPROPERTY(OBJECT_ID('Plain'), 'TableHasIdentity') AS pi, OBJECTPROPERTY(OBJECT_ID('Plain'), "
     "'TableHasPrimaryKey') AS ppk, OBJECTPROPERTY(OBJECT_ID('OrdersBig'), 'TableHasIdentity') AS v",
     {"cols i,pk,uq,ck,pi,ppk,v", "row 1,1,1,0,0,0,NULL"}},
    {"OBJECTPROPERTY tells a table's indexes and whether a foreign key references it",
     "CREATE TABLE Lines (n int PRIMARY KEY NONCLUSTERED, o int REFERENCES dbo.Orders)\nCREATE TABLE Plain (a int)\n"
     "SELECT t.name, OBJECTPROPERTY(t.object_id, 'TableHasForeignRef') AS fr, OBJECTPROPERTY(t.object_id, "
     "'TableHasIndex') AS ix, OBJECTPROPERTY(t.object_id, 'TableHasClustIndex') AS cx, OBJECTPROPERTY(t.object_id, "
     "'TableHasNonclustIndex') AS nx FROM sys.tables t ORDER BY t.name",
     {"cols name,fr,ix,cx,nx", "row Lines,0,1,0,1", "row Orders,1,1,1,1", "row Plain,0,0,0,0"}},
    {"OBJECTPROPERTY tells the kind of a constraint",
     "SELECT name, OBJECTPROPERTY(object_id, 'IsConstraint') AS c, OBJECTPROPERTY(object_id, 'IsPrimaryKey') AS pk, "
     "OBJECTPROPERTY(object_id, 'IsUniqueCnst') AS uq, OBJECTPROPERTY(object_id, 'IsCheckCnst') AS ck FROM "
     "sys.objects WHERE parent_object_id = OBJECT_ID('Orders') AND type <> 'TR' ORDER BY name",
     {"cols name,c,pk,uq,ck", "row PK_Orders,1,1,0,0", "row UQ_Orders_code,1,0,1,0"}},
    {"OBJECTPROPERTY tells an INSTEAD OF trigger from an AFTER one and a module's settings",
     "EXEC ('CREATE FUNCTION dbo.One () RETURNS int WITH SCHEMABINDING AS BEGIN RETURN 1 END')\n"
     "SELECT name, OBJECTPROPERTY(object_id, 'ExecIsInsteadOfTrigger') AS i, OBJECTPROPERTY(object_id, "
     "'ExecIsAfterTrigger') AS a, OBJECTPROPERTY(object_id, 'ExecIsQuotedIdentOn') AS q FROM sys.triggers ORDER BY "
     "name\n"
     "SELECT OBJECTPROPERTY(OBJECT_ID('One'), 'IsSchemaBound') AS s1, OBJECTPROPERTY(OBJECT_ID('OrdersBig'), "
     "'IsSchemaBound') AS s2, OBJECTPROPERTY(OBJECT_ID('uspAdd'), 'IsSchemaBound') AS s3, "
     "OBJECTPROPERTY(OBJECT_ID('uspAdd'), 'ExecIsAnsiNullsOn') AS n, OBJECTPROPERTY(OBJECT_ID('Orders'), "
     "'ExecIsQuotedIdentOn') AS t, OBJECTPROPERTY(OBJECT_ID('Orders'), 'ExecIsAfterTrigger') AS ta, "
     "OBJECTPROPERTY(OBJECT_ID('VAT'), 'IsEncrypted') AS e",
     {"cols name,i,a,q", "row trOrdersAudit,0,1,1", "row trOrdersBigInsert,1,0,1", "cols s1,s2,s3,n,t,ta,e",
      "row 1,0,NULL,1,NULL,NULL,0"}},
    {"sys.identity_columns: seed, increment and the last value, NULL before the first row",
     "CREATE TABLE Stepped (n int IDENTITY(10, 5) NOT NULL, v int)\nINSERT Stepped (v) VALUES (1), (2)\n"
     "SELECT OBJECT_NAME(object_id) AS t, name, seed_value, increment_value, last_value, is_identity FROM "
     "sys.identity_columns ORDER BY t\n"
     "SELECT d.name, CASE WHEN d.database_id = DB_ID() THEN 'same' END AS i, d.state_desc, "
     "d.is_recursive_triggers_on AS rt FROM sys.databases d WHERE d.name = DB_NAME()",
     {"(2 rows)", "cols t,name,seed_value,increment_value,last_value,is_identity", "row Orders,id,1,1,NULL,1",
      "row Stepped,n,10,5,15,1", "cols name,i,state_desc,rt", "row KovraTest,same,ONLINE,0"}},
    {"sys.computed_columns: the sys.columns row of a computed column, its compiled definition and PERSISTED",
     "CREATE TABLE Priced (price int, qty int, total AS price * qty PERSISTED, twice AS ([price]*2), "
     "half AS (price + qty) / 2, plain int)\n"
     "SELECT name, column_id, TYPE_NAME(system_type_id) AS t, is_computed, definition, is_persisted, "
     "uses_database_collation FROM sys.computed_columns WHERE object_id = OBJECT_ID('Priced') ORDER BY column_id",
     {"cols name,column_id,t,is_computed,definition,is_persisted,uses_database_collation",
      "row total,3,int,1,([price]*[qty]),1,0", "row twice,4,int,1,([price]*(2)),0,0",
      "row half,5,int,1,(([price]+[qty])/(2)),0,0"}},
    {"sys.computed_columns shows CONCAT, ISNULL, DATEPART and ROUND calls compiled",
     "CREATE TABLE Labelled (n int, s varchar(10), d date, code AS CONCAT('L', n), shown AS ISNULL(s, 'none'), "
     "y AS DATEPART(yy, d), r AS ROUND(n * 1.5, 1))\n"
     "SELECT name, definition FROM sys.computed_columns WHERE object_id = OBJECT_ID('Labelled') ORDER BY column_id",
     {"cols name,definition", "row code,(concat('L',[n]))", "row shown,(isnull([s],'none'))",
      "row y,(datepart(year,[d]))", "row r,(round([n]*(1.5),(1)))"}},
    {"sys.computed_columns and sys.check_constraints show CAST and CONVERT to a number as CONVERT([type],value)",
     "CREATE TABLE Costed (qty int, cost decimal(10,4), val AS CAST(qty * cost AS decimal(18,2)) PERSISTED, "
     "whole AS CONVERT(int, cost) + 1, CONSTRAINT CK_Costed CHECK (CAST(cost AS money) < 100))\n"
     "SELECT name, definition FROM sys.computed_columns WHERE object_id = OBJECT_ID('Costed') ORDER BY column_id\n"
     "SELECT definition FROM sys.check_constraints WHERE name = 'CK_Costed'",
     {"cols name,definition", "row val,(CONVERT([decimal](18,2),[qty]*[cost]))", "row whole,(CONVERT([int],[cost])+(1))",
      "cols definition", "row (CONVERT([money],[cost])<(100))"}},
    {"sys.computed_columns and sys.check_constraints show a simple and a searched CASE compiled",
     "CREATE TABLE Graded (p char(2), d datetime2(0), closed datetime2(0), mins AS CASE p WHEN 'P1' THEN 240 ELSE "
     "1440 END, due AS DATEADD(minute, CASE p WHEN 'P1' THEN 240 END, d), CONSTRAINT CK_Graded CHECK (CASE WHEN "
     "closed IS NULL THEN 1 WHEN closed >= d THEN 1 ELSE 0 END = 1))\n"
     "SELECT name, definition FROM sys.computed_columns ORDER BY column_id\nSELECT definition FROM "
     "sys.check_constraints",
     {"cols name,definition", "row mins,(case [p] when 'P1' then (240) else (1440) end)",
      "row due,(dateadd(minute,case [p] when 'P1' then (240) end,[d]))", "cols definition",
      "row (case when [closed] IS NULL then (1) when [closed]>=[d] then (1) else (0) end=(1))"}},
    {"sys.computed_columns and sys.default_constraints show CAST and CONVERT as CONVERT of the bracketed type",
     "CREATE TABLE Converted (n int, d datetime2(0), f bit DEFAULT CAST(0 AS bit), label AS CAST(n AS varchar(10)), "
     "day AS CONVERT(char(8), d, 112))\n"
     "SELECT name, definition FROM sys.computed_columns ORDER BY column_id\nSELECT definition FROM "
     "sys.default_constraints",
     {"cols name,definition", "row label,(CONVERT([varchar](10),[n]))", "row day,(CONVERT([char](8),[d],(112)))",
      "cols definition", "row (CONVERT([bit],(0)))"}},
    {"sys.computed_columns follows ALTER TABLE and DROP TABLE",
     "CREATE TABLE Priced (price int, qty int, total AS price * qty, twice AS price * 2)\n"
     "CREATE TABLE Gone (a int, b AS a + 1)\nALTER TABLE Priced ADD tax AS price / 10 PERSISTED\n"
     "ALTER TABLE Priced DROP COLUMN twice\nDROP TABLE Gone\n"
     "SELECT OBJECT_NAME(object_id) AS o, name, definition, is_persisted FROM sys.computed_columns ORDER BY "
     "column_id",
     {"cols o,name,definition,is_persisted", "row Priced,total,([price]*[qty]),0",
      "row Priced,tax,([price]/(10)),1"}},
    {"sys.computed_columns refuses uses_database_collation of character data",
     "CREATE TABLE Named (first nvarchar(10), shout AS first + N'!')\n"
     "SELECT name, definition, is_persisted FROM sys.computed_columns\n"
     "SELECT uses_database_collation FROM sys.computed_columns",
     {"cols name,definition,is_persisted", "row shout,([first]+N'!'),0"},
     40517,
     3,
     "Keyword or statement option 'uses_database_collation of a computed column of character data' is not supported "
     "in this version of SQL Server."},
    {"sys.columns outer-joined to sys.computed_columns lists every column, the character ones computed too",
     "CREATE TABLE Chart (n int, label AS 'MRN' + CAST(n AS varchar(6)), twice AS n * 2 PERSISTED)\n"
     "SELECT c.name, cc.definition, cc.is_persisted FROM sys.columns c LEFT JOIN sys.computed_columns cc "
     "ON cc.object_id = c.object_id AND cc.column_id = c.column_id WHERE c.object_id = OBJECT_ID('Chart') "
     "ORDER BY c.column_id",
     {"cols name,definition,is_persisted", "row n,NULL,NULL", "row label,('MRN'+CONVERT([varchar](6),[n])),0",
      "row twice,([n]*(2)),1"}},
    {"sys.columns: a sysname column takes no NULL unless it says so",
     "CREATE TABLE Names (a sysname, b sysname NULL, c sysname NOT NULL, d sysname DEFAULT NULL)\n"
     "SELECT name, is_nullable, max_length FROM sys.columns WHERE object_id = OBJECT_ID('Names') ORDER BY column_id",
     {"cols name,is_nullable,max_length", "row a,0,256", "row b,1,256", "row c,0,256", "row d,0,256"}},
    {"sys.parameters: a function's result is parameter 0 and an output",
     "SELECT OBJECT_NAME(object_id) AS o, name, parameter_id, TYPE_NAME(system_type_id) AS t, max_length, is_output "
     "FROM sys.parameters ORDER BY object_id, parameter_id",
     {"cols o,name,parameter_id,t,max_length,is_output", "row uspAdd,@code,1,nvarchar,20,0",
      "row uspAdd,@total,2,int,4,1", "row VAT,,0,decimal,9,1", "row VAT,@net,1,decimal,9,0"}},
    {"sys.sql_modules and OBJECT_DEFINITION give the text as created",
     "SELECT m.uses_quoted_identifier, m.is_schema_bound, CASE WHEN m.definition = OBJECT_DEFINITION(m.object_id) "
     "THEN 'same' END AS d, LEFT(m.definition, 25) AS head FROM sys.sql_modules m WHERE m.object_id = "
     "OBJECT_ID('OrdersBig')",
     {"cols uses_quoted_identifier,is_schema_bound,d,head", "row 1,0,same,CREATE VIEW dbo.OrdersBig"}},
    {"sys.triggers tells INSTEAD OF from AFTER and names the table",
     "SELECT name, OBJECT_NAME(parent_id) AS t, is_instead_of_trigger, type_desc FROM sys.triggers ORDER BY name",
     {"cols name,t,is_instead_of_trigger,type_desc", "row trOrdersAudit,Orders,0,SQL_TRIGGER",
      "row trOrdersBigInsert,OrdersBig,1,SQL_TRIGGER"}},
    {"sys.trigger_events lists the statements each trigger fires on",
     "EXEC('CREATE TRIGGER trOrdersChange ON dbo.Orders AFTER UPDATE, DELETE AS SET NOCOUNT ON')\n"
     "SELECT OBJECT_NAME(object_id) AS t, type, type_desc, is_first, is_last, event_group_type FROM "
     "sys.trigger_events ORDER BY t, type",
     {"cols t,type,type_desc,is_first,is_last,event_group_type", "row trOrdersAudit,1,INSERT,0,0,NULL",
      "row trOrdersBigInsert,1,INSERT,0,0,NULL", "row trOrdersChange,2,UPDATE,0,0,NULL",
      "row trOrdersChange,3,DELETE,0,0,NULL"}},
    {"sys.indexes: the primary key's clustered index and a unique constraint",
     "SELECT name, index_id, type_desc, is_unique, is_primary_key, is_unique_constraint FROM sys.indexes WHERE "
     "object_id = OBJECT_ID('Orders') ORDER BY index_id",
     {"cols name,index_id,type_desc,is_unique,is_primary_key,is_unique_constraint",
      "row PK_Orders,1,CLUSTERED,1,1,0", "row UQ_Orders_code,2,NONCLUSTERED,1,0,1"}},
    {"sys.indexes: a table without a key is a heap",
     "CREATE TABLE Loose (n int)\nSELECT name, index_id, type_desc FROM sys.indexes WHERE object_id = "
     "OBJECT_ID('Loose')",
     {"cols name,index_id,type_desc", "row NULL,0,HEAP"}},
    {"sys.indexes: a clustered index replaces the heap, a nonclustered primary key leaves it",
     "CREATE TABLE Heaped (n int NOT NULL CONSTRAINT PK_Heaped PRIMARY KEY NONCLUSTERED, m int)\n"
     "CREATE TABLE Keyed (n int NOT NULL, m int NOT NULL, CONSTRAINT UQ_Keyed UNIQUE CLUSTERED (m DESC), "
     "CONSTRAINT PK_Keyed PRIMARY KEY (n))\n"
     "CREATE TABLE Indexed (n int NOT NULL)\nCREATE CLUSTERED INDEX CX_Indexed ON Indexed (n DESC)\n"
     "SELECT OBJECT_NAME(i.object_id) AS t, i.name, i.index_id, i.type, i.type_desc, ic.is_descending_key FROM "
     "sys.indexes i LEFT JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id WHERE "
     "i.object_id IN (OBJECT_ID('Heaped'), OBJECT_ID('Keyed'), OBJECT_ID('Indexed')) ORDER BY t, i.index_id\n"
     "SELECT name, unique_index_id FROM sys.key_constraints WHERE parent_object_id = OBJECT_ID('Heaped')",
     {"cols t,name,index_id,type,type_desc,is_descending_key", "row Heaped,NULL,0,0,HEAP,NULL",
      "row Heaped,PK_Heaped,2,2,NONCLUSTERED,0", "row Indexed,CX_Indexed,1,1,CLUSTERED,1",
      "row Keyed,UQ_Keyed,1,1,CLUSTERED,1", "row Keyed,PK_Keyed,2,2,NONCLUSTERED,0", "cols name,unique_index_id",
      "row PK_Heaped,2"}},
    {"sys.partitions holds a table's rows once per index",
     "INSERT dbo.Orders (code) VALUES (N'a'), (N'b')\nCREATE TABLE Loose (n int)\n"
     "SELECT OBJECT_NAME(p.object_id) AS t, p.index_id, p.partition_number, p.rows, p.data_compression_desc FROM "
     "sys.partitions p JOIN sys.tables t ON t.object_id = p.object_id ORDER BY t, p.index_id\n"
     "SELECT t.name, SUM(p.rows) AS r FROM sys.tables t JOIN sys.partitions p ON p.object_id = t.object_id AND "
     "p.index_id IN (0, 1) GROUP BY t.name ORDER BY t.name",
     {"(2 rows)", "cols t,index_id,partition_number,rows,data_compression_desc", "row Loose,0,1,0,NONE",
      "row Orders,1,1,2,NONE", "row Orders,2,1,2,NONE", "cols name,r", "row Loose,0", "row Orders,2"}},
    {"INDEXPROPERTY and INDEX_COL read an index as sys.indexes and sys.index_columns show it",
     "CREATE INDEX IX_code_amount ON dbo.Orders (code DESC, amount) INCLUDE (note)\n"
     "SELECT INDEXPROPERTY(OBJECT_ID('Orders'), 'PK_Orders', 'IsClustered') AS pk, INDEXPROPERTY(OBJECT_ID('Orders'), "
     "'IX_code_amount', 'IsClustered') AS ix, INDEXPROPERTY(OBJECT_ID('Orders'), 'UQ_Orders_code', 'IsUnique') AS uq, "
     "INDEXPROPERTY(OBJECT_ID('Orders'), 'IX_code_amount', 'IndexID') AS id, INDEXPROPERTY(OBJECT_ID('Orders'), "
     "'IX_none', 'IsUnique') AS none, INDEX_COL('dbo.Orders', 3, 1) AS c1, INDEX_COL('dbo.Orders', 3, 2) AS c2, "
     "INDEX_COL('dbo.Orders', 3, 3) AS c3",
     {"cols pk,ix,uq,id,none,c1,c2,c3", "row 1,0,1,3,NULL,code,amount,NULL"}},
    {"INDEXPROPERTY's IndexDepth is refused by name",
     "SELECT INDEXPROPERTY(OBJECT_ID('Orders'), 'PK_Orders', 'IndexDepth') AS d",
     {},
     40517,
     1,
     "Keyword or statement option 'INDEXPROPERTY property IndexDepth' is not supported in this version of SQL "
     "Server."},
    {"a second clustered index of a table is refused by name",
     "CREATE CLUSTERED INDEX CX_Orders ON dbo.Orders (amount)",
     {},
     40517,
     1,
     "Keyword or statement option 'a second clustered index of a table' is not supported in this version of SQL "
     "Server."},
    {"sys.schemas, sys.types, SCHEMA_NAME and SCHEMA_ID",
     "SELECT name, schema_id FROM sys.schemas WHERE schema_id < 5 ORDER BY schema_id\nSELECT name, max_length, "
     "[precision], scale, is_nullable FROM sys.types WHERE name IN ('int', 'nvarchar', 'sysname', 'decimal') ORDER BY "
     "name\nSELECT SCHEMA_NAME() AS a, SCHEMA_NAME(4) AS b, SCHEMA_NAME(99) AS c, SCHEMA_ID('INFORMATION_SCHEMA') AS "
     "d, OBJECT_SCHEMA_NAME(OBJECT_ID('Orders')) AS e, OBJECT_SCHEMA_NAME(-5) AS f",
     {"cols name,schema_id", "row dbo,1", "row guest,2", "row INFORMATION_SCHEMA,3", "row sys,4",
      "cols name,max_length,precision,scale,is_nullable", "row decimal,17,38,38,1", "row int,4,10,0,1",
      "row nvarchar,8000,0,0,1", "row sysname,256,0,0,0", "cols a,b,c,d,e,f", "row dbo,sys,NULL,3,dbo,NULL"}},
    {"INFORMATION_SCHEMA.TABLES and VIEWS",
     "SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES ORDER BY TABLE_NAME\n"
     "SELECT TABLE_NAME, CHECK_OPTION, IS_UPDATABLE FROM INFORMATION_SCHEMA.VIEWS",
     {"cols TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,TABLE_TYPE", "row KovraTest,dbo,Orders,BASE TABLE",
      "row KovraTest,dbo,OrdersBig,VIEW", "cols TABLE_NAME,CHECK_OPTION,IS_UPDATABLE", "row OrdersBig,CASCADE,NO"}},
    {"INFORMATION_SCHEMA.COLUMNS: CHARACTER_MAXIMUM_LENGTH counts characters",
     "SELECT COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, "
     "NUMERIC_PRECISION, NUMERIC_SCALE, CHARACTER_SET_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = "
     "'Orders' ORDER BY ORDINAL_POSITION",
     {"cols COLUMN_NAME,ORDINAL_POSITION,IS_NULLABLE,DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,CHARACTER_OCTET_LENGTH,"
      "NUMERIC_PRECISION,NUMERIC_SCALE,CHARACTER_SET_NAME",
      "row id,1,NO,int,NULL,NULL,10,0,NULL", "row code,2,NO,nvarchar,10,20,NULL,NULL,UNICODE",
      "row note,3,YES,varchar,-1,-1,NULL,NULL,iso_1", "row amount,4,YES,decimal,NULL,NULL,8,2,NULL"}},
    {"SELECT * of INFORMATION_SCHEMA.COLUMNS gives the server's columns in its order",
     "SELECT * FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Orders' AND COLUMN_NAME = 'code'",
     {"cols TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,ORDINAL_POSITION,COLUMN_DEFAULT,IS_NULLABLE,DATA_TYPE,"
      "CHARACTER_MAXIMUM_LENGTH,CHARACTER_OCTET_LENGTH,NUMERIC_PRECISION,NUMERIC_PRECISION_RADIX,NUMERIC_SCALE,"
      "DATETIME_PRECISION,CHARACTER_SET_CATALOG,CHARACTER_SET_SCHEMA,CHARACTER_SET_NAME,COLLATION_CATALOG,"
      "COLLATION_SCHEMA,COLLATION_NAME,DOMAIN_CATALOG,DOMAIN_SCHEMA,DOMAIN_NAME",
      "row KovraTest,dbo,Orders,code,2,NULL,NO,nvarchar,10,20,NULL,NULL,NULL,NULL,NULL,NULL,UNICODE,NULL,NULL,"
      "SQL_Latin1_General_CP1_CI_AS,NULL,NULL,NULL"}},
    {"INFORMATION_SCHEMA.ROUTINES and PARAMETERS",
     "SELECT ROUTINE_NAME, ROUTINE_TYPE, DATA_TYPE, ROUTINE_BODY FROM INFORMATION_SCHEMA.ROUTINES ORDER BY "
     "ROUTINE_NAME\nSELECT SPECIFIC_NAME, ORDINAL_POSITION, PARAMETER_NAME, PARAMETER_MODE, IS_RESULT, DATA_TYPE, "
     "CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.PARAMETERS ORDER BY SPECIFIC_NAME, ORDINAL_POSITION",
     {"cols ROUTINE_NAME,ROUTINE_TYPE,DATA_TYPE,ROUTINE_BODY", "row uspAdd,PROCEDURE,NULL,SQL",
      "row VAT,FUNCTION,decimal,SQL",
      "cols SPECIFIC_NAME,ORDINAL_POSITION,PARAMETER_NAME,PARAMETER_MODE,IS_RESULT,DATA_TYPE,CHARACTER_MAXIMUM_LENGTH",
      "row uspAdd,1,@code,IN,NO,nvarchar,10", "row uspAdd,2,@total,INOUT,NO,int,NULL", "row VAT,0,,OUT,YES,decimal,NULL",
      "row VAT,1,@net,IN,NO,decimal,NULL"}},
    {"INFORMATION_SCHEMA.ROUTINES describes a scalar function's return type; a procedure's is NULL",
     "EXEC ('CREATE FUNCTION dbo.Rate (@x int) RETURNS decimal(9,2) AS BEGIN RETURN @x; END')\n"
     "EXEC ('CREATE FUNCTION dbo.Label () RETURNS nvarchar(12) AS BEGIN RETURN N''x''; END')\n"
     "SELECT ROUTINE_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION, "
     "NUMERIC_SCALE, SCHEMA_LEVEL_ROUTINE, UDT_NAME FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_NAME IN "
     "('Rate', 'Label', 'uspAdd') ORDER BY ROUTINE_NAME",
     {"cols ROUTINE_NAME,DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,CHARACTER_OCTET_LENGTH,NUMERIC_PRECISION,NUMERIC_SCALE,"
      "SCHEMA_LEVEL_ROUTINE,UDT_NAME",
      "row Label,nvarchar,12,24,NULL,NULL,YES,NULL", "row Rate,decimal,NULL,NULL,9,2,YES,NULL",
      "row uspAdd,NULL,NULL,NULL,NULL,NULL,YES,NULL"}},
    {"a view's computed columns are listed with the precision and scale of their results",
     "EXEC ('CREATE VIEW Totals AS SELECT id, amount * 2 AS twice, amount / 3 AS third, code + N''!'' AS tag FROM "
     "dbo.Orders')\n"
     "SELECT name, column_id, TYPE_NAME(user_type_id) AS t, max_length, [precision], scale, is_nullable FROM "
     "sys.columns WHERE object_id = OBJECT_ID('Totals') ORDER BY column_id\n"
     "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE FROM "
     "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Totals' ORDER BY ORDINAL_POSITION\n"
     "SELECT COL_LENGTH('Totals', 'tag') AS l, COLUMNPROPERTY(OBJECT_ID('Totals'), 'id', 'AllowsNull') AS a, "
     "COLUMNPROPERTY(OBJECT_ID('Totals'), 'twice', 'AllowsNull') AS b",
     {"cols name,column_id,t,max_length,precision,scale,is_nullable", "row id,1,int,4,10,0,0",
      "row twice,2,decimal,9,10,2,1", "row third,3,decimal,9,12,6,1", "row tag,4,nvarchar,22,0,0,1",
      "cols COLUMN_NAME,DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,NUMERIC_PRECISION,NUMERIC_SCALE,IS_NULLABLE",
      "row id,int,NULL,10,0,NO", "row twice,decimal,NULL,10,2,YES", "row third,decimal,NULL,12,6,YES",
      "row tag,nvarchar,11,NULL,NULL,YES", "cols l,a,b", "row 22,0,1"}},
    {"sys.check_constraints, CHECK_CONSTRAINTS and OBJECT_DEFINITION show a condition in the server's compiled form",
     "CREATE TABLE Rules (a int CONSTRAINT c1 CHECK (a > 0), b int, s varchar(5), n nvarchar(9), d date,\n"
     "CONSTRAINT c2 CHECK (a>=1 AND b<10), CONSTRAINT c3 CHECK (LEN(n) > 0), CONSTRAINT c4 CHECK (s LIKE 'a%'),\n"
     "CONSTRAINT c5 CHECK (b BETWEEN 1 AND 10), CONSTRAINT c6 CHECK (b IS NOT NULL), CONSTRAINT c7 CHECK (b != -1 OR "
     "b = 2),\nCONSTRAINT c8 CHECK (d <= GETDATE()))\n"
     "SELECT c.name, c.definition, CASE WHEN c.definition = OBJECT_DEFINITION(c.object_id) AND c.definition = "
     "i.CHECK_CLAUSE THEN 'same' END AS od FROM sys.check_constraints c JOIN INFORMATION_SCHEMA.CHECK_CONSTRAINTS i "
     "ON i.CONSTRAINT_NAME = c.name AND i.CONSTRAINT_SCHEMA = 'dbo' ORDER BY c.name",
     {"cols name,definition,od", "row c1,([a]>(0)),same", "row c2,([a]>=(1) AND [b]<(10)),same",
      "row c3,(len([n])>(0)),same", "row c4,([s] like 'a%'),same", "row c5,([b]>=(1) AND [b]<=(10)),same",
      "row c6,([b] IS NOT NULL),same", "row c7,([b]<>(-1) OR [b]=(2)),same", "row c8,([d]<=getdate()),same"}},
    {"a table-valued function's columns are in sys.columns and ROUTINE_COLUMNS, its parameters apart",
     "EXEC ('CREATE FUNCTION dbo.Big (@min decimal(8, 2)) RETURNS TABLE AS RETURN (SELECT id, code, amount * 2 AS "
     "twice, @min AS floor FROM dbo.Orders WHERE amount > @min)')\n"
     "EXEC ('CREATE FUNCTION dbo.Codes (@n int) RETURNS @r TABLE (k int NOT NULL, c nvarchar(5) NULL) AS BEGIN "
     "RETURN END')\n"
     "SELECT OBJECT_NAME(object_id) AS f, name, column_id, TYPE_NAME(user_type_id) AS t, max_length, [precision], "
     "scale, is_nullable FROM sys.columns WHERE object_id IN (OBJECT_ID('Big'), OBJECT_ID('Codes')) ORDER BY f, "
     "column_id\n"
     "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
     "NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.ROUTINE_COLUMNS ORDER BY TABLE_NAME, "
     "ORDINAL_POSITION\n"
     "SELECT OBJECT_NAME(object_id) AS f, name, parameter_id FROM sys.parameters WHERE object_id IN "
     "(OBJECT_ID('Big'), OBJECT_ID('Codes')) ORDER BY f\n"
     "SELECT COL_NAME(OBJECT_ID('Big'), 2) AS a, COL_NAME(OBJECT_ID('Codes'), 1) AS b, COL_NAME(OBJECT_ID('Big'), 5) "
     "AS c, COL_LENGTH('Big', 'code') AS l",
     {"cols f,name,column_id,t,max_length,precision,scale,is_nullable", "row Big,id,1,int,4,10,0,0",
      "row Big,code,2,nvarchar,20,0,0,0", "row Big,twice,3,decimal,9,10,2,1", "row Big,floor,4,decimal,5,8,2,1",
      "row Codes,k,1,int,4,10,0,0", "row Codes,c,2,nvarchar,10,0,0,1",
      "cols TABLE_NAME,COLUMN_NAME,ORDINAL_POSITION,IS_NULLABLE,DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,NUMERIC_PRECISION,"
      "NUMERIC_SCALE",
      "row Big,id,1,NO,int,NULL,10,0", "row Big,code,2,NO,nvarchar,10,NULL,NULL",
      "row Big,twice,3,YES,decimal,NULL,10,2", "row Big,floor,4,YES,decimal,NULL,8,2",
      "row Codes,k,1,NO,int,NULL,10,0", "row Codes,c,2,YES,nvarchar,5,NULL,NULL", "cols f,name,parameter_id",
      "row Big,@min,1", "row Codes,@n,1", "cols a,b,c,l", "row code,k,NULL,20"}},
    {"a CHECK condition's IN list, NOT and mix of AND and OR are shown as the server's tree writes them",
     "CREATE TABLE Kinds (a int, b int, c varchar(10),\n"
     "CONSTRAINT k1 CHECK (a IN (1, 2)), CONSTRAINT k2 CHECK (NOT (a > 1)), CONSTRAINT k3 CHECK (c NOT LIKE 'a%'),\n"
     "CONSTRAINT k4 CHECK (UPPER(c) IN ('x', 'y', 'z') OR c IS NULL), CONSTRAINT k5 CHECK (c IS NULL OR c IN ('x', "
     "'y')),\nCONSTRAINT k6 CHECK (b > 0 AND a BETWEEN 1 AND 5), CONSTRAINT k7 CHECK (a > 0 AND (b > 0 OR c = 'q')),\n"
     "CONSTRAINT k8 CHECK (((a > 0) AND (b > 0)) OR c = 'q'), CONSTRAINT k9 CHECK (NOT (a = 1 AND b = 1)),\n"
     "CONSTRAINT k10 CHECK ((a IN (4, 8) AND b IS NOT NULL) OR a NOT IN (4, 8)), CONSTRAINT k11 CHECK (b NOT "
     "BETWEEN 1 AND 5))\n"
     "SELECT c.name, c.definition, i.CHECK_CLAUSE FROM sys.check_constraints c JOIN "
     "INFORMATION_SCHEMA.CHECK_CONSTRAINTS i ON i.CONSTRAINT_NAME = c.name ORDER BY c.name",
     {"cols name,definition,CHECK_CLAUSE", "row k1,([a]=(2) OR [a]=(1)),([a]=(2) OR [a]=(1))",
      "row k10,(([a]=(8) OR [a]=(4)) AND [b] IS NOT NULL OR NOT ([a]=(8) OR [a]=(4))),"
      "(([a]=(8) OR [a]=(4)) AND [b] IS NOT NULL OR NOT ([a]=(8) OR [a]=(4)))",
      "row k11,(NOT ([b]>=(1) AND [b]<=(5))),(NOT ([b]>=(1) AND [b]<=(5)))",
      "row k2,(NOT [a]>(1)),(NOT [a]>(1))", "row k3,(NOT [c] like 'a%'),(NOT [c] like 'a%')",
      "row k4,(upper([c])='z' OR upper([c])='y' OR upper([c])='x' OR [c] IS NULL),"
      "(upper([c])='z' OR upper([c])='y' OR upper([c])='x' OR [c] IS NULL)",
      "row k5,([c] IS NULL OR ([c]='y' OR [c]='x')),([c] IS NULL OR ([c]='y' OR [c]='x'))",
      "row k6,([b]>(0) AND ([a]>=(1) AND [a]<=(5))),([b]>(0) AND ([a]>=(1) AND [a]<=(5)))",
      "row k7,([a]>(0) AND ([b]>(0) OR [c]='q')),([a]>(0) AND ([b]>(0) OR [c]='q'))",
      "row k8,([a]>(0) AND [b]>(0) OR [c]='q'),([a]>(0) AND [b]>(0) OR [c]='q')",
      "row k9,(NOT ([a]=(1) AND [b]=(1))),(NOT ([a]=(1) AND [b]=(1)))"}},
    {"a CHECK condition's arithmetic and date built-ins are shown as the server's tree writes them",
     "CREATE TABLE Sums (a int, b int, d datetime, p varchar(10),\n"
     "CONSTRAINT s1 CHECK (a + 1 > 2), CONSTRAINT s2 CHECK (a - b - 1 > (a * 2) + b / 3),\n"
     "CONSTRAINT s3 CHECK (LEN(p) = 10 AND p NOT LIKE '%[^0-9]%'), CONSTRAINT s4 CHECK (DATEDIFF(dd, d, GETDATE()) % "
     "15 = 0),\nCONSTRAINT s5 CHECK (d >= DATEADD(yy, -18, GETDATE())), CONSTRAINT s6 CHECK ((a + b) * 2 > 0))\n"
     "SELECT name, definition FROM sys.check_constraints ORDER BY name",
     {"cols name,definition", "row s1,([a]+(1)>(2))", "row s2,(([a]-[b])-(1)>[a]*(2)+[b]/(3))",
      "row s3,(len([p])=(10) AND NOT [p] like '%[^0-9]%')", "row s4,(datediff(day,[d],getdate())%(15)=(0))",
      "row s5,([d]>=dateadd(year,(-18),getdate()))", "row s6,(([a]+[b])*(2)>(0))"}},
    {"sys.key_constraints names each key's index as sys.indexes does",
     "CREATE TABLE Lines (n int CONSTRAINT PK_Lines PRIMARY KEY, o int CONSTRAINT FK_Lines FOREIGN KEY REFERENCES "
     "dbo.Orders (id), q int CONSTRAINT CK_Lines CHECK (q > 0))\n"
     "SELECT k.name, k.type, OBJECT_NAME(k.parent_object_id) AS t, k.unique_index_id, i.name AS i, k.is_system_named "
     "FROM sys.key_constraints k JOIN sys.indexes i ON i.object_id = k.parent_object_id AND i.index_id = "
     "k.unique_index_id ORDER BY k.name",
     {"cols name,type,t,unique_index_id,i,is_system_named", "row PK_Lines,PK,Lines,1,PK_Lines,0",
      "row PK_Orders,PK,Orders,1,PK_Orders,0", "row UQ_Orders_code,UQ,Orders,2,UQ_Orders_code,0"}},
    {"sys.index_columns and sys.foreign_key_columns list each key's columns in key order",
     "CREATE TABLE Lines (o int NOT NULL, n int NOT NULL, c nvarchar(10) NULL, CONSTRAINT PK_Lines PRIMARY KEY (o, "
     "n), CONSTRAINT FK_Lines_Orders FOREIGN KEY (o) REFERENCES dbo.Orders (id) ON DELETE CASCADE, CONSTRAINT "
     "FK_Lines_Code FOREIGN KEY (c) REFERENCES dbo.Orders (code))\n"
     "SELECT OBJECT_NAME(ic.object_id) AS t, i.name, ic.index_column_id, COL_NAME(ic.object_id, ic.column_id) AS c, "
     "ic.key_ordinal, ic.is_included_column FROM sys.index_columns ic JOIN sys.indexes i ON i.object_id = "
     "ic.object_id AND i.index_id = ic.index_id ORDER BY t, i.index_id, ic.key_ordinal\n"
     "SELECT OBJECT_NAME(constraint_object_id) AS k, constraint_column_id, COL_NAME(parent_object_id, "
     "parent_column_id) AS pc, OBJECT_NAME(referenced_object_id) AS r, COL_NAME(referenced_object_id, "
     "referenced_column_id) AS rc FROM sys.foreign_key_columns ORDER BY k",
     {"cols t,name,index_column_id,c,key_ordinal,is_included_column", "row Lines,PK_Lines,1,o,1,0",
      "row Lines,PK_Lines,2,n,2,0", "row Orders,PK_Orders,1,id,1,0", "row Orders,UQ_Orders_code,1,code,1,0",
      "cols k,constraint_column_id,pc,r,rc", "row FK_Lines_Code,1,c,Orders,code", "row FK_Lines_Orders,1,o,Orders,id"}},
    {"INFORMATION_SCHEMA.KEY_COLUMN_USAGE and REFERENTIAL_CONSTRAINTS name keys, their columns and rules",
     "CREATE TABLE Lines (o int NOT NULL, n int NOT NULL, c nvarchar(10) NULL, CONSTRAINT PK_Lines PRIMARY KEY (o, "
     "n), CONSTRAINT FK_Lines_Orders FOREIGN KEY (o) REFERENCES dbo.Orders (id) ON DELETE CASCADE, CONSTRAINT "
     "FK_Lines_Code FOREIGN KEY (c) REFERENCES dbo.Orders (code) ON UPDATE SET NULL)\n"
     "SELECT CONSTRAINT_NAME, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION FROM "
     "INFORMATION_SCHEMA.KEY_COLUMN_USAGE ORDER BY CONSTRAINT_NAME, ORDINAL_POSITION\n"
     "SELECT CONSTRAINT_NAME, UNIQUE_CONSTRAINT_NAME, MATCH_OPTION, UPDATE_RULE, DELETE_RULE FROM "
     "INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS ORDER BY CONSTRAINT_NAME",
     {"cols CONSTRAINT_NAME,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,ORDINAL_POSITION", "row FK_Lines_Code,dbo,Lines,c,1",
      "row FK_Lines_Orders,dbo,Lines,o,1", "row PK_Lines,dbo,Lines,o,1", "row PK_Lines,dbo,Lines,n,2",
      "row PK_Orders,dbo,Orders,id,1", "row UQ_Orders_code,dbo,Orders,code,1",
      "cols CONSTRAINT_NAME,UNIQUE_CONSTRAINT_NAME,MATCH_OPTION,UPDATE_RULE,DELETE_RULE",
      "row FK_Lines_Code,UQ_Orders_code,SIMPLE,SET NULL,NO ACTION",
      "row FK_Lines_Orders,PK_Orders,SIMPLE,NO ACTION,CASCADE"}},
    {"INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE names the columns of keys, foreign keys and CHECKs, not DEFAULTs",
     "CREATE TABLE Lines (o int NOT NULL, n int NOT NULL, q int CONSTRAINT CK_Lines_q CHECK (q > 0) CONSTRAINT "
     "DF_Lines_q DEFAULT 1, CONSTRAINT PK_Lines PRIMARY KEY (o, n), CONSTRAINT FK_Lines_Orders FOREIGN KEY (o) "
     "REFERENCES dbo.Orders (id))\n"
     "SELECT TABLE_NAME, COLUMN_NAME, CONSTRAINT_NAME, CONSTRAINT_SCHEMA FROM INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE "
     "ORDER BY TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME",
     {"cols TABLE_NAME,COLUMN_NAME,CONSTRAINT_NAME,CONSTRAINT_SCHEMA", "row Lines,q,CK_Lines_q,dbo",
      "row Lines,o,FK_Lines_Orders,dbo", "row Lines,n,PK_Lines,dbo", "row Lines,o,PK_Lines,dbo",
      "row Orders,id,PK_Orders,dbo", "row Orders,code,UQ_Orders_code,dbo"}},
    {"INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE beside a CHECK of several columns, whose columns are not kept",
     "CREATE TABLE Spans (a int, b int, CONSTRAINT CK_Spans CHECK (a < b))\n"
     "SELECT COUNT(*) AS n FROM INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE",
     {},
     40517,
     2,
     "Keyword or statement option 'the catalogue view INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE' is not supported "
     "in this version of SQL Server."},
    {"OBJECTPROPERTYEX answers the properties OBJECTPROPERTY answers and refuses a name it does not answer",
     "SELECT OBJECTPROPERTYEX(OBJECT_ID('dbo.Orders'), 'IsUserTable') AS ut, OBJECTPROPERTYEX(OBJECT_ID('dbo.Orders'), "
     "'TableHasIdentity') AS hi, OBJECTPROPERTYEX(OBJECT_ID('dbo.OrdersBig'), 'isview') AS v, "
     "OBJECTPROPERTYEX(OBJECT_ID('trOrdersAudit'), 'ExecIsAfterTrigger') AS a, OBJECTPROPERTYEX(OBJECT_ID('dbo.Orders'), "
     "'IsView') AS t, OBJECTPROPERTYEX(OBJECT_ID('dbo.Nothing'), 'IsView') AS n\n"
     "SELECT OBJECTPROPERTYEX(OBJECT_ID('dbo.Orders'), 'NoSuchProperty') AS b",
     {"cols ut,hi,v,a,t,n", "row 1,1,1,1,0,NULL"},
     40517,
     2,
     "Keyword or statement option 'OBJECTPROPERTYEX property NoSuchProperty' is not supported in this version of SQL "
     "Server."},
    {"INFORMATION_SCHEMA.TABLE_CONSTRAINTS names every kind of constraint with its table",
     "CREATE TABLE Lines (n int CONSTRAINT PK_Lines PRIMARY KEY, o int CONSTRAINT FK_Lines FOREIGN KEY REFERENCES "
     "dbo.Orders (id), q int CONSTRAINT CK_Lines CHECK (q > 0))\n"
     "SELECT CONSTRAINT_NAME, TABLE_SCHEMA, TABLE_NAME, CONSTRAINT_TYPE, IS_DEFERRABLE FROM "
     "INFORMATION_SCHEMA.TABLE_CONSTRAINTS ORDER BY CONSTRAINT_NAME",
     {"cols CONSTRAINT_NAME,TABLE_SCHEMA,TABLE_NAME,CONSTRAINT_TYPE,IS_DEFERRABLE", "row CK_Lines,dbo,Lines,CHECK,NO",
      "row FK_Lines,dbo,Lines,FOREIGN KEY,NO", "row PK_Lines,dbo,Lines,PRIMARY KEY,NO",
      "row PK_Orders,dbo,Orders,PRIMARY KEY,NO", "row UQ_Orders_code,dbo,Orders,UNIQUE,NO"}},
    {"TYPE_NAME and TYPE_ID number timestamp as sys.columns and sys.types do",
     "CREATE TABLE Stamped (a int, ts rowversion)\n"
     "SELECT c.name, TYPE_NAME(c.user_type_id) AS t, TYPE_ID('timestamp') AS i, TYPE_NAME(56) AS n, "
     "(SELECT user_type_id FROM sys.types WHERE name = 'timestamp') AS u FROM sys.columns c WHERE c.object_id = "
     "OBJECT_ID('Stamped') ORDER BY c.column_id",
     {"cols name,t,i,n,u", "row a,int,189,int,189", "row ts,timestamp,189,int,189"}},
    {"a default declared without a name is a constraint with a name of the server's making",
     "CREATE TABLE Defaults (a int DEFAULT 0, b int CONSTRAINT DF_b DEFAULT 1, c int)\n"
     "SELECT c.name, LEFT(o.name, 17) AS n, o.type, OBJECT_NAME(o.parent_object_id) AS p, "
     "OBJECTPROPERTY(c.object_id, 'TableHasDefaultCnst') AS h FROM sys.columns c LEFT JOIN sys.objects o ON "
     "o.object_id = c.default_object_id WHERE c.object_id = OBJECT_ID('Defaults') ORDER BY c.column_id",
     {"cols name,n,type,p,h", "row a,DF__Defaults__a__,D ,Defaults,1", "row b,DF_b,D ,Defaults,1",
      "row c,NULL,NULL,NULL,1"}},
    {"sys.default_constraints and COLUMN_DEFAULT show a default as the server's tree writes it",
     "CREATE TABLE Defaults (a int, b decimal(5, 2) DEFAULT ((2.50)), c datetime CONSTRAINT DF_c DEFAULT "
     "CURRENT_TIMESTAMP, d nvarchar(5) DEFAULT (N'x''y'), e int DEFAULT NULL, f varchar(3) DEFAULT 'n')\n"
     "ALTER TABLE Defaults ADD CONSTRAINT DF_a DEFAULT -1 FOR a\n"
     "ALTER TABLE Defaults ADD g int NOT NULL CONSTRAINT DF_g DEFAULT (0)\n"
     "SELECT COL_NAME(parent_object_id, parent_column_id) AS c, LEFT(name, 15) AS n, definition, is_system_named, "
     "type_desc FROM sys.default_constraints ORDER BY parent_column_id\n"
     "SELECT COLUMN_NAME, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Defaults' ORDER BY "
     "ORDINAL_POSITION",
     {"cols c,n,definition,is_system_named,type_desc", "row a,DF_a,((-1)),0,DEFAULT_CONSTRAINT",
      "row b,DF__Defaults__b,((2.50)),1,DEFAULT_CONSTRAINT", "row c,DF_c,(getdate()),0,DEFAULT_CONSTRAINT",
      "row d,DF__Defaults__d,(N'x''y'),1,DEFAULT_CONSTRAINT", "row e,DF__Defaults__e,(NULL),1,DEFAULT_CONSTRAINT",
      "row f,DF__Defaults__f,('n'),1,DEFAULT_CONSTRAINT", "row g,DF_g,((0)),0,DEFAULT_CONSTRAINT",
      "cols COLUMN_NAME,COLUMN_DEFAULT", "row a,((-1))", "row b,((2.50))", "row c,(getdate())", "row d,(N'x''y')",
      "row e,(NULL)", "row f,('n')", "row g,((0))"}},
    {"a DEFAULT of SYSTEM_USER or CURRENT_USER gives the login's and user's names, shown as the calls they are",
     "CREATE TABLE Stamps (id int, a sysname DEFAULT SYSTEM_USER, b sysname CONSTRAINT DF_b DEFAULT (CURRENT_USER))\n"
     "INSERT INTO Stamps (id) VALUES (1)\nSELECT IIF(a = SUSER_SNAME(), 1, 0) AS a, IIF(b = USER_NAME(), 1, 0) AS b "
     "FROM Stamps\nSELECT COL_NAME(parent_object_id, parent_column_id) AS c, definition FROM sys.default_constraints "
     "WHERE parent_object_id = OBJECT_ID('Stamps') ORDER BY parent_column_id",
     {"(1 rows)", "cols a,b", "row 1,1", "cols c,definition", "row a,(suser_sname())", "row b,(user_name())"}},
    {"a DEFAULT that is an expression is shown in the server's compiled form",
     "CREATE TABLE ExprDefaults (a uniqueidentifier DEFAULT NEWID(), b datetime DEFAULT DATEADD(day, 1, GETDATE()), "
     "c int DEFAULT (1 + 2), d sysname DEFAULT SUSER_SNAME(), e int)\n"
     "ALTER TABLE ExprDefaults ADD CONSTRAINT DF_e DEFAULT (ABS(-3)) FOR e\n"
     "SELECT COL_NAME(parent_object_id, parent_column_id) AS c, definition FROM sys.default_constraints "
     "WHERE parent_object_id = OBJECT_ID('ExprDefaults') ORDER BY parent_column_id",
     {"cols c,definition", "row a,(newid())", "row b,(dateadd(day,(1),getdate()))", "row c,((1)+(2))",
      "row d,(suser_sname())", "row e,(abs((-3)))"}},
    {"a column added with a DEFAULT has its default constraint",
     "CREATE TABLE Later (id int)\nALTER TABLE Later ADD v int NOT NULL DEFAULT 0\n"
     "ALTER TABLE Later ADD w int NOT NULL CONSTRAINT DF_Later_w DEFAULT 1\n"
     "SELECT c.name, LEFT(o.name, 14) AS n, o.type FROM sys.columns c JOIN sys.objects o ON o.object_id = "
     "c.default_object_id WHERE c.object_id = OBJECT_ID('Later') ORDER BY c.column_id",
     {"cols name,n,type", "row v,DF__Later__v__,D ", "row w,DF_Later_w,D "}},
    {"the usual existence test before a drop",
     "IF EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'dbo.uspAdd') AND type IN (N'P', N'PC'))\n"
     "  DROP PROCEDURE dbo.uspAdd\nSELECT COUNT(*) AS n FROM sys.procedures",
     {"cols n", "row 0"}},
    {"an index that is not unique is listed after the keys with its ordered and included columns",
     "CREATE INDEX IX_Orders_amount ON dbo.Orders (amount DESC, id) INCLUDE (note)\n"
     "SELECT name, index_id, type_desc, is_unique FROM sys.indexes WHERE object_id = OBJECT_ID('Orders') "
     "ORDER BY index_id\n"
     "SELECT COL_NAME(object_id, column_id) AS c, key_ordinal, is_descending_key, is_included_column "
     "FROM sys.index_columns WHERE object_id = OBJECT_ID('Orders') AND index_id = 3 ORDER BY index_column_id",
     {"cols name,index_id,type_desc,is_unique", "row PK_Orders,1,CLUSTERED,1", "row UQ_Orders_code,2,NONCLUSTERED,1",
      "row IX_Orders_amount,3,NONCLUSTERED,0", "cols c,key_ordinal,is_descending_key,is_included_column",
      "row amount,1,1,0", "row id,2,0,0", "row note,0,0,1"}},
    {"a unique index lists its included columns after its key, a renamed one under its new name",
     "CREATE UNIQUE INDEX UX_Orders_amount ON dbo.Orders (amount DESC) INCLUDE (note, code)\n"
     "EXEC sp_rename 'dbo.Orders.note', 'remark', 'COLUMN'\n"
     "SELECT COL_NAME(object_id, column_id) AS c, index_column_id, key_ordinal, is_descending_key, is_included_column "
     "FROM sys.index_columns WHERE object_id = OBJECT_ID('Orders') AND index_id = 3 ORDER BY index_column_id",
     {"msg 15477/10: Caution: Changing any part of an object name could break scripts and stored procedures.",
      "cols c,index_column_id,key_ordinal,is_descending_key,is_included_column", "row amount,1,1,1,0",
      "row remark,2,0,0,1", "row code,3,0,0,1"}},
    {"a column a unique index includes cannot be dropped",
     "CREATE UNIQUE INDEX UX_Orders_amount ON dbo.Orders (amount) INCLUDE (note)\n"
     "ALTER TABLE dbo.Orders DROP COLUMN note",
     {"msg 4922/16: ALTER TABLE DROP COLUMN note failed because one or more objects access this column."},
     5074,
     2,
     "The index 'UX_Orders_amount' is dependent on column 'note'."},
    {"a filtered index is listed with its filter in the server's form, an index without one with none",
     "CREATE INDEX IX_Orders_open ON Orders (amount) INCLUDE (note) WHERE amount > 0 AND code IS NOT NULL WITH "
     "(ONLINE = OFF)\nCREATE UNIQUE NONCLUSTERED INDEX UX_Orders_amount ON Orders (amount) WHERE (code <> N'x')\n"
     "CREATE INDEX IX_Orders_id ON Orders (id)\n"
     "SELECT name, is_unique, has_filter, filter_definition FROM sys.indexes WHERE object_id = OBJECT_ID('Orders') "
     "ORDER BY index_id",
     {"cols name,is_unique,has_filter,filter_definition", "row PK_Orders,1,0,NULL", "row UQ_Orders_code,1,0,NULL",
      "row IX_Orders_open,0,1,([amount]>(0) AND [code] IS NOT NULL)", "row UX_Orders_amount,1,1,([code]<>N'x')",
      "row IX_Orders_id,0,0,NULL"}},
    {"DROP INDEX takes either form, drops unique and other indexes, and IF EXISTS passes over a missing one",
     "CREATE INDEX IX_a ON Orders (amount)\nCREATE UNIQUE INDEX UX_a ON Orders (amount, id)\n"
     "DROP INDEX IX_a ON dbo.Orders, Orders.UX_a\nDROP INDEX IF EXISTS IX_none ON Orders\n"
     "CREATE INDEX IX_a ON Orders (id)\n"
     "SELECT name FROM sys.indexes WHERE object_id = OBJECT_ID('Orders') ORDER BY index_id",
     {"cols name", "row PK_Orders", "row UQ_Orders_code", "row IX_a"}},
    {"an index name the table has already is 1913",
     "CREATE INDEX IX_a ON Orders (amount)\nCREATE INDEX ix_A ON Orders (id)",
     {},
     1913,
     2,
     "The operation failed because an index or statistics with name 'ix_A' already exists on table 'dbo.Orders'."},
    {"an index may not take a key's name",
     "CREATE INDEX PK_Orders ON Orders (amount)",
     {},
     1913,
     1,
     "The operation failed because an index or statistics with name 'PK_Orders' already exists on table "
     "'dbo.Orders'."},
    {"CREATE INDEX WITH (DROP_EXISTING = ON) puts the new definition in the old one's place",
     "CREATE INDEX IX_a ON Orders (amount)\nCREATE UNIQUE INDEX IX_a ON Orders (id, amount) WITH (DROP_EXISTING = ON)"
     "\nSELECT i.name, i.is_unique, COL_NAME(ic.object_id, ic.column_id) AS c FROM sys.indexes i JOIN "
     "sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id WHERE i.name = 'IX_a' "
     "ORDER BY ic.key_ordinal",
     {"cols name,is_unique,c", "row IX_a,1,id", "row IX_a,1,amount"}},
    {"CREATE INDEX WITH (DROP_EXISTING = ON) of an index the table does not have is 7999",
     "CREATE INDEX IX_none ON dbo.Orders (amount) WITH (DROP_EXISTING = ON)",
     {},
     7999,
     1,
     "Could not find any index named 'IX_none' for table 'dbo.Orders'."},
    {"ALTER INDEX REBUILD and REORGANIZE of one index or of all change nothing",
     "CREATE INDEX IX_amount ON dbo.Orders (amount)\nALTER INDEX IX_amount ON dbo.Orders REBUILD\n"
     "ALTER INDEX ALL ON Orders REBUILD WITH (FILLFACTOR = 90)\nALTER INDEX [PK_Orders] ON Orders REORGANIZE\n"
     "SELECT name, index_id, is_disabled FROM sys.indexes WHERE object_id = OBJECT_ID('Orders') ORDER BY index_id",
     {"cols name,index_id,is_disabled", "row PK_Orders,1,0", "row UQ_Orders_code,2,0", "row IX_amount,3,0"}},
    {"UPDATE STATISTICS of a table, of its keys' and indexes' statistics, with options, changes nothing",
     "CREATE INDEX IX_amount ON dbo.Orders (amount)\nUPDATE STATISTICS Orders\n"
     "UPDATE STATISTICS dbo.Orders (PK_Orders, IX_amount) WITH FULLSCAN\nUPDATE STATISTICS Orders UQ_Orders_code\n"
     "SELECT COUNT(*) AS n FROM sys.indexes WHERE object_id = OBJECT_ID('Orders')",
     {"cols n", "row 3"}},
    {"UPDATE STATISTICS of statistics that are no index's is refused by name",
     "UPDATE STATISTICS Orders ST_none",
     {},
     40517,
     1,
     "Keyword or statement option 'UPDATE STATISTICS of statistics other than an index's' is not supported in this "
     "version of SQL Server."},
    {"ALTER TABLE SET (LOCK_ESCALATION = TABLE) keeps the escalation sys.tables shows",
     "ALTER TABLE dbo.Orders SET (LOCK_ESCALATION = TABLE)\n"
     "SELECT lock_escalation, lock_escalation_desc FROM sys.tables WHERE name = 'Orders'",
     {"cols lock_escalation,lock_escalation_desc", "row 0,TABLE"}},
    {"ALTER TABLE SET of another lock escalation is refused by name",
     "ALTER TABLE Orders SET (LOCK_ESCALATION = AUTO)",
     {},
     40517,
     1,
     "Keyword or statement option 'ALTER TABLE SET' is not supported in this version of SQL Server."},
    {"ALTER INDEX DISABLE is refused by name",
     "ALTER INDEX UQ_Orders_code ON dbo.Orders DISABLE",
     {},
     40517,
     1,
     "Keyword or statement option 'ALTER INDEX ... DISABLE' is not supported in this version of SQL Server."},
    {"DROP INDEX of a missing index is 3701",
     "DROP INDEX IX_none ON Orders",
     {},
     3701,
     1,
     "Cannot drop the index 'Orders.IX_none', because it does not exist or you do not have permission."},
    {"DROP INDEX of a primary key's index is 3723",
     "DROP INDEX Orders.PK_Orders",
     {},
     3723,
     1,
     "An explicit DROP INDEX is not allowed on index 'Orders.PK_Orders'. It is being used for PRIMARY KEY "
     "constraint enforcement."},
    {"a column an index reads cannot be dropped",
     "CREATE INDEX IX_amount ON Orders (amount)\nALTER TABLE Orders DROP COLUMN amount",
     {"msg 4922/16: ALTER TABLE DROP COLUMN amount failed because one or more objects access this column."},
     5074,
     2,
     "The index 'IX_amount' is dependent on column 'amount'."},
    {"sys.all_columns crossed with itself numbers rows for a tally",
     "SELECT TOP (1000) ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS n INTO #n FROM sys.all_columns a CROSS JOIN "
     "sys.all_columns b\nSELECT COUNT(*) AS c, MIN(n) AS lo, MAX(n) AS hi FROM #n",
     {"(1000 rows)", "cols c,lo,hi", "row 1000,1,1000"}},
    {"sys.all_objects holds the user objects of sys.objects and the system views, shipped, in sys or "
     "INFORMATION_SCHEMA",
     "SELECT SCHEMA_NAME(schema_id) AS s, name, type, type_desc, is_ms_shipped, parent_object_id, "
     "SIGN(object_id) AS id FROM sys.all_objects WHERE name IN ('Orders', 'objects', 'all_columns', 'TABLES') "
     "ORDER BY s, name",
     {"cols s,name,type,type_desc,is_ms_shipped,parent_object_id,id", "row dbo,Orders,U ,USER_TABLE,0,0,1",
      "row INFORMATION_SCHEMA,TABLES,V ,VIEW,1,0,-1", "row sys,all_columns,V ,VIEW,1,0,-1",
      "row sys,objects,V ,VIEW,1,0,-1", "row sys,tables,V ,VIEW,1,0,-1"}},
    {"sys.all_columns names a system view's columns; its user rows are those of sys.columns",
     "SELECT c.name FROM sys.all_columns c JOIN sys.all_objects o ON o.object_id = c.object_id WHERE o.name = "
     "'schemas' AND o.schema_id = SCHEMA_ID('sys') ORDER BY c.name\n"
     "SELECT (SELECT COUNT(*) FROM sys.all_columns WHERE object_id > 0) - (SELECT COUNT(*) FROM sys.columns) AS d, "
     "(SELECT COUNT(*) FROM sys.all_objects WHERE object_id > 0) - (SELECT COUNT(*) FROM sys.objects) AS o",
     {"cols name", "row name", "row principal_id", "row schema_id", "cols d,o", "row 0,0"}},
    {"sys.system_objects and sys.system_columns hold the system objects alone",
     "SELECT (SELECT COUNT(*) FROM sys.system_objects WHERE is_ms_shipped = 0 OR name = 'Orders') AS u, "
     "(SELECT COUNT(*) FROM sys.system_columns WHERE object_id = OBJECT_ID('dbo.Orders')) AS c, "
     "(SELECT COUNT(*) FROM sys.system_objects WHERE name = 'system_columns') AS s",
     {"cols u,c,s", "row 0,0,1"}},
    {"OBJECT_ID, OBJECT_NAME and OBJECT_SCHEMA_NAME know a system view by the id sys.all_objects shows",
     "SELECT o.name, OBJECT_NAME(o.object_id) AS n, OBJECT_SCHEMA_NAME(o.object_id) AS s, "
     "CASE WHEN OBJECT_ID('INFORMATION_SCHEMA.TABLES') = o.object_id THEN 1 ELSE 0 END AS i, "
     "OBJECT_ID('sys.no_such_view') AS x FROM sys.all_objects o WHERE o.name = 'TABLES' AND o.schema_id = 3",
     {"cols name,n,s,i,x", "row TABLES,TABLES,INFORMATION_SCHEMA,1,NULL"}},
    {"the type of a system view's column is refused where it is read",
     "SELECT c.max_length FROM sys.all_columns c JOIN sys.all_objects o ON o.object_id = c.object_id WHERE o.name = "
     "'objects' AND c.name = 'type_desc'",
     {},
     40517,
     1,
     "Keyword or statement option 'the type of a system view's column' is not supported in this version of SQL "
     "Server."},
    {"a catalogue view this server does not have is refused by name",
     "SELECT * FROM sys.dm_exec_sessions",
     {},
     40517,
     1,
     "Keyword or statement option 'the catalogue view sys.dm_exec_sessions' is not supported in this version of SQL "
     "Server."},
    {"a dropped user takes its role memberships, its rights and its CONNECT along; its role then drops",
     "CREATE ROLE readers\nCREATE USER ann WITHOUT LOGIN\nALTER ROLE readers ADD MEMBER ann\n"
     "GRANT SELECT ON Orders TO ann\nDROP USER ann\nDROP USER IF EXISTS ann\n"
     "SELECT (SELECT COUNT(*) FROM sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID('readers')) "
     "AS m, (SELECT COUNT(*) FROM sys.database_permissions WHERE grantee_principal_id > 4) AS p\nDROP ROLE readers\n"
     "SELECT COUNT(*) AS n FROM sys.database_principals WHERE name IN ('ann', 'readers')",
     {"cols m,p", "row 0,0", "cols n", "row 0"}},
    {"sys.database_principals shows a user's default schema, dbo unless CREATE USER or ALTER USER named one",
     "CREATE ROLE readers\nEXEC('CREATE SCHEMA sales')\nCREATE USER ann WITHOUT LOGIN WITH DEFAULT_SCHEMA = sales\n"
     "CREATE USER bob WITHOUT LOGIN\nCREATE USER cy WITHOUT LOGIN\nALTER USER cy WITH DEFAULT_SCHEMA = later\n"
     "SELECT name, default_schema_name FROM sys.database_principals "
     "WHERE name IN ('dbo', 'guest', 'sys', 'ann', 'bob', 'cy', 'readers') ORDER BY name",
     {"cols name,default_schema_name", "row ann,sales", "row bob,dbo", "row cy,later", "row dbo,dbo", "row guest,guest",
      "row readers,NULL", "row sys,NULL"}},
    {"sp_helpuser shows the default schema a user was given",
     "CREATE USER ann WITHOUT LOGIN WITH DEFAULT_SCHEMA = sales\nEXEC sp_helpuser 'ann'",
     {"cols UserName,RoleName,LoginName,DefDBName,DefSchemaName,UserID,SID", "row ann,public,NULL,NULL,sales,5,NULL"}},
    {"ALTER USER of a name that is no user is 15151",
     "CREATE ROLE readers\nALTER USER readers WITH DEFAULT_SCHEMA = dbo",
     {},
     15151,
     2,
     "Cannot alter the user 'readers', because it does not exist or you do not have permission."},
    {"sys.objects' type is a char(2) padded with a blank, which comparisons pass over",
     "SELECT '[' + type + ']' AS t, LEN(type) AS l, DATALENGTH(o.type) AS d FROM sys.objects o "
     "WHERE name IN ('Orders', 'PK_Orders') ORDER BY name\n"
     "SELECT name FROM sys.objects WHERE type = 'U ' AND type = 'U'",
     {"cols t,l,d", "row [U ],1,2", "row [PK],2,2", "cols name", "row Orders"}},
    {"the constraint views' type is a char(2) padded with a blank",
     "ALTER TABLE Orders ADD CONSTRAINT CK_amount CHECK (amount > 0)\n"
     "SELECT '[' + type + ']' AS t, DATALENGTH(type) AS d FROM sys.check_constraints",
     {"cols t,d", "row [C ],2"}},
    {"sys.database_permissions' type is a char(4) padded with blanks",
     "CREATE USER ann WITHOUT LOGIN\nGRANT SELECT ON Orders TO ann\n"
     "SELECT '[' + type + ']' AS t, DATALENGTH(type) AS d, state FROM sys.database_permissions ORDER BY class DESC",
     {"cols t,d,state", "row [SL  ],4,G", "row [CO  ],4,G"}},
    {"GRANT, DENY and REVOKE on SCHEMA:: show in sys.database_permissions as rights of class 3",
     "EXEC('CREATE SCHEMA sales')\nCREATE USER ann WITHOUT LOGIN\nCREATE ROLE readers\n"
     "GRANT SELECT, INSERT ON SCHEMA::sales TO ann\nDENY DELETE ON SCHEMA::dbo TO ann\n"
     "GRANT EXECUTE ON SCHEMA::sales TO readers WITH GRANT OPTION\nREVOKE INSERT ON SCHEMA::sales FROM ann\n"
     "SELECT class_desc, SCHEMA_NAME(major_id) AS s, USER_NAME(grantee_principal_id) AS g, permission_name, state "
     "FROM sys.database_permissions WHERE class = 3 ORDER BY s, g, permission_name",
     {"cols class_desc,s,g,permission_name,state", "row SCHEMA,dbo,ann,DELETE,D", "row SCHEMA,sales,ann,SELECT,G",
      "row SCHEMA,sales,readers,EXECUTE,W"}},
    {"a schema's rights go with their grantee and with the schema",
     "EXEC('CREATE SCHEMA sales')\nCREATE USER ann WITHOUT LOGIN\nCREATE USER bob WITHOUT LOGIN\n"
     "GRANT SELECT ON SCHEMA::dbo TO ann\nGRANT SELECT ON SCHEMA::sales TO bob\nDROP USER ann\n"
     "SELECT COUNT(*) AS n FROM sys.database_permissions WHERE class = 3\nDROP SCHEMA sales\n"
     "SELECT COUNT(*) AS n FROM sys.database_permissions WHERE class = 3",
     {"cols n", "row 1", "cols n", "row 0"}},
    {"GRANT on a schema the database has not is 15151",
     "CREATE USER ann WITHOUT LOGIN\nGRANT SELECT ON SCHEMA::nosuch TO ann",
     {},
     15151,
     2,
     "Cannot find the schema 'nosuch', because it does not exist or you do not have permission."},
    {"sp_droprolemember takes one member out of its role",
     "CREATE ROLE readers\nCREATE USER ann WITHOUT LOGIN\nCREATE USER bob WITHOUT LOGIN\n"
     "EXEC sp_addrolemember 'readers', 'ann'\nEXEC sp_addrolemember 'readers', 'bob'\n"
     "EXEC sp_droprolemember 'readers', 'ann'\nSELECT USER_NAME(member_principal_id) AS m FROM "
     "sys.database_role_members WHERE role_principal_id = DATABASE_PRINCIPAL_ID('readers')",
     {"cols m", "row bob"}},
};

class CatalogueViews : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE dbo.Orders (id int IDENTITY(1, 1) CONSTRAINT PK_Orders PRIMARY KEY, code "
                           "nvarchar(10) NOT NULL CONSTRAINT UQ_Orders_code UNIQUE, note varchar(max) NULL, amount "
                           "decimal(8, 2) NULL)"));
        run(QStringLiteral("CREATE VIEW dbo.OrdersBig AS SELECT id, amount FROM dbo.Orders WHERE amount > 100 WITH "
                           "CHECK OPTION"));
        run(QStringLiteral("CREATE PROCEDURE dbo.uspAdd @code nvarchar(10), @total int OUTPUT AS SELECT @total = "
                           "COUNT(*) FROM dbo.Orders WHERE code = @code"));
        run(QStringLiteral("CREATE FUNCTION dbo.VAT(@net decimal(18, 2)) RETURNS decimal(18, 2) AS BEGIN RETURN "
                           "@net * 0.2 END"));
        run(QStringLiteral("CREATE TRIGGER trOrdersAudit ON dbo.Orders AFTER INSERT AS SET NOCOUNT ON"));
        run(QStringLiteral("CREATE TRIGGER trOrdersBigInsert ON dbo.OrdersBig INSTEAD OF INSERT AS -- INSTEAD OF\n"
                           "SET NOCOUNT ON"));
    }
};

} // namespace

TEST_P(CatalogueViews, AnswerAsTheServerDoes)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, CatalogueViews, ::testing::ValuesIn(kCatalogueViewCases),
                         [](const auto &info) { return testName(info.param.title); });
