#include <QScopeGuard>
#include "app/editors/frmItemDescription.h"
#include "app/editors/frmItemHistory.h"
#include "EditorWindowFixture.h"

#include "core/common/modFSO.h"
#include "core/connections/KOVRAVSS.h"
#include "core/jobs/JobRunner.h"
#include "core/objects/KOVRAVersionedCollection.h"
#include "platform/localdb/LocalDb.h"
#include "support/LayoutChecks.h"
#include "support/StoreDamage.h"
#include "support/StoreMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
const QString kP1 = QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 1 AS one");
const QString kP1Changed = QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 2 AS two");

QStringList refreshKeys(const RecordingMainServices &s)
{
    QStringList out;
    for (const auto &r : s.refreshes)
        out << r.tag + QLatin1Char('/') + r.key + (r.target == RefreshTarget::Parent ? QStringLiteral("^") : QString());
    return out;
}
} // namespace

class ObjectTextEditor : public EditorWindowFixture
{
protected:
    // Puts a folder where the item's working copy goes, so that the copy cannot be written.
    QString blockWorkingCopy(const QString &item)
    {
        const QString workingFile = m_vss->GetItemFileName(item);
        QFile::remove(workingFile);
        EXPECT_TRUE(QDir().mkpath(workingFile));
        return workingFile;
    }
};

TEST_F(ObjectTextEditor, OpenCheckOutEditAndCheckInWithAComment)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    const QString key = QStringLiteral("I") + p->DBID();
    frmEditObjectText *w = open(p);

    ASSERT_EQ(m_services->addedChildren, QList<KOVRAChildWindow *>{w});
    EXPECT_EQ(w->windowTitle(), QStringLiteral("P1 (Stored Procedure) - Edit [Read Only]"));
    EXPECT_EQ(w->editor()->Text(), kP1);
    EXPECT_TRUE(w->editor()->Locked());
    EXPECT_EQ(w->ObjectKey(), key);
    EXPECT_EQ(w->ObjectTag(), QStringLiteral("StoredProcedure"));
    EXPECT_EQ(w->CurrentIcon(), p->IconToUse());
    EXPECT_TRUE(m_services->iconKeys.contains(p->IconToUse()));
    EXPECT_TRUE(w->CanCheckOut() && w->CanGetLatest() && w->CanShowHistory() && w->CanPermissions() && w->CanFind());
    EXPECT_FALSE(w->CanCheckIn() || w->CanTestSQL() || w->CanSaveFile() || w->CanOpenFile() || w->CanReplace() ||
                 w->CanUndoCheckOut());
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));

    ASSERT_TRUE(checkOut(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("P1 (Stored Procedure) - Edit"));
    EXPECT_FALSE(w->editor()->Locked());
    EXPECT_TRUE(w->CanCheckIn() && w->CanUndoCheckOut() && w->CanSaveFile());
    EXPECT_FALSE(w->CanCheckOut());
    EXPECT_EQ(refreshKeys(*m_services), QStringList{QStringLiteral("StoredProcedure/") + key});

    typeText(w, kP1Changed);
    ModalAnswer comment(QStringLiteral("frmComment"), [](QWidget *d) {
        d->findChild<QPlainTextEdit *>(QStringLiteral("txtComment"))->setPlainText(QStringLiteral("second"));
        clickButton(d, "cmdOK");
    });
    ASSERT_TRUE(checkIn(w)) << m_ui->lastMessage().text.toStdString();
    EXPECT_TRUE(comment.answered);
    EXPECT_EQ(serverText(QStringLiteral("P1")), QStringLiteral("ALTER PROCEDURE dbo.P1 AS SELECT 2 AS two")
                                                    .replace(QStringLiteral("ALTER"), QStringLiteral("CREATE")))
        << "the server runs the altered text";
    EXPECT_EQ(versions(item), 2);
    EXPECT_EQ(latestComment(item), QStringLiteral("second"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("P1 (Stored Procedure) - Edit [Read Only]"));
    EXPECT_TRUE(w->editor()->Locked());
    EXPECT_EQ(w->editor()->Text(), kP1Changed);
    EXPECT_FALSE(w->editor()->IsModified());
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));
}

TEST_F(ObjectTextEditor, TheTextIsReadOnlyByTheObjectsStateNotByTheFile)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    // The working copy is writable (as it is for root): the editor still refuses edits.
    const QString file = workingFileOf(*p);
    QFile(file).setPermissions(QFile(file).permissions() | QFileDevice::WriteOwner);
    frmEditObjectText *w = open(p);
    EXPECT_TRUE(w->editor()->Locked());
    w->editor()->Paste(QStringLiteral("x"));
    EXPECT_EQ(w->editor()->Text(), kP1);

    // Checked out by someone else: read only, check-out offered (the store refuses it).
    benChecksOut(p->DBID() + QStringLiteral(".sp"));
    OperationNotices notices;
    p->Refresh(notices);
    EXPECT_TRUE(notices.isEmpty());
    w->RefreshCaption();
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("- Edit [Read Only]")));
}

TEST_F(ObjectTextEditor, ACheckInTheServerRefusesKeepsTheItemCheckedOutAndTheText)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);
    ASSERT_TRUE(checkOut(w));
    const QString broken = QStringLiteral("CREATE PROCEDURE dbo.P1 AS\r\nSELECT 1 AS one\r\nSELEC 2 FROM");
    const QString expected =
        serverError(QStringLiteral("CREATE PROCEDURE dbo.Px AS\r\nSELECT 1 AS one\r\nSELEC 2 FROM"), WithLine::Shown);
    typeText(w, broken);

    EXPECT_FALSE(checkIn(w));
    ASSERT_EQ(m_ui->messages().size(), 1) << "the comment is not asked for after a failed test";
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Syntax Error"));
    EXPECT_EQ(m_ui->lastMessage().text, expected);
    EXPECT_EQ(versions(item), 1);
    EXPECT_TRUE(p->IsCheckedOutByMe());
    EXPECT_EQ(w->editor()->Text(), broken);
    EXPECT_TRUE(w->editor()->IsModified());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("P1 (Stored Procedure) - Edit"));
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));
}

