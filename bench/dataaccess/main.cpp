// Reads the procedure list and every procedure's text of a generated embedded database of
// 10,000 procedures (on the normal disk) through Connection/Recordset and, pair by pair, straight
// from the database's SQLite file with one connection kept open and every statement prepared once:
//   - per object: the list query and one sp_helptext per object, as the object collections do;
//   - rows: one query answering every procedure's text lines, the layer's cost per row;
// each also through the embedded server's own session alone, which shows what the layer adds.
// Prints one line per figure (cold pair, warm medians, ratios per pair).
//
//   bench_dataaccess [procedure count]

#include "../support/BenchSupport.h"
#include "platform/base/ProcessMemory.h"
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

const char *const kRowsQuery = "SELECT c.id, c.text FROM syscomments c ORDER BY c.id, c.number, c.colid";

// The same rows straight from the file: the list, then the text lines of each object through one
// prepared statement rebound per object.
Totals readStraight(RawSqlite &db)
{
    Totals t;
    sqlite3_stmt *list =
        db.prepare("SELECT id, name FROM sysobjects WHERE xtype = 'P' AND category <> 2 ORDER BY name");
    sqlite3_stmt *text = db.prepare("SELECT text FROM syscomments WHERE id = ? ORDER BY number, colid");
    while (sqlite3_step(list) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
        Q_UNUSED(name);
        sqlite3_reset(text);
        sqlite3_bind_int64(text, 1, sqlite3_column_int64(list, 0));
        while (sqlite3_step(text) == SQLITE_ROW)
            t.characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(text, 0))).size();
        ++t.objects;
    }
    return t;
}

// Every text line in one query, read column by column as the layer's callers read fields.
Totals readRowsStraight(RawSqlite &db)
{
    Totals t;
    sqlite3_stmt *rows = db.prepare(kRowsQuery);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        t.objects += sqlite3_column_int64(rows, 0) != 0;
        t.characters += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1))).size();
    }
    return t;
}

Totals readRowsThroughConnection(Connection &conn)
{
    Totals t;
    Recordset rows = conn.Execute(QString::fromLatin1(kRowsQuery));
    for (; !rows.IsEOF(); rows.MoveNext()) {
        t.objects += rows.Fields(QStringLiteral("id")).Value.toLongLong() != 0;
        t.characters += rows.Fields(QStringLiteral("text")).Value.toString().size();
    }
    return t;
}

Totals readRowsThroughSession(localdb::Session &session)
{
    Totals t;
    for (const localdb::ResultItem &item : session.execute(QString::fromLatin1(kRowsQuery)).items)
        if (item.kind == localdb::ResultItem::ResultSet)
            for (const QVariantList &row : item.rows) {
                t.objects += row.at(0).toLongLong() != 0;
                t.characters += row.at(1).toString().size();
            }
    return t;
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
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    // A private data folder: the benchmark never touches the user's instances.
    const auto home = BenchFolder("dataaccess");
    qputenv("XDG_DATA_HOME", home->path().toUtf8());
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
    localdb::ConnectOptions options;
    options.server = server;
    options.database = QStringLiteral("Bench");
    options.trusted = true;
    std::unique_ptr<localdb::Session> session = localdb::Session::open(options);
    RawSqlite raw(file);

    Totals viaConnection, straight;
    bool agree = true;
    // Each figure's two sides answer a checksum of objects and characters, which must agree.
    const auto sum = [](const Totals &t) { return t.objects * 1000000000 + t.characters; };
    const auto figure = [&](const char *name, const std::function<Totals()> &layer,
                            const std::function<Totals()> &base) {
        const PairedTimes t = timePairs(
            5, [&] { return sum(viaConnection = layer()); }, [&] { return sum(straight = base()); });
        printFigure(name, count, t);
        if (t.checksum != t.baseChecksum || viaConnection.objects == 0) {
            std::printf("MISMATCH %s: %lld objects/%lld characters vs %lld/%lld\n", name, viaConnection.objects,
                        viaConnection.characters, straight.objects, straight.characters);
            agree = false;
        }
    };
    figure(
        "dataaccess_per_object", [&] { return readThroughConnection(conn); }, [&] { return readStraight(raw); });
    figure(
        "dataaccess_per_object_session_alone", [&] { return readThroughSession(*session); },
        [&] { return readStraight(raw); });
    figure(
        "dataaccess_rows", [&] { return readRowsThroughConnection(conn); }, [&] { return readRowsStraight(raw); });
    figure(
        "dataaccess_rows_session_alone", [&] { return readRowsThroughSession(*session); },
        [&] { return readRowsStraight(raw); });
    return agree ? 0 : 2;
}
