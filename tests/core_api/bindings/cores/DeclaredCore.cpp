// A core library with every operation declared and none implemented but the start-up one, so that
// the bindings' tests can call each operation by its descriptor and see the dispatcher name it.

#include "zelvik/Dispatcher.h"
#include "zelvik/gen/Declarations.h"
#include "zelvik/modules/Modules.h"

namespace zelvik {

void registerModules(Dispatcher &d)
{
    declareAllModules(d);
    d.implement(160, [](wire::Reader &, Reply reply) { reply.ok(); });
}

} // namespace zelvik