// Undo Check Out asks before discarding only when the text differs from the store's. Whether it
// does is read from the store as a job: the command returns before the question, and the window's
// event loop turns meanwhile.
TEST_F(ObjectTextEditor, UndoCheckOutAsksOnlyWhenTheTextDiffers)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);
    ASSERT_TRUE(checkOut(w));
    w->UndoCheckout();
    EXPECT_TRUE(w->isStoreJobRunning()) << "the store's text is read as a job";
    EXPECT_FALSE(w->CanUndoCheckOut() || w->CanCheckIn()) << "the store commands wait for the read";
    EXPECT_TRUE(w->editor()->Locked());
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isStoreJobRunning(); }, 60000));
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    EXPECT_FALSE(p->IsCheckedOut());
    EXPECT_TRUE(m_vss->CheckedOutBy(item).isEmpty());
    EXPECT_TRUE(w->editor()->Locked());

    // A text that differs from the store's without an edit (the working copy changed on disk):
    // the question comes once the read has ended, on the window's thread.
    const struct
    {
        Msg::Result answer;
        bool undone;
    } answers[] = {{Msg::No, false}, {Msg::Yes, true}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.undone ? "Yes" : "No");
        m_ui->clear();
        ASSERT_TRUE(checkOut(w));
        typeText(w, kP1 + QStringLiteral("\r\n"));
        ASSERT_TRUE(w->SaveText(frmEditObjectText::Prompt::Silent));
        ASSERT_FALSE(w->editor()->IsModified());
        m_ui->answerMsgBox(a.answer);
        w->UndoCheckout();
        EXPECT_TRUE(m_ui->messages().isEmpty()) << "nothing is asked before the store's text is read";
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isStoreJobRunning(); }, 60000));
        ASSERT_EQ(m_ui->messages().size(), 1);
        EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Are you sure you want to discard the changes made?"));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Undo Checkout?"));
        EXPECT_EQ(p->IsCheckedOutByMe(), !a.undone);
        EXPECT_EQ(m_vss->CheckedOutBy(item).isEmpty(), a.undone);
        EXPECT_EQ(w->editor()->Text(), a.undone ? kP1 : kP1 + QStringLiteral("\r\n"));
        EXPECT_EQ(w->editor()->Locked(), a.undone);
        if (!a.undone)
            EXPECT_TRUE(w->CanUndoCheckOut()) << "the commands are back after a No";
    }

    // An edited text is asked about at once: nothing needs reading.
    m_ui->clear();
    ASSERT_TRUE(checkOut(w));
    typeText(w, kP1 + QStringLiteral("\r\n-- edited"));
    m_ui->answerMsgBox(Msg::No);
    w->UndoCheckout();
    EXPECT_FALSE(w->isStoreJobRunning());
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Undo Checkout?"));
    EXPECT_TRUE(p->IsCheckedOutByMe());
}

TEST_F(ObjectTextEditor, HistoryListsNewestFirstAndRollingBackReloadsTheEditor)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    const QString key = QStringLiteral("I") + p->DBID();
    m_db->SetShowCommentPrompt(false);
    frmEditObjectText *w = open(p);
    ASSERT_TRUE(checkOut(w));
    typeText(w, kP1Changed);
    ASSERT_TRUE(checkIn(w));
    m_services->refreshes.clear();

    QStringList versionsShown;
    ModalAnswer history(QStringLiteral("frmItemHistory"), [&](QWidget *d) {
        // The list is read as a job while the window shows.
        ASSERT_TRUE(QTest::qWaitFor([d] { return !static_cast<frmItemHistory *>(d)->isLoading(); }, 10000));
        auto *list = d->findChild<QTreeView *>(QStringLiteral("lvwHistory"));
        for (int row = 0; row < list->model()->rowCount(); ++row)
            versionsShown << list->model()->index(row, 0).data().toString();
        auto *rollback = d->findChild<QAbstractButton *>(QStringLiteral("Rollback"));
        EXPECT_FALSE(rollback->isVisibleTo(d)) << "row 1 is the current version";
        list->setCurrentIndex(list->model()->index(1, 0));
        EXPECT_TRUE(rollback->isVisibleTo(d));
        rollback->click();
        EXPECT_TRUE(QTest::qWaitFor([d] { return static_cast<frmItemHistory *>(d)->isRollingBack() == false; }, 10000));
        clickButton(d, "Close");
    });
    w->ShowHistory();
    ASSERT_TRUE(history.answered);
    EXPECT_TRUE(w->isStoreJobRunning()) << "the working copy follows the rollback as a job";
    EXPECT_EQ(w->statusText(), QStringLiteral("Getting Latest Version ..."));
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isStoreJobRunning(); }, 60000));
    EXPECT_EQ(versionsShown, (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    QStringList titles;
    for (const auto &m : m_ui->messages())
        titles << m.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Are you sure?"), QStringLiteral("Rollback Successful")}));
    EXPECT_EQ(m_ui->messages().value(0).text,
              QStringLiteral("Are you sure that you would like to Rollback to Version 1?"));
    EXPECT_EQ(versions(item), 3);
    EXPECT_EQ(serverText(QStringLiteral("P1")), kP1);
    EXPECT_EQ(w->editor()->Text(), kP1) << "the editor shows the rolled-back text";
    EXPECT_EQ(refreshKeys(*m_services), (QStringList{QStringLiteral("StoredProcedure/") + key,
                                                     QStringLiteral("StoredProcedure/") + key + QLatin1Char('^')}));
}

TEST_F(ObjectTextEditor, ANewObjectIsCreatedByItsFirstCheckIn)
{
    m_db->SetShowCommentPrompt(false);
    m_db->SetShowPermissionsOnNewObjectCreate(true);
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.Fresh AS SELECT 1 AS one");
    frmEditObjectText *w = openNew(QStringLiteral("StoredProcedure"), text);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("New (Stored Procedure)"));
    EXPECT_EQ(w->ObjectKey(), QStringLiteral("NEW"));
    EXPECT_FALSE(w->editor()->Locked());
    EXPECT_TRUE(w->CanOpenFile() && w->CanSaveFile() && w->CanTestSQL() && w->CanCheckIn() && w->CanReplace());
    EXPECT_FALSE(w->CanPermissions() || w->CanDescription() || w->CanShowHistory() || w->CanCheckOut() ||
                 w->CanUndoCheckOut() || w->CanGetLatest());

    ASSERT_TRUE(checkIn(w)) << m_ui->lastMessage().text.toStdString();
    const QString id = idOf(QStringLiteral("Fresh"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(w->ObjectKey(), QStringLiteral("I") + id);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Fresh (Stored Procedure) - Edit [Read Only]"));
    EXPECT_TRUE(w->CanShowHistory());
    EXPECT_EQ(refreshKeys(*m_services), QStringList{QStringLiteral("StoredProcedures/StoredProcedures")});
    ASSERT_EQ(m_services->permissionRequests.size(), 1);
    EXPECT_EQ(m_services->permissionRequests[0]->DBID(), id);
    EXPECT_EQ(versions(id + QStringLiteral(".sp")), 1);
}

TEST_F(ObjectTextEditor, SavingANewObjectUnderTheOfferedNameWritesThatFile)
{
    const QString text = QStringLiteral("CREATE VIEW dbo.V9 AS SELECT 1 AS one");
    frmEditObjectText *w = openNew(QStringLiteral("View"), text);
    const QString offered = workingFileOf(*std::dynamic_pointer_cast<KOVRAVersionedItem>(w->CurrentObject()));
    QString filter;
    frmEditObjectText::SetFileChooser([&](QWidget *, const frmEditObjectText::FileDialogRequest &r) {
        filter = r.filter;
        return r.offeredName;
    });
    ASSERT_TRUE(w->SaveText(frmEditObjectText::Prompt::Silent)) << m_ui->lastMessage().text.toStdString();
    EXPECT_EQ(ReadTextFile(offered, false), text);
    EXPECT_FALSE(w->editor()->IsModified());
    EXPECT_EQ(filter, QStringLiteral("View Files (*.vw);;SQL Script Files (*.sql);;All Files (*)"));
    EXPECT_TRUE(m_ui->messages().isEmpty());

    // A file that cannot be written is reported and the text is kept.
    typeText(w, text + QStringLiteral(" -- more"));
    frmEditObjectText::SetFileChooser(
        [&](QWidget *, const frmEditObjectText::FileDialogRequest &) { return m_dir.filePath("no/such/folder/v.vw"); });
    EXPECT_FALSE(w->SaveText(frmEditObjectText::Prompt::Silent));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Text not Saved"));
    EXPECT_TRUE(w->editor()->IsModified());
}

TEST_F(ObjectTextEditor, LoadTextReplacesTheTextAsAChangeAndRefusesEmptyFiles)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    frmEditObjectText *w = open(p);
    ASSERT_TRUE(checkOut(w));
    const QString source = m_dir.filePath("other.sql");
    const QString empty = m_dir.filePath("empty.sql");
    OverwriteTextFile(source, kP1Changed);
    OverwriteTextFile(empty, QString());
    QString chosen = source;
    frmEditObjectText::SetFileChooser([&](QWidget *, const frmEditObjectText::FileDialogRequest &) { return chosen; });

    w->OpenText();
    EXPECT_EQ(w->editor()->Text(), kP1Changed);
    EXPECT_TRUE(w->editor()->IsModified()) << "closing asks about the loaded text";
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("File Loaded"));

    m_ui->answerMsgBox(Msg::No);
    w->OpenText();
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Discard Changes Made?"));
    EXPECT_EQ(w->editor()->Text(), kP1Changed);

    chosen = empty;
    m_ui->answerMsgBox(Msg::Yes);
    w->OpenText();
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("The specified file is empty!"));
    EXPECT_EQ(w->editor()->Text(), kP1Changed);

    ASSERT_TRUE(w->SaveText(frmEditObjectText::Prompt::Ask));
    EXPECT_EQ(ReadTextFile(workingFileOf(*p), false), kP1Changed) << "the editor stays bound to the object's file";
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Text Saved"));
}

