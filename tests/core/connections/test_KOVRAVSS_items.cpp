#include "VssConnectionFixture.h"
#include "core/common/modFSO.h"

#include "support/QtPrinters.h"

#include <functional>

namespace {
QStringList listed(const KOVRAVSSItems &items)
{
    QStringList out;
    for (const auto &i : items)
        out << (i->CheckedOutBy().isEmpty() ? i->Name() : i->Name() + QStringLiteral(" [") + i->CheckedOutBy() + "]");
    return out;
}
} // namespace

using KOVRAVSSItemOps = VssConnectionFixture;

TEST_F(KOVRAVSSItemOps, ItemsFilterByEndingWithLetterCase)
{
    for (const char *name : {"12.sp", "12.sp.desc", "13.SP", "7.vw"})
        ASSERT_TRUE(m_vss->AddItem(QString::fromLatin1(name), QStringLiteral("text")));
    m_vss->CreateNewProject(QStringLiteral("$/Db/"), QStringLiteral("Sub"));
    m_vss->AddItem(QStringLiteral("9.sp"), QStringLiteral("gone"));
    m_vss->RemoveItem(QStringLiteral("9.sp"));

    EXPECT_EQ(listed(m_vss->Items(QStringLiteral("*.sp"))), QStringList({"12.sp"}));
    EXPECT_EQ(listed(m_vss->Items(QStringLiteral("*.sp"), true)), QStringList({"12.sp", "9.sp"}));
    EXPECT_EQ(listed(m_vss->Items(QStringLiteral("*.sp"), true, true)), QStringList({"9.sp"}));
    EXPECT_EQ(listed(m_vss->Items(QStringLiteral("*.sp"), false, true)), QStringList());
    EXPECT_EQ(listed(m_vss->Items()), QStringList({"12.sp", "12.sp.desc", "13.SP", "7.vw", "Sub"}));
    EXPECT_EQ(m_vss->Items().ActiveVSSConnection(), m_vss);

    // A deleted and a live item of one name give one record: the live one, with its state.
    VssDatabase db = other(QStringLiteral("anna"), kAnnaPassword);
    addFile(db, QStringLiteral("$/Db"), QStringLiteral("9.SP"), "new");
    m_vss->CheckOut(QStringLiteral("9.sp"));
    EXPECT_EQ(listed(m_vss->Items(QString(), true)),
              QStringList({"12.sp", "12.sp.desc", "13.SP", "7.vw", "9.SP [anna]", "Sub"}));
}

TEST_F(KOVRAVSSItemOps, CheckedOutTextNamesHoldersOrTheConnectionsUser)
{
    makeStore(true); // a store that lets several users hold one file
    prepare();
    m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("x"));
    other(QStringLiteral("Ben"), kBenPassword).VSSItem(QStringLiteral("1.sp")).Checkout({}, workFile("b"));
    other(QStringLiteral("Admin"), kAdminPassword).VSSItem(QStringLiteral("1.sp")).Checkout({}, workFile("c"));
    EXPECT_EQ(m_vss->CheckedOutBy(QStringLiteral("1.sp")), QStringLiteral("Ben, Admin"));
    EXPECT_EQ(m_vss->Item(QStringLiteral("1.SP")).Name(), QStringLiteral("1.sp"));
    EXPECT_EQ(m_vss->Item(QStringLiteral("1.sp")).CheckedOutBy(), QStringLiteral("Ben, Admin"));
    // State 1: the store allows a further holder, but the connection takes only free items.
    EXPECT_FALSE(m_vss->CheckOut(QStringLiteral("1.sp")));
    other(QStringLiteral("anna"), kAnnaPassword).VSSItem(QStringLiteral("1.sp")).Checkout({}, working("1.sp"));
    m_vss->SetUserName(QStringLiteral("ANNA"));
    EXPECT_EQ(m_vss->CheckedOutBy(QStringLiteral("1.sp")), QStringLiteral("ANNA"));
    EXPECT_EQ(listed(m_vss->Items()), QStringList({"1.sp [ANNA]"}));
    EXPECT_TRUE(m_ui->shown.isEmpty());
    EXPECT_THROW(m_vss->Item(QStringLiteral("missing.sp")), KovraError);
    EXPECT_THROW(m_vss->CheckedOutBy(QStringLiteral("missing.sp")), KovraError);
}

