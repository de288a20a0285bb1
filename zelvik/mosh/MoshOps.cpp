#include "zelvik/mosh/MoshOps.h"

#include "zelvik/Implement.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/SessionOpening.h"
#include "zelvik/transport/mosh/MoshSession.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include "core_api/wire/ops/MoshOps.h"

#include <memory>

namespace zelvik::mosh {

void implementMoshOperations(Dispatcher &d)
{
    implement<wire::ops::mosh::OpenMosh>(
        d, [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, wire::MoshOpenOptions &&o) {
            auto config = std::make_shared<MoshOpenConfig>();
            try {
                config->ssh.hop = session::hopConfigOf(o.hop);
                for (auto &jump : o.jumps) config->ssh.jumps.push_back(session::hopConfigOf(jump));
            } catch (const secretuse::SecretUnavailable &e) {
                sink.fail(e.what());
                setup.fail(e.what());
                return;
            }
            config->ssh.cols = o.cols ? o.cols : 80;
            config->ssh.rows = o.rows ? o.rows : 24;
            for (const auto &e : o.env) {
                if (!e.name.empty()) config->ssh.env.push_back({e.name, e.value});
            }
            config->ssh.keepaliveSecs = o.keepaliveSecs;
            if (o.moshCommand && !o.moshCommand->empty()) config->serverCommand = o.moshCommand;
            if (o.predict && !o.predict->empty()) config->predict = *o.predict;
            session::openTerminalSession(setup, std::move(sink), id, o.cols, o.rows, o.commandHistory,
                                         [config](transport::SessionListener &listener) {
                                             return std::make_unique<MoshSession>(std::move(*config), listener);
                                         });
        });
}

} // namespace zelvik::mosh