namespace {
struct CloseCase
{
    int preset;         // SaveChangesEditDefault with the dialog switched off; 0 shows the dialog
    const char *option; // the option the dialog is answered with ("" cancels)
    bool closes;
    bool stillCheckedOut;
    int versionsAfter;
};
} // namespace

class CloseDecision : public EditorWindowFixture, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseDecision, TheChosenActionDecidesWhetherTheWindowCloses)
{
    const CloseCase c = GetParam();
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    m_db->SetShowCommentPrompt(false);
    if (c.preset != 0) {
        m_db->SetShowSaveChangesEdit(false);
        m_db->SetSaveChangesEditDefault(c.preset);
    }
    QPointer<frmEditObjectText> w = open(p);
    frmEditObjectText *const window = w;
    ASSERT_TRUE(checkOut(w));
    typeText(w, kP1Changed);
    const QString option = QString::fromLatin1(c.option);
    ModalAnswer prompt(QStringLiteral("frmEditObjectTextSavePrompt"), [&](QWidget *d) {
        if (option.isEmpty()) {
            clickButton(d, "cmdCancel");
            return;
        }
        clickButton(d, c.option);
        clickButton(d, "cmdOK");
    });

    // A check-in or an undo of the check-out runs as the editor's job: the window closes itself
    // once it is done.
    const bool runsJob = c.closes && !c.stillCheckedOut;
    EXPECT_EQ(w->CloseItem(), c.closes && !runsJob);
    EXPECT_EQ(w && w->isStoreJobRunning(), runsJob) << "the store's work waits off the window";
    EXPECT_EQ(prompt.answered, c.preset == 0);
    for (int i = 0; i < 6000 && w && w->isStoreJobRunning(); ++i)
        QTest::qWait(5);
    EXPECT_EQ(m_services->closedChildren.contains(window), c.closes);
    EXPECT_EQ(p->IsCheckedOutByMe(), c.stillCheckedOut);
    EXPECT_EQ(versions(item), c.versionsAfter);
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Actions, CloseDecision,
                         ::testing::Values(CloseCase{0, "", false, true, 1}, CloseCase{0, "opt1", true, false, 2},
                                           CloseCase{0, "opt5", true, false, 1}, CloseCase{0, "opt4", true, true, 1},
                                           CloseCase{4, "", true, true, 1}, CloseCase{2, "", true, true, 1},
                                           CloseCase{1, "", true, false, 2}, CloseCase{5, "", true, false, 1}),
                         [](const auto &info) {
                             const CloseCase &c = info.param;
                             return c.preset == 0
                                        ? (c.option[0] ? std::string("Asked_") + c.option : std::string("Asked_Cancel"))
                                        : "Preset" + std::to_string(c.preset);
                         });

TEST_F(ObjectTextEditor, ForcedCloseAndUnchangedTextsCloseWithoutAQuestion)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    frmEditObjectText *w = open(p);
    EXPECT_TRUE(w->CloseItem()) << "not checked out, not changed";
    frmEditObjectText *w2 = open(p);
    ASSERT_TRUE(checkOut(w2));
    typeText(w2, kP1Changed);
    EXPECT_TRUE(w2->CloseItem(CloseMode::Force));
    EXPECT_EQ(m_services->closedChildren, (QList<KOVRAChildWindow *>{w, w2}));
    EXPECT_EQ(m_services->activeChild, nullptr);
    EXPECT_TRUE(p->IsCheckedOutByMe());
}

TEST_F(ObjectTextEditor, KeysGoToTheMainWindowAndFocusRegistersTheWindow)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    frmEditObjectText *w = open(p);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->editor()->clearFocus();
    EXPECT_FALSE(m_services->catchAltF4);
    m_services->activeChild = nullptr;
    w->SetFocusOfChild();
    EXPECT_TRUE(w->editor()->HasFocus());
    EXPECT_TRUE(m_services->catchAltF4);
    EXPECT_EQ(m_services->activeChild, w);

    m_services->keys.clear();
    QTest::keyClick(w->editor()->editor(), Qt::Key_F1);
    ASSERT_EQ(m_services->keys.size(), 2) << "press and release, each once";
    EXPECT_TRUE(m_services->keys[0].press);
    EXPECT_FALSE(m_services->keys[1].press);
    EXPECT_EQ(m_services->keys[0].key, int(Qt::Key_F1));
    EXPECT_EQ(m_services->keys[0].helpContext, 35);

    w->Find();
    EXPECT_FALSE(m_services->catchAltF4) << "the find bar has the focus";
    EXPECT_EQ(w->caretText(), QStringLiteral("Ln 1, Col 1"));
}

