#include "PermissionsFixture.h"
#include "app/editors/PermissionTableModel.h"
#include "app/editors/frmEditObjectPermissions.h"
#include "app/routes/WindowRoutes.h"
#include "core/objects/KOVRAUserDefinedFunctions.h"
#include "support/LayoutChecks.h"
#include "support/RecordingMainServices.h"
#include "support/ServerHold.h"

#include "core/connections/KOVRASQL.h"
#include "core/jobs/JobRunner.h"
#include "platform/dataaccess/Connection.h"
#include "platform/localdb/LocalDb.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <QTableView>
#include <QTest>

#include <optional>

namespace {

class PermissionEditor : public PermissionsFixture
{
protected:
    void SetUp() override
    {
        PermissionsFixture::SetUp();
        m_main = std::make_unique<RecordingMainServices>(m_db.get());
    }

    // Opens the editor as the route does and, unless told not to, waits for its first read.
    std::unique_ptr<frmEditObjectPermissions> open(std::shared_ptr<KOVRAObjectItem> object = nullptr,
                                                   bool waitForFirstRead = true)
    {
        KOVRAChildWindow *child = MakeWindowRoutes().EditObjectPermissions(*m_main, object ? object : m_procedure);
        auto *w = dynamic_cast<frmEditObjectPermissions *>(child);
        EXPECT_NE(w, nullptr);
        if (w && waitForFirstRead)
            waitForLoad(*w);
        return std::unique_ptr<frmEditObjectPermissions>(w);
    }
    static QTableView *grid(QWidget &w) { return w.findChild<QTableView *>(QStringLiteral("grdPermission")); }
    static int rowOf(QWidget &w, const QString &grantee)
    {
        QAbstractItemModel *m = grid(w)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == grantee)
                return r;
        return -1;
    }
    static QStringList grantees(QWidget &w)
    {
        QStringList out;
        QAbstractItemModel *m = grid(w)->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    }
    static int state(QWidget &w, const QString &grantee, int col = 1)
    {
        return grid(w)->model()->index(rowOf(w, grantee), col).data(PermissionTableModel::PermissionStateRole).toInt();
    }
    static void click(QWidget &w, const QString &grantee, int col = 1, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTableView *g = grid(w);
        const QRect cell = g->visualRect(g->model()->index(rowOf(w, grantee), col));
        ASSERT_TRUE(cell.isValid()) << grantee.toStdString();
        QTest::mouseClick(g->viewport(), button, modifiers, cell.center());
    }
    static void key(QWidget &w, const QString &grantee, int col, Qt::Key k)
    {
        QTableView *g = grid(w);
        g->setCurrentIndex(g->model()->index(rowOf(w, grantee), col));
        QTest::keyClick(g, k);
    }
    // Takes the user out of the database behind the server's back: the embedded server has no DROP
    // USER, and the editor must meet a grantee that is gone by the time it saves.
    static void removeUser(const QString &name)
    {
        QDir dir(localdb::dataFolder() + QStringLiteral("/default"));
        const QStringList files = dir.entryList({QStringLiteral("db_*.sqlite")});
        ASSERT_EQ(files.size(), 1);
        localdb::SqliteConnection db(dir.filePath(files[0]), false);
        db.exec(QStringLiteral("DELETE FROM sysusers WHERE name = '%1'").arg(name));
    }
    QStringList onP(const QString &grantee) { return protectRows(QStringLiteral("dbo.P"), grantee); }
    // Save as the user starts it, waiting for the job to end.
    static void save(frmEditObjectPermissions &w)
    {
        w.SaveText();
        QElapsedTimer waited;
        waited.start();
        while (w.isSaving() && waited.elapsed() < 60000)
            QTest::qWait(5);
        EXPECT_FALSE(w.isSaving());
    }

    static void waitForLoad(frmEditObjectPermissions &w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.isLoading(); }, 60000));
    }

    std::unique_ptr<RecordingMainServices> m_main;
};

} // namespace

