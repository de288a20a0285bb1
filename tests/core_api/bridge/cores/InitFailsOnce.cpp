// A core library whose first start-up fails (its terminal.initApp panics once) and whose second
// succeeds, to test that the bindings can be initialised again after a failed start.

#include "zelvik/Dispatcher.h"
#include "zelvik/modules/Modules.h"

#include <atomic>
#include <stdexcept>

namespace zelvik {

void registerModules(Dispatcher &d)
{
    d.declare(160, "terminal.initApp", OpKind::Async, FailKind::CannotFail);
    d.implement(160, [](wire::Reader &, Reply reply) {
        static std::atomic<int> starts{0};
        if (starts++ == 0) throw std::runtime_error("the first start-up fails");
        reply.ok();
    });
}

} // namespace zelvik