TEST_F(KOVRAVSSItemOps, ContentReadsNeverOverwriteTheUsersEdits)
{
    m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("stored\r\n"));
    ASSERT_TRUE(m_vss->CheckOut(QStringLiteral("1.sp")));
    writeFile(working("1.sp"), "edited, not checked in");

    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("1.sp"), {.IfCheckedOutUseIt = true}),
              QStringLiteral("edited, not checked in"));
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("1.sp")), QStringLiteral("stored\r\n"));
    EXPECT_EQ(readFile(working("1.sp")), QByteArray("edited, not checked in"));
    EXPECT_EQ(workFolderFiles(), QStringList({"1.sp"})) << "no tmp. file remains";
    // A checked-out item whose working copy is missing is read from the store.
    QFile::remove(working("1.sp"));
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("1.sp"), {.IfCheckedOutUseIt = true}), QStringLiteral("stored\r\n"));

    // Not checked out: the working copy becomes the latest version.
    m_vss->AddItem(QStringLiteral("2.sp"), QStringLiteral("latest"));
    writeFile(working("2.sp"), "old copy");
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("2.sp"), {.IfCheckedOutUseIt = true}), QStringLiteral("latest"));
    EXPECT_EQ(readFile(working("2.sp")), QByteArray("latest"));
    EXPECT_EQ(m_vss->ItemContentForVersion(QStringLiteral("2.sp"), 5), QString());
    EXPECT_TRUE(m_ui->shown.isEmpty());
}

TEST_F(KOVRAVSSItemOps, TextsReadStraightFromTheStoreLeaveTheWorkingFolderAlone)
{
    m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("stored\r\n"));
    m_vss->AddItem(QStringLiteral("2.sp"), QStringLiteral("first"));
    m_vss->ChangeItemContent(QStringLiteral("2.sp"), QStringLiteral("latest"));
    m_vss->AddItem(QStringLiteral("3.sp"), QStringLiteral("deleted text"));
    m_vss->RemoveItem(QStringLiteral("3.sp"));
    for (const QString &name : workFolderFiles())
        QFile::remove(working(name));

    EXPECT_EQ(m_vss->ItemText(QStringLiteral("1.sp")), QStringLiteral("stored\r\n"));
    EXPECT_EQ(m_vss->ItemText(QStringLiteral("2.sp"), {.IfCheckedOutUseIt = true}), QStringLiteral("latest"));
    EXPECT_EQ(m_vss->ItemText(QStringLiteral("3.sp"), {.IfCheckedOutUseIt = true, .bDeleted = true}),
              QStringLiteral("deleted text"));
    EXPECT_THROW(m_vss->ItemText(QStringLiteral("3.sp"), {.IfCheckedOutUseIt = true}), StoreItemError);
    EXPECT_EQ(workFolderFiles(), QStringList()) << "nothing written, no temporary file left";

    // The user's own checked-out working copy answers when asked for and present.
    ASSERT_TRUE(m_vss->CheckOut(QStringLiteral("1.sp")));
    writeFile(working("1.sp"), "edited, not checked in");
    EXPECT_EQ(m_vss->ItemText(QStringLiteral("1.sp"), {.IfCheckedOutUseIt = true}),
              QStringLiteral("edited, not checked in"));
    EXPECT_EQ(m_vss->ItemText(QStringLiteral("1.sp")), QStringLiteral("stored\r\n"));
    EXPECT_EQ(readFile(working("1.sp")), QByteArray("edited, not checked in"));
    QFile::remove(working("1.sp"));
    EXPECT_EQ(m_vss->ItemText(QStringLiteral("1.sp"), {.IfCheckedOutUseIt = true}), QStringLiteral("stored\r\n"));
    // Another user's check-out does not make their copy ours.
    other(QStringLiteral("Ben"), kBenPassword).VSSItem(QStringLiteral("2.sp")).Checkout({}, workFile("b"));
    writeFile(working("2.sp"), "a stale copy");
    EXPECT_EQ(m_vss->ItemText(QStringLiteral("2.sp"), {.IfCheckedOutUseIt = true}), QStringLiteral("latest"));
    EXPECT_TRUE(m_ui->shown.isEmpty());
}