namespace {
struct KindCase
{
    const char *itemType;
    const char *name;
    const char *created;
    const char *changed;
};
} // namespace

class EveryKind : public EditorWindowFixture, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(EveryKind, GoesThroughCheckOutAndCheckIn)
{
    const KindCase c = GetParam();
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    m_db->SetShowCommentPrompt(false);
    m_db->SetShowPermissionsOnNewObjectCreate(true);
    frmEditObjectText *created = openNew(QLatin1String(c.itemType), QLatin1String(c.created));
    ASSERT_TRUE(checkIn(created)) << m_ui->lastMessage().text.toStdString();
    EXPECT_EQ(m_services->permissionRequests.size(), QLatin1String(c.itemType) == QLatin1String("Trigger") ? 0 : 1)
        << "a trigger has no permissions to edit";
    const QString id = idOf(QLatin1String(c.name));
    auto object = created->CurrentObject();

    frmEditObjectText *w = open(object);
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("- Edit [Read Only]")));
    ASSERT_TRUE(checkOut(w));
    typeText(w, QLatin1String(c.changed));
    ASSERT_TRUE(checkIn(w)) << m_ui->lastMessage().text.toStdString();
    EXPECT_EQ(serverText(QLatin1String(c.name)), QLatin1String(c.changed));
    EXPECT_EQ(versions(id + std::dynamic_pointer_cast<KOVRAVersionedItem>(object)->FileExtension()), 2);
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryKind,
    ::testing::Values(KindCase{"View", "V1", "CREATE VIEW dbo.V1 AS SELECT id FROM dbo.Orders",
                               "CREATE VIEW dbo.V1 AS SELECT id AS ident FROM dbo.Orders"},
                      KindCase{"UserDefinedFunction", "F1",
                               "CREATE FUNCTION dbo.F1 () RETURNS int AS BEGIN RETURN 1 END",
                               "CREATE FUNCTION dbo.F1 () RETURNS int AS BEGIN RETURN 2 END"},
                      KindCase{"Trigger", "TR1", "CREATE TRIGGER dbo.TR1 ON dbo.Orders FOR INSERT AS SELECT 1 AS one",
                               "CREATE TRIGGER dbo.TR1 ON dbo.Orders FOR INSERT, UPDATE AS SELECT 1 AS one"},
                      KindCase{"StoredProcedure", "P1", "CREATE PROC dbo.P1 AS SELECT 1 AS one",
                               "CREATE PROC dbo.P1 @a int AS SELECT @a AS a"}),
    [](const auto &info) { return std::string(info.param.itemType); });

TEST_F(ObjectTextEditor, TheStatusBarSaysWhatClosingWillDo)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    frmEditObjectText *w = open(p);
    m_db->SetShowSaveChangesEdit(false);
    m_db->SetSaveChangesEditDefault(1);
    w->RefreshStatusBar();
    EXPECT_EQ(w->onCloseText(), QString()) << "not checked out: closing never acts";
    ASSERT_TRUE(checkOut(w));
    w->RefreshStatusBar();
    EXPECT_EQ(w->onCloseText(), QStringLiteral("On Closing this item  it will be Checked In"));
    m_db->SetSaveChangesEditDefault(3);
    w->RefreshStatusBar();
    EXPECT_EQ(w->onCloseText(), QString());
}

TEST_F(ObjectTextEditor, TheWindowSizeIsRememberedButNotWhileOpeningOrMinimised)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    m_db->SetChildWindowWidth(500 * 15);
    m_db->SetChildWindowHeight(300 * 15);
    frmEditObjectText *w = open(p);
    EXPECT_EQ(w->size(), QSize(500, 300));
    EXPECT_EQ(m_db->ChildWindowWidth(), 500 * 15);

    w->resize(640, 420);
    EXPECT_EQ(m_db->ChildWindowWidth(), 640 * 15);
    EXPECT_EQ(m_db->ChildWindowHeight(), 420 * 15);
    w->setWindowState(Qt::WindowMinimized);
    w->resize(200, 100);
    EXPECT_EQ(m_db->ChildWindowWidth(), 640 * 15);

    m_db->SetChildWindowState(ChildWindowShow::Maximised);
    frmEditObjectText *later = open(p);
    EXPECT_TRUE(later->windowState() & Qt::WindowMaximized);
}

TEST_F(ObjectTextEditor, AWindowOpensWideEnoughForItsCaptionAsFarAsTheAreaAllows)
{
    auto p = storedProcedure(QStringLiteral("usp_RecalculateCustomerOrderTotals"), QStringLiteral("SELECT 1 AS one"));
    m_db->SetChildWindowWidth(300 * 15);
    m_db->SetChildWindowHeight(300 * 15);
    for (const int areaWidth : {1000, 420}) {
        MdiServices services(m_db.get());
        services.area.resize(areaWidth, 700);
        services.area.show();
        MakeWindowRoutes().OpenObject(services, p);
        ASSERT_EQ(services.area.subWindowList().size(), 1);
        QMdiSubWindow &sub = *services.area.subWindowList().constFirst();
        if (areaWidth == 1000) {
            EXPECT_LE(captionOverflow(sub), 0) << "the caption is cut: " << sub.width() << " pixels wide";
        } else {
            EXPECT_GT(sub.width(), 300) << "widened as far as the area allows";
            EXPECT_LE(sub.width(), services.area.viewport()->width());
        }
        EXPECT_EQ(sub.height(), 300);
        EXPECT_EQ(m_db->ChildWindowWidth(), 300 * 15) << "the stored size stays the user's";
    }
}

TEST_F(ObjectTextEditor, InTheMainWindowsAreaClosingRemovesTheSubWindowUnlessRefused)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    MdiServices services(m_db.get());
    services.area.resize(1000, 700);
    services.area.show();
    m_db->SetChildWindowWidth(450 * 15);
    m_db->SetChildWindowHeight(350 * 15);
    auto *w = static_cast<frmEditObjectText *>(MakeWindowRoutes().OpenObject(services, p));
    ASSERT_EQ(services.area.subWindowList().size(), 1);
    QMdiSubWindow *sub = services.area.subWindowList().constFirst();
    EXPECT_EQ(sub->size(), QSize(450, 350)) << "the active sub-window takes the stored size";
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("P1 (Stored Procedure) - Edit [Read Only]"));
    ASSERT_TRUE(checkOut(w));
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("P1 (Stored Procedure) - Edit"));

    typeText(w, kP1Changed);
    ModalAnswer cancel(QStringLiteral("frmEditObjectTextSavePrompt"), [](QWidget *d) { clickButton(d, "cmdCancel"); });
    sub->close();
    EXPECT_TRUE(cancel.answered);
    EXPECT_EQ(services.area.subWindowList().size(), 1) << "the close box asks and Cancel keeps the window";

    QPointer<QMdiSubWindow> guard(sub);
    EXPECT_TRUE(w->CloseItem(CloseMode::Force));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(services.area.subWindowList().isEmpty());
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(services.closedChildren.size(), 1);
}

