// What the object operations hand back for the user: the notices in the order the user reads them,
// with their texts, icons and titles, or the error that ended the operation with the message it
// words. Every case runs with a message port that fails the test when anything is shown: the
// operations never show a message themselves.

#include "ObjectOperationsFixture.h"
#include "core/common/modFSO.h"
#include "core/database/OwnObjectModel.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobShared.h"
#include "core/model/ObjectCheckIn.h"
#include "core/model/ObjectStoreJob.h"
#include "core/objects/KOVRATrigger.h"
#include "core/objects/KOVRATriggers.h"
#include "support/StoreDamage.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>

namespace {

// One notice as expected; a prefix stands for a text of the store's own wording, whose end names
// the store's inner reason.
struct Expected
{
    QString text;
    NoticeIcon icon = NoticeIcon::Critical;
    QString title;
    bool prefixOnly = false;
};

// What a case expects of its operation and what the operation handed back.
struct Handed
{
    bool done = false;
    QList<Expected> notices;
    std::optional<Expected> error;
};

const char *iconName(NoticeIcon icon)
{
    switch (icon) {
    case NoticeIcon::Critical:
        return "critical";
    case NoticeIcon::Exclamation:
        return "exclamation";
    case NoticeIcon::Information:
        break;
    }
    return "information";
}

std::string describe(const Expected &e)
{
    return "[" + e.title.toStdString() + ", " + iconName(e.icon) + "] " + e.text.toStdString();
}

void expectSame(const Expected &actual, const Expected &expected, const std::string &where)
{
    SCOPED_TRACE(where);
    if (expected.prefixOnly)
        EXPECT_TRUE(actual.text.startsWith(expected.text))
            << describe(actual) << "\nexpected the start " << describe(expected);
    else
        EXPECT_EQ(actual.text, expected.text);
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.icon, expected.icon) << describe(actual);
}

void expectHanded(const Handed &actual, const Handed &expected)
{
    EXPECT_EQ(actual.done, expected.done);
    ASSERT_EQ(actual.notices.size(), expected.notices.size()) << [&] {
        std::string all;
        for (const Expected &n : actual.notices)
            all += describe(n) + "\n";
        return all;
    }();
    for (qsizetype i = 0; i < expected.notices.size(); ++i)
        expectSame(actual.notices[i], expected.notices[i], "notice " + std::to_string(i));
    ASSERT_EQ(actual.error.has_value(), expected.error.has_value())
        << (actual.error ? describe(*actual.error) : std::string("no error"));
    if (expected.error)
        expectSame(*actual.error, *expected.error, "error");
}

Expected asExpected(const OperationNotice &notice)
{
    return Expected{notice.text, notice.icon, notice.title};
}

class OperationNoticesTest : public ObjectOperationsFixture
{
protected:
    // A case prepares its objects, says what it expects and runs the operation (through handed).
    struct Case
    {
        const char *name;
        std::function<void(Handed &expected, Handed &actual)> run;
    };

    // Runs the operation with the message port refusing every box.
    template <typename Operation> Handed handed(Operation operation)
    {
        const MessagesRefused refused(*m_ui);
        Handed h;
        try {
            const OperationOutcome outcome = operation();
            h.done = outcome.done;
            for (const OperationNotice &n : outcome.notices)
                h.notices << asExpected(n);
        } catch (const OperationError &e) {
            for (const OperationNotice &n : e.noticesBefore())
                h.notices << asExpected(n);
            h.error = asExpected(e.notice());
        }
        return h;
    }

