// A library with the right interface hash that lacks every other entry point.
#include "core_api/wire/Abi.h"
extern "C" __attribute__((visibility("default"))) int32_t zelvik_interface_hash(void) { return kZelvikInterfaceHash; }
