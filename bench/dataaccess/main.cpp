// Reads the procedure list and every procedure's text of a generated embedded database of
// 10,000 procedures twice: through Connection/Recordset (the list query and one sp_helptext per
// object, as the object collections do) and straight from the database's SQLite file. Prints
// both times and fails when the first takes more than three times the second.
//
//   bench_dataaccess [procedure count]

#include "platform/dataaccess/Connection.h"
#include "platform/localdb/LocalDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

const char *const kListQuery = "SELECT id, name FROM sysobjects WHERE OBJECTPROPERTY(id, N'IsProcedure') = 1 AND "
                               "category <> 2 ORDER BY name";

struct Totals
{
    qint64 objects = 0;
    qint64 characters = 0;
};

Totals readThroughConnection(Connection &conn)
{
    Totals t;
    Recordset list = conn.Execute(QString::fromLatin1(kListQuery));
    for (; !list.IsEOF(); list.MoveNext()) {
        const QString name = list.Fields(QStringLiteral("name")).Value.toString();
        Recordset text = conn.Execute(QStringLiteral("sp_helptext N'[dbo].[") + name + QStringLiteral("]'"));
        for (; !text.IsEOF(); text.MoveNext())
            t.characters += text.Fields(QStringLiteral("Text")).Value.toString().size();
        ++t.objects;
    }
    return t;
}

// The same rows straight from the file: the list, then one query per object for its text, as the
// measured path sends one sp_helptext per object. With reusePrepared the text query is prepared
// once and rebound, the cheapest way SQLite can deliver the rows.
Totals readStraight(const QString &file, bool reusePrepared)
{
    Totals t;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
        return t;
    }
    const char *const textQuery = "SELECT text FROM syscomments WHERE id = ? ORDER BY number, colid";
    sqlite3_stmt *list = nullptr;
    sqlite3_stmt *shared = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, name FROM sysobjects WHERE xtype = 'P' AND category <> 2 ORDER BY name", -1,
                       &list, nullptr);
    if (reusePrepared)
        sqlite3_prepare_v2(db, textQuery, -1, &shared, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(list, 0);
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
        Q_UNUSED(name);
        sqlite3_stmt *text = shared;
        if (!reusePrepared)
            sqlite3_prepare_v2(db, textQuery, -1, &text, nullptr);
        sqlite3_bind_int64(text, 1, id);
        while (sqlite3_step(text) == SQLITE_ROW)
            t.characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(text, 0))).size();
        if (reusePrepared)
            sqlite3_reset(text);
        else
            sqlite3_finalize(text);
        ++t.objects;
    }
    sqlite3_finalize(list);
    sqlite3_finalize(shared);
    sqlite3_close(db);
    return t;
}

// Best of three runs after one warm-up run, in milliseconds.
template <typename Read>
double bestOfThree(Read read, Totals *totals)
{
    *totals = read();
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        *totals = read();
        best = qMin(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The same through the embedded server's own session, without the data-access layer: shows what
// the layer itself adds.
Totals readThroughSession(localdb::Session &session)
{
    Totals t;
    const localdb::BatchResult list = session.execute(QString::fromLatin1(kListQuery));
    for (const localdb::ResultItem &item : list.items) {
        if (item.kind != localdb::ResultItem::ResultSet)
            continue;
        for (const QVariantList &row : item.rows) {
            const localdb::BatchResult text =
                session.execute(QStringLiteral("sp_helptext N'[dbo].[") + row.at(1).toString() + QStringLiteral("]'"));
            for (const localdb::ResultItem &r : text.items)
                if (r.kind == localdb::ResultItem::ResultSet)
                    for (const QVariantList &line : r.rows)
                        t.characters += line.at(0).toString().size();
            ++t.objects;
        }
        break;
    }
    return t;
}

QString databaseFile(Connection &conn)
{
    Recordset rs = conn.Execute(QStringLiteral("SELECT filename FROM master.dbo.sysdatabases WHERE name = N'Bench'"));
    if (rs.IsEOF())
        return QString();
    return localdb::dataFolder() + QStringLiteral("/default/") + rs.Fields(QStringLiteral("filename")).Value.toString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    // A private data folder: the benchmark never touches the user's instances.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString server = QStringLiteral("(localdb)");
    localdb::createInstanceIfMissing(server);
    localdb::createDatabase(server, QStringLiteral("Bench"));

    Connection conn;
    conn.Open(QStringLiteral("Driver={SQL Server};Server=(localdb);Database=Bench;Trusted_Connection=yes;"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("usp_Object%1").arg(i, 5, 10, QLatin1Char('0'));
        conn.Execute(QStringLiteral("CREATE PROCEDURE dbo.%1 @id int AS\r\n-- procedure number %2\r\nSELECT @id AS id, "
                                    "name FROM sysobjects WHERE id = @id\r\n")
                         .arg(name)
                         .arg(i));
    }
    std::printf("generated %d procedures in %lld ms\n", count, timer.elapsed());

    const QString file = databaseFile(conn);
    Totals viaConnection, viaSession, straight, straightPrepared;
    const double connectionMs = bestOfThree([&] { return readThroughConnection(conn); }, &viaConnection);
    conn.Close();

    localdb::ConnectOptions options;
    options.server = server;
    options.database = QStringLiteral("Bench");
    options.trusted = true;
    std::unique_ptr<localdb::Session> session = localdb::Session::open(options);
    const double sessionMs = bestOfThree([&] { return readThroughSession(*session); }, &viaSession);
    session.reset();

    const double straightMs = bestOfThree([&] { return readStraight(file, false); }, &straight);
    const double preparedMs = bestOfThree([&] { return readStraight(file, true); }, &straightPrepared);

    std::printf("through Connection/Recordset:       %lld objects, %lld characters, %.1f ms\n", viaConnection.objects,
                viaConnection.characters, connectionMs);
    std::printf("through the embedded session alone: %lld objects, %lld characters, %.1f ms\n", viaSession.objects,
                viaSession.characters, sessionMs);
    std::printf("straight from SQLite, query/object: %lld objects, %lld characters, %.1f ms\n", straight.objects,
                straight.characters, straightMs);
    std::printf("straight from SQLite, one prepared: %lld objects, %lld characters, %.1f ms (ratio %.2f)\n",
                straightPrepared.objects, straightPrepared.characters, preparedMs, connectionMs / qMax(preparedMs, 0.001));
    const double ratio = connectionMs / qMax(straightMs, 0.001);
    std::printf("ratio %.2f (limit 3.00)\n", ratio);
    if (viaConnection.objects != count || straight.objects != count ||
        viaConnection.characters != straight.characters) {
        std::printf("FAIL: the two reads disagree\n");
        return 2;
    }
    return ratio <= 3.0 ? 0 : 1;
}
