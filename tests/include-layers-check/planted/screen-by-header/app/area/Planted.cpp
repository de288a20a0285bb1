// Not compiled: a screen only by its header of the same name.
#include "app/area/Planted.h"
// fault: the core's typed operations in a screen
#include "core_api/modules/Tools.h"