    void runCases(const QList<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            Handed expected;
            Handed actual;
            c.run(expected, actual);
            expectHanded(actual, expected);
            EXPECT_TRUE(m_ui->messages().isEmpty());
        }
    }

    void checkInText(const std::shared_ptr<KOVRAVersionedItem> &p, const QString &text)
    {
        ASSERT_TRUE(p->CheckOut());
        ASSERT_TRUE(p->CheckIn(text));
    }
    static QString item(const std::shared_ptr<KOVRAVersionedItem> &p) { return p->DBID() + QStringLiteral(".sp"); }

    // What a read that hands back its notices beside its answer handed back: done when it read a
    // text, with its notices in order.
    static Handed read(const QString &text, const OperationNotices &notices)
    {
        Handed h{!text.isEmpty(), {}, std::nullopt};
        for (const OperationNotice &n : notices)
            h.notices << asExpected(n);
        return h;
    }
    // A procedure whose stored text can no longer be read, and the store's error as the store
    // words it when the text is read.
    std::shared_ptr<KOVRAVersionedItem> unreadable(const QString &name, Expected &storeError)
    {
        auto p = storedProcedure(name, QStringLiteral("SELECT 1 AS one"));
        storeError = unreadableItem(item(p));
        return p;
    }
    Expected unreadableItem(const QString &itemName) { return asExpected(spoiledText(itemName)); }
    // The object the reloaded collection lists under id: its name when it is listed as an object of
    // the store alone, "" otherwise.
    static QString storeOnlyName(const std::shared_ptr<KOVRAObjectCollection> &collection, const QString &id)
    {
        const auto object =
            collection ? std::dynamic_pointer_cast<KOVRAVersionedItem>(collection->ItemObject(QStringLiteral("I") + id))
                       : nullptr;
        return object && object->InVSS() && !object->InSQL() ? object->Name() : QString();
    }
    // The project's sync history with a text that can no longer be read, and the store's error.
    Expected unreadableHistory()
    {
        const QString history = QStringLiteral("SyncHistory");
        if (!storeHas(history))
            addItem(history, QStringLiteral("Synchronization: 01.03.2026 10:00:00 - anna\r\n"));
        if (spoilStoredText(dataFile(), history) == 0)
            ADD_FAILURE() << "nothing spoilt";
        try {
            m_vss->ItemContent(history, {.IfCheckedOutUseIt = true});
            ADD_FAILURE() << "the spoilt history was read";
        } catch (const StoreItemError &e) {
            return Expected{e.description(), NoticeIcon::Critical, e.title()};
        }
        return {};
    }
};

} // namespace

TEST_F(OperationNoticesTest, Rename)
{
    runCases({
        {"renamed",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("R1"), QStringLiteral("SELECT 1 AS one"));
             expected = {true,
                         {{QStringLiteral("Item was successfully renamed from [R1] to [R1b]"), NoticeIcon::Information,
                           QStringLiteral("Item Successfully Renamed")}}};
             actual = handed([&] { return p->RenameItem(QStringLiteral("R1b")); });
         }},
        {"the store refuses after the object was created",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("R2"), QStringLiteral("SELECT 1 AS one"));
             const QString oldItem = item(p);
             benChecksOut(oldItem);
             expected = {false,
                         {{QStringLiteral("The object was created in the database as [dbo].[R2b], but the version "
                                          "store did not rename its item ") +
                               oldItem +
                               QStringLiteral(".\r\n\r\nThe database now holds both [dbo].[R2] and [dbo].[R2b]; the "
                                              "version store still holds [dbo].[R2] unchanged. Drop [dbo].[R2b] or "
                                              "try the rename again."),
                           NoticeIcon::Exclamation, QStringLiteral("Could not Rename Item")}}};
             actual = handed([&] { return p->RenameItem(QStringLiteral("R2b")); });
         }},
        {"the server refuses the new object",
         [this](Handed &expected, Handed &actual) {
             exec(QStringLiteral("CREATE PROCEDURE dbo.R3b AS SELECT 9 AS nine"));
             auto p = storedProcedure(QStringLiteral("R3"), QStringLiteral("SELECT 1 AS one"));
             expected.error = Expected{serverError(QStringLiteral("CREATE PROCEDURE [dbo].[R3b] AS SELECT 1 AS one")),
                                       NoticeIcon::Critical, QStringLiteral("Could not Rename Item")};
             actual = handed([&] { return p->RenameItem(QStringLiteral("R3b")); });
         }},
        {"refused while checked out",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("R4"), QStringLiteral("SELECT 1 AS one"));
             p->SetCheckedOutBy(QStringLiteral("Ben"));
             expected.error = Expected{QStringLiteral("Cannot rename a Item! It is currently Checkd Out by Ben"),
                                       NoticeIcon::Critical, QStringLiteral("Rename Aborted")};
             actual = handed([&] { return p->RenameItem(QStringLiteral("R4b")); });
         }},
    });
}

