#pragma once

#include "app/kit/ExtensionPoint.h"
#include "core_api/wire/records/ToolsRecords.h"
#include "data/imports/ImportMerge.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace app {
class OpenVault;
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

// The snack bar text of a summary: "3 servers imported" or "3 servers imported, 2 lines skipped".
QString importedText(const vault::ImportSummary &summary, const QString &language);
// What an import left out, one line a note: the reader's own words for a skipped line, else the
// host and what of it was not taken.
QStringList skippedLines(const vault::ImportSummary &summary, const QString &language);

// The ways out of the import flow that tests replace; each defaults to the feature itself.
struct ImportSeams {
    // A file chosen by the user; none when cancelled. Default: the system's open dialog.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString title)> pickFile;
    // The risks the user accepts; none when cancelled. Default: a dialog with a box per risk.
    std::function<QCoro::Task<std::optional<QSet<QString>>>(QWidget *context, std::vector<vault::ImportRisk> risks,
                                                            QString language)>
        confirmRisks;
    // A writable vault for new items when there is a choice; none when cancelled (an empty
    // optional inside means the personal vault). None: a dialog with a button per writable vault.
    std::function<QCoro::Task<std::optional<std::optional<QString>>>(QWidget *context, QString title)> pickVault;
    // Shows a short result message. Default: the kit's toast.
    std::function<void(QWidget *context, QString text)> snack;
    // After the result message of an import that left something out: what, one line each.
    // Default: the result toast again with "Show", which lists them in a dialog.
    std::function<void(QWidget *context, QString result, QString language, QStringList notes)> showSkipped;
};
ImportSeams &importSeams();

// What follows an import that added servers: the offer to save repeated sign-ins as logins (the
// connections area's).
class ImportFollowUp {
public:
    virtual ~ImportFollowUp() = default;
    virtual void afterImport(QWidget *context, app::OpenVault &openVault, std::optional<QString> vaultId) = 0;
};
kit::ExtensionPoint<ImportFollowUp> &importFollowUp();

// The vault new items go to (None: cancelled). With shared vaults, the shown group's vault when
// it may be written, else the vault question; without, the group's vault with no question.
QCoro::Task<std::optional<std::optional<QString>>> destinationFor(QWidget *context, app::OpenVault &openVault,
                                                                  std::optional<QString> groupId, QString title);

// Imports hosts from a file: parses it through the core, settles the vault, asks about risks,
// merges and reports in a snack bar. Stops silently when the context goes or the user cancels.
QCoro::Task<void> importHosts(QWidget *context, app::OpenVault &openVault, ImportSource source,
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
