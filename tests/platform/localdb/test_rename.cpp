// sp_rename of tables, columns, constraints, indexes and modules: what answers to the new name,
// what no longer answers to the old one, the messages that name them, and sp_rename's errors.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const char *const kCaution =
    "msg 15477/10: Caution: Changing any part of an object name could break scripts and stored procedures.";

const QueryCase kCases[] = {
    {"a renamed table answers to its new name only, with its rows and keys",
     "EXEC sp_rename 'Dept', 'Division'\nSELECT OBJECT_ID('Dept') AS old, name FROM sys.objects WHERE object_id = "
     "OBJECT_ID('dbo.Division')\nSELECT id, code FROM Division\nINSERT INTO Division VALUES (1, 'b')",
     {kCaution, "cols old,name", "row NULL,Division", "cols id,code", "row 1,a",
      "msg 3621/0: The statement has been terminated."},
     2627,
     4,
     "Violation of PRIMARY KEY constraint 'PK_Dept'. Cannot insert duplicate key in object 'dbo.Division'. The "
     "duplicate key value is (1)."},
    {"a renamed table's length check names it",
     "EXEC sp_rename 'Dept', 'Division', 'OBJECT'\nINSERT INTO Division VALUES (2, 'toolong')",
     {kCaution, "msg 3621/0: The statement has been terminated."},
     2628,
     2,
     "String or binary data would be truncated in table 'KovraTest.dbo.Division', column 'code'. Truncated value: "
     "'toolo'."},
    // The batch's names are bound before it runs: a statement that names the new column runs in a
    // batch of its own.
    {"a renamed column answers to its new name and its length check names it",
     "EXEC sp_rename 'dbo.Dept.code', 'tag', 'COLUMN'\nEXEC ('SELECT id, tag FROM Dept')\nSELECT name FROM "
     "sys.columns WHERE object_id = OBJECT_ID('Dept') ORDER BY column_id\nINSERT INTO Dept VALUES (2, 'toolong')",
     {kCaution, "cols id,tag", "row 1,a", "cols name", "row id", "row tag",
      "msg 3621/0: The statement has been terminated."},
     2628,
     4,
     "String or binary data would be truncated in table 'KovraTest.dbo.Dept', column 'tag'. Truncated value: "
     "'toolo'."},
    {"a renamed key column is still referenced by its foreign key",
     "EXEC sp_rename 'Dept.id', 'deptId', 'COLUMN'\nINSERT INTO Emp VALUES (1, 1)\nINSERT INTO Emp VALUES (2, 9)",
     {kCaution, "(1 rows)", "msg 3621/0: The statement has been terminated."},
     547,
     3,
     "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_Emp_Dept\". The conflict occurred in "
     "database \"KovraTest\", table \"dbo.Dept\", column 'deptId'."},
    {"a renamed constraint is named by its new name",
     "EXEC sp_rename 'CK_Emp_id', 'CK_Emp_positive'\nSELECT name FROM sys.check_constraints\n"
     "INSERT INTO Emp VALUES (0, NULL)",
     {kCaution, "cols name", "row CK_Emp_positive", "msg 3621/0: The statement has been terminated."},
     547,
     3,
     "The INSERT statement conflicted with the CHECK constraint \"CK_Emp_positive\". The conflict occurred in "
     "database \"KovraTest\", table \"dbo.Emp\", column 'id'."},
    {"renaming a unique constraint's index renames the constraint",
     "EXEC sp_rename 'Dept.UQ_Dept_code', 'UQ_code', 'INDEX'\nSELECT name FROM sys.objects WHERE type = 'UQ'\n"
     "INSERT INTO Dept VALUES (2, 'a')",
     {kCaution, "cols name", "row UQ_code", "msg 3621/0: The statement has been terminated."},
     2627,
     3,
     "Violation of UNIQUE KEY constraint 'UQ_code'. Cannot insert duplicate key in object 'dbo.Dept'. The duplicate "
     "key value is (a)."},
    {"renaming an index that is not unique renames it in sys.indexes",
     "CREATE INDEX IX_Dept ON Dept (code)\nEXEC sp_rename 'Dept.IX_Dept', 'IX_code', 'INDEX'\n"
     "SELECT name FROM sys.indexes WHERE object_id = OBJECT_ID('Dept') AND is_unique = 0 AND index_id > 0",
     {kCaution, "cols name", "row IX_code"}},
    {"a renamed procedure runs by its new name, keeps its text as written, and its old name is gone",
     "EXEC sp_rename 'uspHello', 'uspGreet'\nEXEC uspGreet\nSELECT definition FROM sys.sql_modules WHERE object_id = "
     "OBJECT_ID('uspGreet')\nEXEC uspHello",
     {kCaution, "cols hello", "row 1", "cols definition", "row CREATE PROCEDURE uspHello AS SELECT 1 AS hello"},
     2812,
     4,
     "Could not find stored procedure 'uspHello'."},
    {"an object that is not there is 15248",
     "BEGIN TRY\n  EXEC sp_rename 'Nowhere', 'Somewhere'\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_PROCEDURE() AS p, ERROR_MESSAGE() AS m\nEND CATCH",
     {"cols n,s,p,m",
      "row 15248,11,sp_rename,Either the parameter @objname is ambiguous or the claimed @objtype ((null)) is wrong."}},
    {"a column that is not there is 15248",
     "BEGIN TRY\n  EXEC sp_rename 'Dept.nosuch', 'x', 'COLUMN'\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_PROCEDURE() AS p, ERROR_MESSAGE() AS m\nEND CATCH",
     {"cols n,s,p,m",
      "row 15248,11,sp_rename,Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong."}},
    {"a column that is not there is 15248 though the new name is another column's",
     "EXEC sp_rename 'Dept.nosuch', 'code', 'COLUMN'",
     {},
     15248,
     1,
     "Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong.",
     "sp_rename"},
    {"a new name another object has is 15335",
     "BEGIN TRY\n  EXEC sp_rename 'Dept', 'Emp'\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_PROCEDURE() AS p, ERROR_MESSAGE() AS m\nEND CATCH",
     {"cols n,s,p,m", "row 15335,11,sp_rename,Error: The new name 'Emp' is already in use as a OBJECT name and would "
                      "cause a duplicate that is not permitted."}},
    {"a new name another column has is 15335",
     "BEGIN TRY\n  EXEC sp_rename 'Dept.code', 'ID', 'COLUMN'\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_PROCEDURE() AS p, ERROR_MESSAGE() AS m\nEND CATCH",
     {"cols n,s,p,m", "row 15335,11,sp_rename,Error: The new name 'ID' is already in use as a COLUMN name and would "
                      "cause a duplicate that is not permitted."}},
    {"an unknown object type is 15249",
     "BEGIN TRY\n  EXEC sp_rename 'Dept', 'x', 'TABLE'\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_PROCEDURE() AS p, ERROR_MESSAGE() AS m\nEND CATCH",
     {"cols n,s,p,m", "row 15249,11,sp_rename,Error: Explicit @objtype 'TABLE' is unrecognized."}},
};

class Rename : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Dept (id int CONSTRAINT PK_Dept PRIMARY KEY, code varchar(5) CONSTRAINT "
                           "UQ_Dept_code UNIQUE)\n"
                           "CREATE TABLE Emp (id int CONSTRAINT CK_Emp_id CHECK (id > 0), dept int CONSTRAINT "
                           "FK_Emp_Dept REFERENCES Dept (id))\n"
                           "INSERT INTO Dept VALUES (1, 'a')"));
        run(QStringLiteral("CREATE PROCEDURE uspHello AS SELECT 1 AS hello"));
    }
};

} // namespace

TEST_P(Rename, NamesAsTheServerDoes)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Rename, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });
