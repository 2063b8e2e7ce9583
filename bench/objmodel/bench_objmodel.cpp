// Times the object model on a generated large project against reading the same rows straight from
// the two SQLite files (embedded database and version store) in the same run.
//
//   bench_objmodel [procedures (default 10000)] [larger procedures]
//
// The project holds n stored procedures, n/5 views, n/10 functions and n/5 tables with one trigger
// each. Every programmable object has its script item, except every 100th (only in SQL Server);
// n/100 items exist only in the store; every 50th item is checked out by another user and every
// 20th has a description. Measured: reloading all five collections, then the roots and the full
// tree items of the stored procedures (which reloads that kind again, with descriptions). The raw
// side reads, per reload, the kind's rows with their owners, the store's items with their
// check-outs and the texts of the items only in the store, and the descriptions' texts. The data
// lives on the normal disk; the cold pair and five warm pairs are timed, each pair the model and
// the raw reads back to back, and the ratio is taken pair by pair.
//
// Given a larger size too, a second project of that size is generated beside the first and the
// reloads of both are timed pair by pair (and so are the raw reads of both): the figures say how
// the time per object grows with the project, the ratio of the larger project's time per object
// to the smaller one's.

#include "../support/BenchObjectDatabase.h"
#include "../support/BenchSupport.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATables.h"
#include "core/objects/KOVRATriggers.h"
#include "core/objects/KOVRAUserDefinedFunctions.h"
#include "core/objects/KOVRAViews.h"
#include "core/projects/KOVRAProject.h"
#include "platform/base/KovraError.h"
#include "platform/base/ProcessMemory.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

using Raw = RawSqlite;

struct Kind
{
    const char *ext;
    const char *xtypes; // SQL list of the kind's xtype values
};

// One generated project, opened as the object model opens it, with its timed reload and the raw
// reads of the same rows.
struct Project
{
    std::unique_ptr<QTemporaryDir> folder;
    QByteArray dataHome; // XDG_DATA_HOME of its embedded server
    std::shared_ptr<KOVRASQL> sql;
    std::shared_ptr<KOVRAVSS> vss;
    std::shared_ptr<KOVRAProject> project;
    std::unique_ptr<KOVRADatabase> database;
    std::unique_ptr<Raw> rawDb;
    std::unique_ptr<Raw> rawStore;
    double reloadMs[5] = {};

    // Every path of the embedded server is found below XDG_DATA_HOME: each project's runs set it.
    void select() const { qputenv("XDG_DATA_HOME", dataHome); }
    qint64 layer();
    qint64 raw();
};

std::unique_ptr<Project> openProject(int n)
{
    auto p = std::make_unique<Project>();
    p->folder = BenchFolder("objmodel");
    const QTemporaryDir &dir = *p->folder;
    const GeneratedObjects generated = GenerateObjectDatabase(dir, n);
    p->dataHome = qgetenv("XDG_DATA_HOME");
    p->sql = std::make_shared<KOVRASQL>();
    try {
        p->sql->OpenConnection({.server = QStringLiteral("(localdb)"),
                                .database = QStringLiteral("Big"),
                                .authentication = SQLAuthentication::Windows});
    } catch (const KovraError &) {
        return nullptr;
    }
    p->vss = std::make_shared<KOVRAVSS>();
    try {
        p->vss->OpenConnection({.iniFile = generated.ini,
                                .userName = QStringLiteral("dev"),
                                .password = QStringLiteral("d"),
                                .project = QStringLiteral("$/Db"),
                                .generalWorkingFolder = dir.filePath(QStringLiteral("work"))});
    } catch (const KovraError &) {
        return nullptr;
    }
    QDir().mkpath(dir.filePath(QStringLiteral("work")));
    p->project = std::make_shared<KOVRAProject>();
    p->project->SetSQL(p->sql);
    p->project->SetVSS(p->vss);
    p->database =
        std::make_unique<KOVRADatabase>(std::make_shared<RegistryFile>(dir.filePath(QStringLiteral("registry.json"))),
                                        std::make_shared<MemorySecretStore>(), dir.filePath(QStringLiteral("user")));
    p->database->SetProject(p->project);
    p->rawDb = std::make_unique<Raw>(generated.dbFile);
    p->rawStore = std::make_unique<Raw>(QDir(generated.storeFolder).filePath(QStringLiteral("kovra-store.db")));
    return p;
}

qint64 Project::layer()
{
    select();
    qint64 objects = 0;
    int k = 0;
    for (const auto &c : std::initializer_list<std::shared_ptr<KOVRAObjectCollection>>{
             database->StoredProcedures(), database->Tables(), database->UserDefinedFunctions(), database->Views(),
             database->Triggers()}) {
        QElapsedTimer t;
        t.start();
        bool cancel = false;
        c->RefreshList(cancel);
        reloadMs[k++] = t.nsecsElapsed() / 1e6;
        objects += c->Count();
    }
    objects += database->GetItemInfo(QStringLiteral("Start")).Count();
    objects += database->GetItemInfo(QStringLiteral("StoredProcedures")).Count();
    return objects;
}

