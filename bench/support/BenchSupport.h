#pragma once

// Shared by the benchmark programs: best-of timing and read-only raw access to a SQLite file,
// outside the program's layers.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <functional>
#include <sqlite3.h>

// The best time in milliseconds of runs runs of work; checksum receives the last run's answer.
inline double bestOf(const std::function<qint64()> &work, qint64 &checksum, int runs)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        checksum = work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

class RawSqlite
{
public:
    explicit RawSqlite(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~RawSqlite() { sqlite3_close(m_db); }
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        return s;
    }
    // Runs sql, counts its rows and adds the text length of every column to *chars.
    qint64 rows(const char *sql, qint64 *chars = nullptr)
    {
        sqlite3_stmt *s = prepare(sql);
        qint64 n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            for (int c = 0; chars && c < sqlite3_column_count(s); ++c)
                *chars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c))).size();
        }
        sqlite3_finalize(s);
        return n;
    }

private:
    sqlite3 *m_db = nullptr;
};
