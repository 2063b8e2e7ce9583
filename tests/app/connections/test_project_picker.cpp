#include "app/connections/frmVSSNewProject.h"
#include "app/connections/frmVSSProjectBrowser.h"
#include "core/connections/VssConnectionFixture.h"
#include "support/LayoutChecks.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
QTreeWidgetItem *childNamed(QTreeWidgetItem *node, const QString &text)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

QStringList childTexts(QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Runs work while the window's modal loop runs and closes the window afterwards if work left it
// open, so that a failing check cannot hang the test.
void whileShown(QDialog &w, std::function<void()> work)
{
    QTimer::singleShot(0, &w, [&w, work] {
        work();
        if (w.isVisible())
            w.done(QDialog::Rejected);
    });
}

// A store with $/Db/Procs/Old, $/Db/Views and $/Db/Empty, seen through anna's connection.
class ProjectPicker : public VssConnectionFixture
{
protected:
    void SetUp() override
    {
        VssConnectionFixture::SetUp();
        VssDatabase admin = open(QStringLiteral("Admin"), kAdminPassword);
        VssItem db = admin.VSSItem(QStringLiteral("$/Db"));
        db.NewSubproject(QStringLiteral("Procs"), QString()).NewSubproject(QStringLiteral("Old"), QString());
        db.NewSubproject(QStringLiteral("Views"), QString());
        db.NewSubproject(QStringLiteral("Empty"), QString());
    }

    QTreeWidget *tree() { return m_browser.findChild<QTreeWidget *>(QStringLiteral("tvwVSSProjects")); }
    QTreeWidgetItem *root() { return tree()->topLevelItem(0); }
    void click(const char *name) { m_browser.findChild<QAbstractButton *>(QString::fromLatin1(name))->click(); }

    frmVSSProjectBrowser m_browser;
};

} // namespace

TEST_F(ProjectPicker, EmptyFolderShowsFirstLevelWithPlaceholdersAndNeedsASelection)
{
    QString answer = QStringLiteral("unchanged");
    whileShown(m_browser, [&] {
        EXPECT_EQ(m_browser.windowTitle(), QStringLiteral("VSS Project Browser"));
        ASSERT_EQ(tree()->topLevelItemCount(), 1);
        EXPECT_EQ(root()->text(0), QStringLiteral("$"));
        EXPECT_EQ(frmVSSProjectBrowser::keyOf(root()), QStringLiteral("$/"));
        ASSERT_EQ(childTexts(root()), QStringList{QStringLiteral("Db")});
        QTreeWidgetItem *db = root()->child(0);
        EXPECT_EQ(frmVSSProjectBrowser::keyOf(db), QStringLiteral("$/Db/"));
        ASSERT_EQ(db->childCount(), 1);
        EXPECT_EQ(frmVSSProjectBrowser::keyOf(db->child(0)), QStringLiteral("$/Db/_tmp"));
        EXPECT_EQ(db->child(0)->text(0), QString());
        EXPECT_FALSE(db->isExpanded());
        EXPECT_TRUE(tree()->selectedItems().isEmpty());

        click("cmdOK");
        EXPECT_TRUE(m_browser.isVisible());
        EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("No Project selected!"));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Invalid Data"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::Exclamation);
        EXPECT_EQ(m_browser.focusWidget(), tree());
        click("cmdCancel");
    });
    answer = m_browser.GetFolder(QString(), *m_vss);
    EXPECT_EQ(answer, QString());
}

