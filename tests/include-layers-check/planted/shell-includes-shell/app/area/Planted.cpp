// Not compiled: a desktop file outside the joins that reaches into the phone shell.
#include "app/area/Page.h"
// fault: app/ includes mobile/ outside a join
#include "mobile/area/Sheet.h"
