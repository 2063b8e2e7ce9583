#include "StoreFixture.h"

#include "platform/postgres/Connection.h"
#include "platform/postgres/Error.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/VssError.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int exitCodeOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A session of the tests' own on the server store's schema, beside the store's users.
std::unique_ptr<pg::Connection> directSession(const ServerStore &server)
{
    auto session = std::make_unique<pg::Connection>(pg::Parameters{{"host", server.host},
                                                                   {"port", QString::number(server.port)},
                                                                   {"dbname", server.database},
                                                                   {"user", server.user}});
    session->query("SELECT set_config('search_path', quote_ident($1), false)").bind(1, server.schemaName()).run();
    return session;
}

// Waits until a session of the store waits for a lock (the step under test stands where it was
// meant to), or gives up after a minute; answers whether it does.
bool awaitBlockedStoreSession(pg::Connection &watcher)
{
    for (int i = 0; i < 600; ++i) {
        auto q = watcher.query("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kovra' "
                               "AND wait_event_type = 'Lock'");
        if (q.step() && q.integer(0) > 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

// Two processes race for the same free file, round after round: each round has exactly one
// winner, and the store holds exactly one check-out per file afterwards.
using StoreRace = StoreOnBothKinds;

TEST_P(StoreRace, ThousandRoundsOfTwoProcessesHaveOneWinnerEach)
{
    constexpr int kRounds = 1000;
    {
        VssDatabase a = anna();
        VssItem root = a.VSSItem(QStringLiteral("$/"));
        for (int r = 0; r < kRounds; ++r)
            addFile(a, QStringLiteral("$/"), QStringLiteral("r%1.sp").arg(r), "free");
    }
    int gates[2][2];
    int results[2][2];
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(pipe(gates[c]), 0);
        ASSERT_EQ(pipe(results[c]), 0);
        const QString folder = m_dir.filePath(QStringLiteral("machine%1").arg(c));
        QDir().mkpath(folder);
        children[c] = fork();
        if (children[c] == 0) {
            // Each process logs in on its own: nothing of the parent's sessions is used.
            char outcome = 'E';
            try {
                VssDatabase db = c == 0 ? anna() : ben();
                for (int r = 0; r < kRounds; ++r) {
                    char go = 0;
                    if (read(gates[c][0], &go, 1) != 1)
                        _exit(3);
                    outcome = 'W';
                    try {
                        db.VSSItem(QStringLiteral("$/r%1.sp").arg(r))
                            .Checkout(QString(), QDir(folder).filePath(QStringLiteral("r%1.sp").arg(r)));
                    } catch (const KovraError &e) {
                        outcome = e.number() == VssError::kCheckedOut ? 'L' : 'E';
                    }
                    if (write(results[c][1], &outcome, 1) != 1)
                        _exit(3);
                }
            } catch (...) {
                write(results[c][1], &outcome, 1);
            }
            _exit(0);
        }
    }
    int winners[2] = {0, 0};
    int badRounds = 0;
    for (int r = 0; r < kRounds; ++r) {
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(write(gates[c][1], "G", 1), 1);
        char got[2] = {0, 0};
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(read(results[c][0], &got[c], 1), 1) << "round " << r;
        const int w = (got[0] == 'W') + (got[1] == 'W');
        const int l = (got[0] == 'L') + (got[1] == 'L');
        if (w != 1 || l != 1) {
            ++badRounds;
            ADD_FAILURE() << "round " << r << ": " << got[0] << got[1];
            if (badRounds > 5)
                break;
        }
        winners[0] += got[0] == 'W';
        winners[1] += got[1] == 'W';
    }
    for (int c = 0; c < 2; ++c) {
        close(gates[c][1]);
        EXPECT_EQ(exitCodeOf(children[c]), 0);
    }
    EXPECT_EQ(badRounds, 0);
    EXPECT_EQ(winners[0] + winners[1], kRounds);
    const QList<VssItem> items = anna().VSSItem(QStringLiteral("$/")).Items(false);
    ASSERT_EQ(items.size(), kRounds);
    int held = 0;
    for (const VssItem &i : items)
        held += i.CheckoutUserNames().size() == 1;
    EXPECT_EQ(held, kRounds);
}

// Two members of a team, each with a working folder of their own, on one store: each sees the
// other's check-ins and check-outs, with the holder's own working path.
TEST_P(StoreRace, TwoWorkingFoldersShareOneStore)
{
    const QString machineA = m_dir.filePath(QStringLiteral("anna-pc"));
    const QString machineB = m_dir.filePath(QStringLiteral("ben-pc"));
    QDir().mkpath(machineA);
    QDir().mkpath(machineB);
    VssDatabase a = anna();
    VssDatabase b = ben();
    addFile(a, QStringLiteral("$/"), QStringLiteral("proc.sp"), "v1");
    const QString pathA = QDir(machineA).filePath(QStringLiteral("proc.sp"));
    const QString pathB = QDir(machineB).filePath(QStringLiteral("proc.sp"));

    a.VSSItem(QStringLiteral("$/proc.sp")).Checkout(QStringLiteral("fixing"), pathA);
    VssItem seenByBen = b.VSSItem(QStringLiteral("$/proc.sp"));
    EXPECT_EQ(seenByBen.IsCheckedOut(), CheckoutState::Others);
    ASSERT_EQ(seenByBen.Checkouts().size(), 1);
    EXPECT_EQ(seenByBen.Checkouts()[0].LocalSpec(), pathA);
    EXPECT_EQ(errorOf([&] { seenByBen.Checkout(QString(), pathB); }), VssError::kCheckedOut);

    writeFile(pathA, "v2 from anna");
    a.VSSItem(QStringLiteral("$/proc.sp")).Checkin(QStringLiteral("fixed"), pathA);
    VssItem again = b.VSSItem(QStringLiteral("$/proc.sp"));
    again.Get(pathB);
    EXPECT_EQ(readFile(pathB), QByteArray("v2 from anna"));
    again.Checkout(QString(), pathB);
    EXPECT_EQ(a.VSSItem(QStringLiteral("$/proc.sp")).CheckoutUserNames(), QStringList({"Ben"}));
}

KOVRA_ON_BOTH_KINDS(StoreRace);

// The server store's own guarantees, beside what the shared tests show on both kinds.
class ServerStoreTest : public StoreFixture
{
protected:
    StoreKind kind() const override { return StoreKind::Server; }
    ServerStore server() const { return *StoreIni::read(m_ini).server(); }

    // Checks out big.sp for anna with a long edit in the working file; answers the working path.
    QString checkedOutWithEdit(QByteArray *edit)
    {
        VssDatabase a = anna();
        addFile(a, QStringLiteral("$/"), QStringLiteral("big.sp"), "version one");
        const QString path = workFile(QStringLiteral("big.sp"));
        a.VSSItem(QStringLiteral("$/big.sp")).Checkout(QString(), path);
        for (int i = 0; i < 2000; ++i)
            *edit += "SELECT " + QByteArray::number(i) + " -- an edit\r\n";
        writeFile(path, *edit);
        return path;
    }

    // A session that holds the versions table, so that a check-in stops after it has bumped the
    // item's version counter and before it can write the version.
    std::unique_ptr<pg::Connection> holdVersions() const
    {
        auto holder = directSession(server());
        holder->exec(QStringLiteral("BEGIN"));
        holder->exec(QStringLiteral("LOCK TABLE versions IN EXCLUSIVE MODE"));
        return holder;
    }

    // The item is as before an interrupted check-in: version 1, still anna's, and it takes the
    // check-in that was interrupted.
    void expectAsBeforeAndUsable(const QString &path, const QByteArray &edit)
    {
        VssItem item = anna().VSSItem(QStringLiteral("$/big.sp"));
        EXPECT_EQ(item.VersionNumber(), 1);
        EXPECT_EQ(item.IsCheckedOut(), CheckoutState::Mine);
        EXPECT_EQ(item.Versions().size(), 1);
        EXPECT_EQ(item.Text(), QByteArray("version one"));
        item.Checkin(QStringLiteral("stored"), path);
        EXPECT_EQ(item.VersionNumber(), 2);
        EXPECT_EQ(item.Text(), edit);
        EXPECT_EQ(item.IsCheckedOut(), CheckoutState::Free);
    }
};

TEST_F(ServerStoreTest, PasswordsAreSaltedHashesInTheStore)
{
    auto session = directSession(server());
    auto q = session->query("SELECT name, pwhash FROM users ORDER BY name_key");
    QStringList names;
    while (q.step()) {
        names << q.text(0);
        EXPECT_TRUE(q.text(1).startsWith(QLatin1String("$argon2id$"))) << q.text(1).toStdString();
        for (const QString &password : {kAdminPassword, kAnnaPassword, kBenPassword})
            EXPECT_FALSE(q.text(1).contains(password));
    }
    EXPECT_EQ(names, QStringList({"Admin", "anna", "Ben"}));
    EXPECT_EQ(errorOf([&] { open(QStringLiteral("Ben"), QStringLiteral("ben")); }), VssError::kBadLogin);
}

// A client killed in the middle of its check-in (its transaction open, part of it written) leaves
// nothing of it in the store.
TEST_F(ServerStoreTest, ClientKilledDuringCheckinLeavesTheStoreAsBefore)
{
    QByteArray edit;
    const QString path = checkedOutWithEdit(&edit);
    auto holder = holdVersions();
    const pid_t child = fork();
    if (child == 0) {
        try {
            VssDatabase db = anna();
            db.VSSItem(QStringLiteral("$/big.sp")).Checkin(QStringLiteral("never stored"), path);
        } catch (...) {
        }
        _exit(2);
    }
    auto watcher = directSession(server());
    EXPECT_TRUE(awaitBlockedStoreSession(*watcher));
    kill(child, SIGKILL);
    EXPECT_EQ(exitCodeOf(child), -SIGKILL);
    holder->exec(QStringLiteral("ROLLBACK"));
    expectAsBeforeAndUsable(path, edit);
}

// The server stopping in the middle of a check-in: the client gets a clear error, and once the
// server is back the store holds nothing of the check-in.
TEST_F(ServerStoreTest, ServerStoppedDuringCheckinGivesAClearErrorAndWritesNothing)
{
    QByteArray edit;
    const QString path = checkedOutWithEdit(&edit);
    auto holder = holdVersions();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        QByteArray said = "no error";
        int code = 0;
        try {
            VssDatabase db = anna();
            db.VSSItem(QStringLiteral("$/big.sp")).Checkin(QStringLiteral("never stored"), path);
        } catch (const KovraError &e) {
            said = e.description().toUtf8();
            code = e.number() == VssError::kStoreFailure ? 1 : 2;
        }
        write(report[1], said.constData(), size_t(said.size()));
        _exit(code);
    }
    close(report[1]);
    auto watcher = directSession(server());
    EXPECT_TRUE(awaitBlockedStoreSession(*watcher));
    watcher.reset();
    PgCluster *cluster = PgCluster::shared();
    ASSERT_TRUE(cluster->stop());
    EXPECT_EQ(exitCodeOf(child), 1) << "the error is the store's failure";
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    close(report[0]);
    EXPECT_TRUE(said.contains("server")) << said.constData();
    EXPECT_TRUE(said.contains(server().shown().toUtf8())) << said.constData();
    holder.reset();
    ASSERT_TRUE(cluster->start());
    expectAsBeforeAndUsable(path, edit);
}

// A text changed on the server behind the store's back is refused with the server store's words:
// its schema on that server, not a data file; the check names the version.
TEST_F(ServerStoreTest, ADamagedTextIsNamedInTheServerStoresWords)
{
    VssDatabase a = anna();
    addFile(a, QStringLiteral("$/"), QStringLiteral("12.sp"), "CREATE PROCEDURE p AS SELECT 1");
    directSession(server())->exec(QStringLiteral("UPDATE versions SET content = 'forged' WHERE name = '12.sp'"));
    QString said;
    try {
        a.VSSItem(QStringLiteral("$/12.sp")).Text();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), VssError::kDamaged);
        said = e.description();
    }
    EXPECT_TRUE(said.contains(QStringLiteral("schema on its server, ") + server().shown())) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("data file"))) << said.toStdString();
    EXPECT_EQ(VssStoreAdmin::Check(m_ini),
              QStringList{QStringLiteral("version 1 of '$/12.sp': the text does not match its check value")});
}

