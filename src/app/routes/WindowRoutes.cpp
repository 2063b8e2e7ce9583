#include "app/routes/WindowRoutes.h"

#include "app/common/KOVRAMainServices.h"
#include "app/editors/frmEditObjectText.h"

#include <memory>

KOVRAWindowRoutes MakeWindowRoutes()
{
    KOVRAWindowRoutes routes;
    // Each window library adds its route here as it lands.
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
    return routes;
}
