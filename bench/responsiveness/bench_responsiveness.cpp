// How long the window's event loop goes without turning while a long operation runs from its real
// window, against the embedded server slowed by a delay on every command (as a server across a
// slow network answers). For each operation it prints
//
//   figure=gui_stall operation=<name> longest_ms=<n> total_ms=<n>
//
// longest_ms is the longest gap between two turns of the event loop (a 1 ms timer's ticks) from
// the user's command to the operation's end, total_ms the whole operation. The target is a longest
// gap of at most 100 ms, whatever the delay: an operation waiting on the server on the window's
// thread stalls at least one delay.
//
// The synchronisation compare runs to its end, then its results are applied (the store made like
// SQL Server); the script generator searches all objects and compares with a second, empty
// database (every object then needs a create, so no text is read twice); the documentation run
// documents a module that uses a few procedures.
//
//   bench_responsiveness [procedures (default 10000: 17,000 objects)] [delay per command, ms (default 50)]

#include "../support/BenchObjectDatabase.h"
#include "../support/BenchSupport.h"
#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "app/mainwindow/mdiMain.h"
#include "app/editors/frmEditObjectPermissions.h"
#include "app/editors/frmEditObjectText.h"
#include "app/editors/frmItemDescription.h"
#include "app/editors/frmItemHistory.h"
#include "app/editors/frmUndelete.h"
#include "app/projects/frmProjectBrowser.h"
#include "app/projects/frmProjectDetails.h"
#include "app/docgen/frmDocumentGenerationProgress.h"
#include "app/scripts/frmScriptCreator.h"
#include "app/sync/SyncResultsModel.h"
#include "app/sync/frmSyncDiff.h"
#include "app/sync/frmSyncProcess.h"
#include "app/sync/frmSyncResults.h"
#include "core/docgen/DocGenModule.h"
#include "core/docgen/DocGenProject.h"
#include "app/routes/WindowRoutes.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/model/KOVRAObjectItem.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "app/common/KOVRAWindowRoutes.h"
#include "core/projects/KOVRAProject.h"
#include "platform/dataaccess/Recordset.h"
#include "platform/base/ProcessMemory.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Answers every question Yes (the object commands' confirmations) and shows nothing.
class YesUserInterface : public UserInterface
{
public:
    Msg::Result MsgBox(const QString &, Msg::Styles style, const QString &) override
    {
        const int buttons = style.toInt() & Msg::kButtonsMask;
        return buttons == Msg::YesNo || buttons == Msg::YesNoCancel ? Msg::Yes : Msg::OK;
    }
    bool InputBox(const QString &, const QString &, QString &) override { return false; }
    bool GetSQLUserNameAndPassword(const QString &, const QString &, QString &, QString &) override { return false; }
    bool GetVSSUserNameAndPassword(const QString &, QString &, QString &) override { return false; }
    void SetBusy(bool) override {}
    void ShowHelp(int) override {}
    bool CanOpenUrls() override { return false; }
    bool OpenUrl(const QString &) override { return false; }
};

// Runs one operation inside an event loop ticked by a 1 ms timer and prints its figure. start
// begins the operation (it may return at once, or run a modal loop of its own); done says when
// it has ended.
void measure(const char *name, const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    clock.start();
    tick.start();
    poll.start();
    QTimer::singleShot(0, start);
    loop.exec();
    const qint64 total = clock.elapsed();
    longest = qMax(longest, total - last);
    std::printf("figure=gui_stall operation=%s longest_ms=%lld total_ms=%lld\n", name, static_cast<long long>(longest),
                static_cast<long long>(total));
    std::fflush(stdout);
}

// Runs a modal dialog's opening as one operation: it ends once the dialog of type T is up with
// nothing left to read, and is then closed.
template <typename T> void measureModal(const char *name, const std::function<void()> &open)
{
    bool ended = false;
    measure(
        name,
        [&] {
            open();
            ended = true;
        },
        [&] {
            if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()); dialog && !dialog->isLoading())
                dialog->close();
            return ended;
        });
}

