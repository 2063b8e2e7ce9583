#include "MainWindowFixture.h"
#include "app/editors/SQLTextEditor.h"
#include "app/editors/frmEditObjectText.h"
#include "app/editors/frmSQLQuery.h"
#include "app/routes/WindowRoutes.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "support/LayoutChecks.h"
#include "support/QtPrinters.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>

// Every shortcut the menus show runs its command from wherever the focus is: the database tree
// and each kind of editor window. Keys go in as the user types them, Ctrl let go before the letter
// included.
namespace {
// The main window, recording the commands the keys give instead of running them.
class RecordingFrame : public mdiMain
{
public:
    RecordingFrame() : mdiMain(mdiMain::ProjectBrowserHooks{}, MakeWindowRoutes()) {}
    void ExecuteCommand(CommandId command, const QString &itemKey = QString(), int helpContext = 23) override
    {
        if (recording)
            commands << int(command);
        else
            mdiMain::ExecuteCommand(command, itemKey, helpContext);
    }
    bool recording = false;
    QList<int> commands;
};

struct MenuShortcut
{
    QString item;
    QKeyCombination keys;
    int command;
};

// The menu items whose caption shows a shortcut, with the command each runs.
QList<MenuShortcut> menuShortcuts(const mdiMain &window)
{
    QList<MenuShortcut> out;
    for (const CommandItem &item : KOVRACommandTable::ItemsOf(CommandPlacement::MainMenu)) {
        QAction *action = window.menuItem(item.key);
        if (!action || !action->text().contains(QLatin1Char('\t')) || item.command == CommandId::None)
            continue;
        const QKeySequence keys(action->text().section(QLatin1Char('\t'), 1), QKeySequence::PortableText);
        if (keys.isEmpty())
            continue;
        out.append({item.key, keys[0], int(item.command)});
    }
    return out;
}

// Types the combination into the focused control: modifiers down, key down, modifiers up, key up.
void typeReleasingModifiersFirst(QKeyCombination keys)
{
    QWidget *focus = QApplication::focusWidget();
    const Qt::KeyboardModifiers mods = keys.keyboardModifiers();
    QTest::keyPress(focus, keys.key(), mods);
    QTest::keyRelease(focus, keys.key(), Qt::NoModifier);
}
} // namespace

TEST(MainWindowKeys, EveryMenuShortcutRunsFromTheTreeAndFromEachKindOfWindow)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    {
        // A procedure on the server for the permission editor, there before the project opens.
        auto setup = env.makeProject(QStringLiteral("Setup"));
        ASSERT_NO_THROW(setup->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
        setup->SQL()->ExecuteSQL(QStringLiteral("CREATE PROCEDURE dbo.Q AS SELECT 1 AS one"));
        setup->SQL()->CloseConnection();
    }
    RecordingFrame window;
    ASSERT_NO_FATAL_FAILURE(openAndActivate(window, env, *ui));
    const QList<MenuShortcut> shortcuts = menuShortcuts(window);
    ASSERT_GE(shortcuts.size(), 20);

    auto *tree = window.findChild<QTreeView *>(QStringLiteral("tvwDBT"));
    auto *editor = static_cast<frmEditObjectText *>(
        MakeWindowRoutes().NewObject(window, env.database().NewItemOfType(QStringLiteral("StoredProcedure")),
                                     QStringLiteral("CREATE PROCEDURE dbo.P AS SELECT 1 AS one")));
    ASSERT_NE(editor, nullptr);
    const auto project = env.database().Project();
    OperationNotices notices;
    env.database().GetObjectObjects(QStringLiteral("StoredProcedures"), notices);
    ASSERT_TRUE(notices.isEmpty());
    const auto procedure = env.database().StoredProcedures()->Item(
        project->SQL()->GetObjectID(QStringLiteral("Q"), QStringLiteral("dbo")), false, true);
    ASSERT_NE(procedure, nullptr);
    KOVRAChildWindow *permissions = MakeWindowRoutes().EditObjectPermissions(window, procedure);
    ASSERT_NE(permissions, nullptr);
    auto *grid = permissions->widget()->findChild<QWidget *>(QStringLiteral("grdPermission"));
    ASSERT_NE(grid, nullptr);
    // The editor reads its grid as a job; the grid takes the focus once it has been read.
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->isEnabled(); }, 60000));
    window.ExecuteCommand(CommandId::SQLQueryWindow);
    auto *query = window.findChild<frmSQLQuery *>();
    ASSERT_NE(query, nullptr);
    const struct
    {
        const char *place;
        QWidget *control;
        bool editorControl; // Alt+F4 belongs to the editor control there
    } places[] = {
        {"tree", tree, false},
        {"text editor", editor->editor()->editor(), true},
        {"permission editor", grid, false},
        {"query window", query->Editor()->editor(), true},
    };
    for (const auto &p : places) {
        for (const MenuShortcut &s : shortcuts) {
            for (bool modifiersFirst : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 from the %2%3")
                                 .arg(s.item, QString::fromLatin1(p.place),
                                      modifiersFirst ? QStringLiteral(", Ctrl let go first") : QString())
                                 .toStdString());
                p.control->setFocus(Qt::MouseFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), p.control);
                window.commands.clear();
                window.recording = true;
                if (modifiersFirst)
                    typeReleasingModifiersFirst(s.keys);
                else
                    QTest::keyClick(p.control, s.keys.key(), s.keys.keyboardModifiers());
                window.recording = false;
                const bool altF4 = s.keys == QKeyCombination(Qt::AltModifier, Qt::Key_F4);
                if (altF4 && p.editorControl)
                    EXPECT_TRUE(window.commands.isEmpty());
                else
                    EXPECT_EQ(window.commands, QList<int>{s.command});
            }
        }
    }
}

