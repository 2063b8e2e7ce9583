#include "app/routes/WindowRoutes.h"

KOVRAWindowRoutes MakeWindowRoutes()
{
    KOVRAWindowRoutes routes;
    // Each window library adds its route here as it lands.
    return routes;
}
