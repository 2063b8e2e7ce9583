#include "StoreFixture.h"

#include "platform/versionstore/VssError.h"
#include "support/QtPrinters.h"

#include <atomic>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit codes of a child process.
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kOtherError = 2;

// Runs a step in a child process: setup (the child's own login, as a server session cannot be
// shared with the parent) makes the step, then the child waits on the pipe, so several children
// start their step together. Answers the child's pid.
pid_t spawnWaiting(int gate, const std::function<std::function<void()>()> &setup)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    std::function<void()> step;
    try {
        step = setup();
    } catch (...) {
        _exit(kOtherError);
    }
    char go = 0;
    if (read(gate, &go, 1) != 1)
        _exit(kOtherError);
    int code = kDone;
    try {
        step();
    } catch (const KovraError &e) {
        code = e.number() == VssError::kCheckedOut ? kRefused : kOtherError;
    } catch (...) {
        code = kOtherError;
    }
    _exit(code);
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Armed in a child just before the step that is to die while its transaction commits.
std::atomic<bool> g_dieInCommit{false};

int dieInCommit(void *)
{
    if (g_dieInCommit)
        raise(SIGKILL);
    return 0;
}

int installCommitHook(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_commit_hook(db, dieInCommit, nullptr);
    return SQLITE_OK;
}

} // namespace

using StoreProcesses = StoreOnBothKinds;
using StoreProcessesOnFile = StoreFixture;

// Two processes that check out the same free file at the same moment: exactly one gets it, for
// two users on an exclusive store and for one user in two processes.
TEST_P(StoreProcesses, SimultaneousCheckoutsOfOneFreeFileLetOneWin)
{
    struct Pair
    {
        QString firstUser, firstPassword, secondUser, secondPassword;
    };
    const Pair pairs[] = {{"anna", kAnnaPassword, "Ben", kBenPassword}, {"anna", kAnnaPassword, "anna", kAnnaPassword}};
    VssDatabase a = anna();
    for (int round = 0; round < 8; ++round) {
        const Pair &p = pairs[round % 2];
        SCOPED_TRACE(round);
        const QString name = QStringLiteral("%1.sp").arg(round);
        addFile(a, QStringLiteral("$/"), name, "free");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        const auto contender = [&](const QString &user, const QString &password, const QString &path) {
            // Logged in before the gate opens, so both reach the check-out together.
            return spawnWaiting(gate[0], [&, user, password, path] {
                VssDatabase db = open(user, password);
                return std::function<void()>([db, name, path]() mutable {
                    db.VSSItem(QStringLiteral("$/") + name).Checkout(QString(), path);
                });
            });
        };
        const pid_t one = contender(p.firstUser, p.firstPassword, workFile(QStringLiteral("one.") + name));
        const pid_t two = contender(p.secondUser, p.secondPassword, workFile(QStringLiteral("two.") + name));
        ASSERT_EQ(write(gate[1], "GO", 2), 2);
        close(gate[0]);
        close(gate[1]);
        const int codes[] = {exitCodeOf(one), exitCodeOf(two)};
        EXPECT_EQ(std::count(std::begin(codes), std::end(codes), kDone), 1) << codes[0] << " " << codes[1];
        EXPECT_EQ(std::count(std::begin(codes), std::end(codes), kRefused), 1) << codes[0] << " " << codes[1];
        EXPECT_EQ(a.VSSItem(QStringLiteral("$/") + name).Checkouts().size(), 1);
    }
}

// A process killed while its check-in commits leaves the store as before the check-in: the file
// still checked out, no new version, and the store opens and works.
TEST_F(StoreProcessesOnFile, KillDuringCheckinLeavesTheStoreAsBefore)
{
    VssDatabase a = anna();
    addFile(a, QStringLiteral("$/"), QStringLiteral("big.sp"), "version one");
    const QString path = workFile(QStringLiteral("big.sp"));
    a.VSSItem(QStringLiteral("$/big.sp")).Checkout(QString(), path);
    QByteArray edit;
    for (int i = 0; i < 20000; ++i)
        edit += "SELECT " + QByteArray::number(i) + " -- a long edit spread over many pages\r\n";
    writeFile(path, edit);

    const pid_t child = fork();
    if (child == 0) {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(installCommitHook));
        try {
            VssDatabase db = anna();
            VssItem item = db.VSSItem(QStringLiteral("$/big.sp"));
            g_dieInCommit = true;
            item.Checkin(QStringLiteral("never stored"), path);
        } catch (...) {
        }
        _exit(kOtherError); // not reached when the kill happened
    }
    EXPECT_EQ(exitCodeOf(child), -SIGKILL);

    VssDatabase after = anna();
    VssItem item = after.VSSItem(QStringLiteral("$/big.sp"));
    EXPECT_EQ(item.IsCheckedOut(), CheckoutState::Mine);
    EXPECT_EQ(item.VersionNumber(), 1);
    const QString check = workFile(QStringLiteral("check"));
    item.Get(check);
    EXPECT_EQ(readFile(check), QByteArray("version one"));
    EXPECT_EQ(readFile(path), edit) << "the working copy keeps the edit";

    item.Checkin(QStringLiteral("stored"), path);
    EXPECT_EQ(item.VersionNumber(), 2);
    item.Get(check);
    EXPECT_EQ(readFile(check), edit);

    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dataFile()).constData(), &raw), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

KOVRA_ON_BOTH_KINDS(StoreProcesses);