// The keys do what their menu items do: Ctrl+Q opens a query window from the tree and from an editor
// window, and Ctrl+F4 closes the active window also while the tree has the focus.
TEST(MainWindowKeys, CtrlQOpensAQueryWindowAndCtrlF4ClosesTheActiveOne)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}, MakeWindowRoutes()};
    ASSERT_NO_FATAL_FAILURE(openAndActivate(window, env, *ui));
    auto *tree = window.findChild<QTreeView *>(QStringLiteral("tvwDBT"));
    auto *area = window.findChild<QMdiArea *>();

    tree->setFocus(Qt::MouseFocusReason);
    typeReleasingModifiersFirst(QKeyCombination(Qt::ControlModifier, Qt::Key_Q));
    ASSERT_EQ(window.findChildren<frmSQLQuery *>().size(), 1);
    QWidget *queryEditor = window.findChild<frmSQLQuery *>()->Editor()->editor();
    queryEditor->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(queryEditor, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(window.findChildren<frmSQLQuery *>().size(), 2);
    ASSERT_EQ(area->subWindowList().size(), 2);

    tree->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(tree, Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(10);
    EXPECT_EQ(area->subWindowList().size(), 1);
    QWidget *remaining = area->subWindowList().constFirst()->widget()->findChild<QsciScintilla *>();
    remaining->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(remaining, Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(10);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_TRUE(window.isVisible());
}

// The query window takes Find and Replace from the main window's keys and menu like an object
// editor: Ctrl+F opens the find bar, Enter and Shift+Enter step through the matches, Ctrl+H adds
// the replace row.
TEST(MainWindowKeys, TheQueryWindowFindsAndReplaces)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}, MakeWindowRoutes()};
    ASSERT_NO_FATAL_FAILURE(openAndActivate(window, env, *ui));
    window.ExecuteCommand(CommandId::SQLQueryWindow);
    auto *query = window.findChild<frmSQLQuery *>();
    ASSERT_NE(query, nullptr);
    QsciScintilla *text = query->Editor()->editor();
    text->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(text, QStringLiteral("select id from t where id = 1 or id = 2"));
    QTest::qWait(50); // the command states follow the active window on the main window's tick
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuFind"))->isEnabled());
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuReplace"))->isEnabled());

    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    auto *bar = query->findChild<QWidget *>(QStringLiteral("fraFind"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    auto *txtFind = bar->findChild<QLineEdit *>(QStringLiteral("txtFind"));
    auto *txtReplace = bar->findChild<QLineEdit *>(QStringLiteral("txtReplace"));
    EXPECT_FALSE(txtReplace->isVisible());
    txtFind->selectAll();
    QTest::keyClicks(txtFind, QStringLiteral("id"));
    auto selectionStart = [&] {
        int line = 0, index = 0, toLine = 0, toIndex = 0;
        text->getSelection(&line, &index, &toLine, &toIndex);
        return index;
    };
    const struct
    {
        Qt::KeyboardModifiers mods;
        int start;
    } steps[] = {{Qt::NoModifier, 7}, {Qt::NoModifier, 23}, {Qt::NoModifier, 33}, {Qt::ShiftModifier, 23}};
    for (const auto &s : steps) {
        QTest::keyClick(txtFind, Qt::Key_Return, s.mods);
        EXPECT_EQ(selectionStart(), s.start);
        EXPECT_EQ(query->Editor()->SelectedText(), QStringLiteral("id"));
    }

    text->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(text, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(txtReplace->isVisible());
    txtFind->selectAll();
    QTest::keyClicks(txtFind, QStringLiteral("id"));
    QTest::keyClicks(txtReplace, QStringLiteral("t.id"));
    QTest::mouseClick(bar->findChild<QAbstractButton *>(QStringLiteral("cmdReplaceAll")), Qt::LeftButton);
    EXPECT_EQ(query->Editor()->Text(), QStringLiteral("select t.id from t where t.id = 1 or t.id = 2"));
    window.resize(1100, 700);
    query->parentWidget()->resize(800, 420);
    saveScreenshot(&window, QStringLiteral("query-window-replace"));
}