TEST_F(OperationNoticesTest, Rollback)
{
    runCases({
        {"rolled back",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("B1"), QStringLiteral("SELECT 1 AS one"));
             checkInText(p, QStringLiteral("CREATE PROCEDURE dbo.B1 AS SELECT 2 AS two"));
             expected.done = true;
             actual = handed([&] { return p->Rollback(1); });
         }},
        {"identical",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("B2"), QStringLiteral("SELECT 1 AS one"));
             checkInText(p, QStringLiteral("CREATE PROCEDURE dbo.B2 AS SELECT 2 AS two"));
             checkInText(p, QStringLiteral("CREATE PROCEDURE dbo.B2 AS SELECT 2 AS two"));
             expected.error = Expected{QStringLiteral("The current version and the selected version are identical!"),
                                       NoticeIcon::Exclamation, QStringLiteral("Rollback not Requred")};
             actual = handed([&] { return p->Rollback(2); });
         }},
        {"checked out by another user",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("B3"), QStringLiteral("SELECT 1 AS one"));
             benChecksOut(item(p));
             expected.error = Expected{QStringLiteral("The item is currently checkedout by 'Ben'. In order to "
                                                      "rollback an item it must be checked in!"),
                                       NoticeIcon::Exclamation, QStringLiteral("Rollback Unsuccessful")};
             actual = handed([&] { return p->Rollback(1); });
         }},
        {"the old version cannot be located",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("B4"), QStringLiteral("SELECT 1 AS one"));
             const QString v1 = stored(item(p));
             ASSERT_TRUE(
                 m_vss->ChangeItemContent(item(p), QStringLiteral("CREATE PROCEDURE guest.B4x AS SELECT 2 AS two")));
             ASSERT_TRUE(m_vss->ChangeItemContent(item(p), v1));
             expected = {false,
                         {{QStringLiteral("Cannot rollback the Item! After creating the old version, it could not be "
                                          "located in the database!"),
                           NoticeIcon::Critical, QStringLiteral("Rollback Aborted")}}};
             actual = handed([&] { return p->Rollback(2); });
         }},
    });
}

TEST_F(OperationNoticesTest, Undelete)
{
    runCases({
        {"undeleted",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("U1"), QStringLiteral("SELECT 1 AS one"));
             ASSERT_TRUE(p->DeleteItem());
             expected.done = true;
             actual = handed([&] { return p->UnDelete(); });
         }},
        {"the name is taken",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("U2"), QStringLiteral("SELECT 1 AS one"));
             ASSERT_TRUE(p->DeleteItem());
             exec(QStringLiteral("CREATE PROCEDURE dbo.U2 AS SELECT 9 AS nine"));
             expected.error = Expected{serverError(QStringLiteral("CREATE PROCEDURE dbo.U2 AS SELECT 1 AS one")),
                                       NoticeIcon::Critical, QStringLiteral("Could not Undelete Item")};
             actual = handed([&] { return p->UnDelete(); });
         }},
        {"the store has no such item",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("U3"), QStringLiteral("SELECT 1 AS one"));
             exec(QStringLiteral("DROP PROCEDURE dbo.U3"));
             p->SetDBID(QStringLiteral("777"));
             expected.notices = {{QStringLiteral("An error ocuured while trying to retrieve the contents for item "
                                                 "'777.sp'.\n("),
                                  NoticeIcon::Critical, QStringLiteral("Could not get Item Content"), true}};
             expected.error = Expected{QStringLiteral("The version store returned no text for the item."),
                                       NoticeIcon::Critical, QStringLiteral("Could not Undelete Item")};
             actual = handed([&] { return p->UnDelete(); });
         }},
    });
}

