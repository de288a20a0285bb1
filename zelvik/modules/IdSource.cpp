#include "zelvik/modules/IdSource.h"

#include "core_api/wire/Reply.h"
#include "core_api/wire/ops/TerminalOps.h"
#include "core_api/wire/ops/ToolsOps.h"
#include "zelvik/Implement.h"

namespace zelvik {

IdSource &IdSource::shared()
{
    static IdSource source;
    return source;
}

void implementIdOperations(Dispatcher &d)
{
    using NewSessionId = wire::ops::terminal::NewSessionId;
    implement<NewSessionId>(d, [](TypedReply<uint64_t> reply) { reply.ok(IdSource::shared().next()); });

    // Tool ids live in the same space as session ids, so they are drawn from whatever serves
    // terminal.newSessionId: an area that installs its own handler later keeps the two apart too.
    implement<wire::ops::tools::NewToolId>(d, [&d](TypedReply<uint64_t> reply) {
        const std::vector<uint8_t> answer = d.dispatchSync(NewSessionId::id, ArgBytes{});
        wire::Reader r(answer.data(), answer.size());
        const bool success = r.u8() == uint8_t(wire::ReplyAction::Success);
        const uint64_t id = r.u64();
        if (success && r.ok()) reply.ok(id);
        else reply.panic("tools.newToolId: terminal.newSessionId gave no id");
    });
}

} // namespace zelvik