TEST_F(ProjectPicker, CurrentFolderIsExpandedAndSelectedWithOrWithoutFinalSeparator)
{
    for (const QString &current : {QStringLiteral("$/Db/Procs/"), QStringLiteral("$/Db/Procs")}) {
        whileShown(m_browser, [&] {
            QTreeWidgetItem *db = childNamed(root(), QStringLiteral("Db"));
            ASSERT_NE(db, nullptr);
            EXPECT_TRUE(root()->isExpanded());
            EXPECT_TRUE(db->isExpanded());
            EXPECT_EQ(childTexts(db),
                      (QStringList{QStringLiteral("Empty"), QStringLiteral("Procs"), QStringLiteral("Views")}));
            QTreeWidgetItem *procs = childNamed(db, QStringLiteral("Procs"));
            EXPECT_EQ(tree()->selectedItems(), QList<QTreeWidgetItem *>{procs});
            // Procs is loaded: its own child carries a placeholder, Views is still unloaded.
            EXPECT_EQ(childTexts(procs), QStringList{QStringLiteral("Old")});
            EXPECT_EQ(frmVSSProjectBrowser::keyOf(childNamed(db, QStringLiteral("Views"))->child(0)),
                      QStringLiteral("$/Db/Views/_tmp"));
            click("cmdOK");
        });
        EXPECT_EQ(m_browser.GetFolder(current, *m_vss), QStringLiteral("$/Db/Procs/"));
    }
}

TEST_F(ProjectPicker, MissingFolderSelectsDeepestExistingAncestor)
{
    whileShown(m_browser, [&] {
        QTreeWidgetItem *db = childNamed(root(), QStringLiteral("Db"));
        EXPECT_TRUE(db->isExpanded());
        EXPECT_EQ(tree()->selectedItems(), QList<QTreeWidgetItem *>{db});
        click("cmdOK");
    });
    EXPECT_EQ(m_browser.GetFolder(QStringLiteral("$/Db/Gone/Deeper/"), *m_vss), QStringLiteral("$/Db/"));
}

TEST_F(ProjectPicker, ExpandingLoadsOnceAndEmptyProjectEndsWithoutChildren)
{
    whileShown(m_browser, [&] {
        QTreeWidgetItem *db = childNamed(root(), QStringLiteral("Db"));
        db->setExpanded(true);
        EXPECT_EQ(childTexts(db),
                  (QStringList{QStringLiteral("Empty"), QStringLiteral("Procs"), QStringLiteral("Views")}));
        QTreeWidgetItem *empty = childNamed(db, QStringLiteral("Empty"));
        ASSERT_EQ(empty->childCount(), 1);
        empty->setExpanded(true);
        EXPECT_EQ(empty->childCount(), 0);

        // A level already loaded is not asked for again.
        open(QStringLiteral("Admin"), kAdminPassword)
            .VSSItem(QStringLiteral("$/Db/Empty"))
            .NewSubproject(QStringLiteral("Later"), QString());
        empty->setExpanded(false);
        empty->setExpanded(true);
        EXPECT_EQ(empty->childCount(), 0);
        db->setExpanded(false);
        db->setExpanded(true);
        EXPECT_EQ(db->childCount(), 3);
        click("cmdCancel");
    });
    EXPECT_EQ(m_browser.GetFolder(QString(), *m_vss), QString());
}

TEST_F(ProjectPicker, NewSubProjectIsCreatedAndSelected)
{
    QStringList asked;
    m_browser.setNewProjectPrompt([&](QWidget *) {
        asked << QStringLiteral("asked");
        return QStringLiteral("Functions");
    });
    whileShown(m_browser, [&] {
        click("cmdNewProject");
        EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("No Project selected!"));
        EXPECT_TRUE(asked.isEmpty());

        QTreeWidgetItem *db = childNamed(root(), QStringLiteral("Db"));
        tree()->setCurrentItem(db);
        click("cmdNewProject");
        ASSERT_EQ(asked.size(), 1);
        QTreeWidgetItem *made = childNamed(db, QStringLiteral("Functions"));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(db->isExpanded());
        EXPECT_EQ(tree()->selectedItems(), QList<QTreeWidgetItem *>{made});
        EXPECT_EQ(m_ui->maxBusyDepth, 1);

        // The same name again: the store's answer, and the tree stays as it was.
        m_ui->clear();
        tree()->setCurrentItem(db);
        click("cmdNewProject");
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Could not create folder"));
        EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("already exists")));
        EXPECT_EQ(childTexts(db).count(QStringLiteral("Functions")), 1);
        tree()->setCurrentItem(made);
        click("cmdOK");
    });
    EXPECT_EQ(m_browser.GetFolder(QString(), *m_vss), QStringLiteral("$/Db/Functions/"));
    EXPECT_EQ(m_vss->GetProjectSubFolders(QStringLiteral("$/Db")).count(QStringLiteral("Functions")), 1);
}

