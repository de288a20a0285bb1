// Not compiled: the data layer never includes the app.
#include "data/Store.h"
// fault: data/ reaches up into app/
#include "app/sessions/Services.h"
