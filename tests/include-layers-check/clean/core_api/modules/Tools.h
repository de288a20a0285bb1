// Not compiled: the core's typed operations.
#pragma once
#include "core_api/Error.h"