TEST_F(KOVRAVSSItemOps, StatePreconditionsAnswerFalseSilently)
{
    m_vss->AddItem(QStringLiteral("mine.sp"), QStringLiteral("m"));
    m_vss->AddItem(QStringLiteral("theirs.sp"), QStringLiteral("t"));
    m_vss->AddItem(QStringLiteral("free.sp"), QStringLiteral("f"));
    m_vss->CheckOut(QStringLiteral("mine.sp"));
    other(QStringLiteral("Ben"), kBenPassword).VSSItem(QStringLiteral("theirs.sp")).Checkout({}, workFile("b"));
    m_ui->clear();

    using Op = std::function<bool(const QString &)>;
    const std::vector<std::pair<const char *, Op>> ops = {
        {"CheckOut", [&](const QString &n) { return m_vss->CheckOut(n); }},
        {"CheckIn", [&](const QString &n) { return m_vss->CheckIn(n); }},
        {"UndoCheckout", [&](const QString &n) { return m_vss->UndoCheckout(n); }},
        {"RenameItem", [&](const QString &n) { return m_vss->RenameItem(n, QStringLiteral("x.sp")); }},
        {"RenameItemWithNewContent",
         [&](const QString &n) { return m_vss->RenameItemWithNewContent(n, QStringLiteral("x.sp"), "c"); }},
    };
    // Which of mine / theirs each operation refuses (free acts, but is not exercised here).
    const std::map<std::string, std::pair<bool, bool>> refuses = {{"CheckOut", {true, true}},
                                                                  {"CheckIn", {false, true}},
                                                                  {"UndoCheckout", {false, true}},
                                                                  {"RenameItem", {true, true}},
                                                                  {"RenameItemWithNewContent", {true, true}}};
    for (const auto &[name, op] : ops) {
        SCOPED_TRACE(name);
        const auto [refusesMine, refusesTheirs] = refuses.at(name);
        if (refusesMine)
            EXPECT_FALSE(op(QStringLiteral("mine.sp")));
        if (refusesTheirs)
            EXPECT_FALSE(op(QStringLiteral("theirs.sp")));
    }
    EXPECT_FALSE(m_vss->CheckIn(QStringLiteral("free.sp")));
    EXPECT_FALSE(m_vss->UndoCheckout(QStringLiteral("free.sp")));
    EXPECT_TRUE(m_ui->shown.isEmpty());
    EXPECT_EQ(m_vss->CheckedOutBy(QStringLiteral("mine.sp")), QStringLiteral("anna"));
    EXPECT_EQ(m_vss->CheckedOutBy(QStringLiteral("free.sp")), QString());
    EXPECT_FALSE(m_vss->ItemExists(QStringLiteral("x.sp")));

    // Get latest of the user's own check-out does nothing and still answers true.
    writeFile(working("mine.sp"), "my edit");
    EXPECT_TRUE(m_vss->GetLatestVersion(QStringLiteral("mine.sp")));
    EXPECT_EQ(readFile(working("mine.sp")), QByteArray("my edit"));
    EXPECT_TRUE(m_vss->GetLatestVersion(QStringLiteral("theirs.sp")));
    EXPECT_EQ(readFile(working("theirs.sp")), QByteArray("t"));
}