TEST_F(ObjectTextEditor, TheDescriptionIsEditedAndAskedForAfterANewObjectsFirstCheckIn)
{
    m_db->SetShowCommentPrompt(false);
    m_db->SetShowDescriptionPrompt(true);
    frmEditObjectText *w = openNew(QStringLiteral("View"), QStringLiteral("CREATE VIEW dbo.V2 AS SELECT 1 AS one"));
    // The current text is read as a job while the dialog shows; the dialog takes input once it is read.
    auto waitForRead = [](QWidget *d) {
        return QTest::qWaitFor([d] { return !static_cast<frmItemDescription *>(d)->isLoading(); }, 10000);
    };
    ModalAnswer first(QStringLiteral("frmItemDescription"), [&](QWidget *d) {
        ASSERT_TRUE(waitForRead(d));
        d->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"))->setPlainText(QStringLiteral("One row"));
        clickButton(d, "cmdOK");
    });
    ASSERT_TRUE(checkIn(w)) << m_ui->lastMessage().text.toStdString();
    ASSERT_TRUE(first.answered);
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isStoreJobRunning(); }, 10000)) << "the description is saved";
    auto object = std::dynamic_pointer_cast<KOVRAVersionedItem>(w->CurrentObject());
    EXPECT_EQ(object->Description(), QStringLiteral("One row"));

    ModalAnswer edit(QStringLiteral("frmItemDescription"), [&](QWidget *d) {
        ASSERT_TRUE(waitForRead(d));
        auto *txt = d->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        EXPECT_EQ(txt->toPlainText(), QStringLiteral("One row"));
        txt->setPlainText(QStringLiteral("One row, one column"));
        clickButton(d, "cmdOK");
    });
    {
        // The store takes it as a job: the command returns at once, the store commands wait.
        localdb::setCommandDelay(100);
        const auto reset = qScopeGuard([] { localdb::setCommandDelay(0); });
        w->ChangeDescription();
        EXPECT_TRUE(w->isStoreJobRunning()) << "the command returned before the store took the text";
        EXPECT_FALSE(w->CanCheckOut() || w->CanDescription());
        ASSERT_TRUE(QTest::qWaitFor([w] { return !w->isStoreJobRunning(); }, 10000));
    }
    EXPECT_EQ(object->Description(), QStringLiteral("One row, one column"));
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));
    EXPECT_TRUE(w->cursor().shape() == Qt::ArrowCursor) << "the hourglass is gone";
}

namespace {
void waitForStoreJob(frmEditObjectText *w)
{
    for (int i = 0; i < 6000 && w->isStoreJobRunning(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(w->isStoreJobRunning());
}
} // namespace

// Check Out and Undo Check Out as the main window starts them run as jobs: the command returns
// while the store works, with the store commands, the text and closing unavailable meanwhile.
TEST_F(ObjectTextEditor, CheckOutAndUndoRunAsJobsWithTheCommandsDisabledMeanwhile)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);

    w->CheckOut();
    EXPECT_TRUE(w->isStoreJobRunning());
    EXPECT_EQ(w->statusText(), QStringLiteral("Checking Out Item ..."));
    EXPECT_FALSE(w->CanCheckOut() || w->CanGetLatest() || w->CanUndoCheckOut() || w->CanCheckIn());
    EXPECT_TRUE(w->editor()->Locked());
    EXPECT_FALSE(w->CloseItem()) << "a close that would ask waits for the store";
    waitForStoreJob(w);
    EXPECT_TRUE(p->IsCheckedOutByMe());
    EXPECT_FALSE(m_vss->CheckedOutBy(item).isEmpty());
    EXPECT_FALSE(w->editor()->Locked());
    EXPECT_TRUE(w->CanUndoCheckOut() && w->CanCheckIn());
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();

    w->UndoCheckout();
    EXPECT_TRUE(w->isStoreJobRunning());
    EXPECT_EQ(w->statusText(), QStringLiteral("Undoing Check Out of Item ..."));
    waitForStoreJob(w);
    EXPECT_FALSE(p->IsCheckedOutByMe());
    EXPECT_TRUE(m_vss->CheckedOutBy(item).isEmpty());
    EXPECT_TRUE(w->editor()->Locked());
    EXPECT_TRUE(w->CanCheckOut());
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
}

// Get Latest Version runs as a job like Check Out, and the job hands the window the object's state:
// the window reads nothing afterwards. Its own database connection is closed while the job runs;
// a read of its own would find the object missing from SQL Server.
TEST_F(ObjectTextEditor, GetLatestRunsAsAJobAndTheWindowReadsNothingAfterwards)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);
    // A newer version in the store than the working copy the editor shows.
    ASSERT_TRUE(m_vss->CheckOut(item));
    ASSERT_TRUE(m_vss->CheckIn(item, QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 2 AS two")));
    ASSERT_TRUE(QFile::remove(m_vss->GetItemFileName(item)));

    w->GetLatestVersion();
    EXPECT_TRUE(w->isStoreJobRunning());
    EXPECT_EQ(w->statusText(), QStringLiteral("Getting Latest Version ..."));
    EXPECT_FALSE(w->CanCheckOut() || w->CanGetLatest());
    p->ActiveDBConnection()->CloseConnection();
    waitForStoreJob(w);
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    EXPECT_TRUE(w->editor()->Text().contains(QStringLiteral("SELECT 2 AS two")));
    EXPECT_TRUE(p->InSQL()) << "the state came from the job";
    EXPECT_TRUE(p->InVSS());
    ASSERT_EQ(m_services->refreshes.size(), 1);
    EXPECT_EQ(m_services->refreshes[0].key, QStringLiteral("I") + p->DBID());
}

// A get-latest that cannot write the working copy tells the user as the store did on the window.
TEST_F(ObjectTextEditor, AFailedGetLatestShowsTheStoresMessage)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);
    const QString workingFile = blockWorkingCopy(item);
    const ScriptedUserInterface::Shown expected = StoreRefusal([&] { m_vss->GetLatestVersion(item); });
    ASSERT_TRUE(m_ui->messages().isEmpty());

    w->GetLatestVersion();
    waitForStoreJob(w);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text, expected.text);
    EXPECT_EQ(m_ui->lastMessage().title, expected.title);
    EXPECT_EQ(m_ui->lastMessage().style, expected.style);
    EXPECT_TRUE(m_services->refreshes.isEmpty()) << "nothing changed to show";
    QDir(workingFile).removeRecursively();
}

