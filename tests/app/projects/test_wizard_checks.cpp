#include "WizardFixture.h"

#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "support/ServerHold.h"

#include <QPushButton>
#include <QScopeGuard>

using WizardChecks = WizardFixture;

namespace {
const QString kSqlQuestion = QStringLiteral("Could not connect to the specified database. Would you like to continue "
                                            "anyway?\nThe following error occured:\n");
const QString kVssQuestion = QStringLiteral("Could not connect to the specified project. Would you like to continue "
                                            "anyway?\nThe following error occured:\n");
} // namespace

TEST_F(WizardChecks, FinishedAfterLiveChecksFillsTheRecord)
{
    whileShown([&] {
        fillAll();
        box("chkSQLStorePassword")->click();
        box("chkVSSStorePassword")->click();
        click("cmdFinished");
        EXPECT_FALSE(m_wizard->isVisible());
    });
    const std::shared_ptr<KOVRAProject> prj = m_wizard->newProject();
    ASSERT_NE(prj, nullptr);
    EXPECT_TRUE(m_ui->messages().isEmpty()) << lastText().toStdString();
    EXPECT_EQ(prj->Sequence(), -1);
    EXPECT_EQ(prj->Name(), QStringLiteral("Sales project"));
    const KOVRASQL &sql = *prj->SQL();
    EXPECT_EQ(sql.Server(), kServer);
    EXPECT_FALSE(sql.UseWinNTAuth());
    EXPECT_EQ(sql.UserName(), QStringLiteral("anna"));
    EXPECT_EQ(sql.Password(), kSqlPassword);
    EXPECT_TRUE(sql.StorePassword());
    EXPECT_EQ(sql.Database(), QStringLiteral("Sales"));
    const KOVRAVSS &vss = *prj->VSS();
    EXPECT_EQ(vss.IniFile(), m_ini);
    EXPECT_EQ(vss.UserName(), QStringLiteral("anna"));
    EXPECT_EQ(vss.Password(), kVssPassword); // blanks kept
    EXPECT_EQ(vss.Project(), QStringLiteral("$/Sales"));
    EXPECT_TRUE(vss.StorePassword());
    EXPECT_EQ(vss.GeneralWorkingFolder(), m_work + QLatin1Char('/'));
    EXPECT_GE(m_ui->maxBusyDepth, 1);
    EXPECT_EQ(m_ui->busyDepth, 0);
}

TEST_F(WizardChecks, FinishedOnFirstPageStopsAtTheFirstInvalidPage)
{
    whileShown([&] {
        fillPage1();
        click("cmdFinished");
        EXPECT_TRUE(m_wizard->isVisible());
        EXPECT_EQ(page(), 2);
        EXPECT_EQ(lastText(), QStringLiteral("No SQL Server specified!"));
        EXPECT_EQ(focused(), edit("txtSQLServer"));
    });
    EXPECT_EQ(m_wizard->newProject(), nullptr);
}

TEST_F(WizardChecks, WindowsAuthenticationRecordsNoLogin)
{
    whileShown([&] {
        fillAll();
        box("chkSQLStorePassword")->click();
        box("chkUseWindowsAuth")->click();
        click("cmdFinished");
    });
    const std::shared_ptr<KOVRAProject> prj = m_wizard->newProject();
    ASSERT_NE(prj, nullptr);
    EXPECT_TRUE(prj->SQL()->UseWinNTAuth());
    prj->SQL()->SetUseWinNTAuth(false); // to read the stored login behind the display text
    EXPECT_EQ(prj->SQL()->UserName(), QString());
    EXPECT_EQ(prj->SQL()->Password(), QString());
    EXPECT_FALSE(prj->SQL()->StorePassword());
}

TEST_F(WizardChecks, WrongSqlPasswordListsNoDatabasesAndAsksToContinue)
{
    whileShown([&] {
        fillPage1();
        click("cmdNext");
        fillPage2();
        type("txtSQLPassword", QStringLiteral("wrong"));
        click("cmdNext");
        ASSERT_EQ(page(), 3);
        EXPECT_TRUE(m_ui->messages().isEmpty());
        EXPECT_TRUE(label("lblSQLServerErrorLabel")->isVisible());
        EXPECT_EQ(label("lblSQLServerErrorLabel")->text(),
                  QStringLiteral("The Database list could not be filled due to the following error:"));
        EXPECT_EQ(label("lblSQLServerError")->text(), QStringLiteral("Login failed for user 'anna'."));
        EXPECT_TRUE(label("imgSqlServerError")->isVisible());
        EXPECT_FALSE(label("imgSqlServerInfo")->isVisible());
        EXPECT_EQ(databaseField()->count(), 0);

        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No Database specified!"));
        fillPage3();
        m_ui->answerMsgBox(Msg::No);
        click("cmdNext");
        EXPECT_EQ(lastText(), kSqlQuestion + QStringLiteral("Login failed for user 'anna'."));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Invalid Data"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::YesNo | Msg::Critical);
        EXPECT_EQ(page(), 3);
        EXPECT_EQ(focused(), databaseField());

        m_ui->answerMsgBox(Msg::Yes);
        click("cmdNext");
        EXPECT_EQ(page(), 4);
        EXPECT_EQ(edit("txtSQLPassword")->text(), QStringLiteral("wrong"));
    });
    m_wizard->newProject();
}