TEST_F(KOVRAVSSItemOps, CheckInStoresTheGivenTextOrTheWorkingCopy)
{
    m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("v1"));
    m_vss->CheckOut(QStringLiteral("1.sp"));
    writeFile(working("1.sp"), "from the working copy");
    EXPECT_TRUE(m_vss->CheckIn(QStringLiteral("1.sp"), QString(), QStringLiteral("c2")));
    m_vss->CheckOut(QStringLiteral("1.sp"));
    EXPECT_TRUE(m_vss->CheckIn(QStringLiteral("1.sp"), QStringLiteral("given"), QStringLiteral("c3")));
    EXPECT_TRUE(isReadOnly(working("1.sp")));

    const auto history = m_vss->GetItemHistory(QStringLiteral("1.sp"));
    ASSERT_EQ(history.size(), 4);
    EXPECT_EQ(history[0], nullptr);
    EXPECT_EQ(history[1]->VersionNumber(), 3);
    EXPECT_EQ(history[1]->Comment(), QStringLiteral("c3"));
    EXPECT_EQ(history[1]->UserName(), QStringLiteral("anna"));
    EXPECT_FALSE(history[1]->IsLabel());
    EXPECT_EQ(history[3]->VersionNumber(), 1);
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("1.sp"), {}, 2), QStringLiteral("from the working copy"));
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("1.sp")), QStringLiteral("given"));

    other(QStringLiteral("anna"), kAnnaPassword).VSSItem(QStringLiteral("1.sp")).Label("R1", "first release");
    const auto labelled = m_vss->GetItemHistory(QStringLiteral("1.sp"));
    EXPECT_TRUE(labelled[1]->IsLabel());
    EXPECT_EQ(labelled[1]->LabelComment(), QStringLiteral("first release"));
    EXPECT_EQ(labelled[2]->LabelComment(), QString());
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("1.sp"), {}, 4), QStringLiteral("given"));
}

TEST_F(KOVRAVSSItemOps, RemoveAddAndRenameKeepHistory)
{
    m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("a"));
    m_vss->ChangeItemContent(QStringLiteral("1.sp"), QStringLiteral("b"), QStringLiteral("second"));
    EXPECT_FALSE(m_vss->RemoveItem(QStringLiteral("1.sp")).workingCopyFailure);
    EXPECT_FALSE(QFileInfo::exists(working("1.sp")));
    EXPECT_TRUE(m_vss->ItemIsDeleted(QStringLiteral("1.sp")));
    EXPECT_FALSE(m_vss->ItemExists(QStringLiteral("1.sp")));
    EXPECT_EQ(m_vss->GetItemHistory(QStringLiteral("1.sp"), true).size(), 3);

    // Adding the name again restores the deleted item and stores the text as a new version.
    ASSERT_TRUE(m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("c"), QStringLiteral("back")));
    EXPECT_FALSE(m_vss->ItemIsDeleted(QStringLiteral("1.sp")));
    const auto history = m_vss->GetItemHistory(QStringLiteral("1.sp"));
    ASSERT_EQ(history.size(), 4);
    EXPECT_EQ(history[1]->Comment(), QStringLiteral("back"));
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("1.sp")), QStringLiteral("c"));

    // Rename of a missing item: a plain "no" with ItemMayNotExist, an error for the caller otherwise;
    // nothing is shown either way.
    EXPECT_FALSE(m_vss->RenameItem(QStringLiteral("9.sp"), QStringLiteral("10.sp"), {.ItemMayNotExist = true}));
    try {
        m_vss->RenameItem(QStringLiteral("9.sp"), QStringLiteral("10.sp"));
        ADD_FAILURE() << "renamed";
    } catch (const StoreItemError &e) {
        EXPECT_TRUE(e.description().startsWith(
            QStringLiteral("An error ocuured while renaming the item '9.sp' to '10.sp.\n(")));
        EXPECT_EQ(e.title(), QStringLiteral("Could not Rename Item"));
    }
    EXPECT_TRUE(m_ui->shown.isEmpty());

    // A deleted item is restored and renamed in one call.
    m_vss->RemoveItem(QStringLiteral("1.sp"));
    EXPECT_TRUE(m_vss->RenameItem(QStringLiteral("1.sp"), QStringLiteral("2.sp"), {.ItemIsDeleted = true}));
    EXPECT_FALSE(m_vss->ItemIsDeleted(QStringLiteral("1.sp")));
    EXPECT_EQ(m_vss->GetItemHistory(QStringLiteral("2.sp")).size(), 4);

    // New content and a new name: the read-only working copy goes with the item to its new name.
    EXPECT_TRUE(m_vss->RenameItemWithNewContent(QStringLiteral("2.sp"), QStringLiteral("3.sp"), "d", "renamed"));
    EXPECT_FALSE(QFileInfo::exists(working("2.sp")));
    EXPECT_EQ(readFile(working("3.sp")), QByteArray("d"));
    EXPECT_TRUE(IsReadOnlyFile(working("3.sp")));
    EXPECT_EQ(m_vss->ItemContent(QStringLiteral("3.sp")), QStringLiteral("d"));
    EXPECT_EQ(m_vss->Item(QStringLiteral("3.sp")).CheckedOutBy(), QString());
}

