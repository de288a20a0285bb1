#pragma once

// What the file lists borrow from the host program, provided by the files join (and by tests):
// moving an item of this computer to the desktop's trash.

#include "app/kit/ExtensionPoint.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace files {

// Moves an item of this computer to the trash; throws with the reason. Unfilled, the file lists
// say the trash is not available.
class LocalTrash {
public:
    virtual ~LocalTrash() = default;
    virtual QCoro::Task<void> moveToTrash(const QString &path) = 0;
};
kit::ExtensionPoint<LocalTrash> &localTrash();

} // namespace files
