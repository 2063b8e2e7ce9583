/*
 * Tests item operations on each kind of store the fixture offers, and one test on a file store
 * only. The operations are adding and getting texts, the check-out cycle, several holders,
 * listings with their order and filters, delete, recover and rename, version history, refused
 * writes, and read snapshots. Several tests hold VssItem objects read earlier and use them after
 * another user changed the store, to show that the store, not the object, decides each outcome.
 * namesOf renders a listing with deleted marks. ClockScope installs a FixedClock so version dates
 * can be checked exactly.
 */
#include "StoreFixture.h"

#include "platform/base/Clock.h"
#include "platform/versionstore/VssCheckout.h"
#include "platform/versionstore/VssError.h"
#include "platform/versionstore/VssVersion.h"
#include "support/QtPrinters.h"

#include <sqlite3.h>

namespace {

// namesOf appends " (deleted)" so a deleted and a live item of the same name stay distinguishable
// in one list.
QStringList namesOf(const QList<VssItem> &items)
{
    QStringList names;
    for (const VssItem &i : items)
        names << i.Name() + (i.Deleted() ? QStringLiteral(" (deleted)") : QString());
    return names;
}

// Installs a fixed clock for one test.
class ClockScope
{
public:
    // The clock is handed to Clock::install as a unique_ptr; a raw pointer is kept so the test can
    // move the time while the clock is installed.
    explicit ClockScope(const QDateTime &t)
    {
        auto c = std::make_unique<FixedClock>(t);
        m_clock = c.get();
        Clock::install(std::move(c));
    }
    // At scope end Clock::install is given a null pointer, so the fixed clock serves this test
    // only.
    ~ClockScope() { Clock::install(nullptr); }
    FixedClock &operator*() { return *m_clock; }

private:
    FixedClock *m_clock;
};
} // namespace

using StoreItems = StoreOnBothKinds;
using StoreItemsOnFile = StoreFixture;

TEST_P(StoreItems, AddGetKeepBytesAndReadOnlyWorkingCopies)
{
    VssDatabase db = anna();
    // The text mixes CRLF and LF line ends, a two-byte UTF-8 character and no final line break, so
    // any conversion on the way in or out would change the bytes read back.
    const QByteArray text("CREATE PROCEDURE p\r\nAS\r\n  SELECT N'\xc3\xa4'\n-- no final break");
    VssItem item = addFile(db, QStringLiteral("$/"), QStringLiteral("12.sp"), text, QStringLiteral("first"));
    // Type 1 marks a file, while the listing test shows a project with type 0; a new item starts
    // at version 1, held by nobody.
    EXPECT_EQ(item.Type(), 1);
    EXPECT_EQ(item.VersionNumber(), 1);
    EXPECT_EQ(item.IsCheckedOut(), CheckoutState::Free);

    const QString path = workFile(QStringLiteral("12.sp"));
    db.VSSItem(QStringLiteral("$/12.sp")).Get(path);
    EXPECT_EQ(readFile(path), text);
    EXPECT_TRUE(isReadOnly(path));
    // Get replaces a read-only copy, and an empty text stays empty.
    VssItem empty = addFile(db, QStringLiteral("$/"), QStringLiteral("empty.sp"), QByteArray());
    // Getting the empty text over the read-only copy replaces it with an empty file.
    empty.Get(path);
    EXPECT_EQ(readFile(path), QByteArray());

    // 12.SP clashes with 12.sp because names are compared without letter case; a missing local
    // file gives kLocalFile, and Add on a file or Get on a project gives kWrongType.
    EXPECT_EQ(errorOf([&] { addFile(db, QStringLiteral("$/"), QStringLiteral("12.SP"), "again"); }),
              VssError::kAlreadyExists);
    EXPECT_EQ(errorOf([&] { db.VSSItem(QStringLiteral("$/")).Add(workFile(QStringLiteral("none.sp")), QString()); }),
              VssError::kLocalFile);
    EXPECT_EQ(errorOf([&] { item.Add(path, QString()); }), VssError::kWrongType);
    EXPECT_EQ(errorOf([&] { db.VSSItem(QStringLiteral("$/")).Get(path); }), VssError::kWrongType);
}

