// Not compiled: a service below both shells, over the open vault's services.
#pragma once
#include "app/sessions/Services.h"
