#include "app/editors/SQLTextEditor.h"
#include "app/options/frmOptions.h"
#include "support/ProjectEnvironment.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class OptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto p = m_env.database().FindProjectByID(m_env.storeProject(QStringLiteral("Sales")));
        ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
        m_env.database().SetProject(p);
        m_hooks.showMainStatusBar = [this](bool visible) { m_statusBarShown.append(visible); };
        m_hooks.refreshForms = [this] { ++m_refreshes; };
    }

    // Opens the dialog modally and runs the steps while it is open; the steps close it. Returns
    // whether the dialog closed.
    bool run(const std::function<void(frmOptions &)> &steps)
    {
        frmOptions dialog(m_env.database(), m_hooks);
        bool ran = false;
        QTimer::singleShot(0, &dialog, [&] {
            steps(dialog);
            ran = true;
            if (dialog.isVisible()) // a step left it open: end the test's loop
                QTimer::singleShot(0, &dialog, [&] {
                    m_leftOpen = true;
                    dialog.QDialog::done(0);
                });
        });
        dialog.ShowOptions();
        return ran && !m_leftOpen;
    }

    template <typename T> static T *find(frmOptions &d, const char *name)
    {
        T *w = d.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static bool checked(frmOptions &d, const char *name) { return find<QAbstractButton>(d, name)->isChecked(); }
    static void click(frmOptions &d, const char *name) { find<QAbstractButton>(d, name)->click(); }

    ScopedScriptedUI m_ui;
    ProjectEnvironment m_env;
    frmOptions::Hooks m_hooks;
    QList<bool> m_statusBarShown;
    int m_refreshes = 0;
    bool m_leftOpen = false;
};

} // namespace

TEST_F(OptionsTest, OpensWithTheDefaultsAndClosesWithoutAskingOrWriting)
{
    m_env.database().SetSaveChangesEditDefault(3); // names no button
    ASSERT_TRUE(run([](frmOptions &d) {
        auto *pages = find<QStackedWidget>(d, "fraOptions");
        EXPECT_EQ(pages->currentWidget()->property("tag").toString(), QStringLiteral("GENERAL"));
        EXPECT_TRUE(checked(d, "chkShowProjectBrowser"));
        EXPECT_TRUE(checked(d, "chkMainToolbar"));
        EXPECT_TRUE(checked(d, "chkShowComment"));
        for (const char *name : {"chkShowInName", "chkShowInProperty", "chkShowDescription", "chkPromptDescription",
                                 "chkShowPermissionOnNew", "chkUseDefaultNew", "chkUseDefaultEdit"})
            EXPECT_FALSE(checked(d, name)) << name;
        EXPECT_EQ(find<QButtonGroup>(d, "optNew")->checkedId(), -1);
        EXPECT_EQ(find<QButtonGroup>(d, "optEdit")->checkedId(), -1);
        EXPECT_EQ(find<QButtonGroup>(d, "optPermission")->checkedId(), 0);
        EXPECT_EQ(find<QButtonGroup>(d, "optDBTPermission")->checkedId(), 0);
        EXPECT_EQ(find<QButtonGroup>(d, "optEditorPermission")->checkedId(), 0);
        EXPECT_FALSE(find<QPushButton>(d, "cmdApply")->isEnabled());
        EXPECT_FALSE(find<QCheckBox>(d, "chkShowDescription")->isVisibleTo(&d));
        EXPECT_EQ(find<QComboBox>(d, "cboDefaultText")->currentText(), QStringLiteral("Stored Procedures"));
        EXPECT_EQ(d.HelpContext(), 24) << "no category selected";
        EXPECT_EQ(d.DragText(0), QStringLiteral("<DATE>"));
        EXPECT_EQ(d.DragText(-1), QString());
        click(d, "cmdCancel");
    }));
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_EQ(m_env.database().SaveChangesEditDefault(), 3);
    EXPECT_TRUE(m_statusBarShown.isEmpty());
    QFile registry(QDir(m_env.workFolder()).filePath(QStringLiteral("../registry.json")));
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(registry.readAll()).contains(QStringLiteral("\"ShowCommentPrompt\"")));
}

