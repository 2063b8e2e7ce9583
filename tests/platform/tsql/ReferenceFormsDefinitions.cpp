#include "ReferenceForms.h"

#include <vector>

// Modules, tables, indexes, types and other objects, permissions and administration.
namespace referenceforms {

std::span<const Family> queryFamilies();
std::span<const Family> laterFamilies();
std::span<const Family> serverFamilies();

const Form kProcedures[] = {
    {"CREATE PROCEDURE HumanResources.uspGetAllEmployees AS SET NOCOUNT ON; SELECT LastName, FirstName, JobTitle, "
     "Department FROM HumanResources.vEmployeeDepartment;"},
    {"CREATE PROCEDURE HumanResources.uspGetEmployees @LastName nvarchar(50), @FirstName nvarchar(50) AS SET NOCOUNT "
     "ON; SELECT FirstName, LastName FROM HumanResources.vEmployeeDepartment WHERE FirstName = @FirstName AND LastName "
     "= @LastName;"},
    {"CREATE PROCEDURE HumanResources.uspGetEmployees2 @LastName nvarchar(50) = N'D%', @FirstName nvarchar(50) = "
     "N'%' AS SELECT 1;"},
    {"CREATE PROCEDURE Production.uspGetList @Product varchar(40), @MaxPrice money, @ComparePrice money OUTPUT, "
     "@ListPrice money OUT AS SET NOCOUNT ON; SELECT p.[Name] FROM Production.Product AS p WHERE p.[Name] LIKE "
     "@Product AND p.ListPrice < @MaxPrice; SET @ListPrice = (SELECT MAX(p.ListPrice) FROM Production.Product AS p); "
     "SET @ComparePrice = @MaxPrice;"},
    {"CREATE PROCEDURE dbo.uspCurrencyCursor @CurrencyCursor CURSOR VARYING OUTPUT AS SET NOCOUNT ON; SET "
     "@CurrencyCursor = CURSOR FORWARD_ONLY STATIC FOR SELECT CurrencyCode, Name FROM Sales.Currency; OPEN "
     "@CurrencyCursor;"},
    {"CREATE PROCEDURE HumanResources.uspEncryptThis WITH ENCRYPTION AS SET NOCOUNT ON; SELECT BusinessEntityID FROM "
     "HumanResources.Employee;"},
    {"CREATE PROCEDURE dbo.p WITH RECOMPILE AS SELECT 1;"},
    {"CREATE PROCEDURE Purchasing.uspVendorAllInfo WITH EXECUTE AS CALLER AS SET NOCOUNT ON; SELECT 1;"},
    {"CREATE PROCEDURE dbo.p WITH EXECUTE AS OWNER, ENCRYPTION, RECOMPILE AS SELECT 1;"},
    {"CREATE PROCEDURE dbo.p WITH EXECUTE AS 'u' AS SELECT 1"},
    {"CREATE PROCEDURE dbo.p @a int = NULL, @b tinyint = 3, @c decimal(5, 2) = -1.5, @d dbo.IdList READONLY AS "
     "BEGIN SET NOCOUNT ON; SELECT * FROM @d; END"},
    {"CREATE PROC dbo.p (@a int, @b int OUTPUT) AS BEGIN SELECT @b = @a; RETURN 0; END"},
    {"CREATE PROCEDURE dbo.p FOR REPLICATION AS SELECT 1"},
    {"CREATE PROCEDURE dbo.p;2 @a int AS SELECT @a"},
    {"ALTER PROCEDURE dbo.p @a int AS SET NOCOUNT ON; UPDATE t SET a = @a;"},
    {"CREATE OR ALTER PROCEDURE dbo.p AS BEGIN BEGIN TRY BEGIN TRAN; DELETE t; COMMIT; END TRY BEGIN CATCH IF "
     "@@TRANCOUNT > 0 ROLLBACK; THROW; END CATCH END"},
    {"CREATE PROCEDURE #tmp AS SELECT 1; "},
    {"CREATE PROCEDURE dbo.p\nAS", 102, 2},
    {"CREATE PROCEDURE dbo.p @a int\nSELECT @a", 156, 2},
    {"CREATE PROCEDURE dbo.p @a int, AS SELECT 1", 156, 1},
    {"CREATE PROCEDURE dbo.p WITH\nAS SELECT 1", 156, 2},
    {"CREATE PROCEDURE dbo.p WITH RECOMPILE,\nRECOMPILE AS SELECT 1", 1039, 2},
    {"CREATE PROCEDURE dbo.p WITH ENCRYPTION, ENCRYPTION AS SELECT 1", 1039, 1},
    {"CREATE PROCEDURE dbo.p WITH EXECUTE AS CALLER, EXECUTE AS OWNER AS SELECT 1", 1039, 1},
    {"CREATE PROCEDURE db.dbo.p AS SELECT 1", 166, 1},
    {"SELECT 1\nCREATE PROCEDURE dbo.p AS SELECT 1", 111, 2},
    {"CREATE PROCEDURE dbo.p @a AS SELECT 1", 156, 1},
    {"CREATE PROCEDURE dbo.p @a int = @b AS SELECT 1", 102, 1},
};

const Form kFunctions[] = {
    {"CREATE FUNCTION dbo.ISOweek (@DATE datetime) RETURNS int WITH EXECUTE AS CALLER AS BEGIN DECLARE @ISOweek int; "
     "SET @ISOweek = DATEPART(wk, @DATE) + 1 - DATEPART(wk, CAST(DATEPART(yy, @DATE) AS CHAR(4)) + '0104'); IF "
     "(@ISOweek = 0) SET @ISOweek = dbo.ISOweek(CAST(DATEPART(yy, @DATE) - 1 AS CHAR(4)) + '12' + CAST(24 + "
     "DATEPART(DAY, @DATE) AS CHAR(2))) + 1; RETURN (@ISOweek); END;"},
    {"CREATE FUNCTION Sales.ufn_SalesByStore (@storeid int) RETURNS TABLE AS RETURN (SELECT P.ProductID, P.Name, "
     "SUM(SD.LineTotal) AS 'Total' FROM Production.Product AS P JOIN Sales.SalesOrderDetail AS SD ON SD.ProductID = "
     "P.ProductID WHERE C.StoreID = @storeid GROUP BY P.ProductID, P.Name);"},
    {"CREATE FUNCTION dbo.ufn_FindReports (@InEmpID INTEGER) RETURNS @retFindReports TABLE (EmployeeID int primary "
     "key NOT NULL, FirstName nvarchar(255) NOT NULL, LastName nvarchar(255) NOT NULL, JobTitle nvarchar(50) NOT "
     "NULL, RecursionLevel int NOT NULL) AS BEGIN WITH EMP_cte (EmployeeID, RecursionLevel) AS (SELECT "
     "e.BusinessEntityID, 0 FROM HumanResources.Employee e WHERE e.BusinessEntityID = @InEmpID) INSERT "
     "@retFindReports SELECT EmployeeID, '', '', '', RecursionLevel FROM EMP_cte; RETURN END;"},
    {"CREATE FUNCTION dbo.f (@a int, @b int = 2) RETURNS int WITH SCHEMABINDING, RETURNS NULL ON NULL INPUT AS BEGIN "
     "RETURN @a + @b END"},
    {"CREATE FUNCTION dbo.f () RETURNS TABLE WITH SCHEMABINDING RETURN SELECT 1 AS a"},
    {"CREATE FUNCTION dbo.f (@d date) RETURNS varchar(10) WITH INLINE = OFF, CALLED ON NULL INPUT AS BEGIN RETURN "
     "CONVERT(varchar(10), @d, 120) END"},
    {"ALTER FUNCTION dbo.f (@a dbo.IdList READONLY) RETURNS TABLE AS RETURN WITH c AS (SELECT id FROM @a) SELECT * "
     "FROM c"},
    {"CREATE OR ALTER FUNCTION dbo.f () RETURNS @t TABLE (a int, b AS a + 1, INDEX ix (a)) AS BEGIN INSERT @t (a) "
     "VALUES (1); RETURN; END"},
    {"CREATE FUNCTION dbo.f () RETURNS TABLE AS RETURN SELECT 1 AS a\nSELECT 2", 156, 2},
    {"CREATE FUNCTION dbo.f RETURNS int AS BEGIN RETURN 1 END", 102, 1},
    {"CREATE FUNCTION dbo.f ()\nRETURNS int AS BEGIN RETURN 1", 102, 2},
    {"CREATE FUNCTION dbo.f () RETURNS int\nWITH ENCRYPTION, ENCRYPTION AS BEGIN RETURN 1 END", 1039, 2},
    {"CREATE FUNCTION dbo.f () RETURNS int WITH SCHEMABINDING, SCHEMABINDING AS BEGIN RETURN 1 END", 1039, 1},
    {"CREATE FUNCTION dbo.f (@a int OUTPUT) RETURNS int AS BEGIN RETURN 1 END", 181, 1},
    {"CREATE FUNCTION dbo.f () RETURNS @t TABLE AS BEGIN RETURN END", 156, 1},
};

const Form kViews[] = {
    {"CREATE VIEW hiredate_view AS SELECT p.FirstName, p.LastName, e.BusinessEntityID, e.HireDate FROM "
     "HumanResources.Employee e JOIN Person.Person AS p ON e.BusinessEntityID = p.BusinessEntityID;"},
    {"CREATE VIEW Purchasing.PurchaseOrderReject WITH ENCRYPTION AS SELECT PurchaseOrderID, ReceivedQty, "
     "RejectedQty, RejectedQty / ReceivedQty AS RejectRatio, DueDate FROM Purchasing.PurchaseOrderDetail WHERE "
     "RejectedQty / ReceivedQty > 0 AND DueDate > CONVERT(DATETIME, '20010630', 101);"},
    {"CREATE VIEW dbo.SeattleOnly AS SELECT p.LastName, p.FirstName, e.JobTitle, a.City, sp.StateProvinceCode FROM "
     "HumanResources.Employee e INNER JOIN Person.Person p ON p.BusinessEntityID = e.BusinessEntityID INNER JOIN "
     "Person.BusinessEntityAddress bea ON bea.BusinessEntityID = e.BusinessEntityID WHERE a.City = 'Seattle' WITH "
     "CHECK OPTION;"},
    {"CREATE VIEW Sales.SalesPersonPerform AS SELECT TOP (100) SalesPersonID, SUM(TotalDue) AS TotalSales FROM "
     "Sales.SalesOrderHeader WHERE OrderDate > CONVERT(DATETIME, '20001231', 101) GROUP BY SalesPersonID;"},
    {"CREATE VIEW dbo.all_supplier_view WITH SCHEMABINDING AS SELECT supplyID, supplier FROM dbo.SUPPLY1 UNION ALL "
     "SELECT supplyID, supplier FROM dbo.SUPPLY2;"},
    {"CREATE VIEW v (a, b) WITH SCHEMABINDING, VIEW_METADATA AS SELECT x, y FROM dbo.t"},
    {"ALTER VIEW v AS WITH c AS (SELECT 1 AS a) SELECT a FROM c"},
    {"CREATE OR ALTER VIEW v AS (SELECT 1 AS a)"},
    {"CREATE VIEW v AS SELECT a FROM t ORDER BY a OFFSET 0 ROWS"},
    {"CREATE VIEW v\nAS", 102, 2},
    {"CREATE VIEW v AS\nUPDATE t SET a = 1", 156, 2},
    {"CREATE VIEW v WITH SCHEMABINDING, SCHEMABINDING AS SELECT 1 AS a", 1039, 1},
    {"CREATE VIEW v AS SELECT 1 AS a WITH CHECK", 102, 1},
    {"CREATE VIEW v AS SELECT 1 AS a;\nSELECT 2", 156, 2},
    {"CREATE VIEW v (a,) AS SELECT 1", 102, 1},
};

const Form kTriggers[] = {
    {"CREATE TRIGGER reminder1 ON Sales.Customer AFTER INSERT, UPDATE AS RAISERROR ('Notify Customer Relations', 16, "
     "10);"},
    {"CREATE TRIGGER Purchasing.LowCredit ON Purchasing.PurchaseOrderHeader AFTER INSERT AS IF (ROWCOUNT_BIG() = 0) "
     "RETURN; IF EXISTS (SELECT 1 FROM inserted AS i JOIN Purchasing.Vendor AS v ON v.BusinessEntityID = i.VendorID "
     "WHERE v.CreditRating = 5) BEGIN RAISERROR ('A vendor''s credit rating is too low to accept new purchase "
     "orders.', 16, 1); ROLLBACK TRANSACTION; RETURN END;"},
    {"CREATE TRIGGER safety ON DATABASE FOR DROP_SYNONYM AS IF (@@ROWCOUNT = 0) RETURN; RAISERROR ('You must disable "
     "Trigger \"safety\" to remove synonyms!', 10, 1) ROLLBACK"},
    {"CREATE TRIGGER ddl_trig_database ON ALL SERVER FOR CREATE_DATABASE AS PRINT 'Database Created.' SELECT "
     "EVENTDATA().value('(/EVENT_INSTANCE/TSQLCommand/CommandText)[1]','nvarchar(max)')"},
    {"CREATE TRIGGER connection_limit_trigger ON ALL SERVER WITH EXECUTE AS 'login_test' FOR LOGON AS BEGIN IF "
     "ORIGINAL_LOGIN() = 'login_test' AND (SELECT COUNT(*) FROM sys.dm_exec_sessions WHERE is_user_process = 1 AND "
     "original_login_name = 'login_test') > 3 ROLLBACK; END;"},
    {"CREATE TRIGGER dbo.tr ON dbo.v INSTEAD OF INSERT AS BEGIN SET NOCOUNT ON; INSERT t SELECT * FROM inserted; END"},
    {"CREATE TRIGGER tr ON t WITH ENCRYPTION FOR UPDATE AS IF UPDATE(a) OR COLUMNS_UPDATED() & 2 > 0 PRINT 1"},
    {"CREATE TRIGGER tr ON t AFTER DELETE NOT FOR REPLICATION AS DELETE u FROM u JOIN deleted d ON u.a = d.a"},
    {"ALTER TRIGGER tr ON t FOR INSERT WITH APPEND AS PRINT 1"},
    {"CREATE OR ALTER TRIGGER tr ON DATABASE FOR CREATE_TABLE, ALTER_TABLE AS PRINT 1"},
    {"CREATE TRIGGER tr ON t\nAS PRINT 1", 156, 2},
    {"CREATE TRIGGER tr ON t FOR SELECT AS PRINT 1", 156, 1},
    {"CREATE TRIGGER tr ON t FOR INSERT\nPRINT 1", 156, 2},
    {"CREATE TRIGGER tr ON t WITH ENCRYPTION, ENCRYPTION FOR INSERT AS PRINT 1", 1039, 1},
    {"CREATE TRIGGER tr ON t FOR INSERT AS", 102, 1},
};

const Form kTables[] = {
    {"CREATE TABLE dbo.Employee (EmployeeID int PRIMARY KEY CLUSTERED);"},
    {"CREATE TABLE dbo.PurchaseOrderDetail (PurchaseOrderID int NOT NULL REFERENCES Purchasing.PurchaseOrderHeader "
     "(PurchaseOrderID), LineNumber smallint NOT NULL, ProductID int NULL REFERENCES Production.Product (ProductID), "
     "UnitPrice money NULL, OrderQty smallint NULL, ReceivedQty float NULL, RejectedQty float NULL, DueDate datetime "
     "NULL, rowguid uniqueidentifier ROWGUIDCOL NOT NULL CONSTRAINT DF_PurchaseOrderDetail_rowguid DEFAULT (NEWID()), "
     "ModifiedDate datetime NOT NULL CONSTRAINT DF_PurchaseOrderDetail_ModifiedDate DEFAULT (GETDATE()), LineTotal AS "
     "((UnitPrice * OrderQty)), StockedQty AS ((ReceivedQty - RejectedQty)), CONSTRAINT PK_PurchaseOrderDetail_"
     "PurchaseOrderID_LineNumber PRIMARY KEY CLUSTERED (PurchaseOrderID, LineNumber) WITH (IGNORE_DUP_KEY = OFF)) ON "
     "[PRIMARY];"},
    {"CREATE TABLE dbo.mylogintable (date_in datetime, user_id int, myuser_name AS USER_NAME());"},
    {"CREATE TABLE t (SalesPersonID int NULL REFERENCES SalesPerson (SalesPersonID) ON DELETE CASCADE ON UPDATE SET "
     "NULL, b int CONSTRAINT ck CHECK (b > 0 AND b < 100), c varchar(3) CHECK (c IN ('a', 'b')) UNIQUE NONCLUSTERED, "
     "d char(1) COLLATE French_CI_AI NOT NULL DEFAULT 'x');"},
    {"CREATE TABLE t (a int, b int, CONSTRAINT fk FOREIGN KEY (a, b) REFERENCES u (a, b) ON DELETE NO ACTION ON "
     "UPDATE CASCADE NOT FOR REPLICATION, CONSTRAINT uq UNIQUE (b DESC) WITH FILLFACTOR = 90, CHECK NOT FOR "
     "REPLICATION (a > 0));"},
    {"CREATE TABLE dbo.T1 (column_1 int IDENTITY, column_2 uniqueidentifier); CREATE TABLE t2 (id bigint "
     "IDENTITY(1000, 5) NOT FOR REPLICATION PRIMARY KEY);"},
    {"CREATE TABLE #t (a int); CREATE TABLE ##g (a int); CREATE TABLE db.dbo.t (a int); CREATE TABLE db..t (a int);"},
    {"CREATE TABLE t (a decimal(18, 2), b numeric(5), c float(53), d datetime2(7), e time(3), f datetimeoffset(2), g "
     "varbinary(max), h nvarchar(4000), i char(8000), j xml, k sql_variant, l hierarchyid, m geography, n timestamp, "
     "o rowversion, p bit, q smallmoney, r real, s smalldatetime, t2 date, u image, v text, w ntext, x tinyint, y "
     "national character varying (10), z double precision);"},
    {"CREATE TABLE t (a int NOT NULL, CONSTRAINT pk PRIMARY KEY NONCLUSTERED (a) WITH (PAD_INDEX = ON, FILLFACTOR = "
     "0, STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, OPTIMIZE_FOR_SEQUENTIAL_KEY = ON) ON fg1) WITH "
     "(DATA_COMPRESSION = ROW, XML_COMPRESSION = ON);"},
    {"CREATE TABLE t (a int) WITH (LEDGER = ON (APPEND_ONLY = ON)); CREATE TABLE u (a int) WITH (DATA_COMPRESSION = "
     "PAGE ON PARTITIONS (1, 2 TO 4));"},
    {"ALTER TABLE dbo.doc_exa ADD column_b varchar(20) NULL;"},
    {"ALTER TABLE dbo.doc_exc ADD column_b varchar(20) NULL CONSTRAINT exb_unique UNIQUE, column_c int NULL "
     "CONSTRAINT exc_check CHECK (column_c > 0);"},
    {"ALTER TABLE dbo.doc_exd WITH NOCHECK ADD CONSTRAINT exd_check CHECK (column_a > 1);"},
    {"ALTER TABLE dbo.doc_exz ADD CONSTRAINT col_b_def DEFAULT 50 FOR column_b;"},
    {"ALTER TABLE dbo.doc_exb DROP COLUMN column_c, column_d; ALTER TABLE t DROP CONSTRAINT IF EXISTS c1, COLUMN IF "
     "EXISTS c2;"},
    {"ALTER TABLE dbo.doc_exy ALTER COLUMN column_a DECIMAL (5, 2); ALTER TABLE t ALTER COLUMN c varchar(50) COLLATE "
     "Latin1_General_BIN NOT NULL;"},
    {"ALTER TABLE dbo.cnst_example NOCHECK CONSTRAINT salary_cap; ALTER TABLE t CHECK CONSTRAINT ALL; ALTER TABLE t "
     "WITH CHECK CHECK CONSTRAINT ALL;"},
    {"ALTER TABLE dbo.trig_example DISABLE TRIGGER trig1; ALTER TABLE t ENABLE TRIGGER ALL;"},
    {"ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY CLUSTERED (a) WITH (ONLINE = ON, FILLFACTOR = 100);"},
    {"ALTER TABLE t ADD c int NOT NULL CONSTRAINT d DEFAULT 0 WITH VALUES;"},
    {"ALTER TABLE t SET (SYSTEM_VERSIONING = OFF); ALTER TABLE t ALTER COLUMN a ADD SPARSE;"},
    {"CREATE TABLE t (a int,\nb)", 102, 2},
    {"CREATE TABLE t\n(a int b int)", 102, 2},
    {"CREATE TABLE t (a int PRIMARY)", 102, 1},
    {"CREATE TABLE t (a int REFERENCES)", 102, 1},
    {"CREATE TABLE t (a int CHECK a > 0)", 102, 1},
    {"CREATE TABLE t (a int FOREIGN KEY (a) REFERENCES u)", 102, 1},
    {"CREATE TABLE t (a varchar(8001))", 131, 1},
    {"CREATE TABLE t (a int DEFAULT 1 DEFAULT 2)", 8148, 1},
    {"CREATE TABLE t (a int,\nCONSTRAINT pk PRIMARY KEY (a) WITH (FILLFACTOR = 101))", 5810, 2},
    {"CREATE TABLE t (a int, CONSTRAINT uq UNIQUE (a) WITH FILLFACTOR = 200)", 5810, 1},
    {"CREATE TABLE t (a int IDENTITY(1))", 102, 1},
    {"CREATE TABLE t ()", 102, 1},
    {"ALTER TABLE t ADD", 102, 1},
    {"ALTER TABLE t ALTER COLUMN", 102, 1},
    {"ALTER TABLE t\nDROP", 102, 2},
    {"ALTER TABLE t WITH CHECK", 102, 1},
};

const Form kIndexes[] = {
    {"CREATE INDEX i1 ON t1 (col1);"},
    {"CREATE UNIQUE INDEX i1 ON t1 (col1 DESC, col2 ASC, col3 DESC);"},
    {"CREATE INDEX IX_VendorID ON ProductVendor (VendorID);"},
    {"CREATE NONCLUSTERED INDEX IX_SalesPerson_SalesQuota_SalesYTD ON Sales.SalesPerson (SalesQuota, SalesYTD);"},
    {"CREATE UNIQUE INDEX AK_UnitMeasure_Name ON Production.UnitMeasure (Name) WITH (IGNORE_DUP_KEY = ON);"},
    {"CREATE NONCLUSTERED INDEX IX_WorkOrder_ProductID ON Production.WorkOrder (ProductID) WITH (FILLFACTOR = 80, "
     "PAD_INDEX = ON, DROP_EXISTING = ON);"},
    {"CREATE UNIQUE CLUSTERED INDEX IDX_V1 ON Sales.vOrders (OrderDate, ProductID);"},
    {"CREATE NONCLUSTERED INDEX IX_Address_PostalCode ON Person.Address (PostalCode) INCLUDE (AddressLine1, "
     "AddressLine2, City, StateProvinceID);"},
    {"CREATE NONCLUSTERED INDEX IX_TransactionHistory_ReferenceOrderID ON Production.TransactionHistory "
     "(ReferenceOrderID) ON TransactionsPS1 (TransactionDate);"},
    {"CREATE NONCLUSTERED INDEX FIBillOfMaterialsWithEndDate ON Production.BillOfMaterials (ComponentID, StartDate) "
     "WHERE EndDate IS NOT NULL;"},
    {"CREATE CLUSTERED INDEX IX_PartTab2Col1 ON PartitionTable1 (Col1) WITH (DATA_COMPRESSION = ROW ON PARTITIONS "
     "(1), DATA_COMPRESSION = PAGE ON PARTITIONS (2 TO 4));"},
    {"CREATE INDEX test_idx1 ON test_table (col1) WITH (RESUMABLE = ON, MAX_DURATION = 240, ONLINE = ON, MAXDOP = "
     "2, SORT_IN_TEMPDB = ON);"},
    {"CREATE INDEX ix ON t (a) WITH FILLFACTOR = 100; CREATE INDEX ix2 ON t (a) WITH (FILLFACTOR = 0);"},
    {"CREATE CLUSTERED COLUMNSTORE INDEX cci ON t WITH (DROP_EXISTING = ON, COMPRESSION_DELAY = 10 MINUTES) ON "
     "[PRIMARY]; CREATE CLUSTERED COLUMNSTORE INDEX cci2 ON t ORDER (a, b);"},
    {"ALTER INDEX PK_Employee_EmployeeID ON HumanResources.Employee REBUILD; ALTER INDEX ALL ON "
     "Production.Product REBUILD WITH (FILLFACTOR = 80, SORT_IN_TEMPDB = ON, STATISTICS_NORECOMPUTE = ON);"},
    {"ALTER INDEX ix ON t REORGANIZE WITH (LOB_COMPACTION = ON); ALTER INDEX ix ON t DISABLE; ALTER INDEX ix ON t "
     "REBUILD PARTITION = 5 WITH (ONLINE = ON (WAIT_AT_LOW_PRIORITY (MAX_DURATION = 1 MINUTES, ABORT_AFTER_WAIT = "
     "SELF)));"},
    {"DROP INDEX IX_ProductVendor_BusinessEntityID ON Purchasing.ProductVendor; DROP INDEX t.ix, u.ix2; DROP INDEX "
     "IF EXISTS ix ON t;"},
    {"CREATE INDEX ix ON t", 102, 1},
    {"CREATE INDEX ON t (a)", 156, 1},
    {"CREATE INDEX ix t (a)", 102, 1},
    {"CREATE INDEX ix ON t (a,)", 102, 1},
    {"CREATE INDEX ix ON t (a)\nWITH (FILLFACTOR = 101)", 5810, 2},
    {"CREATE INDEX ix ON t (a) WITH FILLFACTOR = 150", 5810, 1},
    {"ALTER INDEX ix ON t REBUILD WITH (FILLFACTOR = 120)", 5810, 1},
    {"ALTER INDEX ix ON t", 102, 1},
    {"CREATE INDEX ix ON t (a) INCLUDE", 102, 1},
};

const Form kObjects[] = {
    {"CREATE TYPE SSN FROM varchar(11) NOT NULL;"},
    {"CREATE TYPE LocationTableType AS TABLE (LocationName VARCHAR(50), CostRate INT);"},
    {"CREATE TYPE InventoryItem AS TABLE (Name NVARCHAR(50) NOT NULL, SupplierId BIGINT NOT NULL, Price DECIMAL(18, "
     "4) NULL, PRIMARY KEY (Name), INDEX IX_InventoryItem_Price (Price));"},
    {"CREATE SCHEMA Sprockets AUTHORIZATION Annik CREATE TABLE NineProngs (source int, cost int, partnumber int) "
     "GRANT SELECT ON SCHEMA::Sprockets TO Mandar DENY SELECT ON SCHEMA::Sprockets TO Prasanna;"},
    {"CREATE SCHEMA Sales; "},
    {"CREATE SCHEMA s CREATE VIEW v AS SELECT 1 AS a CREATE TABLE t (a int)"},
    {"CREATE SEQUENCE Test.CountBy1 START WITH 1 INCREMENT BY 1; CREATE SEQUENCE Test.DecSeq AS decimal(3, 0) START "
     "WITH 125 INCREMENT BY 25 MINVALUE 100 MAXVALUE 200 CYCLE CACHE 3;"},
    {"ALTER SEQUENCE Test.TestSeq RESTART WITH 100 INCREMENT BY 50 MINVALUE 50 MAXVALUE 200 NO CYCLE NO CACHE;"},
    {"CREATE SYNONYM MyProduct FOR AdventureWorks2022.Production.Product; CREATE SYNONYM dbo.CorpSales FOR "
     "Server_Remote.SalesDB.dbo.Sales; DROP SYNONYM IF EXISTS MyProduct;"},
    {"CREATE STATISTICS ContactMail1 ON Person.Person (BusinessEntityID, EmailPromotion) WITH SAMPLE 5 PERCENT; "
     "CREATE STATISTICS NamePurchase ON AdventureWorks2022.Person.Person (BusinessEntityID, EmailPromotion) WITH "
     "FULLSCAN, NORECOMPUTE;"},
    {"CREATE STATISTICS CustomerStats1 ON DimCustomer (CustomerKey, EmailAddress) WHERE a > 0 WITH SAMPLE 50 ROWS, "
     "INCREMENTAL = ON;"},
    {"UPDATE STATISTICS Sales.SalesOrderDetail; UPDATE STATISTICS Sales.SalesOrderDetail "
     "AK_SalesOrderDetail_rowguid; UPDATE STATISTICS Production.Product (Products) WITH SAMPLE 50 PERCENT; UPDATE "
     "STATISTICS t WITH FULLSCAN, NORECOMPUTE;"},
    {"CREATE DEFAULT phonedflt AS 'unknown'"},
    {"CREATE RULE range_rule AS @range >= $1000 AND @range < $20000;"},
    {"DROP TABLE IF EXISTS dbo.t, dbo.u; DROP VIEW v; DROP PROCEDURE p1, p2; DROP FUNCTION IF EXISTS f; DROP TYPE t; "
     "DROP SCHEMA s; DROP TRIGGER tr; DROP USER u; DROP ROLE r; DROP SEQUENCE s;"},
    {"TRUNCATE TABLE HumanResources.JobCandidate;"},
    {"CREATE TYPE t FROM", 102, 1},
    {"CREATE TYPE t AS TABLE", 102, 1},
    {"CREATE SEQUENCE s INCREMENT 1", 102, 1},
    {"CREATE SYNONYM s t", 102, 1},
    {"CREATE STATISTICS s ON t", 102, 1},
    {"DROP TABLE", 102, 1},
    {"DROP THING x", 102, 1},
    {"TRUNCATE t", 102, 1},
};

const Form kSecurity[] = {
    {"GRANT SELECT ON OBJECT::Person.Address TO RosaQdM; GRANT EXECUTE ON "
     "OBJECT::HumanResources.uspUpdateEmployeeHireInfo "
     "TO Recruiting11; GRANT REFERENCES (BusinessEntityID) ON OBJECT::HumanResources.vEmployee TO Wanida WITH GRANT "
     "OPTION;"},
    {"GRANT SELECT ON Person.Address TO RosaQdM; GRANT SELECT ON Person.Address TO [AdventureWorks2022\\RosaQdM];"},
    {"GRANT CREATE TABLE TO MelanieK; GRANT SHOWPLAN TO AuditMonitor; GRANT CREATE VIEW TO CarmineEs WITH GRANT "
     "OPTION; GRANT CONTROL SERVER TO TerryEminhizer;"},
    {"GRANT INSERT ON SCHEMA::HumanResources TO guest; GRANT SELECT ON SCHEMA::Person TO WilJo WITH GRANT OPTION;"},
    {"GRANT ALL ON t TO u; GRANT ALL PRIVILEGES ON t TO u; GRANT UPDATE (a, b) ON t TO u AS dbo;"},
    {"GRANT IMPERSONATE ON USER::HamithaL TO AccountsPayable17; GRANT VIEW DEFINITION ON ROLE::SammamishParking TO "
     "JinghaoLiu WITH GRANT OPTION; GRANT CONTROL ON CERTIFICATE::c TO u; GRANT ALTER ON LOGIN::l TO u;"},
    {"DENY SELECT ON OBJECT::Person.Address TO RosaQdM; DENY EXECUTE ON "
     "OBJECT::HumanResources.uspUpdateEmployeeHireInfo "
     "TO Recruiting11; DENY REFERENCES (BusinessEntityID) ON OBJECT::HumanResources.vEmployee TO Wanida CASCADE;"},
    {"DENY CREATE CERTIFICATE TO MelanieK; DENY VIEW DEFINITION ON SCHEMA::s TO u;"},
    {"REVOKE SELECT ON OBJECT::Person.Address FROM RosaQdM; REVOKE EXECUTE ON "
     "OBJECT::HumanResources.uspUpdateEmployeeHireInfo FROM Recruiting11; REVOKE REFERENCES (BusinessEntityID) ON "
     "OBJECT::HumanResources.vEmployee FROM Wanida CASCADE;"},
    {"REVOKE GRANT OPTION FOR SELECT ON t TO u CASCADE; REVOKE CREATE TABLE FROM u; REVOKE ALL FROM u;"},
    {"CREATE USER AbolrousHazem FOR LOGIN AbolrousHazem; CREATE USER Wanida FOR LOGIN WanidaBenshoof WITH "
     "DEFAULT_SCHEMA = Marketing; CREATE USER CustomApp WITHOUT LOGIN; CREATE USER u;"},
    {"CREATE ROLE buyers AUTHORIZATION BenMiller; ALTER ROLE Sales ADD MEMBER Barry; ALTER ROLE Sales DROP MEMBER "
     "Barry; ALTER ROLE buyers WITH NAME = purchasing;"},
    {"CREATE LOGIN shcooper WITH PASSWORD = 'Pw1!xyz' MUST_CHANGE, CHECK_EXPIRATION = ON; CREATE LOGIN [Domain\\u] "
     "FROM WINDOWS; CREATE LOGIN l WITH PASSWORD = 0x0100 HASHED, DEFAULT_DATABASE = master;"},
    {"EXEC sp_addrolemember 'db_datareader', 'u'; EXEC sp_droprolemember N'r', N'u';"},
    {"GRANT SELECT ON t", 102, 1},
    {"GRANT SELECT t TO u", 102, 1},
    {"GRANT TO u", 156, 1},
    {"DENY SELECT ON t FROM u", 156, 1},
    {"REVOKE SELECT ON t", 102, 1},
    {"GRANT SELECT ON t TO u WITH GRANT", 102, 1},
    {"CREATE USER u FOR l", 102, 1},
    {"ALTER ROLE r ADD u", 102, 1},
};

const Form kAdministration[] = {
    {"DBCC CHECKDB; DBCC CHECKDB (AdventureWorks2022, NOINDEX); DBCC CHECKDB WITH NO_INFOMSGS, ALL_ERRORMSGS;"},
    {"DBCC CHECKIDENT ('HumanResources.Employee', RESEED, 30); DBCC CHECKIDENT ('t', NORESEED);"},
    {"DBCC SHRINKFILE (DataFile1, 7); DBCC SHRINKDATABASE (UserDB, 10); DBCC FREEPROCCACHE; DBCC DROPCLEANBUFFERS; "
     "DBCC OPENTRAN; DBCC SQLPERF (LOGSPACE); DBCC INPUTBUFFER (52); DBCC TRACEON (3205, -1); DBCC USEROPTIONS; DBCC "
     "SHOW_STATISTICS ('Person.Address', AK_Address_rowguid) WITH HISTOGRAM;"},
    {"BACKUP DATABASE AdventureWorks2022 TO DISK = 'Z:\\SQLServerBackups\\AdvWorksData.bak' WITH FORMAT, MEDIANAME = "
     "'Z_SQLServerBackups', NAME = 'Full Backup of AdventureWorks2022';"},
    {"BACKUP LOG AdventureWorks2022 TO DISK = 'x.trn' WITH NORECOVERY, NO_TRUNCATE; BACKUP DATABASE db TO DISK = "
     "'a.bak', DISK = 'b.bak' WITH DIFFERENTIAL, CHECKSUM, COPY_ONLY;"},
    {"RESTORE DATABASE AdventureWorks2022 FROM DISK = 'x.bak' WITH NORECOVERY; RESTORE LOG AdventureWorks2022 FROM "
     "DISK = 'x.trn' WITH RECOVERY, STOPAT = '2022-01-01'; RESTORE VERIFYONLY FROM DISK = 'x.bak'; RESTORE "
     "HEADERONLY FROM DISK = N'x.bak'; RESTORE DATABASE db WITH RECOVERY;"},
    {"ALTER DATABASE AdventureWorks2022 SET SINGLE_USER WITH ROLLBACK IMMEDIATE; ALTER DATABASE db SET MULTI_USER; "
     "ALTER DATABASE db SET READ_ONLY; ALTER DATABASE db SET OFFLINE WITH NO_WAIT;"},
    {"ALTER DATABASE db SET AUTO_UPDATE_STATISTICS ON; ALTER DATABASE db SET ALLOW_SNAPSHOT_ISOLATION ON; ALTER "
     "DATABASE db SET COMPATIBILITY_LEVEL = 150; ALTER DATABASE db SET CHANGE_TRACKING = ON (CHANGE_RETENTION = 2 "
     "DAYS, AUTO_CLEANUP = ON); ALTER DATABASE db SET ANSI_NULLS ON, ANSI_PADDING ON;"},
    {"ALTER DATABASE db MODIFY NAME = db2; ALTER DATABASE db COLLATE French_CI_AI; ALTER DATABASE db ADD FILE (NAME = "
     "f, FILENAME = 'f.ndf', SIZE = 5MB, MAXSIZE = 100MB, FILEGROWTH = 5MB); ALTER DATABASE db ADD FILEGROUP fg; "
     "ALTER DATABASE db MODIFY FILE (NAME = f, SIZE = 20MB);"},
    {"CHECKPOINT; CHECKPOINT 10; KILL 53; RECONFIGURE; RECONFIGURE WITH OVERRIDE;"},
    {"BULK INSERT AdventureWorks2022.Sales.SalesOrderDetail FROM 'f:\\orders\\lineitem.tbl' WITH (FIELDTERMINATOR = "
     "' |', ROWTERMINATOR = ' |\\n', FIRSTROW = 2);"},
    {"EXEC sp_rename 'dbo.t', 't2'; EXEC sp_help t;"},
    {"sp_helptext 'dbo.p'"},
    {"EXEC sp_help t\nsp_helptext 'dbo.p'", 102, 2},
    {"DBCC", 102, 1},
    {"BACKUP DATABASE db TO", 102, 1},
    {"BACKUP DATABASE TO DISK = 'x'", 156, 1},
    {"RESTORE DATABASE db FROM", 102, 1},
    {"ALTER DATABASE db SET", 102, 1},
    {"ALTER DATABASE db SET RECOVERY SIMPLE WITH", 102, 1},
    {"KILL", 102, 1},
    {"BULK INSERT t FROM", 102, 1},
};

const Family kDefinitionFamilies[] = {
    {"procedures", kProcedures}, {"functions", kFunctions}, {"views", kViews},
    {"triggers", kTriggers},     {"tables", kTables},       {"indexes", kIndexes},
    {"objects", kObjects},       {"security", kSecurity},   {"administration", kAdministration},
};

std::span<const Family> families()
{
    static const std::vector<Family> all = [] {
        std::vector<Family> list(queryFamilies().begin(), queryFamilies().end());
        list.insert(list.end(), std::begin(kDefinitionFamilies), std::end(kDefinitionFamilies));
        list.insert(list.end(), laterFamilies().begin(), laterFamilies().end());
        list.insert(list.end(), serverFamilies().begin(), serverFamilies().end());
        return list;
    }();
    return all;
}

} // namespace referenceforms
