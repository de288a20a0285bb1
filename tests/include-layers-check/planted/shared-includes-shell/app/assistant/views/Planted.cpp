// Not compiled: a view both shells show reaches up into the phone.
// fault: a shared view includes a phone area
#include "mobile/area/Sheet.h"
