#pragma once

// Moving or copying chosen items into another vault, as the desktop dialog and the phone sheet
// show it: the vaults that may receive them, the chosen one and mode, and the lines that tell
// what goes along; the plan and the carrying out are the vault model's.

#include "data/vault/VaultRef.h"
#include "data/vault/VaultTransfer.h"
#include "l10n/TextTable.h"

#include <QString>

#include <optional>
#include <vector>

namespace vault {
class AppData;
}

namespace teams {

class TransferTexts final {
public:
    explicit TransferTexts(QString language) : _language(l10n::TextTable::language(language)) { }
    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // A count's text: the key's ".one" form for 1, else its ".other" form with {n}.
    QString count(const char *key, int n) const;

private:
    QString _language;
};

// "Servers: 2, groups: 1, logins: 0, keys: 0, commands: 0".
QString transferSummary(const QString &language, const vault::TransferPlan &plan);

class TransferChoice final {
public:
    // `source` is the vault the chosen items are in, none for the personal vault.
    TransferChoice(vault::AppData &data, vault::TransferSelection selection, std::optional<QString> source,
                   QString language);

    // The vaults the user may write in, the source left out (the personal one counts as no id).
    const std::vector<vault::VaultRef> &targets() const { return _targets; }
    const std::optional<vault::VaultRef> &target() const { return _target; }
    void chooseTarget(const QString &vaultId);
    // The view-only vaults the moving items come from: then only copying is offered.
    const std::vector<vault::VaultRef> &viewOnly() const { return _viewOnly; }
    bool move() const { return _move; }
    void chooseMove(bool move);
    bool canGo() const { return _target.has_value(); }

    vault::TransferPlan plan() const;
    QString label(const vault::VaultRef &vault) const;
    QString summary() const;
    // The lines shown under the summary while they apply, none otherwise.
    std::optional<QString> copyOnlyLine() const;
    std::optional<QString> keptLine() const;
    std::optional<QString> secretsLine() const;
    // "Move" or "Copy".
    QString goLabel() const;
    QString modeLabel(bool move) const;

    // Carries the transfer out on the vault model; false when there is no target.
    bool apply();

private:
    vault::AppData &_data;
    vault::TransferSelection _selection;
    QString _language;
    std::vector<vault::VaultRef> _targets;
    std::optional<vault::VaultRef> _target;
    std::vector<vault::VaultRef> _viewOnly;
    bool _move = true;
};

} // namespace teams
