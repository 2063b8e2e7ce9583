#pragma once

#include <QString>

// The text of the i-th generated stored procedure of the embedded server's benchmarks.
inline QString BenchProcedureText(int i)
{
    return QStringLiteral(
               "CREATE PROCEDURE dbo.usp_%1\r\n    @CustomerID int,\r\n    @Name nvarchar(40) = NULL OUTPUT\r\n"
               "AS\r\n-- Reads the orders of one customer; generated for the benchmark.\r\n"
               "SELECT o.OrderID, o.Total FROM dbo.Orders o WHERE o.CustomerID = @CustomerID\r\n"
               "ORDER BY o.OrderID\r\n")
        .arg(i, 5, 10, QLatin1Char('0'));
}
