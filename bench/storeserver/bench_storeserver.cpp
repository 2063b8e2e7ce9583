// Times the version store on a PostgreSQL server against the same store in a SQLite data file, in
// one run: the listing of a project with check-out state, and check-ins of changed files.
//
//   bench_storeserver [items (default 10000)] [changes (default 1000)]
//
// The data-file store is generated item by item, then copied to the server with kovra-store's copy
// (a throw-away cluster on 127.0.0.1, as the tests start it), so both hold the same rows. Every
// figure is the cold pair and warm pairs, each pair the server store and the data file back to back.

#include "../support/BenchStore.h"
#include "../support/BenchSupport.h"
#include "core/common/modFSO.h"
#include "platform/base/ProcessMemory.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssStoreAdmin.h"
#include "support/PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The project's items and who holds them, summed into a checksum both sides must agree on.
qint64 listing(VssDatabase &db)
{
    qint64 sum = 0;
    for (const VssItem &item : db.VSSItem(QStringLiteral("$/Db")).Items(false))
        sum += item.Name().size() + 1000 * item.CheckoutUserNames().size() + int(item.IsCheckedOut());
    return sum;
}

// Checks out, changes and checks in the first changes free files; answers the versions reached.
qint64 checkins(VssDatabase &db, const QString &work, int changes, int round)
{
    qint64 sum = 0;
    int done = 0;
    for (int i = 1; done < changes; ++i) {
        if (i % 10 == 0)
            continue; // held by the other user
        const QString name = QStringLiteral("%1.sp").arg(i);
        const QString path = QDir(work).filePath(name);
        VssItem item = db.VSSItem(QStringLiteral("$/Db/") + name);
        item.Checkout(QString(), path);
        WriteNewTextFile(path, QStringLiteral("-- change %1 of %2\r\n").arg(round).arg(name));
        item.Checkin(QStringLiteral("change"), path);
        sum += item.VersionNumber();
        ++done;
    }
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int count = args.value(0).isEmpty() ? 10000 : args.value(0).toInt();
    const int changes = args.value(1).isEmpty() ? 1000 : args.value(1).toInt();
    PgCluster *cluster = PgCluster::shared();
    if (!cluster) {
        std::printf("no PostgreSQL cluster: %s\n", qPrintable(PgCluster::whyNot()));
        return 1;
    }
    const auto folder = BenchFolder("storeserver");
    const QTemporaryDir &dir = *folder;

    QElapsedTimer gen;
    gen.start();
    GenerateThenCopy(dir, [&](const QTemporaryDir &scratch) {
        BenchStore store(scratch.filePath(QStringLiteral("store")), scratch.filePath(QStringLiteral("gen")));
        for (int i = 1; i <= count; ++i)
            store.add(QStringLiteral("%1.sp").arg(i), QStringLiteral("CREATE PROCEDURE dbo.p%1 AS SELECT 1\r\n").arg(i),
                      i % 10 == 0);
    });
    const QString fileIni = dir.filePath(QStringLiteral("store/srcsafe.ini"));
    // Each store user logs in to the server as a role of its own.
    for (const char *role : {"admin", "dev", "other"})
        cluster->ensureRole(QString::fromLatin1(role));
    const ServerStore server = cluster->freshStore();
    QElapsedTimer copy;
    copy.start();
    const QString serverIni = VssStoreAdmin::CopyToServer(fileIni, dir.filePath(QStringLiteral("server")), server);
    std::printf("generated %d items (every tenth checked out) in %.1f s; copied to the server in %.1f s\n", count,
                gen.elapsed() / 1000.0, copy.elapsed() / 1000.0);

    VssDatabase onServer;
    onServer.Open(serverIni, QStringLiteral("dev"), QStringLiteral("d"));
    VssDatabase onFile;
    onFile.Open(fileIni, QStringLiteral("dev"), QStringLiteral("d"));

    const PairedTimes list = timePairs(5, [&] { return listing(onServer); }, [&] { return listing(onFile); });
    if (list.checksum != list.baseChecksum)
        std::printf("MISMATCH listing: %lld vs %lld\n", list.checksum, list.baseChecksum);
    printFigure("storeserver_list", count, list);

    const QString workServer = dir.filePath(QStringLiteral("work-server"));
    const QString workFile = dir.filePath(QStringLiteral("work-file"));
    QDir().mkpath(workServer);
    QDir().mkpath(workFile);
    int serverRound = 0;
    int fileRound = 0;
    const PairedTimes in = timePairs(
        2, [&] { return checkins(onServer, workServer, changes, ++serverRound); },
        [&] { return checkins(onFile, workFile, changes, ++fileRound); });
    if (in.checksum != in.baseChecksum)
        std::printf("MISMATCH check-ins: %lld vs %lld\n", in.checksum, in.baseChecksum);
    printFigure("storeserver_checkin", changes, in);
    return 0;
}
