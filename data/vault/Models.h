#pragma once

#include <QString>

#include <vector>

namespace vault {

class VaultRef;

// Model-wide helpers: the id scheme of every item made in the app.
class Models final {
public:
    // The current time in microseconds since the epoch in base 36 (lower case), followed directly
    // by a process-wide decimal counter, so two ids of the same microsecond still differ.
    static QString newId();
    // Some vault of the list is a team's default vault in which the account may write.
    static bool canCreateTeamVaults(const std::vector<VaultRef> &vaults);
};

} // namespace vault