// The window's own check-out and get-latest (the close prompt's and the history's) show the store's
// refusal: its sentence and description under the operation's title, with the error icon.
TEST_F(ObjectTextEditor, TheWindowShowsTheStoresRefusalOfItsOwnCommands)
{
    const struct
    {
        const char *verb;
        const char *title;
        std::function<bool(frmEditObjectText *)> command;
    } cases[] = {
        {"check out", "Could not check out", [this](frmEditObjectText *w) { return checkOut(w); }},
        {"get the latest version of", "Could not get latest version",
         [this](frmEditObjectText *w) { return getLatest(w); }},
    };
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);
    const QString workingFile = blockWorkingCopy(item);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        m_ui->clear();
        EXPECT_FALSE(c.command(w));
        ASSERT_EQ(m_ui->messages().size(), 1);
        const auto shown = m_ui->lastMessage();
        const QString sentence = QStringLiteral("An error ocuured while trying to ") + QString::fromLatin1(c.verb) +
                                 QStringLiteral(" the item '") + item + QStringLiteral("'.\n(");
        EXPECT_TRUE(shown.text.startsWith(sentence)) << shown.text.toStdString();
        EXPECT_EQ(shown.title, QString::fromLatin1(c.title));
        EXPECT_EQ(shown.style, Msg::Critical);
    }
    QDir(workingFile).removeRecursively();
}

// A store error met while the job reads the object's state after its step (the stored text of an
// object SQL Server no longer holds cannot be read) is shown once, as the store words it, and
// the item stays as the step left it. The check-out finds the item taken by Ben: nothing is
// written. The get-latest finds the item checked out to the user with no working copy to
// replace: nothing is written either; the working copy's absence is then the editor's own notice.
TEST_F(ObjectTextEditor, AStoreErrorInTheStateReadIsShownOnceAndTheItemStaysAsItWas)
{
    const struct
    {
        const char *name;
        const char *procedure;
        std::function<void(frmEditObjectText *, const QString &item)> prepare;
        void (frmEditObjectText::*command)();
        QStringList titlesAfter; // what the window tells after the store's error
    } cases[] = {
        {"check out of an item Ben holds", "P1", [this](frmEditObjectText *, const QString &item) { benChecksOut(item); },
         &frmEditObjectText::CheckOut, {}},
        {"get latest of an item checked out without its working copy", "P2",
         [this](frmEditObjectText *w, const QString &item) {
             ASSERT_TRUE(checkOut(w));
             ASSERT_TRUE(QFile::remove(m_vss->GetItemFileName(item)));
         },
         &frmEditObjectText::GetLatestVersion, {QStringLiteral("File not Loaded")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.procedure);
        auto p = storedProcedure(name, QStringLiteral("SELECT 1 AS one"));
        const QString item = p->DBID() + QStringLiteral(".sp");
        frmEditObjectText *w = open(p);
        c.prepare(w, item);
        exec(QStringLiteral("DROP PROCEDURE dbo.") + name);
        ASSERT_GT(spoilStoredText(dataFile(), item), 0);
        const ScriptedUserInterface::Shown expected =
            StoreRefusal([&] { m_vss->ItemText(item, {.IfCheckedOutUseIt = true}); });
        const QString holder = m_vss->CheckedOutBy(item);
        const QString workingFile = m_vss->GetItemFileName(item);
        const bool hadWorkingCopy = QFileInfo::exists(workingFile);
        m_ui->clear();

        (w->*c.command)();
        EXPECT_TRUE(w->isStoreJobRunning()) << "the command returned before the store's work";
        waitForStoreJob(w);
        QStringList titles;
        for (const auto &m : m_ui->messages())
            titles << m.title;
        EXPECT_EQ(titles, QStringList{expected.title} + c.titlesAfter);
        ASSERT_FALSE(m_ui->messages().isEmpty());
        const auto shown = m_ui->messages().first();
        EXPECT_EQ(shown.text, expected.text);
        EXPECT_EQ(shown.style, expected.style);
        EXPECT_EQ(m_vss->CheckedOutBy(item), holder);
        EXPECT_EQ(QFileInfo::exists(workingFile), hadWorkingCopy) << "a working copy was written or removed";
        EXPECT_FALSE(p->InSQL()) << "the window shows the state the job read";
        EXPECT_TRUE(p->InVSS());
    }
}

// A forced close while the check-out runs cancels it: the item ends checked out completely or
// not at all, never between.
TEST_F(ObjectTextEditor, AForcedCloseDuringCheckOutLeavesTheItemWholeEitherWay)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    QPointer<frmEditObjectText> w = open(p);
    w->CheckOut();
    ASSERT_TRUE(w->isStoreJobRunning());
    ASSERT_TRUE(w->CloseItem(CloseMode::Force));
    for (int i = 0; i < 200 && w; ++i)
        QTest::qWait(5);
    // The job ends on its own: the item is looked at once it has, however long that took.
    ASSERT_TRUE(JobRunner::waitForRunsToEnd(20000));
    expectWholeCheckOut(item);
}

// Undo Check Out chosen on closing the window runs as the editor's job; a forced close meanwhile
// (the program ending) cancels it: the item ends checked out with its writable working copy, or
// undone with a read-only one, never between.
TEST_F(ObjectTextEditor, AForcedCloseDuringAnUndoChosenOnClosingLeavesTheItemWhole)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    m_db->SetShowSaveChangesEdit(false);
    m_db->SetSaveChangesEditDefault(int(CloseAction::UndoCheckOut));
    QPointer<frmEditObjectText> w = open(p);
    frmEditObjectText *const window = w;
    ASSERT_TRUE(checkOut(w));
    typeText(w, kP1Changed);
    EXPECT_FALSE(w->CloseItem()) << "the window waits for the undo";
    ASSERT_TRUE(w->isStoreJobRunning());
    EXPECT_EQ(w->statusText(), QStringLiteral("Undoing Check Out of Item ..."));
    EXPECT_FALSE(w->CanCheckIn() || w->CanUndoCheckOut());
    ASSERT_TRUE(w->CloseItem(CloseMode::Force));
    EXPECT_TRUE(m_services->closedChildren.contains(window));
    // Nothing the cancelled job still sends reaches the closed window.
    for (int i = 0; i < 200 && w; ++i)
        QTest::qWait(5);
    ASSERT_TRUE(JobRunner::waitForRunsToEnd(20000));
    expectWholeCheckOut(item);
}

namespace {
// Slows every command of the embedded server for one test.
struct SlowServer
{
    explicit SlowServer(int milliseconds) { localdb::setCommandDelay(milliseconds); }
    ~SlowServer() { localdb::setCommandDelay(0); }
};

// Starts Check In against a server slowed by delay ms a command, closes the window by force after
// closeAfter commands' time and gives the job the time to end on its own.
void forceCloseDuringCheckIn(QPointer<frmEditObjectText> &w, int delay, double closeAfter)
{
    {
        SlowServer slow(delay);
        w->CheckIn();
        ASSERT_TRUE(w->isStoreJobRunning());
        QTest::qWait(int(closeAfter * delay));
        ASSERT_TRUE(w->CloseItem(CloseMode::Force));
        for (int i = 0; i < 200 && w; ++i)
            QTest::qWait(5);
    }
    // The last of the job's commands run unslowed; the sides are looked at once it has ended.
    ASSERT_TRUE(JobRunner::waitForRunsToEnd(20000));
}
} // namespace

