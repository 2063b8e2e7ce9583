#include "LocalDbFixture.h"

using namespace localdb;

// A loop's conditions and assignments and a function's RETURN are translated once and run again:
// each run reads its variables' current values, a condition that reads a table reads it afresh,
// and a function altered between batches answers with its new text.
TEST_F(LocalDbFixture, RepeatedExpressionsReadCurrentValues)
{
    run(QStringLiteral("CREATE TABLE T (n int NOT NULL)"));
    run(QStringLiteral("CREATE FUNCTION dbo.fnTimes (@x int) RETURNS int AS BEGIN RETURN @x * 2 END"));
    const QString loop = QStringLiteral(
        "SET NOCOUNT ON\nDECLARE @i int = 0, @s nvarchar(50) = N'', @t int = 0\nWHILE (SELECT COUNT(*) FROM T) < "
        "3\nBEGIN\n  INSERT INTO T VALUES (@i)\n  SET @i += 1\n  SET @s = @s + CAST(@i AS nvarchar(5))\n  SET @t = @t "
        "+ dbo.fnTimes(@i)\nEND\nSELECT @i, @s, @t, (SELECT SUM(n) FROM T)");
    EXPECT_EQ(texts(rows(loop)), (QList<QStringList>{{"3", "123", "12", "3"}}));
    run(QStringLiteral("ALTER FUNCTION dbo.fnTimes (@x int) RETURNS int AS BEGIN RETURN @x * 3 END\n"));
    run(QStringLiteral("DELETE FROM T"));
    EXPECT_EQ(texts(rows(loop)), (QList<QStringList>{{"3", "123", "18", "3"}}));
}
