#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vault {

// One vault the account can see, copied from the core's vault list when vaults are loaded.
class VaultRef final {
public:
    QString id;
    QString kind; // "personal", "team_default" or "shared"
    QString name;
    QString role; // the account's role in the vault, such as "Owner" or "Member"
    uint32_t count = 0;
    std::optional<QString> teamId;

    bool isPersonal() const { return kind == QLatin1String("personal"); }
    bool isTeamDefault() const { return kind == QLatin1String("team_default"); }
    bool isShared() const { return kind == QLatin1String("shared"); }
    bool canWrite() const { return role != QLatin1String("Member"); }

    bool operator==(const VaultRef &) const = default;
};

} // namespace vault