TEST_P(StoreItems, CheckOutCycleIsEnforcedByTheStore)
{
    VssDatabase a = anna();
    VssDatabase b = ben();
    addFile(a, QStringLiteral("$/"), QStringLiteral("7.vw"), "v1");
    const QString aPath = workFile(QStringLiteral("a.7.vw"));
    const QString bPath = workFile(QStringLiteral("b.7.vw"));

    VssItem mine = a.VSSItem(QStringLiteral("$/7.vw"));
    // theirs is read while the file is free and keeps that view after anna's check-out.
    VssItem theirs = b.VSSItem(QStringLiteral("$/7.vw")); // read while free: a stale view later
    mine.Checkout(QStringLiteral("editing"), aPath);
    EXPECT_EQ(mine.IsCheckedOut(), CheckoutState::Mine);
    EXPECT_EQ(readFile(aPath), QByteArray("v1"));
    EXPECT_FALSE(isReadOnly(aPath));
    EXPECT_EQ(b.VSSItem(QStringLiteral("$/7.vw")).IsCheckedOut(), CheckoutState::Others);

    // Whatever the stale object believes, the store decides.
    EXPECT_EQ(theirs.IsCheckedOut(), CheckoutState::Free);
    EXPECT_EQ(errorOf([&] { theirs.Checkout(QString(), bPath); }), VssError::kCheckedOut);
    EXPECT_EQ(errorOf([&] { theirs.Checkin(QString(), aPath); }), VssError::kNotCheckedOut);
    EXPECT_EQ(errorOf([&] { theirs.UndoCheckout(bPath); }), VssError::kNotCheckedOut);
    EXPECT_EQ(errorOf([&] { mine.Checkout(QString(), aPath); }), VssError::kCheckedOut);
    // The refused check-out wrote no working file.
    EXPECT_FALSE(QFileInfo::exists(bPath));

    // Checkouts() reads the holders from the store, even through the stale object.
    const QList<VssCheckout> outs = theirs.Checkouts();
    ASSERT_EQ(outs.size(), 1);
    EXPECT_EQ(outs[0].Username(), QStringLiteral("anna"));
    EXPECT_EQ(outs[0].Comment(), QStringLiteral("editing"));

    writeFile(aPath, "v2");
    // Check-in makes version 2, frees the item and turns the working copy read-only.
    mine.Checkin(QStringLiteral("second"), aPath);
    EXPECT_EQ(mine.IsCheckedOut(), CheckoutState::Free);
    EXPECT_EQ(mine.VersionNumber(), 2);
    EXPECT_TRUE(isReadOnly(aPath));
    // Get through the stale object fetches the newest text, v2.
    theirs.Get(bPath);
    EXPECT_EQ(readFile(bPath), QByteArray("v2"));

    // Undo puts the latest text back over the edits and keeps the history.
    theirs.Checkout(QString(), bPath);
    writeFile(bPath, "thrown away");
    // Undo overwrites the edited file with v2, sets it read-only and leaves the version number at
    // 2.
    theirs.UndoCheckout(bPath);
    EXPECT_EQ(readFile(bPath), QByteArray("v2"));
    EXPECT_TRUE(isReadOnly(bPath));
    EXPECT_EQ(theirs.VersionNumber(), 2);
    EXPECT_EQ(theirs.IsCheckedOut(), CheckoutState::Free);

    // A check-in whose working file is gone changes nothing.
    theirs.Checkout(QString(), bPath);
    QFile::remove(bPath);
    // The missing file is found before anything changes: Ben still holds the item and the version
    // stays 2.
    EXPECT_EQ(errorOf([&] { theirs.Checkin(QString(), bPath); }), VssError::kLocalFile);
    EXPECT_EQ(theirs.IsCheckedOut(), CheckoutState::Mine);
    EXPECT_EQ(theirs.VersionNumber(), 2);
}

