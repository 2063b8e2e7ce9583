#include "PermissionsFixture.h"
#include "app/editors/frmRenameObject.h"
#include "app/editors/frmUndelete.h"
#include "app/routes/WindowRoutes.h"
#include "support/RecordingMainServices.h"
#include "support/ServerHold.h"
#include "platform/localdb/LocalDb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
template <typename T> T *child(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = w->isVisible() ? w->findChild<T *>(QLatin1String(name)) : nullptr)
            return c;
    return nullptr;
}
void press(const char *button)
{
    QPushButton *b = child<QPushButton>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

// Waits until the undelete dialog's jobs have ended (its button takes clicks again): the list's
// read, an undeletion and the read that follows it.
void waitForUndeletion()
{
    ASSERT_TRUE(QTest::qWaitFor([] { return child<QPushButton>("cmdUndelete")->isEnabled(); }, 10000));
}

class RenameAndUndelete : public PermissionsFixture
{
protected:
    void SetUp() override
    {
        PermissionsFixture::SetUp();
        m_main = std::make_unique<RecordingMainServices>(m_db.get());
    }
    // Opens the undelete dialog, lets its list be read and closes it: the names it listed.
    QStringList listedDeletedItems()
    {
        QStringList listed;
        QTimer::singleShot(0, [&] {
            waitForUndeletion();
            QAbstractItemModel *m = child<QTreeView>("lvwDeletedItems")->model();
            for (int r = 0; r < m->rowCount(); ++r)
                listed << m->index(r, 0).data().toString();
            press("cmdClose");
        });
        EXPECT_FALSE(MakeWindowRoutes().ShowDeletedItems(*m_main)) << "closing undeletes nothing";
        return listed;
    }
    std::unique_ptr<RecordingMainServices> m_main;
};

} // namespace

TEST(frmRenameObject, NameChecks)
{
    struct Case
    {
        QString name;
        QString problem;
    };
    const QList<Case> cases{
        {"", "New Name is missing!"},
        {"p", "New Name is the same as the Old Name!"},
        {"a[b", "New Name is invalid!"},
        {"a]b", "New Name is invalid!"},
        {"a\tb", "New Name is invalid!"},
        {QString(129, QLatin1Char('x')), "New Name is invalid!"},
        {QString(128, QLatin1Char('x')), ""},
        {"P.2", ""},
        {"it's", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frmRenameObject::CheckNewName(c.name, QStringLiteral("P")), c.problem) << c.name.toStdString();
}

TEST_F(RenameAndUndelete, TheRenameDialogRefusesThenAnswersTheTrimmedName)
{
    QString asked;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(child<QLabel>("lblOldName")->text(), QStringLiteral("[dbo].[P]"));
        EXPECT_EQ(child<QLabel>("lblOwner")->text(), QStringLiteral("[dbo].["));
        QLineEdit *box = child<QLineEdit>("txtNewName");
        EXPECT_EQ(box->text(), QStringLiteral("P"));
        EXPECT_EQ(box->selectedText(), QStringLiteral("P"));
        QTest::keyClick(box, Qt::Key_F1);
        box->setText(QStringLiteral("   "));
        press("cmdRename");
        EXPECT_EQ(box->text(), QString()) << "the blanks are trimmed away";
        EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("New Name is missing!"));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Invalid Data"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::Exclamation);
        box->setText(QStringLiteral("x]y"));
        press("cmdRename");
        EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("New Name is invalid!"));
        EXPECT_TRUE(box->isVisible());
        box->setText(QStringLiteral("  it's  "));
        press("cmdRename");
    });
    asked = MakeWindowRoutes().RenameItem(*m_main, QStringLiteral("P"), QStringLiteral("dbo"));
    EXPECT_EQ(asked, QStringLiteral("it's"));
    EXPECT_EQ(m_ui->helpTopics, QList<int>{45});

    QTimer::singleShot(0, [] { press("cmdCancel"); });
    EXPECT_EQ(MakeWindowRoutes().RenameItem(*m_main, QStringLiteral("P"), QStringLiteral("dbo")), QString());
}

