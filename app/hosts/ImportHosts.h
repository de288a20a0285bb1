#pragma once

#include "core_api/wire/records/ToolsRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace app {
class AppController;
}

namespace vault {
class AppData;
}

namespace hosts {

// The files hosts are imported from.
enum class ImportSource { sshConfig, csv, putty };

// A cloud provider that can be connected from the add menu: id and display name, in menu order.
struct CloudProvider {
    QString id;
    QString name;
};
const std::vector<CloudProvider> &cloudProviders();

// A setting of an imported host that gives the server or the network more reach: agent
// forwarding, or a port forward that listens on an address other than a loopback one.
struct ImportRisk {
    QString id; // "agent:<host>" or "forward:<host>:<forward>"
    QString text;
};
std::vector<ImportRisk> importRisks(const wire::ImportResult &parsed, const QString &language);

// What a merge did.
struct ImportSummary {
    int serversAdded = 0;
    int groupsAdded = 0;
    int loginsAdded = 0;
    int portRulesAdded = 0;
    QStringList notes; // the parser's skipped lines, then what the merge left out
};

// Merges parsed hosts into the vault data in one step: groups by their path, the hosts with their
// own logins, ports, tags and the port forwards and agent forwarding whose risks were accepted.
// Hosts already saved (same address, port and user in that vault) are skipped, and what is left
// out (refused risks, key files, proxies, jump hosts) becomes a note: nothing of an import is
// dropped without a word, and nothing in it ever runs. The data is changed only once everything
// has been built; a failure before that leaves it as it was.
ImportSummary mergeImport(vault::AppData &data, const wire::ImportResult &parsed, const QSet<QString> &acceptedRisks,
                          const std::optional<QString> &vaultId, const QString &language);

// The snack bar text of a summary: "3 servers imported" or "3 servers imported, 2 lines skipped".
QString importedText(const ImportSummary &summary, const QString &language);

// The ways out of the import flow that tests and the page replace.
struct ImportSeams {
    // A file chosen by the user; none when cancelled. Default: the system's open dialog.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString title)> pickFile;
    // The risks the user accepts; none when cancelled. Default: a dialog with a box per risk.
    std::function<QCoro::Task<std::optional<QSet<QString>>>(QWidget *context, std::vector<ImportRisk> risks,
                                                            QString language)>
        confirmRisks;
    // A writable vault for new items when there is a choice; none when cancelled (an empty
    // optional inside means the personal vault). None: a dialog with a button per writable vault.
    std::function<QCoro::Task<std::optional<std::optional<QString>>>(QWidget *context, QString title)> pickVault;
    // After an import that added servers (saving repeated sign-ins as logins).
    std::function<void(QWidget *context, std::optional<QString> vaultId)> afterImport;
    // Shows a short result message. Default: the kit's toast.
    std::function<void(QWidget *context, QString text)> snack;
};
ImportSeams &importSeams();

// The vault new items go to (None: cancelled). With shared vaults, the shown group's vault when
// it may be written, else the vault question; without, the group's vault with no question.
QCoro::Task<std::optional<std::optional<QString>>> destinationFor(QWidget *context, app::AppController &controller,
                                                                  std::optional<QString> groupId, QString title);

// Imports hosts from a file: parses it through the core, settles the vault, asks about risks,
// merges and reports in a snack bar. Stops silently when the context goes or the user cancels.
QCoro::Task<void> importHosts(QWidget *context, app::AppController &controller, ImportSource source,
                              std::optional<QString> groupId);

// What the add menu's entries do.
struct AddMenuHooks {
    std::function<void()> newGroup;
    std::function<void(ImportSource source)> import;
    // None: the cloud entries are not offered.
    std::function<void(const CloudProvider &provider)> connectCloud;
};
// Opens the add menu just below the anchor's bottom-right corner.
void openAddMenu(QWidget *anchor, const QString &language, AddMenuHooks hooks);

} // namespace hosts