// A rename takes the read-only copy of the old name along, over a read-only copy of the new name;
// a writable file under either name is the user's and stays as it is.
TEST_F(KOVRAVSSItemOps, RenameTakesTheReadOnlyWorkingCopyAlong)
{
    const struct
    {
        const char *from;       // content of the copy under the old name, "" for none
        bool fromWritable;
        const char *to;         // content of a file already under the new name, "" for none
        bool toWritable;
        const char *fromAfter;  // "" for no file
        const char *toAfter;
    } cases[] = {
        {"stored", false, "", false, "", "stored"},
        {"stored", false, "old copy", false, "", "stored"},
        {"my edit", true, "", false, "my edit", ""},
        {"stored", false, "my file", true, "stored", "my file"},
        {"", false, "", false, "", ""},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString from = QStringLiteral("%1.sp").arg(++n * 10);
        const QString to = QStringLiteral("%1.sp").arg(n * 10 + 1);
        ASSERT_TRUE(m_vss->AddItem(from, QStringLiteral("stored")));
        for (const QString &name : {from, to})
            if (QFileInfo::exists(working(name))) {
                SetReadOnlyFile(working(name), false);
                QFile::remove(working(name));
            }
        auto place = [&](const QString &name, const char *text, bool writable) {
            if (*text == 0)
                return;
            writeFile(working(name), text);
            SetReadOnlyFile(working(name), !writable);
        };
        place(from, c.from, c.fromWritable);
        place(to, c.to, c.toWritable);
        ASSERT_TRUE(m_vss->RenameItem(from, to)) << n;
        auto content = [&](const QString &name) {
            return QFileInfo::exists(working(name)) ? readFile(working(name)) : QByteArray();
        };
        EXPECT_EQ(content(from), QByteArray(c.fromAfter)) << n;
        EXPECT_EQ(content(to), QByteArray(c.toAfter)) << n;
        if (!content(to).isEmpty())
            EXPECT_EQ(IsReadOnlyFile(working(to)), !(c.toWritable && *c.to)) << n;
    }
}