TEST_F(RenameAndUndelete, RenamingAProcedureGivesANewIdRenamesItsItemAndKeepsItsPermissions)
{
    exec(QStringLiteral("GRANT EXECUTE ON dbo.P TO sales"));
    exec(QStringLiteral("DENY EXECUTE ON dbo.P TO ben"));
    const QString oldId = m_procedure->DBID();
    QTimer::singleShot(0, [] {
        child<QLineEdit>("txtNewName")->setText(QStringLiteral("it's]"));
        press("cmdRename"); // refused: brackets never reach the rename
        child<QLineEdit>("txtNewName")->setText(QStringLiteral("it's"));
        press("cmdRename");
    });
    const QString newName = MakeWindowRoutes().RenameItem(*m_main, m_procedure->Name(), m_procedure->Owner());
    ASSERT_EQ(newName, QStringLiteral("it's"));
    m_ui->clear();

    const OperationOutcome renamed =
        m_db->RenameItem(QStringLiteral("StoredProcedure"), QStringLiteral("I") + oldId, newName);
    ASSERT_TRUE(renamed);
    const QString newId = m_sql->GetObjectID(QuoteName(newName), QStringLiteral("dbo"));
    ASSERT_FALSE(newId.isEmpty());
    EXPECT_NE(newId, oldId);
    EXPECT_EQ(idOf(QStringLiteral("P")), QString());
    EXPECT_TRUE(storeHas(newId + QStringLiteral(".sp")));
    EXPECT_FALSE(storeHas(oldId + QStringLiteral(".sp")));
    ASSERT_EQ(renamed.notices.size(), 1);
    EXPECT_EQ(renamed.notices.last().title, QStringLiteral("Item Successfully Renamed"));
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "the object shows nothing itself";
    EXPECT_EQ(protectRows(QStringLiteral("dbo.[it's]"), QStringLiteral("sales")), QStringList{"Grant Execute"});
    EXPECT_EQ(protectRows(QStringLiteral("dbo.[it's]"), QStringLiteral("ben")), QStringList{"Deny Execute"});
}

TEST(frmUndelete, SummaryOfAnUndeletion)
{
    struct Case
    {
        int checked, succeeded, failed;
        QString text;
        QString title;
        int icon;
    };
    const QList<Case> cases{
        {0, 0, 0, "", "", 0},
        {2, 2, 0, "All selected objects have been successfully undeleted.", "Undeletion Successful", Msg::Information},
        {2, 0, 2, "Non of the selected objects could be successfully undeleted!", "Undeletion Unsuccessful",
         Msg::Critical},
        {3, 2, 1,
         "Not all selected objects could be successfully undeleted! Of the 3 selected objects, 2 were successfully "
         "undeleted and 1 could not be undeleted!",
         "Undeletion Partly Successful", Msg::Exclamation},
        {3, 1, 2,
         "Not all selected objects could be successfully undeleted! Of the 3 selected objects, 1 was successfully "
         "undeleted and 2 could not be undeleted!",
         "Undeletion Partly Successful", Msg::Exclamation},
    };
    for (const Case &c : cases) {
        const auto s = frmUndelete::UndeleteSummary(c.checked, c.succeeded, c.failed);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.icon, c.icon);
    }
}

