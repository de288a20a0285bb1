#pragma once

// Pieces of the file-list actions that their sources share (and tests reach).

#include "app/files/actions/FileMenuLine.h"
#include "app/workspace/DesktopMenu.h"

#include <cstdint>
#include <functional>
#include <vector>

class QMouseEvent;

namespace files {

// The desk menu of files-menu lines: groups cut at separators, the "more" lines of every group
// moved into a "More" submenu placed at the end of the last group (of the one before it when the
// last holds only danger lines); entry keys are the prefix, "-" and the value.
workspace::DeskEntries fileMenuEntries(const std::vector<FileMenuLine> &lines, const QString &prefix,
                                       const QString &moreLabel, const std::function<void(const QString &)> &choose);

// The number of the press an event belongs to: the same for every handler that sees that event.
uint64_t filesPointerOf(const QMouseEvent *event);

} // namespace files