// A team moves up from a data file: the copy has the whole history, the users with their
// passwords, deleted items, labels and check-outs, and new items go on after the copied ones.
TEST_F(ServerStoreTest, CopyOfADataFileStoreKeepsTheWholeHistory)
{
    const QString fileFolder = m_dir.filePath(QStringLiteral("file-store"));
    const QString fileIni = VssStoreAdmin::Create(fileFolder, QStringLiteral("Admin"), kAdminPassword, false,
                                                  PasswordHash::Cost::Minimal);
    {
        VssStoreAdmin admin(fileIni, QStringLiteral("Admin"), kAdminPassword);
        admin.AddUser(QStringLiteral("anna"), kAnnaPassword, false, PasswordHash::Cost::Minimal);
    }
    VssDatabase a;
    a.Open(fileIni, QStringLiteral("anna"), kAnnaPassword);
    a.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Db"), QStringLiteral("the database"));
    addFile(a, QStringLiteral("$/Db"), QStringLiteral("one.sp"), "one v1");
    addFile(a, QStringLiteral("$/Db"), QStringLiteral("gone.sp"), "gone");
    const QString path = workFile(QStringLiteral("one.sp"));
    VssItem one = a.VSSItem(QStringLiteral("$/Db/one.sp"));
    one.Checkout(QString(), path);
    writeFile(path, QByteArray("one v2\0with a zero byte", 23));
    one.Checkin(QStringLiteral("second"), path);
    a.VSSItem(QStringLiteral("$/Db")).Label(QStringLiteral("Release 1"), QStringLiteral("shipped"));
    a.VSSItem(QStringLiteral("$/Db/gone.sp")).SetDeleted(true);
    one.Checkout(QStringLiteral("held over"), path);

    const QString serverIni = VssStoreAdmin::CopyToServer(fileIni, m_dir.filePath(QStringLiteral("copied")),
                                                          freshServerStore());
    ASSERT_TRUE(StoreIni::read(serverIni).server().has_value());
    VssDatabase s;
    s.Open(serverIni, QStringLiteral("anna"), kAnnaPassword);
    const auto historyOf = [](const VssItem &item) {
        QStringList lines;
        for (const VssVersion &v : item.Versions())
            lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(v.VersionNumber())
                         .arg(v.Username(), v.Action(), v.Comment(), v.Label(), v.LabelComment());
        return lines;
    };
    for (const QString &path : {QStringLiteral("$/Db"), QStringLiteral("$/Db/one.sp"), QStringLiteral("$/")})
        EXPECT_EQ(historyOf(s.VSSItem(path)), historyOf(a.VSSItem(path))) << path.toStdString();
    VssItem copied = s.VSSItem(QStringLiteral("$/Db/one.sp"));
    EXPECT_EQ(copied.Text(), QByteArray("one v2\0with a zero byte", 23));
    EXPECT_EQ(copied.Versions().last().VSSItem().Text(), QByteArray("one v1"));
    EXPECT_EQ(copied.IsCheckedOut(), CheckoutState::Mine);
    EXPECT_EQ(copied.Checkouts()[0].Comment(), QStringLiteral("held over"));
    EXPECT_EQ(s.VSSItem(QStringLiteral("$/Db")).Items(true).size(), 2);
    s.VSSItem(QStringLiteral("$/Db/gone.sp"), true).SetDeleted(false);
    EXPECT_EQ(s.VSSItem(QStringLiteral("$/Db/gone.sp")).Text(), QByteArray("gone"));
    VssItem added = addFile(s, QStringLiteral("$/Db"), QStringLiteral("new.sp"), "new");
    EXPECT_EQ(added.Text(), QByteArray("new"));
    EXPECT_EQ(errorOf([&] { VssDatabase().Open(serverIni, QStringLiteral("Admin"), kAdminPassword); }), 0);
    EXPECT_EQ(VssStoreAdmin::Check(serverIni), QStringList());
    // The data-file store is left as it was.
    EXPECT_EQ(a.VSSItem(QStringLiteral("$/Db")).Items(false).size(), 1);
}