TEST_F(RenameAndUndelete, UndeletingThreeObjectsOfWhichOneCannotComeBack)
{
    QStringList ids;
    for (const char *name : {"P1", "P2", "P3"}) {
        auto p = storedProcedure(QLatin1String(name), QStringLiteral("SELECT 1 AS one"));
        ids << p->DBID();
        ASSERT_TRUE(m_db->DeleteItem(QStringLiteral("StoredProcedure"), QStringLiteral("I") + p->DBID()));
    }
    exec(QStringLiteral("CREATE PROCEDURE dbo.P2 AS SELECT 2 AS two")); // the name is taken again
    m_ui->clear();

    QStringList listed, types, left;
    QTimer::singleShot(0, [&] {
        waitForUndeletion(); // the list is read as a job
        QAbstractItemModel *m = child<QTreeView>("lvwDeletedItems")->model();
        EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Item Name"));
        EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Item Type"));
        for (int r = 0; r < m->rowCount(); ++r) {
            listed << m->index(r, 0).data().toString();
            types << m->index(r, 1).data().toString();
            EXPECT_EQ(m->index(r, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
        }
        press("cmdUndelete");
        waitForUndeletion();
        for (int r = 0; r < m->rowCount(); ++r)
            left << m->index(r, 0).data().toString();
        const int shown = m_ui->messages().size();
        press("cmdUndelete"); // nothing checked: no message, the list is read again
        EXPECT_EQ(m_ui->messages().size(), shown);
        QTest::keyClick(child<QTreeView>("lvwDeletedItems"), Qt::Key_F1);
        press("cmdClose");
    });
    EXPECT_TRUE(MakeWindowRoutes().ShowDeletedItems(*m_main)) << "two objects came back";

    listed.sort();
    EXPECT_EQ(listed, (QStringList{"P1", "P2", "P3"}));
    EXPECT_EQ(types, QStringList(3, m_db->GetObjectSubDisplayName(QStringLiteral("StoredProcedure"))));
    EXPECT_EQ(left, QStringList{"P2"});
    QStringList titles;
    for (const auto &m : m_ui->messages())
        titles << m.title;
    EXPECT_EQ(titles, (QStringList{"Could not Undelete Item", "Undeletion Partly Successful"}));
    // The server's refusal of the taken name without the driver's prefix, in a critical box.
    QString refusal;
    try {
        exec(QStringLiteral("CREATE PROCEDURE dbo.P2 AS SELECT 1 AS one"));
    } catch (const KovraError &e) {
        refusal = e.description().mid(QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]").size());
    }
    EXPECT_EQ(m_ui->messages().first().text, refusal);
    EXPECT_EQ(m_ui->messages().first().style, Msg::OKOnly | Msg::Critical);
    EXPECT_EQ(m_ui->lastMessage().text,
              QStringLiteral("Not all selected objects could be successfully undeleted! Of the 3 selected objects, 2 "
                             "were successfully undeleted and 1 could not be undeleted!"));
    EXPECT_EQ(m_ui->helpTopics, QList<int>{47});
    EXPECT_FALSE(idOf(QStringLiteral("P1")).isEmpty());
    EXPECT_FALSE(idOf(QStringLiteral("P3")).isEmpty());
    EXPECT_TRUE(m_vss->ItemIsDeleted(ids[1] + QStringLiteral(".sp")));
}

// Undeleting runs as a job: the dialog's events go on while the held server works, its list and
// button wait, and Close stops the job between objects: every object is either back on both sides
// or still deleted, and the dialog closes once the job told what it did.
TEST_F(RenameAndUndelete, UndeletingRunsOffTheWindowAndCloseStopsBetweenObjects)
{
    QStringList ids;
    for (const char *name : {"P1", "P2"}) {
        auto p = storedProcedure(QLatin1String(name), QStringLiteral("SELECT 1 AS one"));
        ids << p->DBID();
        ASSERT_TRUE(m_db->DeleteItem(QStringLiteral("StoredProcedure"), QStringLiteral("I") + p->DBID()));
    }
    m_ui->clear();
    bool waited = false;
    QTimer::singleShot(0, [&] {
        waitForUndeletion(); // the list is read as a job
        QAbstractItemModel *m = child<QTreeView>("lvwDeletedItems")->model();
        for (int r = 0; r < m->rowCount(); ++r)
            m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
        ServerHold undeleting;
        press("cmdUndelete");
        auto *dialog = qobject_cast<frmUndelete *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        waited = !child<QPushButton>("cmdUndelete")->isEnabled() && !child<QTreeView>("lvwDeletedItems")->isEnabled();
        EXPECT_TRUE(turnsWhile([dialog] { return dialog->isUndeleting(); }))
            << "the dialog's events went on while the server worked";
        // The object under way finishes; the job stops before the next.
        press("cmdClose");
        undeleting.release();
    });
    MakeWindowRoutes().ShowDeletedItems(*m_main);
    EXPECT_TRUE(waited) << "the list and the button wait while the job runs";
    for (const char *name : {"P1", "P2"}) {
        const QString id = idOf(QLatin1String(name));
        const int i = name[1] - '1';
        if (id.isEmpty())
            EXPECT_TRUE(m_vss->ItemIsDeleted(ids[i] + QStringLiteral(".sp"))) << name << " left half done";
        else
            EXPECT_TRUE(m_vss->ItemExists(id + QStringLiteral(".sp"))) << name << " left half done";
    }
}

// The list is read as a job on connections of its own: the dialog shows while the server keeps the
// read waiting, with its list and button waiting, and Close while it reads closes the
// dialog at once, with nothing undeleted and nothing told. A read let run lists the deleted object.
TEST_F(RenameAndUndelete, TheDeletedListIsReadOffTheWindowAndCloseDropsTheRead)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    ASSERT_TRUE(m_db->DeleteItem(QStringLiteral("StoredProcedure"), QStringLiteral("I") + p->DBID()));
    m_ui->clear();
    bool waited = false;
    testing::AssertionResult turned = testing::AssertionFailure() << "the dialog did not show";
    {
        // The read asks the server nothing but its logins, which a hold does not keep: the logins
        // are slowed instead, for longer than any test runs, so the read cannot end on its own.
        localdb::setCommandDelay(600000);
        const auto reset = qScopeGuard([] { localdb::setCommandDelay(0); });
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<frmUndelete *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            waited = dialog->isLoading() && !child<QPushButton>("cmdUndelete")->isEnabled() &&
                     !child<QTreeView>("lvwDeletedItems")->isEnabled();
            turned = turnsWhile([dialog] { return dialog->isLoading(); });
            press("cmdClose");
        });
        EXPECT_FALSE(MakeWindowRoutes().ShowDeletedItems(*m_main));
    }
    EXPECT_TRUE(waited) << "the list and the button wait while the list is read";
    EXPECT_TRUE(turned) << "the dialog's events went on while the server worked";
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "a stop is no error";
    EXPECT_TRUE(m_vss->ItemIsDeleted(item)) << "nothing was undeleted";

    EXPECT_EQ(listedDeletedItems(), QStringList{QStringLiteral("P1")});
}

