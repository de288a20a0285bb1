#pragma once

// What the file lists borrow from neighbouring features, set by the composition root (and by
// tests): moving an item of this computer to the desktop's trash, the account names of a server,
// the permissions dialog and the open panel for local files.

#include "core_api/wire/records/CommonRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace files {

// Owner and group names by id; empty for this computer or when the server's lists are unreadable.
struct OwnerNames {
    QHash<uint32_t, QString> users;
    QHash<uint32_t, QString> groups;
};

struct FileListHooks {
    // Moves an item of this computer to the trash; throws with the reason.
    std::function<QCoro::Task<void>(const QString &path)> moveToTrash;
    // The owner and group names of a server.
    std::function<QCoro::Task<OwnerNames>(std::optional<uint64_t> connection)> ownerNames;
    // The permissions dialog for the items: true when something was changed.
    std::function<QCoro::Task<bool>(QWidget *context, std::vector<wire::FileItem> items,
                                    std::optional<uint64_t> connection, OwnerNames names)>
        permissionsDialog;
    // The open panel for several local files: their paths, empty when cancelled; throws when the
    // panel cannot be shown. Unset, Qt's file dialog is used.
    std::function<QCoro::Task<QStringList>(QWidget *context)> pickFiles;
};
FileListHooks &fileListHooks();

} // namespace files
