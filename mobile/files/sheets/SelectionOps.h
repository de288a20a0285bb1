#pragma once

// What the phone folder page does with several entries at once and with the device's files: the
// page menu, selection mode's bar, deleting and changing permissions of the selection, copying or
// moving entries to a folder of this or another server, downloading into the documents folder and
// uploading device files, picked, waiting in the session or dropped. Joined to the folder page
// through its extension points.

#include "core_api/wire/records/CommonRecords.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QWidget;

namespace mobile::files {

class FolderPage;
struct Transfer;

namespace selection {

using Entries = std::vector<wire::FileItem>;

QCoro::Task<void> menu(FolderPage &page);
QWidget *selectionBar(FolderPage &page);
QCoro::Task<void> deleteSelected(FolderPage &page);
QCoro::Task<void> permissionsSelected(FolderPage &page);
void downloadSelected(FolderPage &page);
void moveSelected(FolderPage &page, bool move);
QCoro::Task<void> copyOrMove(FolderPage &page, Entries entries, bool move);
QCoro::Task<void> download(FolderPage &page, Entries entries);
QCoro::Task<void> upload(FolderPage &page);
void uploadPaths(FolderPage &page, QStringList paths);
QWidget *pendingBar(FolderPage &page, QStringList paths);
QWidget *transferCard(FolderPage &page, const Transfer &transfer);

// The app's documents folder, where downloads land; tests set their own.
std::function<QString()> &documentsFolder();

// Whether a copy or move of the sources into the destination folder on the same server is
// refused: the folder is where they are, one of them, or inside one of them.
bool intoItself(const QString &destination, const QString &folder, const QStringList &sources);

// Fills the folder page's points of this area: its sheets, previews and drops.
void joinFolderPage();

} // namespace selection

} // namespace mobile::files

namespace channels {
class BinaryMessenger;
}
namespace app {
class ToolConnections;
}

namespace mobile::files {

// The phone shell's share of this area: the folder page's points, drops over "quorvane/drops"
// (held back while the controller's app is locked) and share sheets closed on locking, for the
// shell's life.
void joinPhoneFiles(channels::BinaryMessenger *messenger, app::ToolConnections &connections, QWidget *phoneShell);

} // namespace mobile::files