// A deleted object whose stored text the store refuses: the dialog tells the store's error once, as
// the store words it, and still lists every deleted object, the unreadable one under its id, so
// that the list is neither cut short nor taken for whole in silence.
TEST_F(RenameAndUndelete, TheDeletedListOverADamagedStoreTellsTheStoresErrorOnce)
{
    auto readable = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    auto damaged = storedProcedure(QStringLiteral("P2"), QStringLiteral("SELECT 2 AS two"));
    const OperationNotice storeError = spoiledText(damaged->DBID() + QStringLiteral(".sp"));
    ASSERT_FALSE(storeError.text.isEmpty());
    // Deleted as a deletion leaves them: gone from SQL Server, deleted in the store.
    for (const auto &p : {readable, damaged}) {
        exec(QStringLiteral("DROP PROCEDURE dbo.") + p->Name());
        ASSERT_NO_THROW(m_vss->RemoveItem(p->DBID() + QStringLiteral(".sp")));
    }
    m_ui->clear();

    QStringList listed = listedDeletedItems();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{damaged->DBID(), QStringLiteral("P1")}));
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->messages().first().text, storeError.text);
    EXPECT_EQ(m_ui->messages().first().title, storeError.title);
    EXPECT_EQ(m_ui->messages().first().style, Msg::OKOnly | NoticeStyle(storeError.icon));
}
