// One slice of the calls to the declaring core (DeclaredCalls.h).

#include "tests/core_api/bindings/DeclaredCalls.h"

namespace bindings_core_test {
int checkDeclaredSlice0(const core::ZelvikApiImpl &api) { return checkDeclaredSlice<0>(api); }
} // namespace bindings_core_test
