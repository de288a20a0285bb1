// A library with the core's entry points but another interface hash.
#include <cstdint>
extern "C" __attribute__((visibility("default"))) int32_t zelvik_interface_hash(void) { return 0x12345678; }
