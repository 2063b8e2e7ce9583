#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCursorCases[] = {
    {"the usual loop over a LOCAL FAST_FORWARD cursor",
     "DECLARE @name nvarchar(20), @qty int\nDECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT name, qty FROM Items ORDER "
     "BY id\nOPEN c\nFETCH NEXT FROM c INTO @name, @qty\nWHILE @@FETCH_STATUS = 0\nBEGIN\n  PRINT @name + ' ' + "
     "ISNULL(CAST(@qty AS varchar(10)), 'none')\n  FETCH NEXT FROM c INTO @name, @qty\nEND\nCLOSE c\nDEALLOCATE "
     "c\nSELECT @@FETCH_STATUS AS fs, @name AS last",
     {"msg 0/0: a 1", "msg 0/0: b none", "msg 0/0: c 5", "cols fs,last", "row -1,c"}},
    {"FETCH without INTO gives the row as a result set, past the end an empty one",
     "DECLARE c CURSOR FOR SELECT name FROM Items WHERE id = 1 FOR READ ONLY\nOPEN c\nFETCH NEXT FROM c\nFETCH c\n"
     "SELECT @@FETCH_STATUS AS fs, @@ROWCOUNT AS rc\nCLOSE c\nDEALLOCATE c",
     {"cols name", "row a", "cols name", "cols fs,rc", "row -1,0"}},
    {"a SCROLL cursor fetches in every direction",
     "DECLARE c SCROLL CURSOR FOR SELECT name FROM Items ORDER BY id\nOPEN c\nFETCH LAST FROM c\nFETCH PRIOR FROM "
     "c\nFETCH ABSOLUTE 1 FROM c\nFETCH RELATIVE 2 FROM c\nFETCH ABSOLUTE -2 FROM c\nFETCH RELATIVE 5 FROM c\nFETCH "
     "PRIOR FROM c\nDEALLOCATE c",
     {"cols name", "row c", "cols name", "row b", "cols name", "row a", "cols name", "row c", "cols name", "row b",
      "cols name", "cols name", "row c"}},
    {"@@CURSOR_ROWS is -1 for a dynamic cursor, the row count for a static or keyset one",
     "DECLARE c CURSOR FOR SELECT name FROM Items\nOPEN c\nSELECT @@CURSOR_ROWS AS n\nDECLARE s CURSOR STATIC FOR "
     "SELECT name FROM Items WHERE qty IS NOT NULL\nOPEN s\nSELECT @@CURSOR_ROWS AS n\nDECLARE f CURSOR LOCAL "
     "FAST_FORWARD FOR SELECT name FROM Items\nOPEN f\nSELECT @@CURSOR_ROWS AS n\nDECLARE k CURSOR KEYSET FOR SELECT "
     "name FROM Items ORDER BY id\nOPEN k\nSELECT @@CURSOR_ROWS AS n",
     {"cols n", "row -1", "cols n", "row 2", "cols n", "row -1", "cols n", "row 3"}},
    {"a dynamic cursor's query reads @@CURSOR_ROWS as -1",
     "SELECT @@CURSOR_ROWS AS n\nDECLARE c CURSOR FOR SELECT name, @@CURSOR_ROWS AS r FROM Items WHERE id = 1\nOPEN "
     "c\nFETCH NEXT FROM c\nSELECT @@CURSOR_ROWS AS n\nCLOSE c\nSELECT @@CURSOR_ROWS AS n",
     {"cols n", "row 0", "cols name,r", "row a,-1", "cols n", "row -1", "cols n", "row 0"}},
    {"a cursor variable set from another or from a cursor's name refers to the same cursor until its last reference "
     "goes",
     "DECLARE @c CURSOR, @d CURSOR, @n nvarchar(20)\nSET @c = CURSOR SCROLL FOR SELECT name FROM Items ORDER BY id\n"
     "OPEN @c\nSET @d = @c\nFETCH NEXT FROM @d INTO @n\nFETCH NEXT FROM @c\nDEALLOCATE @c\nFETCH NEXT FROM @d\n"
     "SELECT @n AS n, CURSOR_STATUS('variable', '@c') AS c, CURSOR_STATUS('variable', '@d') AS d\n"
     "DECLARE g CURSOR GLOBAL FOR SELECT qty FROM Items ORDER BY id\nSET @c = g\nOPEN @c\nFETCH NEXT FROM g\n"
     "DEALLOCATE g\nFETCH NEXT FROM @c\nSELECT CURSOR_STATUS('global', 'g') AS g",
     {"cols name", "row b", "cols name", "row c", "cols n,c,d", "row a,-2,1", "cols qty", "row 1", "cols qty",
      "row NULL", "cols g", "row -3"}},
    {"WHERE CURRENT OF sets only the columns of the cursor's FOR UPDATE OF list",
     "DECLARE c CURSOR FOR SELECT name, qty FROM Items ORDER BY id FOR UPDATE OF qty\nOPEN c\nFETCH NEXT FROM c\n"
     "UPDATE Items SET name = 'z' WHERE CURRENT OF c\nUPDATE Items SET Items.qty = 9 WHERE CURRENT OF c\n"
     "UPDATE Items SET qty += 1, name = 'y' WHERE CURRENT OF c\nDEALLOCATE c\nSELECT name, qty FROM Items WHERE id = 1",
     {"cols name,qty", "row a,1", "(1 rows)",
      "msg 16932/16: The cursor has a FOR UPDATE list and the requested column to be updated is not in this list.",
      "cols name,qty", "row a,9"},
     16932,
     4,
     "The cursor has a FOR UPDATE list and the requested column to be updated is not in this list."},
    {"@@CURSOR_ROWS is 0 once the cursor opened last is closed, not when another one is",
     "DECLARE a CURSOR STATIC FOR SELECT name FROM Items\nDECLARE b CURSOR STATIC FOR SELECT name FROM Items WHERE id "
     "= 1\nOPEN b\nOPEN a\nCLOSE b\nSELECT @@CURSOR_ROWS AS n\nCLOSE a\nSELECT @@CURSOR_ROWS AS n\nDEALLOCATE a\n"
     "DEALLOCATE b",
     {"cols n", "row 3", "cols n", "row 0"}},
    {"a STATIC cursor reads the rows as they were at OPEN",
     "DECLARE c CURSOR STATIC FOR SELECT name FROM Items WHERE id = 1 FOR UPDATE OF name\nOPEN c\nUPDATE Items SET "
     "name = 'changed' WHERE id = 1\nFETCH NEXT FROM c\nCLOSE c\nOPEN c\nFETCH NEXT FROM c\nDEALLOCATE c",
     {"(1 rows)", "cols name", "row a", "cols name", "row changed"}},
    {"a KEYSET cursor reads a row's new values and answers -2 for a row deleted after OPEN",
     "DECLARE @n nvarchar(20)\nDECLARE c CURSOR KEYSET FOR SELECT name FROM Items ORDER BY id\nOPEN c\n"
     "UPDATE Items SET name = 'x' WHERE id = 1\nDELETE Items WHERE id = 2\nFETCH NEXT FROM c INTO @n\n"
     "SELECT @n AS n, @@FETCH_STATUS AS fs\nFETCH NEXT FROM c INTO @n\nSELECT @@FETCH_STATUS AS fs\n"
     "FETCH NEXT FROM c INTO @n\nSELECT @n AS n, @@FETCH_STATUS AS fs\nDEALLOCATE c",
     {"(1 rows)", "(1 rows)", "cols n,fs", "row x,0", "cols fs", "row -2", "cols n,fs", "row c,0"}},
    {"a forward-only cursor reads rows as they are when it reaches them, past deleted ones and on to added ones",
     "DECLARE c CURSOR FOR SELECT name FROM Items ORDER BY id\nOPEN c\nFETCH NEXT FROM c\n"
     "UPDATE Items SET name = 'y' WHERE id = 3\nDELETE Items WHERE id = 2\nINSERT Items (name) VALUES ('d')\n"
     "FETCH NEXT FROM c\nFETCH NEXT FROM c\nFETCH NEXT FROM c\nSELECT @@FETCH_STATUS AS fs\nDEALLOCATE c",
     {"cols name", "row a", "(1 rows)", "(1 rows)", "(1 rows)", "cols name", "row y", "cols name", "row d",
      "cols name", "cols fs", "row -1"}},
    {"UPDATE WHERE CURRENT OF is seen when a KEYSET cursor fetches its row again",
     "DECLARE c CURSOR KEYSET FOR SELECT name, qty FROM Items ORDER BY id\nOPEN c\nFETCH NEXT FROM c\n"
     "UPDATE Items SET qty = 7 WHERE CURRENT OF c\nFETCH RELATIVE 0 FROM c\nDEALLOCATE c",
     {"cols name,qty", "row a,1", "(1 rows)", "cols name,qty", "row a,7"}},
    {"a forward-only cursor does not take in added rows its query leaves out",
     "DECLARE @n nvarchar(20), @s nvarchar(40) = ''\n"
     "DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT name FROM Items WHERE qty IS NOT NULL ORDER BY id\nOPEN c\n"
     "FETCH NEXT FROM c INTO @n\nWHILE @@FETCH_STATUS = 0\nBEGIN\n  SET @s += @n\n"
     "  INSERT Items (name) VALUES ('n')\n  FETCH NEXT FROM c INTO @n\nEND\nDEALLOCATE c\nSET NOCOUNT ON\n"
     "SELECT @s AS s, COUNT(*) AS n FROM Items",
     {"(1 rows)", "(1 rows)", "cols s,n", "row ac,5"}},
    {"a forward-only cursor fetches NEXT only",
     "DECLARE c CURSOR FOR SELECT name FROM Items\nOPEN c\nFETCH PRIOR FROM c\nDEALLOCATE c\nPRINT 'goes on'",
     {"msg 0/0: goes on"},
     16911,
     3,
     "fetch: The fetch type FETCH_PRIOR cannot be used with forward only cursors."},
    {"cursor errors end only their statement",
     "OPEN nosuch\nDECLARE c CURSOR FOR SELECT name FROM Items\nFETCH NEXT FROM c\nDECLARE c CURSOR FOR SELECT qty "
     "FROM Items\nOPEN c\nOPEN c\nCLOSE c\nCLOSE c\nDEALLOCATE c\nDEALLOCATE c\nPRINT 'end'",
     {"msg 16917/16: Cursor is not open.", "msg 16915/16: A cursor with the name 'c' already exists.",
      "msg 16905/16: The cursor is already open.", "msg 16917/16: Cursor is not open.",
      "msg 16916/16: A cursor with the name 'c' does not exist.", "msg 0/0: end"},
     16916,
     1,
     "A cursor with the name 'nosuch' does not exist."},
    {"a cursor variable, set, used and deallocated",
     "DECLARE @c CURSOR\nDECLARE @n nvarchar(20)\nSET @c = CURSOR LOCAL FAST_FORWARD FOR SELECT name FROM Items WHERE "
     "qty IS NOT NULL ORDER BY name DESC\nOPEN @c\nFETCH NEXT FROM @c INTO @n\nWHILE @@FETCH_STATUS = 0\nBEGIN\n  "
     "PRINT @n\n  FETCH NEXT FROM @c INTO @n\nEND\nCLOSE @c\nDEALLOCATE @c\nOPEN @c\nPRINT 'goes on'",
     {"msg 0/0: c", "msg 0/0: a", "msg 0/0: goes on"},
     16950,
     13,
     "The variable '@c' does not currently have a cursor allocated to it."},
    {"cursor variables declared among other variables",
     "DECLARE @k int = 0, @c CURSOR, @n nvarchar(20), @d CURSOR\nSET @c = CURSOR FOR SELECT name FROM Items WHERE qty IS "
     "NOT NULL ORDER BY name\nOPEN @c\nFETCH NEXT FROM @c INTO @n\nWHILE @@FETCH_STATUS = 0\nBEGIN\n  SET @k += 1\n  "
     "FETCH NEXT FROM @c INTO @n\nEND\nSELECT @k AS k, @n AS n, CURSOR_STATUS('variable', '@c') AS c, CURSOR_STATUS('variable', '@d') AS d",
     {"cols k,n,c,d", "row 2,c,1,-2"}},
    {"UPDATE and DELETE WHERE CURRENT OF change the row the cursor stands on",
     "DECLARE @name nvarchar(20)\nDECLARE c CURSOR FOR SELECT name FROM Items ORDER BY id\nOPEN c\nFETCH NEXT FROM c "
     "INTO @name\nFETCH NEXT FROM c INTO @name\nUPDATE Items SET qty = 20 WHERE CURRENT OF c\nFETCH NEXT FROM c INTO "
     "@name\nDELETE FROM Items WHERE CURRENT OF c\nCLOSE c\nDEALLOCATE c\nSELECT id, name, qty FROM Items ORDER BY id",
     {"(1 rows)", "(1 rows)", "cols id,name,qty", "row 1,a,1", "row 2,b,20"}},
    {"WHERE CURRENT OF a cursor on no row",
     "DECLARE c CURSOR FOR SELECT name FROM Items WHERE id = 1\nOPEN c\nDELETE FROM Items WHERE CURRENT OF c\nFETCH "
     "NEXT FROM c\nFETCH NEXT FROM c\nUPDATE Items SET qty = 0 WHERE CURRENT OF c\nDEALLOCATE c\nSELECT COUNT(*) AS n "
     "FROM Items WHERE qty = 0",
     {"cols name", "row a", "cols name", "msg 16931/16: There are no rows in the current fetch buffer.", "cols n",
      "row 0"},
     16931,
     3,
     "There are no rows in the current fetch buffer."},
    {"WHERE CURRENT OF a read-only cursor or a cursor over another table",
     "DECLARE c CURSOR STATIC FOR SELECT name FROM Items\nOPEN c\nFETCH NEXT FROM c\nUPDATE Items SET qty = 0 WHERE "
     "CURRENT OF c\nDECLARE d CURSOR FOR SELECT DISTINCT qty FROM Items ORDER BY qty\nOPEN d\nFETCH NEXT FROM "
     "d\nDELETE FROM Items "
     "WHERE CURRENT OF d\nDECLARE e CURSOR FOR SELECT name FROM Items FOR READ ONLY\nOPEN e\nFETCH NEXT FROM "
     "e\nDELETE Items WHERE CURRENT OF e\nCREATE TABLE Other (n int)\nDECLARE f CURSOR FOR SELECT name FROM "
     "Items\nOPEN f\nFETCH NEXT FROM f\nDELETE FROM Other WHERE CURRENT OF f\nSELECT COUNT(*) AS n FROM Items WHERE "
     "qty "
     "= 0",
     {"cols name", "row a", "cols qty", "row NULL", "msg 16929/16: The cursor is READ ONLY.", "cols name", "row a",
      "msg 16929/16: The cursor is READ ONLY.", "cols name", "row a",
      "msg 16933/16: The cursor does not include the table being modified or the table is not updatable through the "
      "cursor.",
      "cols n", "row 0"},
     16929,
     4,
     "The cursor is READ ONLY."},
    {"FETCH INTO converts as an assignment does: a decimal's whole part, money rounded, a text cut",
     "CREATE TABLE P (d decimal(9,3), m money, n varchar(20))\nINSERT INTO P VALUES (-2.745, 2.5, 'pen')\n"
     "DECLARE @d int, @m int, @n nvarchar(2), @s varchar(10)\nDECLARE c CURSOR LOCAL FOR SELECT d, m, n, d FROM P\n"
     "OPEN c\nFETCH NEXT FROM c INTO @d, @m, @n, @s\nDEALLOCATE c\nSELECT @d AS d, @m AS m, @n AS n, @s AS s",
     {"(1 rows)", "cols d,m,n,s", "row -2,3,pe,-2.745"}},
    {"FETCH INTO a text variable writes money with two decimals and a bit as 1",
     "CREATE TABLE P (m money, b bit)\nINSERT INTO P VALUES (1234.5, 1)\nDECLARE @m varchar(10), @b varchar(5)\n"
     "DECLARE c CURSOR LOCAL FOR SELECT m, b FROM P\nOPEN c\nFETCH NEXT FROM c INTO @m, @b\nDEALLOCATE c\n"
     "SELECT @m AS m, @b AS b",
     {"(1 rows)", "cols m,b", "row 1234.50,1"}},
    {"FETCH of a datetime column into a text variable is refused by name",
     "CREATE TABLE P (at datetime)\nINSERT INTO P VALUES ('2024-03-05T10:20:30')\nDECLARE @a varchar(30)\n"
     "DECLARE c CURSOR LOCAL FOR SELECT at FROM P\nOPEN c\nFETCH NEXT FROM c INTO @a",
     {"(1 rows)"},
     40517,
     6,
     "Keyword or statement option 'FETCH of a datetime column into a text variable' is not supported in this "
     "version of SQL Server."},
    {"the INTO list must match the columns",
     "DECLARE @a int\nDECLARE c CURSOR FOR SELECT id, name FROM Items\nOPEN c\nFETCH NEXT FROM c INTO @a\nPRINT "
     "'goes on'\nDEALLOCATE c",
     {"msg 0/0: goes on"},
     16924,
     4,
     "Cursorfetch: The number of variables declared in the INTO list must match that of selected columns."},
};

