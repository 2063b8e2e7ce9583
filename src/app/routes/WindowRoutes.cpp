#include "app/routes/WindowRoutes.h"

#include "app/scripts/frmScriptCreator.h"

KOVRAWindowRoutes MakeWindowRoutes()
{
    KOVRAWindowRoutes routes;
    // Each window library adds its route here as it lands.
    routes.StartScriptGenerator = [](KOVRAMainServices &services) { frmScriptCreator::StartScriptGenerator(services); };
    return routes;
}