TEST_F(OperationNoticesTest, CheckInAndAdd)
{
    runCases({
        {"checked in",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("C1"), QStringLiteral("SELECT 1 AS one"));
             ASSERT_TRUE(p->CheckOut());
             expected.done = true;
             actual = handed([&] { return p->CheckIn(QStringLiteral("CREATE PROCEDURE dbo.C1 AS SELECT 2 AS two")); });
         }},
        {"another name",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("C2"), QStringLiteral("SELECT 1 AS one"));
             ASSERT_TRUE(p->CheckOut());
             expected.notices = {{QStringLiteral("The Name of the object cannot be changed!"), NoticeIcon::Critical,
                                  QStringLiteral("Syntax Error")}};
             actual = handed([&] { return p->CheckIn(QStringLiteral("CREATE PROCEDURE dbo.C2x AS SELECT 2 AS two")); });
         }},
        {"the store refuses after the database took the text",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("C3"), QStringLiteral("SELECT 1 AS one"));
             ASSERT_TRUE(p->CheckOut());
             ASSERT_TRUE(m_vss->UndoCheckout(item(p)));
             expected.notices = {
                 {QStringLiteral("The database now runs the new text of [dbo].[C3], but the version store did not "
                                 "take it and still holds the previous version (is the item still checked out to "
                                 "you?).\r\n\r\nThe new text is kept in the working file ") +
                      working(item(p)) + QLatin1Char('.'),
                  NoticeIcon::Exclamation, QStringLiteral("Could not Check In Item")}};
             actual =
                 handed([&] { return p->CheckIn(QStringLiteral("CREATE PROCEDURE dbo.C3 AS SELECT 3 AS three")); });
         }},
        {"a new object whose name is taken",
         [this](Handed &expected, Handed &actual) {
             exec(QStringLiteral("CREATE PROCEDURE dbo.C4 AS SELECT 1 AS one"));
             auto made = m_db->StoredProcedures()->newItem();
             expected.notices = {{QStringLiteral("Item Name specified ('[dbo].[C4]') already exists in the database!"),
                                  NoticeIcon::Critical, QStringLiteral("Could not Check In Item")}};
             actual = handed(
                 [&] { return made->CheckIn(QStringLiteral("CREATE PROCEDURE [dbo].[C4] AS SELECT 2 AS two")); });
         }},
    });
}

