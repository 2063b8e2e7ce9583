#include "app/routes/WindowRoutes.h"

#include "app/docgen/frmDocumentGenerationStart.h"

KOVRAWindowRoutes MakeWindowRoutes()
{
    KOVRAWindowRoutes routes;
    // Each window library adds its route here as it lands.
    routes.StartDocumentGeneration = &frmDocumentGenerationStart::StartDocumentGeneration;
    return routes;
}
