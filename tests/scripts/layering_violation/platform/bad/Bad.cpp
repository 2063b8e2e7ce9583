// A platform layer that reaches up into core.
#include "core/common/Guard.h"