// The lower bound: both files kept open, every statement prepared once, and the same rows and
// texts read that a reload needs: per kind the objects with their owners and the store's items
// with their check-outs, the texts of the items only in the store (their objects are named by
// the text), and for the procedure tree the descriptions' texts.
qint64 Project::raw()
{
    const Kind kinds[] = {
        {".sp", "'P'"}, {nullptr, "'U'"}, {".udf", "'FN','IF','TF'"}, {".vw", "'V'"}, {".trg", "'TR'"}};
    qint64 objects = 0;
    qint64 chars = 0;
    auto reload = [&](const Kind &k, bool withDescriptions) {
        const QByteArray list = "SELECT so.id, so.name, su.name, so.parent_obj FROM sysobjects so JOIN sysusers "
                                "su ON su.uid = so.uid WHERE so.xtype IN (" +
                                QByteArray(k.xtypes) + ") ORDER BY so.name";
        QSet<qint64> ids;
        sqlite3_stmt *s = rawDb->prepare(list);
        qint64 count = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++count;
            ids.insert(sqlite3_column_int64(s, 0));
            for (int c = 1; c < 3; ++c)
                chars += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c))).size();
        }
        if (k.ext) {
            const QByteArray items =
                "SELECT i.id, i.name, (SELECT group_concat(u.name, ', ') FROM checkouts c JOIN users u ON u.id = "
                "c.user_id WHERE c.item_id = i.id) FROM items i JOIN items p ON p.id = i.parent_id WHERE "
                "p.name = 'Db' AND i.deleted = 0 AND i.name LIKE '%" +
                QByteArray(k.ext) + "'";
            sqlite3_stmt *t = rawStore->prepare(items);
            sqlite3_stmt *text = rawStore->prepare(
                "SELECT content FROM versions WHERE item_id = ?1 AND content IS NOT NULL ORDER BY number DESC "
                "LIMIT 1");
            qint64 stored = 0;
            while (sqlite3_step(t) == SQLITE_ROW) {
                ++stored;
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(t, 1)));
                chars +=
                    name.size() + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(t, 2))).size();
                if (ids.contains(name.left(name.indexOf(QLatin1Char('.'))).toLongLong()))
                    continue;
                sqlite3_reset(text);
                sqlite3_bind_int64(text, 1, sqlite3_column_int64(t, 0));
                if (sqlite3_step(text) == SQLITE_ROW)
                    chars += QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(text, 0)),
                                               sqlite3_column_bytes(text, 0))
                                 .size();
            }
            count = std::max(count, stored); // the union of both sides, as the list holds
        }
        if (withDescriptions)
            rawStore->rows("SELECT i.name, v.content FROM items i JOIN versions v ON v.item_id = i.id AND v.number = "
                           "i.latest WHERE i.deleted = 0 AND i.name LIKE '%.sp.desc'",
                           &chars);
        return count;
    };
    for (const Kind &k : kinds)
        objects += reload(k, false);
    objects += reload(kinds[0], true);
    return objects + chars * 0;
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int larger = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    UserInterface::install(nullptr);

    const std::unique_ptr<Project> small = openProject(n);
    if (!small)
        return 1;
    const PairedTimes reloadTimes = timePairs(
        5, [&] { return small->layer(); }, [&] { return small->raw(); });
    printFigure("objmodel_reload", n * 17 / 10, reloadTimes);
    std::printf("detail=reload_per_kind_last_run procedures_ms=%.1f tables_ms=%.1f functions_ms=%.1f views_ms=%.1f "
                "triggers_ms=%.1f objects_and_nodes=%lld raw_rows=%lld\n",
                small->reloadMs[0], small->reloadMs[1], small->reloadMs[2], small->reloadMs[3], small->reloadMs[4],
                reloadTimes.checksum, reloadTimes.baseChecksum);
    if (larger <= n)
        return 0;

    const std::unique_ptr<Project> big = openProject(larger);
    if (!big)
        return 1;
    // The larger project's reload against its own bare reads, pair by pair, as for the smaller one.
    const PairedTimes bigTimes = timePairs(
        5, [&] { return big->layer(); }, [&] { return big->raw(); });
    printFigure("objmodel_reload", larger * 17 / 10, bigTimes);
    // Growth per object: each size's runs against the other size's own runs, each taken among
    // runs of its own size (interleaving the sizes slows the smaller one, whose caches the larger
    // one's runs evict, and flatters the figure). The cold pair is each project's first run.
    const auto growthOf = [](const PairedTimes &larger, const PairedTimes &smaller, bool baseSide) {
        PairedTimes g;
        g.coldMs = baseSide ? larger.coldBaseMs : larger.coldMs;
        g.coldBaseMs = baseSide ? smaller.coldBaseMs : smaller.coldMs;
        g.ms = baseSide ? larger.baseMs : larger.ms;
        g.baseMs = baseSide ? smaller.baseMs : smaller.ms;
        return g;
    };
    printGrowthFigure("objmodel_reload_per_object_growth", n * 17 / 10, larger * 17 / 10,
                      growthOf(bigTimes, reloadTimes, false));
    printGrowthFigure("objmodel_raw_per_object_growth", n * 17 / 10, larger * 17 / 10,
                      growthOf(bigTimes, reloadTimes, true));
    return 0;
}
