// Times the synchronisation compare on a generated large project against reading both texts of
// every object (SQL Server and version store) through the same connections, in the same run.
//
//   bench_sync [procedures (default 10000)]
//
// The project holds n stored procedures, n/5 views, n/10 functions and n/5 tables with one trigger
// each (17,000 objects for n = 10000). Of the programmable objects, every 10th differs between the
// two sides, and 5% exist on one side only: half of those only in SQL Server, half only in the
// store. Measured: a whole run (reload of the four kinds, compare of every object, problem list),
// and, as the baseline, reading both texts of every object the reloaded collections hold. The data
// lives on the normal disk; the cold pair and five warm pairs are timed, the ratio taken per pair.

#include "../support/BenchObjectDatabase.h"
#include "../support/BenchStore.h"
#include "../support/BenchSupport.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/objects/KOVRAVersionedCollection.h"
#include "core/projects/KOVRAProject.h"
#include "core/sync/SyncProcess.h"
#include "core/sync/SyncStepSink.h"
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
    session.reset();
    std::printf("generated %d programmable objects and %d tables in %.1f s: %d differ, %d only in SQL Server, %d "
                "only in the store\n",
                made.objects, n / 5, gen.elapsed() / 1000.0, made.differing, made.sqlOnly, made.storeOnly);

    return made;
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
    GenerateThenCopy(dir, [&](const QTemporaryDir &scratch) { made = generate(scratch, n); });

    const QString server = QStringLiteral("(localdb)");
    auto sql = std::make_shared<KOVRASQL>();
    if (!sql->OpenConnection(server, QStringLiteral("Big"), QString(), QString(), SQLAuthentication::Windows, true)
             .isEmpty())
        return 1;
    auto vss = std::make_shared<KOVRAVSS>();
    QDir().mkpath(dir.filePath(QStringLiteral("work")));
    if (!vss->OpenConnection(dir.filePath(QStringLiteral("store/srcsafe.ini")), QStringLiteral("dev"),
                             QStringLiteral("d"), QStringLiteral("$/Db"), dir.filePath(QStringLiteral("work")), true)
             .isEmpty())
        return 1;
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
    // The baseline reads what the compare must read at the least: both texts of every object, the
    // store's straight from the store.
    const auto texts = [&] {
        qint64 read = 0;
        for (const auto &kind : database.GetItemsForSyncronisation()) {
            auto collection =
                std::dynamic_pointer_cast<KOVRAVersionedCollection>(database.GetObjectObjects(kind->Key()));
            for (const auto &item : *collection) {
                if (item->InSQL())
                    read += sql->GetObjectText(item->DBID()).size();
                if (item->InVSS())
                    read += vss->ItemText(item->DBID() + collection->Extension(), {.bSilent = true}).size();
            }
        }
        return read;
    };
    const PairedTimes t = timePairs(5, compare, texts);
    printFigure("sync_compare", made.objects, t);
    const qint64 expected = made.differing + made.sqlOnly + made.storeOnly;
    std::printf("problems=%lld expected=%lld\n", t.checksum, expected);
    return t.checksum == expected ? 0 : 2;
}
