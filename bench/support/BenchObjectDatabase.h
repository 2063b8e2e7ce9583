#pragma once

// The generated large project of the object benchmarks, in one temporary folder: an embedded
// database "Big" with n stored procedures, n/5 views, n/10 functions and n/5 tables with one
// trigger each (17,000 objects for n = 10,000), and a version store ("$/Db", users "dev"/"d" and
// "other"/"o") holding every programmable object's script item except every 100th (only in SQL
// Server), n/100 items only in the store, every 50th item checked out by "other" and every 20th
// with a description. Generated on a scratch folder and copied into dir (GenerateThenCopy):
// XDG_DATA_HOME points to dir's "data" afterwards.

#include "BenchStore.h"
#include "BenchSupport.h"
#include "platform/localdb/LocalDb.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

struct GeneratedObjects
{
    QString dbFile;      // the embedded database's SQLite file
    QString storeFolder; // the version store's folder
    QString ini;         // its "srcsafe.ini"
};

// Creates the embedded database "Big" (and the instance when missing) and opens a session on it.
inline std::unique_ptr<localdb::Session> CreateBigDatabase()
{
    const QString server = QStringLiteral("(localdb)");
    localdb::createInstanceIfMissing(server);
    localdb::createDatabase(server, QStringLiteral("Big"));
    localdb::ConnectOptions options;
    options.trusted = true;
    options.database = QStringLiteral("Big");
    return localdb::Session::open(options);
}

// Generates the project in dir; the paths answered are below dir.
inline GeneratedObjects GenerateObjectsIn(const QTemporaryDir &dir, int n)
{
    QElapsedTimer gen;
    gen.start();
    auto session = CreateBigDatabase();
    struct Made
    {
        qint64 id;
        QString ext;
        QString text;
    };
    QList<Made> made;
    auto create = [&](const QString &text, const char *ext, const QString &name) {
        session->execute(text);
        const auto r = session->execute(QStringLiteral("SELECT OBJECT_ID(N'dbo.%1')").arg(name));
        made << Made{r.items[0].rows[0][0].toLongLong(), QLatin1String(ext), text};
    };
    for (int i = 0; i < n; ++i)
        create(QStringLiteral("CREATE PROCEDURE dbo.usp_%1 @id int AS SELECT @id").arg(i), ".sp",
               QStringLiteral("usp_%1").arg(i));
    for (int i = 0; i < n / 5; ++i)
        create(QStringLiteral("CREATE VIEW dbo.vw_%1 AS SELECT 1 AS one").arg(i), ".vw",
               QStringLiteral("vw_%1").arg(i));
    for (int i = 0; i < n / 10; ++i)
        create(QStringLiteral("CREATE FUNCTION dbo.fn_%1 () RETURNS INT AS BEGIN RETURN 1 END").arg(i), ".udf",
               QStringLiteral("fn_%1").arg(i));
    for (int i = 0; i < n / 5; ++i) {
        session->execute(QStringLiteral("CREATE TABLE dbo.t_%1 (id int NOT NULL, note nvarchar(40))").arg(i));
        create(QStringLiteral("CREATE TRIGGER dbo.tr_%1 ON dbo.t_%1 FOR INSERT AS SELECT 1").arg(i), ".trg",
               QStringLiteral("tr_%1").arg(i));
    }
    const auto fileRow =
        session->execute(QStringLiteral("SELECT filename FROM master.dbo.sysdatabases WHERE name = 'Big'"));
    const QString dbFile = localdb::dataFolder() + QStringLiteral("/default/") + fileRow.items[0].rows[0][0].toString();
    session.reset();
    const double sqlSeconds = gen.elapsed() / 1000.0;

    const QString storeFolder = dir.filePath(QStringLiteral("store"));
    QString ini;
    {
        BenchStore store(storeFolder, dir.filePath(QStringLiteral("gen")));
        for (int i = 0; i < made.size(); ++i) {
            if (i % 100 == 99)
                continue; // only in SQL Server
            const QString name = QString::number(made[i].id) + made[i].ext;
            store.add(name, made[i].text, i % 50 == 0);
            if (i % 20 == 0)
                store.add(name + QStringLiteral(".desc"), QStringLiteral("Object number %1").arg(i), false);
        }
        for (int i = 0; i < n / 100; ++i)
            store.add(QStringLiteral("%1.sp").arg(900000000 + i),
                      QStringLiteral("CREATE PROCEDURE dbo.gone_%1 AS SELECT 1").arg(i), false);
        ini = store.ini();
    }
    std::printf("generated %d objects and their items in %.1f s (SQL Server side %.1f s)\n", int(made.size()),
                gen.elapsed() / 1000.0, sqlSeconds);

    return {dbFile, storeFolder, ini};
}

inline GeneratedObjects GenerateObjectDatabase(const QTemporaryDir &dir, int n)
{
    GeneratedObjects made;
    QString scratchPath;
    GenerateThenCopy(dir, [&](const QTemporaryDir &scratch) {
        made = GenerateObjectsIn(scratch, n);
        scratchPath = scratch.path();
    });
    const auto moved = [&](const QString &path) { return dir.filePath(QDir(scratchPath).relativeFilePath(path)); };
    return {moved(made.dbFile), moved(made.storeFolder), moved(made.ini)};
}
