// One slice of the record round trips (RoundTrip.h).

#include "tests/core_api/bindings/RoundTrip.h"

namespace bindings_test {
void checkTypeSlice3() { checkTypeSlice<3>(); }
} // namespace bindings_test
