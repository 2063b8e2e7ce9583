#include "PermissionsFixture.h"
#include "core/editors/PermissionEditorState.h"
#include "core/editors/PermissionStatements.h"
#include "platform/dataaccess/Connection.h"

#include <QTemporaryDir>

using State = PermissionCellState;

namespace {

class PermissionState : public PermissionsFixture
{
protected:
    // The full list of P (every role and user), read as the kind of the permission mode.
    std::shared_ptr<KOVRAPermissions> list(qint16 mode = 1)
    {
        return KOVRAPermissions::ReadFor(m_sql, idOf(QStringLiteral("P")), mode, false, 0);
    }
    static int rowOf(const PermissionEditorState &s, const QString &grantee)
    {
        for (int r = 0; r < s.rowCount(); ++r)
            if (s.granteeName(r) == grantee)
                return r;
        ADD_FAILURE() << "no row for " << grantee.toStdString();
        return -1;
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }
};

} // namespace

TEST_F(PermissionState, ColumnsFollowTheKindOfTheList)
{
    struct Case
    {
        qint16 mode;
        QStringList keys;
        QStringList headers;
    };
    const QList<Case> cases{
        {1, {"Name", "EXECUTE"}, {"Role/User Name", "Execute"}},
        {2, {"Name", "EXECUTE", "REFERENCE"}, {"Role/User Name", "Execute", "DRI"}},
        {0,
         {"Name", "SELECT", "INSERT", "UPDATE", "DELETE", "REFERENCE"},
         {"Role/User Name", "Select", "Insert", "Update", "Delete", "DRI"}},
    };
    for (const Case &c : cases) {
        PermissionEditorState s;
        s.Load(*list(c.mode));
        QStringList keys, headers;
        for (int col = 0; col < s.columnCount(); ++col) {
            keys << s.columnKey(col);
            headers << s.columnHeader(col);
        }
        EXPECT_EQ(keys, c.keys) << c.mode;
        EXPECT_EQ(headers, c.headers) << c.mode;
    }
    // A list that found no object carries no kind: the table rights, no rows.
    PermissionEditorState empty;
    empty.Load(KOVRAPermissions());
    EXPECT_EQ(empty.columnCount(), 6);
    EXPECT_EQ(empty.rowCount(), 0);
}

TEST_F(PermissionState, CyclingStepsNoneGrantDenyAndLeavesOwnerAndNamesAlone)
{
    exec(QStringLiteral("DENY EXECUTE ON dbo.P TO ben"));
    PermissionEditorState s;
    s.Load(*list());
    const int sales = rowOf(s, QStringLiteral("sales"));
    const int ben = rowOf(s, QStringLiteral("ben"));
    const int dbo = rowOf(s, QStringLiteral("dbo"));
    EXPECT_TRUE(s.isRole(sales));
    EXPECT_FALSE(s.isRole(ben));
    EXPECT_EQ(s.cellState(ben, 1), State::Deny);
    EXPECT_EQ(s.cellState(dbo, 1), State::Owner);
    EXPECT_FALSE(s.Changed());

    QList<State> seen;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(s.CyclePermission(sales, 1));
        seen << s.cellState(sales, 1);
    }
    EXPECT_EQ(seen, (QList<State>{State::Grant, State::Deny, State::None}));
    EXPECT_EQ(s.undoCount(), 3);
    EXPECT_TRUE(s.Changed());
    EXPECT_TRUE(s.CyclePermission(ben, 1));
    EXPECT_EQ(s.cellState(ben, 1), State::None);

    EXPECT_FALSE(s.CyclePermission(dbo, 1));
    EXPECT_FALSE(s.CyclePermission(sales, 0));
    EXPECT_FALSE(s.CyclePermission(s.rowCount(), 1));
    EXPECT_FALSE(s.CyclePermission(sales, 2));
    EXPECT_EQ(s.cellState(dbo, 1), State::Owner);
    EXPECT_EQ(s.undoCount(), 4);
}