TEST_F(PermissionEditor, OpensAsThePermissionChildOfItsObject)
{
    m_db->SetShowOwnerNameInName(true);
    auto w = open();
    EXPECT_EQ(m_main->addedChildren, QList<KOVRAChildWindow *>{w.get()});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->FormType(), ChildFormType::PermissionEditor);
    EXPECT_EQ(w->ObjectTag(), QStringLiteral("StoredProcedure"));
    EXPECT_EQ(w->ObjectKey(), QStringLiteral("I") + idOf(QStringLiteral("P")));
    EXPECT_EQ(w->CurrentObject(), m_procedure);
    EXPECT_EQ(w->CurrentIcon(), QStringLiteral("PERMISSIONS"));
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("dbo.P (") + m_procedure->ObjectDisplayName() + QStringLiteral(") - Permissions"));
    EXPECT_EQ(w->OpenFileText(), QStringLiteral("Load"));
    EXPECT_EQ(w->SaveFileText(), QStringLiteral("Save Permissions"));
    for (const char *k : {"PERMISSIONS", "PERMISSION:NONE", "PERMISSION:GRANT", "PERMISSION:DENY", "PERMISSION:OWNER",
                          "PERMISSION:ROLE", "PERMISSION:USER"})
        EXPECT_TRUE(m_main->iconKeys.contains(QLatin1String(k))) << k;
    EXPECT_FALSE(w->CanSaveFile() || w->CanUndo() || w->CanRedo() || w->CanGetLatest() || w->CanCheckIn() ||
                 w->CanPermissions() || w->CanOpenFile() || w->CanPaste() || w->CanFind());

    QAbstractItemModel *m = grid(*w)->model();
    EXPECT_EQ(m->columnCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Role/User Name"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Execute"));
    for (const char *g : {"public", "sales", "ben", "carl", "dbo"})
        EXPECT_GE(rowOf(*w, QLatin1String(g)), 0) << g;
    EXPECT_EQ(state(*w, QStringLiteral("dbo")), int(PermissionCellState::Owner));
    EXPECT_EQ(grid(*w)->columnWidth(0), PermissionTableModel::kNameWidth);

    // A resize is kept for the next editor window, in twips (15 per pixel in tests).
    w->resize(420, 300);
    EXPECT_EQ(m_db->ChildWindowWidth(), w->frameGeometry().width() * 15);
    EXPECT_EQ(m_db->ChildWindowHeight(), w->frameGeometry().height() * 15);
    EXPECT_EQ(m_db->ChildWindowState(), ChildWindowShow::Normal);
}

TEST_F(PermissionEditor, ClicksAndSpaceCycleUndoRedoThroughTheContract)
{
    auto w = open();
    const QString sales = QStringLiteral("sales");
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        click(*w, sales);
        seen << state(*w, sales);
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 0}));
    EXPECT_TRUE(w->CanSaveFile());

    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return})
        key(*w, QStringLiteral("ben"), 1, k);
    EXPECT_EQ(state(*w, QStringLiteral("ben")), 2);

    // Neither other buttons, held modifiers, the owner's cells nor the names cycle.
    click(*w, sales, 1, Qt::RightButton);
    for (auto modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
        click(*w, sales, 1, Qt::LeftButton, modifier);
    click(*w, QStringLiteral("dbo"));
    key(*w, QStringLiteral("dbo"), 1, Qt::Key_Space);
    click(*w, sales, 0);
    EXPECT_EQ(state(*w, sales), 0);
    EXPECT_EQ(state(*w, QStringLiteral("dbo")), int(PermissionCellState::Owner));

    w->Undo(); // ben Deny -> Grant
    EXPECT_EQ(state(*w, QStringLiteral("ben")), 1);
    EXPECT_TRUE(w->CanRedo());
    w->Redo();
    EXPECT_EQ(state(*w, QStringLiteral("ben")), 2);
    w->Undo();
    click(*w, QStringLiteral("carl"));
    EXPECT_FALSE(w->CanRedo()) << "a new change drops the undone one";
    EXPECT_EQ(state(*w, QStringLiteral("ben")), 1);
    EXPECT_EQ(onP(sales), QStringList()) << "nothing reaches the database before a save";
}

