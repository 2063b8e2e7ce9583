#include "MainWindowFixture.h"
#include "WindowCatalogue.h"
#include "app/common/KOVRAIconRegistry.h"
#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "platform/localdb/LocalDb.h"

#include <QAction>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QWizard>
#include <gtest/gtest.h>

#include <functional>

// Every command carries a picture, and one command carries the same picture in every window: a
// user who has learnt the Close button's picture in one dialog finds it again in the next.
namespace {
// The buttons whose text is itself a symbol ("..." to browse, "<" and ">" to step): a picture
// beside it would only repeat it.
bool textIsSymbol(const QPushButton *b)
{
    const QString text = b->text().remove(QLatin1Char('&')).trimmed();
    return text == QLatin1String("...") || text == QLatin1String("<") || text == QLatin1String(">") ||
           text == QLatin1String("<<") || text == QLatin1String(">>");
}

// A wizard's own Help, Commit and standard Back/Next/Finish buttons, hidden because the window
// brings its own step buttons, are no commands of the window.
bool isUnusedWizardButton(const QPushButton *b, const QWidget *window)
{
    const auto *wizard = qobject_cast<const QWizard *>(window);
    if (!wizard || b->isVisible())
        return false;
    for (const QWizard::WizardButton which : {QWizard::HelpButton, QWizard::CommitButton, QWizard::BackButton,
                                              QWizard::NextButton, QWizard::FinishButton})
        if (wizard->button(which) == b)
            return true;
    return false;
}

QString commandOf(const QPushButton *b)
{
    return b->text().remove(QLatin1Char('&')).trimmed();
}

QImage picture(const QIcon &icon)
{
    return icon.pixmap(16).toImage();
}

// The actions of menu and of its submenus, separators left out.
void collectActions(QMenu *menu, QList<QAction *> &into)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        into.append(action);
        if (action->menu())
            collectActions(action->menu(), into);
    }
}
} // namespace

TEST_F(WindowCatalogue, EveryCommandButtonCarriesAPictureAndOneCommandTheSamePictureEverywhere)
{
    QMap<QString, QImage> pictureOf;
    QMap<QString, QString> firstSeenIn;
    for (const Window &entry : windows())
        withWindow(entry, [&](QWidget *w) {
            for (QPushButton *b : w->findChildren<QPushButton *>()) {
                if (textIsSymbol(b) || isUnusedWizardButton(b, w))
                    continue;
                const QString where = QStringLiteral("%1: %2 \"%3\"").arg(QLatin1String(entry.name), b->objectName(), b->text());
                EXPECT_FALSE(b->icon().isNull()) << where.toStdString();
                if (b->icon().isNull())
                    continue;
                const QString command = commandOf(b);
                if (!pictureOf.contains(command)) {
                    pictureOf.insert(command, picture(b->icon()));
                    firstSeenIn.insert(command, QLatin1String(entry.name));
                } else {
                    EXPECT_EQ(picture(b->icon()), pictureOf.value(command))
                        << where.toStdString() << " differs from the one in " << firstSeenIn.value(command).toStdString();
                }
            }
            // The windows' own toolbars, too.
            for (QToolBar *bar : w->findChildren<QToolBar *>())
                for (QAction *action : bar->actions())
                    if (!action->isSeparator() && !action->text().isEmpty())
                        EXPECT_FALSE(action->icon().isNull())
                            << entry.name << ": toolbar action " << action->text().toStdString();
        });
    EXPECT_FALSE(pictureOf.isEmpty());
}

// Every item of the main window's menus and toolbars shows a picture of its own, not the program's
// generic one that stands in for an unknown key. The menu bar's own titles are no commands.
TEST(MainWindowCommandIcons, EveryMenuAndToolbarItemShowsItsOwnPicture)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    window.show();
    QList<QAction *> actions;
    for (QAction *title : window.menuBar()->actions())
        if (title->menu())
            collectActions(title->menu(), actions);
    const int menuItems = actions.size();
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        for (QAction *action : bar->actions())
            if (!action->isSeparator()) {
                actions.append(action);
                if (action->menu())
                    collectActions(action->menu(), actions);
            }
    ASSERT_GT(menuItems, 30);
    ASSERT_GT(actions.size(), menuItems);
    const QImage generic = picture(KOVRAIconRegistry().Icon(QStringLiteral("APP")));
    for (QAction *action : actions) {
        const std::string where = (action->objectName() + QStringLiteral(" \"") + action->text() + QLatin1Char('"')).toStdString();
        EXPECT_FALSE(action->icon().isNull()) << where;
        EXPECT_NE(picture(action->icon()), generic) << where;
    }
}

// Every node of the database tree, down to a table's columns and an object's permissions, shows a
// picture of its own.
TEST(MainWindowCommandIcons, EveryTreeNodeShowsItsOwnPicture)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    localdb::ConnectOptions options;
    options.database = QStringLiteral("Sales");
    options.trusted = true;
    const auto session = localdb::Session::open(options);
    for (const char *batch : {"CREATE TABLE dbo.Orders (id int NOT NULL, note nvarchar(40))",
                              "CREATE PROCEDURE dbo.ListOrders AS SELECT 1", "CREATE VIEW dbo.OpenOrders AS SELECT 1 AS one",
                              "CREATE TRIGGER dbo.trOrders ON dbo.Orders FOR INSERT AS SELECT 1"})
        session->execute(QString::fromLatin1(batch));
    mdiMain window{mdiMain::ProjectBrowserHooks{}};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    window.show();
    DatabaseTree &tree = *window.tree();
    QAbstractItemModel &model = *tree.model();
    const QImage generic = picture(KOVRAIconRegistry().Icon(QStringLiteral("APP")));
    int seen = 0;
    std::function<void(const QModelIndex &, int)> visit = [&](const QModelIndex &parent, int depth) {
        if (parent.isValid() && depth < 4) {
            tree.view()->expand(parent);
            ASSERT_TRUE(QTest::qWaitFor([&tree] { return !tree.isRunningJobs(); }, 10000));
        }
        for (int i = 0; i < model.rowCount(parent); ++i) {
            const QModelIndex node = model.index(i, 0, parent);
            const QIcon icon = node.data(Qt::DecorationRole).value<QIcon>();
            const std::string where = node.data(Qt::DisplayRole).toString().toStdString();
            EXPECT_FALSE(icon.isNull()) << where;
            EXPECT_NE(picture(icon), generic) << where;
            ++seen;
            if (depth < 4)
                visit(node, depth + 1);
        }
    };
    visit(QModelIndex(), 0);
    EXPECT_GT(seen, 10);
}
