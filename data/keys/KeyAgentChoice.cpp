#include "data/keys/KeyAgentChoice.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace keys {

QString agentPolicyName(AgentPolicy policy)
{
    switch (policy) {
    case AgentPolicy::ask:
        return QStringLiteral("ask");
    case AgentPolicy::remember:
        return QStringLiteral("remember");
    case AgentPolicy::always:
        return QStringLiteral("always");
    }
    return QStringLiteral("remember");
}

std::optional<AgentPolicy> agentPolicyNamed(const QString &name)
{
    for (AgentPolicy policy : {AgentPolicy::ask, AgentPolicy::remember, AgentPolicy::always})
        if (agentPolicyName(policy) == name) return policy;
    return std::nullopt;
}

KeyAgentChoice KeyAgentChoice::byDefault(bool askByDefault)
{
    KeyAgentChoice choice;
    choice.policy = askByDefault ? AgentPolicy::ask : AgentPolicy::remember;
    return choice;
}

KeyAgentChoice KeyAgentChoice::copyWith(std::optional<int> newMinutes, std::optional<bool> newOffered,
                                        std::optional<AgentPolicy> newPolicy) const
{
    KeyAgentChoice copy = *this;
    if (newMinutes) copy.minutes = *newMinutes;
    if (newOffered) copy.offered = *newOffered;
    if (newPolicy) copy.policy = *newPolicy;
    return copy;
}

nlohmann::ordered_json KeyAgentChoice::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["offered"] = offered;
    out["policy"] = agentPolicyName(policy).toStdString();
    out["minutes"] = minutes;
    return out;
}

KeyAgentChoice KeyAgentChoice::fromJson(const nlohmann::ordered_json &value)
{
    KeyAgentChoice choice;
    if (!value.is_object()) return choice;
    const auto offered = value.find("offered");
    choice.offered = !(offered != value.end() && offered->is_boolean() && !offered->get<bool>());
    const auto policy = value.find("policy");
    if (policy != value.end() && policy->is_string())
        choice.policy =
            agentPolicyNamed(QString::fromStdString(policy->get<std::string>())).value_or(AgentPolicy::remember);
    const auto minutes = value.find("minutes");
    if (minutes != value.end()) {
        if (!minutes->is_number()) throw std::runtime_error("a key's \"minutes\" is not a number");
        // Limited while still a double, so that a huge number cannot overflow the conversion.
        const double whole = std::trunc(minutes->get<double>());
        choice.minutes = static_cast<int>(std::clamp(whole, double(kMinMinutes), double(kMaxMinutes)));
    }
    return choice;
}

nlohmann::ordered_json AlwaysAllowed::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["keyId"] = keyId.toStdString();
    out["appId"] = appId.toStdString();
    out["appName"] = appName.toStdString();
    out["scope"] = scope.toStdString();
    return out;
}

} // namespace keys