TEST_F(PermissionEditor, KeysGoFirstToTheMainWindowWithTopic39)
{
    auto w = open();
    grid(*w)->setFocus();
    QTest::keyClick(grid(*w), Qt::Key_F1);
    ASSERT_EQ(m_main->keys.size(), 2);
    EXPECT_TRUE(m_main->keys[0].press);
    EXPECT_FALSE(m_main->keys[1].press);
    EXPECT_EQ(m_main->keys[0].key, int(Qt::Key_F1));
    EXPECT_EQ(m_main->keys[0].helpContext, 39);
    EXPECT_EQ(m_main->keys[1].helpContext, 39);
}

TEST_F(PermissionEditor, SaveWritesOnlyTheChangedCellsAndReopeningShowsThem)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO ben"));
    auto w = open();
    click(*w, QStringLiteral("sales"));                     // None -> Grant
    click(*w, QStringLiteral("ben"));                       // Grant -> Deny
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO carl")); // by someone else meanwhile: untouched here
    m_ui->clear();

    save(*w);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Permissions successfully saved!"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Permissions Saved"));
    EXPECT_EQ(onP(QStringLiteral("sales")), QStringList{"Grant Execute"});
    EXPECT_EQ(onP(QStringLiteral("ben")), QStringList{"Deny Execute"});
    EXPECT_EQ(onP(QStringLiteral("carl")), QStringList{"Grant Execute"}) << "an untouched cell is never revoked";
    EXPECT_EQ(onP(QStringLiteral("public")), QStringList());
    EXPECT_FALSE(w->CanSaveFile());
    EXPECT_FALSE(w->CanUndo());
    ASSERT_EQ(m_main->refreshes.size(), 1);
    EXPECT_EQ(m_main->refreshes[0].key, w->ObjectKey());
    EXPECT_EQ(state(*w, QStringLiteral("carl")), 1) << "the grid was read again after the save";

    ASSERT_TRUE(w->CloseItem());
    auto again = open();
    EXPECT_EQ(state(*again, QStringLiteral("sales")), 1);
    EXPECT_EQ(state(*again, QStringLiteral("ben")), 2);
}

TEST_F(PermissionEditor, ASaveThatFailsPartWayLeavesThePermissionsAsTheyWere)
{
    auto w = open();
    click(*w, QStringLiteral("sales")); // roles come first: this statement runs and is rolled back
    click(*w, QStringLiteral("carl"));
    removeUser(QStringLiteral("carl"));
    m_ui->clear();

    save(*w);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().style & Msg::Critical, Msg::Critical);
    EXPECT_TRUE(m_ui->lastMessage().text.contains(
        QStringLiteral("The statement that failed: GRANT EXECUTE ON [dbo].[P] TO [carl]")))
        << m_ui->lastMessage().text.toStdString();
    EXPECT_EQ(onP(QStringLiteral("sales")), QStringList());
    EXPECT_TRUE(w->CanSaveFile());
    EXPECT_TRUE(w->CanUndo());
    EXPECT_TRUE(m_main->refreshes.isEmpty());
    EXPECT_EQ(state(*w, QStringLiteral("sales")), 1) << "the changes stay in the grid";
    w->CloseItem(CloseMode::Force);
}

