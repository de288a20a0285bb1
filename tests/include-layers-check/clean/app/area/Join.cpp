// Not compiled: an area's join hands the controller's services to its screens.
#include "app/area/Page.h"
#include "app/sessions/AppController.h"
