#pragma once

// The small dialogs of the file lists: a name checked against the folder's names, a folder typed
// as a path, and the properties of one item.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace wire {
struct FileItem;
}

namespace files {

class AccountNames;

// A name: the field "sftp-ask" (hint "Name") and the accept button "sftp-ask-ok"; Return accepts.
// A name the editor's check refuses among `taken` shows its problem under the field and keeps the
// dialog; the answer is trimmed; none when cancelled.
QCoro::Task<std::optional<QString>> askFileName(QWidget *context, const QString &language, const QString &title,
                                                const QString &value, QStringList taken, const QString &accept);

// A folder: a monospace field "files-folder-field" and the action button "files-folder-ok"; an
// empty (blank) text is not accepted; the answer is trimmed; none when cancelled.
QCoro::Task<std::optional<QString>> askFolder(QWidget *context, const QString &language, const QString &title,
                                              const QString &initial, const QString &action);

// One labelled value of the properties window; `mono` for paths and modes.
struct PropertyRow {
    QString label;
    QString value;
    bool mono = false;
};
// The properties window ("file-properties"): the name as its title, one row per pair, "Done"
// ("file-properties-ok"). Completes when closed.
QCoro::Task<void> showPropertiesDialog(QWidget *context, const QString &language, const QString &title,
                                       std::vector<PropertyRow> rows);
// The rows of an item's properties: name, where, kind, size, modified, permissions, owner, group.
std::vector<PropertyRow> filePropertyRows(const QString &language, const wire::FileItem &item,
                                          const AccountNames &names);
// The dialog card of the properties window, for screenshots and tests.
QWidget *propertiesCard(const QString &language, const QString &title, const std::vector<PropertyRow> &rows);

} // namespace files