// A copy killed at any point (before, during or after its commit, before its store file took its
// name) is finished or redone by the same command: the store file and the schema always agree.
TEST_F(ServerStoreTest, ACopyKilledAnywhereIsFinishedByTheSameCommand)
{
    constexpr int kItems = 150;
    const QString fileIni = VssStoreAdmin::Create(m_dir.filePath(QStringLiteral("file-store")), QStringLiteral("Admin"),
                                                  kAdminPassword, false, PasswordHash::Cost::Minimal);
    {
        VssStoreAdmin admin(fileIni, QStringLiteral("Admin"), kAdminPassword);
        admin.AddUser(QStringLiteral("anna"), kAnnaPassword, false, PasswordHash::Cost::Minimal);
        VssDatabase a;
        a.Open(fileIni, QStringLiteral("anna"), kAnnaPassword);
        for (int i = 0; i < kItems; ++i)
            addFile(a, QStringLiteral("$/"), QStringLiteral("%1.sp").arg(i), QByteArray::number(i));
    }
    // How long one copy takes here, to spread the kills over it.
    QElapsedTimer once;
    once.start();
    VssStoreAdmin::CopyToServer(fileIni, m_dir.filePath(QStringLiteral("measure")), freshServerStore());
    const qint64 copyMs = std::max<qint64>(once.elapsed(), 20);
    for (int k = 0; k <= 8; ++k) {
        SCOPED_TRACE(k);
        const QString folder = m_dir.filePath(QStringLiteral("copy%1").arg(k));
        const ServerStore target = freshServerStore();
        const pid_t child = fork();
        if (child == 0) {
            try {
                VssStoreAdmin::CopyToServer(fileIni, folder, target);
            } catch (...) {
            }
            _exit(0);
        }
        QThread::usleep(static_cast<unsigned long>(copyMs * 1000 * k / 6));
        kill(child, SIGKILL);
        exitCodeOf(child);
        const QString ini = QDir(folder).filePath(QStringLiteral("srcsafe.ini"));
        if (!QFileInfo::exists(ini))
            EXPECT_EQ(VssStoreAdmin::CopyToServer(fileIni, folder, target), ini);
        VssDatabase s;
        ASSERT_NO_THROW(s.Open(ini, QStringLiteral("anna"), kAnnaPassword));
        const QList<VssItem> items = s.VSSItem(QStringLiteral("$/")).Items(false);
        ASSERT_EQ(items.size(), kItems);
        EXPECT_EQ(s.VSSItem(QStringLiteral("$/7.sp")).Text(), QByteArray("7"));
        EXPECT_FALSE(QFileInfo::exists(ini + QStringLiteral(".pending")));
    }
}

