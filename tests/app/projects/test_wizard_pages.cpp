#include "WizardFixture.h"

#include "core/connections/KOVRAVSS.h"
#include "support/LayoutChecks.h"

#include <QPushButton>
#include <QToolButton>

using ProjectWizard = WizardFixture;

TEST_F(ProjectWizard, NewProjectOpensOnFirstPageAndClosesWithoutQuestion)
{
    whileShown([&] {
        EXPECT_EQ(m_wizard->windowTitle(), QStringLiteral("Project Wizard - New Project"));
        EXPECT_EQ(page(), 1);
        EXPECT_EQ(find<QGroupBox>("fraStep1")->title(), QStringLiteral("Project Details ..."));
        EXPECT_FALSE(find<QPushButton>("cmdBack")->isEnabled());
        EXPECT_TRUE(find<QPushButton>("cmdNext")->isDefault());
        EXPECT_TRUE(find<QPushButton>("cmdFinished")->isEnabled());
        EXPECT_TRUE(edit("txtSQLPassword")->echoMode() == QLineEdit::Password);
        EXPECT_TRUE(edit("txtVSSPassword")->echoMode() == QLineEdit::Password);
        EXPECT_FALSE(find<QComboBox>("cboSQLServer")->isVisibleTo(m_wizard.get()));
        click("cmdCancel");
        EXPECT_FALSE(m_wizard->isVisible());
    });
    EXPECT_EQ(m_wizard->newProject(), nullptr);
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(ProjectWizard, FirstPageValidation)
{
    auto stored = std::make_shared<KOVRAProject>();
    stored->SetName(QStringLiteral("Stored One"));
    stored->SetSequence(-1);
    m_db->SaveProject(*stored);

    whileShown([&] {
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No Project Name specified!"));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Invalid Data"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::OKOnly | Msg::Exclamation);
        EXPECT_EQ(focused(), edit("txtProjectName"));

        type("txtProjectName", QStringLiteral("   "));
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No Project Name specified!"));

        type("txtProjectName", QStringLiteral("STORED one"));
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("The specified Project Name already exists!"));
        EXPECT_EQ(focused(), edit("txtProjectName"));

        type("txtProjectName", QStringLiteral("Fresh"));
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No Working Folder specified!"));
        EXPECT_EQ(focused(), edit("txtWorkingFolder"));

        type("txtWorkingFolder", m_ini); // a file, not a folder
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("The specified Working Folder does not exist!"));
        EXPECT_EQ(focused(), edit("txtWorkingFolder"));
        EXPECT_EQ(page(), 1);

        m_ui->clear();
        type("txtWorkingFolder", m_work);
        click("cmdNext");
        EXPECT_TRUE(m_ui->messages().isEmpty());
        EXPECT_EQ(page(), 2);
        EXPECT_EQ(focused(), edit("txtSQLServer"));
        EXPECT_TRUE(find<QPushButton>("cmdBack")->isEnabled());
    });
    EXPECT_EQ(m_wizard->newProject(), nullptr);
}

TEST_F(ProjectWizard, SecondPageValidationFillsTheDatabaseList)
{
    whileShown([&] {
        fillPage1();
        click("cmdNext");
        ASSERT_EQ(page(), 2);
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No SQL Server specified!"));
        EXPECT_EQ(focused(), edit("txtSQLServer"));

        type("txtSQLServer", kServer);
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No Username specified!"));
        EXPECT_EQ(focused(), edit("txtSQLUsername"));

        // Windows authentication needs no user name.
        m_ui->clear();
        box("chkUseWindowsAuth")->click();
        EXPECT_FALSE(edit("txtSQLUsername")->isEnabled());
        EXPECT_FALSE(find<QLabel>("lblSQLUserName")->isEnabled());
        EXPECT_FALSE(box("chkSQLStorePassword")->isVisibleTo(m_wizard.get()));
        databaseField()->setEditText(QStringLiteral("typed"));
        click("cmdNext");
        EXPECT_TRUE(m_ui->messages().isEmpty());
        EXPECT_EQ(page(), 3);
        EXPECT_EQ(focused(), databaseField());
        EXPECT_GE(databaseField()->findText(QStringLiteral("Sales")), 0);
        EXPECT_GE(databaseField()->findText(QStringLiteral("master")), 0);
        EXPECT_EQ(databaseField()->currentText(), QStringLiteral("typed"));
        EXPECT_FALSE(label("lblSQLServerError")->isVisible());
        EXPECT_FALSE(label("imgSqlServerError")->isVisible());
    });
    m_wizard->newProject();
}

