#pragma once

// What the file lists borrow from the host program, set by the composition root (and by tests):
// moving an item of this computer to the desktop's trash and the open panel for local files.

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace files {

struct FileListHooks {
    // Moves an item of this computer to the trash; throws with the reason.
    std::function<QCoro::Task<void>(const QString &path)> moveToTrash;
    // The open panel for several local files: their paths, empty when cancelled; throws when the
    // panel cannot be shown. Unset, Qt's file dialog is used.
    std::function<QCoro::Task<QStringList>(QWidget *context)> pickFiles;
};
FileListHooks &fileListHooks();

} // namespace files
