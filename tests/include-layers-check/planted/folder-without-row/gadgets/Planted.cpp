// fault-file: a folder the layer table has no row for
#include "data/Store.h"