TEST_P(StoreItems, SeveralHoldersOnlyWhereTheStoreAllowsThem)
{
    for (const bool multiple : {false, true}) {
        SCOPED_TRACE(multiple ? "multiple" : "exclusive");
        // The first pass uses the fixture's exclusive store; before the second, makeStore(true)
        // makes a store that allows several holders, where 1.sp can be added again.
        if (multiple)
            makeStore(true);
        VssDatabase a = anna();
        VssDatabase b = ben();
        VssDatabase admin = open(QStringLiteral("admin"), kAdminPassword);
        addFile(a, QStringLiteral("$/"), QStringLiteral("1.sp"), "x");
        b.VSSItem(QStringLiteral("$/1.sp")).Checkout(QString(), workFile(QStringLiteral("b")));
        VssItem item = a.VSSItem(QStringLiteral("$/1.sp"));
        // errorOf gives 0 when the step does not throw, so on the multiple store both later
        // check-outs succeed.
        const qint32 second = errorOf([&] { item.Checkout(QString(), workFile(QStringLiteral("a"))); });
        const qint32 third = errorOf(
            [&] { admin.VSSItem(QStringLiteral("$/1.sp")).Checkout(QString(), workFile(QStringLiteral("c"))); });
        EXPECT_EQ(second, multiple ? 0 : VssError::kCheckedOut);
        EXPECT_EQ(third, multiple ? 0 : VssError::kCheckedOut);
        QStringList holders;
        for (const VssCheckout &c : item.Checkouts())
            holders << c.Username();
        // Holders come back in the order they took the item, not sorted by name: Ben, then anna,
        // then Admin.
        const QStringList inTakingOrder = multiple ? QStringList({"Ben", "anna", "Admin"}) : QStringList({"Ben"});
        EXPECT_EQ(holders, inTakingOrder);
        // For anna the state is Mine whenever she is among the holders, even though Ben took the
        // item first.
        EXPECT_EQ(item.IsCheckedOut(), multiple ? CheckoutState::Mine : CheckoutState::Others);
        // The holders an item is read with, alone and in its project's listing, are in that order too.
        EXPECT_EQ(a.VSSItem(QStringLiteral("$/1.sp")).CheckoutUserNames(), inTakingOrder);
        const QList<VssItem> listed = a.VSSItem(QStringLiteral("$/")).Items(false);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].CheckoutUserNames(), inTakingOrder);
    }
}

TEST_P(StoreItems, ListingOrderDeletedChildrenAndCheckoutState)
{
    VssDatabase a = anna();
    VssItem root = a.VSSItem(QStringLiteral("$/"));
    root.NewSubproject(QStringLiteral("Views"), QString());
    addFile(a, QStringLiteral("$/"), QStringLiteral("b.sp"), "b");
    addFile(a, QStringLiteral("$/"), QStringLiteral("A.sp"), "a");
    addFile(a, QStringLiteral("$/"), QStringLiteral("c.sp"), "c");
    // c.sp is deleted and a new c.sp added, so the project has a deleted and a live child of one
    // name.
    a.VSSItem(QStringLiteral("$/c.sp")).SetDeleted(true);
    addFile(a, QStringLiteral("$/"), QStringLiteral("c.sp"), "c again");
    // Ben holds b.sp and anna holds A.sp, giving one of each check-out state in the listing.
    ben().VSSItem(QStringLiteral("$/b.sp")).Checkout(QString(), workFile(QStringLiteral("bb")));
    a.VSSItem(QStringLiteral("$/A.sp")).Checkout(QString(), workFile(QStringLiteral("aa")));

    // Names are ordered without letter case, so A.sp comes before b.sp; deleted children appear
    // only when asked for, ahead of the live item of the same name.
    EXPECT_EQ(namesOf(root.Items(false)), QStringList({"A.sp", "b.sp", "c.sp", "Views"}));
    EXPECT_EQ(namesOf(root.Items(true)), QStringList({"A.sp", "b.sp", "c.sp (deleted)", "c.sp", "Views"}));
    QList<CheckoutState> states;
    for (const VssItem &i : root.Items(false))
        states << i.IsCheckedOut();
    // States follow the listing order: A.sp is Mine for anna, b.sp is Others, c.sp and Views are
    // Free.
    EXPECT_EQ(states, QList<CheckoutState>({CheckoutState::Mine, CheckoutState::Others, CheckoutState::Free,
                                             CheckoutState::Free}));
    EXPECT_EQ(root.Items(false).last().Type(), 0);

    // A listing by name ending reads that kind only, letter case counting, with the same states.
    addFile(a, QStringLiteral("$/"), QStringLiteral("d.SP"), "d");
    addFile(a, QStringLiteral("$/"), QStringLiteral("e.vw"), "e");
    // The ending is matched with letter case, so .sp leaves out d.SP and e.vw; with deleted items
    // included the deleted c.sp shows too.
    EXPECT_EQ(namesOf(root.Items(false, QStringLiteral(".sp"))), QStringList({"A.sp", "b.sp", "c.sp"}));
    EXPECT_EQ(namesOf(root.Items(true, QStringLiteral(".sp"))),
              QStringList({"A.sp", "b.sp", "c.sp (deleted)", "c.sp"}));
    EXPECT_EQ(namesOf(root.Items(false, QStringLiteral(".vw"))), QStringList({"e.vw"}));
    EXPECT_EQ(root.Items(false, QStringLiteral(".sp")).first().IsCheckedOut(), CheckoutState::Mine);
}

