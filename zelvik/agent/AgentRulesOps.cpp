#include "zelvik/agent/AgentRulesOps.h"

#include "zelvik/Implement.h"
#include "zelvik/agent/AgentRulesFile.h"
#include "zelvik/vault/LocalKeyStore.h"

#include "core_api/wire/ops/SshAgentOps.h"

namespace zelvik::agent {

void implementAgentRulesOperations(Dispatcher &d)
{
    namespace op = ::wire::ops::ssh_agent;
    implement<op::SshAgentRulesLoad>(d, [](TypedReply<wire::SshAgentRules> reply, const std::string &path) {
        AgentRulesFile file(vault::LocalKeyStore::shared());
        reply.ok(file.load(path));
    });
    implement<op::SshAgentRulesSave>(d, [](TypedReply<void> reply, const std::string &path, const std::string &json) {
        try {
            AgentRulesFile file(vault::LocalKeyStore::shared());
            file.save(path, json);
            reply.ok();
        } catch (const std::exception &e) {
            reply.fail(std::string("SSH agent choices not saved: ") + e.what());
        }
    });
}

} // namespace zelvik::agent
