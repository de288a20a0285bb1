// Not compiled: a service below both shells reaches up into the desktop.
#include "app/sessions/Services.h"
// fault: a shared service includes a desktop area
#include "app/area/Page.h"
