#include "app/routes/WindowRoutes.h"

#include "app/common/KOVRAMainServices.h"
#include "app/docgen/frmDocumentGenerationStart.h"
#include "app/editors/frmEditObjectPermissions.h"
#include "app/editors/frmEditObjectText.h"
#include "app/editors/frmRenameObject.h"
#include "app/editors/frmSQLQuery.h"
#include "app/editors/frmUndelete.h"
#include "app/scripts/frmScriptCreator.h"
#include "app/sync/frmSyncProcess.h"

#include <QApplication>

#include <memory>

KOVRAWindowRoutes MakeWindowRoutes()
{
    KOVRAWindowRoutes routes;
    // Each window library adds its route here as it lands.
    routes.EditObjectPermissions = [](KOVRAMainServices &main, const std::shared_ptr<KOVRAObjectItem> &object) {
        // Until the main window has taken the window, an error of the loading deletes it again.
        auto window = std::make_unique<frmEditObjectPermissions>(main);
        window->EditObjectPermissions(main.Database(), object);
        return static_cast<KOVRAChildWindow *>(window.release());
    };
    routes.RenameItem = [](KOVRAMainServices &main, const QString &oldName, const QString &owner) {
        frmRenameObject dialog(QApplication::activeWindow());
        return dialog.RenameItem(main.Database(), oldName, owner);
    };
    routes.ShowDeletedItems = [](KOVRAMainServices &main) {
        frmUndelete dialog(QApplication::activeWindow());
        return dialog.ShowDeletedItems(main.Database());
    };
    routes.StartSync = [](KOVRAMainServices &services) { return frmSyncProcess::StartSync(services); };
    routes.NewObject = [](KOVRAMainServices &services, const std::shared_ptr<KOVRAObjectItem> &object,
                          const QString &defaultText) -> KOVRAChildWindow * {
        auto window = std::make_unique<frmEditObjectText>(services);
        window->NewObject(services.Database(), object, defaultText);
        return window.release();
    };
    routes.OpenObject = [](KOVRAMainServices &services,
                           const std::shared_ptr<KOVRAObjectItem> &object) -> KOVRAChildWindow * {
        auto window = std::make_unique<frmEditObjectText>(services);
        window->OpenObject(services.Database(), object);
        return window.release();
    };
    routes.StartScriptGenerator = [](KOVRAMainServices &services) { frmScriptCreator::StartScriptGenerator(services); };
    routes.OpenSQLQuery = OpenSQLQueryWindow;
    routes.StartDocumentGeneration = &frmDocumentGenerationStart::StartDocumentGeneration;
    return routes;
}