class Cursors : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Items (id int IDENTITY(1, 1) PRIMARY KEY, name nvarchar(20) NOT NULL, qty "
                           "int NULL)\nINSERT INTO Items (name, qty) VALUES ('a', 1), ('b', NULL), ('c', 5)"));
    }
};

} // namespace

TEST_P(Cursors, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Cursors, ::testing::ValuesIn(kCursorCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(Cursors, AGlobalCursorOutlivesItsBatchALocalOneDoesNot)
{
    run(QStringLiteral("DECLARE g CURSOR GLOBAL FOR SELECT name FROM Items ORDER BY id\nOPEN g"));
    EXPECT_EQ(texts(rows(QStringLiteral("FETCH NEXT FROM g"))), (QList<QStringList>{{"a"}}));
    EXPECT_EQ(texts(rows(QStringLiteral("FETCH NEXT FROM GLOBAL g"))), (QList<QStringList>{{"b"}}));
    run(QStringLiteral("DEALLOCATE g"));
    run(QStringLiteral("DECLARE l CURSOR LOCAL FOR SELECT name FROM Items\nOPEN l"));
    EXPECT_EQ(fail(QStringLiteral("OPEN l")).number, 16916);
}

TEST_F(Cursors, AProcedureLoopsOverALocalCursorOnEveryCall)
{
    run(QStringLiteral("CREATE PROCEDURE usp_Total @total int OUTPUT\nAS\nSET @total = 0\nDECLARE @q int\nDECLARE c "
                       "CURSOR LOCAL FOR SELECT qty FROM Items WHERE qty IS NOT NULL\nOPEN c\nFETCH NEXT FROM c INTO "
                       "@q\nWHILE @@FETCH_STATUS = 0\nBEGIN\n  SET @total = @total + @q\n  FETCH NEXT FROM c INTO "
                       "@q\nEND"));
    EXPECT_EQ(texts(rows(QStringLiteral("DECLARE @a int, @b int\nEXEC usp_Total @a OUTPUT\nUPDATE Items SET qty = 10 "
                                        "WHERE id = 2\nEXEC usp_Total @b OUTPUT\nSELECT @a AS a, @b AS b"))),
              (QList<QStringList>{{"6", "16"}}));
}
