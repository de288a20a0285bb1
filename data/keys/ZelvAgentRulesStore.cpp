#include "data/keys/ZelvAgentRulesStore.h"

#include "core_api/modules/SshAgent.h"

namespace keys {

QCoro::Task<std::pair<std::optional<QString>, QString>> ZelvAgentRulesStore::load(QString path)
{
    const std::string file = path.toStdString();
    const wire::SshAgentRules rules = co_await core::ssh_agent::sshAgentRulesLoad(file);
    std::optional<QString> text;
    if (rules.json) text = QString::fromStdString(*rules.json);
    co_return std::pair{text, QString::fromStdString(rules.status)};
}

} // namespace keys
