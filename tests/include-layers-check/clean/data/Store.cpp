// Not compiled: the data layer takes the core's operations and its own folder.
#include "data/Store.h"

#include "core_api/modules/Tools.h"
