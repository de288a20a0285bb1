// Not compiled: a phone screen takes a service below both shells, outside any join.
#include "app/agents/service/Hub.h"
#include "mobile/area/Sheet.h"
