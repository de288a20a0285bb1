// Not compiled: a folder below both shells that reaches up into each of them.
#include "data/Store.h"
// fault: a shared folder includes the desktop shell
#include "app/area/Page.h"
// fault: a shared folder includes the phone shell
#include "mobile/area/Sheet.h"
