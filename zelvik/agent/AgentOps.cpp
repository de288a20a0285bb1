#include "zelvik/agent/AgentOps.h"

#include "zelvik/Implement.h"
#include "zelvik/agent/AgentServer.h"

#include "core_api/wire/ops/SshAgentOps.h"

#include <memory>

namespace zelvik::agent {

void implementAgentOperations(Dispatcher &d)
{
    namespace op = ::wire::ops::ssh_agent;
    implement<op::SshAgentStart>(d, [](TypedReply<std::string> reply, const std::optional<std::string> &) {
        answerFrom(reply, [] { return AgentServer::shared().start(); });
    });
    implement<op::SshAgentStop>(d, [](TypedReply<void> reply) {
        AgentServer::shared().stop();
        reply.ok();
    });
    implement<op::SshAgentLock>(d, [](TypedReply<void> reply) {
        AgentServer::shared().lock();
        reply.ok();
    });
    implement<op::SshAgentSetKeys>(d,
                                   [](TypedReply<std::vector<std::string>> reply, std::vector<wire::SshAgentKey> keys) {
                                       reply.ok(AgentServer::shared().setKeys(std::move(keys)));
                                   });
    implement<op::SshAgentSetAlways>(d, [](TypedReply<void> reply, std::vector<wire::AlwaysRule> rules) {
        AgentServer::shared().setAlways(std::move(rules));
        reply.ok();
    });
    implement<op::SshAgentSetRememberInTerminals>(d, [](TypedReply<void> reply, bool remember) {
        AgentServer::shared().setRememberInTerminals(remember);
        reply.ok();
    });
    implement<op::SshAgentAnswer>(d, [](TypedReply<void> reply, uint64_t requestId, bool allow) {
        AgentServer::shared().answer(requestId, allow);
        reply.ok();
    });
    implement<op::SshAgentEvents>(d, [](TypedReply<void> setup, TypedSink<wire::SshAgentEvent> sink) {
        auto shared = std::make_shared<TypedSink<wire::SshAgentEvent>>(std::move(sink));
        AgentServer::shared().setSink([shared](const wire::SshAgentEvent &event) { return shared->send(event); });
        setup.ok();
    });
}

} // namespace zelvik::agent
