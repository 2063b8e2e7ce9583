// Times the synchronisation compare on a generated large project against the least any compare
// of the two sides must do: one SQL compare of the two SQLite files (the embedded database's and
// the store's) in one connection, in the same run, pair by pair.
//
//   bench_sync [procedures (default 10000)]
//
// The project holds n stored procedures, n/5 views, n/10 functions and n/5 tables with one trigger
// each (17,000 objects for n = 10000). Of the programmable objects, every 10th differs between the
// two sides, and 5% exist on one side only: half of those only in SQL Server, half only in the
// store. Measured: a whole run (reload of the four kinds, compare of every object, problem list,
// the working copies it leaves), and, as the baseline (baseline=raw_sql_compare), one connection
// opened on the database file with the store file attached: both sides' texts into two temporary
// tables, two left joins counting the objects on one side only or whose texts differ (leading and
// trailing blanks, tabs and line breaks ignored). The data lives on the normal disk; the cold pair
// (a fresh working folder: every working copy is written) and five warm pairs are timed, the ratio
// taken per pair.

#include "../support/BenchObjectDatabase.h"
#include "../support/BenchStore.h"
#include "../support/BenchSupport.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/projects/KOVRAProject.h"
#include "core/sync/SyncProcess.h"
#include "core/sync/SyncStepSink.h"
#include "platform/base/KovraError.h"
#include "platform/base/ProcessMemory.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
class QuietSink : public SyncStepSink
{
public:
    void SetStepStatus(int, const QString &, SyncStepImage) override {}
    void SetProgress(qint32, qint32, const QString &) override {}
    bool CancelRequested() override { return false; }
};

struct Generated
{
    QString dbFile;    // the embedded database's SQLite file
    QString storeFile; // the version store's data file
    int objects = 0;
    int differing = 0;
    int sqlOnly = 0;
    int storeOnly = 0;
};