TEST_P(StoreItems, DeleteRecoverAndRenameKeepHistory)
{
    VssDatabase a = anna();
    VssItem item = addFile(a, QStringLiteral("$/"), QStringLiteral("5.sp"), "one");
    const QString path = workFile(QStringLiteral("5.sp"));
    item.Checkout(QString(), path);
    writeFile(path, "two");
    item.Checkin(QString(), path);

    // Another user's check-out blocks a delete; the holder's own does not and is released.
    VssItem bens = ben().VSSItem(QStringLiteral("$/5.sp"));
    bens.Checkout(QString(), workFile(QStringLiteral("b5")));
    // Ben's check-out blocks anna's delete, and the item stays live.
    EXPECT_EQ(errorOf([&] { item.SetDeleted(true); }), VssError::kCheckedOut);
    EXPECT_FALSE(item.Deleted());
    bens.UndoCheckout(workFile(QStringLiteral("b5")));
    item.Checkout(QString(), path);
    // anna's own check-out does not block the delete and is released by it.
    item.SetDeleted(true);
    EXPECT_TRUE(item.Deleted());
    EXPECT_EQ(item.IsCheckedOut(), CheckoutState::Free);
    // A deleted item is found only when the lookup includes deleted items, and it keeps both
    // versions.
    EXPECT_EQ(errorOf([&] { a.VSSItem(QStringLiteral("$/5.sp")); }), VssError::kNotFound);
    EXPECT_EQ(a.VSSItem(QStringLiteral("$/5.sp"), true).VersionNumber(), 2);
    EXPECT_EQ(errorOf([&] { item.Checkout(QString(), path); }), VssError::kDeletedItem);

    // A live item now holds the name: recovery is refused until it goes.
    VssItem newer = addFile(a, QStringLiteral("$/"), QStringLiteral("5.SP"), "new");
    EXPECT_EQ(errorOf([&] { item.SetDeleted(false); }), VssError::kAlreadyExists);
    newer.SetDeleted(true);
    // Of two deleted items of one name, the one deleted last answers.
    EXPECT_EQ(a.VSSItem(QStringLiteral("$/5.sp"), true).Name(), QStringLiteral("5.SP"));
    // Recovery brings back the old item with its history at version 2.
    item.SetDeleted(false);
    EXPECT_EQ(a.VSSItem(QStringLiteral("$/5.sp")).VersionNumber(), 2);

    // Rename: refused onto a taken name, allowed to its own name in other letter case.
    addFile(a, QStringLiteral("$/"), QStringLiteral("6.sp"), "six");
    // Renaming onto 6.SP clashes with 6.sp, and a slash breaks the name structure.
    EXPECT_EQ(errorOf([&] { item.SetName(QStringLiteral("6.SP")); }), VssError::kAlreadyExists);
    EXPECT_EQ(errorOf([&] { item.SetName(QStringLiteral("x/y")); }), VssError::kNameStructure);
    item.SetName(QStringLiteral("9.sp"));
    // A rename that changes only letter case is allowed, and the new spelling is kept.
    item.SetName(QStringLiteral("9.SP"));
    EXPECT_EQ(a.VSSItem(QStringLiteral("$/9.sp")).Name(), QStringLiteral("9.SP"));
    EXPECT_EQ(a.VSSItem(QStringLiteral("$/9.sp")).VersionNumber(), 2);
    EXPECT_EQ(errorOf([&] { a.VSSItem(QStringLiteral("$/5.sp")); }), VssError::kNotFound);

    // The project records what happened to its children.
    QStringList actions;
    // Versions() lists newest first, so prepending gives oldest first; each action keeps the name
    // as spelt at that time.
    for (const VssVersion &v : a.VSSItem(QStringLiteral("$/")).Versions())
        actions.prepend(v.Action());
    EXPECT_EQ(actions, QStringList({"Added 5.sp", "Deleted 5.sp", "Added 5.SP", "Deleted 5.SP", "Recovered 5.sp",
                                    "Added 6.sp", "Renamed 5.sp to 9.sp", "Renamed 9.sp to 9.SP"}));
}

