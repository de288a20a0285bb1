#include "zelvik/modules/IdSource.h"

#include "zelvik/Implement.h"
#include "core_api/wire/ops/TerminalOps.h"
#include "core_api/wire/ops/ToolsOps.h"

namespace zelvik {

IdSource &IdSource::shared()
{
    static IdSource source;
    return source;
}

void implementIdOperations(Dispatcher &d)
{
    implement<wire::ops::terminal::NewSessionId>(d, [](TypedReply<uint64_t> reply) { reply.ok(IdSource::shared().next()); });
    implement<wire::ops::tools::NewToolId>(d, [](TypedReply<uint64_t> reply) { reply.ok(IdSource::shared().next()); });
}

} // namespace zelvik
