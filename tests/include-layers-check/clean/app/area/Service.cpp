// Not compiled: a service (no widgets) calls the core.
#include "core_api/modules/Tools.h"

void list() { core::tools::fsList(); }
