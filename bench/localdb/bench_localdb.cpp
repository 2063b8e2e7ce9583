// Reads every procedure of a large embedded database the way the object collection does (its list
// query, then sp_helptext per object) and compares the time with reading the same rows straight
// from the SQLite file in the same run (one connection, statements prepared once and reused), pair
// by pair. Prints the figures and the ratio; exits 1 when the median ratio is above the limit given
// as the first argument (default 3). Then times a WHILE loop that calls a
// scalar user-defined function 100,000 times.

#include "../support/BenchSupport.h"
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

// The same rows straight from the file, through one connection kept open and two statements
// prepared once and reused (as bench_objmodel's bare reads): the list, then each object's text by
// id.
class Straight
{
public:
    explicit Straight(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(m_db, "SELECT id, name FROM sysobjects WHERE xtype = 'P' AND category <> 2 ORDER BY name",
                           -1, &m_list, nullptr);
        sqlite3_prepare_v2(m_db, "SELECT definition FROM kovra_modules WHERE id = ?", -1, &m_text, nullptr);
    }
    ~Straight()
    {
        sqlite3_finalize(m_list);
        sqlite3_finalize(m_text);
        sqlite3_close(m_db);
    }
    Straight(const Straight &) = delete;
    Straight &operator=(const Straight &) = delete;

    qint64 read(qint64 *characters, qint64 *listTime)
    {
        QElapsedTimer t;
        t.start();
        QList<QVariantList> rows;
        while (sqlite3_step(m_list) == SQLITE_ROW) {
            rows << QVariantList{qint64(sqlite3_column_int64(m_list, 0)),
                                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_list, 1)))};
        }
        sqlite3_reset(m_list);
        *listTime = t.nsecsElapsed();
        qint64 total = 0;
        for (const QVariantList &row : rows) {
            sqlite3_bind_int64(m_text, 1, row[0].toLongLong());
            if (sqlite3_step(m_text) == SQLITE_ROW)
                total += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_text, 0)),
                                           sqlite3_column_bytes(m_text, 0))
                             .size();
            sqlite3_reset(m_text);
        }
        *characters = total;
        return t.nsecsElapsed();
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_list = nullptr;
    sqlite3_stmt *m_text = nullptr;
};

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
    // The server's path and the straight reads pair by pair: the cold pair, then five warm pairs.
    Straight straight(file);
    qint64 serverChars = 0;
    qint64 straightChars = 0;
    qint64 listTime = 0;
    QList<double> serverLists;
    QList<double> straightLists;
    const PairedTimes t = timePairs(
        5,
        [&] {
            readThroughServer(*session, &serverChars, &listTime);
            serverLists << listTime / 1e6;
            return serverChars;
        },
        [&] {
            straight.read(&straightChars, &listTime);
            straightLists << listTime / 1e6;
            return straightChars;
        });
    printFigure("localdb_procedure_texts", kProcedures, t, "one_connection_prepared_statements");
    if (serverChars != straightChars) {
        std::printf("the two paths read different texts: %lld and %lld characters\n", serverChars, straightChars);
        return 1;
    }
    std::printf("list query alone: median %.1f ms, straight %.1f ms\n", medianOf(serverLists),
                medianOf(straightLists));
    QList<double> ratios;
    for (qsizetype i = 0; i < t.ms.size(); ++i)
        ratios << t.ms[i] / std::max(t.baseMs[i], 1e-6);
    const double ratio = medianOf(ratios);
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