TEST_F(OperationNoticesTest, SyncAddAndChange)
{
    runCases({
        {"added to the store",
         [this](Handed &expected, Handed &actual) {
             exec(QStringLiteral("CREATE PROCEDURE dbo.S1 AS SELECT 1 AS one"));
             auto p = procedure(QStringLiteral("S1"));
             expected.done = true;
             actual = handed([&] { return p->SyncAdd(SyncLocation::VersionStore); });
         }},
        {"added to SQL Server under a taken name",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("S2"), QStringLiteral("SELECT 1 AS one"));
             exec(QStringLiteral("DROP PROCEDURE dbo.S2"));
             exec(QStringLiteral("CREATE PROCEDURE dbo.S2 AS SELECT 2 AS two"));
             QString description;
             try {
                 exec(QStringLiteral("CREATE PROCEDURE dbo.S2 AS SELECT 1 AS one"));
             } catch (const KovraError &e) {
                 description = e.description();
             }
             expected.notices = {
                 {QStringLiteral("Could not add the item dbo.S2 to SQL\r\n\r\nError Description: ") + description,
                  NoticeIcon::Critical, QStringLiteral("Item not added")}};
             actual = handed([&] { return p->SyncAdd(SyncLocation::SQLServer); });
         }},
        {"changed in SQL Server from a text without CREATE",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("S3"), QStringLiteral("SELECT 1 AS one"));
             ASSERT_TRUE(m_vss->ChangeItemContent(item(p), QStringLiteral("-- nothing here")));
             expected.notices = {
                 {QStringLiteral("Could not change the item dbo.S3 in SQL\r\n\r\nError Description: The stored text "
                                 "holds no CREATE statement to change the object with."),
                  NoticeIcon::Critical, QStringLiteral("Item not changed")}};
             actual = handed([&] { return p->SyncChange(SyncLocation::SQLServer); });
         }},
        {"changed in the store",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("S4"), QStringLiteral("SELECT 1 AS one"));
             exec(QStringLiteral("ALTER PROCEDURE dbo.S4 AS SELECT 2 AS two"));
             expected.done = true;
             actual = handed([&] { return p->SyncChange(SyncLocation::VersionStore); });
         }},
        {"the store refuses the changed text",
         [this](Handed &expected, Handed &actual) {
             auto p = storedProcedure(QStringLiteral("S5"), QStringLiteral("SELECT 1 AS one"));
             benChecksOut(item(p));
             expected.notices = {{QStringLiteral("An error ocuured while "), NoticeIcon::Critical,
                                  QStringLiteral("Could not change Item"), true}};
             actual = handed([&] { return p->SyncChange(SyncLocation::VersionStore); });
         }},
    });
}

