/*
 * Damages a store's data file from outside, through SQLite directly or by overwriting raw bytes,
 * and checks how the store reports it. A version whose text no longer matches fails with kDamaged
 * and a message naming the version and the check command, while sound versions stay readable.
 * VssStoreAdmin::Check lists each problem as a line of text. A data file in the first layout is
 * upgraded when opened and gains check values, and commits use write-ahead logging. execOn and
 * scribble do the damage; the failure helper turns a thrown KovraError into its number and
 * description.
 */
#include "StoreFixture.h"

#include "platform/versionstore/VssError.h"
#include "support/QtPrinters.h"

#include <sqlite3.h>

namespace {

// execOn opens its own SQLite connection and runs one or more statements; an ASSERT failure here
// returns from the helper only, and SQLite's message is attached to a failed exec.
void execOn(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Overwrites every occurrence of marker in a file with garbage of the same length, as a disk or a
// stray program might, leaving SQLite's page structure alone.
int scribble(const QString &path, const QByteArray &marker)
{
    // What the write-ahead log holds goes into the data file first, as when the last connection
    // closes.
    execOn(path, "PRAGMA wal_checkpoint(TRUNCATE)");
    // A file that cannot be opened yields a count of 0, which the caller's expected count then
    // reports.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    QByteArray bytes = f.readAll();
    int count = 0;
    // Each match is overwritten with as many Z bytes and the search resumes one byte after it; the
    // comma expression counts matches, so a marker present once returns 1.
    for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1), ++count)
        bytes.replace(at, marker.size(), QByteArray(marker.size(), 'Z'));
    // Replacement keeps the length, so writing from the start covers the whole file and no
    // truncation is needed.
    f.seek(0);
    f.write(bytes);
    return count;
}

class StoreDamage : public StoreFixture
{
protected:
    // The description of the error a step throws, with its number.
    static std::pair<qint32, QString> failure(const std::function<void()> &step)
    {
        // A step that throws nothing gives number 0 and an empty description; only KovraError is
        // caught, other exceptions pass through.
        try {
            step();
        } catch (const KovraError &e) {
            return {e.number(), e.description()};
        }
        return {0, QString()};
    }
};

} // namespace

TEST_F(StoreDamage, AChangedTextIsReportedNeverReturned)
{
    VssDatabase db = anna();
    db.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Db"), QString());
    VssItem item =
        addFile(db, QStringLiteral("$/Db"), QStringLiteral("12.sp"), "CREATE PROCEDURE p AS SELECT 'marker1'");
    item.Checkout(QString(), workFile(QStringLiteral("12.sp")));
    writeFile(workFile(QStringLiteral("12.sp")), "CREATE PROCEDURE p AS SELECT 'second'");
    item.Checkin(QString(), workFile(QStringLiteral("12.sp")));
    // Only version 1 holds marker1, so exactly one occurrence is changed and version 2 stays
    // sound.
    ASSERT_EQ(scribble(dataFile(), "marker1"), 1);

    // ben() opens a new connection, which reads the scribbled data file.
    VssDatabase again = ben();
    const QString path = workFile(QStringLiteral("old.sp"));
    // Versions() lists newest first, so last() is version 1, the damaged one.
    const auto [number, text] =
        failure([&] { again.VSSItem(QStringLiteral("$/Db/12.sp")).Versions().last().VSSItem().Get(path); });
    EXPECT_EQ(number, VssError::kDamaged);
    EXPECT_TRUE(text.contains(QStringLiteral("version 1 of '$/Db/12.sp'"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kovra-store check"))) << text.toStdString();
    // The failed Get writes no working file, so damaged text never reaches the disk.
    EXPECT_FALSE(QFileInfo::exists(path));
    // The sound version stays readable.
    again.VSSItem(QStringLiteral("$/Db/12.sp")).Get(path);
    EXPECT_EQ(readFile(path), QByteArray("CREATE PROCEDURE p AS SELECT 'second'"));

    qint64 checked = 0;
    // Check returns one line per problem and reports through the pointer how many texts it
    // examined, 2 here.
    EXPECT_EQ(VssStoreAdmin::Check(m_ini, &checked),
              QStringList{QStringLiteral("version 1 of '$/Db/12.sp': the text does not match its check value")});
    EXPECT_EQ(checked, 2);
}

TEST_F(StoreDamage, ADamagedDataFileIsNamedAsDamaged)
{
    {
        // The inner scope closes anna's connection before the file is overwritten; the store
        // checks clean at this point.
        VssDatabase db = anna();
        addFile(db, QStringLiteral("$/"), QStringLiteral("1.sp"), "text");
    }
    EXPECT_TRUE(VssStoreAdmin::Check(m_ini).isEmpty());
    // Every page after the first (the schema) becomes garbage.
    QFile f(dataFile());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qsizetype size = f.size();
    // Bytes from offset 4096 to the end become Z; the first 4096 are kept, so the file still opens
    // and the failure comes from its later pages.
    f.seek(4096);
    f.write(QByteArray(size - 4096, '\x5A'));
    f.close();

    // A check-out on the overwritten store fails with kDamaged, and the message says the store is
    // damaged and points to the check command.
    const auto [number, text] = failure(
        [&] { anna().VSSItem(QStringLiteral("$/1.sp")).Checkout(QString(), workFile(QStringLiteral("1.sp"))); });
    EXPECT_EQ(number, VssError::kDamaged);
    EXPECT_TRUE(text.contains(QStringLiteral("is damaged"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kovra-store check"))) << text.toStdString();
    const QStringList problems = VssStoreAdmin::Check(m_ini);
    ASSERT_FALSE(problems.isEmpty());
    // Damage to the data file as a whole comes first in the list, with the prefix "data file: ".
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("data file: "))) << problems[0].toStdString();
}

TEST_F(StoreDamage, AStoreOfTheFirstLayoutIsUpgradedInPlace)
{
    {
        VssDatabase db = anna();
        addFile(db, QStringLiteral("$/"), QStringLiteral("1.sp"), "first layout");
    }
    // Dropping content_hash and setting user_version to 1 turns the store into the first layout.
    execOn(dataFile(), "ALTER TABLE versions DROP COLUMN content_hash; PRAGMA user_version = 1;");

    VssDatabase db = ben();
    const QString path = workFile(QStringLiteral("1.sp"));
    // Opening as ben upgrades the store in place; the text still reads back and Check finds
    // nothing wrong.
    db.VSSItem(QStringLiteral("$/1.sp")).Get(path);
    EXPECT_EQ(readFile(path), QByteArray("first layout"));
    EXPECT_TRUE(VssStoreAdmin::Check(m_ini).isEmpty());
    // Scribbling the text afterwards makes Check report one problem, which shows the upgrade gave
    // the older version a check value.
    ASSERT_EQ(scribble(dataFile(), "first layout"), 1);
    EXPECT_EQ(VssStoreAdmin::Check(m_ini).size(), 1);
}

// Every commit is appended to a log that is synced once per commit; a store opened by the program
// keeps that mode for every connection after it.
TEST_F(StoreDamage, CommitsGoToTheWriteAheadLog)
{
    VssDatabase db = anna();
    addFile(db, QStringLiteral("$/"), QStringLiteral("1.sp"), "logged");
    sqlite3 *raw = nullptr;
    // A separate read-only connection reads journal_mode; SQLite keeps WAL mode in the file
    // itself, so this connection reports wal without setting it.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dataFile()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(q, 0)), "wal");
    sqlite3_finalize(q);
    sqlite3_close(raw);
}
