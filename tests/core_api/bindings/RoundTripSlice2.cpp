// One slice of the record round trips (RoundTrip.h).

#include "tests/core_api/bindings/RoundTrip.h"

namespace bindings_test {
void checkTypeSlice2() { checkTypeSlice<2>(); }
} // namespace bindings_test