// Getting the latest version (as opening the text and undoing a check-out do) into a working copy
// the store cannot write hands the store's error back as the store words it, not done.
TEST_F(OperationNoticesTest, LatestVersionWhoseCopyCannotBeWritten)
{
    auto p = storedProcedure(QStringLiteral("G1"), QStringLiteral("SELECT 1 AS one"));
    // A folder where the working copy goes: the copy cannot be written.
    const QString workingFile = m_vss->GetItemFileName(item(p));
    QFile::remove(workingFile);
    ASSERT_TRUE(QDir().mkpath(workingFile));
    Expected storeError;
    try {
        m_vss->GetLatestVersion(item(p));
        FAIL() << "the copy was written";
    } catch (const StoreItemError &e) {
        storeError = Expected{e.description(), NoticeIcon::Critical, e.title()};
    }
    expectHanded(handed([&] { return p->GetLatestVersion(); }), Handed{false, {storeError}, std::nullopt});
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

// The reads that meet a store text they cannot read hand the store's error back as the store words
// it, for the window that asked to show; the text then reads as none.
TEST_F(OperationNoticesTest, StoreTextThatCannotBeRead)
{
    runCases({
        {"the text job reads the store's side",
         [this](Handed &expected, Handed &actual) {
             Expected storeError;
             auto p = unreadable(QStringLiteral("T1"), storeError);
             expected = {false, {storeError}, std::nullopt};
             const MessagesRefused refused(*m_ui);
             JobContext context(std::make_shared<JobShared>(nullptr, 0));
             const ObjectContents contents = RunContentJob(context, p->Object().JobSubject(),
                                                           ContentSides{.sqlServer = true, .versionStore = true});
             EXPECT_FALSE(contents.sqlServer.isEmpty()) << "SQL Server's side is read all the same";
             actual = read(contents.versionStore, contents.notices);
         }},
        {"the object's texts compared",
         [this](Handed &expected, Handed &actual) {
             Expected storeError;
             auto p = unreadable(QStringLiteral("T2"), storeError);
             // The store's text reads as none: the texts differ.
             expected = {true, {storeError}, std::nullopt};
             const MessagesRefused refused(*m_ui);
             OperationNotices notices;
             const bool differ = p->SQLAndVSSDiffer(&notices);
             actual = read(differ ? QStringLiteral("differ") : QString(), notices);
         }},
        {"the sync history asked whether anyone connected before",
         [this](Handed &expected, Handed &actual) {
             const Expected storeError = unreadableHistory();
             // Read as empty: the first user is connecting.
             expected = {true, {storeError}, std::nullopt};
             const MessagesRefused refused(*m_ui);
             const FirstConnection connecting = m_project->IsFirstUserToConnect();
             actual = read(connecting.first ? QStringLiteral("first") : QString(), connecting.notices);
         }},
        {"the state job reads an object gone from SQL Server",
         [this](Handed &expected, Handed &actual) {
             Expected storeError;
             auto p = unreadable(QStringLiteral("T5"), storeError);
             exec(QStringLiteral("DROP PROCEDURE dbo.T5"));
             // Without its text the object cannot be named: it keeps its id as its name.
             expected = {true, {storeError}, std::nullopt};
             const MessagesRefused refused(*m_ui);
             JobContext context(std::make_shared<JobShared>(nullptr, 0));
             const ObjectStateRead state = RunStateJob(context, p->Object().JobSubject());
             EXPECT_TRUE(state.state.inVSS && !state.state.inSQL);
             actual = read(state.state.name == p->DBID() ? state.state.name : QString(), state.notices);
         }},
        {"the tree refreshes an object gone from SQL Server",
         [this](Handed &expected, Handed &actual) {
             Expected storeError;
             auto p = unreadable(QStringLiteral("T6"), storeError);
             const QString key = QStringLiteral("I") + p->DBID();
             exec(QStringLiteral("DROP PROCEDURE dbo.T6"));
             // The node goes: the object is missing on one side.
             expected = {true, {storeError}, std::nullopt};
             const MessagesRefused refused(*m_ui);
             OperationNotices notices;
             const auto node = m_db->RefreshItem(QStringLiteral("StoredProcedure"), key, notices);
             actual = read(node && node->RemoveItem() ? QStringLiteral("removed") : QString(), notices);
         }},
        {"the editor reads the state after its store job",
         [this](Handed &expected, Handed &actual) {
             Expected storeError;
             auto p = unreadable(QStringLiteral("T7"), storeError);
             exec(QStringLiteral("DROP PROCEDURE dbo.T7"));
             // Once after a check-out and once after a check-in: each read tells it once.
             expected = {true, {storeError, storeError}, std::nullopt};
             const MessagesRefused refused(*m_ui);
             OperationNotices notices = p->AfterCheckOut();
             notices += p->AfterCheckIn();
             actual = read(p->InSQL() ? QString() : QStringLiteral("missing from SQL Server"), notices);
         }},
        {"a new trigger looks up its table in the text it was stored with",
         [this](Handed &expected, Handed &actual) {
             exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
             reloaded(QStringLiteral("Triggers"));
             auto made = std::dynamic_pointer_cast<KOVRATrigger>(m_db->Triggers()->newItem());
             ASSERT_TRUE(made);
             // The check-in job created the trigger and stored its text, which the store can no
             // longer hand out.
             const QString text = QStringLiteral("CREATE TRIGGER dbo.trgA ON dbo.Orders FOR INSERT AS SELECT 1 AS one");
             exec(text);
             const QString id = idOf(QStringLiteral("trgA"));
             addItem(id + QStringLiteral(".trg"), text);
             const Expected storeError = unreadableItem(id + QStringLiteral(".trg"));
             // The text given is the one the store took: the table is found all the same.
             expected = {true, {storeError}, std::nullopt};
             actual = handed([&] {
                 return made->AfterCheckInNew(CreatedObject{id, QStringLiteral("trgA"), QStringLiteral("dbo"), true},
                                              text);
             });
             EXPECT_EQ(made->ParentTableDBID(), idOf(QStringLiteral("Orders")));
         }},
        {"the sync history given its next line",
         [this](Handed &expected, Handed &actual) {
             const Expected storeError = unreadableHistory();
             // The store will not check the damaged item out either: no line is written.
             expected = {false, {storeError}, std::nullopt};
             const MessagesRefused refused(*m_ui);
             const OperationNotices notices = m_project->ProjectWasSyncronized(QStringLiteral("Synchronization"));
             actual = read(stored(QStringLiteral("SyncHistory")), notices);
         }},
    });
}

// A kind's reload, or the list of its deleted objects, that meets a stored text it cannot read goes
// on without it and hands the store's error back after what the caller held already, for the window
// that asked; the object is then listed under its id, as it cannot be named from its text, so that
// the list is neither cut short nor taken for whole in silence.
TEST_F(OperationNoticesTest, ReloadThatMeetsAStoredTextItCannotRead)
{
    enum class Read { Reload, DeletedList };
    struct Reload
    {
        const char *name;
        Read read;
        bool ownModel; // a job's own object model rather than the database object
        const char *kind;
        const char *item; // an item only the store holds (deleted there for the deleted list)
        const char *text;
        bool damaged;
        const char *listedAs; // the name the reload gives the item's object, or its row's text
    };
    const QList<Reload> reloads{
        {"the database object's reload", Read::Reload, false, "StoredProcedures", "700001.sp",
         "CREATE PROCEDURE dbo.Gone AS SELECT 1", true, "700001"},
        {"a job's own object model", Read::Reload, true, "Views", "700002.vw",
         "CREATE VIEW dbo.GoneView AS SELECT 1 AS one", true, "700002"},
        {"a reload that can read every text adds nothing", Read::Reload, false, "UserDefinedFunctions", "700003.udf",
         "CREATE FUNCTION dbo.GoneFunction () RETURNS INT AS BEGIN RETURN 1 END", false, "GoneFunction"},
        {"the database object's deleted list", Read::DeletedList, false, "StoredProcedures", "700011.sp",
         "CREATE PROCEDURE dbo.GoneAgain AS SELECT 1", true, "700011"},
        {"a job's own deleted list", Read::DeletedList, true, "Views", "700012.vw",
         "CREATE VIEW dbo.GoneViewAgain AS SELECT 1 AS one", true, "700012"},
        {"a deleted list that can read every text adds nothing", Read::DeletedList, false, "UserDefinedFunctions",
         "700013.udf", "CREATE FUNCTION dbo.GoneAgain () RETURNS INT AS BEGIN RETURN 1 END", false, "GoneAgain"},
    };
    const OperationNotice earlier{QStringLiteral("Met before the reload"), NoticeIcon::Information,
                                  QStringLiteral("Earlier")};
    QList<Case> cases;
    for (const Reload &r : reloads)
        cases << Case{r.name, [this, r, earlier](Handed &expected, Handed &actual) {
                          const QString item = QLatin1String(r.item);
                          addItem(item, QLatin1String(r.text));
                          expected = {true, {asExpected(earlier)}, std::nullopt};
                          if (r.damaged)
                              expected.notices << unreadableItem(item);
                          if (r.read == Read::DeletedList)
                              ASSERT_NO_THROW(m_vss->RemoveItem(item));
                          const MessagesRefused refused(*m_ui);
                          std::optional<OwnObjectModel> own;
                          if (r.ownModel)
                              own.emplace(OwnObjectModel::LoginsOf(*m_db));
                          KOVRAObjectSource &source = own ? static_cast<KOVRAObjectSource &>(*own) : *m_db;
                          OperationNotices notices{earlier};
                          const QString id = item.section(QLatin1Char('.'), 0, 0);
                          bool listed = false;
                          if (r.read == Read::Reload) {
                              const auto collection = source.GetObjectObjects(QLatin1String(r.kind), notices);
                              listed = storeOnlyName(collection, id) == QLatin1String(r.listedAs);
                          } else {
                              const auto list =
                                  source.GetObjectsForUndeleteing(QLatin1String(r.kind), notices).value(1);
                              const QString key = QStringLiteral("I") + id;
                              listed =
                                  list && list->Contains(key) && list->Item(key)->Text() == QLatin1String(r.listedAs);
                          }
                          actual = read(listed ? QStringLiteral("listed") : QString(), notices);
                      }};
    runCases(cases);
}