TEST_F(WizardChecks, EmptySqlPasswordIsTriedThenAskedFor)
{
    whileShown([&] {
        fillPage1();
        click("cmdNext");
        fillPage2();
        edit("txtSQLPassword")->clear();
        click("cmdNext");
        fillPage3();
        m_ui->clear();
        m_ui->answerLogin({true, QStringLiteral("anna"), kSqlPassword});
        click("cmdNext");
        ASSERT_EQ(m_ui->shown.size(), 1);
        EXPECT_EQ(m_ui->shown.first().kind, QStringLiteral("SQLLogin"));
        EXPECT_EQ(page(), 4);
        EXPECT_EQ(edit("txtSQLPassword")->text(), kSqlPassword);

        // A cancelled prompt counts as a failed test; accepting it keeps the fields as they were.
        click("cmdBack");
        edit("txtSQLPassword")->clear();
        m_ui->clear();
        m_ui->answerLogin({false, {}, {}});
        m_ui->answerMsgBox(Msg::Yes);
        click("cmdNext");
        EXPECT_EQ(lastText(), kSqlQuestion + QStringLiteral("Password was not entered!"));
        EXPECT_EQ(page(), 4);
        EXPECT_EQ(edit("txtSQLPassword")->text(), QString());
        EXPECT_EQ(edit("txtSQLUsername")->text(), QStringLiteral("anna"));
    });
    m_wizard->newProject();
}

TEST_F(WizardChecks, WrongStorePasswordShowsOnLastPageAndAsksThere)
{
    whileShown([&] {
        fillAll();
        type("txtVSSPassword", QStringLiteral("wrong"));
        for (int i = 1; i < 5; ++i)
            click("cmdNext");
        ASSERT_EQ(page(), 5);
        EXPECT_TRUE(m_ui->messages().isEmpty());
        EXPECT_TRUE(label("lblVSSErrorLabel")->isVisible());
        EXPECT_TRUE(label("imgVSSError")->isVisible());
        const QString failure = label("lblVSSError")->text();
        EXPECT_FALSE(failure.isEmpty());

        m_ui->answerMsgBox(Msg::No);
        click("cmdFinished");
        EXPECT_TRUE(m_wizard->isVisible());
        EXPECT_EQ(lastText(), kVssQuestion + failure);
        EXPECT_EQ(focused(), edit("txtVSSProject"));

        // With the right password the message area goes on the next pass through page 4.
        click("cmdBack");
        type("txtVSSPassword", kVssPassword);
        click("cmdNext");
        EXPECT_FALSE(label("lblVSSError")->isVisible());
    });
    m_wizard->newProject();
}

TEST_F(WizardChecks, EmptyStorePasswordPromptsAtOnceAndKeepsBlanks)
{
    whileShown([&] {
        fillAll();
        edit("txtVSSPassword")->clear();
        for (int i = 1; i < 4; ++i)
            click("cmdNext");
        m_ui->clear();
        click("cmdNext"); // page 4 tests silently, without a prompt
        ASSERT_EQ(page(), 5);
        EXPECT_TRUE(m_ui->shown.isEmpty());

        m_ui->answerLogin({true, QStringLiteral("anna"), kVssPassword});
        click("cmdFinished");
        ASSERT_EQ(m_ui->shown.size(), 1);
        EXPECT_EQ(m_ui->shown.first().kind, QStringLiteral("VSSLogin"));
        EXPECT_FALSE(m_wizard->isVisible());
    });
    const std::shared_ptr<KOVRAProject> prj = m_wizard->newProject();
    ASSERT_NE(prj, nullptr);
    EXPECT_EQ(prj->VSS()->Password(), kVssPassword);
}

TEST_F(WizardChecks, CancelledStorePromptAcceptedAnywayKeepsFields)
{
    whileShown([&] {
        fillAll();
        edit("txtVSSPassword")->clear();
        for (int i = 1; i < 5; ++i)
            click("cmdNext");
        ASSERT_EQ(page(), 5);
        m_ui->clear();
        m_ui->answerLogin({false, {}, {}});
        m_ui->answerMsgBox(Msg::Yes);
        click("cmdFinished");
        EXPECT_EQ(m_ui->shown.first().kind, QStringLiteral("VSSLogin"));
        EXPECT_EQ(lastText(), kVssQuestion + QStringLiteral("Password was not entered!"));
    });
    const std::shared_ptr<KOVRAProject> prj = m_wizard->newProject();
    ASSERT_NE(prj, nullptr);
    EXPECT_EQ(prj->VSS()->Password(), QString());
    EXPECT_EQ(prj->VSS()->UserName(), QStringLiteral("anna"));
}