TEST_F(KOVRAVSSItemOps, AddOfALiveItemKeepsTheCheckedOutWorkingCopy)
{
    m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("stored"));
    m_vss->CheckOut(QStringLiteral("1.sp"));
    writeFile(working("1.sp"), "my unsaved edit");
    try {
        m_vss->AddItem(QStringLiteral("1.SP"), QStringLiteral("other text"));
        ADD_FAILURE() << "added";
    } catch (const StoreItemError &e) {
        EXPECT_TRUE(
            e.description().startsWith(QStringLiteral("An error ocuured while trying to add the item '1.SP'.")));
        EXPECT_EQ(e.title(), QStringLiteral("Could not add Item"));
    }
    EXPECT_EQ(readFile(working("1.sp")), QByteArray("my unsaved edit"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(KOVRAVSSItemOps, RemoveRefusedByTheStoreKeepsTheWorkingCopy)
{
    m_vss->AddItem(QStringLiteral("1.sp"), QStringLiteral("a"));
    m_vss->GetLatestVersion(QStringLiteral("1.sp"));
    other(QStringLiteral("Ben"), kBenPassword).VSSItem(QStringLiteral("1.sp")).Checkout({}, workFile("b"));
    try {
        m_vss->RemoveItem(QStringLiteral("1.sp"));
        ADD_FAILURE() << "removed";
    } catch (const StoreItemError &e) {
        EXPECT_TRUE(
            e.description().startsWith(QStringLiteral("An error ocuured while trying to remove the item '1.sp'.\n(")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("Ben")));
        EXPECT_EQ(e.title(), QStringLiteral("Could not remove Item"));
    }
    EXPECT_TRUE(QFileInfo::exists(working("1.sp")));
    EXPECT_FALSE(m_vss->ItemIsDeleted(QStringLiteral("1.sp")));
    EXPECT_TRUE(m_ui->shown.isEmpty());
}

// Every item operation shows nothing: a failure throws the sentence and title the caller tells with the error icon.
TEST_F(KOVRAVSSItemOps, FailuresAreThrownForTheCallerAndNothingIsShown)
{
    const QString missing = QStringLiteral("none.sp");
    const struct
    {
        const char *sentence;
        const char *title;
        std::function<bool()> op;
    } cases[] = {
        {"An error ocuured while trying to get the latest version of the item 'none.sp'.",
         "Could not get latest version", [&] { return m_vss->GetLatestVersion(missing); }},
        {"An error ocuured while trying to check out the item 'none.sp'.", "Could not check out",
         [&] { return m_vss->CheckOut(missing); }},
        {"An error ocuured while trying to undo the check out for the item 'none.sp'.", "Could not undo check out",
         [&] { return m_vss->UndoCheckout(missing); }},
        {"An error ocuured while trying to add the item 'sub/x.sp'.", "Could not add Item",
         [&] { return m_vss->AddItem(QStringLiteral("sub/x.sp"), "x"); }},
        {"An error ocuured while trying to check in the item 'none.sp'.", "Could not check in",
         [&] { return m_vss->CheckIn(missing, "x"); }},
        {"An error ocuured while trying to change the item 'none.sp'.", "Could not change Item",
         [&] { return m_vss->ChangeItemContent(missing, "x"); }},
        {"An error ocuured while trying to retrieve the contents for item 'none.sp', version '2'.",
         "Could not get Item Content", [&] { return !m_vss->ItemContent(missing, {}, 2).isEmpty(); }},
        {"An error ocuured while trying to retrieve the contents for item 'none.sp'.", "Could not get Item Content",
         [&] { return !m_vss->ItemContent(missing).isEmpty(); }},
        {"An error ocuured while trying to retrieve the contents for item 'none.sp'.", "Could not get Item Content",
         [&] { return !m_vss->ItemText(missing).isEmpty(); }},
        {"An error ocuured while trying to retrieve the contents for item 'none.sp'.", "Could not get Item Content",
         [&] { return !m_vss->LatestItemContent(missing).isEmpty(); }},
        {"An error ocuured while trying to remove the item 'none.sp'.", "Could not remove Item",
         [&] { return !m_vss->RemoveItem(missing).workingCopyFailure; }},
        {"An error ocuured while renaming the item 'none.sp' to 'x.sp.", "Could not Rename Item",
         [&] { return m_vss->RenameItem(missing, "x.sp"); }},
        {"An error ocuured while renaming the item 'none.sp' to 'x.sp.", "Could not Rename Item",
         [&] { return m_vss->RenameItemWithNewContent(missing, "x.sp", "x"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        m_ui->clear();
        try {
            c.op();
            ADD_FAILURE() << "no error";
        } catch (const StoreItemError &e) {
            EXPECT_TRUE(e.description().startsWith(QString::fromUtf8(c.sentence) + QStringLiteral("\n(")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().endsWith(QLatin1Char(')')));
            EXPECT_EQ(e.title(), QString::fromUtf8(c.title));
        }
        EXPECT_TRUE(m_ui->shown.isEmpty());
        EXPECT_TRUE(answerOr(true, c.op)) << "the failure answers the value the caller gave";
    }
}

// A name that is not a plain file name never reaches a path: nothing is written outside the
// working folder and the store is not touched.
TEST_F(KOVRAVSSItemOps, NamesThatAreNoPlainFileNamesStayOutOfPaths)
{
    m_vss->CreateNewProject(QStringLiteral("$/Db/"), QStringLiteral("Sub"));
    VssDatabase db = other(QStringLiteral("anna"), kAnnaPassword);
    addFile(db, QStringLiteral("$/Db/Sub"), QStringLiteral("1.sp"), "nested");
    for (const QString &name : {QStringLiteral("Sub/1.sp"), QStringLiteral("Sub\\1.sp"), QStringLiteral("../1.sp")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(answerOr(false, [&] { return m_vss->CheckOut(name); }));
        EXPECT_FALSE(answerOr(false, [&] { return m_vss->GetLatestVersion(name); }));
        EXPECT_EQ(answerOr(QString(), [&] { return m_vss->ItemContent(name); }), QString());
        EXPECT_FALSE(answerOr(false, [&] { return m_vss->AddItem(name, QStringLiteral("x")); }));
    }
    EXPECT_EQ(db.VSSItem(QStringLiteral("$/Db/Sub/1.sp")).IsCheckedOut(), CheckoutState::Free);
    EXPECT_TRUE(workFolderFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("1.sp"))));
    EXPECT_EQ(QDir(m_work).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// The project log: read whole, new lines first, written through check-out and check-in or add.
TEST_F(KOVRAVSSItemOps, SyncHistoryCanBeReadAndAppended)
{
    const QString log = QStringLiteral("SyncHistory");
    EXPECT_FALSE(m_vss->ItemExists(log));
    ASSERT_TRUE(m_vss->AddItem(log, QStringLiteral("Synchronization: 01.02.2024 10:00:00 - anna\r\n")));
    const QString old = m_vss->ItemContent(log, {.IfCheckedOutUseIt = true});
    ASSERT_TRUE(m_vss->CheckOut(log));
    ASSERT_TRUE(m_vss->CheckIn(log, QStringLiteral("NoSyncWanted: 02.02.2024 10:00:00 - anna\r\n") + old));
    EXPECT_EQ(
        m_vss->ItemContent(log, {.IfCheckedOutUseIt = true}),
        QStringLiteral("NoSyncWanted: 02.02.2024 10:00:00 - anna\r\nSynchronization: 01.02.2024 10:00:00 - anna\r\n"));

    // Held by another user: the check-out fails silently and nothing is written.
    other(QStringLiteral("Ben"), kBenPassword).VSSItem(log).Checkout({}, workFile("b"));
    EXPECT_FALSE(m_vss->CheckOut(log));
    EXPECT_FALSE(m_vss->CheckIn(log, QStringLiteral("lost")));
    EXPECT_TRUE(m_vss->ItemContent(log, {.IfCheckedOutUseIt = true}).startsWith(QStringLiteral("NoSyncWanted")));
    EXPECT_TRUE(m_ui->shown.isEmpty());
}
