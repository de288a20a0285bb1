#pragma once

#include "data/vault/VaultRef.h"

#include <QString>

namespace sessions_test {

// A shared vault the user owns, beside the personal one: where a team host's accepted key is kept.
inline vault::VaultRef ownedTeamVault()
{
    vault::VaultRef team;
    team.id = QStringLiteral("team");
    team.kind = QStringLiteral("shared");
    team.name = QStringLiteral("Team");
    team.role = QStringLiteral("Owner");
    return team;
}

} // namespace sessions_test
