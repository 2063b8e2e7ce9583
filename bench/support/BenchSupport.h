#pragma once

// Shared by the benchmark programs: a data folder on the normal disk, paired timing of the
// program's path against its baseline, and read-only raw access to a SQLite file, outside the
// program's layers.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>

// A private folder for one benchmark's data and working folders, on the disk the build lives on
// (below the benchmark program's own folder), or below $KOVRA_BENCH_DIR when set. Never a memory
// file system: a user's disk pays for every write and flush the program makes, and so must the
// benchmark.
inline std::unique_ptr<QTemporaryDir> BenchFolder(const char *name)
{
    QString parent = qEnvironmentVariable("KOVRA_BENCH_DIR");
    if (parent.isEmpty())
        parent = QCoreApplication::applicationDirPath();
    auto dir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/kovra-%1-XXXXXX").arg(QLatin1String(name)));
    std::printf("data folder %s\n", qPrintable(dir->path()));
    return dir;
}

// Runs generate on a scratch folder and then copies what it made into dir, where it is measured.
// The scratch folder is in memory when the machine has one: generating item by item, one
// transaction each, would otherwise wait minutes for the disk's flushes, and the generation is not
// what is measured. While generate runs, XDG_DATA_HOME points to the scratch folder's "data"; it
// points to dir's "data" afterwards.
inline void GenerateThenCopy(const QTemporaryDir &dir,
                             const std::function<void(const QTemporaryDir &scratch)> &generate)
{
    {
        const QString memory = QStringLiteral("/dev/shm");
        QTemporaryDir scratch((QDir(memory).exists() ? memory : QDir::tempPath()) +
                              QStringLiteral("/kovra-gen-XXXXXX"));
        qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toUtf8());
        generate(scratch);
        QDirIterator it(scratch.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = dir.filePath(QDir(scratch.path()).relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
        }
    }
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
}

// The times of one figure: the cold cycle (the first run of each side in the process, what a user
// pays on opening a project) and the warm pairs, each pair the program's path and its baseline run
// back to back. checksum and baseChecksum hold the last answers of the two sides.
struct PairedTimes
{
    double coldMs = 0;
    double coldBaseMs = 0;
    QList<double> ms;
    QList<double> baseMs;
    qint64 checksum = 0;
    qint64 baseChecksum = 0;
};

inline double timedRun(const std::function<qint64()> &work, qint64 &checksum)
{
    QElapsedTimer t;
    t.start();
    checksum = work();
    return t.nsecsElapsed() / 1e6;
}

// Runs the cold pair, then warmPairs pairs; the side that goes first alternates from pair to pair
// so that neither always finds the caches the other one warmed.
inline PairedTimes timePairs(int warmPairs, const std::function<qint64()> &product,
                             const std::function<qint64()> &baseline)
{
    PairedTimes t;
    t.coldMs = timedRun(product, t.checksum);
    t.coldBaseMs = timedRun(baseline, t.baseChecksum);
    for (int i = 0; i < warmPairs; ++i) {
        if (i % 2 == 0) {
            t.ms << timedRun(product, t.checksum);
            t.baseMs << timedRun(baseline, t.baseChecksum);
        } else {
            t.baseMs << timedRun(baseline, t.baseChecksum);
            t.ms << timedRun(product, t.checksum);
        }
    }
    return t;
}

inline double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One line per figure, as name=value words a script can read: the size measured, the cold pair,
// the warm medians and the ratio program/baseline taken pair by pair (median, min, max); with a
// baseline name, "baseline=" and the name at the end.
inline void printFigure(const char *figure, qint64 size, const PairedTimes &t, const char *baseline = nullptr)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < t.ms.size(); ++i)
        ratios << t.ms[i] / std::max(t.baseMs[i], 1e-6);
    std::sort(ratios.begin(), ratios.end());
    std::printf("figure=%s size=%lld pairs=%lld cold_ms=%.1f cold_base_ms=%.1f cold_ratio=%.2f median_ms=%.1f "
                "median_base_ms=%.1f ratio_median=%.2f ratio_min=%.2f ratio_max=%.2f%s%s\n",
                figure, size, qint64(ratios.size()), t.coldMs, t.coldBaseMs, t.coldMs / std::max(t.coldBaseMs, 1e-6),
                medianOf(t.ms), medianOf(t.baseMs), medianOf(ratios), ratios.isEmpty() ? 0.0 : ratios.first(),
                ratios.isEmpty() ? 0.0 : ratios.last(), baseline ? " baseline=" : "", baseline ? baseline : "");
    std::fflush(stdout);
}

// One line for how a time per object grows with the size: t holds the larger size's runs as the
// program's side and the smaller size's as the baseline, pair by pair; each pair's time ratio is
// divided by the ratio of the sizes (1.00: the time per object stays the same).
inline void printGrowthFigure(const char *figure, qint64 size, qint64 largerSize, const PairedTimes &t)
{
    const double sizes = double(largerSize) / double(std::max<qint64>(size, 1));
    QList<double> ratios;
    for (qsizetype i = 0; i < t.ms.size(); ++i)
        ratios << t.ms[i] / std::max(t.baseMs[i], 1e-6) / sizes;
    std::sort(ratios.begin(), ratios.end());
    std::printf("figure=%s size=%lld larger_size=%lld pairs=%lld cold_ms=%.1f cold_base_ms=%.1f "
                "cold_per_object_ratio=%.2f median_ms=%.1f median_base_ms=%.1f per_object_ratio_median=%.2f "
                "per_object_ratio_min=%.2f per_object_ratio_max=%.2f\n",
                figure, size, largerSize, qint64(ratios.size()), t.coldMs, t.coldBaseMs,
                t.coldMs / std::max(t.coldBaseMs, 1e-6) / sizes, medianOf(t.ms), medianOf(t.baseMs), medianOf(ratios),
                ratios.isEmpty() ? 0.0 : ratios.first(), ratios.isEmpty() ? 0.0 : ratios.last());
    std::fflush(stdout);
}

// A read-only connection kept open for the whole run; every statement is prepared once, on its
// first use, and reused (reset) afterwards: the cheapest way SQLite delivers the rows.
class RawSqlite
{
public:
    explicit RawSqlite(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~RawSqlite()
    {
        for (sqlite3_stmt *s : std::as_const(m_cache))
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    // The statement of sql, prepared on first use and reset for the caller.
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *&s = m_cache[sql];
        if (!s)
            sqlite3_prepare_v2(m_db, sql.constData(), -1, &s, nullptr);
        else
            sqlite3_reset(s);
        return s;
    }
    // Runs sql, counts its rows and adds the text length of every column to *chars.
    qint64 rows(const QByteArray &sql, qint64 *chars = nullptr)
    {
        sqlite3_stmt *s = prepare(sql);
        qint64 n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            for (int c = 0; chars && c < sqlite3_column_count(s); ++c)
                *chars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c))).size();
        }
        sqlite3_reset(s);
        return n;
    }
    // Runs BEGIN or COMMIT, so that a run of reads sees one snapshot, as one read transaction does.
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt *> m_cache;
};
