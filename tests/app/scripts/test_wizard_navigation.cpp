#include "WizardFixture.h"
#include "core/common/modFSO.h"
#include "support/StoreMessages.h"

#include <QDir>
#include <QTimer>

namespace {
QString proc(const QString &name)
{
    return QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 1 AS one").arg(name);
}
} // namespace

class ScriptWizard : public WizardFixture
{
protected:
    void makeObjects()
    {
        stored(QStringLiteral("StoredProcedures"), QStringLiteral("GetOrders"), proc(QStringLiteral("GetOrders")));
        stored(QStringLiteral("StoredProcedures"), QStringLiteral("Archive"), proc(QStringLiteral("Archive")));
        exec(QStringLiteral("CREATE VIEW dbo.V AS SELECT 1 AS one"));
    }
    // The objects, GetOrders' stored text spoilt, and the all-objects road up to its destination
    // page with the script file chosen; what the store says when the spoilt text is read.
    OperationNotice destinationWithASpoiledObject()
    {
        makeObjects();
        const auto broken = item(QStringLiteral("StoredProcedures"), QStringLiteral("GetOrders"));
        if (!broken) {
            ADD_FAILURE() << "GetOrders is not listed";
            return {};
        }
        const OperationNotice storeError = spoiled(broken);
        open();
        find<QRadioButton>("optType3")->setChecked(true);
        click("cmdNext");
        EXPECT_EQ(page(), frmScriptCreator::fraFinish);
        m_chosenFile = scriptFile();
        click("cmdCreateFile");
        return storeError;
    }
    // Clicks Finished and answers what the wizard showed meanwhile, checking that it showed the
    // store's error first, as the store words it.
    QList<ScriptedUserInterface::Shown> finishAfter(const OperationNotice &storeError)
    {
        m_ui->clear();
        click("cmdFinished");
        const QList<ScriptedUserInterface::Shown> shown = m_ui->messages();
        if (shown.isEmpty()) {
            ADD_FAILURE() << "nothing was shown";
            return shown;
        }
        EXPECT_EQ(shown[0].text, storeError.text);
        EXPECT_EQ(shown[0].title, storeError.title);
        EXPECT_EQ(shown[0].style, Msg::OKOnly | Msg::Critical);
        return shown;
    }
};