// Check In as the main window starts it runs the syntax test and the check-in as jobs: the command
// returns while the server works, with the store commands, the text and closing unavailable; the
// comment is asked for between the two jobs, and the window shows the outcome afterwards.
TEST_F(ObjectTextEditor, CheckInRunsAsJobsWithTheCommandsDisabledMeanwhile)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);
    ASSERT_TRUE(checkOut(w));
    typeText(w, kP1Changed);
    ModalAnswer comment(QStringLiteral("frmComment"), [](QWidget *d) {
        d->findChild<QPlainTextEdit *>(QStringLiteral("txtComment"))->setPlainText(QStringLiteral("by job"));
        clickButton(d, "cmdOK");
    });
    SlowServer slow(30);

    w->CheckIn();
    EXPECT_TRUE(w->isStoreJobRunning()) << "the command returned before the server answered";
    EXPECT_EQ(w->statusText(), QStringLiteral("Checking In Item ..."));
    EXPECT_FALSE(w->CanCheckOut() || w->CanGetLatest() || w->CanUndoCheckOut() || w->CanCheckIn());
    EXPECT_TRUE(w->editor()->Locked());
    EXPECT_FALSE(w->CloseItem()) << "a close that would ask waits for the check-in";
    w->CheckIn();
    EXPECT_FALSE(comment.answered);
    for (int i = 0; i < 6000 && !comment.answered; ++i)
        QTest::qWait(5);
    EXPECT_TRUE(comment.answered) << "the comment is asked for after the test passed";
    waitForStoreJob(w);

    EXPECT_EQ(serverText(QStringLiteral("P1")), kP1Changed);
    EXPECT_EQ(versions(item), 2) << "one check-in, though the command came twice";
    EXPECT_EQ(latestComment(item), QStringLiteral("by job"));
    EXPECT_FALSE(p->IsCheckedOutByMe());
    EXPECT_TRUE(w->editor()->Locked());
    EXPECT_FALSE(w->editor()->IsModified());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("P1 (Stored Procedure) - Edit [Read Only]"));
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    EXPECT_TRUE(objectsNamed(QStringLiteral("sptmp%")).isEmpty()) << "the test's throw-away object is dropped";
}

// The messages of a check-in that ran as a job reach the user from the window, in the order the
// check-in on the window's thread shows them: a refused text, and a store that refuses the text the
// database took.
TEST_F(ObjectTextEditor, ACheckInJobsMessagesAreShownByTheWindowInOrder)
{
    m_db->SetShowCommentPrompt(false);
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    frmEditObjectText *w = open(p);
    ASSERT_TRUE(checkOut(w));
    const QString broken = QStringLiteral("CREATE PROCEDURE dbo.P1 AS\r\nSELECT 1 AS one\r\nSELEC 2 FROM");
    typeText(w, broken);
    w->CheckIn();
    waitForStoreJob(w);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Syntax Error")});
    EXPECT_EQ(m_ui->lastMessage().text,
              serverError(QStringLiteral("CREATE PROCEDURE dbo.Px AS\r\nSELECT 1 AS one\r\nSELEC 2 FROM"),
                          WithLine::Shown));
    EXPECT_EQ(versions(item), 1);
    EXPECT_EQ(w->editor()->Text(), broken);
    EXPECT_TRUE(p->IsCheckedOutByMe());
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));

    // The store no longer holds the check-out: the database takes the text, the store refuses it.
    m_ui->clear();
    typeText(w, kP1Changed);
    ASSERT_TRUE(m_vss->UndoCheckout(item));
    w->CheckIn();
    waitForStoreJob(w);
    EXPECT_EQ(serverText(QStringLiteral("P1")), kP1Changed);
    EXPECT_EQ(versions(item), 1);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Could not Check In Item")});
    EXPECT_EQ(m_ui->lastMessage().text,
              QStringLiteral("The database now runs the new text of [dbo].[P1], but the version store did not take it "
                             "and still holds the previous version (is the item still checked out to you?).\r\n\r\n"
                             "The new text is kept in the working file ") +
                  m_vss->GetItemFileName(item) + QLatin1Char('.'));
    EXPECT_EQ(m_ui->lastMessage().style, Msg::OKOnly | Msg::Exclamation);
    EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));
}

// A forced close while the check-in runs cancels it wherever it is: the database and the store end
// as before (the item still checked out) or with the check-in completed, never between, and the
// syntax test leaves no throw-away object behind.
TEST_F(ObjectTextEditor, AForcedCloseDuringCheckInLeavesDatabaseAndStoreTogether)
{
    m_db->SetShowCommentPrompt(false);
    // How long the close waits after the command, in commands of the slowed server: before the
    // test's creation, during the creation, the drop, the ALTER, and the store's check-in.
    const QList<double> closeAfter = {0, 0.5, 1.5, 2.5, 3.5, 4.5, 6};
    constexpr int kDelay = 40;
    for (int round = 0; round < closeAfter.size(); ++round) {
        SCOPED_TRACE(closeAfter[round]);
        const QString name = QStringLiteral("P%1").arg(round + 10);
        auto p = storedProcedure(name, QStringLiteral("SELECT 1 AS one"));
        const QString item = p->DBID() + QStringLiteral(".sp");
        const QString changed = QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 2 AS two").arg(name);
        QPointer<frmEditObjectText> w = open(p);
        ASSERT_TRUE(checkOut(w));
        typeText(w, changed);
        forceCloseDuringCheckIn(w, kDelay, closeAfter[round]);
        const bool altered = serverText(name) == changed;
        const qsizetype stored = versions(item);
        const bool checkedOut = !m_vss->CheckedOutBy(item).isEmpty();
        if (altered)
            EXPECT_TRUE(stored == 2 && !checkedOut) << "the database took the text the store did not";
        else
            EXPECT_TRUE(stored == 1 && checkedOut) << "the store took the text the database did not";
        EXPECT_TRUE(objectsNamed(QStringLiteral("sptmp%")).isEmpty()) << "a throw-away object was left";
        EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    }
}