std::shared_ptr<KOVRAProject> storedProject(const GeneratedObjects &generated, const QString &work)
{
    auto project = std::make_shared<KOVRAProject>();
    project->SetName(QStringLiteral("Big"));
    project->SetSequence(-1);
    KOVRASQL &sql = *project->SQL();
    sql.SetServer(QStringLiteral("(localdb)"));
    sql.SetDatabase(QStringLiteral("Big"));
    sql.SetUseWinNTAuth(true);
    KOVRAVSS &vss = *project->VSS();
    vss.SetIniFile(generated.ini);
    vss.SetUserName(QStringLiteral("dev"));
    vss.SetPassword(QStringLiteral("d"));
    vss.SetStorePassword(true);
    vss.SetProject(QStringLiteral("$/Db"));
    vss.SetGeneralWorkingFolder(work + QLatin1Char('/'));
    return project;
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse(); // as the program does at start-up
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int delay = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 50;
    const auto folder = BenchFolder("responsiveness");
    const QTemporaryDir &dir = *folder;
    UserInterface::install(nullptr);
    const GeneratedObjects generated = GenerateObjectDatabase(dir, n);
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);

    KOVRADatabase database(std::make_shared<RegistryFile>(dir.filePath(QStringLiteral("registry.json"))),
                           std::make_shared<MemorySecretStore>(), dir.filePath(QStringLiteral("user")));
    {
        auto project = storedProject(generated, work);
        database.SaveProject(*project);
    }
    // The rename dialog answers at once: the figure is the rename's, not the user's typing.
    KOVRAWindowRoutes routes;
    routes.RenameItem = [](KOVRAMainServices &, const QString &, const QString &) {
        return QStringLiteral("bench_renamed");
    };
    mdiMain window(mdiMain::ProjectBrowserHooks{}, routes);
    window.resize(1024, 720);
    database.SetMainWindowFactory([&window] { return &window; });
    std::printf("delay per command: %d ms, %d procedures\n", delay, n);
    localdb::setCommandDelay(delay);

    // The project wizard's live tests: Finished on an unchanged project checks every page (the
    // database list, the SQL Server login and database, the store login twice).
    {
        frmProjectDetails wizard(database);
        bool ended = false;
        measure(
            "project_wizard_connection_test",
            [&] {
                QTimer::singleShot(0, &wizard, [&wizard] {
                    wizard.findChild<QAbstractButton *>(QStringLiteral("cmdFinished"))->click();
                });
                wizard.EditProject(database.FindAllProjects()->Item(1));
                ended = true;
            },
            [&] { return ended; });
    }

    // Open Project in the project browser: both connections, then the main window loads.
    {
        frmProjectBrowser browser(database, {});
        browser.ProjectBrowser();
        browser.projectList()->setCurrentIndex(browser.projectList()->model()->index(0, 0));
        measure(
            "open_project",
            [&] { browser.findChild<QAbstractButton *>(QStringLiteral("cmdOpen"))->click(); },
            [&] { return !browser.isOpening() && !browser.isVisible(); });
    }

    // Expanding the Stored Procedures root of the open project's tree.
    {
        DatabaseTree &tree = *window.tree();
        DatabaseTreeModel &model = *tree.model();
        QTreeView &view = *tree.view();
        auto rootOf = [&](const QString &key) {
            for (int i = 0; i < model.rowCount(); ++i)
                if (model.key(model.index(i, 0)) == key)
                    return model.index(i, 0);
            return QModelIndex();
        };
        // A level loads as a job; its expansion ends when its nodes are laid out and painted.
        auto expandLevel = [&](const char *name, const QPersistentModelIndex &level) {
            measure(name, [&] { view.expand(level); },
                    [&] {
                        if (tree.isRunningJobs() || !model.isLoaded(level))
                            return false;
                        view.doItemsLayout();
                        view.viewport()->grab();
                        return true;
                    });
        };
        const QModelIndex procedures = rootOf(QStringLiteral("StoredProcedures"));
        if (!procedures.isValid())
            return 1;
        expandLevel("expand_root_stored_procedures", procedures);
        std::printf("nodes below the root: %d\n", model.rowCount(procedures));

        // Refresh from here on the expanded root, and Refresh Database Tree: the loaded kinds are
        // read again and the levels built anew.
        auto refreshed = [&] {
            if (tree.isRunningJobs())
                return false;
            view.doItemsLayout();
            view.viewport()->grab();
            return true;
        };
        tree.selectNode(procedures);
        measure(
            "refresh_from_here_stored_procedures",
            [&] { window.ExecuteCommand(CommandId::RefreshFromHere, QStringLiteral("mnuRefreshNode")); }, refreshed);
        measure(
            "refresh_database_tree", [&] { window.ExecuteCommand(CommandId::RefreshDatabaseTree, QString()); },
            refreshed);
        std::printf("nodes below the root after the refreshes: %d\n", model.rowCount(procedures));

        // A table's own lines (its columns, permissions and Triggers folder), with the Tables root
        // loaded beforehand.
        const QModelIndex tables = rootOf(QStringLiteral("Tables"));
        if (!tables.isValid())
            return 1;
        view.expand(tables);
        if (!QTest::qWaitFor([&] { return !tree.isRunningJobs() && model.isLoaded(tables); }, 600000) ||
            model.rowCount(tables) == 0)
            return 1;
        const QPersistentModelIndex table = model.index(0, 0, tables);
        expandLevel("expand_table", table);
        std::printf("lines below the table: %d\n", model.rowCount(table));
    }
    // Save in the permission editor of one procedure, with one cell changed (public's first
    // right), and the grid read again after it.
    {
        localdb::setCommandDelay(0);
        KOVRASQL &sql = *database.Project()->SQL();
        // The first procedure nobody holds checked out (the generated store holds some for another user).
        auto rs = sql.OpenRecordset(QStringLiteral("SELECT TOP 100 id FROM sysobjects WHERE type = 'P' ORDER BY id"));
        // The generated store refuses nothing; a refusal would not change what is measured here.
        OperationNotices refused;
        database.GetObjectObjects(QStringLiteral("StoredProcedures"), refused);
        std::shared_ptr<KOVRAVersionedItem> procedure;
        for (; !rs->IsEOF() && !procedure; rs->MoveNext()) {
            auto candidate = database.StoredProcedures()->Item(rs->Fields(QStringLiteral("id")).Value.toString(),
                                                               /*bDeleted=*/false, /*bHideError=*/true);
            if (candidate && candidate->CheckedOutBy().isEmpty())
                procedure = candidate;
        }
        if (!procedure)
            return 1;
        auto *editor = new frmEditObjectPermissions(window);
        // The editor opens at once and reads its grid as a job.
        localdb::setCommandDelay(delay);
        measure("open_permissions", [&] { editor->EditObjectPermissions(&database, procedure); },
                [&] { return !editor->isLoading(); });
        localdb::setCommandDelay(0);
        QTableView *grid = editor->findChild<QTableView *>(QStringLiteral("grdPermission"));
        int row = 0;
        for (; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == QLatin1String("public"))
                break;
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        if (!editor->CanSaveFile())
            return 1;
        localdb::setCommandDelay(delay);
        measure("save_permissions", [&] { editor->SaveText(); }, [&] { return !editor->isSaving(); });
        editor->CloseItem(CloseMode::Force);

        // Check Out and Undo Check Out in the procedure's text editor (the version store is a
        // data file: the delay does not reach it).
        auto *text = static_cast<frmEditObjectText *>(MakeWindowRoutes().OpenObject(window, procedure));
        measure("check_out", [&] { text->CheckOut(); }, [&] { return !text->isStoreJobRunning(); });
        if (!procedure->IsCheckedOutByMe()) {
            std::printf("the check-out did not take effect (held by '%s')\n", qPrintable(procedure->CheckedOutBy()));
            return 1;
        }
        measure("undo_check_out", [&] { text->UndoCheckout(); }, [&] { return !text->isStoreJobRunning(); });
        measure(
            "get_latest_version", [&] { text->GetLatestVersion(); }, [&] { return !text->isStoreJobRunning(); });

        // Check In of a changed text without the comment prompt: the syntax test, the ALTER and
        // the store's check-in.
        database.SetShowCommentPrompt(false);
        localdb::setCommandDelay(0);
        text->CheckOut();
        if (!QTest::qWaitFor([&] { return !text->isStoreJobRunning(); }, 600000) || !procedure->IsCheckedOutByMe())
            return 1;
        const QString changed = text->editor()->Text() + QStringLiteral("\r\n-- changed");
        text->editor()->ReplaceAllText(changed);
        localdb::setCommandDelay(delay);
        measure("check_in", [&] { text->CheckIn(); }, [&] { return !text->isStoreJobRunning(); });
        if (procedure->IsCheckedOutByMe()) {
            std::printf("the check-in did not take effect\n");
            return 1;
        }
        // The description editor opening with the procedure's description read (from the store:
        // the delay does not reach it).
        measureModal<frmItemDescription>("description_open", [&] { text->ChangeDescription(); });
        text->CloseItem(CloseMode::Force);

        // Refresh from here on the procedure's node: its state read again.
        DatabaseTree &tree = *window.tree();
        const QModelIndex node =
            tree.model()->findNode(QStringLiteral("StoredProcedure"), QStringLiteral("I") + procedure->DBID());
        if (!node.isValid())
            return 1;
        tree.selectNode(node);
        measure(
            "refresh_from_here_procedure",
            [&] { window.ExecuteCommand(CommandId::RefreshFromHere, QStringLiteral("mnuRefreshNode")); },
            [&] { return !tree.isRunningJobs(); });

        // A click on the procedure's node, the extra panel's description read (from the store: the
        // delay does not reach it).
        procedure->SetDescription(QStringLiteral("Measured."));
        const QModelIndex described =
            tree.model()->findNode(QStringLiteral("StoredProcedure"), QStringLiteral("I") + procedure->DBID());
        tree.selectNode(described.parent());
        tree.RefreshExtraInfo();
        QTreeView *view = tree.view();
        view->scrollTo(described);
        bool clicked = false;
        measure(
            "selection_description",
            [&] {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(described).center());
                clicked = true;
            },
            [&] { return clicked && !tree.isReadingDescription(); });
        if (!tree.extraPanel()->hasBar(QStringLiteral("Description"))) {
            std::printf("the description was not shown\n");
            return 1;
        }

        // The object commands of the tree on the same procedure, each confirmed with Yes: rename,
        // delete from the store (the node leaves the tree; the kind is read again, undelayed, to
        // show it once more), add to the store, and delete from both sides.
        UserInterface::install(std::make_unique<YesUserInterface>());
        // Rollback from the history window to the version before the check-in above.
        {
            // The history window's list read as it opens.
            std::unique_ptr<frmItemHistory> opened;
            measure(
                "history_list",
                [&] {
                    opened = std::make_unique<frmItemHistory>(procedure);
                    opened->show();
                },
                [&] { return opened && !opened->isLoading(); });
            frmItemHistory &history = *opened;
            auto *list = history.findChild<QTreeView *>(QStringLiteral("lvwHistory"));
            list->setCurrentIndex(list->model()->index(1, 0));
            auto *rollback = history.findChild<QAbstractButton *>(QStringLiteral("Rollback"));
            measure("rollback", [&] { rollback->click(); }, [&] { return !history.isRollingBack(); });
            if (!history.rolledBack()) {
                std::printf("the rollback did not take effect\n");
                return 1;
            }
        }
        const QString procedureKey = QStringLiteral("I") + procedure->DBID();
        const QPersistentModelIndex root = node.parent();
        auto objectCommand = [&](const char *name, CommandId command, const char *key) {
            measure(name, [&] { window.ExecuteCommand(command, QLatin1String(key)); },
                    [&] { return !tree.isRunningJobs(); });
        };
        objectCommand("rename", CommandId::RenameObject, "mnuRenameItem");
        const QString renamedKey = tree.selectedNode().isValid() ? tree.model()->key(tree.selectedNode()) : QString();
        if (renamedKey == procedureKey) {
            std::printf("the rename did not take effect\n");
            return 1;
        }
        objectCommand("delete_from_store", CommandId::DeleteFromVSS, "mnuVSSRemove");
        localdb::setCommandDelay(0);
        tree.RefreshNode(root);
        if (!QTest::qWaitFor([&] { return !tree.isRunningJobs(); }, 600000))
            return 1;
        tree.selectNode(tree.model()->findNode(QStringLiteral("StoredProcedure"), renamedKey));
        localdb::setCommandDelay(delay);
        if (!tree.selectedNode().isValid())
            return 1;
        objectCommand("add_to_store", CommandId::AddToVSS, "mnuVSSAdd");
        objectCommand("delete", CommandId::DeleteObject, "mnuDeleteItem");
        if (tree.model()->findNode(QStringLiteral("StoredProcedure"), renamedKey).isValid()) {
            std::printf("the delete did not take effect\n");
            return 1;
        }
        // The undelete dialog's list of the deleted objects, read as it opens.
        measureModal<frmUndelete>("undelete_list", [&] { MakeWindowRoutes().ShowDeletedItems(window); });
        UserInterface::install(nullptr);
    }

    // The synchronisation compare from its progress window, to its end.
    {
        frmSyncProcess process(window);
        bool ended = false;
        measure(
            "synchronisation_compare",
            [&] {
                process.RunSteps();
                ended = true;
            },
            [&] { return ended; });
        std::printf("synchronisation problems: %lld\n", static_cast<long long>(process.Problems().size()));

        // The apply of the results, every object made in the store as it is in SQL Server, from
        // the results window, to its end.
        if (!process.Problems().isEmpty()) {
            UserInterface::install(std::make_unique<YesUserInterface>());
            frmSyncResults results(window, process.Problems());
            results.show();
            // The first row's texts side by side, read from both places as the window opens.
            results.grid()->setCurrentIndex(results.model()->index(0, 0));
            measureModal<frmSyncDiff>("synchronisation_differences", [&] {
                results.findChild<QAbstractButton *>(QStringLiteral("cmdDiff"))->click();
            });
            results.findChild<QAbstractButton *>(QStringLiteral("cmdInVSS"))->click();
            auto *apply = results.findChild<QAbstractButton *>(QStringLiteral("cmdApply"));
            measure(
                "synchronisation_apply", [&] { apply->click(); }, [&] { return !results.Applying(); });
            std::printf("synchronisation rows left: %d\n", results.model()->rowCount());
            UserInterface::install(nullptr);
        }
    }

    // The script generator: all objects, then the comparison with another database.
    {
        localdb::setCommandDelay(0);
        localdb::createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Other"));
        localdb::setCommandDelay(delay);
        frmScriptCreator wizard(window);
        wizard.show();
        auto *next = wizard.findChild<QAbstractButton *>(QStringLiteral("cmdNext"));
        wizard.findChild<QRadioButton *>(QStringLiteral("optType3"))->setChecked(true);
        measure("script_search", [&] { next->click(); }, [&] { return wizard.isIdle(); });
        std::printf("objects to script: %d\n", wizard.creator().ObjectsToScript().Count());
        wizard.findChild<QAbstractButton *>(QStringLiteral("cmdBack"))->click();
        wizard.findChild<QRadioButton *>(QStringLiteral("optType2"))->setChecked(true);
        next->click();
        wizard.findChild<QLineEdit *>(QStringLiteral("txtSQLServer"))->setText(QStringLiteral("(localdb)"));
        wizard.findChild<QCheckBox *>(QStringLiteral("chkUseWindowsAuth"))->setChecked(true);
        wizard.findChild<QComboBox *>(QStringLiteral("cboSQLDatabase"))->setCurrentText(QStringLiteral("Other"));
        measure("script_compare", [&] { next->click(); },
                [&] { return wizard.isIdle() && !wizard.isWaitingForServer(); });
        std::printf("objects to script: %d\n", wizard.creator().ObjectsToScript().Count());
    }

    // The documentation of a module that uses three procedures, written as HTML.
    {
        auto rs = database.Project()->SQL()->OpenRecordset(
            QStringLiteral("SELECT TOP 3 name FROM sysobjects WHERE type = 'P' ORDER BY id"));
        QString source;
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            source += QStringLiteral("exec dbo.") + rs->Value(QStringLiteral("name")).toString() + QLatin1Char('\n');
        const QString moduleFolder = dir.filePath(QStringLiteral("module"));
        QDir().mkpath(moduleFolder);
        QFile file(moduleFolder + QStringLiteral("/main.sql"));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(source.toUtf8());
        file.close();
        DocGenProject settings;
        settings.DocumentType = QStringLiteral("HTML");
        settings.GenerateName = dir.filePath(QStringLiteral("doc.html"));
        DocGenModule module;
        module.Name = QStringLiteral("App");
        module.Path = moduleFolder + QLatin1Char('/');
        module.Files().Add(file.fileName());
        bool ended = false;
        measure(
            "documentation_run",
            [&] {
                frmDocumentGenerationProgress::GenerateModule(database, settings, module, &window);
                ended = true;
            },
            [&] { return ended; });
        std::printf("documentation written: %s\n", QFile::exists(settings.GenerateName) ? "yes" : "no");
    }
    localdb::setCommandDelay(0);
    return 0;
}
