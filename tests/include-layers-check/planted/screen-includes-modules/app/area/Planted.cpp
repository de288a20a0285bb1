// Not compiled: a screen takes services, not the core's operations.
#include <QWidget>

#include "app/sessions/Services.h"
// fault: the core's typed operations in a screen
#include "core_api/modules/Tools.h"