TEST_F(WizardChecks, LaterPagesReportTheirMissingFields)
{
    whileShown([&] {
        fillPage1();
        fillPage2();
        click("cmdNext");
        click("cmdNext");
        fillPage3();
        click("cmdNext");
        ASSERT_EQ(page(), 4);
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No Ini File specified!"));
        EXPECT_EQ(focused(), edit("txtVSSIniFile"));
        type("txtVSSIniFile", m_dir.filePath(QStringLiteral("missing.ini")));
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("The specified Ini File does not exist!"));
        type("txtVSSIniFile", m_ini);
        click("cmdNext");
        EXPECT_EQ(lastText(), QStringLiteral("No Username specified!"));
        EXPECT_EQ(focused(), edit("txtVSSUserName"));
        type("txtVSSUserName", QStringLiteral("anna"));
        type("txtVSSPassword", kVssPassword);
        click("cmdNext");
        ASSERT_EQ(page(), 5);
        click("cmdNext"); // disabled on the last page
        click("cmdFinished");
        EXPECT_EQ(lastText(), QStringLiteral("No Project specified!"));
        EXPECT_EQ(focused(), edit("txtVSSProject"));
    });
    m_wizard->newProject();
}

TEST_F(WizardChecks, KeepingTheProjectsOwnNamePasses)
{
    auto prj = std::make_shared<KOVRAProject>();
    prj->SetName(QStringLiteral("Mine"));
    prj->SetSequence(-1);
    m_db->SaveProject(*prj);
    prj->SQL()->SetServer(kServer);
    prj->SQL()->SetUseWinNTAuth(true);
    prj->SQL()->SetDatabase(QStringLiteral("Sales"));
    prj->VSS()->SetIniFile(m_ini);
    prj->VSS()->SetUserName(QStringLiteral("anna"));
    prj->VSS()->SetPassword(kVssPassword);
    prj->VSS()->SetProject(QStringLiteral("$/Sales"));
    prj->VSS()->SetGeneralWorkingFolder(m_work);
    const qint32 sequence = prj->Sequence();
    whileShown([&] {
        type("txtVSSProject", QStringLiteral("$/Sales/"));
        click("cmdFinished");
        EXPECT_FALSE(m_wizard->isVisible()) << lastText().toStdString();
    });
    EXPECT_EQ(m_wizard->EditProject(prj), prj);
    EXPECT_EQ(prj->Name(), QStringLiteral("Mine"));
    EXPECT_EQ(prj->VSS()->Project(), QStringLiteral("$/Sales/"));
    EXPECT_EQ(prj->Sequence(), sequence);
}

// A live test waits on the server off the window's thread: the wizard keeps turning with its
// buttons disabled, and Cancel stops the test and leaves the wizard on its page.
TEST_F(WizardChecks, ALiveTestLeavesTheWizardLiveAndCancelStopsIt)
{
    const auto reset = qScopeGuard([] { localdb::setCommandDelay(0); });
    whileShown([&] {
        fillAll();
        box("chkSQLStorePassword")->click();
        click("cmdNext");
        click("cmdNext");
        ASSERT_EQ(page(), 3);

        // The test is a login, which a hold of the server's commands does not keep: the login is
        // slowed instead, for longer than any test runs, so that only Cancel can end the test.
        localdb::setCommandDelay(600000);
        find<QAbstractButton>("cmdNext")->click();
        EXPECT_TRUE(m_wizard->isChecking());
        for (const char *name : {"cmdBack", "cmdNext", "cmdFinished"})
            EXPECT_FALSE(find<QWidget>(name)->isEnabled()) << name;
        EXPECT_FALSE(databaseField()->isEnabled());
        EXPECT_TRUE(turnsWhile([this] { return m_wizard->isChecking(); }));

        click("cmdCancel");
        EXPECT_FALSE(m_wizard->isChecking());
        EXPECT_TRUE(m_wizard->isVisible());
        EXPECT_EQ(page(), 3);
        EXPECT_TRUE(find<QWidget>("cmdNext")->isEnabled());
        EXPECT_TRUE(databaseField()->isEnabled());
        EXPECT_TRUE(m_ui->shown.isEmpty()) << lastText().toStdString();

        localdb::setCommandDelay(0);
        click("cmdNext");
        EXPECT_EQ(page(), 4);
    });
    EXPECT_EQ(m_wizard->newProject(), nullptr);
    EXPECT_EQ(m_ui->busyDepth, 0);
}