TEST_F(OptionsTest, OkWithoutChangeWritesEverySettingAndEveryDefaultText)
{
    m_env.database().SetSaveChangesEditDefault(3);
    m_env.database().SetSaveChangesNewDefault(2);
    m_env.database().SetSaveChangesEditDefault(4);
    ASSERT_TRUE(run([](frmOptions &d) {
        EXPECT_EQ(find<QButtonGroup>(d, "optNew")->checkedId(), 1);
        EXPECT_EQ(find<QButtonGroup>(d, "optEdit")->checkedId(), 3) << "4 is Keep Checked Out";
        click(d, "cmdOK");
    }));
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_EQ(m_statusBarShown, QList<bool>{true});
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_EQ(m_env.database().SaveChangesNewDefault(), 2);
    EXPECT_EQ(m_env.database().SaveChangesEditDefault(), 4);
    // Every kind's default text exists afterwards, empty where none was given.
    for (const auto &kind : m_env.database().AvailableEditableObjects(false))
        EXPECT_EQ(m_env.database().GetDefaultText(kind->Tag()), QString()) << kind->Tag().toStdString();

    // Every setting of the dialog is stored now, changed or not.
    QFile registry(QDir(m_env.workFolder()).filePath(QStringLiteral("../registry.json")));
    ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(registry.readAll());
    for (const char *name :
         {"ProjectToOpen", "ShowMainStatusBar", "ShowDescriptionPrompt", "ShowDescriptionInDBT", "ItemOwnerName",
          "ItemPropOwnerName", "ShowSaveChangesPromptNew", "ShowSaveChangesPromptEdit", "ShowSaveChangesPermission",
          "SaveChangesEditDefault", "SaveChangesNewDefault", "ShowPermissionsOnNewObjectCreate", "ShowCommentPrompt",
          "ShowPermissionsInDBT", "ShowPermissionsInEditor"})
        EXPECT_TRUE(stored.contains(QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"'))) << name;

    // A stored default that names no button is written back as 0.
    m_env.database().SetSaveChangesEditDefault(3);
    ASSERT_TRUE(run([](frmOptions &d) { click(d, "cmdOK"); }));
    EXPECT_EQ(m_env.database().SaveChangesEditDefault(), 0);
}

TEST_F(OptionsTest, CancelAfterAChangeAsksAndAnswersDecide)
{
    // Cancel at the question keeps the dialog open and dirty; No then closes without writing.
    m_ui->answerMsgBox(Msg::Cancel);
    m_ui->answerMsgBox(Msg::No);
    ASSERT_TRUE(run([this](frmOptions &d) {
        click(d, "chkShowInName");
        EXPECT_TRUE(find<QPushButton>(d, "cmdApply")->isEnabled());
        click(d, "cmdCancel");
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.IsDirty());
        ASSERT_EQ(m_ui->messages().size(), 1);
        EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Would you like to save the changes made?"));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Save changes made?"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::YesNoCancel | Msg::Question);
        click(d, "cmdCancel");
    }));
    EXPECT_EQ(m_ui->messages().size(), 2);
    EXPECT_FALSE(m_env.database().ShowOwnerNameInName());

    // Yes saves, also the default text typed for one kind and left for another.
    m_ui->clear();
    m_ui->answerMsgBox(Msg::Yes);
    ASSERT_TRUE(run([](frmOptions &d) {
        click(d, "optEdit_2"); // Undo Check Out
        auto *editor = find<SQLTextEditor>(d, "txtDefaultText");
        editor->SetText(QStringLiteral("CREATE PROCEDURE <DATE>"));
        find<QComboBox>(d, "cboDefaultText")->setCurrentIndex(1);
        EXPECT_EQ(editor->Text(), QString());
        d.reject();
    }));
    EXPECT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_env.database().SaveChangesEditDefault(), 5);
    EXPECT_EQ(m_env.database().GetDefaultText(QStringLiteral("StoredProcedures")),
              QStringLiteral("CREATE PROCEDURE <DATE>"));
}

TEST_F(OptionsTest, ApplyThenCancelAsksNothingAndKeepsWhatApplyStored)
{
    ASSERT_TRUE(run([](frmOptions &d) {
        click(d, "chkMainToolbar");
        click(d, "cmdApply");
        EXPECT_FALSE(find<QPushButton>(d, "cmdApply")->isEnabled());
        click(d, "cmdCancel");
    }));
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_FALSE(m_env.database().ShowMainStatusBar());
    EXPECT_EQ(m_statusBarShown, QList<bool>{false});
}

TEST_F(OptionsTest, CategoriesShowTheirPagesAndHelpTopics)
{
    ASSERT_TRUE(run([](frmOptions &d) {
        auto *tree = find<QTreeView>(d, "tvwCaterogies");
        auto *model = static_cast<QStandardItemModel *>(tree->model());
        const QModelIndex editor = model->index(3, 0);
        const QModelIndex changesMade = model->index(0, 0, editor);
        const QModelIndex newObjects = model->index(0, 0, changesMade);
        tree->setCurrentIndex(changesMade);
        auto *pages = find<QStackedWidget>(d, "fraOptions");
        EXPECT_EQ(pages->currentWidget()->property("tag").toString(), QStringLiteral("EDITOR:CHANGESMADE:NEW"));
        EXPECT_EQ(d.HelpContext(), 29);
        tree->setCurrentIndex(newObjects);
        EXPECT_EQ(d.HelpContext(), 30);
        d.ShowFrame(QStringLiteral("NO SUCH PAGE"));
        EXPECT_EQ(pages->currentWidget()->property("tag").toString(), QString());
        d.reject();
    }));
}

TEST_F(OptionsTest, TheDialogSeesKeysFirstHelpOnReleaseAndEditingKeysForTheDefaultText)
{
    ASSERT_TRUE(run([this](frmOptions &d) {
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        auto *tree = find<QTreeView>(d, "tvwCaterogies");
        tree->setCurrentIndex(tree->model()->index(4, 0)); // Permissions
        tree->setFocus();
        QTest::keyPress(tree, Qt::Key_F1);
        EXPECT_TRUE(m_ui->helpTopics.isEmpty());
        QTest::keyRelease(tree, Qt::Key_F1);
        EXPECT_EQ(m_ui->helpTopics, QList<int>{33});

        // Paste with the focus in the tree goes to the default text, once.
        auto *editor = find<SQLTextEditor>(d, "txtDefaultText");
        ASSERT_EQ(editor->Text(), QString());
        QApplication::clipboard()->setText(QStringLiteral("<DATE>"));
        ASSERT_EQ(QApplication::focusWidget(), tree);
        QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editor->Text(), QStringLiteral("<DATE>"));
        d.reject();
    }));
}
