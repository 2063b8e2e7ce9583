// Times the version store's main read paths on a generated project of many items against the same
// rows read straight from the store's SQLite file, in one run, and prints the ratios.
//
//   bench_versionstore [items (default 10000)] [--work <folder>]
//
// The store lives in a private folder on the normal disk (generated on a scratch folder and copied
// there); every figure is the cold pair and five warm pairs, each pair the layer and the raw reads
// back to back, with the ratio taken pair by pair.

#include "../support/BenchStore.h"
#include "../support/BenchSupport.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRAVSS.h"
#include "platform/base/KovraError.h"
#include "platform/base/PasswordHash.h"
#include "platform/base/ProcessMemory.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssStoreAdmin.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {
constexpr int kPairs = 5;

QByteArray scriptText(int i)
{
    QByteArray text = "CREATE PROCEDURE dbo.p" + QByteArray::number(i) + "\r\nAS\r\n";
    for (int line = 0; line < 20; ++line)
        text += "  SELECT col" + QByteArray::number(line) + " FROM dbo.t" + QByteArray::number(i) + "\r\n";
    return text;
}

using RawStore = RawSqlite;

void checkSame(const PairedTimes &t, const char *what)
{
    if (t.checksum != t.baseChecksum)
        std::printf("MISMATCH %s: %lld vs %lld\n", what, t.checksum, t.baseChecksum);
}
} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int count = args.isEmpty() ? 10000 : args.first().toInt();
    const auto folder = BenchFolder("versionstore");
    const QTemporaryDir &dir = *folder;
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString rawWork = dir.filePath(QStringLiteral("raw"));
    QDir().mkpath(work);
    QDir().mkpath(rawWork);

    // Generation: count files in $/Db, every tenth checked out by another user.
    QElapsedTimer gen;
    gen.start();
    GenerateThenCopy(dir, [&](const QTemporaryDir &scratch) {
        BenchStore store(scratch.filePath(QStringLiteral("store")), scratch.filePath(QStringLiteral("gen")));
        for (int i = 1; i <= count; ++i)
            store.add(QStringLiteral("%1.sp").arg(i), QString::fromUtf8(scriptText(i)), i % 10 == 0);
    });
    const QString ini = dir.filePath(QStringLiteral("store/srcsafe.ini"));
    std::printf("generated %d items (every tenth checked out) in %.1f s\n", count, gen.elapsed() / 1000.0);

    auto vss = std::make_shared<KOVRAVSS>();
    try {
        vss->OpenConnection({.iniFile = ini,
                             .userName = QStringLiteral("dev"),
                             .password = QStringLiteral("d"),
                             .project = QStringLiteral("$/Db"),
                             .generalWorkingFolder = work});
    } catch (const KovraError &) {
        return 1;
    }
    RawStore raw(QDir(dir.filePath(QStringLiteral("store"))).filePath(QStringLiteral("kovra-store.db")));

    // 1. The listing with check-out state.
    sqlite3_stmt *list = raw.prepare(
        "SELECT i.name, (SELECT group_concat(u.name, ', ') FROM checkouts c JOIN users u ON u.id = c.user_id "
        "WHERE c.item_id = i.id) FROM items i JOIN items p ON p.id = i.parent_id "
        "WHERE p.name = 'Db' AND p.parent_id = 1 AND i.deleted = 0 ORDER BY i.name_key");
    const auto listRaw = [&] {
        qint64 n = 0;
        while (sqlite3_step(list) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
            const QString who = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
            n += name.endsWith(QLatin1String(".sp")) ? 1 : 0;
            n += who.isEmpty() ? 0 : 0;
        }
        sqlite3_reset(list);
        return n;
    };
    const PairedTimes listing = timePairs(
        kPairs, [&] { return qint64(vss->Items(QStringLiteral("*.sp")).Count()); }, listRaw);
    printFigure("store_listing_kovravss", count, listing);
    checkSame(listing, "listing");
    VssDatabase store;
    store.Open(ini, QStringLiteral("dev"), QStringLiteral("d"));
    const PairedTimes storeListing = timePairs(
        kPairs, [&] { return qint64(store.VSSItem(QStringLiteral("$/Db")).Items(false).size()); }, listRaw);
    printFigure("store_listing_vssitem", count, storeListing);
    checkSame(storeListing, "listing");

    // 2. Every latest text, through the store into the working folder and read back, against the
    //    same rows read by name from the data file and written to and read from plain files (no
    //    sync: a working copy is a copy of what the store holds).
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("%1.sp").arg(i);
    const auto textLayer = [&] {
        qint64 bytes = 0;
        for (const QString &n : names)
            bytes += vss->ItemContent(n).size();
        return bytes;
    };
    sqlite3_stmt *text = raw.prepare(
        "SELECT i.id, (SELECT EXISTS(SELECT 1 FROM checkouts c JOIN users u ON u.id = c.user_id "
        "WHERE c.item_id = i.id AND u.name = 'dev')), v.content FROM items i "
        "JOIN versions v ON v.item_id = i.id AND v.number = (SELECT MAX(number) FROM versions WHERE item_id = i.id) "
        "WHERE i.parent_id = (SELECT id FROM items WHERE parent_id = 1 AND name = 'Db') AND i.name_key = ?1 "
        "AND i.deleted = 0");
    const auto textRaw = [&] {
        qint64 bytes = 0;
        for (const QString &n : names) {
            const QByteArray key = n.toUtf8();
            sqlite3_bind_text(text, 1, key.constData(), int(key.size()), SQLITE_STATIC);
            if (sqlite3_step(text) == SQLITE_ROW) {
                const QByteArray content(static_cast<const char *>(sqlite3_column_blob(text, 2)),
                                         sqlite3_column_bytes(text, 2));
                const QString file = rawWork + QLatin1Char('/') + n;
                // A new file each time: truncating the old one in place makes the file system
                // write it out at once, as a sync would.
                QFile::remove(file);
                QFile out(file);
                if (out.open(QIODevice::WriteOnly))
                    out.write(QString::fromUtf8(content).toUtf8());
                out.close();
                out.setPermissions(QFileDevice::ReadOwner);
                QFile in(file);
                if (in.open(QIODevice::ReadOnly))
                    bytes += QString::fromUtf8(in.readAll()).size();
            }
            sqlite3_reset(text);
        }
        return bytes;
    };
    const PairedTimes texts = timePairs(kPairs, textLayer, textRaw);
    printFigure("store_texts_via_working_copies", count, texts);
    checkSame(texts, "texts");

    // 3. Every latest text straight from the store, as descriptions and store-only texts are read,
    //    against the same rows read by name from the data file.
    const PairedTimes straight = timePairs(
        kPairs,
        [&] {
            qint64 bytes = 0;
            for (const QString &n : names)
                bytes += vss->ItemText(n).size();
            return bytes;
        },
        [&] {
            qint64 bytes = 0;
            for (const QString &n : names) {
                const QByteArray key = n.toUtf8();
                sqlite3_reset(text);
                sqlite3_bind_text(text, 1, key.constData(), int(key.size()), SQLITE_STATIC);
                if (sqlite3_step(text) == SQLITE_ROW)
                    bytes += QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(text, 2)),
                                               sqlite3_column_bytes(text, 2))
                                 .size();
            }
            return bytes;
        });
    printFigure("store_texts_straight", count, straight);
    checkSame(straight, "straight texts");
    sqlite3_reset(text); // its read lock would hold off the writes below

    // 4. The check-in cycle of one item as the program runs it (check out, the edited text checked
    //    in), every step durable when it returns, against the least two durable changes cost: two
    //    transactions (a check-out row, then a version row) committed to a SQLite file of its own in
    //    the same folder, each synced, with a write-ahead log.
    constexpr int kCycles = 100;
    int round = 0;
    const auto cycles = [&] {
        ++round;
        qint64 done = 0;
        for (int i = 1; i <= kCycles; ++i) {
            // Items 1-9, 11-19, ...: every tenth is checked out by the other user.
            const QString name = QStringLiteral("%1.sp").arg((i - 1) / 9 * 10 + (i - 1) % 9 + 1);
            done += answerOr(false, [&] { return vss->CheckOut(name); }) && answerOr(false, [&] {
                        return vss->CheckIn(name, QStringLiteral("-- change %1 of %2\r\n").arg(round).arg(name));
                    });
        }
        return done;
    };
    sqlite3 *floor = nullptr;
    sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("store/floor.db"))).constData(), &floor);
    sqlite3_exec(floor,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; CREATE TABLE IF NOT EXISTS checkouts(item "
                 "INTEGER PRIMARY KEY, who TEXT); CREATE TABLE IF NOT EXISTS versions(item INTEGER, number INTEGER, "
                 "content BLOB, PRIMARY KEY(item, number))",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *out = nullptr;
    sqlite3_stmt *in = nullptr;
    sqlite3_prepare_v2(floor, "INSERT INTO checkouts VALUES (?1, 'dev')", -1, &out, nullptr);
    sqlite3_prepare_v2(floor,
                       "INSERT INTO versions VALUES (?1, (SELECT count(*) FROM versions WHERE item = ?1) + 1, ?2)",
                       -1, &in, nullptr);
    const auto floorCycles = [&] {
        qint64 done = 0;
        for (int i = 1; i <= kCycles; ++i) {
            const QByteArray text = "-- change of " + QByteArray::number(i);
            sqlite3_exec(floor, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_int(out, 1, i);
            sqlite3_step(out);
            sqlite3_reset(out);
            sqlite3_exec(floor, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_exec(floor, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_exec(floor, ("DELETE FROM checkouts WHERE item = " + QByteArray::number(i)).constData(), nullptr,
                         nullptr, nullptr);
            sqlite3_bind_int(in, 1, i);
            sqlite3_bind_blob(in, 2, text.constData(), int(text.size()), SQLITE_STATIC);
            sqlite3_step(in);
            sqlite3_reset(in);
            done += sqlite3_exec(floor, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        return done;
    };
    const PairedTimes cycle = timePairs(kPairs, cycles, floorCycles);
    printFigure("store_checkin_cycles", kCycles, cycle, "two_synced_sqlite_commits");
    std::printf("checkin_cycle_ms cold=%.2f median=%.2f\n", cycle.coldMs / kCycles, medianOf(cycle.ms) / kCycles);
    checkSame(cycle, "check-in cycles");
    sqlite3_finalize(out);
    sqlite3_finalize(in);
    sqlite3_close(floor);
    return 0;
}
