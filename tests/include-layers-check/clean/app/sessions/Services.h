// Not compiled: the narrow services screens take.
#pragma once
#include "data/Store.h"
