// Not compiled: an area's join, where the two shells meet.
#include "app/area/Page.h"
#include "mobile/area/Sheet.h"