TEST_F(PermissionEditor, ClosingFollowsTheSaveChangesSetting)
{
    struct Case
    {
        PermissionCloseSetting setting;
        std::optional<Msg::Result> answer;
        bool closes;
        bool saves;
    };
    const QList<Case> cases{
        {PermissionCloseSetting::Ask, Msg::Cancel, false, false},
        {PermissionCloseSetting::Ask, Msg::No, true, false},
        {PermissionCloseSetting::Ask, Msg::Yes, true, true},
        {PermissionCloseSetting::Discard, std::nullopt, true, false},
        {PermissionCloseSetting::Save, std::nullopt, true, true},
    };
    for (const Case &c : cases) {
        const std::string label = std::to_string(int(c.setting)) + "/" + std::to_string(c.answer.value_or(Msg::OK));
        exec(QStringLiteral("REVOKE EXECUTE ON dbo.P TO sales"));
        m_db->SetShowSaveChangesPermission(qint16(c.setting));
        auto w = open();
        click(*w, QStringLiteral("sales"));
        m_ui->clear();
        m_main->closedChildren.clear();
        if (c.answer)
            m_ui->answerMsgBox(*c.answer);

        if (c.saves) {
            // The save runs as the window's job; the window closes itself once it is done.
            EXPECT_FALSE(w->CloseItem()) << label;
            EXPECT_TRUE(w->isSaving()) << label;
            EXPECT_TRUE(QTest::qWaitFor([&w] { return !w->isSaving(); }, 60000)) << label;
        } else {
            EXPECT_EQ(w->CloseItem(), c.closes) << label;
        }
        EXPECT_EQ(w->isVisible(), !c.closes) << label;
        EXPECT_EQ(m_main->closedChildren.size(), c.closes ? 1 : 0) << label;
        EXPECT_EQ(onP(QStringLiteral("sales")), c.saves ? QStringList{"Grant Execute"} : QStringList()) << label;
        if (c.answer) {
            ASSERT_EQ(m_ui->messages().size(), 1) << label;
            EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Would you like to save the changes made?"));
            EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Save Changes to Permissions?"));
        } else {
            EXPECT_TRUE(m_ui->messages().isEmpty()) << label << ": a save while closing reports nothing";
        }
        if (!c.closes) {
            EXPECT_TRUE(w->CanSaveFile());
            m_ui->answerMsgBox(Msg::Cancel);
            EXPECT_FALSE(w->close()) << "the close box asks as well";
            EXPECT_TRUE(w->isVisible());
            EXPECT_TRUE(w->CloseItem(CloseMode::Force));
            EXPECT_EQ(onP(QStringLiteral("sales")), QStringList()) << "a forced close drops the changes";
        }
    }
}

// Saving chosen on closing waits at the server as a job: the window's events go on, it stays open
// with its grid disabled and refuses to close meanwhile, and once the server answers the
// permissions are written and the window closes itself. A save the server refuses keeps the window
// open with its changes and tells why.
TEST_F(PermissionEditor, ASaveChosenOnClosingRunsOffTheWindowThenCloses)
{
    exec(QStringLiteral("REVOKE EXECUTE ON dbo.P TO sales"));
    m_db->SetShowSaveChangesPermission(qint16(PermissionCloseSetting::Ask));
    auto w = open();
    click(*w, QStringLiteral("sales"));
    m_ui->clear();
    m_main->closedChildren.clear();
    {
        ServerHold hold;
        m_ui->answerMsgBox(Msg::Yes);
        EXPECT_FALSE(w->CloseItem()) << "the window waits for its save";
        EXPECT_TRUE(turnsWhileHeld([&w] { return w->isSaving(); })) << "the window's events went on";
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(grid(*w)->isEnabled());
        EXPECT_FALSE(w->close()) << "a close while the save runs is refused";
        EXPECT_TRUE(m_main->closedChildren.isEmpty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w->isSaving(); }, 60000));
    EXPECT_FALSE(w->isVisible()) << "the window closed itself once saved";
    EXPECT_EQ(m_main->closedChildren.size(), 1);
    EXPECT_EQ(onP(QStringLiteral("sales")), QStringList{"Grant Execute"});
    ASSERT_EQ(m_ui->messages().size(), 1) << "a save while closing reports nothing";
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Save Changes to Permissions?"));

    // A save the server refuses: the error is told and the window stays open, still changed.
    exec(QStringLiteral("REVOKE EXECUTE ON dbo.P TO sales"));
    auto again = open();
    click(*again, QStringLiteral("sales"));
    removeUser(QStringLiteral("sales"));
    m_ui->clear();
    m_main->closedChildren.clear();
    m_ui->answerMsgBox(Msg::Yes);
    EXPECT_FALSE(again->CloseItem());
    ASSERT_TRUE(QTest::qWaitFor([&again] { return !again->isSaving(); }, 60000));
    EXPECT_TRUE(again->isVisible()) << "a failed save keeps the window open";
    EXPECT_TRUE(m_main->closedChildren.isEmpty());
    EXPECT_TRUE(again->CanSaveFile()) << "the changes stay";
    ASSERT_EQ(m_ui->messages().size(), 2);
    EXPECT_EQ(m_ui->lastMessage().style & Msg::Critical, Msg::Critical);
    EXPECT_TRUE(again->CloseItem(CloseMode::Force));
}