TEST_P(StoreItems, VersionsNewestFirstWithTheItemAsItWas)
{
    // The fixed clock starts at 09:00 and moves one minute between steps, so each version's date
    // can be named exactly.
    ClockScope clock(QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0)));
    VssDatabase a = anna();
    VssDatabase b = ben();
    VssItem item = addFile(a, QStringLiteral("$/"), QStringLiteral("3.udf"), "first", QStringLiteral("made"));
    (*clock).advanceSecs(60);
    const QString bPath = workFile(QStringLiteral("3.udf"));
    VssItem bens = b.VSSItem(QStringLiteral("$/3.udf"));
    bens.Checkout(QString(), bPath);
    writeFile(bPath, "second");
    bens.Checkin(QStringLiteral("fix"), bPath);
    (*clock).advanceSecs(60);
    // The rename adds no version to the file but the label does: three versions in all, the label
    // at minute 2.
    bens.SetName(QStringLiteral("4.udf"));
    bens.Label(QStringLiteral("Release 1"), QStringLiteral("shipped"));

    const QList<VssVersion> versions = a.VSSItem(QStringLiteral("$/4.udf")).Versions();
    ASSERT_EQ(versions.size(), 3);
    struct Expect
    {
        int number;
        const char *user;
        const char *action;
        int minute;
        const char *comment;
        const char *labelComment;
        const char *name;
        QByteArray text;
    };
    // Each row is one version, newest first: number, user, action, minute, comment, label comment,
    // the item's name at that version, and its text.
    const Expect expected[] = {{3, "Ben", "Label \"Release 1\"", 2, "", "shipped", "4.udf", "second"},
                               {2, "Ben", "Checked in", 1, "fix", "", "3.udf", "second"},
                               {1, "anna", "Created", 0, "made", "", "3.udf", "first"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const VssVersion &v = versions[i];
        const Expect &e = expected[i];
        EXPECT_EQ(v.VersionNumber(), e.number);
        EXPECT_EQ(v.Username(), QString::fromUtf8(e.user));
        EXPECT_EQ(v.Action(), QString::fromUtf8(e.action));
        EXPECT_EQ(v.Date(), QDateTime(QDate(2024, 3, 1), QTime(9, e.minute, 0)));
        EXPECT_EQ(v.Comment(), QString::fromUtf8(e.comment));
        EXPECT_EQ(v.LabelComment(), QString::fromUtf8(e.labelComment));
        EXPECT_EQ(v.VSSItem().Name(), QString::fromUtf8(e.name));
        // v.VSSItem() is the item as it was at that version: its old name, its number, its text
        // and a history ending there, so version 1 has one version.
        EXPECT_EQ(v.VSSItem().VersionNumber(), e.number);
        const QString tmp = workFile(QStringLiteral("v%1.tmp").arg(e.number));
        v.VSSItem().Get(tmp);
        EXPECT_EQ(readFile(tmp), e.text);
        EXPECT_EQ(v.VSSItem().Versions().size(), 3 - i);
    }
    VssItem old = versions[2].VSSItem();
    // An item taken from a past version refuses check-out and rename with kWrongType.
    EXPECT_EQ(errorOf([&] { old.Checkout(QString(), workFile(QStringLiteral("o"))); }), VssError::kWrongType);
    EXPECT_EQ(errorOf([&] { old.SetName(QStringLiteral("z.udf")); }), VssError::kWrongType);
}

