#include "WizardFixture.h"
#include "core/common/modFSO.h"
#include "platform/localdb/LocalDb.h"

class OtherDatabasePage : public WizardFixture
{
protected:
    void toOtherDatabasePage()
    {
        open();
        find<QRadioButton>("optType2")->setChecked(true);
        click("cmdNext");
        ASSERT_EQ(page(), frmScriptCreator::fraAnotherDB);
    }
    // A project with one stored procedure, on the page of another database ("Other", empty) on the
    // embedded server, with Windows authentication.
    void toAnEmptyOtherDatabase()
    {
        localdb::createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Other"));
        stored(QStringLiteral("StoredProcedures"), QStringLiteral("OnlyHere"),
               QStringLiteral("CREATE PROCEDURE dbo.OnlyHere AS SELECT 1 AS one"));
        toOtherDatabasePage();
        find<QLineEdit>("txtSQLServer")->setText(QStringLiteral("(localdb)"));
        find<QCheckBox>("chkUseWindowsAuth")->setChecked(true);
    }
    // Waits until no server question of the page is on its way and the search it started has ended.
    bool answered()
    {
        return QTest::qWaitFor([this] { return !m_wizard->isWaitingForServer() && m_wizard->isIdle(); }, 20000);
    }
};

TEST_F(OtherDatabasePage, WindowsAuthenticationShowsThePlaceholderOnlyOnScreen)
{
    toOtherDatabasePage();
    auto *user = find<QLineEdit>("txtSQLUsername");
    auto *windows = find<QCheckBox>("chkUseWindowsAuth");
    windows->setChecked(true);
    EXPECT_FALSE(user->isEnabled());
    EXPECT_FALSE(find<QLineEdit>("txtSQLPassword")->isEnabled());
    EXPECT_EQ(user->text(), QStringLiteral("(Windows authentication)"));
    windows->setChecked(false);
    EXPECT_TRUE(user->isEnabled());
    EXPECT_EQ(user->text(), QString());
    user->setText(QStringLiteral("ben"));
    windows->setChecked(true);
    EXPECT_EQ(user->text(), QStringLiteral("ben"));

    click("cmdNext");
    EXPECT_EQ(lastMessage(), QStringLiteral("Server is Missing!"));
    // A click into a box selects its whole text.
    auto *server = find<QLineEdit>("txtSQLServer");
    server->setText(QStringLiteral("db-host"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_wizard.get()));
    QTest::mouseClick(server, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->selectedText() == QStringLiteral("db-host"); }));
    click("cmdCancel");
    EXPECT_TRUE(ReadTextFile(settingsFile(), false).contains(QStringLiteral("username=\"\" usewinauth=\"yes\"")));
}

TEST_F(OtherDatabasePage, DatabaseListFillsOnceForOneLoginAndShowsLoginErrors)
{
    localdb::createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Other"));
    toOtherDatabasePage();
    find<QLineEdit>("txtSQLServer")->setText(QStringLiteral("(localdb)"));
    find<QCheckBox>("chkUseWindowsAuth")->setChecked(true);
    auto *databases = find<QComboBox>("cboSQLDatabase");
    databases->showPopup();
    ASSERT_TRUE(answered());
    EXPECT_GE(databases->findText(QStringLiteral("Other")), 0);
    EXPECT_GE(databases->findText(QStringLiteral("Shop")), 0);
    databases->hidePopup();
    saveScreenshot(m_wizard.get(), QStringLiteral("3-other-database"));

    find<QCheckBox>("chkUseWindowsAuth")->setChecked(false);
    find<QLineEdit>("txtSQLUsername")->setText(QStringLiteral("nobody"));
    find<QLineEdit>("txtSQLPassword")->setText(QStringLiteral("wrong"));
    databases->showPopup();
    ASSERT_TRUE(answered());
    EXPECT_EQ(databases->count(), 0);
    EXPECT_TRUE(find<QWidget>("fraSQLError")->isVisible());
    EXPECT_EQ(find<QLabel>("lblSQLServerErrorLabel")->text(),
              QStringLiteral("The database list could not be filled due to the following error:\n"
                             "Login failed for user 'nobody'."));
}

TEST_F(OtherDatabasePage, CompareRunsAfterTheConnectionTestAndReachesTheDestination)
{
    toAnEmptyOtherDatabase();

    find<QComboBox>("cboSQLDatabase")->setCurrentText(QStringLiteral("Nowhere"));
    click("cmdNext");
    EXPECT_FALSE(find<QAbstractButton>("cmdNext")->isEnabled());
    ASSERT_TRUE(answered());
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Could not connect to specified database! The error was: \n")));
    EXPECT_EQ(page(), frmScriptCreator::fraAnotherDB);

    find<QComboBox>("cboSQLDatabase")->setCurrentText(QStringLiteral("Other"));
    click("cmdNext");
    ASSERT_TRUE(answered());
    ASSERT_EQ(page(), frmScriptCreator::fraFinish) << lastMessage().toStdString();
    ASSERT_EQ(m_wizard->creator().ObjectsToScript().Count(), 1);
    EXPECT_EQ(m_wizard->creator().ObjectsToScript().Item(0)->Action(), ScriptAction::Create);
    EXPECT_FALSE(m_wizard->creator().SQLConnection()->ConnectionOpen());
    EXPECT_FALSE(find<QCheckBox>("chkDropObjectsFirst")->isVisible());
}

TEST_F(OtherDatabasePage, TheComparisonRunsOffTheWindowsThreadAndAnInterruptClosesItsConnection)
{
    toAnEmptyOtherDatabase();
    find<QComboBox>("cboSQLDatabase")->setCurrentText(QStringLiteral("Other"));
    // The comparison's step list fills while this thread goes on turning.
    startHeld("cmdNext");
    EXPECT_FALSE(m_wizard->isIdle());
    EXPECT_EQ(m_wizard->steps().StepText(m_wizard->steps().rowCount() - 1),
              QStringLiteral("Step 11 - Close Connection to specified database"));
    interrupt();
    EXPECT_EQ(m_wizard->creator().ObjectsToScript().Count(), 0);
    EXPECT_FALSE(m_wizard->creator().SQLConnection()->ConnectionOpen());
}

TEST(OtherDatabaseVersion, FunctionsAreDecidedFromTheMajorVersion)
{
    EXPECT_EQ(OtherDatabase::MajorVersion(QStringLiteral("Microsoft SQL Server  7.00 - 7.00.623 (Intel X86)")), 7);
    EXPECT_EQ(OtherDatabase::MajorVersion(QStringLiteral("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)")), 15);
    EXPECT_EQ(OtherDatabase::MajorVersion(QStringLiteral("no version")), 0);
}
