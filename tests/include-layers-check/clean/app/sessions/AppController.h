// Not compiled: the open vault's controller, behind the narrow services.
#pragma once
#include "app/sessions/Services.h"