// A function that returns a table is used as a table is: its editor offers the table rights, and a
// click on a right saves a statement SQL Server accepts (EXECUTE on it is refused with 4606).
TEST_F(PermissionEditor, FunctionsReturningATableTakeTheTableRights)
{
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    const struct
    {
        const char *name;
        const char *create;
        QStringList headers;
        const char *granted; // what a click on sales' first right grants
    } cases[] = {
        {"fnScalar", "CREATE FUNCTION dbo.fnScalar (@n int) RETURNS int AS BEGIN RETURN @n END",
         {"Role/User Name", "Execute", "DRI"}, "Grant Execute"},
        {"fnInline", "CREATE FUNCTION dbo.fnInline () RETURNS TABLE AS RETURN (SELECT id FROM dbo.Orders)",
         {"Role/User Name", "Select", "Insert", "Update", "Delete", "DRI"}, "Grant Select"},
        {"fnMulti",
         "CREATE FUNCTION dbo.fnMulti () RETURNS @t TABLE (id int) AS BEGIN INSERT INTO @t SELECT id FROM "
         "dbo.Orders RETURN END",
         {"Role/User Name", "Select", "Insert", "Update", "Delete", "DRI"}, "Grant Select"},
    };
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.name);
        exec(QLatin1String(c.create));
        reloaded(QStringLiteral("UserDefinedFunctions"));
        auto function = m_db->UserDefinedFunctions()->Item(idOf(name), false, true);
        ASSERT_TRUE(function) << c.name;
        auto w = open(function);
        QAbstractItemModel *m = grid(*w)->model();
        QStringList headers;
        for (int col = 0; col < m->columnCount(); ++col)
            headers << m->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(headers, c.headers) << c.name;
        click(*w, QStringLiteral("sales"));
        saveScreenshot(w->widget(), QStringLiteral("permissions-") + name);
        m_ui->clear();
        save(*w);
        ASSERT_EQ(m_ui->messages().size(), 1) << c.name;
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Permissions Saved")) << m_ui->lastMessage().text.toStdString();
        EXPECT_EQ(protectRows(QStringLiteral("dbo.") + name, QStringLiteral("sales")), QStringList{c.granted});
        w->CloseItem(CloseMode::Force);
    }
}

TEST_F(PermissionEditor, TheListSettingFiltersRolesOrUsers)
{
    for (qint16 filter : {1, 2}) {
        m_db->SetShowPermissionsInEditor(filter);
        auto w = open();
        const QStringList names = grantees(*w);
        EXPECT_EQ(names.contains(QStringLiteral("sales")), filter == 1) << filter;
        EXPECT_EQ(names.contains(QStringLiteral("ben")), filter == 2) << filter;
        w->CloseItem(CloseMode::Force);
    }
}

TEST_F(PermissionEditor, GetLatestDropsChangesAndCopyTakesOnlyNames)
{
    auto w = open();
    click(*w, QStringLiteral("sales"));
    EXPECT_FALSE(w->CanCopy()) << "a right cell is current";
    w->GetLatestVersion();
    waitForLoad(*w);
    EXPECT_EQ(state(*w, QStringLiteral("sales")), 0);
    EXPECT_FALSE(w->CanSaveFile());
    EXPECT_TRUE(m_ui->messages().isEmpty());

    grid(*w)->setCurrentIndex(grid(*w)->model()->index(rowOf(*w, QStringLiteral("ben")), 0));
    ASSERT_TRUE(w->CanCopy());
    w->CopyText();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ben"));
}