// What a "srcsafe.ini" may say about a server store.
TEST(StoreIniServer, ServerKeysNameTheStoreAndBadPortsAreRefused)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("srcsafe.ini"));
    const struct
    {
        const char *text;
        qint32 error;
        const char *shown;
    } cases[] = {
        {"Server_Host = db.example\nServer_Port = 6543\nServer_Database = team\nServer_Schema = sp\n", 0,
         "db.example:6543/team (schema sp)"},
        {"server_host=db.example\n; no schema: the default one\n", 0, "db.example (schema kovra_store)"},
        {"Server_Service = teamstore\n", 0, "service teamstore (schema kovra_store)"},
        {"Server_Host = db.example\nServer_Port = 99999\n", VssError::kNotAStore, ""},
        {"Server_Host = db.example\nServer_Port = five\n", VssError::kNotAStore, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        qint32 error = 0;
        try {
            const StoreIni read = StoreIni::read(ini);
            ASSERT_TRUE(read.server().has_value());
            EXPECT_EQ(read.server()->shown(), QString::fromLatin1(c.shown));
            EXPECT_TRUE(read.dataFilePath().isEmpty());
        } catch (const KovraError &e) {
            error = e.number();
        }
        EXPECT_EQ(error, c.error);
    }
    // What write() puts down reads back the same, and names no password.
    const QString written = dir.filePath(QStringLiteral("written.ini"));
    ServerStore server;
    server.host = QStringLiteral("10.0.0.5");
    server.port = 5433;
    server.database = QStringLiteral("team");
    server.user = QStringLiteral("dev");
    StoreIni::write(written, server, QStringLiteral("id-1"));
    const StoreIni back = StoreIni::read(written);
    ASSERT_TRUE(back.server().has_value());
    EXPECT_EQ(back.server()->shown(), QStringLiteral("10.0.0.5:5433/team (schema kovra_store)"));
    EXPECT_EQ(back.server()->user, QStringLiteral("dev"));
    EXPECT_EQ(back.storeId(), QStringLiteral("id-1"));
}
