#include "app/projects/frmProjectBrowser.h"
#include "support/ProjectEnvironment.h"
#include "support/QtPrinters.h"
#include "support/RecordingMainWindow.h"
#include "support/ScriptedUserInterface.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ProjectBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.database().SetMainWindowFactory([this] { return &m_window; });
        m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    }
    QPushButton *button(const char *name) { return m_browser->findChild<QPushButton *>(QString::fromLatin1(name)); }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < m_browser->projectList()->topLevelItemCount(); ++i)
            names << m_browser->projectList()->topLevelItem(i)->text(0);
        return names;
    }
    void select(int row)
    {
        QTreeWidgetItem *item = m_browser->projectList()->topLevelItem(row);
        m_browser->projectList()->setCurrentItem(item);
        item->setSelected(true);
    }

    ScopedScriptedUI m_ui;
    ProjectEnvironment m_env;
    RecordingMainWindow m_window;
    frmProjectBrowser::Wizard m_wizard;
    std::unique_ptr<frmProjectBrowser> m_browser;
};
} // namespace

TEST_F(ProjectBrowser, EmptyListButtonsDoNothingAndColumnsAreSet)
{
    m_browser->ProjectBrowser();
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_EQ(m_browser->projectList()->headerItem()->text(3), QStringLiteral("VSS Ini File"));
    for (const char *name : {"cmdOpen", "cmdEdit", "cmdRemove"})
        button(name)->click();
    EXPECT_TRUE(m_ui->shown.isEmpty());
    EXPECT_TRUE(m_window.captions.isEmpty());
}

TEST_F(ProjectBrowser, TabGoesDownTheButtonsInTheirOrder)
{
    QStringList order;
    QWidget *w = m_browser->projectList();
    for (int i = 0; i < 7; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty())
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order,
              (QStringList{"lvwProjects", "cmdOpen", "cmdNew", "cmdEdit", "cmdRemove", "Close", "chkMostResent"}));
}

TEST_F(ProjectBrowser, RemoveAsksAndRenumbers)
{
    for (const char *name : {"A", "B", "C"})
        m_env.storeProject(QLatin1String(name));
    m_browser->ProjectBrowser();
    EXPECT_EQ(listed(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(m_browser->projectList()->topLevelItem(0)->text(1), QStringLiteral("(localdb)"));

    button("cmdRemove")->click(); // nothing selected
    EXPECT_TRUE(m_ui->messages().isEmpty());
    select(1);
    m_ui->answerMsgBox(Msg::No);
    button("cmdRemove")->click();
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Are you sure you want to the project 'B'?"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Remove Project"));

    m_ui->answerMsgBox(Msg::Yes);
    button("cmdRemove")->click();
    EXPECT_EQ(listed(), (QStringList{"A", "C"}));
    EXPECT_EQ(m_env.database().FindProjectByID(2)->Name(), QStringLiteral("C"));
}

TEST_F(ProjectBrowser, StartUpBoxStoresTheSettingAtOnce)
{
    m_browser->ProjectBrowser();
    auto *box = m_browser->findChild<QCheckBox *>(QStringLiteral("chkMostResent"));
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(m_env.database().OpenMostRecent());
    m_browser->close();
    EXPECT_TRUE(m_env.database().OpenMostRecent());
}

TEST_F(ProjectBrowser, OpenConnectsAndOpensTheProject)
{
    m_env.storeProject(QStringLiteral("Old"));
    m_env.storeProject(QStringLiteral("Sales"));
    m_browser->ProjectBrowser();
    select(1);
    button("cmdOpen")->click();
    EXPECT_EQ(m_window.captions, QStringList{QStringLiteral("Sales - KOVRA")});
    EXPECT_FALSE(m_browser->isVisible());
    EXPECT_EQ(m_env.database().GetMostRecentProject(), (QStringList{"", "Sales", "Old"}));
    EXPECT_TRUE(m_env.database().Project()->SQL()->ConnectionOpen());
    EXPECT_TRUE(m_env.database().Project()->VSS()->ConnectionOpen());
}

TEST_F(ProjectBrowser, FailedConnectionKeepsTheBrowserOpen)
{
    m_env.storeProject(QStringLiteral("Broken"), QStringLiteral("(localdb)\\missing"));
    m_browser->ProjectBrowser();
    select(0);
    button("cmdOpen")->click();
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Connection Error"));
    EXPECT_TRUE(m_window.captions.isEmpty());
}