// Load reads the grid again off the window's thread: the window keeps turning with its grid, save,
// undo and redo waiting, then shows what the server holds now; closing the window meanwhile drops
// the read, of which nothing arrives.
TEST_F(PermissionEditor, LoadReadsTheGridAgainAsAJobThatClosingDrops)
{
    for (const bool closeAtOnce : {false, true}) {
        SCOPED_TRACE(closeAtOnce ? "closed while it reads" : "read to its end");
        auto w = open();
        click(*w, QStringLiteral("sales")); // a change of the user's, which Load drops
        exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO carl"));
        m_ui->clear();

        ServerHold hold;
        w->GetLatestVersion();
        EXPECT_TRUE(w->isLoading()) << "the command returned before the server answered";
        EXPECT_FALSE(grid(*w)->isEnabled());
        EXPECT_FALSE(w->CanSaveFile());
        EXPECT_FALSE(w->CanUndo());
        EXPECT_TRUE(turnsWhile([&w] { return w->isLoading(); }));
        if (closeAtOnce) {
            ASSERT_TRUE(w->CloseItem(CloseMode::Force));
            w.reset();
            hold.release();
            QTest::qWait(300);
        } else {
            hold.release();
            waitForLoad(*w);
            EXPECT_TRUE(grid(*w)->isEnabled());
            EXPECT_EQ(state(*w, QStringLiteral("sales")), 0);
            EXPECT_EQ(state(*w, QStringLiteral("carl")), 1) << "the grid shows what the server holds";
            EXPECT_FALSE(w->CanSaveFile());
            w->CloseItem(CloseMode::Force);
        }
        EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
        exec(QStringLiteral("REVOKE EXECUTE ON dbo.P FROM carl"));
    }
}

// Save runs off the window's thread: the window keeps turning with its grid and save disabled, and
// closing it by force meanwhile cancels the save with every statement rolled back.
TEST_F(PermissionEditor, SaveRunsAsAJobAndAForcedCloseRollsItBack)
{
    auto w = open();
    click(*w, QStringLiteral("sales"));
    click(*w, QStringLiteral("ben"));
    m_ui->clear();

    ServerHold hold;
    w->SaveText();
    EXPECT_TRUE(w->isSaving());
    EXPECT_FALSE(w->CanSaveFile());
    EXPECT_FALSE(w->CanUndo());
    EXPECT_FALSE(grid(*w)->isEnabled());
    EXPECT_TRUE(turnsWhile([&w] { return w->isSaving(); }));
    EXPECT_FALSE(w->CloseItem()) << "a close that would ask waits for the save";

    // Cancelled while a command of the save waits at the server, before the commit could begin.
    ASSERT_TRUE(waitUntilHeld());
    ASSERT_TRUE(w->CloseItem(CloseMode::Force));
    w.reset();
    hold.release();
    // The worker rolls back and stops on its own; what it leaves is what the server holds.
    QTest::qWait(1500);
    EXPECT_EQ(onP(QStringLiteral("sales")), QStringList());
    EXPECT_EQ(onP(QStringLiteral("ben")), QStringList());
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

// The grid's new state is read by the save job: the window shows it without asking the server
// itself (its side's connection is closed underneath it while the job runs), and keeps turning.
TEST_F(PermissionEditor, TheSaveJobReadsTheGridAgainAndTheWindowOnlyShowsIt)
{
    auto w = open();
    click(*w, QStringLiteral("sales")); // None -> Grant
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO carl")); // by someone else: shown after the save
    m_ui->clear();

    ServerHold hold;
    w->SaveText();
    ASSERT_TRUE(w->isSaving());
    m_sql->DBConn()->Close();
    EXPECT_TRUE(turnsWhile([&w] { return w->isSaving(); }));
    hold.release();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w->isSaving(); }, 60000));
    ASSERT_EQ(m_ui->messages().size(), 1) << m_ui->lastMessage().text.toStdString();
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Permissions successfully saved!"));
    EXPECT_EQ(state(*w, QStringLiteral("sales")), 1);
    EXPECT_EQ(state(*w, QStringLiteral("carl")), 1) << "the grid shows the state the job read";
    EXPECT_FALSE(w->CanSaveFile());

    m_sql->OpenOwnConnection(m_sql->CurrentLogin());
    EXPECT_EQ(onP(QStringLiteral("sales")), QStringList{"Grant Execute"});
    // The list the window now holds belongs to the project's connection, not the job's: the next
    // save starts from it.
    click(*w, QStringLiteral("carl")); // Grant -> Deny
    m_ui->clear();
    save(*w);
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Permissions successfully saved!"));
    EXPECT_EQ(onP(QStringLiteral("carl")), QStringList{"Deny Execute"});
    w->CloseItem(CloseMode::Force);
}

