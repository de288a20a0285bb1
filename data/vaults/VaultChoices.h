#pragma once

#include "data/vaults/VaultViewTexts.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace appdata {
class DevicePrefs;
}
namespace vault {
class AppData;
}

namespace vaults {

enum class VaultChoiceKind { all, personal, team, shared };

// One line of the vault menus: choosing it sets the scope key (none: every vault).
struct VaultChoice {
    VaultChoiceKind kind = VaultChoiceKind::all;
    std::optional<QString> key;
    QString label;
    // "all", "personal", "team" or "shared-" and the key; the lines are keyed "vault-choice-" and it.
    QString id() const;
    bool operator==(const VaultChoice &) const = default;
};

// The state of the team line: a team vault is listed, access is awaited, or neither.
enum class TeamLine { vault, pending, open };

// What the team's overview says of the user: the team's owner, and whether access was given.
struct TeamStanding {
    bool owner = false;
    bool accessGiven = false;
};

// All vaults, Personal, Team (the listed team vault's id, none without one), then the vaults
// shared with the user sorted by label in lower case.
std::vector<VaultChoice> vaultChoices(const vault::AppData &data, const VaultViewTexts &texts);
// Without an overview of the team (none read yet, or no team) the line is open unless a team
// vault is listed; a member not yet given access waits.
TeamLine teamLine(const vault::AppData &data, const std::optional<TeamStanding> &standing = std::nullopt);
// Whether the line carries the check mark for the present scope.
bool choiceMatches(const vault::AppData &data, const VaultChoice &choice);
// Sets the scope of the line (remembered on the device); the team line without a team vault
// runs the team action instead. Answers whether the scope was set.
bool chooseVaultLine(vault::AppData &data, const VaultChoice &choice, const std::function<void()> &teamAction,
                     const std::optional<TeamStanding> &standing = std::nullopt);
// The label of the present scope, and its kind.
QString scopeLabel(const vault::AppData &data, const VaultViewTexts &texts);
VaultChoiceKind shownVaultKind(const vault::AppData &data);
// Applies the scope remembered on the device and has every later choice remembered there.
void keepScopeOnDevice(vault::AppData &data, appdata::DevicePrefs &prefs);
// A listed vault's name as shown: made safe as names from outside are, "Shared vault" when empty.
QString vaultLabel(const QString &name, const VaultViewTexts &texts);

} // namespace vaults