TEST_F(ProjectBrowser, OpenRecentProjectByExactNameOnly)
{
    m_env.storeProject(QStringLiteral("Sales"));
    EXPECT_FALSE(m_browser->OpenRecentProject(-1, QStringLiteral("sales")));
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Project could not be found in the project list!"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Unable to open project"));
    EXPECT_TRUE(m_browser->isVisible()) << "the browser is shown when the project cannot be opened";
    m_browser->close();

    EXPECT_TRUE(m_browser->OpenRecentProject(-1, QStringLiteral("Sales")));
    EXPECT_EQ(m_window.captions.last(), QStringLiteral("Sales - KOVRA"));
    EXPECT_FALSE(m_browser->isVisible());
}

TEST_F(ProjectBrowser, ChoosingTheOpenProjectUnchangedGivesNothing)
{
    m_env.storeProject(QStringLiteral("Sales"));
    const auto current = m_env.database().FindProjectByID(1);
    auto chooseFirst = [this] {
        QTimer::singleShot(0, m_browser.get(), [this] {
            select(0);
            button("cmdOpen")->click();
        });
    };
    chooseFirst();
    EXPECT_EQ(m_browser->OpenProjectBrowser(current), nullptr);

    current->VSS()->SetPassword(QStringLiteral("typed at the prompt"));
    chooseFirst();
    const auto chosen = m_browser->OpenProjectBrowser(current);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name(), QStringLiteral("Sales"));
    EXPECT_FALSE(chosen->SQL()->ConnectionOpen()) << "choosing does not connect";
}

TEST_F(ProjectBrowser, NewAndChangeSaveWhatTheWizardHandsBack)
{
    m_browser.reset();
    m_wizard.newProject = [this](KOVRADatabase &) { return m_env.makeProject(QStringLiteral("Fresh")); };
    m_wizard.editProject = [](KOVRADatabase &, const std::shared_ptr<KOVRAProject> &p) {
        p->SQL()->SetDatabase(QStringLiteral("Changed"));
        return p;
    };
    m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    m_browser->ProjectBrowser();
    button("cmdNew")->click();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Fresh")});
    select(0);
    button("cmdEdit")->click();
    EXPECT_EQ(m_browser->projectList()->topLevelItem(0)->text(2), QStringLiteral("Changed"));
    EXPECT_EQ(m_env.database().FindProjectByID(1)->SQL()->Database(), QStringLiteral("Changed"));
}

namespace {
// A main window that cannot load its tree: opening a project fails after the list was renumbered.
class FailingMainWindow : public RecordingMainWindow
{
public:
    void InitDBT(qint32) override
    {
        throw KovraError(KovraError::kGeneric, QStringLiteral("test"), QStringLiteral("The tree cannot be loaded."));
    }
};
} // namespace

TEST_F(ProjectBrowser, AnOpenThatFailsAfterRenumberingLeavesNoStaleNumberToSaveUnder)
{
    FailingMainWindow failing;
    m_env.database().SetMainWindowFactory([&failing] { return &failing; });
    m_browser.reset();
    m_wizard.editProject = [](KOVRADatabase &, const std::shared_ptr<KOVRAProject> &p) {
        p->SQL()->SetDatabase(QStringLiteral("Changed"));
        return p;
    };
    m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    for (const char *name : {"A", "B", "C"})
        m_env.storeProject(QLatin1String(name));
    m_browser->ProjectBrowser();
    select(2);
    button("cmdOpen")->click();
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("The tree cannot be loaded.")));
    EXPECT_TRUE(m_browser->isVisible());

    // The list shown matches the store again; changing A changes A and no other project.
    select(listed().indexOf(QStringLiteral("A")));
    button("cmdEdit")->click();
    QStringList stored;
    for (qint32 n = 1; n <= 3; ++n)
        stored << m_env.database().FindProjectByID(n)->Name() + QLatin1Char('/') +
                      m_env.database().FindProjectByID(n)->SQL()->Database();
    EXPECT_EQ(stored.size(), 3);
    EXPECT_TRUE(stored.contains(QStringLiteral("A/Changed"))) << stored.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(stored.filter(QRegularExpression(QStringLiteral("^C/"))).size(), 1)
        << stored.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ProjectBrowser, AnOpenByNameThatFailsReportsTheErrorAndShowsTheBrowser)
{
    // The main window has closed for the switch: without the browser no window would be left.
    FailingMainWindow failing;
    m_env.database().SetMainWindowFactory([&failing] { return &failing; });
    m_env.storeProject(QStringLiteral("A"));
    m_env.storeProject(QStringLiteral("B"));
    bool opened = true;
    EXPECT_NO_THROW(opened = m_browser->OpenRecentProject(-1, QStringLiteral("B")));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("The tree cannot be loaded.")));
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_EQ(listed(), (QStringList{"B", "A"})) << "the list shown is the one stored after the attempt";
}