TEST_F(ProjectPicker, PopupMenuSelectsNodeAndCreatesThroughTheRealPrompt)
{
    whileShown(m_browser, [&] {
        QTreeWidgetItem *db = childNamed(root(), QStringLiteral("Db"));
        QTreeWidgetItem *views = childNamed(db, QStringLiteral("Views"));
        const QPoint pos = tree()->visualItemRect(views).center();
        emit tree()->customContextMenuRequested(pos);
        EXPECT_EQ(tree()->selectedItems(), QList<QTreeWidgetItem *>{views});
        auto *menu = m_browser.findChild<QMenu *>(QStringLiteral("mnuPopup"));
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        menu->hide();

        // Nothing under the pointer: nothing happens.
        emit tree()->customContextMenuRequested(QPoint(5, tree()->viewport()->height() - 2));
        EXPECT_EQ(tree()->selectedItems(), QList<QTreeWidgetItem *>{views});
        EXPECT_FALSE(menu->isVisible());

        // The menu item opens the name prompt; the prompt is driven while it runs.
        QTimer::singleShot(0, [&] {
            auto *prompt = qobject_cast<frmVSSNewProject *>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("txtVSSProject")), QStringLiteral("Y2024"));
            prompt->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        });
        menu->findChild<QAction *>(QStringLiteral("mnuNewProject"))->trigger();
        EXPECT_NE(childNamed(views, QStringLiteral("Y2024")), nullptr);
        click("cmdOK");
    });
    EXPECT_EQ(m_browser.GetFolder(QStringLiteral("$/Db/Views"), *m_vss), QStringLiteral("$/Db/Views/Y2024/"));
}

TEST_F(ProjectPicker, F1OpensTopic10)
{
    whileShown(m_browser, [&] {
        QTest::keyClick(&m_browser, Qt::Key_F1);
        EXPECT_EQ(m_ui->helpTopics, QList<int>{10});
        click("cmdCancel");
    });
    m_browser.GetFolder(QString(), *m_vss);
}

TEST(frmVSSNewProject, BlankNameRefusedTypedNameKeptWhole)
{
    ScopedScriptedUI ui;
    frmVSSNewProject w;
    auto *field = w.findChild<QLineEdit *>(QStringLiteral("txtVSSProject"));
    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("New Project"));
        EXPECT_EQ(w.focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("   "));
        w.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(ui->lastMessage().text, QStringLiteral("No Project Name specified!"));
        EXPECT_EQ(ui->lastMessage().style, Msg::OKOnly);
        field->setText(QStringLiteral("  Spaced  "));
        w.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        if (w.isVisible())
            w.done(QDialog::Rejected);
    });
    EXPECT_EQ(w.NewVSSProjectName(), QStringLiteral("  Spaced  "));

    QTimer::singleShot(0, &w, [&] {
        EXPECT_EQ(field->text(), QString());
        QTest::keyClicks(field, QStringLiteral("Dropped"));
        QTest::keyClick(field, Qt::Key_Escape);
        if (w.isVisible())
            w.done(QDialog::Rejected);
    });
    EXPECT_EQ(w.NewVSSProjectName(), QString());
}

TEST_F(ProjectPicker, ShowsItsTreeAndButtonsUnclipped)
{
    whileShown(m_browser, [&] {
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedWidgets(&m_browser), QStringList());
        saveScreenshot(&m_browser, QStringLiteral("picker"));
        frmVSSNewProject prompt(&m_browser);
        prompt.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedWidgets(&prompt), QStringList());
        saveScreenshot(&prompt, QStringLiteral("picker-new-project"));
        prompt.hide();
        click("cmdCancel");
    });
    m_browser.GetFolder(QStringLiteral("$/Db/Procs/Old"), *m_vss);
}