namespace {
// Gives every data-file connection opened from here on a small limit on the size of one value,
// so that a text that is too large for the data file can be tried without gigabytes of memory.
constexpr int kSmallValueLimit = 4096;
// Registered as an SQLite auto-extension, limitValueSize runs on each connection opened while
// registered and lowers the maximum length of one value to kSmallValueLimit bytes.
int limitValueSize(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kSmallValueLimit);
    return SQLITE_OK;
}
} // namespace

TEST_F(StoreItemsOnFile, ATextTheDataFileRefusesFailsTheCheckInAndKeepsTheCheckOut)
{
    VssDatabase setup = anna();
    addFile(setup, QStringLiteral("$/"), QStringLiteral("big.sp"), "v1");
    // Only the connection anna() opens between registering and cancelling gets the limit; setup's
    // connection and later ones keep the default. The cast matches the pointer type
    // sqlite3_auto_extension takes.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(limitValueSize));
    VssDatabase a = anna();
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(limitValueSize));
    VssItem item = a.VSSItem(QStringLiteral("$/big.sp"));
    const QString path = workFile(QStringLiteral("big.sp"));
    item.Checkout(QString(), path);
    // 8192 bytes, twice the limit, so the data file refuses the new text.
    writeFile(path, QByteArray(2 * kSmallValueLimit, 'x'));

    EXPECT_EQ(errorOf([&] { item.Checkin(QStringLiteral("too large"), path); }), VssError::kStoreFailure)
        << "a text the data file did not take must not pass for a new version";
    // A connection opened after the limit was cancelled still sees version 1 and anna's check-out.
    VssItem seen = anna().VSSItem(QStringLiteral("$/big.sp"));
    EXPECT_EQ(seen.VersionNumber(), 1);
    EXPECT_EQ(seen.IsCheckedOut(), CheckoutState::Mine);
    EXPECT_EQ(readFile(path).size(), 2 * kSmallValueLimit) << "the edits stay in the working file";
}

TEST_P(StoreItems, NoNewCheckOutOrItemUnderAProjectDeletedMeanwhile)
{
    // Deleting a project is refused while another user has work below it; a view read before
    // the delete must not start such work afterwards, where no path reaches it any more.
    VssDatabase a = anna();
    a.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("P"), QString());
    a.VSSItem(QStringLiteral("$/P")).NewSubproject(QStringLiteral("Q"), QString());
    addFile(a, QStringLiteral("$/P/Q"), QStringLiteral("f.sp"), "one");
    VssDatabase b = ben();
    VssItem staleFile = b.VSSItem(QStringLiteral("$/P/Q/f.sp"));
    VssItem staleProject = b.VSSItem(QStringLiteral("$/P/Q"));
    // Deleting P leaves Q and f.sp themselves live, with no path reaching them; the stale objects
    // were read before.
    a.VSSItem(QStringLiteral("$/P")).SetDeleted(true);

    const QString path = workFile(QStringLiteral("f.sp"));
    // A deleted ancestor makes the check-out fail with kDeletedItem, and no working file is
    // written.
    EXPECT_EQ(errorOf([&] { staleFile.Checkout(QString(), path); }), VssError::kDeletedItem);
    EXPECT_EQ(staleFile.IsCheckedOut(), CheckoutState::Free);
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString other = workFile(QStringLiteral("g.sp"));
    writeFile(other, "new");
    EXPECT_EQ(errorOf([&] { staleProject.Add(other, QString()); }), VssError::kDeletedItem);
    // Adding under the stale project is refused the same way, and Q still has only f.sp, deleted
    // items included.
    EXPECT_EQ(staleProject.Items(true).size(), 1);

    // Recovered, the project takes work again.
    a.VSSItem(QStringLiteral("$/P"), true).SetDeleted(false);
    // P is recovered through a lookup that includes deleted items; afterwards the same stale file
    // object can be checked out.
    staleFile.Checkout(QString(), path);
    EXPECT_EQ(staleFile.IsCheckedOut(), CheckoutState::Mine);
}

