#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const char *const kMatchedTwice =
    "The MERGE statement attempted to UPDATE or DELETE the same row more than once. This happens when a target row "
    "matches more than one source row. A MERGE statement cannot UPDATE/DELETE the same row of the target table "
    "multiple times. Refine the ON clause to ensure a target row matches at most one source row, or use the GROUP "
    "BY clause to group the source rows.";

const QueryCase kMergeCases[] = {
    {"every kind of clause, the first that applies taking the row",
     "MERGE Target AS t\nUSING (SELECT id, name, qty FROM Src) AS s\nON t.id = s.id\nWHEN MATCHED AND s.qty = 0 THEN "
     "DELETE\nWHEN MATCHED THEN UPDATE SET t.name = s.name, qty = s.qty\nWHEN NOT MATCHED BY TARGET THEN INSERT (id, "
     "name, qty) VALUES (s.id, s.name, s.qty)\nWHEN NOT MATCHED BY SOURCE THEN UPDATE SET qty = -1;\nSELECT "
     "@@ROWCOUNT AS rc\nSELECT id, name, qty FROM Target ORDER BY id",
     {"(4 rows)", "cols rc", "row 4", "cols id,name,qty", "row 1,a,-1", "row 2,B,20", "row 4,D,40"}},
    {"the source's texts compare under their collation in the clauses and in ON, a computed one's the database's",
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED AND s.name = t.name THEN UPDATE SET qty = s.qty\n"
     "WHEN MATCHED AND EXISTS (SELECT s.name EXCEPT SELECT t.name) THEN DELETE;\nMERGE Target AS t USING (VALUES "
     "(N'A')) AS v (name) ON v.name = t.name\nWHEN MATCHED THEN UPDATE SET qty = 99;\n"
     "SELECT id, name, qty FROM Target ORDER BY id",
     {"(2 rows)", "(1 rows)", "cols id,name,qty", "row 1,a,99", "row 2,b,20", "row 3,c,0"}},
    {"compound assignments in a MERGE's UPDATE read the target's own values",
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED AND s.qty > 0 THEN UPDATE SET t.qty += s.qty * 2, "
     "name += N'!'\nWHEN NOT MATCHED BY SOURCE THEN UPDATE SET qty *= 10;\nSELECT id, name, qty FROM Target ORDER BY id",
     {"(2 rows)", "cols id,name,qty", "row 1,a,10", "row 2,b!,42", "row 3,c,3"}},
    {"a table variable as the source, a table hint on the target",
     "DECLARE @s TABLE (id int, name nvarchar(20))\nINSERT INTO @s VALUES (1, 'x'), (9, 'new')\nMERGE INTO Target WITH "
     "(HOLDLOCK) USING @s AS src ON Target.id = src.id\nWHEN MATCHED THEN UPDATE SET name = src.name\nWHEN NOT "
     "MATCHED AND src.id < 5 THEN INSERT VALUES (src.id, src.name, 0);\nSELECT id, name FROM Target ORDER BY id",
     {"(2 rows)", "(1 rows)", "cols id,name", "row 1,x", "row 2,b", "row 3,c"}},
    {"SCOPE_IDENTITY and @@IDENTITY answer the last row a MERGE inserted",
     "CREATE TABLE #Numbered (n int IDENTITY(10, 5), id int)\nMERGE #Numbered AS t USING (VALUES (1), (2)) AS s (id) "
     "ON t.id = s.id\nWHEN NOT MATCHED THEN INSERT (id) VALUES (s.id);\nSELECT SCOPE_IDENTITY() AS s, @@IDENTITY AS i",
     {"(2 rows)", "cols s,i", "row 15,15"}},
    {"an INSERT reads the rows of a MERGE's OUTPUT, filtered by the action, into the MERGE's own target",
     "SET NOCOUNT ON\nINSERT INTO Target (id, name, qty)\nSELECT id, name, -1 FROM (MERGE Target AS t USING Src AS s "
     "ON t.id = s.id\nWHEN MATCHED AND s.qty > 0 THEN UPDATE SET qty = 0\nWHEN NOT MATCHED THEN INSERT (id, name, "
     "qty) VALUES (s.id, s.name, s.qty)\nOUTPUT $action AS act, s.id, s.name) AS changes WHERE act = 'UPDATE'\n"
     "SELECT id, name, qty FROM Target ORDER BY id, qty",
     {"cols id,name,qty", "row 1,a,1", "row 2,B,-1", "row 2,b,0", "row 3,c,3", "row 4,D,40"}},
    {"an INSERT reads the rows a DELETE's OUTPUT gives",
     "SET NOCOUNT ON\nINSERT INTO Src (id, name, qty) SELECT id + 10, name, qty FROM (DELETE FROM Target OUTPUT "
     "deleted.* WHERE qty > 1) AS d\nSELECT id, name, qty FROM Src WHERE id > 10 ORDER BY id\n"
     "SELECT COUNT(*) AS n FROM Target",
     {"cols id,name,qty", "row 12,b,2", "row 13,c,3", "cols n", "row 1"}},
    {"an INSERT of a nested UPDATE's rows that fails undoes the UPDATE",
     "CREATE TABLE Keep (id int CONSTRAINT PK_Keep PRIMARY KEY)\nINSERT Keep VALUES (2)\nINSERT INTO Keep (id) "
     "SELECT id FROM (UPDATE Target SET qty = 99 OUTPUT inserted.id WHERE id <= 2) AS u\n"
     "SELECT COUNT(*) AS n FROM Target WHERE qty = 99",
     {"(1 rows)", "msg 3621/0: The statement has been terminated.", "cols n", "row 0"},
     2627,
     3,
     "Violation of PRIMARY KEY constraint 'PK_Keep'. Cannot insert duplicate key in object 'dbo.Keep'. The "
     "duplicate key value is (2)."},
    {"a target row matched twice",
     "MERGE Target AS t USING (SELECT 1 AS id UNION ALL SELECT 1) AS s ON t.id = s.id\nWHEN MATCHED THEN UPDATE SET "
     "qty = 0;",
     {},
     8672,
     1,
     kMatchedTwice},
    {"OUTPUT INTO names each row's action with its old and new values",
     "DECLARE @log TABLE (act nvarchar(10), id int, old nvarchar(20), new nvarchar(20))\nMERGE Target AS t\nUSING Src "
     "AS "
     "s\nON t.id = s.id\nWHEN MATCHED AND s.qty = 0 THEN DELETE\nWHEN MATCHED THEN UPDATE SET t.name = s.name\nWHEN "
     "NOT MATCHED THEN INSERT (id, name, qty) VALUES (s.id, s.name, s.qty)\nOUTPUT $action, ISNULL(inserted.id, "
     "deleted.id), deleted.name, inserted.name INTO @log;\nSELECT act, id, old, new FROM @log ORDER BY id",
     {"(3 rows)", "cols act,id,old,new", "row UPDATE,2,b,B", "row DELETE,3,c,NULL", "row INSERT,4,NULL,D"}},
    {"OUTPUT's expressions over inserted and deleted columns keep the columns' decimal and money types",
     "CREATE TABLE Accounts (no int, bal decimal(12,2), fee money)\nINSERT INTO Accounts VALUES (1, 100, 2), (2, 0, 3)\n"
     "DECLARE @log TABLE (no int, detail nvarchar(60), doubled decimal(20,4))\n"
     "MERGE Accounts AS t USING (VALUES (1, 120.5), (3, 7)) AS s (no, bal) ON t.no = s.no\n"
     "WHEN MATCHED THEN UPDATE SET bal = s.bal\nWHEN NOT MATCHED THEN INSERT (no, bal, fee) VALUES (s.no, s.bal, 1)\n"
     "WHEN NOT MATCHED BY SOURCE THEN DELETE\n"
     "OUTPUT COALESCE(inserted.no, deleted.no), CONCAT(deleted.bal, '>', inserted.bal, '/', inserted.fee), "
     "inserted.bal * 2 INTO @log;\nSELECT no, detail, doubled FROM @log ORDER BY no",
     {"(2 rows)", "(3 rows)", "cols no,detail,doubled", "row 1,100.00>120.50/2.00,241.0000", "row 2,0.00>/,NULL",
      "row 3,>7.00/1.00,14.0000"}},
    {"OUTPUT returns $action, inserted.* and source columns; a VALUES source names its columns",
     "MERGE Target AS t USING (VALUES (1, 'x'), (9, 'new')) AS s (id, name) ON t.id = s.id\nWHEN MATCHED THEN UPDATE "
     "SET name = s.name\nWHEN NOT MATCHED THEN INSERT (id, name) VALUES (s.id, s.name)\nOUTPUT $action, inserted.*, "
     "s.name AS sourceName;",
     {"cols $action,id,name,qty,sourceName", "row UPDATE,1,x,1,x", "row INSERT,9,new,NULL,new"}},
    {"OUTPUT deleted.* of the rows the source does not match",
     "MERGE Target AS t USING (SELECT id FROM Src WHERE id > 2) AS s ON t.id = s.id\nWHEN NOT MATCHED BY SOURCE AND "
     "t.id > 1 THEN DELETE\nOUTPUT $action AS what, deleted.*, s.id AS sid;",
     {"cols what,id,name,qty,sid", "row DELETE,2,b,2,NULL"}},
    {"TOP (n) limits the rows the clauses act on",
     "MERGE TOP (1) Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED THEN UPDATE SET qty = 100;\nSELECT "
     "COUNT(*) AS n FROM Target WHERE qty = 100",
     {"(1 rows)", "cols n", "row 1"}},
    {"a VALUES source matching a target row twice",
     "MERGE Target AS t\nUSING (VALUES (1, 'x'), (1, 'y')) AS s (id, name) ON t.id = s.id\nWHEN MATCHED THEN UPDATE "
     "SET name = s.name;",
     {},
     8672,
     1,
     kMatchedTwice},
    {"a target row matched twice ends only the MERGE, which changes no row",
     "MERGE Target AS t\nUSING (VALUES (1, 'x'), (2, 'y'), (2, 'z')) AS s (id, name) ON t.id = s.id\nWHEN MATCHED "
     "THEN UPDATE SET name = s.name;\nSELECT id, name FROM Target ORDER BY id",
     {"cols id,name", "row 1,a", "row 2,b", "row 3,c"},
     8672,
     1,
     kMatchedTwice},
    {"OUTPUT INTO a table and a second OUTPUT that sends the same rows",
     "CREATE TABLE Log (act nvarchar(10), id int)\nMERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED "
     "THEN UPDATE SET name = s.name\nOUTPUT $action, inserted.id INTO Log (act, id)\nOUTPUT $action AS a, "
     "inserted.name;\nSELECT act, id FROM Log ORDER BY id",
     {"cols a,name", "row UPDATE,B", "row UPDATE,C", "cols act,id", "row UPDATE,2", "row UPDATE,3"}},
    {"a source column list shorter than its rows",
     "MERGE Target AS t\nUSING (VALUES (1, 'x')) AS s (id) ON t.id = s.id\nWHEN MATCHED THEN DELETE;",
     {},
     8158,
     2,
     "'s' has more columns than were specified in the column list."},
    {"TOP PERCENT is refused by name",
     "MERGE TOP (50) PERCENT Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED THEN DELETE;",
     {},
     40517,
     1,
     "Keyword or statement option 'MERGE TOP ... PERCENT' is not supported in this version of SQL Server."},
    {"a datetime, a decimal and a float go into text columns as INSERT and UPDATE write them",
     "CREATE TABLE Notes (id int, d varchar(30), n varchar(10), f varchar(20))\n"
     "CREATE TABLE Facts (id int, dt datetime, amt decimal(5,2), x float)\n"
     "INSERT INTO Facts VALUES (1, '2024-01-03 13:05', 2.5, 3.14159265), (2, '2024-02-03 10:00', 3.1, 1234567.891)\n"
     "INSERT INTO Notes (id) VALUES (1)\n"
     "MERGE Notes AS t USING Facts AS s ON t.id = s.id\n"
     "WHEN MATCHED THEN UPDATE SET t.d = s.dt, n = s.amt, f = s.x\n"
     "WHEN NOT MATCHED THEN INSERT VALUES (s.id, s.dt, s.amt, s.x)\n"
     "OUTPUT $action, inserted.d, inserted.n, inserted.f;",
     {"(2 rows)", "(1 rows)", "cols $action,d,n,f", "row UPDATE,Jan  3 2024  1:05PM,2.50,3.14159",
      "row INSERT,Feb  3 2024 10:00AM,3.10,1.23457e+006"}},
    {"a table variable's and a derived table's typed columns convert too, a float beyond an int column is 232",
     "DECLARE @s TABLE (id int, amt money, x float)\nINSERT INTO @s VALUES (5, 7, 2.5), (6, 8, 1e10)\n"
     "CREATE TABLE Kept (id int, m nvarchar(10), w int)\n"
     "MERGE Kept AS t USING (SELECT id, amt, x FROM @s WHERE id = 5) AS s ON t.id = s.id\n"
     "WHEN NOT MATCHED THEN INSERT (id, m, w) VALUES (s.id, s.amt, s.x);\n"
     "SELECT id, m, w FROM Kept;\n"
     "MERGE Kept AS t USING @s AS s ON t.id = s.id\nWHEN NOT MATCHED THEN INSERT (id, w) VALUES (s.id, s.x);",
     {"(2 rows)", "(1 rows)", "cols id,m,w", "row 5,7.00,2", "msg 3621/0: The statement has been terminated."},
     232,
     7,
     "Arithmetic overflow error for type int, value = 10000000000.000000."},
    {"a common table expression as the target: its table changes, only its rows are the target's",
     "WITH low AS (SELECT id, name, qty FROM Target WHERE id < 3)\nMERGE low USING Src AS s ON low.id = s.id\n"
     "WHEN MATCHED THEN UPDATE SET qty = s.qty\nWHEN NOT MATCHED BY TARGET THEN INSERT (id, name, qty) VALUES (s.id, "
     "s.name, s.qty)\nWHEN NOT MATCHED BY SOURCE THEN DELETE;\nSELECT id, name, qty FROM Target ORDER BY id, qty",
     {"(4 rows)", "cols id,name,qty", "row 2,b,20", "row 3,C,0", "row 3,c,3", "row 4,D,40"}},
    {"a common table expression of * under an alias, with OUTPUT and an INSERT without a column list",
     "WITH hi AS (SELECT * FROM Target WHERE qty >= 3)\nMERGE hi AS t USING Src AS s ON t.id = s.id\n"
     "WHEN MATCHED THEN UPDATE SET t.name = s.name\nWHEN NOT MATCHED AND s.id > 3 THEN INSERT VALUES (s.id, s.name, "
     "s.qty)\nOUTPUT $action AS a, inserted.id, inserted.name;\nSELECT id, name, qty FROM Target ORDER BY id",
     {"cols a,id,name", "row UPDATE,3,C", "row INSERT,4,D", "cols id,name,qty", "row 1,a,1", "row 2,b,2",
      "row 3,C,3", "row 4,D,40"}},
    {"MERGE of a common table expression that lists its columns is refused",
     "WITH c (a, b) AS (SELECT id, name FROM Target)\nMERGE c USING Src AS s ON c.a = s.id\nWHEN MATCHED THEN "
     "DELETE;",
     {},
     40517,
     2,
     "Keyword or statement option 'MERGE of a common table expression with a column list' is not supported in this "
     "version of SQL Server."},
    {"an INSERT without a column list into some of a table's columns is refused",
     "WITH c AS (SELECT id, name FROM Target)\nMERGE c USING Src AS s ON c.id = s.id\nWHEN NOT MATCHED THEN INSERT "
     "VALUES (s.id, s.name);",
     {},
     40517,
     3,
     "Keyword or statement option 'MERGE ... INSERT without a column list of a common table expression' is not "
     "supported in this version of SQL Server."},
    {"two WHEN MATCHED clauses of one action are refused by name and change nothing",
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED AND s.qty > 0 THEN UPDATE SET qty = 1\n"
     "WHEN MATCHED THEN UPDATE SET qty = 2;",
     {},
     40517,
     3,
     "Keyword or statement option 'MERGE with two WHEN MATCHED clauses of the same action' is not supported in this "
     "version of SQL Server."},
    {"a second WHEN MATCHED clause after one without a condition is refused by name",
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED THEN UPDATE SET qty = 1\n"
     "WHEN MATCHED THEN DELETE;",
     {},
     40517,
     3,
     "Keyword or statement option 'MERGE with a second WHEN MATCHED clause after one without a search condition' is "
     "not supported in this version of SQL Server."},
    {"a second WHEN NOT MATCHED clause is refused by name",
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN NOT MATCHED AND s.qty > 20 THEN INSERT VALUES (s.id, "
     "s.name, s.qty)\nWHEN NOT MATCHED BY TARGET THEN INSERT (id, name) VALUES (s.id, s.name);",
     {},
     40517,
     3,
     "Keyword or statement option 'MERGE with more than one WHEN NOT MATCHED [BY TARGET] clause' is not supported in "
     "this version of SQL Server."},
    {"three WHEN NOT MATCHED BY SOURCE clauses are refused by name",
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN NOT MATCHED BY SOURCE AND t.qty = 1 THEN DELETE\n"
     "WHEN NOT MATCHED BY SOURCE AND t.qty = 2 THEN UPDATE SET qty = 0\nWHEN NOT MATCHED BY SOURCE THEN DELETE;",
     {},
     40517,
     4,
     "Keyword or statement option 'MERGE with more than two WHEN NOT MATCHED BY SOURCE clauses' is not supported in "
     "this version of SQL Server."},
    {"a conditional UPDATE then a DELETE, each once, with NOT MATCHED BY SOURCE of both kinds",
     "DECLARE @log TABLE (a nvarchar(10), old int, qty int)\n"
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED AND s.qty = 0 THEN DELETE\n"
     "WHEN MATCHED THEN UPDATE SET qty = s.qty\nWHEN NOT MATCHED BY SOURCE AND t.qty > 5 THEN DELETE\n"
     "WHEN NOT MATCHED BY SOURCE THEN UPDATE SET qty = 0\nOUTPUT $action, deleted.id, inserted.qty INTO @log;\n"
     "SELECT a, old, qty FROM @log ORDER BY old\nSELECT id, qty FROM Target ORDER BY id",
     {"(3 rows)", "cols a,old,qty", "row UPDATE,1,0", "row UPDATE,2,20", "row DELETE,3,NULL", "cols id,qty",
      "row 1,0", "row 2,20"}},
    {"a constraint a MERGE breaks is named as the MERGE statement's, whichever action broke it",
     "ALTER TABLE Target ADD CONSTRAINT CK_Target_qty CHECK (qty >= 0)\n"
     "MERGE Target AS t USING Src AS s ON t.id = s.id WHEN MATCHED THEN UPDATE SET qty = -s.qty;\n"
     "SELECT SUM(qty) AS total FROM Target",
     {"msg 3621/0: The statement has been terminated.", "cols total", "row 6"},
     547,
     2,
     "The MERGE statement conflicted with the CHECK constraint \"CK_Target_qty\". The conflict occurred in database "
     "\"KovraTest\", table \"dbo.Target\", column 'qty'."},
    {"rows matched twice but not changed are no error",
     "MERGE Target AS t USING (SELECT 1 AS id UNION ALL SELECT 1) AS s ON t.id = s.id\nWHEN NOT MATCHED THEN INSERT "
     "(id, name) VALUES (s.id, 'never');\nSELECT COUNT(*) AS n FROM Target",
     {"(0 rows)", "cols n", "row 3"}},
    {"an UPDATE's values keep the qualified names that follow a comma inside a call",
     "MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED THEN UPDATE SET qty = ISNULL(NULLIF(s.qty, 0), "
     "t.qty + 100), name = COALESCE(NULL, s.name);\nSELECT id, name, qty FROM Target ORDER BY id",
     {"(2 rows)", "cols id,name,qty", "row 1,a,1", "row 2,B,20", "row 3,C,103"}},
    {"the rows of OPENJSON WITH as the source, its decimal column keeping its scale",
     "MERGE Target AS t USING OPENJSON(N'[{\"id\":2,\"name\":\"J\",\"price\":\"1.5\"},{\"id\":7,\"name\":\"K\","
     "\"price\":3}]') WITH (id int, name nvarchar(20), price decimal(6,2)) AS s ON t.id = s.id\nWHEN MATCHED THEN "
     "UPDATE SET name = s.name + CAST(s.price AS nvarchar(10))\nWHEN NOT MATCHED THEN INSERT (id, name, qty) VALUES "
     "(s.id, s.name, s.price)\nOUTPUT $action, s.id, s.price;\nSELECT id, name, qty FROM Target ORDER BY id",
     {"cols $action,id,price", "row UPDATE,2,1.50", "row INSERT,7,3.00", "cols id,name,qty", "row 1,a,1",
      "row 2,J1.50,2", "row 3,c,3", "row 7,K,3"}},
    {"a derived source's computed decimal keeps its scale in OUTPUT and in a text",
     "MERGE Target AS t USING (SELECT id, CAST(qty AS decimal(6,2)) AS price FROM Src) AS s ON t.id = s.id\n"
     "WHEN MATCHED THEN UPDATE SET name = CAST(s.price AS nvarchar(20))\nOUTPUT s.id, s.price;\n"
     "SELECT id, name FROM Target ORDER BY id",
     {"cols id,price", "row 2,20.00", "row 3,0.00", "cols id,name", "row 1,a", "row 2,20.00", "row 3,0.00"}},
    {"a VALUES source that names its columns types each column by all its rows",
     "MERGE Target AS t USING (VALUES (2, 1.5), (9, 10.25)) AS s (id, price) ON t.id = s.id\n"
     "WHEN MATCHED THEN UPDATE SET name = CAST(s.price AS nvarchar(20))\n"
     "WHEN NOT MATCHED THEN INSERT (id, name, qty) VALUES (s.id, 'n', 1)\n"
     "OUTPUT $action, s.price, s.price * 2 AS twice;\nSELECT name FROM Target WHERE id = 2",
     {"cols $action,price,twice", "row UPDATE,1.50,3.00", "row INSERT,10.25,20.50", "cols name", "row 1.50"}},
    {"a derived source's money and numeric of more than 15 digits keep their scale",
     "MERGE Target AS t USING (SELECT 9 AS id, CAST('12345678901234567.1234' AS numeric(30,4)) AS big, "
     "CAST(2.5 AS money) AS m) AS s ON t.id = s.id\nWHEN NOT MATCHED THEN INSERT (id, name, qty) VALUES (s.id, 'n', 1)\n"
     "OUTPUT s.big, s.m, s.big + 1 AS next;",
     {"cols big,m,next", "row 12345678901234567.1234,2.5000,12345678901234568.1234"}},
};

class Merge : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Target (id int NOT NULL, name nvarchar(20) NOT NULL, qty int NULL)\nCREATE "
                           "TABLE Src (id int NOT NULL, name nvarchar(20) NOT NULL, qty int NULL)\nINSERT INTO Target "
                           "VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)\nINSERT INTO Src VALUES (2, 'B', 20), (3, "
                           "'C', 0), (4, 'D', 40)"));
    }
};

} // namespace

