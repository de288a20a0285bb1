#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace keys {

// How the SSH agent treats a key once a program asks to use it; stored by value name.
enum class AgentPolicy { ask, remember, always };

QString agentPolicyName(AgentPolicy policy);
std::optional<AgentPolicy> agentPolicyNamed(const QString &name);

// One key's agent choice: whether the agent offers it, its policy and how long an approval is
// remembered (1 to 1440 minutes).
struct KeyAgentChoice {
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 1440;
    static constexpr int kDefaultMinutes = 5;

    bool offered = true;
    AgentPolicy policy = AgentPolicy::remember;
    int minutes = kDefaultMinutes;

    static KeyAgentChoice byDefault(bool askByDefault);
    KeyAgentChoice copyWith(std::optional<int> minutes, std::optional<bool> offered,
                            std::optional<AgentPolicy> policy) const;

    nlohmann::ordered_json toJson() const;
    // Lenient except for "minutes", which must be a number when present (throws otherwise).
    static KeyAgentChoice fromJson(const nlohmann::ordered_json &value);

    bool operator==(const KeyAgentChoice &) const = default;
};

// A standing permission: the program may use the key within the scope without being asked.
struct AlwaysAllowed {
    QString keyId;
    QString appId;
    QString appName;
    QString scope;

    nlohmann::ordered_json toJson() const;
    bool operator==(const AlwaysAllowed &) const = default;
};

} // namespace keys
