// Shows a 1,000,000-row SELECT of a generated embedded database in the query window's result grid
// and compares it with reading the same rows through Connection/Recordset alone. Each side runs in
// a process of its own, so that each peak memory figure is its own: the grid side reports the
// time until its first rows are on view, the time until every row is in the grid's model and
// has been handed to the view, and its peak resident memory; the bare side its read time and
// peak memory. The two run pair by pair (the cold pair, then five warm pairs, the side that starts
// alternating), the ratios taken per pair.
//
//   bench_query [rows per side of the cube, default 100: 100^3 = 1,000,000 rows]

#include "../support/BenchSupport.h"
#include "app/editors/multiGrid.h"
#include "platform/base/ProcessMemory.h"
#include "platform/dataaccess/Connection.h"
#include "platform/localdb/LocalDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kConnection =
    QStringLiteral("Driver={SQL Server};Server=(localdb);Database=Bench;Trusted_Connection=yes;");

QString cubeQuery()
{
    return QStringLiteral("SET NOCOUNT ON\nSELECT a.i AS a, b.i AS b, c.i AS c, N'row text' AS label, NULL AS nothing "
                          "FROM N a CROSS JOIN N b CROSS JOIN N c");
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void generate(int side)
{
    localdb::createInstanceIfMissing(QStringLiteral("(localdb)"));
    localdb::createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Bench"));
    Connection conn;
    conn.Open(kConnection);
    conn.Execute(QStringLiteral("CREATE TABLE N (i int)"));
    conn.Execute(QStringLiteral("SET NOCOUNT ON\nDECLARE @i int\nSET @i = 0\nWHILE @i < %1\nBEGIN\n"
                                "INSERT INTO N VALUES (@i)\nSET @i = @i + 1\nEND")
                     .arg(side));
}

// The bare read: the command, then every value of every row.
int bare()
{
    QElapsedTimer t;
    t.start();
    Connection conn;
    conn.Open(kConnection);
    Recordset rs = conn.Execute(cubeQuery());
    qint64 rows = 0;
    qint64 checksum = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int c = 0; c < rs.FieldCount(); ++c)
            checksum += rs.Fields(c).Value.isNull() ? 0 : 1;
        ++rows;
    }
    std::printf("bare %lld %.1f %.1f %lld\n", rows, t.nsecsElapsed() / 1e6, peakMegabytes(), checksum);
    return 0;
}

// The grid: the query window's results pane on screen (offscreen platform), run and shown.
int grid(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    multiGrid view;
    view.resize(1000, 600);
    view.show();
    QElapsedTimer t;
    double firstRows = -1;
    QObject::connect(&view, &multiGrid::rowsReceived, &view, [&] {
        if (firstRows >= 0)
            return;
        QTableView *g = view.ResultGrid(0);
        if (g && g->model()->rowCount() > 0) {
            g->repaint(); // drawn, not only queued
            firstRows = t.nsecsElapsed() / 1e6;
        }
    });
    QSignalSpy finished(&view, &multiGrid::runFinished);
    t.start();
    view.ExecuteQuery(cubeQuery(), kConnection);
    if (!finished.wait(600000)) {
        std::printf("grid timeout\n");
        return 2;
    }
    const double received = t.nsecsElapsed() / 1e6;
    // Scrolled to the end: the view pulls every remaining page from the model.
    QTableView *g = view.ResultGrid(0);
    qint64 rows = 0;
    if (g) {
        while (g->model()->canFetchMore(QModelIndex()))
            g->model()->fetchMore(QModelIndex());
        g->scrollToBottom();
        g->repaint();
        rows = g->model()->rowCount();
    }
    const double shown = t.nsecsElapsed() / 1e6;
    std::printf("grid %lld %.1f %.1f %.1f %.1f\n", rows, firstRows, received, shown, peakMegabytes());
    return 0;
}

QStringList runSelf(const QString &mode)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--") + mode});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ');
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    const QByteArray first = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (first == "--bare")
        return bare();
    if (first == "--grid")
        return grid(argc, argv);

    QCoreApplication app(argc, argv);
    const int side = first.isEmpty() ? 100 : first.toInt();
    // A private data folder, inherited by the measuring processes: the user's instances stay untouched.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QElapsedTimer t;
    t.start();
    generate(side);
    std::printf("generated a %d-row table in %lld ms (the query returns %lld rows)\n", side, t.elapsed(),
                qint64(side) * side * side);

    // Pairs of processes, the side that goes first alternating: the cold pair (the first of each
    // side after the database was made), then five warm pairs; the ratios are taken pair by pair.
    PairedTimes shown;
    PairedTimes firstRows;
    QList<double> bareMb;
    QList<double> gridMb;
    for (int pair = 0; pair <= 5; ++pair) {
        const bool bareFirst = pair % 2 == 0;
        const QStringList one = runSelf(bareFirst ? QStringLiteral("bare") : QStringLiteral("grid"));
        const QStringList two = runSelf(bareFirst ? QStringLiteral("grid") : QStringLiteral("bare"));
        const QStringList &b = bareFirst ? one : two;
        const QStringList &g = bareFirst ? two : one;
        if (b.size() < 4 || g.size() < 6 || b[1] != g[1]) {
            std::printf("FAIL: %s | %s\n", qPrintable(b.join(u' ')), qPrintable(g.join(u' ')));
            return 2;
        }
        const double bareMs = b[2].toDouble();
        if (pair == 0) {
            shown.coldMs = g[4].toDouble();
            shown.coldBaseMs = firstRows.coldBaseMs = bareMs;
            firstRows.coldMs = g[2].toDouble();
        } else {
            shown.ms << g[4].toDouble();
            shown.baseMs << bareMs;
            firstRows.ms << g[2].toDouble();
            firstRows.baseMs << bareMs;
        }
        bareMb << b[3].toDouble();
        gridMb << g[5].toDouble();
        shown.checksum = shown.baseChecksum = b[1].toLongLong();
    }
    const qint64 rows = shown.checksum;
    printFigure("query_grid_all_rows_shown", rows, shown, "bare_recordset_read"); // target at most 2x
    printFigure("query_grid_first_rows", rows, firstRows, "bare_recordset_read");     // target below 0.10
    std::printf("peak memory: grid median %.0f MB, bare read median %.0f MB (%.2fx)\n", medianOf(gridMb),
                medianOf(bareMb), medianOf(gridMb) / std::max(medianOf(bareMb), 1.0));
    return 0;
}
