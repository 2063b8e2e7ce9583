// Times the database tree on the generated large project (17,000 objects for the default 10,000
// procedures): expanding the Stored Procedures root (every procedure one node, shown in the tree
// view) and refreshing it while expanded, each against building the same item list alone through
// the database object in the same run. The tree's share is the ratio; the target is at most 2.
//
//   bench_dbtree [procedures (default 10000)]
//
// The data lives on the normal disk; each figure is the cold pair and five warm pairs, each pair the
// tree and the item list alone back to back, with the ratio taken pair by pair.

#include "../support/BenchObjectDatabase.h"
#include "../support/BenchSupport.h"
#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "app/mainwindow/mdiMain.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/projects/KOVRAProject.h"
#include "platform/base/KovraError.h"
#include "platform/base/ProcessMemory.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"

#include <QApplication>
#include <QDir>
#include <QTreeView>
#include <cstdio>

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const auto folder = BenchFolder("dbtree");
    const QTemporaryDir &dir = *folder;
    UserInterface::install(nullptr);
    const GeneratedObjects generated = GenerateObjectDatabase(dir, n);

    auto sql = std::make_shared<KOVRASQL>();
    try {
        sql->OpenConnection({.server = QStringLiteral("(localdb)"),
                             .database = QStringLiteral("Big"),
                             .authentication = SQLAuthentication::Windows});
    } catch (const KovraError &) {
        return 1;
    }
    QDir().mkpath(dir.filePath(QStringLiteral("work")));
    auto vss = std::make_shared<KOVRAVSS>();
    try {
        vss->OpenConnection({.iniFile = generated.ini,
                             .userName = QStringLiteral("dev"),
                             .password = QStringLiteral("d"),
                             .project = QStringLiteral("$/Db"),
                             .generalWorkingFolder = dir.filePath(QStringLiteral("work"))});
    } catch (const KovraError &) {
        return 1;
    }
    auto project = std::make_shared<KOVRAProject>();
    project->SetName(QStringLiteral("Big"));
    project->SetSQL(sql);
    project->SetVSS(vss);
    KOVRADatabase database(std::make_shared<RegistryFile>(dir.filePath(QStringLiteral("registry.json"))),
                           std::make_shared<MemorySecretStore>(), dir.filePath(QStringLiteral("user")));
    database.SetProject(project);

    mdiMain window(mdiMain::ProjectBrowserHooks{});
    window.resize(1024, 720);
    window.Init(&database);
    window.InitDBT(-1);
    DatabaseTree &tree = *window.tree();
    DatabaseTreeModel &model = *tree.model();
    QTreeView &view = *tree.view();
    QModelIndex procedures;
    for (int i = 0; i < model.rowCount(); ++i)
        if (model.key(model.index(i, 0)) == QLatin1String("StoredProcedures"))
            procedures = model.index(i, 0);
    if (!procedures.isValid())
        return 1;

    // The tree as the user sees it: laid out and painted once.
    auto shown = [&] {
        view.doItemsLayout();
        view.viewport()->grab();
        return qint64(model.rowCount(procedures));
    };
    const auto listOnly = [&] {
        return qint64(database.GetItemInfo(QStringLiteral("StoredProcedures"), QString(), {.bIncludeNullable = true}).Count());
    };
    const PairedTimes expand = timePairs(
        5,
        [&] {
            view.collapse(procedures);
            model.unload(procedures);
            view.expand(procedures);
            return shown();
        },
        listOnly);
    printFigure("dbtree_expand_procedures", expand.checksum, expand);
    const PairedTimes refresh = timePairs(
        5,
        [&] {
            tree.RefreshNode(procedures);
            return shown();
        },
        [&] {
            OperationNotices notices;
            database.RefreshItem(QStringLiteral("StoredProcedures"), QStringLiteral("StoredProcedures"), notices);
            return listOnly();
        });
    printFigure("dbtree_refresh_procedures", refresh.checksum, refresh);
    return 0;
}
