#include "zelvik/modules/Modules.h"

#include "zelvik/Dispatcher.h"

namespace zelvik {

void registerModules(Dispatcher &d)
{
    // Called once by the app's bindings after loading, before any other operation.
    d.declare(160, "terminal.initApp", OpKind::Async, FailKind::CannotFail);
    d.implement(160, [](wire::Reader &, Reply reply) { reply.ok(); });
}

} // namespace zelvik
