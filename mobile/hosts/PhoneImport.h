#pragma once

#include "core_api/wire/records/ToolsRecords.h"
#include "data/vault/AppData.h"
#include "mobile/hosts/ServersHooks.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace app {
class AppController;
}

namespace mobile::hosts {

// A setting of an import that reaches beyond this device: agent forwarding, or a tunnel that
// listens on an address other computers can reach.
struct ImportRisk {
    QString id;
    QString server;
    std::optional<QString> bind;
    std::optional<int> port;
};

// What a merge added and what it left out, one note a line.
struct ImportSummary {
    int hostsAdded = 0;
    int groupsAdded = 0;
    int alreadyPresent = 0;
    QStringList notes;
};

// Turning a parsed import into vault items. Nothing of the file is ever run: it only becomes
// hosts, groups and logins, and every risky setting stays out unless the user allowed it.
class ImportMerge final {
public:
    ImportMerge() = delete;

    static QString aliasOf(const wire::ImportedHost &host);
    // Loopback addresses, "localhost" and no address keep a tunnel on this machine.
    static bool isLocalBind(const std::optional<std::string> &address);
    static std::vector<ImportRisk> risks(const wire::ImportResult &result);
    // Adds the hosts into the vault (none: the personal one); one changed() at the end when
    // something was added. Hosts matching one of the vault by label and address are kept.
    static ImportSummary apply(vault::AppData &data, const wire::ImportResult &result, const QSet<QString> &accepted,
                               const std::optional<QString> &vaultId);
};

// The accepted risk ids, the empty set at once without risks, or none when the user cancels.
QCoro::Task<std::optional<QSet<QString>>> confirmImportRisks(QWidget *context, const wire::ImportResult &result,
                                                             const QString &language);

// The vault for new items: the personal one at once without a choice, the scope's vault when it
// may be written, else the user's choice; none when cancelled.
QCoro::Task<std::optional<VaultChoice>> pickVaultPhone(QWidget *context, app::AppController &controller,
                                                       const QString &title);

// Picks a file, has the core parse it, asks for the vault and the risks, merges and reports.
// An error anywhere changes nothing and is shown as "Nothing was imported: …".
QCoro::Task<void> importServersPhone(QWidget *context, app::AppController &controller, bool csv, bool putty);

} // namespace mobile::hosts