TEST_F(ScriptWizard, OpensOnTheStartPageWithoutSettingsAndAsksForAType)
{
    open();
    EXPECT_EQ(page(), frmScriptCreator::fraStart);
    EXPECT_EQ(m_wizard->windowTitle(), QStringLiteral("Script Generation ..."));
    for (const char *name : {"optType1", "optType2", "optType3", "optType4"})
        EXPECT_FALSE(find<QRadioButton>(name)->isChecked()) << name;
    EXPECT_FALSE(find<QAbstractButton>("cmdBack")->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("cmdFinished")->isEnabled());
    click("cmdNext");
    EXPECT_EQ(lastMessage(), QStringLiteral("Please specify the Type of script you would like to create!"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Invalid Data"));
    EXPECT_EQ(page(), frmScriptCreator::fraStart);
    EXPECT_TRUE(clippedWidgets(m_wizard.get()).isEmpty()) << clippedWidgets(m_wizard.get()).join(u'\n').toStdString();
    saveScreenshot(m_wizard.get(), QStringLiteral("1-start"));

    QTest::keyRelease(m_wizard.get(), Qt::Key_F1);
    EXPECT_EQ(m_ui->helpTopics, QList<int>{62});
}

TEST_F(ScriptWizard, AllObjectsRoadWritesTheScriptAndKeepsTheChoices)
{
    makeObjects();
    open();
    find<QRadioButton>("optType3")->setChecked(true);
    click("cmdNext");
    ASSERT_EQ(page(), frmScriptCreator::fraFinish);
    EXPECT_TRUE(find<QCheckBox>("chkDropObjectsFirst")->isVisible());
    EXPECT_FALSE(find<QAbstractButton>("cmdNext")->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>("cmdFinished")->isEnabled());

    click("cmdFinished");
    EXPECT_EQ(lastMessage(), QStringLiteral("No Script file name specifed!"));
    m_chosenFile = scriptFile();
    click("cmdCreateFile");
    EXPECT_EQ(find<QLineEdit>("txtFileLocation")->text(), scriptFile());
    find<QCheckBox>("chkCreatePermission")->setChecked(true);
    saveScreenshot(m_wizard.get(), QStringLiteral("6-destination"));
    click("cmdFinished");
    EXPECT_EQ(lastMessage(), QStringLiteral("Script was successfully generated!"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Operation Successful"));
    EXPECT_EQ(page(), frmScriptCreator::fraFinish);
    EXPECT_FALSE(find<QAbstractButton>("cmdFinished")->isEnabled());
    EXPECT_EQ(find<QAbstractButton>("cmdCancel")->text(), QStringLiteral("Close"));
    const QString script = ReadTextFile(scriptFile(), false);
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE PROCEDURE dbo.GetOrders AS SELECT 1 AS one\r\nGO\r\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE VIEW dbo.V AS SELECT 1 AS one\r\nGO\r\n")));
    EXPECT_EQ(m_wizard->steps().StepText(m_wizard->steps().rowCount() - 1),
              QStringLiteral("Step 3 - Save script to script file"));
    saveScreenshot(m_wizard.get(), QStringLiteral("7-finished"));

    // Editing the name offers Finished again; writing again asks before replacing the file, and No
    // leaves it as it was.
    QTest::keyClick(find<QLineEdit>("txtFileLocation"), Qt::Key_End);
    QTest::keyClicks(find<QLineEdit>("txtFileLocation"), QStringLiteral(" "));
    QTest::keyClick(find<QLineEdit>("txtFileLocation"), Qt::Key_Backspace);
    EXPECT_TRUE(find<QAbstractButton>("cmdFinished")->isEnabled());
    EXPECT_EQ(find<QAbstractButton>("cmdCancel")->text(), QStringLiteral("Cancel"));
    OverwriteTextFile(scriptFile(), QStringLiteral("keep me"));
    m_ui->answerMsgBox(Msg::No);
    click("cmdFinished");
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Overwrite File?"));
    EXPECT_EQ(ReadTextFile(scriptFile(), false), QStringLiteral("keep me"));

    // Back from the destination of an all-objects script is the start page.
    click("cmdBack");
    EXPECT_EQ(page(), frmScriptCreator::fraStart);
    click("cmdCancel");
    EXPECT_FALSE(m_wizard->isVisible());

    open();
    EXPECT_TRUE(find<QRadioButton>("optType3")->isChecked());
    EXPECT_EQ(find<QLineEdit>("txtFileLocation")->text(), scriptFile());
    EXPECT_TRUE(find<QCheckBox>("chkCreatePermission")->isChecked());
}

TEST_F(ScriptWizard, CustomListKeepsItsChecksAndScriptsTheCheckedObjects)
{
    makeObjects();
    open();
    find<QRadioButton>("optType4")->setChecked(true);
    click("cmdNext");
    ASSERT_EQ(page(), frmScriptCreator::fraCustom);
    QTreeView *list = find<QTreeView>("lvwItems");
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Archive"));
    EXPECT_EQ(list->model()->index(2, 1).data().toString(), QStringLiteral("View"));
    list->model()->index(2, 0).data(Qt::DecorationRole);
    EXPECT_EQ(m_services->iconKeys.value(m_services->iconKeys.size() - 1), QStringLiteral("VIEW"));
    click("cmdNext");
    EXPECT_EQ(lastMessage(), QStringLiteral("No Objects have been selected!"));

    // Ctrl+A selects every line; "Uncheck Selection" after "Check All" leaves none checked.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    m_wizard->findChild<QAction *>(QStringLiteral("mnuCheckAll"))->trigger();
    m_wizard->findChild<QAction *>(QStringLiteral("mnuUncheckSelection"))->trigger();
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    list->model()->setData(list->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    saveScreenshot(m_wizard.get(), QStringLiteral("4-custom"));
    click("cmdNext");
    ASSERT_EQ(page(), frmScriptCreator::fraFinish);
    ASSERT_EQ(m_wizard->creator().ObjectsToScript().Count(), 1);
    EXPECT_EQ(m_wizard->creator().ObjectsToScript().Item(0)->ScriptObject()->Name(), QStringLiteral("V"));

    click("cmdBack");
    EXPECT_EQ(page(), frmScriptCreator::fraCustom);
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    click("cmdBack");
    EXPECT_EQ(page(), frmScriptCreator::fraStart);
    // Choosing the custom type again shows the same list without a new search.
    m_steps.ClearSteps();
    click("cmdNext");
    EXPECT_EQ(page(), frmScriptCreator::fraCustom);
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

TEST_F(ScriptWizard, TimeFrameChecksAndNothingFoundReturnToTheFramePage)
{
    open();
    find<QRadioButton>("optType1")->setChecked(true);
    click("cmdNext");
    ASSERT_EQ(page(), frmScriptCreator::fraVSS);
    auto *from = find<QDateTimeEdit>("dtpFrom");
    auto *until = find<QDateTimeEdit>("dtpUntil");
    auto *today = find<QCheckBox>("chkUntil");
    today->setChecked(false);
    from->setDateTime(at(5, 12));
    until->setDateTime(at(5, 11, 59, 59));
    click("cmdNext");
    EXPECT_EQ(lastMessage(), QStringLiteral("Until date must be after From date!"));
    EXPECT_EQ(page(), frmScriptCreator::fraVSS);

    today->setChecked(true);
    EXPECT_FALSE(until->isEnabled());
    EXPECT_FALSE(find<QWidget>("lblUntil")->isEnabled());
    from->setDateTime(Clock::current().now().addDays(1));
    click("cmdNext");
    EXPECT_EQ(lastMessage(), QStringLiteral("From date must be in the past!"));
    saveScreenshot(m_wizard.get(), QStringLiteral("2-timeframe"));

    today->setChecked(false);
    from->setDateTime(at(5, 12));
    until->setDateTime(at(5, 12));
    m_ui->clear();
    click("cmdNext");
    EXPECT_EQ(lastMessage(), QStringLiteral("No objects to be scripted were found for the specified time frame!"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("No Objects Found to Script"));
    EXPECT_EQ(page(), frmScriptCreator::fraVSS);
    EXPECT_TRUE(m_wizard->isIdle());
    EXPECT_TRUE(find<QAbstractButton>("cmdBack")->isEnabled());
}

TEST_F(ScriptWizard, TheSearchRunsOffTheWindowsThreadAndAnInterruptLeavesNothingBehind)
{
    makeObjects();
    open();
    find<QRadioButton>("optType3")->setChecked(true);
    find<QLineEdit>("txtFileLocation")->setText(scriptFile());
    startHeld("cmdNext");
    EXPECT_FALSE(m_wizard->isIdle());
    EXPECT_EQ(page(), frmScriptCreator::fraProgress);
    // Nothing that would collide with the running search can be started.
    EXPECT_FALSE(find<QAbstractButton>("cmdNext")->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("cmdBack")->isEnabled());
    saveScreenshot(m_wizard.get(), QStringLiteral("5-progress-job"));
    interrupt();
    EXPECT_EQ(m_wizard->result(), int(QDialog::Rejected));
    EXPECT_EQ(m_wizard->creator().ObjectsToScript().Count(), 0);
    EXPECT_FALSE(FileExists(scriptFile()));
}

TEST_F(ScriptWizard, CancelDuringASearchAsksAndNoLetsItFinish)
{
    makeObjects();
    open();
    find<QRadioButton>("optType3")->setChecked(true);
    m_ui->answerMsgBox(Msg::No);
    QTimer::singleShot(0, m_wizard.get(), [this] { click("cmdCancel"); });
    click("cmdNext");
    EXPECT_EQ(m_ui->messages().value(0).title, QStringLiteral("Are you sure?"));
    EXPECT_EQ(page(), frmScriptCreator::fraFinish);
    EXPECT_TRUE(m_wizard->isVisible());
}

TEST_F(ScriptWizard, CancelDuringASearchAsksThenClosesAndSavesTheSettings)
{
    makeObjects();
    open();
    find<QRadioButton>("optType3")->setChecked(true);
    find<QLineEdit>("txtFileLocation")->setText(scriptFile());
    m_ui->answerMsgBox(Msg::Yes);
    bool busyWhenAsked = false;
    QTimer::singleShot(0, m_wizard.get(), [this, &busyWhenAsked] {
        busyWhenAsked = !m_wizard->isIdle();
        saveScreenshot(m_wizard.get(), QStringLiteral("5-progress"));
        m_wizard->reject();
    });
    click("cmdNext");
    EXPECT_TRUE(busyWhenAsked);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Are you sure you want to interrupt the process now?"));
    EXPECT_FALSE(m_wizard->isVisible());
    EXPECT_TRUE(m_wizard->isIdle());
    EXPECT_EQ(m_wizard->result(), int(QDialog::Rejected));
    EXPECT_TRUE(ReadTextFile(settingsFile(), false).contains(QStringLiteral("option=\"3\"")));
}

TEST_F(ScriptWizard, UnreadableSettingsFileIsReportedAndKept)
{
    QDir().mkpath(m_db->UserFolder());
    OverwriteTextFile(settingsFile(), QStringLiteral("not xml <"));
    open();
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Settings Not Loaded"));
    find<QRadioButton>("optType2")->setChecked(true);
    click("cmdCancel");
    EXPECT_EQ(ReadTextFile(settingsFile(), false), QStringLiteral("not xml <"));
}

TEST_F(ScriptWizard, SearchThatFailsIsReportedAndLeavesTheWizardUsable)
{
    makeObjects();
    open();
    find<QRadioButton>("optType1")->setChecked(true);
    click("cmdNext");
    ASSERT_EQ(page(), frmScriptCreator::fraVSS);
    // Without its store the time-frame search cannot read the project's history.
    m_vss->CloseConnection();
    m_ui->clear();
    click("cmdNext");
    ASSERT_FALSE(m_ui->messages().isEmpty());
    EXPECT_EQ(m_ui->lastMessage().style & Msg::Critical, Msg::Critical);
    EXPECT_EQ(page(), frmScriptCreator::fraVSS);
    EXPECT_TRUE(m_wizard->isIdle());
    EXPECT_TRUE(find<QAbstractButton>("cmdNext")->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>("cmdBack")->isEnabled());
    m_ui->clear();
    click("cmdCancel");
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_FALSE(m_wizard->isVisible());
}

// A store error the search's reload meets on its worker is recorded there and shown by the wizard
// once, when the search has ended; the search goes on to its page.
TEST_F(ScriptWizard, StoreErrorsMetByTheSearchAreShownWhenItHasEnded)
{
    makeObjects();
    const auto [oldId, newId] = stageRefusedMove(QStringLiteral("P_moved"));
    open();
    find<QRadioButton>("optType3")->setChecked(true);
    m_ui->clear();
    click("cmdNext");
    ASSERT_EQ(page(), frmScriptCreator::fraFinish);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_TRUE(IsRefusedRename(m_ui->lastMessage(), oldId + QStringLiteral(".sp"), newId + QStringLiteral(".sp")));
}

// A stored text the store cannot hand out is met by the script writer's job on its worker: the
// wizard shows the store's error once, on its own thread, before the run's success; every other
// object is in the script.
TEST_F(ScriptWizard, AStoredTextThatCannotBeReadIsShownOnceAndTheRestIsScripted)
{
    OperationNotice storeError;
    ASSERT_NO_FATAL_FAILURE(storeError = destinationWithASpoiledObject());
    const auto shown = finishAfter(storeError);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].text, QStringLiteral("Script was successfully generated!"));
    const QString script = ReadTextFile(scriptFile(), false);
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE PROCEDURE dbo.Archive AS SELECT 1 AS one\r\nGO\r\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE VIEW dbo.V AS SELECT 1 AS one\r\nGO\r\n")));
    EXPECT_FALSE(script.contains(QStringLiteral("CREATE PROCEDURE dbo.GetOrders")));
    EXPECT_EQ(find<QAbstractButton>("cmdCancel")->text(), QStringLiteral("Close"));
}

// When the file then cannot be written, the store's error still comes first, then the failure, and
// no success is announced.
TEST_F(ScriptWizard, AStoredTextThatCannotBeReadIsShownBeforeTheWritesFailure)
{
    OperationNotice storeError;
    ASSERT_NO_FATAL_FAILURE(storeError = destinationWithASpoiledObject());
    // A folder stands where the file goes.
    ASSERT_TRUE(QDir().mkpath(scriptFile()));
    const auto shown = finishAfter(storeError);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].style & Msg::Critical, Msg::Critical);
    EXPECT_TRUE(shown[1].text.contains(scriptFile())) << shown[1].text.toStdString();
    EXPECT_EQ(page(), frmScriptCreator::fraFinish);
    EXPECT_NE(find<QAbstractButton>("cmdCancel")->text(), QStringLiteral("Close")) << "nothing was written";
}

// After a script was written, Back and a new search reach the destination page ready to write
// again, for every road that leads there.
TEST_F(ScriptWizard, AfterAScriptWasWrittenANewSearchOffersFinishedAgain)
{
    makeObjects();
    open();
    m_chosenFile = scriptFile();
    auto reachDestination = [&] {
        click("cmdNext");
        return QTest::qWaitFor([&] { return page() == frmScriptCreator::fraFinish; });
    };
    auto writeScript = [&] {
        OverwriteTextFile(scriptFile(), QString());
        m_ui->answerMsgBox(Msg::Yes); // replace the file of the previous round
        click("cmdCreateFile");
        click("cmdFinished");
        EXPECT_EQ(lastMessage(), QStringLiteral("Script was successfully generated!"));
        EXPECT_FALSE(find<QAbstractButton>("cmdFinished")->isEnabled());
        EXPECT_EQ(find<QAbstractButton>("cmdCancel")->text(), QStringLiteral("Close"));
    };

    // All objects: Back leads to the start page, Next searches again.
    find<QRadioButton>("optType3")->setChecked(true);
    ASSERT_TRUE(reachDestination());
    writeScript();
    click("cmdBack");
    EXPECT_EQ(page(), frmScriptCreator::fraStart);
    EXPECT_FALSE(find<QAbstractButton>("cmdFinished")->isEnabled());
    ASSERT_TRUE(reachDestination());
    EXPECT_TRUE(find<QAbstractButton>("cmdFinished")->isEnabled());
    EXPECT_EQ(find<QAbstractButton>("cmdCancel")->text(), QStringLiteral("Cancel"));
    writeScript();

    // A custom list: Back leads to the list, Next builds the script's objects again.
    click("cmdBack");
    find<QRadioButton>("optType4")->setChecked(true);
    click("cmdNext");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page() == frmScriptCreator::fraCustom; }));
    m_wizard->findChild<QAction *>(QStringLiteral("mnuCheckAll"))->trigger();
    ASSERT_TRUE(reachDestination());
    writeScript();
    click("cmdBack");
    EXPECT_EQ(page(), frmScriptCreator::fraCustom);
    ASSERT_TRUE(reachDestination());
    EXPECT_TRUE(find<QAbstractButton>("cmdFinished")->isEnabled());
    m_ui->answerMsgBox(Msg::No);
    QTest::keyClick(m_wizard.get(), Qt::Key_Return); // Enter presses Finished
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Overwrite File?"));
}