// Generates the project in dir (see the header).
Generated generate(const QTemporaryDir &dir, int n)
{
    QElapsedTimer gen;
    gen.start();
    auto session = CreateBigDatabase();

    Generated made;
    BenchStore store(dir.filePath(QStringLiteral("store")), dir.filePath(QStringLiteral("gen")));
    qint64 storeOnlyId = 1900000000;
    int programmable = 0;
    // Every object goes to SQL Server and the store, except the 5% that stay on one side; every
    // 10th of the others gets a changed text in the store.
    auto place = [&](const QString &text, const char *ext, const QString &name) {
        const int i = programmable++;
        ++made.objects;
        if (i % 40 == 7) {
            ++made.storeOnly;
            store.add(QString::number(storeOnlyId++) + QLatin1String(ext), text, false);
            return;
        }
        session->execute(text);
        if (i % 40 == 27) {
            ++made.sqlOnly;
            return;
        }
        const auto r = session->execute(QStringLiteral("SELECT OBJECT_ID(N'dbo.%1')").arg(name));
        const QString id = QString::number(r.items[0].rows[0][0].toLongLong());
        const bool differ = i % 10 == 3;
        made.differing += differ;
        store.add(id + QLatin1String(ext), differ ? text + QStringLiteral("\r\n-- changed in the store") : text, false);
    };
    for (int i = 0; i < n; ++i)
        place(QStringLiteral("CREATE PROCEDURE dbo.usp_%1 @id int AS SELECT @id").arg(i), ".sp",
              QStringLiteral("usp_%1").arg(i));
    for (int i = 0; i < n / 5; ++i)
        place(QStringLiteral("CREATE VIEW dbo.vw_%1 AS SELECT 1 AS one").arg(i), ".vw", QStringLiteral("vw_%1").arg(i));
    for (int i = 0; i < n / 10; ++i)
        place(QStringLiteral("CREATE FUNCTION dbo.fn_%1 () RETURNS INT AS BEGIN RETURN 1 END").arg(i), ".udf",
              QStringLiteral("fn_%1").arg(i));
    for (int i = 0; i < n / 5; ++i) {
        session->execute(QStringLiteral("CREATE TABLE dbo.t_%1 (id int NOT NULL)").arg(i));
        place(QStringLiteral("CREATE TRIGGER dbo.tr_%1 ON dbo.t_%1 FOR INSERT AS SELECT 1").arg(i), ".trg",
              QStringLiteral("tr_%1").arg(i));
    }
    const auto fileRow =
        session->execute(QStringLiteral("SELECT filename FROM master.dbo.sysdatabases WHERE name = 'Big'"));
    made.dbFile = localdb::dataFolder() + QStringLiteral("/default/") + fileRow.items[0].rows[0][0].toString();
    made.storeFile = dir.filePath(QStringLiteral("store/kovra-store.db"));
    session.reset();
    std::printf("generated %d programmable objects and %d tables in %.1f s: %d differ, %d only in SQL Server, %d "
                "only in the store\n",
                made.objects, n / 5, gen.elapsed() / 1000.0, made.differing, made.sqlOnly, made.storeOnly);

    return made;
}
// The baseline: the differences the compare lists, counted by one SQL compare of the two files.
qint64 rawSqlCompare(const QString &dbFile, const QString &storeFile)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(dbFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(storeFile).replace('\'', "''") + "' AS st";
    static const char *const kCompare = R"(
        CREATE TEMP TABLE s AS
          SELECT c.id || CASE o.xtype WHEN 'P' THEN '.sp' WHEN 'V' THEN '.vw' WHEN 'TR' THEN '.trg' ELSE '.udf' END
                 AS name, group_concat(c.text, '') AS t
          FROM syscomments c JOIN sysobjects o ON o.id = c.id
          WHERE o.xtype IN ('P', 'V', 'TR', 'FN', 'IF', 'TF') GROUP BY c.id;
        CREATE TEMP TABLE v AS
          SELECT i.name AS name, CAST(ver.content AS TEXT) AS t FROM st.items i
          JOIN st.versions ver ON ver.item_id = i.id AND ver.number = i.latest
          WHERE i.parent_id = (SELECT id FROM st.items WHERE name = 'Db' AND parent_id =
                                (SELECT id FROM st.items WHERE parent_id IS NULL))
            AND i.deleted = 0 AND i.type = 1 AND i.name NOT LIKE '%.desc';
    )";
    sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCompare, nullptr, nullptr, nullptr);
    static const char *const kCount = R"(
        SELECT (SELECT count(*) FROM s LEFT JOIN v ON v.name = s.name
                WHERE v.name IS NULL OR trim(s.t, ' ' || char(9, 10, 13)) <> trim(v.t, ' ' || char(9, 10, 13)))
             + (SELECT count(*) FROM v LEFT JOIN s ON s.name = v.name WHERE s.name IS NULL))";
    sqlite3_stmt *q = nullptr;
    qint64 differences = -1;
    if (sqlite3_prepare_v2(db, kCount, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
        differences = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    sqlite3_close(db);
    return differences;
}
} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const auto folder = BenchFolder("sync");
    const QTemporaryDir &dir = *folder;
    UserInterface::install(nullptr);

    Generated made;
    QString scratchPath;
    GenerateThenCopy(dir, [&](const QTemporaryDir &scratch) {
        made = generate(scratch, n);
        scratchPath = scratch.path();
    });
    const auto moved = [&](const QString &path) { return dir.filePath(QDir(scratchPath).relativeFilePath(path)); };
    made.dbFile = moved(made.dbFile);
    made.storeFile = moved(made.storeFile);

    const QString server = QStringLiteral("(localdb)");
    auto sql = std::make_shared<KOVRASQL>();
    try {
        sql->OpenConnection(
            {.server = server, .database = QStringLiteral("Big"), .authentication = SQLAuthentication::Windows});
    } catch (const KovraError &) {
        return 1;
    }
    auto vss = std::make_shared<KOVRAVSS>();
    QDir().mkpath(dir.filePath(QStringLiteral("work")));
    try {
        vss->OpenConnection({.iniFile = dir.filePath(QStringLiteral("store/srcsafe.ini")),
                             .userName = QStringLiteral("dev"),
                             .password = QStringLiteral("d"),
                             .project = QStringLiteral("$/Db"),
                             .generalWorkingFolder = dir.filePath(QStringLiteral("work"))});
    } catch (const KovraError &) {
        return 1;
    }
    auto project = std::make_shared<KOVRAProject>();
    project->SetSQL(sql);
    project->SetVSS(vss);
    KOVRADatabase database(std::make_shared<RegistryFile>(dir.filePath(QStringLiteral("registry.json"))),
                           std::make_shared<MemorySecretStore>(), dir.filePath(QStringLiteral("user")));
    database.SetProject(project);

    const auto compare = [&] {
        QuietSink sink;
        SyncProcess run(database, sink);
        run.RunToEnd();
        return qint64(run.Problems().size());
    };
    const auto baseline = [&] { return rawSqlCompare(made.dbFile, made.storeFile); };
    const PairedTimes t = timePairs(5, compare, baseline);
    printFigure("sync_compare", made.objects, t, "raw_sql_compare");
    const qint64 expected = made.differing + made.sqlOnly + made.storeOnly;
    std::printf("problems=%lld baseline_differences=%lld expected=%lld\n", t.checksum, t.baseChecksum, expected);
    return t.checksum == expected && t.baseChecksum == expected ? 0 : 2;
}