TEST_F(ProjectWizard, NavigationButtonsAndEnterOnLastPagePressesFinished)
{
    std::shared_ptr<KOVRAProject> made;
    whileShown([&] {
        fillAll();
        for (int i = 1; i < 5; ++i)
            click("cmdNext");
        ASSERT_EQ(page(), 5);
        EXPECT_EQ(focused(), edit("txtVSSProject"));
        EXPECT_FALSE(find<QPushButton>("cmdNext")->isEnabled());
        EXPECT_TRUE(find<QPushButton>("cmdFinished")->isDefault());
        click("cmdBack");
        EXPECT_EQ(page(), 4);
        EXPECT_EQ(focused(), edit("txtVSSIniFile"));
        EXPECT_TRUE(find<QPushButton>("cmdNext")->isDefault());
        click("cmdNext");
        ASSERT_EQ(page(), 5);
        QTest::keyClick(edit("txtVSSProject"), Qt::Key_Return);
        settle();
        EXPECT_FALSE(m_wizard->isVisible());
    });
    made = m_wizard->newProject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(ProjectWizard, EditingFillsFieldsAndAsksOnlyAfterAChange)
{
    auto prj = std::make_shared<KOVRAProject>();
    prj->SetName(QStringLiteral("Edited"));
    prj->SetSequence(3);
    prj->SQL()->SetServer(kServer);
    prj->SQL()->SetUseWinNTAuth(true);
    prj->SQL()->SetDatabase(QStringLiteral("Sales"));
    prj->VSS()->SetIniFile(m_ini);
    prj->VSS()->SetUserName(QStringLiteral("anna"));
    prj->VSS()->SetProject(QStringLiteral("$/Sales"));
    prj->VSS()->SetStorePassword(true);
    prj->VSS()->SetGeneralWorkingFolder(m_work);

    whileShown([&] {
        EXPECT_EQ(m_wizard->windowTitle(), QStringLiteral("Project Wizard - Project Details"));
        EXPECT_EQ(edit("txtProjectName")->text(), QStringLiteral("Edited"));
        EXPECT_EQ(edit("txtWorkingFolder")->text(), m_work + QLatin1Char('/'));
        EXPECT_TRUE(box("chkUseWindowsAuth")->isChecked());
        EXPECT_EQ(edit("txtSQLUsername")->text(), QStringLiteral("(Windows authentication)"));
        EXPECT_EQ(databaseField()->currentText(), QStringLiteral("Sales"));
        EXPECT_TRUE(box("chkVSSStorePassword")->isChecked());
        EXPECT_EQ(edit("txtVSSProject")->text(), QStringLiteral("$/Sales"));
        click("cmdCancel");
        EXPECT_FALSE(m_wizard->isVisible());
    });
    EXPECT_EQ(m_wizard->EditProject(prj), nullptr);
    EXPECT_TRUE(m_ui->messages().isEmpty());

    whileShown([&] {
        click("cmdNext");
        EXPECT_EQ(page(), 2);
        type("txtProjectName", QStringLiteral("Renamed"));
        m_ui->answerMsgBox(Msg::No);
        QTest::keyClick(m_wizard.get(), Qt::Key_Escape);
        EXPECT_TRUE(m_wizard->isVisible());
        EXPECT_EQ(m_ui->lastMessage().text,
                  QStringLiteral("Are you sure you want to exit without saving the changes made?"));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Discard Changes?"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::YesNo | Msg::Question);
        m_ui->answerMsgBox(Msg::Yes);
        click("cmdCancel");
        EXPECT_FALSE(m_wizard->isVisible());
    });
    EXPECT_EQ(m_wizard->EditProject(prj), nullptr);
    EXPECT_EQ(prj->Name(), QStringLiteral("Edited"));
    EXPECT_EQ(prj->Sequence(), 3);
}

TEST_F(ProjectWizard, ClearingWindowsAuthenticationEmptiesItsUserName)
{
    auto prj = std::make_shared<KOVRAProject>();
    prj->SetName(QStringLiteral("Trusted"));
    prj->VSS()->SetGeneralWorkingFolder(m_work);
    prj->SQL()->SetServer(kServer);
    prj->SQL()->SetUseWinNTAuth(true);
    whileShown([&] {
        click("cmdNext");
        ASSERT_EQ(page(), 2);
        box("chkUseWindowsAuth")->click();
        EXPECT_EQ(edit("txtSQLUsername")->text(), QString());
        EXPECT_TRUE(edit("txtSQLUsername")->isEnabled());
        EXPECT_FALSE(box("chkSQLStorePassword")->isHidden());
        EXPECT_EQ(focused(), edit("txtSQLUsername"));
    });
    m_wizard->EditProject(prj);
}

TEST_F(ProjectWizard, FileButtonsUseTheirDialogs)
{
    QStringList calls;
    m_wizard->setFolderDialog([&](QWidget *, const QString &caption, const QString &start) {
        calls << caption << start;
        return m_work; // no final "/"
    });
    m_wizard->setOpenFileDialog([&](QWidget *, const QString &caption, const QString &start, const QString &filter) {
        calls << caption << start << filter;
        return calls.size() > 5 ? QString() : m_ini; // the second call is cancelled
    });
    whileShown([&] {
        type("txtWorkingFolder", QStringLiteral("/somewhere"));
        click("cmdWFBrowse");
        EXPECT_EQ(edit("txtWorkingFolder")->text(), m_work + QLatin1Char('/'));
        EXPECT_EQ(focused(), edit("txtWorkingFolder"));
        EXPECT_EQ(calls.mid(0, 2),
                  (QStringList{QStringLiteral("Select the Working Folder (the filename will be ignored)"),
                               QStringLiteral("/somewhere")}));

        click("cmdBack"); // nothing to go back to
        fillPage1();
        click("cmdNext");
        fillPage2();
        click("cmdNext");
        fillPage3();
        click("cmdNext");
        ASSERT_EQ(page(), 4);
        click("cmdVSSIniFile");
        EXPECT_EQ(edit("txtVSSIniFile")->text(), m_ini);
        EXPECT_EQ(focused(), edit("txtVSSUserName"));
        EXPECT_EQ(calls.mid(2, 3),
                  (QStringList{QStringLiteral("Select the Microsoft Visual SourceSafe Database File (srcsafe.ini)"),
                               QStringLiteral("srcsafe.ini"),
                               QStringLiteral("Microsoft Visual SourceSafe Database Files (srcsafe.ini)")}));
        click("cmdVSSIniFile"); // cancelled: the field keeps its text
        EXPECT_EQ(calls.at(6), m_ini);
        EXPECT_EQ(edit("txtVSSIniFile")->text(), m_ini);
    });
    m_wizard->newProject();
}

TEST_F(ProjectWizard, ServerListReplacesTheTextField)
{
    whileShown([&] {
        fillPage1();
        click("cmdNext");
        ASSERT_TRUE(find<QToolButton>("cmdSQLServer")->isVisible());
        type("txtSQLServer", QStringLiteral("typed"));
        click("cmdSQLServer");
        auto *list = find<QComboBox>("cboSQLServer");
        EXPECT_TRUE(list->isVisible());
        EXPECT_FALSE(edit("txtSQLServer")->isVisible());
        EXPECT_EQ(focused(), list);
        EXPECT_GE(list->findText(kServer), 0);
        EXPECT_EQ(list->currentText(), QStringLiteral("typed"));
        list->setCurrentIndex(list->findText(kServer));
        EXPECT_EQ(edit("txtSQLServer")->text(), kServer);

        // Back on this page the list is the first field; an empty list text is reported there.
        list->setEditText(QString());
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No SQL Server specified!"));
        EXPECT_EQ(focused(), list);
        list->setEditText(kServer);
        box("chkUseWindowsAuth")->click();
        click("cmdNext");
        click("cmdBack");
        EXPECT_EQ(focused(), list);
    });
    m_wizard->newProject();
}

TEST_F(ProjectWizard, F1OpensTopic22)
{
    whileShown([&] {
        QTest::keyClick(m_wizard.get(), Qt::Key_F1);
        EXPECT_EQ(m_ui->helpTopics, QList<int>{22});
    });
    m_wizard->newProject();
}

TEST_F(ProjectWizard, ProjectButtonOpensThePickerOnAStoreConnection)
{
    QString pickerCurrent;
    bool pickerConnected = false;
    m_wizard->setProjectPicker([&](QWidget *, const QString &current, KOVRAVSS &connection) {
        pickerCurrent = current;
        pickerConnected = connection.ConnectionOpen() && connection.Project() == QStringLiteral("$/");
        return QStringLiteral("$/Sales/");
    });
    whileShown([&] {
        fillAll();
        type("txtVSSProject", QStringLiteral("$/Old"));
        for (int i = 1; i < 5; ++i)
            click("cmdNext");
        ASSERT_EQ(page(), 5);
        edit("txtVSSPassword")->setText(QStringLiteral("wrong"));
        click("cmdVSSProject");
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Cannot connect to Visual SourceSafe Database"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::Exclamation);
        EXPECT_FALSE(m_ui->lastMessage().text.isEmpty());
        EXPECT_FALSE(pickerConnected);

        edit("txtVSSPassword")->setText(kVssPassword);
        click("cmdVSSProject");
        EXPECT_TRUE(pickerConnected);
        EXPECT_EQ(pickerCurrent, QStringLiteral("$/Old"));
        EXPECT_EQ(edit("txtVSSProject")->text(), QStringLiteral("$/Sales/"));
        EXPECT_EQ(focused(), box("chkVSSStorePassword"));
    });
    m_wizard->newProject();
}

TEST_F(ProjectWizard, EveryPageShowsItsTextsUnclipped)
{
    whileShown([&] {
        fillAll();
        type("txtSQLPassword", QStringLiteral("wrong"));
        type("txtVSSPassword", QStringLiteral("wrong"));
        m_ui->answerMsgBox(Msg::Yes); // continue past the failed database check
        for (int i = 1; i <= frmProjectDetails::kPageCount; ++i) {
            ASSERT_EQ(page(), i);
            QCoreApplication::processEvents();
            EXPECT_EQ(clippedWidgets(m_wizard.get()), QStringList()) << "page " << i;
            saveScreenshot(m_wizard.get(), QStringLiteral("wizard-page%1").arg(i));
            if (i < frmProjectDetails::kPageCount)
                click("cmdNext");
        }
        EXPECT_TRUE(label("lblVSSError")->isVisible());
    });
    m_wizard->newProject();
}