// The window's first read runs off the window's thread: the window shows at once with the object's
// right columns and its grid disabled, and fills in when the read ends. Closing the window meanwhile
// drops the read (nothing of it arrives); a read that fails closes the window and tells why.
TEST_F(PermissionEditor, TheFirstReadRunsOffTheWindowAndAFailedOneClosesIt)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO carl"));
    m_ui->clear();
    enum class Ending { ReadToItsEnd, ClosedMidway, ReadFails };
    for (const Ending ending : {Ending::ReadToItsEnd, Ending::ClosedMidway, Ending::ReadFails}) {
        SCOPED_TRACE(int(ending));
        // A database the job cannot open: its file is out of the way while the window's own
        // connection, opened before, goes on working.
        QDir folder(localdb::dataFolder() + QStringLiteral("/default"));
        const QStringList files = folder.entryList({QStringLiteral("db_*.sqlite")});
        ASSERT_EQ(files.size(), 1);
        const QString file = folder.filePath(files[0]);
        if (ending == Ending::ReadFails)
            ASSERT_TRUE(QFile::rename(file, file + QStringLiteral(".gone")));
        const auto back = qScopeGuard([&] {
            if (ending == Ending::ReadFails)
                QFile::rename(file + QStringLiteral(".gone"), file);
        });

        std::optional<ServerHold> hold(std::in_place);
        auto w = open(nullptr, false);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isLoading()) << "the window opened before the server answered";
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(m_main->addedChildren.last(), w.get());
        EXPECT_FALSE(grid(*w)->isEnabled());
        EXPECT_FALSE(w->CanSaveFile() || w->CanUndo() || w->CanRedo());
        EXPECT_EQ(grid(*w)->model()->columnCount(), 2) << "the right columns stand while the grantees are read";
        EXPECT_EQ(grid(*w)->model()->rowCount(), 0);
        // A read that fails does so at its login, which the hold does not keep.
        if (ending != Ending::ReadFails)
            EXPECT_TRUE(turnsWhileHeld([&w] { return w->isLoading(); }))
                << "the window's events went on while the server worked";

        switch (ending) {
        case Ending::ReadToItsEnd:
            hold.reset();
            waitForLoad(*w);
            EXPECT_TRUE(grid(*w)->isEnabled());
            EXPECT_GE(rowOf(*w, QStringLiteral("sales")), 0);
            EXPECT_EQ(state(*w, QStringLiteral("carl")), 1) << "the grid shows what the server holds";
            EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
            break;
        case Ending::ClosedMidway: {
            ASSERT_TRUE(w->CloseItem());
            w.reset();
            hold.reset();
            // Whatever the dropped read still sends has arrived once it has ended and the posted
            // events are handled.
            ASSERT_TRUE(JobRunner::waitForRunsToEnd(20000));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(m_ui->messages().isEmpty()) << "a dropped read tells nothing";
            break;
        }
        case Ending::ReadFails:
            hold.reset();
            waitForLoad(*w);
            EXPECT_FALSE(w->isVisible()) << "a window whose permissions could not be read is not kept";
            EXPECT_TRUE(m_main->closedChildren.contains(w.get()));
            ASSERT_EQ(m_ui->messages().size(), 1);
            EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Error"));
            break;
        }
        if (w)
            w->CloseItem(CloseMode::Force);
        m_ui->clear();
    }
    EXPECT_EQ(onP(QStringLiteral("carl")), QStringList{"Grant Execute"}) << "reading changed nothing";
}
