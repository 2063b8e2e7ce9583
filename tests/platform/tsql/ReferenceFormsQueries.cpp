#include "ReferenceForms.h"

// Queries, data changes, expressions, built-in functions and control flow.
namespace referenceforms {

const Form kSelect[] = {
    {"SELECT DATEPART(yyyy, OrderDate) AS N'Year', SUM(TotalDue) AS N'Total' FROM Sales.SalesOrderHeader GROUP BY DATEPART(yyyy, OrderDate);"},
    {"SELECT name, TYPE_NAME(system_type_id), max_length, precision, scale FROM sys.columns;"},
    {"SELECT c.name, c.max_length, c.precision, c.scale FROM sys.columns AS c ORDER BY c.precision;"},
    {"SELECT * FROM Production.Product ORDER BY Name ASC;"},
    {"SELECT p.* FROM Production.Product AS p ORDER BY Name ASC;"},
    {"SELECT Name, ProductNumber, ListPrice AS Price FROM Production.Product WHERE ProductLine = 'R' AND "
     "DaysToManufacture < 4 ORDER BY Name ASC;"},
    {"SELECT p.Name AS ProductName, NonDiscountSales = (OrderQty * UnitPrice), Discounts = ((OrderQty * UnitPrice) * "
     "UnitPriceDiscount) FROM Production.Product AS p INNER JOIN Sales.SalesOrderDetail AS sod ON p.ProductID = "
     "sod.ProductID ORDER BY ProductName DESC;"},
    {"SELECT DISTINCT JobTitle FROM HumanResources.Employee ORDER BY JobTitle;"},
    {"SELECT * INTO #Bicycles FROM AdventureWorks2022.Production.Product WHERE ProductNumber LIKE 'BK%';"},
    {"SELECT DISTINCT p.LastName, p.FirstName FROM Person.Person AS p JOIN HumanResources.Employee AS e ON "
     "e.BusinessEntityID = p.BusinessEntityID WHERE 5000.00 IN (SELECT Bonus FROM Sales.SalesPerson AS sp WHERE "
     "e.BusinessEntityID = sp.BusinessEntityID);"},
    {"SELECT DISTINCT pp.LastName, pp.FirstName FROM Person.Person pp JOIN HumanResources.Employee e ON "
     "e.BusinessEntityID = pp.BusinessEntityID WHERE pp.BusinessEntityID IN (SELECT SalesPersonID FROM "
     "Sales.SalesOrderHeader WHERE SalesOrderID IN (SELECT SalesOrderID FROM Sales.SalesOrderDetail WHERE ProductID "
     "IN (SELECT ProductID FROM Production.Product p WHERE ProductNumber = 'BK-M68B-42')));"},
    {"SELECT SalesOrderID, SUM(LineTotal) AS SubTotal FROM Sales.SalesOrderDetail GROUP BY SalesOrderID ORDER BY "
     "SalesOrderID;"},
    {"SELECT ProductID, SpecialOfferID, AVG(UnitPrice) AS [Average Price], SUM(LineTotal) AS SubTotal FROM "
     "Sales.SalesOrderDetail GROUP BY ProductID, SpecialOfferID ORDER BY ProductID;"},
    {"SELECT ProductModelID, AVG(ListPrice) AS [Average List Price] FROM Production.Product WHERE ListPrice > $1000 "
     "GROUP BY ProductModelID ORDER BY ProductModelID;"},
    {"SELECT AVG(OrderQty) AS [Average Quantity], NonDiscountSales = (OrderQty * UnitPrice) FROM "
     "Sales.SalesOrderDetail GROUP BY (OrderQty * UnitPrice) ORDER BY (OrderQty * UnitPrice) DESC;"},
    {"SELECT ProductID, AVG(OrderQty) AS AverageQuantity, SUM(LineTotal) AS Total FROM Sales.SalesOrderDetail GROUP "
     "BY ProductID HAVING SUM(LineTotal) > $1000000.00 AND AVG(OrderQty) < 3;"},
    {"SELECT pp.FirstName, pp.LastName, e.NationalIDNumber FROM HumanResources.Employee AS e WITH (INDEX(AK_Employee_"
     "NationalIDNumber)) JOIN Person.Person AS pp ON e.BusinessEntityID = pp.BusinessEntityID WHERE LastName = "
     "'Johnson';"},
    {"SELECT ProductID, OrderQty, SUM(LineTotal) AS Total FROM Sales.SalesOrderDetail WHERE UnitPrice < $5.00 GROUP "
     "BY ProductID, OrderQty ORDER BY ProductID, OrderQty OPTION (HASH GROUP, FAST 10);"},
    {"SELECT ProductModelID, Name FROM Production.ProductModel WHERE ProductModelID NOT IN (3, 4) UNION SELECT "
     "ProductModelID, Name FROM dbo.Gloves ORDER BY Name;"},
    {"SELECT ProductModelID, Name INTO dbo.ProductResults FROM Production.ProductModel WHERE ProductModelID NOT IN "
     "(3, 4) UNION SELECT ProductModelID, Name FROM dbo.Gloves;"},
    {"SELECT LastName, FirstName, JobTitle FROM dbo.EmployeeOne UNION ALL (SELECT LastName, FirstName, JobTitle FROM "
     "dbo.EmployeeTwo UNION SELECT LastName, FirstName, JobTitle FROM dbo.EmployeeThree);"},
    {"SELECT ProductID FROM Production.Product INTERSECT SELECT ProductID FROM Production.WorkOrder; SELECT "
     "ProductID FROM Production.Product EXCEPT SELECT ProductID FROM Production.WorkOrder;"},
    {"SELECT TOP (10) WITH TIES Name FROM Production.Product ORDER BY ListPrice DESC;"},
    {"SELECT DepartmentID, Name, GroupName FROM HumanResources.Department ORDER BY DepartmentID OFFSET 5 ROWS;"},
    {"SELECT DepartmentID, Name FROM HumanResources.Department ORDER BY DepartmentID OFFSET 0 ROWS FETCH NEXT 10 "
     "ROWS ONLY;"},
    {"DECLARE @StartingRowNumber tinyint = 1, @FetchRows tinyint = 8; SELECT DepartmentID, Name FROM "
     "HumanResources.Department ORDER BY DepartmentID ASC OFFSET @StartingRowNumber ROWS FETCH NEXT @FetchRows ROWS "
     "ONLY;"},
    {"SELECT DepartmentID, Name FROM HumanResources.Department ORDER BY DepartmentID OFFSET @StartingRowNumber - 1 "
     "ROWS FETCH FIRST @EndingRowNumber - @StartingRowNumber + 1 ROWS ONLY OPTION (OPTIMIZE FOR (@StartingRowNumber "
     "= 1, @EndingRowNumber = 20));"},
    {"SELECT name, SUM(x) FROM t GROUP BY ALL name;"},
    {"SELECT a, b FROM t ORDER BY a COLLATE Latin1_General_CS_AS, 2 DESC;"},
    {"SELECT ROW_NUMBER() OVER (PARTITION BY PostalCode ORDER BY SalesYTD DESC) AS \"Row Number\", p.LastName, "
     "s.SalesYTD FROM Sales.SalesPerson AS s INNER JOIN Person.Person AS p ON s.BusinessEntityID = "
     "p.BusinessEntityID WHERE TerritoryID IS NOT NULL AND SalesYTD <> 0 ORDER BY PostalCode;"},
    {"SELECT SalesOrderID, ProductID, OrderQty, SUM(OrderQty) OVER (PARTITION BY SalesOrderID) AS Total, "
     "CAST(1. * OrderQty / SUM(OrderQty) OVER (PARTITION BY SalesOrderID) * 100 AS DECIMAL(5,2)) AS [Percent by "
     "ProductID] FROM Sales.SalesOrderDetail WHERE SalesOrderID IN (43659, 43664);"},
    {"SELECT BusinessEntityID, TerritoryID, DATEPART(yy, ModifiedDate) AS SalesYear, CONVERT(VARCHAR(20), SalesYTD, "
     "1) AS SalesYTD, CONVERT(VARCHAR(20), AVG(SalesYTD) OVER (PARTITION BY TerritoryID ORDER BY "
     "DATEPART(yy, ModifiedDate) ROWS BETWEEN CURRENT ROW AND 1 FOLLOWING), 1) AS MovingAvg FROM Sales.SalesPerson;"},
    {"SELECT a, SUM(b) OVER (ORDER BY a RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW), LAG(b, 1, 0) OVER "
     "(ORDER BY a), NTILE(4) OVER (ORDER BY a), PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY b) OVER (PARTITION BY a), "
     "STRING_AGG(c, ', ') WITHIN GROUP (ORDER BY c DESC) FROM t GROUP BY a, b, c;"},
    {"SELECT * FROM t CROSS APPLY dbo.f(t.a) AS x OUTER APPLY (SELECT TOP 1 * FROM u WHERE u.a = t.a) AS y;"},
    {"SELECT * FROM t1 FULL OUTER JOIN t2 ON t1.a = t2.a LEFT OUTER JOIN t3 ON t3.a = t1.a RIGHT JOIN t4 ON t4.a = "
     "t1.a CROSS JOIN t5;"},
    {"SELECT * FROM (VALUES (1, 'a'), (2, 'b')) AS v (id, name);"},
    {"SELECT VendorID, [250] AS Emp1, [251] AS Emp2 FROM (SELECT PurchaseOrderID, EmployeeID, VendorID FROM "
     "Purchasing.PurchaseOrderHeader) p PIVOT (COUNT (PurchaseOrderID) FOR EmployeeID IN ([250], [251])) AS pvt "
     "ORDER BY pvt.VendorID;"},
    {"SELECT VendorID, Employee, Orders FROM (SELECT VendorID, Emp1, Emp2 FROM pvt) p UNPIVOT (Orders FOR Employee "
     "IN (Emp1, Emp2)) AS unpvt;"},
    {"WITH Sales_CTE (SalesPersonID, NumberOfOrders) AS (SELECT SalesPersonID, COUNT(*) FROM Sales.SalesOrderHeader "
     "WHERE SalesPersonID IS NOT NULL GROUP BY SalesPersonID) SELECT AVG(NumberOfOrders) AS \"Average Sales Per "
     "Person\" FROM Sales_CTE;"},
    {"WITH DirectReports (ManagerID, EmployeeID, Title, EmployeeLevel) AS (SELECT ManagerID, EmployeeID, Title, 0 AS "
     "EmployeeLevel FROM dbo.MyEmployees WHERE ManagerID IS NULL UNION ALL SELECT e.ManagerID, e.EmployeeID, "
     "e.Title, EmployeeLevel + 1 FROM dbo.MyEmployees AS e INNER JOIN DirectReports AS d ON e.ManagerID = "
     "d.EmployeeID) SELECT ManagerID, EmployeeID, Title, EmployeeLevel FROM DirectReports ORDER BY ManagerID OPTION "
     "(MAXRECURSION 3);"},
    {"SELECT a FROM t FOR XML PATH('row'), ROOT('rows'), TYPE; SELECT a FROM t FOR XML AUTO, ELEMENTS XSINIL; "
     "SELECT a FROM t FOR XML RAW('r'), BINARY BASE64; SELECT 1 AS Tag, NULL AS Parent FROM t FOR XML EXPLICIT"},
    {"SELECT a FROM t FOR JSON PATH, ROOT('x'), INCLUDE_NULL_VALUES; SELECT a FROM t FOR JSON AUTO, "
     "WITHOUT_ARRAY_WRAPPER;"},
    {"SELECT * FROM t WITH (NOLOCK, READPAST) WHERE EXISTS (SELECT 1 FROM u WITH (UPDLOCK, ROWLOCK) WHERE u.a = "
     "t.a) AND a BETWEEN 1 AND 10 AND b NOT LIKE '%x%' ESCAPE '!' AND c IS NULL AND d = ANY (SELECT d FROM v) AND e "
     "> ALL (SELECT e FROM w) AND f >= SOME (SELECT f FROM x);"},
    {"SELECT * FROM t TABLESAMPLE (10 PERCENT) REPEATABLE (205);"},
    {"SELECT $IDENTITY, $ROWGUID FROM t; SELECT IDENTITY(int, 1, 1) AS id INTO #n FROM t;"},
    {"SELECT * FROM t WHERE CONTAINS(Name, '\"bike*\"') AND FREETEXT(Description, N'vital') ; SELECT * FROM "
     "CONTAINSTABLE(t, Name, 'x') AS k;"},
    {"SELECT @a = a, @b += b FROM t WHERE c = @c;"},
    {"SELECT\nFROM t", 156, 2},
    {"SELECT a,\nFROM t", 156, 2},
    {"SELECT a FROM t\nWHERE a = = 1", 102, 2},
    {"SELECT a FROM t GROUP a", 102, 1},
    {"SELECT a FROM t ORDER a", 102, 1},
    {"SELECT a FROM t\nORDER BY a OFFSET 5", 102, 2},
    {"SELECT * FROM t\nINNER JOIN u", 102, 2},
    {"SELECT * FROM t JOIN u ON", 102, 1},
    {"SELECT a FROM t\nUNION\nORDER BY a", 156, 3},
    {"WITH c AS (SELECT 1 AS a)\nSELECT * FROM c\nWHERE a IN ()", 102, 3},
    {"SELECT a FROM t\nFOR XML", 102, 2},
    {"SELECT a FROM t FOR JSON", 102, 1},
    {"SELECT * FROM t PIVOT (SUM(a) FOR b ([x])) p", 102, 1},
    {"SELECT CASE WHEN a = 1 THEN 'x' FROM t", 156, 1},
    {"SELECT a FROM t WHERE a NOT BETWEEN 1", 102, 1},
};

const Form kDataChanges[] = {
    {"UPDATE TOP (10) Sales.Store SET SalesPersonID = 276 WHERE SalesPersonID = 275;"},
    {"UPDATE TOP 10 Sales.Store SET SalesPersonID = 276 WHERE SalesPersonID = 275;", 102, 1},
    {"DELETE TOP 20 FROM Purchasing.PurchaseOrderDetail WHERE DueDate < '20020701';", 102, 1},
    {"INSERT TOP (5) WITH TIES INTO dbo.EmployeeSales SELECT * FROM t;", 156, 1},
    {"SELECT TOP (10) PERCENT WITH TIES FirstName, LastName FROM Person.Person;", 1062, 1},
    {"SELECT * FROM (SELECT TOP (3) WITH TIES a FROM t ORDER BY a) AS d\nWHERE a IN (SELECT TOP 1 WITH TIES b FROM u);", 1062, 2},
    {"INSERT INTO Production.UnitMeasure VALUES (N'FT', N'Feet', '20080414');"},
    {"INSERT INTO Production.UnitMeasure (Name, UnitMeasureCode, ModifiedDate) VALUES (N'Square Yards', N'Y2', "
     "GETDATE()), (N'Square Feet', N'F2', GETDATE());"},
    {"INSERT INTO T1 DEFAULT VALUES;"},
    {"INSERT INTO dbo.EmployeeSales SELECT 'SELECT', sp.BusinessEntityID, c.LastName, sp.SalesYTD FROM "
     "Sales.SalesPerson AS sp INNER JOIN Person.Person AS c ON sp.BusinessEntityID = c.BusinessEntityID WHERE "
     "sp.BusinessEntityID LIKE '2%' ORDER BY sp.BusinessEntityID, c.LastName;"},
    {"INSERT INTO dbo.EmployeeSales EXECUTE dbo.uspGetEmployeeSales;"},
    {"INSERT INTO dbo.EmployeeSales EXECUTE ('SELECT ''EXEC STRING'', sp.BusinessEntityID FROM Sales.SalesPerson');"},
    {"INSERT TOP (5) INTO dbo.EmployeeSales OUTPUT inserted.EmployeeID, inserted.FirstName SELECT TOP 5 * FROM t;"},
    {"INSERT INTO dbo.ScrapReason (Name) OUTPUT INSERTED.ScrapReasonID, INSERTED.Name, INSERTED.ModifiedDate INTO "
     "@MyTableVar VALUES (N'Operator error');"},
    {"INSERT INTO HumanResources.Department WITH (IGNORE_TRIGGERS) (Name, GroupName) SELECT b.Name, b.GroupName FROM "
     "OPENROWSET(BULK 'C:SQLFilesDepartmentData.txt', FORMATFILE = 'C:SQLFilesBulkloadFormatFile.xml', ROWS_PER_BATCH "
     "= 15000) AS b;"},
    {"INSERT INTO t WITH (TABLOCK) (a) VALUES (1); INSERT t (a) VALUES (DEFAULT);"},
    {"INSERT INTO Production.ZeroInventory (DeletedProductID, RemovedOnDate) SELECT ProductID, GETDATE() FROM (MERGE "
     "Production.ProductInventory AS pi USING (SELECT ProductID, SUM(OrderQty) FROM Sales.SalesOrderDetail AS sod "
     "GROUP BY ProductID) AS src (ProductID, OrderQty) ON pi.ProductID = src.ProductID WHEN MATCHED AND pi.Quantity - "
     "src.OrderQty <= 0 THEN DELETE WHEN MATCHED THEN UPDATE SET pi.Quantity = pi.Quantity - src.OrderQty OUTPUT "
     "$action, deleted.ProductID) AS Changes (Action, ProductID) WHERE Action = 'DELETE';"},
    {"UPDATE Person.Address SET ModifiedDate = GETDATE();"},
    {"UPDATE Sales.SalesPerson SET Bonus = 6000, CommissionPct = .10, SalesQuota = NULL;"},
    {"UPDATE Production.Product SET Color = N'Metallic Red' WHERE Name LIKE N'Road-250%' AND Color = N'Red';"},
    {"UPDATE TOP (10) HumanResources.Employee SET VacationHours = VacationHours * 1.25;"},
    {"UPDATE HumanResources.Employee SET VacationHours = VacationHours + 8 FROM (SELECT TOP 10 BusinessEntityID FROM "
     "HumanResources.Employee ORDER BY HireDate ASC) AS th WHERE HumanResources.Employee.BusinessEntityID = "
     "th.BusinessEntityID;"},
    {"UPDATE Sales.SalesPerson SET SalesYTD = SalesYTD + SubTotal FROM Sales.SalesPerson AS sp JOIN "
     "Sales.SalesOrderHeader AS so ON sp.BusinessEntityID = so.SalesPersonID AND so.OrderDate = (SELECT MAX(OrderDate) "
     "FROM Sales.SalesOrderHeader WHERE SalesPersonID = sp.BusinessEntityID);"},
    {"UPDATE Production.Document SET DocumentSummary .WRITE (N'features', 28, 10) WHERE Title = N'Crank Arm and Tire "
     "Maintenance';"},
    {"UPDATE HumanResources.Employee SET VacationHours = VacationHours * 1.25, ModifiedDate = GETDATE() OUTPUT "
     "inserted.BusinessEntityID, deleted.VacationHours, inserted.VacationHours INTO @MyTableVar;"},
    {"UPDATE Production.Product WITH (TABLOCK) SET ListPrice = ListPrice * 1.10 WHERE ProductNumber LIKE 'BC-%' "
     "OPTION (LABEL = N'label1');"},
    {"UPDATE dbo.Table2 SET dbo.Table2.ColB = dbo.Table2.ColB + dbo.Table1.ColB FROM dbo.Table2 INNER JOIN "
     "dbo.Table1 ON (dbo.Table2.ColA = dbo.Table1.ColA);"},
    {"DECLARE @c cursor; UPDATE HumanResources.EmployeePayHistory SET PayFrequency = 2 WHERE CURRENT OF "
     "complex_cursor;"},
    {"UPDATE t SET @v = a = a + 1, b += 2, c -= 1, d *= 2, e /= 2, f %= 3, g &= 1, h |= 2, i ^= 3;"},
    {"DELETE FROM Sales.SalesPersonQuotaHistory;"},
    {"DELETE FROM Production.ProductCostHistory WHERE StandardCost BETWEEN 12.00 AND 14.00 AND EndDate IS NULL;"},
    {"DELETE FROM Sales.SalesPersonQuotaHistory WHERE BusinessEntityID IN (SELECT BusinessEntityID FROM "
     "Sales.SalesPerson WHERE SalesYTD > 2500000.00);"},
    {"DELETE FROM Sales.SalesPersonQuotaHistory FROM Sales.SalesPersonQuotaHistory AS spqh INNER JOIN "
     "Sales.SalesPerson AS sp ON spqh.BusinessEntityID = sp.BusinessEntityID WHERE sp.SalesYTD > 2500000.00;"},
    {"DELETE spqh FROM Sales.SalesPersonQuotaHistory AS spqh INNER JOIN Sales.SalesPerson AS sp ON "
     "spqh.BusinessEntityID = sp.BusinessEntityID WHERE sp.SalesYTD > 2500000.00;"},
    {"DELETE TOP (20) FROM Purchasing.PurchaseOrderDetail WHERE DueDate < '20020701';"},
    {"DELETE FROM Purchasing.PurchaseOrderDetail WHERE PurchaseOrderDetailID IN (SELECT TOP 10 PurchaseOrderDetailID "
     "FROM Purchasing.PurchaseOrderDetail ORDER BY DueDate ASC);"},
    {"DELETE Sales.ShoppingCartItem OUTPUT DELETED.* WHERE ShoppingCartID = 20621;"},
    {"DELETE FROM HumanResources.EmployeePayHistory WHERE CURRENT OF complex_cursor;"},
    {"DELETE t WITH (ROWLOCK) WHERE a = 1; DELETE FROM t OPTION (MAXDOP 1);"},
    {"MERGE Production.UnitMeasure AS tgt USING (SELECT @UnitMeasureCode, @Name) AS src (UnitMeasureCode, Name) ON "
     "(tgt.UnitMeasureCode = src.UnitMeasureCode) WHEN MATCHED THEN UPDATE SET Name = src.Name WHEN NOT MATCHED THEN "
     "INSERT (UnitMeasureCode, Name) VALUES (src.UnitMeasureCode, src.Name) OUTPUT deleted.*, $action, inserted.* "
     "INTO #MyTempTable;"},
    {"MERGE Production.ProductInventory AS tgt USING (SELECT ProductID, SUM(OrderQty) FROM Sales.SalesOrderDetail AS "
     "sod JOIN Sales.SalesOrderHeader AS soh ON sod.SalesOrderID = soh.SalesOrderID AND soh.OrderDate = @OrderDate "
     "GROUP BY ProductID) AS src (ProductID, OrderQty) ON (tgt.ProductID = src.ProductID) WHEN MATCHED AND "
     "tgt.Quantity - src.OrderQty <= 0 THEN DELETE WHEN MATCHED THEN UPDATE SET tgt.Quantity = tgt.Quantity - "
     "src.OrderQty, tgt.ModifiedDate = GETDATE() WHEN NOT MATCHED BY SOURCE THEN DELETE OUTPUT $action, "
     "Inserted.ProductID, Deleted.ProductID;"},
    {"MERGE TOP (10) INTO t WITH (HOLDLOCK) AS tgt USING s ON tgt.a = s.a WHEN NOT MATCHED BY TARGET THEN INSERT "
     "DEFAULT VALUES WHEN NOT MATCHED BY SOURCE AND tgt.b = 1 THEN UPDATE SET b = 2 OPTION (RECOMPILE);"},
    {"INSERT INTO t (a VALUES (1)", 156, 1},
    {"INSERT INTO t\nVALUES (1,)", 102, 2},
    {"INSERT t SELECT", 102, 1},
    {"UPDATE t SET\nWHERE a = 1", 156, 2},
    {"UPDATE t SET a =\nWHERE a = 1", 156, 2},
    {"UPDATE t a = 1", 102, 1},
    {"DELETE FROM\nWHERE a = 1", 156, 2},
    {"DELETE t\nWHERE", 102, 2},
    {"MERGE t USING s ON t.a = s.a\nWHEN MATCHED UPDATE SET a = 1;", 156, 2},
    {"MERGE t USING s ON t.a = s.a WHEN MATCHED THEN DELETE", 10713, 1},
    {"MERGE t USING s ON t.a = s.a\nWHEN NOT MATCHED THEN INSERT VALUES;", 102, 2},
};

const Form kExpressions[] = {
    {"SELECT CAST(ListPrice AS int), CONVERT(varchar(10), GETDATE(), 101), TRY_CAST('1' AS int), TRY_CONVERT(int, "
     "'x'), PARSE('1' AS int USING 'en-US'), TRY_PARSE('1' AS money) FROM t;"},
    {"SELECT COALESCE(a, b, c), NULLIF(a, b), ISNULL(a, 0), IIF(a > b, 'x', 'y'), CHOOSE(2, 'a', 'b') FROM t;"},
    {"SELECT CASE a WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END, CASE WHEN a < 0 THEN -1 WHEN a > 0 THEN 1 "
     "END FROM t;"},
    {"SELECT DATEADD(day, 1, d), DATEDIFF(month, d, e), DATEDIFF_BIG(ms, d, e), DATEPART(weekday, d), DATENAME(mm, "
     "d), EOMONTH(d, 1), DATEFROMPARTS(2020, 1, 1), DATETRUNC(month, d), DATE_BUCKET(week, 1, d) FROM t;"},
    {"SELECT SUBSTRING(a, 1, 3), LEFT(a, 2), RIGHT(a, 2), LEN(a), CHARINDEX('x', a), PATINDEX('%x%', a), REPLACE(a, "
     "'a', 'b'), STUFF(a, 1, 2, 'x'), REPLICATE('x', 3), REVERSE(a), UPPER(a), LOWER(a), LTRIM(a), RTRIM(a) FROM t;"},
    {"SELECT CONCAT(a, b, c), CONCAT_WS(',', a, b), STRING_AGG(a, ','), FORMAT(d, 'yyyy-MM-dd', 'en-US'), "
     "TRANSLATE(a, 'abc', 'xyz'), QUOTENAME(a, ']'), STR(1.5, 5, 2), SPACE(3), SOUNDEX(a), DIFFERENCE(a, b) FROM t;"},
    {"SELECT ABS(-1), CEILING(1.5), FLOOR(1.5), ROUND(1.55, 1), ROUND(1.55, 1, 1), POWER(2, 3), SQRT(4), SQUARE(2), "
     "LOG(10), LOG(8, 2), EXP(1), PI(), RAND(), RAND(5), SIGN(-2), GREATEST(1, 2, 3), LEAST(1, 2) FROM t;"},
    {"SELECT JSON_VALUE(j, '$.a'), JSON_QUERY(j, '$.b'), JSON_MODIFY(j, '$.a', 1), ISJSON(j), OPENJSON_x = 1 FROM t;"},
    {"SELECT COUNT(*), COUNT(DISTINCT a), COUNT_BIG(ALL a), SUM(DISTINCT b), AVG(c), MIN(d), MAX(e), STDEV(f), VAR(g), "
     "CHECKSUM_AGG(CHECKSUM(a)), GROUPING(a), GROUPING_ID(a, b), APPROX_COUNT_DISTINCT(a) FROM t GROUP BY ROLLUP(a, "
     "b);"},
    {"SELECT NEWID(), NEWSEQUENTIALID_x = 1, @@ROWCOUNT, @@ERROR, @@TRANCOUNT, @@IDENTITY, SCOPE_IDENTITY(), "
     "IDENT_CURRENT('t'), OBJECT_ID(N'dbo.t', N'U'), OBJECT_NAME(@id), DB_NAME(), SUSER_SNAME(), USER_NAME(), "
     "HOST_NAME(), APP_NAME(), ERROR_MESSAGE(), ERROR_NUMBER(), XACT_STATE();"},
    {"SELECT SYSDATETIME(), SYSUTCDATETIME(), SYSDATETIMEOFFSET(), GETUTCDATE(), CURRENT_TIMESTAMP, CURRENT_USER, "
     "SESSION_USER, SYSTEM_USER, USER, d AT TIME ZONE 'UTC' AT TIME ZONE 'Pacific Standard Time' FROM t;"},
    {"SELECT a COLLATE SQL_Latin1_General_CP1_CI_AS, ~a, -a, +a, a & b, a | b, a ^ b, a % b FROM t WHERE NOT EXISTS "
     "(SELECT 1) AND (a = 1 OR (b = 2 AND c = 3)) AND NOT (a = 1) OR NOT a IN (1, 2);"},
    {"SELECT HASHBYTES('SHA2_256', a), COMPRESS(a), DECOMPRESS(b), ENCRYPTBYKEY(KEY_GUID('k'), a), "
     "SESSION_CONTEXT(N'user_id'), CONTEXT_INFO(), ISNUMERIC(a), ISDATE(a), TYPE_NAME(1), COL_LENGTH('t', 'a') FROM "
     "t;"},
    {"SELECT x.value('(/a/@b)[1]', 'int'), x.query('/a'), x.exist('/a'), n.c.value('.', 'varchar(10)') FROM t CROSS "
     "APPLY x.nodes('/a/b') AS n(c);"},
    {"SELECT NEXT VALUE FOR dbo.s OVER (ORDER BY a) FROM t; SELECT CAST(a AS varchar(max)), CAST(b AS decimal(18, 4)), "
     "CAST(c AS nvarchar) FROM t;"},
    {"SELECT STRING_SPLIT_x = 1 FROM STRING_SPLIT('a,b', ',') ; SELECT value FROM STRING_SPLIT('a,b', ',', 1) "
     "CROSS APPLY GENERATE_SERIES(1, 3);"},
    {"SELECT ISNULL(a) FROM t", 174, 1},
    {"SELECT GETDATE(1)", 174, 1},
    {"SELECT DATEADD(d, 1) FROM t", 174, 1},
    {"SELECT SUBSTRING('a') FROM t", 189, 1},
    {"SELECT CAST(a int) FROM t", 102, 1},
    {"SELECT CONVERT(int) FROM t", 102, 1},
    {"SELECT LEFT(a) FROM t", 174, 1},
    {"SELECT REPLACE(a, 'b') FROM t", 174, 1},
    {"SELECT DATEDIFF(dd, a) FROM t", 174, 1},
    {"SELECT NEWID(1)", 174, 1},
    {"SELECT 1 +\nFROM t", 156, 2},
    {"SELECT (1 + 2 FROM t", 156, 1},
    {"SELECT a FROM t WHERE a IN (1, 2", 102, 1},
    {"SELECT CASE a WHEN THEN 1 END", 156, 1},
    {"SELECT a,\nNOT a = 1 FROM t", 156, 2},
};

const Form kControlFlow[] = {
    {"DECLARE @a int, @b varchar(10) = 'x', @t TABLE (id int PRIMARY KEY, name nvarchar(50) NOT NULL DEFAULT N'');"},
    {"DECLARE @cur CURSOR; SET @cur = CURSOR FORWARD_ONLY STATIC FOR SELECT a FROM t; OPEN @cur;"},
    {"IF @a = 1 PRINT 'one' ELSE IF @a = 2 PRINT 'two' ELSE BEGIN PRINT 'many'; RETURN; END"},
    {"IF EXISTS (SELECT * FROM sys.objects WHERE name = 't') DROP TABLE t;"},
    {"WHILE (SELECT AVG(ListPrice) FROM Production.Product) < $300 BEGIN UPDATE Production.Product SET ListPrice = "
     "ListPrice * 2; IF (SELECT MAX(ListPrice) FROM Production.Product) > $500 BREAK ELSE CONTINUE END"},
    {"BEGIN TRY SELECT 1/0; END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS ErrorNumber, ERROR_SEVERITY(), ERROR_STATE(), "
     "ERROR_PROCEDURE(), ERROR_LINE(), ERROR_MESSAGE(); END CATCH;"},
    {"BEGIN TRY BEGIN TRANSACTION; DELETE FROM t; COMMIT TRANSACTION; END TRY BEGIN CATCH IF @@TRANCOUNT > 0 "
     "ROLLBACK TRANSACTION; THROW; END CATCH"},
    {"THROW 51000, 'The record does not exist.', 1;"},
    {"DECLARE @msg nvarchar(100) = N'x'; THROW 50001, @msg, 1;"},
    {"RAISERROR (N'This is message %s %d.', 10, 1, N'number', 5); RAISERROR (50005, 10, 1, N'abc') WITH NOWAIT, LOG; "
     "RAISERROR (@msg, 16, 1) WITH SETERROR;"},
    {"WAITFOR DELAY '00:00:02'; WAITFOR TIME '22:20'; WAITFOR DELAY @d;"},
    {"WAITFOR (RECEIVE TOP (1) * FROM q), TIMEOUT 1000;"},
    {"GOTO lbl; PRINT 1; lbl: PRINT 2;"},
    {"BEGIN TRANSACTION; BEGIN TRAN t1; SAVE TRANSACTION sp1; ROLLBACK TRANSACTION sp1; COMMIT TRAN t1; COMMIT WORK; "
     "ROLLBACK WORK; BEGIN DISTRIBUTED TRANSACTION; COMMIT;"},
    {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED; SET TRANSACTION ISOLATION LEVEL SERIALIZABLE; SET TRANSACTION "
     "ISOLATION LEVEL SNAPSHOT; SET TRANSACTION ISOLATION LEVEL REPEATABLE READ; SET TRANSACTION ISOLATION LEVEL READ "
     "UNCOMMITTED;"},
    {"DECLARE vend_cursor CURSOR FOR SELECT * FROM Purchasing.Vendor; OPEN vend_cursor; FETCH NEXT FROM vend_cursor;"},
    {"DECLARE c CURSOR LOCAL FORWARD_ONLY READ_ONLY FAST_FORWARD FOR SELECT a FROM t; DECLARE d CURSOR GLOBAL SCROLL "
     "KEYSET OPTIMISTIC TYPE_WARNING FOR SELECT a FROM t FOR UPDATE OF a; DECLARE e INSENSITIVE SCROLL CURSOR FOR "
     "SELECT a FROM t FOR READ ONLY;"},
    {"FETCH NEXT FROM c INTO @a, @b; FETCH PRIOR FROM c; FETCH FIRST FROM c; FETCH LAST FROM c; FETCH ABSOLUTE 2 FROM "
     "c; FETCH RELATIVE -1 FROM c; FETCH ABSOLUTE @n FROM GLOBAL c; FETCH c INTO @a; CLOSE c; DEALLOCATE c; "
     "DEALLOCATE GLOBAL d;"},
    {"WHILE @@FETCH_STATUS = 0 BEGIN FETCH NEXT FROM c INTO @a; END"},
    {"EXEC dbo.p; EXECUTE dbo.p 1, 'a'; EXEC @rc = dbo.p @a = 1, @b = @b OUTPUT, @c = DEFAULT; EXEC sp_executesql "
     "N'SELECT @x', N'@x int', @x = 1; EXEC ('SELECT 1'); EXEC (@sql); EXEC ('SELECT ?', 1) AT srv; EXEC ('USE db') AS "
     "USER = 'u'; EXECUTE AS USER = 'u'; REVERT; EXEC @procname;"},
    {"EXEC p WITH RECOMPILE; EXEC [srv].[db].[dbo].[p] 1; EXEC db..p; EXEC p @a = N'x', @b = $1.5, @c = 0x0A, @d = "
     "-1;"},
    {"SET NOCOUNT ON; SET XACT_ABORT ON; SET ANSI_NULLS ON; SET QUOTED_IDENTIFIER OFF; SET ANSI_WARNINGS OFF; SET "
     "ARITHABORT ON; SET CONCAT_NULL_YIELDS_NULL ON; SET ANSI_PADDING ON; SET NUMERIC_ROUNDABORT OFF;"},
    {"SET DATEFORMAT dmy; SET DATEFIRST 1; SET LANGUAGE us_english; SET LOCK_TIMEOUT 1800; SET DEADLOCK_PRIORITY LOW; "
     "SET ROWCOUNT 4; SET TEXTSIZE 2048; SET IDENTITY_INSERT dbo.t ON; SET STATISTICS IO ON; SET STATISTICS TIME "
     "OFF; SET SHOWPLAN_XML OFF; SET NOEXEC OFF; SET FMTONLY OFF; SET CONTEXT_INFO 0x01; SET QUERY_GOVERNOR_COST_LIMIT "
     "0; SET IMPLICIT_TRANSACTIONS OFF; SET ANSI_DEFAULTS ON; SET CURSOR_CLOSE_ON_COMMIT OFF; SET NOCOUNT, XACT_ABORT "
     "ON;"},
    {"SET @a = 1; SET @b += 'x'; SET @c = (SELECT MAX(a) FROM t); SELECT @d = 1;"},
    {"DECLARE @x xml; SET @x.modify('insert <a/> into /r'); DECLARE @g geography = geography::Point(1, 2, 4326);"},
    {"PRINT 'a' + CAST(@n AS varchar(10)); RETURN; RETURN 1; RETURN (@a + 1);"},
    {"USE master; USE [Adventure Works];"},
    {"IF @a = 1\nELSE PRINT 2", 156, 2},
    {"IF @a = 1 BEGIN PRINT 1\nEND ELSE", 102, 2},
    {"WHILE\nBEGIN PRINT 1 END", 156, 2},
    {"BEGIN TRY PRINT 1 END TRY\nPRINT 2", 156, 2},
    {"BEGIN TRY PRINT 1 END TRY BEGIN CATCH PRINT 2 END", 102, 1},
    {"BEGIN\nPRINT 1", 102, 2},
    {"DECLARE @a", 102, 1},
    {"DECLARE a int", 102, 1},
    {"SET @a", 102, 1},
    {"SET NOCOUNT MAYBE", 102, 1},
    {"SET FOO ON", 195, 1},
    {"THROW 51000, 'x'", 102, 1},
    {"RAISERROR('x')", 102, 1},
    {"WAITFOR '00:00:01'", 102, 1},
    {"WAITFOR DELAY", 102, 1},
    {"GOTO", 102, 1},
    {"EXEC p @a = ", 102, 1},
    {"FETCH NEXT c", 102, 1},
    {"DECLARE c CURSOR FOR\nUPDATE t SET a = 1", 156, 2},
    {"COMMIT TRANSACTION t1 t2", 102, 1},
    {"SET TRANSACTION ISOLATION LEVEL READ", 102, 1},
    {"SET TRANSACTION ISOLATION LEVEL CHAOS", 102, 1},
    {"PRINT", 102, 1},
    {"IF 1 PRINT 1", 4145, 1},
    {"IF @a = 1\n  BREAK", 135, 2},
    {"BEGIN\nCONTINUE\nEND", 136, 2},
    {"WHILE 1 = 1 BEGIN IF @a = 1 BREAK; CONTINUE; END; PRINT 1;\nBREAK", 135, 2},
    {"PRINT 1\nTHROW;", 10704, 2},
    {"GOTO done\nPRINT 1\nDone: PRINT 2\nGOTO DONE"},
    {"lbl: PRINT 1\nIF @a = 1 BEGIN\nlbl: PRINT 2 END", 132, 3},
    {"PRINT 1\nGOTO nowhere", 133, 2},
    {"BEGIN TRY PRINT 1 END TRY BEGIN CATCH PRINT 2 END CATCH\nTHROW", 10704, 2},
    {"BEGIN TRY PRINT 1 END TRY BEGIN CATCH IF @@TRANCOUNT > 0 BEGIN ROLLBACK; THROW; END END CATCH"},
};

// What procedure bodies, triggers, query windows and deployment scripts hold most.
const Form kModuleIdioms[] = {
    {"CREATE PROCEDURE p AS\nUSE master;", 154, 2},
    {"CREATE TRIGGER tr ON t AFTER INSERT AS BEGIN IF 1 = 1 USE master; END", 154, 1},
    {"CREATE FUNCTION f () RETURNS int AS BEGIN USE master; RETURN 1; END", 154, 1},
    {"USE master;\nEXEC p;"},
    {"SELECT * FROM @t t JOIN #tmp x ON x.id = t.id; INSERT INTO @t (a) SELECT a FROM u; UPDATE @t SET a = 2; DELETE "
     "FROM @t WHERE a = 1;"},
    {"DECLARE @sql nvarchar(max) = N'SELECT @p = 1', @p int; EXEC @rc = sp_executesql @sql, N'@p int OUTPUT', @p = "
     "@p OUTPUT;"},
    {"IF OBJECT_ID('tempdb..#t') IS NOT NULL DROP TABLE #t; SELECT CAST(NULL AS int) AS a INTO #t; CREATE CLUSTERED "
     "INDEX ix ON #t (a); TRUNCATE TABLE #t;"},
    {"WITH cte AS (SELECT a, ROW_NUMBER() OVER (PARTITION BY a ORDER BY b) AS rn FROM t) DELETE FROM cte WHERE rn > "
     "1;"},
    {"WITH cte AS (SELECT a, b FROM t WHERE c = 1) UPDATE cte SET b = a;"},
    {"WITH src AS (SELECT 1 AS id) MERGE INTO t USING src ON t.id = src.id WHEN NOT MATCHED THEN INSERT (id) VALUES "
     "(src.id);"},
    {"DECLARE @json nvarchar(max) = (SELECT a, b FROM t FOR JSON PATH); SET @x = CASE WHEN @a > 0 THEN 1 ELSE 0 "
     "END;"},
    {"BEGIN TRAN; UPDATE t SET a = 1; IF @@ERROR <> 0 BEGIN ROLLBACK TRAN; RETURN -1; END COMMIT TRAN; RETURN "
     "@@ERROR;"},
    {"SELECT @@SERVERNAME, @@VERSION, @@SPID, @@DATEFIRST, @@LANGUAGE, @@NESTLEVEL, @@PROCID, @@MAX_PRECISION;"},
    {"EXEC ('SELECT * FROM ' + @table + ' WHERE id = ' + CAST(@id AS varchar(10)));"},
    {"SELECT STUFF((SELECT ',' + name FROM t WHERE t.g = g.g FOR XML PATH('')), 1, 1, '') FROM g;"},
    {"DECLARE @t TABLE (a int INDEX ix CLUSTERED, b int INDEX ix2 NONCLUSTERED, id int IDENTITY(1,1) PRIMARY KEY "
     "NONCLUSTERED, v varchar(10) UNIQUE);"},
    {"SELECT a.b.c.d, [a b], \"c\", N'x' + CHAR(13) + CHAR(10) FROM x;"},
    {"INSERT t EXEC p @a = 1; INSERT INTO t (a) EXEC ('SELECT 1');"},
    {"SELECT COUNT(*) OVER (), DISTINCT_x = 1 FROM t; SELECT DISTINCT TOP 10 a FROM t;"},
    {"SELECT a FROM t GROUP BY a HAVING COUNT(*) > 1 ORDER BY COUNT(*) DESC;"},
    {"WHILE EXISTS (SELECT 1 FROM t) BEGIN DELETE TOP (1000) FROM t; END; DECLARE @i int = 0; WHILE @i < 10 SET @i "
     "+= 1;"},
    {"SELECT * FROM dbo.f(1) AS x CROSS APPLY dbo.g(x.a) y;"},
    {"SELECT a, b FROM t ORDER BY CASE WHEN @s = 'a' THEN a END ASC, CASE WHEN @s = 'b' THEN b END DESC;"},
    {"MERGE INTO t USING (VALUES (1, 'a')) AS s (id, n) ON t.id = s.id WHEN MATCHED THEN UPDATE SET n = s.n WHEN NOT "
     "MATCHED THEN INSERT (id, n) VALUES (s.id, s.n);"},
    {"SELECT * FROM t WITH (NOLOCK) INNER LOOP JOIN u WITH (NOLOCK) ON u.a = t.a;"},
    {"OPEN c; FETCH NEXT FROM c INTO @a; WHILE @@FETCH_STATUS = 0 BEGIN PRINT @a; FETCH NEXT FROM c INTO @a; END "
     "CLOSE c; DEALLOCATE c;"},
    {"EXEC sp_addextendedproperty @name = N'MS_Description', @value = N'x', @level0type = N'SCHEMA', @level0name = "
     "'dbo', @level1type = N'TABLE', @level1name = 't';"},
    {"IF NOT EXISTS (SELECT * FROM sys.schemas WHERE name = 'x') EXEC ('CREATE SCHEMA x');"},
    {"PRINT CONVERT(varchar(30), GETDATE(), 121); RAISERROR ('x %d', 16, 1, @n) WITH NOWAIT;"},
    {"SELECT CHECKSUM(*), BINARY_CHECKSUM(*), COUNT(DISTINCT a + b) FROM t;"},
    {"SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1 OFFSET 10 ROWS;"},
    {"SELECT DATEADD(dd, DATEDIFF(dd, 0, GETDATE()), 0), CAST(CAST(@d AS date) AS datetime);"},
    {"SELECT * FROM (SELECT *, ROW_NUMBER() OVER (ORDER BY a) AS rn FROM t) x WHERE rn BETWEEN 1 AND 10;"},
    {"SELECT t.*, u.a AS [u.a] FROM t LEFT JOIN u ON u.id = t.id AND u.x IS NULL;"},
    {"ALTER TABLE t ADD CONSTRAINT df DEFAULT (getdate()) FOR d;"},
    {"SELECT * FROM t WHERE a = @a OPTION (RECOMPILE, OPTIMIZE FOR UNKNOWN, MAXDOP 2, USE HINT ('DISABLE_OPTIMIZER_"
     "ROWGOAL'), FORCE ORDER, LOOP JOIN, QUERYTRACEON 4199, TABLE HINT (t, NOLOCK));"},
    {"SELECT * FROM t WITH (INDEX = ix), u WITH (FORCESEEK (ix2 (a))), v WITH (SNAPSHOT), w WITH (NOWAIT, "
     "TABLOCKX);"},
    {"INSERT INTO t (a) OUTPUT inserted.a INTO @log (a) SELECT a FROM u; UPDATE t SET a = 1 OUTPUT deleted.a, "
     "inserted.a INTO #log (old, new) WHERE b = 2;"},
    {"SELECT a FROM t WHERE a LIKE @p + '%' AND b LIKE N'[a-z]%' AND c NOT LIKE '%[_]%';"},
    {"SELECT * FROM t ORDER BY a\nUNION SELECT * FROM u", 156, 2},
    {"SELECT a b c FROM t", 102, 1},
    {"DECLARE @a int = 1,\nSELECT @a", 156, 2},
    {"SELECT * FROM t WHERE a = 1 AND", 102, 1},
    {"CREATE TABLE #t (a int\nb int)", 102, 2},
    {"UPDATE t SET a = 1 WHERE", 102, 1},
    {"SELECT TOP FROM t", 156, 1},
    {"SELECT * FROM t ORDER BY a DESC DESC", 156, 1},
    {"IF (1 = 1 PRINT 1", 156, 1},
    {"BEGIN TRAN\nCOMMIT TRAN\nEND", 156, 3},
    {"SELECT * FROM t t2 t3", 102, 1},
    {"DELETE FROM t WHERE a IN (SELECT a FROM u", 102, 1},
    {"SELECT COUNT(*) FROM t GROUP BY", 102, 1},
    {"CREATE PROCEDURE p AS\nBEGIN\nSELECT 1", 102, 3},
    {"SELECT 'abc", 105, 1},
    {"SELECT 1 /* x", 113, 1},
    {"SELECT DISTINCT FROM t", 156, 1},
    {"INSERT INTO t VALUES", 102, 1},
    {"CREATE VIEW v AS SELECT a FROM t ORDER BY a", 1033, 1},
    {"SELECT * FROM (SELECT a FROM t ORDER BY a) x", 1033, 1},
};

const Family kQueryFamilies[] = {
    {"select", kSelect},
    {"data_changes", kDataChanges},
    {"expressions_and_builtins", kExpressions},
    {"control_flow_and_session", kControlFlow},
    {"module_idioms", kModuleIdioms},
};

std::span<const Family> queryFamilies()
{
    return kQueryFamilies;
}

} // namespace referenceforms
