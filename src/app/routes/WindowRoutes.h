#pragma once

#include "app/common/KOVRAWindowRoutes.h"

// The routes from the main window's commands to the windows that carry them out: one place that
// knows every window library, so the main window depends on none of them.
KOVRAWindowRoutes MakeWindowRoutes();
