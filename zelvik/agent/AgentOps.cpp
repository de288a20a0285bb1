#include "zelvik/agent/AgentOps.h"

#include "zelvik/Implement.h"
#include "zelvik/agent/AgentServer.h"
#include "zelvik/agent/AgentSetup.h"
#include "zelvik/secretuse/SecretArgs.h"

#include "core_api/wire/ops/SshAgentOps.h"

#include <memory>
#include <optional>
#include <string>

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
    // Device keys have no backend on Linux: the agent never asks for a device signature, so an
    // answer names no open request and is dropped.
    implement<op::SshAgentDeviceSigned>(
        d, [](TypedReply<void> reply, uint64_t, const std::optional<std::vector<uint8_t>> &) { reply.ok(); });
    implement<op::SshAgentSecurityKeyPin>(
        d, [](TypedReply<void> reply, uint64_t requestId, std::optional<std::string> pin) {
            AgentServer::shared().answerPin(requestId, std::move(pin));
            reply.ok();
        });
    // An earlier assistant set-up existed only on macOS: nothing to clean here.
    implement<op::CleanupOldAiSetup>(d, [](TypedReply<std::vector<std::string>> reply) { reply.ok({}); });

    using Home = const std::optional<std::string> &;
    implement<op::SshAgentConfig>(d, [](TypedReply<wire::SshConfigInfo> reply, Home home, Home socket) {
        answerFrom(reply, [&] { return AgentSetup(home).config(socket); });
    });
    implement<op::SshAgentInstallConfig>(d, [](TypedReply<std::optional<std::string>> reply, Home home, Home socket) {
        answerFrom(reply, [&] { return AgentSetup(home).install(socket); });
    });
    implement<op::SshAgentRemoveConfig>(d, [](TypedReply<std::optional<std::string>> reply, Home home) {
        answerFrom(reply, [&] { return AgentSetup(home).remove(); });
    });
    implement<op::SshAgentScanKeys>(d, [](TypedReply<std::vector<wire::FoundSshKey>> reply, Home home) {
        answerFrom(reply, [&] { return AgentSetup(home).scanKeys(); });
    });
    implement<op::SshAgentReadKey>(d, [](TypedReply<std::string> reply, Home home, const std::string &path) {
        answerFrom(reply, [&] { return AgentSetup(home).readKey(path); });
    });
    implement<op::SshAgentDeleteOriginal>(
        d, [](TypedReply<void> reply, Home home, const std::string &path, std::string privateKey) {
            answerFrom(reply, [&] {
                transport::SecretText text = secretuse::takeSecret(privateKey);
                AgentSetup(home).deleteOriginal(path, std::string(text.view()));
            });
        });
}

} // namespace zelvik::agent
