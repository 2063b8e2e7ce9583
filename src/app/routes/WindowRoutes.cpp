#include "app/routes/WindowRoutes.h"

#include "app/sync/frmSyncProcess.h"

KOVRAWindowRoutes MakeWindowRoutes()
{
    KOVRAWindowRoutes routes;
    // Each window library adds its route here as it lands.
    routes.StartSync = [](KOVRAMainServices &services) { return frmSyncProcess::StartSync(services); };
    return routes;
}
