// A window that reaches past core to the registry.
#include "platform/registry/Registry.h"
#include "platform/dataaccess/Connection.h"
