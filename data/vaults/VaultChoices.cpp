#include "data/vaults/VaultChoices.h"

#include "core_api/ShownText.h"
#include "data/DevicePrefs.h"
#include "data/account/UntrustedName.h"
#include "data/vault/AppData.h"

#include <algorithm>

namespace vaults {

QString VaultChoice::id() const
{
    switch (kind) {
    case VaultChoiceKind::all:
        return QStringLiteral("all");
    case VaultChoiceKind::personal:
        return QStringLiteral("personal");
    case VaultChoiceKind::team:
        return QStringLiteral("team");
    case VaultChoiceKind::shared:
        return QStringLiteral("shared-") + key.value_or(QString());
    }
    return {};
}

QString vaultLabel(const QString &name, const VaultViewTexts &texts)
{
    // Escape sequences go whole first; then the cleaning of every name from outside (hidden and
    // look-alike marks, the length), as the team pages show the vault.
    const QString shown = account::untrustedText(core::shownFromServer(name));
    return shown.isEmpty() ? texts.t("sharedVault") : shown;
}

std::vector<VaultChoice> vaultChoices(const vault::AppData &data, const VaultViewTexts &texts)
{
    std::vector<VaultChoice> choices{{VaultChoiceKind::all, std::nullopt, texts.t("allVaults")},
                                     {VaultChoiceKind::personal, QStringLiteral("personal"), texts.t("personal")}};
    std::optional<QString> team;
    // The shared vaults sorted by their labels in lower case, kept in list order between equals.
    std::vector<std::pair<QString, const vault::VaultRef *>> shared;
    for (const vault::VaultRef &ref : data.vaults()) {
        if (ref.isTeamDefault() && !team) team = ref.id;
        if (ref.isShared()) shared.emplace_back(vaultLabel(ref.name, texts), &ref);
    }
    choices.push_back({VaultChoiceKind::team, team, texts.t("team")});
    std::stable_sort(shared.begin(), shared.end(),
                     [](const auto &a, const auto &b) { return a.first.toLower() < b.first.toLower(); });
    for (const auto &[label, ref] : shared) choices.push_back({VaultChoiceKind::shared, ref->id, label});
    return choices;
}

TeamLine teamLine(const vault::AppData &data, const std::optional<TeamStanding> &standing)
{
    for (const vault::VaultRef &ref : data.vaults())
        if (ref.isTeamDefault()) return TeamLine::vault;
    if (standing && !standing->owner && !standing->accessGiven) return TeamLine::pending;
    return TeamLine::open;
}

bool choiceMatches(const vault::AppData &data, const VaultChoice &choice)
{
    if (choice.kind == VaultChoiceKind::team && !choice.key) return false;
    return data.scopeKey() == choice.key;
}

bool chooseVaultLine(vault::AppData &data, const VaultChoice &choice, const std::function<void()> &teamAction,
                     const std::optional<TeamStanding> &standing)
{
    if (choice.kind == VaultChoiceKind::team && (teamLine(data, standing) != TeamLine::vault || !choice.key)) {
        if (teamAction) teamAction();
        return false;
    }
    data.chooseScope(choice.key);
    return true;
}

QString scopeLabel(const vault::AppData &data, const VaultViewTexts &texts)
{
    if (const auto vault = data.scopeVault()) {
        if (vault->isPersonal()) return texts.t("personal");
        if (vault->isTeamDefault()) return texts.t("team");
        return vaultLabel(vault->name, texts);
    }
    const bool onlyPersonal = std::all_of(data.vaults().begin(), data.vaults().end(),
                                          [](const vault::VaultRef &ref) { return ref.isPersonal(); });
    return onlyPersonal ? texts.t("personal") : texts.t("allVaults");
}

void keepScopeOnDevice(vault::AppData &data, appdata::DevicePrefs &prefs)
{
    data.chooseScope(prefs.vaultScope, false);
    data.onScopeChosen = [&prefs](const std::optional<QString> &scope) {
        prefs.change([scope](appdata::DevicePrefs &p) { p.vaultScope = scope; });
    };
}

VaultChoiceKind shownVaultKind(const vault::AppData &data)
{
    const auto vault = data.scopeVault();
    if (!vault) return VaultChoiceKind::all;
    if (vault->isPersonal()) return VaultChoiceKind::personal;
    if (vault->isTeamDefault()) return VaultChoiceKind::team;
    return VaultChoiceKind::shared;
}

} // namespace vaults
