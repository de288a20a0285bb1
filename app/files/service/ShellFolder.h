#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace app {
class TerminalPane;
}

namespace files {

// The folder the pane's shell is in: the folder the terminal reported (when absolute), "~" and
// "~/…" made absolute with the server's home; none when nothing is known or the session has no
// connection the core knows.
QCoro::Task<std::optional<QString>> shellFolderOf(app::TerminalPane &pane);

} // namespace files