// Test SQL as the main window starts it runs the syntax test as a job on a connection of its own;
// the window says "Syntax is OK" or shows the server's error afterwards, and nothing of the test stays
// in the database.
TEST_F(ObjectTextEditor, TestSqlRunsAsAJobAndTheWindowShowsItsOutcome)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    frmEditObjectText *w = open(p);
    ASSERT_TRUE(checkOut(w));
    const struct
    {
        QString text;
        QString title;
        QString message;
    } cases[] = {
        {kP1Changed, QStringLiteral("Syntax OK"), QStringLiteral("Syntax is OK")},
        {QStringLiteral("CREATE PROCEDURE dbo.P1 AS\r\nSELEC 2 FROM"), QStringLiteral("Syntax Error"),
         serverError(QStringLiteral("CREATE PROCEDURE dbo.Px AS\r\nSELEC 2 FROM"), WithLine::Shown)},
        {QStringLiteral("CREATE PROCEDURE dbo.P2 AS SELECT 1 AS one"), QStringLiteral("Syntax Error"),
         QStringLiteral("The Name of the object cannot be changed!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        m_ui->clear();
        typeText(w, c.text);
        {
            SlowServer slow(20);
            w->TestItem();
            EXPECT_TRUE(w->isStoreJobRunning());
            EXPECT_TRUE(m_ui->messages().isEmpty()) << "the outcome comes when the job ended";
            waitForStoreJob(w);
        }
        EXPECT_EQ(titles(), QStringList{c.title});
        EXPECT_EQ(m_ui->lastMessage().text, c.message);
        EXPECT_EQ(w->editor()->Text(), c.text);
        EXPECT_TRUE(w->CanCheckIn() && w->CanTestSQL());
    }
    EXPECT_EQ(serverText(QStringLiteral("P1")), kP1);
    EXPECT_TRUE(objectsNamed(QStringLiteral("sptmp%")).isEmpty());
}

// A new object's first Check In runs as a job too: the object is created, added to the store and
// the editor takes its identity when the job ended, as the check-in on the window's thread does.
TEST_F(ObjectTextEditor, ANewObjectsFirstCheckInRunsAsAJob)
{
    m_db->SetShowCommentPrompt(false);
    m_db->SetShowPermissionsOnNewObjectCreate(true);
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.Fresh AS SELECT 1 AS one");
    frmEditObjectText *w = openNew(QStringLiteral("StoredProcedure"), text);
    {
        SlowServer slow(20);
        w->CheckIn();
        EXPECT_TRUE(w->isStoreJobRunning());
        EXPECT_FALSE(w->CanCheckIn());
        EXPECT_EQ(w->ObjectKey(), QStringLiteral("NEW"));
        waitForStoreJob(w);
    }
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    const QString id = idOf(QStringLiteral("Fresh"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(w->ObjectKey(), QStringLiteral("I") + id);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Fresh (Stored Procedure) - Edit [Read Only]"));
    EXPECT_EQ(refreshKeys(*m_services), QStringList{QStringLiteral("StoredProcedures/StoredProcedures")});
    ASSERT_EQ(m_services->permissionRequests.size(), 1);
    EXPECT_EQ(versions(id + QStringLiteral(".sp")), 1);
}

// A forced close while a new object's check-in runs: the object ends in neither the database nor
// the store, or in both.
TEST_F(ObjectTextEditor, AForcedCloseDuringANewObjectsCheckInLeavesBothSidesTogether)
{
    m_db->SetShowCommentPrompt(false);
    constexpr int kDelay = 40;
    const QList<double> closeAfter = {0, 1.5, 3.5, 8};
    for (int round = 0; round < closeAfter.size(); ++round) {
        SCOPED_TRACE(closeAfter[round]);
        const QString name = QStringLiteral("Fresh%1").arg(round);
        QPointer<frmEditObjectText> w =
            openNew(QStringLiteral("StoredProcedure"), QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 1").arg(name));
        forceCloseDuringCheckIn(w, kDelay, closeAfter[round]);
        const QString id = idOf(name);
        if (id.isEmpty())
            EXPECT_TRUE(objectsNamed(name).isEmpty());
        else
            EXPECT_EQ(versions(id + QStringLiteral(".sp")), 1) << "created in the database, not in the store";
        EXPECT_TRUE(objectsNamed(QStringLiteral("sptmp%")).isEmpty());
    }
}

// Check In chosen on closing the window runs as the editor's check-in job: the window stays open
// and live while it runs and closes itself once the item is checked in; a check-in the server
// refuses keeps it open, with its message, and the item as it was.
TEST_F(ObjectTextEditor, CheckInChosenOnClosingRunsAsTheCheckInJobAndThenCloses)
{
    m_db->SetShowCommentPrompt(false);
    struct Case
    {
        QString name;
        QString text;
        bool checkedIn;
    };
    const Case cases[] = {{QStringLiteral("P1"), kP1Changed, true},
                          {QStringLiteral("P2"), QStringLiteral("CREATE PROCEDURE dbo.P2 AS\r\nSELEC 2 FROM"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto p = storedProcedure(c.name, QStringLiteral("SELECT 1 AS one"));
        const QString before = serverText(c.name);
        const QString item = p->DBID() + QStringLiteral(".sp");
        MdiServices services(m_db.get());
        services.area.resize(1000, 700);
        services.area.show();
        QPointer<frmEditObjectText> w = static_cast<frmEditObjectText *>(MakeWindowRoutes().OpenObject(services, p));
        ASSERT_EQ(services.area.subWindowList().size(), 1);
        QMdiSubWindow *sub = services.area.subWindowList().constFirst();
        ASSERT_TRUE(checkOut(w));
        typeText(w, c.text);
        m_ui->clear();
        ModalAnswer checkIn(QStringLiteral("frmEditObjectTextSavePrompt"), [](QWidget *d) {
            clickButton(d, "opt1");
            clickButton(d, "cmdOK");
        });
        SlowServer slow(30);

        sub->close();
        ASSERT_TRUE(checkIn.answered);
        EXPECT_TRUE(w->isStoreJobRunning()) << "the close returned before the server answered";
        EXPECT_EQ(w->statusText(), QStringLiteral("Checking In Item ..."));
        EXPECT_EQ(services.area.subWindowList().size(), 1) << "open while the check-in runs";
        bool turned = false;
        QTimer::singleShot(0, &services.area, [&turned] { turned = true; });
        sub->close();
        EXPECT_EQ(services.area.subWindowList().size(), 1) << "a second close waits for the check-in";
        for (int i = 0; i < 6000 && w && w->isStoreJobRunning(); ++i)
            QTest::qWait(5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(turned);

        EXPECT_EQ(serverText(c.name), c.checkedIn ? c.text : before);
        EXPECT_EQ(versions(item), c.checkedIn ? 2 : 1);
        EXPECT_EQ(p->IsCheckedOutByMe(), !c.checkedIn);
        EXPECT_EQ(services.closedChildren.size(), c.checkedIn ? 1 : 0);
        EXPECT_EQ(services.area.subWindowList().isEmpty(), c.checkedIn);
        if (c.checkedIn) {
            EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
        } else {
            ASSERT_EQ(m_ui->messages().size(), 1);
            EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Syntax Error"));
            EXPECT_EQ(w->statusText(), QStringLiteral("Ready."));
            EXPECT_TRUE(w->CloseItem(CloseMode::Force));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
