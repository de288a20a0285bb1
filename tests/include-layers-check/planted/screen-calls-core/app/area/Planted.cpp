// Not compiled: a screen that calls the core's operations, through a header it may include.
#include <QPushButton>

#include "app/sessions/Services.h"

void list()
{
    // fault: a call of a typed operation
    core::tools::fsList();
    // fault: the call machinery under them
    core::call<int>();
}