TEST_P(StoreItems, ReadSnapshotSeesOwnWritesAndReleasesTheStoreAtItsEnd)
{
    VssDatabase db = anna();
    addFile(db, QStringLiteral("$/"), QStringLiteral("a.sp"), "first");
    db.BeginReadSnapshot();
    // Snapshots nest by count: the second Begin joins the first and needs its own End.
    db.BeginReadSnapshot(); // nested: joins the snapshot
    EXPECT_EQ(db.VSSItem(QStringLiteral("$/a.sp")).Text(), QByteArray("first"));
    // A write inside the snapshot runs in its own transaction; the reads after it see it.
    VssItem added = addFile(db, QStringLiteral("$/"), QStringLiteral("b.sp"), "second");
    VssItem a = db.VSSItem(QStringLiteral("$/a.sp"));
    a.Checkout(QString(), workFile(QStringLiteral("a.sp")));
    writeFile(workFile(QStringLiteral("a.sp")), "changed");
    a.Checkin(QString(), workFile(QStringLiteral("a.sp")));
    EXPECT_EQ(db.VSSItem(QStringLiteral("$/a.sp")).Text(), QByteArray("changed"));
    EXPECT_EQ(db.VSSItem(QStringLiteral("$/")).Items(false).size(), 2);
    // A refused write leaves the snapshot usable.
    EXPECT_THROW(db.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("b.sp"), QString()), KovraError);
    EXPECT_EQ(added.Text(), QByteArray("second"));
    // This End closes only the inner Begin, so the snapshot is still open while Ben reads.
    db.EndReadSnapshot();

    // Another user reads meanwhile, and writes once the outer snapshot has ended.
    VssDatabase ben = open(QStringLiteral("Ben"), kBenPassword);
    EXPECT_EQ(ben.VSSItem(QStringLiteral("$/b.sp")).Text(), QByteArray("second"));
    db.EndReadSnapshot();
    // The third End has no Begin left to match and changes nothing; Ben's add after it is seen by
    // anna's connection.
    db.EndReadSnapshot(); // one end too many changes nothing
    addFile(ben, QStringLiteral("$/"), QStringLiteral("c.sp"), "third");
    EXPECT_EQ(db.VSSItem(QStringLiteral("$/c.sp")).Text(), QByteArray("third"));
}

TEST_P(StoreItems, ListingByEndingTakesBracketsAndLetterCaseLiterally)
{
    VssDatabase db = anna();
    // The names hold brackets and endings in several letter cases, to show that the ending is
    // compared literally.
    for (const char *name : {"a[1].sp", "a1.sp", "b[1].SP", "c].sp", "d[x].sp.desc", "e.Sp"})
        addFile(db, QStringLiteral("$/"), QString::fromLatin1(name), "text");
    const VssItem root = db.VSSItem(QStringLiteral("$/"));
    // [1].sp matches only a[1].sp: the brackets are not a set of characters, so a1.sp is not
    // taken, and b[1].SP needs [1].SP.
    EXPECT_EQ(namesOf(root.Items(false, QStringLiteral("[1].sp"))), QStringList({"a[1].sp"}));
    EXPECT_EQ(namesOf(root.Items(false, QStringLiteral("[1].SP"))), QStringList({"b[1].SP"}));
    // ].sp matches a[1].sp and c].sp; .sp leaves out b[1].SP, e.Sp and d[x].sp.desc, whose endings
    // differ.
    EXPECT_EQ(namesOf(root.Items(false, QStringLiteral("].sp"))), QStringList({"a[1].sp", "c].sp"}));
    EXPECT_EQ(namesOf(root.Items(false, QStringLiteral(".sp"))), QStringList({"a1.sp", "a[1].sp", "c].sp"}));
    EXPECT_EQ(namesOf(root.Items(false, QStringLiteral("x].sp.desc"))), QStringList({"d[x].sp.desc"}));
    EXPECT_EQ(root.Items(false).size(), 6);
}

KOVRA_ON_BOTH_KINDS(StoreItems);
