#include "app/routes/WindowRoutes.h"

#include "app/editors/frmSQLQuery.h"

KOVRAWindowRoutes MakeWindowRoutes()
{
    KOVRAWindowRoutes routes;
    // Each window library adds its route here as it lands.
    routes.OpenSQLQuery = OpenSQLQueryWindow;
    return routes;
}
