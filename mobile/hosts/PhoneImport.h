#pragma once

#include "core_api/wire/records/ToolsRecords.h"
#include "data/imports/ImportMerge.h"
#include "data/vault/AppData.h"
#include "mobile/hosts/ServersHooks.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace app {
class OpenVault;
}

namespace mobile::hosts {

// The accepted risk ids, the empty set at once without risks, or none when the user cancels.
QCoro::Task<std::optional<QSet<QString>>> confirmImportRisks(QWidget *context, const wire::ImportResult &result,
                                                             const QString &language);

// The vault for new items: the personal one at once without a choice, the scope's vault when it
// may be written, else the user's choice; none when cancelled.
QCoro::Task<std::optional<VaultChoice>> pickVaultPhone(QWidget *context, app::OpenVault &controller,
                                                       const QString &title);

// Picks a file, has the core parse it, asks for the vault and the risks, merges and reports.
// An error anywhere changes nothing and is shown as "Nothing was imported: …".
QCoro::Task<void> importServersPhone(QWidget *context, app::OpenVault &controller, bool csv, bool putty);

} // namespace mobile::hosts
