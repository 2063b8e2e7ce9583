// Times the object model on a generated large project against reading the same rows straight from
// the two SQLite files (embedded database and version store) in the same run.
//
//   bench_objmodel [procedures (default 10000)]
//
// The project holds n stored procedures, n/5 views, n/10 functions and n/5 tables with one trigger
// each. Every programmable object has its script item, except every 100th (only in SQL Server);
// n/100 items exist only in the store; every 50th item is checked out by another user and every
// 20th has a description. Measured: reloading all five collections, then the roots and the full
// tree items of the stored procedures (which reloads that kind again, with descriptions). The raw
// side reads, per reload, the kind's rows with their owners and the store's items with their
// check-outs, and the descriptions' texts. Every measurement is the best of three runs.

#include "../support/BenchObjectDatabase.h"
#include "../support/BenchSupport.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATables.h"
#include "core/objects/KOVRATriggers.h"
#include "core/objects/KOVRAUserDefinedFunctions.h"
#include "core/objects/KOVRAViews.h"
#include "core/projects/KOVRAProject.h"
#include "platform/base/PasswordHash.h"
#include "platform/dataaccess/Recordset.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssStoreAdmin.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

double bestOf(const std::function<qint64()> &work, qint64 &checksum)
{
    return ::bestOf(work, checksum, 3);
}

using Raw = RawSqlite;

struct Kind
{
    const char *ext;
    const char *xtypes; // SQL list of the kind's xtype values
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/kovra-objmodel-XXXXXX"));
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    UserInterface::install(nullptr);

    const GeneratedObjects generated = GenerateObjectDatabase(dir, n);
    const QString &dbFile = generated.dbFile;
    const QString &storeFolder = generated.storeFolder;
    const QString &ini = generated.ini;
    const QString server = QStringLiteral("(localdb)");

    auto sql = std::make_shared<KOVRASQL>();
    if (!sql->OpenConnection(server, QStringLiteral("Big"), QString(), QString(), SQLAuthentication::Windows, true)
             .isEmpty())
        return 1;
    auto vss = std::make_shared<KOVRAVSS>();
    if (!vss->OpenConnection(ini, QStringLiteral("dev"), QStringLiteral("d"), QStringLiteral("$/Db"),
                             dir.filePath(QStringLiteral("work")), true)
             .isEmpty())
        return 1;
    QDir().mkpath(dir.filePath(QStringLiteral("work")));
    auto project = std::make_shared<KOVRAProject>();
    project->SetSQL(sql);
    project->SetVSS(vss);
    KOVRADatabase database(std::make_shared<RegistryFile>(dir.filePath(QStringLiteral("registry.json"))),
                           std::make_shared<MemorySecretStore>(), dir.filePath(QStringLiteral("user")));
    database.SetProject(project);

    qint64 layerCheck = 0, rawCheck = 0;
    double reloadMs[5] = {};
    const double layer = bestOf(
        [&] {
            qint64 objects = 0;
            int k = 0;
            for (const auto &c : std::initializer_list<std::shared_ptr<KOVRAObjectCollection>>{
                     database.StoredProcedures(), database.Tables(), database.UserDefinedFunctions(), database.Views(),
                     database.Triggers()}) {
                QElapsedTimer t;
                t.start();
                bool cancel = false;
                c->RefreshList(cancel);
                reloadMs[k++] = t.nsecsElapsed() / 1e6;
                objects += c->Count();
            }
            objects += database.GetItemInfo(QStringLiteral("Start")).Count();
            objects += database.GetItemInfo(QStringLiteral("StoredProcedures")).Count();
            return objects;
        },
        layerCheck);

    Raw rawDb(dbFile);
    Raw rawStore(QDir(storeFolder).filePath(QStringLiteral("kovra-store.db")));
    const Kind kinds[] = {
        {".sp", "'P'"}, {nullptr, "'U'"}, {".udf", "'FN','IF','TF'"}, {".vw", "'V'"}, {".trg", "'TR'"}};
    const double raw = bestOf(
        [&] {
            qint64 objects = 0;
            qint64 chars = 0;
            auto reload = [&](const Kind &k, bool withDescriptions) {
                const QByteArray list =
                    "SELECT so.id, so.name, su.name, so.parent_obj FROM sysobjects so JOIN sysusers "
                    "su ON su.uid = so.uid WHERE so.xtype IN (" +
                    QByteArray(k.xtypes) + ") ORDER BY so.name";
                qint64 count = rawDb.rows(list.constData(), &chars);
                if (k.ext) {
                    const QByteArray items =
                        "SELECT i.name, (SELECT group_concat(u.name, ', ') FROM checkouts c JOIN users u ON u.id = "
                        "c.user_id WHERE c.item_id = i.id) FROM items i JOIN items p ON p.id = i.parent_id WHERE "
                        "p.name = 'Db' AND i.deleted = 0 AND i.name LIKE '%" +
                        QByteArray(k.ext) + "'";
                    const qint64 stored = rawStore.rows(items.constData(), &chars);
                    count = std::max(count, stored); // the union of both sides, as the list holds
                }
                if (withDescriptions)
                    rawStore.rows("SELECT v.content FROM items i JOIN versions v ON v.item_id = i.id AND v.number = "
                                  "i.latest WHERE i.deleted = 0 AND i.name LIKE '%.sp.desc'",
                                  &chars);
                return count;
            };
            for (const Kind &k : kinds)
                objects += reload(k, false);
            objects += reload(kinds[0], true);
            return objects + chars * 0;
        },
        rawCheck);

    // Where a reload's time goes, for the views (the kind with the most store items per object).
    qint64 sink = 0;
    const double listing = bestOf([&] { return qint64(vss->Items(QStringLiteral("*.vw")).Count()); }, sink);
    auto rowCount = [&](const QString &query) {
        return bestOf([&] { return sql->OpenRecordset(query)->RecordCount(); }, sink);
    };
    const double listQuery = rowCount(QStringLiteral(
        "SELECT id, name FROM sysobjects WHERE OBJECTPROPERTY(id, N'IsView') = 1 AND category <> 2 ORDER BY name"));
    const double ownerQuery = rowCount(QStringLiteral(
        "SELECT so.id, su.name AS UserName FROM sysobjects so INNER JOIN sysusers su ON so.uid = su.uid WHERE so.xtype "
        "= N'V'"));
    const double spNodes =
        bestOf([&] { return qint64(database.GetItemInfo(QStringLiteral("StoredProcedures")).Count()); }, sink);
    const double spDescribed = bestOf([&] { return qint64(vss->Items(QStringLiteral("*.sp.desc")).Count()); }, sink);
    std::printf("procedures: full tree items %.1f ms (description listing %.1f ms)\n", spNodes, spDescribed);
    std::printf("views: store listing %.1f ms, list query %.1f ms, owner query %.1f ms\n", listing, listQuery,
                ownerQuery);
    std::printf("reload per kind (last run): procedures %.1f ms, tables %.1f ms, functions %.1f ms, views %.1f ms, "
                "triggers %.1f ms\n",
                reloadMs[0], reloadMs[1], reloadMs[2], reloadMs[3], reloadMs[4]);
    std::printf("object model: reload all + roots + procedure tree items  %9.1f ms (%lld objects and nodes)\n", layer,
                layerCheck);
    std::printf("same rows straight from the two SQLite files               %9.1f ms (%lld rows)\n", raw, rawCheck);
    std::printf("ratio %.2f\n", layer / raw);
    return 0;
}
