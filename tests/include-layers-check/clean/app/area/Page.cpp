// Not compiled: a screen takes the narrow services and the data layer.
#include "app/area/Page.h"
#include "app/sessions/Services.h"
#include "data/Store.h"