TEST_P(Merge, RunsAsTheServerRunsIt)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Merge, ::testing::ValuesIn(kMergeCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(Merge, FiresTheTargetsTriggersOncePerActionAndUndoesItAllOnError)
{
    run(QStringLiteral("CREATE TRIGGER trTarget ON Target AFTER UPDATE AS\nDECLARE @n int = (SELECT COUNT(*) FROM "
                       "inserted)\nPRINT 'fired ' + CAST(@n AS varchar(10))"));
    const BatchResult r = run(QStringLiteral("MERGE Target AS t USING Src AS s ON t.id = s.id\nWHEN MATCHED THEN "
                                             "UPDATE SET qty = s.qty;"));
    EXPECT_EQ(summary(r), (QStringList{"msg 0/0: fired 2", "(2 rows)"}));
    // An insert that fails (NULL name) undoes the update of the same MERGE.
    EXPECT_EQ(fail(QStringLiteral("MERGE Target AS t USING (SELECT id, CAST(NULL AS nvarchar(20)) AS name FROM Src) "
                                  "AS s ON t.id = s.id\nWHEN MATCHED THEN UPDATE SET qty = 7\nWHEN NOT MATCHED THEN "
                                  "INSERT (id, name) VALUES (s.id, s.name);"))
                  .number,
              515);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*) FROM Target WHERE qty = 7"))), (QList<QStringList>{{"0"}}));
}