TEST_F(PermissionState, UndoRedoAndANewStepDropsTheRedoTail)
{
    PermissionEditorState s;
    s.Load(*list());
    const int sales = rowOf(s, QStringLiteral("sales"));
    const int ben = rowOf(s, QStringLiteral("ben"));
    EXPECT_FALSE(s.Undo());
    s.CyclePermission(sales, 1);
    s.CyclePermission(ben, 1);

    const auto undone = s.Undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->Row, ben);
    EXPECT_EQ(s.cellState(ben, 1), State::None);
    EXPECT_TRUE(s.CanRedo());
    const auto redone = s.Redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(s.cellState(ben, 1), State::Grant);
    EXPECT_FALSE(s.Redo());

    s.Undo();
    s.Undo();
    EXPECT_FALSE(s.CanUndo());
    EXPECT_TRUE(s.Changed()) << "undoing every step still leaves the grid changed";
    s.Redo();
    s.CyclePermission(sales, 1); // Grant -> Deny, drops the undone step of ben
    EXPECT_EQ(s.undoCount(), 2);
    EXPECT_EQ(s.undoPosition(), 2);
    EXPECT_FALSE(s.CanRedo());
    EXPECT_EQ(s.cellState(sales, 1), State::Deny);
    EXPECT_EQ(s.cellState(ben, 1), State::None);
}

TEST_F(PermissionState, StatementsOnlyForCellsThatDifferFromTheLoadedState)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO ben WITH GRANT OPTION"));
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO carl"));
    PermissionEditorState s;
    s.Load(*list());
    const QString object = QStringLiteral("[dbo].[P]");
    EXPECT_EQ(s.ChangedStatements(object), QStringList());

    s.CyclePermission(rowOf(s, QStringLiteral("sales")), 1); // None -> Grant
    s.CyclePermission(rowOf(s, QStringLiteral("ben")), 1);   // Grant (passed on) -> Deny
    const int carl = rowOf(s, QStringLiteral("carl"));
    for (int i = 0; i < 3; ++i)
        s.CyclePermission(carl, 1); // back where it was
    EXPECT_EQ(sorted(s.ChangedStatements(object)),
              (QStringList{"DENY EXECUTE ON [dbo].[P] TO [ben] CASCADE", "GRANT EXECUTE ON [dbo].[P] TO [sales]"}));

    s.MarkSaved();
    EXPECT_EQ(s.ChangedStatements(object), QStringList());
    s.CyclePermission(rowOf(s, QStringLiteral("ben")), 1); // Deny -> None
    EXPECT_EQ(s.ChangedStatements(object), QStringList{"REVOKE EXECUTE ON [dbo].[P] TO [ben]"});
}

TEST_F(PermissionState, NamesWithBracketAndQuoteRoundTrip)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.[it]]'s] AS SELECT 1 AS one"));
    exec(QStringLiteral("CREATE USER [o]]'hara] WITHOUT LOGIN"));
    const QString id = m_sql->GetObjectID(QStringLiteral("[it]]'s]"), QStringLiteral("dbo"));
    ASSERT_FALSE(id.isEmpty());
    PermissionEditorState s;
    s.Load(*KOVRAPermissions::ReadFor(m_sql, id, 1, false, 0));
    const int row = rowOf(s, QStringLiteral("o]'hara"));
    s.CyclePermission(row, 1);
    ExecutePermissionStatements(*m_sql->DBConn(), s.ChangedStatements(m_sql->GetObjectName(id, true)));

    EXPECT_EQ(protectRows(QStringLiteral("dbo.[it]]'s]"), QStringLiteral("o]'hara")), QStringList{"Grant Execute"});
    PermissionEditorState again;
    again.Load(*KOVRAPermissions::ReadFor(m_sql, id, 1, false, 0));
    EXPECT_EQ(again.cellState(rowOf(again, QStringLiteral("o]'hara")), 1), State::Grant);
}

