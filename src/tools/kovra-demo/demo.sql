-- The KOVRA demo database: a small order-entry schema with one object of every kind.
CREATE TABLE dbo.Customers (
    CustomerId int NOT NULL,
    Name nvarchar(100) NOT NULL,
    City nvarchar(60) NULL,
    CreatedOn datetime NULL
)
GO
CREATE TABLE dbo.Products (
    ProductId int NOT NULL,
    Name nvarchar(100) NOT NULL,
    UnitPrice money NOT NULL
)
GO
CREATE TABLE dbo.Orders (
    OrderId int NOT NULL,
    CustomerId int NOT NULL,
    OrderDate datetime NOT NULL,
    Status char(1) NOT NULL
)
GO
CREATE TABLE dbo.OrderLines (
    OrderId int NOT NULL,
    LineNumber int NOT NULL,
    ProductId int NOT NULL,
    Quantity int NOT NULL
)
GO
CREATE TABLE dbo.OrderAudit (
    OrderId int NOT NULL,
    ChangedOn datetime NOT NULL,
    Action varchar(10) NOT NULL
)
GO
/* Lists the orders of one customer, newest first. */
CREATE PROCEDURE dbo.usp_GetCustomerOrders
    @CustomerId int
AS
SET NOCOUNT ON
SELECT o.OrderId, o.OrderDate, o.Status
FROM dbo.Orders o
WHERE o.CustomerId = @CustomerId
ORDER BY o.OrderDate DESC
GO
CREATE PROCEDURE dbo.usp_AddCustomer
    @CustomerId int,
    @Name nvarchar(100),
    @City nvarchar(60) = NULL
AS
SET NOCOUNT ON
INSERT INTO dbo.Customers (CustomerId, Name, City, CreatedOn)
VALUES (@CustomerId, @Name, @City, GETDATE())
GO
CREATE PROCEDURE dbo.usp_CloseOrder
    @OrderId int
AS
SET NOCOUNT ON
UPDATE dbo.Orders SET Status = 'C' WHERE OrderId = @OrderId
IF @@ROWCOUNT = 0
    RAISERROR('Order %d does not exist.', 16, 1, @OrderId)
GO
CREATE VIEW dbo.vw_OpenOrders
AS
SELECT o.OrderId, c.Name AS CustomerName, o.OrderDate
FROM dbo.Orders o
INNER JOIN dbo.Customers c ON c.CustomerId = o.CustomerId
WHERE o.Status = 'O'
GO
CREATE VIEW dbo.vw_ProductList
AS
SELECT ProductId, Name, UnitPrice FROM dbo.Products
GO
CREATE FUNCTION dbo.fn_LineTotal (@Quantity int, @UnitPrice money)
RETURNS money
AS
BEGIN
    RETURN @Quantity * @UnitPrice
END
GO
CREATE FUNCTION dbo.fn_OrdersOfCustomer (@CustomerId int)
RETURNS TABLE
AS
RETURN (SELECT OrderId, OrderDate, Status FROM dbo.Orders WHERE CustomerId = @CustomerId)
GO
CREATE TRIGGER dbo.trg_Orders_Audit ON dbo.Orders
FOR INSERT, UPDATE
AS
INSERT INTO dbo.OrderAudit (OrderId, ChangedOn, Action)
SELECT OrderId, GETDATE(), 'CHANGE' FROM inserted
GO
CREATE TRIGGER dbo.trg_OrderLines_Delete ON dbo.OrderLines
FOR DELETE
AS
INSERT INTO dbo.OrderAudit (OrderId, ChangedOn, Action)
SELECT OrderId, GETDATE(), 'LINEDEL' FROM deleted
GO
