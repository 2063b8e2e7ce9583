// Reads every procedure of a large embedded database the way the object collection does (its list
// query, then sp_helptext per object) and compares the time with reading the same rows straight
// from the SQLite file in the same run. Prints the figures and the ratio; exits 1 when the ratio
// is above the limit given as the first argument (default 3). Then times a WHILE loop that calls a
// scalar user-defined function 100,000 times.

#include "BenchProcedureText.h"
#include "platform/base/ProcessMemory.h"
#include "platform/localdb/LocalDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace localdb;

namespace {

constexpr int kProcedures = 10000;
constexpr int kFunctionCalls = 100000;
const char *const kListQuery =
    "SELECT id, name FROM sysobjects WHERE OBJECTPROPERTY(id, N'IsProcedure') = 1 AND category <> 2 ORDER BY name";

// The embedded server's way: one list query, then sp_helptext per object, rows joined to texts.
qint64 readThroughServer(Session &session, qint64 *characters, qint64 *listTime)
{
    QElapsedTimer t;
    t.start();
    const BatchResult list = session.execute(QString::fromUtf8(kListQuery));
    *listTime = t.nsecsElapsed();
    qint64 total = 0;
    for (const QVariantList &row : list.items[0].rows) {
        const BatchResult text = session.execute(QStringLiteral("sp_helptext  '[dbo].[%1]'").arg(row[1].toString()));
        QString joined;
        for (const QVariantList &line : text.items[0].rows)
            joined += line[0].toString();
        total += joined.size();
    }
    *characters = total;
    return t.nsecsElapsed();
}

// The same rows straight from the file: the list, then each object's text by id.
qint64 readStraight(const QString &path, qint64 *characters, qint64 *listTime)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *list = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, name FROM sysobjects WHERE xtype = 'P' AND category <> 2 ORDER BY name", -1,
                       &list, nullptr);
    qint64 total = 0;
    QList<QVariantList> rows;
    while (sqlite3_step(list) == SQLITE_ROW) {
        rows << QVariantList{qint64(sqlite3_column_int64(list, 0)),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)))};
    }
    sqlite3_finalize(list);
    *listTime = t.nsecsElapsed();
    for (const QVariantList &row : rows) {
        sqlite3_stmt *text = nullptr;
        sqlite3_prepare_v2(db, "SELECT definition FROM kovra_modules WHERE id = ?", -1, &text, nullptr);
        sqlite3_bind_int64(text, 1, row[0].toLongLong());
        if (sqlite3_step(text) == SQLITE_ROW)
            total += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(text, 0)),
                                       sqlite3_column_bytes(text, 0))
                         .size();
        sqlite3_finalize(text);
    }
    sqlite3_close(db);
    *characters = total;
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const double limit = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 3.0;
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString server = QStringLiteral("(localdb)");
    createDatabase(server, QStringLiteral("Bench"));
    ConnectOptions options;
    options.trusted = true;
    options.database = QStringLiteral("Bench");
    auto session = Session::open(options);

    QElapsedTimer build;
    build.start();
    for (int i = 0; i < kProcedures; ++i)
        session->execute(BenchProcedureText(i));
    std::printf("created %d procedures in %.2f s\n", kProcedures, build.nsecsElapsed() / 1e9);

    const BatchResult fileRow =
        session->execute(QStringLiteral("SELECT filename FROM master.dbo.sysdatabases WHERE name = 'Bench'"));
    const QString file = dataFolder() + QStringLiteral("/default/") + fileRow.items[0].rows[0][0].toString();
    qint64 serverChars = 0;
    qint64 straightChars = 0;
    qint64 serverList = 0;
    qint64 straightList = 0;
    qint64 listTime = 0;
    // Warm both paths once, then take the better of three runs each.
    readThroughServer(*session, &serverChars, &listTime);
    readStraight(file, &straightChars, &listTime);
    qint64 server1 = std::numeric_limits<qint64>::max();
    qint64 straight1 = std::numeric_limits<qint64>::max();
    serverList = straightList = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        server1 = qMin(server1, readThroughServer(*session, &serverChars, &listTime));
        serverList = qMin(serverList, listTime);
        straight1 = qMin(straight1, readStraight(file, &straightChars, &listTime));
        straightList = qMin(straightList, listTime);
    }
    if (serverChars != straightChars) {
        std::printf("the two paths read different texts: %lld and %lld characters\n", serverChars, straightChars);
        return 1;
    }
    const double ratio = double(server1) / double(straight1);
    std::printf("list query + sp_helptext per object: %.1f ms\n", server1 / 1e6);
    std::printf("same rows straight from SQLite:      %.1f ms\n", straight1 / 1e6);
    std::printf("  of which the list query:           %.1f ms (straight %.1f ms, ratio %.2f)\n", serverList / 1e6,
                straightList / 1e6, double(serverList) / double(straightList));
    std::printf("ratio: %.2f (limit %.2f)\n", ratio, limit);

    session->execute(QStringLiteral("CREATE FUNCTION dbo.fnBench (@i int)\nRETURNS int\nAS\nBEGIN\n  RETURN @i % "
                                    "7\nEND"));
    // The loop calling the function, and as its baseline the same loop with the function's
    // expression written inline, run in turn three times; the best of each counts.
    auto timeLoop = [&](const char *term, qint64 *sum) {
        QElapsedTimer loop;
        loop.start();
        const BatchResult r = session->execute(
            QStringLiteral("DECLARE @i int = 0, @s bigint = 0\nWHILE @i < %1\nBEGIN\n  SET @s = @s + %2\n  SET @i = "
                           "@i + 1\nEND\nSELECT @s")
                .arg(kFunctionCalls)
                .arg(QString::fromLatin1(term)));
        *sum = r.items.value(0).rows.value(0).value(0).toLongLong();
        return loop.nsecsElapsed();
    };
    qint64 calls = std::numeric_limits<qint64>::max();
    qint64 inlined = std::numeric_limits<qint64>::max();
    qint64 callSum = 0;
    qint64 inlineSum = 0;
    for (int run = 0; run < 3; ++run) {
        calls = qMin(calls, timeLoop("dbo.fnBench(@i)", &callSum));
        inlined = qMin(inlined, timeLoop("@i % 7", &inlineSum));
    }
    std::printf("WHILE loop with %d function calls: %.2f s (sum %lld); the same loop inline: %.2f s (sum %lld); "
                "ratio %.2f\n",
                kFunctionCalls, calls / 1e9, callSum, inlined / 1e9, inlineSum, double(calls) / double(inlined));
    if (callSum != inlineSum)
        return 1;
    return ratio <= limit ? 0 : 1;
}