TEST_F(PermissionState, AFailingStatementRollsBackTheWholeSave)
{
    const QStringList statements{
        QStringLiteral("GRANT EXECUTE ON [dbo].[P] TO [ben]"),
        QStringLiteral("DENY EXECUTE ON [dbo].[P] TO [sales]"),
        QStringLiteral("GRANT EXECUTE ON [dbo].[P] TO [nobody]"),
    };
    try {
        ExecutePermissionStatements(*m_sql->DBConn(), statements);
        FAIL() << "a grant to a missing user ran";
    } catch (const KovraError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("The statement that failed: GRANT EXECUTE ON [dbo].[P] TO "
                                                            "[nobody]\r\nNo permission was changed.")))
            << e.description().toStdString();
        EXPECT_NE(e.nativeError(), 0) << "the server's number is kept";
    }
    EXPECT_EQ(protectRows(QStringLiteral("dbo.P"), QStringLiteral("ben")), QStringList());
    EXPECT_EQ(protectRows(QStringLiteral("dbo.P"), QStringLiteral("sales")), QStringList());

    // No transaction is left open: the next save is committed, seen from another connection.
    ExecutePermissionStatements(*m_sql->DBConn(), statements.mid(0, 2));
    KOVRASQL other;
    ASSERT_NO_THROW(other.OpenConnection({.server = QStringLiteral("(localdb)"),
                                          .database = QStringLiteral("Shop"),
                                          .authentication = SQLAuthentication::Windows}));
    auto rs = other.OpenRecordset(QStringLiteral("EXECUTE sp_helprotect N'dbo.P'"));
    QStringList rows;
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        rows << rs->Value(QStringLiteral("Grantee")).toString() + QLatin1Char(' ') +
                    rs->Value(QStringLiteral("ProtectType")).toString().trimmed();
    EXPECT_EQ(sorted(rows), (QStringList{"ben Grant", "sales Deny"}));
}

// The same through the ODBC driver manager, on the SQLite ODBC driver: the transaction is the
// server's, held across the separate commands of one connection.
TEST(PermissionStatementsThroughOdbc, AFailingStatementRollsBackThoseBeforeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Connection conn;
    conn.Open(QStringLiteral("Driver={SQLite3};Database=") + dir.filePath(QStringLiteral("t.db")) + QLatin1Char(';'));
    conn.Execute(QStringLiteral("CREATE TABLE kept (a INTEGER)"));
    const QStringList statements{QStringLiteral("INSERT INTO kept VALUES (1)"),
                                 QStringLiteral("INSERT INTO missing VALUES (1)")};
    EXPECT_THROW(ExecutePermissionStatements(conn, statements), KovraError);
    EXPECT_EQ(conn.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM kept")).Fields(QStringLiteral("n")).Value.toInt(),
              0);
    ExecutePermissionStatements(conn, statements.mid(0, 1));
    Connection other;
    other.Open(conn.ConnectionString());
    EXPECT_EQ(other.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM kept")).Fields(QStringLiteral("n")).Value.toInt(),
              1);
}

// Through the ODBC provider on a real SQL Server, when KOVRA_TEST_MSSQL names one.
TEST(PermissionStatementsOnSqlServer, AFailingStatementRollsBackThroughOdbc)
{
    const QString text = qEnvironmentVariable("KOVRA_TEST_MSSQL");
    if (text.isEmpty())
        GTEST_SKIP() << "KOVRA_TEST_MSSQL is not set";
    Connection conn;
    conn.Open(text);
    conn.Execute(QStringLiteral("CREATE TABLE #kept (a int)"));
    EXPECT_THROW(ExecutePermissionStatements(conn, {QStringLiteral("INSERT INTO #kept VALUES (1)"),
                                                    QStringLiteral("INSERT INTO #missing VALUES (1)")}),
                 KovraError);
    Recordset rs = conn.Execute(QStringLiteral("SELECT COUNT(*) AS n, @@TRANCOUNT AS t FROM #kept"));
    EXPECT_EQ(rs.Fields(QStringLiteral("n")).Value.toInt(), 0);
    EXPECT_EQ(rs.Fields(QStringLiteral("t")).Value.toInt(), 0);
}
